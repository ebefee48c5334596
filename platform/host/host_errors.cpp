/*
 * Sorts the errno of a failed host call two ways, into a DOS error code and into whether a lookup
 * merely found nothing; the value is passed in, so callers save errno before another call changes
 * it.
 */
#include "host_errors.h"

#include <errno.h>

namespace host {

uint16_t dosErrorOf(int error)
{
    switch (error) {
    case ENOENT:
        return codeFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return codePathNotFound;
    case EMFILE:
    case ENFILE:
        return codeTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
        return codeAccessDenied;
    case EEXIST:
        return codeFileExists;
    case EBADF:
        return codeInvalidHandle;
    case ENOMEM:
        return codeNotEnoughMemory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return codeDiskFull;
    case EROFS:
        return codeWriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        return codeDriveNotReady;
    // Zero lands here too, so call this only after a failure.
    default:
        return codeGeneralFailure;
    }
}

}

namespace host {

bool saysNotThere(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    // A drive folder behind an unsearchable parent is thus reported as "no such directory", not as
    // access denied.
    case EACCES:
    case EPERM:
        return true;
    default:
        return false;
    }
}

bool leavesUnlisted(int error)
{
    // Listing a folder takes a descriptor, which stat does not, so EMFILE is true here but false
    // in saysNotThere.
    return saysNotThere(error) || error == EMFILE || error == ENFILE;
}

}

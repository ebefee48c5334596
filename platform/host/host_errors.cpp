#include "host_errors.h"

#include <errno.h>

namespace host {

uint16_t dosErrorOf(int error)
{
    switch (error) {
    case ENOENT:
        return dosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return dosPathNotFound;
    case EMFILE:
    case ENFILE:
        return dosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
        return dosAccessDenied;
    case EBADF:
        return dosInvalidHandle;
    case ENOMEM:
        return dosOutOfMemory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return dosDiskFull;
    case EROFS:
        return dosWriteProtected;
    case ENXIO:
    case ENODEV:
        return dosDriveNotReady;
    default:
        return dosGeneralFailure;
    }
}

}

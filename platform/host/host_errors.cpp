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
    default:
        return codeGeneralFailure;
    }
}

}

namespace host {

bool isDeviceError(int error)
{
    switch (error) {
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case EMEDIUMTYPE:
    case ESTALE:
    case ENOTCONN:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
    case ECONNABORTED:
    case ECONNRESET:
    case ECONNREFUSED:
    case ENOLINK:
    case ECOMM:
    case EREMOTEIO:
    case EUCLEAN:
    case EBADMSG:
        return true;
    default:
        return false;
    }
}

}

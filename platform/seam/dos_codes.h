// Every code a failure or a stop gives, named once: the DOS error codes the
// DOS functions return (the host seam turns its failures into the same
// ones), and the run-time error codes of the program's own checks and
// stops, with which a run ends.
#ifndef REQSRV_PLATFORM_DOS_CODES_H
#define REQSRV_PLATFORM_DOS_CODES_H

#include <stdint.h>

enum : uint16_t {
    // DOS error codes of the DOS functions.
    codeFileNotFound = 2,
    codePathNotFound = 3,
    codeTooManyOpenFiles = 4,
    codeAccessDenied = 5,
    codeInvalidHandle = 6,
    codeNotEnoughMemory = 8,
    codeBadEnvironment = 10,
    codeInvalidDrive = 15,
    codeSharingViolation = 32,
    codeLockViolation = 33,
    codeFileExists = 80,

    // Run-time errors of the file operations.
    codeReadPastEnd = 100,
    codeDiskFull = 101,
    codeFileNotOpen = 103,
    codeNotOpenForInput = 104,
    codeNotOpenForOutput = 105,

    // Device failures: 150 and the number the critical-error handler gets.
    codeDeviceFailureBase = 150,
    codeWriteProtected = 150,
    codeDriveNotReady = 152,
    codeGeneralFailure = 162,

    // The program's stops.
    codeDivideError = 200,
    codeOverlayInterrupt = 208,
    codeBreak = 255,
};

#endif

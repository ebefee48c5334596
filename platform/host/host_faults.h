// Failures injected on purpose into the DOS functions, in a test build only:
// REQSRV_FAIL_AT=N fails the Nth call with REQSRV_FAIL_CODE, and
// REQSRV_CALL_LOG names a file that receives every call made.
#ifndef REQSRV_PLATFORM_HOST_HOST_FAULTS_H
#define REQSRV_PLATFORM_HOST_HOST_FAULTS_H

#include <stdint.h>

namespace host {

// True when this call is to fail; *code receives the DOS code to give.
bool failureInjected(const char* function, const char* path, uint16_t* code);
// Writes the call log, if one was asked for; called once at the end.
void writeCallLog();

}

#endif

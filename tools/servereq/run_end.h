// How a SERVEREQ run says what it did and ends: its exit codes, its lines
// on standard output, and the end that gives the turn back first.
#ifndef REQSRV_SERVEREQ_RUN_END_H
#define REQSRV_SERVEREQ_RUN_END_H

#include <stdint.h>

enum : uint8_t {
    exitAllServed = 0,
    exitSomeFailed = 1,
    exitCannotGoOn = 2,
};

// "SERVEREQ: " and the parts, one line.
void say(const char* first, const char* second = "", const char* third = "", const char* fourth = "",
         const char* fifth = "");
// Whether the run holds the turn now, so that an end gives it back.
void noteTurnHeld(bool held);
// Something went to FAILED: the run ends with 1 at the latest.
void noteFailed();
// Ends with the code, or with 1 when something failed and the code is 0.
[[noreturn]] void endRun(uint8_t code);
// The line "what path (DOS error code)", then the end with 2.
[[noreturn]] void cannotGoOn(const char* what, const char* path, uint16_t code);
// A step's failure ends the run so; 0 goes on.
void checkStep(uint16_t code, const char* what, const char* path);
// Whether the file is there. A failure other than a missing name (a
// device that failed) is no answer: the run cannot go on.
bool fileThere(const char* path);

#endif

// What the target's start-up and handlers call up into: the core defines
// these, the target folder calls them and defines none of them.
#ifndef REQSRV_PLATFORM_CORE_CALLBACKS_H
#define REQSRV_PLATFORM_CORE_CALLBACKS_H

// The program's entry, called by the target's start-up once.
[[noreturn]] void programMain();
// The directory a run writes its report into and takes its turn on, in DOS
// form, read from init.srv as a run reads it: a failed read stops the
// program as it stops a run.
const char* outputTurnDirectory();

// What the target's own interrupt handlers lead to.
[[noreturn]] void onDivideError(const void* place);
[[noreturn]] void onBreak();
[[noreturn]] void onOverlayInterrupt(const void* place);

#endif

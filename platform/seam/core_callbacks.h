// What the target's start-up and handlers call up into: the core defines
// these, the target folder calls them and defines none of them.
#ifndef REQSRV_PLATFORM_CORE_CALLBACKS_H
#define REQSRV_PLATFORM_CORE_CALLBACKS_H

// The program's entry, called by the target's start-up once.
[[noreturn]] void programMain();

// What the target's own interrupt handlers lead to.
[[noreturn]] void onDivideError(const void* place);
[[noreturn]] void onBreak();
[[noreturn]] void onOverlayInterrupt(const void* place);

#endif

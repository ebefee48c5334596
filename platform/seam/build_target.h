// The headers of the target being built, from the target folder that the
// build puts on its include path: every target folder gives both, and
// every build of the core names one.
//   target_compiler.h  its compiler and memory model: FarSegment and the
//                      far accessors (far_memory.h), TARGET_REAL_MODE
//                      where the code is the 386's in real mode
//   target_limits.h    its limits (target.h)
#ifndef REQSRV_PLATFORM_BUILD_TARGET_H
#define REQSRV_PLATFORM_BUILD_TARGET_H

#if __has_include("target_compiler.h")
#include "target_compiler.h"
#include "target_limits.h"
#else
// A core file compiled on its own with no target folder on the include
// path, as a check that the core builds freestanding for real mode does,
// is compiled for DOS, the target the core is written for.
#include "dos/target_compiler.h"
#include "dos/target_limits.h"
#endif

#endif

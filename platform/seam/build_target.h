// The compiler header of the target being built, from the target folder
// that the build puts on its include path. A compile that names no target
// folder is one for real mode, as the core's own defaults are: it gets
// DOS's, so that any core file compiles for DOS with no flags but the
// compiler's.
#ifndef REQSRV_PLATFORM_BUILD_TARGET_H
#define REQSRV_PLATFORM_BUILD_TARGET_H

#if __has_include("target_compiler.h")
#include "target_compiler.h"
#else
#include "dos/target_compiler.h"
#endif

#endif

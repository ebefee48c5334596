// The host target's limits, found by the name target_limits.h through the
// host build's include folders. seam/target.h says what each one is. A
// test's build may set another with -D, to run the core over DOS's.
#ifndef REQSRV_PLATFORM_HOST_TARGET_LIMITS_H
#define REQSRV_PLATFORM_HOST_TARGET_LIMITS_H

#ifndef REQSRV_PATH_LIMIT
#define REQSRV_PATH_LIMIT 255
#endif
#ifndef REQSRV_TAIL_LIMIT
#define REQSRV_TAIL_LIMIT 255
#endif
#ifndef REQSRV_NAME_LIMIT
#define REQSRV_NAME_LIMIT 255
#endif
#ifndef REQSRV_EXTENSION_LIMIT
#define REQSRV_EXTENSION_LIMIT 255
#endif
// Each full buffer is one write(2) of the file system's own.
#ifndef REQSRV_TEXT_BLOCK
#define REQSRV_TEXT_BLOCK 32768
#endif
// The host syncs a directory (fsync of its descriptor).
#ifndef REQSRV_FOLDER_COMMITS
#define REQSRV_FOLDER_COMMITS 1
#endif

#endif

// The DOS target's limits, found by the name target_limits.h through the
// DOS build's include folders. seam/target.h says what each one is.
#ifndef REQSRV_PLATFORM_DOS_TARGET_LIMITS_H
#define REQSRV_PLATFORM_DOS_TARGET_LIMITS_H

// DOS takes paths of 79 characters and tails of 126, and cuts a longer
// name to 8.3, which names another file.
#define REQSRV_PATH_LIMIT 79
#define REQSRV_TAIL_LIMIT 126
#define REQSRV_NAME_LIMIT 8
#define REQSRV_EXTENSION_LIMIT 3
// The three text files' buffers are static data of the program's one
// segment, beside everything else the program keeps there.
#define REQSRV_TEXT_BLOCK 128
// DOS writes a directory entry when the file's handle is closed or
// committed, and has no call that commits a directory.
#define REQSRV_FOLDER_COMMITS 0

#endif

// Putting a folder's entries on the disk, so that a file created or renamed
// in it is still there after a power cut, before a later step erases what
// that file takes the place of.
#ifndef REQSRV_PLATFORM_FOLDER_COMMIT_H
#define REQSRV_PLATFORM_FOLDER_COMMIT_H

#include "text/bounded_text.h"

// Commits the folder the name stands in: the name up to its last "\", "/"
// or ":", the current directory when it has none. A failure leaves its code
// in ioResult; a folder name that cannot be made a path fails with "path
// not found", never naming another folder.
void commitFolderOf(TextSpan name);

#endif

#include "folder_commit.h"
#include "program_stop.h"
#include "seam/dos_codes.h"
#include "text/path_characters.h"

// The folder's name, static as all of a run's texts.
static char folderName[targetPathLimit + 1];

void commitFolderOf(TextSpan name)
{
    if (!targetCommitsFolders)
        return;
    uint16_t length = name.length;
    while (length > 0 && !endsDirectoryOrDrive(name.bytes[length - 1]))
        --length;
    if (!copyAsPath(TextSpan{name.bytes, length}, folderName, sizeof folderName)) {
        raiseIoFailure(codePathNotFound);
        return;
    }
    uint16_t code = targetCommitFolder(folderName);
    if (code != 0)
        raiseIoFailure(code);
}

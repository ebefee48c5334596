#include "answer_commit.h"

#include "runtime/folder_commit.h"
#include "runtime/program_stop.h"
#include "seam/dos_codes.h"

// Room for the report's name and ".zip": a longer one is never cut.
static BoundedText<targetPathLimit> archiveName;

// Opens the bound file; false, with nothing failed, when there is no file
// of its name. Only "file not found" means that: any other failure to
// open, a device's among them, is left for the check.
static bool openIfThere(TextFile& file)
{
    openForReading(file);
    if (ioResult != codeFileNotFound)
        return ioResult == 0;
    ioResult = 0;
    return false;
}

static void commitIfThere(TextFile& file, TextSpan name)
{
    bindFile(file, name);
    bool there = openIfThere(file);
    stopOnIoFailure();
    if (!there)
        return;
    commitFile(file);
    stopOnIoFailure();
    closeFile(file);
    stopOnIoFailure();
}

void commitAnswer(TextFile& file, TextSpan reportName)
{
    if (!join(archiveName, reportName, literal(".zip")))
        raiseIoFailure(codePathNotFound);
    stopOnIoFailure();
    commitIfThere(file, span(archiveName));
    commitIfThere(file, reportName);
    commitFolderOf(reportName);
    stopOnIoFailure();
}

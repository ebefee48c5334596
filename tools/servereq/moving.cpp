#include "moving.h"

#include "hand_on.h"
#include "new_folder.h"
#include "run_end.h"
#include "seam/dos_codes.h"
#include "text/path_characters.h"

static DosPath moved;
static DosPath failedPlace;

void newFolderFor(TextSpan parent, TextSpan name, DosPath& folder)
{
    uint16_t result = makeNewFolder(parent, name, folder);
    if (result != 0) {
        static DosPath wanted;
        startPath(wanted, parent);
        addPart(wanted, name);
        cannotGoOn("cannot make a folder for ", wanted.text, result);
    }
}

void moveInto(const char* from, TextSpan folder, TextSpan name)
{
    startPath(moved, folder);
    addPart(moved, name);
    if (!moved.whole)
        cannotGoOn("a name would be too long: ", from, codePathNotFound);
    checkStep(dosRename(from, moved.text), "cannot move ", from);
}

uint16_t moveAnswersInto(const ServingFolders& folders, TextSpan folder, bool leftovers)
{
    uint16_t count = 0;
    uint16_t result = moveAnswers(folders.out, folder, &count, leftovers);
    if (result != 0) {
        startPath(moved, folder);
        cannotGoOn("cannot move the answers of OUT into ", moved.text, result);
    }
    return count;
}

TextSpan nameOf(const DosPath& path, uint16_t* folderLength)
{
    uint16_t start = path.length;
    while (start > 0 && !endsDirectoryOrDrive(path.text[start - 1]))
        --start;
    *folderLength = start > 0 ? static_cast<uint16_t>(start - 1) : 0;
    return TextSpan{path.text + start, static_cast<uint16_t>(path.length - start)};
}

// The leftovers go first, a packer's temporary files with them (inside the
// turn, no other run's packer is at work in OUT): a node that ends in
// between leaves the request where its record names it, and the next node
// sends it to FAILED after them, where a half report is never taken for
// the request's answer.
void failRequest(const ServingFolders& folders, const DosPath& path, TextSpan claimFolder, const char* why)
{
    uint16_t folderLength = 0;
    TextSpan name = nameOf(path, &folderLength);
    newFolderFor(folders.failed, name, failedPlace);
    (void)moveAnswersInto(folders, pathSpan(failedPlace), true);
    moveInto(path.text, pathSpan(failedPlace), name);
    static DosPath folder;
    startPath(folder, claimFolder);
    if (folder.whole && folder.length > 0)
        (void)dosRemoveDirectory(folder.text);
    say(path.text, why, ", moved to ", failedPlace.text);
    noteFailed();
}

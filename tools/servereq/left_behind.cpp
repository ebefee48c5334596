/*
 * Finishes an interrupted run by comparing its claim record with what is on the disk. A recorded
 * request that still exists was not served and goes to FAILED; if it is gone, the answers in OUT
 * go into its folder. finishDeadClaim has to come before keepUnclaimedAnswers, which would
 * otherwise take the recorded request's answers for unclaimed ones.
 */
#include "left_behind.h"

#include "claim_record.h"
#include "folder_listing.h"
#include "hand_on.h"
#include "moving.h"
#include "run_end.h"

static DosPath record;
static DosPath folderPath;

void finishDeadClaim(const ServingFolders& folders)
{
    bool found = false;
    checkStep(readClaimRecord(folders.out, record, &found), "cannot read the record in ", folders.outName);
    if (!found)
        return;
    uint16_t folderLength = 0;
    TextSpan name = nameOf(record, &folderLength);
    if (record.whole && name.length > 0 && folderLength > 0) {
        TextSpan folder{record.text, folderLength};
        if (fileThere(record.text)) {
            failRequest(folders, record, folder, " was being served by a node that ended");
        } else {
            startPath(folderPath, folder);
            // None when the request was never moved in (it is still in
            // IN), or when its answer is in its folder already: the folder
            // is removed only when empty.
            if (moveAnswersInto(folders, folder) == 0)
                (void)dosRemoveDirectory(folderPath.text);
            else
                say("the answer of ", record.text, ", served by a node that ended, moved into ", folderPath.text);
        }
    }
    // Erased last, so that a stop before this point leaves the record for the next node. A record
    // that gives no folder and name is erased without being acted on.
    checkStep(eraseClaimRecord(folders.out), "cannot erase the record in ", folders.outName);
}

void keepUnclaimedAnswers(const ServingFolders& folders)
{
    static DirectoryEntry answer;
    bool found = false;
    refreshListing(folders.out);
    // Searched before the folder is made, so that an OUT without answers leaves no empty UNCLAIMD.
    checkStep(firstEntry(folders.out, literal("!-*.*"), attributeHidden | attributeSystem, answer, &found,
                         isAnswerName),
              "cannot list ", folders.outName);
    if (!found)
        return;
    static DosPath folder;
    newFolderFor(folders.outbox, literal("UNCLAIMD"), folder);
    (void)moveAnswersInto(folders, pathSpan(folder));
    say("answers left in ", folders.outName, " moved to ", folder.text);
}

// SERVEREQ IN FAILED OUT OUTBOX: serves every request file of the folder IN
// with REQSRV.EXE, one after another in name order, until IN is empty. Run
// it in a node's folder, the one that holds INIT.SRV; OUT is the output
// directory that INIT.SRV's line 9 names. Several nodes may serve one IN
// side by side, DOS sessions and Linux runs alike.
//
// Each request is served within one turn on OUT, the turn that REQSRV.EXE
// and the packer take themselves (started inside it, they find it their
// own):
//   1. it is claimed: renamed into a new folder of OUTBOX named after it
//      (OUTBOX\REQ7.TXT\REQ7.TXT), so that no other node serves it too;
//   2. REQSRV.EXE is run with the claimed request's path;
//   3. a request that its run erased was served: its answer, every !-* file
//      of OUT (!-TAG.ZIP, or the report !-TAG without a packer) but a
//      packer's temporary one, is moved into the request's folder of OUTBOX
//      before the turn is given back, so that no other run of the same tag
//      can erase it first;
//   4. a request still there was not served: it goes with what its run left
//      in OUT into a new folder of FAILED named after it.
// Anything in IN that is no request (a folder, a hidden or system file, a
// name holding a space or a control character) goes into FAILED the same
// way. A name that is taken gets .1, .2 and so on instead of its extension:
// nothing is overwritten. While it serves a request, the node keeps a
// record of it, OUT\SERVEREQ.NOW; the next node to take the turn that finds
// one finishes what the node before it left: the answer into the request's
// folder, or the request, not served, into FAILED.
//
// Exit codes:
//   0  IN is empty, and every request was served and handed on
//   1  something was moved to FAILED, or a served request left no answer
//      in OUT (then it ends at once, the rest of IN untouched)
//   2  the command line is wrong; INIT.SRV, OUT or REQSRV.EXE is not as it
//      must be; a folder cannot be made or a file not moved (what was not
//      moved yet stays where it is)
// Every code but 0 comes with a line on standard output that says why.
#include "claim_record.h"
#include "dos_path.h"
#include "find_server.h"
#include "folder_listing.h"
#include "left_behind.h"
#include "moving.h"
#include "run_end.h"
#include "runtime/turn.h"
#include "runtime/child_program.h"
#include "runtime/command_line.h"
#include "runtime/file_search.h"
#include "runtime/interrupt_vectors.h"
#include "runtime/program_stop.h"
#include "seam/core_callbacks.h"
#include "seam/dos.h"
#include "seam/dos_codes.h"
#include "server_settings.h"
#include "serving_folders.h"
#include "text/path_characters.h"

namespace {

// The run's data, static: the DOS stack of 2,048 bytes has no room for it.
TextFile settingsFile;
ServerSettings settings;
// The four folders as given, and the same as texts.
DosPath given[4];
ServingFolders folders;
DosPath turnDirectory;
DosPath givenOut;
DosPath namedOut;
DosPath server;
DosPath waiting;
DosPath claimFolder;
DosPath claimed;
// The claimed request's full path, as every node reads it in the record,
// whatever its own current directory.
PathText claimedInFull;
DosPath failedPlace;
DirectoryEntry entry;
char entryName[sizeof entry.name];

// The folder as a path with no trailing "\" (but a root's), for the DOS
// functions that take a directory's name.
void folderName(TextSpan folder, DosPath& path)
{
    uint16_t length = folder.length;
    while (length > 1 && isDirectorySeparator(folder.bytes[length - 1]) && folder.bytes[length - 2] != ':')
        --length;
    startPath(path, TextSpan{folder.bytes, length});
}

void makeFolderIfMissing(TextSpan folder)
{
    static DosPath path;
    folderName(folder, path);
    if (!path.whole)
        cannotGoOn("a folder's name is too long: ", "", codePathNotFound);
    if (dosMakeDirectory(path.text) == 0)
        return;
    uint8_t attributes = 0;
    uint16_t result = dosFileAttributes(path.text, &attributes);
    if (result == 0 && (attributes & attributeDirectory) == 0)
        result = codeAccessDenied;
    checkStep(result, "cannot make the folder ", path.text);
}

// OUT must be the output directory that REQSRV.EXE writes into, the folder
// that INIT.SRV's line 9 names up to its last "\": an answer left in
// another one would be erased by the next run of its tag, unseen.
void checkOutputFolder()
{
    if (!fileThere("INIT.SRV")) {
        say("no INIT.SRV in the current directory: start SERVEREQ in the node's folder");
        endRun(exitCannotGoOn);
    }
    readServerSettings(settingsFile, settings);
    TextSpan outputDir = span(settings.outputDir);
    uint16_t length = outputDir.length;
    while (length > 0 && !endsDirectoryOrDrive(outputDir.bytes[length - 1]))
        --length;
    startPath(turnDirectory, TextSpan{outputDir.bytes, length});
    folderName(TextSpan{outputDir.bytes, length}, namedOut);
    folderName(folders.out, givenOut);
    folders.outName = givenOut.text;
    bool same = false;
    uint16_t result = givenOut.whole && namedOut.whole && length > 0
                          ? targetSameFile(givenOut.text, namedOut.text, &same)
                          : 0;
    checkStep(result, "cannot compare OUT with INIT.SRV's output directory ", namedOut.text);
    if (!same) {
        say("OUT is ", givenOut.text, ", but INIT.SRV's line 9 names the output directory ", namedOut.text);
        endRun(exitCannotGoOn);
    }
}

bool isRequestName(const char* name)
{
    for (uint8_t i = 0; name[i] != 0; ++i) {
        if (static_cast<uint8_t>(name[i]) <= ' ' || isDirectorySeparator(name[i]))
            return false;
    }
    return true;
}

// The claimed request served, then handed on: its answer into its folder,
// or the request with what its run left into FAILED. The record goes
// last: until then, a node that finds it can finish the step.
void serveClaimed()
{
    exchangeHandlers();
    ChildEnd end;
    uint16_t started = runProgram(literal(server.text), pathSpan(claimed), &end);
    exchangeHandlers();
    // Ctrl-C (or a critical error) that ended REQSRV.EXE, or that it took
    // up itself and ended with 255, ends the serving after this request.
    bool broken = end.kind == childEndedByBreak || end.kind == childEndedByCriticalError ||
                  (end.kind == childEndedNormally && end.code == codeBreak);
    if (fileThere(claimed.text)) {
        failRequest(folders, claimed, pathSpan(claimFolder),
                    started != 0 ? " was not served (REQSRV.EXE could not be started)"
                    : broken     ? " was not served (REQSRV.EXE was stopped by Ctrl-C)"
                                 : " was not served");
        checkStep(eraseClaimRecord(folders.out), "cannot erase the record in ", givenOut.text);
        if (broken)
            endRun(codeBreak);
        return;
    }
    uint16_t count = moveAnswersInto(folders, pathSpan(claimFolder));
    checkStep(eraseClaimRecord(folders.out), "cannot erase the record in ", givenOut.text);
    if (count == 0) {
        say(waiting.text, " was served, but OUT holds no answer of it");
        endRun(exitSomeFailed);
    }
}

// One entry of IN, inside the turn.
void serveEntry()
{
    TextSpan name = literal(entryName);
    startPath(waiting, folders.in);
    addPart(waiting, name);
    if (!waiting.whole)
        cannotGoOn("a request's path would be too long: ", entryName, codePathNotFound);
    if ((entry.attributes & (attributeDirectory | attributeHidden | attributeSystem)) != 0 ||
        !isRequestName(entryName)) {
        newFolderFor(folders.failed, name, failedPlace);
        moveInto(waiting.text, pathSpan(failedPlace), name);
        say(waiting.text, " is not a request file, moved to ", failedPlace.text);
        noteFailed();
        return;
    }
    newFolderFor(folders.outbox, name, claimFolder);
    startPath(claimed, pathSpan(claimFolder));
    addPart(claimed, name);
    if (!claimed.whole) {
        (void)dosRemoveDirectory(claimFolder.text);
        cannotGoOn("a claimed request's path would be too long: ", claimFolder.text, codePathNotFound);
    }
    expandPath(pathSpan(claimed), claimedInFull);
    if (claimedInFull.length == 0) {
        (void)dosRemoveDirectory(claimFolder.text);
        cannotGoOn("a claimed request's full path would be too long: ", claimed.text, codePathNotFound);
    }
    uint16_t result = writeClaimRecord(folders.out, span(claimedInFull));
    if (result != 0) {
        (void)dosRemoveDirectory(claimFolder.text);
        cannotGoOn("cannot write the record in ", givenOut.text, result);
    }
    result = dosRename(waiting.text, claimed.text);
    if (result != 0) {
        (void)eraseClaimRecord(folders.out);
        (void)dosRemoveDirectory(claimFolder.text);
        // Another node claimed it first.
        if (result == codeFileNotFound)
            return;
        cannotGoOn("cannot claim ", waiting.text, result);
    }
    serveClaimed();
}

} // namespace

void programMain()
{
    installHandlers();
    if (argumentCount() != 4) {
        say("usage: SERVEREQ IN FAILED OUT OUTBOX");
        endProgram(exitCannotGoOn);
    }
    for (int i = 0; i < 4; ++i) {
        startPath(given[i], argumentText(i + 1));
        if (!given[i].whole) {
            say("a folder's name is too long");
            endProgram(exitCannotGoOn);
        }
    }
    folders.in = pathSpan(given[0]);
    folders.failed = pathSpan(given[1]);
    folders.out = pathSpan(given[2]);
    folders.outbox = pathSpan(given[3]);
    checkOutputFolder();
    if (!findServer(server)) {
        say("REQSRV.EXE is neither beside SERVEREQ.EXE nor in the current directory or on PATH");
        endProgram(exitCannotGoOn);
    }
    makeFolderIfMissing(folders.failed);
    makeFolderIfMissing(folders.outbox);
    for (;;) {
        checkStep(awaitTurn(turnDirectory.text), "cannot take the turn on ", turnDirectory.text);
        noteTurnHeld(true);
        finishDeadClaim(folders);
        keepUnclaimedAnswers(folders);
        refreshListing(folders.in);
        bool found = false;
        checkStep(firstEntry(folders.in, literal("*.*"), attributeHidden | attributeSystem | attributeDirectory,
                             entry, &found),
                  "cannot list ", given[0].text);
        if (!found)
            break;
        COPY_BYTES(entryName, entry.name, sizeof entryName);
        serveEntry();
        endTurn();
        noteTurnHeld(false);
    }
    endRun(exitAllServed);
}

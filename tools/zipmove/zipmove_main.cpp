// zipmove: moves one file into a ZIP archive, deflated, the packer that the request
// server runs as "pkzip.exe". Its command line and options are in its help
// text (zipmove_help.h), and ZIPMOVE may hold options too (see
// command_options.h).
//
// ARCHIVE gets ".zip" when its name has no extension. An entry of FILE's
// name (without directories, case ignored) is replaced; other entries stay.
// FILE is deflated, or stored when deflating would not make it smaller.
//
// Its exit codes are the enum below; zipmove(1)'s EXIT STATUS says when
// each is given. With every code but 0 and 6 the archive and FILE are as
// they were, except for code 5 with the temporary name, and one line tells
// why.
#include "archive_update.h"
#include "seam/core_callbacks.h"
#include "seam/dos.h"
#include "pack_request.h"
#include "zipmove_help.h"
#include "runtime/interrupt_vectors.h"
#include "runtime/program_stop.h"

namespace {

// The run's request, static as the rest of the run's data.
PackRequest request;

enum : uint8_t {
    exitStored = 0,
    exitUsage = 1,
    exitFileUnreadable = 2,
    exitArchiveUnusable = 3,
    exitArchiveUnwritable = 4,
    exitArchiveNotReplaced = 5,
    exitFileNotRemoved = 6,
    exitOutOfMemory = 7,
    exitTurnNotHeld = 8,
};

[[noreturn]] void stop(uint8_t code, const char* text, const char* name, const char* detail = "")
{
    writeCharacters(text);
    writeCharacters(name);
    if (detail[0] != 0) {
        writeCharacters(": ");
        writeCharacters(detail);
    }
    writeCharacters("\r\n");
    endProgram(code);
}

// Text with DOS's line ends, or its first line alone.
void writeLines(const char* text, bool firstOnly)
{
    char character[2] = {};
    for (const char* place = text; *place != 0; ++place) {
        if (*place != '\n') {
            character[0] = *place;
            writeCharacters(character);
            continue;
        }
        writeCharacters("\r\n");
        if (firstOnly)
            return;
    }
}

[[noreturn]] void report(PackFailure failure, ArchiveProblem problem)
{
    switch (failure) {
    case PackFailure::none:
        endProgram(exitStored);
    case PackFailure::turnUnavailable:
        stop(exitArchiveUnwritable, "zipmove: cannot take the turn on the folder of ", request.archive);
    case PackFailure::turnNotHeld:
        stop(exitTurnNotHeld, "zipmove: started inside a turn that its folder does not hold: ", request.archive);
    case PackFailure::archiveIsFile:
        stop(exitUsage, "zipmove: the archive is the file itself: ", request.archive);
    case PackFailure::fileUnreadable:
        stop(exitFileUnreadable, "zipmove: cannot read ", request.file);
    case PackFailure::fileTooLarge:
        stop(exitFileUnreadable, "zipmove: too large (2 GiB or more): ", request.file);
    case PackFailure::outOfMemory:
        stop(exitOutOfMemory, "zipmove: not enough memory to compress ", request.file);
    case PackFailure::archiveUnusable:
        stop(exitArchiveUnusable, "zipmove: not a usable ZIP archive: ", request.archive, archiveProblemText(problem));
    case PackFailure::archiveUnwritable:
        stop(exitArchiveUnwritable, "zipmove: cannot write ", request.temporary);
    case PackFailure::noTemporaryName:
        stop(exitArchiveUnwritable, "zipmove: every temporary name is taken: ", request.temporary);
    case PackFailure::tooManyEntries:
        stop(exitArchiveUnwritable, "zipmove: too many entries (65,535 with the new one): ", request.archive);
    case PackFailure::archiveTooLarge:
        stop(exitArchiveUnwritable, "zipmove: the new archive would be too large (2 GiB or more): ",
             request.archive);
    case PackFailure::archiveNotReplaced:
        stop(exitArchiveNotReplaced, "zipmove: cannot replace ", request.archive);
    case PackFailure::archiveLeftTemporary:
        stop(exitArchiveNotReplaced, "zipmove: new archive left as ", request.temporary);
    case PackFailure::fileNotRemoved:
        stop(exitFileNotRemoved, "zipmove: stored, but cannot remove ", request.file);
    case PackFailure::archiveNotCommitted:
        stop(exitFileNotRemoved, "zipmove: stored, but not yet safe on the disk; kept ", request.file);
    }
    endProgram(exitArchiveUnwritable);
}

} // namespace

// A break or a device failure while the packer works ends it through its
// own failure handling, the temporary file erased: the break at the next
// file call, with 255; the failure as the file operation it failed.
void programMain()
{
    installPackerHandlers();
    uint16_t length = 0;
    const char* tail = targetCommandTail(&length);
    if (!readPackRequest(tail, length, &request)) {
        writeLines(zipmoveHelp, true);
        endProgram(exitUsage);
    }
    if (request.help) {
        writeLines(zipmoveHelp, false);
        writeLines(targetHelpLines(), false);
        endProgram(exitStored);
    }
    ArchiveProblem problem = ArchiveProblem::none;
    PackFailure failure = packFile(request, &problem);
    report(failure, problem);
}

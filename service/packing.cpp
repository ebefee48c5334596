#include "packing.h"

#include "runtime/child_program.h"
#include "runtime/environment.h"
#include "runtime/file_search.h"
#include "runtime/interrupt_vectors.h"
#include "runtime/program_stop.h"
#include "seam/dos_codes.h"
#include "text/path_parts.h"

// The packing's working texts: static working storage.
static BoundedText<12> archiveName;
static BoundedText<255> searchPath;
static BoundedText<targetTailLimit> commandTail;
static PathText fullPath;

static void formArchiveName(TextSpan requesterTag)
{
    join(archiveName, literal("!-"), requesterTag);
    append(archiveName, literal(".zip"));
}

bool archivePlaceFormsWhole(TextSpan outputDir, TextSpan requesterTag)
{
    formArchiveName(requesterTag);
    bool whole = join(fullPath, outputDir, span(archiveName));
    return whole && pathFormsWhole(span(fullPath));
}

// The old archive is looked for in the current directory, then in the
// output directory: a place there that cannot be formed whole stops the run.
static void eraseOldArchive(TextFile& archiveFile, TextSpan outputDir, TextSpan requesterTag)
{
    formArchiveName(requesterTag);
    findFullPath(span(archiveName), outputDir, unformedStops, fullPath);
    stopOnIoFailure();
    if (fullPath.length == 0)
        return;
    bindFile(archiveFile, span(fullPath));
    eraseFile(archiveFile);
    stopOnIoFailure();
}

// A search path cut inside its last entry would search another directory
// (C:\UTILX cut to C:\UTIL): the entry cut is left out, the whole ones are
// searched.
static void dropCutEntry(BoundedText<255>& list, char firstDropped)
{
    if (firstDropped == 0 || firstDropped == ';')
        return;
    while (list.length > 0 && list.bytes[list.length - 1] != ';')
        --list.length;
}

// Whether the report's name passes as one word of a command tail: the
// child cuts its tail into words at every character of code 32 or less.
static bool isOneWord(TextSpan name)
{
    for (uint16_t i = 0; i < name.length; ++i) {
        if (static_cast<uint8_t>(name.bytes[i]) <= ' ')
            return false;
    }
    return true;
}

// A packer ended by Ctrl-C or a critical error did not finish, and one that
// ends with 255 took a break itself and undid its work: either way the run
// ends as a break does. A packer that fails in any other way changes
// nothing in the run.
static bool endedAsBreak(const ChildEnd& end)
{
    if (end.kind == childEndedByBreak || end.kind == childEndedByCriticalError)
        return true;
    return end.kind == childEndedNormally && end.code == codeBreak;
}

// A tail that the target would cut could name another report, which "-m"
// would then move into this archive, and a report name that falls apart
// into more words gives the packer other operands: such a tail is not run
// at all. True when the packer ended as a break.
static bool runPacker(TextSpan packer, TextSpan reportName)
{
    if (!isOneWord(reportName))
        return false;
    bool whole = join(commandTail, literal("-m "), reportName);
    whole = appendCharacter(commandTail, ' ') && whole;
    whole = append(commandTail, reportName) && whole;
    if (!whole)
        return false;
    ChildEnd end;
    if (runProgram(packer, span(commandTail), &end) != 0)
        return false;
    return endedAsBreak(end);
}

void packReport(TextFile& archiveFile, TextSpan outputDir, TextSpan requesterTag, TextSpan reportName)
{
    eraseOldArchive(archiveFile, outputDir, requesterTag);
    dropCutEntry(searchPath, environmentValue(literal("path"), searchPath));
    // An entry of the search path that cannot be formed whole holds no
    // packer; a packer found whose full path cannot be is a stop.
    findFullPath(literal("pkzip.exe"), span(searchPath), unformedPassedOver, fullPath);
    stopOnIoFailure();
    if (fullPath.length == 0)
        return;
    exchangeHandlers();
    bool broken = runPacker(span(fullPath), reportName);
    exchangeHandlers();
    // The request is kept, so the next run serves it again.
    if (broken)
        endProgram(codeBreak);
}

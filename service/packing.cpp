#include "packing.h"

#include "child_program.h"
#include "environment.h"
#include "file_search.h"
#include "interrupt_vectors.h"
#include "program_stop.h"
#include "report.h"

static BoundedText<12> archiveName;
static BoundedText<255> searchPath;
static PathText reportName;
static BoundedText<targetTailLimit> commandTail;
static PathText located;
static PathText expanded;

static void eraseOldArchive(TextFile& archiveFile, TextSpan outputDir, TextSpan requesterTag)
{
    join(archiveName, literal("!-"), requesterTag);
    append(archiveName, literal(".zip"));
    locateFile(span(archiveName), outputDir, located);
    if (located.length == 0)
        return;
    expandPath(span(located), expanded);
    if (expanded.length == 0)
        return;
    bindFile(archiveFile, span(expanded));
    eraseFile(archiveFile);
    stopOnIoFailure();
}

// A tail that the target would cut could name another report, which "-m"
// would then move into this archive: such a tail is not run at all.
static void runPacker(TextSpan outputDir, TextSpan requesterTag)
{
    expandPath(span(located), expanded);
    formReportName(outputDir, requesterTag, reportName);
    bool whole = join(commandTail, literal("-m "), span(reportName));
    whole = appendCharacter(commandTail, ' ') && whole;
    whole = append(commandTail, span(reportName)) && whole;
    if (expanded.length == 0 || !whole)
        return;
    runProgram(span(expanded), span(commandTail));
}

void packReport(TextFile& archiveFile, TextSpan outputDir, TextSpan requesterTag)
{
    eraseOldArchive(archiveFile, outputDir, requesterTag);
    environmentValue(literal("path"), searchPath);
    locateFile(literal("pkzip.exe"), span(searchPath), located);
    if (located.length == 0)
        return;
    exchangeHandlers();
    runPacker(outputDir, requesterTag);
    exchangeHandlers();
}

#include "server_settings.h"
#include "seam/dos_codes.h"

#include "runtime/program_stop.h"

static BoundedText<255> line;

// Lines beginning with "#" are comments; every other line, an empty one
// too, counts.
static void readCountedLine(TextFile& file, int& counted, int wanted)
{
    while (counted < wanted) {
        bool ended = atEndOfFile(file);
        stopOnIoFailure();
        if (ended) {
            raiseIoFailure(codeReadPastEnd);
            stopOnIoFailure();
        }
        readLine(file, line);
        stopOnIoFailure();
        if (line.length == 0 || line.bytes[0] != '#')
            ++counted;
    }
}

// "\" is appended to a line that does not end in a separator ("\" or "/"),
// before the cut to 70.
static void formDirectory(BoundedText<70>& directory)
{
    store(directory, span(line));
    char last = line.length > 0 ? line.bytes[line.length - 1] : 0;
    if (last != '\\' && last != '/') {
        if (line.length < 70)
            appendCharacter(directory, '\\');
    }
}

void readServerSettings(TextFile& file, ServerSettings& settings)
{
    bindFile(file, literal("init.srv"));
    openForReading(file);
    stopOnIoFailure();
    int counted = 0;
    readCountedLine(file, counted, 6);
    formDirectory(settings.messageRoot);
    readCountedLine(file, counted, 9);
    formDirectory(settings.outputDir);
    closeFile(file);
    stopOnIoFailure();
}

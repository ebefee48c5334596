#include "server_settings.h"
#include "seam/dos_codes.h"
#include "text/path_characters.h"

#include "runtime/program_stop.h"

typedef BoundedText<255> SettingsLine;

// Lines beginning with "#" are comments; every other non-empty line counts.
// An empty line takes the kind of the last non-empty line before it: it
// counts after a counted line (and at the start of the file) but not after a
// comment, as settings files written against that reading expect. The last
// line read is left in line.
static void readCountedLine(TextFile& file, SettingsLine& line, int& counted, int wanted,
                            bool& afterComment)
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
        if (line.length > 0)
            afterComment = line.bytes[0] == '#';
        if (!afterComment)
            ++counted;
    }
}

// "\" is appended to a line that does not end in a separator ("\" or "/"),
// before the cut to 70.
static void formDirectory(TextSpan line, BoundedText<70>& directory)
{
    store(directory, line);
    char last = line.length > 0 ? line.bytes[line.length - 1] : 0;
    if (!isDirectorySeparator(last)) {
        if (line.length < 70)
            appendCharacter(directory, '\\');
    }
}

void readServerSettings(TextFile& file, ServerSettings& settings)
{
    // Static working storage: on the DOS stack this line alone would more
    // than double the run's deepest use.
    static SettingsLine line;
    bindFile(file, literal("init.srv"));
    openForReading(file);
    stopOnIoFailure();
    int counted = 0;
    bool afterComment = false;
    readCountedLine(file, line, counted, 6, afterComment);
    formDirectory(span(line), settings.messageRoot);
    readCountedLine(file, line, counted, 9, afterComment);
    formDirectory(span(line), settings.outputDir);
    closeFile(file);
    stopOnIoFailure();
}

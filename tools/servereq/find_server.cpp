#include "find_server.h"

#include "runtime/environment.h"
#include "runtime/file_search.h"
#include "text/path_characters.h"

static char ownPath[targetPathLimit + 1];
static BoundedText<255> searchPath;
static PathText found;

static bool isFile(const char* path)
{
    uint8_t attributes = 0;
    return dosFileAttributes(path, &attributes) == 0 &&
           (attributes & (attributeDirectory | attributeVolumeLabel)) == 0;
}

bool findServer(DosPath& server)
{
    if (targetProgramPath(ownPath, sizeof ownPath) == 0) {
        uint16_t length = 0;
        while (ownPath[length] != 0)
            ++length;
        while (length > 0 && !endsDirectoryOrDrive(ownPath[length - 1]))
            --length;
        startPath(server, TextSpan{ownPath, length});
        addText(server, literal("REQSRV.EXE"));
        if (server.whole && isFile(server.text))
            return true;
    }
    // A search path cut inside an entry would search another directory:
    // as the packer's search, only the whole entries are searched.
    char firstDropped = environmentValue(literal("path"), searchPath);
    if (firstDropped != 0 && firstDropped != ';') {
        while (searchPath.length > 0 && searchPath.bytes[searchPath.length - 1] != ';')
            --searchPath.length;
    }
    // An entry that cannot be formed whole holds no REQSRV.EXE; a failed
    // drive on the way leaves none found.
    findFullPath(literal("REQSRV.EXE"), span(searchPath), unformedPassedOver, found);
    if (found.length == 0)
        return false;
    startPath(server, span(found));
    return server.whole;
}

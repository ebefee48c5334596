// A DOS path formed whole from its parts, NUL-terminated for the DOS
// functions. A part that does not fit marks the path as not whole, and such
// a path is never handed to DOS: a cut path could name another file.
#ifndef REQSRV_SERVEREQ_DOS_PATH_H
#define REQSRV_SERVEREQ_DOS_PATH_H

#include "seam/dos.h"
#include "text/bounded_text.h"

struct DosPath {
    char text[targetPathLimit + 1];
    uint8_t length;
    bool whole;
};

void startPath(DosPath& path, TextSpan text);
// The text as it is, with nothing put between.
void addText(DosPath& path, TextSpan text);
// "\" unless the path is empty or ends in "\", "/" or ":", then the part.
void addPart(DosPath& path, TextSpan part);

inline TextSpan pathSpan(const DosPath& path)
{
    return TextSpan{path.text, path.length};
}

#endif

// Whether a DOS path can be formed whole: handed to the target as it
// stands, every part of it naming what it says. DOS cuts each folder, and
// the last part too, to 8 characters before one dot and 3 after it, and a
// path to its limit, so "C:\OUTPUTDIR1\" would name "C:\OUTPUTDI\" and
// "REQ.TXTX" would name "REQ.TXT": such a path names another file.
#ifndef REQSRV_PLATFORM_PATH_PARTS_H
#define REQSRV_PLATFORM_PATH_PARTS_H

#include "bounded_text.h"
#include "seam/target.h"

// What a target takes: the whole path, and each part before and after its
// dot. A target whose extensions are as long as its names (the host) takes
// any number of dots in a part.
struct PathLimits {
    uint16_t path;
    uint16_t name;
    uint16_t extension;
};

constexpr PathLimits targetPathLimits = {targetPathLimit, targetNameLimit, targetExtensionLimit};

// The path is at most limits.path characters, and each part behind the
// drive is whole: spaces at its end are no part of it, as DOS drops them;
// "." and ".." are whole; any other part has a name of at most limits.name
// characters and, behind one dot, an extension of at most limits.extension
// (more than one dot only where extensions are not short). A part of
// spaces alone names nothing, and nor does an empty part between two
// separators; the empty part behind a last separator is the folder itself.
bool pathFormsWholeWithin(TextSpan path, const PathLimits& limits);

inline bool pathFormsWhole(TextSpan path)
{
    return pathFormsWholeWithin(path, targetPathLimits);
}

#endif

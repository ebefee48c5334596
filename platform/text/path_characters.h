// The characters that divide a DOS path. "\" and "/" both separate its
// directories, as DOS itself takes them; a file's own name begins behind
// the last of them, or behind a drive's ":" when there is none ("A:NAME").
#ifndef REQSRV_PLATFORM_PATH_CHARACTERS_H
#define REQSRV_PLATFORM_PATH_CHARACTERS_H

#include "seam/compiler.h"

// Inlined at every use, which -Oz would otherwise call: the test is shorter
// than a call.
ALWAYS_INLINE bool isDirectorySeparator(char character)
{
    return character == '\\' || character == '/';
}

// Whether a file's own name may begin just behind the character: the end
// of a directory, or of a drive.
inline bool endsDirectoryOrDrive(char character)
{
    return isDirectorySeparator(character) || character == ':';
}

#endif

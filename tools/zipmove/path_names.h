// The names zipmove derives from its operands. Paths separate their parts
// with "\" or "/", and a drive with ":".
#ifndef ZIPMOVE_PATH_NAMES_H
#define ZIPMOVE_PATH_NAMES_H

#include "seam/dos.h"

// Room for the longest path the target takes, an added extension and the NUL.
const uint16_t pathCapacity = targetPathLimit + 5;

// Where the last part of the path (the file's own name) begins.
uint16_t nameStart(const char* path);

// The archive operand, with ".zip" added when its name has no extension.
bool makeArchivePath(const char* operand, char* path, uint16_t capacity);
// The archive path with its extension replaced by ".$$$".
bool makeTemporaryPath(const char* archive, char* path, uint16_t capacity);
// The folder the path's file stands in: the path before its last part,
// empty for the current directory.
bool makeFolderPath(const char* path, char* folder, uint16_t capacity);

#endif

// Finding a file in the current directory and along a directory list, and
// expanding a path to its full form. Neither ever stops the program.
#ifndef REQSRV_PLATFORM_FILE_SEARCH_H
#define REQSRV_PLATFORM_FILE_SEARCH_H

#include "text/bounded_text.h"
#include "seam/dos.h"

typedef BoundedText<targetPathLimit> PathText;

// The first existing candidate: the name itself, then each ";"-separated
// entry of the list with the name behind it. Empty when none exists. A
// candidate longer than the target takes is passed over, never cut.
void locateFile(TextSpan name, TextSpan directoryList, PathText& located);

// Drive, directories from the root, upper case; "." and ".." resolved.
// Empty when the full path would not fit.
void expandPath(TextSpan path, PathText& full);

// The full path of the file locateFile finds. Empty when there is none or
// its full path would not fit.
void findFullPath(TextSpan name, TextSpan directoryList, PathText& full);

#endif

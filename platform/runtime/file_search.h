// Finding a file in the current directory and along a directory list, and
// expanding a path to its full form. Neither stops the program by itself:
// a query that fails for anything but the want of the name (a device that
// failed, above all) is raised as a failed file operation is (ioResult),
// for the caller's check right behind.
#ifndef REQSRV_PLATFORM_FILE_SEARCH_H
#define REQSRV_PLATFORM_FILE_SEARCH_H

#include "text/bounded_text.h"
#include "seam/dos.h"

typedef BoundedText<targetPathLimit> PathText;

// The first existing candidate: the name itself, then each ";"-separated
// entry of the list with the name behind it. Empty when none exists. A
// candidate longer than the target takes is passed over, never cut. A
// candidate whose query fails for want of the name is not there; any other
// failure (its drive's, above all) ends the search, empty, with the
// failure raised.
void locateFile(TextSpan name, TextSpan directoryList, PathText& located);

// Drive, directories from the root, upper case; "." and ".." resolved.
// Empty when the full path would not fit. An invalid drive's path is taken
// from its root; a current directory refused for any other reason is
// raised, and the path is empty.
void expandPath(TextSpan path, PathText& full);

// The full path of the file locateFile finds. Empty when there is none, its
// full path would not fit or a failure was raised.
void findFullPath(TextSpan name, TextSpan directoryList, PathText& full);

#endif

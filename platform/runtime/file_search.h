// Finding a file in the current directory and along a directory list, and
// expanding a path to its full form. Neither stops the program by itself:
// a path that cannot be formed whole, and a query that fails for anything
// but the want of the name (a device that failed, above all), are left in
// ioResult, as a failed file operation is, for the caller's check.
#ifndef REQSRV_PLATFORM_FILE_SEARCH_H
#define REQSRV_PLATFORM_FILE_SEARCH_H

#include "text/bounded_text.h"
#include "seam/dos.h"

typedef BoundedText<targetPathLimit> PathText;

// What a search does with a candidate that cannot be formed whole (too
// long for the target, or a part of it one that the target would cut): it
// is never cut, and never asked about. An entry of the search path is
// passed over, as one that holds no such file. A folder that the settings
// name is the only place the file may be: the search ends there, with
// "path not found" in ioResult for the caller's check.
enum UnformedCandidate : uint8_t {
    unformedPassedOver,
    unformedStops,
};

// The first existing candidate: the name itself, then each ";"-separated
// entry of the list with the name behind it. Empty when none exists. A
// candidate whose query fails for want of the name is not there; any other
// failure (its drive's, above all) ends the search, empty, with the
// failure raised.
void locateFile(TextSpan name, TextSpan directoryList, PathText& located,
                UnformedCandidate unformed = unformedPassedOver);

// Drive, directories from the root, upper case; "." and ".." resolved.
// Empty when the full path would not fit. An invalid drive's path is taken
// from its root; a current directory refused for any other reason is
// raised, and the path is empty.
void expandPath(TextSpan path, PathText& full);

// The full path of the file locateFile finds; empty when there is none or
// a failure was raised. A file found whose full path cannot be formed
// whole is no other file: the path is empty and ioResult holds "path not
// found" (unless a failure came first), whatever unformed says, for the
// caller's check.
void findFullPath(TextSpan name, TextSpan directoryList, UnformedCandidate unformed, PathText& full);

#endif

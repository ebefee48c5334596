// Moving requests and answers into folders of their own, each step checked:
// a step that fails ends the run with 2, the rest where it is.
#ifndef REQSRV_SERVEREQ_MOVING_H
#define REQSRV_SERVEREQ_MOVING_H

#include "dos_path.h"
#include "serving_folders.h"

// A new folder of parent named after name (numbered when taken).
void newFolderFor(TextSpan parent, TextSpan name, DosPath& folder);
// The file from into folder, under name.
void moveInto(const char* from, TextSpan folder, TextSpan name);
// Every answer of OUT into folder, and with leftovers a packer's temporary
// files too; gives how many.
uint16_t moveAnswersInto(const ServingFolders& folders, TextSpan folder, bool leftovers = false);
// The file's own name behind the last "\" of path; *folderLength is the
// length of its folder's path, without that "\".
TextSpan nameOf(const DosPath& path, uint16_t* folderLength);
// The request at path, not served, with what its run left in OUT, into a
// new folder of FAILED, with a line that says why; then its claim folder,
// empty now, is removed.
void failRequest(const ServingFolders& folders, const DosPath& path, TextSpan claimFolder, const char* why);

#endif

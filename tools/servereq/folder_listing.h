// What a folder holds, read afresh, in name order.
#ifndef REQSRV_SERVEREQ_FOLDER_LISTING_H
#define REQSRV_SERVEREQ_FOLDER_LISTING_H

#include "seam/dos.h"
#include "text/bounded_text.h"

// A DOS that keeps the listings of a shared folder (DOSBox keeps those of
// its mounted host folders) sees what other sessions put there only after
// a change of its own beside it. So a folder is made and removed beside
// the one to be listed, under the listed one's name with ".$$$" (C:\IN.$$$
// for C:\IN), or in it, for a drive's root. Nothing in the folder itself
// changes, so other nodes listing it never see a stranger. A name that is
// taken is left alone, and the listing is then as DOS has it.
void refreshListing(TextSpan folder);

// The entry of folder that matches the pattern and comes first in name
// order, "." and ".." left out: normal files and those of the attributes
// given, and of those only the ones keep passes when it is given. Gives 0
// and *found when there is one, 0 and !*found when there is none, else the
// error of the search (3 for a missing folder).
uint16_t firstEntry(TextSpan folder, TextSpan pattern, uint8_t attributes, DirectoryEntry& entry, bool* found,
                    bool (*keep)(const char* name) = nullptr);

#endif

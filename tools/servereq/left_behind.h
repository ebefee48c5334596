// What other runs left in OUT half done, finished by the node that holds
// the turn now: no run of any node is under way beside it.
#ifndef REQSRV_SERVEREQ_LEFT_BEHIND_H
#define REQSRV_SERVEREQ_LEFT_BEHIND_H

#include "serving_folders.h"

// The record of a node that ended while it served a request: a request
// that was served gets the answer found in OUT moved into its folder of
// OUTBOX; one that was not goes to FAILED with what its run left.
void finishDeadClaim(const ServingFolders& folders);
// Answers in OUT that no record names (a run whose hand-on was cut short
// by another kind of node, or before records were kept) go into a new
// folder OUTBOX\UNCLAIMD, not to be erased by the next run of their tag.
void keepUnclaimedAnswers(const ServingFolders& folders);

#endif

// The record of the request being served, kept in the output directory for
// as long as its node holds the turn on it. A node that takes the turn and
// finds a record knows that the node before it ended in the middle of a
// request (it was killed, or its machine went down), and which request.
#ifndef REQSRV_SERVEREQ_CLAIM_RECORD_H
#define REQSRV_SERVEREQ_CLAIM_RECORD_H

#include "dos_path.h"

// Writes the record: the claimed request's path, as REQSRV.EXE gets it.
// The file is created new: a record that is there already is refused (80).
uint16_t writeClaimRecord(TextSpan output, TextSpan request);
// Reads the record into request; *found is false when there is none.
uint16_t readClaimRecord(TextSpan output, DosPath& request, bool* found);
uint16_t eraseClaimRecord(TextSpan output);

#endif

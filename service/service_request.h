// The request: a requester tag from line 1 and a number list from line 2.
#ifndef REQSRV_SERVICE_SERVICE_REQUEST_H
#define REQSRV_SERVICE_SERVICE_REQUEST_H

#include "text/bounded_text.h"
#include "runtime/text_file.h"

typedef BoundedText<255> NumberToken;

struct ServiceRequest {
    BoundedText<6> requesterTag;
    BoundedText<255> numberList;
};

// Reads the request file, bound to the name, through the given file; it
// stays bound to that name.
void readServiceRequest(TextFile& file, TextSpan name, ServiceRequest& request);

// The tag: from two places after the first "<" of the line (from its second
// place without one) up to a space, at most six characters, each character
// that is not plain in a file name made "_".
void collectRequesterTag(TextSpan line, BoundedText<6>& tag);

// Takes the next space-separated token off the front of the list; empty
// only when no token is left, and then the list is empty too.
void takeNextNumber(BoundedText<255>& numberList, NumberToken& token);

// Puts "0" in front of a token shorter than six characters; never cuts.
void padMessageNumber(NumberToken& token);

#endif

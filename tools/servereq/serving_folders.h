// The four folders a run serves with, as the command line gives them.
#ifndef REQSRV_SERVEREQ_SERVING_FOLDERS_H
#define REQSRV_SERVEREQ_SERVING_FOLDERS_H

#include "text/bounded_text.h"

struct ServingFolders {
    TextSpan in;
    TextSpan failed;
    TextSpan out;
    TextSpan outbox;
    // OUT as a directory's name, for the lines that say why.
    const char* outName;
};

#endif

// reqsrv's help text, lines ending in '\n': what --help shows on the host,
// before the host's own lines. The DOS program has no option that shows it.
#ifndef REQSRV_SERVICE_HELP_H
#define REQSRV_SERVICE_HELP_H

inline constexpr char reqsrvHelp[] =
    "usage: reqsrv REQUEST-FILE\n"
    "Serves one request for messages from a DOS message store: copies each\n"
    "message the request file asks for into a report, has PKZIP.EXE pack it\n"
    "and erases the request. Start it in the folder that holds INIT.SRV.\n";

#endif

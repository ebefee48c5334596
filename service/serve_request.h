// The whole run, phase by phase, in a fixed order.
#ifndef REQSRV_SERVICE_SERVE_REQUEST_H
#define REQSRV_SERVICE_SERVE_REQUEST_H

[[noreturn]] void serveRequest();

#endif

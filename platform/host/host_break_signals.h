// The signals that are a break on the host, as Ctrl-C is on DOS: an
// interrupt from the terminal, a request to end, and a hang-up.
#ifndef REQSRV_PLATFORM_HOST_HOST_BREAK_SIGNALS_H
#define REQSRV_PLATFORM_HOST_HOST_BREAK_SIGNALS_H

#include <signal.h>

namespace host {

inline constexpr int breakSignals[] = {SIGINT, SIGTERM, SIGHUP};
inline constexpr int breakSignalCount = sizeof breakSignals / sizeof breakSignals[0];

}

#endif

// Whether the two directories of init.srv can be formed whole where the run
// puts names into them, asked before anything is looked up or written.
#ifndef REQSRV_SERVICE_SETTINGS_PATHS_H
#define REQSRV_SERVICE_SETTINGS_PATHS_H

#include "server_settings.h"

// The output directory with the report's "!-" behind it (the tag comes
// later), and the message root with a message's place in it, "mailN\" and
// a six-character number's file name: each within the target's path limit
// and every part of it, each folder and what the line ends in, whole.
bool settingsPathsFormWhole(const ServerSettings& settings);

#endif

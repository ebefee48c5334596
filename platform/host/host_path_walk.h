// A DOS path's components walked from its drive's root to the host entry
// they name. Links are followed here, component by component, not by the
// kernel: a link whose target lies inside a mapped drive is followed, one
// that leads out of every drive stands for no file. The path given back
// holds no link and no "..", so that opening it with links refused
// (host_beneath.h) reaches the entry walked to or fails.
#ifndef REQSRV_PLATFORM_HOST_HOST_PATH_WALK_H
#define REQSRV_PLATFORM_HOST_HOST_PATH_WALK_H

#include "host_drives.h"

namespace host {

// Walks components ("/A/B", DOS names, looked up as host_name_lookup.h
// does) from the root of a mapped drive into hostPath. A last component
// that is a link is followed as lastLink says. Gives 0, 2 when
// the last component is a link that leaves the drives, 3 when a directory
// is missing, is no directory or leaves the drives, 5 when a directory
// cannot be listed and a name in it may exist in another case, and the
// code of the failure (host_errors.h) when the device or the host failed
// on any entry looked at on the way: never "not found" for what was not
// seen.
uint16_t walkBeneath(int drive, const char* components, size_t length, LastLink lastLink, HostPath hostPath,
                     PathEnd* end);

}

#endif

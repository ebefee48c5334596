// DOS drive letters over host directories, and DOS names over host names.
// REQSRV_DRIVES maps letters to directories ("C=/srv/bbs;D=/mnt/d");
// without it C: is the host's root. Names are looked up case-blind,
// component by component, an exact match first.
#ifndef REQSRV_PLATFORM_HOST_HOST_DRIVES_H
#define REQSRV_PLATFORM_HOST_HOST_DRIVES_H

#include <stdint.h>

#include <string>

namespace host {

void setUpDrives();
int currentDrive();
bool driveMapped(int drive);
// The current directory of a drive in DOS form, without a leading "\".
std::string currentDirectory(int drive);

// The host path for a DOS path. Gives 0, or 3 when the drive is not mapped
// or a directory of the path is missing; the last component may be missing.
uint16_t resolvePath(const char* dosPath, std::string& hostPath);

// A host directory in DOS form on the drive that holds it; false when no
// drive holds it.
bool dosFormOf(const std::string& hostDirectory, std::string& dosPath);

}

#endif

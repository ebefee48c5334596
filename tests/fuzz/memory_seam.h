// The DOS functions over a disk held in memory, for the fuzz targets: no
// file of the machine is touched. Paths resolve as DOS resolves them (drive,
// the drive's current directory, "." and "..", case folded), so the core
// finds a file under any spelling that names it. dosTerminate jumps back to
// the target's entry through memoryStop; the core holds no objects with
// destructors, so leaving its frames that way loses nothing.
#ifndef REQSRV_TESTS_FUZZ_MEMORY_SEAM_H
#define REQSRV_TESTS_FUZZ_MEMORY_SEAM_H

#include <csetjmp>
#include <string>
#include <vector>

#include "seam/dos.h"

extern std::jmp_buf memoryStop;

// Empties the disk, closes every handle and sets drive C, every current
// directory at the root.
void resetMemoryDisk();

// Drive 0 is A; drives from 26 on do not exist.
void setCurrentDrive(uint8_t drive);
// The directory as function 47h gives it: no drive, no leading "\".
void setCurrentDirectory(uint8_t drive, const std::string& directory);

// The full form of a path ("C:\A\B", "C:\" for a root), or "" when it names
// no valid drive. Doubled and final "\" are taken as one.
std::string canonicalPath(const std::string& path);

// Both make the directories above the entry as they go.
void putFile(const std::string& path, const std::string& bytes, uint8_t attributes = 0);
void putDirectory(const std::string& path);
// False when no file (directories do not count) has that path.
bool fileBytes(const std::string& path, std::string& bytes);
// Attributes of the entry, as 4300h would give them; false when there is none.
bool entryAttributes(const std::string& path, uint8_t& attributes);

// A device that fails with code on every query of the entry or of anything
// below it, as an unready drive or a lost network folder does.
void putFailure(const std::string& path, uint16_t code);
// The code a query of the path fails with at the device, or 0.
uint16_t failureOf(const std::string& path);

// Every path handed to 4300h since the reset, as given.
const std::vector<std::string>& attributeQueries();
// Everything written with 06h since the reset.
const std::string& consoleText();
// The code of the last dosTerminate.
uint8_t stopCode();

#endif

#include "host_dos_form.h"
#include "host_drives.h"

#include <string.h>

namespace host {

bool dosFormOf(const char* hostDirectory, size_t length, char* dosPath, size_t capacity)
{
    // The directory's canonical form, which the drive map's roots are in.
    HostPath canonicalPath;
    long canonicalLength = canonicalForm(hostDirectory, length, canonicalPath);
    if (canonicalLength < 0)
        return false;
    int drive = driveHolding(canonicalPath, static_cast<size_t>(canonicalLength));
    if (drive < 0 || capacity < 4)
        return false;
    // "X:" and the components as "/A/B", then the separators turned.
    dosPath[0] = static_cast<char>('A' + drive);
    dosPath[1] = ':';
    char* below = dosPath + 2;
    size_t belowLength = 0;
    size_t rootLength = driveRootLength(drive);
    if (!addHostComponents(canonicalPath + rootLength, static_cast<size_t>(canonicalLength) - rootLength, below, belowLength,
                           capacity - 2))
        return false;
    if (belowLength == 0)
        memcpy(below, "/", 2);
    for (char* c = below; *c != 0; ++c) {
        if (*c == '/')
            *c = '\\';
    }
    return true;
}

} // namespace host

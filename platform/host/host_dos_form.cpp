#include "host_dos_form.h"
#include "host_drives.h"

#include <string.h>

using namespace host;

namespace {

// Appends text to a list of the given capacity; false when it does not fit.
bool appendText(char* list, size_t& length, size_t capacity, const char* text, size_t textLength)
{
    if (length + textLength > capacity)
        return false;
    memcpy(list + length, text, textLength);
    length += textLength;
    return true;
}

// One entry of a host PATH in DOS form into searchEntry: a directory on no
// mapped drive, or below a folder whose name ends in a space, cannot be
// named and gives an empty form.
size_t dosFormOfEntry(const char* entry, size_t length, HostPath searchEntry)
{
    if (length == 0) {
        entry = ".";
        length = 1;
    }
    if (entry[0] == '/')
        return dosFormOf(entry, length, searchEntry, hostPathCapacity) ? strlen(searchEntry) : 0;
    if (length >= hostPathCapacity)
        return 0;
    for (size_t i = 0; i < length; ++i) {
        // A folder whose name ends in a space has no DOS name.
        if (entry[i] == ' ' && (i + 1 == length || entry[i + 1] == '/'))
            return 0;
        searchEntry[i] = entry[i] == '/' ? '\\' : entry[i];
    }
    return length;
}

// Whether a PATH value is in the DOS list form already: one that holds ";"
// or "\", or begins with a drive letter and ":" (so "C:/UTIL" is one
// directory on drive C:, not the POSIX list "C" and "/UTIL").
bool inDosForm(const char* value)
{
    bool drive = ((value[0] >= 'A' && value[0] <= 'Z') || (value[0] >= 'a' && value[0] <= 'z')) && value[1] == ':';
    return drive || strpbrk(value, ";\\") != nullptr;
}

} // namespace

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

bool dosSearchPath(const char* value, char* searchPath, size_t capacity, const char** list, size_t* length)
{
    *list = value;
    *length = strlen(value);
    if (inDosForm(value))
        return true;
    *list = searchPath;
    *length = 0;
    HostPath searchEntry;
    for (const char* entry = value;; ++entry) {
        const char* end = strchr(entry, ':');
        size_t entryLength = end == nullptr ? strlen(entry) : static_cast<size_t>(end - entry);
        size_t formLength = dosFormOfEntry(entry, entryLength, searchEntry);
        if (formLength > 0) {
            if (*length > 0 && !appendText(searchPath, *length, capacity, ";", 1))
                return false;
            if (!appendText(searchPath, *length, capacity, searchEntry, formLength))
                return false;
        }
        if (end == nullptr)
            return true;
        entry = end;
    }
}

} // namespace host

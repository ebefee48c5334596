/*
 * Makes DOS read a directory afresh, and picks the lowest name among a search's matches in one
 * pass without keeping a list. refreshListing tells its caller nothing of a failure, while
 * firstEntry returns the search's error. firstEntry does not refresh by itself, so a caller that
 * needs other sessions' files calls refreshListing first. Both work in static buffers, which the
 * next call overwrites.
 */
#include "folder_listing.h"

#include "dos_path.h"
#include "seam/dos_codes.h"
#include "text/path_characters.h"

// Static working storage, kept off the DOS stack of 2,048 bytes.
static DosPath scratch;
static DosPath pattern;
static DirectoryEntry candidate;

// The folder's own name: behind its last "\", "/" or ":", trailing
// separators left out.
static void lastPart(TextSpan folder, uint16_t* start, uint16_t* end)
{
    uint16_t length = folder.length;
    while (length > 0 && isDirectorySeparator(folder.bytes[length - 1]))
        --length;
    uint16_t begin = length;
    while (begin > 0 && !endsDirectoryOrDrive(folder.bytes[begin - 1]))
        --begin;
    *start = begin;
    *end = length;
}

void refreshListing(TextSpan folder)
{
    uint16_t start = 0;
    uint16_t end = 0;
    lastPart(folder, &start, &end);
    TextSpan name{folder.bytes + start, static_cast<uint16_t>(end - start)};
    // "." and ".." give no name to build on, so they are treated like a drive's root: the folder
    // is made inside.
    bool named = name.length > 0 && !(name.length == 1 && name.bytes[0] == '.') &&
                 !(name.length == 2 && name.bytes[0] == '.' && name.bytes[1] == '.');
    if (named) {
        // The name without its extension, then ".$$$": still 8.3.
        uint16_t base = 0;
        while (base < name.length && name.bytes[base] != '.')
            ++base;
        // For C:\IN.NEW start is 3 and base 2, so the first 5 bytes, C:\IN, are kept and C:\IN.$$$
        // is made.
        startPath(scratch, TextSpan{folder.bytes, static_cast<uint16_t>(start + base)});
        addText(scratch, literal(".$$$"));
    } else {
        startPath(scratch, folder);
        addPart(scratch, literal("SERVEREQ.$$$"));
    }
    if (!scratch.whole)
        return;
    if (dosMakeDirectory(scratch.text) == 0)
        (void)dosRemoveDirectory(scratch.text);
}

static bool isDotEntry(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Byte by byte on unsigned values, as DOS names are compared everywhere.
static bool comesBefore(const char* left, const char* right)
{
    for (uint8_t i = 0; i < sizeof candidate.name; ++i) {
        uint8_t a = static_cast<uint8_t>(left[i]);
        uint8_t b = static_cast<uint8_t>(right[i]);
        if (a != b)
            return a < b;
        if (a == 0)
            return false;
    }
    return false;
}

uint16_t firstEntry(TextSpan folder, TextSpan wanted, uint8_t attributes, DirectoryEntry& entry, bool* found,
                    bool (*keep)(const char* name))
{
    *found = false;
    startPath(pattern, folder);
    addPart(pattern, wanted);
    if (!pattern.whole)
        return codePathNotFound;
    uint16_t result = dosFindFirst(pattern.text, attributes, &candidate);
    while (result == 0) {
        // The search needs candidate to go on from, so the lowest name so far is kept in entry.
        if (!isDotEntry(candidate.name) && (keep == nullptr || keep(candidate.name)) &&
            (!*found || comesBefore(candidate.name, entry.name))) {
            COPY_BYTES(&entry, &candidate, sizeof entry);
            *found = true;
        }
        result = dosFindNext(&candidate);
    }
    // Running out of matches is the normal end. After any other error *found may already be true,
    // so the result must be checked first.
    if (result == codeNoMoreFiles || result == codeFileNotFound)
        return 0;
    return result;
}

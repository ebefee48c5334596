#include "file_search.h"
#include "text/letter_case.h"
#include "text/path_characters.h"
#include "text/path_parts.h"

#include "seam/dos.h"
#include "seam/dos_codes.h"
#include "program_stop.h"

// Paths are built to the target's limit and checked whole, part by part:
// one that cannot be formed whole is never asked about. Each function's
// room for a path (80 bytes on DOS) is static working storage of its own,
// kept off the DOS stack of 2,048 bytes.

// A query that fails for want of the name (no such file, no such folder,
// no more files, or a folder the name may not be seen in) says the
// candidate is not there. Any other failure says nothing about the file:
// the drive failed (invalid or not ready, a critical error answered
// "fail", an I/O error on the host), or the host did. Taking it for "not
// there" would answer for a store that could not be read.
static bool saysNotThere(uint16_t code)
{
    return code == codeFileNotFound || code == codePathNotFound || code == codeAccessDenied ||
           code == codeNoMoreFiles;
}

enum class Candidate : uint8_t { missing, file, failed };

// What is at the path: a file, none, or a failed query, whose failure is
// raised for the caller's check. The search ends at that one: no later
// candidate may stand in for one that could not be seen.
static Candidate lookAt(TextSpan path)
{
    static char pathForDos[targetPathLimit + 1];
    if (!copyAsPath(path, pathForDos, sizeof pathForDos))
        return Candidate::missing;
    uint8_t attributes = 0;
    uint16_t code = dosFileAttributes(pathForDos, &attributes);
    if (code != 0) {
        if (saysNotThere(code))
            return Candidate::missing;
        raiseIoFailure(code);
        return Candidate::failed;
    }
    return (attributes & (attributeDirectory | attributeVolumeLabel)) == 0 ? Candidate::file : Candidate::missing;
}

// The entry with the name behind it into candidate; false when that does
// not fit.
static bool formEntry(TextSpan entry, TextSpan name, PathText& candidate)
{
    bool whole = store(candidate, entry);
    char last = entry.length > 0 ? entry.bytes[entry.length - 1] : 0;
    if (!endsDirectoryOrDrive(last))
        whole = appendCharacter(candidate, '\\') && whole;
    return append(candidate, name) && whole;
}

// Each candidate is built in located itself, which is left empty when none
// exists or the search ended. One that is not whole is passed over, or,
// where unformed says so, ends the search with "path not found"; a query
// that failed ends it with its failure.
void locateFile(TextSpan name, TextSpan directoryList, PathText& located, UnformedCandidate unformed)
{
    bool formed = store(located, name);
    uint16_t start = 0;
    for (;;) {
        if (formed && pathFormsWhole(span(located))) {
            Candidate found = lookAt(span(located));
            if (found == Candidate::file)
                return;
            if (found == Candidate::failed)
                break;
        } else if (unformed == unformedStops) {
            raiseIoFailure(codePathNotFound);
            break;
        }
        // A ";" at the very end adds no entry.
        if (start >= directoryList.length)
            break;
        uint16_t end = start;
        while (end < directoryList.length && directoryList.bytes[end] != ';')
            ++end;
        formed = formEntry(TextSpan{directoryList.bytes + start, static_cast<uint16_t>(end - start)}, name, located);
        start = static_cast<uint16_t>(end + 1);
    }
    clear(located);
}

// Drive letter and ":", then the rest as an absolute path, into assembled;
// false when it does not fit.
static bool assemble(TextSpan path, PathText& assembled)
{
    static char currentDirectory[targetPathLimit + 1];
    char drive;
    TextSpan rest = path;
    if (path.length >= 2 && path.bytes[1] == ':') {
        drive = upperCase(path.bytes[0]);
        rest = part(path, 3, path.length);
    } else {
        drive = static_cast<char>('A' + dosCurrentDrive());
    }
    char prefix[2] = {drive, ':'};
    bool whole = store(assembled, TextSpan{prefix, 2});
    if (rest.length == 0 || !isDirectorySeparator(rest.bytes[0])) {
        whole = appendCharacter(assembled, '\\') && whole;
        uint8_t driveNumber = static_cast<uint8_t>(drive - 'A' + 1);
        // DOS refuses the query only for an invalid drive, whose path is
        // then taken from its root. Any other refusal leaves the directory
        // unknown: the path is not formed at all, never formed without it.
        uint16_t code = dosCurrentDirectory(driveNumber, currentDirectory, sizeof currentDirectory);
        if (code == 0) {
            TextSpan directory = literal(currentDirectory);
            whole = append(assembled, directory) && whole;
            if (directory.length > 0)
                whole = appendCharacter(assembled, '\\') && whole;
        } else if (code != codeInvalidDrive) {
            raiseIoFailure(code);
            return false;
        }
    }
    return append(assembled, rest) && whole;
}

static bool isDots(TextSpan component, uint16_t count)
{
    if (component.length != count)
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        if (component.bytes[i] != '.')
            return false;
    }
    return true;
}

// The components behind "X:\" one by one: "." dropped, ".." dropping the
// one before it but never the root; doubled and final separators kept, each
// written as "\".
static void normalise(TextSpan whole, PathText& full)
{
    // Where each kept component begins.
    static uint8_t componentStart[targetPathLimit];
    const char root[3] = {whole.bytes[0], ':', '\\'};
    store(full, TextSpan{root, 3});
    uint8_t kept = 0;
    uint16_t place = 3;
    for (;;) {
        uint16_t end = place;
        while (end < whole.length && !isDirectorySeparator(whole.bytes[end]))
            ++end;
        TextSpan component{whole.bytes + place, static_cast<uint16_t>(end - place)};
        if (isDots(component, 2)) {
            if (kept > 0) {
                --kept;
                full.length = kept == 0 ? 3 : static_cast<uint8_t>(componentStart[kept] - 1);
            }
        } else if (!isDots(component, 1)) {
            if (kept > 0)
                appendCharacter(full, '\\');
            componentStart[kept++] = full.length;
            for (uint16_t i = 0; i < component.length; ++i)
                appendCharacter(full, upperCase(component.bytes[i]));
        }
        if (end >= whole.length)
            return;
        place = end + 1;
    }
}

void expandPath(TextSpan path, PathText& full)
{
    static PathText assembled;
    clear(full);
    if (!assemble(path, assembled))
        return;
    normalise(span(assembled), full);
}

void findFullPath(TextSpan name, TextSpan directoryList, UnformedCandidate unformed, PathText& full)
{
    static PathText located;
    clear(full);
    locateFile(name, directoryList, located, unformed);
    if (located.length == 0)
        return;
    expandPath(span(located), full);
    if (full.length == 0 || !pathFormsWhole(span(full))) {
        clear(full);
        raiseIoFailure(codePathNotFound);
    }
}

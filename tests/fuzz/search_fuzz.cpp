// expandPath and locateFile over arbitrary paths, names and lists. The input
// is lines: the current drive letter and the current directory; the path to
// expand; the name to find; the directory list; then one line per disk
// entry, an attribute byte ("0" + attributes: "0" a file, "8" a volume
// label, "@" a directory) and its path, or "!", a byte choosing a code and
// a path whose device fails with that code on every query at or below it.
// Built once for each path limit the targets have (255 on the host, 79 on
// DOS).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/file_search.h"
#include "runtime/program_stop.h"
#include "fuzz_check.h"
#include "memory_seam.h"

// Both checks write into this one buffer, so each copies it out with textOf before anything calls
// the searched code again.
static PathText result;

enum : uint8_t { driveCount = 26 };

// The model's own record of what setCurrentDirectory is told, without drive or leading "\". It and
// currentDrive must match the memory disk, or modelExpand predicts from the wrong directory.
static std::string currentDirectories[driveCount];
static uint8_t currentDrive;

// Gives at least one line, even for empty text; a final newline adds an empty last line.
static std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t place = 0;
    for (;;) {
        size_t end = text.find('\n', place);
        if (end == std::string::npos) {
            lines.push_back(text.substr(place));
            return lines;
        }
        lines.push_back(text.substr(place, end - place));
        place = end + 1;
    }
}

static char upper(char character)
{
    return character >= 'a' && character <= 'z' ? static_cast<char>(character - 32) : character;
}

static bool hasLowerCase(const std::string& text)
{
    for (char character : text) {
        if (character >= 'a' && character <= 'z')
            return true;
    }
    return false;
}

// What 47h gives for a drive letter: drive number 0 is the current drive.
static bool directoryOfDrive(char letter, std::string& directory)
{
    // "A" gives 1 and so index 0; "@" gives 0, the current drive. Characters below "@" wrap round:
    // "1" gives 241, index 240, which the range test refuses.
    uint8_t number = static_cast<uint8_t>(letter - 'A' + 1);
    uint8_t index = number == 0 ? currentDrive : static_cast<uint8_t>(number - 1);
    // A directory too long for the query's buffer is refused like a bad drive.
    if (index >= driveCount || currentDirectories[index].size() > targetPathLimit)
        return false;
    directory = currentDirectories[index];
    return true;
}

// Empty parts are kept, so "A\\B" with a doubled separator gives "A", "" and "B", and a final
// separator leaves an empty last part. modelExpand needs this to rebuild such separators.
static std::vector<std::string> components(const std::string& text)
{
    std::vector<std::string> parts;
    size_t place = 0;
    for (;;) {
        size_t end = text.find_first_of("\\/", place);
        if (end == std::string::npos) {
            parts.push_back(text.substr(place));
            return parts;
        }
        parts.push_back(text.substr(place, end - place));
        place = end + 1;
    }
}

static std::string modelExpand(const std::string& path)
{
    char drive = static_cast<char>('A' + currentDrive);
    std::string rest = path;
    if (path.size() >= 2 && path[1] == ':') {
        drive = upper(path[0]);
        rest = path.substr(2);
    }
    // Either branch leaves a separator at position 2, which is why the parts can be taken from
    // position 3 on.
    std::string whole = std::string(1, drive) + ":";
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) {
        whole += '\\';
        std::string directory;
        // A refused drive is treated as being at its root. With "WORK" current on C, "C:A.TXT"
        // becomes "C:\WORK\A.TXT".
        if (directoryOfDrive(drive, directory) && !directory.empty())
            whole += directory + '\\';
    }
    whole += rest;
    // The limit applies before "." and ".." are resolved, so a path that would shrink to fit is
    // still refused.
    if (whole.size() > targetPathLimit)
        return std::string();
    std::vector<std::string> kept;
    for (const std::string& part : components(whole.substr(3))) {
        if (part == "..") {
            // At the root ".." has nothing to remove and is dropped. An empty part counts as a
            // level, so after a doubled separator ".." takes away only the empty part.
            if (!kept.empty())
                kept.pop_back();
        } else if (part != ".") {
            std::string upperPart;
            for (char character : part)
                upperPart += upper(character);
            kept.push_back(upperPart);
        }
    }
    std::string full = whole.substr(0, 2) + "\\";
    for (size_t i = 0; i < kept.size(); ++i)
        full += (i == 0 ? "" : "\\") + kept[i];
    return full;
}

// The codes a failed query gives: those of a name not there (no such file
// or folder, access denied, no more files), and those of a device or host
// that failed (too many open files, no memory, an invalid or unready
// drive, a general failure, a critical error answered "fail", and the
// program's own codes for a critical error).
static const uint16_t failureCodes[] = {2, 3, 5, 18, 4, 8, 15, 21, 31, 83, 152, 162, 181};

static bool isFailure(uint16_t code)
{
    return code != 0 && code != 2 && code != 3 && code != 5 && code != 18;
}

static void checkExpand(const std::string& path)
{
    ioResult = 0;
    expandPath(TextSpan{path.data(), static_cast<uint16_t>(path.size())}, result);
    std::string full = textOf(result);
    requireSame("the expanded path", modelExpand(path), full);
    require(ioResult == 0, "an invalid drive's directory query raises nothing");
    if (full.empty())
        return;
    require(full.size() >= 3 && full[1] == ':' && full[2] == '\\', "an expanded path begins with a drive and \":\\\"");
    require(full.size() <= targetPathLimit, "an expanded path fits the target");
    require(!hasLowerCase(full), "an expanded path has no lower-case letter");
    for (const std::string& part : components(full.substr(3)))
        require(part != "." && part != "..", "an expanded path holds no \".\" or \"..\"");
}

// Each candidate the search tries: the name, then each entry with it.
static std::vector<std::string> modelCandidates(const std::string& name, const std::string& list)
{
    // The bare name comes first, so a file it names wins over the whole list.
    std::vector<std::string> candidates{name};
    std::vector<std::string> entries;
    size_t place = 0;
    // "A;;B" gives three entries, the middle one empty, while "A;" gives only "A" and an empty
    // list gives none.
    while (place < list.size()) {
        size_t end = list.find(';', place);
        if (end == std::string::npos)
            end = list.size();
        entries.push_back(list.substr(place, end - place));
        place = end + 1;
    }
    for (const std::string& entry : entries) {
        // After ":" no "\" is added, so "C:" searches that drive's current directory. An empty
        // entry does get one and searches the current drive's root.
        bool separated = !entry.empty() && (entry.back() == ':' || entry.back() == '\\' || entry.back() == '/');
        candidates.push_back(entry + (separated ? "" : "\\") + name);
    }
    return candidates;
}

// Whether the target takes a candidate whole: within its limit, and each
// part behind the drive and the root, its spaces at the end dropped, "."
// or "..", or a name and at most one extension within the target's limits
// (more dots only where extensions are as long as names). An empty part is
// whole only at the end.
static bool modelWhole(const std::string& path)
{
    if (path.size() > targetPathLimit)
        return false;
    size_t place = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    if (place < path.size() && (path[place] == '\\' || path[place] == '/'))
        ++place;
    while (place < path.size()) {
        size_t end = path.find_first_of("\\/", place);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(place, end - place);
        while (!part.empty() && part.back() == ' ')
            part.pop_back();
        if (part.empty())
            return false;
        if (part != "." && part != "..") {
            size_t dot = part.find('.');
            std::string name = part.substr(0, dot);
            std::string extension = dot == std::string::npos ? "" : part.substr(dot + 1);
            if (extension.find('.') != std::string::npos && targetExtensionLimit < targetNameLimit)
                return false;
            size_t extensionLength = 0;
            for (char character : extension)
                extensionLength += character != '.';
            if (name.size() > targetNameLimit || extensionLength > targetExtensionLimit)
                return false;
        }
        place = end + 1;
    }
    return true;
}

// Hidden and read-only files count; directories and volume labels do not.
static bool isFile(const std::string& path)
{
    uint8_t attributes = 0;
    return entryAttributes(path, attributes) && (attributes & (attributeDirectory | attributeVolumeLabel)) == 0;
}

static void checkLocate(const std::string& name, const std::string& list)
{
    std::vector<std::string> candidates = modelCandidates(name, list);
    std::vector<std::string> asked;
    std::string found;
    uint16_t raised = 0;
    for (const std::string& candidate : candidates) {
        // Not whole for the target or holding a NUL: never asked about.
        if (!modelWhole(candidate) || candidate.find('\0') != std::string::npos)
            continue;
        asked.push_back(candidate);
        // A device that fails ends the search: nothing after it is asked.
        uint16_t failure = failureOf(candidate);
        if (isFailure(failure)) {
            raised = failure;
            break;
        }
        if (failure == 0 && isFile(candidate)) {
            found = candidate;
            break;
        }
    }
    size_t queriesBefore = attributeQueries().size();
    ioResult = 0;
    locateFile(TextSpan{name.data(), static_cast<uint16_t>(name.size())},
               TextSpan{list.data(), static_cast<uint16_t>(list.size())}, result);
    std::string located = textOf(result);
    requireSame("the located file", found, located);
    require(ioResult == raised, "a failure, and only one, is raised with its own code");
    ioResult = 0;
    std::vector<std::string> queries(attributeQueries().begin() + static_cast<long>(queriesBefore),
                                     attributeQueries().end());
    require(queries == asked, "the search asks about exactly the candidates in order, up to the first file");
    if (!located.empty())
        require(!queries.empty() && queries.back() == located && isFile(located),
                "only a candidate whose query gave a file is found");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines = splitLines(std::string(reinterpret_cast<const char*>(data), size));
    while (lines.size() < 4)
        lines.push_back(std::string());
    const std::string& setting = lines[0];

    resetMemoryDisk();
    for (std::string& directory : currentDirectories)
        directory.clear();
    char letter = setting.empty() ? 'C' : setting[0];
    currentDrive = letter >= 'A' && letter <= 'Z' ? static_cast<uint8_t>(letter - 'A')
                                                  : static_cast<uint8_t>(static_cast<uint8_t>(letter) % driveCount);
    std::string directory = setting.size() > 1 ? setting.substr(1, 300) : std::string();
    currentDirectories[currentDrive] = directory.substr(0, directory.find('\0'));
    if (currentDrive != 3)
        currentDirectories[3] = "D1\\D2";
    setCurrentDrive(currentDrive);
    for (uint8_t drive = 0; drive < driveCount; ++drive)
        setCurrentDirectory(drive, currentDirectories[drive]);

    for (size_t i = 4; i < lines.size(); ++i) {
        if (lines[i].size() < 2)
            continue;
        if (lines[i][0] == '!') {
            if (lines[i].size() >= 3) {
                uint8_t choice = static_cast<uint8_t>(lines[i][1]);
                putFailure(lines[i].substr(2), failureCodes[choice % (sizeof failureCodes / sizeof failureCodes[0])]);
            }
            continue;
        }
        uint8_t attributes = static_cast<uint8_t>((lines[i][0] - '0') & 0x3F);
        std::string path = lines[i].substr(1);
        if ((attributes & attributeDirectory) != 0)
            putDirectory(path);
        else
            putFile(path, std::string(), attributes);
    }

    checkExpand(lines[1]);
    checkLocate(lines[2], lines[3]);
    return 0;
}

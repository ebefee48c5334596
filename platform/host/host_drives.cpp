#include "host_drives.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace host {

namespace {

const int driveCount = 26;
const int driveC = 2;

struct Drive {
    bool mapped = false;
    std::string root; // no trailing "/"; empty for the host's root
};

Drive drives[driveCount];
int current = driveC;
std::vector<std::string> currentComponents;

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

char foldCase(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameNameCaseBlind(const char* a, const char* b)
{
    for (; *a != 0 && *b != 0; ++a, ++b) {
        if (foldCase(*a) != foldCase(*b))
            return false;
    }
    return *a == *b;
}

std::string canonical(const std::string& path)
{
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr)
        return path;
    std::string result = resolved;
    return result == "/" ? std::string() : result;
}

void mapDrive(int drive, const std::string& directory)
{
    drives[drive].mapped = true;
    drives[drive].root = canonical(directory);
}

void readDriveMap()
{
    for (Drive& drive : drives)
        drive = Drive();
    current = driveC;
    currentComponents.clear();
    const char* map = getenv("REQSRV_DRIVES");
    if (map == nullptr || *map == 0) {
        mapDrive(driveC, "/");
        return;
    }
    std::string text = map;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        std::string entry = text.substr(start, end - start);
        if (entry.size() >= 3 && entry[1] == '=') {
            char letter = foldCase(entry[0]);
            if (letter >= 'A' && letter <= 'Z')
                mapDrive(letter - 'A', entry.substr(2));
        }
        start = end + 1;
    }
}

// The components of a path below a root, or false when it is not below it.
bool componentsBelow(const std::string& root, const std::string& path, std::vector<std::string>& components)
{
    if (path.compare(0, root.size(), root) != 0)
        return false;
    if (path.size() > root.size() && path[root.size()] != '/')
        return false;
    components.clear();
    size_t start = root.size();
    while (start < path.size()) {
        size_t end = path.find('/', start + 1);
        if (end == std::string::npos)
            end = path.size();
        if (end > start + 1)
            components.push_back(path.substr(start + 1, end - start - 1));
        start = end;
    }
    return true;
}

// The drive whose directory holds the path, the longest match winning.
int driveHolding(const std::string& path, std::vector<std::string>& components)
{
    int best = -1;
    size_t bestLength = 0;
    std::vector<std::string> found;
    for (int drive = 0; drive < driveCount; ++drive) {
        if (!drives[drive].mapped)
            continue;
        if (componentsBelow(drives[drive].root, path, found) && (best < 0 || drives[drive].root.size() > bestLength)) {
            best = drive;
            bestLength = drives[drive].root.size();
            components = found;
        }
    }
    return best;
}

// DOS looks names up without taking a handle; a directory listing here
// takes one. A handle kept in reserve lets the lookup work when the
// program's own files have used up all the others.
int reserveHandle = -1;

void keepReserveHandle()
{
    if (reserveHandle < 0)
        reserveHandle = open("/dev/null", O_RDONLY | O_CLOEXEC);
}

DIR* openListing(const std::string& directory)
{
    const char* path = directory.empty() ? "/" : directory.c_str();
    DIR* listing = opendir(path);
    if (listing == nullptr && (errno == EMFILE || errno == ENFILE) && reserveHandle >= 0) {
        close(reserveHandle);
        reserveHandle = -1;
        listing = opendir(path);
    }
    return listing;
}

void closeListing(DIR* listing)
{
    closedir(listing);
    keepReserveHandle();
}

// The entry of the directory that matches the name, exactly or else
// case-blind (the first in byte order when several do).
bool findEntry(const std::string& directory, const std::string& name, std::string& entry)
{
    std::string exact = (directory.empty() ? "" : directory) + "/" + name;
    struct stat status;
    if (lstat(exact.c_str(), &status) == 0) {
        entry = name;
        return true;
    }
    DIR* listing = openListing(directory);
    if (listing == nullptr)
        return false;
    bool found = false;
    while (dirent* item = readdir(listing)) {
        if (sameNameCaseBlind(item->d_name, name.c_str()) && (!found || strcmp(item->d_name, entry.c_str()) < 0)) {
            entry = item->d_name;
            found = true;
        }
    }
    closeListing(listing);
    return found;
}

bool isDirectory(const std::string& path)
{
    struct stat status;
    return stat(path.empty() ? "/" : path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

void setUpDrives()
{
    keepReserveHandle();
    readDriveMap();
    char directory[PATH_MAX];
    if (getcwd(directory, sizeof directory) == nullptr)
        return;
    std::vector<std::string> components;
    int drive = driveHolding(directory, components);
    if (drive >= 0) {
        current = drive;
        currentComponents = components;
    }
}

int currentDrive()
{
    return current;
}

bool driveMapped(int drive)
{
    return drive >= 0 && drive < driveCount && drives[drive].mapped;
}

std::string currentDirectory(int drive)
{
    if (drive != current)
        return std::string();
    std::string directory;
    for (const std::string& component : currentComponents) {
        if (!directory.empty())
            directory += '\\';
        directory += component;
    }
    return directory;
}

uint16_t resolvePath(const char* dosPath, std::string& hostPath)
{
    const uint16_t pathNotFound = 3;
    int drive = current;
    const char* rest = dosPath;
    if (dosPath[0] != 0 && dosPath[1] == ':') {
        drive = foldCase(dosPath[0]) - 'A';
        rest = dosPath + 2;
    }
    if (!driveMapped(drive))
        return pathNotFound;

    std::vector<std::string> components;
    if (!isSeparator(rest[0]) && drive == current)
        components = currentComponents;
    std::string component;
    for (const char* c = rest;; ++c) {
        if (*c != 0 && !isSeparator(*c)) {
            component += *c;
            continue;
        }
        // ".." never climbs above the drive's root.
        if (component == "..") {
            if (!components.empty())
                components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.push_back(component);
        }
        component.clear();
        if (*c == 0)
            break;
    }

    hostPath = drives[drive].root;
    for (size_t i = 0; i < components.size(); ++i) {
        std::string entry;
        bool last = i + 1 == components.size();
        if (!findEntry(hostPath, components[i], entry)) {
            if (!last || !isDirectory(hostPath))
                return pathNotFound;
            entry = components[i];
        }
        hostPath += "/" + entry;
    }
    if (hostPath.empty())
        hostPath = "/";
    return 0;
}

bool dosFormOf(const std::string& hostDirectory, std::string& dosPath)
{
    std::vector<std::string> components;
    int drive = driveHolding(canonical(hostDirectory), components);
    if (drive < 0)
        return false;
    dosPath = std::string(1, static_cast<char>('A' + drive)) + ":\\";
    for (size_t i = 0; i < components.size(); ++i) {
        if (i > 0)
            dosPath += '\\';
        dosPath += components[i];
    }
    return true;
}

} // namespace host

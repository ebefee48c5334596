// Command tail, environment, console, end of process and child programs.
#include "dos.h"
#include "host_buffers.h"
#include "host_drives.h"
#include "host_errors.h"
#include "host_faults.h"
#include "host_process.h"

#include <errno.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

using namespace host;

namespace {

// Long enough for any argument line that a run can make sense of.
char commandTail[32768];
uint16_t commandTailLength;

char environmentBlock[32768];
uint16_t environmentLength;

void recordCommandTail(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    commandTailLength = static_cast<uint16_t>(line.size() < sizeof commandTail ? line.size() : sizeof commandTail);
    line.copy(commandTail, commandTailLength);
}

// PATH in the DOS list form: ";" between entries, each a DOS path.
// Directories on no mapped drive cannot be named and are left out. A value
// that holds ";" or "\" is in that form already.
std::string dosSearchPath(const std::string& value)
{
    if (value.find_first_of(";\\") != std::string::npos)
        return value;
    std::string list;
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find(':', start);
        if (end == std::string::npos)
            end = value.size();
        std::string entry = value.substr(start, end - start);
        std::string dosEntry;
        if (entry.empty())
            entry = ".";
        if (entry[0] == '/') {
            if (!dosFormOf(entry, dosEntry))
                dosEntry.clear();
        } else {
            dosEntry = entry;
            for (char& c : dosEntry) {
                if (c == '/')
                    c = '\\';
            }
        }
        if (!dosEntry.empty()) {
            if (!list.empty())
                list += ';';
            list += dosEntry;
        }
        start = end + 1;
    }
    return list;
}

void addEnvironmentEntry(const std::string& entry)
{
    // Room for this entry's NUL and the closing empty entry.
    if (environmentLength + entry.size() + 2 > sizeof environmentBlock)
        return;
    entry.copy(environmentBlock + environmentLength, entry.size());
    environmentLength = static_cast<uint16_t>(environmentLength + entry.size());
    environmentBlock[environmentLength++] = 0;
}

void recordEnvironment()
{
    environmentLength = 0;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (strncmp(*entry, "PATH=", 5) == 0)
            addEnvironmentEntry("PATH=" + dosSearchPath(*entry + 5));
        else
            addEnvironmentEntry(*entry);
    }
    environmentBlock[environmentLength] = 0;
}

std::vector<std::string> wordsOf(const char* text, size_t length)
{
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i <= length; ++i) {
        unsigned char c = i < length ? static_cast<unsigned char>(text[i]) : 0;
        if (c > 32) {
            word += static_cast<char>(c);
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

uint16_t spawnError(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return dosFileNotFound;
    case EACCES:
    case EPERM:
    case ENOEXEC:
    case EISDIR:
        return dosAccessDenied;
    default:
        return dosOutOfMemory;
    }
}

} // namespace

namespace host {

void setUpProcess(int argc, char** argv)
{
    setUpDrives();
    recordCommandTail(argc, argv);
    recordEnvironment();
}

}

const char* dosCommandTail(uint16_t* length)
{
    *length = commandTailLength;
    return commandTail;
}

uint8_t dosEnvironmentByte(uint16_t offset)
{
    return offset < environmentLength ? static_cast<uint8_t>(environmentBlock[offset]) : 0;
}

void dosConsoleOutput(uint8_t character)
{
    while (write(STDOUT_FILENO, &character, 1) < 0 && errno == EINTR) {
    }
}

// Written bytes still held by the host reach their files, a stop included.
void dosTerminate(uint8_t code)
{
    flushAllHandles();
    writeCallLog();
    _exit(code);
}

// The host's children need no file control blocks.
uint16_t dosParseFileName(const char*, FileControlBlock*)
{
    return 0;
}

// The child gets the words of the tail as its arguments and the real
// environment, unchanged.
uint16_t dosExecute(const char* program, const uint8_t* tail, const FileControlBlock*, const FileControlBlock*)
{
    uint16_t injected;
    if (failureInjected("execute", program, &injected))
        return injected;
    std::string hostProgram;
    if (uint16_t code = resolvePath(program, hostProgram))
        return code == dosPathNotFound ? static_cast<uint16_t>(dosFileNotFound) : code;
    std::vector<std::string> words = wordsOf(reinterpret_cast<const char*>(tail + 1), tail[0]);
    std::vector<char*> arguments;
    arguments.push_back(const_cast<char*>(hostProgram.c_str()));
    for (std::string& word : words)
        arguments.push_back(&word[0]);
    arguments.push_back(nullptr);
    flushAllHandles();
    pid_t child;
    int error = posix_spawn(&child, hostProgram.c_str(), nullptr, nullptr, arguments.data(), environ);
    if (error != 0)
        return spawnError(error);
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return 0;
}

extern "C" const char __executable_start[];

// Offsets from the start of the image are the same on every run, whatever
// address the image was loaded at.
void dosCodeLocation(const void* place, uint16_t* segment, uint16_t* offset)
{
    uintptr_t distance = reinterpret_cast<uintptr_t>(place) - reinterpret_cast<uintptr_t>(__executable_start);
    *segment = static_cast<uint16_t>(distance >> 16);
    *offset = static_cast<uint16_t>(distance);
}

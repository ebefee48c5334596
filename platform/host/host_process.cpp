// Command tail, environment, console, end of process and child programs.
#include "seam/dos.h"
#include "host_break_signals.h"
#include "host_buffers.h"
#include "host_child_run.h"
#include "host_deferred_break.h"
#include "host_dos_form.h"
#include "host_drives.h"
#include "host_errors.h"
#include "host_faults.h"
#include "host_process.h"
#include "seam/target.h"
#include "text/words.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace host;

namespace {

// Long enough for any argument line that a run can make sense of.
char commandTail[32768];
uint16_t commandTailLength;

char environmentBlock[32768];
uint16_t environmentLength;

// How the last child ended, as 4Dh gives it.
uint16_t lastChildEnd;

void recordCommandTail(int argc, char** argv)
{
    size_t length = 0;
    for (int i = 1; i < argc && length < sizeof commandTail; ++i) {
        if (i > 1)
            commandTail[length++] = ' ';
        for (const char* c = argv[i]; *c != 0 && length < sizeof commandTail; ++c)
            commandTail[length++] = *c;
    }
    commandTailLength = static_cast<uint16_t>(length);
}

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

// PATH in the DOS list form: ";" between entries, each a DOS path, in
// *list: the value itself when it is in that form, else made in searchPath
// (capacity bytes). Directories on no mapped drive cannot be named and are
// left out. False when the list does not fit.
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

// An entry of the block, made of a name part and a value part; false when
// it does not fit.
bool addEnvironmentEntry(const char* first, size_t firstLength, const char* second, size_t secondLength)
{
    // Room for this entry's NUL and the closing empty entry.
    if (environmentLength + firstLength + secondLength + 2 > sizeof environmentBlock)
        return false;
    memcpy(environmentBlock + environmentLength, first, firstLength);
    memcpy(environmentBlock + environmentLength + firstLength, second, secondLength);
    environmentLength = static_cast<uint16_t>(environmentLength + firstLength + secondLength);
    environmentBlock[environmentLength++] = 0;
    return true;
}

bool addEnvironmentEntry(const char* entry)
{
    if (strncmp(entry, "PATH=", 5) != 0)
        return addEnvironmentEntry(entry, strlen(entry), "", 0);
    // No longer than the block it goes into.
    char searchPath[sizeof environmentBlock];
    const char* list;
    size_t length;
    return dosSearchPath(entry + 5, searchPath, sizeof searchPath, &list, &length) &&
           addEnvironmentEntry("PATH=", 5, list, length);
}

// The variables the programs read: the search path, and the packer's own.
const char* const readVariables[] = {"PATH=", "ZIPMOVE="};

bool isReadVariable(const char* entry)
{
    for (const char* name : readVariables) {
        if (strncmp(entry, name, strlen(name)) == 0)
            return true;
    }
    return false;
}

// The variables the programs read go first, so that no other can push them
// out of the block; one of them that does not fit ends the program before
// anything is touched, for without it the run would do something else (a
// packer not found). The others follow as far as they fit: the programs read
// none of them, and a child gets the real environment whole.
void recordEnvironment(const char* program)
{
    environmentLength = 0;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (isReadVariable(*entry) && !addEnvironmentEntry(*entry)) {
            const char* name = strrchr(program, '/');
            fprintf(stderr, "%s: the variable %.*s does not fit in the %u-byte environment\n",
                    name == nullptr ? program : name + 1, static_cast<int>(strcspn(*entry, "=")), *entry,
                    static_cast<unsigned>(sizeof environmentBlock));
            _exit(codeBadEnvironment);
        }
    }
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // Another variable that does not fit is left out of the block alone.
        if (!isReadVariable(*entry))
            (void)addEnvironmentEntry(*entry);
    }
    environmentBlock[environmentLength] = 0;
}

// The child's arguments: its host path, then the words of the tail.
struct ChildArguments {
    HostPath program;
    char words[256 * 2];
    char* list[2 + 256 / 2];
};

// The list behind the program's path: the words of the tail, then null.
void listChildArguments(const uint8_t* tail, ChildArguments& child)
{
    TextSpan line{reinterpret_cast<const char*>(tail + 1), tail[0]};
    int words = countWords(line);
    size_t used = 0;
    child.list[0] = child.program;
    for (int n = 1; n <= words; ++n) {
        TextSpan word = wordOf(line, n);
        child.list[n] = child.words + used;
        memcpy(child.words + used, word.bytes, word.length);
        used += word.length;
        child.words[used++] = 0;
    }
    child.list[words + 1] = nullptr;
}

uint16_t spawnError(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return codeFileNotFound;
    case EACCES:
    case EPERM:
    case ENOEXEC:
    case EISDIR:
        return codeAccessDenied;
    default:
        return codeNotEnoughMemory;
    }
}

} // namespace

namespace host {

void setUpProcess(int argc, char** argv)
{
    ignoreWriteSignals();
    setUpDrives();
    recordCommandTail(argc, argv);
    recordEnvironment(argc > 0 ? argv[0] : "");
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

// A program ended by a break shows nothing more, as after Ctrl-C on DOS.
void dosConsoleOutput(uint8_t character)
{
    if (breakDeferred())
        return;
    // The console has no failure on DOS: a character that a closed or
    // full output does not take is lost, as it would be there.
    while (write(STDOUT_FILENO, &character, 1) < 0 && errno == EINTR) {
    }
}

// Writes are never held back, so nothing is left to pass on here.
void dosTerminate(uint8_t code)
{
    writeCallLog();
    endByDeferredBreak();
    _exit(code);
}

// The host's children need no file control blocks.
uint16_t dosParseFileName(const char*, FileControlBlock*)
{
    return 0;
}

// A child killed by a break signal ended as DOS ends a program at Ctrl-C;
// one killed by another signal gives the shell's code for it, 128 and the
// signal's number, as a normal end.
static uint16_t endOfChild(int status)
{
    if (WIFEXITED(status))
        return static_cast<uint16_t>(childEndedNormally << 8 | (WEXITSTATUS(status) & 0xFF));
    int number = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    for (int breakSignal : breakSignals) {
        if (number == breakSignal)
            return static_cast<uint16_t>(childEndedByBreak << 8);
    }
    return static_cast<uint16_t>(childEndedNormally << 8 | ((128 + number) & 0xFF));
}

// The child gets the words of the tail as its arguments and the real
// environment, unchanged. A break while it runs is passed on to it.
uint16_t dosExecute(const char* program, const uint8_t* tail, const FileControlBlock*, const FileControlBlock*)
{
    lastChildEnd = 0;
    uint16_t injected;
    if (failureInjected("execute", program, &injected))
        return injected;
    ChildArguments child;
    PathEnd end;
    if (uint16_t code = resolveHostPath(program, LastLink::followToProgram, child.program, &end))
        return code == codePathNotFound ? static_cast<uint16_t>(codeFileNotFound) : code;
    listChildArguments(tail, child);
    flushAllHandles();
    bool broken = false;
    int status = 0;
    int error = runChild(child.program, child.list, &broken, &status);
    // The child may have made and erased anything.
    forgetFolders();
    // A break that came while the child ran, or while a start failed, is
    // the child's end by a break, whatever the child made of it: the
    // program's own handler ends the run for it, as on DOS, where the
    // child's Ctrl-C ends the child and the parent reads that end.
    if (broken) {
        lastChildEnd = static_cast<uint16_t>(childEndedByBreak << 8);
        return 0;
    }
    if (error != 0)
        return spawnError(error);
    lastChildEnd = endOfChild(status);
    return 0;
}

uint16_t dosChildEnd()
{
    return lastChildEnd;
}

extern "C" const char __executable_start[];

// Offsets from the start of the image are the same on every run, whatever
// address the image was loaded at. No place at all is 0000:0000.
void dosCodeLocation(const void* place, uint16_t* segment, uint16_t* offset)
{
    if (place == nullptr) {
        *segment = 0;
        *offset = 0;
        return;
    }
    uintptr_t distance = reinterpret_cast<uintptr_t>(place) - reinterpret_cast<uintptr_t>(__executable_start);
    *segment = static_cast<uint16_t>(distance >> 16);
    *offset = static_cast<uint16_t>(distance);
}

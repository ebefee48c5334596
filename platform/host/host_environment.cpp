// The environment block (PSP:2Ch on DOS): the host's environment as
// NUL-terminated entries closed by an empty one, PATH in its DOS form.
#include "host_environment.h"
#include "host_dos_form.h"
#include "seam/dos_codes.h"
#include "seam/target.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

extern char** environ;

using namespace host;

namespace {

char environmentBlock[32768];
uint16_t environmentLength;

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

} // namespace

namespace host {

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

} // namespace host

uint8_t targetEnvironmentByte(uint16_t offset)
{
    return offset < environmentLength ? static_cast<uint8_t>(environmentBlock[offset]) : 0;
}

#include "new_folder.h"

#include "seam/dos_codes.h"

enum : uint16_t {
    lastNumber = 999,
    // Another node may make a name and remove it again (a claim it lost)
    // between this node's two looks: the name is tried again this often.
    mostVanished = 8,
};

// Whether a name is taken: by a file or a folder of that name.
static bool nameTaken(const char* path)
{
    uint8_t attributes = 0;
    return dosFileAttributes(path, &attributes) == 0;
}

static void numberedName(TextSpan parent, TextSpan name, uint16_t number, DosPath& made)
{
    uint16_t base = 0;
    while (base < name.length && name.bytes[base] != '.')
        ++base;
    startPath(made, parent);
    addPart(made, TextSpan{name.bytes, base});
    char digits[4];
    uint8_t count = 0;
    for (uint16_t rest = number; rest != 0; rest /= 10)
        ++count;
    for (uint8_t i = count; i > 0; --i, number /= 10)
        digits[i - 1] = static_cast<char>('0' + number % 10);
    addText(made, literal("."));
    addText(made, TextSpan{digits, count});
}

uint16_t makeNewFolder(TextSpan parent, TextSpan name, DosPath& made)
{
    uint8_t vanished = 0;
    for (uint16_t number = 0; number <= lastNumber; ++number) {
        if (number == 0) {
            startPath(made, parent);
            addPart(made, name);
        } else {
            numberedName(parent, name, number, made);
        }
        if (!made.whole)
            return codePathNotFound;
        uint16_t result = dosMakeDirectory(made.text);
        if (result == 0)
            return 0;
        // DOS gives 5 both for a taken name and for a full or read-only
        // folder: only a name that is there is taken.
        if (!nameTaken(made.text)) {
            if (++vanished > mostVanished)
                return result;
            --number;
        }
    }
    return codeFileExists;
}

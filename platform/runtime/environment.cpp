/*
 * Finds a variable by walking the environment block's zero-ended entries from offset 0 until one
 * begins with the formed key or an empty entry ends the block.
 */
#include "environment.h"
#include "text/letter_case.h"

#include "seam/dos.h"

// Room for 31 characters and the "=", so forming a key never overflows it.
typedef BoundedText<32> EntryKey;

// The name as an entry begins with it: cut to 31, upper case, then "=".
static void formKey(TextSpan name, EntryKey& key)
{
    clear(key);
    for (uint16_t i = 0; i < name.length && i < 31; ++i)
        appendCharacter(key, upperCase(name.bytes[i]));
    // The "=" makes the match whole: PATH does not find PATHEXT=.
    appendCharacter(key, '=');
}

static bool entryBeginsWith(uint16_t entry, const EntryKey& key)
{
    for (uint16_t i = 0; i < key.length; ++i) {
        if (targetEnvironmentByte(static_cast<uint16_t>(entry + i)) != static_cast<uint8_t>(key.bytes[i]))
            return false;
    }
    return true;
}

char environmentValue(TextSpan name, BoundedText<255>& value)
{
    clear(value);
    EntryKey key;
    formKey(name, key);
    uint16_t entry = 0;
    while (targetEnvironmentByte(entry) != 0) {
        uint16_t place = entry;
        if (entryBeginsWith(entry, key)) {
            place = static_cast<uint16_t>(entry + key.length);
            for (uint8_t character; (character = targetEnvironmentByte(place)) != 0; ++place) {
                if (!appendCharacter(value, static_cast<char>(character)))
                    return static_cast<char>(character);
            }
            return 0;
        }
        while (targetEnvironmentByte(place) != 0 && place != 0xFFFF)
            ++place;
        // FFFFh is the last 16-bit offset; going on would wrap to 0 and scan the block again
        // without end.
        if (place == 0xFFFF)
            return 0;
        entry = static_cast<uint16_t>(place + 1);
    }
    return 0;
}

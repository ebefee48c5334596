/*
 * Gives a failed step one way out: checkStep passes a nonzero code to cannotGoOn, which prints the
 * reason and calls endRun. Two static flags, set through noteTurnHeld and noteFailed as the run
 * goes on, tell endRun whether to give the turn back and whether 0 becomes 1.
 */
#include "run_end.h"

#include "runtime/turn.h"
#include "runtime/program_stop.h"
#include "seam/dos.h"
#include "seam/dos_codes.h"

static bool turnHeld;
static bool anyFailed;

void say(const char* first, const char* second, const char* third, const char* fourth, const char* fifth)
{
    writeCharacters("SERVEREQ: ");
    writeCharacters(first);
    writeCharacters(second);
    writeCharacters(third);
    writeCharacters(fourth);
    writeCharacters(fifth);
    writeCharacters("\r\n");
}

void noteTurnHeld(bool held)
{
    turnHeld = held;
}

void noteFailed()
{
    anyFailed = true;
}

// The turn is given back first, so that the other nodes go on.
void endRun(uint8_t code)
{
    if (turnHeld)
        endTurn();
    endProgram(code == exitAllServed && anyFailed ? static_cast<uint8_t>(exitSomeFailed) : code);
}

// The DOS error code as decimal digits, for the lines that say why.
static const char* codeText(uint16_t code)
{
    // Five digits hold the largest code, 65535, and the sixth place its end. Filled from the back:
    // 32 puts '2' at index 4, '3' at 3, and the text starts there. The next call overwrites it.
    static char digits[6];
    uint8_t place = sizeof digits - 1;
    digits[place] = 0;
    do {
        digits[--place] = static_cast<char>('0' + code % 10);
        code /= 10;
    } while (code != 0 && place > 0);
    return digits + place;
}

void cannotGoOn(const char* what, const char* path, uint16_t code)
{
    say(what, path, " (DOS error ", codeText(code), ")");
    endRun(exitCannotGoOn);
}

void checkStep(uint16_t code, const char* what, const char* path)
{
    if (code != 0)
        cannotGoOn(what, path, code);
}

bool fileThere(const char* path)
{
    uint8_t attributes = 0;
    uint16_t result = dosFileAttributes(path, &attributes);
    if (result == codeFileNotFound || result == codePathNotFound)
        return false;
    checkStep(result, "cannot look for ", path);
    return true;
}

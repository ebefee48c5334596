// DOS's side of the turn (runtime/turn.cpp). A token is made from the
// clocks, which differ between two DOS machines (or DOSBox instances) that
// load programs at the same segments. The holder hands its token down in
// its own program segment prefix, over the first file control block at
// 5Ch, which DOS filled at the start and never reads again unless the
// program makes FCB calls; a program finds it by following the parent
// chain (PSP:16h) up from its own. DOS has no lock beside the directory,
// and cannot tell whether another machine's holder has ended.
#include "seam/dos.h"
#include "seam/far_memory.h"
#include "seam/target.h"
#include "dos_target.h"

namespace {

enum : uint16_t {
    parentField = 0x16,
    tokenPlace = 0x5C,
    // COMMAND.COM is its own parent; a chain longer than this is none.
    chainLimit = 16,
    functionGetTime = 0x2C00,
    functionInputStatus = 0x0B00,
};

// "!TURN" and the token. No file control block begins with "!": its first
// byte is a drive number.
const uint16_t signatureLength = 5;
char handed[signatureLength + turnTokenLength + 1] = "!TURN";

// 00h of int 1Ah: the ticks since midnight, about 18.2 a second.
uint32_t biosTicks()
{
    uint16_t high = 0;
    uint16_t low = 0;
    asm volatile("xorb %%ah, %%ah\n\tint $0x1A" : "=c"(high), "=d"(low) : : "ax", "cc");
    return static_cast<uint32_t>(high) << 16 | low;
}

// Counter 0 of the timer chip, latched (43h) and read low byte first (40h).
uint16_t timerCount()
{
    uint8_t low = 0;
    uint8_t high = 0;
    asm volatile("xorb %%al, %%al\n\toutb %%al, $0x43\n\tinb $0x40, %%al\n\tmovb %%al, %%cl\n\tinb $0x40, %%al"
                 : "=c"(low), "=a"(high)
                 :
                 : "cc");
    return static_cast<uint16_t>(high << 8 | low);
}

} // namespace

void targetNewTurnToken(TurnToken token)
{
    // Turns taken one after another within one tick of the clock must
    // differ: a node that gives its turn back and takes the next one at
    // once would else look to the others like one holder that never ends,
    // and be taken for dead. So a count of this program's tokens goes in,
    // and the timer chip's counter, which runs some 65,000 times a tick.
    static uint16_t made;
    ++made;
    DosRegisters time = {};
    time.ax = functionGetTime;
    (void)dosCall(time);
    uint32_t value = biosTicks() ^ (static_cast<uint32_t>(time.dx) << 16) ^ dosPspSegment ^
                     (static_cast<uint32_t>(made) << 8) ^ (static_cast<uint32_t>(timerCount()) << 16);
    uint32_t other = (static_cast<uint32_t>(time.cx) << 16 | time.dx) ^ (value << 7) ^ made;
    static const char digits[] = "0123456789ABCDEF";
    for (uint16_t i = 0; i < turnTokenLength; ++i) {
        // A step of a linear congruential generator for each digit.
        value = value * 1103515245u + 12345u + other;
        token[i] = digits[value >> 28];
    }
    token[turnTokenLength] = 0;
}

void targetTurnHolder(char* holder, uint16_t)
{
    holder[0] = 'D';
    holder[1] = 'O';
    holder[2] = 'S';
    holder[3] = 0;
}

bool targetTurnHolderEnded(const char*)
{
    return false;
}

bool targetAncestorTurnToken(TurnToken token)
{
    static char found[signatureLength + turnTokenLength];
    uint16_t psp = dosPspSegment;
    for (uint16_t step = 0; step < chainLimit; ++step) {
        uint16_t parent = farWord(psp, parentField);
        if (parent == 0 || parent == psp)
            return false;
        psp = parent;
        copyFromFar(found, psp, tokenPlace, sizeof found);
        uint16_t i = 0;
        while (i < sizeof found && (i < signatureLength ? found[i] == handed[i]
                                                        : (found[i] >= '0' && found[i] <= '9') ||
                                                              (found[i] >= 'A' && found[i] <= 'F')))
            ++i;
        if (i == sizeof found) {
            for (i = 0; i < turnTokenLength; ++i)
                token[i] = found[signatureLength + i];
            token[turnTokenLength] = 0;
            return true;
        }
    }
    return false;
}

void targetHandDownTurnToken(const char* token)
{
    for (uint16_t i = 0; i < turnTokenLength; ++i)
        handed[signatureLength + i] = token[0] == 0 ? 0 : token[i];
    copyToFar(dosPspSegment, tokenPlace, handed, signatureLength + turnTokenLength);
}

uint16_t targetLockTurnDirectory(const char*, bool)
{
    return 0;
}

bool targetWaitTurnDirectory()
{
    return true;
}

void targetUnlockTurnDirectory()
{
}

// Ticks to seconds, a day added each time the count has started again at
// midnight.
uint32_t targetTurnClock()
{
    static uint32_t last;
    static uint32_t days;
    uint32_t now = biosTicks() * 10 / 182;
    if (now < last)
        days += 86400;
    last = now;
    return now + days;
}

// One tick of the timer, about 55 ms, and 0Bh (input status), at which DOS
// looks for Ctrl-C whatever BREAK is set to: a break ends the wait through
// the program's own handler.
bool targetPauseForTurn()
{
    uint32_t start = biosTicks();
    while (biosTicks() == start) {
    }
    DosRegisters status = {};
    status.ax = functionInputStatus;
    (void)dosCall(status);
    return true;
}

void dosErrorOutput(const char* text)
{
    uint16_t length = 0;
    while (text[length] != 0)
        ++length;
    uint16_t count = 0;
    (void)dosWrite(2, text, length, &count);
}

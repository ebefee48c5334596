// Turns on a directory, the same on every target and between them: the turn
// is the directory !TURN made in it (39h, mkdir), which only one program can
// make, on DOS, on a network drive, in DOSBox over a host folder and on the
// host alike: the directory, not a file made new, decides who holds the
// turn. Its record, the file WHO inside it, holds a line of the holder's
// token, 16 hexadecimal digits, and who it is ("HOST boot-id pid" or
// "DOS"), then a line of the holder's beat, 4 hexadecimal digits. The
// holder gives the turn back by erasing the record and the directory. A
// program started by the holder, or by a program the holder started, gets
// the token from the target (the host's environment, the DOS parent chain)
// and finds it in the record: the turn is its own, and it neither waits
// nor gives it back.
//
// A holder that works long writes its record again now and then with the
// next beat (keepTurn), a quarter of the age apart at most, so that it
// is never taken for dead. A holder that died leaves its turn behind. It
// is taken over with a line on standard error: at once when the target
// can tell that the holder has ended (a host process of this boot that is
// gone), else once this run has seen the same record, beat and all, for
// REQSRV_TURN_AGE seconds (300 when unset), or a
// directory without a whole record for 10 seconds (or the age when that is
// less): its maker died before writing one. A taker first makes the
// directory NEW in the turn's: of several that find one dead turn, one
// goes on, and the others wait for its record; a NEW seen for 10 seconds is
// one whose taker died, and is removed.
#include "turn.h"
#include "seam/dos.h"
#include "seam/dos_codes.h"

#include "text/path_characters.h"

namespace {

enum class TurnState : uint8_t {
    none,
    // The directory is being made: what is made is this run's own.
    making,
    held,
    ancestors,
};

enum : uint16_t {
    recordCapacity = 96,
    holderCapacity = 64,
    defaultAge = 300,
    noRecordLimit = 10,
    longestBeatGap = 15,
};

TurnState state;
// The turn's directory, and behind it the name of a file in it.
char turnPath[targetPathLimit + 1];
uint16_t turnLength;
TurnToken ownToken;
TurnToken otherToken;
char ownHolder[holderCapacity];
// The record as last read, whether it was a whole one, and whether the
// failure to read one said that there is none; its beat, 0 when it has
// none.
char recordBytes[recordCapacity];
bool recordFound;
bool recordMissing;
uint16_t recordBeat;
// Seconds between this holder's beats, and when it beat last.
uint16_t beatGap;
uint16_t lastBeat;
// The token of the record this run watches (all zero for none), and since
// when, by the target's clock.
TurnToken watched;
const TurnToken noToken = {};
uint16_t watchedBeat;
bool watching;
uint16_t watchedSince;
// Since when this run has found another taker's file NEW.
bool takeWatching;
uint16_t takeSince;
// How often the turn was gone when this run looked at what refused it.
const uint8_t goneBetweenLimit = 8;
uint8_t goneBetween;
bool waitSaid;

// The turn's directory alone, or a file in it.
const char* turnFile(const char* name)
{
    uint16_t length = turnLength;
    while (*name != 0 && length < targetPathLimit)
        turnPath[length++] = *name++;
    turnPath[length] = 0;
    return turnPath;
}

bool formTurnPath(const char* directory)
{
    uint16_t length = 0;
    for (; directory[length] != 0; ++length) {
        if (length >= targetPathLimit)
            return false;
        turnPath[length] = directory[length];
    }
    if (length > 0 && !endsDirectoryOrDrive(turnPath[length - 1]))
        turnPath[length++] = '\\';
    const char name[] = "!TURN";
    // Room for the directory's name and "\WHO" behind it.
    if (length + sizeof name + 3 > targetPathLimit)
        return false;
    for (char letter : name)
        turnPath[length++] = letter;
    turnLength = static_cast<uint16_t>(length - 1);
    return true;
}

bool sameToken(const char* first, const char* second)
{
    for (uint16_t i = 0; i < turnTokenLength; ++i)
        if (first[i] != second[i])
            return false;
    return true;
}

void copyToken(char* to, const char* from)
{
    for (uint16_t i = 0; i <= turnTokenLength; ++i)
        to[i] = from[i];
    to[turnTokenLength] = 0;
}

// One line: what, the turn's directory, the holder the record names,
// handed on whole, so that the lines of runs waiting at once do not mix.
void sayAboutTurn(const char* what)
{
    static char line[32 + targetPathLimit + recordCapacity];
    uint16_t length = 0;
    const char* parts[] = {what, turnFile(""), recordFound ? ", held by " : "",
                           recordFound ? recordBytes + turnTokenLength + 1 : "", "\r\n"};
    for (const char* part : parts)
        for (; *part != 0 && length + 1u < sizeof line; ++part)
            line[length++] = *part;
    line[length] = 0;
    dosErrorOutput(line);
}

// REQSRV_TURN_AGE in seconds, read from the environment block; a value
// that is no number of one to four digits counts as unset.
uint16_t turnAge()
{
    const char key[] = "REQSRV_TURN_AGE=";
    uint16_t offset = 0;
    while (targetEnvironmentByte(offset) != 0) {
        uint16_t i = 0;
        while (key[i] != 0 && targetEnvironmentByte(static_cast<uint16_t>(offset + i)) == static_cast<uint8_t>(key[i]))
            ++i;
        offset = static_cast<uint16_t>(offset + i);
        if (key[i] == 0) {
            uint16_t age = 0;
            uint8_t digits = 0;
            for (uint8_t digit; (digit = targetEnvironmentByte(offset)) >= '0' && digit <= '9'; ++offset, ++digits)
                age = static_cast<uint16_t>(age * 10 + (digit - '0'));
            return digits > 0 && digits < 5 && targetEnvironmentByte(offset) == 0 ? age : static_cast<uint16_t>(defaultAge);
        }
        while (targetEnvironmentByte(offset) != 0)
            ++offset;
        ++offset;
    }
    return defaultAge;
}

bool isHexDigit(char character)
{
    return (character >= '0' && character <= '9') || (character >= 'A' && character <= 'F');
}

uint8_t hexValue(char character)
{
    return static_cast<uint8_t>(character <= '9' ? character - '0' : character - 'A' + 10);
}

// The beat of the record's second line, read from at; 0 when there is none.
uint16_t beatFrom(uint16_t at, uint16_t count)
{
    if (at < count && recordBytes[at] == '\n')
        ++at;
    uint16_t beat = 0;
    for (uint16_t i = 0; i < 4; ++i, ++at) {
        if (at >= count || !isHexDigit(recordBytes[at]))
            return 0;
        beat = static_cast<uint16_t>(beat << 4 | hexValue(recordBytes[at]));
    }
    return beat;
}

// Reads the record into recordBytes: found only when it holds a whole line
// of a token and a holder, then made the token, a NUL, the holder. A record
// that cannot be read is none, for now.
void readRecord()
{
    recordFound = false;
    recordBeat = 0;
    DosHandle handle = 0;
    uint16_t opened = dosOpenForReading(turnFile("\\WHO"), &handle);
    recordMissing = opened == codeFileNotFound || opened == codePathNotFound;
    if (opened != 0)
        return;
    uint16_t count = 0;
    uint16_t read = dosRead(handle, recordBytes, recordCapacity - 1, &count);
    (void)dosClose(handle);
    if (read != 0 || count < turnTokenLength + 2 || recordBytes[turnTokenLength] != ' ')
        return;
    for (uint16_t i = 0; i < turnTokenLength; ++i)
        if (!isHexDigit(recordBytes[i]))
            return;
    recordBytes[turnTokenLength] = 0;
    // Only a line that is ended is whole.
    for (uint16_t i = turnTokenLength + 1; i < count; ++i) {
        if (recordBytes[i] == '\r') {
            recordBeat = beatFrom(static_cast<uint16_t>(i + 1), count);
            recordBytes[i] = 0;
            recordFound = true;
            return;
        }
    }
}

// Writes the record of token, holder and beat: made new, 80 when another's
// is there already, or written over the one there.
uint16_t writeRecord(const char* token, const char* holder, uint16_t beat, bool makeNew)
{
    static char line[recordCapacity + 8];
    uint16_t length = 0;
    for (uint16_t i = 0; i < turnTokenLength; ++i)
        line[length++] = token[i];
    line[length++] = ' ';
    for (uint16_t i = 0; holder[i] != 0 && length < recordCapacity - 3; ++i)
        line[length++] = holder[i];
    line[length++] = '\r';
    line[length++] = '\n';
    static const char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4)
        line[length++] = digits[(beat >> shift) & 15];
    line[length++] = '\r';
    line[length++] = '\n';
    DosHandle handle = 0;
    const char* path = turnFile("\\WHO");
    if (uint16_t code = makeNew ? dosCreateNew(path, &handle) : dosCreate(path, &handle))
        return code;
    uint16_t count = 0;
    uint16_t written = dosWrite(handle, line, length, &count);
    uint16_t closed = dosClose(handle);
    if (written == 0 && count != length)
        written = codeDiskFull;
    if (written == 0)
        written = closed;
    if (written != 0 && makeNew)
        (void)dosDelete(turnPath);
    return written;
}

void startBeating(uint16_t age)
{
    beatGap = age / 4 < longestBeatGap ? static_cast<uint16_t>(age / 4) : static_cast<uint16_t>(longestBeatGap);
    if (beatGap == 0)
        beatGap = 1;
    lastBeat = static_cast<uint16_t>(targetTurnClock());
}

void becomeHolder()
{
    state = TurnState::held;
    targetHandDownTurnToken(ownToken);
}

// Takes over the turn whose record (the watched token), or lack of a whole
// one, this run has found dead: true when it is this run's now. Of several
// takers, the one that makes the directory NEW goes on: a directory, since
// making one is what every system does at once (DOSBox, for one, makes a
// file "new" after looking whether it is there).
bool takeOver()
{
    uint16_t now = static_cast<uint16_t>(targetTurnClock());
    if (uint16_t made = dosMakeDirectory(turnFile("\\NEW"))) {
        // Another taker is at work, for a moment, or one died at it.
        if (made == codeAccessDenied && !takeWatching) {
            takeWatching = true;
            takeSince = now;
        } else if (made == codeAccessDenied && static_cast<uint16_t>(now - takeSince) >= noRecordLimit) {
            (void)dosRemoveDirectory(turnPath);
            takeWatching = false;
        }
        return false;
    }
    takeWatching = false;
    // Only the turn that was found dead is taken, not a record written since.
    readRecord();
    bool taken = false;
    bool same = recordFound ? sameToken(recordBytes, watched) && recordBeat == watchedBeat : watched[0] == 0;
    if (same && (recordMissing || dosDelete(turnFile("\\WHO")) == 0)) {
        sayAboutTurn("Taking over the dead turn ");
        state = TurnState::making;
        taken = writeRecord(ownToken, ownHolder, 0, true) == 0;
        if (taken)
            becomeHolder();
        else
            state = TurnState::none;
    }
    (void)dosRemoveDirectory(turnFile("\\NEW"));
    return taken;
}

// One look at the directory: 0 with the turn taken, codeSharingViolation
// while another holds it, or the failure that leaves the run without one.
uint16_t tryTurn(uint16_t age)
{
    state = TurnState::making;
    uint16_t made = dosMakeDirectory(turnFile(""));
    if (made == 0) {
        uint16_t written = writeRecord(ownToken, ownHolder, 0, true);
        if (written == 0) {
            becomeHolder();
            return 0;
        }
        state = TurnState::none;
        // A taker that found the directory without a record has written
        // one: the turn is its.
        if (written == codeFileExists)
            return codeSharingViolation;
        (void)dosRemoveDirectory(turnFile(""));
        return written;
    }
    state = TurnState::none;
    // 5 with a directory there is another's turn; without one, the
    // directory cannot be made. A turn given back between the two calls
    // is looked for again, a few times: a folder that refuses the
    // directory for good must not be waited on for ever.
    if (made != codeAccessDenied)
        return made;
    uint8_t attributes = 0;
    uint16_t asked = dosFileAttributes(turnFile(""), &attributes);
    if ((asked == codeFileNotFound || asked == codePathNotFound) && goneBetween < goneBetweenLimit) {
        ++goneBetween;
        return codeSharingViolation;
    }
    if (asked != 0 || (attributes & attributeDirectory) == 0)
        return made;
    readRecord();
    // A record that is not whole, or none, is watched as the token none has.
    const char* token = recordFound ? recordBytes : noToken;
    // Seconds counted round 65,536, so that a difference is right across
    // the count's end.
    uint16_t now = static_cast<uint16_t>(targetTurnClock());
    if (!watching || !sameToken(token, watched) || recordBeat != watchedBeat) {
        copyToken(watched, token);
        watchedBeat = recordBeat;
        watching = true;
        watchedSince = now;
        // A taker seen at work on the turn before is no taker of this one:
        // its NEW is watched afresh, never removed on the old one's time.
        takeWatching = false;
    }
    uint16_t watchedFor = static_cast<uint16_t>(now - watchedSince);
    uint16_t limit = recordFound || age < noRecordLimit ? age : static_cast<uint16_t>(noRecordLimit);
    bool dead = (recordFound && targetTurnHolderEnded(recordBytes + turnTokenLength + 1)) || watchedFor >= limit;
    return dead && takeOver() ? 0 : codeSharingViolation;
}

} // namespace

uint16_t awaitTurn(const char* directory)
{
    if (state != TurnState::none)
        return 0;
    if (!formTurnPath(directory))
        return codePathNotFound;
    // Each turn awaited says once that it waits.
    waitSaid = false;
    watching = false;
    takeWatching = false;
    goneBetween = 0;
    uint16_t age = turnAge();
    startBeating(age);
    bool inherited = targetAncestorTurnToken(otherToken);
    uint16_t locked = targetLockTurnDirectory(directory, inherited);
    if (locked == codeSharingViolation) {
        waitSaid = true;
        recordFound = false;
        sayAboutTurn("Waiting for the turn ");
        if (!targetWaitTurnDirectory())
            return codeBreak;
    } else if (locked != 0) {
        return locked;
    }
    if (inherited) {
        readRecord();
        if (recordFound && sameToken(recordBytes, otherToken)) {
            state = TurnState::ancestors;
            return 0;
        }
        targetUnlockTurnDirectory();
        return codeLockViolation;
    }
    targetNewTurnToken(ownToken);
    targetTurnHolder(ownHolder, holderCapacity);
    for (;;) {
        uint16_t code = tryTurn(age);
        if (code != codeSharingViolation) {
            if (code != 0)
                targetUnlockTurnDirectory();
            else
                startBeating(age);
            return code;
        }
        if (!waitSaid) {
            waitSaid = true;
            sayAboutTurn("Waiting for the turn ");
        }
        if (!targetPauseForTurn())
            return codeBreak;
    }
}

// The directory of the archive: its name up to the last "\", "/" or ":".
uint16_t awaitArchiveTurn(const char* archive)
{
    static char directory[targetPathLimit + 1];
    uint16_t length = 0;
    uint16_t cut = 0;
    for (; archive[length] != 0 && length < targetPathLimit; ++length) {
        directory[length] = archive[length];
        if (endsDirectoryOrDrive(archive[length]))
            cut = static_cast<uint16_t>(length + 1);
    }
    directory[cut] = 0;
    return awaitTurn(directory);
}

// Beats when the gap has passed: the record is written again, the same
// but for the next beat, while it is still the one this run holds or was
// started under. One that another has written since is left alone.
void keepTurn()
{
    // The clock is looked at on every 32nd call only: calls come with each
    // block read, and on DOS the clock costs more than a small block.
    static uint8_t calls;
    if (state != TurnState::held && state != TurnState::ancestors)
        return;
    if ((++calls & 31) != 1)
        return;
    uint16_t now = static_cast<uint16_t>(targetTurnClock());
    if (static_cast<uint16_t>(now - lastBeat) < beatGap)
        return;
    lastBeat = now;
    readRecord();
    const char* token = state == TurnState::held ? ownToken : otherToken;
    if (recordFound && sameToken(recordBytes, token))
        (void)writeRecord(token, recordBytes + turnTokenLength + 1, static_cast<uint16_t>(recordBeat + 1), false);
}

// The record is erased while it is this run's own, or cannot be read (as
// after a break on the host): a turn taken over from a run thought dead
// stays with its taker.
void endTurn()
{
    TurnState was = state;
    state = TurnState::none;
    if (was == TurnState::held || was == TurnState::making) {
        readRecord();
        bool own = recordFound ? sameToken(recordBytes, ownToken) : !recordMissing;
        if (own)
            (void)dosDelete(turnFile("\\WHO"));
        (void)dosRemoveDirectory(turnFile(""));
        targetHandDownTurnToken("");
    }
    if (was != TurnState::none)
        targetUnlockTurnDirectory();
}

#include "text_file.h"
#include "seam/dos_codes.h"
#include "turn.h"
#include "text/path_parts.h"

enum : char {
    carriageReturn = 0x0D,
    lineFeed = 0x0A,
    endOfData = 0x1A,
};

// A name is never cut: one that the target cannot take whole, a path too
// long or any part of it, a folder as well as the last, that the target
// would cut, fails every operation with "path not found" rather than
// naming another file. DOS would cut "HHHH!-MATTI" to "HHHH!-MA", and
// "C:\OUTPUTDIR1\!-ABC" to "C:\OUTPUTDI\!-ABC".
void bindFile(TextFile& file, TextSpan name)
{
    file.nameUsable = pathFormsWhole(name) && copyAsPath(name, file.name, textNameCapacity);
    if (!file.nameUsable)
        file.name[0] = 0;
    file.state = fileClosed;
}

static void startBuffer(TextFile& file, FileState state)
{
    file.state = state;
    file.position = 0;
    file.end = 0;
    file.dataStop = 0;
    file.dataEnded = false;
}

void openForReading(TextFile& file)
{
    if (!file.nameUsable) {
        raiseIoFailure(codePathNotFound);
        return;
    }
    uint16_t code = dosOpenForReading(file.name, &file.handle);
    if (code != 0) {
        raiseIoFailure(code);
        return;
    }
    startBuffer(file, fileReading);
}

void createForWriting(TextFile& file)
{
    if (!file.nameUsable) {
        raiseIoFailure(codePathNotFound);
        return;
    }
    uint16_t code = dosCreate(file.name, &file.handle);
    if (code != 0) {
        raiseIoFailure(code);
        return;
    }
    startBuffer(file, fileWriting);
}

// The buffer used up: reads the next block and gives its first byte, or -1
// at the end of the data. A failed read counts as the end. Kept out of line,
// as are the other rare paths below, so that the usual ones stay short.
OUT_OF_LINE static int readBlock(TextFile& file)
{
    if (file.dataEnded)
        return -1;
    keepTurn();
    uint16_t count = 0;
    uint16_t code = dosRead(file.handle, file.buffer, textBufferSize, &count);
    file.position = 0;
    file.end = count;
    if (code != 0) {
        raiseIoFailure(code);
        file.end = 0;
    }
    if (code != 0 || count == 0) {
        file.dataStop = 0;
        file.dataEnded = true;
        return -1;
    }
    const char* endByte = FIND_BYTE(file.buffer, endOfData, file.end);
    file.dataStop = endByte == nullptr ? file.end : static_cast<uint16_t>(endByte - file.buffer);
    return static_cast<uint8_t>(file.buffer[0]);
}

// Gives the next byte without consuming it, or -1 at the end of the data.
static inline int peekByte(TextFile& file)
{
    if (file.position < file.end)
        return static_cast<uint8_t>(file.buffer[file.position]);
    return readBlock(file);
}

// The first CR among at most `most` bytes of the buffer from place on that
// stand before its first 0x1A, or null: the one search for a line's end,
// which the whole lines, their copy and the skip of a long line's rest take.
static const char* returnAhead(const TextFile& file, uint16_t place, uint16_t most)
{
    uint16_t clean = file.dataStop > place ? static_cast<uint16_t>(file.dataStop - place) : 0;
    return FIND_BYTE(file.buffer + place, carriageReturn, clean < most ? clean : most);
}

// How many bytes come before the first CR or 0x1A, or all of them.
static size_t lineEndIn(const char* bytes, size_t count)
{
    const char* returnByte = FIND_BYTE(bytes, carriageReturn, count);
    size_t end = returnByte == nullptr ? count : static_cast<size_t>(returnByte - bytes);
    const char* endByte = FIND_BYTE(bytes, endOfData, end);
    return endByte == nullptr ? end : static_cast<size_t>(endByte - bytes);
}

// Stores bytes of the buffer up to a CR, a 0x1A or the capacity; gives false
// when the line goes on in the next block.
static bool storeRun(TextFile& file, char* bytes, uint8_t* length, uint8_t capacity, LineCut& lineCut)
{
    const char* run = file.buffer + file.position;
    uint16_t available = static_cast<uint16_t>(file.end - file.position);
    uint16_t room = static_cast<uint16_t>(capacity - *length);
    uint16_t limit = available < room ? available : room;
    size_t count = lineEndIn(run, limit);
    COPY_BYTES(bytes + *length, run, count);
    *length = static_cast<uint8_t>(*length + count);
    file.position = static_cast<uint16_t>(file.position + count);
    if (count < limit)
        return true;
    if (count == available)
        return false;
    // The line is full and goes on: the rest of it is dropped.
    char next = run[count];
    if (next != carriageReturn && next != endOfData) {
        lineCut.cut = true;
        lineCut.firstDropped = next;
    }
    return true;
}

// The usual line: it and its CR stand in the buffer, with no 0x1A before
// them. Gives false, having consumed nothing, for any other.
static bool readWholeLine(TextFile& file, char* bytes, uint8_t* length, uint8_t capacity)
{
    const char* returnByte = returnAhead(file, file.position, static_cast<uint16_t>(capacity + 1));
    if (returnByte == nullptr)
        return false;
    const char* run = file.buffer + file.position;
    uint16_t count = static_cast<uint16_t>(returnByte - run);
    COPY_BYTES(bytes, run, count);
    *length = static_cast<uint8_t>(count);
    file.position = static_cast<uint16_t>(file.position + count + 1);
    if (peekByte(file) == lineFeed)
        ++file.position;
    return true;
}

// Any line: across blocks, cut at the capacity, or ended by 0x1A or the
// end of the data.
OUT_OF_LINE static void readAnyLine(TextFile& file, char* bytes, uint8_t* length, uint8_t capacity, LineCut& lineCut)
{
    while (peekByte(file) >= 0 && !storeRun(file, bytes, length, capacity, lineCut)) {
    }
    // What is left of the line up to and with its CR, or up to a 0x1A or the
    // end of the data: a block at a time, for the rest of a long line can
    // fill many.
    for (;;) {
        if (peekByte(file) < 0)
            return;
        const char* returnByte = returnAhead(file, file.position, textBufferSize);
        if (returnByte != nullptr) {
            file.position = static_cast<uint16_t>(returnByte - file.buffer + 1);
            break;
        }
        file.position = file.dataStop;
        if (file.dataStop < file.end)
            return; // at the 0x1A
    }
    if (peekByte(file) == lineFeed)
        ++file.position;
}

LineCut readLineInto(TextFile& file, char* bytes, uint8_t* length, uint8_t capacity)
{
    LineCut lineCut = {false, 0};
    *length = 0;
    if (file.state != fileReading) {
        raiseIoFailure(codeNotOpenForInput);
        return lineCut;
    }
    if (!readWholeLine(file, bytes, length, capacity))
        readAnyLine(file, bytes, length, capacity, lineCut);
    return lineCut;
}

bool atEndOfFile(TextFile& file)
{
    if (file.state != fileReading) {
        raiseIoFailure(codeNotOpenForInput);
        return true;
    }
    int next = peekByte(file);
    return next < 0 || next == endOfData;
}

static void flushBuffer(TextFile& file)
{
    uint16_t count = 0;
    uint16_t code = dosWrite(file.handle, file.buffer, file.position, &count);
    if (code != 0)
        raiseIoFailure(code);
    else if (count != file.position)
        raiseIoFailure(codeDiskFull);
    file.position = 0;
}

// Text that fills the buffer: it goes out each time it is full.
OUT_OF_LINE static void writeFilling(TextFile& file, TextSpan text)
{
    uint16_t done = 0;
    while (done < text.length) {
        uint16_t room = static_cast<uint16_t>(textBufferSize - file.position);
        uint16_t count = static_cast<uint16_t>(text.length - done) < room ? static_cast<uint16_t>(text.length - done) : room;
        COPY_BYTES(file.buffer + file.position, text.bytes + done, count);
        file.position = static_cast<uint16_t>(file.position + count);
        done = static_cast<uint16_t>(done + count);
        // A full buffer goes out at once, so that a stop keeps every
        // whole block written before it.
        if (file.position == textBufferSize) {
            flushBuffer(file);
            if (ioResult != 0)
                return;
        }
    }
}

void writeText(TextFile& file, TextSpan text)
{
    if (ioResult != 0)
        return;
    if (file.state != fileWriting) {
        raiseIoFailure(codeNotOpenForOutput);
        return;
    }
    if (text.length >= textBufferSize - file.position) {
        writeFilling(file, text);
        return;
    }
    COPY_BYTES(file.buffer + file.position, text.bytes, text.length);
    file.position = static_cast<uint16_t>(file.position + text.length);
}

void endLine(TextFile& file)
{
    static const char lineEnd[2] = {carriageReturn, lineFeed};
    writeText(file, TextSpan{lineEnd, 2});
}

#if defined(__SSE2__)
// Bit i set for each CR among the 64 bytes, compared 16 at a time.
static uint64_t carriageReturnsIn64(const char* bytes)
{
    typedef char Bytes16 __attribute__((vector_size(16)));
    const Bytes16 returns = {carriageReturn, carriageReturn, carriageReturn, carriageReturn,
                             carriageReturn, carriageReturn, carriageReturn, carriageReturn,
                             carriageReturn, carriageReturn, carriageReturn, carriageReturn,
                             carriageReturn, carriageReturn, carriageReturn, carriageReturn};
    uint64_t found = 0;
    for (int part = 0; part < 4; ++part) {
        Bytes16 block;
        COPY_BYTES(&block, bytes + 16 * part, sizeof block);
        uint64_t bits = static_cast<uint16_t>(BYTE_SIGN_MASK16(block == returns));
        found |= bits << (16 * part);
    }
    return found;
}
#endif

// A copy of whole lines under way, the state that both searches for the
// lines' CRs share.
struct LineCopy {
    // The reading buffer, and where its first 0x1A stands.
    const char* bytes;
    uint16_t stop;
    // Where the next line begins, and where the kept lines since the last
    // one left out begin: they go to the target together.
    uint16_t place;
    uint16_t runStart;
    TextSpan leftOut;
    TextFile* to;
};

// Takes the line from copy.place up to the CR at end, found within the
// capacity, when an LF follows the CR. False, taking nothing, for another.
ALWAYS_INLINE static bool takeWholeLine(LineCopy& copy, uint16_t end)
{
    uint16_t length = static_cast<uint16_t>(end - copy.place);
    uint16_t feed = static_cast<uint16_t>(end + 1);
    if (feed >= copy.stop || copy.bytes[feed] != lineFeed)
        return false;
    if (leavesOut(TextSpan{copy.bytes + copy.place, length}, copy.leftOut)) {
        writeText(*copy.to, TextSpan{copy.bytes + copy.runStart, static_cast<uint16_t>(copy.place - copy.runStart)});
        copy.runStart = static_cast<uint16_t>(feed + 1);
    }
    copy.place = static_cast<uint16_t>(feed + 1);
    return true;
}

void copyWholeLines(TextFile& from, TextFile& to, TextSpan leftOut, uint8_t capacity)
{
    if (ioResult != 0 || from.state != fileReading || to.state != fileWriting)
        return;
    LineCopy copy = {from.buffer, from.dataStop, from.position, from.position, leftOut, &to};
    bool usual = true;
#if defined(__SSE2__)
    // Where the processor has 16-byte vectors, the CRs of 64 bytes at a time
    // come from one bit mask: the loop then branches on a line's length once
    // every 64 bytes, not once every line. A line begins at most one byte
    // into a chunk, behind a CR LF that ends at the chunk's first byte.
    for (uint16_t chunk = copy.place; usual && copy.stop - chunk >= 64; chunk = static_cast<uint16_t>(chunk + 64)) {
        int skip = copy.place > chunk ? copy.place - chunk : 0;
        uint64_t returns = carriageReturnsIn64(copy.bytes + chunk) & (~static_cast<uint64_t>(0) << skip);
        for (; usual && returns != 0; returns &= returns - 1) {
            uint16_t end = static_cast<uint16_t>(chunk + trailingZeroBits(returns));
            usual = end - copy.place <= capacity && takeWholeLine(copy, end);
        }
    }
#endif
    // The rest, or all of the buffer elsewhere: a search for each line's CR.
    while (usual && copy.place < copy.stop) {
        const char* returnByte = returnAhead(from, copy.place, static_cast<uint16_t>(capacity + 1));
        if (returnByte == nullptr || !takeWholeLine(copy, static_cast<uint16_t>(returnByte - copy.bytes)))
            break;
    }
    writeText(to, TextSpan{copy.bytes + copy.runStart, static_cast<uint16_t>(copy.place - copy.runStart)});
    from.position = copy.place;
}

void closeFile(TextFile& file)
{
    if (file.state == fileClosed) {
        raiseIoFailure(codeFileNotOpen);
        return;
    }
    if (file.state == fileWriting && file.position > 0 && ioResult == 0)
        flushBuffer(file);
    uint16_t code = dosClose(file.handle);
    if (code != 0)
        raiseIoFailure(code);
    file.state = fileClosed;
}

void eraseFile(TextFile& file)
{
    if (!file.nameUsable) {
        raiseIoFailure(codePathNotFound);
        return;
    }
    uint16_t code = dosDelete(file.name);
    if (code != 0)
        raiseIoFailure(code);
}

void commitFile(TextFile& file)
{
    if (file.state == fileClosed) {
        raiseIoFailure(codeFileNotOpen);
        return;
    }
    if (file.state == fileWriting && file.position > 0 && ioResult == 0)
        flushBuffer(file);
    if (ioResult != 0)
        return;
    uint16_t code = dosCommitFile(file.handle);
    if (code != 0)
        raiseIoFailure(code);
}

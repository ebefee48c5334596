#include "text_file.h"
#include "seam/dos_codes.h"
#include "turn.h"
#include "text/path_parts.h"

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

const char* returnAhead(const TextFile& file, uint16_t place, uint16_t most)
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

// Line-oriented files through a buffer of the target's block size. A failed operation leaves
// its code in ioResult; the caller checks it with stopOnIoFailure.
#ifndef REQSRV_PLATFORM_TEXT_FILE_H
#define REQSRV_PLATFORM_TEXT_FILE_H

#include "text/bounded_text.h"
#include "seam/dos.h"
#include "program_stop.h"

enum FileState : uint8_t {
    fileClosed,
    fileReading,
    fileWriting,
};

enum : uint16_t {
    textBufferSize = targetTextBlock,
    textNameCapacity = targetPathLimit + 1,
};

// The bytes that end a text's lines and its data.
enum : char {
    carriageReturn = 0x0D,
    lineFeed = 0x0A,
    endOfData = 0x1A,
};

struct TextFile {
    char name[textNameCapacity];
    bool nameUsable;
    FileState state;
    DosHandle handle;
    uint16_t position;
    uint16_t end;
    // Where the first 0x1A of the block stands, or the end mark.
    uint16_t dataStop;
    bool dataEnded;
    char buffer[textBufferSize];
};

// What a line read gives beside its bytes: whether bytes of it were dropped
// at the capacity, and the first of them.
struct LineCut {
    bool cut;
    char firstDropped;
};

void bindFile(TextFile& file, TextSpan name);
void openForReading(TextFile& file);
void createForWriting(TextFile& file);
LineCut readLineInto(TextFile& file, char* bytes, uint8_t* length, uint8_t capacity);
bool atEndOfFile(TextFile& file);
void writeText(TextFile& file, TextSpan text);
void endLine(TextFile& file);
// Whether a copy leaves the line out: it begins with the caller's leftOut.
// copyWholeLines (line_copy.h) leaves such lines out, and a caller that
// copies a line through readLine leaves it out by this same rule.
inline bool leavesOut(TextSpan line, TextSpan leftOut)
{
    return beginsWith(line, leftOut);
}
// The first CR among at most `most` bytes of the reading buffer from place
// on that stand before its first 0x1A, or null: the one search for a
// line's end, which the whole lines, their copy (line_copy.h) and the skip
// of a long line's rest take.
const char* returnAhead(const TextFile& file, uint16_t place, uint16_t most);
void closeFile(TextFile& file);
void eraseFile(TextFile& file);
// Puts the open file's bytes and size on the disk (DOS 68h): a file open
// for writing first hands on what its buffer holds.
void commitFile(TextFile& file);

template <uint8_t Capacity>
LineCut readLine(TextFile& file, BoundedText<Capacity>& line)
{
    return readLineInto(file, line.bytes, &line.length, Capacity);
}

#endif

// The DOS functions that everything above them is written against: the one
// seam between the program and its target. Each target folder implements it
// once (over int 21h for DOS, over POSIX for the host). Paths are
// NUL-terminated; every function that can fail gives a DOS error code, 0 on
// success, and never stops the program by itself. What else a target gives
// is in target.h; what it calls up into, in core_callbacks.h.
#ifndef REQSRV_PLATFORM_DOS_H
#define REQSRV_PLATFORM_DOS_H

#include <stddef.h>
#include <stdint.h>

#include "compiler.h"
#include "target.h"

typedef uint16_t DosHandle;

enum : uint8_t {
    attributeReadOnly = 0x01,
    attributeHidden = 0x02,
    attributeSystem = 0x04,
    attributeVolumeLabel = 0x08,
    attributeDirectory = 0x10,
};

enum : uint8_t {
    seekFromStart = 0,
    seekFromCurrent = 1,
    seekFromEnd = 2,
};

// 3Ch, attribute 0: create, or truncate to length 0.
uint16_t dosCreate(const char* path, DosHandle* handle);
// 5Bh: create a file that does not exist yet; 80 when one of that name does.
uint16_t dosCreateNew(const char* path, DosHandle* handle);
// 3Dh, AL = 0: open for reading.
uint16_t dosOpenForReading(const char* path, DosHandle* handle);
// 3Fh: *count receives how many bytes were read; 0 at the end of the data.
uint16_t dosRead(DosHandle handle, void* bytes, uint16_t size, uint16_t* count);
// 40h: *count receives how many bytes were stored.
uint16_t dosWrite(DosHandle handle, const void* bytes, uint16_t size, uint16_t* count);
// 3Eh
uint16_t dosClose(DosHandle handle);
// 68h, from DOS 3.3: what was written through the handle, and the file's
// directory entry, go to the disk before it returns. Where DOS has no such
// function there is nothing to do, and it gives 0. The host syncs the
// file (fsync).
uint16_t dosCommitFile(DosHandle handle);
// 41h
uint16_t dosDelete(const char* path);
// 56h: rename within one drive.
uint16_t dosRename(const char* from, const char* to);
// 42h: moves the file pointer; *position receives the new place.
uint16_t dosSeek(DosHandle handle, int32_t offset, uint8_t origin, uint32_t* position);
// 5700h: the file's last-write date and time in the packed DOS form.
uint16_t dosFileDateTime(DosHandle handle, uint16_t* date, uint16_t* time);
// 4300h
uint16_t dosFileAttributes(const char* path, uint8_t* attributes);
// 39h: makes a directory; 5 when an entry of that name is there already,
// as DOS gives it.
uint16_t dosMakeDirectory(const char* path);
// 3Ah: removes an empty directory; 5 when it is not empty or not one.
uint16_t dosRemoveDirectory(const char* path);

// The directory search serves the DOS serving program alone; the host
// build does not implement it.
// The disk transfer area as 4Eh and 4Fh fill it: DOS's own state of the
// search, then the entry found.
struct DirectoryEntry {
    uint8_t searchState[21];
    uint8_t attributes;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    // NUL-terminated, the name as DOS keeps it ("REQ7.TXT").
    char name[13];
} __attribute__((packed));
static_assert(sizeof(DirectoryEntry) == 43, "the disk transfer area is 43 bytes");
// 1Ah with the entry, then 4Eh: the first entry that matches the pattern
// (wildcards allowed), normal files and those of the attributes given
// (hidden, system, directory). 18, or 2 on some DOS versions, when none
// matches; 3 when the pattern's directory is missing.
uint16_t dosFindFirst(const char* pattern, uint8_t attributes, DirectoryEntry* entry);
// 1Ah with the entry, then 4Fh: the next entry of the search that entry
// holds. 18 after the last.
uint16_t dosFindNext(DirectoryEntry* entry);

// 19h: 0 is A.
uint8_t dosCurrentDrive();
// 47h: drive 0 is the current one, 1 is A. The directory comes without a
// leading "\" and is empty at the root. Error 15 for an invalid drive.
uint16_t dosCurrentDirectory(uint8_t drive, char* directory, uint16_t capacity);

// A file control block as 29h fills it.
struct FileControlBlock {
    uint8_t bytes[37];
};
// 29h with option 01h: parses a name from text into the block and gives how
// many characters of text it took.
uint16_t dosParseFileName(const char* text, FileControlBlock* block);
// 4B00h: runs the program with the tail (length byte, text, CR) and the two
// blocks, under the program's own environment, and waits for its end.
uint16_t dosExecute(const char* program, const uint8_t* tail,
                    const FileControlBlock* first, const FileControlBlock* second);

// The kinds of end 4Dh tells apart.
enum : uint8_t {
    childEndedNormally = 0,
    childEndedByBreak = 1,
    childEndedByCriticalError = 2,
    childStayedResident = 3,
};
// 4Dh: how the child that dosExecute last ran ended: the kind in the high
// byte, its return code in the low one. The host gives a child ended by a
// break signal, or one that ran while a break came, as ended by a break.
uint16_t dosChildEnd();

// 06h: one character to standard output.
void dosConsoleOutput(uint8_t character);
// 40h on handle 2: the NUL-terminated text to standard error, as far as it
// takes it.
void dosErrorOutput(const char* text);
// 4Ch
[[noreturn]] void dosTerminate(uint8_t code);

// 35h and 25h.
InterruptVector dosGetVector(uint8_t number);
void dosSetVector(uint8_t number, InterruptVector vector);

// 48h: a block of paragraphs (16 bytes each) beside the program's image,
// given back by DOS when the program ends. 8 when there is too little.
uint16_t dosAllocateFar(uint16_t paragraphs, FarSegment* block);

#endif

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
// Puts the file from in the place of the existing file to. DOS erases to
// (41h) and renames (56h): when that rename fails, to is gone. The host
// replaces it in one step, so to is there whatever happens.
uint16_t dosReplaceFile(const char* from, const char* to);
// Whether two names name one file: on DOS their full paths as 60h gives
// them are compared, on the host the files' device and inode. A name that
// names no file is no file: *same is then false.
uint16_t dosSameFile(const char* first, const char* second, bool* same);
// 42h: moves the file pointer; *position receives the new place.
uint16_t dosSeek(DosHandle handle, int32_t offset, uint8_t origin, uint32_t* position);
// 5700h: the file's last-write date and time in the packed DOS form.
uint16_t dosFileDateTime(DosHandle handle, uint16_t* date, uint16_t* time);
// 2Ah and 2Ch: the clock's date and time, packed as 5700h gives a file's.
void dosCurrentDateTime(uint16_t* date, uint16_t* time);
// 4300h
uint16_t dosFileAttributes(const char* path, uint8_t* attributes);
// 39h: makes a directory; 5 when an entry of that name is there already,
// as DOS gives it.
uint16_t dosMakeDirectory(const char* path);
// 3Ah: removes an empty directory; 5 when it is not empty or not one.
uint16_t dosRemoveDirectory(const char* path);

// The directory search and the program's own path serve the DOS serving
// program alone: the host build implements neither.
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

// The command tail the program was started with (PSP:80h), without its CR.
const char* dosCommandTail(uint16_t* length);
// One byte of the environment block (PSP:2Ch): NUL-terminated entries closed
// by an empty one. Offsets past the block read as 0.
uint8_t dosEnvironmentByte(uint16_t offset);
// The program's own path, as DOS 3 and later keep it behind the
// environment block's closing entry (a count of strings, 1, then the path),
// NUL-terminated. 2 when there is none or it does not fit the capacity.
uint16_t dosProgramPath(char* path, uint16_t capacity);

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

// Turns between programs that write into one directory, on one machine or
// many (DOS nodes and host runs on one shared folder): written once in
// platform/runtime/turn.cpp over the functions above and the target's
// facts of target.h. dosAwaitTurn waits until no other program holds the
// directory's turn, saying so once on standard error, and takes it; a turn
// that an ancestor of this process holds on the directory is this
// process's own and is taken as it is. It gives 0 with the turn held,
// codeLockViolation when the process was started inside a turn that the
// directory does not hold (it then holds none), codeBreak when a break
// that the program takes up later ended the wait, or the code of the
// failure that left it without a turn (2 or 3 for a directory that is not
// there, the record's failed write). dosEndTurn gives back the turn this
// process took, and nothing else (an ancestor's stays); every end of the
// program does it too. One turn at a time.
uint16_t dosAwaitTurn(const char* directory);
void dosEndTurn();
// Called now and then by a holder that works long, so that it is not taken
// for dead: cheap between beats.
void dosKeepTurn();
// The turn on the directory that holds the archive (the file need not
// exist), as dosAwaitTurn gives it.
uint16_t dosAwaitArchiveTurn(const char* archive);

// 48h: a block of paragraphs (16 bytes each) beside the program's image,
// given back by DOS when the program ends. 8 when there is too little.
uint16_t dosAllocateFar(uint16_t paragraphs, FarSegment* block);

#endif

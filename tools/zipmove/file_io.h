// Whole reads, writes and copies over the DOS file functions. Copies stream
// through one fixed buffer, so files of any size pass in small steps.
#ifndef ZIPMOVE_FILE_IO_H
#define ZIPMOVE_FILE_IO_H

#include "seam/dos.h"

// False on an error or when fewer bytes were there.
bool readWhole(DosHandle handle, void* bytes, uint16_t size);
// False on an error or when fewer bytes were stored (a full disk).
bool writeWhole(DosHandle handle, const void* bytes, uint16_t size);
// False for places the seek's signed offset cannot reach.
bool seekTo(DosHandle handle, uint32_t place);
// Leaves the file pointer at the end.
bool lengthOf(DosHandle handle, uint32_t* length);
// True when the file pointer stands at the end of the data.
bool atEnd(DosHandle handle);

enum CopyOutcome : uint8_t {
    copyDone,
    copyReadFailed,
    copyWriteFailed,
};

// Copies count bytes from the file pointer of one file to that of the
// other; when crc is given, the bytes' CRC-32 is carried on in it.
CopyOutcome copyBytes(DosHandle from, DosHandle to, uint32_t count, uint32_t* crc);

enum MeasureOutcome : uint8_t {
    measureDone,
    measureReadFailed,
    // 4 GiB or more, which a ZIP size field cannot hold.
    measureTooLarge,
};

// Reads from the file pointer to the end: how many bytes and their CRC-32.
MeasureOutcome measureRest(DosHandle handle, uint32_t* size, uint32_t* crc);

#endif

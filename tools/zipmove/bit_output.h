// The compressed stream's bits, packed from the low bit up and written to
// the archive in small steps. The output has a limit: once it would pass
// it, nothing more is written, and the caller stores the data instead.
#ifndef ZIPMOVE_BIT_OUTPUT_H
#define ZIPMOVE_BIT_OUTPUT_H

#include "seam/dos.h"

void startBitOutput(DosHandle handle, uint32_t limit);
// count is at most 16.
void putBits(uint16_t value, uint8_t count);
void alignToByte();
// Whole bytes, the output being on a byte.
void putAlignedBytes(const uint8_t* bytes, uint16_t count);
// Writes what is still held; the stream must end on a byte.
void finishBitOutput();

// Bits put since the last whole byte.
uint8_t bitPhase();
// Bytes given to the file by finishBitOutput.
uint32_t bytesPut();
bool outputOverLimit();
bool outputWriteFailed();

#endif

// The CRC-32 of ZIP archives (polynomial EDB88320h, reflected).
#ifndef ZIPMOVE_CRC32_H
#define ZIPMOVE_CRC32_H

#include <stddef.h>
#include <stdint.h>

// Continues a check value over more bytes; start with 0 for no bytes.
uint32_t crc32Update(uint32_t crc, const uint8_t* bytes, uint16_t count);

#endif

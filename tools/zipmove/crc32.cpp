#include "crc32.h"

#include "seam/build_target.h"

namespace {

// Bytes taken in one step, each through a table of its own: slicing by
// eight on the host (8 KiB of tables), by four on DOS (4 KiB of the
// program's data), where a step of eight would cost more registers than
// the 386 has.
#if defined(TARGET_REAL_MODE)
const uint8_t crcSlices = 4;
#else
const uint8_t crcSlices = 8;
#endif

// Table 0 is the byte-wise table; table n gives a byte's effect n bytes
// further on. Filled on first use; a plain flag avoids a guarded local
// static.
uint32_t crcTables[crcSlices][256];
bool crcTablesReady = false;

void prepareCrcTables()
{
    for (uint16_t value = 0; value < 256; ++value) {
        uint32_t crc = value;
        for (uint8_t bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320UL : crc >> 1;
        crcTables[0][value] = crc;
    }
    for (uint16_t value = 0; value < 256; ++value) {
        for (uint8_t slice = 1; slice < crcSlices; ++slice) {
            uint32_t before = crcTables[slice - 1][value];
            crcTables[slice][value] = crcTables[0][before & 0xFF] ^ (before >> 8);
        }
    }
    crcTablesReady = true;
}

uint32_t littleLong(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint32_t fourBytes(uint32_t crc, const uint8_t* bytes, const uint32_t (*tables)[256])
{
    crc ^= littleLong(bytes);
    return tables[3][crc & 0xFF] ^ tables[2][(crc >> 8) & 0xFF] ^ tables[1][(crc >> 16) & 0xFF] ^
           tables[0][crc >> 24];
}

} // namespace

uint32_t crc32Update(uint32_t crc, const uint8_t* bytes, uint16_t count)
{
    if (!crcTablesReady)
        prepareCrcTables();
    crc = ~crc;
    uint16_t i = 0;
#if !defined(TARGET_REAL_MODE)
    for (; count - i >= 8; i = static_cast<uint16_t>(i + 8)) {
        // The first four bytes, folded into the check value, pass through
        // the tables of seven to four bytes on; the next four, not yet
        // touched by it, through those of three to none.
        uint32_t low = crc ^ littleLong(bytes + i);
        uint32_t high = littleLong(bytes + i + 4);
        crc = crcTables[7][low & 0xFF] ^ crcTables[6][(low >> 8) & 0xFF] ^ crcTables[5][(low >> 16) & 0xFF] ^
              crcTables[4][low >> 24] ^ crcTables[3][high & 0xFF] ^ crcTables[2][(high >> 8) & 0xFF] ^
              crcTables[1][(high >> 16) & 0xFF] ^ crcTables[0][high >> 24];
    }
#endif
    for (; count - i >= 4; i = static_cast<uint16_t>(i + 4))
        crc = fourBytes(crc, bytes + i, crcTables);
    for (; i < count; ++i)
        crc = crcTables[0][(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

#include "crc32.h"

namespace {

// Filled on first use; a plain flag avoids a guarded local static.
uint32_t crcTable[256];
bool crcTableReady = false;

void prepareCrcTable()
{
    for (uint16_t value = 0; value < 256; ++value) {
        uint32_t crc = value;
        for (uint8_t bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320UL : crc >> 1;
        crcTable[value] = crc;
    }
    crcTableReady = true;
}

} // namespace

uint32_t crc32Update(uint32_t crc, const uint8_t* bytes, uint16_t count)
{
    if (!crcTableReady)
        prepareCrcTable();
    crc = ~crc;
    for (uint16_t i = 0; i < count; ++i)
        crc = crcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

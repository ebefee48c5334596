// A stand-in packer that writes the 18 vectors it found in force at its
// start to VECTORS.TXT in the current directory, one line each, and does
// nothing else: it changes no vector, so 23h and 24h stay as it found them.
#include "seam/core_callbacks.h"
#include "vector_table.h"

static char lines[savedVectorCount * vectorLineLength];

void programMain()
{
    for (uint8_t i = 0; i < savedVectorCount; ++i)
        vectorLine(savedVectorNumbers[i], lines + i * vectorLineLength);
    DosHandle handle = 0;
    if (dosCreate("VECTORS.TXT", &handle) != 0)
        dosTerminate(1);
    uint16_t written = 0;
    uint16_t result = dosWrite(handle, lines, sizeof lines, &written);
    dosClose(handle);
    dosTerminate(result == 0 && written == sizeof lines ? 0 : 1);
}

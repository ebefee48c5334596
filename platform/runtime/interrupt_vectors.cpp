#include "interrupt_vectors.h"
#include "seam/target.h"

constexpr uint8_t savedVectorNumbers[savedVectorCount] = {
    0x00, 0x02, 0x1B, 0x23, 0x24, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x75,
};

static InterruptVector savedVectors[savedVectorCount];

enum : uint8_t {
    vectorDivideError = 0x00,
    vectorBreak = 0x23,
    vectorCriticalError = 0x24,
    vectorOverlay = 0x3F,
};

static constexpr uint8_t ownHandlerNumbers[] = {vectorDivideError, vectorBreak, vectorCriticalError, vectorOverlay};

// Every vector the program takes over must be one it saves, or no end
// would put it back and no child would run without it.
static constexpr bool savesEveryOwnVector()
{
    for (uint8_t own : ownHandlerNumbers) {
        bool saved = false;
        for (uint8_t number : savedVectorNumbers)
            saved = saved || number == own;
        if (!saved)
            return false;
    }
    return true;
}
static_assert(savesEveryOwnVector(), "a vector with a handler of the program's own is not saved");

static void recordVectors()
{
    for (uint8_t i = 0; i < savedVectorCount; ++i)
        savedVectors[i] = dosGetVector(savedVectorNumbers[i]);
}

void installHandlers()
{
    recordVectors();
    for (uint8_t number : ownHandlerNumbers)
        dosSetVector(number, targetOwnHandler(number));
}

void installPackerHandlers()
{
    recordVectors();
    dosSetVector(vectorBreak, targetDeferredBreakHandler());
    dosSetVector(vectorCriticalError, targetOwnHandler(vectorCriticalError));
}

void restoreVectors()
{
    for (uint8_t i = 0; i < savedVectorCount; ++i)
        dosSetVector(savedVectorNumbers[i], savedVectors[i]);
}

void exchangeHandlers()
{
    for (uint8_t i = 0; i < savedVectorCount; ++i) {
        InterruptVector inForce = dosGetVector(savedVectorNumbers[i]);
        dosSetVector(savedVectorNumbers[i], savedVectors[i]);
        savedVectors[i] = inForce;
    }
}

#include "interrupt_vectors.h"
#include "seam/target.h"

const uint8_t savedVectorNumbers[savedVectorCount] = {
    0x00, 0x02, 0x1B, 0x23, 0x24, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x75,
};

InterruptVector savedVectors[savedVectorCount];

static const uint8_t ownHandlerNumbers[] = {0x00, 0x23, 0x24, 0x3F};


enum : uint8_t {
    vectorBreak = 0x23,
    vectorCriticalError = 0x24,
};

static void recordVectors()
{
    for (uint8_t i = 0; i < savedVectorCount; ++i)
        savedVectors[i] = dosGetVector(savedVectorNumbers[i]);
}

void installHandlers()
{
    recordVectors();
    for (uint8_t number : ownHandlerNumbers)
        dosSetVector(number, dosOwnHandler(number));
}

void installPackerHandlers()
{
    recordVectors();
    dosSetVector(vectorBreak, dosDeferredBreakHandler());
    dosSetVector(vectorCriticalError, dosOwnHandler(vectorCriticalError));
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

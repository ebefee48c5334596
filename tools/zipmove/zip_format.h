// The ZIP records zipmove reads and writes, kept as raw little-endian bytes
// and reached through named field places, so no layout depends on the
// compiler's packing.
#ifndef ZIPMOVE_ZIP_FORMAT_H
#define ZIPMOVE_ZIP_FORMAT_H

#include <stddef.h>
#include <stdint.h>

uint16_t readLittle16(const uint8_t* bytes);
uint32_t readLittle32(const uint8_t* bytes);
void putLittle16(uint8_t* bytes, uint16_t value);
void putLittle32(uint8_t* bytes, uint32_t value);

const uint32_t localHeaderSignature = 0x04034B50UL;
const uint32_t centralRecordSignature = 0x02014B50UL;
const uint32_t endRecordSignature = 0x06054B50UL;
const uint32_t dataDescriptorSignature = 0x08074B50UL;

const uint16_t localHeaderSize = 30;
const uint16_t centralRecordSize = 46;
const uint16_t endRecordSize = 22;
// The data descriptor: CRC and both sizes, after an optional signature.
const uint16_t descriptorSize = 12;
const uint16_t signedDescriptorSize = 16;
// The longest comment the end record's 16-bit length can give.
const uint32_t commentLimit = 0xFFFFUL;

// Every record begins with its 32-bit signature.
enum : uint8_t {
    signaturePlace = 0,
    signatureSize = 4,
};

// The local header and the central record share a run of fields, from the
// version needed to the extra field's length; their places within it.
enum : uint8_t {
    sharedVersionNeeded = 0,
    sharedFlags = 2,
    sharedMethod = 4,
    sharedTime = 6,
    sharedDate = 8,
    sharedCrc = 10,
    sharedCompressedSize = 14,
    sharedSize = 18,
    sharedNameLength = 22,
    sharedExtraLength = 24,
};

// Field places in the local file header.
enum : uint8_t {
    localShared = 4,
    localFlags = localShared + sharedFlags,
    localNameLength = localShared + sharedNameLength,
    localExtraLength = localShared + sharedExtraLength,
};

// Field places in the central directory record.
enum : uint8_t {
    centralVersionMadeBy = 4,
    centralShared = 6,
    centralFlags = centralShared + sharedFlags,
    centralCompressedSize = centralShared + sharedCompressedSize,
    centralSize = centralShared + sharedSize,
    centralNameLength = centralShared + sharedNameLength,
    centralExtraLength = centralShared + sharedExtraLength,
    centralCommentLength = 32,
    centralDiskStart = 34,
    centralExternalAttributes = 38,
    centralLocalOffset = 42,
};

// Field places in the end of central directory record.
enum : uint8_t {
    endDiskNumber = 4,
    endDirectoryDisk = 6,
    endEntriesOnDisk = 8,
    endEntries = 10,
    endDirectorySize = 12,
    endDirectoryOffset = 16,
    endCommentLength = 20,
};

// Bit 3 of the flags: sizes and CRC follow the data in a descriptor.
const uint16_t flagDataDescriptor = 0x0008;

const uint16_t methodStored = 0;
const uint16_t methodDeflated = 8;

// What the records of the one entry zipmove adds carry.
struct NewEntry {
    const char* name;
    uint16_t nameLength;
    uint16_t date;
    uint16_t time;
    uint16_t method;
    uint32_t crc;
    uint32_t size;
    uint32_t compressedSize;
};

void fillLocalHeader(uint8_t* header, const NewEntry& entry);
void fillCentralRecord(uint8_t* record, const NewEntry& entry, uint32_t localOffset);
void fillEndRecord(uint8_t* record, uint16_t entries, uint32_t directorySize,
                   uint32_t directoryOffset, uint16_t commentLength);

#endif

/*
 * Builds ZIP records in buffers the caller supplies, byte by byte, so the processor's byte order
 * and alignment do not matter. Each fill function clears the fixed-size record, then writes the
 * signature and the fields it knows. The local and central records go through fillSharedFields,
 * which keeps the two descriptions of an entry in agreement. Only fixed parts are written: the
 * name that nameLength announces has to follow them in the archive.
 */
#include "zip_format.h"

namespace {

// 1.0 reads stored data, 2.0 deflated data; no directories, no descriptor.
// The high byte 0 names MS-DOS as the system that made the entry.
const uint16_t versionForStored = 10;
const uint16_t versionForDeflated = 20;
const uint16_t versionMadeBy = 20;
const uint32_t archiveAttribute = 0x20;

void clearBytes(uint8_t* bytes, uint16_t count)
{
    for (uint16_t i = 0; i < count; ++i)
        bytes[i] = 0;
}

uint16_t versionNeeded(const NewEntry& entry)
{
    return entry.method == methodDeflated ? versionForDeflated : versionForStored;
}

// The run of fields both records carry; the extra field stays empty.
void fillSharedFields(uint8_t* fields, const NewEntry& entry)
{
    putLittle16(fields + sharedVersionNeeded, versionNeeded(entry));
    // With no flag bits set, no descriptor follows the data, so the CRC and both sizes must be
    // final when a header is filled.
    putLittle16(fields + sharedFlags, 0);
    putLittle16(fields + sharedMethod, entry.method);
    putLittle16(fields + sharedTime, entry.time);
    putLittle16(fields + sharedDate, entry.date);
    putLittle32(fields + sharedCrc, entry.crc);
    putLittle32(fields + sharedCompressedSize, entry.compressedSize);
    putLittle32(fields + sharedSize, entry.size);
    putLittle16(fields + sharedNameLength, entry.nameLength);
    putLittle16(fields + sharedExtraLength, 0);
}

} // namespace

uint16_t readLittle16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | (static_cast<uint16_t>(bytes[1]) << 8));
}

uint32_t readLittle32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(readLittle16(bytes)) |
           (static_cast<uint32_t>(readLittle16(bytes + 2)) << 16);
}

void putLittle16(uint8_t* bytes, uint16_t value)
{
    bytes[0] = static_cast<uint8_t>(value & 0xFF);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

void putLittle32(uint8_t* bytes, uint32_t value)
{
    // The low half goes first: 0x04034B50 becomes the bytes 50 4B 03 04.
    putLittle16(bytes, static_cast<uint16_t>(value & 0xFFFF));
    putLittle16(bytes + 2, static_cast<uint16_t>(value >> 16));
}

void fillLocalHeader(uint8_t* header, const NewEntry& entry)
{
    clearBytes(header, localHeaderSize);
    putLittle32(header + signaturePlace, localHeaderSignature);
    fillSharedFields(header + localShared, entry);
}

void fillCentralRecord(uint8_t* record, const NewEntry& entry, uint32_t localOffset)
{
    // Clearing has to come first: the disk start and the comment length are not set below and must
    // read as 0.
    clearBytes(record, centralRecordSize);
    putLittle32(record + signaturePlace, centralRecordSignature);
    putLittle16(record + centralVersionMadeBy, versionMadeBy);
    fillSharedFields(record + centralShared, entry);
    putLittle32(record + centralExternalAttributes, archiveAttribute);
    // Counted from the start of the archive to the entry's local header.
    putLittle32(record + centralLocalOffset, localOffset);
}

void fillEndRecord(uint8_t* record, uint16_t entries, uint32_t directorySize,
                   uint32_t directoryOffset, uint16_t commentLength)
{
    // Both disk numbers keep this 0, which describes a single-disk archive; that is why the two
    // entry counts below are equal.
    clearBytes(record, endRecordSize);
    putLittle32(record + signaturePlace, endRecordSignature);
    putLittle16(record + endEntriesOnDisk, entries);
    putLittle16(record + endEntries, entries);
    putLittle32(record + endDirectorySize, directorySize);
    putLittle32(record + endDirectoryOffset, directoryOffset);
    putLittle16(record + endCommentLength, commentLength);
}

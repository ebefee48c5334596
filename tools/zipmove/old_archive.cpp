#include "old_archive.h"
#include "letter_case.h"

#include "file_io.h"
#include "path_names.h"

namespace {

const uint16_t scanSize = 512;
uint8_t scanBytes[scanSize];
uint8_t localBytes[localHeaderSize];
uint8_t endBytes[endRecordSize];
char nameBytes[pathCapacity];

// Values that mean the real one sits in a ZIP64 record, which no archive
// made on DOS needs.
const uint16_t largeCount = 0xFFFF;
const uint32_t largeValue = 0xFFFFFFFFUL;

bool isEndRecordAt(const uint8_t* bytes, uint32_t place, uint32_t length)
{
    if (readLittle32(bytes + signaturePlace) != endRecordSignature)
        return false;
    return place + endRecordSize + readLittle16(bytes + endCommentLength) == length;
}

// The end record is last but for a comment of up to 65535 bytes: scans
// backwards from the end, window by window, for the signature whose comment
// reaches the end exactly.
bool findEndRecord(DosHandle archive, uint32_t length, uint32_t* place, uint8_t* record)
{
    if (length < endRecordSize)
        return false;
    uint32_t highest = length - endRecordSize;
    uint32_t reach = endRecordSize + commentLimit;
    uint32_t lowest = length > reach ? length - reach : 0;
    for (;;) {
        uint32_t start = highest - lowest > scanSize - endRecordSize ? highest - (scanSize - endRecordSize) : lowest;
        uint16_t count = static_cast<uint16_t>(highest - start + endRecordSize);
        if (!seekTo(archive, start) || !readWhole(archive, scanBytes, count))
            return false;
        for (uint16_t offset = static_cast<uint16_t>(count - endRecordSize);; --offset) {
            if (isEndRecordAt(scanBytes + offset, start + offset, length)) {
                for (uint16_t i = 0; i < endRecordSize; ++i)
                    record[i] = scanBytes[offset + i];
                *place = start + offset;
                return true;
            }
            if (offset == 0)
                break;
        }
        if (start == lowest)
            return false;
        highest = start - 1;
    }
}

bool readCentralRecord(DosHandle archive, uint32_t place, uint8_t* record)
{
    if (!seekTo(archive, place) || !readWhole(archive, record, centralRecordSize))
        return false;
    return readLittle32(record + signaturePlace) == centralRecordSignature;
}

bool nameIs(DosHandle archive, const uint8_t* record, const char* name, uint16_t length, bool* same)
{
    *same = false;
    if (readLittle16(record + centralNameLength) != length)
        return true;
    if (length > sizeof nameBytes || !readWhole(archive, nameBytes, length))
        return false;
    *same = sameIgnoringCase(TextSpan{nameBytes, length}, TextSpan{name, length});
    return true;
}

// Takes amount off what is left before the central directory.
bool takeFrom(uint32_t* left, uint32_t amount)
{
    if (amount > *left)
        return false;
    *left -= amount;
    return true;
}

// The data descriptor has an optional signature of its own.
bool descriptorLength(DosHandle archive, uint32_t place, uint32_t left, uint16_t* length)
{
    if (left < descriptorSize || !seekTo(archive, place) || !readWhole(archive, scanBytes, signatureSize))
        return false;
    *length = readLittle32(scanBytes + signaturePlace) == dataDescriptorSignature ? signedDescriptorSize : descriptorSize;
    return *length <= left;
}

// Local header, data and any descriptor, which must all lie before the
// central directory.
bool entryLength(DosHandle archive, const uint8_t* record, uint32_t directoryOffset, uint32_t* length)
{
    uint32_t offset = readLittle32(record + centralLocalOffset);
    uint32_t dataSize = readLittle32(record + centralCompressedSize);
    if (offset == largeValue || dataSize == largeValue || readLittle32(record + centralSize) == largeValue)
        return false;
    if (readLittle16(record + centralDiskStart) != 0 || offset >= directoryOffset)
        return false;
    if (!seekTo(archive, offset) || !readWhole(archive, localBytes, localHeaderSize))
        return false;
    if (readLittle32(localBytes + signaturePlace) != localHeaderSignature)
        return false;
    uint32_t left = directoryOffset - offset;
    uint32_t headerLength = static_cast<uint32_t>(localHeaderSize) + readLittle16(localBytes + localNameLength) +
                            readLittle16(localBytes + localExtraLength);
    if (!takeFrom(&left, headerLength) || !takeFrom(&left, dataSize))
        return false;
    *length = headerLength + dataSize;
    if ((readLittle16(record + centralFlags) & flagDataDescriptor) == 0)
        return true;
    uint16_t descriptor = 0;
    if (!descriptorLength(archive, offset + *length, left, &descriptor))
        return false;
    *length += descriptor;
    return true;
}

} // namespace

bool readArchiveEnd(DosHandle archive, ArchiveEnd* end)
{
    uint32_t length = 0;
    uint8_t* record = endBytes;
    if (!lengthOf(archive, &length) || !findEndRecord(archive, length, &end->place, record))
        return false;
    end->entries = readLittle16(record + endEntries);
    end->directorySize = readLittle32(record + endDirectorySize);
    end->directoryOffset = readLittle32(record + endDirectoryOffset);
    end->commentLength = readLittle16(record + endCommentLength);
    if (readLittle16(record + endDiskNumber) != 0 || readLittle16(record + endDirectoryDisk) != 0)
        return false;
    if (readLittle16(record + endEntriesOnDisk) != end->entries || end->entries == largeCount)
        return false;
    return end->directorySize <= end->place && end->directoryOffset == end->place - end->directorySize;
}

uint32_t recordTailLength(const uint8_t* record)
{
    return static_cast<uint32_t>(readLittle16(record + centralNameLength)) +
           readLittle16(record + centralExtraLength) + readLittle16(record + centralCommentLength);
}

void startWalk(const ArchiveEnd& end, DirectoryWalk* walk)
{
    walk->place = end.directoryOffset;
    walk->recordsLeft = end.entries;
    walk->recordPlace = 0;
    walk->entryLength = 0;
}

WalkStep nextKeptRecord(DosHandle archive, const ArchiveEnd& end, const char* replacedName,
                        uint16_t replacedLength, DirectoryWalk* walk)
{
    while (walk->recordsLeft > 0) {
        --walk->recordsLeft;
        uint32_t left = end.place - walk->place;
        if (!readCentralRecord(archive, walk->place, walk->record))
            return walkDamaged;
        uint32_t recordLength = centralRecordSize + recordTailLength(walk->record);
        if (recordLength > left)
            return walkDamaged;
        walk->recordPlace = walk->place;
        walk->place += recordLength;
        bool replaced = false;
        if (!nameIs(archive, walk->record, replacedName, replacedLength, &replaced))
            return walkDamaged;
        if (replaced)
            continue;
        if (!entryLength(archive, walk->record, end.directoryOffset, &walk->entryLength))
            return walkDamaged;
        return walkRecord;
    }
    return walk->place == end.place ? walkEnd : walkDamaged;
}

// The packer's reading of an existing archive, over a disk in memory: any
// bytes as the old archive. What readArchiveEnd accepts must hold together:
// the end record's comment reaches the end, its directory lies just before
// it and reads back as as many contiguous records as it counts. A walk over
// it gives each kept entry inside the bytes before the directory, long
// enough for its local header and data, and ends where the end record
// begins, or stops as damaged, never beyond what it was given.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "memory_seam.h"
#include "old_archive.h"

static const char archivePath[] = "C:\\A.ZIP";
// A name the seeds' entries have, so that the walk passes some by.
static const char replaced[] = "b.txt";

static uint32_t little(const std::string& bytes, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// Counts the records from the directory's start as the format lays them out.
static void checkDirectory(const std::string& input, const ArchiveEnd& end)
{
    size_t place = end.directoryOffset;
    for (uint16_t i = 0; i < end.entries; ++i) {
        require(place + 46 <= end.place && little(input, place, 4) == 0x02014B50, "a record where one ends");
        place += 46 + little(input, place + 28, 2) + little(input, place + 30, 2) + little(input, place + 32, 2);
    }
    require(place == end.place, "the records end at the end record");
}

static void walkDirectory(DosHandle archive, const std::string& input, const ArchiveEnd& end)
{
    DirectoryWalk walk;
    startWalk(end, &walk);
    uint32_t given = 0;
    for (;;) {
        WalkStep step = nextKeptRecord(archive, end, replaced, sizeof replaced - 1, &walk);
        if (step == walkEnd) {
            require(walk.place == end.place, "the walk ends at the end record");
            return;
        }
        if (step == walkDamaged) {
            require(walk.problem != ArchiveProblem::none, "a damaged walk says why");
            return;
        }
        require(++given <= end.entries, "no more records than counted");
        uint32_t offset = little(input, walk.recordPlace + 42, 4);
        require(offset < end.directoryOffset && walk.entryLength <= end.directoryOffset - offset,
                "the entry lies before the directory");
        require(little(input, offset, 4) == 0x04034B50, "the entry starts with its local header");
        uint32_t header = 30 + little(input, offset + 26, 2) + little(input, offset + 28, 2);
        require(walk.entryLength >= header + little(input, walk.recordPlace + 20, 4),
                "the entry holds its header and data");
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    resetMemoryDisk();
    std::string input(reinterpret_cast<const char*>(data), size);
    putFile(archivePath, input);
    DosHandle archive = 0;
    require(dosOpenForReading(archivePath, &archive) == 0, "the archive opens");
    ArchiveEnd end;
    ArchiveProblem problem = readArchiveEnd(archive, &end);
    require(problem != ArchiveProblem::unreadable, "the disk in memory reads");
    if (problem == ArchiveProblem::none) {
        require(end.place + 22 + end.commentLength == size, "the comment reaches the end");
        require(little(input, end.place, 4) == 0x06054B50, "the end record's signature");
        require(end.directoryOffset + end.directorySize == end.place, "the directory just before the end");
        require(end.entries > 0 || end.place == 0, "an empty archive is the end record alone");
        checkDirectory(input, end);
        walkDirectory(archive, input, end);
    }
    dosClose(archive);
    return 0;
}

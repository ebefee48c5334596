// The packer's Deflate, over a disk in memory. Any input, put into a new
// archive by packFile, must come back from its entry: inflated by zlib when
// the entry is deflated, byte for byte when it is stored, never larger than
// the input. The input deflated on its own with room to spare must inflate
// to the same bytes as well, stored blocks and all, and no stream may pass
// the limit it was given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <zlib.h>

#include "archive_update.h"
#include "deflate_memory.h"
#include "deflate_stream.h"
#include "seam/far_memory.h"
#include "fuzz_check.h"
#include "memory_seam.h"
#include "pack_request.h"

static PackRequest request;
// The level's digit is put in for each input.
static char tail[] = "-m -9 C:\\PACK C:\\IN";
static const char inputPath[] = "C:\\IN";
static const char streamPath[] = "C:\\STREAM";

alignas(16) static uint8_t pool[deflateParagraphs * 16ul];
static bool poolGiven;

uint16_t dosAllocateFar(uint16_t paragraphs, FarSegment* block)
{
    if (poolGiven || paragraphs > deflateParagraphs)
        return 8;
    poolGiven = true;
    *block = pool;
    return 0;
}

static uint32_t little(const std::string& bytes, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

static std::string inflated(const std::string& stream, size_t expected)
{
    std::string out(expected + 1, '\0');
    z_stream z = {};
    require(inflateInit2(&z, -15) == Z_OK, "inflateInit2");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    int result = inflate(&z, Z_FINISH);
    require(result == Z_STREAM_END, "the stream inflates to its end");
    require(z.avail_in == 0, "nothing follows the stream's last block");
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    return out;
}

static void checkArchive(const std::string& input, uint8_t level)
{
    resetMemoryDisk();
    putFile(inputPath, input);
    tail[4] = static_cast<char>('0' + level);
    require(readPackRequest(tail, sizeof tail - 1, &request), "the request reads");
    ArchiveProblem problem = ArchiveProblem::none;
    require(packFile(request, &problem) == PackFailure::none, "packFile succeeds");
    std::string archive;
    require(fileBytes("C:\\PACK.ZIP", archive), "the archive is there");
    require(archive.size() >= 30 && little(archive, 0, 4) == 0x04034B50, "a local header leads");
    uint32_t method = little(archive, 8, 2);
    uint32_t compressed = little(archive, 18, 4);
    uint32_t size = little(archive, 22, 4);
    size_t data = 30 + little(archive, 26, 2) + little(archive, 28, 2);
    require(size == input.size(), "the size is the input's");
    require(compressed <= size, "the entry is never larger than the input");
    require(data + compressed <= archive.size(), "the data lies in the archive");
    std::string stored = archive.substr(data, compressed);
    require(little(archive, 14, 4) == crc32(0, reinterpret_cast<const Bytef*>(input.data()),
                                            static_cast<uInt>(input.size())), "the CRC is the input's");
    if (method == 8) {
        require(compressed < size, "a deflated entry is smaller");
        requireSame("deflated entry", input, inflated(stored, input.size()));
    } else {
        require(method == 0, "stored or deflated");
        requireSame("stored entry", input, stored);
    }
}

// With a limit the stream never passes; a smaller one must stop it.
static void checkStream(const std::string& input, uint32_t limit, uint8_t level)
{
    require(prepareDeflateMemory(level) == level, "the tables are laid out for the level");
    resetMemoryDisk();
    putFile(inputPath, input);
    DosHandle in = 0;
    DosHandle out = 0;
    require(dosOpenForReading(inputPath, &in) == 0 && dosCreate(streamPath, &out) == 0, "the files open");
    DeflateResult result;
    DeflateOutcome outcome = deflateFile(in, out, static_cast<uint32_t>(input.size()), limit, level, &result);
    dosClose(in);
    dosClose(out);
    std::string stream;
    require(fileBytes(streamPath, stream), "the stream is there");
    require(stream.size() <= limit, "the stream keeps to its limit");
    if (outcome == deflateNotSmaller)
        return;
    require(outcome == deflateDone, "the stream is made");
    require(result.bytesOut == stream.size() && result.bytesIn == input.size(), "the counts are right");
    requireSame("deflated stream", input, inflated(stream, input.size()));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Level 9's tables are taken first; every level is then laid out in them.
    require(prepareDeflateMemory(9) == 9, "the tables are given");
    std::string input(reinterpret_cast<const char*>(data), size);
    uint8_t level = static_cast<uint8_t>(size == 0 ? 9 : 1 + data[0] % 9);
    checkArchive(input, level);
    if (!input.empty()) {
        checkStream(input, static_cast<uint32_t>(input.size() + input.size() / 16 + 64), level);
        checkStream(input, static_cast<uint32_t>(input.size() / 3), level);
    }
    return 0;
}

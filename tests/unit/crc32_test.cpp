// The packer's CRC-32 against zlib's on random data: every length up to a
// few steps of the widest slice, every split of a buffer into two calls,
// and long buffers, from a seed printed for a failing run.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <vector>

#include "crc32.h"

namespace {

// Starts zlib from 0, as the tests start crc32Update, so the two results compare directly. The
// range from + count must lie within bytes, since nothing here checks it.
uint32_t zlibCrc(const std::vector<uint8_t>& bytes, size_t from, size_t count)
{
    return static_cast<uint32_t>(crc32(0, bytes.data() + from, static_cast<uInt>(count)));
}

class Crc32 : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failing run is repeated by putting its printed seed here in place of the random one.
        seed = std::random_device{}();
        std::printf("seed %u\n", seed);
        std::mt19937 rng(seed);
        // More than the 65535 bytes a 16-bit count can carry, so covering the whole buffer takes
        // several calls.
        bytes.resize(70000);
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(rng());
    }
    unsigned seed = 0;
    std::vector<uint8_t> bytes;
};

TEST_F(Crc32, EveryShortLengthAndOffset)
{
    for (size_t from = 0; from < 8; ++from) {
        for (size_t count = 0; count <= 40; ++count)
            ASSERT_EQ(crc32Update(0, bytes.data() + from, static_cast<uint16_t>(count)), zlibCrc(bytes, from, count))
                << "seed " << seed << " from " << from << " count " << count;
    }
}

TEST_F(Crc32, EverySplitInTwoCalls)
{
    // Splits 0 and 61 make one of the two calls empty, and an empty call must leave the running
    // value unchanged.
    const size_t length = 61;
    for (size_t split = 0; split <= length; ++split) {
        uint32_t crc = crc32Update(0, bytes.data(), static_cast<uint16_t>(split));
        crc = crc32Update(crc, bytes.data() + split, static_cast<uint16_t>(length - split));
        ASSERT_EQ(crc, zlibCrc(bytes, 0, length)) << "seed " << seed << " split " << split;
    }
}

TEST_F(Crc32, LongBuffers)
{
    ASSERT_EQ(crc32Update(0, bytes.data(), 65535), zlibCrc(bytes, 0, 65535)) << "seed " << seed;
    uint32_t crc = 0;
    for (size_t at = 0; at < bytes.size(); at += 4096) {
        // 70000 bytes make 17 full steps of 4096 and a last one of 368.
        size_t step = bytes.size() - at < 4096 ? bytes.size() - at : 4096;
        crc = crc32Update(crc, bytes.data() + at, static_cast<uint16_t>(step));
    }
    ASSERT_EQ(crc, zlibCrc(bytes, 0, bytes.size())) << "seed " << seed;
}

TEST(Crc32Known, CheckValueOfTheDigits)
{
    // The standard CRC-32 check input, a fixed answer that does not depend on zlib.
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc32Update(0, digits, 9), 0xCBF43926u);
}

} // namespace

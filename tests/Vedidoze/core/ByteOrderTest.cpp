// Numbers read from file bytes in a stated byte order, whatever the host's.
#include "core/byteOrder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace duz;

TEST(ByteOrderTest, littleAndBigEndianWordsKeepTheirBitsWhateverTheHost)
{
    const u8 bytes[12] = {0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(core::le32(bytes), 0x12345678u);
    EXPECT_EQ(core::be32(bytes), 0x78563412u);
    EXPECT_EQ(core::le16(bytes), 0x5678u);
    EXPECT_EQ(core::be16(bytes), 0x7856u);

    u32 words[3] = {};
    core::le32Words(bytes, words, 3);
    EXPECT_EQ(words[0], 0x12345678u);
    EXPECT_EQ(words[1], 0xFFFFFFFEu);
    EXPECT_EQ(words[2], 0x3F800000u);

    // Signed words and floats keep the bits.
    s32 numbers[2] = {};
    core::le32Words(bytes + 4, numbers, 2);
    EXPECT_EQ(numbers[0], -2);
    f32 one = 0;
    core::le32Words(bytes + 8, &one, 1);
    EXPECT_EQ(one, 1.0f);

    // No words: nothing is written.
    u32 untouched = 7;
    core::le32Words(bytes, &untouched, 0);
    EXPECT_EQ(untouched, 7u);
}

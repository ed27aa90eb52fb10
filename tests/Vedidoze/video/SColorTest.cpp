/*
 * Checks how a colour is packed, changed, converted and blended. The tests build colours from
 * channels in the order alpha, red, green, blue and compare them with raw words, 16-bit pixels and
 * float colours. The memory order differs from the constructor order, which is what the first test
 * pins down.
 */
#include "video/SColor.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace duz;
using namespace duz::video;

// On a little-endian machine the bytes 11 22 33 44 read back as the word 0x44332211, so red is the
// lowest byte.
TEST(SColor, BytesInMemoryAreRedGreenBlueAlpha)
{
    const SColor c(0x44, 0x11, 0x22, 0x33); // alpha, red, green, blue
    u8 bytes[4];
    std::memcpy(bytes, &c, 4);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x33);
    EXPECT_EQ(bytes[3], 0x44);
    EXPECT_EQ(c.color, 0x44332211u);
    EXPECT_EQ(c.getRed(), 0x11u);
    EXPECT_EQ(c.getGreen(), 0x22u);
    EXPECT_EQ(c.getBlue(), 0x33u);
    EXPECT_EQ(c.getAlpha(), 0x44u);
}

TEST(SColor, SettersTouchOnlyTheirChannel)
{
    SColor c(0xFFFFFFFFu);
    c.setRed(0x01);
    c.setGreen(0x02);
    c.setBlue(0x03);
    c.setAlpha(0x04);
    EXPECT_EQ(c.color, 0x04030201u);
}

TEST(SColor, PixelForms)
{
    const SColor red(255, 255, 0, 0);
    EXPECT_EQ(red.toA8R8G8B8(), 0xFFFF0000u);
    EXPECT_EQ(red.toA1R5G5B5(), 0xFC00);
    EXPECT_EQ(red.toR5G6B5(), 0xF800);
    // Alpha 127 loses the alpha bit; the low bits of each channel drop.
    const SColor c(127, 0x0F, 0x0F, 0x0F);
    // 0x0F is 15: five bits keep 15 >> 3 = 1, and the six green bits of R5G6B5 keep 15 >> 2 = 3.
    EXPECT_EQ(c.toA1R5G5B5(), (1 << 10) | (1 << 5) | 1);
    EXPECT_EQ(c.toR5G6B5(), (1 << 11) | (3 << 5) | 1);
    EXPECT_EQ(SColor::fromA8R8G8B8(0x80112233u), SColor(0x80, 0x11, 0x22, 0x33));
}

TEST(SColor, InterpolationClampsTheFactor)
{
    const SColor a(0, 0, 100, 200);
    const SColor b(255, 255, 0, 100);
    // Factor 0 gives the object itself and 1 the argument, so both clamped calls return a.
    EXPECT_EQ(a.getInterpolated(b, -3.0f), a);
    EXPECT_EQ(b.getInterpolated(a, 7.0f), a);
    const SColor half = a.getInterpolated(b, 0.5f);
    EXPECT_EQ(half.getAlpha(), 127u); // 127.5 truncated
    EXPECT_EQ(half.getRed(), 127u);
    EXPECT_EQ(half.getGreen(), 50u);
    EXPECT_EQ(half.getBlue(), 150u);
}

TEST(SColorf, ConvertsByChannel)
{
    const SColorf f(SColor(255, 255, 0, 51));
    EXPECT_FLOAT_EQ(f.r, 1.0f);
    EXPECT_FLOAT_EQ(f.g, 0.0f);
    EXPECT_FLOAT_EQ(f.b, 0.2f);
    EXPECT_FLOAT_EQ(f.a, 1.0f);
    // 0.5 * 255 is 127.5, which is truncated to 127.
    EXPECT_EQ(SColorf(1.0f, 0.5f, 0.0f, 1.0f).toSColor(), SColor(255, 255, 127, 0));
    // Out-of-range floats are cut to the byte's range rather than wrapping.
    EXPECT_EQ(SColorf(2.0f, -1.0f, 0.0f, 1.0f).toSColor(), SColor(255, 255, 0, 0));
}

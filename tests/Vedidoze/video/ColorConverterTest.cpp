#include "video/CColorConverter.h"

#include "core/duzTypes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace duz;
using namespace duz::video;

namespace
{

std::vector<u16> toWords(const std::vector<short>& v)
{
    return std::vector<u16>(v.begin(), v.end());
}

} // namespace

TEST(ColorConverterRows, OneBitRowsUseWholeBytesThenPadding)
{
    // Width 10: each row uses two bytes (the second only partly), then one
    // padding byte that must be skipped.
    const unsigned char in[] = {0xB0, 0x40, 0xEE, 0xFF, 0xC0, 0xEE};
    std::vector<short> out(20, 0);
    CColorConverter::convert1BitTo16Bit(in, out.data(), 10, 2, 1, false);
    const u16 S = 0xFFFF, C = 0x8000;
    const std::vector<u16> expected = {S, C, S, S, C, C, C, C, C, S, // 1011 0000 01
                                       S, S, S, S, S, S, S, S, S, S}; // 1111 1111 11
    EXPECT_EQ(toWords(out), expected);
}

TEST(ColorConverterRows, FourBitRowsUseHalfBytesThenPadding)
{
    int palette[16] = {};
    palette[1] = 0x00FF0000; // red
    palette[2] = 0x0000FF00; // green
    palette[3] = 0x000000FF; // blue
    palette[4] = 0x00080808;
    // Width 3: two bytes per row (the last half used), then two padding bytes.
    const unsigned char in[] = {0x12, 0x3F, 0xEE, 0xEE, 0x44, 0x1F, 0xEE, 0xEE};
    std::vector<short> out(6, 0);
    CColorConverter::convert4BitTo16Bit(in, out.data(), 3, 2, palette, 2, false);
    const std::vector<u16> expected = {0xFC00, 0x83E0, 0x801F, 0x8421, 0x8421, 0xFC00};
    EXPECT_EQ(toWords(out), expected);
}

TEST(ColorConverterRows, FlipWritesTheFirstInputRowLast)
{
    int palette[256] = {};
    palette[7] = 0x00FFFFFF;
    palette[9] = 0x00000000;
    const unsigned char in[] = {7, 7, 0xEE, 9, 9, 0xEE, 9, 7, 0xEE};
    std::vector<short> out(6, 0);
    CColorConverter::convert8BitTo16Bit(in, out.data(), 2, 3, palette, 1, true);
    const std::vector<u16> expected = {0x8000, 0xFFFF, 0x8000, 0x8000, 0xFFFF, 0xFFFF};
    EXPECT_EQ(toWords(out), expected);
}

TEST(ColorConverterRows, SixteenBitPaddingIsRoundedToWholePixels)
{
    // Padding of 3 bytes skips one pixel (2 bytes) only.
    const short in[] = {1, 2, 99, 3, 4};
    std::vector<short> out(4, 0);
    CColorConverter::convert16BitTo16Bit(in, out.data(), 2, 2, 3, false);
    EXPECT_EQ(out, (std::vector<short>{1, 2, 3, 4}));

    std::vector<short> untouched(4, 5);
    CColorConverter::convert16BitTo16Bit(in, untouched.data(), 2, 0, 0, false);
    EXPECT_EQ(untouched, (std::vector<short>{5, 5, 5, 5}));
}

TEST(ColorConverterRows, TwentyFourBitCopiesOrSwapsRedAndBlue)
{
    const unsigned char in[] = {1, 2, 3, 4, 5, 6, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE};
    std::vector<unsigned char> plain(12, 0), swapped(12, 0);
    CColorConverter::convert24BitTo24Bit(in, plain.data(), 2, 2, 1, true, false);
    EXPECT_EQ(plain, (std::vector<unsigned char>{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));
    CColorConverter::convert24BitTo24Bit(in, swapped.data(), 2, 2, 1, false, true);
    EXPECT_EQ(swapped, (std::vector<unsigned char>{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
}

TEST(ColorConverterRows, ThirtyTwoBitFileRowsAreAlreadyImageWords)
{
    // A file pixel stored blue, green, red, alpha is the A8R8G8B8 word itself:
    // the bytes 0x44, 0x33, 0x22, 0x11 read as red 0x22, alpha 0x11.
    const unsigned char bytes[] = {0x44, 0x33, 0x22, 0x11, 0xEE, 0xEE, 0xEE, 0xEE,
                                   0x01, 0x02, 0x03, 0x04, 0xEE, 0xEE, 0xEE, 0xEE};
    int in[4];
    std::memcpy(in, bytes, sizeof(in));
    int out[2] = {};
    CColorConverter::convert32BitTo32Bit(in, out, 1, 2, 1, true);
    EXPECT_EQ(static_cast<u32>(out[0]), 0x04030201u);
    EXPECT_EQ(static_cast<u32>(out[1]), 0x11223344u);
    EXPECT_EQ((static_cast<u32>(out[1]) >> 16) & 0xFF, 0x22u);
}

TEST(ColorConverterRows, NullArgumentsConvertNothing)
{
    const unsigned char in[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    const int palette[16] = {};
    std::vector<short> out(4, 5);
    CColorConverter::convert1BitTo16Bit(nullptr, out.data(), 2, 2);
    CColorConverter::convert1BitTo16Bit(in, nullptr, 2, 2);
    CColorConverter::convert4BitTo16Bit(in, out.data(), 2, 2, nullptr);
    CColorConverter::convert8BitTo16Bit(in, out.data(), 2, 2, nullptr);
    CColorConverter::convert8BitTo16Bit(nullptr, out.data(), 2, 2, palette);
    CColorConverter::convert16BitTo16Bit(nullptr, out.data(), 2, 2);
    CColorConverter::convert24BitTo24Bit(nullptr, reinterpret_cast<unsigned char*>(out.data()), 1, 1);
    CColorConverter::convert32BitTo32Bit(nullptr, reinterpret_cast<int*>(out.data()), 1, 1);
    EXPECT_EQ(out, (std::vector<short>{5, 5, 5, 5}));
}

TEST(ColorConverterRows, SixteenBitToA8R8G8B8Resize)
{
    // 2 x 2 source scaled to 4 x 2: each source pixel is repeated across.
    const short in[] = {static_cast<short>(0xFFFF), 0x7C00, 0x03E0, static_cast<short>(0x801F)};
    int out[8] = {};
    CColorConverter::convert16bitToA8R8G8B8andResize(in, out, 4, 2, 2, 2);
    const u32 expected[8] = {0x80F8F8F8, 0x80F8F8F8, 0x00F80000, 0x00F80000,
                             0x0000F800, 0x0000F800, 0x800000F8, 0x800000F8};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(static_cast<u32>(out[i]), expected[i]) << "pixel " << i;

    int untouched[1] = {7};
    CColorConverter::convert16bitToA8R8G8B8andResize(in, untouched, 0, 1, 2, 2);
    EXPECT_EQ(untouched[0], 7);
}

// ---- run converters: the byte role of every converter ----

struct RunCase
{
    const char* name;
    void (*fn)(const void*, int, void*);
    std::vector<u8> in;  // one pixel, in memory order
    std::vector<u8> out; // expected, in memory order
};

TEST(ColorConverterRuns, EachConverterPlacesEveryChannel)
{
    // Pixels (memory order, little-endian words):
    //   A1R5G5B5 0xFE23: alpha 1, red 0x1F, green 0x11, blue 0x03
    //   A8R8G8B8 0x80F08810: alpha 0x80, red 0xF0, green 0x88, blue 0x10
    //   R5G6B5 0xF442: red 0x1E, green 0x22, blue 0x02
    //   R8G8B8 bytes 0x10, 0x20, 0x30: red 0x10, green 0x20, blue 0x30
    const std::vector<u8> a1 = {0x23, 0xFE};
    const std::vector<u8> a8 = {0x10, 0x88, 0xF0, 0x80};
    const std::vector<u8> r565 = {0x42, 0xF4};
    const std::vector<u8> rgb = {0x10, 0x20, 0x30};
    const RunCase cases[] = {
        {"A1R5G5B5toR8G8B8", CColorConverter::convert_A1R5G5B5toR8G8B8, a1, {0xF8, 0x88, 0x18}},
        {"A1R5G5B5toB8G8R8", CColorConverter::convert_A1R5G5B5toB8G8R8, a1, {0x18, 0x88, 0xF8}},
        {"A1R5G5B5toA8R8G8B8", CColorConverter::convert_A1R5G5B5toA8R8G8B8, a1, {0x18, 0x8C, 0xFF, 0xFF}},
        {"A1R5G5B5toR5G6B5", CColorConverter::convert_A1R5G5B5toR5G6B5, a1, {0x43, 0xFC}},
        {"A1R5G5B5toA1R5G5B5", CColorConverter::convert_A1R5G5B5toA1R5G5B5, a1, a1},
        {"A8R8G8B8toR8G8B8", CColorConverter::convert_A8R8G8B8toR8G8B8, a8, {0xF0, 0x88, 0x10}},
        {"A8R8G8B8toB8G8R8", CColorConverter::convert_A8R8G8B8toB8G8R8, a8, {0x10, 0x88, 0xF0}},
        {"A8R8G8B8toA1R5G5B5", CColorConverter::convert_A8R8G8B8toA1R5G5B5, a8, {0x22, 0xFA}},
        {"A8R8G8B8toR5G6B5", CColorConverter::convert_A8R8G8B8toR5G6B5, a8, {0x42, 0xF4}},
        {"A8R8G8B8toR3G3B2", CColorConverter::convert_A8R8G8B8toR3G3B2, a8, {0xF0}},
        {"A8R8G8B8toA8R8G8B8", CColorConverter::convert_A8R8G8B8toA8R8G8B8, a8, a8},
        {"R8G8B8toA8R8G8B8", CColorConverter::convert_R8G8B8toA8R8G8B8, rgb, {0x30, 0x20, 0x10, 0xFF}},
        {"R8G8B8toA1R5G5B5", CColorConverter::convert_R8G8B8toA1R5G5B5, rgb, {0x86, 0x88}},
        {"R8G8B8toR5G6B5", CColorConverter::convert_R8G8B8toR5G6B5, rgb, {0x06, 0x11}},
        {"R8G8B8toR8G8B8", CColorConverter::convert_R8G8B8toR8G8B8, rgb, rgb},
        {"R5G6B5toR8G8B8", CColorConverter::convert_R5G6B5toR8G8B8, r565, {0xF0, 0x88, 0x10}},
        {"R5G6B5toB8G8R8", CColorConverter::convert_R5G6B5toB8G8R8, r565, {0x10, 0x88, 0xF0}},
        {"R5G6B5toA8R8G8B8", CColorConverter::convert_R5G6B5toA8R8G8B8, r565, {0x10, 0x88, 0xF0, 0xFF}},
        {"R5G6B5toA1R5G5B5", CColorConverter::convert_R5G6B5toA1R5G5B5, r565, {0x22, 0xFA}},
        {"R5G6B5toR5G6B5", CColorConverter::convert_R5G6B5toR5G6B5, r565, r565},
    };
    for (const RunCase& c : cases)
    {
        // Two copies of the pixel, the second at an odd address, so that runs
        // and unaligned pixels are both covered; a guard byte after the run.
        const size_t inSize = c.in.size(), outSize = c.out.size();
        std::vector<u8> src(1 + 2 * inSize);
        std::memcpy(&src[1], c.in.data(), inSize);
        std::memcpy(&src[1 + inSize], c.in.data(), inSize);
        std::vector<u8> dst(1 + 2 * outSize + 1, 0xEE);
        c.fn(&src[1], 2, &dst[1]);
        EXPECT_EQ(std::vector<u8>(dst.begin() + 1, dst.begin() + 1 + outSize), c.out) << c.name;
        EXPECT_EQ(std::vector<u8>(dst.begin() + 1 + outSize, dst.end() - 1), c.out) << c.name;
        EXPECT_EQ(dst.front(), 0xEE) << c.name;
        EXPECT_EQ(dst.back(), 0xEE) << c.name;

        std::vector<u8> none(outSize, 0xEE);
        c.fn(c.in.data(), 0, none.data());
        c.fn(c.in.data(), -1, none.data());
        EXPECT_EQ(none, std::vector<u8>(outSize, 0xEE)) << c.name;
    }
}

// ---- the colour decision: every format pair keeps every channel ----

namespace
{

struct Rgba
{
    int r, g, b, a;
};

// Writes a colour in a format's documented layout (video/README.md).
std::vector<u8> encode(ECOLOR_FORMAT f, Rgba c)
{
    std::vector<u8> p;
    switch (f)
    {
    case ECF_A1R5G5B5:
    {
        const u16 w = static_cast<u16>(((c.a >= 128) << 15) | ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
        p.resize(2);
        std::memcpy(p.data(), &w, 2);
        break;
    }
    case ECF_R5G6B5:
    {
        const u16 w = static_cast<u16>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
        p.resize(2);
        std::memcpy(p.data(), &w, 2);
        break;
    }
    case ECF_R8G8B8:
        p = {static_cast<u8>(c.r), static_cast<u8>(c.g), static_cast<u8>(c.b)};
        break;
    default:
    {
        const u32 w = (u32(c.a) << 24) | (u32(c.r) << 16) | (u32(c.g) << 8) | u32(c.b);
        p.resize(4);
        std::memcpy(p.data(), &w, 4);
        break;
    }
    }
    return p;
}

// Reads a colour from a format's documented layout; formats without alpha
// read as opaque.
Rgba decode(ECOLOR_FORMAT f, const u8* p)
{
    switch (f)
    {
    case ECF_A1R5G5B5:
    {
        u16 w;
        std::memcpy(&w, p, 2);
        return {((w >> 10) & 0x1F) << 3, ((w >> 5) & 0x1F) << 3, (w & 0x1F) << 3, (w & 0x8000) ? 255 : 0};
    }
    case ECF_R5G6B5:
    {
        u16 w;
        std::memcpy(&w, p, 2);
        return {(w >> 11) << 3, ((w >> 5) & 0x3F) << 2, (w & 0x1F) << 3, 255};
    }
    case ECF_R8G8B8:
        return {p[0], p[1], p[2], 255};
    default:
    {
        u32 w;
        std::memcpy(&w, p, 4);
        return {int((w >> 16) & 0xFF), int((w >> 8) & 0xFF), int(w & 0xFF), int(w >> 24)};
    }
    }
}

bool hasAlpha(ECOLOR_FORMAT f) { return f == ECF_A1R5G5B5 || f == ECF_A8R8G8B8; }

} // namespace

TEST(ColorConverterRuns, EveryFormatPairKeepsRedGreenBlueAndAlphaInPlace)
{
    const ECOLOR_FORMAT formats[] = {ECF_A1R5G5B5, ECF_R5G6B5, ECF_R8G8B8, ECF_A8R8G8B8};
    // Three clearly different channel values, so that any exchange of
    // channels shows, and alphas on both sides of the one-bit threshold.
    const Rgba colours[] = {{0xF0, 0x80, 0x10, 0xFF}, {0x20, 0xC8, 0x68, 0x00}};
    for (const Rgba& colour : colours)
        for (ECOLOR_FORMAT from : formats)
            for (ECOLOR_FORMAT to : formats)
            {
                const std::vector<u8> src = encode(from, colour);
                u8 dst[4] = {};
                CColorConverter::convert_viaFormat(src.data(), from, 1, dst, to);
                const Rgba got = decode(to, dst);
                const Rgba want = decode(from, src.data());
                SCOPED_TRACE(testing::Message() << "from " << from << " to " << to);
                // Narrower channels may lose or gain their low bits only.
                EXPECT_LE(std::abs(got.r - want.r), 7);
                EXPECT_LE(std::abs(got.g - want.g), 7);
                EXPECT_LE(std::abs(got.b - want.b), 7);
                if (hasAlpha(to))
                {
                    EXPECT_EQ(got.a, hasAlpha(from) ? want.a : 255);
                }
            }
}

TEST(ColorConverterRuns, ViaFormatIgnoresOtherFormats)
{
    const u8 src[4] = {1, 2, 3, 4};
    u8 dst[4] = {9, 9, 9, 9};
    CColorConverter::convert_viaFormat(src, ECF_A8, 1, dst, ECF_A8R8G8B8);
    CColorConverter::convert_viaFormat(src, ECF_A8R8G8B8, 1, dst, ECF_A8);
    CColorConverter::convert_viaFormat(src, ECF_BLOCK8, 1, dst, ECF_R8G8B8);
    EXPECT_EQ(std::vector<u8>(dst, dst + 4), (std::vector<u8>{9, 9, 9, 9}));
}

/*
 * Checks how the null driver rewrites a texture's pixels in place, once for keying a colour out
 * and once for turning heights into normals. Tests fill a LockableTexture through its raw pixel
 * pointer, call the driver, then read the same memory back and look at the texture's lock, unlock
 * and mip counters. Failure cases read the captured log instead. Because effects overwrite their
 * input, a second call on the same texture sees the first call's output unless the pixels are set
 * again.
 */
#include "DriverTestSupport.h"

#include "support/CapturingLogger.h"
#include "video/CNullDriver.h"

using namespace drivertest;
using namespace duz;
using namespace duz::video;

namespace
{
// GoogleTest builds a new fixture object for each test, so no driver state carries over from one
// test to the next.
class TextureEffects : public DriverFixture
{
protected:
    CNullDriver driver{nullptr, core::dimension2d<s32>(480, 320)};
};

// Packs alpha into bit 15, red into 10 to 14, green into 5 to 9 and blue into 0 to 4. Nothing is
// masked, so alpha must be 0 or 1 and the colours 0 to 31; a green of 32 would set red's lowest
// bit. For example, (1, 31, 0, 30) gives 0xFC1E.
u16 a1r5g5b5(u32 a, u32 r, u32 g, u32 b)
{
    return (u16)((a << 15) | (r << 10) | (g << 5) | b);
}
} // namespace

TEST_F(TextureEffects, ColourKeyOn32BitTexture)
{
    // 3 pixels wide with a pitch of 4: the padding pixel is processed too.
    LockableTexture t("t", ECF_A8R8G8B8, 3, 2, 4);
    u32* p = t.p32();
    const u32 magenta = 0x00FF00FF; // any alpha counts as magenta
    p[0] = 0xFFFF00FF;
    p[1] = 0x12345678;
    p[2] = magenta;
    p[3] = 0x80FF00FF; // padding
    p[4] = 0x00000000;
    p[5] = 0x7FFF00FE;
    p[6] = 0xFFFF00FF;
    p[7] = 0x01020304;

    driver.makeColorKeyTexture(&t, SColor(255, 255, 0, 255));
    // Matches become 0 whatever their alpha was. Other pixels keep their colour but turn opaque,
    // so 0x12345678 becomes 0xFF345678, and 0x7FFF00FE, one blue step from the key, survives.
    const u32 expected[8] = {0, 0xFF345678, 0, 0, 0xFF000000, 0xFFFF00FE, 0, 0xFF020304};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], p[i]) << i;
    EXPECT_EQ(1, t.Locks);
    EXPECT_EQ(1, t.Unlocks);
    EXPECT_EQ(0, t.MipRegenerations);
}

TEST_F(TextureEffects, ColourKeyFromAPixelOn16BitTexture)
{
    LockableTexture t("t", ECF_A1R5G5B5, 2, 2);
    u16* p = t.p16();
    p[0] = a1r5g5b5(0, 31, 0, 31);
    p[1] = a1r5g5b5(1, 31, 0, 31);
    p[2] = a1r5g5b5(0, 1, 2, 3);
    p[3] = a1r5g5b5(1, 31, 0, 30);

    // The key is read from p[0], whose alpha is 0, yet p[1] with alpha 1 must match as well.
    driver.makeColorKeyTexture(&t, core::position2d<s32>(0, 0));
    EXPECT_EQ(0, p[0]);
    EXPECT_EQ(0, p[1]);
    EXPECT_EQ(a1r5g5b5(1, 1, 2, 3), p[2]);
    EXPECT_EQ(a1r5g5b5(1, 31, 0, 30), p[3]);

    // The key pixel is found by row and column.
    p[0] = a1r5g5b5(0, 5, 5, 5);
    p[1] = a1r5g5b5(1, 5, 5, 6);
    p[2] = a1r5g5b5(0, 5, 5, 6);
    p[3] = a1r5g5b5(0, 5, 5, 5);
    // With rows of 2, (0, 1) is index 1 * 2 + 0 = 2, so the key is (5, 5, 6).
    driver.makeColorKeyTexture(&t, core::position2d<s32>(0, 1));
    EXPECT_EQ(a1r5g5b5(1, 5, 5, 5), p[0]);
    EXPECT_EQ(0, p[1]);
    EXPECT_EQ(0, p[2]);
}

TEST_F(TextureEffects, ColourKeyWith16BitColour)
{
    LockableTexture t("t", ECF_A1R5G5B5, 2, 1);
    u16* p = t.p16();
    p[0] = a1r5g5b5(0, 31, 0, 0);
    p[1] = a1r5g5b5(0, 0, 31, 0);
    // The key has 8 bits per channel and the pixels have 5, so red 255 has to match a stored 31.
    driver.makeColorKeyTexture(&t, SColor(255, 255, 0, 0));
    EXPECT_EQ(0, p[0]);
    EXPECT_EQ(a1r5g5b5(1, 0, 31, 0), p[1]);
}

TEST_F(TextureEffects, TheKeyPixelIsFoundByRowPitchWhenTheLockIsWiderThanTheImage)
{
    // 3 pixels wide, rows of 4 (and of 5 for 16 bits): the pixel at (x, y)
    // lies y rows of the pitch in, not y image widths, which would land on
    // the padding or the row before.
    struct Case
    {
        ECOLOR_FORMAT format;
        u32 pitchPixels;
        s32 x, y;
    } cases[] = {{ECF_A8R8G8B8, 4, 0, 1}, {ECF_A8R8G8B8, 4, 2, 1}, {ECF_A1R5G5B5, 5, 0, 1}, {ECF_A1R5G5B5, 5, 1, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.format << " at " << c.x << ", " << c.y);
        LockableTexture t("t", c.format, 3, 3, c.pitchPixels);
        const u32 count = c.pitchPixels * 3;
        // For (2, 1) with a pitch of 4 this is 6, while counting by image width would give 5, a
        // pixel of another colour.
        const u32 keyIndex = (u32)c.y * c.pitchPixels + (u32)c.x;
        // Every pixel its own opaque colour; the key colour only at (x, y)
        // and at the last pixel.
        for (u32 i = 0; i < count; ++i)
        {
            // The other values run from 1 to at most 15, so they can't collide with 0x7FFF. The
            // last index lies in the padding, which shows that keying covers it.
            const u32 colour = (i == keyIndex || i == count - 1) ? 0x7FFFu : i + 1;
            if (c.format == ECF_A8R8G8B8)
                t.p32()[i] = 0xFF000000u | colour;
            else
                t.p16()[i] = (u16)(0x8000u | colour);
        }
        driver.makeColorKeyTexture(&t, core::position2d<s32>(c.x, c.y));
        for (u32 i = 0; i < count; ++i)
        {
            const bool keyed = i == keyIndex || i == count - 1;
            const u32 got = c.format == ECF_A8R8G8B8 ? t.p32()[i] : t.p16()[i];
            // Comparing two truth values catches both a key pixel left in place and another pixel
            // wrongly cleared.
            EXPECT_EQ(got == 0, keyed) << "pixel " << i;
        }
    }
}

TEST_F(TextureEffects, AKeyPixelOutsideTheTextureKeysNothing)
{
    testsupport::CapturingLogger log;
    LockableTexture t("t", ECF_A8R8G8B8, 2, 2);
    t.p32()[0] = 0x11223344;
    driver.makeColorKeyTexture(&t, core::position2d<s32>(0, 2));
    driver.makeColorKeyTexture(&t, core::position2d<s32>(-1, 0));
    // Even a pixel that doesn't match would have had its alpha 0x11 raised to 0xFF, so the
    // unchanged value shows that no keying ran.
    EXPECT_EQ(0x11223344u, t.p32()[0]);
    EXPECT_EQ(t.Locks, t.Unlocks);
    EXPECT_EQ(2u, log.lines().size());

    // Past the width, even where the lock's rows have room, is outside the
    // image too.
    LockableTexture wide("t", ECF_A8R8G8B8, 2, 2, 4);
    wide.p32()[0] = 0x11223344;
    driver.makeColorKeyTexture(&wide, core::position2d<s32>(2, 0));
    EXPECT_EQ(0x11223344u, wide.p32()[0]);
    EXPECT_EQ(3u, log.lines().size());
}

TEST_F(TextureEffects, UnsupportedFormatsAndFailedLocksAreReported)
{
    testsupport::CapturingLogger log;
    LockableTexture rgb("t", ECF_R5G6B5, 2, 2);
    driver.makeColorKeyTexture(&rgb, SColor(0u));
    driver.makeColorKeyTexture(&rgb, core::position2d<s32>(0, 0));
    driver.makeNormalMapTexture(&rgb, 1.0f);
    // The format is rejected before any lock is taken.
    EXPECT_EQ(0, rgb.Locks);
    EXPECT_EQ(2u, log.count("Error: Unsupported texture color format for making color key channel."));
    EXPECT_TRUE(log.contains("Error: Unsupported texture color format for making normal map.", ELL_ERROR));

    LockableTexture locked("t", ECF_A8R8G8B8, 2, 2);
    locked.Lockable = false;
    driver.makeColorKeyTexture(&locked, SColor(0u));
    driver.makeNormalMapTexture(&locked, 1.0f);
    EXPECT_TRUE(log.contains("Could not lock texture for making color key channel.", ELL_ERROR));
    EXPECT_TRUE(log.contains("Could not lock texture for making normal map.", ELL_ERROR));
    EXPECT_EQ(0, locked.MipRegenerations);

    // Nothing is asserted afterwards; the calls just have to return.
    driver.makeColorKeyTexture(nullptr, SColor(0u));
    driver.makeNormalMapTexture(nullptr, 1.0f);
}

TEST_F(TextureEffects, FlatHeightMapGivesTheSameNormalEverywhere)
{
    LockableTexture t32("t", ECF_A8R8G8B8, 4, 3);
    for (int i = 0; i < 12; ++i)
        t32.p32()[i] = 0x00808080; // height (red) 128
    driver.makeNormalMapTexture(&t32, 4.0f);
    // Level ground stores 127 in red and green and 0 in blue, and the height 128 moves from red to
    // alpha as 0x80.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(0x807F7F00u, t32.p32()[i]) << i; // heights kept in alpha
    EXPECT_EQ(1, t32.MipRegenerations);
    EXPECT_EQ(1, t32.Unlocks);

    LockableTexture t16("t", ECF_A1R5G5B5, 3, 3);
    for (int i = 0; i < 9; ++i)
        t16.p16()[i] = a1r5g5b5(0, 10, 20, 30);
    driver.makeNormalMapTexture(&t16, 1.0f);
    // The components are cut to 5 bits, 127 >> 3 = 15, and the single alpha bit is set since it
    // can't hold a height.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(a1r5g5b5(1, 127 >> 3, 127 >> 3, 0), t16.p16()[i]) << i;
}

TEST_F(TextureEffects, HeightRisingDownTheRowsTiltsTheNormalByFormat)
{
    // Constant along x, rising with y: away from the wrapped first and last
    // rows, the Z component (stored in green) is negative for 32-bit and
    // positive for 16-bit textures, and X (red) is 0.
    const s32 w = 4, h = 5;
    LockableTexture t32("t", ECF_A8R8G8B8, w, h);
    LockableTexture t16("t", ECF_A1R5G5B5, w, h);
    for (s32 y = 0; y < h; ++y)
        for (s32 x = 0; x < w; ++x)
        {
            // Heights go from 0 to 160 here and from 0 to 20 below, within 8 and 5 bits, so no row
            // overflows and reverses the slope.
            t32.p32()[y * w + x] = (u32)(y * 40) << 16;
            const u32 c = (u32)(y * 5);
            t16.p16()[y * w + x] = a1r5g5b5(0, c, c, c);
        }

    driver.makeNormalMapTexture(&t32, 8.0f);
    driver.makeNormalMapTexture(&t16, 8.0f);

    for (s32 y = 1; y < h - 1; ++y)
        for (s32 x = 0; x < w; ++x)
        {
            const u32 p = t32.p32()[y * w + x];
            EXPECT_EQ(127u, (p >> 16) & 0xFF) << x << "," << y;
            // Only the side of the midpoint 127 is checked, so the exact steepness for this
            // amplitude isn't pinned.
            EXPECT_LT((p >> 8) & 0xFF, 127u) << x << "," << y;
            EXPECT_EQ((u32)(y * 40), p >> 24);

            const u16 q = t16.p16()[y * w + x];
            EXPECT_EQ(127u >> 3, (u32)((q >> 10) & 0x1F)) << x << "," << y;
            EXPECT_GT((u32)((q >> 5) & 0x1F), 127u >> 3) << x << "," << y;
            EXPECT_TRUE(q & 0x8000);
        }
}

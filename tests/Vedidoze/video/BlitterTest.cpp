#include "video/CBlit.h"
#include "video/CImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace duz;
using namespace duz::video;
using core::dimension2d;
using core::position2d;
using core::rect;

namespace
{

// Images whose pixels are words set and read directly, so that the blitter's
// arithmetic is seen without the pixel accessors' conversions.
struct Img16
{
    explicit Img16(s32 w, s32 h) : img(ECF_A1R5G5B5, dimension2d<s32>(w, h)) {}
    u16 at(u32 x, u32 y)
    {
        u16 v;
        std::memcpy(&v, static_cast<u8*>(img.lock()) + y * img.getPitch() + 2 * x, 2);
        return v;
    }
    void set(u32 x, u32 y, u16 v) { std::memcpy(static_cast<u8*>(img.lock()) + y * img.getPitch() + 2 * x, &v, 2); }
    void setAll(u16 v)
    {
        for (s32 y = 0; y < img.getDimension().Height; ++y)
            for (s32 x = 0; x < img.getDimension().Width; ++x)
                set(x, y, v);
    }
    CImage img;
};

struct Img32
{
    explicit Img32(s32 w, s32 h) : img(ECF_A8R8G8B8, dimension2d<s32>(w, h)) {}
    u32 at(u32 x, u32 y)
    {
        u32 v;
        std::memcpy(&v, static_cast<u8*>(img.lock()) + y * img.getPitch() + 4 * x, 4);
        return v;
    }
    void set(u32 x, u32 y, u32 v) { std::memcpy(static_cast<u8*>(img.lock()) + y * img.getPitch() + 4 * x, &v, 4); }
    void setAll(u32 v)
    {
        for (s32 y = 0; y < img.getDimension().Height; ++y)
            for (s32 x = 0; x < img.getDimension().Width; ++x)
                set(x, y, v);
    }
    // Pixel (x, y) holds x << 8 | y, with full alpha.
    void setCoordinates()
    {
        for (s32 y = 0; y < img.getDimension().Height; ++y)
            for (s32 x = 0; x < img.getDimension().Width; ++x)
                set(x, y, 0xFF000000u | (x << 8) | y);
    }
    CImage img;
};

} // namespace

TEST(Blitter, CopyLeftOfAndAboveTheDestinationShiftsTheSource)
{
    Img32 source(4, 4), dest(3, 3);
    source.setCoordinates();
    const position2d<s32> pos(-1, -2);
    EXPECT_EQ(Blit(BLITTER_TEXTURE, &dest.img, nullptr, &pos, &source.img, nullptr, 0), 1);
    // Destination (0, 0) receives source (1, 2); the rest of the source
    // that fits lands beside it.
    EXPECT_EQ(dest.at(0, 0), 0xFF000102u);
    EXPECT_EQ(dest.at(2, 1), 0xFF000303u);
    EXPECT_EQ(dest.at(0, 2), 0u); // source row 4 does not exist

    const position2d<s32> far(5, 0);
    EXPECT_EQ(Blit(BLITTER_TEXTURE, &dest.img, nullptr, &far, &source.img, nullptr, 0), 0);
}

TEST(Blitter, CallerRectanglesAreCutToTheImages)
{
    Img32 source(2, 2), dest(4, 4);
    source.setCoordinates();
    // A source rectangle reaching past the source on every side: only the
    // source's own pixels are read (ASan would see anything else), placed
    // where they belong relative to the rectangle.
    const rect<s32> sourceRect(-1, -1, 5, 5);
    const position2d<s32> pos(0, 0);
    EXPECT_EQ(Blit(BLITTER_TEXTURE, &dest.img, nullptr, &pos, &source.img, &sourceRect, 0), 1);
    EXPECT_EQ(dest.at(0, 0), 0u);
    EXPECT_EQ(dest.at(1, 1), 0xFF000000u);
    EXPECT_EQ(dest.at(2, 2), 0xFF000101u);
    EXPECT_EQ(dest.at(3, 3), 0u);

    // A destination clip larger than the destination writes nothing outside.
    Img32 small(2, 2);
    const rect<s32> hugeClip(-100, -100, 100, 100);
    const rect<s32> fill(-50, -50, 50, 50);
    EXPECT_EQ(Blit(BLITTER_COLOR, &small.img, &hugeClip, &fill.UpperLeftCorner, nullptr, &fill, 0xFF123456), 1);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(small.at(i % 2, i / 2), 0xFF123456u);

    // Rectangles outside the source give no blit at all.
    const rect<s32> outside(5, 5, 9, 9);
    EXPECT_EQ(Blit(BLITTER_TEXTURE, &dest.img, nullptr, &pos, &source.img, &outside, 0), 0);
}

TEST(Blitter, ColourBlendAtFullAlphaGivesTheColourWithAlphaCleared)
{
    Img32 d32(2, 1);
    d32.setAll(0xFF102030);
    EXPECT_EQ(Blit(BLITTER_COLOR_ALPHA, &d32.img, nullptr, nullptr, nullptr, nullptr, 0xFFC08040), 0);
    const rect<s32> all(0, 0, 2, 1);
    EXPECT_EQ(Blit(BLITTER_COLOR_ALPHA, &d32.img, nullptr, nullptr, nullptr, &all, 0xFFC08040), 1);
    EXPECT_EQ(d32.at(1, 0), 0x00C08040u);
    // Half alpha (weight 129): each channel moves 129/256 of the way.
    d32.setAll(0xFF102030);
    EXPECT_EQ(Blit(BLITTER_COLOR_ALPHA, &d32.img, nullptr, nullptr, nullptr, &all, 0x80C08040), 1);
    EXPECT_EQ(d32.at(0, 0), 0x00685038u);

    Img16 d16(3, 1);
    d16.setAll(0x801F);
    const rect<s32> row(0, 0, 3, 1);
    EXPECT_EQ(Blit(BLITTER_COLOR_ALPHA, &d16.img, nullptr, nullptr, nullptr, &row, 0xFFFF0000), 1);
    EXPECT_EQ(d16.at(2, 0), 0x7C00);
    d16.setAll(0x801F);
    Blit(BLITTER_COLOR_ALPHA, &d16.img, nullptr, nullptr, nullptr, &row, 0x80FF0000);
    EXPECT_EQ(d16.at(0, 0), 0x3C0F);
}

TEST(Blitter, TextureBlendByAlpha32)
{
    Img32 source(3, 1), dest(3, 1);
    source.set(0, 0, 0x80FF0000); // half-transparent red
    source.set(1, 0, 0x00FF0000); // transparent: the destination stays as it is
    source.set(2, 0, 0xFF00FF00); // opaque: replaces, alpha included
    dest.setAll(0xFF0000FF);
    EXPECT_EQ(Blit(BLITTER_TEXTURE_BLEND, &dest.img, nullptr, nullptr, &source.img, nullptr, 0), 1);
    EXPECT_EQ(dest.at(0, 0), 0x0080007Eu); // 129/256 of red over blue, alpha 0
    EXPECT_EQ(dest.at(1, 0), 0xFF0000FFu);
    EXPECT_EQ(dest.at(2, 0), 0xFF00FF00u);
}

TEST(Blitter, TextureBlendWithColour32)
{
    Img32 source(2, 1), dest(2, 1);
    source.set(0, 0, 0xFFFF8040);
    source.set(1, 0, 0x00FFFFFF);
    dest.setAll(0xFF000000);
    // The source times the colour (each channel * c >> 8): alpha 0xFF * 0x80
    // gives 0x7F, so the product is blended at weight 127.
    Blit(BLITTER_TEXTURE_BLEND_COLOR, &dest.img, nullptr, nullptr, &source.img, nullptr, 0x80FFFFFF);
    EXPECT_EQ(dest.at(0, 0), 0x007E3F1Fu);
    EXPECT_EQ(dest.at(1, 0), 0xFF000000u);

    CImage tinted(ECF_A8R8G8B8, dimension2d<s32>(1, 1));
    CImage texture(ECF_A8R8G8B8, dimension2d<s32>(1, 1));
    texture.setPixel(0, 0, SColor(255, 200, 100, 50));
    texture.copyToWithAlpha(&tinted, position2d<s32>(0, 0), rect<s32>(0, 0, 1, 1), SColor(255, 255, 128, 0));
    // Product (254, 199, 50, 0) blended at weight 254 + 1; the blend leaves
    // alpha 0.
    EXPECT_EQ(tinted.getPixel(0, 0), SColor(0, 198, 49, 0));
}

TEST(Blitter, SixteenBitBlendUsesTheAlphaBit)
{
    // Width 3: one word of two pixels, then the odd last pixel alone.
    Img16 source(3, 2), dest(3, 2);
    source.set(0, 0, 0x0000); // transparent, colour 0: colour kept, alpha cleared
    source.set(1, 0, 0xFC00); // opaque red replaces
    source.set(2, 0, 0x0000);
    source.set(0, 1, 0x0010); // transparent with colour bits: ORed in
    source.set(1, 1, 0x801F);
    source.set(2, 1, 0x83E0);
    dest.setAll(0x83E0);
    EXPECT_EQ(Blit(BLITTER_TEXTURE_BLEND, &dest.img, nullptr, nullptr, &source.img, nullptr, 0), 1);
    EXPECT_EQ(dest.at(0, 0), 0x03E0);
    EXPECT_EQ(dest.at(1, 0), 0xFC00);
    EXPECT_EQ(dest.at(2, 0), 0x03E0);
    EXPECT_EQ(dest.at(0, 1), 0x03F0);
    EXPECT_EQ(dest.at(1, 1), 0x801F);
    EXPECT_EQ(dest.at(2, 1), 0x83E0);

    // Tinted: channels multiplied in five bits, alpha bit from both.
    Img16 s(1, 1), d(1, 1);
    s.set(0, 0, 0xFFFF);
    d.set(0, 0, 0x0000);
    Blit(BLITTER_TEXTURE_BLEND_COLOR, &d.img, nullptr, nullptr, &s.img, nullptr, 0xFF808080);
    EXPECT_EQ(d.at(0, 0), 0x8000 | (15 << 10) | (15 << 5) | 15);
}

TEST(Blitter, CopiesConvertBetweenFormats)
{
    CImage rgb(ECF_R8G8B8, dimension2d<s32>(1, 1));
    u8* p = static_cast<u8*>(rgb.lock());
    p[0] = 0xF8; // red
    p[1] = 0x40;
    p[2] = 0x08;
    Img16 d16(1, 1);
    Img32 d32(1, 1);
    EXPECT_EQ(Blit(BLITTER_TEXTURE, &d16.img, nullptr, nullptr, &rgb, nullptr, 0), 1);
    EXPECT_EQ(Blit(BLITTER_TEXTURE, &d32.img, nullptr, nullptr, &rgb, nullptr, 0), 1);
    EXPECT_EQ(d16.at(0, 0), 0x8000 | (0x1F << 10) | (0x08 << 5) | 0x01);
    EXPECT_EQ(d32.at(0, 0), 0xFFF84008u);

    // 32 to 16 premultiplies by the alpha: half alpha halves the colour and
    // keeps the alpha bit (premultiplied alpha 128).
    Img32 s32(2, 1);
    s32.set(0, 0, 0xFFF80000);
    s32.set(1, 0, 0x80F80000);
    Img16 out(2, 1);
    EXPECT_EQ(Blit(BLITTER_TEXTURE, &out.img, nullptr, nullptr, &s32.img, nullptr, 0), 1);
    EXPECT_EQ(out.at(0, 0), 0xFC00);
    EXPECT_EQ(out.at(1, 0), 0x8000 | (0x0F << 10));

    Img16 s16(1, 1);
    s16.set(0, 0, 0x7C00);
    Img32 wide(1, 1);
    EXPECT_EQ(Blit(BLITTER_TEXTURE, &wide.img, nullptr, nullptr, &s16.img, nullptr, 0), 1);
    EXPECT_EQ(wide.at(0, 0), 0x00FF0000u);
}

TEST(Blitter, UnsupportedCombinationsReturnZeroAndTouchNothing)
{
    CImage r5(ECF_R5G6B5, dimension2d<s32>(2, 2));
    CImage a8(ECF_A8, dimension2d<s32>(2, 2));
    Img32 argb(2, 2);
    Img16 a1(2, 2);
    argb.setAll(0x11223344);
    const rect<s32> all(0, 0, 2, 2);
    EXPECT_EQ(Blit(BLITTER_COLOR, &r5, nullptr, nullptr, nullptr, &all, 0xFFFFFFFF), 0);
    EXPECT_EQ(Blit(BLITTER_COLOR_ALPHA, &a8, nullptr, nullptr, nullptr, &all, 0xFFFFFFFF), 0);
    EXPECT_EQ(Blit(BLITTER_TEXTURE, &r5, nullptr, nullptr, &argb.img, nullptr, 0), 0);
    EXPECT_EQ(Blit(BLITTER_TEXTURE, &argb.img, nullptr, nullptr, &r5, nullptr, 0), 0);
    EXPECT_EQ(Blit(BLITTER_TEXTURE, &argb.img, nullptr, nullptr, nullptr, &all, 0), 0);
    EXPECT_EQ(Blit(BLITTER_TEXTURE_BLEND, &argb.img, nullptr, nullptr, &a1.img, nullptr, 0), 0);
    EXPECT_EQ(Blit(BLITTER_TEXTURE_BLEND_COLOR, &a1.img, nullptr, nullptr, &argb.img, nullptr, 0), 0);
    EXPECT_EQ(Blit(BLITTER_INVALID, &argb.img, nullptr, nullptr, nullptr, &all, 0), 0);
    EXPECT_EQ(Blit(BLITTER_COLOR, nullptr, nullptr, nullptr, nullptr, &all, 0), 0);
    for (u32 i = 0; i < 8; ++i)
    {
        EXPECT_EQ(static_cast<u8*>(r5.lock())[i], 0);
        EXPECT_EQ(static_cast<u8*>(a8.lock())[i % 4], 0);
    }
    EXPECT_EQ(argb.at(1, 1), 0x11223344u);
    // Same-format copies work for every format.
    CImage r5copy(ECF_R5G6B5, dimension2d<s32>(2, 2));
    r5.setPixel(1, 1, SColor(0xFFFFFFFF));
    EXPECT_EQ(Blit(BLITTER_TEXTURE, &r5copy, nullptr, nullptr, &r5, nullptr, 0), 1);
    EXPECT_EQ(r5copy.getPixel(1, 1), r5.getPixel(1, 1));
}

TEST(Blitter, NarrowFills)
{
    // Widths 1, 2 and 3 on a 16-bit image: words of two pixels, then the odd
    // one; nothing beyond the rectangle.
    for (s32 width = 1; width <= 3; ++width)
    {
        Img16 img(4, 2);
        img.setAll(0x1234);
        const rect<s32> r(0, 1, width, 2);
        EXPECT_EQ(Blit(BLITTER_COLOR, &img.img, nullptr, &r.UpperLeftCorner, nullptr, &r, 0xFFFF0000), 1);
        for (s32 x = 0; x < 4; ++x)
        {
            EXPECT_EQ(img.at(x, 1), x < width ? 0xFC00 : 0x1234) << width << " " << x;
            EXPECT_EQ(img.at(x, 0), 0x1234);
        }
    }
    Img32 img(3, 1);
    const rect<s32> r(1, 0, 2, 1);
    EXPECT_EQ(Blit(BLITTER_COLOR, &img.img, nullptr, &r.UpperLeftCorner, nullptr, &r, 0x80FFFFFF), 1);
    EXPECT_EQ(img.at(0, 0), 0u);
    EXPECT_EQ(img.at(1, 0), 0x80FFFFFFu);
    EXPECT_EQ(img.at(2, 0), 0u);
}

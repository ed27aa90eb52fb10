/*
 * Checks CImage from its raw storage up to its drawing and scaling, with small images whose
 * expected bytes can be worked out by hand. Pixels go in through setPixel or straight into the
 * locked buffer, and come back by the other way, so that a matching mistake in reading and writing
 * can't hide itself. The tests build on each other's ground: first masks, sizes and pixel forms,
 * then filling, construction and refusal of sizes, then scaling, lines and rectangles. The last
 * one carries a colour between formats by both copying paths. Each test makes its own images, so
 * their order doesn't matter.
 */
#include "video/CImage.h"

#include "core/DuzAlloc.h"
#include "support/CapturingLogger.h"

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

// Reads the stored word without getPixel's conversion. The offset is computed in bytes from the
// pitch, and memcpy avoids alignment and aliasing trouble. Nothing checks x and y, so they must
// lie inside an image of 16 bits per pixel.
u16 word16(CImage& img, u32 x, u32 y)
{
    u16 v;
    std::memcpy(&v, static_cast<u8*>(img.lock()) + y * img.getPitch() + x * 2, 2);
    return v;
}
// The same for four-byte pixels, hence x * 4; on a narrower format it would read across
// neighbouring pixels.
u32 word32(CImage& img, u32 x, u32 y)
{
    u32 v;
    std::memcpy(&v, static_cast<u8*>(img.lock()) + y * img.getPitch() + x * 4, 4);
    return v;
}
// Plants exact bits, bypassing setPixel's conversion; the coordinates must lie inside the image.
void setWord16(CImage& img, u32 x, u32 y, u16 v)
{
    std::memcpy(static_cast<u8*>(img.lock()) + y * img.getPitch() + x * 2, &v, 2);
}

} // namespace

TEST(CImage, FormatTable)
{
    struct Row
    {
        ECOLOR_FORMAT format;
        u32 bits, red, green, blue, alpha;
    };
    const Row rows[] = {{ECF_A1R5G5B5, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
                        {ECF_R5G6B5, 16, 0xF800, 0x07E0, 0x001F, 0},
                        {ECF_R8G8B8, 24, 0xFF0000, 0xFF00, 0xFF, 0},
                        {ECF_A8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                        {ECF_A8, 8, 0, 0, 0, 0xFF}};
    for (const Row& r : rows)
    {
        // An odd width shows that rows aren't padded: at 24 bits the pitch is 5 * 24 / 8 = 15
        // bytes and the whole image 45, at 16 bits 10 and 30.
        CImage img(r.format, dimension2d<s32>(5, 3));
        SCOPED_TRACE(r.format);
        EXPECT_EQ(img.getBitsPerPixel(), r.bits);
        EXPECT_EQ(img.getBytesPerPixel(), r.bits / 8);
        EXPECT_EQ(img.getPitch(), 5 * r.bits / 8);
        EXPECT_EQ(img.getImageDataSizeInBytes(), 3 * 5 * r.bits / 8);
        EXPECT_EQ(img.getImageDataSizeInPixels(), 15u);
        EXPECT_EQ(img.getRedMask(), r.red);
        EXPECT_EQ(img.getGreenMask(), r.green);
        EXPECT_EQ(img.getBlueMask(), r.blue);
        EXPECT_EQ(img.getAlphaMask(), r.alpha);
        EXPECT_EQ(CImage::getBitsPerPixelFromFormat(r.format), r.bits);
    }
    // A format without a per-pixel size answers 0, so callers that divide by the result have to
    // check it first.
    EXPECT_EQ(CImage::getBitsPerPixelFromFormat(ECF_BLOCK8), 0u);
    EXPECT_EQ(CImage::getBitsPerPixelFromFormat(ECF_UNKNOWN), 0u);
}

TEST(CImage, SixteenBitPixelForms)
{
    CImage a1(ECF_A1R5G5B5, dimension2d<s32>(2, 1));
    setWord16(a1, 0, 0, 0xFFFF);
    // All five red bits with the top bit clear: red widens to 255 while alpha reads 0.
    setWord16(a1, 1, 0, 0x7C00);
    EXPECT_EQ(a1.getPixel(0, 0), SColor(255, 255, 255, 255));
    // The five-bit fields widen by repeating their top bits.
    EXPECT_EQ(a1.getPixel(1, 0), SColor(0, 255, 0, 0));
    // Values picked to survive the trip: 0x84 >> 3 is 16, and 16 widens to (16 << 3) | (16 >> 2) =
    // 0x84. Alpha shrinks to one bit, so 128 sets it and reads back as 255.
    a1.setPixel(1, 0, SColor(128, 0x84, 0x42, 0x21));
    EXPECT_EQ(word16(a1, 1, 0), 0x8000 | (0x10 << 10) | (0x08 << 5) | 0x04);
    EXPECT_EQ(a1.getPixel(1, 0), SColor(255, 0x84, 0x42, 0x21));

    // R5G6B5 truncates: the low bits come back cleared, not replicated.
    CImage r5(ECF_R5G6B5, dimension2d<s32>(1, 1));
    // The alpha of 7 has nowhere to go in this format, which reads back as opaque.
    r5.setPixel(0, 0, SColor(7, 0xFF, 0xFF, 0xFF));
    EXPECT_EQ(word16(r5, 0, 0), 0xFFFF);
    EXPECT_EQ(r5.getPixel(0, 0), SColor(255, 0xF8, 0xFC, 0xF8));
    // Red and blue keep five bits and green six: 0x8F becomes 0x88, 0x47 becomes 0x44 and 0x17
    // becomes 0x10.
    r5.setPixel(0, 0, SColor(0, 0x8F, 0x47, 0x17));
    EXPECT_EQ(r5.getPixel(0, 0), SColor(255, 0x88, 0x44, 0x10));
}

TEST(CImage, ByteFormatsAndOutOfRangeAccess)
{
    CImage rgb(ECF_R8G8B8, dimension2d<s32>(2, 2));
    // With two pixels of three bytes a row, pixel (1, 1) starts at byte 6 + 3 = 9, and its bytes
    // lie in the order red, green, blue.
    rgb.setPixel(1, 1, SColor(9, 0x11, 0x22, 0x33));
    const u8* p = static_cast<u8*>(rgb.lock());
    EXPECT_EQ(p[9], 0x11);
    EXPECT_EQ(p[10], 0x22);
    EXPECT_EQ(p[11], 0x33);
    EXPECT_EQ(rgb.getPixel(1, 1), SColor(255, 0x11, 0x22, 0x33));

    CImage argb(ECF_A8R8G8B8, dimension2d<s32>(1, 1));
    argb.setPixel(0, 0, SColor(0x44, 0x11, 0x22, 0x33));
    EXPECT_EQ(word32(argb, 0, 0), 0x44112233u);
    EXPECT_EQ(argb.getPixel(0, 0), SColor(0x44, 0x11, 0x22, 0x33));

    CImage a8(ECF_A8, dimension2d<s32>(1, 1));
    // Just the alpha is stored, so the colour channels are lost and read back as 0.
    a8.setPixel(0, 0, SColor(0x7F, 0x11, 0x22, 0x33));
    EXPECT_EQ(*static_cast<u8*>(a8.lock()), 0x7F);
    EXPECT_EQ(a8.getPixel(0, 0), SColor(0x7F, 0, 0, 0));

    // Outside: reads are 0, writes go nowhere (ASan watches the buffer).
    argb.setPixel(1, 0, SColor(0xFFFFFFFF));
    argb.setPixel(0, 1, SColor(0xFFFFFFFF));
    // The largest u32 is what -1 becomes when passed as a coordinate; the range check must reject
    // it before any offset is computed, where it could wrap.
    argb.setPixel(0xFFFFFFFF, 0, SColor(0xFFFFFFFF));
    EXPECT_EQ(argb.getPixel(1, 0), SColor(0));
    EXPECT_EQ(argb.getPixel(0, 0xFFFFFFFF), SColor(0));
    EXPECT_EQ(word32(argb, 0, 0), 0x44112233u);
}

TEST(CImage, FillWritesWholeWordsOnly)
{
    // Three 16-bit pixels take 6 bytes, which hold one whole 32-bit word. The fill therefore
    // reaches two pixels, and the third keeps the value planted here.
    CImage odd(ECF_R5G6B5, dimension2d<s32>(3, 1));
    setWord16(odd, 2, 0, 0x1234);
    odd.fill(SColor(255, 255, 0, 0));
    EXPECT_EQ(word16(odd, 0, 0), 0xF800);
    EXPECT_EQ(word16(odd, 1, 0), 0xF800);
    EXPECT_EQ(word16(odd, 2, 0), 0x1234);

    // Eight bytes are two whole words, so no pixel is left over; 0x83E0 is the alpha bit plus full
    // green.
    CImage a1(ECF_A1R5G5B5, dimension2d<s32>(2, 2));
    a1.fill(SColor(255, 0, 255, 0));
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(word16(a1, i % 2, i / 2), 0x83E0);

    CImage argb(ECF_A8R8G8B8, dimension2d<s32>(3, 3));
    argb.fill(SColor(0x80, 1, 2, 3));
    EXPECT_EQ(word32(argb, 2, 2), 0x80010203u);

    // fill leaves 24-bit and 8-bit images as they are. The zeros below also rely on a new image
    // starting out cleared.
    CImage rgb(ECF_R8G8B8, dimension2d<s32>(4, 1));
    rgb.fill(SColor(0xFFFFFFFF));
    CImage a8(ECF_A8, dimension2d<s32>(4, 1));
    a8.fill(SColor(0xFFFFFFFF));
    for (u32 i = 0; i < 12; ++i)
        EXPECT_EQ(static_cast<u8*>(rgb.lock())[i], 0);
    EXPECT_EQ(a8.getPixel(3, 0), SColor(0));
}

TEST(CImage, ConvertingConstructorConvertsEveryPixel)
{
    // The six words cover the alpha bit set and clear, each channel alone and a middle grey:
    // 0x4210 has 16 in every channel, which widens to 0x84, with alpha 0.
    CImage source(ECF_A1R5G5B5, dimension2d<s32>(3, 2));
    const u16 pixels[6] = {0xFFFF, 0x7C00, 0x83E0, 0x001F, 0x8000, 0x4210};
    std::memcpy(source.lock(), pixels, sizeof(pixels));
    CImage copy(ECF_A8R8G8B8, &source);
    // Stops the test on a wrong size, since word32 below would otherwise read outside the buffer.
    ASSERT_EQ(copy.getDimension(), dimension2d<s32>(3, 2));
    const u32 expected[6] = {0xFFFFFFFF, 0x00FF0000, 0xFF00FF00, 0x000000FF, 0xFF000000, 0x00848484};
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(word32(copy, i % 3, i / 3), expected[i]) << i;

    // A pair the blitter has no routine for converts through the converter.
    CImage r5(ECF_R5G6B5, dimension2d<s32>(1, 1));
    // Red and blue are multiples of 8 and green of 4, so nothing is cut on storing and the widened
    // pixel must match exactly.
    r5.setPixel(0, 0, SColor(255, 0xF8, 0x80, 0x08));
    CImage widened(ECF_A8R8G8B8, &r5);
    EXPECT_EQ(widened.getPixel(0, 0), SColor(255, 0xF8, 0x80, 0x08));

    // The cast picks the constructor taking an image; a null source gives an empty image without a
    // buffer.
    CImage empty(ECF_A8R8G8B8, static_cast<IImage*>(nullptr));
    EXPECT_EQ(empty.getDimension(), dimension2d<s32>(0, 0));
    EXPECT_EQ(empty.lock(), nullptr);
}

TEST(CImage, PartConstructorCopiesTheRectangleAndClearsWhatLiesOutside)
{
    CImage source(ECF_A8R8G8B8, dimension2d<s32>(4, 4));
    for (u32 y = 0; y < 4; ++y)
        for (u32 x = 0; x < 4; ++x)
            source.setPixel(x, y, SColor(255, x, y, 7));
    // Each source pixel carries its own x in red and y in green, so the expected colours name the
    // place they came from: part (1, 1) is source (3, 2).
    CImage part(&source, position2d<s32>(2, 1), dimension2d<s32>(2, 2));
    EXPECT_EQ(part.getColorFormat(), ECF_A8R8G8B8);
    EXPECT_EQ(part.getPixel(0, 0), SColor(255, 2, 1, 7));
    EXPECT_EQ(part.getPixel(1, 1), SColor(255, 3, 2, 7));

    // Reaching beyond the source copies only what exists.
    CImage beyond(&source, position2d<s32>(-1, 3), dimension2d<s32>(3, 3));
    // Column 0 maps to source x = -1 and row 1 to source y = 4, both outside and so cleared, while
    // (1, 0) maps to source (0, 3).
    EXPECT_EQ(beyond.getPixel(0, 0), SColor(0));
    EXPECT_EQ(beyond.getPixel(1, 0), SColor(255, 0, 3, 7));
    EXPECT_EQ(beyond.getPixel(2, 0), SColor(255, 1, 3, 7));
    EXPECT_EQ(beyond.getPixel(1, 1), SColor(0));
}

TEST(CImage, ImageSizesAreCheckedIn64Bits)
{
    testsupport::CapturingLogger log;
    struct Case
    {
        ECOLOR_FORMAT format;
        s32 width, height;
    };
    // 70000 x 70000 x 4 bytes wraps to a small 32-bit number; the others are
    // negative or simply far too large.
    const Case refused[] = {{ECF_A8R8G8B8, 70000, 70000},
                            {ECF_R8G8B8, 0x7FFFFFFF, 2},
                            {ECF_A1R5G5B5, -4, 4},
                            {ECF_A8, 4, -1},
                            {ECF_A8R8G8B8, 8193, 8192}};
    for (const Case& c : refused)
    {
        // Emptied each time round, so every refused size has to log its own error.
        log.clear();
        CImage img(c.format, dimension2d<s32>(c.width, c.height));
        EXPECT_EQ(img.lock(), nullptr);
        EXPECT_EQ(img.getDimension(), dimension2d<s32>(0, 0));
        EXPECT_EQ(img.getImageDataSizeInBytes(), 0u);
        EXPECT_TRUE(log.contains("refused", ELL_ERROR)) << c.width << " x " << c.height;
        // A refused image has no buffer, so these calls must do nothing instead of writing through
        // null.
        img.fill(SColor(0xFFFFFFFF));
        img.setPixel(0, 0, SColor(0xFFFFFFFF));
        EXPECT_EQ(img.getPixel(0, 0), SColor(0));
    }
    // 65536 * 65536 * 4 is 2 to the power 34, which is 0 in 32 bits and would pass a check done
    // there. The 8192 square is accepted, while one column more was refused above.
    EXPECT_FALSE(CImage::checkDataSize(ECF_A8R8G8B8, dimension2d<s32>(65536, 65536)));
    EXPECT_TRUE(CImage::checkDataSize(ECF_A8R8G8B8, dimension2d<s32>(8192, 8192)));

    // A buffer handed over with a refused size is released, not leaked.
    u8* adopted = DUZ_NEW u8[16];
    // The first flag has the image use the buffer itself, the second hands over its ownership. The
    // caller therefore keeps no duty to free it, even though the size is refused.
    CImage refusedAdopted(ECF_A8R8G8B8, dimension2d<s32>(-2, 2), adopted, true, true);
    EXPECT_EQ(refusedAdopted.lock(), nullptr);

    // Copying caller data of a refused size reads nothing from it.
    u8 small[16] = {};
    // The buffer holds 16 bytes against a claimed 70000 x 70000 pixels, so the size has to be
    // refused before the copy starts.
    CImage refusedCopy(ECF_A8R8G8B8, dimension2d<s32>(70000, 70000), small, false, false);
    EXPECT_EQ(refusedCopy.lock(), nullptr);
}

TEST(CImage, ForeignDataIsAdoptedOrCopied)
{
    // Allocated as an array and still owned by this test, because both images below are told not
    // to take ownership; hence the delete[] at the end. The inner block makes both destructors run
    // before the memory is read again.
    u8* mine = DUZ_NEW u8[4]{1, 2, 3, 4};
    {
        CImage adopted(ECF_A8, dimension2d<s32>(2, 2), mine, true, false);
        EXPECT_EQ(adopted.lock(), mine);
        CImage copied(ECF_A8, dimension2d<s32>(2, 2), mine, false, false);
        EXPECT_NE(copied.lock(), mine);
        EXPECT_EQ(copied.getPixel(1, 1), SColor(4, 0, 0, 0));
    }
    EXPECT_EQ(mine[3], 4); // not freed by either image
    delete[] mine;
}

TEST(CImage, CopyToScalingSameSizeZeroFillsPitchPadding)
{
    CImage img(ECF_R8G8B8, dimension2d<s32>(2, 2));
    for (u32 i = 0; i < 12; ++i)
        static_cast<u8*>(img.lock())[i] = static_cast<u8>(i + 1);
    // Rows hold 6 bytes of pixels and the pitch is 9, so three bytes a row are padding. The 0xEE
    // filling shows that they are really written with 0.
    std::vector<u8> target(2 * 9, 0xEE);
    img.copyToScaling(target.data(), 2, 2, ECF_R8G8B8, 9);
    EXPECT_EQ(target, (std::vector<u8>{1, 2, 3, 4, 5, 6, 0, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0, 0}));

    std::vector<u8> tight(12, 0xEE);
    // A pitch of 0 means rows packed without gaps, here 6 bytes each.
    img.copyToScaling(tight.data(), 2, 2, ECF_R8G8B8, 0);
    EXPECT_EQ(tight, (std::vector<u8>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

    // Nothing for a null target or an empty size; nothing for a pitch too
    // small to hold a row.
    std::vector<u8> untouched(12, 0xEE);
    img.copyToScaling(nullptr, 2, 2, ECF_R8G8B8, 0);
    img.copyToScaling(untouched.data(), 0, 2, ECF_R8G8B8, 0);
    img.copyToScaling(untouched.data(), 2, 2, ECF_R8G8B8, 5);
    EXPECT_EQ(untouched, std::vector<u8>(12, 0xEE));
}

TEST(CImage, CopyToScalingSamplesNearestAndConverts)
{
    CImage img(ECF_A8R8G8B8, dimension2d<s32>(2, 2));
    img.setPixel(0, 0, SColor(255, 255, 0, 0));
    img.setPixel(1, 0, SColor(255, 0, 255, 0));
    img.setPixel(0, 1, SColor(255, 0, 0, 255));
    // White with alpha 0: it must arrive as 0x7FFF, with the colour kept and the alpha bit clear.
    img.setPixel(1, 1, SColor(0, 255, 255, 255));
    u16 target[4 * 3];
    img.copyToScaling(target, 4, 3, ECF_A1R5G5B5, 0);
    // Columns 0,1 -> 0 and 2,3 -> 1; rows 0,1 -> 0 (0, 0.67) and 2 -> 1 (1.33).
    const u16 expected[12] = {0xFC00, 0xFC00, 0x83E0, 0x83E0, 0xFC00, 0xFC00,
                              0x83E0, 0x83E0, 0x801F, 0x801F, 0x7FFF, 0x7FFF};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(target[i], expected[i]) << i;

    // This overload takes size and format from the target image. Shrinking to one pixel picks the
    // top left one, where an average would give a mixed colour.
    CImage half(ECF_R8G8B8, dimension2d<s32>(1, 1));
    img.copyToScaling(&half);
    EXPECT_EQ(half.getPixel(0, 0), SColor(255, 255, 0, 0));
}

TEST(CImage, BoxFilterAveragesAndAddsTheBias)
{
    CImage img(ECF_A8R8G8B8, dimension2d<s32>(4, 2));
    const u32 reds[8] = {10, 20, 100, 200, 30, 40, 255, 255};
    for (u32 i = 0; i < 8; ++i)
        img.setPixel(i % 4, i / 4, SColor(255, reds[i], i, 0));
    CImage half(ECF_A8R8G8B8, dimension2d<s32>(2, 1));
    // The first box has reds 10 + 20 + 30 + 40 = 100, so 25 before the bias, and greens 0 + 1 + 4
    // + 5 = 10, so 2 after the shift drops the remainder. Alpha gets the bias too and is cut back
    // to 255.
    img.copyToScalingBoxFilter(&half, 5);
    // Boxes of 2 x 2: sums shifted right by 2, plus 5, cut to 255.
    EXPECT_EQ(half.getPixel(0, 0), SColor(255, 25 + 5, (0 + 1 + 4 + 5) / 4 + 5, 5));
    EXPECT_EQ(half.getPixel(1, 0), SColor(255, (100 + 200 + 255 + 255) / 4 + 5, (2 + 3 + 6 + 7) / 4 + 5, 5));

    // Channels are cut to 0-255 after the bias.
    CImage bright(ECF_A8R8G8B8, dimension2d<s32>(2, 1));
    // Red is 202 + 100 and gets cut to 255, while green 4 + 100 and blue 0 + 100 stay in range.
    img.copyToScalingBoxFilter(&bright, 100);
    EXPECT_EQ(bright.getPixel(1, 0), SColor(255, 255, 104, 100));
    CImage dark(ECF_A8R8G8B8, dimension2d<s32>(2, 1));
    // The bias lowers alpha as well, 255 - 40 = 215, and red 25 - 40 must stop at 0 rather than
    // wrap.
    img.copyToScalingBoxFilter(&dark, -40);
    EXPECT_EQ(dark.getPixel(0, 0), SColor(215, 0, 0, 0));
}

TEST(CImage, DrawLineOmitsItsEndPoint)
{
    CImage img(ECF_A8R8G8B8, dimension2d<s32>(5, 4));
    img.drawLine(position2d<s32>(0, 0), position2d<s32>(3, 0), SColor(255, 255, 0, 0));
    for (u32 x = 0; x < 5; ++x)
        EXPECT_EQ(img.getPixel(x, 0), x < 3 ? SColor(255, 255, 0, 0) : SColor(0)) << x;

    // A shallow diagonal: one step down once the error passes the run.
    img.fill(SColor(0));
    // Four columns for a drop of two rows: the line steps down once, between x = 1 and x = 2, and
    // the end (4, 3) is left out.
    img.drawLine(position2d<s32>(0, 1), position2d<s32>(4, 3), SColor(255, 0, 255, 0));
    std::vector<std::pair<u32, u32>> lit;
    // Scanning by rows fixes the order of the list, which the vector comparison depends on.
    for (u32 y = 0; y < 4; ++y)
        for (u32 x = 0; x < 5; ++x)
            if (img.getPixel(x, y).color != 0)
                lit.push_back({x, y});
    EXPECT_EQ(lit, (std::vector<std::pair<u32, u32>>{{0, 1}, {1, 1}, {2, 2}, {3, 2}}));
}

TEST(CImage, DrawLineIsCutToTheImageAndBlends)
{
    CImage img(ECF_A1R5G5B5, dimension2d<s32>(4, 4));
    // Far outside on both sides: every pixel of the row within the image is
    // set, the last one too, since the line goes on past it.
    img.drawLine(position2d<s32>(-1000000, 2), position2d<s32>(1000000, 2), SColor(255, 255, 255, 255));
    for (u32 x = 0; x < 4; ++x)
        EXPECT_EQ(word16(img, x, 2), 0xFFFF) << x;
    // A start cut onto the border is drawn; the end inside the image is not.
    img.drawLine(position2d<s32>(1, 5), position2d<s32>(1, 0), SColor(255, 0, 0, 31));
    // The line climbs from y = 5, is cut to start at row 3 and leaves out its end at row 0. Blue
    // 31 shrinks to 31 >> 3 = 3, which gives 0x8003 with the alpha bit.
    EXPECT_EQ(word16(img, 1, 3), 0x8003);
    EXPECT_EQ(word16(img, 1, 1), 0x8003);
    EXPECT_EQ(word16(img, 1, 0), 0);
    // Opaque black stores 0x8000, so a drawn pixel can be told from an untouched one, which is 0.
    img.drawLine(position2d<s32>(3, 0), position2d<s32>(3, 1), SColor(255, 0, 0, 0));
    EXPECT_EQ(word16(img, 3, 0), 0x8000);
    EXPECT_EQ(word16(img, 3, 1), 0); // an end inside the image stays undrawn
    // Wholly beyond one border: nothing.
    img.drawLine(position2d<s32>(-5, 0), position2d<s32>(-1, 3), SColor(0xFFFFFFFF));
    EXPECT_EQ(word16(img, 0, 0), 0);

    // Translucent: blended with weight (alpha + alpha >> 7) >> 3.
    setWord16(img, 0, 0, 0x801F);
    // Alpha 128 gives the weight (128 + 1) >> 3 = 16 of 32. Red becomes 31 * 16 / 32 = 15 and the
    // blue already there also falls to 15, which makes 0x3C0F; the blended pixel has its alpha bit
    // clear.
    img.drawLine(position2d<s32>(0, 0), position2d<s32>(1, 0), SColor(128, 255, 0, 0));
    EXPECT_EQ(word16(img, 0, 0), 0x3C0F);

    CImage argb(ECF_A8R8G8B8, dimension2d<s32>(2, 1));
    argb.fill(SColor(255, 0, 0, 255));
    argb.drawLine(position2d<s32>(0, 0), position2d<s32>(2, 0), SColor(128, 255, 0, 0));
    // In 32 bits the weight is 129 of 256: red 255 * 129 >> 8 = 0x80, and the old blue 255 * 127
    // >> 8 = 0x7E. Alpha comes out as 0.
    EXPECT_EQ(word32(argb, 0, 0), 0x0080007Eu);

    // Lines leave an R5G6B5 image unchanged.
    CImage other(ECF_R5G6B5, dimension2d<s32>(2, 1));
    other.drawLine(position2d<s32>(0, 0), position2d<s32>(2, 0), SColor(0xFFFFFFFF));
    EXPECT_EQ(word16(other, 0, 0), 0);
}

TEST(CImage, DrawRectangleFillsOrBlendsWithinTheImage)
{
    CImage img(ECF_A8R8G8B8, dimension2d<s32>(3, 3));
    // The right and lower edges are exclusive. Cut to the image, the rectangle covers columns 0
    // and 1 of rows 1 and 2.
    img.drawRectangle(rect<s32>(-5, 1, 2, 100), SColor(255, 1, 2, 3));
    for (u32 y = 0; y < 3; ++y)
        for (u32 x = 0; x < 3; ++x)
            EXPECT_EQ(img.getPixel(x, y), (y >= 1 && x < 2) ? SColor(255, 1, 2, 3) : SColor(0)) << x << y;
    // Pixel (0, 0) was outside the first rectangle and is still 0, so the blend leaves 255 * 129
    // >> 8 = 0x80 in red and blue, again with alpha 0.
    img.drawRectangle(rect<s32>(0, 0, 1, 1), SColor(128, 255, 0, 255));
    EXPECT_EQ(word32(img, 0, 0), 0x00800080u);
}

// The colour decision: a colour put into an image of any format and carried
// into any other format comes back with its channels in place.
TEST(CImage, ColoursKeepTheirChannelsAcrossEveryFormat)
{
    // ECF_A8 is left out because it keeps no colour to compare.
    const ECOLOR_FORMAT formats[] = {ECF_A1R5G5B5, ECF_R5G6B5, ECF_R8G8B8, ECF_A8R8G8B8};
    // The channels differ by at least 8, so a swap exceeds the tolerance of 7 used below. That
    // tolerance is just enough: 0xF0 in five bits is 30, which widens to 0xF7.
    const SColor red(255, 0xF0, 0x10, 0x08);
    for (ECOLOR_FORMAT from : formats)
        for (ECOLOR_FORMAT to : formats)
        {
            SCOPED_TRACE(testing::Message() << "from " << from << " to " << to);
            CImage source(from, dimension2d<s32>(2, 2));
            source.fill(SColor(0));
            // All four pixels get the same colour, so it doesn't matter which of them the scaled
            // copy samples for (1, 1).
            for (u32 i = 0; i < 4; ++i)
                source.setPixel(i % 2, i / 2, red);
            CImage same(to, &source);           // converting copy
            CImage larger(to, dimension2d<s32>(4, 4));
            source.copyToScaling(&larger);      // scaled copy
            for (const CImage* img : {&same, &larger})
            {
                const SColor c = img->getPixel(1, 1);
                // Five-bit channels may widen their low bits, nothing more.
                EXPECT_NEAR(c.getRed(), 0xF0, 7);
                EXPECT_NEAR(c.getGreen(), 0x10, 7);
                EXPECT_NEAR(c.getBlue(), 0x08, 7);
                // Exact, unlike the colours: a format without alpha reads as 255, and a single
                // alpha bit widens to 255.
                EXPECT_EQ(c.getAlpha(), 255u);
            }
        }
}

// Every loader against cut and damaged copies of valid files: each load must
// end in an image or null, never in a read outside the file's bytes (the
// sanitizers watch every run). The image, when there is one, must be whole.
#include "ImageTestUtil.h"
#include "support/CapturingLogger.h"
#include "video/CImageLoaderBMP.h"
#include "video/CImageLoaderJPG.h"
#include "video/CImageLoaderPCX.h"
#include "video/CImageLoaderPNG.h"
#include "video/CImageLoaderPPM.h"
#include "video/CImageLoaderPSD.h"
#include "video/CImageLoaderTGA.h"
#include "video/CImageLoaderWAL.h"

#include <functional>
#include <random>

using namespace imgtest;
using namespace duz::video;

namespace
{

// One valid file with the way to get its loader. The tests put what create returns into Owned,
// which drops it, so it must hand over a reference the caller may give up.
struct Fixture
{
    // Serves as the file name and in failure messages. It isn't unique: the six TGA entries share
    // one name.
    const char* name;
    IImageLoader* (*create)();
    Bytes file;
};

// Goes row by row from y 0. At 5 × 3 the last pixel is (160, 100, 54, 8); in larger images red
// would wrap past 255 from x 7 and green from y 6.
std::vector<Pixel> gradient(int w, int h)
{
    std::vector<Pixel> p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.push_back(Pixel{static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 50),
                              static_cast<std::uint8_t>((x + y) * 9), static_cast<std::uint8_t>(x * y)});
    return p;
}

std::vector<Fixture> fixtures()
{
    std::vector<Fixture> f;
    // Each depth comes plain and run-length coded. The row order follows rle, so both orders are
    // covered without doubling the set.
    for (int depth : {16, 24, 32})
        for (bool rle : {false, true})
        {
            imgfix::TgaDesc s;
            s.width = 5;
            s.height = 3;
            s.depth = depth;
            s.rle = rle;
            s.topOrigin = rle;
            s.pixels = gradient(5, 3);
            f.push_back({"tga", createImageLoaderTGA, imgfix::buildTGA(s)});
        }
    for (int compression : {0, 1})
    {
        imgfix::PsdDesc s;
        s.width = 4;
        s.height = 3;
        s.channels = 4;
        s.compression = compression;
        // A plane is 4 × 3 = 12 bytes, with repeats (1, 1, 1) as well as changing values (2, 3, 4)
        // for the compressed case. Only the last byte tells the planes apart.
        for (int c = 0; c < 4; ++c)
            s.planes.push_back(Bytes{1, 1, 1, 2, 3, 4, 5, 5, 5, 5, 9, static_cast<std::uint8_t>(c)});
        f.push_back({"psd", createImageLoaderPSD, imgfix::buildPSD(s)});
    }
    for (const char* text : {"P1 3 2\n1 0 1\n0 1 0\n", "P2 2 2 255\n# c\n0 64 128 255\n",
                             "P3 2 1 255\n255 0 0  0 0 255\n"})
    {
        const std::string t(text);
        f.push_back({"ppm", createImageLoaderPPM, Bytes(t.begin(), t.end())});
    }
    for (const char* header : {"P4 9 2\n", "P5 3 2 255\n", "P6 2 2 255\n"})
    {
        // Copied by string length, so the closing zero stays out and the raster starts right after
        // the newline.
        Bytes b(header, header + std::string(header).size());
        // Twelve bytes fill P6 exactly (2 × 2 × 3). P4 needs 4, as 9 bits take 2 bytes a row, and
        // P5 needs 6, so those two files end in spare bytes.
        for (int i = 0; i < 12; ++i)
            b.push_back(static_cast<std::uint8_t>(i * 21));
        f.push_back({"ppm", createImageLoaderPPM, b});
    }
    {
        imgfix::PcxDesc s;
        s.width = 3;
        s.height = 2;
        s.bytesPerLine = 4;
        // The fourth byte of each line is padding, as the width is 3. 0xC7 has both top bits set,
        // which marks a run count in PCX, so as a pixel value it has to be stored as a run.
        s.lines = {{0, 1, 0xC7, 0}, {3, 3, 3, 3}};
        s.palette.resize(256, Pixel{1, 2, 3, 255});
        f.push_back({"pcx", createImageLoaderPCX, imgfix::buildPCX(s)});
        s.bitsPerPixel = 24;
        s.bytesPerLine = 9;
        s.palette.clear();
        s.lines = {Bytes(9, 0xC9), {1, 2, 3, 4, 5, 6, 7, 8, 9}};
        f.push_back({"pcx", createImageLoaderPCX, imgfix::buildPCX(s)});
    }
    for (int bpp : {1, 4, 8, 16, 24, 32})
    {
        imgfix::BmpDesc s;
        s.width = 5;
        s.height = 3;
        s.bpp = bpp;
        if (bpp <= 8)
            s.palette = {0x00FF0000, 0x0000FF00, 0x000000FF};
        std::vector<std::vector<std::uint32_t>> rows(3, std::vector<std::uint32_t>{0, 1, 2, 3, 0xFFFFFFFF});
        s.pixelData = imgfix::bmpRows(5, bpp, rows);
        f.push_back({"bmp", createImageLoaderBMP, imgfix::buildBMP(s)});
    }
    {
        imgfix::BmpDesc s;
        s.width = 6;
        s.height = 3;
        s.bpp = 8;
        s.compression = 1;
        s.palette = {0x00FF0000, 0x0000FF00};
        // In order: a run of three 1s, end of line, three literal pixels 1, 0, 1 with a pad byte
        // to keep the length even, a move by 2 columns and 1 row, a run of two, end of line, end
        // of bitmap.
        s.pixelData = {3, 1, 0, 0, 0, 3, 1, 0, 1, 0, 0, 2, 2, 1, 2, 1, 0, 0, 0, 1};
        f.push_back({"bmp rle8", createImageLoaderBMP, imgfix::buildBMP(s)});
        s.bpp = 4;
        s.compression = 2;
        // Here a byte holds two pixels: 3, 0x12 gives 1, 2, 1. The five literal pixels take three
        // bytes, the last half used, and then a pad byte.
        s.pixelData = {3, 0x12, 0, 0, 0, 5, 0x12, 0x34, 0x50, 0, 0, 2, 1, 1, 4, 0x21, 0, 1};
        f.push_back({"bmp rle4", createImageLoaderBMP, imgfix::buildBMP(s)});
    }
    f.push_back({"wal", createImageLoaderWAL, imgfix::buildWAL(4, 2, {0, 1, 2, 3, 4, 5, 6, 255})});
    {
        imgfix::PngDesc s;
        s.width = 4;
        s.height = 3;
        s.colorType = 3;
        s.bitDepth = 4;
        s.palette = {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}};
        // Shorter than the palette on purpose of the format: PNG lets entries without a stored
        // alpha, here the third, count as opaque.
        s.paletteAlpha = {0, 128};
        s.rows = {{0x01, 0x20}, {0x12, 0x01}, {0x22, 0x11}};
        f.push_back({"png", createImageLoaderPNG, imgfix::buildPNG(s)});
        imgfix::PngDesc rgba;
        rgba.width = 3;
        rgba.height = 2;
        rgba.colorType = 6;
        rgba.bitDepth = 16;
        // Four channels of 2 bytes make 8 bytes a pixel, so 3 pixels need 24 bytes a row.
        rgba.rows = {Bytes(24, 0x35), Bytes(24, 0xC4)};
        f.push_back({"png", createImageLoaderPNG, imgfix::buildPNG(rgba)});
    }
    {
        imgfix::JpegDesc s;
        // One pixel more than two blocks across and one block down, so the 8 × 8 blocks at the
        // right and bottom edges are only partly used.
        s.width = 17;
        s.height = 9;
        for (int i = 0; i < 17 * 9; ++i)
            s.samples.insert(s.samples.end(), {static_cast<std::uint8_t>(i), 90, static_cast<std::uint8_t>(255 - i)});
        f.push_back({"jpeg", createImageLoaderJPG, imgfix::buildJPEG(s)});
    }
    return f;
}

// A loaded image must have all its pixels readable.
void touchAll(IImage* image)
{
    const auto size = image->getDimension();
    // A failed ASSERT leaves only this function; the calling test goes on with its next input.
    ASSERT_GT(size.Width, 0);
    ASSERT_GT(size.Height, 0);
    const duz::u8* p = static_cast<const duz::u8*>(image->lock());
    ASSERT_NE(p, nullptr);
    unsigned sum = 0;
    for (duz::u32 i = 0; i < image->getImageDataSizeInBytes(); ++i)
        sum += p[i];
    image->unlock();
    (void)sum;
}

// The other tests accept null, so they would pass even if no fixture loaded at all. This one shows
// that the undamaged files do give images.
TEST(HostileInput, ValidFixturesLoad)
{
    testsupport::CapturingLogger log;
    for (const Fixture& f : fixtures())
    {
        Owned<IImageLoader> loader(f.create());
        Owned<IImage> image(loadBytes(*loader.get(), f.file, f.name));
        EXPECT_TRUE(image) << f.name;
    }
}

TEST(HostileInput, EveryTruncationEndsInAnImageOrNull)
{
    testsupport::CapturingLogger log;
    for (const Fixture& f : fixtures())
    {
        // One loader serves all cuts of a fixture, so a failed load must leave it fit for the
        // next.
        Owned<IImageLoader> loader(f.create());
        // Starts with an empty file, for which loadBytes passes a null block of size 0, and stops
        // one byte short of the whole file.
        for (size_t keep = 0; keep < f.file.size(); ++keep)
        {
            SCOPED_TRACE(std::string(f.name) + " cut at " + std::to_string(keep));
            Owned<IImage> image(loadBytes(*loader.get(), Bytes(f.file.begin(), f.file.begin() + keep), f.name));
            if (image)
                touchAll(image.get());
        }
    }
}

TEST(HostileInput, DamagedBytesNeverReadOutsideTheFile)
{
    testsupport::CapturingLogger log;
    // The fixed seed repeats the same damage on each run. All fixtures draw from this one
    // generator, so adding or reordering them changes the damage that later ones get.
    std::mt19937 random(20240601);
    for (const Fixture& f : fixtures())
    {
        Owned<IImageLoader> loader(f.create());
        for (int round = 0; round < 300; ++round)
        {
            Bytes damaged = f.file;
            // One to four hits, which may fall on the same place or write the value already there.
            // A round can thus leave the file valid, so an image is as good a result as null.
            const int hits = 1 + static_cast<int>(random() % 4);
            for (int h = 0; h < hits; ++h)
            {
                // Needs a fixture of at least one byte, as a remainder by zero is undefined.
                const size_t at = random() % damaged.size();
                // Mostly extreme values: they make the lying lengths and counts.
                const std::uint32_t kind = random() % 4;
                damaged[at] = kind == 0 ? 0xFF : kind == 1 ? 0x00 : kind == 2 ? 0x80 : static_cast<std::uint8_t>(random());
            }
            SCOPED_TRACE(std::string(f.name) + " round " + std::to_string(round));
            Owned<IImage> image(loadBytes(*loader.get(), damaged, f.name));
            if (image)
                touchAll(image.get());
        }
    }
}

} // namespace

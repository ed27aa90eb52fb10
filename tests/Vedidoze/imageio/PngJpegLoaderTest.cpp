/*
 * Builds PNG and JPEG files in memory and checks what the two loaders make of them: pixels and
 * colour format for good files, null and a log message for bad ones. Each fixture holds a fresh
 * loader and a capturing logger. PNG results are compared exactly, while most JPEG colours are
 * compared within a tolerance because the coding is lossy. Damage is done to the finished bytes at
 * fixed or searched offsets, so those tests rely on the layout of the chunks and markers.
 */
#include "ImageTestUtil.h"
#include "support/CapturingLogger.h"
#include "video/CImageLoaderJPG.h"
#include "video/CImageLoaderPNG.h"

#include <zlib.h>

using namespace imgtest;
using namespace duz::video;
using imgfix::JpegDesc;
using imgfix::PngDesc;

namespace
{

// Takes the height from the number of rows, but the width has to be passed when it is not 2. Rows
// hold packed bytes, not pixels: one byte is four pixels at 2 bits, and an RGB row of two pixels
// is six bytes. Palette and transparency are left for the caller to fill in.
PngDesc png(int colorType, int bitDepth, std::vector<Bytes> rows, int width = 2)
{
    PngDesc s;
    s.width = width;
    s.height = static_cast<int>(rows.size());
    s.colorType = colorType;
    s.bitDepth = bitDepth;
    s.rows = std::move(rows);
    return s;
}

// Rewrites the IHDR's width and height and its checksum.
void patchPngSize(Bytes& file, std::uint32_t width, std::uint32_t height)
{
    // Eight bytes of signature, four of length and four of type put the width at 16 and the height
    // at 20, both big-endian. 30000 is 0x7530 and is written as 00 00 75 30.
    for (int i = 0; i < 4; ++i)
    {
        file[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        file[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    // The checksum covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and is
    // stored at 29. It has to be computed after the new size is in place; with a stale one the
    // file would be refused for its checksum and not for its size.
    const uLong crc = crc32(0, file.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        file[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
}

class PngLoader : public ::testing::Test
{
protected:
    PngLoader() : Loader(createImageLoaderPNG()) {}
    Owned<IImageLoader> Loader;
    testsupport::CapturingLogger Log;
};

TEST_F(PngLoader, ColourTypesComeOutAsRgbOrArgb)
{
    const Pixel R{255, 0, 0, 255};
    const Pixel G{0, 255, 0, 255};
    PngDesc palette = png(3, 8, {{0, 1}, {2, 3}});
    palette.palette = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 8, 7, 255}};
    palette.paletteAlpha = {255, 128, 0}; // entry 3 has none: opaque
    PngDesc paletteOpaque = palette;
    paletteOpaque.paletteAlpha.clear();
    PngDesc packed = png(3, 2, {{0x1B}}, 4); // indices 0, 1, 2, 3
    packed.palette = palette.palette;
    // The same pixels as the plain "rgb" case, so the order in which the interlace passes deliver
    // them must not show in the result.
    PngDesc interlaced = png(2, 8, {{255, 0, 0, 0, 255, 0}, {1, 2, 3, 250, 251, 252}});
    interlaced.interlaced = true;
    PngDesc greyKey = png(0, 8, {{10, 20}});
    // For a grey image the transparency is one key value. The second sample is 20 and so gets
    // alpha 0, and the whole image becomes ARGB.
    greyKey.greyTransparent = 20;

    struct Case
    {
        const char* what;
        PngDesc desc;
        ECOLOR_FORMAT format;
        std::vector<Pixel> expected;
    };
    // ARGB is expected wherever the file carries transparency, be it an alpha channel, palette
    // alpha or a key, and RGB elsewhere. 16-bit samples come out as their high byte, 0x1234 as
    // 0x12, and 1-bit grey is stretched to the full range: 0x80 starts with the bits 1 and 0,
    // giving 255 and 0.
    const std::vector<Case> cases = {
        {"rgb", png(2, 8, {{255, 0, 0, 0, 255, 0}, {1, 2, 3, 250, 251, 252}}), ECF_R8G8B8,
         {R, G, {1, 2, 3, 255}, {250, 251, 252, 255}}},
        {"rgba", png(6, 8, {{255, 0, 0, 255, 0, 255, 0, 128}, {1, 2, 3, 0, 4, 5, 6, 7}}), ECF_A8R8G8B8,
         {R, {0, 255, 0, 128}, {1, 2, 3, 0}, {4, 5, 6, 7}}},
        {"palette with transparency", palette, ECF_A8R8G8B8,
         {R, {0, 255, 0, 128}, {0, 0, 255, 0}, {9, 8, 7, 255}}},
        {"palette", paletteOpaque, ECF_R8G8B8, {R, G, {0, 0, 255, 255}, {9, 8, 7, 255}}},
        {"2-bit palette", packed, ECF_R8G8B8, {R, G, {0, 0, 255, 255}, {9, 8, 7, 255}}},
        {"16-bit grey", png(0, 16, {{0x12, 0x34, 0xFF, 0xFF}}), ECF_R8G8B8,
         {{0x12, 0x12, 0x12, 255}, {255, 255, 255, 255}}},
        {"1-bit grey", png(0, 1, {{0x80}}), ECF_R8G8B8, {{255, 255, 255, 255}, {0, 0, 0, 255}}},
        {"grey alpha", png(4, 8, {{7, 200, 9, 0}}), ECF_A8R8G8B8, {{7, 7, 7, 200}, {9, 9, 9, 0}}},
        {"grey key", greyKey, ECF_A8R8G8B8, {{10, 10, 10, 255}, {20, 20, 20, 0}}},
        {"interlaced rgb", interlaced, ECF_R8G8B8, {R, G, {1, 2, 3, 255}, {250, 251, 252, 255}}},
        {"16-bit rgba", png(6, 16, {{0xAB, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0xCD, 0, 0, 0}}), ECF_A8R8G8B8,
         {{0xAB, 0, 0, 255}, {0, 0, 0xCD, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Owned<IImage> image(loadBytes(*Loader.get(), imgfix::buildPNG(c.desc), "x.png"));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getColorFormat(), c.format);
        EXPECT_EQ(image->getDimension().Width, c.desc.width);
        const std::vector<Pixel> got = pixelsOf(image.get());
        // Has to stop the test on a mismatch, since the loop below indexes the expected pixels by
        // the size of the loaded ones.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], c.expected[i]) << "pixel " << i << " " << show(got[i]);
    }
}

TEST_F(PngLoader, TruncatedFileLogsTheReadErrorAndGivesNull)
{
    std::vector<Bytes> rows;
    for (int y = 0; y < 32; ++y)
    {
        Bytes row;
        for (int x = 0; x < 32 * 3; ++x)
            row.push_back(static_cast<std::uint8_t>(x * 7 + y * 13));
        rows.push_back(row);
    }
    const Bytes file = imgfix::buildPNG(png(2, 8, rows, 32));
    // 20 bytes end inside the header chunk, and 60 lie past the 33 bytes of signature and header.
    // The closing IEND chunk takes 12 bytes, so dropping 13 also removes the last byte of the
    // chunk before it.
    for (size_t keep : {size_t(20), size_t(60), file.size() / 2, file.size() - 13})
    {
        // Without this the error from a shorter cut would satisfy the checks for the next one.
        Log.clear();
        EXPECT_EQ(loadBytes(*Loader.get(), Bytes(file.begin(), file.begin() + keep)), nullptr) << keep;
        EXPECT_TRUE(Log.contains("PNG FATAL ERROR", duz::ELL_ERROR)) << keep;
        EXPECT_TRUE(Log.contains("Read Error")) << keep;
    }
}

TEST_F(PngLoader, RefusesWhatIsNotAPng)
{
    Bytes file = imgfix::buildPNG(png(2, 8, {{1, 2, 3, 4, 5, 6}}));
    // Five bytes are fewer than the eight of the signature, so this fails as a short read, whereas
    // the changed letter below fails the comparison.
    EXPECT_EQ(loadBytes(*Loader.get(), Bytes(file.begin(), file.begin() + 5)), nullptr);
    EXPECT_TRUE(Log.contains("LOAD PNG: can't read file\n"));
    Bytes wrong = file;
    wrong[1] = 'Q';
    EXPECT_EQ(loadBytes(*Loader.get(), wrong), nullptr);
    EXPECT_TRUE(Log.contains("LOAD PNG: not really a png\n"));
    EXPECT_FALSE(formatTest(*Loader.get(), wrong));
    EXPECT_TRUE(formatTest(*Loader.get(), file));

    // A corrupt checksum is the library's error.
    Bytes corrupt = file;
    // Bytes 29 to 32 are the header chunk's checksum. The header is a critical chunk, so the
    // mismatch is fatal, unlike the damaged tRNS chunk in the next test.
    corrupt[30] ^= 0xFF;
    Log.clear();
    EXPECT_EQ(loadBytes(*Loader.get(), corrupt), nullptr);
    EXPECT_TRUE(Log.contains("PNG FATAL ERROR"));
}

TEST_F(PngLoader, DamagedAncillaryChunkIsSkippedWithAWarning)
{
    PngDesc s = png(3, 8, {{0, 1}});
    s.palette = {{255, 0, 0, 255}, {0, 0, 255, 255}};
    s.paletteAlpha = {0};
    Bytes file = imgfix::buildPNG(s);
    const std::string text(file.begin(), file.end());
    const size_t trns = text.find("tRNS");
    ASSERT_NE(trns, std::string::npos);
    file[trns + 4 + 1] ^= 0x55; // the checksum after the one-byte chunk data
    Owned<IImage> image(loadBytes(*Loader.get(), file));
    ASSERT_TRUE(image);
    // With tRNS skipped the image has no transparency: the format falls back to RGB and entry 0 is
    // opaque red, although the description gave it alpha 0.
    EXPECT_EQ(image->getColorFormat(), ECF_R8G8B8);
    EXPECT_EQ(pixelAt(image.get(), 0, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(Log.contains("PNG WARNING", duz::ELL_WARNING));
}

TEST_F(PngLoader, OversizedHeaderIsRefusedBeforeAllocating)
{
    Bytes file = imgfix::buildPNG(png(2, 8, {{1, 2, 3, 4, 5, 6}}));
    // At three bytes a pixel this would be 2,700,000,000 bytes, while the file still holds one
    // six-byte row. The patched checksum is valid, so the refusal comes from the claimed size.
    patchPngSize(file, 30000, 30000);
    EXPECT_EQ(loadBytes(*Loader.get(), file), nullptr);
    EXPECT_TRUE(Log.contains("image size out of range"));
}

TEST_F(PngLoader, ExtensionIsTheTextAfterTheLastDot)
{
    EXPECT_TRUE(Loader->isALoadableFileExtension("picture.PNG"));
    EXPECT_TRUE(Loader->isALoadableFileExtension("a.b.png"));
    EXPECT_FALSE(Loader->isALoadableFileExtension("picture.png.bak"));
    EXPECT_FALSE(Loader->isALoadableFileExtension("picture.Png"));
    EXPECT_FALSE(Loader->isALoadableFileExtension("png"));
}

// ---- JPEG ----

class JpegLoader : public ::testing::Test
{
protected:
    JpegLoader() : Loader(createImageLoaderJPG()) {}
    Owned<IImageLoader> Loader;
    testsupport::CapturingLogger Log;

    // 16 × 16 in four 8 × 8 blocks: red, green / blue, white.
    static JpegDesc quadrants()
    {
        JpegDesc s;
        s.width = 16;
        s.height = 16;
        const Pixel colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                // The quadrant index is row times two plus column: x = 12, y = 3 gives 0 * 2 + 1,
                // green.
                const Pixel& p = colours[(y / 8) * 2 + x / 8];
                s.samples.insert(s.samples.end(), {p.r, p.g, p.b});
            }
        return s;
    }
};

TEST_F(JpegLoader, ColoursSurviveTheRealDecoder)
{
    Owned<IImage> image(loadBytes(*Loader.get(), imgfix::buildJPEG(quadrants()), "x.jpg"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getColorFormat(), ECF_R8G8B8);
    EXPECT_EQ(image->getDimension().Width, 16);
    EXPECT_EQ(image->getDimension().Height, 16);
    // The probes lie at least four pixels inside their quadrants, away from the edges, where lossy
    // coding mixes neighbouring colours most.
    const struct
    {
        unsigned x, y;
        Pixel p;
    } probes[] = {{3, 3, {255, 0, 0, 255}}, {12, 3, {0, 255, 0, 255}}, {3, 12, {0, 0, 255, 255}}, {12, 12, {255, 255, 255, 255}}};
    for (const auto& probe : probes)
    {
        const Pixel got = pixelAt(image.get(), probe.x, probe.y);
        EXPECT_TRUE(near(got, probe.p, 12)) << probe.x << "," << probe.y << " " << show(got);
    }
}

TEST_F(JpegLoader, GreyImageLoadsAsEqualRgb)
{
    JpegDesc s;
    s.width = 8;
    s.height = 8;
    s.components = 1;
    for (int i = 0; i < 64; ++i)
        s.samples.push_back(static_cast<std::uint8_t>(i * 4));
    Owned<IImage> image(loadBytes(*Loader.get(), imgfix::buildJPEG(s)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getColorFormat(), ECF_R8G8B8);
    // The three channels come from one grey sample and must match exactly; only the level itself
    // may drift. The last sample is 63 * 4 = 252.
    for (const Pixel& p : pixelsOf(image.get()))
    {
        EXPECT_EQ(p.r, p.g);
        EXPECT_EQ(p.g, p.b);
    }
    EXPECT_TRUE(near(pixelAt(image.get(), 7, 7), Pixel{252, 252, 252, 255}, 6));
}

TEST_F(JpegLoader, ExifFileIsKnownByNameNotByContent)
{
    JpegDesc s = quadrants();
    // The content test looks for the JFIF tag, which an Exif file lacks, so such a file is found
    // through its extension. Decoding itself does not depend on the tag.
    s.jfif = false;
    s.exif = true;
    const Bytes exif = imgfix::buildJPEG(s);
    EXPECT_FALSE(formatTest(*Loader.get(), exif));
    EXPECT_TRUE(Loader->isALoadableFileExtension("DSC0001.JPG"));
    Owned<IImage> image(loadBytes(*Loader.get(), exif, "DSC0001.JPG"));
    ASSERT_TRUE(image);
    EXPECT_TRUE(near(pixelAt(image.get(), 3, 3), Pixel{255, 0, 0, 255}, 12));

    const Bytes jfif = imgfix::buildJPEG(quadrants());
    EXPECT_TRUE(formatTest(*Loader.get(), jfif));
    Bytes reversed = jfif;
    // The tag sits at offset 6, after the two-byte start marker, the segment marker and the
    // segment length. Its letters are accepted in reverse order too. Nine bytes end after "JFI",
    // one letter short, and are refused.
    std::copy_n("FIFJ", 4, reversed.begin() + 6);
    EXPECT_TRUE(formatTest(*Loader.get(), reversed));
    EXPECT_FALSE(formatTest(*Loader.get(), Bytes(jfif.begin(), jfif.begin() + 9)));
}

TEST_F(JpegLoader, DataEndingEarlyGivesAWarningAndThePartDecoded)
{
    JpegDesc s;
    s.width = 64;
    s.height = 64;
    for (int i = 0; i < 64 * 64; ++i)
        s.samples.insert(s.samples.end(), {200, static_cast<std::uint8_t>(i), 30});
    const Bytes full = imgfix::buildJPEG(s);
    // A cut at three quarters leaves the headers and the first rows whole. The decoder warns and
    // still delivers all 64 rows, so only the top left pixel, well before the cut, has its colour
    // checked.
    const Bytes cut(full.begin(), full.begin() + static_cast<long>(full.size() * 3 / 4));
    Owned<IImage> image(loadBytes(*Loader.get(), cut));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getDimension().Height, 64);
    EXPECT_TRUE(Log.contains("Premature end of JPEG file"));
    EXPECT_TRUE(near(pixelAt(image.get(), 0, 0), Pixel{200, 0, 30, 255}, 16));
}

TEST_F(JpegLoader, BrokenOrLyingFilesGiveNullAndALogLine)
{
    const Bytes full = imgfix::buildJPEG(quadrants());
    struct Case
    {
        const char* what;
        Bytes file;
        const char* message;
    };
    Bytes huge = full;
    // The SOF0 marker's height and width.
    for (size_t i = 0; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0)
        {
            // After the two marker bytes come two of length and one of precision, so the height is
            // at 5 and 6 and the width at 7 and 8. 0xEA60 is 60000, which fits the 16-bit fields.
            huge[i + 5] = 0xEA;
            huge[i + 6] = 0x60;
            huge[i + 7] = 0xEA;
            huge[i + 8] = 0x60;
            break;
        }
    // The messages tell the stages apart: no data to read, an error raised while decoding, and a
    // size that parses but is out of range.
    const Case cases[] = {
        {"empty", {}, "JPEG file could not be read"},
        {"cut in the header", Bytes(full.begin(), full.begin() + 30), "JPEG FATAL ERROR"},
        {"not a JPEG", Bytes(200, 0x41), "JPEG FATAL ERROR"},
        {"60000 × 60000", huge, "JPEG: image size out of range"},
    };
    for (const Case& c : cases)
    {
        Log.clear();
        EXPECT_EQ(loadBytes(*Loader.get(), c.file), nullptr) << c.what;
        EXPECT_TRUE(Log.contains(c.message)) << c.what;
    }
}

TEST_F(JpegLoader, Names)
{
    EXPECT_TRUE(Loader->isALoadableFileExtension("a.jpg"));
    // The PNG loader goes by the last dot; here ".jpg" followed by another ending still counts.
    EXPECT_TRUE(Loader->isALoadableFileExtension("a.jpg.old"));
    EXPECT_FALSE(Loader->isALoadableFileExtension("a.jpeg"));
    EXPECT_FALSE(Loader->isALoadableFileExtension("a.Jpg"));
}

} // namespace

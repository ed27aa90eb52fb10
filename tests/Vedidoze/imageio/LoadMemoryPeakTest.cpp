// Tiny files whose headers claim huge images: each is refused through the
// driver's two passes without the process growing by more than a few
// megabytes (measured in a forked child, so neither the rest of the test
// program nor the sanitizers' own memory counts).
#include "ImageTestUtil.h"
#include "support/CapturingLogger.h"
#include "support/ChildPeakMemory.h"
#include "video/CImageLoaderJPG.h"
#include "video/CNullDriver.h"

#include <cstring>

using namespace imgtest;
using namespace duz::video;

namespace
{

// Loads bytes through a null driver's createImageFromFile, the file named
// name: the loader claiming the name first, then every loader by content.
bool loadThroughNullDriverPasses(const Bytes& bytes, const char* name)
{
    IVideoDriver* driver = createNullDriver(nullptr, duz::core::dimension2d<duz::s32>(480, 320));
    std::vector<duz::u8> block(bytes.begin(), bytes.end());
    duz::io::IReadFile* file = duz::io::createMemoryReadFile(block.data(), static_cast<duz::s32>(block.size()), name, false);
    IImage* image = driver->createImageFromFile(file);
    file->drop();
    const bool loaded = image != nullptr;
    if (image)
        image->drop();
    driver->drop();
    return loaded;
}

// A PNG of 41 bytes: the signature, a 1 × 1 header and a text chunk header
// that claims 1,919,221,760 bytes and ends the file.
Bytes hugeTextChunkPng()
{
    Bytes file = imgfix::pngSignature();
    const Bytes header = imgfix::pngHeaderChunk(1, 1);
    file.insert(file.end(), header.begin(), header.end());
    const Bytes text = imgfix::pngChunk("tEXt", {}, 1919221760L, false);
    file.insert(file.end(), text.begin(), text.end());
    return file;
}

// A run-length PSD of 57 bytes claiming 14336 × 4353 pixels of three
// channels: the row table alone would take 26,118 bytes.
Bytes shortRowTablePsd()
{
    imgfix::PsdDesc s;
    s.width = 14336;
    s.height = 4353;
    s.channels = 3;
    s.compression = 1;
    s.rawData = Bytes{0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x01, 0xFF, 0x00, 0xFF, 0x01, 0xFF,
                      0x02, 0x03, 0x04, 0x05, 0x06};
    return imgfix::buildPSD(s);
}

// A progressive JPEG of an 8 × 8 picture whose frame header claims
// 1288 × 32271 pixels: every coefficient of that frame would be kept.
Bytes tallFrameProgressiveJpeg()
{
    imgfix::JpegDesc s;
    s.width = 8;
    s.height = 8;
    s.quality = 10;
    s.progressive = true;
    s.frameWidth = 1288;
    s.frameHeight = 32271;
    for (int i = 0; i < 8 * 8; ++i)
        s.samples.insert(s.samples.end(), {static_cast<std::uint8_t>(i * 4), 128, 7});
    return imgfix::buildJPEG(s);
}

const long kLoadPeakLimitKb = 64 * 1024;

TEST(LoadMemoryPeak, TheMeasureSeesAHundredMegabytesTouched)
{
    // Without this the other test could pass by measuring nothing.
    const testsupport::ChildPeak peak = testsupport::peakGrowthInChild([] {
        std::vector<char> block(128u << 20);
        std::memset(block.data(), 1, block.size());
        return block[12345] == 1;
    });
    EXPECT_TRUE(peak.result);
    EXPECT_GT(peak.grownKb, 100 * 1024);
}

TEST(LoadMemoryPeak, TinyFilesClaimingHugeImagesStayWithinAFewMegabytes)
{
    struct Case
    {
        const char* what;
        Bytes file;
        const char* name;
    };
    const Case cases[] = {
        {"png text chunk claiming 1.9 GB", hugeTextChunkPng(), "huge.png"},
        {"psd row table longer than the file", shortRowTablePsd(), "huge.psd"},
        {"progressive jpeg with a 1288 x 32271 frame", tallFrameProgressiveJpeg(), "huge.jpg"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Bytes bytes = c.file;
        const char* name = c.name;
        const testsupport::ChildPeak peak = testsupport::peakGrowthInChild([&] { return loadThroughNullDriverPasses(bytes, name); });
        ASSERT_GE(peak.grownKb, 0) << "the child did not report";
        EXPECT_FALSE(peak.result);
        EXPECT_LT(peak.grownKb, kLoadPeakLimitKb);
    }
    EXPECT_EQ(hugeTextChunkPng().size(), 41u);
    EXPECT_EQ(shortRowTablePsd().size(), 57u);
}

TEST(LoadMemoryPeak, RefusedFilesSayWhy)
{
    struct Case
    {
        Bytes file;
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {hugeTextChunkPng(), "huge.png", "PNG FATAL ERROR"},
        {shortRowTablePsd(), "huge.psd", "Error reading rle rows"},
        {tallFrameProgressiveJpeg(), "huge.jpg", "JPEG FATAL ERROR"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testsupport::CapturingLogger log;
        EXPECT_FALSE(loadThroughNullDriverPasses(c.file, c.name));
        EXPECT_TRUE(log.contains(c.message));
    }
}

TEST(LoadMemoryPeak, ValidMultiScanJpegStillLoads)
{
    imgfix::JpegDesc s;
    s.width = 40;
    s.height = 24;
    s.progressive = true;
    for (int i = 0; i < 40 * 24; ++i)
        s.samples.insert(s.samples.end(), {200, 30, 90});
    testsupport::CapturingLogger log;
    Owned<IImageLoader> loader(createImageLoaderJPG());
    Owned<IImage> image(loadBytes(*loader.get(), imgfix::buildJPEG(s), "multi.jpg"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getDimension(), duz::core::dimension2d<duz::s32>(40, 24));
    const Pixel p = pixelAt(image.get(), 17, 11);
    EXPECT_NEAR(p.r, 200, 6);
    EXPECT_NEAR(p.g, 30, 6);
    EXPECT_NEAR(p.b, 90, 6);
}

} // namespace

// The texture manager over the GL driver: raw texture files become GL
// textures through the driver's own creation, once; files that are no raw
// texture give nothing and leave nothing behind.
#include "support/MemoryFileSystem.h"
#include "TextureTestSupport.h"

#include "support/TexFileBuilder.h"
#include "video/CNullDriver.h"

using namespace duz;
using namespace duz::video;
using testsupport::TexFileBuilder;

namespace
{

// Drives textures by name through the driver, with an in-memory file system in place of a disk.
// The recorder shows when a lookup reaches the GL and when it is answered from the manager's
// table.
class ManagerWithGLTexturesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Rec.setString(GL_EXTENSIONS, texturetest::extensionsWithNPOT());
        Fs = new testsupport::MemoryFileSystem();
        // The driver gets the file system at creation, so files can be put in afterwards, test by
        // test, and are still found.
        Driver = texturetest::makeDriver(Fs);
        Rec.clear();
    }
    void TearDown() override
    {
        // The driver was given the file system, so it goes first and the fixture gives up its own
        // reference after that.
        texturetest::dropDriver(Driver);
        Fs->drop();
    }

    test::RecordingGL Rec;
    testsupport::CapturingLogger Log;
    testsupport::MemoryFileSystem* Fs = nullptr;
    texturetest::TestGLDriver* Driver = nullptr;
};

TEST_F(ManagerWithGLTexturesTest, RawTextureIsUploadedOnceAndFoundAfterwards)
{
    // Stored with the ".tex" ending but asked for as "Road.tga": the raw file stands in for the
    // name that the caller uses.
    Fs->put("Road.tga.tex", TexFileBuilder(TexFileBuilder::RGB565, 4, 2).build());
    ITexture* road = Driver->getTexture("Road.tga");
    ASSERT_NE(road, nullptr);
    // The name kept is the full path in lower case, which is what makes the lookup below
    // independent of case.
    EXPECT_EQ(road->getName(), core::stringc("/res/road.tga"));
    EXPECT_EQ(road->getColorFormat(), ECF_R5G6B5);
    // The one reference belongs to the manager's table. getTexture() hands out a plain pointer
    // that the caller must not drop.
    EXPECT_EQ(road->getReferenceCount(), 1);
    EXPECT_EQ(Rec.count("glTexImage2D"), 1u);

    Rec.clear();
    EXPECT_EQ(Driver->getTexture("ROAD.TGA"), road);
    // No call at all: the second request neither uploads nor binds.
    EXPECT_TRUE(Rec.calls().empty());
    EXPECT_EQ(Driver->getTextureCount(), 1u);

    // Released with the table: the GL texture goes with it.
    Driver->removeTexture(road);
    EXPECT_EQ(Rec.count("glDeleteTextures"), 1u);
}

TEST_F(ManagerWithGLTexturesTest, FilesThatAreNoRawTextureGiveNullAndKeepNothing)
{
    Fs->put("odd.tga.tex", TexFileBuilder(32, 2, 2).build());
    Fs->put("magic.bmp.tex", std::string("BTEX") + std::string(40, '\0'));
    // A complete file would take 5 bytes of header and 4 * 4 * 4 = 64 of pixels, so the truncated
    // one cannot hold the rows it announces.
    Fs->put("short.tga.tex", TexFileBuilder(TexFileBuilder::RGBA8888, 4, 4).truncate(20).build());
    for (const char* name : {"odd.tga", "magic.bmp", "short.tga"})
    {
        SCOPED_TRACE(name);
        Rec.clear();
        EXPECT_EQ(Driver->getTexture(name), nullptr);
        // The contents are judged before a GL name is generated, so a refused file leaves nothing
        // to clean up.
        EXPECT_EQ(Rec.count("glGenTextures"), 0u);
    }
    EXPECT_EQ(Driver->getTextureCount(), 0u);
    // The log runs on through the loop, so three lines mean one for each of the three files.
    EXPECT_EQ(Log.count("Could not load texture"), 3u);
    EXPECT_TRUE(Log.contains("Unsupported raw texture format"));
    EXPECT_TRUE(Log.contains("shorter than its pixel rows"));
}

TEST_F(ManagerWithGLTexturesTest, ImagesBecomeGLTexturesThroughTheLoaders)
{
    // A name that is not substituted goes to the image loaders and the
    // driver's texture from an image.
    IImage* image = texturetest::makeImage(ECF_A8R8G8B8, 2, 2);
    ITexture* t = Driver->addTexture("Added", image);
    // The test gives up its reference as soon as the texture is made; the texture does not depend
    // on the caller keeping the image.
    image->drop();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getDriverType(), EDT_OPENGL_ES1);
    EXPECT_EQ(Driver->findTexture("ADDED"), t);
    ITexture* blank = Driver->addTexture(core::dimension2d<s32>(4, 4), "blank", ECF_A1R5G5B5);
    ASSERT_NE(blank, nullptr);
    // Both ways of adding, from an image and as a blank of a given size, enter the texture in the
    // same table.
    EXPECT_EQ(Driver->getTextureCount(), 2u);
}


TEST_F(ManagerWithGLTexturesTest, ClearingReleasesTheGLTextureAndKeepsTheTexture)
{
    IImage* image = texturetest::makeImage(ECF_A8R8G8B8, 2, 2);
    ITexture* t = Driver->addTexture("kept", image);
    image->drop();
    ASSERT_NE(t, nullptr);
    // Read beforehand, because clearing takes the GL name away from the texture.
    const GLuint name = static_cast<CCommonGLTexture*>(t)->getOpenGLTextureName();
    Rec.clear();
    Driver->clearTexture(t);
    EXPECT_EQ(Rec.texts(), (std::vector<std::string>{test::RecordingGL::format("glDeleteTextures", 1, &name)}));
    EXPECT_FALSE(static_cast<CCommonGLTexture*>(t)->isValid());
    // Pointers held by callers stay good: the object remains in the table under its name, without
    // a GL texture behind it.
    EXPECT_EQ(Driver->findTexture("kept"), t);
    // Nothing left to release, and nothing is sent for it again.
    Rec.clear();
    Driver->clearTexture(t);
    Driver->clearTexture(nullptr);
    // Clearing twice and clearing null are both allowed and reach no GL function.
    EXPECT_TRUE(Rec.calls().empty());
}

TEST_F(ManagerWithGLTexturesTest, TheNullDriverCallsNoGLForTextures)
{
    IVideoDriver* nullDriver = createNullDriver(Fs, core::dimension2d<s32>(480, 320));
    // A valid 1 by 1 file, so that the null returned for it below comes from the driver and not
    // from bad data.
    Fs->put("car.tga.tex", TexFileBuilder(TexFileBuilder::RGBA8888, 1, 1).build());
    IImage* image = texturetest::makeImage(ECF_A8R8G8B8, 2, 2);
    Rec.clear();
    EXPECT_EQ(nullDriver->getTexture("car.tga"), nullptr);
    EXPECT_EQ(nullDriver->addTexture("img", image), nullptr);
    EXPECT_EQ(nullDriver->addTexture(core::dimension2d<s32>(2, 2), "blank", ECF_A8R8G8B8), nullptr);
    // A texture of another driver, cleared by the null driver, keeps its GL
    // texture.
    ITexture* glTexture = Driver->addTexture("gl", image);
    Rec.clear();
    // The driver asked to clear decides what happens, not the one that made the texture; the null
    // driver has no GL work to do.
    nullDriver->clearTexture(glTexture);
    EXPECT_TRUE(Rec.calls().empty());
    EXPECT_TRUE(static_cast<CCommonGLTexture*>(glTexture)->isValid());
    image->drop();
    // The fixture knows nothing of this second driver, so the test drops it itself, while the file
    // system it was given still exists.
    nullDriver->drop();
}

} // namespace

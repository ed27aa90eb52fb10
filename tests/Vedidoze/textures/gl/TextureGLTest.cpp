// Textures on Mesa: what the raw reader and the image upload hand the GL is
// what the GL holds, colour for colour, read back through a framebuffer
// object of the test's own; locking reads the real texels and a lock/unlock
// pair that writes nothing leaves the texture as it was.
#include "../TextureTestSupport.h"

#include "io/IReadFile.h"
#include "support/CapturingLogger.h"
#include "support/GLTestSupport.h"
#include "support/TexFileBuilder.h"
#include "video/CEGLContext.h"
#include "video/COpenGLESTexture.h"

#include <cstdlib>

using namespace duz;
using namespace duz::video;
using testsupport::TexFileBuilder;

namespace
{

// One texel as read back from the GL. The channels are ints rather than bytes, so near() can
// subtract two of them and get a negative difference.
struct Texel
{
    int r, g, b, a;
};

std::ostream& operator<<(std::ostream& os, const Texel& t)
{
    return os << "(" << t.r << ", " << t.g << ", " << t.b << ", " << t.a << ")";
}

// Within one step of a 5-bit channel.
::testing::AssertionResult near(const Texel& got, const Texel& want, int tolerance = 8)
{
    // Each channel has to be within the tolerance by itself, so differences don't add up, and
    // alpha counts like a colour. The default of 8 comes from 255 / 31, about 8.2; a tolerance of
    // 0 asks for exact equality.
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got << " is not " << want;
}

// Gives each test its own offscreen context and a GL driver on top of it. Textures made on a
// test's stack are destroyed when the body ends, before TearDown() takes the driver and the
// context away.
class TextureGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetGLFunctions();
        test::holdGLDriver();
        SEGLContextParameters p;
        p.Width = 64;
        p.Height = 64;
        p.Bits = 32;
        p.WithAlphaChannel = true;
        // Must come before makeDriver(), which reads the GL's strings and so needs a current
        // context. If this fails, SetUp() returns here with Driver still null, and gtest skips the
        // test body but still runs TearDown().
        ASSERT_TRUE(Context.createOffscreen(p));
        Driver = texturetest::makeDriver();
        // readTexture() looks at level 0 only, so mipmaps stay off unless a test turns them on.
        Driver->setOption(EVDO_CREATE_MIP_MAPS, false);
        // Takes out an error that setting up may have left, so that the GL_NO_ERROR checks in the
        // tests speak of their own calls.
        gl().glGetError();
    }

    void TearDown() override
    {
        // Null when the context could not be made. The driver goes before the context because the
        // textures it still holds, such as those added with addTexture(), need a GL to be deleted
        // in.
        if (Driver)
            texturetest::dropDriver(Driver);
        Context.destroy();
        resetGLFunctions();
    }

    // Level 0 of a GL texture, bottom row (v = 0) first, through a
    // framebuffer object of the test's own.
    std::vector<Texel> readTexture(GLuint name, int width, int height)
    {
        const SGLFunctions& g = gl();
        // The caller's framebuffer binding is remembered and put back at the end, so reading a
        // texture between two steps of a test does not change the state under test.
        GLint previous = 0;
        g.glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
        GLuint fbo = 0;
        g.glGenFramebuffersOES(1, &fbo);
        g.glBindFramebufferOES(GL_FRAMEBUFFER_OES, fbo);
        // Attaches the texture by its name, which leaves the GL_TEXTURE_2D binding untouched.
        g.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, name, 0);
        // An EXPECT and not an ASSERT, since gtest's fatal checks can't be used in a function that
        // returns a value.
        EXPECT_EQ(g.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), GLenum(GL_FRAMEBUFFER_COMPLETE_OES));
        // Four bytes a texel makes every row a multiple of 4, so the GL's default pack alignment
        // adds no fill: 3 by 2 texels are exactly 24 bytes.
        std::vector<u8> bytes(static_cast<size_t>(width * height * 4));
        g.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        g.glBindFramebufferOES(GL_FRAMEBUFFER_OES, static_cast<GLuint>(previous));
        g.glDeleteFramebuffersOES(1, &fbo);
        // The texel at (x, y) ends up at index y * width + x, with y counted from the bottom.
        std::vector<Texel> texels;
        for (size_t i = 0; i < bytes.size(); i += 4)
            texels.push_back(Texel{bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
        return texels;
    }

    static io::IReadFile* fileOf(const std::string& bytes)
    {
        // The file gets a heap copy because the string is often a temporary that is gone before
        // the file is read. The final true hands that copy over to the file; the caller only has
        // to drop the file.
        u8* copy = new u8[bytes.size()];
        std::copy(bytes.begin(), bytes.end(), copy);
        return io::createMemoryReadFile(copy, static_cast<s32>(bytes.size()), "fixture.tex", true);
    }

    CEGLContext Context;
    texturetest::TestGLDriver* Driver = nullptr;
};

TEST_F(TextureGLTest, RawTextureTexelsReadBackWithTheirColours)
{
    // Width 3 gives the 16-bit formats rows with fill; the second row shows
    // whether the GL skipped it.
    const Texel red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, clear{255, 255, 255, 0};
    // At width 3 a 16-bit row is 6 bytes, filled up to 8 for 4-byte alignment, while an RGBA8888
    // row is 12 bytes and needs no fill. If the fill were taken for texels, the second row would
    // come back shifted.
    for (int code : {TexFileBuilder::RGBA8888, TexFileBuilder::RGB565, TexFileBuilder::RGBA5551})
    {
        SCOPED_TRACE(code);
        TexFileBuilder builder(code, 3, 2);
        builder.pixel(0, 0, 255, 0, 0).pixel(1, 0, 0, 255, 0).pixel(2, 0, 0, 0, 255);
        builder.pixel(0, 1, 0, 0, 255).pixel(1, 1, 255, 0, 0).pixel(2, 1, 255, 255, 255, 0);
        io::IReadFile* file = fileOf(builder.build());
        COpenGLESTexture texture(file, "raw", true, Driver);
        // Dropped before the texels are looked at, so the texture has to have taken all it needs
        // from the file in its constructor.
        file->drop();
        ASSERT_TRUE(texture.isValid());
        EXPECT_EQ(gl().glGetError(), GLenum(GL_NO_ERROR));

        const std::vector<Texel> t = readTexture(texture.getOpenGLTextureName(), 3, 2);
        // RGB565 has nowhere to keep the alpha of 0 given to the last pixel, and the GL reads a
        // missing alpha as 255. That texel is therefore expected to be opaque white there and
        // clear white in the other two formats.
        const bool hasAlpha = code != TexFileBuilder::RGB565;
        EXPECT_TRUE(near(t[0], red));
        EXPECT_TRUE(near(t[1], green));
        EXPECT_TRUE(near(t[2], blue));
        EXPECT_TRUE(near(t[3], blue));
        EXPECT_TRUE(near(t[4], red));
        EXPECT_TRUE(near(t[5], hasAlpha ? clear : Texel{255, 255, 255, 255}));
    }
}

TEST_F(TextureGLTest, ImageTexelsReadBackWithTheirColoursInEveryUploadFormat)
{
    // One colour for each texel of the 3 by 2 image. Every channel is 0 or 255, so even 5-bit
    // channels can hold them; the fourth, white with alpha 0, is the one that shows whether alpha
    // survived.
    const std::vector<SColor> colours = {SColor(255, 255, 0, 0), SColor(255, 0, 255, 0), SColor(255, 0, 0, 255),
                                         SColor(0, 255, 255, 255), SColor(255, 255, 255, 0),
                                         SColor(255, 0, 0, 0)};
    // A source format, the driver options to set for it (0 for none), and whether an alpha of 0
    // should still be 0 in the GL.
    struct Case
    {
        ECOLOR_FORMAT source;
        u32 options;
        bool alpha;
    };
    const Case cases[] = {
        {ECF_A1R5G5B5, 0, true},
        {ECF_A8R8G8B8, EVDO_ALWAYS_32_BIT, true},
        {ECF_A8R8G8B8, EVDO_NO_ALPHA_CHANNEL, false},
        {ECF_A1R5G5B5, EVDO_NO_ALPHA_CHANNEL, false},
        {ECF_R8G8B8, EVDO_ALWAYS_32_BIT, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "source " << c.source << " options " << c.options);
        // The driver is shared by all the cases, so the options of the one before are cleared
        // first; otherwise EVDO_NO_ALPHA_CHANNEL from the third case would still hold in the
        // fifth.
        Driver->setOption(EVDO_TEXTURE_DEPTH_GROUP | EVDO_NO_ALPHA_CHANNEL, false);
        if (c.options)
            Driver->setOption(c.options, true);
        // 3 by 2: odd rows of every format.
        IImage* image = texturetest::makeImage(c.source, 3, 2, colours);
        COpenGLESTexture texture(image, "image", Driver);
        image->drop();
        ASSERT_TRUE(texture.isValid());
        EXPECT_EQ(gl().glGetError(), GLenum(GL_NO_ERROR));

        const std::vector<Texel> t = readTexture(texture.getOpenGLTextureName(), 3, 2);
        EXPECT_TRUE(near(t[0], {255, 0, 0, 255}));
        EXPECT_TRUE(near(t[1], {0, 255, 0, 255}));
        EXPECT_TRUE(near(t[2], {0, 0, 255, 255}));
        // Alpha is lost either because the option asks for that or because the source, ECF_R8G8B8,
        // has none to begin with.
        EXPECT_TRUE(near(t[3], {255, 255, 255, c.alpha ? 0 : 255}));
        EXPECT_TRUE(near(t[4], {255, 255, 0, 255}));
        EXPECT_TRUE(near(t[5], {0, 0, 0, 255}));
    }
}

TEST_F(TextureGLTest, MipmappedTexturesAreAcceptedByTheGL)
{
    Driver->setOption(EVDO_CREATE_MIP_MAPS, true);
    Driver->setOption(EVDO_ALWAYS_32_BIT, false);
    // 5 by 3 is neither square nor a power of two, so the sides shrink unevenly from level to
    // level. Only validity and the GL's error state are checked here, not the texels.
    for (ECOLOR_FORMAT format : {ECF_A1R5G5B5, ECF_A8R8G8B8, ECF_A8})
    {
        IImage* image = texturetest::makeImage(format, 5, 3, std::vector<SColor>(15, SColor(255, 255, 0, 0)));
        COpenGLESTexture texture(image, "mip", Driver);
        image->drop();
        EXPECT_TRUE(texture.isValid());
        EXPECT_EQ(gl().glGetError(), GLenum(GL_NO_ERROR)) << format;
    }
}

TEST_F(TextureGLTest, LockReadsTheTexelsAndAnUntouchedUnlockChangesNothing)
{
    TexFileBuilder builder(TexFileBuilder::RGB565, 2, 2);
    builder.pixel(0, 0, 255, 0, 0).pixel(1, 0, 0, 255, 0).pixel(0, 1, 0, 0, 255).pixel(1, 1, 255, 255, 255);
    io::IReadFile* file = fileOf(builder.build());
    COpenGLESTexture texture(file, "locked", true, Driver);
    file->drop();
    ASSERT_TRUE(texture.isValid());
    // Taken before the first lock, as the reference for both comparisons below.
    const std::vector<Texel> before = readTexture(texture.getOpenGLTextureName(), 2, 2);

    // The CPU copy holds what the GL holds, in the texture's own format.
    auto* pixels = static_cast<u16*>(texture.lock());
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(texture.getColorFormat(), ECF_R5G6B5);
    // Two texels of 2 bytes each: a row of 4 bytes, without fill.
    EXPECT_EQ(texture.getPitch(), 4u);
    EXPECT_EQ(pixels[0], SColor(255, 255, 0, 0).toR5G6B5());
    EXPECT_EQ(pixels[1], SColor(255, 0, 255, 0).toR5G6B5());
    // Index 2 is the first texel of the second row, (0, 1) in the builder. A raw texture is locked
    // in the order of its file, with no flip.
    EXPECT_EQ(pixels[2], SColor(255, 0, 0, 255).toR5G6B5());
    texture.unlock();
    const std::vector<Texel> after = readTexture(texture.getOpenGLTextureName(), 2, 2);
    // Tolerance 0: the texels go out and back in the same 16-bit format, so no rounding is allowed
    // for.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(near(after[i], before[i], 0)) << i;

    // Writing one texel changes that texel only.
    pixels = static_cast<u16*>(texture.lock());
    ASSERT_NE(pixels, nullptr);
    // Index 3 is texel (1, 1), white until now, so black can't be mistaken for the old value.
    pixels[3] = SColor(255, 0, 0, 0).toR5G6B5();
    texture.unlock();
    EXPECT_EQ(gl().glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<Texel> written = readTexture(texture.getOpenGLTextureName(), 2, 2);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(near(written[i], before[i], 0)) << i;
    EXPECT_TRUE(near(written[3], {0, 0, 0, 255}, 0));
}

TEST_F(TextureGLTest, ImageTextureLocksAtItsGLSize)
{
    // Without NPOT textures a 3 by 2 image becomes a 4 by 2 texture; the
    // lock covers all of it, so unlocking puts back every texel.
    Driver->HideNPOT = true;
    IImage* image = texturetest::makeImage(ECF_A8R8G8B8, 3, 2, std::vector<SColor>(6, SColor(255, 10, 20, 30)));
    COpenGLESTexture texture(image, "image", Driver);
    image->drop();
    const core::dimension2d<s32> glSize = texture.getTextureSize();
    // Fatal, because the comparisons below would prove nothing about padding if the texture had
    // kept the image's 3 by 2.
    ASSERT_EQ(glSize, core::dimension2d<s32>(4, 2));
    const std::vector<Texel> before = readTexture(texture.getOpenGLTextureName(), glSize.Width, glSize.Height);
    // Locked once with true and once with the default argument, so the texels are compared after
    // both kinds of lock and unlock.
    ASSERT_NE(texture.lock(true), nullptr);
    EXPECT_EQ(texture.getSize(), glSize);
    // The original size stays that of the image, even though getSize() reports the padded 4 by 2.
    EXPECT_EQ(texture.getOriginalSize(), core::dimension2d<s32>(3, 2));
    texture.unlock();
    ASSERT_NE(texture.lock(), nullptr);
    texture.unlock();
    const std::vector<Texel> after = readTexture(texture.getOpenGLTextureName(), glSize.Width, glSize.Height);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(near(after[i], before[i], 0)) << i;
}

TEST_F(TextureGLTest, RenderTargetsRenderThroughTheirFramebufferAndLockTopRowFirst)
{
    COpenGLESTexture target(core::dimension2d<s32>(4, 4), "rtt", Driver, false);
    ASSERT_TRUE(target.isValid());
    ASSERT_TRUE(target.isFrameBufferObject());
    EXPECT_EQ(gl().glGetError(), GLenum(GL_NO_ERROR));

    // Bottom half red, top half blue, as rendered.
    const SGLFunctions& g = gl();
    target.bindRTT();
    // glClear ignores the viewport but obeys the scissor, which is how one target gets two colours
    // without drawing anything. Scissor rows count from the bottom: the first box covers rows 0
    // and 1, the second rows 2 and 3.
    g.glEnable(GL_SCISSOR_TEST);
    g.glScissor(0, 0, 4, 2);
    g.glClearColor(1, 0, 0, 1);
    g.glClear(GL_COLOR_BUFFER_BIT);
    g.glScissor(0, 2, 4, 2);
    g.glClearColor(0, 0, 1, 1);
    g.glClear(GL_COLOR_BUFFER_BIT);
    // Left on, the scissor would cut short any later clear in this context.
    g.glDisable(GL_SCISSOR_TEST);
    target.unbindRTT();

    const std::vector<Texel> texels = readTexture(target.getOpenGLTextureName(), 4, 4);
    // readTexture() starts at the bottom, so index 0 is the bottom left texel and 15 (3 * 4 + 3)
    // the top right.
    EXPECT_TRUE(near(texels[0], {255, 0, 0, 255}, 0));
    EXPECT_TRUE(near(texels[15], {0, 0, 255, 255}, 0));

    // The lock shows the picture the right way up: blue on top.
    const auto* pixels = static_cast<const u32*>(target.lock(true));
    ASSERT_NE(pixels, nullptr);
    // The same two indexes as above with the colours swapped: the locked copy starts with the top
    // row.
    EXPECT_EQ(SColor::fromA8R8G8B8(pixels[0]), SColor(255, 0, 0, 255));
    EXPECT_EQ(SColor::fromA8R8G8B8(pixels[15]), SColor(255, 255, 0, 0));
    target.unlock();
    // Unlocking put nothing back: the texture keeps its rows.
    ASSERT_NE(target.lock(), nullptr);
    target.unlock();
    const std::vector<Texel> again = readTexture(target.getOpenGLTextureName(), 4, 4);
    // Had an unlock uploaded the locked copy, with its top row first, red and blue would have
    // changed places here.
    EXPECT_TRUE(near(again[0], {255, 0, 0, 255}, 0));
    EXPECT_TRUE(near(again[15], {0, 0, 255, 255}, 0));
}

TEST_F(TextureGLTest, ADepthTextureRenderTargetIsAcceptedOrFallsBackToARenderbuffer)
{
    // The GL either takes the depth texture as asked (no error, a complete
    // framebuffer) or lacks the extension, and then the target says so and
    // keeps its depth in a renderbuffer. Either way it renders.
    testsupport::CapturingLogger log;
    // Asked of the driver first, since every expectation about depth below depends on the answer.
    const bool offered = Driver->queryOpenGLFeature(CCommonGLExtensionHandler::EOGLF_OES_depth_texture);
    COpenGLESTexture target(core::dimension2d<s32>(4, 4), "depth", Driver, true);
    EXPECT_EQ(gl().glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(target.isDepthTexture(), offered);
    // The warning has to appear exactly when the extension is lacking; a warning despite the
    // extension fails as well. The log is made before the target so that it hears what the
    // constructor says.
    EXPECT_EQ(log.contains("GL_OES_depth_texture", ELL_WARNING), !offered);
    ASSERT_TRUE(target.isFrameBufferObject()) << log.lines().size() << " log lines";

    const SGLFunctions& g = gl();
    target.bindRTT();
    g.glClearColor(0, 1, 0, 1);
    g.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    target.unbindRTT();
    EXPECT_EQ(g.glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<Texel> texels = readTexture(target.getOpenGLTextureName(), 4, 4);
    // Index 5 is texel (1, 1) of the 4 by 4 target.
    EXPECT_TRUE(near(texels[5], {0, 255, 0, 255}, 0));
}

TEST_F(TextureGLTest, MakingTexturesLeavesTheDriversBindingAlone)
{
    IImage* image = texturetest::makeImage(ECF_A8R8G8B8, 2, 2, std::vector<SColor>(4, SColor(255, 255, 0, 0)));
    ITexture* first = Driver->addTexture("first", image);
    ASSERT_NE(first, nullptr);
    // Makes the first texture the bound one for both the driver and the GL, the state that
    // everything made below has to leave alone.
    ASSERT_TRUE(Driver->setTexture(0, first));
    const GLuint firstName = static_cast<CCommonGLTexture*>(first)->getOpenGLTextureName();

    // Every kind of texture is made while the driver holds the first bound.
    Driver->setOption(EVDO_CREATE_MIP_MAPS, true);
    ITexture* second = Driver->addTexture("second", image);
    image->drop();
    io::IReadFile* file = fileOf(TexFileBuilder(TexFileBuilder::RGBA8888, 2, 2).build());
    // Made by calling the driver's creation method directly, so neither this texture nor the
    // render target enters the driver's table; the test holds their references and drops them at
    // the end. The first and second belong to the table.
    ITexture* raw = Driver->createDeviceDependentNativeTextureFromFile(file, "raw", true);
    file->drop();
    ITexture* target = Driver->createDeviceDependentRTTexture(core::dimension2d<s32>(4, 4), "rtt", false, false);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(raw, nullptr);
    ASSERT_NE(target, nullptr);
    // Locking, unlocking and rebuilding mipmaps may also need a texture bound, so they are put to
    // the same test as creation.
    ASSERT_NE(target->lock(), nullptr);
    target->unlock();
    second->lock();
    second->unlock();
    second->regenerateMipMapLevels();

    // The driver's cache says the first is bound, and so does the GL.
    EXPECT_TRUE(Driver->setTexture(0, first));
    // Asks the GL itself, as the driver's answer alone would not show a binding changed behind its
    // back. The starting 0 can't pass for a match, since it is never the name of a generated
    // texture.
    GLint bound = 0;
    gl().glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), firstName);
    // Starts at -1 so that a query that writes nothing can't look like the expected 0, the default
    // framebuffer.
    GLint framebuffer = -1;
    gl().glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &framebuffer);
    EXPECT_EQ(framebuffer, 0);
    raw->drop();
    target->drop();
}

} // namespace

// Render targets (framebuffer objects, their failures and the copy path
// without them) and locking: texels read back through a framebuffer object,
// uploads only of what the caller wrote.
#include "TextureTestSupport.h"

#include "io/IReadFile.h"
#include "support/TexFileBuilder.h"
#include "video/COpenGLESTexture.h"

using namespace duz;
using namespace duz::video;
using test::RecordingGL;
using testsupport::TexFileBuilder;

namespace
{

// Tests here compare the GL calls that a texture makes with exact lists, so the fixture puts a
// recorder under the driver and keeps the record limited to what the test itself causes. Binding
// queries are answered from values a test sets with setIntegers, which is how the restoring of
// bindings is checked.
class LockAndRenderTargetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The extension string has to be in place before the driver is made, because the driver
        // reads it at that point; setting it later would need a new driver, as
        // useDriverWithExtensions makes.
        Rec.setString(GL_EXTENSIONS, texturetest::extensionsWithNPOT());
        Driver = texturetest::makeDriver();
        // With mipmaps on, extra glTexImage2D calls for the smaller levels would appear in the
        // expected call lists. The mipmap test switches the option back on for itself.
        Driver->setOption(EVDO_CREATE_MIP_MAPS, false);
        // Drops the calls from the driver's own creation, so that counts and lists start at zero
        // for the test.
        Rec.clear();
    }
    // Runs before the fixture's members are destroyed, so the recorder and the logger still exist
    // while the driver goes.
    void TearDown() override { texturetest::dropDriver(Driver); }

    // Reduces the record to function names in call order. It suits checks of sequence; where
    // arguments matter the tests use Rec.texts() instead.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const test::GLCall& call : Rec.calls())
            out.push_back(call.name);
        return out;
    }

    // A driver that read another extension string.
    void useDriverWithExtensions(const std::string& extensions)
    {
        // The old driver goes first and the new string is set before makeDriver, in the same order
        // as in SetUp. Textures made with the old driver must be gone by then, so call this at the
        // start of a test.
        texturetest::dropDriver(Driver);
        Rec.setString(GL_EXTENSIONS, extensions);
        Driver = texturetest::makeDriver();
        Driver->setOption(EVDO_CREATE_MIP_MAPS, false);
        Rec.clear();
    }

    // The framebuffer-object entries gone, as on a GL without the extension.
    void withoutFramebufferObjects()
    {
        // The driver already exists when these entries are cleared, so the tests rely on the
        // entries being looked at when a texture is made or locked and not just once at driver
        // creation.
        Rec.table().glGenFramebuffersOES = nullptr;
        Rec.table().glBindFramebufferOES = nullptr;
        Rec.table().glDeleteFramebuffersOES = nullptr;
        Rec.table().glCheckFramebufferStatusOES = nullptr;
        Rec.table().glFramebufferTexture2DOES = nullptr;
        Rec.table().glFramebufferRenderbufferOES = nullptr;
        Rec.table().glGenRenderbuffersOES = nullptr;
        Rec.table().glBindRenderbufferOES = nullptr;
        Rec.table().glRenderbufferStorageOES = nullptr;
        Rec.table().glDeleteRenderbuffersOES = nullptr;
    }

    // Makes a texture of solid red from a raw file held in memory. The caller owns the result and
    // has to delete it before TearDown drops the driver.
    COpenGLESTexture* rawTexture(int code, int width, int height)
    {
        const std::string bytes = TexFileBuilder(code, width, height).fill(255, 0, 0).build();
        std::vector<char> data(bytes.begin(), bytes.end());
        io::IReadFile* file = io::createMemoryReadFile(data.data(), static_cast<s32>(data.size()), "t.tex", false);
        auto* texture = new COpenGLESTexture(file, "t", true, Driver);
        // The file is given up while its buffer is still alive, and both are gone once this
        // returns. The texture therefore has to take what it needs from the file inside its
        // constructor.
        file->drop();
        return texture;
    }

    test::RecordingGL Rec;
    testsupport::CapturingLogger Log;
    texturetest::TestGLDriver* Driver = nullptr;
};

TEST_F(LockAndRenderTargetTest, RenderTargetIsAColourTextureOnAFramebufferWithADepthRenderbuffer)
{
    // Two different non-zero names, so that putting the old bindings back can be told apart from
    // binding 0 or from mixing up the two.
    Rec.setIntegers(GL_TEXTURE_BINDING_2D, {9});
    Rec.setIntegers(GL_FRAMEBUFFER_BINDING_OES, {4});
    {
        // Width and height differ so that swapping them anywhere would show in the recorded
        // arguments.
        COpenGLESTexture target(core::dimension2d<s32>(64, 32), "RTT", Driver, false);
        // The order carries meaning. Depth storage is allocated first, the colour texture is
        // created while the new framebuffer is bound, and the status is asked for after both
        // attachments, since it judges what is attached at that moment. The last two binds restore
        // the framebuffer and then the texture.
        EXPECT_EQ(names(), (std::vector<std::string>{
                               "glGetIntegerv", "glGenRenderbuffersOES", "glBindRenderbufferOES",
                               "glRenderbufferStorageOES", "glGetIntegerv", "glGenFramebuffersOES",
                               "glBindFramebufferOES", "glGenTextures", "glBindTexture", "glTexImage2D",
                               "glFramebufferTexture2DOES", "glFramebufferRenderbufferOES", "glGetError",
                               "glCheckFramebufferStatusOES", "glBindFramebufferOES", "glBindTexture"}));
        // The depth storage has the size of the colour texture, 64 by 32; an OES framebuffer whose
        // attachments differ in size is incomplete.
        EXPECT_EQ(Rec.texts("glRenderbufferStorageOES"),
                  (std::vector<std::string>{RecordingGL::format("glRenderbufferStorageOES", GLenum(GL_RENDERBUFFER_OES),
                                                                GLenum(GL_DEPTH_COMPONENT16_OES), 64, 32)}));
        EXPECT_EQ(Rec.texts("glFramebufferTexture2DOES"),
                  (std::vector<std::string>{RecordingGL::format(
                      "glFramebufferTexture2DOES", GLenum(GL_FRAMEBUFFER_OES), GLenum(GL_COLOR_ATTACHMENT0_OES),
                      GLenum(GL_TEXTURE_2D), target.getOpenGLTextureName(), 0)}));
        // The driver's framebuffer and texture bindings are back.
        EXPECT_EQ(Rec.texts("glBindFramebufferOES").back(),
                  RecordingGL::format("glBindFramebufferOES", GLenum(GL_FRAMEBUFFER_OES), GLuint(4)));
        EXPECT_EQ(Rec.texts("glBindTexture").back(),
                  RecordingGL::format("glBindTexture", GLenum(GL_TEXTURE_2D), GLuint(9)));

        EXPECT_TRUE(target.isValid());
        EXPECT_TRUE(target.isFrameBufferObject());
        EXPECT_TRUE(target.isRenderTarget());
        EXPECT_EQ(target.getColorFormat(), ECF_A8R8G8B8);
        EXPECT_EQ(target.getSize(), core::dimension2d<s32>(64, 32));
        EXPECT_EQ(target.getWrapS(), ETW_CLAMP);
        EXPECT_EQ(target.getWrapT(), ETW_CLAMP);
        // Texture names are kept in lower case: "RTT" went in and "rtt" comes out.
        EXPECT_EQ(target.getName(), core::stringc("rtt"));

        Rec.clear();
        target.bindRTT();
        // Binding also sets the viewport to the target's own size, since the viewport is GL state
        // that does not follow the bound framebuffer.
        EXPECT_EQ(Rec.texts(), (std::vector<std::string>{
                                   RecordingGL::format("glViewport", 0, 0, 64, 32),
                                   RecordingGL::format("glBindFramebufferOES", GLenum(GL_FRAMEBUFFER_OES),
                                                       target.getFrameBufferName())}));
        Rec.clear();
        target.unbindRTT();
        // A single call: with a framebuffer object the image is already in the texture, so nothing
        // is copied on the way out. Compare the targets without one, which end with
        // glCopyTexImage2D.
        EXPECT_EQ(Rec.texts(), (std::vector<std::string>{RecordingGL::format(
                                   "glBindFramebufferOES", GLenum(GL_FRAMEBUFFER_OES), GLuint(0))}));
        Rec.clear();
    }
    // The inner scope has ended and the record was cleared just before, so these are the
    // destructor's calls alone. The framebuffer is deleted before the two objects that were
    // attached to it.
    EXPECT_EQ(names(), (std::vector<std::string>{"glDeleteFramebuffersOES", "glDeleteRenderbuffersOES",
                                                 "glDeleteTextures"}));
}

TEST_F(LockAndRenderTargetTest, DepthTextureRenderTargetAttachesDepthAndStencilAsTextures)
{
    // The leading space separates the added name from the last one in the list, as extension names
    // in the string are divided by spaces.
    useDriverWithExtensions(texturetest::extensionsWithNPOT() + " GL_OES_depth_texture");
    {
        COpenGLESTexture target(core::dimension2d<s32>(8, 8), "d", Driver, true);
        EXPECT_TRUE(target.isDepthTexture());
        // Depth texel storage in the one format and type pair the extension
        // accepts; an ES GL refuses any other.
        const std::vector<std::string> images = Rec.texts("glTexImage2D");
        // One image for depth and one for colour. Depth comes first, just as the renderbuffer does
        // in the ordinary case, so index 0 is the one to check.
        ASSERT_EQ(images.size(), 2u);
        EXPECT_EQ(images[0], RecordingGL::format("glTexImage2D", GLenum(GL_TEXTURE_2D), 0, GLint(0x1902), 8, 8, 0,
                                                 GLenum(0x1902), GLenum(GL_UNSIGNED_SHORT), nullptr));
        EXPECT_EQ(Rec.count("glGenRenderbuffersOES"), 0u);
        EXPECT_EQ(Rec.count("glGenTextures"), 2u);
        const std::vector<std::string> attach = Rec.texts("glFramebufferTexture2DOES");
        // Three attachment calls are expected, and the two checked below are told apart by
        // position, so a change in their order breaks this test even if the framebuffer stays the
        // same.
        ASSERT_EQ(attach.size(), 3u);
        // Texture name 0 leaves the stencil point empty. The target has a depth texture but no
        // stencil.
        EXPECT_EQ(attach[1], RecordingGL::format("glFramebufferTexture2DOES", GLenum(GL_FRAMEBUFFER_OES),
                                                 GLenum(GL_STENCIL_ATTACHMENT_OES), GLenum(GL_TEXTURE_2D), GLuint(0),
                                                 0));
        EXPECT_EQ(attach[2], RecordingGL::format("glFramebufferTexture2DOES", GLenum(GL_FRAMEBUFFER_OES),
                                                 GLenum(GL_DEPTH_ATTACHMENT_OES), GLenum(GL_TEXTURE_2D),
                                                 target.getDepthAttachmentName(), 0));
        Rec.clear();
    }
    // The depth texture goes as a texture.
    EXPECT_EQ(names(), (std::vector<std::string>{"glDeleteFramebuffersOES", "glDeleteTextures", "glDeleteTextures"}));
}

// Asking for a depth texture is a wish, not a demand: without the extension the target falls back
// to a renderbuffer, logs a warning and still ends up as a complete framebuffer object.
TEST_F(LockAndRenderTargetTest, WithoutTheDepthTextureExtensionADepthRenderbufferServes)
{
    {
        COpenGLESTexture target(core::dimension2d<s32>(8, 8), "d", Driver, true);
        EXPECT_FALSE(target.isDepthTexture());
        EXPECT_TRUE(Log.contains("GL_OES_depth_texture", ELL_WARNING));
        // The one texture is the colour texture; depth lives in the renderbuffer checked next.
        EXPECT_EQ(Rec.count("glGenTextures"), 1u);
        EXPECT_EQ(Rec.texts("glRenderbufferStorageOES"),
                  (std::vector<std::string>{RecordingGL::format("glRenderbufferStorageOES", GLenum(GL_RENDERBUFFER_OES),
                                                                GLenum(GL_DEPTH_COMPONENT16_OES), 8, 8)}));
        EXPECT_EQ(Rec.count("glFramebufferRenderbufferOES"), 1u);
        EXPECT_TRUE(target.isFrameBufferObject());
        Rec.clear();
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"glDeleteFramebuffersOES", "glDeleteRenderbuffersOES",
                                                 "glDeleteTextures"}));
}

// A framebuffer that the GL reports as incomplete must not cost the caller the whole target. The
// framebuffer and its depth buffer are given up within the constructor, and the colour texture
// stays to serve the copy path.
TEST_F(LockAndRenderTargetTest, IncompleteFramebufferKeepsOnlyTheColourTextureAndSaysWhy)
{
    struct Case
    {
        GLenum status;
        const char* reason;
    };
    // The last entry is a status with no text of its own. It stands for values the status switch
    // does not know, where just the general error line is logged.
    const Case cases[] = {
        {GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_OES, "FBO has one or several incomplete image attachments"},
        {GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_OES, "FBO missing an image attachment"},
        {GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_OES, "FBO has one or several image attachments with different dimensions"},
        {GL_FRAMEBUFFER_INCOMPLETE_FORMATS_OES,
         "FBO has one or several image attachments with different internal formats"},
        {GL_FRAMEBUFFER_UNSUPPORTED_OES, "FBO format unsupported"},
        {0x1234, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        // Has to be set before the target is made, because the constructor asks for the status.
        Rec.setFramebufferStatus(c.status);
        Rec.clear();
        // The number of log lines is checked below, so lines from the previous round must go.
        Log.clear();
        COpenGLESTexture target(core::dimension2d<s32>(16, 16), "rtt", Driver, false);
        EXPECT_TRUE(target.isValid());
        EXPECT_FALSE(target.isFrameBufferObject());
        // The name is reset along with the deletion; a stale one would have the destructor delete
        // the renderbuffer a second time.
        EXPECT_EQ(target.getDepthAttachmentName(), 0u);
        EXPECT_EQ(Rec.count("glDeleteFramebuffersOES"), 1u);
        EXPECT_EQ(Rec.count("glDeleteRenderbuffersOES"), 1u);
        // The target is still alive here, so the counts cover the constructor's cleanup. Zero
        // deleted textures means the colour texture survived it.
        EXPECT_EQ(Rec.count("glDeleteTextures"), 0u);
        // Two lines when the status has a text, the reason and then "FBO error"; one line for
        // 0x1234. ASSERT is used because the lines are indexed next.
        ASSERT_EQ(Log.lines().size(), c.reason ? 2u : 1u);
        if (c.reason)
        {
            EXPECT_EQ(Log.lines()[0].text, c.reason);
        }
        EXPECT_EQ(Log.lines().back().text, "FBO error");
        EXPECT_EQ(Log.lines().back().level, ELL_ERROR);

        // Rendering ends by copying the screen into the colour texture.
        Rec.clear();
        target.unbindRTT();
        // The copy takes the full 16 by 16 area from the lower left corner of the screen into
        // level 0, with no border.
        EXPECT_EQ(Rec.texts("glCopyTexImage2D"),
                  (std::vector<std::string>{RecordingGL::format("glCopyTexImage2D", GLenum(GL_TEXTURE_2D), 0,
                                                                GLenum(GL_RGB), 0, 0, 16, 16, 0)}));
    }
}

// Same outcome as an incomplete framebuffer, but reached without making a framebuffer or
// renderbuffer first.
TEST_F(LockAndRenderTargetTest, WithoutFramebufferObjectsARenderTargetIsACopyTarget)
{
    withoutFramebufferObjects();
    Rec.setIntegers(GL_TEXTURE_BINDING_2D, {3});
    COpenGLESTexture target(core::dimension2d<s32>(8, 4), "rtt", Driver, false);
    EXPECT_TRUE(target.isValid());
    EXPECT_FALSE(target.isFrameBufferObject());
    // Just the colour texture is created, and the binding that was read at the start is put back
    // at the end.
    EXPECT_EQ(names(), (std::vector<std::string>{"glGetIntegerv", "glGenTextures", "glBindTexture", "glTexImage2D",
                                                 "glBindTexture"}));
    Rec.clear();
    target.bindRTT();
    // There is no framebuffer to bind, so drawing goes to the screen, limited by the viewport to
    // the 8 by 4 area that is copied later.
    EXPECT_EQ(Rec.texts(), (std::vector<std::string>{RecordingGL::format("glViewport", 0, 0, 8, 4)}));
    Rec.clear();
    target.unbindRTT();
    // glCopyTexImage2D writes to whichever texture is bound, so the target binds its own first.
    // The old binding is read before that, as it could not be recovered afterwards.
    EXPECT_EQ(names(), (std::vector<std::string>{"glGetIntegerv", "glBindTexture", "glCopyTexImage2D",
                                                 "glBindTexture"}));
    EXPECT_EQ(Rec.texts("glBindTexture").back(), RecordingGL::format("glBindTexture", GLenum(GL_TEXTURE_2D), GLuint(3)));
}

TEST_F(LockAndRenderTargetTest, LockReadsTheTexelsBackThroughAFramebufferObject)
{
    COpenGLESTexture* texture = rawTexture(TexFileBuilder::RGBA8888, 2, 1);
    Rec.setIntegers(GL_FRAMEBUFFER_BINDING_OES, {6});
    // The GL holds red and half-transparent blue.
    Rec.setHook([](const test::GLCall& call) {
        if (call.name != "glReadPixels")
            return;
        auto* out = static_cast<u8*>(const_cast<void*>(call.args[6].pointer));
        const u8 texels[] = {255, 0, 0, 255, 0, 0, 255, 128};
        std::copy(texels, texels + 8, out);
    });
    Rec.clear();
    const auto* pixels = static_cast<const u32*>(texture->lock());
    ASSERT_NE(pixels, nullptr);
    // The bytes arrive as red, green, blue, alpha, while the caller is handed A8R8G8B8 words, so
    // lock() reorders the channels. The second pixel, 0, 0, 255, 128, becomes blue with alpha 128.
    EXPECT_EQ(SColor::fromA8R8G8B8(pixels[0]), SColor(255, 255, 0, 0));
    EXPECT_EQ(SColor::fromA8R8G8B8(pixels[1]), SColor(128, 0, 0, 255));
    EXPECT_EQ(texture->getSize(), core::dimension2d<s32>(2, 1));
    // Two pixels at 4 bytes each. The pitch describes the locked copy.
    EXPECT_EQ(texture->getPitch(), 8u);
    // A framebuffer of its own, made and given back; the driver's is bound
    // again.
    EXPECT_EQ(Rec.count("glGenFramebuffersOES"), 1u);
    EXPECT_EQ(Rec.count("glDeleteFramebuffersOES"), 1u);
    EXPECT_EQ(Rec.texts("glBindFramebufferOES").back(),
              RecordingGL::format("glBindFramebufferOES", GLenum(GL_FRAMEBUFFER_OES), GLuint(6)));
    EXPECT_FALSE(Log.contains("read the texels"));

    // Uploaded back unless read-only; then the driver's binding is back.
    Rec.setIntegers(GL_TEXTURE_BINDING_2D, {2});
    Rec.clear();
    texture->unlock();
    // The copy was read from the GL in full, so sending it back loses nothing even though the
    // caller wrote nothing to it.
    EXPECT_EQ(Rec.count("glTexSubImage2D"), 1u);
    EXPECT_EQ(Rec.texts("glBindTexture").back(), RecordingGL::format("glBindTexture", GLenum(GL_TEXTURE_2D), GLuint(2)));
    Rec.clear();
    // Read-only: the following unlock must not upload, whatever the copy contains.
    texture->lock(true);
    texture->unlock();
    EXPECT_EQ(Rec.count("glTexSubImage2D"), 0u);
    EXPECT_EQ(Rec.count("glReadPixels"), 0u); // the copy is kept
    delete texture;
}

// An alpha texture (a glyph atlas) cannot be read back through a
// framebuffer: its blank copy is the designed start, not worth a warning to
// a player; a colour texture that cannot be read still warns.
TEST_F(LockAndRenderTargetTest, AnUnreadableAlphaTextureIsInformationAColourTextureAWarning)
{
    // Takes readback away from both textures, so that the pixel format alone decides the log
    // level.
    withoutFramebufferObjects();
    IImage* image = texturetest::makeImage(ECF_A8, 4, 4);
    COpenGLESTexture alpha(image, "atlas", Driver);
    image->drop();
    // A failed readback still yields memory to write to. Callers get null for a texture without a
    // GL object, not for texels that could not be read.
    ASSERT_NE(alpha.lock(), nullptr);
    alpha.unlock();
    EXPECT_TRUE(Log.contains("Could not read the texels of texture back: atlas", ELL_INFORMATION));
    EXPECT_FALSE(Log.contains("Could not read the texels of texture back: atlas", ELL_WARNING));

    image = texturetest::makeImage(ECF_A8R8G8B8, 4, 4);
    COpenGLESTexture colour(image, "picture", Driver);
    image->drop();
    ASSERT_NE(colour.lock(), nullptr);
    colour.unlock();
    // The same message as for the atlas, one level higher: here the caller sees blank texels in
    // place of a real picture.
    EXPECT_TRUE(Log.contains("Could not read the texels of texture back: picture", ELL_WARNING));
}

// When the texels could not be read, the copy starts blank. Uploading it untouched would wipe out
// the good texels that the GL still holds, so unlock() has to find out whether the caller changed
// it.
TEST_F(LockAndRenderTargetTest, UnreadCopyIsUploadedOnlyWhenTheCallerWroteToIt)
{
    withoutFramebufferObjects();
    // Three pixels of 2 bytes fill 6 bytes, which makes the row need 2 bytes of padding to reach a
    // multiple of 4.
    COpenGLESTexture* texture = rawTexture(TexFileBuilder::RGBA5551, 3, 1);
    Rec.clear();
    auto* pixels = static_cast<u16*>(texture->lock());
    ASSERT_NE(pixels, nullptr);
    EXPECT_TRUE(Log.contains("Could not read the texels of texture back", ELL_WARNING));
    EXPECT_EQ(texture->getColorFormat(), ECF_A1R5G5B5);
    texture->unlock();
    EXPECT_EQ(Rec.count("glTexSubImage2D"), 0u);

    // Written: uploaded in the GL's layout, rows padded.
    pixels = static_cast<u16*>(texture->lock());
    // In the caller's A1R5G5B5 layout red is 0xFC00: the alpha bit on top, then five bits of red.
    pixels[1] = SColor(255, 255, 0, 0).toA1R5G5B5();
    // The numbers are positions in the argument list of glTexSubImage2D: pixels at 8, width at 4,
    // height at 5. The last one is the bytes per pixel.
    texturetest::UploadCapture capture(Rec, "glTexSubImage2D", 8, 4, 5, 2);
    texture->unlock();
    ASSERT_EQ(capture.Uploads.size(), 1u);
    ASSERT_EQ(capture.Uploads[0].size(), 8u);
    // The second pixel lies at bytes 2 and 3, low byte first. In the GL's 5551 layout red sits in
    // the top five bits and alpha in the lowest, so 0xFC00 from the caller has to arrive as
    // 0xF801.
    EXPECT_EQ(capture.Uploads[0][2] | (capture.Uploads[0][3] << 8), 0xF801);
    // The record was not cleared after the first unlock, so one call in total covers both rounds.
    EXPECT_EQ(Rec.texts("glTexSubImage2D").size(), 1u);
    delete texture;
}

TEST_F(LockAndRenderTargetTest, LockingATextureWithoutGLObjectGivesNothing)
{
    COpenGLESTexture texture(static_cast<IImage*>(nullptr), "none", Driver);
    Rec.clear();
    EXPECT_EQ(texture.lock(), nullptr);
    // An unlock after a failed lock must do nothing, so callers need not pair the two strictly.
    texture.unlock();
    EXPECT_TRUE(Rec.calls().empty());
}

// Levels are built from the copy that lock() leaves behind, not from texels fetched for the
// purpose. The upload has to go to this texture even when the driver has another one bound.
TEST_F(LockAndRenderTargetTest, MipmapLevelsFromALockedCopyGoToThisTexture)
{
    Driver->setOption(EVDO_CREATE_MIP_MAPS, true);
    IImage* image = texturetest::makeImage(ECF_A8R8G8B8, 4, 4);
    COpenGLESTexture texture(image, "t", Driver);
    image->drop();
    // Nothing held, nothing to build from.
    Rec.clear();
    // The texture was filled from an image, but no copy of that is kept, so the call returns
    // without touching the GL.
    texture.regenerateMipMapLevels();
    EXPECT_TRUE(Rec.calls().empty());

    ASSERT_NE(texture.lock(), nullptr);
    texture.unlock();
    Rec.setIntegers(GL_TEXTURE_BINDING_2D, {8});
    Rec.clear();
    texture.regenerateMipMapLevels();
    // A 4 by 4 texture has two smaller levels, 2 by 2 and 1 by 1, hence two uploads. Level 0 is
    // not sent again.
    EXPECT_EQ(names(), (std::vector<std::string>{"glGetIntegerv", "glBindTexture", "glTexImage2D", "glTexImage2D",
                                                 "glBindTexture"}));
    EXPECT_EQ(Rec.texts("glBindTexture").front(),
              RecordingGL::format("glBindTexture", GLenum(GL_TEXTURE_2D), texture.getOpenGLTextureName()));
    EXPECT_EQ(Rec.texts("glBindTexture").back(), RecordingGL::format("glBindTexture", GLenum(GL_TEXTURE_2D), GLuint(8)));
}

// GL rows run from bottom to top and a locked copy runs from top to bottom. For a render target
// both directions have to be turned, or a lock followed by an unlock would leave the picture
// upside down.
TEST_F(LockAndRenderTargetTest, RenderTargetLockHandsTheTopRowFirstAndPutsRowsBackOnUnlock)
{
    // One pixel wide, so the index of a pixel is also the index of its row; three rows high, so
    // that the first and last differ from the middle.
    COpenGLESTexture target(core::dimension2d<s32>(1, 3), "rtt", Driver, false);
    // Rows as the GL holds them: bottom (row 0) red, then green, top blue.
    Rec.setHook([](const test::GLCall& call) {
        if (call.name != "glReadPixels")
            return;
        auto* out = static_cast<u8*>(const_cast<void*>(call.args[6].pointer));
        const u8 texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
        std::copy(texels, texels + 12, out);
    });
    auto* pixels = static_cast<u32*>(target.lock());
    ASSERT_NE(pixels, nullptr);
    // The last row delivered by the GL, blue, comes first, and red, which the GL delivered first,
    // is now at index 2.
    EXPECT_EQ(SColor::fromA8R8G8B8(pixels[0]), SColor(255, 0, 0, 255));
    EXPECT_EQ(SColor::fromA8R8G8B8(pixels[2]), SColor(255, 255, 0, 0));
    // Uploaded in the GL's row order: red first.
    texturetest::UploadCapture capture(Rec, "glTexSubImage2D", 8, 4, 5, 4);
    target.unlock();
    ASSERT_EQ(capture.Uploads.size(), 1u);
    // The first four bytes are red in RGBA order again: rows and channels have both been turned
    // back.
    EXPECT_EQ((std::vector<std::uint8_t>(capture.Uploads[0].begin(), capture.Uploads[0].begin() + 4)),
              (std::vector<std::uint8_t>{255, 0, 0, 255}));
}

} // namespace

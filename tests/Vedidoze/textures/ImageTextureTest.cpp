// Textures made from images: the upload format after the driver's options,
// the GL's word layouts, power-of-two rounding, the software mipmap chain,
// lower-cased names and the driver's binding left as it was.
#include "TextureTestSupport.h"

#include "video/COpenGLESTexture.h"

using namespace duz;
using namespace duz::video;
using test::RecordingGL;

namespace
{

// Builds OpenGL ES textures from small images and judges them by the GL calls they make, which a
// recorder keeps instead of drawing anything. A fixture sets up the recorder's extension string,
// makes a driver on it and empties the call list, so what a test reads comes from its own
// textures. Options are set on the driver before a texture is constructed, because the constructor
// converts, scales and uploads the image at once. Pixel contents are checked through a capture
// installed before the texture, filter and wrap state through an explicit parameter update
// afterwards.
class ImageTextureTest : public ::testing::Test
{
protected:
    // The default driver offers NPOT textures, so image sizes reach the GL unrounded unless a test
    // asks for the other extension set.
    void SetUp() override { useDriver(texturetest::extensionsWithNPOT()); }
    void TearDown() override { texturetest::dropDriver(Driver); }

    // Replaces the driver, since another extension set needs a newly made one. The string goes in
    // before the driver is made, mipmaps are switched off so that an image gives a single upload,
    // and the calls made on the way are cleared last.
    void useDriver(const std::string& extensions)
    {
        if (Driver)
            texturetest::dropDriver(Driver);
        Rec.setString(GL_EXTENSIONS, extensions);
        Driver = texturetest::makeDriver();
        Driver->setOption(EVDO_CREATE_MIP_MAPS, false);
        Rec.clear();
    }

    // Walks the whole list and keeps the latest match, or null when there is none. The result
    // points into the recorder's list, so it has to be looked up again after a clear or a new
    // driver.
    const test::GLCall* lastCall(const std::string& name) const
    {
        const test::GLCall* found = nullptr;
        for (const test::GLCall& call : Rec.calls())
            if (call.name == name)
                found = &call;
        return found;
    }

    test::RecordingGL Rec;
    testsupport::CapturingLogger Log;
    // Held by the fixture and released in TearDown, while the recorder and the log declared above
    // are still alive. The pointer changes whenever useDriver runs.
    CCommonGLDriver* Driver = nullptr;
};

// The alpha and depth options decide the format together. With no options a 5/6/5 image still
// becomes A1R5G5B5, because alpha is kept unless it is switched off; alpha-only images stay as
// they are whatever the options say.
TEST_F(ImageTextureTest, UploadFormatFollowsTheDriversOptions)
{
    struct Case
    {
        ECOLOR_FORMAT source;
        u32 options;
        GLenum format;
        GLenum type;
        ECOLOR_FORMAT uploaded;
    };
    const Case cases[] = {
        {ECF_A1R5G5B5, 0, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, ECF_A1R5G5B5},
        {ECF_R5G6B5, 0, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, ECF_A1R5G5B5},
        {ECF_R5G6B5, EVDO_ALWAYS_32_BIT, GL_RGBA, GL_UNSIGNED_BYTE, ECF_A8R8G8B8},
        {ECF_R8G8B8, 0, GL_RGBA, GL_UNSIGNED_BYTE, ECF_A8R8G8B8},
        {ECF_A8R8G8B8, EVDO_ALWAYS_16_BIT, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, ECF_A1R5G5B5},
        {ECF_A8R8G8B8, EVDO_PREFER_16_BIT, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, ECF_A1R5G5B5},
        {ECF_A1R5G5B5, EVDO_NO_ALPHA_CHANNEL, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, ECF_R5G6B5},
        {ECF_A8R8G8B8, EVDO_NO_ALPHA_CHANNEL, GL_RGB, GL_UNSIGNED_BYTE, ECF_R8G8B8},
        {ECF_A8, EVDO_NO_ALPHA_CHANNEL | EVDO_ALWAYS_16_BIT, GL_ALPHA, GL_UNSIGNED_BYTE, ECF_A8},
        {ECF_A8, EVDO_ALWAYS_32_BIT, GL_ALPHA, GL_UNSIGNED_BYTE, ECF_A8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "source " << c.source << " options " << c.options);
        // The driver is shared by the cases, so the bits of the case before are cleared first. A
        // case with options 0 then runs with none of them set.
        Driver->setOption(EVDO_TEXTURE_DEPTH_GROUP | EVDO_NO_ALPHA_CHANNEL, false);
        if (c.options)
            Driver->setOption(c.options, true);
        Rec.clear();
        IImage* image = texturetest::makeImage(c.source, 4, 4);
        COpenGLESTexture texture(image, "t", Driver);
        // The upload happened in the constructor, so the test can give up its reference to the
        // image before looking at the results.
        image->drop();
        const test::GLCall* upload = lastCall("glTexImage2D");
        ASSERT_NE(upload, nullptr);
        // Arguments 2 and 6 of glTexImage2D are the internal format and the format, which OpenGL
        // ES 1 requires to be equal; argument 7 is the pixel type.
        EXPECT_EQ(upload->args[2].integer, static_cast<long long>(c.format));
        EXPECT_EQ(upload->args[6].integer, static_cast<long long>(c.format));
        EXPECT_EQ(upload->args[7].integer, static_cast<long long>(c.type));
        EXPECT_EQ(texture.getColorFormat(), c.uploaded);
    }
}

TEST_F(ImageTextureTest, PixelsReachTheGLInItsLayouts)
{
    // A1R5G5B5 words keep alpha in bit 15; the GL's 5551 words keep it in
    // bit 0. A8R8G8B8 words become the bytes red, green, blue, alpha.
    const std::vector<SColor> colours = {SColor(255, 255, 0, 0), SColor(0, 0, 255, 0), SColor(255, 0, 0, 255),
                                         SColor(255, 255, 255, 255)};
    // With 32-bit forced, the A1R5G5B5 image would go up as four bytes a pixel and there would be
    // no 5551 words to check.
    Driver->setOption(EVDO_ALWAYS_32_BIT, false);
    {
        IImage* image = texturetest::makeImage(ECF_A1R5G5B5, 2, 2, colours);
        // The numbers are the places of the pixel pointer, width and height among glTexImage2D's
        // arguments, then the bytes per pixel. The capture must exist before the texture, which
        // uploads as it is constructed.
        texturetest::UploadCapture capture(Rec, "glTexImage2D", 8, 3, 4, 2);
        COpenGLESTexture texture(image, "t", Driver);
        image->drop();
        ASSERT_EQ(capture.Uploads.size(), 1u);
        const std::vector<std::uint8_t>& p = capture.Uploads[0];
        ASSERT_EQ(p.size(), 8u);
        // Joins two bytes with the low one first, the order of a little-endian machine.
        const auto word = [&p](std::size_t i) { return static_cast<u32>(p[2 * i] | (p[2 * i + 1] << 8)); };
        // Opaque red is 0xFC00 as A1R5G5B5. Moving the colour bits up by one gives 0xF800, and the
        // alpha bit that falls off the top returns as bit 0: 0xF801. Transparent green goes from
        // 0x03E0 to 0x07C0 with bit 0 left clear.
        EXPECT_EQ(word(0), 0xF801u); // red, opaque
        EXPECT_EQ(word(1), 0x07C0u); // green, transparent
        EXPECT_EQ(word(2), 0x003Fu); // blue, opaque
        EXPECT_EQ(word(3), 0xFFFFu);
    }
    // The first block's capture has gone out of scope, so no hook of its may stay on the recorder
    // for the uploads below.
    Rec.setHook(nullptr);
    {
        IImage* image = texturetest::makeImage(ECF_A8R8G8B8, 2, 2, colours);
        texturetest::UploadCapture capture(Rec, "glTexImage2D", 8, 3, 4, 4);
        COpenGLESTexture texture(image, "t", Driver);
        image->drop();
        ASSERT_EQ(capture.Uploads.size(), 1u);
        EXPECT_EQ(capture.Uploads[0], (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 255, 255,
                                                                  255, 255, 255}));
    }
}

TEST_F(ImageTextureTest, RowsArePaddedToTheGLsAlignment)
{
    // Two rows of one alpha byte each: the GL reads them 4 bytes apart.
    IImage* image = texturetest::makeImage(ECF_A8, 1, 2, {SColor(0x11, 0, 0, 0), SColor(0x22, 0, 0, 0)});
    texturetest::UploadCapture capture(Rec, "glTexImage2D", 8, 3, 4, 1);
    COpenGLESTexture texture(image, "t", Driver);
    image->drop();
    ASSERT_EQ(capture.Uploads.size(), 1u);
    // Two rows of 4 bytes, though the image holds only 2 bytes. The second row's pixel is
    // therefore at offset 4, not 1; the fill bytes are not compared.
    ASSERT_EQ(capture.Uploads[0].size(), 8u);
    EXPECT_EQ(capture.Uploads[0][0], 0x11);
    EXPECT_EQ(capture.Uploads[0][4], 0x22);
}

TEST_F(ImageTextureTest, WithoutNPOTSidesRoundUpToPowersOfTwoAndSizesStayTheImages)
{
    useDriver(texturetest::extensionsWithoutNPOT());
    IImage* image = texturetest::makeImage(ECF_A8R8G8B8, 100, 60);
    COpenGLESTexture texture(image, "t", Driver);
    image->drop();
    const test::GLCall* upload = lastCall("glTexImage2D");
    ASSERT_NE(upload, nullptr);
    // Each side goes up to the next power of two on its own: 100 to 128 and 60 to 64.
    EXPECT_EQ(upload->args[3].integer, 128);
    EXPECT_EQ(upload->args[4].integer, 64);
    // Callers keep seeing the image's 100 by 60; only getTextureSize tells the rounded size the GL
    // holds.
    EXPECT_EQ(texture.getSize(), core::dimension2d<s32>(100, 60));
    EXPECT_EQ(texture.getOriginalSize(), core::dimension2d<s32>(100, 60));
    EXPECT_EQ(texture.getTextureSize(), core::dimension2d<s32>(128, 64));

    // With NPOT textures the image keeps its size.
    useDriver(texturetest::extensionsWithNPOT());
    image = texturetest::makeImage(ECF_A8R8G8B8, 100, 60);
    COpenGLESTexture npot(image, "t", Driver);
    image->drop();
    upload = lastCall("glTexImage2D");
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->args[3].integer, 100);
    EXPECT_EQ(upload->args[4].integer, 60);
}

TEST_F(ImageTextureTest, RoundingScalesTheImageRatherThanPadding)
{
    useDriver(texturetest::extensionsWithoutNPOT());
    // 3 by 1: left red, then green, then blue; scaled to 4 by 1 the last
    // texel is blue, not padding.
    IImage* image = texturetest::makeImage(
        ECF_A8R8G8B8, 3, 1, {SColor(255, 255, 0, 0), SColor(255, 0, 255, 0), SColor(255, 0, 0, 255)});
    texturetest::UploadCapture capture(Rec, "glTexImage2D", 8, 3, 4, 4);
    COpenGLESTexture texture(image, "t", Driver);
    image->drop();
    ASSERT_EQ(capture.Uploads.size(), 1u);
    const std::vector<std::uint8_t>& p = capture.Uploads[0];
    ASSERT_EQ(p.size(), 16u);
    // Four texels of 4 bytes each. The two ends are compared, bytes 0-3 and 12-15; the middle two
    // are left open, as they depend on how the scaler picks its source pixels.
    EXPECT_EQ((std::vector<std::uint8_t>(p.begin(), p.begin() + 4)), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ((std::vector<std::uint8_t>(p.begin() + 12, p.end())), (std::vector<std::uint8_t>{0, 0, 255, 255}));
}

TEST_F(ImageTextureTest, SoftwareMipmapChainHalvesDownToOnePixel)
{
    // Must be set before the texture is made, since the levels are built in the constructor.
    Driver->setOption(EVDO_CREATE_MIP_MAPS, true);
    IImage* image = texturetest::makeImage(ECF_A8R8G8B8, 8, 2);
    COpenGLESTexture texture(image, "t", Driver);
    image->drop();

    std::vector<std::string> levels;
    for (const test::GLCall& call : Rec.calls())
        if (call.name == "glTexImage2D")
            levels.push_back(std::to_string(call.args[1].integer) + ":" + std::to_string(call.args[3].integer) + "x" +
                             std::to_string(call.args[4].integer));
    // From 8x2 each side halves but stops at 1: 4x1, 2x1, 1x1. The smaller levels go up first and
    // level 0 last, so lastCall finds the full-size upload even with mipmaps on.
    EXPECT_EQ(levels, (std::vector<std::string>{"1:4x1", "2:2x1", "3:1x1", "0:8x2"}));
    EXPECT_TRUE(texture.hasMipMaps());
    EXPECT_FALSE(texture.hasAutomaticMipmapUpdate());
    EXPECT_EQ(texture.getMinFilter(), ETF_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(texture.getMagFilter(), ETF_LINEAR);
    // Creation only notes the filters in the texture. They are sent by updateParameters, so no
    // parameter call may appear yet.
    EXPECT_EQ(Rec.count("glTexParameteri"), 0u);

    // Without the option only level 0 goes up, sampled linearly.
    Driver->setOption(EVDO_CREATE_MIP_MAPS, false);
    // Drops the four uploads of the first texture, so that the count below is the second one's
    // alone.
    Rec.clear();
    image = texturetest::makeImage(ECF_A8R8G8B8, 8, 2);
    COpenGLESTexture plain(image, "t", Driver);
    image->drop();
    EXPECT_EQ(Rec.count("glTexImage2D"), 1u);
    EXPECT_FALSE(plain.hasMipMaps());
    EXPECT_EQ(plain.getMinFilter(), ETF_LINEAR);
}

TEST_F(ImageTextureTest, MipmapLevelsAreScaledFromTheImage)
{
    Driver->setOption(EVDO_CREATE_MIP_MAPS, true);
    Driver->setOption(EVDO_ALWAYS_32_BIT, false);
    // A 2 by 2 red image: its 1 by 1 level is red too, in the GL's layout.
    IImage* image = texturetest::makeImage(ECF_A1R5G5B5, 2, 2, std::vector<SColor>(4, SColor(255, 255, 0, 0)));
    texturetest::UploadCapture capture(Rec, "glTexImage2D", 8, 3, 4, 2);
    COpenGLESTexture texture(image, "t", Driver);
    image->drop();
    // One upload for the 1 by 1 level and one for the image itself, in that order, so index 0 is
    // level 1.
    ASSERT_EQ(capture.Uploads.size(), 2u);
    ASSERT_EQ(capture.Uploads[0].size(), 4u); // level 1: one word and its fill
    // The same word as for an opaque red pixel at level 0: the smaller levels go through the
    // layout conversion too.
    EXPECT_EQ(capture.Uploads[0][0] | (capture.Uploads[0][1] << 8), 0xF801);
}

TEST_F(ImageTextureTest, NamesAreLowerCased)
{
    IImage* image = texturetest::makeImage(ECF_A8R8G8B8, 1, 1);
    COpenGLESTexture texture(image, "Data/Car.TGA", Driver);
    image->drop();
    EXPECT_EQ(texture.getName(), core::stringc("data/car.tga"));
    // The cast picks the constructor that takes an image, as a bare nullptr does not say which
    // pointer type is meant. A null name becomes the empty name.
    COpenGLESTexture unnamed(static_cast<IImage*>(nullptr), nullptr, Driver);
    EXPECT_EQ(unnamed.getName(), core::stringc(""));
}

TEST_F(ImageTextureTest, MissingOrEmptyImagesGiveNoGLTexture)
{
    COpenGLESTexture none(static_cast<IImage*>(nullptr), "none", Driver);
    EXPECT_FALSE(none.isValid());
    EXPECT_TRUE(Log.contains("No image for OpenGL texture.", ELL_ERROR));

    // One side of zero is enough to refuse the image, even with the other at 4.
    IImage* empty = texturetest::makeImage(ECF_A8R8G8B8, 0, 4);
    COpenGLESTexture zero(empty, "zero", Driver);
    empty->drop();
    EXPECT_FALSE(zero.isValid());
    // The size is noted before the image is refused, so it can still be read from the invalid
    // texture.
    EXPECT_EQ(zero.getOriginalSize(), core::dimension2d<s32>(0, 4));
    EXPECT_TRUE(Log.contains("Invalid size of image for OpenGL Texture.", ELL_ERROR));
    // Both refusals come before a GL name is asked for, so there is none to delete later.
    EXPECT_EQ(Rec.count("glGenTextures"), 0u);
}

TEST_F(ImageTextureTest, CreationPutsTheDriversBindingBack)
{
    // The recorder reports texture 5 as bound. The constructor has to read this and bind 5 again
    // when done, or later drawing would use the new texture unasked.
    Rec.setIntegers(GL_TEXTURE_BINDING_2D, {5});
    Driver->setOption(EVDO_CREATE_MIP_MAPS, true);
    IImage* image = texturetest::makeImage(ECF_A8R8G8B8, 4, 4);
    COpenGLESTexture texture(image, "t", Driver);
    image->drop();
    const std::vector<std::string> binds = Rec.texts("glBindTexture");
    ASSERT_FALSE(binds.empty());
    EXPECT_EQ(binds.front(), RecordingGL::format("glBindTexture", GLenum(GL_TEXTURE_2D), texture.getOpenGLTextureName()));
    EXPECT_EQ(binds.back(), RecordingGL::format("glBindTexture", GLenum(GL_TEXTURE_2D), GLuint(5)));
    // Every upload happened while this texture was bound.
    bool bound = false;
    // Replays the calls in order and follows the binding. It starts as unbound, so an upload ahead
    // of the first bind fails as well; with mipmaps on, the smaller levels are covered along with
    // level 0.
    for (const test::GLCall& call : Rec.calls())
    {
        if (call.name == "glBindTexture")
            bound = static_cast<GLuint>(call.args[1].integer) == texture.getOpenGLTextureName();
        if (call.name == "glTexImage2D")
        {
            EXPECT_TRUE(bound);
        }
    }
}

TEST_F(ImageTextureTest, SamplingParametersAreSentOnlyWhenDirty)
{
    IImage* image = texturetest::makeImage(ECF_A8R8G8B8, 2, 2);
    COpenGLESTexture texture(image, "t", Driver);
    image->drop();

    // The first bind sends the four filter and wrap parameters; the
    // anisotropy waits for a GL that filters that way.
    Rec.clear();
    texture.updateParameters();
    EXPECT_EQ(Rec.texts(), (std::vector<std::string>{
                               RecordingGL::format("glTexParameteri", GLenum(GL_TEXTURE_2D),
                                                   GLenum(GL_TEXTURE_MIN_FILTER), GLint(GL_LINEAR)),
                               RecordingGL::format("glTexParameteri", GLenum(GL_TEXTURE_2D),
                                                   GLenum(GL_TEXTURE_MAG_FILTER), GLint(GL_LINEAR)),
                               RecordingGL::format("glTexParameteri", GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_WRAP_S),
                                                   GLint(GL_REPEAT)),
                               RecordingGL::format("glTexParameteri", GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_WRAP_T),
                                                   GLint(GL_REPEAT))}));
    // Sending the parameters clears the bits, the anisotropy's included although it was not sent.
    EXPECT_EQ(texture.getDirtyBits(), 0u);

    // The same value again changes nothing.
    Rec.clear();
    // Linear is already the filter, and the setter marks a parameter dirty only when its value
    // changes.
    texture.setMinFilter(ETF_LINEAR);
    EXPECT_EQ(texture.getDirtyBits(), 0u);
    texture.updateParameters();
    EXPECT_TRUE(Rec.calls().empty());

    // One change, one call; wrap modes 1-3 are all clamp to the edge.
    struct Case
    {
        u8 wrap;
        GLint gl;
    };
    // The texture starts with repeat and each case differs from the one before, so each leaves
    // exactly one parameter to send. Two equal modes in a row would record no call and fail.
    for (const Case& c : {Case{ETW_CLAMP, GL_CLAMP_TO_EDGE}, Case{ETW_REPEAT, GL_REPEAT},
                          Case{ETW_CLAMP_TO_BORDER, GL_CLAMP_TO_EDGE}, Case{ETW_MIRROR, GL_MIRRORED_REPEAT_OES}})
    {
        Rec.clear();
        texture.setWrapT(c.wrap);
        texture.updateParameters();
        EXPECT_EQ(Rec.texts(), (std::vector<std::string>{RecordingGL::format(
                                   "glTexParameteri", GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_WRAP_T), c.gl)}));
    }
}

TEST_F(ImageTextureTest, AnisotropyIsSentOnlyWhenTheGLFiltersThatWayAndCappedByIt)
{
    // The limit is in place before the driver is made, so it counts whether the driver reads it
    // then or later.
    Rec.setFloats(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, {4.0f});
    useDriver("GL_EXT_texture_filter_anisotropic GL_OES_texture_npot");
    IImage* image = texturetest::makeImage(ECF_A8R8G8B8, 2, 2);
    COpenGLESTexture texture(image, "t", Driver);
    image->drop();
    // Sends the new texture's initial parameters first, so that only the anisotropy is dirty when
    // it is changed below.
    texture.updateParameters();
    Rec.clear();
    texture.setMaxAnisotropy(16.0f);
    texture.updateParameters();
    // The smaller of the 16 asked for and the GL's 4 is sent.
    EXPECT_EQ(Rec.texts(), (std::vector<std::string>{RecordingGL::format(
                               "glTexParameterf", GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_MAX_ANISOTROPY_EXT), 4.0f)}));

    // Without the extension the value is kept but nothing is sent.
    useDriver(texturetest::extensionsWithNPOT());
    image = texturetest::makeImage(ECF_A8R8G8B8, 2, 2);
    COpenGLESTexture plain(image, "t", Driver);
    image->drop();
    plain.updateParameters();
    Rec.clear();
    plain.setMaxAnisotropy(2.0f);
    EXPECT_NE(plain.getDirtyBits(), 0u);
    plain.updateParameters();
    EXPECT_TRUE(Rec.calls().empty());
    // The bit is cleared even though nothing went out, so the update does not come back to it at
    // each bind.
    EXPECT_EQ(plain.getDirtyBits(), 0u);
}

TEST_F(ImageTextureTest, UnsupportedFormatsAreReportedAndLeaveTheTripleAlone)
{
    // A texture with only a name has no GL object.
    struct Named : CCommonGLTexture
    {
        // The base class leaves getColorFormat to its subclasses, so this smallest one supplies it
        // just to be constructible.
        explicit Named(CCommonGLDriver* d) : CCommonGLTexture("named", d) {}
        ECOLOR_FORMAT getColorFormat() const override { return ECF_UNKNOWN; }
    };
    Named texture(Driver);
    EXPECT_FALSE(texture.isValid());
    EXPECT_TRUE(Rec.calls().empty());
    // Three different marks that are no result of a conversion, so a write to one of them before
    // the failure would show.
    GLint internalFormat = 1;
    GLenum format = 2, type = 3;
    EXPECT_FALSE(texture.processColorFormat(ECF_BLOCK8, internalFormat, format, type));
    EXPECT_EQ(internalFormat, 1);
    EXPECT_EQ(format, 2u);
    EXPECT_EQ(type, 3u);
    EXPECT_TRUE(Log.contains("Unsupported texture format", ELL_ERROR));
    // Formats the upload path does not know are made 32-bit.
    EXPECT_EQ(texture.getBestColorFormat(ECF_UNKNOWN), ECF_A8R8G8B8);
}

TEST_F(ImageTextureTest, ColourFormatIsReadFromTheGLFormatAndType)
{
    // Sets the two fields the colour format is worked out from directly, which allows pairs that
    // no upload produces. The null image keeps it without a GL object.
    struct Probe : COpenGLESTexture
    {
        Probe(CCommonGLDriver* d) : COpenGLESTexture(static_cast<IImage*>(nullptr), "p", d) {}
        void set(GLint i, GLenum t)
        {
            InternalFormat = i;
            PixelType = t;
        }
    };
    Probe probe(Driver);
    struct Case
    {
        GLint internalFormat;
        GLenum type;
        ECOLOR_FORMAT expected;
    };
    // Alpha-only is known by its format alone, so even a 5/6/5 type gives A8. The RGB and RGBA
    // formats need a known type as well: 4/4/4/4 words come out as unknown, and so does luminance.
    for (const Case& c : {Case{GL_RGB, GL_UNSIGNED_SHORT_5_6_5, ECF_R5G6B5}, Case{GL_RGB, GL_UNSIGNED_BYTE, ECF_R8G8B8},
                          Case{GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, ECF_A1R5G5B5},
                          Case{GL_RGBA, GL_UNSIGNED_BYTE, ECF_A8R8G8B8}, Case{GL_ALPHA, GL_UNSIGNED_SHORT_5_6_5, ECF_A8},
                          Case{GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, ECF_UNKNOWN},
                          Case{GL_LUMINANCE, GL_UNSIGNED_BYTE, ECF_UNKNOWN}})
    {
        probe.set(c.internalFormat, c.type);
        EXPECT_EQ(probe.getColorFormat(), c.expected);
    }
}

} // namespace

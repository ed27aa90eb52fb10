// Raw texture files (".tex"): the format codes and their GL formats, rows
// padded to 4 bytes, and files that lie about their contents.
#include "TextureTestSupport.h"

#include "io/IReadFile.h"
#include "support/TexFileBuilder.h"
#include "video/COpenGLESTexture.h"

#include <memory>

using namespace duz;
using namespace duz::video;
using testsupport::TexFileBuilder;

namespace
{

// Holds a memory file together with the bytes it reads from, since the file points into Bytes. The
// object must live as long as the file is in use.
struct ReadFile
{
    explicit ReadFile(const std::string& bytes, const char* name = "car.tga.tex") : Bytes(bytes.begin(), bytes.end())
    {
        File = io::createMemoryReadFile(Bytes.empty() ? nullptr : Bytes.data(), static_cast<s32>(Bytes.size()),
                                        name, false);
        // An empty vector has no buffer to offer, so a null pointer is passed, and creation may
        // fail for that. The fallback is a file of length 0 over a static byte, static because the
        // file keeps pointing at it after the constructor ends.
        if (!File)
        {
            static char none = 0;
            File = io::createMemoryReadFile(&none, 0, name, false);
        }
    }
    // The destructor body runs before the members are destroyed, so the file is gone before its
    // bytes are.
    ~ReadFile() { File->drop(); }
    std::vector<char> Bytes;
    io::IReadFile* File;
};

// Builds raw files byte by byte and hands them straight to the texture, without the manager.
// Captured uploads show which bytes reached the GL.
class RawTextureFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Rec.setString(GL_EXTENSIONS, texturetest::extensionsWithNPOT());
        Driver = texturetest::makeDriver();
        Rec.clear();
    }
    void TearDown() override { texturetest::dropDriver(Driver); }

    test::RecordingGL Rec;
    testsupport::CapturingLogger Log;
    CCommonGLDriver* Driver = nullptr;
};

TEST_F(RawTextureFileTest, EachFormatCodeUploadsWithItsGLFormatAndTypeUnchanged)
{
    struct Case
    {
        int code;
        GLenum format;
        GLenum type;
        ECOLOR_FORMAT colorFormat;
        std::size_t bytesPerPixel;
    };
    const Case cases[] = {
        {TexFileBuilder::RGBA8888, GL_RGBA, GL_UNSIGNED_BYTE, ECF_A8R8G8B8, 4},
        {TexFileBuilder::RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, ECF_R5G6B5, 2},
        {TexFileBuilder::RGBA5551, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, ECF_A1R5G5B5, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        Rec.clear();
        // A different colour in three of the four pixels shows a swap of rows, columns or
        // channels. The third has alpha 0, so the single alpha bit of the 5551 format is not the
        // same everywhere.
        const std::string bytes =
            TexFileBuilder(c.code, 2, 2).pixel(0, 0, 255, 0, 0).pixel(1, 0, 0, 255, 0).pixel(0, 1, 0, 0, 255, 0).build();
        ReadFile file(bytes);
        // Has to exist before the texture, as the upload happens in the constructor. The numbers
        // are the positions of pixels, width and height in the argument list of glTexImage2D.
        texturetest::UploadCapture capture(Rec, "glTexImage2D", 8, 3, 4, c.bytesPerPixel);

        COpenGLESTexture texture(file.File, "Car.tga", true, Driver);

        ASSERT_TRUE(texture.isValid());
        EXPECT_NE(texture.getOpenGLTextureName(), 0u);
        EXPECT_EQ(texture.getColorFormat(), c.colorFormat);
        EXPECT_EQ(texture.getOriginalSize(), core::dimension2d<s32>(2, 2));
        EXPECT_EQ(texture.getSize(), core::dimension2d<s32>(2, 2));
        // No copy of the texels is held until the texture is locked, so there is no pitch to
        // report.
        EXPECT_EQ(texture.getPitch(), 0u);
        ASSERT_EQ(Rec.count("glTexImage2D"), 1u);
        const test::GLCall* upload = nullptr;
        for (const test::GLCall& call : Rec.calls())
            if (call.name == "glTexImage2D")
                upload = &call;
        ASSERT_NE(upload, nullptr);
        EXPECT_EQ(upload->args[1].integer, 0);
        // The internal format equals the pixel format at argument 6, because OpenGL ES 1 does not
        // convert between them on upload.
        EXPECT_EQ(upload->args[2].integer, static_cast<long long>(c.format));
        EXPECT_EQ(upload->args[3].integer, 2);
        EXPECT_EQ(upload->args[4].integer, 2);
        EXPECT_EQ(upload->args[6].integer, static_cast<long long>(c.format));
        EXPECT_EQ(upload->args[7].integer, static_cast<long long>(c.type));
        // The bytes after the header reach the GL as they are.
        ASSERT_EQ(capture.Uploads.size(), 1u);
        // Skips the 5 header bytes. At a width of 2 the 16-bit rows are 4 bytes long, so they need
        // no fill in this test.
        EXPECT_EQ(std::string(capture.Uploads[0].begin(), capture.Uploads[0].end()), bytes.substr(5));
        // The file's own sampling state goes to the GL directly.
        EXPECT_EQ(Rec.texts("glTexParameterx"),
                  (std::vector<std::string>{
                      test::RecordingGL::format("glTexParameterx", GLenum(GL_TEXTURE_2D),
                                                GLenum(GL_TEXTURE_MIN_FILTER), GLfixed(GL_LINEAR)),
                      test::RecordingGL::format("glTexParameterx", GLenum(GL_TEXTURE_2D),
                                                GLenum(GL_TEXTURE_MAG_FILTER), GLfixed(GL_LINEAR)),
                      test::RecordingGL::format("glTexParameterx", GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_WRAP_S),
                                                GLfixed(GL_REPEAT)),
                      test::RecordingGL::format("glTexParameterx", GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_WRAP_T),
                                                GLfixed(GL_REPEAT))}));
        EXPECT_EQ(texture.getMinFilter(), ETF_LINEAR);
        EXPECT_EQ(texture.getMagFilter(), ETF_LINEAR);
        // Sending the four parameters directly does not mark the state as clean; the dirty flags
        // are still fully set after loading.
        EXPECT_EQ(texture.getDirtyBits(), u32(ETSF_DIRTY_ALL));
        EXPECT_FALSE(texture.hasMipMaps());
        EXPECT_EQ(texture.getName(), core::stringc("car.tga"));
        EXPECT_EQ(texture.getDriverType(), EDT_OPENGL_ES1);
    }
}

// GL reads rows at a 4-byte alignment by default, and the file stores them the same way. The rows
// can then be uploaded as they are, provided that the size check counts the fill.
TEST_F(RawTextureFileTest, OddWidthSixteenBitRowsCarryTheirFillBytes)
{
    // Width 3 at 2 bytes a pixel: 6 bytes of pixels and 2 of fill per row.
    const std::string bytes = TexFileBuilder(TexFileBuilder::RGB565, 3, 2).fill(255, 0, 0).padding(0xAB).build();
    // 5 bytes of header and two rows of 8: 21 bytes.
    ASSERT_EQ(bytes.size(), 5u + 2u * 8u);
    ReadFile file(bytes);
    texturetest::UploadCapture capture(Rec, "glTexImage2D", 8, 3, 4, 2);

    COpenGLESTexture texture(file.File, "odd", true, Driver);

    ASSERT_TRUE(texture.isValid());
    ASSERT_EQ(capture.Uploads.size(), 1u);
    const std::vector<std::uint8_t>& rows = capture.Uploads[0];
    ASSERT_EQ(rows.size(), 16u);
    // The second row starts at byte 8: its first pixel is red, not fill.
    EXPECT_EQ(rows[6], 0xAB);
    EXPECT_EQ(rows[7], 0xAB);
    // Low byte first. If rows were taken as 6 bytes, the second would begin on the fill value
    // 0xAB.
    EXPECT_EQ(rows[8] | (rows[9] << 8), TexFileBuilder::pack565(255, 0, 0));

    // Without the last row's fill the rows the header announces are not
    // all there.
    Rec.clear();
    // Leaves 19 bytes, 14 of them for rows. That would be enough for the 12 bytes of real pixels,
    // but the size check asks for the full 16.
    ReadFile shortFile(bytes.substr(0, bytes.size() - 2));
    COpenGLESTexture cut(shortFile.File, "odd", true, Driver);
    EXPECT_FALSE(cut.isValid());
    EXPECT_EQ(Rec.count("glGenTextures"), 0u);
}

TEST_F(RawTextureFileTest, OnePixelRGBAFileIsNineBytes)
{
    const std::string bytes = TexFileBuilder(TexFileBuilder::RGBA8888, 1, 1).pixel(0, 0, 1, 2, 3, 4).build();
    // 5 of header and 4 for the pixel; at 4 bytes a pixel no row needs fill.
    ASSERT_EQ(bytes.size(), 9u);
    ReadFile file(bytes);
    texturetest::UploadCapture capture(Rec, "glTexImage2D", 8, 3, 4, 4);
    COpenGLESTexture texture(file.File, "one", true, Driver);
    ASSERT_TRUE(texture.isValid());
    ASSERT_EQ(capture.Uploads.size(), 1u);
    EXPECT_EQ(capture.Uploads[0], (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

// The texture starts at the file's current position and asks for at least the announced rows, so a
// raw texture may sit inside a larger file.
TEST_F(RawTextureFileTest, ReadsFromTheFilesPositionAndIgnoresBytesAfterTheRows)
{
    const std::string tex = TexFileBuilder(TexFileBuilder::RGBA8888, 1, 1).pixel(0, 0, 9, 8, 7, 6).trailer("XYZ").build();
    ReadFile file("PREFIX" + tex);
    // Six is the length of "PREFIX"; the header begins right behind it.
    ASSERT_TRUE(file.File->seek(6));
    texturetest::UploadCapture capture(Rec, "glTexImage2D", 8, 3, 4, 4);
    COpenGLESTexture texture(file.File, "pos", true, Driver);
    ASSERT_TRUE(texture.isValid());
    ASSERT_EQ(capture.Uploads.size(), 1u);
    // Neither the prefix nor the trailing "XYZ" shows up in the upload.
    EXPECT_EQ(capture.Uploads[0], (std::vector<std::uint8_t>{9, 8, 7, 6}));
}

// Covers a header that is cut off, that announces more than the file holds, or that names
// impossible sizes or codes. The refusal has to come before a GL texture is generated, and the log
// must say which file was at fault.
TEST_F(RawTextureFileTest, FilesThatLieAreRefusedWithoutAGLTextureAndWithALogLine)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* message;
    };
    // 21 bytes: 5 of header and 2 * 2 * 4 of pixels. The shortened cases are cut from this one.
    const std::string good = TexFileBuilder(TexFileBuilder::RGBA8888, 2, 2).build();
    // The size limits matter most with 32767 by 32767 at 4 bytes a pixel: that is 4,294,705,156
    // bytes, which in signed 32-bit arithmetic would turn negative and look smaller than any file.
    // The 2 by 300 case announces 2400 bytes and holds 16.
    const Case cases[] = {
        {"empty", std::string(), "shorter than its header"},
        {"four header bytes", good.substr(0, 4), "shorter than its header"},
        {"header only", good.substr(0, 5), "shorter than its pixel rows"},
        {"one byte short", good.substr(0, good.size() - 1), "shorter than its pixel rows"},
        {"rows announced beyond the file", TexFileBuilder(TexFileBuilder::RGBA8888, 2, 2).headerSize(2, 300).build(),
         "shorter than its pixel rows"},
        {"negative width", TexFileBuilder(TexFileBuilder::RGB565, 2, 2).headerSize(-2, 2).build(),
         "Invalid size"},
        {"negative height", TexFileBuilder(TexFileBuilder::RGB565, 2, 2).headerSize(2, -1).build(),
         "Invalid size"},
        {"zero width", TexFileBuilder(TexFileBuilder::RGBA5551, 2, 2).headerSize(0, 2).build(), "Invalid size"},
        {"largest sizes in a small file", TexFileBuilder(TexFileBuilder::RGBA8888, 1, 1).headerSize(32767, 32767).build(),
         "shorter than its pixel rows"},
        {"format code 32", TexFileBuilder(32, 1, 1).build(), "Unsupported raw texture format"},
        {"format code 0", TexFileBuilder(0, 1, 1).build(), "Unsupported raw texture format"},
        {"BTEX magic", std::string("BTEX") + std::string(64, '\0'), "Unsupported raw texture format"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rec.clear();
        // Messages repeat between cases, so an old line could otherwise satisfy the check for a
        // new one.
        Log.clear();
        ReadFile file(c.bytes, "bad.tga.tex");
        COpenGLESTexture texture(file.File, "bad.tga", true, Driver);
        EXPECT_FALSE(texture.isValid());
        EXPECT_EQ(Rec.count("glGenTextures"), 0u);
        EXPECT_EQ(Rec.count("glTexImage2D"), 0u);
        EXPECT_TRUE(Log.contains(c.message, ELL_ERROR));
        // The log gives the name of the file, with its ".tex" ending, and not just the texture's
        // name.
        EXPECT_TRUE(Log.contains("bad.tga.tex"));
    }
}

// A null file is accepted by the constructor; the result is an object that reports itself invalid
// and has made no GL call.
TEST_F(RawTextureFileTest, NullFileGivesATextureWithoutGLObject)
{
    COpenGLESTexture texture(static_cast<io::IReadFile*>(nullptr), "none", true, Driver);
    EXPECT_FALSE(texture.isValid());
    EXPECT_TRUE(Rec.calls().empty());
}

// Loading happens behind the back of whatever the driver has bound, so the old binding must return
// or later drawing would use the wrong texture.
TEST_F(RawTextureFileTest, TheDriversBindingIsPutBack)
{
    // The driver believes texture 7 is bound on the active unit.
    Rec.setIntegers(GL_TEXTURE_BINDING_2D, {7});
    ReadFile file(TexFileBuilder(TexFileBuilder::RGBA8888, 1, 1).build());
    COpenGLESTexture texture(file.File, "bind", true, Driver);
    ASSERT_TRUE(texture.isValid());
    const std::vector<std::string> binds = Rec.texts("glBindTexture");
    ASSERT_EQ(binds.size(), 2u);
    // 1 is the first name the recorder hands out, so the first bind is the new texture and the
    // second is the driver's own.
    EXPECT_EQ(binds[0], test::RecordingGL::format("glBindTexture", GLenum(GL_TEXTURE_2D), GLuint(1)));
    EXPECT_EQ(binds[1], test::RecordingGL::format("glBindTexture", GLenum(GL_TEXTURE_2D), GLuint(7)));
}

} // namespace

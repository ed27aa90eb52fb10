// Raw texture files (".tex"): the GL texture reads the header and the pixel
// rows and hands them to glTexImage2D. The GL is the recording table, whose
// hook reads every byte the upload is told to take, so rows the file does not
// hold show as a read outside the block.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "support/RecordingGL.h"
#include "video/COpenGLESTexture.h"

namespace rookfuzz
{

namespace
{

std::size_t rawUploadRowBytes(GLenum format, GLenum type, std::size_t width)
{
    std::size_t bytesPerPixel = 4;
    if (type == GL_UNSIGNED_SHORT_5_6_5 || type == GL_UNSIGNED_SHORT_5_5_5_1 || type == GL_UNSIGNED_SHORT_4_4_4_4)
        bytesPerPixel = 2;
    else if (format == GL_RGB)
        bytesPerPixel = 3;
    else if (format == GL_ALPHA || format == GL_LUMINANCE)
        bytesPerPixel = 1;
    // Rows start on multiples of 4 bytes, the GL's default unpack alignment.
    return (width * bytesPerPixel + 3) & ~static_cast<std::size_t>(3);
}

testsupport::RecordingGL& rawTextureGL()
{
    // Installed for the whole run; no GL call of the engine reaches a real GL.
    static testsupport::RecordingGL* recording = [] {
        auto* rec = new testsupport::RecordingGL();
        rec->setHook([](const testsupport::GLCall& call) {
            if (call.name != "glTexImage2D" || call.args.size() < 9 || !call.args[8].pointer)
                return;
            const auto width = static_cast<std::size_t>(call.args[3].integer);
            const auto height = static_cast<std::size_t>(call.args[4].integer);
            const auto format = static_cast<GLenum>(call.args[6].integer);
            const auto type = static_cast<GLenum>(call.args[7].integer);
            fuzzTouchBytes(call.args[8].pointer, rawUploadRowBytes(format, type, width) * height);
        });
        return rec;
    }();
    return *recording;
}

} // namespace

int fuzzRawTexture(const std::uint8_t* data, std::size_t size)
{
    testsupport::RecordingGL& gl = rawTextureGL();
    {
        FuzzMemoryFile file(data, size, "fuzz.tga.tex");
        duz::video::COpenGLESTexture* texture = new duz::video::COpenGLESTexture(file.get(), "fuzz.tga", true, nullptr);
        texture->drop();
    }
    gl.clear();
    return 0;
}

} // namespace rookfuzz

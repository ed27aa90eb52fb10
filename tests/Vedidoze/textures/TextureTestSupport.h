// What the texture tests share: a GL driver to hand the textures (answering
// feature questions from the extension string of the current GL), reading a
// recorded upload's pixels, and images filled from colour lists.
#pragma once

#include "support/CapturingLogger.h"
#include "support/RecordingGL.h"
#include "video/CCommonGLDriver.h"
#include "video/CImage.h"
#include "video/COpenGLESTexture.h"
#include "device/SVedidozeCreationParameters.h"
#include "io/IReadFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace texturetest
{

// The recording GL's names: the first texture it hands out is 1.
using duz::s32;
using duz::u32;
using duz::video::CCommonGLDriver;

inline std::string extensionsWithNPOT()
{
    return "GL_OES_framebuffer_object GL_OES_texture_npot";
}
inline std::string extensionsWithoutNPOT()
{
    return "GL_OES_framebuffer_object";
}

// The GL driver core with what the OpenGL ES driver adds for textures: its
// driver type (so it binds the ES textures), textures from images, raw
// texture files (null when the file is no raw texture) and render targets.
// A switch hides textures of any size from a GL that has them.
class TestGLDriver : public CCommonGLDriver
{
public:
    explicit TestGLDriver(duz::io::IFileSystem* fs = nullptr) : CCommonGLDriver(duz::SVedidozeCreationParameters(), fs)
    {
    }

    bool queryFeature(duz::video::E_VIDEO_DRIVER_FEATURE feature) const override
    {
        if (feature == duz::video::EVDF_TEXTURE_NPOT && HideNPOT)
            return false;
        return CCommonGLDriver::queryFeature(feature);
    }
    duz::video::E_DRIVER_TYPE getDriverType() const override { return duz::video::EDT_OPENGL_ES1; }

    duz::video::ITexture* createDeviceDependentTexture(duz::video::IImage* image, const duz::c8* name) override
    {
        return new duz::video::COpenGLESTexture(image, name, this);
    }
    duz::video::ITexture* createDeviceDependentNativeTextureFromFile(duz::io::IReadFile* file, const duz::c8* name,
                                                                     bool flag) override
    {
        auto* texture = new duz::video::COpenGLESTexture(file, name, flag, this);
        if (!texture->isValid())
        {
            texture->drop();
            return nullptr;
        }
        return texture;
    }
    duz::video::ITexture* createDeviceDependentRTTexture(const duz::core::dimension2d<s32>& size,
                                                         const duz::c8* name, bool, bool) override
    {
        return new duz::video::COpenGLESTexture(size, name, this, false);
    }

    bool HideNPOT = false;

protected:
    void createMaterialRenderers() override {}
};

// A driver over the current GL table whose extension handler has read the
// GL's strings.
inline TestGLDriver* makeDriver(duz::io::IFileSystem* fs = nullptr)
{
    TestGLDriver* driver = new TestGLDriver(fs);
    driver->initExtensions(false);
    return driver;
}

inline void dropDriver(CCommonGLDriver* driver)
{
    driver->drop();
}

// An image of the format and size with the given colours, row after row.
inline duz::video::IImage* makeImage(duz::video::ECOLOR_FORMAT format, s32 width, s32 height,
                                     const std::vector<duz::video::SColor>& colours = {})
{
    auto* image = new duz::video::CImage(format, duz::core::dimension2d<s32>(width, height));
    for (s32 y = 0; y < height; ++y)
        for (s32 x = 0; x < width; ++x)
        {
            const std::size_t i = static_cast<std::size_t>(y * width + x);
            if (i < colours.size())
                image->setPixel(static_cast<u32>(x), static_cast<u32>(y), colours[i]);
        }
    return image;
}

// Copies `bytes` bytes of the pixels of every call to `name` while it runs;
// the recording GL keeps only the pointer.
class UploadCapture
{
public:
    UploadCapture(test::RecordingGL& rec, const std::string& name, std::size_t pixelArg, std::size_t widthArg,
                  std::size_t heightArg, std::size_t bytesPerPixel)
    {
        rec.setHook([=](const test::GLCall& call) {
            if (call.name != name)
                return;
            const auto w = static_cast<std::size_t>(call.args[widthArg].integer);
            const auto h = static_cast<std::size_t>(call.args[heightArg].integer);
            const std::size_t row = (w * bytesPerPixel + 3) & ~static_cast<std::size_t>(3);
            const auto* p = static_cast<const std::uint8_t*>(call.args[pixelArg].pointer);
            Uploads.push_back(p ? std::vector<std::uint8_t>(p, p + row * h) : std::vector<std::uint8_t>());
        });
    }
    std::vector<std::vector<std::uint8_t>> Uploads;
};

} // namespace texturetest

// Fixtures of the font tests: an environment over a real file system and a
// recording driver that also keeps the pixels of every texture it is asked to
// make, and can hand out loaded images converted to another colour format.
#pragma once

#include "GUITestFixtures.h"

#include "gui/CGUIFont.h"
#include "io/CFileSystem.h"
#include "support/CapturingLogger.h"
#include "support/FontBuilders.h"
#include "support/TempDir.h"
#include "video/CImage.h"

#include <map>

namespace guitest
{

class FontTestDriver : public testsupport::Recording2DDriver
{
public:
    explicit FontTestDriver(io::IFileSystem* fs) : Recording2DDriver(core::dimension2d<s32>(480, 320), fs) {}

    video::ITexture* addTexture(const c8* name, video::IImage* image) override
    {
        if (image)
        {
            std::vector<u32>& pixels = TexturePixels[name ? name : ""];
            pixels.clear();
            for (s32 y = 0; y < image->getDimension().Height; ++y)
                for (s32 x = 0; x < image->getDimension().Width; ++x)
                    pixels.push_back(image->getPixel(static_cast<u32>(x), static_cast<u32>(y)).toA8R8G8B8());
            TextureFormats[name ? name : ""] = image->getColorFormat();
        }
        return Recording2DDriver::addTexture(name, image);
    }

    video::IImage* createImageFromFile(io::IReadFile* file) override
    {
        video::IImage* image = Recording2DDriver::createImageFromFile(file);
        if (image && ConvertTo >= 0)
        {
            video::IImage* converted = new video::CImage(static_cast<video::ECOLOR_FORMAT>(ConvertTo), image);
            image->drop();
            return converted;
        }
        return image;
    }
    using Recording2DDriver::createImageFromFile;

    // Loaded images come out in this format when not -1.
    int ConvertTo = -1;
    std::map<std::string, std::vector<u32>> TexturePixels;
    std::map<std::string, video::ECOLOR_FORMAT> TextureFormats;
};

class FontTest : public ::testing::Test
{
protected:
    FontTest()
    {
        os::Timer::reset();
        os::Timer::stopTimer();
        Files = DUZ_NEW io::CFileSystem();
        Driver = DUZ_NEW FontTestDriver(Files);
        Env = DUZ_NEW CGUIEnvironment(Files, Driver, nullptr);

    }
    ~FontTest() override
    {
        Env->drop();
        Driver->drop();
        Files->drop();
        os::Timer::reset();
    }

    // A bitmap font of the environment loaded from the file; null when the
    // load failed.
    CGUIFont* loadImageFont(const std::string& path)
    {
        CGUIFont* font = DUZ_NEW CGUIFont(Env, path.c_str());
        if (!font->load(path.c_str()))
        {
            font->drop();
            return nullptr;
        }
        return font;
    }

    testsupport::CapturingLogger Logger;
    testsupport::TempDir Dir;
    io::CFileSystem* Files = nullptr;
    FontTestDriver* Driver = nullptr;
    CGUIEnvironment* Env = nullptr;
};

} // namespace guitest

// A video driver for tests of code that only needs textures by name: it
// "loads" a texture for every name it was told about, keeps it (one
// reference) and hands out the same texture for the same name. Everything
// else is the driver base's, which draws nothing.
#pragma once

#include "video/CNullDriver.h"

#include <string>
#include <vector>

namespace testsupport
{

// A texture with no pixels; counts its destruction when asked to.
class FakeTexture : public duz::video::ITexture
{
public:
    explicit FakeTexture(const char* name, int* destroyed = nullptr) : ITexture(name), Destroyed(destroyed) {}
    ~FakeTexture() override
    {
        if (Destroyed)
            ++*Destroyed;
    }

    void* lock(bool) override { return nullptr; }
    void unlock() override {}
    const duz::core::dimension2d<duz::s32>& getOriginalSize() const override { return Size; }
    const duz::core::dimension2d<duz::s32>& getSize() const override { return Size; }
    duz::video::E_DRIVER_TYPE getDriverType() const override { return duz::video::EDT_NULL; }
    duz::video::ECOLOR_FORMAT getColorFormat() const override { return duz::video::ECF_A8R8G8B8; }
    duz::u32 getPitch() const override { return 0; }
    void regenerateMipMapLevels() override {}

private:
    duz::core::dimension2d<duz::s32> Size;
    int* Destroyed;
};

class FakeVideoDriver : public duz::video::CNullDriver
{
public:
    FakeVideoDriver() : CNullDriver(nullptr, duz::core::dimension2d<duz::s32>(480, 320)) {}
    ~FakeVideoDriver() override;

    // Names getTexture can load; any other name gives null.
    void addLoadableName(const std::string& name) { Loadable.push_back(name); }
    // How often getTexture was asked, by any name.
    int textureRequests() const { return TextureRequests; }
    // Textures made so far are counted into this when they are destroyed.
    void countDestructionsIn(int* destroyed) { Destroyed = destroyed; }

    duz::video::ITexture* getTexture(const duz::c8* filename) override;
    duz::video::ITexture* getTexture(const duz::core::stringc& filename) override
    {
        return getTexture(filename.c_str());
    }
    duz::video::ITexture* findTexture(const duz::c8* filename) override;
    duz::video::ITexture* getTextureByIndex(duz::u32 index) override;
    duz::u32 getTextureCount() const override { return static_cast<duz::u32>(Textures.size()); }

private:
    std::vector<std::string> Loadable;
    std::vector<FakeTexture*> Textures;
    int TextureRequests = 0;
    int* Destroyed = nullptr;
};

} // namespace testsupport

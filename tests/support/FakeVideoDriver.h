// A video driver for tests of code that only needs textures by name: it
// "loads" a texture for every name it was told about, keeps it (one
// reference) and hands out the same texture for the same name. Everything
// else is the driver base's, which draws nothing.
#pragma once

#include "support/FakeTexture.h"
#include "video/CNullDriver.h"

#include <string>
#include <vector>

namespace testsupport
{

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
    // Whether images handed to addTexture become textures of the image's
    // size (kept by the texture manager, as a real driver's are); off, the
    // driver refuses them as the null driver does.
    void makeTexturesFromImages(bool on) { TexturesFromImages = on; }
    // The names addTexture was asked to make from images, in order.
    const std::vector<std::string>& imageTextureNames() const { return ImageTextureNames; }

    duz::video::ITexture* getTexture(const duz::c8* filename) override;
    duz::video::ITexture* getTexture(const duz::core::stringc& filename) override
    {
        return getTexture(filename.c_str());
    }
    duz::video::ITexture* findTexture(const duz::c8* filename) override;
    duz::video::ITexture* getTextureByIndex(duz::u32 index) override;
    duz::u32 getTextureCount() const override { return static_cast<duz::u32>(Textures.size()); }

protected:
    duz::video::ITexture* createDeviceDependentTexture(duz::video::IImage* surface, const duz::c8* name) override;

private:
    bool TexturesFromImages = false;
    std::vector<std::string> ImageTextureNames;
    std::vector<std::string> Loadable;
    std::vector<FakeTexture*> Textures;
    int TextureRequests = 0;
    int* Destroyed = nullptr;
};

} // namespace testsupport

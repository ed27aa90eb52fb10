#include "support/FakeVideoDriver.h"

#include "core/DuzAlloc.h"
#include "video/IImage.h"

namespace testsupport
{

FakeVideoDriver::~FakeVideoDriver()
{
    for (FakeTexture* t : Textures)
        t->drop();
}

duz::video::ITexture* FakeVideoDriver::getTexture(const duz::c8* filename)
{
    ++TextureRequests;
    if (!filename)
        return nullptr;
    if (duz::video::ITexture* t = findTexture(filename))
        return t;
    for (const std::string& name : Loadable)
    {
        if (name == filename)
        {
            FakeTexture* t = DUZ_NEW FakeTexture(filename, Destroyed);
            Textures.push_back(t);
            return t;
        }
    }
    return nullptr;
}

duz::video::ITexture* FakeVideoDriver::findTexture(const duz::c8* filename)
{
    if (!filename)
        return nullptr;
    for (FakeTexture* t : Textures)
        if (t->getName() == filename)
            return t;
    return nullptr;
}

duz::video::ITexture* FakeVideoDriver::createDeviceDependentTexture(duz::video::IImage* surface,
                                                                   const duz::c8* name)
{
    ImageTextureNames.push_back(name ? name : "");
    if (!TexturesFromImages || !surface)
        return nullptr;
    return DUZ_NEW FakeTexture(name, surface->getDimension(), Destroyed);
}

duz::video::ITexture* FakeVideoDriver::getTextureByIndex(duz::u32 index)
{
    return index < Textures.size() ? Textures[index] : nullptr;
}

} // namespace testsupport

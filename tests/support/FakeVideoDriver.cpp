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
    RequestedNames.push_back(filename);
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

void FakeVideoDriver::removeTexture(duz::video::ITexture* texture)
{
    for (size_t i = 0; i < Textures.size(); ++i)
        if (Textures[i] == texture)
        {
            RemovedTextures.push_back(texture->getName().c_str());
            Textures.erase(Textures.begin() + static_cast<long>(i));
            texture->drop();
            return;
        }
    CNullDriver::removeTexture(texture);
}

void FakeVideoDriver::draw2DImage(const duz::video::ITexture* texture, const duz::core::rect<duz::s32>& destRect,
                                  const duz::core::rect<duz::s32>& sourceRect,
                                  const duz::core::rect<duz::s32>* clipRect, const duz::video::SColor* colors,
                                  bool useAlphaChannelOfTexture)
{
    StretchedImage call;
    call.texture = texture ? texture->getName().c_str() : "";
    call.dest = destRect;
    call.source = sourceRect;
    call.clipped = clipRect != nullptr;
    if (clipRect)
        call.clip = *clipRect;
    call.coloured = colors != nullptr;
    for (int i = 0; i < 4; ++i)
        call.colors[i] = colors ? colors[i] : duz::video::SColor(0xFFFFFFFF);
    call.alpha = useAlphaChannelOfTexture;
    call.world = CurrentWorld;
    StretchedImages.push_back(call);
}

void FakeVideoDriver::setTransform(duz::video::E_TRANSFORMATION_STATE state, const duz::core::CMatrix4<duz::f32>& mat)
{
    note("setTransform " + std::to_string(static_cast<int>(state)));
    if (state == duz::video::ETS_WORLD)
    {
        WorldTransforms.push_back(mat);
        CurrentWorld = mat;
    }
    CNullDriver::setTransform(state, mat);
}

void FakeVideoDriver::setOption(duz::u32 option, bool value)
{
    note("setOption " + std::to_string(option) + (value ? " 1" : " 0"));
    CNullDriver::setOption(option, value);
}

void FakeVideoDriver::deleteAllDynamicLights()
{
    note("deleteAllDynamicLights");
    CNullDriver::deleteAllDynamicLights();
}

void FakeVideoDriver::setAmbientLight(const duz::video::SColorf& color)
{
    note("setAmbientLight");
    CNullDriver::setAmbientLight(color);
}

void FakeVideoDriver::drawStencilShadow(bool clearStencilBuffer, duz::video::SColor leftUpEdge,
                                        duz::video::SColor rightUpEdge, duz::video::SColor leftDownEdge,
                                        duz::video::SColor rightDownEdge)
{
    note("drawStencilShadow");
    CNullDriver::drawStencilShadow(clearStencilBuffer, leftUpEdge, rightUpEdge, leftDownEdge, rightDownEdge);
}

void FakeVideoDriver::Orientation3DProjectionTransform(duz::f32* matrix, duz::video::E_ORTHO_ORIENTATION orientation)
{
    note("projectionOrientation " + std::to_string(static_cast<int>(orientation)));
    CNullDriver::Orientation3DProjectionTransform(matrix, orientation);
}

void FakeVideoDriver::Orientation3DViewTransform(duz::f32* matrix, duz::video::E_ORTHO_ORIENTATION orientation)
{
    note("viewOrientation " + std::to_string(static_cast<int>(orientation)));
    CNullDriver::Orientation3DViewTransform(matrix, orientation);
}

} // namespace testsupport

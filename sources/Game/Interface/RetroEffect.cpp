/*
 * Sets up one material when built and reuses it for each drawing. A drawing first brings the menu
 * clip into line with the element's visibility and only then looks for a driver and a texture, so
 * the clip still follows when the picture did not load.
 */
#include "Interface/RetroEffect.h"

#include "Core/Application.h"
#include "Core/Logs.h"
#include "States/MenuManager.h"
#include "States/MenuWidget.h"

#include "device/VedidozeDevice.h"
#include "video/EMaterialFlags.h"
#include "video/EMaterialTypes.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cstdlib>

namespace
{

duz::video::IVideoDriver* retroDriver()
{
    // No device gives no driver, and both callers test for that.
    duz::VedidozeDevice* device = Application::GetInstance()->getDevice();
    return device ? device->getVideoDriver() : nullptr;
}

} // namespace

RetroEffect::RetroEffect() : HudElement(nullptr, 0, true)
{
    if (duz::video::IVideoDriver* driver = retroDriver())
        texture = driver->getTexture("./effect.tga");
    // Also reached without a driver, since the texture then keeps its null initialiser.
    if (!texture)
        Logs::error("RetroEffect: cannot load ./effect.tga; the overlay stays empty");
    material.setMaterialType(duz::video::EMT_TRANSPARENT_ADD_COLOR);
    material.setTexture(0, texture);
    material.setFlag(duz::video::EMF_2D_USE_TEXTURE_ALPHA, true);
    material.setFlag(duz::video::EMF_ZBUFFER, false);
    material.setFlag(duz::video::EMF_ZWRITE_ENABLE, false);
    material.setFlag(duz::video::EMF_LIGHTING, false);
    material.setFlag(duz::video::EMF_BACK_FACE_CULLING, false);
}

RetroEffect::~RetroEffect() = default;

void RetroEffect::draw2d() const
{
    MenuWidget* clip = MenuManager::getInstance()->getWidget(CLIP_WIDGET);
    if (!isVisible())
    {
        // Hide runs only on a change, not on each frame spent hidden.
        if (clip && clip->IsVisible())
            clip->Hide(true);
        return;
    }
    if (clip && !clip->IsVisible())
        clip->Show();
    duz::video::IVideoDriver* driver = retroDriver();
    if (!driver || !texture)
        return;
    driver->set2DMaterial(material);
    // The remainder is 0 to 3, so 0 shifts by -2 and 3 by 1.
    m_jitterX = std::rand() % 4 - 2;
    m_jitterY = std::rand() % 4 - 2;
    const duz::core::dimension2d<duz::s32> size = texture->getSize();
    driver->draw2DImage(texture, duz::core::position2d<duz::s32>(m_jitterX, m_jitterY),
                        duz::core::rect<duz::s32>(0, 0, size.Width, size.Height), nullptr,
                        duz::video::SColor(0xFFFFFFFF), true);
    // A default material goes back in, or later 2D drawing could inherit the additive blending.
    duz::video::SMaterial plain;
    driver->set2DMaterial(plain);
}

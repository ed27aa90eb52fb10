/*
 * Times a camera flash in update and paints it in draw2d as a black rectangle beneath the
 * element's own frame.
 */
#include "Interface/Background.h"

#include "Core/Application.h"

#include "device/VedidozeDevice.h"
#include "video/IVideoDriver.h"

Background::Background(ASprite* bank, int frame) : HudElement(bank, frame, false) {}

void Background::update(double ms)
{
    if (!m_flashing)
        return;
    // The sum is cut to whole milliseconds: 240 plus 16.7 gives 256, which passes 250 and ends the
    // flash.
    m_flashTime = static_cast<int>(m_flashTime + ms);
    if (m_flashTime > FLASH_MS)
    {
        m_flashing = false;
        m_flashTime = 0;
    }
}

void Background::draw2d() const
{
    Application* app = Application::GetInstance();
    if (m_flashing && app->getDevice())
    {
        int w, h;
        app->GetScreenDimensions(w, h);
        app->getDevice()->getVideoDriver()->draw2DRectangle(duz::video::SColor(255, 0, 0, 0),
                                                             duz::core::rect<duz::s32>(0, 0, w, h));
    }
    HudElement::draw2d();
}

/*
 * Holds an on/off state that changes on release, while a touch only sets the used flag.
 */
#include "Interface/ToggleButton.h"

#include "Core/ASprite.h"

ToggleButton::ToggleButton(ASprite* bank, int onFrame, int offFrame)
    : VirtualButton(bank, onFrame, EvVButton::ButtonType::BT_RADIO, false), m_offFrame(offFrame)
{
}

void ToggleButton::processTouch(long)
{
    m_flags |= HUD_USED;
}

void ToggleButton::processTouchRelease()
{
    if (!isVisible())
        return;
    // Flipped before the base class releases, so whatever that call sets off finds the new state.
    m_isOn = !m_isOn;
    VirtualButton::processTouchRelease();
}

void ToggleButton::draw2d() const
{
    if (!isVisible())
        return;
    if (m_isOn)
    {
        HudElement::draw2d();
        return;
    }
    ASprite::s_global_color = nullptr;
    if (m_sprite)
        m_sprite->PaintFrame(m_offFrame, 0, 0, 0);
}

/*
 * Turns touches in the button's region into press, hold and release events. The update polls the
 * touch screen, and HUD_USED carries the state from one call to the next: clear means the next
 * touch is a press, set means it is a hold or awaits its release.
 */
#include "Interface/VirtualButton.h"

#include "Core/TouchScreenWin32.h"

VirtualButton::VirtualButton(ASprite* bank, int frame, EvVButton::ButtonType::Type type, bool translucentWhenIdle)
    : HudElement(bank, frame, translucentWhenIdle), m_buttonType(type)
{
    placeOnFirstModule(frame);
}

void VirtualButton::update(double)
{
    TouchScreenWin32* touches = touchScreen();
    if (!isVisible() || !touches)
        return;
    const long id = touches->getTouchIDInitiatedInRegion(m_touchRegion);
    if (id != -1)
        processTouch(id);
    else if (isUsed())
        processTouchRelease();
    // Sampled last, so a release in the next update still sees where the finger was before it
    // lifted.
    m_wasInRegionLastFrame = touches->isRegionPressed(m_touchRegion);
}

void VirtualButton::processTouch(long)
{
    if (!isVisible())
        return;
    if (m_flags & HUD_USED)
    {
        raise(EvVirtualButton(EvVirtualButton::VB_HELD, m_buttonType));
        return;
    }
    raise(EvVirtualButton(EvVirtualButton::VB_PRESSED, m_buttonType));
    m_flags |= HUD_USED;
}

void VirtualButton::processTouchRelease()
{
    if (!(m_flags & HUD_VISIBLE) || !(m_flags & HUD_USED))
        return;
    raise(EvVirtualButton(m_wasInRegionLastFrame ? EvVirtualButton::VB_RELEASED : EvVirtualButton::VB_CANCELLED,
                          m_buttonType));
    m_flags &= ~HUD_USED;
}

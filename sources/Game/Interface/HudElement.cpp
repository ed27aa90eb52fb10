/*
 * Keeps an element's state in one flags word and paints its frame through a tint that the sprite
 * code reads from a global pointer. Touches reach an element through processTouch and
 * processTouchRelease, which do nothing here and are left to subclasses; pollTouch lets a widget
 * fetch its own touch from the region. That region, like the position, can be taken from the first
 * module of a sprite frame. The blink combines a flag with a timer that the owner has to advance
 * through updateBlinkTimer.
 */
#include "Interface/HudElement.h"

#include "Core/ASprite.h"
#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/TouchScreenWin32.h"

#include <cmath>

const duz::video::SColor HudElement::IDLE_TINT(128, 255, 255, 255);
const duz::video::SColor HudElement::BLINK_TINT(191, 51, 255, 255);

HudElement::HudElement(ASprite* sprite, int frame, bool translucentWhenIdle)
    : m_flags(translucentWhenIdle ? HUD_TRANSLUCENT_IDLE : HUD_HAND), m_sprite(sprite), m_frame(frame)
{
}

HudElement::~HudElement() = default;

void HudElement::update(double) {}

void HudElement::hide()
{
    // HUD_BLINKING is left set, so an element hidden during a blink is still blinking when shown
    // again.
    m_flags &= ~(HUD_VISIBLE | HUD_USED);
    m_wasInRegionLastFrame = false;
}

void HudElement::show()
{
    m_flags |= HUD_VISIBLE;
}

bool HudElement::isVisible() const
{
    return (m_flags & HUD_VISIBLE) != 0;
}

bool HudElement::isBlinking() const
{
    return (m_flags & HUD_BLINKING) != 0;
}

duz::core::rect<float> HudElement::getTouchRegion() const
{
    return m_touchRegion;
}

void HudElement::reset()
{
    m_flags &= ~HUD_USED;
    m_blinkTimer = 0;
}

void HudElement::setHand(bool on)
{
    if (on)
        m_flags |= HUD_HAND;
    else
        m_flags &= ~HUD_HAND;
}

void HudElement::processTouch(long) {}

void HudElement::processTouchRelease() {}

bool HudElement::isUsed() const
{
    return (m_flags & HUD_USED) != 0;
}

void HudElement::setUsed(bool used)
{
    if (used)
        m_flags |= HUD_USED;
    else
        m_flags &= ~HUD_USED;
}

void HudElement::draw() const {}

void HudElement::draw2d() const
{
    if (!(m_flags & HUD_VISIBLE))
        return;
    duz::video::SColor tint[4];
    bool tinted = true;
    // The blink wins over the idle translucency, so an idle element still shows the full blink
    // tint.
    if (blinkTintShows())
        tint[0] = BLINK_TINT;
    else if (!(m_flags & HUD_USED) && (m_flags & HUD_TRANSLUCENT_IDLE))
        tint[0] = IDLE_TINT;
    else
        tinted = false;
    if (tinted)
    {
        tint[1] = tint[2] = tint[3] = tint[0];
        ASprite::s_global_color = tint;
    }
    if (m_sprite)
        m_sprite->PaintFrame(m_frame, 0, 0, 0);
    // The tint array is local to this call; a pointer left behind would dangle and colour whatever
    // is painted next.
    ASprite::s_global_color = nullptr;
}

void HudElement::pollTouch()
{
    TouchScreenWin32* touches = touchScreen();
    if (!isVisible() || !touches)
        return;
    // -1 means no touch began in the region. The release handler then runs on every such poll, not
    // just once when a finger lifts, so overrides must bear repeated calls.
    const long id = touches->getTouchIDInitiatedInRegion(m_touchRegion);
    if (id != -1)
        processTouch(id);
    else
        processTouchRelease();
}

// Unlike draw2d this does not test HUD_VISIBLE, so the caller has to.
void HudElement::drawBaseAndKnob(int knobFrame, int knobX, int knobY) const
{
    duz::video::SColor tint[4];
    if (blinkTintShows())
    {
        tint[0] = tint[1] = tint[2] = tint[3] = BLINK_TINT;
        ASprite::s_global_color = tint;
    }
    else if (!(m_flags & HUD_USED))
    {
        tint[0] = tint[1] = tint[2] = tint[3] = IDLE_TINT;
        ASprite::s_global_color = tint;
    }
    if (m_sprite)
    {
        m_sprite->PaintFrame(m_frame, 0, 0, 0);
        m_sprite->PaintFrame(knobFrame, knobX, knobY, 0);
    }
    ASprite::s_global_color = nullptr;
}

int HudElement::getDrawingLayer() const
{
    return 0;
}

void HudElement::SetElemRegion(float x1, float y1, float x2, float y2)
{
    m_touchRegion = duz::core::rect<float>(x1, y1, x2, y2);
}

void HudElement::blink(bool on, bool evenIfHidden)
{
    m_blinkTimer = 0;
    // Asking a hidden element to blink without evenIfHidden also ends a blink it already had.
    if (on && (isVisible() || evenIfHidden))
        m_flags |= HUD_BLINKING;
    else
        m_flags &= ~HUD_BLINKING;
}

void HudElement::updateBlinkTimer(int ms)
{
    // Runs whether or not the element blinks. At 300 the bit for 256 is set and the tint shows; at
    // 600, which is 512 + 88, it is clear again.
    m_blinkTimer += ms;
}

bool HudElement::firstModuleBox(const ASprite* sprite, int frame, int& x, int& y, int& width, int& height)
{
    // Zeroed before any test because the Gauge constructor and placeOnFirstModule ignore the
    // result and use the numbers as they are; a failure gives them an empty box at the origin.
    x = y = width = height = 0;
    const ASpriteData::Frame* f = sprite ? sprite->GetFrame(frame) : nullptr;
    if (!f || f->numFModules < 1)
        return false;
    const ASpriteData::FModule* fm = sprite->GetFModule(f->startFModule);
    // A frame placed inside the frame is no module.
    if (!fm || (fm->flags & ASpriteData::FLAG_FRAME))
        return false;
    const ASpriteData::Module* m = sprite->GetModule(fm->moduleIndex);
    if (!m)
        return false;
    // The box is where the module shows: a bank that keeps the screen
    // offset paints it further right.
    x = fm->ox + (sprite->HasScreenOffset() ? ASprite::SCREEN_OFFSET_X : 0);
    y = fm->oy;
    width = m->width;
    height = m->height;
    return true;
}

void HudElement::placeOnFirstModule(int frame)
{
    int x, y, w, h;
    firstModuleBox(m_sprite, frame, x, y, w, h);
    m_x = static_cast<float>(x);
    m_y = static_cast<float>(y);
    SetElemRegion(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w), static_cast<float>(y + h));
}

duz::core::CMatrix4<float> HudElement::screenRotation(float radians, float px, float py)
{
    // x' = c(x - px) - s(y - py) + px, y' = s(x - px) + c(y - py) + py; a
    // point maps to (x M0 + y M4 + M12, x M1 + y M5 + M13).
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    duz::core::CMatrix4<float> m;
    m[0] = c;
    m[1] = s;
    m[4] = -s;
    m[5] = c;
    // The translation keeps the pivot fixed. A quarter turn about (10, 0) has c = 0 and s = 1, so
    // M12 = 10 and M13 = -10, and the point (20, 0) lands on (10, 10), below the pivot.
    m[12] = px - c * px + s * py;
    m[13] = py - s * px - c * py;
    return m;
}

TouchScreenWin32* HudElement::touchScreen()
{
    return Application::GetInstance()->getTouchScreen();
}

void HudElement::raise(const IEvent& event)
{
    // Without an event manager the event is dropped silently.
    if (EventManager* events = Application::GetInstance()->getEventManager())
        events->raise(event);
}

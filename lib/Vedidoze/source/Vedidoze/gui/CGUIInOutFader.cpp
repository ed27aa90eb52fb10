/*
 * Covers the element's rectangle with a colour that moves over time between two end colours.
 * fadeIn and fadeOut go through startFade, which notes the timer, sets the action and lets
 * setColor choose which colour begins and which ends the fade. draw then asks colorAt for the
 * colour of the moment. Nothing is drawn before a fade is started; a finished fade in returns to
 * that state, while a finished fade out keeps drawing its last colour.
 */
#include "gui/CGUIInOutFader.h"

#include "gui/IGUIEnvironment.h"
#include "io/IAttributes.h"
#include "os/os.h"
#include "video/IVideoDriver.h"

namespace duz
{
namespace gui
{

CGUIInOutFader::CGUIInOutFader(IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                               const core::rect<s32>& rectangle)
    : IGUIInOutFader(environment, parent, id, rectangle), StartTime(0), EndTime(0), Action(EFA_NOTHING),
      FirstColor(video::SColor::fromA8R8G8B8(0xFF000000)), SecondColor(video::SColor::fromA8R8G8B8(0x00000000)),
      FullColor(video::SColor::fromA8R8G8B8(0xFF000000)), TransColor(video::SColor::fromA8R8G8B8(0x00000000))
{
    // Action is still EFA_NOTHING here, so this call only stores the first and second colour.
    setColor(video::SColor::fromA8R8G8B8(0xFF000000), video::SColor::fromA8R8G8B8(0x00000000));
}

video::SColor CGUIInOutFader::colorAt(u32 now) const
{
    f32 r = 0.0f;
    if (now <= EndTime)
    {
        // The remaining part runs from 1 at the start to 0 at the end. With StartTime 1000,
        // EndTime 1400 and now 1100 it is 300 / 400 = 0.75; an alpha going from 0 to 255 is then
        // 255 + 0.75 * (0 - 255) = 63.75, cut to 63.
        r = static_cast<f32>(EndTime - now) / static_cast<f32>(EndTime - StartTime);
        // A zero duration in its own millisecond divides 0 by 0: the fade
        // has just begun.
        if (!(r == r))
            r = 1.0f;
        if (r < 0.0f)
            r = 0.0f;
        if (r > 1.0f)
            r = 1.0f;
    }
    const auto channel = [r](u32 full, u32 trans) -> u32 {
        const f32 c = static_cast<f32>(full) + r * (static_cast<f32>(trans) - static_cast<f32>(full));
        if (c < 0.0f)
            return 0;
        if (c >= 255.0f)
            return 255;
        return static_cast<u32>(c);
    };
    return video::SColor(channel(FullColor.getAlpha(), TransColor.getAlpha()),
                         channel(FullColor.getRed(), TransColor.getRed()),
                         channel(FullColor.getGreen(), TransColor.getGreen()),
                         channel(FullColor.getBlue(), TransColor.getBlue()));
}

void CGUIInOutFader::draw()
{
    if (!IsVisible || Action == EFA_NOTHING)
        return;
    const u32 now = os::Timer::getTime();
    if (now > EndTime && Action == EFA_FADE_IN)
    {
        Action = EFA_NOTHING;
        return;
    }
    video::IVideoDriver* driver = Environment ? Environment->getVideoDriver() : nullptr;
    if (driver)
        driver->draw2DRectangle(colorAt(now), AbsoluteRect, &AbsoluteClippingRect);
    IGUIElement::draw();
}

video::SColor CGUIInOutFader::getColor() const
{
    return SecondColor;
}

void CGUIInOutFader::setColor(video::SColor color)
{
    video::SColor opaque = color;
    opaque.setAlpha(255);
    video::SColor transparent = color;
    transparent.setAlpha(0);
    setColor(opaque, transparent);
}

void CGUIInOutFader::setColor(video::SColor first, video::SColor second)
{
    FirstColor = first;
    SecondColor = second;
    // A fade in goes from the first colour to the second, a fade out from
    // the second to the first, which then stays drawn.
    if (Action == EFA_FADE_IN)
    {
        TransColor = first;
        FullColor = second;
    }
    else if (Action == EFA_FADE_OUT)
    {
        TransColor = second;
        FullColor = first;
    }
}

void CGUIInOutFader::startFade(EFadeAction action, u32 time)
{
    StartTime = os::Timer::getTime();
    EndTime = StartTime + time;
    // The action must be set before setColor, which assigns TransColor and FullColor by it.
    Action = action;
    setColor(FirstColor, SecondColor);
}

void CGUIInOutFader::fadeIn(u32 time)
{
    startFade(EFA_FADE_IN, time);
}

void CGUIInOutFader::fadeOut(u32 time)
{
    startFade(EFA_FADE_OUT, time);
}

bool CGUIInOutFader::isReady() const
{
    // A time equal to EndTime is not ready yet, in step with draw, which ends a fade in only after
    // it.
    return os::Timer::getTime() > EndTime;
}

void CGUIInOutFader::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUIElement::serializeAttributes(out, options);
    out->addColor("FullColor", FullColor, false);
    out->addColor("TransColor", TransColor, false);
}

void CGUIInOutFader::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IGUIElement::deserializeAttributes(in, options);
    // These set the end colours directly; the next startFade works them out again from FirstColor
    // and SecondColor.
    FullColor = in->getAttributeAsColor("FullColor");
    TransColor = in->getAttributeAsColor("TransColor");
}

} // namespace gui
} // namespace duz

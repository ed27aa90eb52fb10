// An element that covers its rectangle with one colour moving between two
// colours over a time, to fade the picture in or out.
#pragma once

#include "gui/IGUIElement.h"
#include "video/SColor.h"

namespace duz
{
namespace gui
{

class IGUIInOutFader : public IGUIElement
{
public:
    IGUIInOutFader(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle)
        : IGUIElement(EGUIET_IN_OUT_FADER, environment, parent, id, rectangle)
    {
    }

    // The second colour of the last setColor.
    virtual video::SColor getColor() const = 0;
    // Fades between color made opaque and color made transparent.
    virtual void setColor(video::SColor color) = 0;
    virtual void setColor(video::SColor first, video::SColor second) = 0;
    // Over time ms, from the first colour to the second.
    virtual void fadeIn(u32 time) = 0;
    // Over time ms, from the second colour to the first; the first stays
    // drawn afterwards.
    virtual void fadeOut(u32 time) = 0;
    // True once the fade's time is over.
    virtual bool isReady() const = 0;
};

} // namespace gui
} // namespace duz

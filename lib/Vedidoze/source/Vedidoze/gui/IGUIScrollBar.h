// A bar with a step button at each end and a thumb between them holding an
// integer position from 0 to a maximum.
#pragma once

#include "gui/IGUIElement.h"

namespace duz
{
namespace gui
{

class IGUIScrollBar : public IGUIElement
{
public:
    IGUIScrollBar(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle)
        : IGUIElement(EGUIET_SCROLL_BAR, environment, parent, id, rectangle)
    {
    }
    ~IGUIScrollBar() override = default;

    virtual s32 getMax() const = 0;
    // Below 1 gives 0, which disables the step buttons; the position is kept
    // within the new range.
    virtual void setMax(s32 max) = 0;
    virtual s32 getSmallStep() const = 0;
    // Below 1 gives 10.
    virtual void setSmallStep(s32 step) = 0;
    virtual s32 getLargeStep() const = 0;
    // Below 1 gives 50.
    virtual void setLargeStep(s32 step) = 0;
    virtual s32 getPos() const = 0;
    // Clamped into 0 … the maximum; the program's own change sends no event.
    virtual void setPos(s32 pos) = 0;
};

} // namespace gui
} // namespace duz

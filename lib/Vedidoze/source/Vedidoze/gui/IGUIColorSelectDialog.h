// A dialog that chooses a colour with a hue ring and value controls.
#pragma once

#include "gui/IGUIElement.h"
#include "video/SColor.h"

namespace duz
{
namespace gui
{

class IGUIColorSelectDialog : public IGUIElement
{
public:
    IGUIColorSelectDialog(IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                          const core::rect<s32>& rectangle)
        : IGUIElement(EGUIET_COLOR_SELECT_DIALOG, environment, parent, id, rectangle)
    {
    }
    ~IGUIColorSelectDialog() override = default;

    // The colour of the A, R, G and B controls: what the parent reads when
    // it hears DialogConfirmed.
    virtual video::SColor getColor() const = 0;
};

} // namespace gui
} // namespace duz

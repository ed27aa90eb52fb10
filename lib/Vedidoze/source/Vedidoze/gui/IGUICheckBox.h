// A square with a caption beside it, toggled by clicks and by space or
// return.
#pragma once

#include "gui/IGUIElement.h"

namespace duz
{
namespace gui
{

class IGUICheckBox : public IGUIElement
{
public:
    IGUICheckBox(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle)
        : IGUIElement(EGUIET_CHECK_BOX, environment, parent, id, rectangle)
    {
    }
    ~IGUICheckBox() override = default;

    // The program's own change: no event.
    virtual void setChecked(bool checked) = 0;
    virtual bool isChecked() const = 0;
};

} // namespace gui
} // namespace duz

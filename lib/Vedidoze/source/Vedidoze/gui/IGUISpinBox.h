// A number field: an edit box holding the value as text, with buttons that
// step it up and down, kept within a range and written with a chosen number
// of decimal places.
#pragma once

#include "gui/IGUIElement.h"

namespace duz
{
namespace gui
{

class IGUIEditBox;

class IGUISpinBox : public IGUIElement
{
public:
    IGUISpinBox(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle)
        : IGUIElement(EGUIET_SPIN_BOX, environment, parent, id, rectangle)
    {
    }

    virtual IGUIEditBox* getEditBox() const = 0;
    // Writes the value with the format, then keeps it within the range.
    virtual void setValue(f32 value) = 0;
    // The edit box's text read as a number; 0 for none.
    virtual f32 getValue() const = 0;
    // Stored as given, then the value is kept within.
    virtual void setRange(f32 min, f32 max) = 0;
    virtual f32 getMin() const = 0;
    virtual f32 getMax() const = 0;
    virtual void setStepSize(f32 step = 1.f) = 0;
    // -1 writes as many places as "%f" does.
    virtual void setDecimalPlaces(s32 places) = 0;
    virtual f32 getStepSize() const = 0;
};

} // namespace gui
} // namespace duz

// A field showing the selected one of a list of texts, with a button that
// drops the whole list down below it.
#pragma once

#include "gui/IGUIElement.h"

namespace duz
{
namespace gui
{

class IGUIComboBox : public IGUIElement
{
public:
    IGUIComboBox(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle)
        : IGUIElement(EGUIET_COMBO_BOX, environment, parent, id, rectangle)
    {
    }
    ~IGUIComboBox() override = default;

    virtual u32 getItemCount() const = 0;
    // Null out of range.
    virtual const wchar_t* getItem(u32 index) const = 0;
    // The first item added to a box without selection becomes selected.
    virtual u32 addItem(const wchar_t* text) = 0;
    virtual void removeItem(u32 index) = 0;
    virtual void clear() = 0;
    virtual s32 getSelected() const = 0;
    // The program's own choice: no event; out of range is ignored.
    virtual void setSelected(s32 index) = 0;
    virtual void setTextAlignment(EGUI_ALIGNMENT horizontal, EGUI_ALIGNMENT vertical) = 0;
};

} // namespace gui
} // namespace duz

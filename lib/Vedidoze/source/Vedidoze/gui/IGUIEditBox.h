// The element the user types text into: one line or several, with optional
// word wrap, a blinking cursor, a selection, a password mask, text alignment
// and scrolling that keeps the cursor in view.
#pragma once

#include "gui/IGUIElement.h"
#include "video/SColor.h"

namespace duz
{
namespace gui
{

class IGUIFont;

class IGUIEditBox : public IGUIElement
{
public:
    IGUIEditBox(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle)
        : IGUIElement(EGUIET_EDIT_BOX, environment, parent, id, rectangle)
    {
    }

    // Used instead of the skin's default font; grabbed. Re-lays the text out.
    virtual void setOverrideFont(IGUIFont* font = nullptr) = 0;
    // Also switches the override colour on.
    virtual void setOverrideColor(video::SColor color) = 0;
    virtual void enableOverrideColor(bool enable) = 0;
    virtual void setDrawBorder(bool border) = 0;
    virtual void setTextAlignment(EGUI_ALIGNMENT horizontal, EGUI_ALIGNMENT vertical) = 0;
    virtual void setWordWrap(bool enable) = 0;
    virtual bool isWordWrapEnabled() const = 0;
    // Takes effect at the next re-layout.
    virtual void setMultiLine(bool enable) = 0;
    virtual bool isMultiLineEnabled() const = 0;
    virtual void setAutoScroll(bool enable) = 0;
    virtual bool isAutoScrollEnabled() const = 0;
    // A password box is one line without word wrap, drawn as passwordChar.
    virtual void setPasswordBox(bool passwordBox, wchar_t passwordChar = L'*') = 0;
    virtual bool isPasswordBox() const = 0;
    // The size of the laid-out text.
    virtual core::dimension2d<s32> getTextDimension() = 0;
    // The longest text in characters, 0 for no limit; a longer text is cut.
    virtual void setMax(u32 max) = 0;
    virtual u32 getMax() const = 0;
};

} // namespace gui
} // namespace duz

// An element showing a caption: one line, or lines broken to its width,
// optionally over a filled background and inside a sunken border.
#pragma once

#include "gui/IGUIElement.h"
#include "video/SColor.h"

namespace duz
{
namespace gui
{

class IGUIFont;

class IGUIStaticText : public IGUIElement
{
public:
    IGUIStaticText(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle)
        : IGUIElement(EGUIET_STATIC_TEXT, environment, parent, id, rectangle)
    {
    }

    // Used instead of the skin's default font; grabbed.
    virtual void setOverrideFont(IGUIFont* font = nullptr) = 0;
    virtual IGUIFont* getOverrideFont() const = 0;
    // Also switches the override colour on.
    virtual void setOverrideColor(video::SColor color) = 0;
    virtual const video::SColor& getOverrideColor() const = 0;
    virtual void enableOverrideColor(bool enable) = 0;
    virtual bool isOverrideColorEnabled() const = 0;
    // Also switches the background on.
    virtual void setBackgroundColor(video::SColor color) = 0;
    virtual void setDrawBackground(bool draw) = 0;
    virtual void setDrawBorder(bool draw) = 0;
    virtual void setTextAlignment(EGUI_ALIGNMENT horizontal, EGUI_ALIGNMENT vertical) = 0;
    virtual void setWordWrap(bool enable) = 0;
    virtual bool isWordWrapEnabled() const = 0;
    // The height of the lines, without tracking.
    virtual s32 getTextHeight() const = 0;
    virtual s32 getTextWidth() const = 0;
};

} // namespace gui
} // namespace duz

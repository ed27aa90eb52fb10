// A font of one pixel size of a TrueType face: what it adds to the font
// interface (glyph height, transparency, space width, the glyph cache).
#pragma once

#include "gui/IGUIFont.h"

namespace duz
{
namespace gui
{

class IGUITTFont : public IGUIFont
{
public:
    ~IGUITTFont() override = default;

    // The tallest glyph bitmap of the text, in pixels; 0 for an empty text.
    virtual s32 getHeight(const c8* text) const = 0;
    virtual s32 getHeight(const wchar_t* text) const = 0;
    // When off, every text is drawn opaque whatever the colour's alpha.
    virtual void setTransparency(bool flag) = 0;
    virtual bool getTransparency() const = 0;
    // Kept for callers; rendering is always smoothed.
    virtual void setAntiAlias(bool flag) = 0;
    virtual bool getAntiAlias() const = 0;
    // Drops every glyph texture; glyphs are rebuilt on their next use.
    virtual void clearGlyphs() {}
    // The advance of characters without a visible glyph, when 1 or more.
    virtual void setSpaceWidth(s32 width) = 0;
    virtual s32 getSpaceWidth() const = 0;
};

} // namespace gui
} // namespace duz

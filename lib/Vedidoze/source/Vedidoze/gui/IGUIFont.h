// The font interface of every GUI element and of the text scene nodes.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/dimension2d.h"
#include "core/rect.h"
#include "video/SColor.h"

namespace duz
{
namespace video
{
class ITexture;
}

namespace gui
{

enum EGUI_FONT_TYPE
{
    EGFT_BITMAP = 0,
    EGFT_VECTOR = 1,
    EGFT_CUSTOM = 3
};

class IGUIFont : public virtual IReferenceCounted
{
public:
    // Draws the text from the rectangle's upper-left corner, or centred on
    // either axis by the text's dimension; nothing outside clip.
    virtual void draw(const wchar_t* text, const core::rect<s32>& position, video::SColor color, bool hcenter = false,
                      bool vcenter = false, const core::rect<s32>* clip = nullptr) = 0;
    virtual void draw(const c8* text, const core::rect<s32>& position, video::SColor color, bool hcenter = false,
                      bool vcenter = false, const core::rect<s32>* clip = nullptr) = 0;
    // Renders into the texture's pixels, for fonts that can.
    virtual void drawInTexture(const wchar_t* text, video::ITexture* texture, core::rect<s32> position,
                               video::SColor color, bool hcenter = false, bool vcenter = false) = 0;
    virtual void drawInTexture(const c8* text, video::ITexture* texture, core::rect<s32> position,
                               video::SColor color, bool hcenter = false, bool vcenter = false) = 0;
    // What draw would cover.
    virtual core::dimension2d<s32> getDimension(const wchar_t* text) const = 0;
    virtual core::dimension2d<s32> getDimension(const c8* text) const = 0;
    // The index of the character under x, measured from the text's start;
    // -1 beyond the text.
    virtual s32 getCharacterFromPos(const wchar_t* text, s32 pixelX) const = 0;
    virtual s32 getType() const { return EGFT_CUSTOM; }
    virtual void setKerningWidth(s32 kerning) = 0;
    virtual void setKerningHeight(s32 kerning) = 0;
    virtual void setBorder(u32 size, video::SColor color) = 0;
    // Spacing between the two characters (either may be null).
    virtual s32 getKerningWidth(const wchar_t* thisLetter = nullptr, const wchar_t* previousLetter = nullptr) const = 0;
    virtual s32 getKerningHeight() const = 0;
    virtual void setTracking(s32 tracking) = 0;
    virtual s32 getTracking() const = 0;
    ~IGUIFont() override = default;
};

} // namespace gui
} // namespace duz

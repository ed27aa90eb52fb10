// A strip across its parent's top (below bars already there) holding image
// buttons from left to right.
#pragma once

#include "gui/IGUIElement.h"

namespace duz
{
namespace video
{
class ITexture;
}

namespace gui
{

class IGUIButton;

class IGUIToolBar : public IGUIElement
{
public:
    IGUIToolBar(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle)
        : IGUIElement(EGUIET_TOOL_BAR, environment, parent, id, rectangle)
    {
    }

    // A button right of the last one, as large as its image plus 8; it
    // belongs to the tool bar.
    virtual IGUIButton* addButton(s32 id = -1, const wchar_t* text = nullptr, const wchar_t* tooltiptext = nullptr,
                                  video::ITexture* img = nullptr, video::ITexture* pressedimg = nullptr,
                                  bool isPushButton = false, bool useAlphaChannel = false) = 0;
};

} // namespace gui
} // namespace duz

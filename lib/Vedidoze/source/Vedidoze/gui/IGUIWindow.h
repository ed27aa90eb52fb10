// A movable window with a title bar and its title-bar buttons.
#pragma once

#include "gui/IGUIElement.h"

namespace duz
{
namespace gui
{

class IGUIButton;

class IGUIWindow : public IGUIElement
{
public:
    IGUIWindow(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle)
        : IGUIElement(EGUIET_WINDOW, environment, parent, id, rectangle)
    {
    }
    ~IGUIWindow() override = default;

    virtual IGUIButton* getCloseButton() const = 0;
    virtual IGUIButton* getMinimizeButton() const = 0;
    virtual IGUIButton* getMaximizeButton() const = 0;
};

} // namespace gui
} // namespace duz

// The window element: dragged by a press on it, brought to the front when it
// or anything inside it is pressed or focused, closed by its close button.
#pragma once

#include "gui/IGUIWindow.h"

namespace duz
{
namespace gui
{

class CGUIWindow : public IGUIWindow
{
public:
    CGUIWindow(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle);
    ~CGUIWindow() override;

    bool OnEvent(const SEvent& event) override;
    void updateAbsolutePosition() override;
    void draw() override;

    IGUIButton* getCloseButton() const override { return CloseButton; }
    IGUIButton* getMinimizeButton() const override { return MinButton; }
    IGUIButton* getMaximizeButton() const override { return RestoreButton; }

    bool isDragging() const { return Dragging; }

protected:
    core::position2d<s32> DragStart;
    bool Dragging;
    IGUIButton* CloseButton;
    IGUIButton* MinButton;
    IGUIButton* RestoreButton;
};

} // namespace gui
} // namespace duz

// The check box element.
#pragma once

#include "gui/IGUICheckBox.h"

namespace duz
{
namespace gui
{

class CGUICheckBox : public IGUICheckBox
{
public:
    CGUICheckBox(bool checked, IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                 const core::rect<s32>& rectangle);
    ~CGUICheckBox() override = default;

    bool OnEvent(const SEvent& event) override;
    void draw() override;

    // Sets the state silently. Only toggle() tells the parent, so a parent may call this from its
    // own handler without causing another event.
    void setChecked(bool checked) override { Checked = checked; }
    bool isChecked() const override { return Checked; }

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    bool isPressed() const { return Pressed; }
    // The time of the last mouse press; arming the box by key leaves it unchanged.
    u32 getPressTime() const { return PressTime; }

private:
    // Flips the state and tells the parent.
    void toggle();

    // True between a press and its release, and independent of Checked.
    bool Pressed;
    bool Checked;
    u32 PressTime;
};

} // namespace gui
} // namespace duz

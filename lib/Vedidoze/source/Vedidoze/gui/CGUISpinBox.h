// The spin box element: an edit box and two buttons, which it makes as its
// children and draws through the element base.
#pragma once

#include "core/string.h"
#include "gui/IGUISpinBox.h"

namespace duz
{
namespace gui
{

class IGUIButton;

class CGUISpinBox : public IGUISpinBox
{
public:
    CGUISpinBox(const wchar_t* text, IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                const core::rect<s32>& rectangle);
    ~CGUISpinBox() override;

    IGUIEditBox* getEditBox() const override { return EditBox; }
    void setValue(f32 value) override;
    f32 getValue() const override;
    void setRange(f32 min, f32 max) override;
    f32 getMin() const override { return Min; }
    f32 getMax() const override { return Max; }
    void setStepSize(f32 step = 1.f) override { Step = step; }
    void setDecimalPlaces(s32 places) override;
    f32 getStepSize() const override { return Step; }

    // Clamps the value into [Min, Max], once.
    void verifyValueRange();

    bool OnEvent(const SEvent& event) override;
    void setText(const wchar_t* text) override;
    const wchar_t* getText() const override;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    IGUIButton* getUpButton() const { return UpButton; }
    IGUIButton* getDownButton() const { return DownButton; }
    const core::stringw& getFormat() const { return Format; }
    s32 getDecimalPlaces() const { return DecimalPlaces; }

    // The most decimal places: the longest value written with them (sign,
    // 39 integer digits of the largest f32 and the point) still fits the
    // 98 characters of the text.
    static constexpr s32 MaxDecimalPlaces = 57;

private:
    // Writes the value into the edit box with the format, unchecked.
    void writeValue(f32 value);

    IGUIEditBox* EditBox;
    IGUIButton* UpButton;
    IGUIButton* DownButton;
    f32 Step;
    f32 Min;
    f32 Max;
    core::stringw Format;
    s32 DecimalPlaces;
};

} // namespace gui
} // namespace duz

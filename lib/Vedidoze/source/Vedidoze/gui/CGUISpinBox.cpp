/*
 * Joins an edit box and two buttons into a number field. The value has no field of its own: it
 * lives as the edit box's text, parsed on each read and printed through Format on each write, so
 * it is only as precise as that text. Button clicks arrive in OnEvent and pass through setValue,
 * which writes first and clamps after; the parent then gets an event from the spin box itself.
 */
#include "gui/CGUISpinBox.h"

#include "core/fast_atof.h"
#include "gui/EGUIEventTypes.h"
#include "gui/IGUIButton.h"
#include "gui/IGUIEditBox.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUISkin.h"
#include "io/IAttributes.h"

#include <cfloat>
#include <cwchar>

namespace duz
{
namespace gui
{

namespace
{

// The characters a written value may take, without the terminator.
const s32 SpinTextCapacity = 98;

// Takes a button part of the spin box: held by the box too, no tab stop.
void adoptSpinButton(IGUIButton* button)
{
    // This reference is balanced by the drop in the destructor and keeps the stored pointer valid
    // even if the child is removed from the box earlier.
    button->grab();
    button->setSubElement(true);
    button->setTabStop(false);
}

} // namespace

// The range starts as wide as f32 allows, and Format and DecimalPlaces start as the matching pair
// "%f" and -1. The initial text goes to the edit box as given, neither clamped nor reformatted.
CGUISpinBox::CGUISpinBox(const wchar_t* text, IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                         const core::rect<s32>& rectangle)
    : IGUISpinBox(environment, parent, id, rectangle), EditBox(nullptr), UpButton(nullptr), DownButton(nullptr),
      Step(1.f), Min(-FLT_MAX), Max(FLT_MAX), Format(L"%f"), DecimalPlaces(-1)
{
    // Leaves all three child pointers null, which is why the other methods test them before use.
    if (!Environment)
        return;
    IGUISkin* skin = Environment->getSkin();
    const s32 buttonWidth = skin ? skin->getSize(EGDS_SCROLLBAR_SIZE) : 16;
    IGUISpriteBank* sprites = skin ? skin->getSpriteBank() : nullptr;

    const s32 w = rectangle.getWidth();
    const s32 h = rectangle.getHeight();
    // For a box of 100 by 21 and a button width of 16, this button spans (84, 11) to (100, 21),
    // the upper one (84, 0) to (100, 10), and the edit box ends at x = 83.
    DownButton = Environment->addButton(core::rect<s32>(w - buttonWidth, h / 2 + 1, w, h), this, -1);
    adoptSpinButton(DownButton);
    // Tying the top edge to the centre, as the other button's bottom edge is, keeps each button at
    // half the height when the box is resized.
    DownButton->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_CENTER, EGUIA_LOWERRIGHT);
    UpButton = Environment->addButton(core::rect<s32>(w - buttonWidth, 0, w, h / 2), this, -1);
    adoptSpinButton(UpButton);
    UpButton->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_CENTER);

    // A sprite bank can only have come from a skin, so skin needs no test of its own in this
    // branch.
    if (sprites)
    {
        const video::SColor symbol = skin->getColor(EGDC_WINDOW_SYMBOL);
        DownButton->setSpriteBank(sprites);
        DownButton->setSprite(EGBS_BUTTON_UP, static_cast<s32>(skin->getIcon(EGDI_SMALL_CURSOR_DOWN)), symbol);
        DownButton->setSprite(EGBS_BUTTON_DOWN, static_cast<s32>(skin->getIcon(EGDI_SMALL_CURSOR_DOWN)), symbol);
        UpButton->setSpriteBank(sprites);
        UpButton->setSprite(EGBS_BUTTON_UP, static_cast<s32>(skin->getIcon(EGDI_SMALL_CURSOR_UP)), symbol);
        UpButton->setSprite(EGBS_BUTTON_DOWN, static_cast<s32>(skin->getIcon(EGDI_SMALL_CURSOR_UP)), symbol);
    }
    else
    {
        DownButton->setText(L"-");
        UpButton->setText(L"+");
    }

    EditBox = Environment->addEditBox(text, core::rect<s32>(0, 0, w - 1 - buttonWidth, h), true, this, -1);
    EditBox->grab();
    EditBox->setSubElement(true);
    EditBox->setAlignment(EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT);
}

CGUISpinBox::~CGUISpinBox()
{
    if (UpButton)
        UpButton->drop();
    if (DownButton)
        DownButton->drop();
    if (EditBox)
        EditBox->drop();
}

// Text that was rounded when written reads back rounded: 0.126 shown with two places gives 0.13.
// Without an edit box or text the value is 0.
f32 CGUISpinBox::getValue() const
{
    const wchar_t* text = EditBox ? EditBox->getText() : nullptr;
    if (!text)
        return 0.f;
    const core::stringc narrow(text);
    return core::fast_atof(narrow.c_str());
}

void CGUISpinBox::writeValue(f32 value)
{
    if (!EditBox)
        return;
    wchar_t buffer[SpinTextCapacity + 1] = {};
    // A negative result means the text did not fit or could not be converted; the last element is
    // then set to zero so that setText still gets a terminated string.
    if (std::swprintf(buffer, SpinTextCapacity + 1, Format.c_str(), static_cast<double>(value)) < 0)
        buffer[SpinTextCapacity] = 0;
    EditBox->setText(buffer);
}

// The clamp works on the text just written: with a maximum of 10, setting 12 writes "12.000000",
// reads 12 back and writes "10.000000".
void CGUISpinBox::setValue(f32 value)
{
    writeValue(value);
    verifyValueRange();
}

void CGUISpinBox::verifyValueRange()
{
    // One clamp and no re-check: a bound that reads back outside the range
    // once written (0.14 with one place gives "0.1"), or a range whose
    // minimum exceeds its maximum, would otherwise clamp for ever.
    const f32 value = getValue();
    // The minimum wins when both tests would hold: with a minimum of 5 and a maximum of 3, a value
    // of 4 becomes 5. A value within the range keeps its text untouched.
    if (value < Min)
        writeValue(Min);
    else if (value > Max)
        writeValue(Max);
}

void CGUISpinBox::setRange(f32 min, f32 max)
{
    // Both bounds are stored before the check, so the value is never clamped against one new and
    // one old bound.
    Min = min;
    Max = max;
    verifyValueRange();
}

void CGUISpinBox::setDecimalPlaces(s32 places)
{
    // Only -1 stands for "%f": another negative count would make an invalid
    // format, and too many places would not fit the text.
    if (places < 0)
        places = -1;
    if (places > MaxDecimalPlaces)
        places = MaxDecimalPlaces;
    DecimalPlaces = places;
    if (places == -1)
        Format = L"%f";
    else
    {
        Format = L"%.";
        // Appends the count as decimal digits, so 2 places give "%.2f".
        Format += places;
        Format += L"f";
    }
    // Rewrites the shown value in the new format. Digits dropped here are gone: 1.239 becomes 1.24
    // with two places, and going back to three gives 1.240.
    setValue(getValue());
}

void CGUISpinBox::setText(const wchar_t* text)
{
    if (!EditBox)
        return;
    // The text is stored raw, then parsed and printed again, so "7" ends up as "7.000000" in the
    // default format.
    EditBox->setText(text);
    setValue(getValue());
    verifyValueRange();
}

const wchar_t* CGUISpinBox::getText() const
{
    return EditBox ? EditBox->getText() : Text.c_str();
}

bool CGUISpinBox::OnEvent(const SEvent& event)
{
    if (IsEnabled && event.EventType == EET_GUI_EVENT)
    {
        bool changed = false;
        const IGUIElement* caller = event.GUIEvent.Caller;
        // The caller test matters when the children were not made: a null caller would otherwise
        // equal a null button.
        if (event.GUIEvent.EventType == ButtonClicked && caller && caller == UpButton)
        {
            setValue(getValue() + Step);
            changed = true;
        }
        else if (event.GUIEvent.EventType == ButtonClicked && caller && caller == DownButton)
        {
            setValue(getValue() - Step);
            changed = true;
        }
        else if (event.GUIEvent.EventType == EditBoxReturn && caller && caller == EditBox)
        {
            // Typed text is only clamped, not reformatted, so an entry within the range stays as
            // typed.
            verifyValueRange();
            changed = true;
        }
        if (changed)
        {
            if (Parent)
            {
                SEvent e;
                e.EventType = EET_GUI_EVENT;
                // The parent sees the spin box as the sender, not the inner button or edit box.
                // The event goes out even if the clamp left the value as it was.
                e.GUIEvent.Caller = this;
                e.GUIEvent.Element = nullptr;
                e.GUIEvent.EventType = SpinValueChanged;
                Parent->OnEvent(e);
            }
            return true;
        }
    }
    return IGUIElement::OnEvent(event);
}

void CGUISpinBox::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUIElement::serializeAttributes(out, options);
    out->addFloat("Min", Min);
    out->addFloat("Max", Max);
    out->addFloat("Step", Step);
    out->addInt("DecimalPlaces", DecimalPlaces);
}

void CGUISpinBox::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IGUIElement::deserializeAttributes(in, options);
    setRange(in->getAttributeAsFloat("Min"), in->getAttributeAsFloat("Max"));
    setStepSize(in->getAttributeAsFloat("Step"));
    // Comes last so that the value, already clamped to the loaded range, is rewritten and clamped
    // again in the loaded format.
    setDecimalPlaces(in->getAttributeAsInt("DecimalPlaces"));
}

} // namespace gui
} // namespace duz

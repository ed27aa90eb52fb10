// The spin box: its parts, formatting with decimal places, the range check
// on button clicks and on return, parsing the text, a disabled box, the
// bounded range check and format, and the attributes.
#include "EditBoxFixtures.h"

#include "gui/CGUISpinBox.h"
#include "gui/IGUIButton.h"
#include "gui/CGUIButton.h"
#include "io/CAttributes.h"

#include <algorithm>
#include <cfloat>
#include <cwchar>

namespace guitest
{
namespace
{

using core::rect;
using Lines = std::vector<std::string>;

// Tests a spin box, an edit box with two step buttons, by clicks, typed keys and direct calls, and
// compares its text, value and logged events. The text of the edit box is the value: getValue()
// parses it, and a step button reads it, adds or subtracts the step, limits the result to the
// range and writes it back in the current format. Digits that the format drops are therefore lost
// for good. The clicks aim at fixed points, so they need the box where spinBox() puts it.
class SpinBoxTest : public EditBoxEnvironmentTest
{
protected:
    // 100 × 30 at (10, 10): buttons 14 wide ("ScrollBarSize") at the right.
    CGUISpinBox* spinBox(const wchar_t* text, IGUIElement* parent = nullptr)
    {
        CGUISpinBox* s = static_cast<CGUISpinBox*>(Env->addSpinBox(text, rect<s32>(10, 10, 110, 40), parent));
        // The log shows these names, which lets a test tell an event of the box from one of its
        // buttons.
        Acting.name(s, "spin");
        Acting.name(s->getUpButton(), "up");
        Acting.name(s->getDownButton(), "down");
        Acting.name(s->getEditBox(), "edit");
        return s;
    }
    // With a skin, the up button covers (96,10)-(110,25) on the screen and the down button
    // (96,26)-(110,40), so the two points fall well inside them.
    void clickUp() { post(testsupport::guiClick(103, 17)); }
    void clickDown() { post(testsupport::guiClick(103, 33)); }
};

TEST_F(SpinBoxTest, PartsAndTheirPlaces)
{
    CGUISpinBox* s = spinBox(L"abc");
    std::vector<IGUIElement*> children;
    for (IGUIElement* child : s->getChildren())
        children.push_back(child);
    ASSERT_EQ(3u, children.size());
    EXPECT_EQ(s->getDownButton(), children[0]);
    EXPECT_EQ(s->getUpButton(), children[1]);
    EXPECT_EQ(s->getEditBox(), children[2]);
    // The buttons take the right 14 pixels, 86 to 100. One pixel stays free between them and the
    // edit box, and one between the upper and the lower button.
    EXPECT_EQ(rect<s32>(86, 16, 100, 30), s->getDownButton()->getRelativePosition());
    EXPECT_EQ(rect<s32>(86, 0, 100, 15), s->getUpButton()->getRelativePosition());
    EXPECT_EQ(rect<s32>(0, 0, 85, 30), s->getEditBox()->getRelativePosition());
    for (IGUIElement* part : children)
        EXPECT_TRUE(part->isSubElement());
    // Only the edit box is a tab stop, so the tab key does not halt at the buttons.
    EXPECT_FALSE(s->getUpButton()->isTabStop());
    EXPECT_FALSE(s->getDownButton()->isTabStop());
    EXPECT_TRUE(s->getEditBox()->isTabStop());
    EXPECT_TRUE(static_cast<CGUIEditBox*>(s->getEditBox())->isDrawingBorder());

    // The skin's small arrows in its symbol colour, no captions.
    const CGUIButton* up = static_cast<CGUIButton*>(s->getUpButton());
    const CGUIButton* down = static_cast<CGUIButton*>(s->getDownButton());
    EXPECT_EQ(static_cast<s32>(Skin->getIcon(EGDI_SMALL_CURSOR_UP)), up->getSpriteIndex(EGBS_BUTTON_UP));
    // The up arrow serves both button states; the state in this name is not the direction of the
    // arrow.
    EXPECT_EQ(static_cast<s32>(Skin->getIcon(EGDI_SMALL_CURSOR_UP)), up->getSpriteIndex(EGBS_BUTTON_DOWN));
    EXPECT_EQ(static_cast<s32>(Skin->getIcon(EGDI_SMALL_CURSOR_DOWN)), down->getSpriteIndex(EGBS_BUTTON_UP));
    EXPECT_STREQ(L"", up->getText());

    // The text stays as given until the value is first written.
    EXPECT_STREQ(L"abc", s->getText());
    EXPECT_EQ(0.f, s->getValue());
    // The qualified call goes past the override and reads the element's own text, which stays
    // empty because the caption is in the edit box.
    EXPECT_STREQ(L"", s->IGUIElement::getText());

    // The edit box stretches with the box; the buttons keep their width.
    s->setRelativePosition(rect<s32>(10, 10, 210, 70));
    EXPECT_EQ(rect<s32>(0, 0, 185, 60), s->getEditBox()->getRelativePosition());
    EXPECT_EQ(186, s->getUpButton()->getRelativePosition().UpperLeftCorner.X);
    EXPECT_EQ(200, s->getUpButton()->getRelativePosition().LowerRightCorner.X);
}

TEST_F(SpinBoxTest, WithoutASkinButtonsAre16WideWithSigns)
{
    // The skin is taken away before the box is made, since the button width and captions are
    // settled at that moment. The left edge is then 100 - 16 = 84.
    Env->setSkin(nullptr);
    CGUISpinBox* s = spinBox(L"1");
    EXPECT_STREQ(L"+", s->getUpButton()->getText());
    EXPECT_STREQ(L"-", s->getDownButton()->getText());
    EXPECT_EQ(rect<s32>(84, 0, 100, 15), s->getUpButton()->getRelativePosition());
    EXPECT_EQ(-1, static_cast<CGUIButton*>(s->getUpButton())->getSpriteIndex(EGBS_BUTTON_UP));
}

TEST_F(SpinBoxTest, DecimalPlaces)
{
    CGUISpinBox* s = spinBox(L"");
    s->setText(L"12.7");
    EXPECT_STREQ(L"12.700000", s->getText());
    s->setDecimalPlaces(1);
    EXPECT_STREQ(L"12.7", s->getText());
    EXPECT_EQ(1, s->getDecimalPlaces());
    // With no places 12.7 is rounded to 13 in the text. Going back to six places below gives
    // 13.000000, as the old fraction is no longer stored anywhere.
    s->setDecimalPlaces(0);
    EXPECT_STREQ(L"13", s->getText());
    EXPECT_STREQ(L"%.0f", s->getFormat().c_str());
    s->setDecimalPlaces(-1);
    EXPECT_STREQ(L"13.000000", s->getText());

    // Only -1 means "%f"; a count too large for the text is capped.
    s->setDecimalPlaces(-3);
    EXPECT_EQ(-1, s->getDecimalPlaces());
    EXPECT_STREQ(L"%f", s->getFormat().c_str());
    s->setValue(-FLT_MAX);
    s->setDecimalPlaces(1000);
    EXPECT_EQ(CGUISpinBox::MaxDecimalPlaces, s->getDecimalPlaces());
    const std::wstring text = s->getText();
    // The largest negative float needs a sign, 39 digits and a point, 41 characters, which leaves
    // 57 for the decimal places. The whole number in front must survive uncut.
    EXPECT_EQ(98u, text.size());
    EXPECT_EQ(0u, text.find(L"-340282346638528859811704183484516925440."));
}

TEST_F(SpinBoxTest, ButtonsStepWithinTheRangeAndTellTheParent)
{
    CGUISpinBox* s = spinBox(L"");
    s->setRange(0.f, 10.f);
    s->setStepSize(3.f);
    EXPECT_EQ(3.f, s->getStepSize());
    // The text goes straight into the edit box; the click picks it up from there. 9 + 3 = 12 is
    // above the range and becomes 10.
    s->getEditBox()->setText(L"9");
    takeLog();
    clickUp();
    EXPECT_STREQ(L"10.000000", s->getText());
    const Lines log = takeLog();
    EXPECT_EQ(1, std::count(log.begin(), log.end(), "SpinValueChanged spin"));
    // The box uses up the click of its own button and sends its own event in its place.
    EXPECT_EQ(0, std::count(log.begin(), log.end(), "ButtonClicked up"));
    // At the maximum a click still tells.
    clickUp();
    EXPECT_STREQ(L"10.000000", s->getText());
    EXPECT_EQ(1, std::count(Log.begin(), Log.end(), "SpinValueChanged spin"));
    clickDown();
    EXPECT_STREQ(L"7.000000", s->getText());
    EXPECT_EQ(7.f, s->getValue());
}

TEST_F(SpinBoxTest, ReturnChecksTheTypedValue)
{
    CGUISpinBox* s = spinBox(L"");
    s->setRange(0.f, 10.f);
    const struct
    {
        const wchar_t* typedText;
        // A value inside the range keeps its typed form, here with five places and not six. Only a
        // value that had to be limited is written anew, in the format with six places. The event
        // is sent in each case.
        const wchar_t* shown;
    } cases[] = {{L"7.25000", L"7.25000"}, {L"-4", L"0.000000"}, {L"12", L"10.000000"}};
    for (const auto& c : cases)
    {
        // The edit box is emptied first, or the typed characters would join the text of the
        // previous row.
        s->getEditBox()->setText(L"");
        Env->setFocus(s->getEditBox());
        std::vector<EditKey> keys;
        for (const wchar_t* p = c.typedText; *p; ++p)
            keys.push_back(typed(*p));
        press(keys);
        // Drops what the typing logged, so that only the return key's event is compared.
        takeLog();
        press({key(13)});
        EXPECT_STREQ(c.shown, s->getText());
        EXPECT_EQ((Lines{"SpinValueChanged spin"}), takeLog());
    }
}

TEST_F(SpinBoxTest, ReadingTheText)
{
    CGUISpinBox* s = spinBox(L"");
    const struct
    {
        const wchar_t* text;
        // Reading stops at the first character that does not fit, so 4x gives 4. An exponent
        // counts in the rows with a decimal point, but 1e3 gives only 1. A leading space or plus
        // sign ends the reading at once, with 0.
        f32 value;
    } cases[] = {{L"1e3", 1.f},     {L"1.5e2", 150.f}, {L"-2.5", -2.5f}, {L" 3", 0.f},
                 {L"+3", 0.f},      {L"abc", 0.f},     {L"", 0.f},      {L"4x", 4.f},
                 {L"1.5e-1", 0.15f}};
    for (const auto& c : cases)
    {
        s->getEditBox()->setText(c.text);
        EXPECT_FLOAT_EQ(c.value, s->getValue()) << narrow(c.text);
    }
}

TEST_F(SpinBoxTest, ADisabledBoxPassesClicksOn)
{
    CGUISpinBox* s = spinBox(L"");
    s->getEditBox()->setText(L"5");
    s->setEnabled(false);
    takeLog();
    clickUp();
    EXPECT_STREQ(L"5", s->getText());
    const Lines log = takeLog();
    // The button still reports its click, but the disabled box leaves it to the parent and neither
    // steps nor sends its own event.
    EXPECT_EQ(1, std::count(log.begin(), log.end(), "ButtonClicked up"));
    EXPECT_EQ(0, std::count(log.begin(), log.end(), "SpinValueChanged spin"));
}

// The range check clamps once: it must stop where a bound does not survive
// its own formatting and where the bounds are reversed.
TEST_F(SpinBoxTest, RangeCheckStops)
{
    CGUISpinBox* s = spinBox(L"");
    s->setDecimalPlaces(1);
    s->getEditBox()->setText(L"0");
    s->setRange(0.14f, 10.f);
    // 0 is below 0.14, so the minimum is written, but with one place it reads 0.1, again below
    // 0.14. Checking until the value fits would never end.
    EXPECT_STREQ(L"0.1", s->getText());

    s->setRange(5.f, 1.f);
    EXPECT_EQ(5.f, s->getMin());
    EXPECT_EQ(1.f, s->getMax());
    // Reversed bounds are stored as given. The minimum is applied first and the result is not
    // checked again, so 5.0 stays although it is above the maximum of 1.
    EXPECT_STREQ(L"5.0", s->getText());
    s->setValue(3.f);
    EXPECT_STREQ(L"5.0", s->getText());
}

TEST_F(SpinBoxTest, AttributesRoundTrip)
{
    CGUISpinBox* s = spinBox(L"");
    s->setRange(-5.f, 5.f);
    s->setStepSize(0.5f);
    s->setDecimalPlaces(2);
    s->setValue(1.25f);

    io::CAttributes* out = DUZ_NEW io::CAttributes();
    s->serializeAttributes(out);
    // The caption holds the text of the edit box, already formatted with two places.
    EXPECT_STREQ(L"1.25", out->getAttributeAsStringW("Caption").c_str());
    EXPECT_EQ(-5.f, out->getAttributeAsFloat("Min"));
    EXPECT_EQ(2, out->getAttributeAsInt("DecimalPlaces"));

    CGUISpinBox* copy = spinBox(L"");
    copy->deserializeAttributes(out);
    EXPECT_EQ(-5.f, copy->getMin());
    EXPECT_EQ(5.f, copy->getMax());
    EXPECT_EQ(0.5f, copy->getStepSize());
    EXPECT_EQ(2, copy->getDecimalPlaces());
    EXPECT_STREQ(L"%.2f", copy->getFormat().c_str());
    EXPECT_STREQ(L"1.25", copy->getText());

    out->setAttribute("DecimalPlaces", -1);
    // Only the decimal places differ from the first reading; -1 brings back the plain format in a
    // box that had two places.
    copy->deserializeAttributes(out);
    EXPECT_STREQ(L"%f", copy->getFormat().c_str());
    out->drop();
}

} // namespace
} // namespace guitest

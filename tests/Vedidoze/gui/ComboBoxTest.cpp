// The combo box: opening and closing its list by button, release, keys and
// the focus; the list's height; choices, wheel and keys at both ends; item
// edits that keep the selection; the field's highlight; attributes.
#include "ListWidgetFixtures.h"

#include "gui/CGUIComboBox.h"
#include "gui/IGUIButton.h"
#include "gui/IGUIListBox.h"
#include "gui/IGUIStaticText.h"
#include "io/CAttributes.h"
#include "support/CapturingLogger.h"

#include <algorithm>

namespace guitest
{
namespace
{

using core::rect;
using Lines = std::vector<std::string>;

// The box is driven both by posted events, which go through hit testing and focus, and by direct
// calls of OnEvent, which skip them and test the box's own answer.
class ComboBoxTest : public ListWidgetTest
{
protected:
    // 100 wide and 20 high at (10, 10); its button spans (93,12)-(108,28).
    CGUIComboBox* combo(u32 items)
    {
        IGUIComboBox* c = Env->addComboBox(rect<s32>(10, 10, 110, 30), nullptr, 6);
        Acting.name(c, "cb");
        for (u32 i = 0; i < items; ++i)
        {
            // Item i gets a one-letter text, so item 2 reads "c" and a test can tell items apart
            // by their letter.
            const wchar_t text[2] = {static_cast<wchar_t>(L'a' + i), 0};
            c->addItem(text);
        }
        return static_cast<CGUIComboBox*>(c);
    }

    // Counts the choices logged since the last takeLog and leaves the log as it is. Expected
    // numbers therefore add up within a test until takeLog starts them again from zero.
    size_t choices() const
    {
        return static_cast<size_t>(std::count(Log.begin(), Log.end(), std::string("ComboSelectionChanged cb")));
    }
};

TEST_F(ComboBoxTest, OpensAndClosesByButtonReleaseKeysAndFocus)
{
    CGUIComboBox* c = combo(3);
    // The button is 15 wide and 2 away from the right edge of the 100 wide box, so it starts at
    // 100 - 2 - 15 = 83. The text field takes what is left, from 2 to 83.
    EXPECT_EQ(rect<s32>(83, 2, 98, 18), c->getDropDownButton()->getRelativePosition());
    EXPECT_EQ(rect<s32>(2, 2, 83, 18), c->getSelectionText()->getRelativePosition());

    post(testsupport::guiClick(100, 20));
    ASSERT_NE(nullptr, c->getDropDownList());
    EXPECT_TRUE(Env->hasFocus(c->getDropDownList()));
    post(testsupport::guiClick(100, 20));
    EXPECT_EQ(nullptr, c->getDropDownList());
    // Closing hands the focus from the list back to the box, so the keyboard goes on working on
    // it.
    EXPECT_TRUE(Env->hasFocus(c));

    // A release on the field opens and closes.
    EXPECT_TRUE(c->OnEvent(mouseEvent(EMIE_LMOUSE_LEFT_UP, 30, 20)));
    EXPECT_NE(nullptr, c->getDropDownList());
    EXPECT_TRUE(c->OnEvent(mouseEvent(EMIE_LMOUSE_LEFT_UP, 30, 20)));
    EXPECT_EQ(nullptr, c->getDropDownList());

    // Space and return open on release and close; the button shows it.
    for (s32 key : {32, 13})
    {
        SCOPED_TRACE(key);
        Env->setFocus(c);
        EXPECT_TRUE(post(keyEvent(key, true)));
        // The press merely pushes the button in; the list opens on the release that follows.
        EXPECT_TRUE(c->getDropDownButton()->isPressed());
        EXPECT_TRUE(post(keyEvent(key, false)));
        ASSERT_NE(nullptr, c->getDropDownList());
        EXPECT_FALSE(c->getDropDownButton()->isPressed());
        // The keys reach the open list first: releasing one there chooses
        // its selected item, which closes the list.
        EXPECT_TRUE(post(keyEvent(key, false)));
        EXPECT_EQ(nullptr, c->getDropDownList());
    }
    // One choice for each of the two keys, although the selected item stayed the same.
    EXPECT_EQ(2u, choices());
    // Restarts the count, so that the zero at the end covers closing by Escape and by loss of
    // focus.
    takeLog();

    // Escape closes the open list.
    post(testsupport::guiClick(100, 20));
    ASSERT_NE(nullptr, c->getDropDownList());
    EXPECT_TRUE(post(keyEvent(27, true)));
    EXPECT_EQ(nullptr, c->getDropDownList());

    // The focus moving inside the list keeps it; moving outside closes it.
    post(testsupport::guiClick(100, 20));
    IGUIListBox* list = c->getDropDownList();
    ASSERT_NE(nullptr, list);
    // The probe is a child of the list and stands for any part of it that may take the focus, such
    // as a scroll bar.
    ProbeElement* scroll = probe("in list", rect<s32>(0, 0, 5, 5), list);
    Env->setFocus(scroll);
    EXPECT_EQ(list, c->getDropDownList());
    Env->setFocus(probe("outside", rect<s32>(300, 300, 310, 310)));
    EXPECT_EQ(nullptr, c->getDropDownList());
    EXPECT_EQ(0u, choices());
}

TEST_F(ComboBoxTest, TheListShowsAtMostFiveRows)
{
    // A row is 14 high. Ten items stop at 5 * 14 = 70, and an empty list still gets the height of
    // one row.
    const struct
    {
        u32 items;
        s32 height;
    } cases[] = {{0, 14}, {1, 14}, {5, 70}, {10, 70}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.items);
        // Removes the previous pass's box and its open list, which would otherwise lie at the same
        // place.
        Env->clear();
        CGUIComboBox* c = combo(k.items);
        c->OnEvent(mouseEvent(EMIE_LMOUSE_LEFT_UP, 30, 20));
        IGUIListBox* list = c->getDropDownList();
        ASSERT_NE(nullptr, list);
        // The list hangs from the bottom edge of the box, at y 30, and has the box's full width.
        EXPECT_EQ(rect<s32>(10, 30, 110, 30 + k.height), list->getAbsolutePosition());
        EXPECT_EQ(k.items, list->getItemCount());
        EXPECT_TRUE(list->isSubElement());
    }
}

TEST_F(ComboBoxTest, ChoosingInTheListClosesItAndSendsAlsoForTheSameItem)
{
    CGUIComboBox* c = combo(4);
    c->setSelected(1);
    // Row 1 is selected already, so the first pass covers choosing the same item again and the
    // second a real change.
    for (s32 row : {1, 3})
    {
        SCOPED_TRACE(row);
        takeLog();
        post(testsupport::guiClick(100, 20));
        ASSERT_NE(nullptr, c->getDropDownList());
        os::Timer::setTime(static_cast<u32>(row) * 1000);
        // The list starts at y 30 with a border of 1, rows are 14 high and the point lies 5 into
        // its row: row 1 is clicked at y 50 and row 3 at y 78.
        post(testsupport::guiClick(50, 30 + 1 + 14 * row + 5));
        EXPECT_EQ(nullptr, c->getDropDownList());
        EXPECT_EQ(row, c->getSelected());
        EXPECT_EQ(1u, choices());
        EXPECT_TRUE(Env->hasFocus(c));
        // The list's own events stop at the combo box.
        EXPECT_EQ(0, std::count_if(Log.begin(), Log.end(),
                                   [](const std::string& l) { return l.compare(0, 13, "ListSelection") == 0; }));
    }
    EXPECT_STREQ(L"d", c->getText());
}

TEST_F(ComboBoxTest, AReceiverClearingTheGUIOnTheChoiceIsSafe)
{
    CGUIComboBox* c = combo(3);
    post(testsupport::guiClick(100, 20));
    ASSERT_NE(nullptr, c->getDropDownList());
    Acting.ActOn = ComboSelectionChanged;
    // The clearing runs inside the event, while the box is still handling the choice, so the box
    // has to outlast its own removal until its handler returns. The test does not touch the box
    // afterwards, as the pointer may no longer be valid.
    Acting.Action = [this] { Env->clear(); };
    post(testsupport::guiClick(50, 30 + 1 + 14 * 2 + 5));
    EXPECT_TRUE(rootChildren().empty());
}

TEST_F(ComboBoxTest, WheelAndKeysStopAtBothEnds)
{
    CGUIComboBox* c = combo(3);
    Env->setFocus(c);
    EXPECT_EQ(0, c->getSelected());
    // The keys are up (38), down (40), end (35), page down (34), page up (33) and home (36). The
    // events column is a running total: up at item 0 adds nothing, down and end bring it to 2, and
    // page up from 2 to 0 makes it 3. A key that changes nothing is still absorbed.
    const struct
    {
        s32 key;
        s32 selected;
        size_t events;
    } keys[] = {{38, 0, 0}, {40, 1, 1}, {35, 2, 2}, {34, 2, 2}, {40, 2, 2}, {33, 0, 3}, {36, 0, 3}};
    for (const auto& k : keys)
    {
        SCOPED_TRACE(k.key);
        EXPECT_TRUE(post(keyEvent(k.key, true)));
        EXPECT_EQ(k.selected, c->getSelected());
        EXPECT_EQ(k.events, choices());
    }
    takeLog();
    // Selecting from code sends no event, so the count is still 0 after the wheel turns against
    // the lower end.
    c->setSelected(2);
    // The wheel is passed on in any case.
    EXPECT_FALSE(wheel(30, 20, -1.0f));
    EXPECT_EQ(2, c->getSelected());
    EXPECT_EQ(0u, choices());
    EXPECT_FALSE(wheel(30, 20, 1.0f));
    EXPECT_EQ(1, c->getSelected());
    EXPECT_EQ(1u, choices());

    // A letter with nothing selected selects the first item and is passed on.
    c->setSelected(-1);
    EXPECT_EQ(nullptr, c->getText());
    EXPECT_FALSE(post(charKey(0x41, L'a', true)));
    EXPECT_EQ(0, c->getSelected());
    // One choice comes from the wheel and one from the letter; setSelected(-1) in between added
    // none.
    EXPECT_EQ(2u, choices());
}

TEST_F(ComboBoxTest, ItemEditsKeepTheSelectedItemAndTheField)
{
    CGUIComboBox* c = combo(0);
    c->addItem(L"one");
    // The first item added to an empty box becomes the selected one without a call of setSelected.
    EXPECT_EQ(0, c->getSelected());
    EXPECT_STREQ(L"one", c->getSelectionText()->getText());
    c->addItem(L"two");
    c->addItem(L"three");
    c->setSelected(2);
    // Removing an item before the selected one lowers the index from 2 to 1, so the selection
    // still means "three".
    c->removeItem(0);
    EXPECT_EQ(1, c->getSelected());
    EXPECT_STREQ(L"three", c->getText());
    EXPECT_STREQ(L"three", c->getSelectionText()->getText());
    // Here the selected item itself goes. The selection does not slide to a neighbour but becomes
    // -1, and the field is emptied.
    c->removeItem(1);
    EXPECT_EQ(-1, c->getSelected());
    EXPECT_STREQ(L"", c->getSelectionText()->getText());
    // One item is left, so index 5 is out of range and leaves nothing selected.
    c->setSelected(5);
    EXPECT_EQ(-1, c->getSelected());
    c->clear();
    EXPECT_EQ(nullptr, c->getText());
    // None of the edits and selections made from code count as a choice by the user.
    EXPECT_EQ(0u, choices());
}

TEST_F(ComboBoxTest, TheFieldIsHighlightedWhileTheBoxOrItsListHasTheFocus)
{
    CGUIComboBox* c = combo(2);
    takeLog();
    Env->drawAll();
    EXPECT_FALSE(c->isFocusHighlighted());
    const Lines first = takeLog();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ("sunken " + testsupport::guiColorText(PaneSkin->getColor(EGDC_3D_HIGH_LIGHT)) +
                  " flat filled (10,10)-(110,30) clip (10,10)-(110,30)",
              first[0]);

    // Opening moves the focus to the list, and the field has to stay highlighted all the same.
    post(testsupport::guiClick(100, 20));
    Env->drawAll();
    EXPECT_TRUE(c->isFocusHighlighted());
    EXPECT_EQ(PaneSkin->getColor(EGDC_HIGH_LIGHT_TEXT), c->getSelectionText()->getOverrideColor());
    // The open list lies on top: drawn last.
    const Lines texts = takeLines("text");
    // The first text is the field's own "a", followed by the list's "a" and "b". Row 1 of the list
    // starts at 30 + 14 = 44 and ends at 58.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(0u, texts[0].find("text 'a'"));
    EXPECT_EQ(0u, texts[2].find("text 'b' (17,44)-(110,58)"));

    Env->setFocus(nullptr);
    Env->drawAll();
    EXPECT_FALSE(c->isFocusHighlighted());
    EXPECT_EQ(PaneSkin->getColor(EGDC_BUTTON_TEXT), c->getSelectionText()->getOverrideColor());

    // Without a skin only the children draw.
    Env->setSkin(nullptr);
    takeLog();
    Env->drawAll();
    EXPECT_TRUE(takeLines("sunken").empty());
}

TEST_F(ComboBoxTest, AttributesAndFileLimits)
{
    CGUIComboBox* c = combo(3);
    c->setSelected(2);
    c->setTextAlignment(EGUIA_CENTER, EGUIA_LOWERRIGHT);
    io::CAttributes* out = DUZ_NEW io::CAttributes();
    c->serializeAttributes(out);
    EXPECT_STREQ(L"c", out->getAttributeAsStringW("Caption").c_str());
    EXPECT_STREQ(L"b", out->getAttributeAsStringW("Item1Text").c_str());

    CGUIComboBox* copy = static_cast<CGUIComboBox*>(Env->addGUIElement("comboBox"));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(rect<s32>(0, 0, 100, 100), copy->getRelativePosition());
    copy->deserializeAttributes(out);
    EXPECT_EQ(3u, copy->getItemCount());
    EXPECT_EQ(2, copy->getSelected());
    EXPECT_STREQ(L"c", copy->getSelectionText()->getText());

    // With three items, 7 is out of range, and reading falls back to item 0 instead of keeping the
    // earlier 2.
    out->setAttribute("Selected", 7);
    copy->deserializeAttributes(out);
    EXPECT_EQ(0, copy->getSelected());

    testsupport::CapturingLogger logger;
    // The count comes from a file and is capped at 100000 with an error in the log, so a bad
    // number cannot ask for an unlimited list.
    out->setAttribute("ItemCount", 500000);
    copy->deserializeAttributes(out);
    EXPECT_EQ(100000u, copy->getItemCount());
    EXPECT_TRUE(logger.contains("too many items", ELL_ERROR));
    // A negative count has to be caught as signed. Taken as unsigned, -4 would be over four
    // billion and end at the cap instead of 0.
    out->setAttribute("ItemCount", -4);
    copy->deserializeAttributes(out);
    EXPECT_EQ(0u, copy->getItemCount());
    out->drop();
}

TEST_F(ComboBoxTest, WithoutASkinTheButtonIsFifteenWideWithoutIcon)
{
    Env->setSkin(nullptr);
    CGUIComboBox* c = combo(2);
    EXPECT_EQ(rect<s32>(83, 2, 98, 18), c->getDropDownButton()->getRelativePosition());
    c->OnEvent(mouseEvent(EMIE_LMOUSE_LEFT_UP, 30, 20));
    ASSERT_NE(nullptr, c->getDropDownList());
    // No font: one pixel per row.
    EXPECT_EQ(2, c->getDropDownList()->getAbsolutePosition().getHeight());
    takeLog();
    Env->drawAll();
    EXPECT_TRUE(takeLog().empty());
}

} // namespace
} // namespace guitest

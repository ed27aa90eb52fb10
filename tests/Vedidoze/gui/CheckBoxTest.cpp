// The check box: toggling by clicks and keys as a table of input sequences,
// the focus given up after a click, its drawing and attributes.
#include "ListWidgetFixtures.h"

#include "gui/CGUICheckBox.h"
#include "io/CAttributes.h"

#include <algorithm>
#include <sstream>

namespace guitest
{
namespace
{

using core::rect;
using Lines = std::vector<std::string>;

// The box registers as "cb" and toggles() counts its lines in Log, so a test reads the count
// before takeLog() empties it. A whole input sequence is one string here, which run() takes apart
// word by word.
class CheckBoxTest : public ListWidgetTest
{
protected:
    // 100 wide and 40 high at (10, 10).
    CGUICheckBox* box(const wchar_t* text = L"sound")
    {
        // The box starts unchecked, so an odd number of toggles leaves it checked and an even
        // number unchecked.
        IGUICheckBox* b = Env->addCheckBox(false, rect<s32>(10, 10, 110, 50), nullptr, 4, text);
        Acting.name(b, "cb");
        return static_cast<CGUICheckBox*>(b);
    }

    // Steps: "press in|out", "release in|out", "down K", "up K", "focus".
    void run(CGUICheckBox* b, const std::string& steps)
    {
        std::istringstream words(steps);
        std::string verb, arg;
        while (words >> verb)
        {
            if (verb == "focus")
            {
                Env->setFocus(b);
                // "focus" has no argument, so the loop must go on before one is read; otherwise
                // "focus down 32" would swallow "down" and take "32" for the next verb.
                continue;
            }
            words >> arg;
            // Only x varies and y stays at 30, so "out" is the point (300,30), to the right of the
            // box.
            const s32 x = arg == "in" ? 30 : 300;
            if (verb == "press")
                post(testsupport::guiMousePress(x, 30));
            else if (verb == "release")
                post(testsupport::guiMouseRelease(x, 30));
            else
                post(keyEvent(std::stoi(arg), verb == "down"));
        }
    }

    size_t toggles() const
    {
        return static_cast<size_t>(std::count(Log.begin(), Log.end(), std::string("CheckBoxToggled cb")));
    }
};

TEST_F(CheckBoxTest, TogglesAsTheInputSays)
{
    // Counting toggles as well as the final state tells apart rows that both end unchecked: two
    // Return strokes toggle twice, while Escape during a held Space cancels the stroke and toggles
    // nothing.
    const struct
    {
        const char* steps;
        bool enabled;
        bool checked;
        size_t toggles;
    } cases[] = {
        {"press in release in", true, true, 1},
        {"press in release out", true, false, 0},
        {"release in", true, false, 0},
        {"focus down 32 down 27 up 32", true, false, 0},
        {"focus down 32 up 32", true, true, 1},
        {"focus down 13 up 13 down 13 up 13", true, false, 2},
        {"press in release in", false, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.steps);
        // The old box is removed before the log is emptied, so each row counts from zero.
        Env->clear();
        takeLog();
        CGUICheckBox* b = box();
        b->setEnabled(c.enabled);
        run(b, c.steps);
        EXPECT_EQ(c.checked, b->isChecked());
        EXPECT_EQ(c.toggles, toggles());
        // This holds for all rows because each ends with a release or a key going up.
        EXPECT_FALSE(b->isPressed());
    }
}

TEST_F(CheckBoxTest, AClickGivesUpTheFocusAndTheSetterIsSilent)
{
    CGUICheckBox* b = box();
    // The clock is set before the press because the press records it as the press time.
    os::Timer::setTime(700);
    post(testsupport::guiMousePress(30, 30));
    EXPECT_TRUE(Env->hasFocus(b));
    EXPECT_EQ(700u, b->getPressTime());
    post(testsupport::guiMouseRelease(30, 30));
    EXPECT_EQ(nullptr, Env->getFocus());
    EXPECT_TRUE(b->isChecked());

    b->setChecked(false);
    // The one toggle is the click's; setChecked() added none.
    EXPECT_EQ(1u, toggles());
}

TEST_F(CheckBoxTest, WithoutParentNeverToggles)
{
    // Built directly and not through the environment, the box has no parent, and its first
    // reference belongs to the test.
    CGUICheckBox* b = DUZ_NEW CGUICheckBox(false, Env, nullptr, -1, rect<s32>(0, 0, 50, 20));
    // No parent places this box, so its absolute rectangle is brought up to date by hand before
    // events are aimed at (5,5).
    b->updateAbsolutePosition();
    SEvent press = mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 5, 5);
    SEvent release = mouseEvent(EMIE_LMOUSE_LEFT_UP, 5, 5);
    EXPECT_TRUE(b->OnEvent(press));
    EXPECT_TRUE(b->OnEvent(release));
    // The events are absorbed just as with a parent, yet the state stays unchanged.
    EXPECT_FALSE(b->isChecked());
    EXPECT_TRUE(b->OnEvent(keyEvent(32, true)));
    EXPECT_TRUE(b->OnEvent(keyEvent(32, false)));
    EXPECT_FALSE(b->isChecked());
    // The focus is cleared first so that the environment no longer refers to the box when the test
    // drops its reference.
    Env->setFocus(nullptr);
    b->drop();
}

TEST_F(CheckBoxTest, DrawsTheSquareAndCaptionForABoxFortyHigh)
{
    // A 15 pixel square in a 40 pixel high box starts (40-15)/2 = 12 pixels down in integer
    // arithmetic, giving y from 22 to 37. The caption begins at x 30, 5 pixels right of the
    // square.
    PaneSkin->setSize(EGDS_CHECK_BOX_WIDTH, 15);
    box();
    os::Timer::setTime(40);
    takeLog();
    Env->drawAll();
    const std::string clip = " clip (10,10)-(110,50)";
    // An enabled box that is not held has its square filled with the active caption colour; the
    // next test holds the box and gets the 3D face colour.
    const std::string face = testsupport::guiColorText(PaneSkin->getColor(EGDC_ACTIVE_CAPTION));
    const std::string text = testsupport::guiColorText(PaneSkin->getColor(EGDC_BUTTON_TEXT));
    EXPECT_EQ((Lines{"sunken " + face + " filled (10,22)-(25,37)" + clip,
                     "text 'sound' (30,10)-(110,50) " + text + " v"}),
              takeLog());

}

TEST_F(CheckBoxTest, DrawsIconWhenCheckedAndNoTextWithoutCaptionOrSkin)
{
    PaneSkin->setSize(EGDS_CHECK_BOX_WIDTH, 15);
    CGUICheckBox* b = box(nullptr);
    b->setChecked(true);
    os::Timer::setTime(40);
    // The press is left without a release: that alone doesn't toggle, so the box stays checked and
    // the icon is still drawn, timed from the press at 40.
    post(testsupport::guiMousePress(30, 30));
    os::Timer::setTime(90);
    takeLog();
    Env->drawAll();
    const std::string face = testsupport::guiColorText(PaneSkin->getColor(EGDC_3D_FACE));
    // The icon's point is the middle of the square, rounded down: (10+25)/2 = 17 and (22+37)/2 =
    // 29. The null caption produces no text line.
    EXPECT_EQ((Lines{"sunken " + face + " filled (10,22)-(25,37) clip (10,10)-(110,50)",
                     "icon 10 (17,29) from 40 at 90"}),
              takeLog());

    Env->setSkin(nullptr);
    Env->drawAll();
    EXPECT_TRUE(takeLog().empty());
}

TEST_F(CheckBoxTest, AttributesAndFactory)
{
    CGUICheckBox* b = box();
    b->setChecked(true);
    io::CAttributes* out = DUZ_NEW io::CAttributes();
    b->serializeAttributes(out);
    IGUIElement* made = Env->addGUIElement("checkBox");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(EGUIET_CHECK_BOX, made->getType());
    EXPECT_EQ(rect<s32>(0, 0, 100, 100), made->getRelativePosition());
    CGUICheckBox* copy = static_cast<CGUICheckBox*>(made);
    // Starting unchecked matters: the checked state found later can only come from the attributes.
    EXPECT_FALSE(copy->isChecked());
    copy->deserializeAttributes(out);
    EXPECT_TRUE(copy->isChecked());
    EXPECT_STREQ(L"sound", copy->getText());
    // Neither setChecked() nor reading the attributes reports a toggle to the receiver.
    EXPECT_EQ(0u, toggles());
    out->drop();
}

} // namespace
} // namespace guitest

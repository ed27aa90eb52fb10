// The message box: its layout from the skin's sizes and its text, the
// answers by button, close button and keys, leaving (with its modal screen)
// after an answer even when the receiver clears the GUI, and its attributes.
#include "GUIWidgetFixtures.h"

#include "gui/CGUIMessageBox.h"
#include "gui/IGUIButton.h"
#include "gui/IGUIStaticText.h"
#include "io/CAttributes.h"

namespace guitest
{
namespace
{

using core::rect;
using Lines = std::vector<std::string>;

// Creates boxes of a known size on the 480 by 320 root and reads their answers back from the event
// log. Tests that make several boxes clear the environment and the log between cases.
class MessageBoxTest : public GUIWidgetTest
{
protected:
    MessageBoxTest()
    {
        // The sizes are read from the skin when a box is made, so they have to be in place before
        // box() is called.
        Skin->setSize(EGDS_MESSAGE_BOX_WIDTH, 300);
        Skin->setSize(EGDS_MESSAGE_BOX_HEIGHT, 200);
    }

    CGUIMessageBox* box(s32 flags, bool modal = false, const wchar_t* text = L"hello")
    {
        IGUIWindow* w = Env->addMessageBox(L"Question", text, modal, flags);
        // Answers are logged with this name, as in "MessageBoxOkayPressed mb".
        Acting.name(w, "mb");
        return static_cast<CGUIMessageBox*>(w);
    }

    std::vector<std::string> answers()
    {
        // Reads the log without emptying it, so a test that looks at several boxes must call
        // takeLog() before each one.
        std::vector<std::string> got;
        for (const std::string& line : Log)
            if (line.compare(0, 10, "MessageBox") == 0)
                got.push_back(line);
        return got;
    }
};

TEST_F(MessageBoxTest, LayoutFollowsTheSkinSizesAndTheText)
{
    // The second column is two and a half button heights in whole pixels: 30 gives 75, and 25
    // gives 62 with the half cut off. The odd height is there to pin that rounding.
    const struct
    {
        s32 buttonHeight;
        s32 halfOfTwoAndAHalf;
    } cases[] = {{30, 75}, {25, 62}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.buttonHeight);
        // Removes the previous case's box, so the new one is laid out alone with the new button
        // height.
        Env->clear();
        Skin->setSize(EGDS_BUTTON_HEIGHT, c.buttonHeight);
        const s32 bh = c.buttonHeight;
        CGUIMessageBox* b = box(EMBF_OK | EMBF_CANCEL);
        const s32 th = 15 + 2;
        IGUIStaticText* label = b->getTextLabel();
        ASSERT_NE(nullptr, label);
        const s32 textHeight = label->getTextHeight();
        EXPECT_EQ(10, textHeight);
        EXPECT_TRUE(label->isWordWrapEnabled());
        EXPECT_TRUE(label->isSubElement());
        // The label keeps 40 free on either side of the 300 wide box and starts half a button
        // height below the title bar: for 30 that is 17 + 15 = 32.
        EXPECT_EQ(rect<s32>(40, th + bh / 2, 260, th + bh / 2 + textHeight), label->getRelativePosition());

        // Placed at the middle of the root, then made as high as its text
        // needs and centred again.
        const s32 height = th + c.halfOfTwoAndAHalf + textHeight;
        // For a button height of 30: 17 + 75 + 10 = 102 high, and (320 - 102) / 2 = 109 as top.
        // For 25 the height is 89 and the top 115, rounded down.
        const s32 top = (320 - height) / 2;
        EXPECT_EQ(rect<s32>(90, top, 390, top + height), b->getRelativePosition());

        // Two buttons: (300 - 2 * 95) / 2 = 55, then 95 further.
        const s32 buttonTop = th + bh / 2 + bh / 2 + textHeight;
        EXPECT_EQ(rect<s32>(55, buttonTop, 135, buttonTop + bh), b->getOkayButton()->getRelativePosition());
        EXPECT_EQ(rect<s32>(150, buttonTop, 230, buttonTop + bh), b->getCancelButton()->getRelativePosition());
        EXPECT_STREQ(L"OK", b->getOkayButton()->getText());
        EXPECT_STREQ(L"Cancel", b->getCancelButton()->getText());
        // A button without its flag is never made, and its getter returns null.
        EXPECT_EQ(nullptr, b->getYesButton());
        EXPECT_EQ(nullptr, b->getNoButton());
        // The first button takes the focus; the window's other title-bar
        // buttons are gone.
        EXPECT_EQ(b->getOkayButton(), Env->getFocus());
        // Both buttons are detached from the window but still exist, so their getters return an
        // element without a parent rather than null.
        EXPECT_EQ(nullptr, b->getMaximizeButton()->getParent());
        EXPECT_EQ(nullptr, b->getMinimizeButton()->getParent());
        EXPECT_EQ(EGUIET_MESSAGE_BOX, b->getType());
        EXPECT_STREQ(L"Question", b->getText());
    }
}

TEST_F(MessageBoxTest, PlacedInTheMiddleOfTheScreen)
{
    Skin->setSize(EGDS_MESSAGE_BOX_WIDTH, 200);
    Skin->setSize(EGDS_MESSAGE_BOX_HEIGHT, 100);
    CGUIMessageBox* b = box(EMBF_OK);
    // (140, 110)-(340, 210) at first; the height then follows the text.
    const s32 height = 17 + 75 + 10;
    EXPECT_EQ(rect<s32>(140, (320 - height) / 2, 340, (320 - height) / 2 + height), b->getRelativePosition());
}

TEST_F(MessageBoxTest, KeysAnswerOnTheirRelease)
{
    // A press is remembered and its release gives the answer, but only if it is the same key. A
    // second escape press clears the memory, so the release after it finds nothing. Return, Y and
    // N need their button; escape answers cancel even without one.
    const struct
    {
        const char* what;
        s32 flags;
        // Key code and whether it is pressed, sent in this order. 13 is return, 27 escape, 89 Y
        // and 78 N.
        std::vector<std::pair<s32, bool>> keys;
        Lines answers;
    } cases[] = {
        {"return pressed answers nothing yet", EMBF_OK | EMBF_CANCEL, {{13, true}}, {}},
        {"return pressed and released", EMBF_OK | EMBF_CANCEL, {{13, true}, {13, false}}, {"MessageBoxOkayPressed mb"}},
        {"escape once", EMBF_OK | EMBF_CANCEL, {{27, true}, {27, false}}, {"MessageBoxCancelPressed mb"}},
        {"escape twice lifts the keys", EMBF_OK | EMBF_CANCEL, {{27, true}, {27, true}, {27, false}}, {}},
        {"escape without a cancel button", 0, {{27, true}, {27, false}}, {"MessageBoxCancelPressed mb"}},
        {"Y and N without their buttons", EMBF_OK, {{89, true}, {89, false}, {78, true}, {78, false}}, {}},
        {"Y", EMBF_YES | EMBF_NO, {{89, true}, {89, false}}, {"MessageBoxYesPressed mb"}},
        {"N", EMBF_YES | EMBF_NO, {{78, true}, {78, false}}, {"MessageBoxNoPressed mb"}},
        {"a release of another key waits", EMBF_OK, {{13, true}, {89, false}, {13, false}},
         {"MessageBoxOkayPressed mb"}},
        {"a release without a press", EMBF_OK, {{13, false}}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Env->clear();
        takeLog();
        CGUIMessageBox* b = box(c.flags);
        // The events go straight to the box, past the environment's focus handling. An answer
        // removes the box, so the answering release must be the last key of its row; another event
        // would go to a box that has already left.
        for (const auto& k : c.keys)
            b->OnEvent(keyEvent(k.first, k.second));
        EXPECT_EQ(c.answers, answers());
        // Answered, the box has left.
        EXPECT_EQ(c.answers.empty() ? 1u : 0u, rootChildren().size());
    }
}

TEST_F(MessageBoxTest, ButtonsAndTheCloseButtonAnswer)
{
    const struct
    {
        const char* what;
        s32 flags;
        // The getter of the button to click, so one loop body serves all five buttons.
        IGUIButton* (CGUIMessageBox::*button)() const;
        const char* answer;
    } cases[] = {
        {"OK", EMBF_OK | EMBF_CANCEL | EMBF_YES | EMBF_NO, &CGUIMessageBox::getOkayButton, "MessageBoxOkayPressed mb"},
        {"Cancel", EMBF_OK | EMBF_CANCEL | EMBF_YES | EMBF_NO, &CGUIMessageBox::getCancelButton,
         "MessageBoxCancelPressed mb"},
        {"Yes", EMBF_OK | EMBF_CANCEL | EMBF_YES | EMBF_NO, &CGUIMessageBox::getYesButton, "MessageBoxYesPressed mb"},
        {"No", EMBF_OK | EMBF_CANCEL | EMBF_YES | EMBF_NO, &CGUIMessageBox::getNoButton, "MessageBoxNoPressed mb"},
        {"close without a cancel button", EMBF_OK, &CGUIMessageBox::getCloseButton, "MessageBoxCancelPressed mb"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Env->clear();
        takeLog();
        CGUIMessageBox* b = box(c.flags);
        // The centre is worked out before the click, because the box and its buttons are gone
        // afterwards.
        const core::position2d<s32> p = (b->*c.button)()->getAbsolutePosition().getCenter();
        post(testsupport::guiClick(p.X, p.Y));
        EXPECT_EQ(Lines{c.answer}, answers());
        EXPECT_TRUE(rootChildren().empty());
    }
}

TEST_F(MessageBoxTest, AnsweringLeavesCleanlyWhateverTheReceiverDoes)
{
    // Each row lets the receiver interfere at the worst moment: the action runs while the box is
    // still handling the event that produced the answer. The box therefore has to stay alive until
    // its own handler is done, even if it has been removed meanwhile.
    const struct
    {
        const char* what;
        bool modal;
        int action; // 0 nothing, 1 clear the GUI, 2 remove the box
        bool byKey;
    } cases[] = {
        {"modal, by the button", true, 0, false},
        {"modal, by the key", true, 0, true},
        {"modal, the receiver clears the GUI", true, 1, false},
        {"the receiver clears the GUI on a key", false, 1, true},
        {"the receiver removes the box", false, 2, false},
        {"modal, the receiver removes the box on a key", true, 2, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Env->clear();
        takeLog();
        CGUIMessageBox* b = box(EMBF_OK, c.modal);
        if (c.modal)
        {
            // A modal box hangs below a screen element instead of the root, and that element has
            // to go as well for the root to end up empty.
            EXPECT_EQ(EGUIET_MODAL_SCREEN, b->getParent()->getType());
        }
        // The action is tied to the OK answer, the one button these boxes have.
        Acting.ActOn = MessageBoxOkayPressed;
        if (c.action == 1)
            Acting.Action = [this] { Env->clear(); };
        else if (c.action == 2)
            Acting.Action = [b] { b->remove(); };
        else
            Acting.Action = nullptr;
        // Unlike the key test above, the stroke is posted through the environment, so it takes the
        // same route as real input.
        if (c.byKey)
            post(testsupport::guiKeyStroke(13, L'\r'));
        else
        {
            const core::position2d<s32> p = b->getOkayButton()->getAbsolutePosition().getCenter();
            post(testsupport::guiClick(p.X, p.Y));
        }
        // Exactly one answer, even if the receiver has already removed the box by itself.
        EXPECT_EQ(Lines{"MessageBoxOkayPressed mb"}, answers());
        // The box has gone, and a modal screen with it.
        EXPECT_TRUE(rootChildren().empty());
        // The first button had taken the focus, so this shows that the environment doesn't hold on
        // to an element that has left.
        EXPECT_EQ(nullptr, Env->getFocus());
    }
    // The last action captured a pointer to a box that no longer exists, so it must not stay
    // installed.
    Acting.Action = nullptr;
}

TEST_F(MessageBoxTest, AttributesRebuildTheButtons)
{
    // OK and No are set and the other two left out, so every flag's attribute is seen with a
    // definite value.
    CGUIMessageBox* b = box(EMBF_OK | EMBF_NO, false, L"first text");
    io::CAttributes* out = DUZ_NEW io::CAttributes();
    b->serializeAttributes(out);
    EXPECT_TRUE(out->getAttributeAsBool("OkayButton"));
    EXPECT_FALSE(out->getAttributeAsBool("CancelButton"));
    EXPECT_FALSE(out->getAttributeAsBool("YesButton"));
    EXPECT_TRUE(out->getAttributeAsBool("NoButton"));
    EXPECT_STREQ(L"first text", out->getAttributeAsStringW("MessageText").c_str());

    // The copy starts with a different button and the text "hello", so each of the checks below
    // needs a real change to pass.
    CGUIMessageBox* copy = box(EMBF_YES);
    copy->deserializeAttributes(out);
    // The flags are rebuilt from the attributes and replace the old ones; they aren't merged, or
    // Yes would still be set.
    EXPECT_EQ(EMBF_OK | EMBF_NO, copy->getFlags());
    EXPECT_NE(nullptr, copy->getOkayButton());
    EXPECT_NE(nullptr, copy->getNoButton());
    EXPECT_EQ(nullptr, copy->getYesButton());
    EXPECT_STREQ(L"first text", copy->getTextLabel()->getText());

    // Nothing chosen: every button leaves; the close button and the label stay.
    io::CAttributes* empty = DUZ_NEW io::CAttributes();
    // Attributes that aren't there read as false, so an empty set takes all the flags away.
    copy->deserializeAttributes(empty);
    EXPECT_EQ(0, copy->getFlags());
    EXPECT_EQ(nullptr, copy->getOkayButton());
    EXPECT_EQ(nullptr, copy->getNoButton());
    // The two are the close button and the label.
    EXPECT_EQ(2u, copy->getChildren().size());
    empty->drop();
    out->drop();
}

TEST_F(MessageBoxTest, WithoutASkinOrAParentNothingIsLaidOut)
{
    Env->setSkin(nullptr);
    // Asked for a modal box, yet the root stays empty: no modal screen may be left behind when the
    // box can't be made.
    EXPECT_EQ(nullptr, Env->addMessageBox(L"c", L"t", true, EMBF_OK));
    EXPECT_TRUE(rootChildren().empty());

    // The constructor, called directly, does yield a box without a skin, but one with no label or
    // buttons, and it keeps the rectangle it was given.
    CGUIMessageBox* direct = DUZ_NEW CGUIMessageBox(Env, L"c", L"t", EMBF_OK | EMBF_CANCEL, Env->getRootGUIElement(),
                                                    -1, rect<s32>(0, 0, 200, 100));
    EXPECT_EQ(nullptr, direct->getTextLabel());
    EXPECT_EQ(nullptr, direct->getOkayButton());
    EXPECT_EQ(rect<s32>(0, 0, 200, 100), direct->getRelativePosition());
    direct->drop();

    // The skin is back, so for the next box the missing parent alone is what prevents the layout.
    Env->setSkin(Skin);
    CGUIMessageBox* orphan =
        DUZ_NEW CGUIMessageBox(Env, nullptr, nullptr, EMBF_OK, nullptr, -1, rect<s32>(0, 0, 200, 100));
    EXPECT_EQ(nullptr, orphan->getOkayButton());
    // Still answerable: without a parent it tells no one and stays whole;
    // the key press is not absorbed, having no parent to go to.
    EXPECT_FALSE(orphan->OnEvent(keyEvent(27, true)));
    // The release is absorbed although there is no one to receive the answer.
    EXPECT_TRUE(orphan->OnEvent(keyEvent(27, false)));
    EXPECT_TRUE(answers().empty());
    EXPECT_EQ(orphan, Env->getFocus());
    // The focus is taken away first, since the environment would otherwise still refer to the box.
    // The count of 1 then is the test's own reference, which shows that the unanswered key left
    // none behind.
    Env->setFocus(nullptr);
    EXPECT_EQ(1, orphan->getReferenceCount());
    orphan->drop();
}

TEST_F(MessageBoxTest, FactoryMakesAPlainBox)
{
    IGUIElement* made = Env->addGUIElement("messageBox");
    ASSERT_NE(nullptr, made);
    CGUIMessageBox* b = static_cast<CGUIMessageBox*>(made);
    // Made by name, the box lands on the root and has no flags, hence no buttons. The label
    // doesn't depend on the flags and is there all the same.
    EXPECT_EQ(Env->getRootGUIElement(), b->getParent());
    EXPECT_EQ(0, b->getFlags());
    EXPECT_EQ(nullptr, b->getOkayButton());
    EXPECT_STREQ(L"", b->getText());
    EXPECT_STREQ(L"", b->getTextLabel()->getText());
}

} // namespace
} // namespace guitest

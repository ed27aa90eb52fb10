// The window: its title-bar buttons and their places, closing with the
// request absorbed or not (also when the receiver clears the GUI), dragging
// within the parent, coming to the front, and its drawing.
#include "GUIWidgetFixtures.h"

#include "gui/CGUIButton.h"
#include "gui/CGUIWindow.h"
#include "gui/IGUIButton.h"

namespace guitest
{
namespace
{

using core::rect;
using Lines = std::vector<std::string>;

// Each test builds its windows through window(), which registers them under the name "w", so an
// expected log line such as "CloseRequested w" can be matched.
class WindowTest : public GUIWidgetTest
{
protected:
    // The default window stands at (100, 50), so positions relative to the parent and positions on
    // the screen differ and cannot be mistaken for each other. The cast relies on addWindow making
    // a CGUIWindow; the tests need that class for isDragging.
    CGUIWindow* window(const rect<s32>& r = rect<s32>(100, 50, 200, 150), IGUIElement* parent = nullptr)
    {
        IGUIWindow* w = Env->addWindow(r, false, L"Title", parent);
        Acting.name(w, "w");
        return static_cast<CGUIWindow*>(w);
    }

    // The close button's middle on the screen.
    static core::position2d<s32> closePoint(IGUIWindow* w)
    {
        // Posted mouse events carry screen coordinates, hence the absolute rectangle. For the
        // default window it is (181, 53)-(196, 68), whose middle in whole numbers is (188, 60).
        return w->getCloseButton()->getAbsolutePosition().getCenter();
    }
};

TEST_F(WindowTest, TitleBarButtonsKeepTheirPlaceAtTheRightEdge)
{
    CGUIWindow* w = window();
    const struct
    {
        const char* what;
        IGUIButton* button;
        // In a window 100 wide the close button ends four pixels before the right edge. Each
        // button further left starts 17 pixels earlier, its own 15 and a gap of two: 81, 64, 47.
        rect<s32> place;
        bool visible;
        const wchar_t* tip;
    } cases[] = {
        {"close", w->getCloseButton(), rect<s32>(81, 3, 96, 18), true, L"Close"},
        {"restore", w->getMaximizeButton(), rect<s32>(64, 3, 79, 18), false, L"Restore"},
        {"minimize", w->getMinimizeButton(), rect<s32>(47, 3, 62, 18), false, L"Minimize"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Stops the test here, since the checks below go through the pointer.
        ASSERT_NE(nullptr, c.button);
        EXPECT_EQ(w, c.button->getParent());
        EXPECT_EQ(c.place, c.button->getRelativePosition());
        EXPECT_EQ(c.visible, c.button->isVisible());
        EXPECT_TRUE(c.button->isSubElement());
        EXPECT_FALSE(c.button->isTabStop());
        EXPECT_STREQ(c.tip, c.button->getToolTipText().c_str());
    }
    EXPECT_TRUE(w->isTabStop());
    EXPECT_TRUE(w->isTabGroup());

    // Fifty pixels wider: every button fifty pixels further right.
    w->setRelativePosition(rect<s32>(100, 50, 250, 150));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        rect<s32> moved = c.place;
        // Both corners move and Y stays, so a button that was stretched instead of shifted would
        // fail too: the close button goes from 81-96 to 131-146.
        moved.UpperLeftCorner.X += 50;
        moved.LowerRightCorner.X += 50;
        EXPECT_EQ(moved, c.button->getRelativePosition());
    }

    // The skin's icons, in its symbol colour, for both states.
    Env->getRootGUIElement()->draw();
    // The widened window puts the close button at (231, 53)-(246, 68) on the screen, and the icon
    // is centred on its middle, (238, 60).
    EXPECT_NE(Log.end(), std::find(Log.begin(), Log.end(), "sprite 227 (238,60) 0xC80A0A0A from 0 at 0 centred"));
}

TEST_F(WindowTest, ClosingFollowsTheAnswerToTheCloseRequest)
{
    const struct
    {
        const char* what;
        bool absorb;
        bool clearInHandler;
        // True only where the request is absorbed and nothing else takes the window away.
        bool windowStays;
    } cases[] = {
        {"the request absorbed", true, false, true},
        {"the request passed on", false, false, false},
        {"the receiver clears the GUI and absorbs", true, true, false},
        {"the receiver clears the GUI", false, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The absorbed case leaves its window behind, and it would otherwise be counted among the
        // next case's root children.
        Env->clear();
        CGUIWindow* w = window();
        Acting.ActOn = CloseRequested;
        Acting.Absorb = c.absorb;
        // The action runs inside the close request, while the window is still handling the click
        // on its button. This covers a window that is taken out of the GUI in the middle of its
        // own event.
        Acting.Action = c.clearInHandler ? std::function<void()>([this] { Env->clear(); }) : nullptr;
        takeLog();
        const core::position2d<s32> p = closePoint(w);
        post(testsupport::guiClick(p.X, p.Y));
        // After the post the window may be gone, so w is only compared as a pointer and not
        // followed. That is also why the click point was taken beforehand.
        EXPECT_EQ(c.windowStays ? std::vector<IGUIElement*>{w} : std::vector<IGUIElement*>{}, rootChildren());
        EXPECT_NE(Log.end(), std::find(Log.begin(), Log.end(), "CloseRequested w"));
    }
}

TEST_F(WindowTest, WithoutAParentTheCloseButtonRemovesAtOnce)
{
    // Built directly, with no parent, so the window is outside the root's tree and the click has
    // to be handed to OnEvent by hand. The one reference belongs to the test.
    CGUIWindow* w = DUZ_NEW CGUIWindow(Env, nullptr, -1, rect<s32>(0, 0, 100, 100));
    SEvent click;
    click.EventType = EET_GUI_EVENT;
    click.GUIEvent.Caller = w->getCloseButton();
    click.GUIEvent.Element = nullptr;
    click.GUIEvent.EventType = ButtonClicked;
    EXPECT_TRUE(w->OnEvent(click));
    // The close must not give up the reference the test still holds; the drop below releases it.
    EXPECT_EQ(1, w->getReferenceCount());
    w->drop();
}

TEST_F(WindowTest, DragStopsAtTheParentsEdgeAndResumes)
{
    // The area starts at the origin, so mouse positions and the window's relative places share one
    // coordinate system.
    ProbeElement* area = probe("area", rect<s32>(0, 0, 300, 200));
    CGUIWindow* w = window(rect<s32>(100, 50, 200, 150), area);
    const struct
    {
        // The rows are one continuous drag and depend on their order. From (150, 100) to (160,
        // 110) the window moves by (10, 10). The two rejected moves leave the reference point at
        // (160, 110), so (170, 105) adds (10, -5) and gives (120, 55). Had they counted, the step
        // would have been measured from (350, 120).
        const char* what;
        SEvent event;
        rect<s32> placeAfter;
    } steps[] = {
        {"press on the body", mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 150, 100), rect<s32>(100, 50, 200, 150)},
        {"move inside", mouseEvent(EMIE_MOUSE_MOVED, 160, 110), rect<s32>(110, 60, 210, 160)},
        {"move onto the edge stops", mouseEvent(EMIE_MOUSE_MOVED, 300, 120), rect<s32>(110, 60, 210, 160)},
        {"move outside stops", mouseEvent(EMIE_MOUSE_MOVED, 350, 120), rect<s32>(110, 60, 210, 160)},
        {"back inside follows from the last step", mouseEvent(EMIE_MOUSE_MOVED, 170, 105), rect<s32>(120, 55, 220, 155)},
        {"release", mouseEvent(EMIE_LMOUSE_LEFT_UP, 170, 105), rect<s32>(120, 55, 220, 155)},
        {"moves after the release pass by", mouseEvent(EMIE_MOUSE_MOVED, 180, 115), rect<s32>(120, 55, 220, 155)},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.what);
        post(s.event);
        EXPECT_EQ(s.placeAfter, w->getRelativePosition());
    }

    // Losing the focus ends a drag.
    post(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 150, 100));
    // The press at (150, 100) falls inside the window's final place, (120, 55)-(220, 155), so a
    // new drag begins.
    EXPECT_TRUE(w->isDragging());
    Env->setFocus(probe("elsewhere", rect<s32>(400, 300, 410, 310)));
    EXPECT_FALSE(w->isDragging());
}

TEST_F(WindowTest, ComesToTheFrontWhenPressedOrFocusedInside)
{
    // The windows do not overlap, so a click can reach only one of them, and a changed order comes
    // from raising and not from hit testing.
    CGUIWindow* a = window(rect<s32>(0, 0, 100, 100));
    CGUIWindow* b = window(rect<s32>(200, 0, 300, 100));
    ProbeElement* inside = probe("inside", rect<s32>(10, 30, 40, 60), a);
    inside->AbsorbInput = true;
    EXPECT_EQ((std::vector<IGUIElement*>{a, b}), rootChildren());

    // This lands on the body of the first window, outside the probe; the last child in the list is
    // the one in front.
    post(testsupport::guiClick(50, 80));
    EXPECT_EQ((std::vector<IGUIElement*>{b, a}), rootChildren());

    post(testsupport::guiClick(250, 80));
    EXPECT_EQ((std::vector<IGUIElement*>{a, b}), rootChildren());

    // No mouse event here: focus given to a child is enough to raise the window around it.
    Env->setFocus(inside);
    EXPECT_EQ((std::vector<IGUIElement*>{b, a}), rootChildren());
}

TEST_F(WindowTest, DrawsTitleBarAndCaptionThroughTheSkin)
{
    CGUIWindow* w = window();
    takeLog();
    w->draw();
    // The title bar the skin answers, narrowed by the text distances and the
    // width of a title-bar button and five pixels; then the close button.
    const Lines got = takeLog();
    // Guards the three indexed reads below.
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ("window titled 0x65730E10 (100,50)-(200,150) clip (100,50)-(200,150)", got[0]);
    EXPECT_EQ("text 'Title' (104,52)-(178,69) 0xC8FFFFFF v", got[1]);
    EXPECT_EQ("pane (181,53)-(196,68) clip (181,53)-(196,68)", got[2]);

    // Without a skin the window and its buttons draw nothing of the skin's;
    // the close button keeps the icon it was given.
    Env->setSkin(nullptr);
    w->draw();
    // Exactly one line is expected, so a pane or a caption still drawn would fail as well.
    EXPECT_EQ(Lines{"sprite 227 (188,60) 0xC80A0A0A from 0 at 0 centred"}, takeLog());
    EXPECT_TRUE(Driver->Calls.empty());

    // Made without a skin, its buttons take the fallback width and tips.
    CGUIWindow* bare = window(rect<s32>(0, 0, 100, 100));
    EXPECT_EQ(rect<s32>(81, 3, 96, 18), bare->getCloseButton()->getRelativePosition());
    EXPECT_STREQ(L"Close", bare->getCloseButton()->getToolTipText().c_str());
    // The icon is set from the skin when the window is made, so this window has none, while the
    // one above keeps its own.
    EXPECT_EQ(-1, static_cast<CGUIButton*>(bare->getCloseButton())->getSpriteIndex(EGBS_BUTTON_UP));
}

TEST_F(WindowTest, ModalCreatorAndFactory)
{
    IGUIWindow* w = Env->addWindow(rect<s32>(10, 10, 110, 110), true, L"m");
    IGUIElement* screen = w->getParent();
    ASSERT_NE(nullptr, screen);
    EXPECT_EQ(EGUIET_MODAL_SCREEN, screen->getType());
    EXPECT_EQ(Env->getRootGUIElement(), screen->getParent());
    EXPECT_STREQ(L"m", w->getText());
    // The screen handed its new child the focus, which holds it too.
    EXPECT_EQ(w, Env->getFocus());
    // One reference is the modal screen's and the other the focus's; the test owns none and must
    // not drop the window.
    EXPECT_EQ(2, w->getReferenceCount());

    IGUIElement* made = Env->addGUIElement("window");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(EGUIET_WINDOW, made->getType());
    // The factory is given only a type name, so this is the rectangle and the empty caption a
    // window gets by default.
    EXPECT_EQ(rect<s32>(0, 0, 100, 100), made->getRelativePosition());
    EXPECT_STREQ(L"", made->getText());
}

} // namespace
} // namespace guitest

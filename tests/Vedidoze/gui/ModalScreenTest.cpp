// The modal screen: the focus kept among its children, the flash and when it
// shows, events absorbed but still seen by the parent, and the screen ending
// with its last child.
#include "GUIWidgetFixtures.h"

#include "gui/CGUIModalScreen.h"
#include "io/CAttributes.h"

namespace guitest
{
namespace
{

using core::rect;
using Lines = std::vector<std::string>;

class ModalScreenTest : public GUIWidgetTest
{
protected:
    ModalScreenTest()
    {
        Outside = probe("outside", rect<s32>(400, 280, 420, 300));
        Area = probe("area", rect<s32>(10, 10, 310, 210));
        Screen = static_cast<CGUIModalScreen*>(Env->addModalScreen(Area));
        Acting.name(Screen, "screen");
        First = probe("first", rect<s32>(10, 10, 60, 40), Screen);
        Second = probe("second", rect<s32>(100, 10, 150, 40), Screen);
        takeLog();
    }

    ProbeElement* Outside = nullptr;
    ProbeElement* Area = nullptr;
    CGUIModalScreen* Screen = nullptr;
    ProbeElement* First = nullptr;
    ProbeElement* Second = nullptr;
};

TEST_F(ModalScreenTest, CoversItsParentAndHandsEachNewChildTheFocus)
{
    EXPECT_EQ(rect<s32>(0, 0, 300, 200), Screen->getRelativePosition());
    EXPECT_TRUE(Screen->isTabGroup());
    EXPECT_FALSE(Screen->isTabStop());
    EXPECT_EQ(Second, Env->getFocus());
    Area->setRelativePosition(rect<s32>(10, 10, 410, 260));
    EXPECT_EQ(rect<s32>(0, 0, 400, 250), Screen->getRelativePosition());

    // A null child clears the focus, unless it is kept by a modal screen
    // (this one included).
    Screen->addChild(nullptr);
    EXPECT_EQ(Second, Env->getFocus());
    Env->clear();
    Env->setFocus(probe("free", rect<s32>(0, 0, 10, 10)));
    IGUIElement* other = Env->addModalScreen(nullptr);
    other->addChild(nullptr);
    EXPECT_EQ(nullptr, Env->getFocus());
}

TEST_F(ModalScreenTest, TheFocusStaysAmongItsChildren)
{
    os::Timer::setTime(1000);
    EXPECT_TRUE(Env->setFocus(First));
    EXPECT_EQ(0u, Screen->getFlashStartTime());

    const struct
    {
        const char* what;
        IGUIElement* target;
        u32 now;
    } refused[] = {
        {"an element outside", Outside, 1100},
        {"nothing", nullptr, 1200},
        {"the root", Env->getRootGUIElement(), 1300},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.what);
        os::Timer::setTime(c.now);
        EXPECT_FALSE(Env->setFocus(c.target));
        EXPECT_EQ(First, Env->getFocus());
        EXPECT_EQ(c.now, Screen->getFlashStartTime());
    }

    // The focus arriving from outside at the screen's own subtree is kept;
    // arriving anywhere else, the screen takes it.
    SEvent arriving;
    arriving.EventType = EET_GUI_EVENT;
    arriving.GUIEvent.Caller = Outside;
    arriving.GUIEvent.Element = nullptr;
    arriving.GUIEvent.EventType = FocusArriving;
    EXPECT_FALSE(Screen->OnEvent(arriving));
    EXPECT_EQ(Screen, Env->getFocus());
    arriving.GUIEvent.Caller = First;
    EXPECT_FALSE(Screen->OnEvent(arriving));
    EXPECT_EQ(Screen, Env->getFocus());
}

TEST_F(ModalScreenTest, EventsReachTheParentAndAreAbsorbed)
{
    os::Timer::setTime(400);
    // A press beside the children starts the flash and still reaches the
    // parent.
    EXPECT_TRUE(post(testsupport::guiMousePress(200, 150)));
    EXPECT_EQ(400u, Screen->getFlashStartTime());
    EXPECT_EQ((Lines{"HoverEntered screen", "second move", "FocusLeaving second from screen", "area press"}),
              takeLog());

    SEvent gui;
    gui.EventType = EET_GUI_EVENT;
    gui.GUIEvent.Caller = First;
    gui.GUIEvent.Element = nullptr;
    gui.GUIEvent.EventType = ButtonClicked;
    EXPECT_TRUE(Screen->OnEvent(gui));
    EXPECT_EQ(Lines{"ButtonClicked first"}, takeLog());
    // A close request takes the parent's answer.
    gui.GUIEvent.EventType = CloseRequested;
    EXPECT_FALSE(Screen->OnEvent(gui));
    EXPECT_TRUE(Screen->OnEvent(keyEvent(13, true)));
    EXPECT_EQ((Lines{"CloseRequested first", "area key 13 down"}), takeLog());
}

TEST_F(ModalScreenTest, FlashShowsInOddPeriodsWithinThreeHundredMilliseconds)
{
    os::Timer::setTime(700);
    post(testsupport::guiMousePress(200, 150));
    Second->setVisible(false);
    const struct
    {
        u32 now;
        bool frames;
    } cases[] = {{710, false}, {770, true}, {839, true}, {840, false}, {910, true}, {990, false}, {1050, false},
                 {1120, false}, {700 + 70 * 1000 + 1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.now);
        os::Timer::setTime(c.now);
        takeLog();
        Screen->draw();
        const Lines want = c.frames ? Lines{"fill 0x65FFFFFF (19,19)-(71,51) clip (10,10)-(310,210)",
                                            "draw first (20,20)-(70,50)"}
                                    : Lines{"draw first (20,20)-(70,50)"};
        EXPECT_EQ(want, takeLog());
    }

    // Without a skin nothing at all is drawn, not even the children.
    os::Timer::setTime(770);
    Env->setSkin(nullptr);
    Screen->draw();
    EXPECT_EQ(Lines{}, takeLog());
}

TEST_F(ModalScreenTest, EndsWithItsLastChild)
{
    // Removing what is not its child changes nothing while children remain.
    Screen->removeChild(Outside);
    EXPECT_EQ(Area, Screen->getParent());
    First->remove();
    EXPECT_EQ(Area, Screen->getParent());
    EXPECT_EQ(1u, Area->getChildren().size());
    Second->remove();
    EXPECT_TRUE(Area->getChildren().empty());
}

TEST_F(ModalScreenTest, KeepsNoAttributesAndTheFactoryMakesIt)
{
    io::CAttributes* out = DUZ_NEW io::CAttributes();
    Screen->serializeAttributes(out);
    EXPECT_EQ(0u, out->getAttributeCount());
    out->addInt("Id", 42);
    Screen->deserializeAttributes(out);
    EXPECT_EQ(-1, Screen->getID());
    out->drop();

    IGUIElement* made = Env->addGUIElement("modalScreen", Outside);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(EGUIET_MODAL_SCREEN, made->getType());
    EXPECT_EQ(rect<s32>(0, 0, 20, 20), made->getRelativePosition());
}

} // namespace
} // namespace guitest

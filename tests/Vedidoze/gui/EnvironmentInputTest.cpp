// Focus, hover, routing and tab navigation as the user's receiver and the
// probe elements see them (one log: GUI events reaching the user, input and
// vetoes of the probes), fed with the events the device posts.
#include "GUITestFixtures.h"

#include "support/TestDevice.h"

namespace guitest
{
namespace
{

using core::rect;
using testsupport::guiClick;
using testsupport::guiKeyStroke;
using testsupport::guiMouseMove;
using testsupport::guiMousePress;
using Lines = std::vector<std::string>;

const s32 kGUITabKey = 9;
const s32 kGUIKeyA = 65;

class EnvironmentInputTest : public GUIEnvironmentTest
{
protected:
    void SetUp() override
    {
        a = probe("a", rect<s32>(10, 10, 110, 110));
        b = probe("b", rect<s32>(200, 10, 300, 110));
    }

    ProbeElement* a = nullptr;
    ProbeElement* b = nullptr;
};

TEST_F(EnvironmentInputTest, HoverChangesOnlyWhenTheElementUnderTheMouseChanges)
{
    a->AbsorbInput = b->AbsorbInput = false;
    // The rows run in order, and each starts from the hover the last one left. Moving from (20,
    // 20) to (60, 60) stays inside a, so only the move is logged; (400, 300) is bare root, and
    // (600, 400) lies outside its 480 by 320.
    const struct
    {
        core::position2d<s32> to;
        Lines want;
    } moves[] = {
        {{20, 20}, {"HoverEntered a", "a move"}},
        {{60, 60}, {"a move"}},
        {{250, 50}, {"HoverLeft a", "HoverEntered b", "b move"}},
        // The root hears its HoverEntered but does not pass its own events on.
        {{400, 300}, {"HoverLeft b"}},
        // Outside the root nothing is hovered and nobody is told.
        {{600, 400}, {}},
        {{20, 20}, {"HoverEntered a", "a move"}},
    };
    for (const auto& m : moves)
    {
        post(guiMouseMove(m.to.X, m.to.Y));
        EXPECT_EQ(m.want, takeLog()) << m.to.X << "," << m.to.Y;
    }
    EXPECT_EQ(a, Env->getHovered());
}

TEST_F(EnvironmentInputTest, PressesMoveTheFocusAndEventsGoToTheFocusElseTheHovered)
{
    // Focus and hover carry over from step to step. A press is posted as a move and then the press
    // itself, so on the way to b the move still goes to the focused a; then a is told of the loss,
    // b of the gain, and b gets the press. Pressing the root drops the focus and still counts as
    // used. Without focus, keys find no taker, while the mouse falls back to the hovered element.
    const struct
    {
        const char* what;
        std::vector<SEvent> events;
        bool wantUsed;
        Lines want;
        IGUIElement* wantFocus;
    } steps[] = {
        {"press on a", guiMousePress(20, 20), true, {"HoverEntered a", "a move", "FocusArriving a", "a press"}, a},
        {"key to the focus", guiKeyStroke(kGUIKeyA, L'a'), true, {"a key 65 down", "a key 65 up"}, a},
        {"move over b still goes to a", {guiMouseMove(250, 50)}, true, {"HoverLeft a", "HoverEntered b", "a move"}, a},
        {"press on b", guiMousePress(250, 50), true,
         {"a move", "FocusLeaving a from b", "FocusArriving b from a", "b press"}, b},
        {"press on the root removes the focus", guiMousePress(400, 300), true,
         {"HoverLeft b", "b move", "FocusLeaving b"}, nullptr},
        {"without focus a key is not used", guiKeyStroke(kGUIKeyA, L'a'), false, {}, nullptr},
        {"without focus the hovered element gets the mouse", {guiMouseMove(20, 20)}, true,
         {"HoverEntered a", "a move"}, nullptr},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.wantUsed, post(s.events));
        EXPECT_EQ(s.want, takeLog());
        EXPECT_EQ(s.wantFocus, Env->getFocus());
    }
}

TEST_F(EnvironmentInputTest, VetoesKeepTheFocusWhereItIs)
{
    Env->setFocus(a);
    takeLog();

    a->VetoLeaving = true;
    post(guiMousePress(250, 50));
    // The press still goes to the element that kept the focus.
    EXPECT_EQ((Lines{"HoverEntered b", "a move", "a vetoes FocusLeaving", "a press"}), takeLog());
    EXPECT_EQ(a, Env->getFocus());
    EXPECT_FALSE(Env->removeFocus(a));
    EXPECT_EQ(a, Env->getFocus());
    takeLog();

    a->VetoLeaving = false;
    b->VetoArriving = true;
    // a hears FocusLeaving before b is asked, and b's refusal then leaves the focus with a. A
    // handler can't take FocusLeaving as proof that the focus is gone.
    EXPECT_FALSE(Env->setFocus(b));
    EXPECT_EQ((Lines{"FocusLeaving a from b", "b vetoes FocusArriving"}), takeLog());
    EXPECT_EQ(a, Env->getFocus());
}

TEST_F(EnvironmentInputTest, FocusOperationsAnswerWhatTheyChanged)
{
    // With no focus set, clearing it through setFocus answers false, but removeFocus answers true.
    // Setting the element that already has it answers false as well.
    EXPECT_FALSE(Env->setFocus(nullptr));
    EXPECT_TRUE(Env->removeFocus(a));
    EXPECT_TRUE(Env->setFocus(a));
    EXPECT_FALSE(Env->setFocus(a));
    EXPECT_TRUE(Env->hasFocus(a));
    takeLog();

    // Only the focus can be asked to give it up; b asking for a would pass
    // round a's veto.
    EXPECT_FALSE(Env->removeFocus(b));
    EXPECT_EQ(a, Env->getFocus());
    EXPECT_EQ(Lines{}, takeLog());

    // Focusing the root means having no focus: the call succeeds, getFocus answers null and a is
    // told of its loss.
    EXPECT_TRUE(Env->setFocus(Env->getRootGUIElement()));
    EXPECT_EQ(nullptr, Env->getFocus());
    EXPECT_EQ(Lines{"FocusLeaving a"}, takeLog());
}

TEST_F(EnvironmentInputTest, ElementsLeavingTheTreeTakeFocusAndHoverWithThem)
{
    ProbeElement* inner = probe("inner", rect<s32>(10, 10, 50, 50), b);
    post(guiMouseMove(215, 25));
    Env->setFocus(inner);
    ASSERT_EQ(inner, Env->getHovered());
    takeLog();

    // Removing the ancestor is enough. Neither FocusLeaving nor HoverLeft is logged, so an element
    // can't count on them for its cleanup when its branch is removed.
    b->remove();
    EXPECT_EQ(nullptr, Env->getFocus());
    EXPECT_EQ(nullptr, Env->getHovered());
    EXPECT_FALSE(post(guiKeyStroke(kGUIKeyA, L'a')));
    EXPECT_EQ(Lines{}, takeLog());

    // A move between parents keeps them.
    ProbeElement* c = probe("c", rect<s32>(0, 0, 10, 10), a);
    Env->setFocus(c);
    b = probe("b2", rect<s32>(200, 10, 300, 110));
    b->addChild(c);
    EXPECT_EQ(c, Env->getFocus());
}

TEST_F(EnvironmentInputTest, ElementsMayRemoveThemselvesOrClearTheTreeInTheirHandlers)
{
    post(guiMouseMove(20, 20));
    // The handler removes a in the middle of a's own press. a has to stay alive until the handler
    // has returned, and the environment must not keep it as focus or hover.
    a->OnInput = [this] { a->remove(); };
    // The press alone: the move before it was posted already.
    post(guiMousePress(20, 20).back());
    EXPECT_EQ((Lines{"HoverEntered a", "a move", "FocusArriving a", "a press", "a handled"}), takeLog());
    EXPECT_EQ(nullptr, Env->getFocus());
    EXPECT_EQ(nullptr, Env->getHovered());
    EXPECT_EQ(1u, Env->getRootGUIElement()->getChildren().size());

    Env->setFocus(b);
    b->OnInput = [this] { Env->clear(); };
    post(guiKeyStroke(kGUIKeyA, L'a'));
    EXPECT_TRUE(Env->getRootGUIElement()->getChildren().empty());
    EXPECT_EQ(nullptr, Env->getFocus());

    // Hover handlers too: an element that removes itself when the mouse
    // leaves it.
    ProbeElement* c = probe("c", rect<s32>(10, 10, 110, 110));
    post(guiMouseMove(20, 20));
    c->OnInput = nullptr;
    // Stands in as the user's receiver and removes the caller during the HoverLeft notice. The
    // event type is checked first, since GUIEvent has meaning only for GUI events.
    struct Leaver : IEventReceiver
    {
        bool OnEvent(const SEvent& e) override
        {
            if (e.EventType == EET_GUI_EVENT && e.GUIEvent.EventType == HoverLeft)
                e.GUIEvent.Caller->remove();
            return false;
        }
    } leaver;
    Env->setUserEventReceiver(&leaver);
    post(guiMouseMove(400, 300));
    EXPECT_TRUE(Env->getRootGUIElement()->getChildren().empty());
    // leaver is a local object, so the environment must let go of it before the test ends.
    Env->setUserEventReceiver(&Recorder);
}

class TabNavigationTest : public GUIEnvironmentTest
{
protected:
    void SetUp() override
    {
        a = probe("a", rect<s32>(10, 10, 110, 110));
        a1 = probe("a1", rect<s32>(10, 10, 50, 50), a);
        b = probe("b", rect<s32>(200, 10, 300, 110));
        // -1 asks for the next number, so the order of this loop matters: a gets 1, b 2 and a1 3.
        // Tab then goes by number and not by tree position.
        for (ProbeElement* e : {a, b, a1})
        {
            e->setTabStop(true);
            e->setTabOrder(-1);
        }
    }

    void addGroup()
    {
        g = probe("g", rect<s32>(10, 150, 300, 300));
        // Comes before the order is asked for: groups are counted apart from plain tab stops, so g
        // gets 1 and not 4.
        g->setTabGroup(true);
        g->setTabStop(true);
        g->setTabOrder(-1);
        g1 = probe("g1", rect<s32>(10, 10, 50, 50), g);
        g2 = probe("g2", rect<s32>(60, 10, 100, 50), g);
        for (ProbeElement* e : {g1, g2})
        {
            e->setTabStop(true);
            e->setTabOrder(-1);
        }
    }

    std::string tab(bool shift = false, bool control = false)
    {
        post(guiKeyStroke(kGUITabKey, 0, shift, control));
        IGUIElement* focus = Env->getFocus();
        return focus ? static_cast<ProbeElement*>(focus)->Name : std::string("none");
    }

    ProbeElement *a = nullptr, *a1 = nullptr, *b = nullptr, *plain = nullptr;
    ProbeElement *g = nullptr, *g1 = nullptr, *g2 = nullptr;
};

TEST_F(TabNavigationTest, AutomaticOrderCountsFromOneWithinEachGroup)
{
    addGroup();
    EXPECT_EQ(1, a->getTabOrder());
    EXPECT_EQ(2, b->getTabOrder());
    EXPECT_EQ(3, a1->getTabOrder());
    EXPECT_EQ(1, g->getTabOrder());
    EXPECT_EQ(1, g1->getTabOrder());
    EXPECT_EQ(2, g2->getTabOrder());
}

TEST_F(TabNavigationTest, TabShiftTabAndWrapAround)
{
    addGroup();
    // Without focus the first Tab goes to order 1. Tab after a1, the last at 3, wraps to a and
    // does not enter g; Shift-Tab wraps the other way. Control-Tab jumps from b to the group g
    // itself, and from there Tab cycles between g1 and g2 without returning to g.
    const struct
    {
        bool shift;
        bool control;
        const char* want;
    } keys[] = {
        {false, false, "a"},  {false, false, "b"},  {false, false, "a1"}, {false, false, "a"},
        {true, false, "a1"},  {true, false, "b"},   {false, true, "g"},   {false, false, "g1"},
        {false, false, "g2"}, {false, false, "g1"}, {true, false, "g2"},
    };
    for (const auto& k : keys)
        EXPECT_EQ(k.want, tab(k.shift, k.control)) << (k.shift ? "shift-" : "") << (k.control ? "control-" : "") << "tab";
}

TEST_F(TabNavigationTest, AnUnorderedTabStopContinuesFromItsAncestorsOrder)
{
    plain = probe("plain", rect<s32>(10, 60, 20, 70), b);
    // Made a tab stop without asking for an order, so it stays at -1. The next Tab counts on from
    // b's 2 and reaches a1 at 3.
    plain->setTabStop(true);
    EXPECT_EQ(-1, plain->getTabOrder());
    Env->setFocus(plain);
    EXPECT_EQ("a1", tab());
}

TEST_F(TabNavigationTest, ControlTabWithoutTabGroupsRemovesTheFocus)
{
    Env->setFocus(a);
    // addGroup was not called, so there is no group to go to, and the focus is dropped instead of
    // staying on a.
    EXPECT_EQ("none", tab(false, true));
}

TEST_F(TabNavigationTest, HiddenTabStopsAreSkipped)
{
    // b holds order 2, so Tab from a at 1 goes on to a1 at 3.
    b->setVisible(false);
    Env->setFocus(a);
    EXPECT_EQ("a1", tab());
}

TEST(GUIDeviceInputTest, TheDeviceOffersTheGUIWhatTheUserLeaves)
{
    // The timer is static, so it is reset before and after the test to keep its state apart from
    // other tests.
    os::Timer::reset();
    SVedidozeCreationParameters params;
    params.WindowSize = core::dimension2d<s32>(480, 320);
    testsupport::TestDevice* device = DUZ_NEW testsupport::TestDevice(params);
    gui::IGUIEnvironment* env = device->getGUIEnvironment();
    ASSERT_NE(nullptr, env);
    std::vector<std::string> log;
    testsupport::GUIEventRecorder recorder(&log);
    device->setEventReceiver(&recorder);
    ProbeElement* e = DUZ_NEW ProbeElement(env, env->getRootGUIElement(), rect<s32>(10, 10, 50, 50), "e", &log);
    // Gives up the test's own reference; the tree keeps e alive.
    e->drop();
    recorder.name(e, "e");

    // The events enter through the device and not through env. A click is a move, a press, a
    // second move and a release; the first move adds HoverEntered and the press adds
    // FocusArriving.
    EXPECT_TRUE(testsupport::postGUIEvents(device, guiClick(20, 20)));
    EXPECT_EQ((Lines{"HoverEntered e", "e move", "FocusArriving e", "e press", "e move", "e release"}), log);
    device->drop();
    os::Timer::reset();
}

} // namespace
} // namespace guitest

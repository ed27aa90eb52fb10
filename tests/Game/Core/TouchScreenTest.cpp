/*
 * Feeds touches to TouchScreenWin32, directly and as engine mouse events, and checks what each of
 * its eight slots reports. A slot becomes active with touchBegan, follows touchMoved and is freed
 * by touchEnded, touchCancelled or a clear; moves on a free slot are ignored. getID gives a
 * platform's own touch number a slot, and region queries look through the active slots. The screen
 * orientation is a static of ZA3DAdavi shared by all tests, so the fixture resets it before and
 * after each one.
 */
#include "Core/TouchScreenWin32.h"
#include "World/ZA3DAdavi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using TouchPt = Point2D<short>;
using TouchRegion = duz::core::rect<float>;

class TouchScreenTest : public ::testing::Test
{
protected:
    void SetUp() override { ZA3DAdavi::resetOrientation(); }
    void TearDown() override { ZA3DAdavi::resetOrientation(); }

    // The wheel field carries the touch id, which is how a mouse event names its slot.
    duz::SEvent mouse(duz::EMOUSE_INPUT_EVENT kind, int x, int y, float wheel = 0)
    {
        duz::SEvent e;
        e.EventType = duz::EET_MOUSE_INPUT_EVENT;
        e.MouseInput.X = x;
        e.MouseInput.Y = y;
        e.MouseInput.Wheel = wheel;
        e.MouseInput.Event = kind;
        return e;
    }

    TouchScreenWin32 Touch;
};

} // namespace

TEST_F(TouchScreenTest, SlotsInUseFollowTheHighestTouch)
{
    const TouchRegion everywhere(0, 0, 480, 320);
    Touch.touchBegan(TouchPt(10, 10), 0);
    EXPECT_EQ(Touch.getSlotsInUse(), 1);
    EXPECT_TRUE(Touch.isRegionPressed(everywhere));
    Touch.touchBegan(TouchPt(20, 20), 1);
    Touch.touchEnded(TouchPt(20, 20), 1);
    // The count is the highest active slot plus one, not the number of touches; here slot 0 is
    // left.
    EXPECT_EQ(Touch.getSlotsInUse(), 1);
    Touch.touchEnded(TouchPt(10, 10), 0);
    EXPECT_EQ(Touch.getSlotsInUse(), 0);
    EXPECT_FALSE(Touch.isRegionPressed(everywhere));

    // A lower touch ending first leaves the count; update brings it to the
    // highest active slot.
    Touch.touchBegan(TouchPt(1, 1), 0);
    Touch.touchBegan(TouchPt(1, 1), 3);
    Touch.touchEnded(TouchPt(1, 1), 0);
    EXPECT_EQ(Touch.getSlotsInUse(), 4);
    Touch.touchCancelled(TouchPt(1, 1), 3);
    // Ending the top slot takes one off the count, 4 to 3, though no slot is active any more. It
    // isn't lowered further until an update finds an active slot.
    EXPECT_EQ(Touch.getSlotsInUse(), 3);
    Touch.touchBegan(TouchPt(1, 1), 1);
    Touch.update(16);
    // Slot 1 is the highest active one, so the count is 1 + 1.
    EXPECT_EQ(Touch.getSlotsInUse(), 2);
    Touch.clear();
    Touch.update(16);
    EXPECT_EQ(Touch.getSlotsInUse(), 2); // kept when nothing is down
    EXPECT_TRUE(Touch.getTouchIDList().empty());
}

// Drags from (100, 100): where the touch goes, and what it reports.
TEST_F(TouchScreenTest, MovesSwipesAndRestarts)
{
    // swipe is 0 for none, 1 for left and 2 for right. displacement is the step from the point
    // before to the current one, not the way from the start.
    struct Case
    {
        const char* name;
        std::vector<TouchPt> moves;
        int swipe;
        int numPoints;
        TouchPt start;
        TouchPt displacement;
    };
    // Twelve pixels decide a swipe and eleven don't. A move straight down has no side, but a next
    // point 3 px to the right of the start gives 2. In "decided once" the touch goes from 120 back
    // to 60: the swipe stays 2 and the displacement is 60 - 120 = -60. Beyond 160 px the touch
    // starts over at the new point, with one point, no swipe and no displacement.
    const std::vector<Case> cases = {
        {"no move", {}, 0, 1, TouchPt(100, 100), TouchPt(0, 0)},
        {"12 px right", {TouchPt(112, 100)}, 2, 2, TouchPt(100, 100), TouchPt(12, 0)},
        {"12 px left", {TouchPt(88, 100)}, 1, 2, TouchPt(100, 100), TouchPt(-12, 0)},
        {"11 px right", {TouchPt(111, 100)}, 0, 2, TouchPt(100, 100), TouchPt(11, 0)},
        {"12 px straight down", {TouchPt(100, 112)}, 0, 2, TouchPt(100, 100), TouchPt(0, 12)},
        {"down, then right decides", {TouchPt(100, 112), TouchPt(103, 114)}, 2, 3, TouchPt(100, 100), TouchPt(3, 2)},
        {"decided once", {TouchPt(120, 100), TouchPt(60, 100)}, 2, 3, TouchPt(100, 100), TouchPt(-60, 0)},
        {"160 px right", {TouchPt(260, 100)}, 2, 2, TouchPt(100, 100), TouchPt(160, 0)},
        {"161 px right restarts", {TouchPt(261, 100)}, 0, 1, TouchPt(261, 100), TouchPt(0, 0)},
        {"161 px left restarts", {TouchPt(150, 100), TouchPt(-61, 130)}, 0, 1, TouchPt(-61, 130), TouchPt(0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new screen for each case, so no point or swipe is left from the one before.
        TouchScreenWin32 t;
        t.touchBegan(TouchPt(100, 100), 2);
        for (const TouchPt& p : c.moves)
            t.touchMoved(p, 2);
        EXPECT_EQ(t.getSwipeDirection(2), c.swipe);
        EXPECT_EQ(t.getNumPoints(2), c.numPoints);
        // The start is read through the pointer next, and a slot that isn't active answers null.
        ASSERT_NE(t.getFirstTouchPoint(2), nullptr);
        EXPECT_EQ(*t.getFirstTouchPoint(2), c.start);
        EXPECT_EQ(t.getTouchDisplacement(2), c.displacement);
        // The current point is the last move, also where the touch has just started over.
        const TouchPt current = c.moves.empty() ? TouchPt(100, 100) : c.moves.back();
        EXPECT_EQ(*t.getTouchPoint(2), current);
    }
}

TEST_F(TouchScreenTest, InactiveSlotsAndBadIdsAnswerNone)
{
    Touch.touchBegan(TouchPt(5, 5), 1);
    Touch.touchBegan(TouchPt(6, 6), 1); // already down: only the current point moves
    EXPECT_EQ(*Touch.getFirstTouchPoint(1), TouchPt(5, 5));
    // The second touchBegan acted as a move: the start stays at (5, 5) and the step is 6 - 5 in
    // both directions.
    EXPECT_EQ(Touch.getTouchDisplacement(1), TouchPt(1, 1));
    Touch.clearTouchPoint(1);
    for (long id : {1L, 0L, -1L, 8L, 100L})
    {
        SCOPED_TRACE(id);
        // For id 1 the touch goes to 9, so slot 1 stays as clearTouchPoint left it. Slot 0 is
        // begun and then ended. -1, 8 and 100 lie outside slots 0 to 7.
        Touch.touchBegan(TouchPt(5, 5), id == 1 ? 9 : id); // 9: ignored
        if (id >= 0 && id < 8)
            Touch.touchEnded(TouchPt(5, 5), id);
        EXPECT_EQ(Touch.getTouchPoint(id), nullptr);
        EXPECT_EQ(Touch.getFirstTouchPoint(id), nullptr);
        EXPECT_EQ(Touch.getNumPoints(id), 0);
        EXPECT_EQ(Touch.getSwipeDirection(id), 0);
        EXPECT_EQ(Touch.getTouchDisplacement(id), TouchPt(0, 0));
        // A move must not bring a free slot to life; the empty list after the loop shows that it
        // doesn't.
        Touch.touchMoved(TouchPt(400, 5), id);
        Touch.clearTouchPoint(id);
    }
    EXPECT_TRUE(Touch.getTouchIDList().empty());
}

TEST_F(TouchScreenTest, RegionsIncludeTheirEdges)
{
    // Slot 0 starts at (10, 10) and is now at (50, 20). Slot 4 has not moved, so its start and
    // current point are the same.
    Touch.touchBegan(TouchPt(10, 10), 0);
    Touch.touchMoved(TouchPt(50, 20), 0);
    Touch.touchBegan(TouchPt(100, 100), 4);
    // current is the slot whose touch is in the region now, initiated the slot whose touch started
    // there; -1 means none.
    struct Case
    {
        TouchRegion r;
        bool pressed;
        long current;
        long initiated;
    };
    // The first two regions meet the touch at (50, 20) with one corner each. The third holds just
    // the start of slot 0, so it isn't pressed. With both touches inside, the lower slot is
    // answered, and a region of no size still holds the point it lies on.
    const std::vector<Case> cases = {
        {TouchRegion(50, 20, 60, 30), true, 0, -1},
        {TouchRegion(40, 10, 50, 20), true, 0, -1},
        {TouchRegion(0, 0, 10, 10), false, -1, 0},
        {TouchRegion(50.5f, 20, 60, 30), false, -1, -1},
        {TouchRegion(0, 0, 480, 320), true, 0, 0},
        {TouchRegion(100, 100, 100, 100), true, 4, 4},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Touch.isRegionPressed(c.r), c.pressed);
        EXPECT_EQ(Touch.getTouchIDInRegion(c.r), c.current);
        EXPECT_EQ(Touch.getTouchIDInitiatedInRegion(c.r), c.initiated);
    }
    EXPECT_EQ(Touch.getTouchIDList(), (std::vector<long>{0, 4}));
}

TEST_F(TouchScreenTest, PlatformIdsMapToSlots)
{
    EXPECT_EQ(Touch.getID(1000), 0);
    // Asking again for a known number gives the same slot.
    EXPECT_EQ(Touch.getID(1000), 0);
    Touch.touchBegan(TouchPt(1, 1), 0);
    EXPECT_EQ(Touch.getID(2000), 1);
    Touch.touchEnded(TouchPt(1, 1), 0); // forgets 1000
    EXPECT_EQ(Touch.getID(3000), 0);
    // All eight slots are now active, so an unknown number finds none and gets -1, while a mapped
    // one keeps its slot.
    for (long i = 0; i < 8; ++i)
        Touch.touchBegan(TouchPt(1, 1), i);
    EXPECT_EQ(Touch.getID(3000), 0); // still mapped
    EXPECT_EQ(Touch.getID(4000), -1);
    EXPECT_EQ(Touch.getDimension(), Rct<short>(0, 0, 0, 0));
    EXPECT_TRUE(Touch.isEnabled());
    Touch.disable();
    EXPECT_FALSE(Touch.isEnabled());
}

TEST_F(TouchScreenTest, ConvertCoordByOrientation)
{
    struct Case
    {
        duz::video::E_ORTHO_ORIENTATION orientation;
        TouchPt expected;
    };
    // The screen is 480 by 320. For (30, 40) a quarter turn gives (480 - 40, 30), a half turn (480
    // - 30, 320 - 40), and three quarters (40, 320 - 30).
    const std::vector<Case> cases = {
        {duz::video::EOO_0, TouchPt(30, 40)},
        {duz::video::EOO_90, TouchPt(440, 30)},
        {duz::video::EOO_180, TouchPt(450, 280)},
        {duz::video::EOO_270, TouchPt(40, 290)},
    };
    for (const Case& c : cases)
    {
        ZA3DAdavi::s_orientation = c.orientation;
        TouchPt p(30, 40);
        // Changes the point in place, so each case starts from a new one.
        TouchScreenBase::ConvertCoord(p);
        EXPECT_EQ(p, c.expected) << c.orientation;
    }
}

TEST_F(TouchScreenTest, EngineMouseEventsActAsTouches)
{
    // The id 2.7 is cut to 2, not rounded.
    EXPECT_TRUE(Touch.OnEvent(mouse(duz::EMIE_LMOUSE_PRESSED_DOWN, 30, 40, 2.7f)));
    ASSERT_NE(Touch.getTouchPoint(2), nullptr);
    EXPECT_EQ(*Touch.getTouchPoint(2), TouchPt(30, 40));
    EXPECT_TRUE(Touch.OnEvent(mouse(duz::EMIE_MOUSE_MOVED, 50, 40, 2)));
    EXPECT_EQ(*Touch.getTouchPoint(2), TouchPt(50, 40));
    // Other mouse kinds are absorbed and change nothing.
    EXPECT_TRUE(Touch.OnEvent(mouse(duz::EMIE_RMOUSE_PRESSED_DOWN, 0, 0, 2)));
    EXPECT_TRUE(Touch.OnEvent(mouse(duz::EMIE_MOUSE_WHEEL, 0, 0, 2)));
    EXPECT_EQ(*Touch.getTouchPoint(2), TouchPt(50, 40));
    // An id outside the slots is ignored.
    EXPECT_TRUE(Touch.OnEvent(mouse(duz::EMIE_LMOUSE_PRESSED_DOWN, 1, 1, 9)));
    // The list still holds slot 2 alone, so the press with id 9 took no slot.
    EXPECT_EQ(Touch.getTouchIDList(), (std::vector<long>{2}));
    EXPECT_TRUE(Touch.OnEvent(mouse(duz::EMIE_LMOUSE_LEFT_UP, 50, 40, 2)));
    EXPECT_EQ(Touch.getTouchPoint(2), nullptr);
    // The pointer moving with no button held, however far, begins no
    // touch (a hover far from the last press began one, and the menus took
    // it for a tap).
    EXPECT_TRUE(Touch.OnEvent(mouse(duz::EMIE_MOUSE_MOVED, 300, 200, 2)));
    EXPECT_TRUE(Touch.OnEvent(mouse(duz::EMIE_MOUSE_MOVED, 5, 5, 0)));
    EXPECT_TRUE(Touch.getTouchIDList().empty());

    // Orientation 1 turns the point half a turn.
    ZA3DAdavi::s_orientation = duz::video::EOO_90;
    // The event path turns differently from ConvertCoord: for EOO_90 it gives (480 - 30, 320 -
    // 40), where ConvertCoord gives (440, 30) for the same point.
    Touch.OnEvent(mouse(duz::EMIE_LMOUSE_PRESSED_DOWN, 30, 40, 0));
    EXPECT_EQ(*Touch.getTouchPoint(0), TouchPt(450, 280));

    // Not mouse events: not absorbed.
    duz::SEvent key;
    key.EventType = duz::EET_KEY_INPUT_EVENT;
    // The false return leaves the event for others to handle.
    key.KeyInput = duz::SEvent::SKeyInput{L'a', 65, true, false, false};
    EXPECT_FALSE(Touch.OnEvent(key));
}

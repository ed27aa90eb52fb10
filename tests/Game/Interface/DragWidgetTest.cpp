// The drag widgets' arithmetic and geometry: the stick's angle (clockwise
// on the screen from straight up, a push to the right +pi/2), magnitude
// and knob by mode, the wheel's turn, the sliders measured from the landing
// point or from the knob's home, their touch regions, the touch screen's
// 160-pixel restart, one release per touch, untracked ids, and the layouts
// that leave a side no travel.
#include "HudTestSupport.h"

#include "Interface/AnalogStick.h"
#include "Interface/SlideControl.h"
#include "Interface/Wheel.h"

#include <cmath>

using namespace hudtest;
using testsupport::HudBankBuilder;
using testsupport::TouchScript;

namespace
{

const float kDragPi = 3.14159265f;

// The HUD's frame numbers. The stick: an 80 x 80 base at (40, 180) with a
// 20 x 20 knob centred on it (centre (80, 220), radius 60). The wheel: a
// 100 x 100 module at (300, 150). The steering slider: a 120 x 30 base at
// (20, 250) with a 20 x 20 knob at (70, 255) (45 pixels of travel each way,
// home (80, 265)). The throttle: a 30 x 120 base at (420, 100) with its knob
// at (425, 150) (45 up and down, home (435, 160)).
enum
{
    kStickBase = 0,
    kStickKnob = 1,
    kThrottleBase = 100,
    kThrottleKnob = 101,
    kSteeringBase = 102,
    kSteeringKnob = 103,
    kWheelFrame = 115
};

HudBankBuilder dragBank()
{
    HudBankBuilder hud;
    hud.frame(kStickBase, 40, 180, 80, 80).frame(kStickKnob, 70, 210, 20, 20);
    hud.frame(kWheelFrame, 300, 150, 100, 100);
    hud.frame(kSteeringBase, 20, 250, 120, 30).frame(kSteeringKnob, 70, 255, 20, 20);
    hud.frame(kThrottleBase, 420, 100, 30, 120).frame(kThrottleKnob, 425, 150, 20, 20);
    return hud;
}

class DragWidgetTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        loadBank(dragBank());
    }
    //! The last event raised; a failure and an empty record without one.
    Raised last() const
    {
        if (Log.Events.empty())
        {
            ADD_FAILURE() << "nothing raised";
            return Raised{-1};
        }
        return Log.Events.back();
    }
};

} // namespace

TEST_F(DragWidgetTest, theStickTurnsTheDragIntoAnAngleAMagnitudeAndAKnobPosition)
{
    // Each drag starts at the stick's centre (80, 220). The touch screen
    // restarts a touch that moves more than 160 pixels sideways, so the
    // 200-pixel drag arrives as the platform's second begin of a touch
    // already down (which moves it without the check).
    const float diagonal = std::atan2(48.0f, 34.0f); // 70 right, 50 up, scaled onto 60 and truncated
    const struct
    {
        const char* name;
        AnalogStick::Mode mode;
        const char* to;
        int id;
        float angle;
        float magnitude;
        bool toRight, up;
        float knobX, knobY;
    } cases[] = {
        {"200 right", AnalogStick::FREE, "b0 280 220", EVENT_STICK_MOVE, kDragPi / 2, 1, true, false, 60, 0},
        {"10 down", AnalogStick::FREE, "m0 80 230", EVENT_STICK_MOVE, kDragPi, 10.0f / 60, false, false, 0, 10},
        {"30 up", AnalogStick::FREE, "m0 80 190", EVENT_STICK_MOVE, 0, 0.5f, false, true, 0, -30},
        {"30 left", AnalogStick::FREE, "m0 50 220", EVENT_STICK_MOVE, -kDragPi / 2, 0.5f, false, false, -30, 0},
        {"within reach, up right", AnalogStick::FREE, "m0 110 180", EVENT_STICK_MOVE, std::atan2(30.0f, 40.0f),
         50.0f / 60, true, true, 30, -40},
        {"beyond reach, up right", AnalogStick::FREE, "m0 150 170", EVENT_STICK_MOVE, diagonal, 1, true, true, 48,
         -34},
        {"no move", AnalogStick::FREE, "", EVENT_STICK_MOVE, 0, 0, false, false, 0, 0},
        {"no move, left-right", AnalogStick::LEFT_RIGHT, "", EVENT_LEFT_RIGHT_STICK_MOVE, 0, 0, false, false, 0, 0},
        {"left-right ignores up", AnalogStick::LEFT_RIGHT, "m0 110 180", EVENT_LEFT_RIGHT_STICK_MOVE,
         kDragPi / 2, 0.5f, true, false, 30, 0},
        {"up-down ignores right", AnalogStick::UP_DOWN, "m0 110 180", EVENT_UP_DOWN_STICK_MOVE, 0, 40.0f / 60,
         false, true, 0, -40},
        {"up-down, far down", AnalogStick::UP_DOWN, "m0 80 320", EVENT_UP_DOWN_STICK_MOVE, kDragPi, 1, false,
         false, 0, 60},
    };
    const int releaseOf[] = {EVENT_LEFT_RIGHT_STICK_RELEASED, EVENT_UP_DOWN_STICK_RELEASED, EVENT_STICK_RELEASED};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnalogStick stick(Bank.get(), kStickBase, kStickKnob);
        ASSERT_EQ(60, stick.getRadius());
        stick.switchMode(c.mode);
        stick.show();
        Log.Events.clear();
        TouchScript(std::string("b0 80 220 /") + c.to + " / e0 0 0").play(*Touch, [&](int f) {
            stick.update(16);
            if (f == 1)
            {
                const Raised r = last();
                EXPECT_EQ(c.id, r.id);
                if (c.mode == AnalogStick::FREE)
                {
                    EXPECT_NEAR(c.angle, r.angle, 1e-5f);
                }
                else
                {
                    EXPECT_EQ(c.mode == AnalogStick::LEFT_RIGHT ? c.toRight : c.up, r.direction);
                }
                EXPECT_NEAR(c.magnitude, r.amount, 1e-6f);
                EXPECT_NEAR(c.angle, stick.getAngle(), 1e-5f);
                EXPECT_EQ(c.toRight, stick.isToRight());
                EXPECT_EQ(c.up, stick.isUp());
                EXPECT_EQ(c.knobX, stick.getKnobOffsetX());
                EXPECT_EQ(c.knobY, stick.getKnobOffsetY());
                EXPECT_TRUE(stick.isUsed());
            }
        });
        // Exactly one release, by mode, with the last values; the knob home.
        ASSERT_EQ(3u, Log.Events.size());
        EXPECT_EQ(releaseOf[c.mode], Log.Events[2].id);
        EXPECT_NEAR(c.magnitude, Log.Events[2].amount, 1e-6f);
        if (c.mode == AnalogStick::FREE)
        {
            EXPECT_NEAR(c.angle, Log.Events[2].angle, 1e-5f);
        }
        EXPECT_EQ(0, stick.getKnobOffsetX());
        EXPECT_EQ(0, stick.getKnobOffsetY());
        EXPECT_NEAR(c.magnitude, stick.getMagnitude(), 1e-6f) << "the last values stay";
        EXPECT_FALSE(stick.isUsed());
        stick.update(16);
        stick.processTouchRelease();
        EXPECT_EQ(3u, Log.Events.size()) << "one release per touch";
    }
}

TEST_F(DragWidgetTest, theStickHiddenWhilePushedLetsGoOnceAndAHiddenOneStaysSilent)
{
    AnalogStick stick(Bank.get(), kStickBase, kStickKnob);
    stick.show();
    Log.Events.clear();
    TouchScript("b0 80 220 / m0 80 160").play(*Touch, [&](int) { stick.update(16); });
    ASSERT_EQ(2u, Log.Events.size());
    // The finger still down, the stick is hidden: it lets go as the release
    // would, the knob home; the finger's later release changes nothing.
    stick.hide();
    ASSERT_EQ(3u, Log.Events.size());
    EXPECT_EQ(EVENT_STICK_RELEASED, Log.Events[2].id);
    EXPECT_FALSE(stick.isUsed());
    EXPECT_EQ(0, stick.getKnobOffsetY());
    TouchScript("e0 80 160").play(*Touch, [&](int) { stick.update(16); });
    stick.hide();
    EXPECT_EQ(3u, Log.Events.size()) << "released once";
    // Hidden untouched: no event.
    stick.show();
    stick.hide();
    EXPECT_EQ(3u, Log.Events.size());
}

TEST_F(DragWidgetTest, theStickPaintsItsKnobWhereTheDragPutsIt)
{
    AnalogStick stick(Bank.get(), kStickBase, kStickKnob);
    stick.show();
    TouchScript("b0 80 220 / m0 150 170").play(*Touch, [&](int) { stick.update(16); });
    Driver->clearRecords();
    stick.draw2d();
    ASSERT_EQ(2u, paints().size());
    EXPECT_EQ(duz::core::rect<duz::s32>(40, 180, 120, 260), paints()[0].dest);
    // The push is full (48, -34: the radius of 60 from home), but the knob
    // is drawn on the ring's edge, 30 from home the same way, inside its
    // base (it was drawn 60 out, past the rim).
    EXPECT_EQ(60, stick.getRadius());
    EXPECT_EQ(30, stick.getRingRadius());
    EXPECT_EQ(48, stick.getKnobOffsetX());
    EXPECT_EQ(duz::core::rect<duz::s32>(70 + 24, 210 - 17, 90 + 24, 230 - 17), paints()[1].dest);
    EXPECT_TRUE(paints()[0].dest.isRectCollided(paints()[1].dest));
    EXPECT_GE(paints()[1].dest.UpperLeftCorner.Y, paints()[0].dest.UpperLeftCorner.Y);
    EXPECT_LE(paints()[1].dest.LowerRightCorner.X, paints()[0].dest.LowerRightCorner.X);

    // reset: home, still, idle, silently.
    Log.Events.clear();
    stick.reset();
    EXPECT_FALSE(stick.isUsed());
    EXPECT_EQ(0, stick.getMagnitude());
    EXPECT_EQ(0, stick.getAngle());
    EXPECT_EQ(0, stick.getKnobOffsetX());
    EXPECT_TRUE(Log.Events.empty());
}

TEST_F(DragWidgetTest, theWheelTurnsByTheHorizontalDragAlone)
{
    const struct
    {
        const char* to;
        bool toRight;
        float amount;
    } cases[] = {
        {"m0 315 200", false, 0.5f}, // 35 left
        {"m0 490 200", true, 1},     // 140 right
        {"m0 357 200", true, 0.1f},  // 7 right
        {"m0 350 130", false, 0},    // straight up
        {"", false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.to);
        Wheel wheel(Bank.get(), kWheelFrame);
        wheel.show();
        Log.Events.clear();
        TouchScript(std::string("b0 350 200 / ") + c.to + " / e0 0 0").play(*Touch, [&](int) { wheel.update(16); });
        ASSERT_EQ(3u, Log.Events.size());
        EXPECT_EQ(EVENT_WHEEL_TURN, Log.Events[1].id);
        EXPECT_EQ(c.toRight, Log.Events[1].direction);
        EXPECT_NEAR(c.amount, Log.Events[1].amount, 1e-6f);
        EXPECT_EQ(EVENT_WHEEL_RELEASED, Log.Events[2].id);
        EXPECT_EQ(c.toRight, Log.Events[2].direction);
        EXPECT_NEAR(c.amount, Log.Events[2].amount, 1e-6f);
        EXPECT_NEAR(c.amount, wheel.getAmount(), 1e-6f);
    }
    Wheel wheel(Bank.get(), kWheelFrame);
    EXPECT_EQ(70, wheel.getRange());
    wheel.setHand(true);
    EXPECT_FALSE(wheel.getFlags() & HudElement::HUD_HAND) << "the wheel keeps no hand flag";
    EXPECT_EQ(HudElement::HUD_TRANSLUCENT_IDLE, wheel.getFlags());
}

TEST_F(DragWidgetTest, theSteeringSliderMeasuresFromTheLandingAndTheThrottleFromItsHome)
{
    const struct
    {
        const char* name;
        SlideControl::SlideControlMode mode;
        const char* script;
        int id;
        bool direction; // toRight or up
        float magnitude;
        float knobX, knobY;
    } cases[] = {
        {"steering, landing far left", SlideControl::LEFT_RIGHT, "b0 25 260", EVENT_LEFT_RIGHT_STICK_MOVE, true, 0, 0,
         0},
        {"steering, 20 left", SlideControl::LEFT_RIGHT, "b0 100 240 / m0 80 300", EVENT_LEFT_RIGHT_STICK_MOVE, false,
         20.0f / 45, -20, 0},
        {"steering, past the right end", SlideControl::LEFT_RIGHT, "b0 30 260 / m0 135 260",
         EVENT_LEFT_RIGHT_STICK_MOVE, true, 1, 45, 0},
        {"steering, past the left end", SlideControl::LEFT_RIGHT, "b0 130 260 / m0 30 260",
         EVENT_LEFT_RIGHT_STICK_MOVE, false, 1, -45, 0},
        {"throttle, landing above the knob", SlideControl::UP_DOWN, "b0 420 130", EVENT_UP_DOWN_STICK_MOVE, true,
         30.0f / 45, 0, -30},
        {"throttle, landing on its home", SlideControl::UP_DOWN, "b0 440 160", EVENT_UP_DOWN_STICK_MOVE, false, 0, 0,
         0},
        {"throttle, below", SlideControl::UP_DOWN, "b0 435 200", EVENT_UP_DOWN_STICK_MOVE, false, 40.0f / 45, 0, 40},
        {"throttle, far above", SlideControl::UP_DOWN, "b0 435 150 / m0 435 100", EVENT_UP_DOWN_STICK_MOVE, true, 1,
         0, -45},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool steering = c.mode == SlideControl::LEFT_RIGHT;
        SlideControl slider(Bank.get(), steering ? kSteeringBase : kThrottleBase,
                            steering ? kSteeringKnob : kThrottleKnob, c.mode);
        EXPECT_EQ(steering, slider.isRelative());
        slider.show();
        Log.Events.clear();
        TouchScript(c.script).play(*Touch, [&](int) { slider.update(16); });
        const Raised r = last();
        EXPECT_EQ(c.id, r.id);
        EXPECT_EQ(c.direction, r.direction);
        EXPECT_NEAR(c.magnitude, r.amount, 1e-6f);
        EXPECT_EQ(c.knobX, slider.getKnobOffsetX());
        EXPECT_EQ(c.knobY, slider.getKnobOffsetY());

        TouchScript("e0 0 0 / ").play(*Touch, [&](int) { slider.update(16); });
        EXPECT_EQ(c.id + 1, last().id) << "its release";
        EXPECT_EQ(c.direction, last().direction);
        EXPECT_NEAR(c.magnitude, last().amount, 1e-6f);
        EXPECT_EQ(0, slider.getKnobOffsetX());
        EXPECT_EQ(0, slider.getKnobOffsetY());
        slider.processTouchRelease();
        EXPECT_EQ(c.id + 1, last().id);
    }
}

TEST_F(DragWidgetTest, eachWidgetTakesItsTouchesInItsOwnRegion)
{
    AnalogStick stick(Bank.get(), kStickBase, kStickKnob);
    Wheel wheel(Bank.get(), kWheelFrame);
    SlideControl steering(Bank.get(), kSteeringBase, kSteeringKnob, SlideControl::LEFT_RIGHT);
    SlideControl throttle(Bank.get(), kThrottleBase, kThrottleKnob, SlideControl::UP_DOWN);
    const struct
    {
        const char* name;
        HudElement* element;
        duz::core::rect<float> region;
        float x, y;
    } cases[] = {
        {"stick: 140 square about the centre", &stick, {10, 150, 150, 290}, 40, 180},
        {"wheel: grown left and up only", &wheel, {270, 120, 400, 250}, 300, 150},
        {"steering: twice its height plus 40", &steering, {20, 230, 140, 330}, 20, 250},
        {"throttle: twice its width plus 32", &throttle, {404, 100, 496, 220}, 420, 100},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.region, c.element->getTouchRegion());
        EXPECT_EQ(c.x, c.element->getX());
        EXPECT_EQ(c.y, c.element->getY());
        c.element->show();
        // A touch begun on each corner reaches it; one a pixel outside the
        // lower right does not.
        const duz::core::rect<float>& r = c.region;
        const int xs[] = {static_cast<int>(r.UpperLeftCorner.X), static_cast<int>(r.LowerRightCorner.X)};
        const int ys[] = {static_cast<int>(r.UpperLeftCorner.Y), static_cast<int>(r.LowerRightCorner.Y)};
        for (int x : xs)
            for (int y : ys)
            {
                Log.Events.clear();
                TouchScript().begin(0, x, y).next().end(0, x, y).play(*Touch, [&](int) { c.element->update(16); });
                EXPECT_EQ(2u, Log.Events.size()) << x << ", " << y;
            }
        Log.Events.clear();
        TouchScript().begin(0, xs[1] + 1, ys[1] + 1).next().end(0, 0, 0).play(*Touch, [&](int) {
            c.element->update(16);
        });
        EXPECT_TRUE(Log.Events.empty());
    }
}

TEST_F(DragWidgetTest, aTouchRestartedOutsideTheRegionReleasesAndOneInsideStartsAgainFromZero)
{
    // The stick's region is 140 wide: a finger 161 pixels from where it
    // landed is outside it, and the restarted touch began there.
    AnalogStick stick(Bank.get(), kStickBase, kStickKnob);
    stick.show();
    TouchScript("b0 80 220 / m0 150 220 / m0 241 220 / m0 245 220").play(*Touch, [&](int) { stick.update(16); });
    ASSERT_EQ((std::vector<int>{EVENT_STICK_MOVE, EVENT_STICK_MOVE, EVENT_STICK_RELEASED}), Log.ids());
    EXPECT_EQ(1, Log.Events[2].amount);
    EXPECT_NEAR(kDragPi / 2, Log.Events[2].angle, 1e-6f);
    EXPECT_NE(nullptr, Touch->getTouchPoint(0)) << "the finger is still down";

    // A wheel 200 wide: the restart lands inside, and the turn starts again.
    HudBankBuilder hud = dragBank();
    hud.frame(kWheelFrame, 100, 100, 200, 60);
    loadBank(hud);
    Wheel wheel(Bank.get(), kWheelFrame);
    wheel.show();
    Log.Events.clear();
    TouchScript("b1 80 100 / m1 130 100 / m1 241 100 / m1 250 100").play(*Touch, [&](int) { wheel.update(16); });
    ASSERT_EQ((std::vector<int>{EVENT_WHEEL_TURN, EVENT_WHEEL_TURN, EVENT_WHEEL_TURN, EVENT_WHEEL_TURN}), Log.ids());
    const float amounts[] = {0, 50.0f / 70, 0, 9.0f / 70};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(amounts[i], Log.Events[static_cast<std::size_t>(i)].amount, 1e-6f) << i;
}

TEST_F(DragWidgetTest, anUntrackedTouchIdIsReportedAndChangesNothing)
{
    AnalogStick stick(Bank.get(), kStickBase, kStickKnob);
    Wheel wheel(Bank.get(), kWheelFrame);
    SlideControl slider(Bank.get(), kThrottleBase, kThrottleKnob, SlideControl::UP_DOWN);
    TouchScript("b2 80 220 / e2 80 220").play(*Touch, [](int) {});
    const struct
    {
        HudElement* element;
        const char* name;
    } widgets[] = {{&stick, "AnalogStick"}, {&wheel, "Wheel"}, {&slider, "SlideControl"}};
    for (const auto& w : widgets)
    {
        SCOPED_TRACE(w.name);
        w.element->show();
        for (long id : {2L, -1L, 8L})
        {
            testing::internal::CaptureStdout();
            w.element->processTouch(id);
            EXPECT_EQ(std::string(w.name) + "::processTouch: received invalid touchID: " + std::to_string(id) + "\n",
                      testing::internal::GetCapturedStdout());
        }
        EXPECT_FALSE(w.element->isUsed());
        w.element->processTouchRelease();
        // Hidden, nothing is even looked at.
        TouchScript("b0 80 220").playFrame(*Touch, 0);
        w.element->hide();
        testing::internal::CaptureStdout();
        w.element->processTouch(0);
        w.element->processTouch(5);
        w.element->setUsed(true);
        w.element->processTouchRelease();
        EXPECT_EQ("", testing::internal::GetCapturedStdout());
        Touch->clear();
    }
    EXPECT_TRUE(Log.Events.empty());
    EXPECT_EQ(0, stick.getMagnitude());
}

TEST_F(DragWidgetTest, aLayoutThatLeavesNoTravelGivesMagnitudeZeroAtHomeNeverNaN)
{
    // The steering knob flush with its base's right end, the throttle's with
    // its lower end, and a stick whose knob is wider than its base plus the
    // overshoot.
    HudBankBuilder hud = dragBank();
    hud.frame(kSteeringKnob, 115, 255, 20, 20).frame(kThrottleKnob, 425, 195, 20, 20);
    hud.frame(kStickBase, 40, 180, 10, 10).frame(kStickKnob, 0, 140, 90, 90);
    loadBank(hud);
    SlideControl steering(Bank.get(), kSteeringBase, kSteeringKnob, SlideControl::LEFT_RIGHT);
    SlideControl throttle(Bank.get(), kThrottleBase, kThrottleKnob, SlideControl::UP_DOWN);
    AnalogStick stick(Bank.get(), kStickBase, kStickKnob);
    ASSERT_EQ(0, steering.getRightLimit());
    ASSERT_EQ(0, throttle.getDownLimit());
    ASSERT_EQ(-10, stick.getRadius());
    const struct
    {
        const char* name;
        HudElement* element;
        const char* script;
        float magnitude;
    } cases[] = {
        {"steering at rest", &steering, "b0 60 260", 0},
        {"steering pushed right", &steering, "b0 60 260 / m0 70 260", 1},
        {"steering pushed left", &steering, "b0 60 260 / m0 50 260", 10.0f / 90},
        {"throttle on its home", &throttle, "b0 435 205", 0},
        {"throttle below its home", &throttle, "b0 435 210", 1},
        {"stick at rest", &stick, "b0 45 185", 0},
        {"stick moved", &stick, "b0 45 185 / m0 55 175", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.element->show();
        Log.Events.clear();
        TouchScript(c.script).play(*Touch, [&](int) { c.element->update(16); });
        const Raised r = last();
        EXPECT_FALSE(std::isnan(r.amount));
        EXPECT_NEAR(c.magnitude, r.amount, 1e-6f);
        if (c.element == &stick)
        {
            EXPECT_EQ(0, stick.getKnobOffsetX()) << "no travel: the knob stays home";
            EXPECT_EQ(0, stick.getKnobOffsetY());
        }
        TouchScript("e0 0 0").play(*Touch, [&](int) { c.element->update(16); });
    }
}

TEST_F(DragWidgetTest, theHeldWheelTurnsItsPictureAboutItsCentreOverTheTransformInForce)
{
    duz::core::CMatrix4<float> offset;
    offset.setTranslation(duz::core::vector3df(-0.375f, -0.375f, 0));
    ASprite::s_global_transform = offset;
    Wheel wheel(Bank.get(), kWheelFrame);
    wheel.show();
    // Its centre is (350, 200); 35 pixels right turn it half a radian.
    const struct
    {
        const char* script;
        float turn;
    } cases[] = {{"b0 350 200 / m0 385 200", 0.5f}, {"b0 350 200 / m0 280 200", -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        TouchScript(c.script).play(*Touch, [&](int) { wheel.update(16); });
        Driver->clearRecords();
        wheel.draw2d();
        ASSERT_EQ(1u, paints().size());
        EXPECT_FALSE(paints()[0].coloured) << "held: no tint";
        const duz::core::CMatrix4<float>& m = paints()[0].world;
        duz::core::vector3df centre(350, 200, 0), right(360, 200, 0);
        m.transformVect(centre);
        m.transformVect(right);
        EXPECT_NEAR(350 - 0.375f, centre.X, 1e-4f);
        EXPECT_NEAR(200 - 0.375f, centre.Y, 1e-4f);
        // Clockwise on screen (y down) for a positive turn.
        EXPECT_NEAR(350 + 10 * std::cos(c.turn) - 0.375f, right.X, 1e-4f);
        EXPECT_NEAR(200 + 10 * std::sin(c.turn) - 0.375f, right.Y, 1e-4f);
        EXPECT_EQ(offset, ASprite::s_global_transform) << "the application's offset comes back";
        TouchScript("e0 0 0").play(*Touch, [&](int) { wheel.update(16); });
    }
    // Released, the base drawing: untransformed, idle-tinted.
    Driver->clearRecords();
    wheel.draw2d();
    ASSERT_EQ(1u, paints().size());
    EXPECT_TRUE(paints()[0].coloured);
    EXPECT_EQ(offset, paints()[0].world);
}

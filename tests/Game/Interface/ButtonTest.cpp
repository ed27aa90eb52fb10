// The touch buttons: the phases a touch script raises on a virtual button,
// an animated button and the radio's toggle, the toggle's flip, the weapon
// icons of the animated button, and the swipe button's one-shot swipes.
#include "HudTestSupport.h"

#include "Core/AnimObject.h"
#include "Interface/AnimatedButton.h"
#include "Interface/SwipeButton.h"
#include "Interface/ToggleButton.h"
#include "Interface/VirtualButton.h"

using namespace hudtest;
using testsupport::HudBankBuilder;
using testsupport::TouchScript;

namespace
{

// Frames of the buttons' bank: a 40 x 40 button at (100, 100), the toggle's
// off picture over it, an animation whose first frame is a 30 x 30 box at
// (100, 100), and a 60 x 40 swipe strip at (300, 200).
enum
{
    kButtonFrame = 50,
    kToggleOffFrame = 52,
    kIconFrame = 53,
    kIconAnim = 30,
    kSwipeFrame = 60
};

class ButtonTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        HudBankBuilder hud;
        hud.frame(kButtonFrame, 100, 100, 40, 40)
            .frame(kToggleOffFrame, 100, 100, 40, 40)
            .frame(kIconFrame, 100, 100, 40, 40)
            .frame(kIconFrame + 1, 0, 0, 8, 8)
            .anim(kIconAnim, {kIconFrame, kIconFrame + 1}, 2)
            .frame(kSwipeFrame, 300, 200, 60, 40);
        loadBank(hud);
    }
};

} // namespace

TEST_F(ButtonTest, touchScriptsRaiseThePhasesOfEachKindOfButton)
{
    // hide/show: after which frame the button is hidden or shown (-1 never).
    const struct
    {
        const char* name;
        const char* script;
        int hideAfter, showAfter;
        const char* phases;       // virtual and animated buttons
        const char* togglePhases; // the toggle: only its releases
        bool toggleOn;
    } cases[] = {
        {"a one-frame tap", "b0 110 110 / e0 110 110", -1, -1, "PRESSED RELEASED", "RELEASED", false},
        {"held three frames", "b0 110 110 / / / e0 110 110", -1, -1, "PRESSED HELD HELD RELEASED", "RELEASED", false},
        {"slid off", "b0 110 110 / m0 200 110 / e0 200 110", -1, -1, "PRESSED HELD CANCELLED", "CANCELLED", false},
        {"slid off and back", "b0 110 110 / m0 200 110 / m0 139 139 / e0 139 139", -1, -1,
         "PRESSED HELD HELD RELEASED", "RELEASED", false},
        {"begun beside it, slid on", "b0 90 110 / m0 110 110 / e0 110 110", -1, -1, "", "", true},
        {"two taps", "b0 110 110 / e0 110 110 / b0 120 120 / e0 120 120", -1, -1,
         "PRESSED RELEASED PRESSED RELEASED", "RELEASED RELEASED", true},
        // The second finger keeps the button held when the first lifts.
        {"a second finger takes over", "b0 110 110 / b1 130 130 / e0 110 110 / e1 130 130", -1, -1,
         "PRESSED HELD HELD RELEASED", "RELEASED", false},
        {"hidden while held", "b0 110 110 / / e0 110 110", 0, -1, "PRESSED", "", true},
        // Hiding returned it to idle: the touch still down presses anew.
        {"hidden and shown while held", "b0 110 110 / / / e0 110 110", 0, 1, "PRESSED PRESSED RELEASED",
         "RELEASED", false},
        {"hidden throughout", "b0 110 110 / / e0 110 110", -1, 99, "", "", true},
        {"platform id -1", "b-1 110 110 / m-1 112 110 / e-1 112 110", -1, -1, "", "", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TouchScript script(c.script);
        VirtualButton button(Bank.get(), kButtonFrame, EvVButton::ButtonType::BT_ATTACK, false);
        AnimatedButton animated(Bank.get(), kIconAnim, EvVButton::ButtonType::BT_SWITCH_WEAPON);
        ToggleButton toggle(Bank.get(), kButtonFrame, kToggleOffFrame);
        struct
        {
            HudElement* element;
            int type;
            const char* phases;
        } runs[] = {{&button, EvVButton::ButtonType::BT_ATTACK, c.phases},
                    {&animated, EvVButton::ButtonType::BT_SWITCH_WEAPON, c.phases},
                    {&toggle, EvVButton::ButtonType::BT_RADIO, c.togglePhases}};
        for (auto& run : runs)
        {
            Log.Events.clear();
            Touch->clear();
            if (c.showAfter != 99)
                run.element->show();
            script.play(*Touch, [&](int f) {
                run.element->update(16);
                if (f == c.hideAfter)
                    run.element->hide();
                if (f == c.showAfter)
                    run.element->show();
            });
            EXPECT_EQ(run.phases, Log.phases(run.type)) << "button type " << run.type;
            EXPECT_FALSE(run.element->isUsed());
        }
        EXPECT_EQ(c.toggleOn, toggle.isOn());
    }
}

TEST_F(ButtonTest, aButtonFedTouchesAndUpdatedHearsItsTouchTwiceAFrame)
{
    VirtualButton button(Bank.get(), kButtonFrame, EvVButton::ButtonType::BT_LOCK, true);
    EXPECT_EQ(duz::core::rect<float>(100, 100, 140, 140), button.getTouchRegion());
    EXPECT_EQ(100, button.getX());
    EXPECT_EQ(HudElement::HUD_TRANSLUCENT_IDLE, button.getFlags());
    button.show();
    TouchScript("b0 120 120").playFrame(*Touch, 0);
    // The HUD manager's routing, then the button's own update.
    button.processTouch(0);
    button.setWasInRegionLastFrame(true);
    button.update(16);
    EXPECT_EQ("PRESSED HELD", Log.phases(EvVButton::ButtonType::BT_LOCK));

    // The touch's position plays no part in processTouch; the release reads
    // where the finger lay at the end of the last update.
    Log.Events.clear();
    button.setWasInRegionLastFrame(false);
    button.processTouch(7);
    button.processTouchRelease();
    button.processTouchRelease();
    EXPECT_EQ("HELD CANCELLED", Log.phases(EvVButton::ButtonType::BT_LOCK));

    // A hidden button reports nothing, whatever it is fed.
    Log.Events.clear();
    button.processTouch(0);
    button.hide();
    button.processTouch(0);
    button.processTouchRelease();
    button.update(16);
    EXPECT_EQ("PRESSED", Log.phases());
}

TEST_F(ButtonTest, theToggleKeepsItsStateAcrossHideAndShowAndDrawsItsOffPictureUntinted)
{
    ToggleButton toggle(Bank.get(), kButtonFrame, kToggleOffFrame);
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(EvVButton::ButtonType::BT_RADIO, toggle.getButtonType());
    EXPECT_EQ(HudElement::HUD_HAND, toggle.getFlags());
    toggle.show();
    toggle.processTouch(0);
    EXPECT_TRUE(Log.Events.empty()) << "the press raises nothing";
    toggle.setWasInRegionLastFrame(true);
    toggle.processTouchRelease();
    EXPECT_FALSE(toggle.isOn());
    toggle.hide();
    toggle.show();
    EXPECT_FALSE(toggle.isOn());

    toggle.blink(true, false);
    toggle.updateBlinkTimer(256);
    Driver->clearRecords();
    toggle.draw2d();
    ASSERT_EQ(1u, paints().size());
    EXPECT_FALSE(paints()[0].coloured) << "off: untinted even in the blink";
    EXPECT_EQ(duz::core::rect<duz::s32>(100, 100, 140, 140), paints()[0].dest);
    EXPECT_EQ(nullptr, ASprite::s_global_color);
}

TEST_F(ButtonTest, theWeaponButtonShowsEachWeaponsIconAnimation)
{
    AnimatedButton weapon(Bank.get(), kIconAnim, EvVButton::ButtonType::BT_SWITCH_WEAPON);
    EXPECT_EQ(kIconAnim, weapon.getFrame()) << "the frame field holds the animation";
    EXPECT_EQ(duz::core::rect<float>(100, 100, 140, 140), weapon.getTouchRegion())
        << "the first module of the animation's first frame";
    EXPECT_EQ(kIconAnim, weapon.getAnimObject()->GetAnim());
    const struct
    {
        int kind;
        int anim;
    } cases[] = {{0, 15}, {1, 16}, {2, 23}, {3, 18}, {4, 21}, {5, 17}, {6, 22},
                 {7, 19}, {8, 20}, {9, 24}, {10, 24}, {-1, 24}, {2, 23}};
    for (const auto& c : cases)
    {
        weapon.setWeaponAnim(c.kind);
        EXPECT_EQ(c.anim, weapon.getAnimObject()->GetAnim()) << "kind " << c.kind;
    }

    // The same animation keeps playing; each update steps it, shown or not.
    weapon.setAnim(kIconAnim);
    for (int i = 0; i < 3; ++i)
        weapon.update(16);
    const float playing = weapon.getAnimObject()->GetTime();
    EXPECT_GT(playing, 0);
    weapon.setAnim(kIconAnim);
    EXPECT_EQ(playing, weapon.getAnimObject()->GetTime());
    weapon.setAnim(23);
    EXPECT_EQ(0, weapon.getAnimObject()->GetTime());
}

TEST_F(ButtonTest, aSwipeIsReportedOnceAndTakesItsTouchAway)
{
    SwipeButton radio(Bank.get(), kSwipeFrame);
    EXPECT_EQ(duz::core::rect<float>(300, 200, 360, 240), radio.getTouchRegion());
    EXPECT_EQ(HudElement::HUD_HAND, radio.getFlags());
    radio.show();
    const struct
    {
        const char* step;
        int direction;
        bool touchAlive;
    } steps[] = {
        {"b0 330 220", 0, true},
        {"m0 341 220", 0, true},  // 11 px: not yet
        {"m0 330 231", 0, true},  // straight down, 11 px
        {"m0 330 250", 0, true},  // straight down, 30 px: no sideways swipe
        {"m0 318 220", 1, false}, // 12 px left: decided, the touch forgotten
        {"m0 300 220", 1, false}, // nothing more comes of it
        {"e0 300 220", 1, false},
        {"b0 330 220", 0, true},  // a new touch, undecided
        {"m0 345 221", 2, false}, // swipes right
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.step);
        TouchScript(s.step).playFrame(*Touch, 0);
        radio.update(16);
        EXPECT_EQ(s.direction, radio.getSwipeDirection());
        EXPECT_EQ(s.touchAlive, Touch->getTouchPoint(0) != nullptr);
    }
    EXPECT_TRUE(Log.Events.empty()) << "swipes raise no events";
    EXPECT_FALSE(radio.isUsed());

    // Hidden, it neither reads nor takes touches.
    radio.hide();
    TouchScript("e0 345 221 / b0 330 220 / m0 310 220").play(*Touch, [&](int) { radio.update(16); });
    radio.processTouch(0);
    EXPECT_EQ(2, radio.getSwipeDirection());
    EXPECT_NE(nullptr, Touch->getTouchPoint(0));
}

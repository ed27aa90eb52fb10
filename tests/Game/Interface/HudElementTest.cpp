// The HUD element base and the tint every kind of element paints with: the
// blink's half period, the idle translucency, used, greyed, the animated
// button's opaque blink, the stick's and the sliders' idle tint whatever
// their flag; the sprite bank's global colour cleared after every paint.
#include "HudTestSupport.h"

#include "Interface/AnalogStick.h"
#include "Interface/AnimatedButton.h"
#include "Interface/IHud.h"
#include "Interface/SlideControl.h"
#include "Interface/SwipeButton.h"
#include "Interface/ToggleButton.h"
#include "Interface/VirtualButton.h"
#include "Interface/Wheel.h"

#include <cstdio>
#include <functional>

using namespace hudtest;
using testsupport::HudBankBuilder;

namespace
{

// The ids SetUp gives the bank. The animation's only frame is the element frame, so an animated
// button paints the same picture as the plain kinds and the tint is what tells them apart.
enum
{
    kElementFrame = 40,
    kKnobFrame = 41,
    kOffFrame = 42,
    kElementAnim = 10
};

// The tint of the paints: "none", one ARGB word for all, or "mixed".
std::string paintTint(const std::vector<testsupport::FakeVideoDriver::StretchedImage>& paints)
{
    // Empty means that no paint has been seen yet. An untinted paint sets it to "none", which
    // keeps "painted plainly" apart from "not painted at all".
    std::string tint;
    for (const auto& p : paints)
    {
        // Eight hex digits and the terminator fit easily. "none" takes part in the comparison
        // below like any other word, so one tinted and one untinted paint give "mixed".
        char word[16] = "none";
        if (p.coloured)
        {
            // A paint carries one colour per corner. The word is built from corner 0 alone, so the
            // other three must match it first.
            for (int i = 1; i < 4; ++i)
                if (p.colors[i] != p.colors[0])
                    return "corners differ";
            std::snprintf(word, sizeof(word), "%08X", p.colors[0].toA8R8G8B8());
        }
        if (!tint.empty() && tint != word)
            return "mixed";
        tint = word;
    }
    // A row that expects "none" fails here if the element painted nothing, instead of passing by
    // accident.
    return tint.empty() ? "nothing painted" : tint;
}

// A stick and a slider whose idle flag a test can take away.
class BareStick : public AnalogStick
{
public:
    using AnalogStick::AnalogStick;
    // Clears this one bit and leaves the others. It lives in a derived class because it works on
    // m_flags directly.
    void dropIdleFlag() { m_flags &= ~HUD_TRANSLUCENT_IDLE; }
};
class BareSlider : public SlideControl
{
public:
    using SlideControl::SlideControl;
    void dropIdleFlag() { m_flags &= ~HUD_TRANSLUCENT_IDLE; }
};

class HudElementTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        HudBankBuilder hud;
        // The off frame has the same place and size as the element frame, and the knob's 10 x 10
        // at (15, 25) lies inside them.
        hud.frame(kElementFrame, 10, 20, 30, 40).frame(kKnobFrame, 15, 25, 10, 10).frame(kOffFrame, 10, 20, 30, 40);
        hud.anim(kElementAnim, {kElementFrame});
        loadBank(hud);
    }
};

// Expected tints as alpha, red, green, blue in hex, the order paintTint prints. 80 is an alpha of
// 128 out of 255, so idle is white at about half strength.
const char* const kIdle = "80FFFFFF";
const char* const kBlink = "BF33FFFF";
// The colour of kBlink with alpha FF in place of BF (191): the animated button blinks without
// turning translucent.
const char* const kOpaqueBlink = "FF33FFFF";
const char* const kGrey = "A0FFFFFF";

} // namespace

TEST_F(HudElementTest, anElementStartsHiddenAndKeepsBlinkingThroughHideShowAndReset)
{
    // Both flag checks compare the whole word: an element built with false carries the hand flag
    // alone, one built with true the idle flag alone.
    HudElement plain(Bank.get(), kElementFrame, false);
    EXPECT_EQ(HudElement::HUD_HAND, plain.getFlags());
    HudElement element(Bank.get(), kElementFrame, true);
    EXPECT_EQ(HudElement::HUD_TRANSLUCENT_IDLE, element.getFlags());
    EXPECT_FALSE(element.isVisible());
    EXPECT_EQ(duz::core::rect<float>(0, 0, 0, 0), element.getTouchRegion());
    EXPECT_EQ(0, element.getX());
    EXPECT_EQ(0, element.getDrawingLayer());
    element.SetElemRegion(1, 2, 3, 4);
    EXPECT_EQ(duz::core::rect<float>(1, 2, 3, 4), element.getTouchRegion());
    element.setHand(true);
    EXPECT_TRUE(element.getFlags() & HudElement::HUD_HAND);
    element.setHand(false);
    EXPECT_FALSE(element.getFlags() & HudElement::HUD_HAND);

    // Hidden: blinking needs evenIfHidden.
    element.blink(true, false);
    EXPECT_FALSE(element.isBlinking());
    element.blink(true, true);
    EXPECT_TRUE(element.isBlinking());

    // Used, the region memory and a phase of 300 are all set before hide(), so the checks after it
    // show which state hiding drops and which it keeps.
    element.show();
    element.setUsed(true);
    element.setWasInRegionLastFrame(true);
    element.updateBlinkTimer(300);
    element.hide();
    EXPECT_FALSE(element.isUsed());
    EXPECT_FALSE(element.wasInRegionLastFrame());
    EXPECT_TRUE(element.isBlinking());
    EXPECT_EQ(300, element.getBlinkTimer()) << "hiding keeps the phase";
    element.show();
    EXPECT_TRUE(element.isBlinking());
    element.setUsed(true);
    // Unlike hide(), reset() also puts the phase back to 0, yet the blink itself stays on.
    element.reset();
    EXPECT_FALSE(element.isUsed());
    EXPECT_TRUE(element.isBlinking());
    EXPECT_EQ(0, element.getBlinkTimer());
    // reset() has just left the timer at 0. Moving it to 40 first makes the 0 below the work of
    // blink(false, ...).
    element.updateBlinkTimer(40);
    element.blink(false, false);
    EXPECT_FALSE(element.isBlinking());
    EXPECT_EQ(0, element.getBlinkTimer());

    // The base ignores touches and updates.
    element.processTouch(0);
    element.processTouchRelease();
    element.update(16);
    EXPECT_FALSE(element.isUsed());
    // The base raises no event either, not just no change of its own state.
    EXPECT_TRUE(Log.Events.empty());

    // Shown after blinking while hidden, the blink shows in its tinted half.
    HudElement late(Bank.get(), kElementFrame, false);
    // The phase is set while the element is still hidden. 256 is the first value with bit 256 set,
    // so the first paint after show() already falls in the tinted half.
    late.blink(true, true);
    late.updateBlinkTimer(256);
    late.show();
    Driver->clearRecords();
    late.draw2d();
    EXPECT_EQ(kBlink, paintTint(paints()));
    // The element's own position adds nothing. The rectangle comes from the frame's placement: 10
    // + 30 = 40 and 20 + 40 = 60.
    EXPECT_EQ(duz::core::rect<duz::s32>(10, 20, 40, 60), paints()[0].dest) << "painted at (0, 0)";
    late.hide();
    Driver->clearRecords();
    late.draw2d();
    EXPECT_TRUE(paints().empty());
}

// Each row builds one element, puts it in the row's state, draws it once and compares the tint of
// its paints. The blink follows bit 256 of the phase: 255 is plain, 256 and 300 are tinted, 512 is
// plain again and 768 (512 + 256) tinted, a full period of 512 ms.
TEST_F(HudElementTest, everyKindOfElementTintsItsPaintByItsOwnRules)
{
    // The element drawn, set up with: translucent idle flag, used, blinking
    // with this many milliseconds in the phase (-1 not blinking), greyed.
    enum Kind
    {
        Base,
        Button,
        Toggle,
        ToggleOff,
        Animated,
        Swipe,
        Stick,
        BareStickKind,
        Slider,
        BareSliderKind,
        SteeringWheel
    };
    // Only Base and Button pass the translucent column to their constructor, and only Animated
    // reads greyed. For the other kinds these columns merely describe the row, so changing them
    // there changes nothing.
    const struct
    {
        const char* name;
        Kind kind;
        bool translucent;
        bool used;
        int blink;
        bool greyed;
        const char* tint;
    } cases[] = {
        {"idle, translucent", Base, true, false, -1, false, kIdle},
        {"idle, opaque", Base, false, false, -1, false, "none"},
        {"used", Base, true, true, -1, false, "none"},
        {"blinking, first 256 ms", Base, true, false, 255, false, kIdle},
        {"blinking, bit 256", Base, false, false, 256, false, kBlink},
        {"blinking, bit 256, used", Base, true, true, 300, false, kBlink},
        {"blinking, 512: plain again", Base, false, false, 512, false, "none"},
        {"blinking, 768", Base, true, false, 768, false, kBlink},
        {"button idle", Button, true, false, -1, false, kIdle},
        {"button used", Button, true, true, -1, false, "none"},
        {"toggle on, idle", Toggle, false, false, -1, false, "none"},
        {"toggle on, blinking", Toggle, false, false, 256, false, kBlink},
        {"toggle off, blinking", ToggleOff, false, false, 256, false, "none"},
        {"animated, idle: no translucency", Animated, true, false, -1, false, "none"},
        {"animated, opaque blink", Animated, true, false, 256, false, kOpaqueBlink},
        {"animated, blink's plain half", Animated, true, false, 100, false, "none"},
        {"animated, greyed", Animated, true, false, -1, true, kGrey},
        {"animated, greyed over blinking", Animated, true, true, 256, true, kGrey},
        {"swipe, blinking", Swipe, false, false, 256, false, "none"},
        {"stick idle", Stick, true, false, -1, false, kIdle},
        {"stick idle without the flag", BareStickKind, false, false, -1, false, kIdle},
        {"stick used", Stick, true, true, -1, false, "none"},
        {"stick used, blinking", Stick, true, true, 256, false, kBlink},
        {"slider idle without the flag", BareSliderKind, false, false, -1, false, kIdle},
        {"slider used", Slider, true, true, -1, false, "none"},
        {"slider blinking", Slider, true, false, 256, false, kBlink},
        {"wheel idle", SteeringWheel, true, false, -1, false, kIdle},
        {"wheel idle, blinking", SteeringWheel, true, false, 256, false, kBlink},
        {"wheel held, blinking: untinted", SteeringWheel, true, true, 256, false, "none"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new element for each row, owned here and destroyed at the end of the pass, so no blink
        // phase or used state carries over.
        std::unique_ptr<HudElement> e;
        switch (c.kind)
        {
        case Base:
            e.reset(new HudElement(Bank.get(), kElementFrame, c.translucent));
            break;
        case Button:
            e.reset(new VirtualButton(Bank.get(), kElementFrame, EvVButton::ButtonType::BT_MENU, c.translucent));
            break;
        case Toggle:
        case ToggleOff:
        {
            auto* t = new ToggleButton(Bank.get(), kElementFrame, kOffFrame);
            e.reset(t);
            // The release below needs its own show() ahead of it, as the common one runs only
            // after the switch, if the toggle is to be visible when it flips.
            t->show();
            if (c.kind == ToggleOff)
                t->processTouchRelease(); // flips, though not used
            break;
        }
        case Animated:
        {
            auto* a = new AnimatedButton(Bank.get(), kElementAnim, EvVButton::ButtonType::BT_SHOP);
            a->grayOut(c.greyed);
            e.reset(a);
            break;
        }
        case Swipe:
            e.reset(new SwipeButton(Bank.get(), kElementFrame));
            break;
        case Stick:
            e.reset(new AnalogStick(Bank.get(), kElementFrame, kKnobFrame));
            break;
        case BareStickKind:
        {
            // Held by its own type until the flag is gone, since HudElement has no dropIdleFlag();
            // then e takes ownership.
            auto* s = new BareStick(Bank.get(), kElementFrame, kKnobFrame);
            s->dropIdleFlag();
            e.reset(s);
            break;
        }
        case Slider:
            e.reset(new SlideControl(Bank.get(), kElementFrame, kKnobFrame, SlideControl::UP_DOWN));
            break;
        case BareSliderKind:
        {
            auto* s = new BareSlider(Bank.get(), kElementFrame, kKnobFrame, SlideControl::LEFT_RIGHT);
            s->dropIdleFlag();
            e.reset(s);
            break;
        }
        case SteeringWheel:
            e.reset(new Wheel(Bank.get(), kElementFrame));
            break;
        }
        // Must come before blink(true, false), which does nothing on a hidden element; the
        // blinking rows would then be painted plain.
        e->show();
        e->setUsed(c.used);
        // -1 leaves the blink off, while 0 or more starts it. The timer begins at 0, so one step
        // of c.blink puts the phase exactly there.
        if (c.blink >= 0)
        {
            e->blink(true, false);
            e->updateBlinkTimer(c.blink);
        }
        Driver->clearRecords();
        e->draw2d();
        // One operand is a std::string, so this compares the text and not the pointers.
        EXPECT_EQ(c.tint, paintTint(paints()));
        // The colour is shared by all sprites, so one left set would tint whatever is painted
        // next.
        EXPECT_EQ(nullptr, ASprite::s_global_color) << "cleared after the paint";
        // Sticks and sliders paint their frame and their knob. With two paints, a matching tint
        // above also proves that both got the same one, as paintTint would otherwise answer
        // "mixed".
        const bool withKnob =
            c.kind == Stick || c.kind == BareStickKind || c.kind == Slider || c.kind == BareSliderKind;
        EXPECT_EQ(withKnob ? 2u : 1u, paints().size());
    }
}

TEST(HudInterfaces, aSituationHudAnswersItsVisibilityAndIsNoWalkingHudByDefault)
{
    // Overrides show() and hide() alone, so the other answers checked here are the interface's
    // defaults.
    struct Hud : IHud
    {
        void show() override { visible = true; }
        void hide() override { visible = false; }
    } hud;
    EXPECT_FALSE(hud.isVisible());
    EXPECT_FALSE(hud.isWalkingHud());
    EXPECT_EQ(0u, hud.elementMask);
    EXPECT_EQ(nullptr, hud.owner);
    // The override sets only the inherited visible field, which is what isVisible() then reports.
    hud.show();
    EXPECT_TRUE(hud.isVisible());
}

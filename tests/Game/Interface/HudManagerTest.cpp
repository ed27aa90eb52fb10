// The HUD manager over a landscape HUD bank: the elements it builds and the
// order it registers them in, the four situations' HUDs and their masks,
// the touch routing of multi-touch frames with the camera's share, blinking,
// the steering and throttle layouts, and a bank that does not load.
#include "HudTestSupport.h"

#include "Core/AnimObject.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"
#include "World/Item.h"
#include "World/ObjectRecords.h"
#include "World/PlayerTest.h"
#include "World/Shop.h"
#include "World/Vehicle.h"

#include "Interface/Ammo.h"
#include "Interface/AnalogStick.h"
#include "Interface/AnimatedButton.h"
#include "Interface/Background.h"
#include "Interface/CHudManager.h"
#include "Interface/CameraManager.h"
#include "Interface/Cash.h"
#include "Interface/ContextHuds.h"
#include "Interface/Gauge.h"
#include "Interface/HitWarning.h"
#include "Interface/Map.h"
#include "Interface/Message.h"
#include "Interface/MiniMap.h"
#include "Interface/Radio.h"
#include "Interface/RetroEffect.h"
#include "Interface/Reward.h"
#include "Interface/SlideControl.h"
#include "Interface/ToggleButton.h"
#include "Interface/VirtualButton.h"
#include "Interface/WantedMeter.h"
#include "Interface/Wheel.h"

#include <memory>
#include <string>
#include <vector>

using namespace hudtest;
using testsupport::HudBankBuilder;
using testsupport::TouchScript;

namespace
{

// The camera manager's side of the routing: what it was handed, as
// "T<id>" and "R".
class RecordingOwner final : public ITouchable
{
public:
    // Used stays true from the first touch until the release, as a held control would report it.
    // The routing case with an idle owner relies on it starting false: no R may come then.
    void processTouch(long id) override
    {
        Calls.push_back("T" + std::to_string(id));
        Used = true;
    }
    void processTouchRelease() override
    {
        Calls.push_back("R");
        Used = false;
    }
    bool isUsed() const override { return Used; }

    // Hands back the calls so far and empties the list, so each check sees just what happened
    // since the last take(). Used is left alone, because a touch may still be held.
    std::string take()
    {
        std::string out;
        // The separator goes in front of each call but the first, so T1, T1, R reads "T1 T1 R"
        // with no stray space for the string comparisons.
        for (const std::string& c : Calls)
            out += (out.empty() ? "" : " ") + c;
        Calls.clear();
        return out;
    }

    std::vector<std::string> Calls;
    bool Used = false;
};

// Each test starts with a hidden walking HUD, a loaded bank and the recording owner in the
// camera's place. Tests play a script through route() and compare two strings: the button events
// it returns and Owner.take().
class HudManagerTest : public HudFixture
{
protected:
    // The order matters: the base fixture first, then the bank and the name of its picture, and
    // the manager last, since it loads the bank in its constructor.
    void SetUp() override
    {
        HudFixture::SetUp();
        HudBankBuilder hud;
        hud.landscape();
        put("huds.bsprite", hud.bank());
        Driver->addLoadableName("./huds.png");
        Hud.reset(new CHudManager());
        Hud->setTouchOwner(&Owner);
    }
    void TearDown() override
    {
        // The manager goes while the base fixture still stands, since its elements leave the
        // application's draw and update lists as they are destroyed.
        Hud.reset();
        HudFixture::TearDown();
    }

    //! Plays the script, the manager's update after each frame; then the
    //! button events raised, as "<type>:<phase>" joined by spaces.
    std::string route(const std::string& script)
    {
        // Events raised by earlier steps, such as a HUD shown or hidden, must not count towards
        // this script.
        Log.Events.clear();
        // In a script, b, m and e begin, move and end the finger whose id follows, at the x and y
        // given; a semicolon joins actions of one frame and a slash ends the frame. An empty frame
        // keeps the fingers where they are, which is how a button comes to be held.
        TouchScript(script).play(*Touch, [&](int) { Hud->update(16); });
        return buttonEvents();
    }
    std::string buttonEvents() const
    {
        // Indexed by the low two bits of an event's state: 0 pressed, 1 held, 2 released. The mask
        // in the loop keeps the index within the four entries.
        static const char* const phases[] = {"P", "H", "R", "C"};
        std::string out;
        // Other events in the log, such as the stick's, are passed over. An event of type 2 with
        // state 0 gives "2:P".
        for (const Raised& r : Log.Events)
            if (r.id == EVENT_VIRTUAL_BUTTON)
                out += (out.empty() ? "" : " ") + std::to_string(r.type) + ":" + phases[r.state & 3];
        return out;
    }
    bool shown(const HudElement* e) const { return e->isVisible(); }

    // Declared before Hud, so it is destroyed after it: the manager holds a plain pointer to this
    // owner.
    RecordingOwner Owner;
    std::unique_ptr<CHudManager> Hud;
};

} // namespace

TEST_F(HudManagerTest, buildsEveryElementAndRegistersThemInTheirOrder)
{
    // Everything after this needs a loaded bank, so a failed load stops the test here.
    ASSERT_NE(Hud->getSprite(), nullptr);
    EXPECT_EQ(Hud->getCurrentHud(), static_cast<IHud*>(Hud->getWalkingHud()));
    EXPECT_EQ(Hud->getSteeringMode(), CHudManager::STEERING_TILT);
    // This is the mode asked for, not the layout on the screen: under tilt steering the driving
    // HUD shows the tilt pedals while the mode still says PEDALS.
    EXPECT_EQ(Hud->getThrottleMode(), CHudManager::THROTTLE_PEDALS);
    EXPECT_FALSE(Hud->isVisible());

    // The order is behaviour, not just bookkeeping. Where two visible regions overlap, the element
    // earlier in this list raises its event first, as the enter-car and attack buttons do in the
    // routing test.
    const std::vector<HudElement*> touchOrder = {Hud->miniMap,
                                                 Hud->retroEffectElement,
                                                 Hud->sniperScope,
                                                 Hud->cameraBackground,
                                                 Hud->analogStick,
                                                 Hud->wheel,
                                                 Hud->exitCarButton,
                                                 Hud->shootButton,
                                                 Hud->accelerateButton,
                                                 Hud->brakeButton,
                                                 Hud->accelerateButtonTilt,
                                                 Hud->brakeButtonTilt,
                                                 Hud->throttleSlider,
                                                 Hud->steeringSlider,
                                                 Hud->exitCarButtonSlider,
                                                 Hud->shootButtonSlider,
                                                 Hud->exitCarButtonTilt,
                                                 Hud->shootButtonTilt,
                                                 Hud->enterCarButton,
                                                 Hud->enterShopButton,
                                                 Hud->attackButton,
                                                 Hud->weaponSwitchButton,
                                                 Hud->radioToggle,
                                                 Hud->radio,
                                                 Hud->weaponButton,
                                                 Hud->exitSightButton,
                                                 Hud->fireSightButton,
                                                 Hud->radioCBButton};
    EXPECT_EQ(Hud->getTouchElements(), touchOrder);

    // The HUD draw list is exactly the touch order, then the displays.
    std::vector<HudElement*> drawOrder = touchOrder;
    // 28 touch elements and 11 displays make 39 entries. A new element has to be put in the right
    // one of the two groups, or this comparison fails.
    drawOrder.insert(drawOrder.end(),
                     {Hud->healthBar, Hud->armorBar, Hud->carBar, Hud->ammo, Hud->cash, Hud->wantedMeter, Hud->spyGauge,
                      Hud->hitWarning, Hud->message, Hud->message2, Hud->reward});
    const std::vector<IDrawable*>& drawn = Application::GetInstance()->getHUDDrawList();
    // The sizes must agree before the loop, which indexes both lists with the same i.
    ASSERT_EQ(drawn.size(), drawOrder.size());
    for (std::size_t i = 0; i < drawn.size(); ++i)
    {
        // The lists hold interface pointers, which may differ in address from the element's own
        // pointer, so the cast is made before comparing.
        EXPECT_EQ(drawn[i], static_cast<IDrawable*>(drawOrder[i])) << i;
    }

    // Only 16 elements are expected here. The attack button and the wheel, for example, are not
    // among them: the manager feeds those from its own update.
    const std::vector<HudElement*> updateOrder = {Hud->miniMap,
                                                  Hud->healthBar,
                                                  Hud->armorBar,
                                                  Hud->carBar,
                                                  Hud->ammo,
                                                  Hud->cash,
                                                  Hud->wantedMeter,
                                                  Hud->spyGauge,
                                                  Hud->hitWarning,
                                                  Hud->exitSightButton,
                                                  Hud->fireSightButton,
                                                  Hud->cameraBackground,
                                                  Hud->radioCBButton,
                                                  Hud->message,
                                                  Hud->message2,
                                                  Hud->reward};
    const std::vector<IUpdatable*>& updated = Application::GetInstance()->getUpdateList();
    std::vector<IUpdatable*> ours;
    // Keeps the application's order while picking out the elements named above. An element
    // registered twice would be picked twice and break the size check; an updatable not named
    // above is passed over.
    for (IUpdatable* u : updated)
        for (HudElement* e : updateOrder)
            if (u == static_cast<IUpdatable*>(e))
                ours.push_back(u);
    ASSERT_EQ(ours.size(), updateOrder.size());
    for (std::size_t i = 0; i < ours.size(); ++i)
    {
        EXPECT_EQ(ours[i], static_cast<IUpdatable*>(updateOrder[i])) << i;
    }

    // Placed by their first modules: the bank paints at the screen positions.
    EXPECT_EQ(Hud->attackButton->getTouchRegion(), duz::core::rect<float>(400, 240, 470, 310));

    // Destroying the manager has to take every element out of both lists, or the application would
    // go on calling objects that no longer exist.
    Hud.reset();
    EXPECT_TRUE(Application::GetInstance()->getHUDDrawList().empty());
    EXPECT_TRUE(Application::GetInstance()->getUpdateList().empty());
}

TEST_F(HudManagerTest, aBankThatDoesNotLoadLeavesTheHudEmptyAndHidden)
{
    // Emptied first because reset(new ...) builds the new manager before it deletes the old one,
    // and two sets of elements would then be registered together.
    Hud.reset();
    put("huds.bsprite", "not a bank");
    // Only the constructor runs under the capture, so the line that names the bank can only come
    // from the load.
    testing::internal::CaptureStdout();
    Hud.reset(new CHudManager());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Hud->getSprite(), nullptr);
    EXPECT_NE(out.find("./huds.bsprite"), std::string::npos) << out;
    // Without a sprite show() leaves the HUD hidden, yet the elements exist: the attack button can
    // still be asked, and switching and updating must go through without a bank.
    Hud->show();
    EXPECT_FALSE(Hud->isVisible());
    EXPECT_FALSE(Hud->attackButton->isVisible());
    Hud->driving();
    Hud->update(16);
    // Clears what was recorded before, so that paints() tells only of the draw calls in the loop
    // below.
    Driver->clearRecords();
    for (IDrawable* d : Application::GetInstance()->getHUDDrawList())
        d->draw2d();
    EXPECT_TRUE(paints().empty());
}

TEST_F(HudManagerTest, anAnimationTheBankLacksIsRefusedWithALineAndThePopUpsGoWithoutIt)
{
    // The reward's and the message's opening animations left out: each is
    // named once as the bank loads, the reward's amount shows in the first
    // update and the message's line goes up at once, nothing of the
    // missing animations ever painted (a bank's empty animation once gave
    // the stick's frame for ever and no amount).
    Hud.reset();
    HudBankBuilder hud;
    hud.landscape();
    // An empty frame list takes the place of each animation that landscape() had put in.
    hud.anim(13, {}).anim(12, {});
    put("huds.bsprite", hud.bank());
    testing::internal::CaptureStdout();
    Hud.reset(new CHudManager());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("lacks animation 13"), std::string::npos) << out;
    EXPECT_NE(out.find("lacks animation 12"), std::string::npos) << out;
    // Animation 14 is still in the bank and serves as the counter-check: only what is missing may
    // be named.
    EXPECT_EQ(out.find("lacks animation 14"), std::string::npos) << out;

    Hud->reward->setMessage(500, 2000);
    Hud->reward->update(16);
    EXPECT_TRUE(Hud->reward->isAnimDone());
    EXPECT_TRUE(Hud->reward->getCash()->isVisible());
    // -1 means that no animation is set. The missing one must not be set on the object, or its
    // stale frame would be painted.
    EXPECT_EQ(-1, Hud->reward->getAnimObject()->GetAnim());
    // The pop-up was given 2000, and this step alone covers it, whether or not the 16 before it
    // counted.
    Hud->reward->update(2000);
    EXPECT_FALSE(Hud->reward->isActive());

    Hud->message->setMessage(7, 3000, 9);
    Hud->message->update(16);
    EXPECT_TRUE(Hud->message->isShown());
}

TEST_F(HudManagerTest, theFourHudsStartWithTheirMasksAndShowOnlyTheirBits)
{
    // The starting masks are pinned as whole numbers, so a bit added to or dropped from any HUD's
    // defaults shows up here. The masks live in the HUDs and change as the game runs; show() reads
    // the current one.
    EXPECT_EQ(Hud->getWalkingHud()->elementMask, 0x3000f1c1u);
    EXPECT_EQ(Hud->getDrivingHud()->elementMask, 0x19c0e198u);
    EXPECT_EQ(Hud->getSniperHud()->elementMask, 0x60007100u);
    EXPECT_EQ(Hud->getCameraHud()->elementMask, 0xa0005100u);
    EXPECT_TRUE(Hud->getWalkingHud()->isWalkingHud());
    EXPECT_FALSE(Hud->getDrivingHud()->isWalkingHud());

    // The wheel's bit means nothing to the walking HUD.
    Hud->getWalkingHud()->elementMask |= CHudManager::E_WHEEL;
    Hud->show();
    EXPECT_TRUE(Hud->isVisible());
    for (HudElement* e : {static_cast<HudElement*>(Hud->analogStick), static_cast<HudElement*>(Hud->attackButton),
                          static_cast<HudElement*>(Hud->miniMap), static_cast<HudElement*>(Hud->weaponButton),
                          static_cast<HudElement*>(Hud->weaponSwitchButton), static_cast<HudElement*>(Hud->ammo),
                          static_cast<HudElement*>(Hud->cash), static_cast<HudElement*>(Hud->wantedMeter),
                          static_cast<HudElement*>(Hud->healthBar), static_cast<HudElement*>(Hud->hitWarning)})
    {
        EXPECT_TRUE(shown(e));
    }
    for (HudElement* e : {static_cast<HudElement*>(Hud->wheel), static_cast<HudElement*>(Hud->enterCarButton),
                          static_cast<HudElement*>(Hud->enterShopButton), static_cast<HudElement*>(Hud->radio),
                          static_cast<HudElement*>(Hud->sniperScope), static_cast<HudElement*>(Hud->spyGauge)})
    {
        EXPECT_FALSE(shown(e));
    }

    // Driving: the tilt layout, the radio; the stick hides.
    Hud->driving();
    EXPECT_TRUE(Hud->isVisible());
    // The stick's mode follows the switch although the stick itself is hidden under tilt steering.
    EXPECT_EQ(Hud->analogStick->getMode(), AnalogStick::LEFT_RIGHT);
    EXPECT_TRUE(Hud->armorBar->isDrivingHudCurrent());
    EXPECT_FALSE(shown(Hud->analogStick));
    EXPECT_FALSE(shown(Hud->attackButton));
    EXPECT_TRUE(shown(Hud->accelerateButtonTilt));
    EXPECT_TRUE(shown(Hud->brakeButtonTilt));
    EXPECT_TRUE(shown(Hud->exitCarButtonTilt));
    EXPECT_TRUE(shown(Hud->shootButtonTilt));
    // The tilt pedals and the plain ones are separate elements, and only one set may be up at a
    // time.
    EXPECT_FALSE(shown(Hud->accelerateButton));
    EXPECT_TRUE(shown(Hud->radioToggle));
    EXPECT_TRUE(shown(Hud->radio));
    EXPECT_TRUE(shown(Hud->carBar));
    EXPECT_TRUE(Hud->isTiltSteeringOn());

    // Hiding the driving HUD switches tilt steering off; showing it, on.
    Hud->hide();
    // Tilt steering follows the driving HUD's visibility, so a hidden HUD does not leave the car
    // steered by tilting.
    EXPECT_FALSE(Hud->isTiltSteeringOn());
    EXPECT_FALSE(shown(Hud->radio));
    Hud->show();
    EXPECT_TRUE(Hud->isTiltSteeringOn());

    // No player: the sniper HUD. Its hide rests the stick.
    Hud->sniping();
    EXPECT_EQ(Hud->getCurrentHud(), static_cast<IHud*>(Hud->getSniperHud()));
    EXPECT_FALSE(Hud->armorBar->isDrivingHudCurrent());
    EXPECT_TRUE(shown(Hud->sniperScope));
    EXPECT_TRUE(shown(Hud->exitSightButton));
    EXPECT_TRUE(shown(Hud->fireSightButton));
    EXPECT_FALSE(shown(Hud->miniMap));
    // Leaving the driving HUD for another one hides it, and that switches tilt steering off as
    // well.
    EXPECT_FALSE(Hud->isTiltSteeringOn());
    EXPECT_EQ(Hud->analogStick->getMode(), AnalogStick::LEFT_RIGHT) << "sniping leaves the stick's mode";

    Hud->walking();
    EXPECT_FALSE(shown(Hud->sniperScope));
    EXPECT_TRUE(shown(Hud->analogStick));
    EXPECT_EQ(Hud->analogStick->getMode(), AnalogStick::FREE);

    // A hidden HUD switched stays hidden.
    Hud->hide();
    // The current HUD changes, but nothing appears until the next show(): visibility belongs to
    // the manager and outlives the switch.
    Hud->driving();
    EXPECT_FALSE(Hud->isVisible());
    EXPECT_FALSE(shown(Hud->radio));
}

TEST_F(HudManagerTest, hidingTheHudWhileTheStickIsPushedReleasesTheStick)
{
    Hud->walking();
    Hud->show();
    Log.Events.clear();
    // The finger lands on the stick at (70, 250) and moves 50 pixels along y to (70, 200), which
    // makes the stick raise a move event. The finger is left down on purpose.
    TouchScript("b0 70 250 / m0 70 200").play(*Touch, [&](int) { Hud->update(16); });
    ASSERT_TRUE(Hud->analogStick->isUsed());
    ASSERT_FALSE(Log.Events.empty());
    ASSERT_EQ(EVENT_STICK_MOVE, Log.Events.back().id);
    // The finger is still down; the release it will make never reaches the
    // hidden stick, so the stick lets go as the HUD hides.
    Hud->hide();
    ASSERT_FALSE(Log.Events.empty());
    EXPECT_EQ(EVENT_STICK_RELEASED, Log.Events.back().id);
    EXPECT_FALSE(Hud->analogStick->isUsed());
    // Counted after the hide has raised its release, so any event from the finger's later end
    // would make the number grow.
    const std::size_t raised = Log.Events.size();
    TouchScript("e0 70 200").play(*Touch, [&](int) { Hud->update(16); });
    EXPECT_EQ(raised, Log.Events.size()) << "no second release";
}

TEST_F(HudManagerTest, walkingHudOperationsKeepTheirBitsForTheNextShow)
{
    // Near a car while hidden: shown at the next show.
    Hud->nearCar();
    EXPECT_FALSE(shown(Hud->enterCarButton));
    Hud->show();
    EXPECT_TRUE(shown(Hud->enterCarButton));
    Hud->notNearCar();
    EXPECT_FALSE(shown(Hud->enterCarButton));
    // Hiding and showing again proves that notNearCar() cleared the bit, not just the button:
    // show() builds the screen from the mask.
    Hud->hide();
    Hud->show();
    EXPECT_FALSE(shown(Hud->enterCarButton));

    Hud->nearShop();
    EXPECT_TRUE(Hud->isNearShop());
    EXPECT_TRUE(shown(Hud->enterShopButton));
    Hud->notNearShop();
    EXPECT_FALSE(Hud->isNearShop());

    // Cash waits for the next show.
    Hud->showCash(false);
    EXPECT_TRUE(shown(Hud->cash));
    Hud->hide();
    Hud->show();
    EXPECT_FALSE(shown(Hud->cash));
    Hud->showCash(true);
    EXPECT_FALSE(shown(Hud->cash));
    Hud->hide();
    Hud->show();
    EXPECT_TRUE(shown(Hud->cash));

    // Only forwarded while walking.
    Hud->driving();
    // While driving the call is dropped, not kept for later: the walking HUD's mask stays without
    // the shop bit, so the button does not turn up on returning to walking.
    Hud->nearShop();
    EXPECT_FALSE(shown(Hud->enterShopButton));
    EXPECT_FALSE(Hud->isNearShop());
    EXPECT_EQ(Hud->getWalkingHud()->elementMask & CHudManager::E_ENTER_SHOP, 0u);

    // The weapon selector off while driving hides both HUDs' selectors.
    Hud->toggleWeaponSelector(false);
    EXPECT_FALSE(shown(Hud->weaponButton));
    EXPECT_FALSE(shown(Hud->weaponSwitchButton));
    EXPECT_FALSE(shown(Hud->ammo));
    Hud->walking();
    EXPECT_FALSE(shown(Hud->weaponButton));
    EXPECT_FALSE(shown(Hud->ammo));
    Hud->toggleWeaponSelector(true);
    EXPECT_TRUE(shown(Hud->weaponButton));
    EXPECT_TRUE(shown(Hud->ammo));
    // Switched on again from the walking HUD, the selector must also return to the driving mask,
    // or it would be missing in the next car.
    EXPECT_NE(Hud->getDrivingHud()->elementMask & CHudManager::E_WEAPON, 0u);

    // The spy gauge shows at once, even with the HUD hidden.
    Hud->hide();
    // Goes round the visibility of the HUD: the gauge appears though the HUD has just been hidden,
    // and its bit is also set in the driving mask, which is not the current HUD.
    Hud->showSpyGauge(true);
    EXPECT_TRUE(shown(Hud->spyGauge));
    EXPECT_NE(Hud->getDrivingHud()->elementMask & CHudManager::E_SPY_GAUGE, 0u);
    Hud->showSpyGauge(false);
    EXPECT_FALSE(shown(Hud->spyGauge));

    // The HUD is still hidden here, so the overlay too is switched without regard to the HUD's
    // visibility.
    Hud->retroEffect(true);
    EXPECT_TRUE(shown(Hud->retroEffectElement));
    Hud->retroEffect(false);
    EXPECT_FALSE(shown(Hud->retroEffectElement));

    Hud->toggleRadioCB(true);
    EXPECT_EQ(Hud->radioCBButton->getFrame(), 42) << "the element's frame keeps the first animation";
    // Only the animation object changes, 43 for on and 42 for off. Code that wants the button's
    // state must ask that object, not getFrame().
    EXPECT_EQ(Hud->radioCBButton->getAnimObject()->GetAnim(), 43);
    Hud->toggleRadioCB(false);
    EXPECT_EQ(Hud->radioCBButton->getAnimObject()->GetAnim(), 42);

    Hud->init();
    EXPECT_EQ(Hud->getCurrentHud(), static_cast<IHud*>(Hud->getWalkingHud()));
    // init() also lets go of the owner given in SetUp, so an owner has to be set again after it.
    EXPECT_EQ(Hud->getTouchOwner(), nullptr);
}

TEST_F(HudManagerTest, touchesReachTheElementsBegunInTheirRegionsAndTheRestTheOwner)
{
    Hud->show();
    // attack (400,240)-(470,310); enter car (400,180)-(470,220), hidden
    // until near a car; free screen at (240, 150).
    const struct
    {
        const char* name;
        bool nearCar;
        const char* script;
        const char* events;
        const char* owner;
    } cases[] = {
        {"a button finger and a free finger", false, "b0 430 280; b1 240 150 / / e0 430 280 / / e1 240 150 /",
         "0:P 0:H 0:R", "T1 T1 T1 T1 R"},
        {"a touch on a hidden button goes to the owner", false, "b0 430 230 / e0 430 230 /", "", "T0 R"},
        {"overlapping regions both get the touch; the free one the owner", true,
         "b0 430 245; b1 240 150 / e0 430 245; e1 240 150 /", "2:P 0:P 2:R 0:R", "T1 R"},
        {"the lowest unclaimed id goes to the owner", false, "b2 240 150; b1 100 20 / e2 240 150; e1 100 20 /", "",
         "T1 R"},
        {"no touch, owner idle: nothing", false, "/ /", "", ""},
    };
    // The enter-car button's region reaches 10 pixels into the attack
    // button's.
    Hud->enterCarButton->SetElemRegion(400, 220, 470, 250);
    for (const auto& c : cases)
    {
        if (c.nearCar)
        {
            // With the button visible both elements claim finger 0. The events come as 2:P then
            // 0:P, because the enter-car button stands before the attack button in the touch
            // order. Claimed by two, the finger is still withheld from the owner.
            Hud->nearCar();
        }
        else
        {
            // The cases share one manager, so the button shown for the overlap case has to be
            // hidden again for those after it.
            Hud->notNearCar();
        }
        // Throws away whatever an earlier case left, so that the check below sees this case's
        // calls alone.
        Owner.take();
        EXPECT_EQ(route(c.script), c.events) << c.name;
        EXPECT_EQ(Owner.take(), c.owner) << c.name;
    }
}

TEST_F(HudManagerTest, lockedNothingIsRoutedBlinksStandAndTheRadioFollowsTheToggle)
{
    Hud->show();
    Hud->blink(3);
    EXPECT_TRUE(Hud->attackButton->isBlinking());
    Hud->update(100);
    // The manager's update drives the blinking: a step of 100 brings the timer from 0 to 100.
    EXPECT_EQ(Hud->attackButton->getBlinkTimer(), 100);

    Hud->lock();
    EXPECT_TRUE(Hud->isLocked());
    // Two frames run here, each with update(16). The timer still reading 100 below, and not 132,
    // shows that a locked manager does not advance the blinks.
    EXPECT_EQ(route("b0 430 280; b1 240 150 / e0 430 280; e1 240 150 /"), "");
    EXPECT_EQ(Owner.take(), "");
    EXPECT_EQ(Hud->attackButton->getBlinkTimer(), 100);
    Hud->radioToggle->show();
    // The toggle is touched directly because a locked manager passes no touches on. It changes on
    // the release, not on the press.
    Hud->radioToggle->processTouch(0);
    Hud->radioToggle->processTouchRelease(); // flips off
    ASSERT_FALSE(Hud->radioToggle->isOn());
    // One update carries the toggle's state over to the radio, and this part of update() has to
    // run even while locked.
    Hud->update(16);
    EXPECT_TRUE(Hud->radio->isOff());

    // Unlocked: a touch stops that element's blink, not the others'.
    Hud->unlock();
    Hud->blink(6);
    EXPECT_TRUE(Hud->weaponButton->isBlinking());
    // Two frames, so a press and a release with no hold between them. The press on the attack
    // button ends the blink of group 3; group 6 goes on.
    EXPECT_EQ(route("b0 430 280 / e0 430 280 /"), "0:P 0:R");
    EXPECT_FALSE(Hud->attackButton->isBlinking());
    EXPECT_TRUE(Hud->weaponButton->isBlinking());
}

TEST_F(HudManagerTest, blinkGroupsStartOnTheirControlsAndTheHiddenOnlyFor4And5)
{
    // evenHidden marks the groups that may blink before their button is visible. The first pass
    // expects just those to blink, the second expects all of them.
    const struct
    {
        int group;
        std::vector<HudElement*> elements;
        bool evenHidden;
    } groups[] = {
        {0, {Hud->analogStick}, false},
        {1, {Hud->steeringSlider, Hud->wheel}, false},
        {2,
         {Hud->throttleSlider, Hud->accelerateButton, Hud->accelerateButtonTilt, Hud->brakeButton,
          Hud->brakeButtonTilt},
         false},
        {3, {Hud->attackButton}, false},
        {4, {Hud->enterCarButton}, true},
        {5, {Hud->enterShopButton}, true},
        {6, {Hud->weaponButton, Hud->weaponSwitchButton}, false},
    };
    // Everything hidden: only the groups that start hidden blink.
    for (const auto& g : groups)
    {
        Hud->blink(g.group);
        for (HudElement* e : g.elements)
        {
            EXPECT_EQ(e->isBlinking(), g.evenHidden) << g.group;
        }
    }
    // Numbers outside 0 to 6 have to be accepted and do nothing.
    Hud->blink(7);
    Hud->blink(-1);
    // Visible: every group blinks.
    for (const auto& g : groups)
        for (HudElement* e : g.elements)
        {
            e->show();
        }
    for (const auto& g : groups)
    {
        Hud->blink(g.group);
        for (HudElement* e : g.elements)
        {
            EXPECT_TRUE(e->isBlinking()) << g.group;
        }
    }
    // The minimap belongs to no group, so none of the calls above may have started it.
    EXPECT_FALSE(Hud->miniMap->isBlinking());
}

TEST_F(HudManagerTest, steeringAndThrottleMovePedalsBetweenLayouts)
{
    typedef CHudManager M;
    // A layout is more than the pedals: the exit and shoot buttons move with them. The three sets
    // are compared as wholes, so a switch that leaves one button behind fails.
    const unsigned pedals = M::E_EXIT_CAR | M::E_SHOOT | M::E_PEDALS;
    const unsigned tiltPedals = M::E_EXIT_SHOOT_TILT | M::E_PEDALS_TILT;
    const unsigned slider = M::E_EXIT_CAR_SLIDER | M::E_SHOOT_SLIDER | M::E_THROTTLE_SLIDER;
    const unsigned layouts = pedals | tiltPedals | slider;
    const unsigned steerings = M::E_STICK | M::E_WHEEL | M::E_STEERING_SLIDER | M::E_TILT;
    // One row is one call on a prepared mask. Tilt steering turns the plain pedals into the tilt
    // pedals and other steerings turn them back, while the slider throttle is kept whatever the
    // steering. A throttle of pedals, in either form, gives the set that suits the current
    // steering.
    const struct
    {
        const char* name;
        unsigned throttleBefore;
        int steering; // 0: setThrottleMode(throttle) instead
        unsigned throttle;
        unsigned layout; // the throttle layout after
        unsigned steer;  // the steering bits after
    } cases[] = {
        {"tilt over the pedals: the tilt pedals", pedals, M::STEERING_TILT, 0, tiltPedals, M::E_TILT},
        {"the wheel after tilt: back to the pedals", tiltPedals, M::STEERING_WHEEL, 0, pedals, M::E_WHEEL},
        {"the stick", tiltPedals, 7, 0, pedals, M::E_STICK},
        {"the steering slider over the pedals", pedals, M::STEERING_SLIDER, 0, pedals, M::E_STEERING_SLIDER},
        {"the slider throttle stays under tilt", slider, M::STEERING_TILT, 0, slider, M::E_TILT},
        {"the slider throttle stays under the wheel", slider, M::STEERING_WHEEL, 0, slider, M::E_WHEEL},
        {"0x400008 without tilt: the pedals", slider, 0, M::THROTTLE_PEDALS_TILT, pedals, M::E_WHEEL},
        {"0x30004 with tilt: the tilt pedals", slider, -1, M::THROTTLE_PEDALS, tiltPedals, M::E_TILT},
        {"the slider throttle", pedals, 0, M::THROTTLE_SLIDER, slider, M::E_WHEEL},
        {"an unknown throttle changes nothing", pedals, 0, 0x1234, pedals, M::E_WHEEL},
    };
    for (const auto& c : cases)
    {
        // A reference into the driving HUD, so the change made by the setter can be read here
        // without fetching the mask again.
        unsigned& mask = Hud->getDrivingHud()->elementMask;
        // Clears all three layouts before putting in the starting one; otherwise bits left by the
        // row before would make two layouts overlap.
        mask = (mask & ~layouts) | c.throttleBefore;
        // -1 and 0 are markers, not steering modes: the row tests the throttle setter, with the
        // mask prepared for tilt or for the wheel. Any other value goes to the steering setter,
        // and so a new row for it must not use these two.
        if (c.steering == -1)
        {
            mask = (mask & ~steerings) | M::E_TILT;
            Hud->setThrottleMode(static_cast<M::ThrottleMode>(c.throttle));
        }
        else if (c.steering == 0)
        {
            mask = (mask & ~steerings) | M::E_WHEEL;
            Hud->setThrottleMode(static_cast<M::ThrottleMode>(c.throttle));
            // The mode keeps what was asked for even when the layout differs or does not change:
            // 0x1234 is returned as given, while the mask stays with the pedals.
            EXPECT_EQ(static_cast<unsigned>(Hud->getThrottleMode()), c.throttle) << c.name;
        }
        else
        {
            Hud->setSteeringMode(c.steering);
            // The number is kept as given, 7 included, which ends up with the stick.
            EXPECT_EQ(Hud->getSteeringMode(), c.steering) << c.name;
        }
        // Equality over all layout bits demands the expected set and nothing from the other two.
        EXPECT_EQ(mask & layouts, c.layout) << c.name;
        EXPECT_EQ(mask & steerings, c.steer) << c.name;
    }

    // While the driving HUD shows, the change shows at once: frames 175,
    // 176, 174 and 173 in the tilt layout.
    Hud->setThrottleMode(M::THROTTLE_PEDALS);
    Hud->setSteeringMode(M::STEERING_WHEEL);
    Hud->driving();
    Hud->show();
    EXPECT_TRUE(shown(Hud->wheel));
    EXPECT_TRUE(shown(Hud->accelerateButton));
    // With the driving HUD visible, setting the mode must also hide the wheel and the plain pedals
    // and show the tilt set, without a hide() and show() from the caller.
    Hud->setSteeringMode(M::STEERING_TILT);
    EXPECT_FALSE(shown(Hud->wheel));
    EXPECT_FALSE(shown(Hud->accelerateButton));
    EXPECT_FALSE(shown(Hud->exitCarButton));
    for (VirtualButton* b :
         {Hud->accelerateButtonTilt, Hud->brakeButtonTilt, Hud->exitCarButtonTilt, Hud->shootButtonTilt})
    {
        EXPECT_TRUE(shown(b)) << b->getFrame();
    }
    EXPECT_EQ(Hud->accelerateButtonTilt->getFrame(), 175);
    EXPECT_EQ(Hud->brakeButtonTilt->getFrame(), 176);
    EXPECT_EQ(Hud->exitCarButtonTilt->getFrame(), 174);
    EXPECT_EQ(Hud->shootButtonTilt->getFrame(), 173);
}

TEST_F(HudManagerTest, theDrivingHudKeepsItsRadioControlsWithNoMenuOpen)
{
    Hud->driving();
    Hud->show();
    // Writing the mask does not touch the elements, so the hide and show below are needed before
    // the radio disappears.
    Hud->getDrivingHud()->elementMask &= ~unsigned(CHudManager::E_RADIO | CHudManager::E_RADIO_COMPANION);
    Hud->hide();
    Hud->show();
    EXPECT_FALSE(shown(Hud->radio));
    // update() puts the bits back and shows the controls in the same step, so code that clears
    // these bits by hand loses them again at the next update.
    Hud->update(16);
    EXPECT_NE(Hud->getDrivingHud()->elementMask & CHudManager::E_RADIO_COMPANION, 0u);
    EXPECT_TRUE(shown(Hud->radio)) << "no menu open: the radio controls come back at once";
    EXPECT_TRUE(shown(Hud->radioToggle));
}

TEST_F(HudManagerTest, theSightButtonsTakeEachTouchOnce)
{
    Hud->show();
    Hud->sniping();
    ASSERT_TRUE(shown(Hud->fireSightButton));
    // One press of the fire button, with the application's update list
    // running after the manager as in a frame: one PRESSED, then HELD.
    Log.Events.clear();
    // Three frames: down, held, up. The fire button is in the manager's touch order and in the
    // application's update list as well, so handling the touch in both places would give extra
    // events instead of one for each frame.
    TouchScript("b0 430 280 / / e0 430 280 /")
        .play(*Touch,
              [&](int)
              {
                  Hud->update(16);
                  for (IUpdatable* u : Application::GetInstance()->getUpdateList())
                      u->update(16);
              });
    EXPECT_EQ(buttonEvents(), "0:P 0:H 0:R");
    // The fire button answers at (430, 280), where the attack button is in the walking HUD; that
    // one is hidden while sniping and raises nothing.
    EXPECT_EQ(Owner.take(), "") << "the fire button claimed the touch";
}

namespace
{

// The arsenal of the weapon tests: fists, a pistol, a rifle and the photo
// camera, each unlocked, owned by the weapon manager the HUD reaches.
class HudWeaponTest : public HudManagerTest
{
protected:
    void SetUp() override
    {
        HudManagerTest::SetUp();
        // Both singletons are dropped before and after each test, so that no wanted level or
        // script state passes from one test to the next.
        WantedLevelManager::tearDown();
        ScriptManager::tearDown();
        Weapons = new WeaponManager();
        Weapons->init();
        // The HUD finds its weapons through this instance, so it must be set before a test
        // switches weapons.
        WeaponManager::setInstance(Weapons);
        // A weapon's type is also its place in the list, so the list has gaps: 0, 1, 8 and 9 are
        // filled and the rest are not.
        for (int type : {int(Weapon::FISTS), 1, 8, int(Weapon::CAMERA)})
        {
            auto* w = new Weapon();
            Structs::Weapon record;
            record.weaponType = type;
            record.ammoType = -1;
            w->Load(record);
            w->unlock();
            ASSERT_TRUE(Weapons->addWeapon(w)) << type;
        }
    }
    void TearDown() override
    {
        // Deletes a player that the test left behind; after a test that has deleted its own, the
        // pointer is null and this does nothing. The player goes while the weapon manager is still
        // in place.
        delete Player;
        Player = nullptr;
        // The instance is cleared before the manager is deleted, so nothing torn down later can
        // reach it through the singleton.
        WeaponManager::setInstance(nullptr);
        delete Weapons;
        WantedLevelManager::tearDown();
        ScriptManager::tearDown();
        HudManagerTest::TearDown();
    }
    int icon() const { return Hud->weaponButton->getAnimObject()->GetAnim(); }

    WeaponManager* Weapons = nullptr;
    PlayerTest* Player = nullptr;
};

} // namespace

TEST_F(HudWeaponTest, switchingWeaponsSetsTheIconAndTheAmmunitionAndLimitsGreyTheButtons)
{
    // Icons: fists 15, pistol 16, rifle 20, camera 24.
    Hud->switchWeapon(8);
    EXPECT_EQ(Weapons->getCurrentIndex(0), 8);
    EXPECT_EQ(icon(), 20);
    EXPECT_EQ(Hud->ammo->getWeapon(), Weapons->getWeaponInList(8, 0));

    // With no argument the next filled place is taken: from 8 to 9, then past the end back to 0.
    // The empty places are skipped.
    Hud->switchWeapon(); // on to the camera
    EXPECT_EQ(Weapons->getCurrentIndex(0), 9);
    EXPECT_EQ(icon(), 24);
    EXPECT_EQ(Hud->ammo->getWeapon(), Weapons->getWeaponInList(9, 0));
    Hud->switchWeapon(); // round to the fists
    EXPECT_EQ(icon(), 15);

    // Takes the weapon into the hand as well as limiting to it, and remembers index 0, the fists,
    // for the -1 below. Both buttons are greyed because there is nothing to switch to.
    Hud->limitToWeapon(1);
    EXPECT_EQ(Weapons->getCurrentIndex(0), 1);
    EXPECT_EQ(icon(), 16);
    EXPECT_TRUE(Hud->weaponButton->isGrayed());
    EXPECT_TRUE(Hud->weaponSwitchButton->isGrayed());
    EXPECT_EQ(Hud->ammo->getWeapon(), Weapons->getWeaponInList(1, 0));

    Hud->limitToWeapon(-1); // back to the fists held before
    EXPECT_EQ(Weapons->getCurrentIndex(0), 0);
    EXPECT_EQ(icon(), 15);
    EXPECT_FALSE(Hud->weaponButton->isGrayed());
    EXPECT_FALSE(Hud->weaponSwitchButton->isGrayed());
}

TEST_F(HudWeaponTest, snipingWithThePhotoCameraPicksTheCameraHud)
{
    // The camera HUD can only be chosen when there is a player, so one is made before sniping().
    Player = new PlayerTest();
    Hud->show();
    Weapons->setCurrentIndex(9, 0);
    Hud->sniping();
    EXPECT_EQ(Hud->getCurrentHud(), static_cast<IHud*>(Hud->getCameraHud()));
    EXPECT_TRUE(Hud->cameraBackground->isVisible());
    EXPECT_TRUE(Hud->fireSightButton->isVisible());
    EXPECT_FALSE(Hud->sniperScope->isVisible());
    EXPECT_FALSE(Hud->ammo->isVisible()) << "the camera HUD's mask has no ammunition";

    // Back to walking first, so that sniping() chooses again by the weapon now held: 8 gives the
    // scope, 9 gave the camera.
    Hud->walking();
    Weapons->setCurrentIndex(8, 0);
    Hud->sniping();
    EXPECT_EQ(Hud->getCurrentHud(), static_cast<IHud*>(Hud->getSniperHud()));
    EXPECT_TRUE(Hud->sniperScope->isVisible());
    EXPECT_FALSE(Hud->cameraBackground->isVisible());
}

TEST_F(HudManagerTest, theCameraManagerBecomesTheTouchOwnerWhileItLives)
{
    // An instance left from before would not be built again, and it is the building that makes the
    // camera manager the touch owner.
    CameraManager::clean();
    // Drops the fixture's recording owner, so that the owner found below can only have been set by
    // the camera manager.
    Hud->setTouchOwner(nullptr);
    CHudManager::setInstance(Hud.get());
    CameraManager* cameras = CameraManager::getInstance();
    EXPECT_EQ(Hud->getTouchOwner(), static_cast<ITouchable*>(cameras));
    CameraManager::clean();
    // Cleaning up has to take the owner back, or the HUD would route the next free touch to a
    // deleted object.
    EXPECT_EQ(Hud->getTouchOwner(), nullptr);
    // The instance is only lent: Hud still owns the manager and deletes it in TearDown, so the
    // singleton has to let go first.
    CHudManager::setInstance(nullptr);
}

TEST_F(HudWeaponTest, theJailHidesTheCashAndShowsTheRetroOverlayTheCityTheReverse)
{
    CHudManager::setInstance(Hud.get());
    Player = new PlayerTest();
    // Starts with the rifle in hand, so that icon 15 below proves a real change to the first
    // weapon.
    Weapons->setCurrentIndex(8, 0);
    Hud->show();
    Player->switchContext(PlayerTest::CONTEXT_JAIL, false);
    EXPECT_EQ(0u, Hud->getWalkingHud()->elementMask & CHudManager::E_CASH);
    EXPECT_TRUE(Hud->retroEffectElement->isVisible());
    EXPECT_EQ(15, icon()) << "the first weapon of the list in hand";
    EXPECT_TRUE(Hud->cash->isVisible()) << "the cash bit waits for the next show";

    Player->switchContext(PlayerTest::CONTEXT_CITY, false);
    EXPECT_NE(0u, Hud->getWalkingHud()->elementMask & CHudManager::E_CASH);
    EXPECT_FALSE(Hud->retroEffectElement->isVisible());
    // Deleted here and not in TearDown, so the player goes while the HUD is still reachable
    // through its instance.
    delete Player;
    Player = nullptr;
    Map::resetInstance();
    CHudManager::setInstance(nullptr);
}

namespace
{

// A shop with a minimap icon of its own.
class IconShop : public Shop
{
public:
    // The icon and the place are set directly, without loading a record. It is the unlocking that
    // puts the shop on the minimap, not the making of it.
    IconShop()
    {
        m_icon = 31;
        SetPosition(duz::core::vector3df(20000, 0, 0));
    }
};

//! A locked weapon of type in the manager's list.
void addLockedWeapon(WeaponManager& weapons, int type)
{
    auto* w = new Weapon();
    Structs::Weapon record;
    record.weaponType = type;
    record.ammoType = -1;
    w->Load(record);
    weapons.addWeapon(w);
}

} // namespace

TEST_F(HudWeaponTest, thePlayersSwitchAndAPickedUpWeaponGoThroughTheHudsSelector)
{
    CHudManager::setInstance(Hud.get());
    Player = new PlayerTest();
    // The flag gives the direction: false goes on from 0 to 1, true goes back from 1 to 0.
    Player->switchWeapon(false);
    EXPECT_EQ(1, Weapons->getCurrentIndex(0));
    EXPECT_EQ(16, icon());
    Player->switchWeapon(true);
    EXPECT_EQ(0, Weapons->getCurrentIndex(0));
    EXPECT_EQ(15, icon());

    // A picked-up weapon above the one held comes into the hand; one below
    // it does not, nor any while the player is limited to one.
    addLockedWeapon(*Weapons, 3);
    addLockedWeapon(*Weapons, 5);
    addLockedWeapon(*Weapons, 7);
    Item pickup;
    pickup.addWeapon(3);
    EXPECT_FALSE(Weapons->getWeaponInList(3, 0)->isLocked());
    // 3 is above the 0 held, so the pickup is both unlocked and taken into the hand.
    EXPECT_EQ(3, Weapons->getCurrentIndex(0));
    EXPECT_EQ(18, icon());
    Weapons->setCurrentIndex(8, 0);
    pickup.addWeapon(5);
    EXPECT_FALSE(Weapons->getWeaponInList(5, 0)->isLocked());
    // 5 is below the 8 held: unlocked, but the hand keeps the rifle.
    EXPECT_EQ(8, Weapons->getCurrentIndex(0));
    Weapons->limitToWeapon(1, 0);
    Weapons->setCurrentIndex(1, 0);
    pickup.addWeapon(7);
    EXPECT_FALSE(Weapons->getWeaponInList(7, 0)->isLocked());
    // 7 is above the 1 held and would come into the hand, but the limit prevents it. The unlocking
    // happens all the same.
    EXPECT_EQ(1, Weapons->getCurrentIndex(0));
    Weapons->limitToWeapon(-1, 0);

    delete Player;
    Player = nullptr;
    CHudManager::setInstance(nullptr);
}

TEST_F(HudManagerTest, shopsAreTrackedOnTheMinimapWhileUnlockedAndCarsResetTheControls)
{
    CHudManager::setInstance(Hud.get());
    {
        IconShop shop;
        shop.unlock();
        ASSERT_EQ(1u, Hud->miniMap->getTrackedObjects().size());
        EXPECT_EQ(&shop, Hud->miniMap->getTrackedObjects()[0].object);
        shop.lock();
        EXPECT_TRUE(Hud->miniMap->getTrackedObjects().empty());
        // Tracked again just before the scope ends, so that it is the shop's destructor that has
        // to remove it; the minimap holds a plain pointer to it.
        shop.unlock();
    }
    EXPECT_TRUE(Hud->miniMap->getTrackedObjects().empty()) << "a shop gone is forgotten";

    // Taking a car over centres the steering; leaving it rests the stick.
    Hud->driving();
    Hud->show();
    // All three are marked as used to show which call clears which: startDriving() the two
    // sliders, stopDriving() the stick.
    Hud->steeringSlider->setUsed(true);
    Hud->throttleSlider->setUsed(true);
    Hud->analogStick->setUsed(true);
    {
        Vehicle car;
        car.startDriving();
        EXPECT_FALSE(Hud->steeringSlider->isUsed());
        EXPECT_FALSE(Hud->throttleSlider->isUsed());
        EXPECT_TRUE(Hud->analogStick->isUsed());
        car.stopDriving();
        EXPECT_FALSE(Hud->analogStick->isUsed());

        // The vehicle camera entering hides the HUD and shows it again.
        Hud->getDrivingHud()->elementMask &= ~unsigned(CHudManager::E_CASH);
        car.setState(car.getState() | Vehicle::VF_RADIO_MAY_START);
        car.onCameraEnter();
        EXPECT_TRUE(Hud->isVisible());
        EXPECT_FALSE(Hud->cash->isVisible()) << "shown anew by the current mask";
    }
    CHudManager::setInstance(nullptr);
}

namespace
{

// A shop with a trigger radius, loaded as its record gives it.
class NearShop : public Shop
{
public:
    // Goes through Load(), so the radius arrives the way it does for a shop in a level.
    explicit NearShop(int radius)
    {
        Structs::CheckpointShop record;
        record.radius = radius;
        Load(record);
    }
};

} // namespace

TEST_F(HudWeaponTest, theShopButtonFollowsTheClosestShopsRadiusAndCashGainsPopUp)
{
    CHudManager::setInstance(Hud.get());
    Player = new PlayerTest();
    Hud->show();
    // Neither has a scene node: both stand at the origin, within the
    // first shop's radius and not within the second's (0).
    NearShop shop(100), farShop(0);
    ASSERT_EQ(Player->GetPosition(), shop.GetPosition());

    Player->setClosestShop(&shop);
    // The button is decided in the player's update, so each change of shop or vehicle needs an
    // Update() before it shows.
    Player->Update();
    EXPECT_TRUE(Hud->isNearShop());
    EXPECT_EQ(&shop, Player->getClosestShop());
    Player->setClosestShop(&farShop);
    Player->Update();
    EXPECT_FALSE(Hud->isNearShop());
    EXPECT_EQ(nullptr, Player->getClosestShop()) << "forgotten with the button";

    // A car on offer withdraws the button.
    Vehicle car;
    Player->setClosestShop(&shop);
    Player->Update();
    ASSERT_TRUE(Hud->isNearShop());
    // The first shop is still in range; only the vehicle makes the difference here.
    Player->setNearVehicle(&car);
    Player->Update();
    EXPECT_FALSE(Hud->isNearShop());
    Player->setNearVehicle(nullptr);

    const int before = Player->getCash();
    // One call does both: the 250 are added at once, and the reward pop-up starts with the given
    // 3000 on its timer.
    Player->addCash(250, 3000);
    EXPECT_TRUE(Hud->reward->isActive());
    EXPECT_EQ(3000, Hud->reward->getTimer());
    EXPECT_EQ(before + 250, Player->getCash());

    // TearDown would be too late: the shops and the car are locals and are gone by then, and the
    // player has been given pointers to them.
    delete Player;
    Player = nullptr;
    CHudManager::setInstance(nullptr);
}

TEST_F(HudWeaponTest, aPhotoFlashesTheShutterAndAnUnlockedWeaponBringsTheSelector)
{
    CHudManager::setInstance(Hud.get());
    Hud->toggleWeaponSelector(false);
    // This weapon was already unlocked in SetUp. The call itself brings the selector, not a change
    // of the lock, and the fists are the exception.
    Weapons->getWeaponInList(0, 0)->unlock();
    EXPECT_FALSE(Hud->weaponButton->isVisible()) << "the fists bring no selector";
    Weapons->getWeaponInList(8, 0)->unlock();
    EXPECT_TRUE(Hud->weaponButton->isVisible());
    EXPECT_TRUE(Hud->weaponSwitchButton->isVisible());
    EXPECT_TRUE(Hud->ammo->isVisible());

    EXPECT_FALSE(Hud->cameraBackground->isFlashing());
    // The weapon reaches the shutter through the HUD instance, so the instance has to be set for
    // the flash to start.
    Weapons->getWeaponInList(Weapon::CAMERA, 0)->photo();
    EXPECT_TRUE(Hud->cameraBackground->isFlashing());
    CHudManager::setInstance(nullptr);
}

TEST_F(HudWeaponTest, thePlayersCarGoneTheMinimapFollowsThePlayerAgain)
{
    CHudManager::setInstance(Hud.get());
    Player = new PlayerTest();
    {
        Vehicle car;
        // The car is marked enabled first, so that disable() below makes a real change.
        car.setFlags(car.getFlags() | LevelObject::FLAG_ENABLED);
        Player->setVehicle(&car);
        Hud->miniMap->centreObject = &car;
        car.disable();
        // disable() has to clear both references to the car, the minimap's centre and the player's
        // vehicle, since both are plain pointers and the car goes at the end of this scope.
        EXPECT_EQ(static_cast<LevelObject*>(Player), Hud->miniMap->centreObject);
        EXPECT_EQ(nullptr, Player->getVehicle());
    }
    delete Player;
    Player = nullptr;
    CHudManager::setInstance(nullptr);
}

// The on-foot handler: silenced by the lock and cut-scenes but for the skip
// button, the stick, the scope's rise, the buttons, the keyboard's playing
// keys and its developer bindings with their test car.
#include "ControlFixture.h"

#include "States/GSInGameMenu.h"
#include "States/StateMachine.h"

#include "Gameplay/AchievementManager.h"
#include "Interface/Lock.h"
#include "World/Shop.h"

#include "Core/TouchScreenWin32.h"
#include "support/TouchScript.h"

using namespace controltest;

namespace
{
using OnFootControlsTest = ControlsTest;
using namespace EvVButton::ButtonType;
} // namespace

// Each row first sends input that would act on foot in free play, checks that none of it landed,
// then releases the skip button. The "both" row shows that the lock does not hold back the skip
// when a cut-scene runs.
TEST_F(OnFootControlsTest, lockedOrInACutSceneOnlyTheSkipReleaseActs)
{
    const struct
    {
        const char* what;
        bool locked;
        bool cinematic;
    } cases[] = {{"locked", true, false}, {"cut-scene", false, true}, {"both", true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlayerTest* p = walker();
        // Fetched inside the loop because tearDown() runs at the end of each pass, so a pointer
        // kept from the pass before must not be used.
        ScriptManager* scripts = ScriptManager::getInstance();
        scripts->forceSkipCounter(0);
        if (c.locked)
            Controls->lock();
        scripts->forceCinematicState(c.cinematic ? ScriptManager::Cinematic : ScriptManager::Gameplay);
        Events->raise(EvStickMove(0, 1));
        button(EvVirtualButton::VB_PRESSED, BT_ATTACK);
        // The menu is sent as a release and the attack as a press because those are the edges they
        // act on; the opposite edge would do nothing even without the lock.
        button(EvVirtualButton::VB_RELEASED, BT_MENU);
        button(EvVirtualButton::VB_PRESSED, BT_SKIP);
        key('W');
        EXPECT_FALSE(Controls->getOnFoot()->isMoving());
        EXPECT_EQ(0, Controls->getOnFoot()->getAttackState());
        EXPECT_EQ(0, Controls->getInGameMenuRequests());
        EXPECT_FALSE(p->getKey(PlayerTest::KEY_FORWARD));
        EXPECT_EQ(0, scripts->getSkipCounter()) << "the press does not skip";
        // A tap on the screen is remembered; the skip forgets it.
        auto* touches = new TouchScreenWin32();
        Application::GetInstance()->setTouchScreen(touches);
        testsupport::TouchScript("b0 200 100").playFrame(*touches, 0);
        // Asserted so that the later wasScreenPressed() check means something: the tap has to be
        // remembered before the skip can forget it.
        ASSERT_TRUE(scripts->checkScreenPress());
        button(EvVirtualButton::VB_RELEASED, BT_SKIP);
        Application::GetInstance()->setTouchScreen(nullptr);
        // The expected value is the row's cinematic flag, so "locked" alone expects no skipping
        // while the other two rows expect it. The tap is forgotten in all three.
        EXPECT_EQ(c.cinematic, scripts->isSkipping()) << "a skip needs a cut-scene to skip";
        EXPECT_FALSE(scripts->wasScreenPressed());
        // The state, the manager and the lock are all put back, so the next row is blocked only by
        // what it sets itself.
        scripts->forceCinematicState(ScriptManager::Gameplay);
        ScriptManager::tearDown();
        Controls->unlock();
    }
}

TEST_F(OnFootControlsTest, theStickWalksTheDisabledStickIgnoresReleasesToo)
{
    PlayerTest* p = walker();
    COnFootControlHandler* onFoot = Controls->getOnFoot();
    // 1234 is a marker. A stick event of magnitude 0 must leave this time alone, so any write to
    // it would show up below.
    Controls->m_lastMeleeRelease = 1234;
    Events->raise(EvStickMove(0, 0));
    EXPECT_FALSE(onFoot->isMoving()) << "magnitude 0 moves nothing";
    EXPECT_EQ(1234u, Controls->m_lastMeleeRelease);
    Events->raise(EvStickMove(0, 0.8f));
    EXPECT_TRUE(onFoot->isMoving());
    EXPECT_NE(0, p->getCharacterFlags() & Character::LOCO_MOVING);
    Events->raise(EvStickReleased(0, 0.8f));
    EXPECT_FALSE(onFoot->isMoving());

    Events->raise(EvStickMove(0, 0.8f));
    // The stick is switched off while it is still held over. The release that follows is dropped,
    // so the walker stays in motion: whoever disables the stick cannot count on a later release to
    // stop him.
    onFoot->setStickEnabled(false);
    Events->raise(EvStickReleased(0, 0.8f));
    EXPECT_TRUE(onFoot->isMoving()) << "the release is ignored with the stick";
    key('W');
    EXPECT_FALSE(p->getKey(PlayerTest::KEY_FORWARD)) << "the keys follow the stick";
}

TEST_F(OnFootControlsTest, theRifleAndTheCameraRaiseTheScopeInsteadOfFiring)
{
    for (int weapon : {Weapon::SNIPER, Weapon::CAMERA})
    {
        SCOPED_TRACE(weapon);
        walker(vector3df(0, 0, 0), weapon);
        button(EvVirtualButton::VB_PRESSED, BT_ATTACK);
        // The press has already swapped the active handler and set the first-person mode, yet the
        // controls stay locked. The attack state remains 0, so the same press does not also start
        // a shot.
        EXPECT_TRUE(Controls->isLocked()) << "until the first-person camera takes over";
        // The two handlers are compared as plain addresses through void*, which asks only whether
        // they are the same object.
        EXPECT_EQ(Controls->getSniper(), static_cast<void*>(Controls->getActive()));
        EXPECT_EQ(0, Controls->getOnFoot()->getAttackState());
        EXPECT_EQ(CameraManager::MODE_FPS, CameraManager::getInstance()->getMode());
        EXPECT_EQ(1, handlersOnButtons());
        // Both the lock and the scope are undone here. Otherwise the camera's pass would start
        // locked and with the scope's handler still active, and its press would not be handled on
        // foot.
        Controls->unlock();
        Controls->exitSniping(false);
    }
}

TEST_F(OnFootControlsTest, theButtonsLockTakeTheCarEnterTheShopSwitchAndOpenTheMenu)
{
    PlayerTest* p = walker();
    NPC* target = spawn(PedMetatype, vector3df(300, 0, 0));

    // Lock: a press toggles the request; on a target it lets go and the
    // stance's clock restarts.
    button(EvVirtualButton::VB_RELEASED, BT_LOCK);
    EXPECT_FALSE(p->isTargetLocked()) << "the lock acts on the press";
    button(EvVirtualButton::VB_PRESSED, BT_LOCK);
    EXPECT_TRUE(p->isTargetLocked());
    // With a target set, the next press takes the other branch: it lets the target go instead of
    // only toggling the request.
    p->_SetTarget(target, false);
    // 777 stands for a running stance clock; the press that drops the target must bring it back to
    // 0.
    Controls->m_lastAttackTime = 777;
    button(EvVirtualButton::VB_PRESSED, BT_LOCK);
    EXPECT_FALSE(p->hasTarget());
    EXPECT_EQ(0u, Controls->m_lastAttackTime);

    // The car button on its release.
    button(EvVirtualButton::VB_PRESSED, BT_VEHICLE);
    EXPECT_FALSE(p->isEnterRequested());
    button(EvVirtualButton::VB_RELEASED, BT_VEHICLE);
    EXPECT_TRUE(p->isEnterRequested());

    // The shop at hand, on the release; none at hand, nothing.
    button(EvVirtualButton::VB_RELEASED, BT_SHOP);
    Shop* shop = keep(new Shop());
    shop->setFlags(shop->getFlags() | LevelObject::FLAG_SHOWN);
    p->setClosestShop(shop);
    button(EvVirtualButton::VB_PRESSED, BT_SHOP);
    EXPECT_FALSE(shop->triggered());
    button(EvVirtualButton::VB_RELEASED, BT_SHOP);
    EXPECT_TRUE(shop->triggered());
    // Taken away again so that the remaining button events run with no shop at hand.
    p->setClosestShop(nullptr);

    // The next weapon on the release.
    WeaponManager::getInstance()->unlockWeapon(Weapon::PISTOL);
    // With the pistol unlocked there is a weapon to move on to. The press leaves the fists in hand
    // and the release moves to the pistol, so one full click switches once.
    button(EvVirtualButton::VB_PRESSED, BT_SWITCH_WEAPON);
    EXPECT_EQ(Weapon::FISTS, CControlManager::weaponType());
    button(EvVirtualButton::VB_RELEASED, BT_SWITCH_WEAPON);
    EXPECT_EQ(Weapon::PISTOL, CControlManager::weaponType());

    // The in-game menu on the release.
    button(EvVirtualButton::VB_PRESSED, BT_MENU);
    EXPECT_EQ(0, Controls->getInGameMenuRequests());
    button(EvVirtualButton::VB_RELEASED, BT_MENU);
    EXPECT_EQ(1, Controls->getInGameMenuRequests());
    // The counter shows only that a menu was asked for; the cast shows that the state now on top
    // really is the in-game menu.
    EXPECT_NE(nullptr, dynamic_cast<GSInGameMenu*>(StateMachine::getInstance()->getTopState()));

    // Buttons of other handlers do nothing on foot.
    button(EvVirtualButton::VB_RELEASED, BT_ACCELERATE);
    button(EvVirtualButton::VB_RELEASED, BT_EXIT_SIGHT);
    EXPECT_EQ(Controls->getOnFoot(), static_cast<void*>(Controls->getActive()));
}

TEST_F(OnFootControlsTest, theDirectionKeysWalkAndFFires)
{
    PlayerTest* p = walker();
    // Each direction appears twice, once as a letter and once as a code from 135 to 138, so both
    // sets must drive the same four direction flags.
    const struct
    {
        int code;
        int direction;
    } keys[] = {{'W', PlayerTest::KEY_FORWARD}, {'S', PlayerTest::KEY_BACK},   {'A', PlayerTest::KEY_LEFT},
                {'D', PlayerTest::KEY_RIGHT},   {135, PlayerTest::KEY_FORWARD}, {136, PlayerTest::KEY_BACK},
                {137, PlayerTest::KEY_LEFT},    {138, PlayerTest::KEY_RIGHT}};
    for (const auto& k : keys)
    {
        SCOPED_TRACE(k.code);
        key(k.code);
        EXPECT_TRUE(p->getKey(k.direction));
        key(k.code, false);
        EXPECT_FALSE(p->getKey(k.direction));
    }
    // The attack state follows the key: 1 on the first press, 2 when a second press arrives with
    // no release between, and 0 on the release.
    key('F');
    EXPECT_EQ(1, Controls->getOnFoot()->getAttackState());
    key('F');
    EXPECT_EQ(2, Controls->getOnFoot()->getAttackState()) << "a repeat holds";
    key('F', false);
    EXPECT_EQ(0, Controls->getOnFoot()->getAttackState());
}

TEST_F(OnFootControlsTest, theDeveloperBindingsAnswerOnlyWhenSwitchedOn)
{
    PlayerTest* p = walker();
    for (bool on : {false, true})
    {
        SCOPED_TRACE(on);
        // The switch is static and the loop ends with it on, which the health checks after the
        // loop depend on.
        CControlManager::s_developerKeys = on;
        // Read again in each pass, so the check compares with the cash just before the press:
        // unchanged when off, 10000 more when on.
        const int cash = p->getCash();
        key('C');
        EXPECT_EQ(on ? cash + 10000 : cash, p->getCash());
        p->setHealth(100);
        key(133);
        EXPECT_EQ(on ? 95 : 100, p->getHealth());
        key('1');
        EXPECT_EQ(on ? 10 : 1, p->getAnimationSpeedMultiplier());
        key('2');
        // The playing keys answer either way.
        key('W');
        EXPECT_TRUE(p->getKey(PlayerTest::KEY_FORWARD));
        key('W', false);
    }
    // Health stays within 0 and the maximum.
    p->setHealth(3);
    // Key 133 takes 5, as the loop showed with 100 becoming 95. From 3 that would give -2, so the
    // result has to stop at 0.
    key(133);
    EXPECT_EQ(0, p->getHealth());
    // Starting 2 below the maximum leaves little room, so a larger raise from key 134 has to be
    // cut at the maximum.
    p->setHealth(p->getMaxHealth() - 2);
    key(134);
    EXPECT_EQ(p->getMaxHealth(), p->getHealth());
}

TEST_F(OnFootControlsTest, theTestCarIsCheckedAndForgottenWhenItLeavesTheWorld)
{
    walker();
    COnFootControlHandler* onFoot = Controls->getOnFoot();
    // No test car: its bindings do nothing (and do not crash).
    for (int code : {71, 74, 72, 89, 86, 53, 54, 55, 56, 57})
    {
        // The numbers are character codes: 71, 74, 72, 89 and 86 are G, J, H, Y and V, and 53 to
        // 57 are the digits 5 to 9. Releases are sent too, because they also write to the car once
        // there is one.
        key(code);
        key(code, false);
    }
    EXPECT_EQ(nullptr, onFoot->getTestCar());

    // Only a vehicle under the marker becomes the test car.
    NPC* pedestrian = spawn(PedMetatype, vector3df(300, 0, 0));
    Lock::getInstance()->setTarget(pedestrian);
    // Key 3 picks whatever the marker's target is at that moment, so the target must be set before
    // the press. A pedestrian is refused and leaves the test car empty.
    key('3');
    EXPECT_EQ(nullptr, onFoot->getTestCar());
    Vehicle* v = car();
    Lock::getInstance()->setTarget(v);
    key('3');
    ASSERT_EQ(v, onFoot->getTestCar());

    const struct
    {
        int code;
        float steering, throttle;
    } drives[] = {{'G', -1, 0}, {'J', 1, 0}, {'Y', 0, 1}, {'H', 0, -1}};
    for (const auto& d : drives)
    {
        SCOPED_TRACE(d.code);
        key(d.code);
        // Both axes are checked for every key, so G must give steering -1 and leave the throttle
        // at 0. The release returns both to 0, which lets the next row start from rest.
        EXPECT_EQ(d.steering, v->getHeldSteering());
        EXPECT_EQ(d.throttle, v->getHeldThrottle());
        key(d.code, false);
        EXPECT_EQ(0, v->getHeldSteering());
        EXPECT_EQ(0, v->getHeldThrottle());
    }
    key('V');
    EXPECT_FALSE(v->isImmobilized()) << "immobilised, then mobile again as Y";
    EXPECT_EQ(1, v->getHeldThrottle());
    key('V', false);

    // Leaving the world forgets it; the bindings go quiet.
    Events->raise(EvNPCDespawn(v));
    EXPECT_EQ(nullptr, onFoot->getTestCar());
    key('G');
    // A connected car would show -1 here, as in the G row above.
    EXPECT_EQ(0, v->getHeldSteering());

    // The marker still points at the vehicle, so the same key picks it up again. That sets up the
    // second way of losing it, forgetWorldObjects(), which needs no despawn event.
    key('3');
    ASSERT_EQ(v, onFoot->getTestCar());
    Controls->forgetWorldObjects();
    EXPECT_EQ(nullptr, onFoot->getTestCar());
    // The marker's target is cleared before the marker itself is cleaned up, so no pointer to this
    // test's car is carried along.
    Lock::getInstance()->setTarget(nullptr);
    Lock::clean();
}

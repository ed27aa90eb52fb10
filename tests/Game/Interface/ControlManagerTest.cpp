// The control manager: which handler receives the events after each switch,
// what follows the switches (HUD, minimap, camera, radio, tutorials), the
// sniper view left on the player's death, and the attack timers on the test
// clock.
#include "ControlFixture.h"

#include "Interface/MiniMap.h"
#include "Interface/Radio.h"
#include "Interface/ToggleButton.h"

using namespace controltest;

namespace
{
using ControlManagerTest = ControlsTest;
using namespace EvVButton::ButtonType;
} // namespace

// The lists compared here are exact and in ascending id order, since attachedIds walks the ids
// from 0 up after a refresh. An id too many fails the test just as a missing one does.
TEST_F(ControlManagerTest, exactlyOneHandlerReceivesTheEventsAfterEachSwitch)
{
    PlayerTest* p = walker();
    Vehicle* v = car();
    EXPECT_EQ(kOnFootIds, attachedIds(Controls->getOnFoot()));
    EXPECT_TRUE(attachedIds(Controls->getDriving()).empty());
    EXPECT_TRUE(attachedIds(Controls->getSniper()).empty());
    // The manager is an event receiver too, apart from its handlers, so it has a list of its own
    // to check.
    EXPECT_EQ(std::vector<int>{EVENT_NPC_DESPAWN}, attachedIds(Controls));

    // takeWheel goes through enterCar and then sets the in-vehicle flag and the driver by hand, so
    // no door animation has to run. The checks below cover the handler, its vehicle, the HUD, the
    // minimap and the camera.
    takeWheel(p, v);
    EXPECT_EQ(kDrivingIds, attachedIds(Controls->getDriving()));
    EXPECT_TRUE(attachedIds(Controls->getOnFoot()).empty());
    EXPECT_EQ(1, handlersOnButtons());
    EXPECT_EQ(v, Controls->getDriving()->getVehicle());
    EXPECT_EQ(static_cast<IHud*>(Hud->getDrivingHud()), Hud->getCurrentHud());
    EXPECT_EQ(v, Hud->miniMap->centreObject);
    EXPECT_EQ(CameraManager::MODE_VEHICLE, CameraManager::getInstance()->getMode());

    // Not sniping: leaving the scope does nothing.
    Controls->exitSniping(true);
    // getActive returns the interface type, so the cast reduces the comparison to plain addresses.
    // It holds as long as the interface sits at the start of the handler object.
    EXPECT_EQ(Controls->getDriving(), static_cast<void*>(Controls->getActive()));
    EXPECT_FALSE(Controls->isLocked());

    Controls->exitCar(true);
    EXPECT_EQ(kOnFootIds, attachedIds(Controls->getOnFoot()));
    EXPECT_EQ(1, handlersOnButtons());
    EXPECT_EQ(static_cast<IHud*>(Hud->getWalkingHud()), Hud->getCurrentHud());
    EXPECT_EQ(p, Hud->miniMap->centreObject);
    EXPECT_EQ(CameraManager::MODE_FOLLOW, CameraManager::getInstance()->getMode());

    Controls->exitSniping(true);
    EXPECT_EQ(Controls->getOnFoot(), static_cast<void*>(Controls->getActive()));

    // The argument decides about the camera: with false the view stays in follow mode, with true,
    // further down, it goes to the first-person mode. The handler changes in both cases.
    Controls->enterSniping(false);
    EXPECT_EQ(kOnFootIds, attachedIds(Controls->getSniper())) << "the same four events";
    EXPECT_TRUE(attachedIds(Controls->getOnFoot()).empty());
    EXPECT_EQ(1, handlersOnButtons());
    EXPECT_EQ(CameraManager::MODE_FOLLOW, CameraManager::getInstance()->getMode()) << "the camera stays";

    // Locked on purpose before leaving, to show that exitSniping also lifts the lock.
    Controls->lock();
    Controls->exitSniping(true);
    EXPECT_EQ(kOnFootIds, attachedIds(Controls->getOnFoot()));
    EXPECT_EQ(1, handlersOnButtons());
    EXPECT_FALSE(Controls->isLocked());
    EXPECT_EQ(CameraManager::MODE_FOLLOW, CameraManager::getInstance()->getMode());

    // The first-person camera's own exit calls exitSniping(false) inside
    // the outer one: the doubled requests leave one handler attached.
    Controls->enterSniping(true);
    EXPECT_EQ(CameraManager::MODE_FPS, CameraManager::getInstance()->getMode());
    Controls->exitSniping(false);
    Controls->exitSniping(true);
    EXPECT_EQ(kOnFootIds, attachedIds(Controls->getOnFoot()));
    EXPECT_EQ(1, handlersOnButtons());

    // init puts the on-foot handler back whatever was active.
    takeWheel(p, v);
    // Called with the driving handler active and the player still seated, so init has a handler to
    // take off as well as one to put on.
    Controls->init();
    EXPECT_EQ(kOnFootIds, attachedIds(Controls->getOnFoot()));
    EXPECT_EQ(1, handlersOnButtons());
}

TEST_F(ControlManagerTest, enterCarWithoutAVehicleLeavesThePlayerOnFootInControl)
{
    // No car at hand: startDriving seats nobody. The player keeps the
    // on-foot controls rather than none at all.
    PlayerTest* p = walker();
    Controls->enterCar(true);
    EXPECT_EQ(nullptr, p->getVehicle());
    EXPECT_EQ(kOnFootIds, attachedIds(Controls->getOnFoot()));
    EXPECT_EQ(1, handlersOnButtons());
    EXPECT_EQ(static_cast<IHud*>(Hud->getWalkingHud()), Hud->getCurrentHud());
    button(EvVirtualButton::VB_PRESSED, BT_ATTACK);
    EXPECT_EQ(1, Controls->getOnFoot()->getAttackState()) << "the buttons still act";
}

TEST_F(ControlManagerTest, theRadioFollowsTheCarsFlagOnEntry)
{
    // The order true, false, true makes the flag change in both directions within one run.
    for (bool flag : {true, false, true})
    {
        SCOPED_TRACE(flag);
        PlayerTest* p = walker();
        Vehicle* v = car();
        // Sets or clears the one bit and leaves the rest of the vehicle's state as it was.
        v->setState(flag ? v->getState() | Vehicle::VF_RADIO_MAY_START
                         : v->getState() & ~static_cast<std::uint32_t>(Vehicle::VF_RADIO_MAY_START));
        // Both widgets start opposite to what the entry should leave. With the flag set, the
        // toggle begins off and the radio silenced, so the checks pass only if entering the car
        // really writes them.
        Hud->radioToggle->setOn(!flag);
        Hud->radio->setOff(flag);
        takeWheel(p, v);
        EXPECT_EQ(flag, Hud->radioToggle->isOn());
        EXPECT_EQ(!flag, Hud->radio->isOff());
        Controls->exitCar(false);
    }
}

TEST_F(ControlManagerTest, eachTutorialOfTheScopeIsShownOncePerRun)
{
    walker();
    MenuManager* menus = MenuManager::getInstance();
    int title = 0, content = 0;
    // Reads the pending tutorial and wipes it in one go, so the next step starts with none. A
    // title of -1 means nothing is pending.
    auto shown = [&]() {
        menus->getTutorialIds(title, content);
        const bool any = title != -1;
        menus->setTutorialIds(-1, -1);
        return any;
    };
    menus->setTutorialIds(-1, -1);

    // The steps depend on their order, because the shown-once flags are static and survive from
    // one step to the next; SetUp clears them. The second step also shows that a tutorial held
    // back by the scripts is not used up: the third still gets 12422.
    const struct
    {
        int weapon;
        bool tutorials;
        bool shown;
        int title;
    } steps[] = {
        {Weapon::PISTOL, true, false, -1},   // no scope, no tutorial
        {Weapon::SNIPER, false, false, -1},  // the scripts switched tutorials off
        {Weapon::SNIPER, true, true, 12422}, // the rifle's, the first time
        {Weapon::SNIPER, true, false, -1},   // once only
        {Weapon::CAMERA, true, true, 12424}, // the camera's own
        {Weapon::CAMERA, true, false, -1},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.weapon);
        hold(s.weapon);
        ScriptManager::getInstance()->setTutorialsEnabled(s.tutorials);
        Controls->enterSniping(false);
        // The ids are read before shown() is called below, as that call resets them to -1.
        menus->getTutorialIds(title, content);
        EXPECT_EQ(s.title, title);
        // The rifle and the camera differ in their title but share the content id 12423.
        if (s.shown)
        {
            EXPECT_EQ(12423, content);
        }
        EXPECT_EQ(s.shown, shown());
        Controls->exitSniping(false);
    }
    EXPECT_TRUE(CControlManager::s_sniperTutorial);
    EXPECT_TRUE(CControlManager::s_cameraTutorial);
}

TEST_F(ControlManagerTest, theScopeIsLeftWhenThePlayerDiesOrPlaysClip162)
{
    // Each row after the first changes one thing against the plain aiming row, so a failure points
    // at a single condition.
    const struct
    {
        const char* what;
        int flags;
        int health;
        int clip;
        bool leaves;
    } cases[] = {
        {"aiming", 0, 300, 5, false},
        {"dying", Character::DYING, 300, 5, true},
        {"dead", Character::DEAD, 300, 5, true},
        {"no health", 0, 0, 5, true},
        {"no clip", 0, 300, -1, true},
        {"clip 162", 0, 300, 162, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ControlPlayer* p = walker(vector3df(0, 0, 0), Weapon::SNIPER);
        Controls->enterSniping(false);
        p->setCharacterFlags(p->getCharacterFlags() | c.flags);
        p->setHealth(c.health);
        p->forceClip(c.clip);
        // A cut-scene holds the view as it is.
        ScriptManager::getInstance()->forceCinematicState(ScriptManager::Cinematic);
        // The first update runs in the cut-scene and must keep the sniper handler even for a dead
        // player. The second, back in gameplay, applies the row's condition.
        Controls->update();
        EXPECT_EQ(Controls->getSniper(), static_cast<void*>(Controls->getActive()));
        ScriptManager::getInstance()->forceCinematicState(ScriptManager::Gameplay);
        Controls->update();
        // The two handlers are different classes, so one branch is cast to the interface to give
        // the conditional expression a common type.
        EXPECT_EQ(c.leaves ? static_cast<IControlHandler*>(Controls->getOnFoot()) : Controls->getSniper(),
                  Controls->getActive());
        EXPECT_EQ(1, handlersOnButtons());
        if (c.leaves)
        {
            EXPECT_EQ(CameraManager::MODE_FOLLOW, CameraManager::getInstance()->getMode());
        }
        // The aiming row is still in the scope here and has to leave it before the next round; for
        // the other rows there is nothing left to exit.
        Controls->exitSniping(false);
        p->setCharacterFlags(0);
    }
}

// ---- the attack timers ----

TEST_F(ControlManagerTest, aBareHandedRepressWithin500msOfTheReleaseIsQuick)
{
    walker();
    const struct
    {
        // Milliseconds between the release and the update. The limit is inclusive: 500 still
        // counts as quick, 501 does not.
        unsigned after;
        bool quick;
    } cases[] = {{0, true}, {499, true}, {500, true}, {501, false}, {2000, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.after);
        // Each round starts from the same clock value, so the recorded release is 100000 again and
        // the previous round's offset is gone.
        s_now = 100000;
        button(EvVirtualButton::VB_PRESSED, BT_ATTACK);
        button(EvVirtualButton::VB_RELEASED, BT_ATTACK);
        EXPECT_EQ(100000u, Controls->m_lastMeleeRelease);
        s_now += c.after;
        Controls->update();
        // No second press is made: update works the flag out from the time passed since the
        // release, ready for a press that may follow.
        EXPECT_EQ(c.quick, Controls->m_quickRepress);
    }
    // A stick move forgets the release.
    Controls->getOnFoot()->setStickEnabled(true);
    Events->raise(EvStickMove(0, 0.5f));
    // Zero stands for no release on record.
    EXPECT_EQ(0u, Controls->m_lastMeleeRelease);
}

TEST_F(ControlManagerTest, aFirearmGivesTheStickBack250msAfterTheReleaseOrAtOnceAfterALongHold)
{
    walker(vector3df(0, 0, 0), Weapon::PISTOL);
    COnFootControlHandler* onFoot = Controls->getOnFoot();
    s_now = 10000;
    button(EvVirtualButton::VB_PRESSED, BT_ATTACK);
    EXPECT_FALSE(onFoot->isStickEnabled());
    button(EvVirtualButton::VB_RELEASED, BT_ATTACK);
    EXPECT_EQ(10000u, Controls->m_releaseTime);

    // A short hold: the reference is the release before the press.
    s_now = 10100;
    button(EvVirtualButton::VB_PRESSED, BT_ATTACK);
    // A hold is measured from this reference, not from the press itself. At 10499 that gives 499
    // ms, one short of a long hold, although the button went down only 399 ms earlier.
    EXPECT_EQ(10000u, Controls->m_pressReference);
    s_now = 10499;
    button(EvVirtualButton::VB_HELD, BT_ATTACK);
    EXPECT_FALSE(Controls->m_heldLong);
    button(EvVirtualButton::VB_RELEASED, BT_ATTACK);
    s_now = 10748;
    Controls->update();
    EXPECT_FALSE(onFoot->isStickEnabled()) << "249 ms after the release";
    s_now = 10749;
    Controls->update();
    EXPECT_TRUE(onFoot->isStickEnabled()) << "250 ms after the release";
    // Zero again means no release is waiting. The time 10499 is still remembered elsewhere, as the
    // next press takes it as its reference.
    EXPECT_EQ(0u, Controls->m_releaseTime);

    // Held 500 ms past the reference: back at the first frame.
    s_now = 11000;
    button(EvVirtualButton::VB_PRESSED, BT_ATTACK);
    EXPECT_EQ(10499u, Controls->m_pressReference);
    // This is 11000, the same moment as the press. Counted from the reference 10499, 501 ms have
    // passed, so the hold is long at once and the stick returns without the 250 ms wait.
    s_now = 10999 + 1;
    button(EvVirtualButton::VB_HELD, BT_ATTACK);
    EXPECT_TRUE(Controls->m_heldLong);
    button(EvVirtualButton::VB_RELEASED, BT_ATTACK);
    Controls->update();
    EXPECT_TRUE(onFoot->isStickEnabled());
}

TEST_F(ControlManagerTest, theCombatStanceEndsAtTheFirstFrameAt5000msUnlessLockedOn)
{
    for (bool lockedOn : {false, true})
    {
        SCOPED_TRACE(lockedOn);
        PlayerTest* p = walker();
        NPC* target = lockedOn ? spawn(PedMetatype, vector3df(300, 0, 0)) : nullptr;
        // The stance is timed from the attack at 50000: at 54999 it has lasted 4999 ms and stays,
        // at 55000 it has lasted 5000 ms and ends unless there is a target.
        s_now = 50000;
        button(EvVirtualButton::VB_PRESSED, BT_ATTACK);
        button(EvVirtualButton::VB_RELEASED, BT_ATTACK);
        EXPECT_TRUE(p->isInCombat());
        if (target)
            p->_SetTarget(target, false);
        s_now = 54999;
        Controls->update();
        EXPECT_TRUE(p->isInCombat());
        s_now = 55000;
        Controls->update();
        EXPECT_EQ(lockedOn, p->isInCombat());
        // Drops the target so that the player of this round does not keep pointing at the
        // pedestrian.
        p->_SetTarget(nullptr, false);
    }
}

TEST_F(ControlManagerTest, aPendingComboBlowIsPressedThenReleased)
{
    PlayerTest* p = walker();
    ButtonLog log;
    Events->attach(EVENT_VIRTUAL_BUTTON, &log);
    // Sets a blow pending by hand, so update has to raise the button events itself; the log
    // records them as any receiver would see them.
    Controls->m_comboState = 1;
    Controls->update();
    EXPECT_EQ(std::vector<int>{EvVirtualButton::VB_PRESSED}, log.States);
    EXPECT_TRUE(Controls->m_comboStarted);
    // While the blow's sequence runs, nothing more.
    ASSERT_NE(0, p->getCharacterFlags() & Character::ATTACK_RUNNING);
    Controls->update();
    EXPECT_EQ(1u, log.States.size());
    // Clearing the flag stands for the end of the blow's sequence, which is what update waits for
    // before it raises the release.
    p->setCharacterFlags(p->getCharacterFlags() & ~Character::ATTACK_RUNNING);
    Controls->update();
    EXPECT_EQ((std::vector<int>{EvVirtualButton::VB_PRESSED, EvVirtualButton::VB_RELEASED}), log.States);
    EXPECT_EQ((std::vector<int>{BT_ATTACK, BT_ATTACK}), log.Types);
    // The release ended the combo: the stick comes back, nothing more is
    // raised.
    EXPECT_FALSE(Controls->m_comboStarted);
    EXPECT_EQ(0, Controls->m_comboState);
    // Cleared once more so that the silence that follows comes from the finished combo and not
    // from a blow still running.
    p->setCharacterFlags(p->getCharacterFlags() & ~Character::ATTACK_RUNNING);
    Controls->update();
    EXPECT_EQ(2u, log.States.size());
    EXPECT_TRUE(Controls->getOnFoot()->isStickEnabled());
    // The log is a local object, so it must be off the event list before the test returns.
    Events->detach(EVENT_VIRTUAL_BUTTON, &log);
    Events->refresh();
}

TEST_F(ControlManagerTest, lockingReleasesTheKeysAndUnlockingGivesTheStickBack)
{
    PlayerTest* p = walker();
    key('W');
    key('D');
    EXPECT_TRUE(p->getKey(PlayerTest::KEY_FORWARD));
    // Switched off by hand so that the stick coming back after unlock is a visible change.
    Controls->getOnFoot()->setStickEnabled(false);
    // No key-up event is raised for W or D; the lock itself has to let them go, or the player
    // would walk on.
    Controls->lock();
    EXPECT_TRUE(Controls->isLocked());
    EXPECT_FALSE(p->getKey(PlayerTest::KEY_FORWARD));
    EXPECT_FALSE(p->getKey(PlayerTest::KEY_RIGHT));
    Controls->unlock();
    EXPECT_FALSE(Controls->isLocked());
    EXPECT_TRUE(Controls->getOnFoot()->isStickEnabled());

    Vehicle* v = car();
    takeWheel(p, v);
    key('W');
    key('A');
    EXPECT_EQ(1.0f, v->getHeldThrottle());
    Controls->lock();
    EXPECT_EQ(0.0f, v->getHeldThrottle());
    EXPECT_EQ(0.0f, v->getHeldSteering());
    Controls->unlock();
}

// ---- the callers: the car sequence, the first-person camera, the HUD ----

TEST_F(ControlManagerTest, theCarSequenceHandsTheControlsOverAtTheSeatedStepAndBack)
{
    PlayerTest* p = walker(vector3df(3000, 3000, 0));
    Vehicle* v = car();
    p->setNearVehicle(v);
    // Locked first, as during the climb in, so that the unlocking by enterCar can be seen below.
    Controls->lock();
    // Jumps straight to the seated step; one updateCarInteraction then performs the hand-over.
    p->setCarState(CAR_SEATED);
    p->updateCarInteraction();
    EXPECT_EQ(v, p->getVehicle()) << "enterCar seats the player";
    EXPECT_EQ(Controls->getDriving(), static_cast<void*>(Controls->getActive()));
    EXPECT_EQ(kDrivingIds, attachedIds(Controls->getDriving()));
    EXPECT_FALSE(Controls->isLocked());

    // Out: locked while climbing out, on foot and unlocked at the end.
    p->stopDriving(CAR_OUT, true);
    EXPECT_TRUE(Controls->isLocked());
    p->finishedStopDriving();
    EXPECT_EQ(kOnFootIds, attachedIds(Controls->getOnFoot()));
    EXPECT_EQ(1, handlersOnButtons());
    EXPECT_FALSE(Controls->isLocked());
    EXPECT_EQ(p, Hud->miniMap->centreObject);

    // A driven car that is deleted is no longer driven by the controls.
    takeWheel(p, v);
    ASSERT_EQ(v, Controls->getDriving()->getVehicle());
    // Taken out of the fixture's list before the delete, so that no dangling pointer stays behind
    // there.
    Loose.erase(std::find(Loose.begin(), Loose.end(), v));
    delete v;
    EXPECT_EQ(nullptr, Controls->getDriving()->getVehicle());
    // Nothing is checked after these two events: the point is that the driving handler copes with
    // its vehicle being null.
    button(EvVirtualButton::VB_HELD, BT_ACCELERATE);
    button(EvVirtualButton::VB_RELEASED, BT_VEHICLE);
}

TEST_F(ControlManagerTest, theFirstPersonCameraUnlocksOnEnterAndLeavesTheScopeOnExit)
{
    walker(vector3df(0, 0, 0), Weapon::SNIPER);
    // With the rifle in hand the attack button starts the move into the scope, and the controls
    // stay locked until the camera has blended over.
    button(EvVirtualButton::VB_PRESSED, BT_ATTACK);
    ASSERT_TRUE(Controls->isLocked());
    CameraManager* cm = CameraManager::getInstance();
    // The blend over, the first-person camera takes over.
    for (int i = 0; i < 40 && cm->updateTransition(0.016f); ++i)
    {
    }
    EXPECT_FALSE(Controls->isLocked());
    EXPECT_EQ(static_cast<IHud*>(Hud->getSniperHud()), Hud->getCurrentHud());
    // Another mode takes over: the camera's exit leaves the scope.
    cm->enterMode(CameraManager::MODE_FOLLOW, PlayerTest::GetPlayer(), 0, 0);
    EXPECT_EQ(Controls->getOnFoot(), static_cast<void*>(Controls->getActive()));
    EXPECT_EQ(1, handlersOnButtons());
}

TEST_F(ControlManagerTest, theDrivingHudsTiltLayoutSwitchesTheAccelerometerSteering)
{
    PlayerTest* p = walker();
    Vehicle* v = car();
    Hud->setSteeringMode(CHudManager::STEERING_TILT);
    takeWheel(p, v);
    // The bank-less HUD stays hidden: its driving layout is shown by hand.
    Hud->getDrivingHud()->show();
    EXPECT_TRUE(Controls->getDriving()->isTiltSteeringOn());
    // A value other than zero, so that hiding the layout can be seen to reset the tilt as well as
    // switch it off.
    v->setTiltSteering(0.5f);
    Hud->getDrivingHud()->hide();
    EXPECT_FALSE(Controls->getDriving()->isTiltSteeringOn());
    EXPECT_EQ(0.0f, v->getTiltSteering());
}

TEST_F(ControlManagerTest, aHitTakesThePlayerOutOfTheScope)
{
    PlayerTest* p = walker(vector3df(0, 0, 0), Weapon::SNIPER);
    // Entered with the camera this time, so the follow mode checked at the end is a real change
    // back from the first-person view.
    Controls->enterSniping(true);
    const int health = p->getHealth();
    p->applyDamage(10, nullptr, false);
    EXPECT_EQ(health - 10, p->getHealth());
    EXPECT_EQ(Controls->getOnFoot(), static_cast<void*>(Controls->getActive()));
    EXPECT_EQ(1, handlersOnButtons());
    EXPECT_EQ(CameraManager::MODE_FOLLOW, CameraManager::getInstance()->getMode());
}

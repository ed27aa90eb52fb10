// The sniper handler: deaf while locked (the skip included), the attack's
// phases, the exit button's zoom reset and the keyboard's zoom one press
// behind.
#include "ControlFixture.h"

#include "Interface/FPSCamera.h"

using namespace controltest;

namespace
{
using SniperControlsTest = ControlsTest;
using namespace EvVButton::ButtonType;

} // namespace

// Each input is tried under the lock and must leave no trace; then one of them, the attack press,
// is repeated after the unlock to show that the lock alone held it back.
TEST_F(SniperControlsTest, lockedEveryEventIsIgnoredTheSkipIncluded)
{
    walker(vector3df(0, 0, 0), Weapon::SNIPER);
    // The scope's rise: locked until the first-person camera takes over.
    button(EvVirtualButton::VB_PRESSED, BT_ATTACK);
    // The two getters return different pointer types, so the addresses are compared as plain
    // pointers.
    ASSERT_EQ(Controls->getSniper(), static_cast<void*>(Controls->getActive()));
    ASSERT_TRUE(Controls->isLocked());
    ScriptManager* scripts = ScriptManager::getInstance();
    // A cinematic is forced so that there is something to skip; otherwise the check below would
    // hold without the lock.
    scripts->forceCinematicState(ScriptManager::Cinematic);
    button(EvVirtualButton::VB_RELEASED, BT_SKIP);
    EXPECT_FALSE(scripts->isSkipping());
    scripts->forceCinematicState(ScriptManager::Gameplay);
    button(EvVirtualButton::VB_PRESSED, BT_ATTACK);
    button(EvVirtualButton::VB_RELEASED, BT_EXIT_SIGHT);
    key('F');
    EXPECT_EQ(0, Controls->getSniper()->getAttackState());
    EXPECT_EQ(Controls->getSniper(), static_cast<void*>(Controls->getActive()));

    // The first-person camera's enter unlocks.
    Controls->unlock();
    // No camera update runs in this test, so the unlock is done by hand.
    button(EvVirtualButton::VB_PRESSED, BT_ATTACK);
    EXPECT_EQ(1, Controls->getSniper()->getAttackState());
}

// A press sets the attack state to 1, a hold to 2 and a release to 0, each stamping the time. A
// cancel does neither: at 2200 the state stays 2 and the time 2100, and at 2500 they stay 1 and
// 2400.
TEST_F(SniperControlsTest, theAttacksPhasesAndACancelThatKeepsTheState)
{
    PlayerTest* p = walker(vector3df(0, 0, 0), Weapon::SNIPER);
    Controls->enterSniping(false);
    SniperControlHandler* sniper = Controls->getSniper();
    const struct
    {
        int state;
        int attackState;
        unsigned at;
        unsigned lastAttack;
    } steps[] = {
        {EvVirtualButton::VB_PRESSED, 1, 2000, 2000},   {EvVirtualButton::VB_HELD, 2, 2100, 2100},
        {EvVirtualButton::VB_CANCELLED, 2, 2200, 2100}, {EvVirtualButton::VB_RELEASED, 0, 2300, 2300},
        {EvVirtualButton::VB_PRESSED, 1, 2400, 2400},   {EvVirtualButton::VB_CANCELLED, 1, 2500, 2400},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.at);
        // The clock is set before the event because the handler stamps the attack with it.
        s_now = s.at;
        button(s.state, BT_ATTACK);
        EXPECT_EQ(s.attackState, sniper->getAttackState());
        EXPECT_EQ(s.lastAttack, Controls->m_lastAttackTime);
    }
    EXPECT_TRUE(p->isInCombat());
    // The stick is inert in the scope.
    Events->raise(EvStickMove(0, 1));
    EXPECT_EQ(0, p->getCharacterFlags() & Character::LOCO_MOVING);
}

// The camera's zoom and the keyboard's value are held apart, so both are moved off 50 first, to 20
// and 49, and both must return.
TEST_F(SniperControlsTest, theExitButtonResetsTheZoomTo50)
{
    walker(vector3df(0, 0, 0), Weapon::SNIPER);
    Controls->enterSniping(true);
    FPSCamera* fps = CameraManager::getInstance()->getFPSCamera();
    fps->Set_m_zoom(20);
    key('Q');
    EXPECT_EQ(49, SniperControlHandler::getKeyboardFov());
    button(EvVirtualButton::VB_PRESSED, BT_EXIT_SIGHT);
    EXPECT_EQ(Controls->getSniper(), static_cast<void*>(Controls->getActive())) << "on the release only";
    button(EvVirtualButton::VB_RELEASED, BT_EXIT_SIGHT);
    EXPECT_EQ(50.0f, fps->getZoom());
    EXPECT_EQ(50, SniperControlHandler::getKeyboardFov());
    EXPECT_EQ(Controls->getOnFoot(), static_cast<void*>(Controls->getActive()));
    EXPECT_EQ(CameraManager::MODE_FOLLOW, CameraManager::getInstance()->getMode());

    // Leaving another way keeps the last zoom.
    Controls->enterSniping(true);
    fps->Set_m_zoom(20);
    // The camera must still be at 20 afterwards: the reset belongs to the exit button, not to
    // leaving the scope.
    Controls->exitSniping(true);
    EXPECT_EQ(20.0f, fps->getZoom());
}

TEST_F(SniperControlsTest, theKeyboardZoomAppliesOnePressBehind)
{
    walker(vector3df(0, 0, 0), Weapon::SNIPER);
    Controls->enterSniping(true);
    CameraManager* cm = CameraManager::getInstance();
    ASSERT_NE(nullptr, cm->getCamera());
    // Sets the camera to a value in degrees and reads it back in the camera's own unit, so no
    // conversion is repeated here. It leaves the camera changed.
    auto fovOf = [cm](int degrees) {
        cm->setFOV(degrees);
        return cm->getFOV();
    };
    // 30 differs from the keyboard's 50, so a wrongly applied 50 would show.
    const int start = fovOf(30);
    // Out at 50 already: nothing.
    key('E');
    EXPECT_EQ(50, SniperControlHandler::getKeyboardFov());
    EXPECT_EQ(start, cm->getFOV());
    // In: the camera takes the value held before the step.
    const struct
    {
        int code;
        int fov;
        // Q and 133 step in, E and 134 step out. From 50, Q makes the value 49 but the camera gets
        // 50; 133 then makes it 48 and the camera gets 49.
        int applied;
    } steps[] = {{'Q', 49, 50}, {133, 48, 49}, {'E', 49, 48}, {134, 50, 49}};
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.code);
        key(s.code);
        EXPECT_EQ(s.fov, SniperControlHandler::getKeyboardFov());
        // Read before fovOf, which overwrites the camera's value.
        const int got = cm->getFOV();
        EXPECT_EQ(fovOf(s.applied), got);
    }
    // Not below 6.
    for (int i = 0; i < 60; ++i)
        key('Q');
    // From 50, 44 presses reach 6, and the other 16 must change nothing.
    EXPECT_EQ(6, SniperControlHandler::getKeyboardFov());
}

// The driving handler: the tilt's steering in double arithmetic, its filter
// and the orientation's flip; the wheel, sliders and pedals; the radio
// toggle; the race countdown; getting out by either door or onto the
// pavement; the keyboard's playing keys and its developer bindings.
#include "ControlFixture.h"

#include "Core/ScreenTurn.h"

#include "States/GSInGameMenu.h"
#include "States/StateMachine.h"

#include "../World/GroundFixture.h"

#include "Interface/ToggleButton.h"
#include "Interface/VehicleCamera.h"

#include "scene/ICameraSceneNode.h"

#include <cmath>

using namespace controltest;

namespace
{
using DrivingControlsTest = ControlsTest;
using namespace EvVButton::ButtonType;
} // namespace

// The expected figures fit (|x| - 0.05) / 0.95 * 3, with the sign of x put back and the result
// capped at 1. So 0.2 gives 0.15 / 0.95 * 3 = 0.473684, 0.3666 gives 0.999789, and 0.3667 gives
// 1.000105, which the cap turns into 1.
TEST(DrivingTilt, theDeadZoneAndTheScaleAreComputedInDoublePrecision)
{
    const struct
    {
        float x;
        float steering;
    } cases[] = {
        {0.0f, 0.0f},         {0.04f, 0.0f},         {-0.04f, 0.0f},       {0.2f, 0.47368422f},
        {-0.2f, -0.47368422f}, {0.3666f, 0.99978949f}, {0.3667f, 1.0f},     {-0.3667f, -1.0f},
        {0.9f, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        // Within a float's step of the decimal figures (the event carries a
        // float: 0.3666 is 0.36660000681...).
        EXPECT_NEAR(c.steering, CDrivingControlHandler::tiltSteering(c.x, 0), 1e-7);
        EXPECT_NEAR(-c.steering, CDrivingControlHandler::tiltSteering(c.x, 1), 1e-7) << "orientation 1 flips it";
        // Orientation 3 keeps the sign, so the flip hangs on the value 1 and not on a non-zero
        // orientation in general.
        EXPECT_NEAR(c.steering, CDrivingControlHandler::tiltSteering(c.x, 3), 1e-7);
    }
    // Double arithmetic stored as a float: the float factor 1.0526316f would
    // give 0.47368425.
    EXPECT_EQ(0.47368422f, CDrivingControlHandler::tiltSteering(0.2f, 0));
    // The float 0.05 lies just above the double 0.05: past the dead zone by
    // a hair, steering all but nothing.
    EXPECT_NEAR(0.0, CDrivingControlHandler::tiltSteering(0.05f, 0), 1e-8);
    // The excess is about 7.5e-10, which the scale takes to some 2.4e-9. That is why the check
    // allows 1e-8 instead of asking for an exact zero.
    EXPECT_NEAR(0.0, CDrivingControlHandler::tiltSteering(-0.05f, 0), 1e-8);
}

// The quaternions are stored x, y, z, w. A quarter turn has its axis along the cross product of
// the two vectors: up with x gives +y, up with y gives -x, each with a sine and cosine of 0.7071.
// For opposite vectors the cross product vanishes and gives no axis, so the y axis is expected; w
// is then the float cosine of a right angle, -4.37e-8 and not quite zero.
TEST(DrivingTilt, theRotationFromTheVerticalToAnAxis)
{
    const float up[3] = {0, 0, 1};
    const struct
    {
        const char* what;
        float b[3];
        float q[4];
    } cases[] = {
        {"equal", {0, 0, 1}, {0, 0, 0, 1}},
        {"opposite", {0, 0, -1}, {0, 1, 0, -4.371139e-8f}},
        {"a quarter turn to x", {1, 0, 0}, {0, 0.70710677f, 0, 0.70710677f}},
        {"a quarter turn to y", {0, 1, 0}, {-0.70710677f, 0, 0, 0.70710677f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        float q[4];
        CDrivingControlHandler::rotationBetween(up, c.b, q);
        // A quaternion and its negation turn a vector alike, but the components are compared one
        // by one, so a result with all its signs reversed fails here.
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(c.q[i], q[i], 1e-6) << i;
        }
    }
}

TEST_F(DrivingControlsTest, theTiltSteersOnlyWithTheTiltLayoutAndItsFilterIsGeometric)
{
    PlayerTest* p = walker();
    Vehicle* v = car();
    takeWheel(p, v);
    CDrivingControlHandler* driving = Controls->getDriving();
    // Raised before the layout is on, this event must leave the filter at zero as well; the series
    // below counts on starting from there.
    Events->raise(EvAcceleration(0.2f, 0, 1));
    EXPECT_EQ(0.0f, v->getTiltSteering()) << "no tilt layout";
    EXPECT_EQ(0.0f, driving->getFilteredX());

    driving->enableAccelerometer();
    // Each event keeps 0.7 of the old value and adds 0.3 of the new one, so a steady 1 gives 0.3,
    // 0.51, 0.657 and so on, which is 1 - 0.7^n.
    for (int n = 1; n <= 5; ++n)
    {
        Events->raise(EvAcceleration(1, 0, 0));
        EXPECT_NEAR(1 - std::pow(0.7, n), driving->getFilteredX(), 1e-6) << n;
    }
    EXPECT_EQ(screenturn::vehicleSteering(1.0f), v->getTiltSteering());
    ZA3DAdavi::s_orientation = duz::video::EOO_90;
    // The steering comes from the raw reading, not from the filter. The filtered x is still near
    // 0.64 after this event (0.7 * 0.832 + 0.3 * 0.2), which would steer fully, whereas 0.2 gives
    // the 0.4737 expected below.
    Events->raise(EvAcceleration(0.2f, 0, 1));
    EXPECT_EQ(screenturn::vehicleSteering(-0.47368422f), v->getTiltSteering());

    // The camera rolls by half the filtered tilt's angle, the other way
    // under orientation 1: the up vector the event left is the one the
    // camera manager gives for that angle.
    CameraManager* cm = CameraManager::getInstance();
    ASSERT_NE(nullptr, cm->getCamera());
    for (int orientation : {0, 1})
    {
        SCOPED_TRACE(orientation);
        ZA3DAdavi::s_orientation = static_cast<duz::video::E_ORTHO_ORIENTATION>(orientation);
        Events->raise(EvAcceleration(0.3f, 0.1f, 0.9f));
        // Kept as a copy, because the updateUpVector calls below replace the camera's own up
        // vector.
        const vector3df rolled = cm->getCamera()->getUpVector();
        // Read after the event, so these are the values that already include it; the roll has to
        // be worked out from the same ones.
        const float fx = driving->getFilteredX(), fy = driving->getFilteredY(), fz = driving->getFilteredZ();
        const float roll = std::atan2(fx, std::sqrt(fz * fz + fy * fy));
        cm->updateUpVector(orientation == 1 ? roll * 0.5f : -roll * 0.5f);
        const vector3df expected = cm->getCamera()->getUpVector();
        EXPECT_NEAR(expected.X, rolled.X, 1e-5);
        EXPECT_NEAR(expected.Y, rolled.Y, 1e-5);
        EXPECT_NEAR(expected.Z, rolled.Z, 1e-5);
        cm->updateUpVector(orientation == 1 ? -roll * 0.5f : roll * 0.5f);
        // With a roll near zero both signs would give almost the same up vector, and the
        // comparison above would pass for either. This asks for the two to be clearly apart.
        EXPECT_GT((cm->getCamera()->getUpVector() - rolled).getLength(), 0.1f) << "not the other way";
    }

    // Hiding the tilt layout lets go of everything the tilt and keys held.
    v->setHeldThrottle(1);
    // The held throttle was put on the car directly, with no key down, so the zero below has to
    // come from this call and not from a key's release.
    driving->disableAccelerometer();
    EXPECT_FALSE(driving->isTiltSteeringOn());
    EXPECT_EQ(0.0f, v->getTiltSteering());
    EXPECT_EQ(0.0f, v->getHeldThrottle());
}

TEST_F(DrivingControlsTest, theWheelSlidersAndPedalsDrive)
{
    PlayerTest* p = walker();
    Vehicle* v = car();
    takeWheel(p, v);
    // Which way that turns on the screen is the screen directions test's.
    Events->raise(EvWheelTurn(true, 0.25f));
    EXPECT_EQ(screenturn::vehicleTurnsRight(true), v->getSteeringDirection());
    EXPECT_EQ(0.25f, v->getSteeringAmount());
    Events->raise(EvLeftRightStickMove(false, 0.75f));
    EXPECT_EQ(screenturn::vehicleTurnsRight(false), v->getSteeringDirection());
    EXPECT_EQ(0.75f, v->getSteeringAmount());
    // One stick event serves both pedals: its direction flag picks throttle for up and brake for
    // down, and its amount goes to the chosen one unchanged.
    Events->raise(EvUpDownStickMove(true, 0.5f));
    EXPECT_EQ(0.5f, v->getThrottle());
    Events->raise(EvUpDownStickMove(false, 0.4f));
    EXPECT_EQ(0.4f, v->getBrakeAmount());

    // Every phase of a held pedal, the release and the cancel included.
    for (int state = EvVirtualButton::VB_PRESSED; state <= EvVirtualButton::VB_CANCELLED; ++state)
    {
        SCOPED_TRACE(state);
        // Zeroed on each pass, as is the brake below, so that a full pedal is the work of this
        // phase and not left over from the one before.
        v->accelerate(0);
        button(state, BT_ACCELERATE);
        EXPECT_EQ(1.0f, v->getThrottle());
        v->brake(0);
        button(state, BT_BRAKE);
        EXPECT_EQ(1.0f, v->getBrakeAmount());
    }
    button(EvVirtualButton::VB_RELEASED, BT_MENU);
    EXPECT_EQ(1, Controls->getInGameMenuRequests());
    EXPECT_NE(nullptr, dynamic_cast<GSInGameMenu*>(StateMachine::getInstance()->getTopState()));
}

TEST_F(DrivingControlsTest, theRadioToggleSetsOrClearsTheCarsFlag)
{
    PlayerTest* p = walker();
    Vehicle* v = car();
    takeWheel(p, v);
    const std::uint32_t flag = Vehicle::VF_RADIO_MAY_START;
    // The steps run on one car and build on each other. The fourth turns the toggle off but only
    // presses, so the flag set by the third stays; the fifth releases and clears it. A cancel
    // counts like a release.
    const struct
    {
        bool on;
        int state;
        bool flagged;
    } steps[] = {{true, EvVirtualButton::VB_RELEASED, true},
                 {false, EvVirtualButton::VB_CANCELLED, false},
                 {true, EvVirtualButton::VB_CANCELLED, true},
                 {false, EvVirtualButton::VB_PRESSED, true},
                 {false, EvVirtualButton::VB_RELEASED, false}};
    for (const auto& s : steps)
    {
        // The toggle is set by hand and the event sent separately: the handler reads the toggle's
        // state when the event comes, and the event itself carries no on or off.
        Hud->radioToggle->setOn(s.on);
        button(s.state, BT_RADIO);
        EXPECT_EQ(s.flagged, (v->getState() & flag) != 0) << s.on << " " << s.state;
    }
    // Back in the car later, the radio follows the flag.
    Controls->exitCar(false);
    // Set against the flag, which the last step left clear, so that finding the toggle off after
    // boarding shows the car's flag was applied to it.
    Hud->radioToggle->setOn(true);
    takeWheel(p, v);
    EXPECT_FALSE(Hud->radioToggle->isOn());
}

TEST_F(DrivingControlsTest, aRaceCountdownBlocksAllButTheSkip)
{
    PlayerTest* p = walker();
    Vehicle* v = car();
    takeWheel(p, v);
    ScriptManager* scripts = ScriptManager::getInstance();
    // The mission table makes the race (a missing one leaves it idle).
    scripts->loadMissions("./no_missions.gmap");
    ASSERT_NE(nullptr, scripts->getRace());
    // From here until go() the race is counting down, and the wheel, the pedal and the key below
    // must all leave the car untouched.
    scripts->getRace()->ready();
    Events->raise(EvWheelTurn(true, 0.5f));
    button(EvVirtualButton::VB_HELD, BT_ACCELERATE);
    key('W');
    EXPECT_EQ(0.0f, v->getSteeringAmount());
    EXPECT_EQ(0.0f, v->getThrottle());
    EXPECT_EQ(0.0f, v->getHeldThrottle());
    // The skip needs a cinematic to act on, so one is forced while the countdown still runs.
    scripts->forceCinematicState(ScriptManager::Cinematic);
    button(EvVirtualButton::VB_RELEASED, BT_SKIP);
    EXPECT_TRUE(scripts->isSkipping());
    scripts->forceCinematicState(ScriptManager::Gameplay);
    ScriptManager::tearDown();

    // Fetched again, since the pointer taken before tearDown belongs to the old manager. The
    // mission table has to be loaded again too, or there is no race to start.
    scripts = ScriptManager::getInstance();
    scripts->loadMissions("./no_missions.gmap");
    scripts->getRace()->ready();
    scripts->getRace()->go();
    button(EvVirtualButton::VB_HELD, BT_ACCELERATE);
    EXPECT_EQ(1.0f, v->getThrottle()) << "racing, the pedals work";
}

TEST_F(DrivingControlsTest, gettingOutTakesTheFirstFreeDoorAndIsRefusedAirborne)
{
    const struct
    {
        const char* what;
        // The wall at x 1100 blocks the first door; the tests below add one at x 900 for the
        // second.
        std::vector<vector3df> walls;
        bool airborne;
        int carState;
        //! Seated for the exit on the driver's side (the first door), or
        //! not; -1 stays.
        int leftSeat;
    } cases[] = {
        {"both free", {}, false, CAR_GET_OUT, 1},
        {"first blocked", {vector3df(1100, 960, 0)}, false, CAR_GET_OUT, 0},
        {"airborne", {}, true, CAR_NONE, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const vector3df& w : c.walls)
            wall(w);
        PlayerTest* p = walker(vector3df(3000, 3000, 0));
        Vehicle* v = car();
        takeWheel(p, v);
        // A known starting state, so that CAR_NONE after the press, and after the refused exit,
        // means nothing was begun.
        p->setCarState(CAR_NONE);
        const vector3df before = p->GetPosition();
        v->forceAirborne(c.airborne);
        button(EvVirtualButton::VB_PRESSED, BT_VEHICLE);
        EXPECT_EQ(CAR_NONE, p->getCarState()) << "on the release only";
        button(EvVirtualButton::VB_RELEASED, BT_VEHICLE);
        EXPECT_EQ(c.carState, p->getCarState());
        // Taken before the positionInVehicle calls below, which move the player themselves. The
        // exit's place is recognised by seating the player on each side and comparing: the
        // expected side must match, and the other must differ, which also proves the two seats are
        // apart.
        const vector3df at = p->GetPosition();
        if (c.leftSeat >= 0)
        {
            // Placed in the seat of that side to climb out.
            p->positionInVehicle(c.leftSeat == 1);
            EXPECT_EQ(at, p->GetPosition());
            p->positionInVehicle(c.leftSeat == 0);
            EXPECT_NE(at, p->GetPosition());
        }
        else
        {
            EXPECT_EQ(before, at);
        }
        // Getting out locks the controls until the player is out.
        EXPECT_EQ(c.leftSeat >= 0, Controls->isLocked());
        // Each case starts afresh: the player out, the controls unlocked, and the walls gone so
        // that they block no door in the next one.
        Controls->exitCar(false);
        Controls->unlock();
        for (phys::Body* b : Walls)
            PhysicAttributes::s_world->DestroyBody(b);
        // The bodies are destroyed by now, so the list must not keep their pointers for a later
        // pass to destroy again.
        Walls.clear();
    }
}

TEST_F(DrivingControlsTest, bothDoorsBlockedPutThePlayerOnThePavementStandingWithoutATarget)
{
    // Sidewalk all round, the cell at x 1000-2000 raised to 40.
    const worldtest::NavMeshDesc ground = worldtest::gridGround(
        3, 2, 1000, [](int, int) { return worldtest::NavSet::Sidewalk; },
        [](int c, int) { return c >= 1 ? 40.0f : 0.0f; });
    const testsupport::NavMeshBuilder builder(ground);
    const std::vector<std::uint8_t> bytes = builder.heightMapBytes();
    put("pavement.bcol", std::string(bytes.begin(), bytes.end()));
    duz::scene::ISceneNode* scene = Smgr->loadColladaScene("./pavement.bcol");
    ASSERT_NE(nullptr, scene);
    PhysicAttributes::CreateNeighborTris(scene, 0);
    // Dropped only after the neighbour triangles are built from it, as the drop may destroy the
    // node.
    scene->drop();
    const std::vector<std::uint8_t> nav = builder.file().bytes();
    ASSERT_TRUE(PhysicAttributes::LoadArraysFromMemory(nav.data(), nav.size()));

    wall(vector3df(1100, 960, 0));
    wall(vector3df(900, 960, 0));
    PlayerTest* p = walker(vector3df(3000, 3000, 0));
    NPC* target = spawn(PedMetatype, vector3df(1300, 1000, 0));
    Vehicle* v = car();
    takeWheel(p, v);
    // Given a target first, so that having none at the end shows that getting out cleared it.
    p->_SetTarget(target, false);
    button(EvVirtualButton::VB_RELEASED, BT_VEHICLE);
    EXPECT_EQ(CAR_OUT, p->getCarState()) << "out at once";
    std::uint16_t triangle = 0;
    // The same question the exit is expected to ask, from the car's position. The comparison needs
    // the answer to be repeatable for the same arguments, in spite of the function's name.
    const vector3df pavement = PhysicAttributes::GetRandomDestination(
        static_cast<std::uint16_t>(PhysicAttributes::MATERIAL_TYPE_SIDEWALK), triangle, v->GetPosition(), 0, 0);
    EXPECT_NEAR(pavement.X, p->GetPosition().X, 1e-3);
    EXPECT_NEAR(pavement.Y, p->GetPosition().Y, 1e-3);
    // The height is checked against the ground under the player and not against the pavement
    // point's Z. The raised cells make a height left at zero show up there.
    EXPECT_EQ(p->getPhysicAttributes()->GetHeight(p->GetPosition(), 0, false), p->GetPosition().Z) << "on the ground";
    EXPECT_FALSE(p->hasTarget());
    EXPECT_EQ(Character::ANIM_IDLE, p->getCurrentAnimation());
}

TEST_F(DrivingControlsTest, withoutAnyPavementThePlayerStaysBesideTheCar)
{
    // A city without pavement would send the player to the world's origin.
    wall(vector3df(1100, 960, 0));
    wall(vector3df(900, 960, 0));
    PlayerTest* p = walker(vector3df(3000, 3000, 0));
    Vehicle* v = car();
    takeWheel(p, v);
    button(EvVirtualButton::VB_RELEASED, BT_VEHICLE);
    EXPECT_EQ(CAR_OUT, p->getCarState());
    // The walls stand more than 1300 from the origin, so a player sent there could not be within
    // 300 of a car between them.
    EXPECT_LT(p->GetPosition().getDistanceFrom(v->GetPosition()), 300.0f);
}

TEST_F(DrivingControlsTest, theKeysDriveAndTheDeveloperKeysTuneTheCar)
{
    PlayerTest* p = walker();
    Vehicle* v = car();
    takeWheel(p, v);
    // Codes 135 to 138 do the same as W, S, A and D in turn. Throttle and brake share one held
    // value, +1 and -1, and so do right and left.
    const struct
    {
        int code;
        float throttle, steering;
    } keys[] = {{'W', 1, 0}, {135, 1, 0}, {'S', -1, 0}, {136, -1, 0},
                {'A', 0, -1}, {137, 0, -1}, {'D', 0, 1}, {138, 0, 1}};
    for (const auto& k : keys)
    {
        SCOPED_TRACE(k.code);
        // Set anew for each key, because a steering key zeroes it; the throttle keys must leave it
        // at 0.5.
        v->setTiltSteering(0.5f);
        key(k.code);
        EXPECT_EQ(k.throttle, v->getHeldThrottle());
        EXPECT_EQ(screenturn::vehicleSteering(k.steering), v->getHeldSteering());
        EXPECT_EQ(k.steering != 0 ? 0.0f : 0.5f, v->getTiltSteering()) << "a steering key takes over the tilt";
        key(k.code, false);
        EXPECT_EQ(0.0f, v->getHeldThrottle());
        EXPECT_EQ(0.0f, v->getHeldSteering());
    }

    // Developer keys: off, nothing; on, the car dies and the camera tunes.
    CControlManager::s_developerKeys = false;
    key('E');
    EXPECT_LT(0, v->getHealth());
    key(132);
    // Still -1, the value for no parameter chosen: with developer keys off the step is ignored.
    EXPECT_EQ(-1, Controls->getDriving()->getTuningParameter());
    CControlManager::s_developerKeys = true;
    // This key steps down and 132 steps up. From -1 down is -2, which wraps to 4; from 4 up is 5,
    // which wraps to 0.
    key(131);
    EXPECT_EQ(4, Controls->getDriving()->getTuningParameter()) << "below 0 wraps to 4";
    key(132);
    EXPECT_EQ(0, Controls->getDriving()->getTuningParameter()) << "above 4 wraps to 0";
    const int minimum = v->getCameraMinDistance();
    EXPECT_EQ(static_cast<float>(minimum), CameraManager::getInstance()->getVehicleCamera()->getDistance());
    // With parameter 0 chosen this key adds one to the car's minimum camera distance, and the live
    // vehicle camera must follow at once.
    key(134);
    EXPECT_EQ(minimum + 1, v->getCameraMinDistance());
    EXPECT_EQ(static_cast<float>(minimum + 1), CameraManager::getInstance()->getVehicleCamera()->getDistance());
    key('E');
    EXPECT_EQ(0, v->getHealth());
}

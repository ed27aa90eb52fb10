// The camera kinds on their own: the one vector rotation, the follow
// camera's circle, height and pitch band, the lock camera's shoulder, the
// first-person camera's gestures (read from the touch screen, acting from
// the second frame of a steady count), the vehicle camera's distance and
// its return behind the car, the free-look orbit and the scene camera's fixed viewpoint.
#include "Core/Application.h"
#include "Core/TouchScreenWin32.h"
#include "Interface/CameraManager.h"
#include "Interface/FPSCamera.h"
#include "Interface/FollowCamera.h"
#include "Interface/FreeLookCamera.h"
#include "Interface/LockCamera.h"
#include "Interface/SceneCamera.h"
#include "Interface/VehicleCamera.h"
#include "States/MenuManager.h"
#include "World/Character.h"
#include "World/ObjectRecords.h"
#include "World/Transformation.h"

#include "support/TestDevice.h"

#include "core/quaternion.h"
#include "device/VedidozeDevice.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace duz;
using duz::core::vector3df;

namespace camerakinds
{

//! A character with only a scene node: where it stands, its root height
//! and its camera offset are all the cameras read.
class Walker : public Character
{
public:
    Walker() : Character(1) {}
    Weapon* getWeapon() const override { return nullptr; }
    void applyDamage(int, LevelObject*, bool) override {}
};

//! Each component within tolerance.
::testing::AssertionResult near(const vector3df& expected, const vector3df& actual, float tolerance)
{
    if (std::fabs(expected.X - actual.X) <= tolerance && std::fabs(expected.Y - actual.Y) <= tolerance &&
        std::fabs(expected.Z - actual.Z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.X << ", " << expected.Y << ", " << expected.Z
                                         << "), got (" << actual.X << ", " << actual.Y << ", " << actual.Z << ")";
}

class CameraKindsTest : public testsupport::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        Application::ResetInstance();
        CameraManager::clean();
        Application::GetInstance()->setDevice(new testsupport::TestDevice(testsupport::nullParams()));
        Smgr = Application::GetInstance()->getDevice()->getSceneManager();
        Touches = new TouchScreenWin32();
        Application::GetInstance()->setTouchScreen(Touches);
        MenuManager::getInstance()->setConsumedCursors(false);
    }
    void TearDown() override
    {
        CameraManager::clean();
        for (LevelObject* o : Objects)
            delete o;
        Application::ResetInstance();
        DeviceFixture::TearDown();
    }
    Walker* walker(const vector3df& at)
    {
        auto* w = new Walker();
        scene::ISceneNode* node = Smgr->addEmptySceneNode();
        w->setSceneNode(node);
        w->SetPosition(at);
        Objects.push_back(w);
        return w;
    }
    Transformation* marker(const vector3df& at)
    {
        auto* m = new Transformation();
        m->SetPosition(at);
        Objects.push_back(m);
        return m;
    }

    scene::ISceneManager* Smgr = nullptr;
    TouchScreenWin32* Touches = nullptr;
    std::vector<LevelObject*> Objects;
};

TEST(CameraRotation, TurnsClockwiseLookingDownTheAxis)
{
    const float quarter = 1.5707964f;
    const struct
    {
        vector3df v, axis;
        float radians;
        vector3df expected;
    } cases[] = {
        {{1, 0, 0}, {0, 0, 1}, quarter, {0, -1, 0}},
        {{0, 1, 0}, {1, 0, 0}, quarter, {0, 0, -1}},
        {{0, 0, 1}, {0, 1, 0}, quarter, {-1, 0, 0}},
        {{3, 4, 5}, {0, 0, 1}, 0, {3, 4, 5}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(near(c.expected, Camera::rotate(c.v, c.axis, c.radians), 1e-5f));

    // The roll's quaternion is used as built: with an axis of length 2 the
    // turn also scales.
    const vector3df raw = Camera::rotate(vector3df(1, 0, 0), vector3df(0, 0, 2), quarter, false);
    EXPECT_GT(raw.getLength(), 1.5f);
    EXPECT_EQ(vector3df(0, 0, 0), Camera::normalised(vector3df(0, 0, 0)));
}

TEST_F(CameraKindsTest, FollowCameraHoldsOnTheCircleThenRefreshesTheMovementFrame)
{
    Walker* w = walker(vector3df(0, 0, 0));
    FollowCamera follow(w);
    // Front of an unturned node is -y: behind is +y; 240 over the ground
    // he stands on.
    EXPECT_TRUE(near(vector3df(0, 450, 240), follow.getPosition(), 1e-3f));
    EXPECT_TRUE(near(vector3df(0, 0, 180), follow.getLookAt(), 1e-3f));
    EXPECT_TRUE(near(vector3df(0, 1, 0), w->getCameraOffset(), 1e-5f)) << "up x facing points at the camera";
    EXPECT_TRUE(near(vector3df(1, 0, 0), follow.getFacing(), 1e-5f));

    FollowCamera front(nullptr);
    front.init(w, 1);
    EXPECT_TRUE(near(vector3df(0, -450, 240), front.getPosition(), 1e-3f));
    const vector3df kept = front.getPosition();
    front.init(w, 2);
    EXPECT_TRUE(near(vector3df(kept.X, kept.Y, 240), front.getPosition(), 1e-3f)) << "other parameters keep the place";

    // Exactly 450 away: the camera stays and asks for a refresh.
    w->setCameraOffset(vector3df(1, 0, 0));
    follow.update(0.016f);
    EXPECT_TRUE(follow.isOffsetRefreshPending());
    EXPECT_TRUE(near(vector3df(0, 450, 240), follow.getPosition(), 1e-3f));
    EXPECT_TRUE(near(vector3df(1, 0, 0), w->getCameraOffset(), 1e-5f));

    // The target moved: the frame is refreshed from where the camera was,
    // then the camera follows it.
    w->SetPosition(vector3df(0, -50, 0));
    follow.update(0.016f);
    EXPECT_FALSE(follow.isOffsetRefreshPending());
    EXPECT_TRUE(near(vector3df(0, 1, 0), w->getCameraOffset(), 1e-5f));
    EXPECT_TRUE(near(vector3df(0, 400, 240), follow.getPosition(), 1e-3f));
}

TEST_F(CameraKindsTest, FollowCameraKeepsItsHeightOverTheReferenceHeight)
{
    Walker* w = walker(vector3df(0, 0, 0));
    FollowCamera follow(w);
    // Up a slope, with the walk cycle's root 20 above the feet: the
    // camera rises with the feet, not with the bob.
    w->setRootHeight(20);
    w->SetPosition(vector3df(0, -100, 100));
    follow.update(0.016f);
    EXPECT_FLOAT_EQ(80, follow.getGroundHeight());
    EXPECT_FLOAT_EQ(240 + 80, follow.getPosition().Z);
    EXPECT_FLOAT_EQ(80 + 180, follow.getLookAt().Z);
    w->setRootHeight(35);
    follow.update(0.016f);
    EXPECT_FLOAT_EQ(240 + 65, follow.getPosition().Z);
}

// The camera starts at one height over the ground whatever poses the
// player: the load places him before any clip lifts his root 90 over his
// feet, a cut-scene's end finds him posed; both ways the camera stands 240
// over the ground and keeps that as he walks on.
TEST_F(CameraKindsTest, FollowCameraStartsAtOneHeightOverTheGroundWhateverPosesThePlayer)
{
    for (const float root : {0.0f, 90.0f})
    {
        Walker* w = walker(vector3df(0, 0, 100 + root));
        w->setRootHeight(root);
        FollowCamera follow(w);
        EXPECT_FLOAT_EQ(100 + 240, follow.getPosition().Z) << "root " << root;
        EXPECT_FLOAT_EQ(100 + 180, follow.getLookAt().Z) << "root " << root;
        // Posed (or posed again) and walking on: the same height.
        w->setRootHeight(90);
        w->SetPosition(vector3df(0, -20, 190));
        follow.update(0.033f);
        EXPECT_FLOAT_EQ(100 + 240, follow.getPosition().Z) << "root " << root << " then posed";
    }
}

TEST_F(CameraKindsTest, FollowCameraTouchRatesTurnsAndPitchBand)
{
    FollowCamera follow(nullptr);
    follow.updateAngles(48, 32);
    EXPECT_FLOAT_EQ(6.0f, follow.getYawSpeed());
    EXPECT_FLOAT_EQ(-6.0f, follow.getPitchSpeed());
    follow.updateAngles(-24, 0);
    EXPECT_FLOAT_EQ(-3.0f, follow.getYawSpeed()) << "each call replaces";
    EXPECT_FLOAT_EQ(0, follow.getPitchSpeed());

    // The band: 45 degrees from the vertical stops going up, 80 going
    // down; each lets the other way through. dy > 0 pitches up.
    const vector3df target(0, 0, 0);
    vector3df up(0, 0, 1), side(-1, 0, 0);
    const struct
    {
        float angle;
        int dy;
        bool applied;
    } cases[] = {{45, 32, false}, {45, -32, true}, {80, -32, false}, {80, 32, true}, {60, 32, true}};
    for (const auto& c : cases)
    {
        const float a = c.angle * kCameraDegToRad;
        follow.setPosition(vector3df(0, -100 * std::sin(a), 100 * std::cos(a)));
        follow.updateAngles(0, c.dy);
        follow.updatePosition(0.01f, target, 100, up, side, 80, 45);
        const float after = std::acos(follow.getPosition().Z / 100) * kCameraRadToDeg;
        if (c.applied)
        {
            // Turned for the look step's time, not the frame's 0.01 s.
            EXPECT_NEAR(c.angle - c.dy / 320.0f * 60 * kTouchLookFrameSeconds * kCameraRadToDeg, after, 0.01f)
                << c.angle << " " << c.dy;
            EXPECT_EQ(0, follow.getPitchSpeed());
        }
        else
        {
            EXPECT_NEAR(c.angle, after, 0.01f) << c.angle << " " << c.dy;
            EXPECT_NE(0, follow.getPitchSpeed()) << "a refused pitch is kept";
        }
    }

    // The yaw turns about up, by its rate for the look step (6 radians a
    // second for a thirtieth: 0.2), whatever the frame's time, and is spent.
    follow.setPosition(vector3df(100, 0, 0));
    follow.updateAngles(48, 0);
    follow.updatePosition(0.2617994f, target, 100, up, side, 80, 45);
    EXPECT_TRUE(near(vector3df(100 * std::cos(0.2f), -100 * std::sin(0.2f), 0), follow.getPosition(), 0.01f));
    EXPECT_EQ(0, follow.getYawSpeed());
}

TEST_F(CameraKindsTest, FollowCameraGoesBehindFacingAnObject)
{
    Walker* w = walker(vector3df(10, 20, 30));
    Transformation* thing = marker(vector3df(110, 20, 30));
    FollowCamera follow(w);
    follow.goBehind(thing);
    EXPECT_TRUE(near(vector3df(10 - 450, 20, 180), follow.getPosition(), 1e-3f));
    EXPECT_TRUE(near(vector3df(10, 20, 210), follow.getLookAt(), 1e-3f));
    follow.goBehind(nullptr);
    EXPECT_TRUE(near(vector3df(10 - 450, 20, 180), follow.getPosition(), 1e-3f));
}

TEST_F(CameraKindsTest, LockCameraStandsBehindTheRightShoulder)
{
    Walker* w = walker(vector3df(0, 0, 0));
    Transformation* enemy = marker(vector3df(0, 1000, 0));
    LockCamera lock(w);
    EXPECT_EQ(vector3df(0, 0, 0), lock.getPosition()) << "no target: the viewpoint stays";
    w->SetTarget(enemy);
    // Facing its target, as the player in combat does: along +y, whose
    // screen right (z up, left-handed) is -x. `GetRight` points the other
    // way, to +x: the camera stands on its opposite.
    w->turnToward(enemy->GetPosition());
    ASSERT_TRUE(near(vector3df(1, 0, 0), w->GetRight(), 1e-5f));
    lock.update(0.016f);
    EXPECT_TRUE(near(vector3df(-80, -300, 150), lock.getPosition(), 1e-3f));
    EXPECT_TRUE(near(vector3df(0, 1000, 120), lock.getLookAt(), 1e-3f));
}

TEST_F(CameraKindsTest, FirstPersonTiltAndZoomLimits)
{
    CameraManager* cm = CameraManager::getInstance();
    FPSCamera* fps = cm->getFPSCamera();
    fps->incVerticalAngle(28);
    fps->incVerticalAngle(5);
    EXPECT_FLOAT_EQ(33, fps->getVerticalAngle());
    fps->incVerticalAngle(5);
    EXPECT_FLOAT_EQ(33, fps->getVerticalAngle()) << "past 30 it stops";
    fps->incVerticalAngle(-3);
    EXPECT_FLOAT_EQ(30, fps->getVerticalAngle());

    cm->setFOV(30);
    fps->zoom(5);
    fps->zoom(51);
    EXPECT_EQ(30, cm->getFOV());
    fps->zoom(6);
    EXPECT_EQ(6, cm->getFOV());
}

TEST_F(CameraKindsTest, FirstPersonGesturesActFromTheSecondFrameOfASteadyCount)
{
    CameraManager* cm = CameraManager::getInstance();
    FPSCamera* fps = cm->getFPSCamera();
    Transformation* player = marker(vector3df(0, 0, 0));
    // Turned 90 degrees about x, so that the yaw's product does not commute.
    const float s = std::sqrt(0.5f);
    player->SetRotation(core::quaternion(s, 0, 0, s));
    fps->init(player, 0);
    cm->setFOV(50);

    // Pinch: two fingers 50 apart, then 150: 100 pixels of spread narrow
    // the view by 10 degrees.
    Touches->touchBegan(Point2D<short>(100, 100), 0);
    Touches->touchBegan(Point2D<short>(150, 100), 1);
    fps->updateTouchInputs();
    EXPECT_EQ(2, fps->getTouchCount());
    EXPECT_EQ(50, fps->getPinchDistance());
    EXPECT_FLOAT_EQ(50, fps->getZoom());
    Touches->touchMoved(Point2D<short>(250, 100), 1);
    fps->updateTouchInputs();
    EXPECT_NEAR(40, fps->getZoom(), 1e-4f);
    EXPECT_EQ(39, cm->getFOV()) << "40 degrees read back truncated";
    // Another 500 pixels stop at 6.
    Touches->touchMoved(Point2D<short>(100, 600), 0);
    Touches->touchMoved(Point2D<short>(100, 100), 0);
    fps->updateTouchInputs();
    Touches->touchMoved(Point2D<short>(250, 650), 1);
    fps->updateTouchInputs();
    EXPECT_FLOAT_EQ(6, fps->getZoom());

    // Three fingers: nothing turns or zooms.
    cm->setFOV(50);
    Touches->touchBegan(Point2D<short>(300, 200), 2);
    fps->updateTouchInputs();
    Touches->touchMoved(Point2D<short>(310, 250), 2);
    Touches->touchMoved(Point2D<short>(260, 300), 1);
    fps->updateTouchInputs();
    EXPECT_EQ(3, fps->getTouchCount());
    EXPECT_EQ(49, cm->getFOV());
    EXPECT_EQ(core::quaternion(s, 0, 0, s), player->GetRotation());

    // One finger: 10 pixels right turn the player by
    // (49 / 320) × 10 × 0.017453292 radians to the screen's right (about z
    // the engine's quaternions' other way), applied before its own rotation
    // (q r, worked by hand; the screen directions test shows the turn).
    Touches->clear();
    fps->updateTouchInputs();
    Touches->touchBegan(Point2D<short>(100, 100), 0);
    fps->updateTouchInputs();
    EXPECT_EQ(core::quaternion(s, 0, 0, s), player->GetRotation()) << "the first frame only counts";
    Touches->touchMoved(Point2D<short>(110, 100), 0);
    fps->updateTouchInputs();
    const core::quaternion r = player->GetRotation();
    EXPECT_NEAR(0.70704365f, r.X, 1e-6f);
    EXPECT_NEAR(-0.00944856f, r.Y, 1e-6f);
    EXPECT_NEAR(-0.00944856f, r.Z, 1e-6f);
    EXPECT_NEAR(0.70704365f, r.W, 1e-6f);
    EXPECT_FLOAT_EQ(0, fps->getVerticalAngle());
    // 48 pixels down tilt up by (49 / 480) × 48.
    Touches->touchMoved(Point2D<short>(110, 148), 0);
    fps->updateTouchInputs();
    EXPECT_NEAR(49.0f / 480 * 48, fps->getVerticalAngle(), 1e-4f);

    // The menus took the touches: nothing at all.
    MenuManager::getInstance()->setConsumedCursors(true);
    const float tilt = fps->getVerticalAngle();
    Touches->touchMoved(Point2D<short>(110, 100), 0);
    fps->updateTouchInputs();
    EXPECT_FLOAT_EQ(tilt, fps->getVerticalAngle());
    MenuManager::getInstance()->setConsumedCursors(false);
}

TEST_F(CameraKindsTest, FirstPersonEntersOncePerStayAndExitRestoresTheView)
{
    CameraManager* cm = CameraManager::getInstance();
    FPSCamera* fps = cm->getFPSCamera();
    Walker* w = walker(vector3df(0, 0, 0));
    Transformation* enemy = marker(vector3df(0, 100, 0));
    w->SetTarget(enemy);
    fps->init(w, 0);
    EXPECT_TRUE(near(vector3df(0, 0, 75), fps->getPosition(), 1e-4f));
    EXPECT_TRUE(near(vector3df(0, -300, 0), fps->getLookAt(), 1e-4f));
    fps->incVerticalAngle(10);
    fps->enter();
    EXPECT_TRUE(fps->hasEntered());
    EXPECT_EQ(nullptr, w->getTarget());
    EXPECT_FALSE(w->getSceneNode()->isVisible());
    EXPECT_FLOAT_EQ(0, fps->getVerticalAngle());
    fps->incVerticalAngle(10);
    fps->enter();
    EXPECT_FLOAT_EQ(10, fps->getVerticalAngle()) << "once per stay";
    // Tilted 10 degrees about the right (-x) axis: the look goes down.
    fps->update(0.016f);
    EXPECT_LT(fps->getLookAt().Z, 0);
    cm->setFOV(20);
    fps->exit();
    EXPECT_FALSE(fps->hasEntered());
    EXPECT_TRUE(w->getSceneNode()->isVisible());
    EXPECT_EQ(49, cm->getFOV());
}

// A car heading +y, its right +x, camera parameters min 300, max 600,
// height 200, look-at height 100, look-ahead 250.
VehicleCamera::View car(float speed = 0, int travel = 0)
{
    VehicleCamera::View v;
    v.position = vector3df(0, 0, 0);
    v.front = vector3df(0, 1, 0);
    v.right = vector3df(1, 0, 0);
    v.speed = speed;
    v.travel = travel;
    v.minDistance = 300;
    v.maxDistance = 600;
    v.height = 200;
    v.lookAtHeight = 100;
    v.lookAhead = 250;
    return v;
}

TEST_F(CameraKindsTest, VehicleCameraDistanceFollowsTheSpeedOnlyFromBehind)
{
    VehicleCamera cam(nullptr);
    cam.place(car());
    EXPECT_TRUE(near(vector3df(0, -600, 200), cam.getPosition(), 1e-3f));
    EXPECT_TRUE(near(vector3df(0, 250, 100), cam.getLookAt(), 1e-3f));
    EXPECT_FLOAT_EQ(600, cam.getDistance());

    // Exactly behind (a = -1): no change.
    cam.setDistance(400);
    cam.follow(0.05f, car(10, 1));
    EXPECT_FLOAT_EQ(400, cam.getDistance());

    // A little off the axis (-1 < a < -0.9): +10 km/h over 0.05 s.
    struct Step
    {
        float from, lastSpeed, speed, expected;
    };
    const Step steps[] = {
        {400, 0, 10, 400 + 600 * 0.0005f},
        {599.9f, 0, 10, 600},       // never past the maximum
        {300.1f, 20, 0, 300},       // slowing brings it in, not past the minimum
        {400, 10, 10, 400},         // steady speed
    };
    for (const Step& s : steps)
    {
        cam.place(car());
        cam.setPosition(vector3df(-30, -600, 200));
        cam.setDistance(s.from);
        cam.setLastSpeed(s.lastSpeed);
        cam.follow(0.05f, car(s.speed, 1));
        EXPECT_NEAR(s.expected, cam.getDistance(), 1e-3f) << s.from << " " << s.speed;
        EXPECT_FLOAT_EQ(s.speed, cam.getLastSpeed());
    }

    // In front (0.9 < a < 1): speeding up brings it in by the minimum.
    cam.place(car());
    cam.setPosition(vector3df(30, 600, 200));
    cam.setDistance(500);
    cam.follow(0.05f, car(10, 0));
    EXPECT_NEAR(500 - 300 * 0.0005f, cam.getDistance(), 1e-3f);
}

// A car driven frame by frame (33 ms): its heading in degrees, its speed
// in km/h and its direction of travel; it moves along its heading, or
// against it when reversing.
struct DrivenCar
{
    VehicleCamera::View view = car();
    float heading = 90;

    void frame(VehicleCamera& cam, float speed, int travel, float turnDegrees = 0)
    {
        heading += turnDegrees;
        const float r = heading * 0.017453292f;
        view.front = vector3df(std::cos(r), std::sin(r), 0);
        view.right = vector3df(std::sin(r), -std::cos(r), 0);
        view.speed = speed;
        view.travel = travel;
        const float step = speed / 3.6f * 100 * 0.033f;
        view.position += view.front * (travel == 3 ? -step : step);
        cam.follow(0.033f, view);
    }
    //! Degrees between the line from the car to the camera and the car's
    //! rear, on the horizontal plane.
    float offRear(const VehicleCamera& cam) const
    {
        vector3df back = cam.getPosition() - view.position;
        back.Z = 0;
        back.normalize();
        const float dot = -back.dotProduct(view.front);
        return std::acos(std::fmax(-1.0f, std::fmin(1.0f, dot))) * 57.295776f;
    }
};

TEST_F(CameraKindsTest, VehicleCameraComesBackBehindAfterTurnsSpinsAndReverses)
{
    // Each manoeuvre from straight behind; the camera must be within 3
    // degrees of the car's rear, at its height (180 over the car's 0 + the
    // parameter's 200) and between the distances, within 45 frames (1.5
    // s) of its end, whether the car then drives on or stands.
    struct Manoeuvre
    {
        const char* name;
        int frames;
        float speed;
        int travel;
        float turnPerFrame;
        float spin; // an instant turn before it (a spin in a crash)
        float worstDuring;
        float startHeading;
    };
    const Manoeuvre cases[] = {
        {"a 90 degree turn at 30 km/h", 30, 30, 1, 3, 0, 60, 90},
        {"a slow 90 degree turn", 60, 10, 1, 1.5f, 0, 60, 90},
        {"a 180 degree turn", 45, 25, 1, 4, 0, 60, 90},
        {"a turn across the half turn (heading 170 to 190)", 20, 30, 1, 1, 0, 25, 170},
        {"a reverse", 90, 15, 3, 0, 0, 3, 90},
        {"a reverse round a corner", 60, 10, 3, -1.5f, 0, 60, 90},
        {"a spin by exactly a half turn", 1, 0, 0, 0, 180, 181, 90},
        {"a spin by three quarters", 1, 0, 0, 0, -270, 181, 90},
    };
    for (const Manoeuvre& m : cases)
        for (const bool standsAfter : {false, true})
        {
            VehicleCamera cam(nullptr);
            DrivenCar c;
            c.heading = m.startHeading;
            c.frame(cam, 0, 0);
            cam.place(c.view);
            const float height = cam.getPosition().Z - c.view.position.Z;
            c.heading += m.spin;
            float worst = 0;
            for (int i = 0; i < m.frames; ++i)
            {
                c.frame(cam, m.speed, m.travel, m.turnPerFrame);
                worst = std::fmax(worst, c.offRear(cam));
            }
            EXPECT_LE(worst, m.worstDuring) << m.name;
            for (int i = 0; i < 45; ++i)
                c.frame(cam, standsAfter ? 0 : 30, standsAfter ? 0 : 1);
            EXPECT_LT(c.offRear(cam), 3) << m.name << (standsAfter ? ", standing after" : ", driving on");
            EXPECT_FLOAT_EQ(height, cam.getPosition().Z - c.view.position.Z) << m.name << ": the height kept";
            vector3df flat = cam.getPosition() - c.view.position;
            flat.Z = 0;
            EXPECT_GE(flat.getLength(), 300 - 0.01f) << m.name;
            EXPECT_LE(flat.getLength(), 600 + 0.01f) << m.name;
        }

    // A look round by touch holds while the car stands, and gives way once
    // it has driven a second (driving off, the camera trails the car).
    VehicleCamera cam(nullptr);
    DrivenCar c;
    c.frame(cam, 0, 0);
    cam.place(c.view);
    cam.updateAngles(480, 0);
    vector3df up(0, 0, 1), side(1, 0, 0);
    cam.updatePosition(0.5f, c.view.position, 600, up, side, 80, 45);
    const float looked = c.offRear(cam);
    EXPECT_GT(looked, 45);
    for (int i = 0; i < 60; ++i)
        c.frame(cam, 0, 0);
    EXPECT_NEAR(looked, c.offRear(cam), 0.01f) << "held while the car stands";
    for (int i = 0; i < 90; ++i)
        c.frame(cam, 20, 1);
    EXPECT_LT(c.offRear(cam), 3) << "back behind after it";

    // The height over the car is kept, not the parameter.
    cam.place(car());
    cam.setPosition(vector3df(0, -600, 260));
    VehicleCamera::View raised = car();
    raised.position.Z = 40;
    cam.follow(0.016f, raised);
    EXPECT_FLOAT_EQ(300, cam.getPosition().Z);
}

TEST_F(CameraKindsTest, VehicleCameraSidesAndTouchTurn)
{
    VehicleCamera cam(nullptr);
    cam.place(car());
    cam.goToSide(false, car());
    EXPECT_TRUE(near(vector3df(600, 0, 0), cam.getPosition(), 1e-3f));
    EXPECT_TRUE(near(vector3df(0, 250, 100), cam.getLookAt(), 1e-3f));
    cam.goToSide(true, car());
    EXPECT_TRUE(near(vector3df(-600, 0, 0), cam.getPosition(), 1e-3f));

    cam.place(car());
    cam.updateAngles(48, 32);
    EXPECT_FLOAT_EQ(6, cam.getYawSpeed());
    vector3df up(0, 0, 1), side(1, 0, 0);
    cam.setPosition(vector3df(0, -600, 0));
    cam.updatePosition(0.2617994f, vector3df(0, 0, 0), 600, up, side, 80, 45);
    EXPECT_TRUE(near(vector3df(-600 * std::sin(0.2f), -600 * std::cos(0.2f), 0), cam.getPosition(), 0.01f));
    EXPECT_EQ(0, cam.getYawSpeed());
    EXPECT_EQ(vector3df(0, 0, 0), cam.getFacing()) << "no vehicle";
}

TEST_F(CameraKindsTest, FreeLookTurnsWithinItsBand)
{
    FreeLookCamera cam;
    cam.updateHorizontalAngle(48, 1, 2);
    cam.updateHorizontalAngle(48, 1, 2);
    EXPECT_FLOAT_EQ(40, cam.getHorizontalSpeed()) << "accumulates";
    cam.updateVerticalAngle(32, -1, 1);
    EXPECT_FLOAT_EQ(-10, cam.getVerticalSpeed());
    cam.setPosition(vector3df(0, -100, 0));
    EXPECT_EQ(0, cam.getHorizontalSpeed());
    EXPECT_EQ(0, cam.getVerticalSpeed());

    // At 60 degrees from the vertical, a pitch that would leave [45, 80]
    // is refused whichever way it goes; one that stays is applied.
    vector3df up(0, 0, 1), side(-1, 0, 0);
    const float a = 60 * kCameraDegToRad;
    const struct
    {
        float speed;
        bool applied;
    } cases[] = {{-0.5f, false}, {0.5f, false}, {0.1f, true}};
    for (const auto& c : cases)
    {
        cam.setPosition(vector3df(0, -100 * std::sin(a), 100 * std::cos(a)));
        cam.updateVerticalAngle(320, 1, c.speed / 100);
        cam.updatePosition(1, vector3df(0, 0, 0), 100, up, side, 80, 45);
        const float after = std::acos(cam.getPosition().Z / 100) * kCameraRadToDeg;
        EXPECT_NEAR(c.applied ? 60 + c.speed * kCameraRadToDeg : 60, after, 0.01f) << c.speed;
    }
}

TEST_F(CameraKindsTest, SceneCameraLooksAtItsRecordsPointWhateverItsRotation)
{
    Structs::SceneCamera record;
    record.position.x = 100;
    record.position.y = 200;
    record.position.z = 300;
    record.rotation.x = 45;
    record.rotation.y = 90;
    record.rotation.z = 10;
    record.lookAt.x = -5;
    record.lookAt.y = 7;
    record.lookAt.z = 11;
    SceneCamera cam(7);
    cam.Load(record);
    EXPECT_EQ(vector3df(100, 200, 300), cam.GetPosition());
    EXPECT_EQ(vector3df(100, 200, 300), cam.getPosition());
    EXPECT_EQ(vector3df(-5, 7, 11), cam.getLookAt());
    cam.update(1);
    EXPECT_EQ(vector3df(-5, 7, 11), cam.getLookAt());
}

} // namespace camerakinds

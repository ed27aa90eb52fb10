// The camera manager's engine camera: made on first use in the device's
// scene manager, z up, read back where its callers put it, and made afresh
// after clean.
#include "Core/Application.h"
#include "Core/SoundManager.h"
#include "Core/TouchScreenWin32.h"
#include "Gameplay/Rocket.h"
#include "Gameplay/ScriptManager.h"
#include "Interface/CameraManager.h"
#include "Interface/FPSCamera.h"
#include "Interface/FollowCamera.h"
#include "Interface/Lock.h"
#include "Interface/SceneCamera.h"
#include "Interface/VehicleCamera.h"
#include "States/MenuManager.h"
#include "World/PhysicAttributes.h"
#include "World/ObjectRecords.h"
#include "World/PlayerTest.h"
#include "World/Transformation.h"
#include "World/Vehicle.h"

#include "support/TestDevice.h"

#include "device/VedidozeDevice.h"
#include "scene/ICameraSceneNode.h"
#include "os/os.h"
#include "scene/ISceneManager.h"

#include <cmath>
#include <cstdlib>

using namespace duz;

namespace
{

class CameraManagerTest : public testsupport::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        Application::ResetInstance();
        CameraManager::clean();
    }
    void TearDown() override
    {
        CameraManager::clean();
        Application::ResetInstance();
        DeviceFixture::TearDown();
    }
    scene::ISceneManager* startDevice()
    {
        Application::GetInstance()->setDevice(new testsupport::TestDevice(testsupport::nullParams()));
        return Application::GetInstance()->getDevice()->getSceneManager();
    }
};

} // namespace

TEST_F(CameraManagerTest, theCameraIsMadeOnceAtTheOriginLookingAlongZWithZUp)
{
    scene::ISceneManager* smgr = startDevice();
    EXPECT_EQ(nullptr, CameraManager::s_cm);
    CameraManager* cm = CameraManager::getInstance();
    ASSERT_NE(nullptr, cm);
    EXPECT_EQ(cm, CameraManager::getInstance());
    scene::ICameraSceneNode* camera = cm->getCamera();
    ASSERT_NE(nullptr, camera);
    EXPECT_EQ(camera, smgr->getActiveCamera());
    EXPECT_EQ(smgr->getRootSceneNode(), camera->getParent());
    EXPECT_EQ(core::vector3df(0, 0, 0), camera->getPosition());
    EXPECT_EQ(core::vector3df(0, 0, 100), camera->getTarget());
    EXPECT_EQ(core::vector3df(0, 0, 1), camera->getUpVector());
    EXPECT_FLOAT_EQ(50, camera->getNearValue());
    EXPECT_FLOAT_EQ(8000, camera->getFarValue());
    EXPECT_FLOAT_EQ(0.87266463f, camera->getFOV());

    // The viewpoint read back is the current kind's (the follow camera,
    // with no target yet), not the engine camera's.
    EXPECT_EQ(CameraManager::MODE_FOLLOW, cm->getMode());
    EXPECT_EQ(cm->getFollowCamera(), static_cast<void*>(cm->getCurrent()));
    camera->setPosition(core::vector3df(1, 2, 3));
    EXPECT_EQ(core::vector3df(0, 0, 0), cm->getPosition());
    EXPECT_EQ(core::vector3df(0, 0, 0), cm->getLookAt());

    // Whole degrees, truncated: 50 comes back just below.
    const struct
    {
        int set, get;
    } fovs[] = {{50, 49}, {30, 30}, {45, 45}};
    for (const auto& f : fovs)
    {
        cm->setFOV(f.set);
        EXPECT_EQ(f.get, cm->getFOV()) << f.set;
    }

    CameraManager::clean();
    EXPECT_EQ(nullptr, CameraManager::s_cm);
    EXPECT_EQ(camera, smgr->getActiveCamera()) << "the scene manager keeps the camera";
    EXPECT_NE(camera, CameraManager::getInstance()->getCamera()) << "a fresh manager, a fresh camera";
}

TEST_F(CameraManagerTest, withoutADeviceThereIsNoCamera)
{
    CameraManager* cm = CameraManager::getInstance();
    ASSERT_NE(nullptr, cm);
    EXPECT_EQ(nullptr, cm->getCamera());
    EXPECT_EQ(core::vector3df(0, 0, 0), cm->getPosition());
    EXPECT_EQ(0, cm->getFOV());
}

// ---- the frame: modes, blends, touch look, taps, shake, roll ----

namespace cameraframe
{

using duz::core::vector3df;

duz::u32 s_frameClock = 0;
duz::u32 frameClock()
{
    return s_frameClock;
}

class Walker : public Character
{
public:
    Walker() : Character(1) {}
    Weapon* getWeapon() const override { return nullptr; }
    void applyDamage(int, LevelObject*, bool) override {}
};

class CameraFrameTest : public testsupport::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        Application::ResetInstance();
        CameraManager::clean();
        Lock::clean();
        os::Timer::reset();
        s_frameClock = 5000;
        os::Timer::setRealTimeSource(frameClock);
        Application::GetInstance()->setDevice(new testsupport::TestDevice(testsupport::nullParams()));
        Smgr = Application::GetInstance()->getDevice()->getSceneManager();
        Touches = new TouchScreenWin32();
        Application::GetInstance()->setTouchScreen(Touches);
        MenuManager::getInstance()->setConsumedCursors(false);
        ScriptManager::tearDown();
        Explosion::s_cameraShakeTimer = 0;
        Cm = CameraManager::getInstance();
        Cm->setTouchScreenInputs(true);
    }
    void TearDown() override
    {
        CameraManager::clean();
        Lock::clean();
        for (LevelObject* o : Objects)
            delete o;
        ScriptManager::tearDown();
        MenuManager::getInstance()->setConsumedCursors(false);
        Explosion::s_cameraShakeTimer = 0;
        os::Timer::reset();
        Application::ResetInstance();
        DeviceFixture::TearDown();
    }
    template <class T = Walker> T* walker(const vector3df& at)
    {
        auto* w = new T();
        w->setSceneNode(Smgr->addEmptySceneNode());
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
    //! A touch at (100, 100) moved by (dx, dy), followed by the manager,
    //! released ms later.
    void touch(int ms, int dx, int dy)
    {
        Touches->touchBegan(Point2D<short>(100, 100), 0);
        Cm->processTouch(0);
        if (dx || dy)
        {
            Touches->touchMoved(Point2D<short>(static_cast<short>(100 + dx), static_cast<short>(100 + dy)), 0);
            Cm->processTouch(0);
        }
        s_frameClock += static_cast<duz::u32>(ms);
        Touches->touchEnded(Point2D<short>(100, 100), 0);
        Touches->clearTouchPoint(0);
        Cm->processTouchRelease();
    }
    scene::ICameraSceneNode* engine() { return Cm->getCamera(); }

    scene::ISceneManager* Smgr = nullptr;
    TouchScreenWin32* Touches = nullptr;
    CameraManager* Cm = nullptr;
    std::vector<LevelObject*> Objects;
};

::testing::AssertionResult near(const vector3df& expected, const vector3df& actual, float tolerance)
{
    if (std::fabs(expected.X - actual.X) <= tolerance && std::fabs(expected.Y - actual.Y) <= tolerance &&
        std::fabs(expected.Z - actual.Z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.X << ", " << expected.Y << ", " << expected.Z
                                         << "), got (" << actual.X << ", " << actual.Y << ", " << actual.Z << ")";
}

TEST_F(CameraFrameTest, ZeroSecondBlendsEndInTheFirstUpdateAndTheKindEntersOnTheNext)
{
    Walker* w = walker(vector3df(0, 0, 0));
    Cm->enterMode(CameraManager::MODE_FPS, w, 0, 0);
    EXPECT_EQ(CameraManager::MODE_FPS, Cm->getMode());
    EXPECT_EQ(w, Cm->getTarget());
    Cm->update(16);
    EXPECT_TRUE(near(vector3df(0, 0, 75), engine()->getPosition(), 1e-4f));
    EXPECT_TRUE(near(vector3df(0, -300, 0), engine()->getTarget(), 1e-4f));
    EXPECT_FALSE(Cm->getFPSCamera()->hasEntered());
    Cm->update(16);
    EXPECT_TRUE(Cm->getFPSCamera()->hasEntered());

    // A blend of a second: half-way after 500 ms, from the first-person
    // viewpoint to the follow camera's (240 over the ground he stands on);
    // leaving restores the view.
    Cm->setFOV(20);
    Cm->enterMode(CameraManager::MODE_FOLLOW, w, 1.0f, 0);
    EXPECT_EQ(49, Cm->getFOV()) << "the first-person camera's exit";
    EXPECT_FALSE(Cm->getFPSCamera()->hasEntered());
    Cm->update(500);
    EXPECT_TRUE(near(vector3df(0, 225, 157.5f), engine()->getPosition(), 1e-3f));
    EXPECT_EQ(1, Cm->updateTransition(0.5f));
    EXPECT_TRUE(near(vector3df(0, 450, 240), engine()->getPosition(), 1e-3f));
    EXPECT_EQ(0, Cm->updateTransition(0.5f));
}

TEST(CameraBlend, KindsRepeatAndBackAndForth)
{
    using Blend = CameraManager::CameraBlend;
    const struct
    {
        int kind;
        float duration;
        float steps[4];
        float expected[4];
    } cases[] = {
        {Blend::ONCE, 1.0f, {0.6f, 0.6f, 0.6f, 0}, {0.6f, 1, 1, 1}},
        {Blend::REPEAT, 1.0f, {0.6f, 0.6f, 0.6f, 0.6f}, {0.6f, 0, 0.6f, 0}},
        {Blend::BACK_AND_FORTH, 1.0f, {0.6f, 0.6f, 0.6f, 0.6f}, {0.6f, 1, 0.4f, 0}},
        {Blend::REPEAT, 0, {0.1f, 0, 0, 0}, {0, 0, 0, 0}},
        {Blend::BACK_AND_FORTH, 0, {0.1f, 0.1f, 0.1f, 0}, {1, 0, 1, 0}},
    };
    for (const auto& c : cases)
    {
        Blend b;
        b.kind = c.kind;
        b.duration = c.duration;
        b.from = vector3df(0, 0, 0);
        b.to = vector3df(10, 20, 30);
        for (int i = 0; i < 4; ++i)
        {
            b.advance(c.steps[i]);
            EXPECT_NEAR(c.expected[i], b.progress, 1e-5f) << c.kind << " step " << i;
            EXPECT_TRUE(near(vector3df(10, 20, 30) * c.expected[i], b.current, 1e-4f));
        }
    }
    Blend none;
    none.current = vector3df(1, 2, 3);
    none.advance(1);
    EXPECT_EQ(vector3df(1, 2, 3), none.current) << "kind 0 leaves current";
}

TEST_F(CameraFrameTest, TheSceneModeSitsOnItsCameraAndNoneKeepsTheCurrentKind)
{
    Walker* w = walker(vector3df(0, 0, 0));
    Cm->enterMode(CameraManager::MODE_FOLLOW, w, 0, 0);
    Cm->update(16);
    // No scene camera yet: the follow camera stays, and frames go on.
    Cm->enterMode(CameraManager::MODE_SCENE, nullptr, 0, 0);
    EXPECT_EQ(static_cast<void*>(Cm->getFollowCamera()), static_cast<void*>(Cm->getCurrent()));
    Cm->update(16);
    Cm->update(16);

    Structs::SceneCamera record;
    record.position.x = 100;
    record.position.y = 200;
    record.position.z = 300;
    record.rotation.z = 90;
    record.lookAt.x = 1;
    record.lookAt.y = 2;
    record.lookAt.z = 3;
    SceneCamera scene(7);
    scene.Load(record);
    Cm->setSceneCamera(&scene);
    Cm->enterMode(CameraManager::MODE_SCENE, nullptr, 0, 0);
    Cm->update(16);
    EXPECT_EQ(vector3df(100, 200, 300), engine()->getPosition());
    EXPECT_EQ(vector3df(1, 2, 3), engine()->getTarget());
    Explosion::s_cameraShakeTimer = 500;
    Cm->update(16);
    EXPECT_EQ(vector3df(100, 200, 300), engine()->getPosition()) << "no shake, no touch look in mode 3";
    EXPECT_EQ(500, Explosion::s_cameraShakeTimer);
    Cm->enterMode(CameraManager::MODE_FOLLOW, w, 0, 0);
}

TEST_F(CameraFrameTest, TapsAndDragsByTimeAndDistance)
{
    // Frames run the kind (and clear an ended drag) once a mode is entered.
    Cm->enterMode(CameraManager::MODE_FOLLOW, nullptr, 0, 0);
    Cm->update(16);
    const struct
    {
        int ms, dx, dy;
        bool drag;
    } cases[] = {
        {499, 0, 0, false}, {500, 0, 0, true}, {0, 9, 9, false}, {0, 10, 0, true}, {0, 0, -10, true}, {0, -9, 0, false},
    };
    for (const auto& c : cases)
    {
        s_frameClock += 1000;
        touch(c.ms, c.dx, c.dy);
        EXPECT_EQ(c.drag, Cm->isDragEnded()) << c.ms << " ms, " << c.dx << ", " << c.dy;
        EXPECT_FALSE(Cm->isUsed());
        EXPECT_FALSE(Cm->isDragging());
        Cm->update(16);
        EXPECT_FALSE(Cm->isDragEnded()) << "a frame re-aims and clears it";
    }
    // A release with no touch followed only lets go.
    Cm->processTouchRelease();
    EXPECT_FALSE(Cm->isUsed());
}

TEST_F(CameraFrameTest, TouchesAreIgnoredInFirstPersonUnderMenusAndInCutScenes)
{
    struct Setting
    {
        const char* what;
        void (*apply)(CameraManager*);
    };
    const Setting settings[] = {
        {"switch off", [](CameraManager* cm) { cm->setTouchScreenInputs(false); }},
        {"first person", [](CameraManager* cm) { cm->enterMode(CameraManager::MODE_FPS, nullptr, 0, 0); }},
        {"menus", [](CameraManager*) { MenuManager::getInstance()->setConsumedCursors(true); }},
        {"cut-scene", [](CameraManager*) { ScriptManager::getInstance()->forceCinematicState(3); }},
    };
    for (const Setting& s : settings)
    {
        CameraManager::clean();
        Cm = CameraManager::getInstance();
        Cm->setTouchScreenInputs(true);
        MenuManager::getInstance()->setConsumedCursors(false);
        ScriptManager::getInstance()->forceCinematicState(0);
        s.apply(Cm);
        Touches->touchBegan(Point2D<short>(100, 100), 0);
        Touches->touchMoved(Point2D<short>(150, 100), 0);
        Cm->processTouch(0);
        EXPECT_FALSE(Cm->isUsed()) << s.what;
        EXPECT_FALSE(Cm->isDragging()) << s.what;
        Touches->clearTouchPoint(0);
    }
}

TEST_F(CameraFrameTest, TouchLookTurnsTheFollowCameraAndReAimsTheMovementFrame)
{
    Walker* w = walker(vector3df(0, 0, 0));
    Cm->enterMode(CameraManager::MODE_FOLLOW, w, 0, 0);
    Cm->update(16);
    Cm->update(16);
    EXPECT_TRUE(near(vector3df(0, 450, 240), engine()->getPosition(), 1e-3f));

    // 48 pixels to the right: 6 radians a second for the thirtieth of a
    // second a look step stands for, whatever the frame's own time (0.1 s
    // here): 0.2 radians.
    Touches->touchBegan(Point2D<short>(100, 100), 0);
    Cm->processTouch(0);
    Touches->touchMoved(Point2D<short>(148, 100), 0);
    Cm->processTouch(0);
    EXPECT_TRUE(Cm->isUsed());
    EXPECT_TRUE(Cm->isDragging());
    EXPECT_EQ(48, Cm->getDragDistanceX());
    EXPECT_EQ(148, Cm->getTouchPosition().X);
    EXPECT_FLOAT_EQ(-6, Cm->getFollowCamera()->getYawSpeed());
    Cm->update(100);
    const vector3df p = Cm->getPosition();
    EXPECT_NEAR(450, std::sqrt(p.X * p.X + p.Y * p.Y), 0.05f) << "the circle is kept";
    // Looking along -y, the screen's right is +x: the view turned right,
    // the camera swung round to -x.
    EXPECT_NEAR(-std::sin(0.2f) * 450, p.X, 0.05f) << "a drag to the right looks to the right";
    EXPECT_NEAR(std::cos(0.2f) * 450, p.Y, 0.05f);
    // The player's movement frame points from it to the camera.
    EXPECT_TRUE(near(vector3df(-std::sin(0.2f), std::cos(0.2f), 0), w->getCameraOffset(), 1e-4f));
    EXPECT_TRUE(near(p, engine()->getPosition(), 1e-4f));

    s_frameClock += 600;
    Cm->processTouchRelease();
    EXPECT_TRUE(Cm->isDragEnded());
    Cm->update(16);
    EXPECT_FALSE(Cm->isDragEnded());
    EXPECT_NEAR(450, std::sqrt(Cm->getPosition().X * Cm->getPosition().X + Cm->getPosition().Y * Cm->getPosition().Y),
                0.05f);
}

// A look drag turns the camera by the way the finger went, whatever the
// frame rate: the same 240 pixels across the screen, moved in four steps a
// frame apart at a thousandth of a second a frame or in one step at a
// thirtieth, end at the same heading, a useful turn (a second of yaw at
// 60 radians a second per screen height); a finger resting after the move
// turns nothing more. Scaled by the frame's own time, the drag turned it
// a few degrees at a thousand frames a second.
TEST_F(CameraFrameTest, ALookDragTurnsByTheFingersWayWhateverTheFrameRate)
{
    const struct
    {
        int steps;
        int ms;
    } runs[] = {{4, 1}, {1, 33}};
    float headings[2] = {0, 0};
    for (int r = 0; r < 2; ++r)
    {
        SCOPED_TRACE(runs[r].steps);
        Walker* w = walker(vector3df(0, 0, 0));
        Cm->enterMode(CameraManager::MODE_FOLLOW, w, 0, 0);
        Cm->update(16);
        Cm->update(16);
        const float before = std::atan2(Cm->getPosition().X, Cm->getPosition().Y);
        Touches->touchBegan(Point2D<short>(100, 100), 0);
        Cm->processTouch(0);
        Cm->update(runs[r].ms);
        for (int k = 1; k <= runs[r].steps; ++k)
        {
            Touches->touchMoved(Point2D<short>(static_cast<short>(100 + 240 * k / runs[r].steps), 100), 0);
            Cm->processTouch(0);
            Cm->update(runs[r].ms);
        }
        // The finger rests: frames pass, the camera stays.
        const vector3df moved = Cm->getPosition();
        for (int k = 0; k < 5; ++k)
        {
            Cm->processTouch(0);
            Cm->update(runs[r].ms);
        }
        EXPECT_TRUE(near(moved, Cm->getPosition(), 1e-3f)) << "a resting finger turns nothing";
        headings[r] = std::atan2(Cm->getPosition().X, Cm->getPosition().Y) - before;
        Touches->touchEnded(Point2D<short>(340, 100), 0);
        Cm->processTouchRelease();
        Cm->update(16);
    }
    // To the screen's right: the camera swings from +y toward -x, its
    // bearing falls by a radian.
    EXPECT_NEAR(-1.0f, headings[0], 0.01f);
    EXPECT_NEAR(headings[1], headings[0], 0.01f);
}

// A target sunk under the water's surface (its ground triangle, the
// water's, lies at the surface) does not take the camera under with it:
// the point looked at and the camera stay over the surface.
TEST_F(CameraFrameTest, TheCameraStaysOverTheWaterATargetSankUnder)
{
    Walker* w = walker(vector3df(0, 0, 0));
    // His ground probe, as the world gives a walker one.
    w->setPhysicAttributes(new PhysicAttributes(1, nullptr));
    PhysicInfo& ground = w->getPhysicAttributes()->m_probes[0];
    ground.m_node = Smgr->addEmptySceneNode();
    ground.m_corner[0] = vector3df(-1000, -1000, -100);
    ground.m_corner[1] = vector3df(1000, -1000, -100);
    ground.m_corner[2] = vector3df(-1000, 1000, -100);
    Cm->enterMode(CameraManager::MODE_FOLLOW, w, 0, 0);
    Cm->update(16);
    Cm->update(16);
    const float dry = engine()->getPosition().Z;
    EXPECT_FLOAT_EQ(0, Cm->surfaceLift(Cm->getLookAt())) << "a walker over his ground needs no lift";
    // Sunk 500 under the surface: the look-at point rises to the surface
    // and clear of it, the camera with it.
    w->SetPosition(vector3df(0, 0, -600));
    for (int k = 0; k < 10; ++k)
        Cm->update(33);
    EXPECT_GE(engine()->getTarget().Z, -100 + CameraManager::SurfaceClearance - 0.01f);
    EXPECT_GT(engine()->getPosition().Z, -100.0f);
    EXPECT_GT(dry, -100.0f);
}

TEST_F(CameraFrameTest, TapsClearThePlayersTargetAndDoubleTapsPutTheCarCameraBehind)
{
    PlayerTest* player = walker<PlayerTest>(vector3df(0, 0, 0));
    Transformation* enemy = marker(vector3df(0, -500, 0));
    Cm->enterMode(CameraManager::MODE_FOLLOW, player, 0, 0);
    Cm->update(16);

    // A tap on nothing clears the target; with none it stays none.
    player->SetTarget(enemy);
    touch(100, 0, 0);
    EXPECT_EQ(nullptr, player->getTarget());
    s_frameClock += 1000;
    touch(100, 0, 0);
    EXPECT_EQ(nullptr, player->getTarget());
    // A double tap clears it too.
    player->SetTarget(enemy);
    s_frameClock += 1000;
    touch(0, 0, 0);
    player->SetTarget(enemy);
    s_frameClock += 499;
    touch(0, 0, 0);
    EXPECT_EQ(nullptr, player->getTarget());

    // In the car: two taps 499 ms apart put the camera behind the standing
    // car in 0.3 s; 500 apart they are two single taps.
    Vehicle car;
    player->setVehicle(&car);
    Cm->enterMode(CameraManager::MODE_VEHICLE, &car, 0, 0);
    Cm->update(16);
    Cm->update(16);
    for (int gap : {500, 499})
    {
        s_frameClock += 1000;
        touch(0, 0, 0);
        EXPECT_GE(Cm->getPositionBlend().progress, 1);
        s_frameClock += static_cast<duz::u32>(gap);
        touch(0, 0, 0);
        if (gap == 499)
        {
            EXPECT_FLOAT_EQ(0.3f, Cm->getPositionBlend().duration);
            EXPECT_FLOAT_EQ(0, Cm->getPositionBlend().progress);
            EXPECT_EQ(&car, Cm->getTarget());
        }
        else
        {
            EXPECT_GE(Cm->getPositionBlend().progress, 1) << "no double tap at 500 ms";
        }
        EXPECT_EQ(nullptr, Lock::getInstance()->getTarget());
    }
    player->setVehicle(nullptr);
}

TEST_F(CameraFrameTest, TheShakeMovesPositionAndTargetByOneOffset)
{
    Walker* w = walker(vector3df(0, 0, 0));
    Cm->enterMode(CameraManager::MODE_FOLLOW, w, 0, 0);
    Cm->update(16);
    std::srand(7);
    Explosion::s_cameraShakeTimer = 500;
    for (int frame = 0; frame < 3; ++frame)
    {
        Cm->update(100);
        const float amplitude = 100 * Explosion::s_cameraShakeTimer / 1000;
        const vector3df offset = engine()->getPosition() - Cm->getPosition();
        EXPECT_TRUE(near(offset, engine()->getTarget() - Cm->getLookAt(), 1e-3f));
        for (float c : {offset.X, offset.Y, offset.Z})
        {
            EXPECT_GE(c, 0);
            EXPECT_LE(c, 0.99f * amplitude + 1e-3f);
        }
    }
    EXPECT_FLOAT_EQ(200, Explosion::s_cameraShakeTimer);
    Cm->update(1000);
    EXPECT_EQ(0, Explosion::s_cameraShakeTimer);
    EXPECT_TRUE(near(Cm->getPosition(), engine()->getPosition(), 1e-4f));
    Cm->update(16);
    EXPECT_TRUE(near(Cm->getPosition(), engine()->getPosition(), 1e-4f));
    EXPECT_TRUE(near(Cm->getLookAt(), engine()->getTarget(), 1e-4f));
}

TEST_F(CameraFrameTest, FieldOfViewAndRoll)
{
    const struct
    {
        int set, get;
    } fovs[] = {{50, 49}, {40, 39}, {30, 30}, {45, 45}, {60, 60}, {90, 90}};
    for (const auto& f : fovs)
    {
        Cm->setFOV(f.set);
        EXPECT_EQ(f.get, Cm->getFOV()) << f.set;
    }

    // Looking along +y, a quarter roll turns up to -x.
    Cm->getFollowCamera()->setPosition(vector3df(0, 0, 0));
    Cm->getFollowCamera()->setLookAt(vector3df(0, 100, 0));
    Cm->updateUpVector(1.5707964f);
    EXPECT_TRUE(near(vector3df(-1, 0, 0), engine()->getUpVector(), 1e-5f));
    Cm->updateUpVector(0);
    EXPECT_TRUE(near(vector3df(0, 0, 1), engine()->getUpVector(), 1e-6f));
}

TEST_F(CameraFrameTest, GoBehindAndGoToSideBlendInAThirdOfASecondWithoutChangingTheMode)
{
    Walker* w = walker(vector3df(0, 0, 0));
    Transformation* thing = marker(vector3df(0, -100, 0));
    Cm->enterMode(CameraManager::MODE_FOLLOW, w, 0, 0);
    Cm->update(16);
    Cm->goBehind(thing);
    EXPECT_EQ(CameraManager::MODE_FOLLOW, Cm->getMode());
    EXPECT_FLOAT_EQ(0.3f, Cm->getPositionBlend().duration);
    EXPECT_TRUE(near(vector3df(0, 450, 240), Cm->getPositionBlend().from, 1e-3f));
    EXPECT_TRUE(near(vector3df(0, 450, 150), Cm->getPositionBlend().to, 1e-3f));
    Cm->goToSide(true);
    EXPECT_EQ(static_cast<void*>(Cm->getFollowCamera()), static_cast<void*>(Cm->getCurrent()));
}

TEST(CameraSegmentBox, SeparatingAxes)
{
    const core::aabbox3df box(vector3df(-10, -10, -10), vector3df(10, 10, 10));
    const struct
    {
        vector3df a, b;
        bool meets;
    } cases[] = {
        {{-100, 0, 0}, {100, 0, 0}, true},    // straight through
        {{-100, 11, 0}, {100, 11, 0}, false}, // passes above
        {{-100, 0, 0}, {-20, 0, 0}, false},   // stops short
        {{0, 0, 0}, {1, 1, 1}, true},         // inside
        {{-100, -100, 0}, {100, 100, 0}, true},
        {{-100, -75, 0}, {100, 125, 0}, false}, // the diagonal misses the corner
        {{5, 5, 5}, {50, 50, 50}, true},        // leaves through a corner
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.meets, CameraManager::segmentMeetsBox(core::line3df(c.a, c.b), box))
            << c.a.X << "," << c.a.Y << " - " << c.b.X << "," << c.b.Y;
}

} // namespace cameraframe

namespace cameraframe
{

TEST_F(CameraFrameTest, TheVehicleCameraStartsTheRadioOncePerStay)
{
    Vehicle car;
    car.setState(car.getState() | Vehicle::VF_RADIO_MAY_START);
    Cm->enterMode(CameraManager::MODE_VEHICLE, &car, 0, 0);
    Cm->update(16);
    EXPECT_FALSE(car.getState() & Vehicle::VF_OWN_STATION_PLAYED) << "not while blending";
    Cm->update(16);
    EXPECT_TRUE(car.getState() & Vehicle::VF_OWN_STATION_PLAYED);
    EXPECT_TRUE(Cm->getVehicleCamera()->hasEntered());
    car.setState(car.getState() & ~Vehicle::VF_OWN_STATION_PLAYED);
    Cm->update(16);
    EXPECT_FALSE(car.getState() & Vehicle::VF_OWN_STATION_PLAYED) << "once per stay";
    // A new stay starts it again.
    Cm->enterMode(CameraManager::MODE_VEHICLE, &car, 0, 0);
    EXPECT_FALSE(Cm->getVehicleCamera()->hasEntered());
    Cm->update(16);
    Cm->update(16);
    EXPECT_TRUE(car.getState() & Vehicle::VF_OWN_STATION_PLAYED);
    SoundManager::clear();
}

} // namespace cameraframe

// The camera controllers (orbit and first-person animators) and the camera
// nodes with the control built in, driven frame by frame with events posted
// through the scene manager and a fake cursor control.
#include "device/IEventReceiver.h"
#include "os/os.h"
#include "scene/CCameraFPSSceneNode.h"
#include "scene/CCameraMayaSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/CSceneNodeAnimatorCameraFPS.h"
#include "scene/CSceneNodeAnimatorCameraMaya.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneCollisionManager.h"
#include "support/FakeCursorControl.h"
#include "support/FakeVideoDriver.h"
#include "support/SceneTestNodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace duz;
using namespace duz::scene;

namespace
{

const f32 kCamPi = 3.14159265358979f;

SEvent cameraMouseEvent(EMOUSE_INPUT_EVENT kind, s32 x = 0, s32 y = 0)
{
    SEvent event{};
    event.EventType = EET_MOUSE_INPUT_EVENT;
    event.MouseInput.Event = kind;
    event.MouseInput.X = x;
    event.MouseInput.Y = y;
    return event;
}

SEvent cameraKeyEvent(s32 key, bool down)
{
    SEvent event{};
    event.EventType = EET_KEY_INPUT_EVENT;
    event.KeyInput.Key = key;
    event.KeyInput.PressedDown = down;
    return event;
}

void expectNearVector(const core::vector3df& expected, const core::vector3df& actual, f32 tolerance = 1e-3f)
{
    EXPECT_NEAR(expected.X, actual.X, tolerance);
    EXPECT_NEAR(expected.Y, actual.Y, tolerance);
    EXPECT_NEAR(expected.Z, actual.Z, tolerance);
}

class CameraControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        os::Timer::reset();
        Driver = new testsupport::FakeVideoDriver();
        Cursor = new testsupport::FakeCursorControl();
        Manager = new CSceneManager(Driver, nullptr, Cursor);
    }
    void TearDown() override
    {
        Manager->drop();
        Cursor->drop();
        Driver->drop();
        os::Timer::reset();
    }

    // One frame, dt milliseconds after the last; the timer shows the same
    // time as the scene.
    void frame(u32 dt = 10)
    {
        Now += dt;
        os::Timer::setTime(Now);
        Manager->update(static_cast<f32>(dt), false);
    }

    // Moves the cursor and tells the scene.
    void moveMouse(f32 x, f32 y)
    {
        Cursor->moveTo(x, y);
        Manager->postEventFromUser(cameraMouseEvent(EMIE_MOUSE_MOVED, static_cast<s32>(x * 480), static_cast<s32>(y * 320)));
    }

    testsupport::FakeVideoDriver* Driver = nullptr;
    testsupport::FakeCursorControl* Cursor = nullptr;
    CSceneManager* Manager = nullptr;
    u32 Now = 0;
};

CSceneNodeAnimatorCameraMaya* mayaOf(ICameraSceneNode* camera)
{
    return static_cast<CSceneNodeAnimatorCameraMaya*>(*camera->getAnimators().begin());
}

} // namespace

TEST_F(CameraControllerTest, MayaLeftDragRotatesFromTheSecondFrameAndReleaseKeepsIt)
{
    ICameraSceneNode* camera = Manager->addCameraSceneNodeMaya();
    EXPECT_EQ(camera, Manager->getActiveCamera());
    ASSERT_EQ(1u, camera->getAnimators().size());
    EXPECT_EQ(ESNAT_CAMERA_MAYA, (*camera->getAnimators().begin())->getType());

    // At rest: the orbit of zoom 70 around the camera's target (0, 0, 100).
    frame();
    const core::vector3df target(0, 0, 100);
    expectNearVector(target + core::vector3df(70, 0, 0), camera->getPosition());
    expectNearVector(target, camera->getTarget());

    EXPECT_TRUE(Manager->postEventFromUser(cameraMouseEvent(EMIE_LMOUSE_PRESSED_DOWN)));
    frame();
    expectNearVector(target + core::vector3df(70, 0, 0), camera->getPosition());

    // A tenth of the screen to the right: 150 degrees at speed -1500, the
    // position turned by -150 degrees about the target.
    moveMouse(0.6f, 0.5f);
    frame();
    const f32 a = 150.0f * kCamPi / 180.0f;
    const core::vector3df turned = target + core::vector3df(70 * std::cos(a), 0, -70 * std::sin(a));
    expectNearVector(turned, camera->getPosition());

    Manager->postEventFromUser(cameraMouseEvent(EMIE_LMOUSE_LEFT_UP));
    frame();
    expectNearVector(turned, camera->getPosition());
    moveMouse(0.1f, 0.9f);
    frame();
    expectNearVector(turned, camera->getPosition());
}

TEST_F(CameraControllerTest, MayaZoomIsClampedWhileDraggingAndOnRelease)
{
    ICameraSceneNode* camera = Manager->addCameraSceneNodeMaya();
    CSceneNodeAnimatorCameraMaya* maya = mayaOf(camera);
    frame();

    struct Case
    {
        const char* name;
        f32 mouseX;
        f32 duringDrag;
        f32 afterRelease;
    };
    // Speed 200: moving right by d zooms in by 200 d.
    const Case cases[] = {{"a little in", 0.6f, 50.0f, 50.0f},
                          {"past the target", 0.9f, 0.1f, 50.0f},
                          {"just short of the target", 0.7499f, 0.1f, 0.1f}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        moveMouse(0.5f, 0.5f);
        Manager->postEventFromUser(cameraMouseEvent(EMIE_MMOUSE_PRESSED_DOWN));
        frame();
        moveMouse(k.mouseX, 0.5f);
        frame();
        EXPECT_NEAR(k.duringDrag, (camera->getPosition() - camera->getTarget()).getLength(), 1e-3f);
        Manager->postEventFromUser(cameraMouseEvent(EMIE_MMOUSE_LEFT_UP));
        frame();
        EXPECT_NEAR(k.afterRelease, maya->getCurrentZoom(), 1e-3f);
        EXPECT_NEAR(k.afterRelease, (camera->getPosition() - camera->getTarget()).getLength(), 1e-3f);
    }
}

TEST_F(CameraControllerTest, MayaLeftAndRightTogetherOnlyZoom)
{
    ICameraSceneNode* camera = Manager->addCameraSceneNodeMaya();
    frame();
    const core::vector3df target = camera->getTarget();
    Manager->postEventFromUser(cameraMouseEvent(EMIE_LMOUSE_PRESSED_DOWN));
    Manager->postEventFromUser(cameraMouseEvent(EMIE_RMOUSE_PRESSED_DOWN));
    frame();
    moveMouse(0.55f, 0.7f);
    frame();
    // Closer along the same line, the target where it was.
    expectNearVector(target, camera->getTarget());
    expectNearVector(target + core::vector3df(60, 0, 0), camera->getPosition());
    Manager->postEventFromUser(cameraMouseEvent(EMIE_LMOUSE_LEFT_UP));
    Manager->postEventFromUser(cameraMouseEvent(EMIE_RMOUSE_LEFT_UP));
    frame();
    expectNearVector(target + core::vector3df(60, 0, 0), camera->getPosition());

    // Events it does not use are not absorbed.
    EXPECT_FALSE(Manager->postEventFromUser(cameraMouseEvent(EMIE_MOUSE_WHEEL)));
    EXPECT_FALSE(Manager->postEventFromUser(cameraKeyEvent(38, true)));
}

TEST_F(CameraControllerTest, MayaRightDragPansTheTarget)
{
    ICameraSceneNode* camera = Manager->addCameraSceneNodeMaya();
    frame();
    const core::vector3df target = camera->getTarget();
    Manager->postEventFromUser(cameraMouseEvent(EMIE_RMOUSE_PRESSED_DOWN));
    frame();
    moveMouse(0.6f, 0.5f);
    frame();
    const core::vector3df moved = camera->getTarget();
    EXPECT_GT((moved - target).getLength(), 1.0f);
    // The camera keeps its distance to the panned target.
    EXPECT_NEAR(70.0f, (camera->getPosition() - moved).getLength(), 1e-3f);
    Manager->postEventFromUser(cameraMouseEvent(EMIE_RMOUSE_LEFT_UP));
    frame();
    expectNearVector(moved, camera->getTarget());
}

// On screen, a drag takes the scene along with the cursor: orbiting (left
// button) turns the side of the scene that faces the camera the way the
// cursor goes, panning (right button) carries the whole scene with it. The
// orbit animator and the orbit camera node alike, with their default speeds.
TEST_F(CameraControllerTest, OrbitDragsMoveTheSceneWithTheCursor)
{
    struct Case
    {
        const char* what;
        bool node;
        bool pan;
        f32 x, y;  // where the cursor goes from the centre
        s32 dx, dy; // the way the watched point moves on screen
    };
    const Case cases[] = {
        {"animator orbits right", false, false, 0.52f, 0.5f, 1, 0},
        {"animator orbits down", false, false, 0.5f, 0.52f, 0, 1},
        {"animator pans right", false, true, 0.52f, 0.5f, 1, 0},
        {"animator pans down", false, true, 0.5f, 0.52f, 0, 1},
        {"node orbits right", true, false, 0.52f, 0.5f, 1, 0},
        {"node orbits down", true, false, 0.5f, 0.52f, 0, 1},
        {"node pans right", true, true, 0.52f, 0.5f, 1, 0},
        {"node pans down", true, true, 0.5f, 0.52f, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ICameraSceneNode* camera = nullptr;
        if (c.node)
        {
            CCameraMayaSceneNode* node = new CCameraMayaSceneNode(-1);
            Manager->addChild(node);
            node->drop();
            node->setPosition(core::vector3df(0, 0, -70));
            camera = node;
        }
        else
        {
            camera = Manager->addCameraSceneNodeMaya();
        }
        Manager->setActiveCamera(camera);
        moveMouse(0.5f, 0.5f);
        frame();
        // Orbiting, a point half way from the centre to the camera; panning,
        // the centre itself.
        const core::vector3df centre = camera->getTarget();
        const core::vector3df watched = c.pan ? centre : centre + (camera->getPosition() - centre) * 0.5f;
        Manager->postEventFromUser(cameraMouseEvent(c.pan ? EMIE_RMOUSE_PRESSED_DOWN : EMIE_LMOUSE_PRESSED_DOWN));
        frame();
        camera->OnRegisterSceneNode();
        ISceneCollisionManager* collision = Manager->getSceneCollisionManager();
        const core::position2d<s32> before = collision->getScreenCoordinatesFrom3DPosition(watched, camera);
        EXPECT_NEAR(240, before.X, 1);
        EXPECT_NEAR(160, before.Y, 1);
        moveMouse(c.x, c.y);
        frame();
        camera->OnRegisterSceneNode();
        const core::position2d<s32> after = collision->getScreenCoordinatesFrom3DPosition(watched, camera);
        const s32 dx = after.X - before.X, dy = after.Y - before.Y;
        EXPECT_GT(c.dx ? dx * c.dx : dy * c.dy, 5) << dx << ", " << dy;
        EXPECT_NEAR(0, c.dx ? dy : dx, 1) << dx << ", " << dy;
        Manager->postEventFromUser(cameraMouseEvent(c.pan ? EMIE_RMOUSE_LEFT_UP : EMIE_LMOUSE_LEFT_UP));
        frame();
        camera->remove();
    }
}

TEST_F(CameraControllerTest, FpsWalksStrafesAndJumpsBySpeedTimesElapsedTime)
{
    // Move speed 500 per second, jump speed 0.2 per millisecond.
    ICameraSceneNode* camera = Manager->addCameraSceneNodeFPS(nullptr, 100.0f, 500.0f, -1, nullptr, 0, false, 0.2f);
    frame(100);
    expectNearVector(core::vector3df(0, 0, 0), camera->getPosition());

    struct Step
    {
        s32 key;
        core::vector3df move; // per 100 ms
    };
    // Looking along +z with up +y the screen's right is up x view, +x: the
    // left arrow strafes to -x, the right arrow to +x.
    const Step steps[] = {{38, {0, 0, 50}}, {40, {0, 0, -50}}, {37, {-50, 0, 0}}, {39, {50, 0, 0}}, {74, {0, 20, 0}}};
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.key);
        const core::vector3df before = camera->getPosition();
        EXPECT_TRUE(Manager->postEventFromUser(cameraKeyEvent(s.key, true)));
        frame(100);
        EXPECT_TRUE(Manager->postEventFromUser(cameraKeyEvent(s.key, false)));
        expectNearVector(before + s.move, camera->getPosition());
        expectNearVector(camera->getPosition() + core::vector3df(0, 0, 100), camera->getTarget());
    }
    EXPECT_FALSE(Manager->postEventFromUser(cameraKeyEvent(65, true)));
}

TEST_F(CameraControllerTest, FpsMouseTurnsAndThePitchIsClamped)
{
    ICameraSceneNode* camera = Manager->addCameraSceneNodeFPS();
    frame();
    // A quarter of the screen to the left turns 25 degrees to the left (the
    // screen's right, +x, is yaw 90) and the cursor is put back in the
    // middle.
    const int recentred = Cursor->Recentred;
    moveMouse(0.25f, 0.5f);
    frame();
    EXPECT_EQ(recentred + 1, Cursor->Recentred);
    const core::vector3df view = camera->getTarget() - camera->getPosition();
    const f32 yaw = std::atan2(view.X, view.Z) * 180.0f / kCamPi;
    EXPECT_NEAR(-25.0f, yaw, 1e-2f);
    // Still cursor: no further turn.
    frame();
    const core::vector3df still = camera->getTarget() - camera->getPosition();
    expectNearVector(view, still);

    struct Case
    {
        f32 cursorY;
        f32 pitch; // degrees below the horizon
    };
    // 100 degrees down is held at 88; 200 (past 176) flips to 88 up.
    const Case cases[] = {{1.5f, 88.0f}, {2.5f, -88.0f}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.cursorY);
        ICameraSceneNode* fresh = Manager->addCameraSceneNodeFPS();
        frame();
        moveMouse(0.5f, k.cursorY);
        frame();
        const core::vector3df v = fresh->getTarget() - fresh->getPosition();
        EXPECT_NEAR(-std::sin(k.pitch * kCamPi / 180.0f) * 100.0f, v.Y, 1e-2f);
        fresh->remove();
    }
}

TEST_F(CameraControllerTest, FpsWithoutVerticalMovementKeepsItsHeight)
{
    ICameraSceneNode* camera = Manager->addCameraSceneNodeFPS(nullptr, 100.0f, 1000.0f, -1, nullptr, 0, true);
    camera->setTarget(core::vector3df(0, -100, 100));
    frame();
    Manager->postEventFromUser(cameraKeyEvent(38, true));
    frame(100);
    EXPECT_NEAR(0.0f, camera->getPosition().Y, 1e-4f);
    EXPECT_NEAR(100.0f, camera->getPosition().Z, 1e-3f);
    // It still looks down.
    EXPECT_LT(camera->getTarget().Y, camera->getPosition().Y);
}

TEST_F(CameraControllerTest, FpsWithoutCursorControlStartsCentredAndMapsPixelsOnTheDriversScreen)
{
    CSceneManager* bare = new CSceneManager(Driver, nullptr, nullptr);
    ICameraSceneNode* camera = bare->addCameraSceneNodeFPS();
    bare->update(10, false);
    bare->update(10, false);
    // Not turned before the mouse moved.
    expectNearVector(core::vector3df(0, 0, 100), camera->getTarget());

    // The right edge of the 480-pixel screen is half a screen off centre:
    // 50 degrees to the right at speed 100.
    EXPECT_TRUE(bare->postEventFromUser(cameraMouseEvent(EMIE_MOUSE_MOVED, 480, 160)));
    bare->update(10, false);
    const core::vector3df view = camera->getTarget() - camera->getPosition();
    EXPECT_NEAR(50.0f, std::atan2(view.X, view.Z) * 180.0f / kCamPi, 1e-2f);
    bare->drop();
}

TEST_F(CameraControllerTest, ControllerClonesKeepTheirSettings)
{
    SKeyMap keys[] = {{EKA_MOVE_FORWARD, 87}, {9, 1}, {EKA_JUMP_UP, 32}};
    CSceneNodeAnimatorCameraFPS* fps = new CSceneNodeAnimatorCameraFPS(Cursor, 70.0f, 300.0f, 0.5f, keys, 3, true);
    EXPECT_NEAR(0.3f, fps->getMoveSpeed(), 1e-6f);
    ASSERT_EQ(2u, fps->getKeyMap().size());
    CSceneNodeAnimatorCameraFPS* fpsClone = static_cast<CSceneNodeAnimatorCameraFPS*>(fps->createClone());
    EXPECT_NEAR(0.3f, fpsClone->getMoveSpeed(), 1e-6f);
    EXPECT_EQ(70.0f, fpsClone->getRotateSpeed());
    EXPECT_EQ(0.5f, fpsClone->getJumpSpeed());
    ASSERT_EQ(2u, fpsClone->getKeyMap().size());
    EXPECT_EQ(32, fpsClone->getKeyMap()[1].KeyCode);
    fpsClone->drop();
    fps->drop();

    CSceneNodeAnimatorCameraMaya* maya = new CSceneNodeAnimatorCameraMaya(Cursor, -10.0f, 20.0f, 30.0f);
    ISceneNodeAnimatorCameraMaya* mayaClone = static_cast<ISceneNodeAnimatorCameraMaya*>(maya->createClone());
    EXPECT_EQ(-10.0f, mayaClone->getRotateSpeed());
    EXPECT_EQ(20.0f, mayaClone->getZoomSpeed());
    EXPECT_EQ(30.0f, mayaClone->getMoveSpeed());
    mayaClone->drop();
    maya->drop();
}

TEST_F(CameraControllerTest, MayaNodeTurnsAsTheAnimatorAndCarriesItsChildren)
{
    // The node, dragged as the animator camera is, orbits the same way.
    ICameraSceneNode* driven = Manager->addCameraSceneNodeMaya();
    CCameraMayaSceneNode* node = new CCameraMayaSceneNode(-1);
    Manager->addChild(node);
    node->drop();
    ISceneNode* child = Manager->addEmptySceneNode(node);
    child->setPosition(core::vector3df(0, 1, 0));
    node->setPosition(core::vector3df(0, 0, -70));
    EXPECT_EQ(ESNT_CAMERA_MAYA, node->getType());
    testsupport::SceneJournal journal;
    testsupport::JournalAnimator* watcher = new testsupport::JournalAnimator("watcher", &journal);
    node->addAnimator(watcher);
    watcher->drop();

    frame();
    const core::vector3df drivenBefore = driven->getPosition() - driven->getTarget();
    const core::vector3df nodeBefore = node->getPosition() - node->getTarget();
    EXPECT_NEAR(70.0f, nodeBefore.getLength(), 1e-3f);

    // Both start their drag from the middle of the screen.
    const SEvent centre = cameraMouseEvent(EMIE_MOUSE_MOVED, 240, 160);
    driven->OnEvent(centre);
    node->OnEvent(centre);
    const SEvent press = cameraMouseEvent(EMIE_LMOUSE_PRESSED_DOWN);
    driven->OnEvent(press);
    EXPECT_TRUE(node->OnEvent(press));
    frame();
    Cursor->moveTo(0.6f, 0.5f);
    const SEvent move = cameraMouseEvent(EMIE_MOUSE_MOVED, 288, 160);
    driven->OnEvent(move);
    node->OnEvent(move);
    frame();
    const core::vector3df drivenAfter = driven->getPosition() - driven->getTarget();
    const core::vector3df nodeAfter = node->getPosition() - node->getTarget();
    const f32 drivenTurn = drivenBefore.crossProduct(drivenAfter).Y;
    const f32 nodeTurn = nodeBefore.crossProduct(nodeAfter).Y;
    EXPECT_GT(std::fabs(drivenTurn), 100.0f);
    EXPECT_NEAR(drivenTurn, nodeTurn, 1e-1f);

    // What hangs under the node follows it, and its animators run.
    expectNearVector(node->getAbsolutePosition() + core::vector3df(0, 1, 0), child->getAbsolutePosition());
    EXPECT_EQ(3, std::count_if(journal.begin(), journal.end(),
                               [](const std::string& line) { return line.find("watcher animate") == 0; }));

    node->setInputReceiverEnabled(false);
    EXPECT_FALSE(node->OnEvent(press));
    EXPECT_FALSE(node->OnEvent(cameraKeyEvent(38, true)));
    // The journal ends with this test; the watcher goes first.
    node->removeAnimators();
}

TEST_F(CameraControllerTest, FpsNodeMovesOnlyAsTheActiveCamera)
{
    CCameraFPSSceneNode* node = new CCameraFPSSceneNode(nullptr, nullptr, Cursor, 5);
    Manager->addChild(node);
    node->drop();
    EXPECT_EQ(ESNT_CAMERA_FPS, node->getType());
    ICameraSceneNode* other = Manager->addCameraSceneNode();

    // Not the active camera: keys are taken, nothing moves or turns.
    EXPECT_TRUE(node->OnEvent(cameraKeyEvent(38, true)));
    frame(100);
    Cursor->moveTo(0.9f, 0.5f);
    frame(100);
    expectNearVector(core::vector3df(0, 0, 0), node->getPosition());
    EXPECT_EQ(0.0f, node->getYaw());

    // Active: it turns by the cursor's offset and walks for the time since
    // the last frame only, not for the time it was inactive.
    Manager->setActiveCamera(node);
    frame(100);
    EXPECT_NEAR(40.0f, node->getYaw(), 1e-3f);
    const f32 yaw = 40.0f * kCamPi / 180.0f;
    expectNearVector(core::vector3df(50.0f * std::sin(yaw), 0, 50.0f * std::cos(yaw)), node->getPosition());
    expectNearVector(node->getPosition() + core::vector3df(std::sin(yaw), 0, std::cos(yaw)), node->getTarget());
    (void)other;
}

TEST_F(CameraControllerTest, FpsNodeStrafesTowardsTheScreensSides)
{
    // Looking along +z with up +y the screen's right is +x.
    const struct
    {
        s32 key;
        f32 x;
    } cases[] = {{37, -100.0f}, {39, 100.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        CCameraFPSSceneNode* node = new CCameraFPSSceneNode(nullptr, nullptr, Cursor, 5, 100.0f, 1000.0f);
        Manager->addChild(node);
        node->drop();
        Manager->setActiveCamera(node);
        frame();
        node->OnEvent(cameraKeyEvent(c.key, true));
        frame(100);
        expectNearVector(core::vector3df(c.x, 0, 0), node->getPosition());
        node->remove();
    }
}

TEST_F(CameraControllerTest, FpsNodeInputOffRecordsKeysAndReEnablingRecentresTheCursor)
{
    CCameraFPSSceneNode* node = new CCameraFPSSceneNode(nullptr, nullptr, Cursor, 5, 100.0f, 1000.0f);
    Manager->addChild(node);
    node->drop();
    Manager->setActiveCamera(node);
    frame();

    node->setInputReceiverEnabled(false);
    EXPECT_FALSE(node->OnEvent(cameraKeyEvent(38, true)));
    Cursor->moveTo(0.9f, 0.2f);
    frame(100);
    expectNearVector(core::vector3df(0, 0, 0), node->getPosition());
    EXPECT_EQ(0.0f, node->getYaw());

    // Back on: the first frame centres the cursor instead of turning, and
    // the key pressed meanwhile walks.
    const int recentred = Cursor->Recentred;
    node->setInputReceiverEnabled(true);
    frame(100);
    EXPECT_EQ(recentred + 1, Cursor->Recentred);
    EXPECT_EQ(0.0f, node->getYaw());
    frame(100);
    EXPECT_NEAR(100.0f, node->getPosition().Z, 1e-3f);

    // Looking at a point sets yaw and pitch without keeping the point.
    node->setTarget(node->getPosition() + core::vector3df(100, 0, 0));
    EXPECT_NEAR(90.0f, node->getYaw(), 1e-3f);
    EXPECT_NEAR(0.0f, node->getPitch(), 1e-3f);
}

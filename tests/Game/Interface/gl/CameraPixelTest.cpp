// The follow camera on Mesa: behind a walker facing -y, a crate beside it
// on world +x is drawn right of the crate it stands by, and a tap on the
// right-hand crate's picture picks that crate.
#include "Core/Application.h"
#include "Interface/CameraManager.h"
#include "Interface/FollowCamera.h"
#include "World/Character.h"
#include "World/GameObjectManager.h"
#include "World/LevelObject.h"

#include "support/GLApplication.h"
#include "support/GLTestSupport.h"
#include "support/ScratchFolderTest.h"
#include "support/TestDevice.h"

#include "core/CProcessBufferHeap.h"
#include "device/VedidozeDevice.h"
#include "scene/ICameraSceneNode.h"
#include "scene/IMeshSceneNode.h"
#include "scene/ISceneCollisionManager.h"
#include "scene/ISceneManager.h"
#include "video/CEGLContext.h"
#include "video/COpenGLESDriver.h"
#include "video/SGLFunctions.h"

#include <gtest/gtest.h>

#include <vector>

using namespace duz;
using namespace duz::scene;
using namespace duz::video;

namespace camerapixels
{

const int kCameraPixelWidth = 160;
const int kCameraPixelHeight = 120;
// SetUp fills the type table at this index, and each crate carries it as its metatype.
const std::uint8_t kCrateMetatype = 40;

// A character with no weapon that takes no damage: just enough for the camera to follow.
class PixelWalker : public Character
{
public:
    PixelWalker() : Character(1) {}
    Weapon* getWeapon() const override { return nullptr; }
    void applyDamage(int, LevelObject*, bool) override {}
};

//! A live box that picking can find: its cube is its "skin".
class Crate : public LevelObject
{
public:
    Crate() : LevelObject(0) { setMetatype(kCrateMetatype); }
    bool isDead() override { return false; }
    ISceneNode* getSkinMesh() override { return getSceneNode(); }
};

class CameraPixelTest : public testsupport::ScratchFolderTest
{
protected:
    // The camera manager is cleaned first so that no camera outlives an earlier test's scene. The
    // GL application comes next, since the driver and scene manager are taken from its device.
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        CameraManager::clean();
        testsupport::GLApplicationOptions options;
        options.guiAndScene = true;
        options.fileSystem = false;
        // The helper's fatal failures would only return from the helper; this wrapper ends SetUp
        // as well, before the device is used.
        ASSERT_NO_FATAL_FAILURE(testsupport::openGLApplication(Context, kCameraPixelWidth, kCameraPixelHeight, options));
        Driver = Application::GetInstance()->getDevice()->getVideoDriver();
        Smgr = Application::GetInstance()->getDevice()->getSceneManager();
        ASSERT_NE(Driver, nullptr);
        LevelObject::setup();
        // Written after setup(), which TearDown calls again once the objects are gone.
        LevelObject::s_type[kCrateMetatype] = 3;
        GameObjectManager::s_gom = new GameObjectManager(nullptr, 0);
    }
    // The camera manager goes before the walker it follows, and all objects go before the GL
    // application whose scene holds their nodes. The walker was never added to the object manager,
    // so it is deleted here; it is null if the test stopped early, which delete accepts.
    void TearDown() override
    {
        CameraManager::clean();
        GameObjectManager::Clear();
        delete Walker;
        LevelObject::setup();
        testsupport::closeGLApplication(Context);
        ScratchFolderTest::TearDown();
    }
    // Makes a cube 100 units wide, adds it to the object manager and returns it for comparing with
    // what a tap finds. The test itself never deletes it.
    Crate* crate(const core::vector3df& at)
    {
        auto* c = new Crate();
        ISceneNode* cube = Smgr->addCubeSceneNode(100, nullptr, -1, at);
        // The scene has no light, so a lit cube could come out too dark for lit() to notice.
        cube->setMaterialFlag(EMF_LIGHTING, false);
        c->setSceneNode(cube);
        c->setFlags(LevelObject::FLAG_ENABLED | LevelObject::FLAG_SHOWN | LevelObject::FLAG_ATTACKABLE);
        GameObjectManager::s_gom->Add(c, 0);
        return c;
    }
    std::vector<u8> drawFrame()
    {
        Smgr->getRootSceneNode()->OnAnimate(0);
        // Black makes every uncovered pixel sum to 0, which is what lit() tells the crates from.
        Driver->setClearColor(SColor(255, 0, 0, 0));
        Driver->beginScene();
        Driver->clearBuffers(3);
        Smgr->drawAll(nullptr);
        Driver->endScene();
        return testsupport::readOffscreenPixels(kCameraPixelWidth, kCameraPixelHeight);
    }
    // Takes a point counted from the top left, as the projection gives it. A point outside the
    // picture counts as unlit instead of reading past the buffer.
    static bool lit(const std::vector<u8>& pixels, core::position2d<s32> at)
    {
        if (at.X < 0 || at.Y < 0 || at.X >= kCameraPixelWidth || at.Y >= kCameraPixelHeight)
            return false;
        // The rows are stored bottom first, four bytes to a pixel, so y is flipped: (2, 0) lies in
        // row 119, at byte (119 * 160 + 2) * 4 = 76168.
        const u8* p =
            &pixels[static_cast<std::size_t>(((kCameraPixelHeight - 1 - at.Y) * kCameraPixelWidth + at.X) * 4)];
        // Red, green and blue are summed; the fourth byte is left out.
        return p[0] + p[1] + p[2] > 120;
    }

    CEGLContext Context;
    IVideoDriver* Driver = nullptr;
    ISceneManager* Smgr = nullptr;
    PixelWalker* Walker = nullptr;
};

// The same two points serve three checks: where the projection puts the crates, where their pixels
// really are, and what a tap there picks. An agreement between only two of them could hide a
// mirrored picture.
TEST_F(CameraPixelTest, WorldPlusXIsDrawnRightOfTheFollowedWalkerAndATapThereFindsIt)
{
    Walker = new PixelWalker();
    Walker->setSceneNode(Smgr->addEmptySceneNode());
    Walker->SetPosition(core::vector3df(0, 0, 0));
    Crate* near = crate(core::vector3df(0, 0, 120));
    // The cubes span -50 to 50 and 210 to 310 on x, leaving 160 units of background between them;
    // the gap check below looks at its middle.
    Crate* right = crate(core::vector3df(260, 0, 120));

    CameraManager* cm = CameraManager::getInstance();
    cm->enterMode(CameraManager::MODE_FOLLOW, Walker, 0, 0);
    cm->update(16);
    cm->update(16);
    // The camera stands on +y, behind a walker who faces -y, and 240 up. The pixel checks depend
    // on this place, so the test stops if it differs.
    ASSERT_EQ(core::vector3df(0, 450, 240), cm->getCamera()->getPosition());

    std::vector<u8> pixels = drawFrame();
    ISceneCollisionManager* collision = Smgr->getSceneCollisionManager();
    const core::position2d<s32> a = collision->getScreenCoordinatesFrom3DPosition(near->GetPosition());
    const core::position2d<s32> b = collision->getScreenCoordinatesFrom3DPosition(right->GetPosition());
    EXPECT_GT(b.X, a.X + 20) << "world +x lies to the screen's right";
    // The near crate shares x = 0 with the camera, so it falls on the middle column, 80, give or
    // take 2.
    EXPECT_NEAR(kCameraPixelWidth / 2, a.X, 2);
    EXPECT_TRUE(lit(pixels, a));
    EXPECT_TRUE(lit(pixels, b));
    // Taken on the right crate's own row, so a mirrored or overwide picture would show here.
    EXPECT_FALSE(lit(pixels, core::position2d<s32>(2, b.Y))) << "nothing on the left edge";
    EXPECT_FALSE(lit(pixels, core::position2d<s32>((a.X + b.X) / 2, b.Y))) << "a gap between the crates";

    EXPECT_EQ(right, cm->tappedTarget(core::position2d<int>(b.X, b.Y)));
    EXPECT_EQ(near, cm->tappedTarget(core::position2d<int>(a.X, a.Y)));
    // A tap on empty background must give null and not the nearest crate.
    EXPECT_EQ(nullptr, cm->tappedTarget(core::position2d<int>(2, 2)));
}

} // namespace camerapixels

// The player on Mesa: standing on a flat street, seen from behind by the
// camera manager's camera, its skin covers the pixels of its place; walking
// forward under the key for a second, the skin goes where the body went.
#include "Core/Application.h"
#include "Gameplay/ScriptManager.h"
#include "Interface/Camera.h"
#include "Interface/CameraManager.h"
#include "World/CGameFactory.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/World.h"
#include "World/PlayerTest.h"
#include "World/ZA3DAdavi.h"

#include "support/CharacterSceneBuilder.h"
#include "support/GLTestSupport.h"
#include "support/NavMeshBuilder.h"
#include "support/ScratchFolderTest.h"
#include "support/TestDevice.h"

#include "core/CProcessBufferHeap.h"
#include "device/VedidozeDevice.h"
#include "os/os.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneCollisionManager.h"
#include "scene/ISceneManager.h"
#include "video/CEGLContext.h"
#include "video/COpenGLESDriver.h"
#include "video/SGLFunctions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace duz;
using namespace duz::scene;
using namespace duz::video;

namespace
{

// Builds a real OpenGL ES device over an offscreen context, lays a walkable street, puts a player
// on it and judges the result from the pixels read back. Time is simulated: the fixture's clock
// moves when the test adds to it, and animation, player update and drawing all follow that
// counter. The test draws one frame standing and one after the run with the same fixed camera, so
// screen positions from the two can be compared directly. The street has to be bound before the
// player is placed, and a frame has to be drawn before a world point is projected.
const int kWalkerPixelWidth = 160;
const int kWalkerPixelHeight = 120;

// Holds the context, the simulated clock and the player. The helpers share the bottom-up pixel
// buffer that drawFrame returns, while screen coordinates passed to them count rows from the top.
class PlayerPixelTest : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        ASSERT_TRUE(testsupport::holdGLDriver());
        resetGLFunctions();
        resetProcess();
        SEGLContextParameters p;
        p.Width = kWalkerPixelWidth;
        p.Height = kWalkerPixelHeight;
        p.Bits = 32;
        // The context has to exist before the device below is built, because the device's driver
        // is made for it.
        ASSERT_TRUE(Context.createOffscreen(p));
        Application::ResetInstance();
        testsupport::DeviceHooks hooks;
        // Replaces the test device's driver with the OpenGL ES one, at the same size as the
        // offscreen surface, so that projected coordinates and pixels read back agree.
        hooks.makeDriver = [](io::IFileSystem* fs, const core::dimension2d<s32>&) {
            SVedidozeCreationParameters params;
            params.DriverType = EDT_OPENGL_ES;
            params.WindowSize = core::dimension2d<s32>(kWalkerPixelWidth, kWalkerPixelHeight);
            params.Bits = 32;
            return createOpenGLDriver(params, fs);
        };
        SVedidozeCreationParameters params = testsupport::nullParams();
        params.WindowSize = core::dimension2d<s32>(kWalkerPixelWidth, kWalkerPixelHeight);
        Application::GetInstance()->setDevice(DUZ_NEW testsupport::TestDevice(params, hooks));
        Driver = Application::GetInstance()->getDevice()->getVideoDriver();
        Smgr = Application::GetInstance()->getDevice()->getSceneManager();
        ASSERT_NE(Driver, nullptr);
        // From here engine time stands still until a test adds to s_walkNow.
        os::Timer::setRealTimeSource(&PlayerPixelTest::clock);
        s_walkNow = 1000;
        LevelObject::setup();
        PhysicAttributes::reset();
        PhysicAttributes::InitWorld();
        CameraManager::clean();
    }
    // Runs even when an assertion ended SetUp early; Walker is then still null and deleting it
    // does nothing. The player goes before the physics world it was constructed with, and the
    // application before the GL context its driver draws through.
    void TearDown() override
    {
        delete Walker;
        CameraManager::clean();
        Character::cleanTimelineController();
        ScriptManager::tearDown();
        PhysicAttributes::reset();
        LevelObject::setup();
        os::Timer::setRealTimeSource(nullptr);
        Application::ResetInstance();
        Context.destroy();
        resetProcess();
        resetGLFunctions();
        ScratchFolderTest::TearDown();
    }
    // Clears state that outlives a single test. It runs on both sides of the test, so nothing is
    // inherited from an earlier one or left for a later one.
    static void resetProcess()
    {
        CDuzFactory::reset();
        os::Printer::reset();
        os::Timer::reset();
        resetProcessBufferHeap();
    }
    static u32 clock() { return s_walkNow; }

    //! A flat street of 4 x 4 cells of 1000 units at height 0, bound as the
    //! height map (not drawn).
    bool layStreet()
    {
        testsupport::NavMeshDesc d;
        const int cells = 4;
        for (int r = 0; r <= cells; ++r)
            for (int c = 0; c <= cells; ++c)
                d.vertices.push_back({c * 1000.0f, r * 1000.0f, 0.0f});
        // Index of a grid corner in the row-by-row vertex list, five corners to a row: corner (2,
        // 2) is 2 * 5 + 2 = 12.
        const auto at = [](int c, int r) { return static_cast<std::uint16_t>(r * (cells + 1) + c); };
        for (int r = 0; r < cells; ++r)
            for (int c = 0; c < cells; ++c)
            {
                testsupport::NavTriangleDesc a, b;
                // Each cell is split along one diagonal, both halves wound counter-clockwise seen
                // from above. Cell (0, 0) gives 0, 1, 5 and 1, 6, 5.
                a.v = {at(c, r), at(c + 1, r), at(c, r + 1)};
                b.v = {at(c + 1, r), at(c + 1, r + 1), at(c, r + 1)};
                a.set = b.set = testsupport::NavSet::Sidewalk;
                d.triangles.push_back(a);
                d.triangles.push_back(b);
            }
        const std::vector<std::uint8_t> bytes = testsupport::NavMeshBuilder(d).heightMapBytes();
        put("street.bcol", std::string(bytes.begin(), bytes.end()));
        ISceneNode* street = Smgr->loadColladaScene("./street.bcol");
        if (!street)
            return false;
        PhysicAttributes::CreateNeighborTris(street, 0);
        // Gives back the reference from loading, after the neighbour triangles have been made from
        // the node.
        street->drop();
        return PhysicAttributes::s_heightmap != nullptr;
    }
    std::vector<u8> drawFrame()
    {
        // Poses the animated nodes at the simulated time before drawing. The black clear matters
        // too: lit takes anything bright enough for the player.
        Smgr->getRootSceneNode()->OnAnimate(s_walkNow);
        Driver->setClearColor(SColor(255, 0, 0, 0));
        Driver->beginScene();
        Driver->clearBuffers(3);
        Smgr->drawAll(nullptr);
        Driver->endScene();
        return testsupport::readOffscreenPixels(kWalkerPixelWidth, kWalkerPixelHeight);
    }
    static bool lit(const std::vector<u8>& pixels, core::position2d<s32> at)
    {
        if (at.X < 0 || at.Y < 0 || at.X >= kWalkerPixelWidth || at.Y >= kWalkerPixelHeight)
            return false;
        // The buffer's first row is the bottom of the screen, so the row is flipped: (0, 0) starts
        // at byte (119 * 160 + 0) * 4 = 76160.
        const u8* p = &pixels[static_cast<std::size_t>(((kWalkerPixelHeight - 1 - at.Y) * kWalkerPixelWidth + at.X) * 4)];
        // The sum of three channels must exceed 120: a grey of 40 each is unlit, 41 each is lit.
        return p[0] + p[1] + p[2] > 120;
    }
    //! The lowest lit row of a column (screen rows grow downward); -1 when
    //! nothing there is lit.
    static int lowestLitRow(const std::vector<u8>& pixels, s32 column)
    {
        for (s32 y = kWalkerPixelHeight - 1; y >= 0; --y)
        {
            if (lit(pixels, core::position2d<s32>(column, y)))
                return y;
        }
        return -1;
    }
    //! Where the middle of the player's skin box lands on the screen (the
    //! camera's matrices are those of the last frame drawn).
    core::position2d<s32> boxCentreOnScreen(ICameraSceneNode* camera)
    {
        ISceneNode* skin = Walker->getSkinMesh();
        // Without a skin the result lies off the screen, which lit answers with false.
        if (!skin)
            return core::position2d<s32>(-1, -1);
        const core::aabbox3d<f32> box = skin->getTransformedBoundingBox();
        return Smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(box.getCenter(), camera);
    }

    static u32 s_walkNow;
    CEGLContext Context;
    IVideoDriver* Driver = nullptr;
    ISceneManager* Smgr = nullptr;
    PlayerTest* Walker = nullptr;
};

u32 PlayerPixelTest::s_walkNow = 0;

} // namespace

TEST_F(PlayerPixelTest, theWalkingPlayersSkinFollowsItsBody)
{
    ASSERT_TRUE(testsupport::writeCharacterScenes(Folder));
    ASSERT_TRUE(testsupport::writePlayerScenes(Folder));
    ASSERT_TRUE(layStreet());
    // Kept in the fixture so that TearDown deletes it even if an assertion leaves the test early.
    Walker = new PlayerTest(PhysicAttributes::s_world);
    Walker->switchContext(PlayerTest::CONTEXT_CITY, false);
    ISceneNode* model = Walker->getSceneNode();
    ASSERT_NE(nullptr, model);
    // No lights or fog in this scene: the skin drawn flat.
    ZA3DAdavi::SetMaterialFlag(model, EMF_LIGHTING, false);
    ZA3DAdavi::SetMaterialFlag(model, EMF_FOG_ENABLE, false);
    ZA3DAdavi::SetMaterialFlag(model, EMF_BACK_FACE_CULLING, false);
    // Hidden so that the shadow can't be counted as part of the skin, above all in the search for
    // the lowest lit row.
    if (Walker->getAnimationInfo().shadowNode)
        Walker->getAnimationInfo().shadowNode->setVisible(false);
    const core::vector3df start(2100, 2300, 0);
    Walker->SetPosition(start);
    // Ties the first probe to the street at the starting point: (2100, 2300) lies in cell (2, 2),
    // in its first triangle, since 100 + 300 is below 1000.
    PhysicAttributes::SetHeightAttributes(PhysicAttributes::s_heightmap, start,
                                          Walker->getPhysicAttributes()->m_probes[0]);
    // The model faces -y: the camera stands behind it, along +y, above.
    const core::vector3df eye = start + core::vector3df(0, 250, 500);
    CameraManager* cameras = CameraManager::getInstance();
    ICameraSceneNode* camera = cameras->getCamera();
    ASSERT_NE(nullptr, camera);
    cameras->getCurrent()->setPosition(eye);
    camera->setPosition(eye);
    camera->setTarget(start + core::vector3df(0, 0, 80));
    camera->setUpVector(core::vector3df(0, 0, 1));
    camera->updateAbsolutePosition();
    Smgr->setActiveCamera(camera);

    // Standing: one update settles the node on the street.
    s_walkNow += 16;
    Walker->Update();
    Walker->UpdateSceneNode();
    const std::vector<u8> standing = drawFrame();
    // Taken before the walk, as the box is read from the skin's present place.
    const core::position2d<s32> before = boxCentreOnScreen(camera);
    EXPECT_TRUE(lit(standing, before)) << "the player covers its place";

    // A second under the forward key, frame by frame at 60 Hz.
    Walker->setKeys(true, false, false, false);
    for (int frame = 0; frame < 60; ++frame)
    {
        // The clock gains 16 ms a frame while physics steps 1/60 s, so 60 frames are 960 ms of
        // animation and one second of physics. The node is updated after the step so that it takes
        // the body's new position.
        s_walkNow += 16;
        Walker->Update();
        PhysicAttributes::s_world->Step(1.0f / 60, 10);
        Walker->UpdateSceneNode();
    }
    const core::vector3df at = Walker->GetPosition();
    EXPECT_EQ(Character::LOCO_RUNNING, Walker->getCharacterFlags() & Character::LOCO_MASK);
    // The model faces -y, so forward movement lowers Y: from 2300 it must fall below 2260.
    EXPECT_LT(at.Y, start.Y - 40) << "root motion carried the body forward";
    EXPECT_NEAR(start.X, at.X, 20.0f) << "straight ahead, away from the camera";
    const std::vector<u8> pixels = drawFrame();
    const core::position2d<s32> after = boxCentreOnScreen(camera);
    EXPECT_LT(after.Y, before.Y - 5) << "farther away, higher on the screen";
    EXPECT_NEAR(before.X, after.X, 2);
    EXPECT_TRUE(lit(pixels, after)) << "the skin follows the body";
    // The skin's feet rose on the screen as far as its box did.
    const int feetBefore = lowestLitRow(standing, before.X);
    // Both frames are searched in the same column, which works because the run leads straight away
    // from the camera and the centre may shift by at most 2 pixels.
    const int feetAfter = lowestLitRow(pixels, before.X);
    // A result of -1 means nothing was lit, and would turn the difference below into a meaningless
    // number.
    ASSERT_GE(feetBefore, 0);
    ASSERT_GE(feetAfter, 0);
    // Rows shrink upward, so both differences are positive for a rise. If the centre went from row
    // 70 to 60 and the feet from 90 to 81, that would be 10 against 9, within the 3 allowed for
    // perspective and rounding.
    EXPECT_NEAR(static_cast<float>(before.Y - after.Y), static_cast<float>(feetBefore - feetAfter), 3.0f);
}

// A character running on Mesa: its skin is drawn where its body has taken
// it, not left where it started.
#include "Core/Application.h"
#include "Gameplay/ScriptManager.h"
#include "World/Character.h"
#include "World/CGameFactory.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/World.h"
#include "World/ZA3DAdavi.h"

#include "support/CharacterSceneBuilder.h"
#include "support/GLApplication.h"
#include "support/GLTestSupport.h"
#include "support/ScratchFolderTest.h"
#include "support/TestDevice.h"

#include "collada/CColladaDatabase.h"
#include "core/CProcessBufferHeap.h"
#include "device/VedidozeDevice.h"
#include "scene/ICameraSceneNode.h"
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

namespace
{

// Draws an animated character at rest and again after a run, and tests single pixels of the frames
// read back. The fixture opens the application and then the physics world; the test ties a loaded
// model to a PixelRunner and moves it by repeating animation, physics step and position update.
// World positions become pixels through the collision manager and the camera that drew the frame,
// and lit() reads them. The camera stays put, so the pixel tested at the start can be tested again
// after the run.
const int kRunnerPixelWidth = 160;
const int kRunnerPixelHeight = 120;

//! A character without weapons that takes no damage.
class PixelRunner : public Character
{
public:
    PixelRunner() : Character(5) {}
    Weapon* getWeapon() const override { return nullptr; }
    void applyDamage(int, LevelObject*, bool) override {}
    void bind() { bindAnimation("Bip01-node", m_animInfo, nullptr); }
};

class CharacterPixelTest : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        testsupport::GLApplicationOptions options;
        options.guiAndScene = true;
        options.fileSystem = false;
        ASSERT_NO_FATAL_FAILURE(testsupport::openGLApplication(Context, kRunnerPixelWidth, kRunnerPixelHeight, options));
        Driver = Application::GetInstance()->getDevice()->getVideoDriver();
        Smgr = Application::GetInstance()->getDevice()->getSceneManager();
        ASSERT_NE(Driver, nullptr);
        LevelObject::setup();
        LevelObject::s_type[5] = 5;
        PhysicAttributes::InitWorld();
    }
    void TearDown() override
    {
        // The runner goes first, while the physics world and the application it was set up in are
        // still there. It is null when the test stopped before creating it, and deleting null does
        // nothing.
        delete Runner;
        Character::cleanTimelineController();
        ScriptManager::tearDown();
        PhysicAttributes::reset();
        LevelObject::setup();
        testsupport::closeGLApplication(Context);
        ScratchFolderTest::TearDown();
    }
    std::vector<u8> drawFrame(u32 time)
    {
        Smgr->getRootSceneNode()->OnAnimate(time);
        Driver->setClearColor(SColor(255, 0, 0, 0));
        Driver->beginScene();
        Driver->clearBuffers(3);
        Smgr->drawAll(nullptr);
        Driver->endScene();
        return testsupport::readOffscreenPixels(kRunnerPixelWidth, kRunnerPixelHeight);
    }
    static bool lit(const std::vector<u8>& pixels, core::position2d<s32> at)
    {
        // A projected point can fall outside the image, where the index below would leave the
        // buffer. Such a point counts as not lit, so it fails an EXPECT_TRUE but would satisfy an
        // EXPECT_FALSE.
        if (at.X < 0 || at.Y < 0 || at.X >= kRunnerPixelWidth || at.Y >= kRunnerPixelHeight)
            return false;
        const u8* p = &pixels[static_cast<std::size_t>(((kRunnerPixelHeight - 1 - at.Y) * kRunnerPixelWidth + at.X) * 4)];
        return p[0] + p[1] + p[2] > 120;
    }

    CEGLContext Context;
    IVideoDriver* Driver = nullptr;
    ISceneManager* Smgr = nullptr;
    PixelRunner* Runner = nullptr;
};

} // namespace

TEST_F(CharacterPixelTest, aRunningCharactersSkinIsDrawnWhereItsBodyIs)
{
    ASSERT_TRUE(testsupport::writeCharacterScenes(Folder));
    ISceneNode* model =
        collada::CColladaDatabase::constructScene((std::string("./") + testsupport::kPedestrianScene).c_str(),
                                                  CGameFactory::getInstance());
    ASSERT_NE(nullptr, model);
    Smgr->getRootSceneNode()->addChild(model);
    Runner = new PixelRunner();
    Runner->setMetatype(5);
    Runner->setSceneNode(model);
    // Gives up the test's own reference once the root has taken the model as a child; the pointer
    // is still used below for the material flags.
    model->drop();
    Runner->bind();
    ZA3DAdavi::SetMaterialFlag(model, EMF_LIGHTING, false);
    ZA3DAdavi::SetMaterialFlag(model, EMF_BACK_FACE_CULLING, false);
    if (Runner->getAnimationInfo().shadowNode)
        Runner->getAnimationInfo().shadowNode->setVisible(false);
    const core::vector3df start(-250, 0, 90);
    Runner->SetPosition(start);
    Runner->initPhysic();
    // The target shares the start's Y and Z, so the heading is straight along +x, which the later
    // check on at.Y relies on.
    Runner->turnToward(core::vector3df(1000, 0, 90));

    ICameraSceneNode* camera = Smgr->addCameraSceneNode(nullptr, core::vector3df(0, -700, 150), core::vector3df(0, 0, 90));
    ASSERT_NE(nullptr, camera);
    // The view runs almost along +y, so up has to be another axis; heights here are along z.
    camera->setUpVector(core::vector3df(0, 0, 1));
    camera->updateAbsolutePosition();
    ISceneCollisionManager* collision = Smgr->getSceneCollisionManager();

    // Standing: the idle clip's first step puts the root bone, and so the
    // skin, over the character's position.
    Runner->goToIdle();
    Runner->updateAnimation(16.0f);
    std::vector<u8> before = drawFrame(0);
    EXPECT_TRUE(lit(before, collision->getScreenCoordinatesFrom3DPosition(start, camera)))
        << "the runner stands at its start";

    // A second and a half of running (450 units), frame by frame at 60 Hz.
    Runner->setAnimation(-1, 1.0f, false, false, false);
    Runner->setAnimation(Character::ANIM_RUN, 1.0f, true, true, false);
    u32 time = 0;
    for (int frame = 0; frame < 90; ++frame)
    {
        time += 16;
        if (Runner->updateAnimation(16.0f))
            Runner->switchAnimation();
        // The step comes before updatePosition(), so that the position is updated from this
        // frame's movement and not the previous one's.
        PhysicAttributes::s_world->Step(1.0f / 60, 10);
        Runner->updatePosition(Runner->GetRotation());
    }
    const core::vector3df at = Runner->GetPosition();
    // The full 450 units would take the runner from -250 to 200; anything beyond 100 passes, which
    // leaves 100 units of slack.
    EXPECT_GT(at.X, start.X + 350);
    EXPECT_NEAR(start.Y, at.Y, 2.0f);
    const std::vector<u8> after = drawFrame(time);
    EXPECT_TRUE(lit(after, collision->getScreenCoordinatesFrom3DPosition(at, camera)))
        << "the skin follows the body";
    // Same camera and same point as in the standing frame, so this is the pixel that was expected
    // to be lit there. That earlier check also shows the point is on screen, so a pass here means
    // the skin has left it.
    EXPECT_FALSE(lit(after, collision->getScreenCoordinatesFrom3DPosition(start, camera)))
        << "nothing is left at the start";
}

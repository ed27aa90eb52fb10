#include "io/CAttributes.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/IMeshSceneNode.h"
#include "scene/CSceneNodeAnimatorCollisionResponse.h"
#include "scene/CTerrainSceneNode.h"
#include "scene/CTerrainTriangleSelector.h"
#include "scene/IAnimatedMesh.h"
#include "scene/ISceneNodeAnimatorFactory.h"
#include "support/FakeVideoDriver.h"
#include "support/HandednessCubes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace duz;
using namespace duz::scene;

namespace
{

class CollisionResponseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        os::Timer::reset();
        os::Timer::stopTimer();
        Driver = new testsupport::FakeVideoDriver();
        Manager = new CSceneManager(Driver, nullptr, nullptr);
    }
    void TearDown() override
    {
        Manager->drop();
        Driver->drop();
        os::Timer::reset();
    }

    // A terrain of size² samples, all at the height given (8-bit RAW), with
    // patches of 17.
    CTerrainSceneNode* addFlatTerrain(int size, int height, const core::vector3df& scale = core::vector3df(1, 1, 1))
    {
        std::string raw(static_cast<size_t>(size * size), static_cast<char>(height));
        io::IReadFile* file = io::createMemoryReadFile(&raw[0], static_cast<s32>(raw.size()), "flat.raw", false);
        auto* terrain = static_cast<CTerrainSceneNode*>(Manager->addTerrainSceneNode(
            static_cast<io::IReadFile*>(nullptr), nullptr, -1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 0),
            scale, video::SColor(255, 255, 255, 255), 4, ETPS_17, 0, true));
        EXPECT_TRUE(terrain->loadHeightMapRAW(file, 8));
        file->drop();
        return terrain;
    }

    testsupport::FakeVideoDriver* Driver = nullptr;
    CSceneManager* Manager = nullptr;
};

} // namespace

TEST_F(CollisionResponseTest, TerrainSelectorHoldsWholePatchesFacingUp)
{
    EXPECT_EQ(nullptr, Manager->createTerrainTriangleSelector(nullptr, 0));

    CTerrainSceneNode* terrain = addFlatTerrain(257, 3);
    ITriangleSelector* full = Manager->createTerrainTriangleSelector(terrain, 0);
    ASSERT_NE(nullptr, full);
    auto* selector = static_cast<CTerrainTriangleSelector*>(full);
    EXPECT_EQ(256, selector->getPatches().NumPatches);
    EXPECT_EQ(131072, full->getTriangleCount());
    for (u32 i = 0; i < 256; ++i)
        ASSERT_EQ(512, selector->getPatches().TrianglePatchArray[i].NumTriangles) << i;

    std::vector<core::triangle3df> out(1024);
    s32 n = -1;
    full->getTriangles(out.data(), 600, n);
    EXPECT_EQ(512, n) << "only whole patches";
    full->getTriangles(out.data(), 500, n);
    EXPECT_EQ(0, n);
    // Every triangle faces up under the sliding rule (C - A) × (B - A), so
    // a falling body meets it.
    full->getTriangles(out.data(), 1024, n);
    ASSERT_EQ(1024, n);
    for (s32 i = 0; i < n; ++i)
        ASSERT_GT((out[i].pointC - out[i].pointA).crossProduct(out[i].pointB - out[i].pointA).Y, 0.0f) << i;

    // A box inside patch (1, 2) (rows 16..32, columns 32..48) gets that
    // patch only; one touching its face from above gets it too; a line
    // beside the terrain gets nothing, one across patch row 0 gets that row.
    full->getTriangles(out.data(), 1024, n, core::aabbox3df(20, 0, 36, 21, 5, 37));
    ASSERT_EQ(512, n);
    EXPECT_EQ(selector->getPatches().TrianglePatchArray[1 * 16 + 2].Triangles[0], out[0]);
    full->getTriangles(out.data(), 1024, n, core::aabbox3df(20, 3, 36, 21, 9, 37));
    EXPECT_EQ(512, n);
    full->getTriangles(out.data(), 1024, n, core::line3d<f32>(-5, 3, -5, -5, 3, 300));
    EXPECT_EQ(0, n);
    std::vector<core::triangle3df> row(16 * 512 + 1);
    full->getTriangles(row.data(), static_cast<s32>(row.size()), n, core::line3d<f32>(8, 3, -5, 8, 3, 300));
    EXPECT_EQ(16 * 512, n);

    // Coarser, and filled again.
    ITriangleSelector* coarse = Manager->createTerrainTriangleSelector(terrain, 2);
    EXPECT_EQ(256 * 32, coarse->getTriangleCount());
    static_cast<CTerrainTriangleSelector*>(coarse)->setTriangleData(terrain, 2);
    static_cast<CTerrainTriangleSelector*>(coarse)->setTriangleData(terrain, 2);
    EXPECT_EQ(256, static_cast<CTerrainTriangleSelector*>(coarse)->getPatches().NumPatches);
    EXPECT_EQ(256u, static_cast<CTerrainTriangleSelector*>(coarse)->getPatches().TrianglePatchArray.size());
    EXPECT_EQ(256 * 32, coarse->getTriangleCount());
    // Patches hidden by the last detail choice give nothing at LOD -1.
    terrain->setLODOfPatch(0, 0, -1);
    static_cast<CTerrainTriangleSelector*>(coarse)->setTriangleData(terrain, -1);
    EXPECT_EQ(255 * 512, coarse->getTriangleCount());
    coarse->drop();
    full->drop();
}

TEST_F(CollisionResponseTest, FallsOnTheClockAndRestsOnTheTerrain)
{
    // Ground at height 20 × 0.5 = 10 over 0..32.
    CTerrainSceneNode* terrain = addFlatTerrain(33, 20, core::vector3df(1, 0.5f, 1));
    ITriangleSelector* world = Manager->createTerrainTriangleSelector(terrain, 0);
    ISceneNode* body = Manager->addEmptySceneNode(nullptr, -1);
    body->setPosition(core::vector3df(16, 30, 16));
    os::Timer::setTime(1000);
    // Gravity 10 per second: 0.01 per millisecond.
    ISceneNodeAnimatorCollisionResponse* animator = Manager->createCollisionResponseAnimator(
        world, nullptr, core::vector3df(1, 1, 1), core::vector3df(0, -10, 0));
    EXPECT_NEAR(-0.01f, animator->getGravity().Y, 1e-7f);

    // The first call only binds the node.
    animator->animateNode(body, 1000);
    EXPECT_EQ(core::vector3df(16, 30, 16), body->getPosition());
    EXPECT_FALSE(animator->isFalling());

    // Standing still while not falling: the stored gravity once (factor 1).
    animator->animateNode(body, 1016);
    EXPECT_NEAR(30.0f - 0.01f, body->getPosition().Y, 1e-4f);
    EXPECT_TRUE(animator->isFalling());
    // Falling since 1016: the next step of 16 ms after 16 ms of falling
    // pulls by 0.01 × 16 × 16.
    animator->animateNode(body, 1032);
    EXPECT_NEAR(30.0f - 0.01f - 2.56f, body->getPosition().Y, 1e-3f);

    u32 t = 1032;
    for (int i = 0; i < 200 && animator->isFalling(); ++i)
        animator->animateNode(body, t += 16);
    EXPECT_FALSE(animator->isFalling());
    EXPECT_NEAR(terrain->getHeight(16, 16) + 1.0005f, body->getPosition().Y, 1e-3f) << "resting on the ground";
    // Resting: each frame's gravity is met by the ground again.
    animator->animateNode(body, t += 16);
    EXPECT_FALSE(animator->isFalling());
    EXPECT_NEAR(11.0005f, body->getPosition().Y, 1e-3f);

    // Pushed off the edge, it falls again on a fresh clock.
    body->setPosition(core::vector3df(-5, 11.0005f, 16));
    animator->animateNode(body, t += 16);
    EXPECT_TRUE(animator->isFalling());
    const f32 y0 = body->getPosition().Y;
    animator->animateNode(body, t += 16);
    EXPECT_NEAR(y0 - 0.01f * 16 * 16, body->getPosition().Y, 1e-3f);

    animator->drop();
    world->drop();
}

TEST_F(CollisionResponseTest, CameraTargetFollowsTheCorrectionUnlessTold)
{
    addFlatTerrain(33, 0);
    ITriangleSelector* world =
        Manager->createTerrainTriangleSelector(static_cast<ITerrainSceneNode*>(Manager->getSceneNodeFromType(ESNT_TERRAIN)), 0);
    for (bool follow : {true, false})
    {
        SCOPED_TRACE(follow);
        ICameraSceneNode* camera =
            Manager->addCameraSceneNode(nullptr, core::vector3df(16, 3, 16), core::vector3df(16, 3, 40), -1);
        ISceneNodeAnimatorCollisionResponse* animator = Manager->createCollisionResponseAnimator(
            world, camera, core::vector3df(1, 1, 1), core::vector3df(0, 0, 0));
        io::CAttributes attributes;
        animator->serializeAttributes(&attributes);
        attributes.setAttribute("AnimateCameraTarget", follow);
        animator->deserializeAttributes(&attributes);
        // The camera is moved 4 down, 2 into the ground; the ground stops it
        // and the target is carried by the same 2.0005 it was held back.
        camera->setPosition(core::vector3df(16, -1, 16));
        animator->animateNode(camera, 16);
        EXPECT_NEAR(1.0005f, camera->getPosition().Y, 1e-3f);
        EXPECT_NEAR(follow ? 5.0005f : 3.0f, camera->getTarget().Y, 1e-3f);
        animator->drop();
        camera->remove();
    }
    world->drop();
}

TEST_F(CollisionResponseTest, ClonesAttributesAndTheFactoryKeepThePerMillisecondGravity)
{
    ISceneNode* node = Manager->addEmptySceneNode(nullptr, -1);
    ISceneNodeAnimatorCollisionResponse* animator =
        Manager->createCollisionResponseAnimator(nullptr, node, core::vector3df(2, 3, 4));
    animator->setGravity(core::vector3df(0, -0.7f, 0.1f));
    EXPECT_EQ(core::vector3df(0, -0.7f, 0.1f), animator->getGravity());
    animator->setEllipsoidTranslation(core::vector3df(0, 5, 0));

    ISceneNodeAnimator* copy = animator->createClone();
    auto* c = static_cast<ISceneNodeAnimatorCollisionResponse*>(copy);
    EXPECT_EQ(ESNAT_COLLISION_RESPONSE, copy->getType());
    EXPECT_EQ(core::vector3df(0, -0.7f, 0.1f), c->getGravity());
    EXPECT_EQ(core::vector3df(2, 3, 4), c->getEllipsoidRadius());
    EXPECT_EQ(core::vector3df(0, 5, 0), c->getEllipsoidTranslation());

    io::CAttributes attributes;
    animator->serializeAttributes(&attributes);
    EXPECT_EQ(core::vector3df(0, -0.7f, 0.1f), attributes.getAttributeAsVector3d("Gravity"));
    ISceneNodeAnimator* made =
        Manager->getDefaultSceneNodeAnimatorFactory()->createSceneNodeAnimator("collisionResponse", nullptr);
    ASSERT_NE(nullptr, made);
    auto* m = static_cast<ISceneNodeAnimatorCollisionResponse*>(made);
    EXPECT_EQ(core::vector3df(30, 60, 30), m->getEllipsoidRadius());
    EXPECT_NEAR(-0.1f, m->getGravity().Y, 1e-7f);
    EXPECT_EQ(nullptr, m->getWorld());
    made->deserializeAttributes(&attributes);
    EXPECT_EQ(core::vector3df(0, -0.7f, 0.1f), m->getGravity());
    EXPECT_EQ(core::vector3df(2, 3, 4), m->getEllipsoidRadius());

    made->drop();
    copy->drop();
    animator->drop();
}

// A body walking into a cube from any of four sides stops outside the face
// it meets, whichever selector hands out the cube's triangles: the stock
// cube and one loaded from a file both show their fronts to the outside.
TEST_F(CollisionResponseTest, WalkingIntoACubeStopsAtItsNearFace)
{
    const core::vector3df centre(20, 0, 0);
    IMeshSceneNode* stock = Manager->addCubeSceneNode(10.0f, nullptr, -1, centre);
    stock->updateAbsolutePosition();

    const testsupport::HandednessCube obj = testsupport::handednessCubes()[0];
    io::IReadFile* file = io::createMemoryReadFile(const_cast<u8*>(obj.bytes.data()),
                                                   static_cast<s32>(obj.bytes.size()), obj.fileName.c_str(), false);
    IAnimatedMesh* loadedMesh = Manager->getMesh(file);
    file->drop();
    ASSERT_NE(nullptr, loadedMesh);
    IMeshSceneNode* loaded = Manager->addMeshSceneNode(loadedMesh->getMesh(0), nullptr, -1, centre);
    loaded->setVisible(false); // only its selector takes part
    loaded->updateAbsolutePosition();

    struct Case
    {
        std::string what;
        ITriangleSelector* selector;
    };
    std::vector<Case> cases;
    for (IMeshSceneNode* cube : {stock, loaded})
    {
        const std::string name = cube == stock ? "stock cube, " : "loaded cube, ";
        cases.push_back({name + "bounding box", Manager->createTriangleSelectorFromBoundingBox(cube)});
        cases.push_back({name + "mesh", Manager->createTriangleSelector(cube->getMesh(), cube)});
        cases.push_back({name + "oct-tree", Manager->createOctTreeTriangleSelector(cube->getMesh(), cube, 4)});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NE(nullptr, c.selector);
        for (const core::vector3df& direction : {core::vector3df(1, 0, 0), core::vector3df(-1, 0, 0),
                                                 core::vector3df(0, 0, 1), core::vector3df(0, 0, -1)})
        {
            // From 20 away on one side toward the centre, 1 unit at a time.
            ISceneNode* walker = Manager->addEmptySceneNode(nullptr, -1);
            walker->setPosition(centre - direction * 20.0f);
            ISceneNodeAnimatorCollisionResponse* animator = Manager->createCollisionResponseAnimator(
                c.selector, walker, core::vector3df(1, 1, 1), core::vector3df(0, 0, 0));
            for (int step = 1; step <= 30; ++step)
            {
                walker->setPosition(walker->getPosition() + direction);
                animator->animateNode(walker, static_cast<u32>(16 * step));
            }
            // The face lies 5 from the centre, the walker's radius 1 more.
            const f32 along = (walker->getPosition() - centre).dotProduct(direction);
            EXPECT_NEAR(-6.0f, along, 0.01f) << direction.X << ", " << direction.Z;
            animator->drop();
            walker->remove();
        }
        c.selector->drop();
    }
}

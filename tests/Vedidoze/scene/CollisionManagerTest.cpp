/*
 * Tests the scene's collision manager: screen points turned into rays and back, nodes picked by
 * their bounding boxes, and the nearest triangle a ray hits. Each test uses a fixture with one
 * active camera, registered once in SetUp so that its frustum is ready. A test that changes the
 * projection, or needs the view for a new orientation, registers the camera again. Nodes get their
 * absolute transforms before they are picked, because boxes are tested in world space.
 */
#include "SelectorTestMeshes.h"

#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/CTriangleSelector.h"
#include "scene/ISceneCollisionManager.h"
#include "support/FakeVideoDriver.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace duz;
using namespace duz::scene;
using namespace selectortest;
using testsupport::FakeVideoDriver;
using testsupport::JournalSceneNode;

namespace
{

// A scene over the fake driver: the camera at the origin looking along +z,
// up +y; a 320 × 480 view port.
class CollisionManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CSceneManager::resetStats();
        Driver = new FakeVideoDriver();
        Driver->reportViewPort(core::rect<s32>(0, 0, 320, 480));
        Manager = new CSceneManager(Driver, nullptr, nullptr);
        // Id 0: an id mask leaves the camera out; the test nodes have id 1.
        Camera = new CCameraSceneNode(0, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100));
        Manager->addChild(Camera);
        Manager->setActiveCamera(Camera);
        Camera->drop();
        // The order matters: the absolute position must be current before registration builds the
        // view and the frustum from which the rays are made.
        Camera->updateAbsolutePosition();
        Camera->OnRegisterSceneNode();
        // Belongs to the manager, so it is neither kept nor dropped by the fixture.
        Collision = Manager->getSceneCollisionManager();
    }
    void TearDown() override
    {
        Manager->drop();
        Driver->drop();
        CSceneManager::resetStats();
    }

    // A node under parent (the root when null), placed and kept by it.
    JournalSceneNode* addBoxNode(const char* name, const core::vector3df& position,
                                 const core::vector3df& scale = core::vector3df(1, 1, 1),
                                 ISceneNode* parent = nullptr)
    {
        JournalSceneNode* node = selectorNode(name, core::aabbox3d<f32>(-1, -1, -1, 1, 1, 1), position, scale);
        node->setID(1);
        (parent ? parent : static_cast<ISceneNode*>(Manager))->addChild(node);
        node->drop();
        // Makes the node pickable at once, without an update of the scene. A parent passed in has
        // to be up to date already, as its transform goes into this one.
        node->updateAbsolutePosition();
        return node;
    }

    // Only the far ends are printed on failure. The tolerance of 0.01 per coordinate absorbs
    // rounding at a far plane thousands of units away.
    void expectSameLine(const core::line3d<f32>& a, const core::line3d<f32>& b, const std::string& what)
    {
        EXPECT_TRUE(a.start.equals(b.start, 0.01f) && a.end.equals(b.end, 0.01f))
            << what << ": (" << a.end.X << ", " << a.end.Y << ", " << a.end.Z << ") against (" << b.end.X << ", "
            << b.end.Y << ", " << b.end.Z << ")";
    }

    FakeVideoDriver* Driver = nullptr;
    CSceneManager* Manager = nullptr;
    CCameraSceneNode* Camera = nullptr;
    ISceneCollisionManager* Collision = nullptr;
};

} // namespace

// ---- screen points and rays ----

TEST_F(CollisionManagerTest, TouchPositionsAreTurnedIntoTheDriversFrame)
{
    // (10, 20) as seen under each orientation, and the internal point the
    // ray must go through.
    struct Case
    {
        s32 width, height;
        video::E_ORTHO_ORIENTATION orientation;
        s32 internalX, internalY;
    };
    // With view port width W and height H, the point (x, y) maps to (y, H - x) at 90 degrees, (W -
    // x, H - y) at 180 and (W - y, x) at 270. For 320 x 480 and (10, 20) this gives (20, 470),
    // (310, 460) and (300, 10).
    const Case cases[] = {
        {320, 480, video::EOO_0, 10, 20},   {320, 480, video::EOO_90, 20, 470},
        {320, 480, video::EOO_180, 310, 460}, {320, 480, video::EOO_270, 300, 10},
        {480, 320, video::EOO_0, 10, 20},   {480, 320, video::EOO_90, 20, 310},
        {480, 320, video::EOO_180, 470, 300}, {480, 320, video::EOO_270, 460, 10},
    };
    for (const Case& c : cases)
    {
        Driver->reportViewPort(core::rect<s32>(0, 0, c.width, c.height));
        Driver->reportOrientation3D(c.orientation);
        // The same camera state serves both rays, as the camera is not registered in between.
        // Under EOO_0 the point is used as it is, so the second ray shows where the turned point
        // should have gone.
        const core::line3d<f32> touched = Collision->getRayFromScreenCoordinates(core::position2d<s32>(10, 20));
        Driver->reportOrientation3D(video::EOO_0);
        const core::line3d<f32> internal =
            Collision->getRayFromScreenCoordinates(core::position2d<s32>(c.internalX, c.internalY));
        expectSameLine(touched, internal,
                       std::to_string(c.width) + "x" + std::to_string(c.height) + " orientation " +
                           std::to_string(static_cast<int>(c.orientation)));
    }
}

TEST_F(CollisionManagerTest, RaysEndOnTheFarRectangle)
{
    const f32 far = Camera->getFarValue();
    // The far rectangle's half height follows from the field of view. Every perspective ray starts
    // at the eye and ends on this rectangle.
    const f32 halfHeight = far * std::tan(Camera->getFOV() * 0.5f);
    // The camera's x axis is up × view: looking along +z with +y up, the
    // screen's right lies towards +x.
    const f32 halfWidth = halfHeight * Camera->getAspectRatio();

    struct Case
    {
        s32 x, y;
        core::vector3df end;
    };
    // Screen y runs down while world y runs up, so pixel (0, 0) is the upper left corner with
    // positive y. Pixel (80, 360) lies a quarter across and three quarters down, which is half of
    // each half extent to the left and below the centre.
    const Case cases[] = {
        {160, 240, core::vector3df(0, 0, far)},
        {0, 0, core::vector3df(-halfWidth, halfHeight, far)},
        {320, 480, core::vector3df(halfWidth, -halfHeight, far)},
        {80, 360, core::vector3df(-halfWidth / 2, -halfHeight / 2, far)},
    };
    for (const Case& c : cases)
    {
        const core::line3d<f32> ray = Collision->getRayFromScreenCoordinates(core::position2d<s32>(c.x, c.y));
        EXPECT_TRUE(ray.start.equals(core::vector3df(0, 0, 0), 0.001f)) << c.x << "," << c.y;
        // The tolerance grows with the distance: a thousandth of the far value.
        EXPECT_NEAR(ray.end.X, c.end.X, far * 0.001f) << c.x << "," << c.y;
        EXPECT_NEAR(ray.end.Y, c.end.Y, far * 0.001f) << c.x << "," << c.y;
        EXPECT_NEAR(ray.end.Z, c.end.Z, far * 0.001f) << c.x << "," << c.y;
    }
}

TEST_F(CollisionManagerTest, OrthogonalRaysRunParallelToTheViewAxis)
{
    core::matrix4 ortho;
    // The view volume is 64 wide and 96 high, so the rays start within 32 and 48 units of the
    // axis. Pixel (240, 120) is three quarters across and one quarter down: (16, 24).
    ortho.buildProjectionMatrixOrthoLH(64, 96, 1, 500);
    Camera->setProjectionMatrix(ortho, true);
    // The frustum still belongs to the old projection until the camera registers again.
    Camera->OnRegisterSceneNode();
    struct Case
    {
        s32 x, y;
        f32 startX, startY;
    };
    // Screen right is +x under this camera (see above).
    const Case cases[] = {{160, 240, 0, 0}, {0, 0, -32, 48}, {320, 480, 32, -48}, {240, 120, 16, 24}};
    for (const Case& c : cases)
    {
        const core::line3d<f32> ray = Collision->getRayFromScreenCoordinates(core::position2d<s32>(c.x, c.y));
        EXPECT_NEAR(ray.start.X, c.startX, 0.01f) << c.x << "," << c.y;
        EXPECT_NEAR(ray.start.Y, c.startY, 0.01f) << c.x << "," << c.y;
        const core::vector3df along = ray.getVector();
        EXPECT_NEAR(along.X, 0, 0.01f) << c.x << "," << c.y;
        EXPECT_NEAR(along.Y, 0, 0.01f) << c.x << "," << c.y;
        // The ray runs the full 500 units from the eye's plane to the far plane. Starting at the
        // near plane, z = 1, would give 499 and fail.
        EXPECT_NEAR(along.Z, 500, 0.5f) << c.x << "," << c.y;
    }
}

TEST_F(CollisionManagerTest, ScreenPointsOfWorldPositions)
{
    struct Case
    {
        core::vector3df pos;
        s32 x, y;
    };
    // Points on the view axis land on the centre pixel at any depth. Points behind the eye, even
    // by half a unit, give -10000 for both coordinates, which differs from the -1000 returned when
    // there is no camera.
    const Case cases[] = {
        {core::vector3df(0, 0, 50), 160, 240},
        {core::vector3df(0, 0, 2900), 160, 240},
        {core::vector3df(0, 0, -10), -10000, -10000},
        {core::vector3df(3, 4, -0.5f), -10000, -10000},
    };
    for (const Case& c : cases)
    {
        const core::position2d<s32> p = Collision->getScreenCoordinatesFrom3DPosition(c.pos);
        EXPECT_EQ(p.X, c.x) << c.pos.Z;
        EXPECT_EQ(p.Y, c.y) << c.pos.Z;
    }

    // Screen, ray, screen again: the far end of the ray lands on its pixel.
    for (const auto& size : {core::rect<s32>(0, 0, 320, 480), core::rect<s32>(0, 0, 480, 320)})
        for (int o = 0; o < 4; ++o)
        {
            Driver->reportViewPort(size);
            Driver->reportOrientation3D(static_cast<video::E_ORTHO_ORIENTATION>(o));
            // The view takes the driver's orientation at registration, so the camera has to
            // register after both reports; otherwise ray and projection would disagree about the
            // turn.
            Camera->OnRegisterSceneNode();
            for (const core::position2d<s32>& pixel :
                 {core::position2d<s32>(10, 20), core::position2d<s32>(100, 30), core::position2d<s32>(300, 200)})
            {
                const core::line3d<f32> ray = Collision->getRayFromScreenCoordinates(pixel);
                const core::position2d<s32> back = Collision->getScreenCoordinatesFrom3DPosition(ray.end);
                // The way back ends in whole pixels, so a difference of one is allowed for
                // rounding.
                EXPECT_NEAR(back.X, pixel.X, 1) << "orientation " << o << " width " << size.getWidth();
                EXPECT_NEAR(back.Y, pixel.Y, 1) << "orientation " << o << " width " << size.getWidth();
            }
        }
}

// Without an active camera the ray has no length and sits at the origin, the screen point is
// (-1000, -1000), and the picks give null. A caller has to check for these values, as no error is
// raised.
TEST_F(CollisionManagerTest, WithoutACameraTheAnswersAreNeutral)
{
    Manager->setActiveCamera(nullptr);
    const core::line3d<f32> ray = Collision->getRayFromScreenCoordinates(core::position2d<s32>(160, 240));
    EXPECT_TRUE(ray.start.equals(core::vector3df(0, 0, 0)) && ray.end.equals(core::vector3df(0, 0, 0)));
    const core::position2d<s32> p = Collision->getScreenCoordinatesFrom3DPosition(core::vector3df(0, 0, 10));
    EXPECT_EQ(p, core::position2d<s32>(-1000, -1000));
    // Placed where the centre pixel would hit it, so a null result can only come from the missing
    // camera.
    addBoxNode("ahead", core::vector3df(0, 0, 10));
    EXPECT_EQ(Collision->getSceneNodeFromScreenCoordinatesBB(core::position2d<s32>(160, 240)), nullptr);
    EXPECT_EQ(Collision->getSceneNodeFromCameraBB(nullptr), nullptr);

    // An explicit camera still works.
    EXPECT_EQ(Collision->getScreenCoordinatesFrom3DPosition(core::vector3df(0, 0, 10), Camera),
              core::position2d<s32>(160, 240));
}

// ---- picking by bounding boxes ----

TEST_F(CollisionManagerTest, NearestFarthestCornerWinsAndTiesKeepTheFirst)
{
    const core::line3d<f32> ray(0, 0, -100, 0, 0, 100);
    // Also used as a search root below. The root itself is not tested, only what hangs under it,
    // so that search finds nothing although this node lies on the ray.
    JournalSceneNode* far = addBoxNode("far", core::vector3df(0, 0, 20));
    JournalSceneNode* nearer = addBoxNode("near", core::vector3df(0, 0, 10));
    // Exactly as far away as "near". The first node found is kept on a tie, so this one must not
    // replace it.
    JournalSceneNode* twin = addBoxNode("twin", core::vector3df(0, 0, 10));
    addBoxNode("beside", core::vector3df(5, 0, 0));
    // Boxes are ranked by their farthest corner from the ray's start: about 111 for the box at z =
    // 10 and 121 for the one at z = 20. The camera's own box is hit as well but loses, because its
    // far corners are thousands of units away.
    EXPECT_EQ(Collision->getSceneNodeFromRayBB(ray), nearer);
    EXPECT_EQ(Collision->getSceneNodeFromCameraBB(Camera), nearer);
    // Through the screen: the centre pixel picks the node ahead; a point
    // beside it picks only the camera, whose box is its whole view volume.
    EXPECT_EQ(Collision->getSceneNodeFromScreenCoordinatesBB(core::position2d<s32>(160, 240)), nearer);
    EXPECT_EQ(Collision->getSceneNodeFromScreenCoordinatesBB(core::position2d<s32>(10, 10)), Camera);
    // The mask 1 shares no bit with the camera's id 0, so the camera drops out and nothing is left
    // at this pixel.
    EXPECT_EQ(Collision->getSceneNodeFromScreenCoordinatesBB(core::position2d<s32>(10, 10), 1), nullptr);

    // A search from another root sees only that subtree.
    EXPECT_EQ(Collision->getSceneNodeFromRayBB(ray, 0, false, far), nullptr);
    (void)twin;
}

TEST_F(CollisionManagerTest, WhatHidesASubtreeAndWhatDoesNot)
{
    const core::line3d<f32> ray(0, 0, -100, 0, 0, 100);
    struct Case
    {
        const char* name;
        bool parentVisible;
        bool parentDebug;
        s32 parentId;
        core::vector3df parentScale;
        bool childPicked;
    };
    // The search uses mask 2 and skips debug objects. An invisible parent hides its children too,
    // while a parent left out by its id or as a debug object is passed over and its child is still
    // found. The plain parent wins only because it is nearer: 5 against the child's 5 + 30 = 35. A
    // zero scale leaves no invertible transform for the parent or for the child that inherits it.
    const Case cases[] = {
        {"plain parent nearer", true, false, 2, core::vector3df(1, 1, 1), false},
        {"invisible parent", false, false, 2, core::vector3df(1, 1, 1), false},
        {"parent left out by the id mask", true, false, 1, core::vector3df(1, 1, 1), true},
        {"debug parent", true, true, 2, core::vector3df(1, 1, 1), true},
        {"parent flattened", true, false, 2, core::vector3df(1, 0, 1), false},
    };
    for (const Case& c : cases)
    {
        // Each case starts from an empty scene, so nodes of the previous case cannot be picked.
        Manager->removeAll();
        JournalSceneNode* parent = addBoxNode("parent", core::vector3df(0, 0, 5), c.parentScale);
        // Replaces the id 1 given by addBoxNode; the case decides whether the mask lets the parent
        // through.
        parent->setID(c.parentId);
        parent->setVisible(c.parentVisible);
        parent->setIsDebugObject(c.parentDebug);
        JournalSceneNode* child = addBoxNode("child", core::vector3df(0, 0, 30), core::vector3df(1, 1, 1), parent);
        child->setID(2);
        // Scale and parenthood changed the transforms, so the whole tree is updated before the
        // pick.
        Manager->updateAbsolutePosition(true);

        ISceneNode* picked = Collision->getSceneNodeFromRayBB(ray, 2, true);
        if (c.childPicked)
            EXPECT_EQ(picked, child) << c.name;
        else if (c.parentVisible && c.parentScale.Y != 0)
            EXPECT_EQ(picked, parent) << c.name;
        else
            EXPECT_EQ(picked, nullptr) << c.name;
    }
}

TEST_F(CollisionManagerTest, SmallNodesArePickable)
{
    // Scaled to a hundredth: the determinant is 0.000001, yet the node is
    // perfectly invertible.
    JournalSceneNode* tiny = addBoxNode("tiny", core::vector3df(0, 0, 10), core::vector3df(0.01f, 0.01f, 0.01f));
    // The scaled box reaches only 0.01 from the axis. A ray along the axis hits it, and the one at
    // x = 0.02 below has to miss, so the box is not enlarged to make it easier to pick.
    EXPECT_EQ(Collision->getSceneNodeFromRayBB(core::line3d<f32>(0, 0, 0, 0, 0, 100), 1), tiny);
    EXPECT_EQ(Collision->getSceneNodeFromRayBB(core::line3d<f32>(0.02f, 0, 0, 0.02f, 0, 100), 1), nullptr);
}

// ---- ray against triangles ----

TEST_F(CollisionManagerTest, CollisionPointIsTheNearestHitWithinTheSegment)
{
    // Three large triangles across the z axis at z = 30, 5 and 10, the far
    // one first: the nearer ones have corners farther from the start than
    // the first hit, yet they are hit nearer.
    std::vector<video::S3DVertex> v;
    std::vector<u16> idx;
    for (const f32 z : {30.0f, 5.0f, 10.0f})
    {
        // Each triangle brings its own three vertices, so its indices start at 0, 3 and 6.
        const u16 base = static_cast<u16>(v.size());
        v.push_back(selectorVertex(-50, -50, z));
        v.push_back(selectorVertex(50, -50, z));
        v.push_back(selectorVertex(0, 50, z));
        idx.insert(idx.end(), {base, static_cast<u16>(base + 1), static_cast<u16>(base + 2)});
    }
    SMesh* mesh = selectorMesh({new testsupport::TestMeshBuffer(v, idx)});
    ITriangleSelector* selector = Manager->createTriangleSelector(mesh, Manager);

    struct Case
    {
        core::line3d<f32> ray;
        bool hit;
        f32 z;
    };
    // Nearest means nearest to the ray's start: coming back from z = 100, the triangle at 30 is
    // hit first. Only the segment counts, so a ray from 7 skips the triangle at 5, and one that
    // stops at 4 or starts at 31 hits nothing. The last ray runs in the plane z = 0, parallel to
    // all three.
    const Case cases[] = {
        {core::line3d<f32>(0, 0, 0, 0, 0, 100), true, 5},
        {core::line3d<f32>(0, 0, 100, 0, 0, 0), true, 30},
        {core::line3d<f32>(0, 0, 7, 0, 0, 20), true, 10},
        {core::line3d<f32>(0, 0, 0, 0, 0, 4), false, 0},
        {core::line3d<f32>(0, 0, 31, 0, 0, 60), false, 0},
        {core::line3d<f32>(0, 0, 0, 100, 0, 0), false, 0},
    };
    for (const Case& c : cases)
    {
        // The outputs begin with values no hit could produce, which shows that a miss leaves both
        // of them alone.
        core::vector3df point(-7, -7, -7);
        core::triangle3df triangle;
        triangle.pointA.set(-9, -9, -9);
        EXPECT_EQ(Collision->getCollisionPoint(c.ray, selector, point, triangle), c.hit) << c.ray.start.Z;
        if (c.hit)
        {
            EXPECT_NEAR(point.Z, c.z, 1e-4f);
            // The triangle returned has to be the one that was hit, not merely the first or last
            // one examined.
            EXPECT_NEAR(triangle.pointA.Z, c.z, 1e-4f);
        }
        else
        {
            EXPECT_EQ(point, core::vector3df(-7, -7, -7)) << "outputs untouched";
            EXPECT_EQ(triangle.pointA, core::vector3df(-9, -9, -9));
        }
    }
    core::vector3df point;
    core::triangle3df triangle;
    // A null selector is accepted and counts as a miss.
    EXPECT_FALSE(Collision->getCollisionPoint(core::line3d<f32>(0, 0, 0, 0, 0, 100), nullptr, point, triangle));

    // The slide itself is not built yet; its guards are.
    bool falling = false;
    const core::vector3df start(1, 2, 3);
    EXPECT_EQ(Collision->getCollisionResultPosition(nullptr, start, core::vector3df(1, 1, 1),
                                                    core::vector3df(0, 0, 5), triangle, falling),
              start);
    EXPECT_EQ(Collision->getCollisionResultPosition(selector, start, core::vector3df(1, 0, 1),
                                                    core::vector3df(0, 0, 5), triangle, falling),
              start);
    // The test owns both objects: the selector it created and the mesh it was built from.
    selector->drop();
    mesh->drop();
}

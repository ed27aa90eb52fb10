// The animated mesh node on Mesa: a key-framed quad that moves from one
// side to the other is drawn where the clock says, and the OpenGL ES
// driver offers no stencil shadow.
#include "support/GLTestSupport.h"

#include "os/os.h"
#include "scene/CAnimatedMeshSceneNode.h"
#include "scene/CMeshBuffer.h"
#include "scene/CSceneManager.h"
#include "scene/CSkinnedMesh.h"
#include "scene/IBoneSceneNode.h"
#include "scene/IMeshSceneNode.h"
#include "scene/SAnimatedMesh.h"
#include "scene/SMesh.h"
#include "video/SMaterial.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace duz::scene;

namespace
{

const int kAnimatedWidth = 240;
const int kAnimatedHeight = 160;

// A red square at depth 50 whose centre is at world x.
SMesh* animatedPixelSquare(f32 x)
{
    CMeshBuffer<video::S3DVertex>* b = new CMeshBuffer<video::S3DVertex>();
    const video::SColor red(255, 255, 0, 0);
    b->Vertices.push_back(video::S3DVertex(x - 4, -4, 50, 0, 0, -1, red, 0, 0));
    b->Vertices.push_back(video::S3DVertex(x + 4, -4, 50, 0, 0, -1, red, 1, 0));
    b->Vertices.push_back(video::S3DVertex(x + 4, 4, 50, 0, 0, -1, red, 1, 1));
    b->Vertices.push_back(video::S3DVertex(x - 4, 4, 50, 0, 0, -1, red, 0, 1));
    for (u16 i : {0, 2, 1, 0, 3, 2, 0, 1, 2, 0, 2, 3})
        b->Indices.push_back(i);
    b->Material.setFlag(video::EMF_LIGHTING, false);
    b->Material.setFlag(video::EMF_BACK_FACE_CULLING, false);
    b->recalculateBoundingBox();
    SMesh* mesh = new SMesh();
    mesh->addMeshBuffer(b);
    b->drop();
    mesh->recalculateBoundingBox();
    return mesh;
}

class AnimatedMeshPixelTest : public testsupport::OffscreenSceneTest
{
protected:
    void SetUp() override
    {
        os::Timer::reset();
        os::Timer::setTime(0);
        openScene(kAnimatedWidth, kAnimatedHeight);
    }
    void TearDown() override
    {
        OffscreenSceneTest::TearDown();
        os::Timer::reset();
    }

    void drawAt(u32 time)
    {
        os::Timer::setTime(time);
        manager->update(-123456.0f, false);
        drawFrame(3);
    }
};

} // namespace

TEST_F(AnimatedMeshPixelTest, TheFrameFollowsTheClock)
{
    // Three frames: the square at world x -15, 0 and +15.
    SAnimatedMesh* animated = new SAnimatedMesh();
    for (f32 x : {-15.0f, 0.0f, 15.0f})
    {
        SMesh* frame = animatedPixelSquare(x);
        animated->addMesh(frame);
        frame->drop();
    }
    animated->recalculateBoundingBox();
    IAnimatedMeshSceneNode* node = manager->addAnimatedMeshSceneNode(animated);
    animated->drop();
    ASSERT_NE(nullptr, node);
    node->setAutomaticCulling(EAC_OFF);
    EXPECT_EQ(2, node->getEndFrame());

    // 25 frames a second: frame 0 until 40 ms, frame 1 until 80 ms.
    const int cx = kAnimatedWidth / 2, cy = kAnimatedHeight / 2;
    drawAt(10);
    EXPECT_FLOAT_EQ(0.25f, node->getFrameNr());
    // World -x lands left of the centre.
    EXPECT_TRUE(lit(cx - 34, cy));
    EXPECT_FALSE(lit(cx, cy));

    drawAt(50);
    EXPECT_FLOAT_EQ(1.25f, node->getFrameNr());
    EXPECT_FALSE(lit(cx - 34, cy));
    EXPECT_TRUE(lit(cx, cy));

    // The loop comes round again.
    drawAt(90);
    EXPECT_TRUE(lit(cx - 34, cy));
}

TEST_F(AnimatedMeshPixelTest, NoShadowOnTheESDriver)
{
    SMesh* square = animatedPixelSquare(0);
    SAnimatedMesh* animated = new SAnimatedMesh(square);
    square->drop();
    IAnimatedMeshSceneNode* node = manager->addAnimatedMeshSceneNode(animated);
    animated->drop();
    EXPECT_EQ(nullptr, node->addShadowVolumeSceneNode(nullptr, -1, true, 1000.0f));
    EXPECT_EQ(0u, node->getChildren().size());
}

TEST_F(AnimatedMeshPixelTest, SkinnedSquareCarriesANodeOnItsJoint)
{
    // A square at depth 50 weighted wholly to a joint that slides from
    // x = -15 at frame 0 to x = +15 at frame 20.
    CSkinnedMesh* mesh = new CSkinnedMesh();
    SSkinMeshBuffer* b = mesh->createBuffer();
    const video::SColor red(255, 255, 0, 0);
    const f32 corners[4][2] = {{-4, -4}, {4, -4}, {4, 4}, {-4, 4}};
    for (const auto& c : corners)
        b->Vertices_Standard.push_back(video::S3DVertex(c[0], c[1], 50, 0, 0, -1, red, 0, 0));
    for (u16 i : {0, 2, 1, 0, 3, 2, 0, 1, 2, 0, 2, 3})
        b->Indices.push_back(i);
    b->Material.setFlag(video::EMF_LIGHTING, false);
    b->Material.setFlag(video::EMF_BACK_FACE_CULLING, false);
    b->recalculateBoundingBox();
    ISkinnedMesh::SJoint* mover = mesh->createJoint();
    mover->Name = "mover";
    for (f32 frame : {0.0f, 20.0f})
    {
        ISkinnedMesh::SPositionKey* k = mesh->createPositionKey(mover);
        k->frame = frame;
        k->position = core::vector3df(frame == 0.0f ? -15.0f : 15.0f, 0, 0);
    }
    for (u32 v = 0; v < 4; ++v)
    {
        ISkinnedMesh::SVertexWeight* w = mesh->createWeight(mover);
        w->buffer_id = 0;
        w->vertex_id = v;
        w->strength = 1.0f;
    }
    mesh->finalize();

    IAnimatedMeshSceneNode* node = manager->addAnimatedMeshSceneNode(mesh);
    mesh->drop();
    node->setAutomaticCulling(EAC_OFF);
    IBoneSceneNode* joint = node->getJointNode("mover");
    ASSERT_NE(nullptr, joint);
    // A green cube 12 units above the joint.
    IMeshSceneNode* cube = manager->addCubeSceneNode(4.0f, joint, -1, core::vector3df(0, 12, 50));
    cube->getMaterial(0).setFlag(video::EMF_LIGHTING, false);
    cube->getMaterial(0).setFlag(video::EMF_BACK_FACE_CULLING, false);
    cube->setAutomaticCulling(EAC_OFF);

    const int cx = kAnimatedWidth / 2, cy = kAnimatedHeight / 2;
    // Frame 0: the square left of the centre (world -x), the cube above it.
    drawAt(0);
    drawAt(0);
    EXPECT_TRUE(lit(cx - 34, cy));
    EXPECT_FALSE(lit(cx, cy));
    EXPECT_GT(channel(cx - 34, cy - 26, 1) + channel(cx - 34, cy - 26, 0), 0u) << "the cube above the square";
    EXPECT_EQ(0u, channel(cx, cy - 26, 1) + channel(cx, cy - 26, 0));

    // Frame 10, 400 ms on: both at the centre.
    drawAt(400);
    drawAt(400);
    EXPECT_FALSE(lit(cx - 34, cy));
    EXPECT_TRUE(lit(cx, cy));
    EXPECT_GT(channel(cx, cy - 26, 1) + channel(cx, cy - 26, 0), 0u);
}

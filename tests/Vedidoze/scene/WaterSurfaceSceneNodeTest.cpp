// The water surface over the fake driver on the test clock: wave heights
// against hand-computed values, flat normals, one registration a frame, the
// box holding the crests, and the attributes.
#include "StockNodeScene.h"

#include "io/CAttributes.h"
#include "os/os.h"
#include "scene/CMeshBuffer.h"
#include "scene/CWaterSurfaceSceneNode.h"
#include "scene/SMesh.h"

#include <cmath>

namespace
{

using namespace duz;
using namespace duz::scene;

// Holds the clock still and supplies a small source mesh, so that wave heights depend only on the
// time a test sets.
class WaterSurfaceSceneNodeTest : public testsupport::StockNodeScene
{
protected:
    void SetUp() override
    {
        StockNodeScene::SetUp();
        os::Timer::reset();
        os::Timer::stopTimer();
        os::Timer::setTime(0);
        // Two triangles in the plane y = h0 at the given x, z corners.
        Mesh = new SMesh();
        CMeshBuffer<video::S3DVertex>* b = new CMeshBuffer<video::S3DVertex>();
        // A quarter wave for length 10, about 15.708: there x / 10 is π/2 and the sine reaches 1.
        const f32 quarter = 10.0f * 3.14159265f / 2.0f;
        const f32 corners[4][3] = {{0, 0, 0}, {quarter, 5, 0}, {quarter, 5, 8}, {0, 0, 8}};
        for (const auto& c : corners)
            b->Vertices.push_back(video::S3DVertex(c[0], c[1], c[2], 0, 0, 0, video::SColor(0xFFFFFFFFu), 0, 0));
        const u16 ind[6] = {0, 1, 2, 0, 2, 3};
        for (u16 i : ind)
            b->Indices.push_back(i);
        b->recalculateBoundingBox();
        Mesh->addMeshBuffer(b);
        // The mesh keeps its own reference to the buffer, so the local one is given up.
        b->drop();
        Mesh->recalculateBoundingBox();
    }
    void TearDown() override
    {
        Mesh->drop();
        // The clock is shared by the whole program; without this a stopped timer would carry over
        // into later tests.
        os::Timer::reset();
        StockNodeScene::TearDown();
    }
    CWaterSurfaceSceneNode* water(f32 height = 2.0f, f32 speed = 300.0f, f32 length = 10.0f)
    {
        return static_cast<CWaterSurfaceSceneNode*>(Manager->addWaterSurfaceSceneNode(Mesh, height, speed, length));
    }
    // Reads the node's animated copy, not the source mesh. Fetch it again after attributes are
    // read back, since that replaces the copy.
    static const video::S3DVertex* working(CWaterSurfaceSceneNode* node)
    {
        return static_cast<const video::S3DVertex*>(node->getMesh()->getMeshBuffer(0)->getVertices());
    }
    SMesh* Mesh = nullptr;
};

TEST_F(WaterSurfaceSceneNodeTest, HeightsFollowTheWaveOnTheTestClock)
{
    CWaterSurfaceSceneNode* node = water();
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(ESNT_WATER_SURFACE, node->getType());
    EXPECT_EQ(Mesh, node->getSourceMesh());
    EXPECT_NE(static_cast<IMesh*>(Mesh), node->getMesh());
    drawFrame();
    // At time 0: 2·sin 0 + 2·cos 0 = 2 at the origin; 5 + 2·(1 + 1) at
    // x = length·π/2.
    EXPECT_NEAR(2.0f, working(node)[0].Pos.Y, 1e-4f);
    EXPECT_NEAR(9.0f, working(node)[1].Pos.Y, 1e-4f);
    // The 2.0 terms cancel, leaving 2·cos 0.8, about 1.393: vertex 3 has x = 0 and z = 8, and 8 /
    // 10 is the cosine's argument.
    EXPECT_NEAR(2.0f + 2.0f * std::cos(0.8f) - 2.0f, working(node)[3].Pos.Y, 1e-4f);
    EXPECT_EQ(0.0f, static_cast<const video::S3DVertex*>(Mesh->getMeshBuffer(0)->getVertices())[0].Pos.Y)
        << "the source mesh is untouched";

    // Twice the speed: time 600 with speed 600 is time 300 with speed 300.
    os::Timer::setTime(300);
    drawFrame();
    const f32 at300 = working(node)[2].Pos.Y;
    // Time is divided by the speed, so a larger value makes a slower wave: 300 / 300 and 600 / 600
    // both give 1.
    CWaterSurfaceSceneNode* slow = water(2.0f, 600.0f, 10.0f);
    os::Timer::setTime(600);
    drawFrame();
    EXPECT_NEAR(at300, working(slow)[2].Pos.Y, 1e-4f);

    // Hidden, it keeps its last heights.
    const f32 kept = working(node)[2].Pos.Y;
    // For this node the time over speed would go from 2 to about 4.11, so a wave still running
    // would show a different height.
    node->setVisible(false);
    os::Timer::setTime(1234);
    drawFrame();
    EXPECT_EQ(kept, working(node)[2].Pos.Y);
}

TEST_F(WaterSurfaceSceneNodeTest, FlatWaterStillGetsFlatNormalsAndZeroLengthsAreOne)
{
    // Length and speed are divisors, so a zero is replaced by 1; the height may stay 0 and gives
    // still water.
    CWaterSurfaceSceneNode* node = water(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(1.0f, node->getWaveLength());
    EXPECT_EQ(1.0f, node->getWaveSpeed());
    os::Timer::setTime(77);
    drawFrame();
    const video::S3DVertex* v = working(node);
    EXPECT_EQ(0.0f, v[0].Pos.Y);
    EXPECT_EQ(5.0f, v[1].Pos.Y);
    // The source vertices carry zero normals, so a length near 1 can only come from a
    // recomputation.
    EXPECT_GT(v[0].Normal.getLength(), 0.9f) << "normals were recomputed";
    for (u32 i = 0; i < 4; ++i)
        EXPECT_FALSE(std::isnan(v[i].Pos.Y));
}

// Drawn once a frame (not again through an automatic-pass registration),
// and its box holds the crests: twice the wave height either way.
TEST_F(WaterSurfaceSceneNodeTest, RegisteredOnceWithABoxHoldingTheWaves)
{
    CWaterSurfaceSceneNode* node = water(3.0f);
    drawFrame();
    EXPECT_EQ(1u, drawsOf("drawMeshBuffer").size());
    const core::aabbox3d<f32>& box = node->getBoundingBox();
    // The sine and cosine terms together reach at most 2, so height 3 adds 6 either way: 0 - 6 =
    // -6 and 5 + 6 = 11.
    EXPECT_EQ(-6.0f, box.MinEdge.Y);
    EXPECT_EQ(11.0f, box.MaxEdge.Y);
    EXPECT_EQ(nullptr, Manager->addWaterSurfaceSceneNode(nullptr));
    // Creation by type name has no way to pass a mesh, and the node is not made without one.
    EXPECT_EQ(nullptr, Manager->addSceneNode("waterSurface"));
}

TEST_F(WaterSurfaceSceneNodeTest, AttributesGiveAFreshCopy)
{
    CWaterSurfaceSceneNode* node = water(2.0f, 300.0f, 10.0f);
    io::CAttributes* attributes = new io::CAttributes();
    node->serializeAttributes(attributes);
    EXPECT_EQ(10.0f, attributes->getAttributeAsFloat("WaveLength"));
    EXPECT_EQ(300.0f, attributes->getAttributeAsFloat("WaveSpeed"));
    EXPECT_EQ(2.0f, attributes->getAttributeAsFloat("WaveHeight"));
    EXPECT_FALSE(attributes->existsAttribute("Mesh")) << "the mesh is in no cache";

    IMesh* before = node->getMesh();
    // The extra reference keeps the old copy alive past the replacement. Its address then cannot
    // be reused for the new copy, and its count can still be read.
    before->grab();
    attributes->setAttribute("WaveLength", 0.0f);
    attributes->setAttribute("WaveHeight", 4.0f);
    node->deserializeAttributes(attributes);
    EXPECT_EQ(1.0f, node->getWaveLength());
    EXPECT_EQ(4.0f, node->getWaveHeight());
    EXPECT_EQ(Mesh, node->getSourceMesh());
    EXPECT_NE(before, node->getMesh()) << "a fresh copy";
    // The one remaining reference is the test's own, dropped next.
    EXPECT_EQ(1, before->getReferenceCount()) << "the former copy was released";
    before->drop();
    attributes->drop();
}

} // namespace

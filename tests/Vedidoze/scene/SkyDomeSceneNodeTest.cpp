// The sky dome over the fake driver: its mesh against hand-computed counts
// and heights, resolutions held to what 16-bit indices reach, and drawing
// around the camera in the sky-box pass (nothing for an orthogonal camera).
#include "StockNodeScene.h"

#include "scene/CSkyDomeSceneNode.h"
#include "support/FakeTexture.h"
#include "video/EMaterialFlags.h"

namespace
{

using namespace duz;
using namespace duz::scene;

// Builds sky domes at chosen resolutions and checks their vertices, indices and drawing. The first
// two tests read the mesh buffer directly, with no texture and no frame rendered. The last one
// renders through the fake driver and switches the camera's projection and the node's visibility
// between frames.
class SkyDomeSceneNodeTest : public testsupport::StockNodeScene
{
protected:
    CSkyDomeSceneNode* dome(u32 h, u32 v, f64 texture = 1.0, f64 sphere = 1.0)
    {
        return static_cast<CSkyDomeSceneNode*>(Manager->addSkyDomeSceneNode(nullptr, h, v, texture, sphere));
    }
};

TEST_F(SkyDomeSceneNodeTest, MeshCountsAndHeights)
{
    struct Counts
    {
        u32 h, v, vertices, indices;
    };
    // Vertices are (h + 1) * (v + 1), and indices are 3 * h * (2v - 1), as the top row of each
    // column needs one triangle instead of two. For 8 by 4 that is 9 * 5 = 45 and 3 * 8 * 7 = 168.
    for (const Counts& c : {Counts{4, 1, 10, 12}, Counts{4, 2, 15, 36}, Counts{8, 4, 45, 168}})
    {
        const CSkyDomeSceneNode* node = dome(c.h, c.v);
        EXPECT_EQ(c.vertices, node->getMeshBuffer()->getVertexCount()) << c.h << "x" << c.v;
        EXPECT_EQ(c.indices, node->getMeshBuffer()->getIndexCount()) << c.h << "x" << c.v;
    }
    // H 4, V 1: each column is one zenith triangle (b + 3, b + 1, b).
    const u16* ind = static_cast<const u16*>(dome(4, 1)->getMeshBuffer()->getIndices());
    const u16 want[12] = {3, 1, 0, 5, 3, 2, 7, 5, 4, 9, 7, 6};
    for (u32 i = 0; i < 12; ++i)
        EXPECT_EQ(want[i], ind[i]);

    // The lowest row's height by sphere percentage; the zenith at 1050.
    struct Height
    {
        f64 sphere;
        f32 lowest;
    };
    // The values fit a radius of 1000 around height 50: 1.0 ends at the horizon, 2.0 at the nadir.
    // 3.0 must give the same as 2.0, and -1.0 the same as 1.0.
    for (const Height& h : {Height{1.0, 50.0f}, Height{2.0, -950.0f}, Height{3.0, -950.0f}, Height{-1.0, 50.0f}})
    {
        const CSkyDomeSceneNode* node = dome(4, 2, 0.5, h.sphere);
        const CMeshBuffer<video::S3DVertex>* b = node->getMeshBuffer();
        for (u32 k = 0; k <= 4; ++k)
        {
            // Each column holds V + 1 = 3 vertices from the zenith down, so k * 3 is its top and k
            // * 3 + 2 its lowest.
            EXPECT_NEAR(1050.0f, b->Vertices[k * 3].Pos.Y, 1e-3f);
            EXPECT_NEAR(h.lowest, b->Vertices[k * 3 + 2].Pos.Y, 1e-3f) << h.sphere;
            // U runs from 0 to 1 over five columns. Column 4 repeats the positions of column 0
            // with U = 1, so the last segment does not run the texture backwards.
            EXPECT_FLOAT_EQ(static_cast<f32>(k) / 4.0f, b->Vertices[k * 3].TCoords.X);
            EXPECT_EQ(0.0f, b->Vertices[k * 3].TCoords.Y);
            EXPECT_FLOAT_EQ(0.5f, b->Vertices[k * 3 + 2].TCoords.Y);
        }
        // Column 4 closes the ring on column 0.
        EXPECT_NEAR(b->Vertices[2].Pos.X, b->Vertices[14].Pos.X, 1e-3f);
        EXPECT_NEAR(b->Vertices[2].Pos.Z, b->Vertices[14].Pos.Z, 1e-3f);
    }
}

// A resolution of 0 is taken as 1; more vertices than 16-bit indices reach
// are cut to what they reach.
TEST_F(SkyDomeSceneNodeTest, ResolutionsAreHeldToWhatIndicesReach)
{
    const CSkyDomeSceneNode* zero = dome(0, 0);
    EXPECT_EQ(4u, zero->getMeshBuffer()->getVertexCount());
    EXPECT_EQ(3u, zero->getMeshBuffer()->getIndexCount());
    // Uncut, this would be 1001 * 1001 = 1002001 vertices, while a u16 index ends at 65535.
    const CSkyDomeSceneNode* huge = dome(1000, 1000);
    const u32 vertices = huge->getMeshBuffer()->getVertexCount();
    EXPECT_LE(vertices, 65536u);
    const u16* ind = static_cast<const u16*>(huge->getMeshBuffer()->getIndices());
    u32 highest = 0;
    for (u32 i = 0; i < huge->getMeshBuffer()->getIndexCount(); ++i)
        highest = std::max<u32>(highest, ind[i]);
    EXPECT_EQ(vertices - 1, highest) << "every index names a vertex, none wrapped";
}

TEST_F(SkyDomeSceneNodeTest, DrawnAroundTheCameraInTheSkyBoxPass)
{
    testsupport::FakeTexture* sky = new testsupport::FakeTexture("sky", core::dimension2d<s32>(64, 64));
    ISceneNode* node = Manager->addSkyDomeSceneNode(sky, 8, 4, 1.0, 1.0);
    // The node's material keeps its own reference, so sky stays valid for the comparison below.
    sky->drop();
    EXPECT_EQ(ESNT_SKY_BOX, node->getType());
    EXPECT_EQ(1u, node->getMaterialCount());
    // Index 3 lies past the single material, yet it must still reach the dome's own.
    const video::SMaterial& m = node->getMaterial(3);
    EXPECT_EQ(sky, m.getTexture(0));
    EXPECT_FALSE(m.getFlag(video::EMF_LIGHTING));
    EXPECT_FALSE(m.getFlag(video::EMF_ZBUFFER));
    EXPECT_FALSE(m.getFlag(video::EMF_ZWRITE_ENABLE));
    EXPECT_TRUE(m.getFlag(video::EMF_BACK_FACE_CULLING));

    node->setPosition(core::vector3df(300, 0, 0));
    Camera->setPosition(core::vector3df(1, 2, 3));
    drawFrame();
    const std::vector<testsupport::FakeVideoDriver::DrawRecord> draws = drawsOf("drawMeshBuffer");
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(core::vector3df(1, 2, 3), draws[0].world.getTranslation());
    EXPECT_EQ(45u, draws[0].buffer->getVertexCount());

    Camera->setProjectionMatrix(core::matrix4(), true);
    drawFrame();
    EXPECT_TRUE(drawsOf("drawMeshBuffer").empty()) << "an orthogonal camera sees no dome";
    // Perspective comes back before hiding the node; otherwise the orthogonal camera alone would
    // explain the empty list.
    Camera->setProjectionMatrix(core::matrix4(), false);
    node->setVisible(false);
    drawFrame();
    EXPECT_TRUE(drawsOf("drawMeshBuffer").empty());
}

} // namespace

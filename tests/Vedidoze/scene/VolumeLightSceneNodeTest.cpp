// The volume light over the fake driver: index counts, merged vertices, the
// beam's end, attribute clamps, its own type code, a clone of every field,
// and drawing in the transparent pass with the packed blend parameter.
#include "StockNodeScene.h"

#include "io/CAttributes.h"
#include "scene/CVolumeLightSceneNode.h"
#include "video/EMaterialFlags.h"
#include "video/EMaterialTypes.h"

namespace
{

using namespace duz;
using namespace duz::scene;

// Gives the tests a light built through the scene manager, so creation goes the way a program
// would use it.
class VolumeLightSceneNodeTest : public testsupport::StockNodeScene
{
protected:
    // Takes the subdivisions along the two directions. The parent is null and the id is 3; the
    // cast gives access to the concrete class, whose mesh buffer the tests inspect.
    CVolumeLightSceneNode* light(u32 u, u32 v)
    {
        return static_cast<CVolumeLightSceneNode*>(Manager->addVolumeLightSceneNode(
            nullptr, 3, u, v, video::SColor(51, 0, 230, 180), video::SColor(0, 0, 0, 0)));
    }
};

// Allows 1e-4 on each axis, as the expected points are written with five decimals.
bool nearPoint(const core::vector3df& a, f32 x, f32 y, f32 z)
{
    return std::fabs(a.X - x) < 1e-4f && std::fabs(a.Y - y) < 1e-4f && std::fabs(a.Z - z) < 1e-4f;
}

TEST_F(VolumeLightSceneNodeTest, GeometryCountsAndTheBeamsEnd)
{
    CVolumeLightSceneNode* node = light(2, 3);
    const CMeshBuffer<video::S3DVertex>* b = node->getMeshBuffer();
    // Six indices for the foot, then 12 per slice, with one slice more than subdivisions: 6 + 12 *
    // 3 + 12 * 4 = 90.
    EXPECT_EQ(90u, b->getIndexCount());
    EXPECT_LT(b->getVertexCount(), 90u) << "shared vertices are merged";
    // The first vertex of the first x-slice is foot vertex 1.
    EXPECT_EQ(0u, b->Indices[6]);
    // The third and sixth of every x-slice are one vertex.
    for (u32 slice = 0; slice < 3; ++slice)
        EXPECT_EQ(b->Indices[6 + 12 * slice + 2], b->Indices[6 + 12 * slice + 5]);
    // Beam end of the foot corner (0.5, 0, 0.5): the light point is
    // (0, -9.6, 0).
    bool found = false;
    // The end lies 1.2 past the corner on the line from the light point. That line has length
    // 9.626, so x is 0.5 + 0.5 * 1.2 / 9.626 = 0.56233 and y is 9.6 * 1.2 / 9.626 = 1.19676.
    // Merging leaves the vertex's place open, hence the search.
    for (u32 i = 0; i < b->getVertexCount(); ++i)
        found = found || nearPoint(b->Vertices[i].Pos, 0.56233f, 1.19676f, 0.56233f);
    EXPECT_TRUE(found);

    node->setSubDivideU(0);
    EXPECT_EQ(6u + 12u + 48u, b->getIndexCount()) << "0 subdivisions make one slice";
    EXPECT_EQ(ESNT_VOLUME_LIGHT, node->getType());
    EXPECT_STREQ("volumeLight", Manager->getSceneNodeTypeName(node->getType()));
    EXPECT_EQ(1u, node->getMaterialCount());

    // Subdivisions are held where 16-bit indices still name every vertex.
    node->setSubDivideU(100000);
    node->setSubDivideV(100000);
    EXPECT_EQ(CVolumeLightSceneNode::MaxSubdivisions, node->getSubDivideU());
    // A 16-bit index ends at 65535, which allows 65536 vertices.
    EXPECT_LE(b->getVertexCount(), 65536u);
}

TEST_F(VolumeLightSceneNodeTest, AttributesClampAndCloneKeepsEveryField)
{
    CVolumeLightSceneNode* node = light(4, 4);
    io::CAttributes* attributes = new io::CAttributes();
    node->serializeAttributes(attributes);
    EXPECT_EQ(8.0f, attributes->getAttributeAsFloat("lpDistance"));
    attributes->setAttribute("lpDistance", 2.0f);
    attributes->setAttribute("subDivideU", 0);
    node->deserializeAttributes(attributes);
    // The distance 2 is not accepted and reads back as 8, while 20 goes through below; a
    // subdivision of 0 becomes 1.
    EXPECT_EQ(8.0f, node->getLPDistance());
    EXPECT_EQ(1u, node->getSubDivideU());
    attributes->setAttribute("lpDistance", 20.0f);
    attributes->setAttribute("lightDimension", core::vector3df(2.0f, 3.0f, 2.0f));
    node->deserializeAttributes(attributes);
    EXPECT_EQ(20.0f, node->getLPDistance());
    attributes->drop();

    CVolumeLightSceneNode* copy = static_cast<CVolumeLightSceneNode*>(node->clone());
    EXPECT_EQ(20.0f, copy->getLPDistance());
    EXPECT_EQ(core::vector3df(2.0f, 3.0f, 2.0f), copy->getLightDimensions());
    // Comparing the vertices shows that the copy's geometry was built from the copied fields,
    // which the getters alone would not reveal.
    EXPECT_EQ(node->getMeshBuffer()->getVertexCount(), copy->getMeshBuffer()->getVertexCount());
    for (u32 i = 0; i < copy->getMeshBuffer()->getVertexCount(); ++i)
        EXPECT_EQ(node->getMeshBuffer()->Vertices[i].Pos, copy->getMeshBuffer()->Vertices[i].Pos);
    copy->drop();
}

TEST_F(VolumeLightSceneNodeTest, DrawnBlendedInTheTransparentPass)
{
    CVolumeLightSceneNode* node = light(2, 2);
    node->setPosition(core::vector3df(0, 0, 20));
    drawFrame();
    const std::vector<testsupport::FakeVideoDriver::DrawRecord> draws = drawsOf("drawMeshBuffer");
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(static_cast<u32>(video::EMT_ONETEXTURE_BLEND), draws[0].material.getMaterialType());
    // A whole number this small is held exactly by a float, so the packed value can be compared
    // without a tolerance.
    EXPECT_EQ(66566.0f, draws[0].material.getParam(0));
    EXPECT_FALSE(draws[0].material.getFlag(video::EMF_LIGHTING));
    // Without depth writes, the beam does not hide blended things drawn after it.
    EXPECT_FALSE(draws[0].material.getFlag(video::EMF_ZWRITE_ENABLE));
    EXPECT_EQ(core::vector3df(0, 0, 20), draws[0].world.getTranslation());
    node->setVisible(false);
    drawFrame();
    // The earlier frame did draw the light, so an empty list relies on the records covering the
    // latest frame only.
    EXPECT_TRUE(drawsOf("drawMeshBuffer").empty());
}

} // namespace

/*
 * Exercises a cube scene node through its outward-facing geometry, the render pass its material
 * selects, and how its size and state survive attributes and cloning. Each test hands a new node
 * to the fixture's attach and works on the pointer it returns. The tests drop only the extra
 * objects they hold themselves: a spare mesh and a clone.
 */
#include "StockNodeScene.h"

#include "io/CAttributes.h"
#include "scene/CCubeSceneNode.h"
#include "scene/IMeshBuffer.h"
#include "scene/SMesh.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace duz::scene;
using testsupport::FakeVideoDriver;

namespace
{

class CubeSceneNodeTest : public testsupport::StockNodeScene
{
};

} // namespace

TEST_F(CubeSceneNodeTest, GeometryOfSizeTenFacesOutward)
{
    CCubeSceneNode* cube = attach(new CCubeSceneNode(10.0f, 1));
    EXPECT_EQ(ESNT_CUBE, cube->getType());
    EXPECT_EQ(core::aabbox3d<f32>(-5, -5, -5, 5, 5, 5), cube->getBoundingBox());
    const IMeshBuffer* b = cube->getMesh()->getMeshBuffer(0);
    // The 36 indices make 12 triangles, two per face, over 12 vertices, so corners are shared
    // between faces instead of each face having four of its own.
    ASSERT_EQ(12u, b->getVertexCount());
    ASSERT_EQ(36u, b->getIndexCount());
    EXPECT_EQ(core::vector3df(5, 5, 5), b->getPosition(5));
    EXPECT_EQ(core::vector3df(-5, -5, -5), b->getPosition(0));

    // Every triangle turns clockwise seen from outside: its front normal
    // (p1 - p0) x (p2 - p0) points away from the centre, so back-face
    // culling keeps the outside.
    const u16* indices = static_cast<const u16*>(b->getIndices());
    for (u32 t = 0; t < 12; ++t)
    {
        const core::vector3df p0 = b->getPosition(indices[t * 3]);
        const core::vector3df p1 = b->getPosition(indices[t * 3 + 1]);
        const core::vector3df p2 = b->getPosition(indices[t * 3 + 2]);
        const core::vector3df normal = (p1 - p0).crossProduct(p2 - p0);
        // The cube is centred on the origin, so a triangle's centroid serves as its outward
        // direction. On the face x = 5 the cross product has length 10 × 10 = 100 and the dot
        // product is 500; a flipped triangle would give -500.
        const core::vector3df centre = (p0 + p1 + p2) / 3.0f;
        EXPECT_GT(normal.dotProduct(centre), 0.0f) << "triangle " << t;
    }

    // Its mesh is its own.
    SMesh* other = new SMesh();
    // setMesh leaves the cube's own mesh in place. The pointers are compared before the drop,
    // while the spare mesh is still held here.
    cube->setMesh(other);
    EXPECT_NE(other, cube->getMesh());
    other->drop();
    // The read-only request has no effect either: the flag still reads false.
    cube->setReadOnlyMaterials(true);
    EXPECT_FALSE(cube->isReadOnlyMaterials());
}

TEST_F(CubeSceneNodeTest, AMaterialMadeTransparentDrawsInTheTransparentPass)
{
    CCubeSceneNode* cube = attach(new CCubeSceneNode(10.0f, 1, core::vector3df(0, 0, 50)));
    drawFrame();
    ASSERT_EQ(1u, drawsOf("drawMeshBuffer").size());
    EXPECT_EQ(1, Manager->getParameters()->getAttributeAsInt("drawn"));

    cube->getMaterial(0).setMaterialType(TransparentType);
    // The same node is drawn again with only its material type changed. One draw is recorded once
    // more, but the "drawn" parameter, 1 after the solid frame, is now 0.
    drawFrame();
    const std::vector<FakeVideoDriver::DrawRecord> drawn = drawsOf("drawMeshBuffer");
    ASSERT_EQ(1u, drawn.size());
    EXPECT_EQ(TransparentType, drawn[0].material.getMaterialType());
    EXPECT_EQ(0, Manager->getParameters()->getAttributeAsInt("drawn"));
    EXPECT_EQ(core::vector3df(0, 0, 50), drawn[0].world.getTranslation());
}

TEST_F(CubeSceneNodeTest, SizeAttributeAndClones)
{
    CCubeSceneNode* cube = attach(new CCubeSceneNode(10.0f, 7, core::vector3df(1, 2, 3),
                                                     core::vector3df(0, 1.5707964f, 0), core::vector3df(2, 2, 2)));
    // The rotation angles become the node's quaternion: (0, sin 45°, 0, cos 45°).
    EXPECT_NEAR(0.70710677f, cube->getRotation().Y, 1e-6f);
    EXPECT_NEAR(0.70710677f, cube->getRotation().W, 1e-6f);

    io::CAttributes attributes(nullptr);
    cube->serializeAttributes(&attributes);
    EXPECT_FLOAT_EQ(10.0f, attributes.getAttributeAsFloat("Size"));
    // A size of zero is raised to 0.0001, so the box still has an extent: half of that, 0.00005,
    // on each side.
    attributes.setAttribute("Size", 0.0f);
    cube->deserializeAttributes(&attributes);
    EXPECT_FLOAT_EQ(0.0001f, cube->getSize());
    EXPECT_FLOAT_EQ(0.00005f, cube->getBoundingBox().MaxEdge.X);

    attributes.setAttribute("Size", 4.0f);
    cube->deserializeAttributes(&attributes);
    // Changed after construction, so the clone has to copy the material and not just rebuild a
    // cube from its size.
    cube->getMaterial(0).setMaterialType(9);
    CCubeSceneNode* copy = static_cast<CCubeSceneNode*>(cube->clone());
    // The clone is attached to no parent, so this test holds it and has to drop it.
    EXPECT_EQ(nullptr, copy->getParent());
    EXPECT_FLOAT_EQ(4.0f, copy->getSize());
    EXPECT_EQ(7, copy->getID());
    EXPECT_EQ(9u, copy->getMaterial(0).getMaterialType());
    EXPECT_EQ(cube->getRotation(), copy->getRotation());
    EXPECT_EQ(core::vector3df(2, 2, 2), copy->getScale());
    EXPECT_EQ(core::vector3df(1, 2, 3), copy->getPosition());
    copy->drop();
}

/*
 * Checks the corner positions, normals, indices, texture coordinates, colours, attributes and
 * cloning of a billboard node, using a fake video driver that records draws. The fixture fixes the
 * camera, and three of the four tests attach a node, draw a frame and then read back what that
 * frame left in the node's vertices. The corners are recomputed while rendering, so expectations
 * on positions hold only after a frame or a direct render call. The remaining test works on stored
 * state and draws nothing.
 */
#include "StockNodeScene.h"

#include "io/CAttributes.h"
#include "scene/CBillboardSceneNode.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace duz;
using namespace duz::scene;
using testsupport::FakeVideoDriver;

namespace
{

// The camera at (0, 0, -10) looking at the origin with up +y.
class BillboardSceneNodeTest : public testsupport::StockNodeScene
{
protected:
    void SetUp() override
    {
        // The base set-up runs first so that the camera placement below is the one the tests see.
        StockNodeScene::SetUp();
        Camera->setPosition(core::vector3df(0, 0, -10));
        Camera->setTarget(core::vector3df(0, 0, 0));
    }
};

} // namespace

TEST_F(BillboardSceneNodeTest, CornersFaceTheCamera)
{
    struct Case
    {
        const char* name;
        core::vector3df position;
        core::dimension2d<f32> size;
        core::quaternion rotation;
        // Pairs of vertex index and expected world position; a case may list only some corners.
        std::vector<std::pair<int, core::vector3df>> corners;
    };
    // A quaternion holds half the angle, so the sine and cosine of 45 degrees describe a 90 degree
    // turn about z. Each corner then takes its successor's place: corner 0 goes from (-1, -1) to
    // (-1, 1).
    const f32 s = std::sin(0.7853982f), c = std::cos(0.7853982f);
    const Case cases[] = {
        {"plain", {0, 0, 0}, {2, 2}, {0, 0, 0, 1}, {{0, {-1, -1, 0}}, {1, {-1, 1, 0}}, {2, {1, 1, 0}}, {3, {1, -1, 0}}}},
        {"turned", {0, 0, 0}, {2, 2}, {0, 0, s, c}, {{0, {-1, 1, 0}}, {1, {1, 1, 0}}, {2, {1, -1, 0}}, {3, {-1, -1, 0}}}},
        {"moved", {10, 0, 0}, {2, 4}, {0, 0, 0, 1}, {{0, {9, -2, 0}}, {2, {11, 2, 0}}}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        CBillboardSceneNode* node = attach(new CBillboardSceneNode(1, k.position, k.size));
        node->setRotation(k.rotation);
        drawFrame();
        for (const auto& corner : k.corners)
        {
            const core::vector3df p = node->getVertices()[corner.first].Pos;
            EXPECT_NEAR(corner.second.X, p.X, 1e-5f) << corner.first;
            EXPECT_NEAR(corner.second.Y, p.Y, 1e-5f) << corner.first;
            EXPECT_NEAR(corner.second.Z, p.Z, 1e-5f) << corner.first;
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(core::vector3df(0, 0, -1), node->getVertices()[i].Normal);
        node->remove();
    }
}

TEST_F(BillboardSceneNodeTest, DrawsTwoTrianglesFacingTheCamera)
{
    CBillboardSceneNode* node = attach(new CBillboardSceneNode(1, core::vector3df(0, 0, 0), core::dimension2d<f32>(2, 2)));
    drawFrame();
    const std::vector<FakeVideoDriver::DrawRecord> lists = drawsOf("drawVertexPrimitiveList");
    ASSERT_EQ(1u, lists.size());
    EXPECT_EQ(2u, lists[0].primitiveCount);
    EXPECT_EQ(4u, lists[0].vertexCount);
    EXPECT_EQ(static_cast<u32>(EPT_TRIANGLES), lists[0].primitiveType);
    // The vertices already hold world positions, so any other world matrix would move them a
    // second time.
    EXPECT_TRUE(lists[0].world.isIdentity());

    // Both triangles turn clockwise on screen: their front normals
    // (p1 - p0) x (p2 - p0) point at the camera.
    const video::S3DVertex* v = node->getVertices();
    const u16* i = node->getIndices();
    for (int t = 0; t < 2; ++t)
    {
        const core::vector3df p0 = v[i[t * 3]].Pos, p1 = v[i[t * 3 + 1]].Pos, p2 = v[i[t * 3 + 2]].Pos;
        // For corners 0, 1, 2 the edges are (0, 2, 0) and (2, 2, 0), whose cross product has z =
        // -4, towards the camera at z = -10.
        EXPECT_LT((p1 - p0).crossProduct(p2 - p0).Z, 0.0f) << t;
    }
    // World -x is the screen's left: the texture's first column lies at
    // x = -1 and its first row at the top, so a picture is not mirrored.
    for (int k = 0; k < 4; ++k)
    {
        // Corner 0 at (-1, -1) maps to (0, 1), and corner 2 at (1, 1) to (1, 0).
        EXPECT_EQ((v[k].Pos.X + 1.0f) * 0.5f, v[k].TCoords.X) << k;
        EXPECT_EQ((1.0f - v[k].Pos.Y) * 0.5f, v[k].TCoords.Y) << k;
    }

    // Called without render data the corners move but nothing is drawn.
    node->setPosition(core::vector3df(3, 0, 0));
    // Rendering is called directly here, so the new position must first be brought into the
    // absolute transform; corner 0 then lies at 3 - 1 = 2.
    node->updateAbsolutePosition();
    // Drops the records of the earlier frame, which would otherwise fail the emptiness check.
    Driver->clearDraws();
    node->render(nullptr);
    EXPECT_TRUE(Driver->draws().empty());
    EXPECT_NEAR(2.0f, node->getVertices()[0].Pos.X, 1e-5f);
}

TEST_F(BillboardSceneNodeTest, SizesBoxesAndColours)
{
    const video::SColor top(255, 10, 20, 30), bottom(255, 40, 50, 60);
    CBillboardSceneNode* zero = attach(new CBillboardSceneNode(1, core::vector3df(0, 0, 0),
                                                               core::dimension2d<f32>(0, 0), top, bottom));
    // A zero size is replaced by 1 by 1, yet the box stays empty until setSize is called.
    EXPECT_EQ(core::dimension2d<f32>(1, 1), zero->getSize());
    EXPECT_EQ(core::aabbox3d<f32>(0, 0, 0, 0, 0, 0), zero->getBoundingBox());
    zero->setSize(core::dimension2d<f32>(6, 12));
    EXPECT_EQ(core::aabbox3d<f32>(-3, -3, -3, 3, 3, 3), zero->getBoundingBox());

    video::SColor gotTop, gotBottom;
    zero->getColor(gotTop, gotBottom);
    EXPECT_EQ(top, gotTop);
    EXPECT_EQ(bottom, gotBottom);

    // Attributes carry vertex 1's and vertex 0's colours; 2 and 3 keep theirs.
    io::CAttributes attributes(nullptr);
    zero->serializeAttributes(&attributes);
    EXPECT_FLOAT_EQ(6.0f, attributes.getAttributeAsFloat("Width"));
    EXPECT_FLOAT_EQ(12.0f, attributes.getAttributeAsFloat("Height"));
    const video::SColor red(255, 255, 0, 0), blue(255, 0, 0, 255);
    // Overwrites just the colours; width and height keep the values serialized above.
    attributes.setAttribute("Shade_Top", red);
    attributes.setAttribute("Shade_Down", blue);
    zero->deserializeAttributes(&attributes);
    EXPECT_EQ(red, zero->getVertices()[1].Color);
    EXPECT_EQ(blue, zero->getVertices()[0].Color);
    EXPECT_EQ(top, zero->getVertices()[2].Color);
    EXPECT_EQ(bottom, zero->getVertices()[3].Color);

    // A clone is white, with the size and the material.
    zero->getMaterial(0).setMaterialType(5);
    CBillboardSceneNode* copy = static_cast<CBillboardSceneNode*>(zero->clone());
    EXPECT_EQ(core::dimension2d<f32>(6, 12), copy->getSize());
    EXPECT_EQ(5u, copy->getMaterial(0).getMaterialType());
    copy->getColor(gotTop, gotBottom);
    EXPECT_EQ(video::SColor(255, 255, 255, 255), gotTop);
    EXPECT_EQ(nullptr, copy->getParent());
    // The clone has no parent holding it, so the test releases its own reference.
    copy->drop();
}

TEST_F(BillboardSceneNodeTest, LookingAlongTheUpVectorFallsBackToASwappedUp)
{
    // The view direction becomes (0, 1, 0), parallel to the up vector. Their cross product is zero
    // and gives no horizontal axis, hence the fallback.
    Camera->setTarget(core::vector3df(0, 10, -10));
    CBillboardSceneNode* node = attach(new CBillboardSceneNode(1, core::vector3df(0, 0, 0), core::dimension2d<f32>(2, 2)));
    drawFrame();
    // horizontal = (up.y, up.x, up.z) = (1, 0, 0); vertical = view x that.
    const core::vector3df p = node->getVertices()[0].Pos;
    // With half a size of 1, the vertical is (0, 1, 0) x (1, 0, 0) = (0, 0, -1), so the quad lies
    // in the xz plane. Only the magnitude of z is checked.
    EXPECT_NEAR(1.0f, p.X, 1e-5f);
    EXPECT_NEAR(1.0f, std::fabs(p.Z), 1e-5f);
}

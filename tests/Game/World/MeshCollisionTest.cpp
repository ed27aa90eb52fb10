// Mesh collision: segments through, ending on, lying in and missing one
// triangle; the winding makes no difference; the node's transformation
// carries the segment into mesh space (a singular one is not used); 16-bit
// positions decode through their offset and scale; 32-bit index lists and
// indices naming missing vertices.
#include "World/MeshCollision.h"

#include "scene/CEmptySceneNode.h"
#include "scene/SMesh.h"
#include "support/TestMeshBuffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using duz::core::line3df;
using duz::core::vector3df;
using testsupport::TestMeshBuffer;

namespace
{

// Only the position varies. The normal stays at +z even when a triangle's indices are reversed, so
// a test that flips the winding changes nothing else.
duz::video::S3DVertex meshVertex(float x, float y, float z)
{
    return duz::video::S3DVertex(x, y, z, 0, 0, 1, duz::video::SColor(0xFFFFFFFFu), 0, 0);
}

// One triangle in the plane z = 0 with corners (0, 0), (100, 0), (0, 100).
struct MeshOneTriangle
{
    // Reversing swaps the index order to {2, 1, 0} and leaves the vertices alone, so both windings
    // cover exactly the same points.
    explicit MeshOneTriangle(bool reversed = false)
    {
        auto* buffer = new TestMeshBuffer({meshVertex(0, 0, 0), meshVertex(100, 0, 0), meshVertex(0, 100, 0)},
                                          reversed ? std::vector<duz::u16>{2, 1, 0} : std::vector<duz::u16>{0, 1, 2});
        // The mesh must hold its own reference once the buffer is added, because the drop that
        // follows gives up the one that came with new.
        Mesh.addMeshBuffer(buffer);
        buffer->drop();
    }
    duz::scene::SMesh Mesh;
};

// Owns one reference to an empty node and gives it back in the destructor. Copying it would drop
// the same node twice.
struct MeshNode
{
    MeshNode() : Node(new duz::scene::CEmptySceneNode(-1)) {}
    ~MeshNode() { Node->drop(); }
    void place(const vector3df& position, const vector3df& degrees, const vector3df& scale)
    {
        // The angles are given in degrees and turned into radians for the quaternion. The update
        // comes last, as the absolute transformation would otherwise still describe the node
        // before it was placed.
        Node->setPosition(position);
        Node->setRotation(duz::core::quaternion(degrees * duz::core::DEGTORAD));
        Node->setScale(scale);
        Node->updateAbsolutePosition();
    }
    duz::scene::ISceneNode* Node;
};

struct MeshSegmentCase
{
    const char* what;
    vector3df from, to;
    bool hit;
};

// A hit needs the two ends strictly on opposite sides of z = 0, so touching the plane with one end
// or lying in it does not count. The slanted segment crosses halfway, at (20, 20), where x + y =
// 40 is under the 100 of the long edge; the one beside the triangle crosses at (90, 90), where 180
// is over it.
const std::vector<MeshSegmentCase>& meshSegmentCases()
{
    static const std::vector<MeshSegmentCase> cases = {
        {"straight through", {10, 10, -5}, {10, 10, 5}, true},
        {"through from above", {20, 30, 50}, {20, 30, -50}, true},
        {"slanted through", {-10, -10, -10}, {50, 50, 10}, true},
        {"ending on the surface", {10, 10, -5}, {10, 10, 0}, false},
        {"starting on the surface", {10, 10, 0}, {10, 10, 5}, false},
        {"stopping short", {10, 10, -5}, {10, 10, -1}, false},
        {"lying in the plane across it", {-10, 10, 0}, {150, 10, 0}, false},
        {"beside it", {90, 90, -5}, {90, 90, 5}, false},
        {"of no length on it", {10, 10, 0}, {10, 10, 0}, false},
    };
    return cases;
}

// A mesh that culled back faces would pass one round of the outer loop and fail the other.
TEST(MeshCollision, SegmentsAgainstOneTriangleEitherWinding)
{
    for (bool reversed : {false, true})
    {
        MeshOneTriangle mesh(reversed);
        MeshNode node;
        MeshCollision collision(&mesh.Mesh, node.Node);
        for (const MeshSegmentCase& c : meshSegmentCases())
            EXPECT_EQ(c.hit, collision.isRayCollideMesh(line3df(c.from, c.to)))
                << c.what << (reversed ? " (reversed)" : "");
    }
}

TEST(MeshCollision, TheSegmentIsCarriedIntoTheNodesSpace)
{
    MeshOneTriangle mesh;
    MeshNode node;
    // Turned 90 degrees about z, doubled and moved: segments through the
    // places where the node puts points inside and outside the triangle.
    node.place({1000, 0, 0}, {0, 0, 90}, {2, 2, 2});
    // Takes a point of the triangle's plane to where the node shows it. Going through the node's
    // own matrix spares the test from assuming which way a positive angle turns.
    const auto world = [&node](float x, float y)
    {
        vector3df p(x, y, 0);
        node.Node->getAbsoluteTransformation().transformVect(p);
        return p;
    };
    MeshCollision collision(&mesh.Mesh, node.Node);
    const vector3df up(0, 0, 5);
    // Both points lie inside the long edge, with x + y of 30 and 90, while (60, 60) further down
    // gives 120 and lies outside. Each is crossed in both directions.
    for (const vector3df& p : {world(10, 20), world(60, 30)})
    {
        EXPECT_TRUE(collision.isRayCollideMesh(line3df(p - up, p + up)));
        EXPECT_TRUE(collision.isRayCollideMesh(line3df(p + up, p - up)));
    }
    const vector3df outside = world(60, 60);
    EXPECT_FALSE(collision.isRayCollideMesh(line3df(outside - up, outside + up))) << "outside the placed triangle";
    EXPECT_FALSE(collision.isRayCollideMesh(line3df({10, 10, -5}, {10, 10, 5}))) << "where it lay before placing";

    // No node: the mesh where it is.
    MeshCollision unplaced(&mesh.Mesh, nullptr);
    EXPECT_TRUE(unplaced.isRayCollideMesh(line3df({10, 10, -5}, {10, 10, 5})));
    // A missing mesh gives no hit, even along a segment that would strike the placed triangle.
    MeshCollision noMesh(nullptr, node.Node);
    EXPECT_FALSE(noMesh.isRayCollideMesh(line3df(world(10, 20) - up, world(10, 20) + up)));
}

TEST(MeshCollision, ASingularNodeMatrixLeavesTheSegmentUntransformed)
{
    MeshOneTriangle mesh;
    MeshNode node;
    // A z scale of 0 flattens the node, so its matrix has no inverse and the segment is taken as
    // if it were already in mesh space. That is why x = 10 hits and x = 1010, where the node was
    // put, misses.
    node.place({1000, 0, 0}, {0, 0, 0}, {1, 1, 0});
    MeshCollision collision(&mesh.Mesh, node.Node);
    EXPECT_TRUE(collision.isRayCollideMesh(line3df({10, 10, -5}, {10, 10, 5})));
    EXPECT_FALSE(collision.isRayCollideMesh(line3df({1010, 10, -5}, {1010, 10, 5})));
}

TEST(MeshCollision, ComponentPositionsFloatAndSixteenBit)
{
    // The same triangle, (500, 0)-(600, 0)-(500, 100), once as floats and
    // once as 16-bit values 0 or 10 scaled by 10 and moved by 500 in x.
    const std::vector<float> floats = {500, 0, 0, 600, 0, 0, 500, 100, 0};
    // The value 10 decodes to 10 * 10 + 500 = 600 in x and to 10 * 10 + 0 = 100 in y.
    const std::vector<duz::s16> shorts = {0, 0, 0, 10, 0, 0, 0, 10, 0};
    for (bool sixteen : {false, true})
    {
        duz::video::S3DVertexComponentArrays arrays;
        arrays.Position.Type =
            sixteen ? duz::video::S3DVertexComponentArrays::ECT_SHORT : duz::video::S3DVertexComponentArrays::ECT_FLOAT;
        arrays.Position.Data = sixteen ? static_cast<void*>(const_cast<duz::s16*>(shorts.data()))
                                       : static_cast<void*>(const_cast<float*>(floats.data()));
        // Three tightly packed components: 3 * 2 bytes for the shorts, 3 * 4 for the floats.
        arrays.Position.Stride = sixteen ? 6 : 12;
        // Set in both rounds, although the floats are final positions already. Applying scale and
        // offset to them as well would move the first corner to x = 5500 and lose the hit at 510.
        arrays.PositionScale = vector3df(10, 10, 1);
        arrays.PositionOffset = vector3df(500, 0, 0);
        auto* buffer = new TestMeshBuffer({}, {0, 1, 2});
        buffer->setComponents(arrays, 3);
        duz::scene::SMesh mesh;
        mesh.addMeshBuffer(buffer);
        buffer->drop();
        MeshCollision collision(&mesh, nullptr);
        EXPECT_TRUE(collision.isRayCollideMesh(line3df({510, 10, -5}, {510, 10, 5}))) << sixteen;
        // Catches a lost offset: scaled but not moved, the 16-bit triangle would lie at the origin
        // and be hit here.
        EXPECT_FALSE(collision.isRayCollideMesh(line3df({10, 10, -5}, {10, 10, 5}))) << sixteen;
        EXPECT_FALSE(collision.isRayCollideMesh(line3df({590, 90, -5}, {590, 90, 5}))) << sixteen;
    }

    // A buffer of component streams without positions is passed over.
    auto* empty = new TestMeshBuffer({}, {0, 1, 2});
    empty->setComponents(duz::video::S3DVertexComponentArrays(), 3);
    duz::scene::SMesh mesh;
    mesh.addMeshBuffer(empty);
    empty->drop();
    EXPECT_FALSE(MeshCollision(&mesh, nullptr).isRayCollideMesh(line3df({10, 10, -5}, {10, 10, 5})));
}

TEST(MeshCollision, IndexListsOfBothWidthsAndMissingVertices)
{
    // Two triangles in two buffers; the first names a vertex it lacks.
    auto* broken = new TestMeshBuffer({meshVertex(0, 0, 0), meshVertex(100, 0, 0), meshVertex(0, 100, 0)}, {0, 1, 7});
    auto* wide = new TestMeshBuffer({meshVertex(200, 0, 0), meshVertex(300, 0, 0), meshVertex(200, 100, 0)}, {});
    // The fourth index starts a triangle it cannot complete and must not disturb the whole one
    // before it. The 16-bit list of this buffer is left empty.
    wide->setIndices32({0, 1, 2, 0});
    duz::scene::SMesh mesh;
    mesh.addMeshBuffer(broken);
    mesh.addMeshBuffer(wide);
    broken->drop();
    wide->drop();
    MeshCollision collision(&mesh, nullptr);
    // Index 7 is past the three vertices, so that triangle is left out, yet the search still goes
    // on to the second buffer.
    EXPECT_FALSE(collision.isRayCollideMesh(line3df({10, 10, -5}, {10, 10, 5}))) << "the broken triangle is skipped";
    EXPECT_TRUE(collision.isRayCollideMesh(line3df({210, 10, -5}, {210, 10, 5}))) << "32-bit indices";
}

} // namespace

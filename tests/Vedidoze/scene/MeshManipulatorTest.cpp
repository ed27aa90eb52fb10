// The mesh manipulator on small hand-made buffers with exact numbers: the
// in-place rules, counts, the copies and welding, and tangent meshes.
#include "core/DuzAlloc.h"
#include "scene/CDynamicMeshBuffer.h"
#include "scene/CMeshBuffer.h"
#include "scene/CMeshManipulator.h"
#include "scene/SAnimatedMesh.h"
#include "scene/SMesh.h"
#include "support/CapturingLogger.h"
#include "support/FakeTexture.h"
#include "support/TestMeshBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace duz;
using namespace duz::scene;

namespace
{

typedef core::aabbox3d<f32> ManipBox;
typedef CMeshBuffer<video::S3DVertex> ManipStdBuffer;

const video::SColor kManipWhite(255, 255, 255, 255);

// A buffer of standard vertices at the given positions (normals (0, 0, 1),
// texture coordinates (x, z)) with the given indices, storage sized exactly.
ManipStdBuffer* manipBuffer(const std::vector<core::vector3df>& positions, const std::vector<u16>& indices)
{
    ManipStdBuffer* mb = DUZ_NEW ManipStdBuffer();
    // Reserving the exact size first keeps push_back from leaving spare room, so a read past the
    // last vertex leaves the allocation instead of hitting unused slots. Nothing here updates the
    // box, so tests that care about it set or recalculate it.
    mb->Vertices.reallocate(static_cast<u32>(positions.size()));
    for (const core::vector3df& p : positions)
        mb->Vertices.push_back(video::S3DVertex(p, core::vector3df(0, 0, 1), kManipWhite, core::vector2df(p.X, p.Z)));
    mb->Indices.reallocate(static_cast<u32>(indices.size()));
    for (u16 i : indices)
        mb->Indices.push_back(i);
    return mb;
}

// A mesh owning the given buffers (their creation references are handed over).
SMesh* manipMesh(std::initializer_list<IMeshBuffer*> buffers)
{
    // Adding buffers does not touch the mesh's box, which keeps its default until a test sets it
    // or the manipulator rebuilds it.
    SMesh* mesh = DUZ_NEW SMesh();
    for (IMeshBuffer* b : buffers)
    {
        // The mesh must take its reference before the creation reference is dropped; the other way
        // round the buffer would be deleted first.
        mesh->addMeshBuffer(b);
        b->drop();
    }
    return mesh;
}

// Widens both index types to 32 bits, so lists from 16-bit and 32-bit buffers can be compared with
// the same expected values.
std::vector<u32> manipIndices(const IMeshBuffer* mb)
{
    std::vector<u32> out;
    for (u32 k = 0; k < mb->getIndexCount(); ++k)
        out.push_back(mb->getIndexType() == video::EIT_32BIT ? static_cast<const u32*>(mb->getIndices())[k]
                                                              : static_cast<const u16*>(mb->getIndices())[k]);
    return out;
}

// The quad of the unit square in the plane y = 0, clockwise seen from below:
// it faces down.
ManipStdBuffer* manipQuad()
{
    // Two triangles share vertices 0 and 2: four vertices, six indices. Texture coordinates equal
    // (x, z), so u runs along +x and v along +z, which the tangent tests rely on.
    return manipBuffer({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {0, 1, 2, 0, 2, 3});
}

bool manipNear(const core::vector3df& a, const core::vector3df& b, f32 eps = 1e-5f)
{
    return a.equals(b, eps);
}

::testing::AssertionResult manipVec(const core::vector3df& got, const core::vector3df& want, f32 eps = 1e-5f)
{
    if (manipNear(got, want, eps))
        return ::testing::AssertionSuccess();
    // Prints both vectors, since a bare true or false from the comparison would not tell how far
    // off the result is.
    return ::testing::AssertionFailure() << "(" << got.X << ", " << got.Y << ", " << got.Z << ") instead of ("
                                         << want.X << ", " << want.Y << ", " << want.Z << ")";
}

// Gives each test its own manipulator and drops it afterwards; the meshes and copies are left for
// the test to drop.
class MeshManipulatorTest : public ::testing::Test
{
protected:
    CMeshManipulator* manip = DUZ_NEW CMeshManipulator();
    ~MeshManipulatorTest() override { manip->drop(); }
};

} // namespace

// ---- in place ----

TEST_F(MeshManipulatorTest, ScaleAndTransformRebuildBoxesButLeaveAnEmptyBufferAlone)
{
    // A box that matches neither the default nor the zero box, so it shows whether a call left the
    // box alone or replaced it.
    const ManipBox odd(5, 5, 5, 6, 6, 6);
    ManipStdBuffer* empty = manipBuffer({}, {});
    empty->setBoundingBox(odd);
    manip->transform(empty, core::matrix4());
    EXPECT_EQ(empty->getBoundingBox(), odd);
    // Scaling treats an empty buffer differently from transforming it: the old box gives way to
    // the default -1 to 1 box, not to the zero box that recalculateBoundingBox() would give.
    manip->scale(empty, core::vector3df(2, 2, 2));
    EXPECT_EQ(empty->getBoundingBox(), ManipBox(-1, -1, -1, 1, 1, 1));
    empty->drop();

    SMesh* none = manipMesh({});
    none->setBoundingBox(odd);
    // For a mesh without buffers, scaling and transforming agree: both replace the box by the
    // default one.
    manip->scaleMesh(none, core::vector3df(2, 2, 2));
    EXPECT_EQ(none->getBoundingBox(), ManipBox(-1, -1, -1, 1, 1, 1));
    none->setBoundingBox(odd);
    manip->transformMesh(none, core::matrix4());
    EXPECT_EQ(none->getBoundingBox(), ManipBox(-1, -1, -1, 1, 1, 1));
    none->drop();

    SMesh* mesh = manipMesh({manipBuffer({{1, 2, 3}, {-1, 0, 1}}, {}), manipBuffer({{4, 4, 4}}, {})});
    // The negative y factor turns smallest into largest, so boxes have to come from the moved
    // points. In the first buffer (1, 2, 3) becomes (2, -2, 1.5) and (-1, 0, 1) becomes (-2, 0,
    // 0.5). The second buffer's (4, 4, 4) becomes (8, -4, 2), which stretches the mesh's box to x
    // = 8 and y = -4.
    manip->scale(mesh, core::vector3df(2, -1, 0.5f));
    EXPECT_EQ(mesh->getMeshBuffer(0)->getPosition(0), core::vector3df(2, -2, 1.5f));
    EXPECT_EQ(mesh->getMeshBuffer(0)->getBoundingBox(), ManipBox(-2, -2, 0.5f, 2, 0, 1.5f));
    EXPECT_EQ(mesh->getBoundingBox(), ManipBox(-2, -4, 0.5f, 8, 0, 2));
    // Normals do not follow a scale.
    EXPECT_EQ(mesh->getMeshBuffer(0)->getNormal(0), core::vector3df(0, 0, 1));
    mesh->drop();
}

TEST_F(MeshManipulatorTest, TransformMovesPointsAndTurnsNormalsAsDirections)
{
    ManipStdBuffer* mb = manipBuffer({{1, 0, 0}, {0, 1, 0}}, {});
    // Slanted between x and y, so that stretching x alone changes its direction.
    mb->Vertices[0].Normal.set(1, 1, 0);
    // Stretch x by 2, then move by (10, 20, 30).
    core::matrix4 m;
    m[0] = 2;
    m.setTranslation(core::vector3df(10, 20, 30));
    SMesh* mesh = manipMesh({mb});
    manip->transform(mesh, m);
    // Stretch first, then move: x = 1 * 2 + 10 = 12, while y and z gain only the 20 and 30.
    EXPECT_EQ(mb->getPosition(0), core::vector3df(12, 20, 30));
    EXPECT_EQ(mb->getPosition(1), core::vector3df(10, 21, 30));
    // No inverse transpose: the stretched normal leans towards x.
    EXPECT_TRUE(manipVec(mb->getNormal(0), core::vector3df(2, 1, 0) / std::sqrt(5.0f)));
    EXPECT_EQ(mb->getBoundingBox(), ManipBox(10, 20, 30, 12, 21, 30));
    EXPECT_EQ(mesh->getBoundingBox(), ManipBox(10, 20, 30, 12, 21, 30));
    mesh->drop();
}

TEST_F(MeshManipulatorTest, FlippingTwiceGivesBackTheIndicesAndLeavesAnIncompleteTriple)
{
    // Seven indices make two triples and a lone 3.
    SMesh* mesh = manipMesh({manipBuffer({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 1, 3, 2, 3})});
    manip->flipSurfaces(mesh);
    // Flipping swaps the second and third index of a triple: 0, 1, 2 becomes 0, 2, 1 and 1, 3, 2
    // becomes 1, 2, 3. The lone 3 stays put.
    EXPECT_EQ(manipIndices(mesh->getMeshBuffer(0)), (std::vector<u32>{0, 2, 1, 1, 2, 3, 3}));
    manip->flipSurfaces(mesh);
    EXPECT_EQ(manipIndices(mesh->getMeshBuffer(0)), (std::vector<u32>{0, 1, 2, 1, 3, 2, 3}));
    manip->flipSurfaces(nullptr);

    // A 32-bit list is flipped as 32-bit values.
    CDynamicMeshBuffer* dyn = DUZ_NEW CDynamicMeshBuffer(video::EVT_STANDARD, video::EIT_32BIT);
    // 70000 does not fit in 16 bits and would come back as 4464 if the list were handled as 16-bit
    // values. No vertices are needed, as flipping works on the indices alone.
    for (u32 i : {0u, 70000u, 2u})
        dyn->getIndexBuffer().push_back(i);
    SMesh* wide = manipMesh({dyn});
    manip->flipSurfaces(wide);
    EXPECT_EQ(manipIndices(dyn), (std::vector<u32>{0, 2, 70000}));
    wide->drop();
    mesh->drop();
}

TEST_F(MeshManipulatorTest, ColoursAndAlphaInEveryLayout)
{
    ManipStdBuffer* a = manipBuffer({{0, 0, 0}}, {});
    a->Vertices[0].Color = video::SColor(1, 10, 20, 30);
    CMeshBuffer<video::S3DVertex2TCoords>* b = DUZ_NEW CMeshBuffer<video::S3DVertex2TCoords>();
    b->Vertices.push_back(video::S3DVertex2TCoords(0, 0, 0, 0, 0, 0, video::SColor(2, 40, 50, 60), 0, 0, 0, 0));
    CMeshBuffer<video::S3DVertexTangents>* c = DUZ_NEW CMeshBuffer<video::S3DVertexTangents>();
    c->Vertices.push_back(video::S3DVertexTangents(0, 0, 0, 0, 0, 0, video::SColor(3, 70, 80, 90)));
    SMesh* mesh = manipMesh({a, b, c});

    // Alpha is kept to its low eight bits rather than clamped: 300 - 256 = 44, and -1 becomes 255.
    // The other three channels stay as they were.
    manip->setVertexColorAlpha(mesh, 300);
    EXPECT_EQ(a->Vertices[0].Color, video::SColor(44, 10, 20, 30));
    EXPECT_EQ(b->Vertices[0].Color, video::SColor(44, 40, 50, 60));
    EXPECT_EQ(c->Vertices[0].Color, video::SColor(44, 70, 80, 90));
    manip->setVertexColorAlpha(mesh, -1);
    EXPECT_EQ(c->Vertices[0].Color.getAlpha(), 255u);

    // Unlike the call above, this replaces the whole colour, alpha included.
    manip->setVertexColors(mesh, video::SColor(9, 8, 7, 6));
    EXPECT_EQ(a->Vertices[0].Color, video::SColor(9, 8, 7, 6));
    EXPECT_EQ(c->Vertices[0].Color, video::SColor(9, 8, 7, 6));
    mesh->drop();
}

TEST_F(MeshManipulatorTest, FlatSmoothAndAngleWeightedNormals)
{
    // Triangle A lies in y = 0 facing up, triangle B in z = 0 facing +z
    // (each turns clockwise seen from the side it faces, its front); they
    // share the edge from vertex 0 to vertex 1.
    const std::vector<core::vector3df> positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 2, 0}};
    const std::vector<u16> indices = {0, 2, 1, 0, 1, 3};
    // The two face normals (0, 1, 0) and (0, 0, 1) add up to (0, 1, 1), and at length 1 both parts
    // are sqrt(0.5).
    const f32 h = std::sqrt(0.5f);
    struct Case
    {
        const char* what;
        bool smooth, weighted;
        std::vector<core::vector3df> normals;
    };
    // Weighting shows only at vertex 1. At vertex 0 both triangles have a right angle, so the mean
    // stays (0, h, h). At vertex 1 the weights are 0.7854 and 1.1071 radians, and (0, 0.7854,
    // 1.1071) divided by its length 1.3574 gives (0, 0.5786, 0.8156). Vertices 2 and 3 belong to
    // one triangle each and take its normal.
    const Case cases[] = {
        // A shared vertex keeps the last triangle's normal.
        {"flat", false, false, {{0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}}},
        {"flat ignores the weighting", false, true, {{0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}}},
        {"smooth", true, false, {{0, h, h}, {0, h, h}, {0, 1, 0}, {0, 0, 1}}},
        // At vertex 1: 45 degrees in A, atan(2) in B.
        {"angle weighted", true, true, {{0, h, h}, {0, 0.5785901f, 0.8156185f}, {0, 1, 0}, {0, 0, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The normals are written in place, so each case starts from a new buffer.
        ManipStdBuffer* mb = manipBuffer(positions, indices);
        manip->recalculateNormals(mb, c.smooth, c.weighted);
        for (u32 i = 0; i < 4; ++i)
            EXPECT_TRUE(manipVec(mb->getNormal(i), c.normals[i])) << "vertex " << i;
        mb->drop();
    }
}

TEST_F(MeshManipulatorTest, DegenerateTrianglesGiveZeroNormalsAndNeverNaN)
{
    // A good triangle facing up (0, 2, 1); one with a zero-length edge
    // (vertex 3 sits on vertex 1) sharing vertices 1 and 2; one whose three
    // corners coincide (4, 5, 6).
    const std::vector<core::vector3df> positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 0},
                                                    {2, 2, 2}, {2, 2, 2}, {2, 2, 2}};
    const std::vector<u16> indices = {0, 2, 1, 1, 3, 2, 4, 5, 6};
    const core::vector3df up(0, 1, 0), zero(0, 0, 0);
    struct Case
    {
        const char* what;
        bool smooth, weighted;
        std::vector<core::vector3df> normals;
    };
    // Vertex 3 is used only by the triangle with the zero-length edge, and 4 to 6 only by the
    // collapsed one. They end with a zero normal in all three modes, because a sum of nothing
    // stays zero instead of being divided by its length.
    const Case cases[] = {
        // The later, degenerate triangle's zero normal wins at 1 and 2.
        {"flat", false, false, {up, zero, zero, zero, zero, zero, zero}},
        // Degenerate triangles add nothing.
        {"smooth", true, false, {up, up, up, zero, zero, zero, zero}},
        // A corner at a zero-length edge has weight 0, not NaN.
        {"angle weighted", true, true, {up, up, up, zero, zero, zero, zero}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ManipStdBuffer* mb = manipBuffer(positions, indices);
        manip->recalculateNormals(mb, c.smooth, c.weighted);
        for (u32 i = 0; i < positions.size(); ++i)
        {
            const core::vector3df n = mb->getNormal(i);
            // Looked at separately from the expected value, so a failure says outright that a
            // division or an acos went wrong.
            EXPECT_FALSE(std::isnan(n.X) || std::isnan(n.Y) || std::isnan(n.Z)) << i;
            EXPECT_TRUE(manipVec(n, c.normals[i])) << "vertex " << i;
        }
        mb->drop();
    }

    // A triangle whose cosines round past 1 in magnitude: a sliver.
    ManipStdBuffer* sliver = manipBuffer({{0, 0, 0}, {1e-4f, 1e-9f, 0}, {2e-4f, 0, 0}, {0, 0, 1}}, {0, 2, 1, 0, 3, 2});
    // acos of a value outside -1 to 1 is NaN, and one such weight would spoil the whole sum at a
    // shared vertex. Only the absence of NaN is asked for here, not a particular direction.
    manip->recalculateNormals(sliver, true, true);
    for (u32 i = 0; i < 4; ++i)
    {
        const core::vector3df n = sliver->getNormal(i);
        EXPECT_FALSE(std::isnan(n.X) || std::isnan(n.Y) || std::isnan(n.Z)) << i;
    }
    sliver->drop();
}

TEST_F(MeshManipulatorTest, TriplesNamingMissingVerticesAreSkipped)
{
    // Storage sized exactly: reading vertex 7 would leave it.
    // (0, 1, 2) turns clockwise seen from below: its normal points down.
    ManipStdBuffer* mb = manipBuffer({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2, 2, 1, 7});
    manip->recalculateNormals(mb, false, false);
    // Vertex 2 is named by both triples. It keeps the normal of the first, so the second was left
    // out whole although two of its three vertices exist.
    EXPECT_TRUE(manipVec(mb->getNormal(2), core::vector3df(0, -1, 0)));
    manip->recalculateNormals(mb, true, true);
    EXPECT_TRUE(manipVec(mb->getNormal(2), core::vector3df(0, -1, 0)));
    SMesh* mesh = manipMesh({mb});
    manip->makePlanarTextureMapping(mesh, 1.0f);
    // The copying calls must skip the same triple. The first three write a vertex per index and so
    // end with three vertices. Welding keeps a shared list, so there the triple has to vanish from
    // the indices.
    IMesh* copies[] = {manip->createMeshUniquePrimitives(mesh), manip->createMeshWith2TCoords(mesh),
                       manip->createMeshWithTangents(mesh, true, true, true), manip->createMeshWelded(mesh, 0)};
    EXPECT_EQ(copies[0]->getMeshBuffer(0)->getVertexCount(), 3u);
    EXPECT_EQ(copies[1]->getMeshBuffer(0)->getVertexCount(), 3u);
    EXPECT_EQ(copies[2]->getMeshBuffer(0)->getVertexCount(), 3u);
    EXPECT_EQ(manipIndices(copies[3]->getMeshBuffer(0)), (std::vector<u32>{0, 1, 2}));
    for (IMesh* c : copies)
        c->drop();
    mesh->drop();

    // 32-bit index lists are read as 32-bit.
    CDynamicMeshBuffer* dyn = DUZ_NEW CDynamicMeshBuffer(video::EVT_STANDARD, video::EIT_32BIT);
    for (const core::vector3df& p : {core::vector3df(0, 0, 0), core::vector3df(1, 0, 0), core::vector3df(0, 0, 1)})
        dyn->getVertexBuffer().push_back(video::S3DVertex(p, core::vector3df(), kManipWhite, core::vector2df()));
    // Taken as 16-bit values on a little-endian machine, this list would start 0, 0, 2, a triangle
    // without area, and the normal would be zero instead of up.
    for (u32 i : {0u, 2u, 1u})
        dyn->getIndexBuffer().push_back(i);
    manip->recalculateNormals(dyn, false, false);
    EXPECT_TRUE(manipVec(dyn->getNormal(1), core::vector3df(0, 1, 0)));
    dyn->drop();
}

TEST_F(MeshManipulatorTest, PlanarMappingPicksTheAxisTheTriangleFacesMost)
{
    struct Case
    {
        const char* what;
        std::vector<core::vector3df> positions;
        u32 u, v; // axes 0 x, 1 y, 2 z
    };
    // The sign of the normal does not matter, only which part is largest in magnitude. In the tie
    // the normal is (-1, -1, 0): neither x nor y exceeds the other, so the choice falls to the
    // same x, y mapping as for z.
    const Case cases[] = {
        {"normal along y maps x, z", {{0, 5, 0}, {1, 5, 0}, {0, 5, 1}}, 0, 2},
        {"normal along x maps y, z", {{3, 0, 0}, {3, 0, 1}, {3, 1, 0}}, 1, 2},
        {"a tie of x and y maps x, y", {{0, 0, 0}, {1, -1, 0}, {0, 0, 1}}, 0, 1},
        {"normal along z maps x, y", {{0, 0, 2}, {0, 1, 2}, {1, 0, 2}}, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SMesh* mesh = manipMesh({manipBuffer(c.positions, {0, 1, 2})});
        // Coordinates are the position times the factor, with no offset: in the first case (1, 5,
        // 0) maps to (0.5, 0).
        manip->makePlanarTextureMapping(mesh, 0.5f);
        const IMeshBuffer* mb = mesh->getMeshBuffer(0);
        for (u32 i = 0; i < 3; ++i)
        {
            // Puts the position in an array so that the case can name its two axes by number.
            const f32 p[3] = {c.positions[i].X, c.positions[i].Y, c.positions[i].Z};
            EXPECT_EQ(mb->getTCoords(i, 0), core::vector2df(p[c.u] * 0.5f, p[c.v] * 0.5f)) << i;
        }
        mesh->drop();
    }
}

TEST_F(MeshManipulatorTest, TextureCoordinatesScaleByLayer)
{
    ManipStdBuffer* std0 = manipBuffer({{2, 0, 4}}, {});
    CMeshBuffer<video::S3DVertex2TCoords>* two = DUZ_NEW CMeshBuffer<video::S3DVertex2TCoords>();
    two->Vertices.push_back(video::S3DVertex2TCoords(0, 0, 0, 0, 0, 0, kManipWhite, 1, 2, 3, 4));
    SMesh* mesh = manipMesh({std0, two});

    // Layers count from 1. A standard vertex has no second set, so asking for layer 2 leaves it
    // alone; the two-coordinate vertex goes from (3, 4) to (30, 400) and its first set stays.
    manip->scaleTCoords(mesh, core::vector2df(10, 100), 2);
    EXPECT_EQ(std0->getTCoords(0, 0), core::vector2df(2, 4));
    EXPECT_EQ(two->Vertices[0].TCoords, core::vector2df(1, 2));
    EXPECT_EQ(two->Vertices[0].TCoords2, core::vector2df(30, 400));

    manip->scaleTCoords(mesh, core::vector2df(10, 100), 1);
    EXPECT_EQ(std0->getTCoords(0, 0), core::vector2df(20, 400));
    EXPECT_EQ(two->Vertices[0].TCoords, core::vector2df(10, 200));
    // Unchanged from the step before: layer 1 touches only the first set.
    EXPECT_EQ(two->Vertices[0].TCoords2, core::vector2df(30, 400));
    mesh->drop();
}

TEST_F(MeshManipulatorTest, PolygonCountsAndTheAnimatedWrapper)
{
    // The count comes from the indices alone: 7 / 3 = 2 whole triples plus 3 / 3 = 1, although the
    // second buffer has no vertices at all.
    SMesh* mesh = manipMesh({manipBuffer({{0, 0, 0}}, {0, 0, 0, 0, 0, 0, 0}), manipBuffer({}, {0, 0, 0})});
    EXPECT_EQ(manip->getPolyCount(mesh), 3);
    // The casts choose between the two overloads, which a plain nullptr would leave ambiguous.
    EXPECT_EQ(manip->getPolyCount(static_cast<IMesh*>(nullptr)), 0);
    EXPECT_EQ(manip->getPolyCount(static_cast<IAnimatedMesh*>(nullptr)), 0);

    // Set by hand and unrelated to the vertices, so the check below can tell a box taken over from
    // the mesh from one computed anew.
    mesh->setBoundingBox(ManipBox(1, 2, 3, 4, 5, 6));
    IAnimatedMesh* animated = manip->createAnimatedMesh(mesh, EAMT_MD3);
    EXPECT_EQ(animated->getReferenceCount(), 1);
    EXPECT_EQ(animated->getMeshType(), EAMT_MD3);
    EXPECT_EQ(animated->getFrameCount(), 1u);
    EXPECT_EQ(animated->getMesh(0), mesh);
    EXPECT_EQ(animated->getBoundingBox(), ManipBox(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(manip->getPolyCount(animated), 3);
    // The wrapper holds the mesh beside the test, so the caller still has to drop its own
    // reference.
    EXPECT_EQ(mesh->getReferenceCount(), 2);
    animated->drop();

    // A null mesh still gives an animated mesh, one without frames, which the caller must drop
    // like any other.
    IAnimatedMesh* empty = manip->createAnimatedMesh(nullptr, EAMT_UNKNOWN);
    EXPECT_EQ(empty->getFrameCount(), 0u);
    EXPECT_EQ(empty->getBoundingBox(), ManipBox(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(manip->getPolyCount(empty), 0);
    empty->drop();
    mesh->drop();
}

// ---- copies ----

TEST_F(MeshManipulatorTest, ACopyIsSeparateAndOutlivesItsSource)
{
    // Rises when the texture is destroyed, which shows whether the copy's material keeps it alive.
    int texturesGone = 0;
    testsupport::FakeTexture* tex = DUZ_NEW testsupport::FakeTexture("bricks", &texturesGone);
    ManipStdBuffer* a = manipQuad();
    a->Material.setTexture(0, tex);
    // The hint is set for the indices only and the dirty mark for the vertices only, so a copy
    // that mixed up the two parts would be caught.
    a->setHardwareMappingHint(EHM_STATIC, EBT_INDEX);
    a->setDirty(EBT_VERTEX);
    a->setBoundingBox(ManipBox(0, 0, 0, 1, 0, 1));
    a->DriverBinding = nullptr;
    CMeshBuffer<video::S3DVertexTangents>* b = DUZ_NEW CMeshBuffer<video::S3DVertexTangents>();
    b->Vertices.push_back(video::S3DVertexTangents(1, 2, 3, 0, 1, 0, kManipWhite, 0, 0, 7, 8, 9));
    testsupport::TestMeshBuffer* arrays = DUZ_NEW testsupport::TestMeshBuffer();
    // Placed between two ordinary buffers, so skipping it has to close the gap: the tangent buffer
    // moves from slot 2 to slot 1 in the copy.
    arrays->VertexType = video::EVT_COMPONENT_ARRAYS;
    SMesh* source = manipMesh({a, arrays, b});
    source->setBoundingBox(ManipBox(-3, -3, -3, 3, 3, 3));
    tex->drop();

    SMesh* copy = manip->createMeshCopy(source);
    // The source goes before anything is checked, so every value read from here on must belong to
    // the copy itself.
    source->drop();
    EXPECT_EQ(texturesGone, 0);

    // Component arrays have no layout to copy.
    ASSERT_EQ(copy->getMeshBufferCount(), 2u);
    EXPECT_EQ(copy->getBoundingBox(), ManipBox(-3, -3, -3, 3, 3, 3));
    const IMeshBuffer* ca = copy->getMeshBuffer(0);
    // The creation reference was handed over, leaving the copied mesh as the only holder.
    EXPECT_EQ(ca->getReferenceCount(), 1);
    EXPECT_EQ(ca->DriverBinding, nullptr);
    EXPECT_STREQ(ca->getMaterial().getTexture(0)->getName().c_str(), "bricks");
    EXPECT_EQ(ca->getVertexCount(), 4u);
    EXPECT_EQ(manipIndices(ca), (std::vector<u32>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(ca->getBoundingBox(), ManipBox(0, 0, 0, 1, 0, 1));
    EXPECT_EQ(ca->getHardwareMappingHint_Index(), EHM_STATIC);
    EXPECT_EQ(ca->getHardwareMappingHint_Vertex(), EHM_NEVER);
    // Counters start at 1 and the source was marked dirty once. The copy carries that 2 along
    // instead of starting again.
    EXPECT_EQ(ca->getChangedID_Vertex(), 2u);
    const IMeshBuffer* cb = copy->getMeshBuffer(1);
    EXPECT_EQ(cb->getVertexType(), video::EVT_TANGENTS);
    EXPECT_EQ(static_cast<const video::S3DVertexTangents*>(cb->getVertices())[0].Tangent, core::vector3df(7, 8, 9));
    copy->drop();
    // The copy's material held the last reference to the texture.
    EXPECT_EQ(texturesGone, 1);
    EXPECT_EQ(manip->createMeshCopy(nullptr), nullptr);
}

// A buffer indexed with 32 bits keeps its vertex numbers above 65535 in the
// copy (the water node copies whatever mesh it is given).
TEST_F(MeshManipulatorTest, ACopyKeepsThirtyTwoBitIndices)
{
    std::vector<video::S3DVertex> vertices(65540);
    // Each vertex carries its own number as x, so a position tells which vertex it came from.
    for (u32 i = 0; i < vertices.size(); ++i)
        vertices[i].Pos.set(static_cast<f32>(i), 0, 0);
    testsupport::TestMeshBuffer* big = DUZ_NEW testsupport::TestMeshBuffer(vertices, {});
    // Cut to 16 bits, 65537 to 65539 would turn into 1 to 3, which are valid vertices too, so the
    // loss would show only as wrong triangles.
    big->setIndices32({65537, 65538, 65539, 0, 1, 2});
    big->setHardwareMappingHint(EHM_STATIC, EBT_VERTEX);
    big->setBoundingBox(ManipBox(0, 0, 0, 65539, 0, 0));
    SMesh* source = manipMesh({big});

    SMesh* copy = manip->createMeshCopy(source);
    source->drop();
    ASSERT_EQ(copy->getMeshBufferCount(), 1u);
    const IMeshBuffer* mb = copy->getMeshBuffer(0);
    EXPECT_EQ(mb->getVertexType(), video::EVT_STANDARD);
    // The copy has to choose its index type from the source; a buffer fixed to 16 bits could not
    // hold these numbers.
    EXPECT_EQ(mb->getIndexType(), video::EIT_32BIT);
    EXPECT_EQ(manipIndices(mb), (std::vector<u32>{65537, 65538, 65539, 0, 1, 2}));
    ASSERT_EQ(mb->getVertexCount(), 65540u);
    EXPECT_EQ(mb->getPosition(65539), core::vector3df(65539, 0, 0));
    EXPECT_EQ(mb->getBoundingBox(), ManipBox(0, 0, 0, 65539, 0, 0));
    EXPECT_EQ(mb->getHardwareMappingHint_Vertex(), EHM_STATIC);
    EXPECT_EQ(mb->getReferenceCount(), 1);
    copy->drop();
}

TEST_F(MeshManipulatorTest, TwoCoordinateCopiesUnweldEveryIndex)
{
    ManipStdBuffer* quad = manipQuad();
    // Red holds the vertex number, so the colour check below shows where an unwelded vertex came
    // from.
    for (u32 i = 0; i < 4; ++i)
        quad->Vertices[i].Color = video::SColor(255, i, 0, 0);
    quad->setBoundingBox(ManipBox(0, 0, 0, 1, 0, 1));
    CMeshBuffer<video::S3DVertex2TCoords>* two = DUZ_NEW CMeshBuffer<video::S3DVertex2TCoords>();
    two->Vertices.push_back(video::S3DVertex2TCoords(1, 2, 3, 0, 1, 0, kManipWhite, 0.5f, 0.5f, 9, 9));
    // One index, not a whole triple: the conversion goes index by index and still brings this
    // vertex over.
    two->Indices.push_back(0);
    SMesh* source = manipMesh({quad, two});
    IMesh* out = manip->createMeshWith2TCoords(source);

    const IMeshBuffer* q = out->getMeshBuffer(0);
    ASSERT_EQ(q->getVertexType(), video::EVT_2TCOORDS);
    // One vertex per index, so the four shared corners become six and the new indices simply count
    // up.
    ASSERT_EQ(q->getVertexCount(), 6u);
    EXPECT_EQ(manipIndices(q), (std::vector<u32>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(q->getBoundingBox(), ManipBox(0, 0, 0, 1, 0, 1));
    const video::S3DVertex2TCoords* v = static_cast<const video::S3DVertex2TCoords*>(q->getVertices());
    // The quad's own index list: output vertex j must come from source vertex from[j].
    const u16 from[] = {0, 1, 2, 0, 2, 3};
    for (u32 j = 0; j < 6; ++j)
    {
        SCOPED_TRACE(j);
        EXPECT_EQ(v[j].Pos, quad->Vertices[from[j]].Pos);
        // Normals are not taken over from standard vertices: the source has (0, 0, 1) and the
        // result is zero, so whoever needs them must recalculate.
        EXPECT_EQ(v[j].Normal, core::vector3df(0, 0, 0));
        EXPECT_EQ(v[j].Color, quad->Vertices[from[j]].Color);
        // Standard vertices have a single set of coordinates, which fills both sets of the result.
        EXPECT_EQ(v[j].TCoords2, v[j].TCoords);
    }
    // Two-coordinate vertices come over whole.
    EXPECT_EQ(static_cast<const video::S3DVertex2TCoords*>(out->getMeshBuffer(1)->getVertices())[0].TCoords2,
              core::vector2df(9, 9));
    out->drop();
    source->drop();
}

TEST_F(MeshManipulatorTest, UniquePrimitivesIgnoreAnIncompleteTriple)
{
    // Seven indices: two whole triples and a trailing 0 that must not become a vertex of its own.
    SMesh* source = manipMesh({manipBuffer({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {0, 1, 2, 2, 1, 3, 0})});
    IMesh* out = manip->createMeshUniquePrimitives(source);
    const IMeshBuffer* mb = out->getMeshBuffer(0);
    EXPECT_EQ(mb->getVertexCount(), 6u);
    EXPECT_EQ(manipIndices(mb), (std::vector<u32>{0, 1, 2, 3, 4, 5}));
    // Output vertex 5 comes from the sixth index, 3, whose position is (1, 0, 1).
    EXPECT_EQ(mb->getPosition(5), core::vector3df(1, 0, 1));
    out->drop();
    source->drop();
}

TEST_F(MeshManipulatorTest, WeldingByTolerance)
{
    struct Case
    {
        const char* what;
        core::vector3df secondPos;
        core::vector2df secondTc;
        video::SColor secondColor;
        f32 tolerance;
        u32 vertices;
    };
    // The tolerance rules the positions. Texture coordinates have a fixed limit of about 1e-6 that
    // even a tolerance of 1 does not widen, and a colour one step apart keeps vertices separate.
    // At tolerance 0 equal positions still merge.
    const Case cases[] = {
        {"0.005 apart at 0.01 merge", {0.005f, 0, 0}, {0, 0}, kManipWhite, 0.01f, 2},
        {"0.005 apart at 0 stay", {0.005f, 0, 0}, {0, 0}, kManipWhite, 0.0f, 3},
        {"equal at 0 merge", {0, 0, 0}, {0, 0}, kManipWhite, 0.0f, 2},
        {"coordinates within 1e-6 merge", {0, 0, 0}, {0.0000005f, 0}, kManipWhite, 0.0f, 2},
        {"coordinates 2e-6 apart stay whatever the tolerance", {0, 0, 0}, {0.000002f, 0}, kManipWhite, 1.0f, 3},
        {"colours never merge", {0, 0, 0}, {0, 0}, video::SColor(254, 255, 255, 255), 1.0f, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Vertices 0 and 2 are the candidates; vertex 1 is far away.
        ManipStdBuffer* mb = manipBuffer({{0, 0, 0}, {5, 5, 5}, {0, 0, 0}}, {2, 1, 0, 0, 1});
        mb->Vertices[0].TCoords.set(0, 0);
        // Overwritten after building, so the two candidates differ in exactly what the case names.
        mb->Vertices[2].Pos = c.secondPos;
        mb->Vertices[2].TCoords = c.secondTc;
        mb->Vertices[2].Color = c.secondColor;
        mb->setBoundingBox(ManipBox(0, 0, 0, 5, 5, 5));
        SMesh* source = manipMesh({mb});
        // Does not fit the vertices at all, so finding it again proves that the mesh's box is
        // copied and not computed.
        source->setBoundingBox(ManipBox(9, 9, 9, 9, 9, 9));
        IMesh* out = manip->createMeshWelded(source, c.tolerance);
        EXPECT_EQ(out->getBoundingBox(), ManipBox(9, 9, 9, 9, 9, 9));
        // On a merge vertex 2 takes number 0, so 2, 1, 0, 0, 1 becomes 0, 1, 0, 0, 1. The first
        // triple loses its area but stays in the list, and so does the incomplete pair at the end.
        const IMeshBuffer* w = out->getMeshBuffer(0);
        EXPECT_EQ(w->getBoundingBox(), ManipBox(0, 0, 0, 5, 5, 5));
        EXPECT_EQ(w->getVertexCount(), c.vertices);
        // Order and count of the indices stay; a merged vertex points at the
        // earlier one's new number.
        if (c.vertices == 2)
            EXPECT_EQ(manipIndices(w), (std::vector<u32>{0, 1, 0, 0, 1}));
        else
            EXPECT_EQ(manipIndices(w), (std::vector<u32>{2, 1, 0, 0, 1}));
        out->drop();
        source->drop();
    }
}

TEST_F(MeshManipulatorTest, WeldingComparesTheLayoutsOwnFieldsAndReportsOthers)
{
    testsupport::CapturingLogger log;
    CMeshBuffer<video::S3DVertexTangents>* t = DUZ_NEW CMeshBuffer<video::S3DVertexTangents>();
    // The three vertices differ only in their tangents. At tolerance 0.01 the first two, 0.005
    // apart, become one, while the third points along y and stays, leaving two.
    t->Vertices.push_back(video::S3DVertexTangents(0, 0, 0, 0, 0, 0, kManipWhite, 0, 0, 1, 0, 0));
    t->Vertices.push_back(video::S3DVertexTangents(0, 0, 0, 0, 0, 0, kManipWhite, 0, 0, 1.005f, 0, 0));
    t->Vertices.push_back(video::S3DVertexTangents(0, 0, 0, 0, 0, 0, kManipWhite, 0, 0, 0, 1, 0));
    CMeshBuffer<video::S3DVertex2TCoords>* l = DUZ_NEW CMeshBuffer<video::S3DVertex2TCoords>();
    l->Vertices.push_back(video::S3DVertex2TCoords(0, 0, 0, 0, 0, 0, kManipWhite, 0, 0, 0, 0));
    // Equal to its neighbour except for the second coordinate set, so a comparison of the common
    // fields alone would wrongly merge them.
    l->Vertices.push_back(video::S3DVertex2TCoords(0, 0, 0, 0, 0, 0, kManipWhite, 0, 0, 0.5f, 0));
    testsupport::TestMeshBuffer* arrays = DUZ_NEW testsupport::TestMeshBuffer();
    arrays->VertexType = video::EVT_COMPONENT_ARRAYS;
    SMesh* source = manipMesh({t, arrays, l});
    IMesh* out = manip->createMeshWelded(source, 0.01f);
    // The unsupported buffer is left out and reported once; the buffers around it are still
    // welded.
    ASSERT_EQ(out->getMeshBufferCount(), 2u);
    EXPECT_EQ(out->getMeshBuffer(0)->getVertexCount(), 2u);
    EXPECT_EQ(out->getMeshBuffer(1)->getVertexCount(), 2u);
    EXPECT_EQ(log.count("Cannot create welded mesh, vertex type unsupported"), 1u);
    EXPECT_TRUE(log.contains("Cannot create welded mesh, vertex type unsupported", ELL_ERROR));
    out->drop();
    source->drop();
}

TEST_F(MeshManipulatorTest, MeshesOfUnknownLayoutsGiveEmptyMeshesWithTheSourceBox)
{
    testsupport::TestMeshBuffer* arrays = DUZ_NEW testsupport::TestMeshBuffer();
    arrays->VertexType = video::EVT_COMPONENT_ARRAYS;
    SMesh* source = manipMesh({arrays});
    source->setBoundingBox(ManipBox(1, 1, 1, 2, 2, 2));
    testsupport::CapturingLogger log;
    // None of these returns null for a mesh it can't convert. The caller gets a mesh without
    // buffers, with the source's box, and has to drop it.
    IMesh* made[] = {manip->createMeshCopy(source), manip->createMeshUniquePrimitives(source),
                     manip->createMeshWelded(source, 0.1f)};
    for (IMesh* m : made)
    {
        EXPECT_EQ(m->getMeshBufferCount(), 0u);
        EXPECT_EQ(m->getBoundingBox(), ManipBox(1, 1, 1, 2, 2, 2));
        m->drop();
    }
    source->drop();
}

// ---- tangents ----

TEST_F(MeshManipulatorTest, TheQuadGetsTheSameFrameInBothModes)
{
    for (bool smooth : {false, true})
    {
        SCOPED_TRACE(smooth);
        // The quad's stored normals are (0, 0, 1), so the (0, -1, 0) expected below can only come
        // from recalculation.
        SMesh* source = manipMesh({manipQuad()});
        IMesh* out = manip->createMeshWithTangents(source, true, smooth, false);
        const IMeshBuffer* mb = out->getMeshBuffer(0);
        ASSERT_EQ(mb->getVertexType(), video::EVT_TANGENTS);
        ASSERT_EQ(mb->getVertexCount(), 6u);
        EXPECT_EQ(manipIndices(mb), (std::vector<u32>{0, 1, 2, 3, 4, 5}));
        const video::S3DVertexTangents* v = static_cast<const video::S3DVertexTangents*>(mb->getVertices());
        // The quad turns clockwise seen from below, its front: the normal
        // points down; the tangent runs along u (+x), the binormal up the
        // picture (-v, -z).
        for (u32 i = 0; i < 6; ++i)
        {
            EXPECT_TRUE(manipVec(v[i].Normal, core::vector3df(0, -1, 0))) << i;
            EXPECT_TRUE(manipVec(v[i].Tangent, core::vector3df(1, 0, 0))) << i;
            // v grows with z, so the binormal (0, 0, -1) runs against v while the tangent runs
            // with u.
            EXPECT_TRUE(manipVec(v[i].Binormal, core::vector3df(0, 0, -1))) << i;
            EXPECT_EQ(v[i].Color, kManipWhite);
        }
        // Output vertex 5 comes from quad corner 3 at (0, 0, 1), whose coordinates are (x, z) =
        // (0, 1).
        EXPECT_EQ(v[5].TCoords, core::vector2df(0, 1));
        out->drop();
        source->drop();
    }
}

TEST_F(MeshManipulatorTest, WithoutRecalculationTheSourceNormalsStay)
{
    for (bool smooth : {false, true})
    {
        SCOPED_TRACE(smooth);
        CMeshBuffer<video::S3DVertex2TCoords>* two = DUZ_NEW CMeshBuffer<video::S3DVertex2TCoords>();
        // The corners are (0, 0, 0), (1, 0, 0) and (0, 0, 1), with normals along z of length 1, 2
        // and 3. They neither match the face nor have unit length, so both recalculating and
        // normalizing would be noticed.
        for (u32 i = 0; i < 3; ++i)
            two->Vertices.push_back(video::S3DVertex2TCoords(static_cast<f32>(i == 1), 0, static_cast<f32>(i == 2),
                                                             0, 0, static_cast<f32>(i + 1), kManipWhite,
                                                             static_cast<f32>(i == 1), static_cast<f32>(i == 2), 5,
                                                             5));
        for (u16 i : {0, 1, 2})
            two->Indices.push_back(i);
        SMesh* source = manipMesh({two});
        // The first flag switches recalculation off. The normals must then come through untouched,
        // whatever the smooth and weighting flags say.
        IMesh* out = manip->createMeshWithTangents(source, false, smooth, true);
        const video::S3DVertexTangents* v =
            static_cast<const video::S3DVertexTangents*>(out->getMeshBuffer(0)->getVertices());
        for (u32 i = 0; i < 3; ++i)
            EXPECT_EQ(v[i].Normal, core::vector3df(0, 0, static_cast<f32>(i + 1)));
        out->drop();
        source->drop();
    }
}

TEST_F(MeshManipulatorTest, TangentCornerCases)
{
    struct Case
    {
        const char* what;
        std::vector<core::vector3df> positions;
        std::vector<core::vector2df> tcoords;
        bool smooth;
        bool zeroTangent;
    };
    // Three equal texture coordinates give u no direction along the triangle, so there is no
    // tangent to find and the result must be zero rather than NaN.
    const std::vector<core::vector3df> triangle = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // The first two corners are 5e-7 apart, close enough for the smooth path to treat them as one
    // point and skip the triangle. The flat path has no such check and still finds a tangent.
    const std::vector<core::vector3df> closeCorners = {{0, 0, 0}, {0.0000005f, 0, 0}, {0, 0, 1}};
    const Case cases[] = {
        {"equal coordinates, flat", triangle, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}, false, true},
        {"equal coordinates, smooth", triangle, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}, true, true},
        {"corners 5e-7 apart, smooth: skipped", closeCorners, {{0, 0}, {1, 0}, {0, 1}}, true, true},
        {"corners 5e-7 apart, flat: processed", closeCorners, {{0, 0}, {1, 0}, {0, 1}}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ManipStdBuffer* mb = manipBuffer(c.positions, {0, 1, 2});
        for (u32 i = 0; i < 3; ++i)
            mb->Vertices[i].TCoords = c.tcoords[i];
        SMesh* source = manipMesh({mb});
        IMesh* out = manip->createMeshWithTangents(source, true, c.smooth, false);
        const video::S3DVertexTangents* v =
            static_cast<const video::S3DVertexTangents*>(out->getMeshBuffer(0)->getVertices());
        if (c.zeroTangent)
        {
            EXPECT_EQ(v[0].Tangent, core::vector3df(0, 0, 0));
            EXPECT_EQ(v[0].Binormal, core::vector3df(0, 0, 0));
        }
        else
        {
            // Only the length is checked; it shows that the tiny edge was scaled up to a unit
            // vector and not lost.
            EXPECT_NEAR(v[0].Tangent.getLength(), 1.0f, 1e-4f);
        }
        out->drop();
        source->drop();
    }
    EXPECT_EQ(manip->createMeshWithTangents(nullptr, true, true, true), nullptr);
}

TEST_F(MeshManipulatorTest, CalculateTangentsKeepsARightHandedFrame)
{
    core::vector3df n, t, b;
    // Seen from each corner of the quad's first triangle in turn; it turns
    // clockwise seen from below, its front.
    const core::vector3df p[3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};
    const core::vector2df tc[3] = {{0, 0}, {1, 0}, {1, 1}};
    // Starts from each corner in turn. The modulo keeps the winding, for example corners 2, 0, 1
    // when k is 2, so the face stays the same and all three starts must give one and the same
    // frame.
    for (u32 k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        // The corner's position and texture coordinate have to be rotated together; mixing the
        // orders would pair a corner with another one's coordinates and turn the tangent.
        CMeshManipulator::calculateTangents(n, t, b, p[k], p[(k + 1) % 3], p[(k + 2) % 3], tc[k], tc[(k + 1) % 3],
                                            tc[(k + 2) % 3]);
        EXPECT_TRUE(manipVec(n, core::vector3df(0, -1, 0)));
        EXPECT_TRUE(manipVec(t, core::vector3df(1, 0, 0)));
        EXPECT_TRUE(manipVec(b, core::vector3df(0, 0, -1)));
    }
}

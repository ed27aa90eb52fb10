/*
 * Checks the triangle selectors, which hand back collision triangles from a mesh, from a node's
 * bounding box or from a list of other selectors, and the scene manager calls that create them. A
 * test builds small meshes and nodes with the shared helpers, queries a selector with a given
 * room, and compares the count and the corner points with values worked out by hand. A mesh
 * selector works from triangles copied at construction, while the box selector reads its node at
 * query time, so the tests edit the source between queries to tell the two apart. Meshes, nodes
 * and selectors are reference counted, and the tests drop what they hold at the end.
 */
#include "SelectorTestMeshes.h"

#include "scene/CMetaTriangleSelector.h"
#include "scene/CSceneManager.h"
#include "scene/CTriangleBBSelector.h"
#include "scene/CTriangleSelector.h"
#include "support/FakeVideoDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace duz;
using namespace duz::scene;
using namespace selectortest;
using testsupport::JournalSceneNode;
using testsupport::TestMeshBuffer;

namespace
{

// Queries with the given room and returns just the triangles written. The buffer has at least one
// element, so a room of 0 or -1 still passes a valid pointer. The local count starts at 0, so a
// selector that leaves it alone gives an empty answer; a negative count would turn into a huge
// size in the resize.
std::vector<core::triangle3df> selectorAnswerAll(const ITriangleSelector& s, s32 room, s32* count = nullptr)
{
    std::vector<core::triangle3df> out(static_cast<size_t>(std::max(room, 1)));
    s32 n = 0;
    s.getTriangles(out.data(), room, n);
    if (count)
        *count = n;
    out.resize(static_cast<size_t>(n));
    return out;
}

// Compares component by component within 1e-5, because transformed points may carry rounding
// errors. The label tells which point or case failed.
void expectSelectorPoint(const core::vector3df& expected, const core::vector3df& actual, const char* what)
{
    EXPECT_NEAR(expected.X, actual.X, 1e-5f) << what;
    EXPECT_NEAR(expected.Y, actual.Y, 1e-5f) << what;
    EXPECT_NEAR(expected.Z, actual.Z, 1e-5f) << what;
}

} // namespace

// ---- mesh selector ----

TEST(MeshTriangleSelector, StoresTheReversedTripleMovedByTheNodeThenByTheTransform)
{
    SMesh* mesh = selectorMesh({new TestMeshBuffer({selectorVertex(1, 0, 0), selectorVertex(0, 2, 0),
                                                    selectorVertex(0, 0, 3)},
                                                   {0, 1, 2})});
    JournalSceneNode* node = selectorNode("n", core::aabbox3d<f32>(0, 0, 0, 1, 1, 1), core::vector3df(10, 0, 0),
                                          core::vector3df(2, 2, 2));
    // The node's transform has to show in the answer: P2 is (0, 0, 3), which scales to (0, 0, 6)
    // and moves to (10, 0, 6), expected as point A.
    CTriangleSelector selector(mesh, node);
    ASSERT_EQ(selector.getTriangleCount(), 1);

    core::triangle3df t;
    s32 n = -1;
    selector.getTriangles(&t, 1, n);
    ASSERT_EQ(n, 1);
    // (P2, P1, P0), scaled by 2 and moved by 10 along x.
    expectSelectorPoint(core::vector3df(10, 0, 6), t.pointA, "A");
    expectSelectorPoint(core::vector3df(10, 4, 0), t.pointB, "B");
    expectSelectorPoint(core::vector3df(12, 0, 0), t.pointC, "C");

    // The extra transform applies after the node's.
    core::matrix4 up;
    // The order shows in the height. Applied last, the move lifts y = 0 to 100; applied before the
    // node's scale of 2 it would give 200.
    up.setTranslation(core::vector3df(0, 100, 0));
    selector.getTriangles(&t, 1, n, &up);
    expectSelectorPoint(core::vector3df(10, 100, 6), t.pointA, "A moved up");

    // Box and line forms answer exactly as the all form does.
    core::triangle3df b, l;
    s32 nb = 0, nl = 0;
    // Neither the box near -1000 nor the line near 500 touches the triangle, so an answer of 1
    // shows that this selector does not filter by region. Callers must do their own exact test.
    selector.getTriangles(&b, 1, nb, core::aabbox3d<f32>(-1000, -1000, -1000, -999, -999, -999), &up);
    selector.getTriangles(&l, 1, nl, core::line3d<f32>(500, 500, 500, 501, 501, 501), &up);
    EXPECT_EQ(nb, 1);
    EXPECT_EQ(nl, 1);
    EXPECT_EQ(b, t);
    EXPECT_EQ(l, t);

    // Copied once: later edits of the mesh are not seen.
    static_cast<TestMeshBuffer*>(mesh->getMeshBuffer(0))->Vertices[0].Pos.set(50, 50, 50);
    // Point C comes from vertex 0, which was (1, 0, 0): 1 * 2 + 10 = 12. Had the edited vertex
    // been read again, x would be 50 * 2 + 10 = 110.
    selector.getTriangles(&t, 1, n);
    expectSelectorPoint(core::vector3df(12, 0, 0), t.pointC, "C after the edit");
    node->drop();
    mesh->drop();
}

TEST(MeshTriangleSelector, PositionsFromComponentStreams)
{
    // 16-bit positions dequantised by scale and offset; floats read as they are.
    const s16 shorts[9] = {7, -2, 0, 0, 0, 0, 2, 2, 2};
    const f32 floats[9] = {1.5f, 2.5f, 3.5f, 0, 0, 0, 1, 1, 1};
    struct Case
    {
        const char* name;
        s32 type;
        const void* data;
        s32 stride;
        core::vector3df expectedP0;
        s32 expectedCount;
    };
    // For the 16-bit case the first vertex (7, -2, 0) becomes 7 * 0.5 + 1 = 4.5, -2 * 0.5 + 1 = 0
    // and 0 * 0.5 + 1 = 1. The strides are in bytes: three 16-bit values take 6, three floats 12.
    const Case cases[] = {
        {"16-bit", video::S3DVertexComponentArrays::ECT_SHORT, shorts, 6, core::vector3df(4.5f, 0, 1), 1},
        {"float", video::S3DVertexComponentArrays::ECT_FLOAT, floats, 12, core::vector3df(1.5f, 2.5f, 3.5f), 1},
        {"bytes: neither accessor", video::S3DVertexComponentArrays::ECT_BYTE, shorts, 3, core::vector3df(), 0},
        {"no stream", video::S3DVertexComponentArrays::ECT_FLOAT, nullptr, 12, core::vector3df(), 0},
    };
    for (const Case& c : cases)
    {
        video::S3DVertexComponentArrays arrays;
        arrays.Position.Type = c.type;
        arrays.Position.Data = const_cast<void*>(c.data);
        arrays.Position.Stride = c.stride;
        // Scale and offset are set for the float case too, so its unchanged result proves that
        // they apply to the 16-bit stream alone.
        arrays.PositionScale.set(0.5f, 0.5f, 0.5f);
        arrays.PositionOffset.set(1, 1, 1);
        // The ordinary vertex list stays empty, so positions can come only from the component
        // stream set next.
        auto* buffer = new TestMeshBuffer({}, {0, 1, 2});
        buffer->setComponents(arrays, 3);
        SMesh* mesh = selectorMesh({buffer});
        CTriangleSelector selector(mesh, nullptr);
        const auto tris = selectorAnswerAll(selector, 4);
        ASSERT_EQ(static_cast<s32>(tris.size()), c.expectedCount) << c.name;
        // The cases without a readable stream yield no triangle, so there is no first element to
        // look at. Vertex 0 is found in point C because the triple is stored reversed.
        if (c.expectedCount)
            expectSelectorPoint(c.expectedP0, tris[0].pointC, c.name);
        mesh->drop();
    }
}

TEST(MeshTriangleSelector, IndexListsThatDoNotFitAreReadSafely)
{
    // Four vertices; the cases differ in their index lists.
    const std::vector<video::S3DVertex> v = {selectorVertex(0, 0, 0), selectorVertex(1, 0, 0),
                                             selectorVertex(0, 1, 0), selectorVertex(0, 0, 1)};
    struct Case
    {
        const char* name;
        std::vector<u16> indices16;
        std::vector<u32> indices32;
        s32 expected;
    };
    // Five indices hold one whole triple and two left over. With four vertices, 9 and 70000 name
    // nothing, so just the triple holding them is lost and the ones after it still count.
    const Case cases[] = {
        {"an incomplete last triple is ignored", {0, 1, 2, 1, 2}, {}, 1},
        {"a triple naming a missing vertex is skipped", {0, 1, 2, 0, 1, 9, 1, 2, 3}, {}, 2},
        {"32-bit indices read at their width", {}, {0, 1, 2, 3, 2, 1}, 2},
        {"32-bit index past the vertices skipped", {}, {0, 1, 70000, 3, 2, 1}, 1},
        {"no indices", {}, {}, 0},
    };
    for (const Case& c : cases)
    {
        auto* buffer = new TestMeshBuffer(v, c.indices16);
        // An empty 32-bit list means that the case uses the 16-bit indices given to the
        // constructor.
        if (!c.indices32.empty())
            buffer->setIndices32(c.indices32);
        SMesh* mesh = selectorMesh({buffer});
        CTriangleSelector selector(mesh, nullptr);
        // The announced count must agree with what a query with ample room writes, since a caller
        // may size its buffer by it.
        EXPECT_EQ(selector.getTriangleCount(), c.expected) << c.name;
        const auto tris = selectorAnswerAll(selector, 8);
        EXPECT_EQ(static_cast<s32>(tris.size()), c.expected) << c.name;
        // Compares pointers, not text, which works because c refers to the array elements
        // themselves. The count alone could not prove the index width: read as 16-bit values on a
        // little-endian machine, the list would start 0, 0, 1, 0, 2, 0 and still give two triples,
        // but with other corners.
        if (c.name == cases[2].name)
        {
            // The second triple (3, 2, 1) stored as (P1, P2, P3).
            expectSelectorPoint(v[1].Pos, tris[1].pointA, c.name);
            expectSelectorPoint(v[3].Pos, tris[1].pointC, c.name);
        }
        mesh->drop();
    }
}

TEST(MeshTriangleSelector, RoomLimitsWhatIsWritten)
{
    SMesh* mesh = selectorMesh({selectorStrip(2), selectorStrip(1, 5.0f)});
    CTriangleSelector selector(mesh, nullptr);
    ASSERT_EQ(selector.getTriangleCount(), 3);
    // Pairs of room and expected count. Room 2 cuts the three triangles short, room 10 is more
    // than there are, and a negative room counts as none.
    const std::pair<s32, s32> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {10, 3}, {-1, 0}};
    for (const auto& c : cases)
    {
        s32 n = -7;
        const auto tris = selectorAnswerAll(selector, c.first, &n);
        EXPECT_EQ(n, c.second) << "room " << c.first;
    }
    // Buffers in order: the third triangle comes from the second buffer.
    const auto all = selectorAnswerAll(selector, 3);
    // Only the second strip was built with 5, so this z value identifies its source.
    EXPECT_FLOAT_EQ(all[2].pointA.Z, 5.0f);
    mesh->drop();
}

// ---- bounding-box selector ----

TEST(BoundingBoxTriangleSelector, TwelveTrianglesOfTheCurrentBox)
{
    JournalSceneNode* node = selectorNode("box", core::aabbox3d<f32>(0, 0, 0, 1, 2, 3));
    CTriangleBBSelector selector(node);
    EXPECT_EQ(selector.getTriangleCount(), 12);
    auto tris = selectorAnswerAll(selector, 12);
    ASSERT_EQ(tris.size(), 12u);
    // The first triangle's corners are (min x, max y, max z), (min x, min y, max z) and the
    // minimum corner, so an unequal box of 1 by 2 by 3 shows up swapped axes.
    expectSelectorPoint(core::vector3df(0, 2, 3), tris[0].pointA, "A");
    expectSelectorPoint(core::vector3df(0, 0, 3), tris[0].pointB, "B");
    expectSelectorPoint(core::vector3df(0, 0, 0), tris[0].pointC, "C");

    // The box and the placement are read at each query.
    node->Box = core::aabbox3d<f32>(-1, -1, -1, 1, 1, 1);
    node->setPosition(core::vector3df(0, 10, 0));
    // No frame is drawn here, so the test refreshes the absolute placement itself before the next
    // query.
    node->updateAbsolutePosition();
    tris = selectorAnswerAll(selector, 5);
    ASSERT_EQ(tris.size(), 5u);
    // The new corner (-1, 1, 1) plus the move of 10 along y gives (-1, 11, 1). The room of 5 also
    // cuts the twelve triangles short.
    expectSelectorPoint(core::vector3df(-1, 11, 1), tris[0].pointA, "moved A");
    node->drop();

    // Without a node nothing is written, and the count keeps its value.
    CTriangleBBSelector lonely(nullptr);
    core::triangle3df t;
    s32 n = 0;
    lonely.getTriangles(&t, 1, n);
    EXPECT_EQ(n, 0);
}

TEST(BoundingBoxTriangleSelector, FacesPointOutOfTheBox)
{
    // Under the sliding collision's normal (C − A) × (B − A) every triangle
    // faces away from the box's centre, two on each of the six sides, so a
    // body coming from outside meets the box instead of entering it.
    JournalSceneNode* node = selectorNode("cube", core::aabbox3d<f32>(-5, -4, -3, 5, 6, 7));
    CTriangleBBSelector fromBox(node);
    // Midway between the corners (-5, -4, -3) and (5, 6, 7). An off-origin centre keeps the
    // outward test from passing by symmetry about zero.
    const core::vector3df centre(0, 1, 2);
    std::vector<std::vector<int>> normals;
    for (const core::triangle3df& t : selectorAnswerAll(fromBox, 12))
    {
        core::vector3df n = (t.pointC - t.pointA).crossProduct(t.pointB - t.pointA);
        n.normalize();
        // The triangle's centroid lies on its face, so the vector from the box's centre to it
        // points outward. On the side x = 5 its product with the normal (1, 0, 0) is 5; a reversed
        // winding would give -5.
        const core::vector3df middle = (t.pointA + t.pointB + t.pointC) / 3.0f;
        EXPECT_GT(n.dotProduct(middle - centre), 0.0f);
        // Normals of an axis-aligned box are whole numbers up to rounding errors, so as integers
        // they can be sorted and compared exactly.
        normals.push_back({static_cast<int>(std::lround(n.X)), static_cast<int>(std::lround(n.Y)),
                           static_cast<int>(std::lround(n.Z))});
    }
    ASSERT_EQ(12u, normals.size());
    // Sorting puts equal normals side by side. Equal pairs together with six distinct values then
    // prove two triangles per side; std::unique also relies on this order, as it merges neighbours
    // only.
    std::sort(normals.begin(), normals.end());
    for (size_t i = 0; i < 12; i += 2)
        EXPECT_EQ(normals[i], normals[i + 1]);
    EXPECT_EQ(6u, static_cast<size_t>(std::unique(normals.begin(), normals.end()) - normals.begin()));
    node->drop();
}

// ---- meta selector ----

TEST(MetaTriangleSelector, SharesTheRoomOutInListOrder)
{
    // The strips differ in z, 0 for the first and 7 for the second, so a triangle in the output
    // tells which selector wrote it.
    SMesh* three = selectorMesh({selectorStrip(3)});
    SMesh* four = selectorMesh({selectorStrip(4, 7.0f)});
    auto* a = new CTriangleSelector(three, nullptr);
    auto* b = new CTriangleSelector(four, nullptr);
    CMetaTriangleSelector* meta = new CMetaTriangleSelector();

    std::vector<core::triangle3df> out(8);
    s32 n = -1;
    // The count starts at -1 so that the test sees it being set to 0 even when the list is empty.
    meta->getTriangles(out.data(), 5, n);
    EXPECT_EQ(n, 0) << "an empty list writes nothing";

    meta->addTriangleSelector(a);
    meta->addTriangleSelector(nullptr);
    meta->addTriangleSelector(b);
    // 3 + 4 = 7: the null selector added between the two leaves no entry behind.
    EXPECT_EQ(meta->getTriangleCount(), 7);

    // With room for 5, the first selector takes 3 places and the second gets the 2 that remain,
    // starting at out[3].
    meta->getTriangles(out.data(), 5, n);
    EXPECT_EQ(n, 5);
    EXPECT_FLOAT_EQ(out[2].pointA.Z, 0.0f);
    EXPECT_FLOAT_EQ(out[3].pointA.Z, 7.0f);
    EXPECT_FLOAT_EQ(out[4].pointA.Z, 7.0f);
    // The box and line forms share out the room the same way: room 8 holds the full 7, room 2
    // stops inside the first selector.
    meta->getTriangles(out.data(), 8, n, core::aabbox3d<f32>());
    EXPECT_EQ(n, 7);
    meta->getTriangles(out.data(), 2, n, core::line3d<f32>());
    EXPECT_EQ(n, 2);

    // The same selector twice is listed twice; removing takes the first.
    meta->addTriangleSelector(a);
    // 3 + 4 + 3 = 10. Taking out the first entry leaves the second strip ahead of the repeated
    // one, 4 + 3 = 7.
    EXPECT_EQ(meta->getTriangleCount(), 10);
    EXPECT_TRUE(meta->removeTriangleSelector(a));
    meta->getTriangles(out.data(), 8, n);
    EXPECT_EQ(n, 7);
    EXPECT_FLOAT_EQ(out[0].pointA.Z, 7.0f) << "b moved to the front";
    EXPECT_TRUE(meta->removeTriangleSelector(a));
    // Both entries are gone by now, so a third removal finds nothing and says so.
    EXPECT_FALSE(meta->removeTriangleSelector(a));
    EXPECT_EQ(meta->getTriangleCount(), 4);

    // The meta selector held its own references: a and b outlive it.
    meta->drop();
    // A count of 1 is the test's own reference: removal gave back those taken for a, and the end
    // of the meta selector gave back the one for b.
    EXPECT_EQ(a->getReferenceCount(), 1);
    EXPECT_EQ(b->getReferenceCount(), 1);
    a->drop();
    b->drop();
    three->drop();
    four->drop();
}

// ---- the scene manager's create operations ----

TEST(SceneManagerSelectors, CreateOperationsRefuseWhatTheyCannotPlace)
{
    testsupport::FakeVideoDriver* driver = new testsupport::FakeVideoDriver();
    CSceneManager* manager = new CSceneManager(driver, nullptr, nullptr);
    SMesh* mesh = selectorMesh({selectorStrip(2)});
    JournalSceneNode* node = selectorNode("n", core::aabbox3d<f32>(0, 0, 0, 1, 1, 1));

    // A missing mesh or node gives a null result, so callers have to check it before use.
    EXPECT_EQ(manager->createTriangleSelector(nullptr, node), nullptr);
    EXPECT_EQ(manager->createTriangleSelector(mesh, nullptr), nullptr);
    EXPECT_EQ(manager->createTriangleSelectorFromBoundingBox(nullptr), nullptr);
    EXPECT_EQ(manager->createOctTreeTriangleSelector(nullptr, node, 4), nullptr);
    EXPECT_EQ(manager->createOctTreeTriangleSelector(mesh, nullptr, 4), nullptr);

    ITriangleSelector* made[] = {manager->createTriangleSelector(mesh, node),
                                 manager->createTriangleSelectorFromBoundingBox(node),
                                 manager->createOctTreeTriangleSelector(mesh, node, 4),
                                 manager->createMetaTriangleSelector()};
    // In the order of the array: the strip's two triangles, the box's twelve, the same two through
    // the octree, and an empty meta selector.
    const s32 counts[] = {2, 12, 2, 0};
    for (int i = 0; i < 4; ++i)
    {
        // Stops the test before a null pointer is dereferenced.
        ASSERT_NE(made[i], nullptr) << i;
        EXPECT_EQ(made[i]->getTriangleCount(), counts[i]) << i;
        EXPECT_EQ(made[i]->getReferenceCount(), 1) << "the caller's " << i;
    }
    // A node handed a selector keeps it alive after the caller drops it.
    node->setTriangleSelector(made[0]);
    // Gives up the caller's reference to each selector. The first lives on through the node, which
    // the query below relies on.
    for (ITriangleSelector* s : made)
        s->drop();
    EXPECT_EQ(node->getTriangleSelector()->getTriangleCount(), 2);

    node->drop();
    mesh->drop();
    manager->drop();
    driver->drop();
}

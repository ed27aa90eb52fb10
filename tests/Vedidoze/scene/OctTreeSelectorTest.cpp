/*
 * Checks a triangle selector that sorts a mesh's triangles into an oct-tree and answers box and
 * line queries from it. The helpers turn triangle lists into mesh buffers and run a query into a
 * vector cut to the reported count. Small hand-made meshes fix when the tree splits and what stays
 * in the root, and a large random one compares the answers with a test of all triangles. The
 * fixture swaps in a fake clock, which has to be in place before a selector is built, because the
 * build time goes into the log.
 */
#include "SelectorTestMeshes.h"

#include "os/os.h"
#include "scene/COctTreeTriangleSelector.h"
#include "support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

using namespace duz;
using namespace duz::scene;
using namespace selectortest;
using testsupport::JournalSceneNode;
using testsupport::TestMeshBuffer;

namespace
{

u32 OctTreeClockReadings = 0;
// The wall clock read by the tree's build timing: 100, then 107, ...
u32 octTreeFakeClock()
{
    return 100 + 7 * OctTreeClockReadings++;
}

class OctTreeSelectorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The counter is shared by the whole program, so it is set back before each test.
        OctTreeClockReadings = 0;
        os::Timer::setRealTimeSource(&octTreeFakeClock);
    }
    void TearDown() override { os::Timer::reset(); }
};

TestMeshBuffer* octTreeBuffer(const std::vector<core::triangle3df>& tris)
{
    // Vertices are not shared, so the 16-bit indices allow up to 21845 triangles; the largest mesh
    // here has 1500, or 4500 vertices.
    std::vector<video::S3DVertex> v;
    std::vector<u16> idx;
    for (const core::triangle3df& t : tris)
    {
        // Indexed (C, B, A) so that the selector stores (A, B, C).
        for (const core::vector3df* p : {&t.pointC, &t.pointB, &t.pointA})
        {
            idx.push_back(static_cast<u16>(v.size()));
            v.push_back(selectorVertex(p->X, p->Y, p->Z));
        }
    }
    return new TestMeshBuffer(v, idx);
}

std::vector<core::triangle3df> octTreeQuery(const ITriangleSelector& s, const core::aabbox3d<f32>& box)
{
    // One spare element keeps the vector from being empty when the selector holds no triangles.
    // The limit passed on is still the plain count, so the spare is never filled.
    std::vector<core::triangle3df> out(static_cast<size_t>(s.getTriangleCount()) + 1);
    s32 n = 0;
    s.getTriangles(out.data(), s.getTriangleCount(), n, box);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::vector<core::triangle3df> octTreeQuery(const ITriangleSelector& s, const core::line3d<f32>& line)
{
    std::vector<core::triangle3df> out(static_cast<size_t>(s.getTriangleCount()) + 1);
    s32 n = 0;
    s.getTriangles(out.data(), s.getTriangleCount(), n, line);
    out.resize(static_cast<size_t>(n));
    return out;
}

using OctTreeKey = std::array<f32, 9>;
// Triangles are matched by their nine coordinates with exact equality. That works because the
// answers and the full list come from the same selector and the same transformation.
OctTreeKey octTreeKey(const core::triangle3df& t)
{
    return {t.pointA.X, t.pointA.Y, t.pointA.Z, t.pointB.X, t.pointB.Y, t.pointB.Z, t.pointC.X, t.pointC.Y, t.pointC.Z};
}

} // namespace

TEST_F(OctTreeSelectorTest, SmallOrPointLikeMeshesStayOneNode)
{
    struct Case
    {
        const char* name;
        int triangles;
        bool collapsed;
        s32 minimal;
        const char* log;
    };
    const Case cases[] = {
        {"5 triangles, minimum 5", 5, false, 5, "Needed 7ms to create OctTreeTriangleSelector.(1 nodes, 5 polys)"},
        {"40 triangles in one point", 40, true, 2, "(1 nodes, 40 polys)"},
    };
    for (const Case& c : cases)
    {
        OctTreeClockReadings = 0;
        std::vector<core::triangle3df> tris;
        for (int i = 0; i < c.triangles; ++i)
        {
            // Either unit triangles 3 apart along x, or every corner at (1, 1, 1). Five triangles
            // meet the minimum of 5 and stay together; forty exceed their minimum of 2, but a box
            // without extent cannot be divided.
            const core::vector3df p = c.collapsed ? core::vector3df(1, 1, 1) : core::vector3df(3.0f * i, 0, 0);
            tris.push_back(core::triangle3df(p, p + (c.collapsed ? core::vector3df() : core::vector3df(1, 0, 0)),
                                             p + (c.collapsed ? core::vector3df() : core::vector3df(0, 1, 0))));
        }
        SMesh* mesh = selectorMesh({octTreeBuffer(tris)});
        // The selector logs while it is being constructed, so the logger has to exist first.
        testsupport::CapturingLogger logger;
        COctTreeTriangleSelector selector(mesh, nullptr, c.minimal);
        EXPECT_EQ(selector.getNodeCount(), 1) << c.name;
        EXPECT_TRUE(logger.contains(c.log, ELL_INFORMATION)) << c.name;
        EXPECT_EQ(selector.getTriangleCount(), c.triangles) << c.name;
        mesh->drop();
    }

    // No triangles: no tree, no log line, and every query reports 0.
    SMesh* empty = selectorMesh({new TestMeshBuffer()});
    testsupport::CapturingLogger logger;
    COctTreeTriangleSelector none(empty, nullptr, 1);
    EXPECT_EQ(none.getRoot(), nullptr);
    EXPECT_TRUE(logger.lines().empty());
    core::triangle3df t;
    // Starts at -1, so that a 0 afterwards proves the query wrote the count.
    s32 n = -1;
    none.getTriangles(&t, 1, n, core::aabbox3d<f32>());
    EXPECT_EQ(n, 0);
    n = -1;
    none.getTriangles(&t, 1, n, core::line3d<f32>());
    EXPECT_EQ(n, 0);
    empty->drop();
}

TEST_F(OctTreeSelectorTest, StraddlingTriangleStaysInTheRootAndLineBoxesPassOverStrays)
{
    // Eight small triangles near the corners of (-10..10)³ and one across the
    // centre planes.
    std::vector<core::triangle3df> tris;
    for (int k = 0; k < 8; ++k)
    {
        // Bit 4 of k picks the side in x, bit 1 in y and bit 2 in z: k = 5 gives (9, 9, -9).
        const core::vector3df c((k & 4) ? 9.0f : -9.0f, (k & 1) ? 9.0f : -9.0f, (k & 2) ? 9.0f : -9.0f);
        tris.push_back(core::triangle3df(c, c + core::vector3df(0.5f, 0, 0), c + core::vector3df(0, 0.5f, 0)));
    }
    // These two corners stretch the root box to exactly -10..10, which puts its centre planes at
    // 0, where the last triangle crosses them.
    tris[0].pointA.set(-10, -10, -10);
    tris[7].pointA.set(10, 10, 10);
    const core::triangle3df across(core::vector3df(-1, -1, 0), core::vector3df(1, -1, 0), core::vector3df(0, 1, 0));
    tris.push_back(across);
    SMesh* mesh = selectorMesh({octTreeBuffer(tris)});
    COctTreeTriangleSelector selector(mesh, nullptr, 1);

    ASSERT_NE(selector.getRoot(), nullptr);
    ASSERT_EQ(selector.getRoot()->Triangles.size(), 1u);
    EXPECT_EQ(selector.getRoot()->Triangles[0], across);
    // The root plus eight children, each with its one corner triangle.
    EXPECT_EQ(selector.getNodeCount(), 9);

    // A box touching the root box only near a corner reaches the root and
    // one child; one missing the root box reaches nothing.
    const auto corner = octTreeQuery(selector, core::aabbox3d<f32>(9.8f, 9.8f, 9.8f, 20, 20, 20));
    // The box form hands over the triangles of a reached node without testing them one by one, so
    // the straddler is returned although it lies far from the corner.
    ASSERT_EQ(corner.size(), 2u);
    EXPECT_EQ(corner[0], across);
    EXPECT_EQ(octTreeQuery(selector, core::aabbox3d<f32>(30, 30, 30, 40, 40, 40)).size(), 0u);
    std::vector<core::triangle3df> all(9);
    s32 n = 0;
    selector.getTriangles(all.data(), 9, n);
    EXPECT_EQ(n, 9) << "the all form ignores the tree";

    // A line through the root box along x at y = z = 5 reaches the root, but
    // its box lies wholly above the straddling triangle's y: passed over.
    // The box form would have returned it.
    EXPECT_EQ(octTreeQuery(selector, core::line3d<f32>(-20, 5, 5, 20, 5, 5)).size(), 0u);
    EXPECT_EQ(octTreeQuery(selector, core::aabbox3d<f32>(-20, 5, 5, 20, 5, 5))[0], across);
    mesh->drop();
}

TEST_F(OctTreeSelectorTest, QueriesReturnEveryTriangleABruteForceTestHits)
{
    // 1500 small random triangles in (-50..50)³ under a node that is moved,
    // turned and scaled; a scale of 0.01 must not lose the inverse.
    u32 seed = 12345;
    auto next = [&seed]() {
        // A fixed seed and wrapping 32-bit arithmetic give a repeatable sequence. The result lies
        // in 0..1 with both ends possible.
        seed = seed * 1103515245u + 12345u;
        return static_cast<f32>((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    std::vector<core::triangle3df> tris;
    for (int i = 0; i < 1500; ++i)
    {
        const core::vector3df c(next() * 100 - 50, next() * 100 - 50, next() * 100 - 50);
        tris.push_back(core::triangle3df(c, c + core::vector3df(next() * 6 - 3, next() * 6 - 3, next() * 6 - 3),
                                         c + core::vector3df(next() * 6 - 3, next() * 6 - 3, next() * 6 - 3)));
    }
    SMesh* mesh = selectorMesh({octTreeBuffer(tris)});

    // At 0.01 the determinant is 0.01 cubed, about 0.000001, so an inverse that treats such small
    // values as zero would fail here.
    for (const f32 scale : {1.0f, 0.01f})
    {
        JournalSceneNode* node = new JournalSceneNode("placed");
        node->setPosition(core::vector3df(20 * scale, -5 * scale, 3 * scale));
        node->setRotation(core::quaternion(0.3f, 0.8f, -0.4f));
        node->setScale(core::vector3df(scale, scale, scale));
        // The absolute transformation has to be current before the selector uses the node, as the
        // queries are given in world space.
        node->updateAbsolutePosition();
        COctTreeTriangleSelector selector(mesh, node, 8);
        EXPECT_GT(selector.getNodeCount(), 20);

        std::vector<core::triangle3df> world(tris.size());
        s32 n = 0;
        // The form without a region returns all triangles in world space, which makes it the
        // reference for the brute-force tests.
        selector.getTriangles(world.data(), static_cast<s32>(world.size()), n);
        ASSERT_EQ(n, 1500);

        size_t boxHits = 0, lineHits = 0, boxAnswers = 0;
        for (int q = 0; q < 60; ++q)
        {
            // The query is scaled with the node, so that it covers the same part of the mesh at
            // both sizes.
            const core::vector3df c = core::vector3df(next() * 100 - 50, next() * 100 - 50, next() * 100 - 50) * scale;
            const core::vector3df half = core::vector3df(next() * 8, next() * 8, next() * 8) * scale;
            const core::aabbox3d<f32> box(c - half, c + half);
            std::set<OctTreeKey> answered;
            for (const core::triangle3df& t : octTreeQuery(selector, box))
                answered.insert(octTreeKey(t));
            boxAnswers += answered.size();
            // A corner inside the box is a sure hit and must be among the answers. The reverse is
            // not required: the tree may return more than that.
            for (const core::triangle3df& t : world)
                if (box.isPointInside(t.pointA) || box.isPointInside(t.pointB) || box.isPointInside(t.pointC))
                {
                    ++boxHits;
                    EXPECT_EQ(answered.count(octTreeKey(t)), 1u) << "box query " << q << " scale " << scale;
                }

            // Through the middle of some triangle, so that each line hits.
            const core::triangle3df& aim = world[static_cast<size_t>(next() * 1499)];
            const core::vector3df middle = (aim.pointA + aim.pointB + aim.pointC) / 3.0f;
            const core::vector3df reach = core::vector3df(next() * 80 - 40, next() * 80 - 40, next() * 80 - 40) * scale;
            const core::line3d<f32> line(middle - reach, middle + reach);
            answered.clear();
            for (const core::triangle3df& t : octTreeQuery(selector, line))
                answered.insert(octTreeKey(t));
            for (const core::triangle3df& t : world)
            {
                core::vector3df hit;
                if (t.getIntersectionWithLimitedLine(line, hit))
                {
                    ++lineHits;
                    EXPECT_EQ(answered.count(octTreeKey(t)), 1u) << "line query " << q << " scale " << scale;
                }
            }
        }
        // The cases found something, and the tree narrowed the answers.
        EXPECT_GT(boxHits, 30u);
        EXPECT_GE(lineHits, 60u);
        // The limit is 60 * 1500 / 4 = 22500, or 375 triangles per query on average; a selector
        // that returned everything would reach 90000.
        EXPECT_LT(boxAnswers, 60u * 1500u / 4u);
        node->drop();
    }
    mesh->drop();
}

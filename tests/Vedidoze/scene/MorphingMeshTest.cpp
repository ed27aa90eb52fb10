// The morphing mesh: its mesh and weight lists, the output copy, and the
// weighted blend of positions, normals, coordinates and saturating colours.
#include "core/DuzAlloc.h"
#include "scene/CMeshBuffer.h"
#include "scene/CMorphingMesh.h"
#include "scene/SMesh.h"
#include "support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <vector>

using namespace duz;
using namespace duz::scene;

namespace
{

// A mesh of one buffer of n vertices, all alike, with one triangle.
template <class T = video::S3DVertex>
SMesh* morphMesh(u32 n, const core::vector3df& pos, video::SColor color, const core::vector2df& tc = {},
                 const core::vector3df& normal = core::vector3df(0, 1, 0))
{
    // The vertex layout is a template parameter, so the same shape can serve as a plain source, a
    // source with tangents or a target of another layout.
    CMeshBuffer<T>* mb = DUZ_NEW CMeshBuffer<T>();
    for (u32 i = 0; i < n; ++i)
    {
        T v;
        v.Pos = pos;
        v.Normal = normal;
        v.Color = color;
        v.TCoords = tc;
        mb->Vertices.push_back(v);
    }
    // The indices are fixed at 0, 1 and 2, so n must be at least 3; otherwise the triangle would
    // point past the vertices.
    const u16 tri[] = {0, 1, 2};
    for (u16 i : tri)
        mb->Indices.push_back(i);
    // All vertices share one position, so the box is that single point and can be compared exactly
    // later.
    mb->BoundingBox = core::aabbox3df(pos);
    SMesh* mesh = DUZ_NEW SMesh();
    mesh->addMeshBuffer(mb);
    // The mesh holds its own reference to the buffer, so dropping the creation reference leaves
    // the mesh as sole owner. The returned mesh carries one reference that the caller has to drop.
    mb->drop();
    return mesh;
}

std::vector<f32> morphWeightsOf(const CMorphingMesh& m)
{
    return std::vector<f32>(m.getWeights().const_pointer(), m.getWeights().const_pointer() + m.getWeights().size());
}

std::vector<IMesh*> morphMeshesOf(const CMorphingMesh& m)
{
    return std::vector<IMesh*>(m.getMeshes().const_pointer(), m.getMeshes().const_pointer() + m.getMeshes().size());
}

const video::S3DVertex& morphOutVertex(const CMorphingMesh& m, u32 i)
{
    // The cast holds only for an output of standard vertices, which a source made with morphMesh's
    // default type gives. The output is null until init has run with a source, so call this only
    // after that.
    return static_cast<const video::S3DVertex*>(m.getOutputBuffer()->getVertices())[i];
}

} // namespace

TEST(MorphingMesh, TheSourceKeepsWhatTheTargetsLeave)
{
    SMesh* s = morphMesh(3, {0, 0, 0}, video::SColor(0));
    SMesh* t = morphMesh(3, {0, 0, 0}, video::SColor(0));
    SMesh* a = morphMesh(3, {0, 0, 0}, video::SColor(0));
    SMesh* b = morphMesh(3, {0, 0, 0}, video::SColor(0));
    {
        CMorphingMesh* m = DUZ_NEW CMorphingMesh();
        // Without a source a target has no place.
        m->addTargets(a, 0.5f);
        EXPECT_EQ(m->getMeshes().size(), 0u);

        m->setSource(s);
        EXPECT_EQ(morphMeshesOf(*m), (std::vector<IMesh*>{s}));
        // A source alone carries the whole weight of 1.
        EXPECT_EQ(morphWeightsOf(*m), (std::vector<f32>{1.0f}));
        m->reserveTargets(2);
        m->addTargets(a, 0.25f);
        m->addTargets(b, 0.5f);
        // Targets are listed ahead of the source, which stays last and holds what they leave of 1:
        // here 1 - 0.25 - 0.5 = 0.25. These fractions are exact in binary, so the floats can be
        // compared for equality.
        EXPECT_EQ(morphMeshesOf(*m), (std::vector<IMesh*>{a, b, s}));
        EXPECT_EQ(morphWeightsOf(*m), (std::vector<f32>{0.25f, 0.5f, 0.25f}));
        // Reserving for two targets also makes room for the source: 2 + 1 = 3.
        EXPECT_EQ(m->getMeshes().allocated_size(), 3u);

        // A new source replaces only the last entry and inherits its weight. The old source loses
        // the morphing mesh's reference at once, so s falls back to 1 while t rises to 2.
        m->setSource(t);
        EXPECT_EQ(morphMeshesOf(*m), (std::vector<IMesh*>{a, b, t}));
        EXPECT_EQ(morphWeightsOf(*m), (std::vector<f32>{0.25f, 0.5f, 0.25f}));
        EXPECT_EQ(s->getReferenceCount(), 1);
        EXPECT_EQ(t->getReferenceCount(), 2);
        EXPECT_EQ(a->getReferenceCount(), 2);
        m->drop();
    }
    for (SMesh* x : {s, t, a, b})
    {
        // A count of 1 means the destroyed morphing mesh gave back its references and only the
        // test's own is left to drop.
        EXPECT_EQ(x->getReferenceCount(), 1);
        x->drop();
    }
}

TEST(MorphingMesh, InitCopiesTheSourcesFirstBuffer)
{
    SMesh* s = morphMesh<video::S3DVertexTangents>(4, {1, 2, 3}, video::SColor(9, 8, 7, 6));
    // One vertex gets a tangent of its own, so the check further down can tell copied tangents
    // from default ones.
    static_cast<CMeshBuffer<video::S3DVertexTangents>*>(s->getMeshBuffer(0))->Vertices[2].Tangent.set(0, 0, 5);
    CMorphingMesh* m = DUZ_NEW CMorphingMesh();
    // Without a source there is nothing to copy, and init leaves the output null.
    m->init();
    EXPECT_EQ(m->getOutputBuffer(), nullptr);
    m->setSource(s);
    m->init();
    const IMeshBuffer* out = m->getOutputBuffer();
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out, s->getMeshBuffer(0));
    EXPECT_EQ(out->getVertexType(), video::EVT_TANGENTS);
    EXPECT_EQ(out->getVertexCount(), 4u);
    EXPECT_EQ(out->getIndexCount(), 3u);
    EXPECT_EQ(out->getBoundingBox(), core::aabbox3df(core::vector3df(1, 2, 3)));

    // A blend keeps the tangents init copied and the box.
    m->setNeedsBlending();
    // No targets were added, so the source blends with weight 1 and the positions come out
    // unchanged.
    m->prepare();
    EXPECT_EQ(static_cast<const video::S3DVertexTangents*>(out->getVertices())[2].Tangent, core::vector3df(0, 0, 5));
    EXPECT_EQ(out->getPosition(2), core::vector3df(1, 2, 3));
    EXPECT_EQ(out->getBoundingBox(), core::aabbox3df(core::vector3df(1, 2, 3)));
    m->drop();
    s->drop();
}

TEST(MorphingMesh, BlendsByWeightWithSaturatingColours)
{
    struct Case
    {
        const char* what;
        f32 targetWeight;
        u32 sourceChannel, targetChannel;
        core::vector3df pos;
        u32 channel;
    };
    // Source at (0, 0, 0) and target at (4, 8, 12).
    const Case cases[] = {
        {"halfway", 0.5f, 100, 60, {2, 4, 6}, 80},
        {"weight 0 adds nothing, not even colour", 0.0f, 100, 200, {0, 0, 0}, 100},
        {"300 caps at 255; the source at -0.5 adds 0", 1.5f, 200, 200, {6, 12, 18}, 255},
        {"a negative weight subtracts but adds no colour", -1.0f, 100, 50, {-4, -8, -12}, 200},
        {"truncated addends", 0.3f, 10, 10, {1.2f, 2.4f, 3.6f}, 10},
    };
    // The source weighs 1 - w. Halfway gives 100 * 0.5 + 60 * 0.5 = 80. At w = 1.5 the target's
    // 200 * 1.5 = 300 is capped at 255. At w = -1 the source weighs 2 and gives 200, while the
    // position still moves to 4 * -1 = -4. At w = 0.3 the addends are 3 and 7.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const u32 sc = c.sourceChannel, tc = c.targetChannel;
        // Source and target differ by exactly 1 in texture coordinates and have perpendicular unit
        // normals, so the blended values read back the weights: X of the coordinates is w and the
        // normal is (w, 1 - w, 0).
        SMesh* s = morphMesh(3, {0, 0, 0}, video::SColor(sc, sc, sc, sc), {0, 0}, {0, 1, 0});
        SMesh* t = morphMesh(3, {4, 8, 12}, video::SColor(tc, tc, tc, tc), {1, 1}, {1, 0, 0});
        CMorphingMesh* m = DUZ_NEW CMorphingMesh();
        m->setSource(s);
        m->addTargets(t, c.targetWeight);
        m->init();
        m->setNeedsBlending();
        m->prepare();
        const video::S3DVertex& v = morphOutVertex(*m, 1);
        EXPECT_TRUE(v.Pos.equals(c.pos, 1e-5f)) << v.Pos.X << " " << v.Pos.Y << " " << v.Pos.Z;
        // Normals are summed, not normalised.
        const f32 w = c.targetWeight;
        EXPECT_TRUE(v.Normal.equals(core::vector3df(w, 1 - w, 0), 1e-6f));
        EXPECT_NEAR(v.TCoords.X, w, 1e-6f);
        EXPECT_EQ(v.Color.getAlpha(), c.channel);
        EXPECT_EQ(v.Color.getRed(), c.channel);
        EXPECT_EQ(v.Color.getGreen(), c.channel);
        EXPECT_EQ(v.Color.getBlue(), c.channel);
        m->drop();
        t->drop();
        s->drop();
    }
}

TEST(MorphingMesh, OneBlendPerMark)
{
    SMesh* s = morphMesh(3, {0, 0, 0}, video::SColor(0));
    SMesh* t = morphMesh(3, {2, 0, 0}, video::SColor(0));
    CMorphingMesh* m = DUZ_NEW CMorphingMesh();
    m->setSource(s);
    m->addTargets(t, 0.5f);
    // Without an output a mark waits for one.
    m->setNeedsBlending();
    // With no output yet, prepare does nothing and must not clear the mark, or the first blend
    // after init would be lost.
    m->prepare();
    EXPECT_TRUE(m->needsBlending());
    m->init();
    m->prepare();
    EXPECT_FALSE(m->needsBlending());
    EXPECT_EQ(morphOutVertex(*m, 0).Pos, core::vector3df(1, 0, 0));

    // Moving the target shows only after the next mark.
    static_cast<CMeshBuffer<video::S3DVertex>*>(t->getMeshBuffer(0))->Vertices[0].Pos.set(4, 0, 0);
    m->prepare();
    EXPECT_EQ(morphOutVertex(*m, 0).Pos, core::vector3df(1, 0, 0));
    m->setNeedsBlending();
    m->prepare();
    EXPECT_EQ(morphOutVertex(*m, 0).Pos, core::vector3df(2, 0, 0));
    m->drop();
    t->drop();
    s->drop();
}

TEST(MorphingMesh, TargetsThatCannotSupplyEveryVertexAreSkipped)
{
    testsupport::CapturingLogger log;
    // The four targets take 4 * 0.25 = 1, so the source's own weight is 0 and the result comes
    // from the targets alone.
    SMesh* s = morphMesh(4, {0, 0, 0}, video::SColor(0));
    SMesh* shortTarget = morphMesh(3, {8, 0, 0}, video::SColor(0));
    SMesh* otherLayout = morphMesh<video::S3DVertex2TCoords>(4, {8, 0, 0}, video::SColor(0));
    SMesh* empty = DUZ_NEW SMesh();
    SMesh* good = morphMesh(4, {2, 0, 0}, video::SColor(0));
    CMorphingMesh* m = DUZ_NEW CMorphingMesh();
    m->setSource(s);
    m->addTargets(shortTarget, 0.25f);
    m->addTargets(otherLayout, 0.25f);
    m->addTargets(empty, 0.25f);
    m->addTargets(good, 0.25f);
    m->init();
    m->setNeedsBlending();
    m->prepare();
    // Vertex 3 is the one the three-vertex target lacks. Only the good target counts, 2 * 0.25 =
    // 0.5; a skipped target's share is not handed on, and had one been blended it would have added
    // 8 * 0.25 = 2.
    EXPECT_EQ(morphOutVertex(*m, 3).Pos, core::vector3df(0.5f, 0, 0));
    EXPECT_EQ(log.count("cannot supply every output vertex"), 3u);
    m->drop();
    for (SMesh* x : {s, shortTarget, otherLayout, empty, good})
        x->drop();
}

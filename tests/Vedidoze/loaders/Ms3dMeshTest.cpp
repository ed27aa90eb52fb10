// Milkshape 3D models: buffers per material with shared vertices, each
// group's triangles in its own buffer, joints, keys and the weight records
// of version 4, texture names, and files cut or damaged anywhere.
#include "LoaderTestSupport.h"

#include "scene/CSkinnedMesh.h"
#include "scene/ISkinnedMesh.h"
#include "scene/SSkinMeshBuffer.h"
#include "scene/loaders/CMS3DMeshFileLoader.h"
#include "support/CapturingLogger.h"
#include "support/HostileInput.h"
#include "support/Ms3dBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

using namespace duz;
using namespace loadertest;
using testsupport::Ms3dBuilder;

namespace
{

// Two triangles of a quad in one group without material.
Ms3dBuilder ms3dQuad(std::int32_t version)
{
    Ms3dBuilder ms3d;
    ms3d.version = version;
    ms3d.vertices = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    ms3d.triangles = {Ms3dBuilder::triangle({{0, 1, 2}}, 0), Ms3dBuilder::triangle({{0, 2, 3}}, 0)};
    ms3d.groups = {{"quad", {0, 1}, 255}};
    return ms3d;
}

// A file with every part: two materials, three joints with keys and, for
// version 4, comments, weight records and joint colours.
Ms3dBuilder ms3dWhole()
{
    Ms3dBuilder ms3d = ms3dQuad(4);
    ms3d.vertices[0].bone = 0;
    ms3d.vertices[1].bone = 1;
    ms3d.groups = {{"a", {0}, 0}, {"b", {1}, 1}};
    ms3d.triangles[1].group = 1;
    ms3d.materials.resize(2);
    ms3d.materials[1].texture = "skin.png";
    ms3d.joints = {{"root", "", {{0, 0, 0}}, {{0, 1, 0}}, {{{0, {{0, 0, 0}}}}}, {{{0, {{0, 0, 0}}}}}},
                   {"arm", "root", {{0, 0, 0}}, {{1, 0, 0}}, {}, {{{1, {{0, 0, 1}}}}}},
                   {"hand", "arm", {{0, 0, 0}}, {{1, 0, 0}}, {}, {}}};
    ms3d.extension = true;
    ms3d.comments = {{{"group note"}, {}, {"joint", "notes"}, {"model"}}};
    ms3d.weights.assign(4, Ms3dBuilder::Weights());
    ms3d.weights[0] = {{{1, 2, -1}}, {{50, 30, 0}}};
    return ms3d;
}

class Ms3dLoading : public ::testing::Test
{
protected:
    scene::ISkinnedMesh* load(const std::vector<u8>& bytes, const char* name = "m.ms3d")
    {
        return static_cast<scene::ISkinnedMesh*>(loadBytes(loader, bytesOf(bytes), name));
    }

    LoaderServices services;
    scene::CMS3DMeshFileLoader loader{services.Driver};
    testsupport::CapturingLogger log;
};

std::vector<u16> ms3dIndices(const scene::IMeshBuffer* b)
{
    const u16* i = static_cast<const u16*>(b->getIndices());
    return std::vector<u16>(i, i + b->getIndexCount());
}

// The plain walk the loader's vertex index stands in for: each corner of
// each triangle (corners 2, 1, 0, as the winding turns) takes the first
// vertex of the buffer whose position and normal lie within 1e-6 of its
// own on every axis and whose texture coordinates are the same, or else a
// new vertex at the buffer's end. For one buffer of one group that lists
// its triangles in order.
struct Ms3dWalk
{
    std::vector<video::S3DVertex> vertices;
    std::vector<u16> indices;
};

Ms3dWalk ms3dWalk(const Ms3dBuilder& ms3d)
{
    const auto near = [](const core::vector3df& a, const core::vector3df& b) {
        return std::fabs(a.X - b.X) <= 0.000001f && std::fabs(a.Y - b.Y) <= 0.000001f &&
               std::fabs(a.Z - b.Z) <= 0.000001f;
    };
    Ms3dWalk walk;
    for (const Ms3dBuilder::Triangle& t : ms3d.triangles)
        for (int corner = 2; corner >= 0; --corner)
        {
            const Ms3dBuilder::Vertex& fv = ms3d.vertices[t.vertices[static_cast<size_t>(corner)]];
            const size_t c = static_cast<size_t>(corner);
            video::S3DVertex v;
            v.Pos.set(fv.x, fv.y, -fv.z);
            v.Normal.set(t.normals[c * 3], t.normals[c * 3 + 1], -t.normals[c * 3 + 2]);
            v.TCoords.set(t.s[c], t.t[c]);
            size_t found = 0;
            while (found < walk.vertices.size() &&
                   !(near(walk.vertices[found].Pos, v.Pos) && near(walk.vertices[found].Normal, v.Normal) &&
                     walk.vertices[found].TCoords == v.TCoords))
                ++found;
            if (found == walk.vertices.size())
                walk.vertices.push_back(v);
            walk.indices.push_back(static_cast<u16>(found));
        }
    return walk;
}

// The loaded buffer against the walk, vertex for vertex and index for index.
void expectLikeTheWalk(const scene::IMeshBuffer* b, const Ms3dWalk& walk)
{
    ASSERT_EQ(b->getVertexCount(), walk.vertices.size());
    for (u32 i = 0; i < b->getVertexCount(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(b->getPosition(i), walk.vertices[i].Pos);
        EXPECT_EQ(b->getNormal(i), walk.vertices[i].Normal);
        EXPECT_EQ(b->getTCoords(i, 0), walk.vertices[i].TCoords);
    }
    EXPECT_EQ(ms3dIndices(b), walk.indices);
}

} // namespace

TEST_F(Ms3dLoading, VersionThreeWithoutMaterialsIsOneBuffer)
{
    Ms3dBuilder ms3d = ms3dQuad(3);
    ms3d.triangles[0].s = {{0.1f, 0.2f, 0.3f}};
    ms3d.triangles[1].s = {{0.1f, 0.3f, 0.0f}};
    scene::ISkinnedMesh* mesh = load(ms3d.bytes());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMeshType(), scene::EAMT_SKINNED);
    ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
    const scene::IMeshBuffer* b = mesh->getMeshBuffer(0u);
    EXPECT_EQ(b->getMaterial(), video::SMaterial());
    // Corners 2, 1, 0 of the first triangle, then the second's new one.
    ASSERT_EQ(b->getVertexCount(), 4u);
    EXPECT_EQ(ms3dIndices(b), (std::vector<u16>{0, 1, 2, 3, 0, 2}));
    EXPECT_EQ(b->getPosition(0), core::vector3df(1, 1, -1)); // z negated
    EXPECT_EQ(b->getNormal(0), core::vector3df(0, 0, -1));
    EXPECT_FLOAT_EQ(b->getTCoords(0, 0).X, 0.3f);
    EXPECT_TRUE(mesh->isStatic());
    mesh->drop();
}

TEST_F(Ms3dLoading, CornersShareVerticesPerBufferOnlyWhenAllAgree)
{
    Ms3dBuilder ms3d = ms3dQuad(3);
    // Corner 0 of the second triangle has another normal: a vertex of its own.
    ms3d.triangles[1].normals = {{0, 1, 0, 0, 0, 1, 0, 0, 1}};
    // A third triangle in another material's buffer repeats vertex 0.
    ms3d.triangles.push_back(Ms3dBuilder::triangle({{0, 1, 3}}, 1));
    ms3d.groups.push_back({"other", {2}, 1});
    ms3d.groups[0].material = 0;
    ms3d.materials.resize(2);
    scene::ISkinnedMesh* mesh = load(ms3d.bytes());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMeshBufferCount(), 2u);
    EXPECT_EQ(mesh->getMeshBuffer(0u)->getVertexCount(), 5u);
    EXPECT_EQ(ms3dIndices(mesh->getMeshBuffer(0u)), (std::vector<u16>{0, 1, 2, 3, 0, 4}));
    EXPECT_EQ(mesh->getMeshBuffer(1u)->getVertexCount(), 3u);
    EXPECT_EQ(ms3dIndices(mesh->getMeshBuffer(1u)), (std::vector<u16>{0, 1, 2}));
    mesh->drop();
}

TEST_F(Ms3dLoading, CornersWithinTheToleranceShareAVertexAcrossCellEdges)
{
    // The index files vertices in cells 1e-4 a side (edges at multiples of
    // 1e-4, 0 among them); two positions within the tolerance of 1e-6 may
    // lie on either side of an edge, on any axis or on all three.
    const f32 e = 0.0001f;
    const struct
    {
        const char* what;
        core::vector3df a, b;
        bool shared;
    } cases[] = {
        {"9e-7 apart across an edge in x", {e - 4e-7f, 0.5f, 0.5f}, {e + 5e-7f, 0.5f, 0.5f}, true},
        {"1.5e-6 apart across an edge in x", {e - 7e-7f, 0.5f, 0.5f}, {e + 8e-7f, 0.5f, 0.5f}, false},
        {"across the edge at 0", {-4e-7f, 0.5f, 0.5f}, {5e-7f, 0.5f, 0.5f}, true},
        {"across a negative edge", {0.5f, -e - 5e-7f, 0.5f}, {0.5f, -e + 4e-7f, 0.5f}, true},
        {"across an edge in z", {0.5f, 0.5f, 3 * e + 9e-7f}, {0.5f, 0.5f, 3 * e - 1e-8f}, true},
        {"across a corner of eight cells", {e - 3e-7f, -e + 3e-7f, 2 * e - 3e-7f},
         {e + 3e-7f, -e - 3e-7f, 2 * e + 3e-7f}, true},
        {"near in two axes, apart in the third", {e - 3e-7f, -e + 3e-7f, 0.5f}, {e + 3e-7f, -e - 3e-7f, 0.5f + 2e-6f},
         false},
        {"far from the origin, one step of the float apart", {1000.0f, 0.5f, 0.5f},
         {std::nextafter(1000.0f, 2000.0f), 0.5f, 0.5f}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ms3dBuilder ms3d;
        ms3d.version = 3;
        // Corners 2, 1, 0: the far vertex, then b, then a.
        ms3d.vertices = {{c.a.X, c.a.Y, c.a.Z}, {c.b.X, c.b.Y, c.b.Z}, {5, 5, 5}};
        ms3d.triangles = {Ms3dBuilder::triangle({{0, 1, 2}}, 0)};
        ms3d.groups = {{"g", {0}, 255}};
        scene::ISkinnedMesh* mesh = load(ms3d.bytes());
        ASSERT_NE(mesh, nullptr);
        const scene::IMeshBuffer* b = mesh->getMeshBuffer(0u);
        EXPECT_EQ(b->getVertexCount(), c.shared ? 2u : 3u);
        EXPECT_EQ(ms3dIndices(b), c.shared ? (std::vector<u16>{0, 1, 1}) : (std::vector<u16>{0, 1, 2}));
        mesh->drop();
    }
}

TEST_F(Ms3dLoading, SharedVerticesAreThoseOfAPlainWalk)
{
    // Thousands of corners crowded round cell edges and corners: points
    // within a few tolerances of the corners of a small grid of cells
    // (and of points far out, where a float's step passes the tolerance),
    // so that many pairs lie within it across an edge, many just outside,
    // and chains of near points are not all near one another. Texture
    // coordinates and normals of two kinds split some equal positions.
    std::mt19937 random(157);
    std::uniform_int_distribution<int> cell(-2, 2);
    std::uniform_int_distribution<int> steps(-15, 15);
    std::uniform_int_distribution<int> coin(0, 7);
    std::vector<core::vector3df> bases;
    for (int i = 0; i < 60; ++i)
        bases.push_back(core::vector3df(static_cast<f32>(cell(random)), static_cast<f32>(cell(random)),
                                        static_cast<f32>(cell(random))) *
                        1e-4f);
    bases.push_back(core::vector3df(1000.0f, -250.0f, 4e-4f));
    bases.push_back(core::vector3df(-3.0f, 0, 1e7f));
    std::uniform_int_distribution<size_t> base(0, bases.size() - 1);

    Ms3dBuilder ms3d;
    ms3d.version = 3;
    for (int i = 0; i < 1500; ++i)
    {
        const core::vector3df& b = bases[base(random)];
        // Steps of 1e-7: pairs up to 3e-6 apart, 1e-6 apart among them.
        ms3d.vertices.push_back({b.X + steps(random) * 1e-7f, b.Y + steps(random) * 1e-7f, b.Z + steps(random) * 1e-7f});
    }
    std::uniform_int_distribution<int> vertex(0, static_cast<int>(ms3d.vertices.size()) - 1);
    Ms3dBuilder::Group group{"crowd", {}, 255};
    for (u16 t = 0; t < 2000; ++t)
    {
        Ms3dBuilder::Triangle tri = Ms3dBuilder::triangle(
            {{static_cast<u16>(vertex(random)), static_cast<u16>(vertex(random)), static_cast<u16>(vertex(random))}}, 0);
        for (size_t c = 0; c < 3; ++c)
        {
            if (coin(random) == 0)
                tri.s[c] = 0.5f;
            if (coin(random) == 0)
                tri.normals[c * 3] = 5e-7f * static_cast<f32>(coin(random));
        }
        ms3d.triangles.push_back(tri);
        group.triangles.push_back(t);
    }
    ms3d.groups = {group};

    const Ms3dWalk walk = ms3dWalk(ms3d);
    // The crowd shares many vertices and keeps many apart.
    ASSERT_LT(walk.vertices.size(), ms3d.triangles.size() * 3 * 3 / 4);
    ASSERT_GT(walk.vertices.size(), ms3d.vertices.size() / 4);
    scene::ISkinnedMesh* mesh = load(ms3d.bytes());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
    expectLikeTheWalk(mesh->getMeshBuffer(0u), walk);
    mesh->drop();
}

TEST_F(Ms3dLoading, EachGroupsOwnTrianglesReachItsBuffer)
{
    // The file lists the second group's triangle first: taking the next
    // entries of a common list would swap the buffers' indices.
    Ms3dBuilder ms3d = ms3dQuad(3);
    ms3d.vertices.push_back({5, 5, 5});
    ms3d.triangles = {Ms3dBuilder::triangle({{0, 1, 4}}, 1), Ms3dBuilder::triangle({{0, 2, 3}}, 0)};
    ms3d.groups = {{"first", {1}, 0}, {"second", {0}, 1}};
    ms3d.materials.resize(2);
    ms3d.materials[1].diffuse = {{1.5f, -0.5f, 0.5f, 1}}; // held to 0-255
    scene::ISkinnedMesh* mesh = load(ms3d.bytes());
    ASSERT_NE(mesh, nullptr);
    const scene::IMeshBuffer* first = mesh->getMeshBuffer(0u);
    const scene::IMeshBuffer* second = mesh->getMeshBuffer(1u);
    ASSERT_EQ(first->getIndexCount(), 3u);
    ASSERT_EQ(second->getIndexCount(), 3u);
    EXPECT_EQ(first->getPosition(ms3dIndices(first)[0]), core::vector3df(0, 1, -1));
    EXPECT_EQ(second->getPosition(ms3dIndices(second)[0]), core::vector3df(5, 5, -5));
    EXPECT_EQ(second->getMaterial().getDiffuseColor(), video::SColor(255, 255, 0, 127));
    EXPECT_EQ(static_cast<const video::S3DVertex*>(second->getVertices())[0].Color,
              video::SColor(255, 255, 0, 127));
    mesh->drop();

    // A group listing a triangle of another group is refused.
    ms3d.groups[0].triangles = {0};
    log.clear();
    EXPECT_EQ(load(ms3d.bytes(), "bad.ms3d"), nullptr);
    EXPECT_TRUE(log.contains("Loading failed. Corrupted data found.: bad.ms3d", ELL_ERROR));
}

TEST_F(Ms3dLoading, JointsKeysAndWeightRecords)
{
    scene::ISkinnedMesh* mesh = load(ms3dWhole().bytes());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getJointCount(), 3u);
    const core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
    ASSERT_EQ(joints[0]->Children.size(), 1u);
    EXPECT_EQ(joints[0]->Children[0], joints[1]);
    EXPECT_EQ(joints[1]->Children[0], joints[2]);
    EXPECT_EQ(joints[1]->LocalMatrix.getTranslation(), core::vector3df(1, 0, 0));

    // 24 frames per second; the translation key adds the joint's offset,
    // with z negated (finalize adds a key at frame 0 before it).
    ASSERT_EQ(joints[1]->PositionKeys.size(), 2u);
    EXPECT_FLOAT_EQ(joints[1]->PositionKeys[1].frame, 24.0f);
    EXPECT_EQ(joints[1]->PositionKeys[1].position, core::vector3df(1, 0, -1));

    // Vertex 0: its bone 0 at 50 %, record bone 1 at 30 %, the rest lost;
    // normalised to 0.625 and 0.375.
    auto strengthOf = [&](u32 joint, u32 buffer, u32 vertex) {
        f32 s = 0;
        for (u32 w = 0; w < joints[joint]->Weights.size(); ++w)
            if (joints[joint]->Weights[w].buffer_id == buffer && joints[joint]->Weights[w].vertex_id == vertex)
                s += joints[joint]->Weights[w].strength;
        return s;
    };
    const scene::IMeshBuffer* b0 = mesh->getMeshBuffer(0u);
    u32 v0 = 0;
    while (v0 < b0->getVertexCount() && !(b0->getPosition(v0) == core::vector3df(0, 0, -1)))
        ++v0;
    ASSERT_LT(v0, b0->getVertexCount());
    EXPECT_NEAR(strengthOf(0, 0, v0), 0.625f, 1e-6f);
    EXPECT_NEAR(strengthOf(1, 0, v0), 0.375f, 1e-6f);
    EXPECT_EQ(strengthOf(2, 0, v0), 0.0f);
    mesh->drop();
}

TEST_F(Ms3dLoading, JointsHangUnderTheFirstOtherJointOfTheirParentsName)
{
    Ms3dBuilder ms3d = ms3dQuad(3);
    // Two joints named "a": the first names "a" as its parent, so it hangs
    // under the second; "b" and the unknown parent's joint go by the first.
    ms3d.joints = {{"a", "a", {{0, 0, 0}}, {{0, 0, 0}}, {}, {}},
                   {"a", "", {{0, 0, 0}}, {{0, 0, 0}}, {}, {}},
                   {"b", "a", {{0, 0, 0}}, {{0, 0, 0}}, {}, {}},
                   {"c", "nobody", {{0, 0, 0}}, {{0, 0, 0}}, {}, {}}};
    scene::ISkinnedMesh* mesh = load(ms3d.bytes());
    ASSERT_NE(mesh, nullptr);
    const core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
    ASSERT_EQ(joints.size(), 4u);
    ASSERT_EQ(joints[1]->Children.size(), 1u);
    EXPECT_EQ(joints[1]->Children[0], joints[0]);
    ASSERT_EQ(joints[0]->Children.size(), 1u);
    EXPECT_EQ(joints[0]->Children[0], joints[2]);
    EXPECT_TRUE(joints[3]->Children.empty());
    mesh->drop();

    // A chain of joints each under the one before, deeper than joints may
    // nest: it loads, cut into trees the mesh can walk.
    const u32 deep = scene::CSkinnedMesh::kMaxJointDepth + 44;
    ms3d.joints.clear();
    for (u32 j = 0; j < deep; ++j)
        ms3d.joints.push_back({"j" + std::to_string(j), j ? "j" + std::to_string(j - 1) : "", {{0, 0, 0}},
                               {{0, 0, 0}}, {}, {}});
    mesh = load(ms3d.bytes());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getJointCount(), deep);
    EXPECT_EQ(static_cast<scene::CSkinnedMesh*>(mesh)->getRootJoints().size(), 2u);
    EXPECT_TRUE(log.contains("Skinned Mesh: Joint nested too deep, link dropped"));
    mesh->drop();
}

TEST_F(Ms3dLoading, WeightsWhenNoPercentIsGiven)
{
    // Vertex bone 3; the record's third bone 5 (in range) or 9 (not).
    const struct
    {
        std::int8_t third;
        f32 joint3, joint5;
    } cases[] = {{5, 0.5f, 0.5f}, {9, 1.0f, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.third));
        Ms3dBuilder ms3d = ms3dQuad(4);
        for (Ms3dBuilder::Vertex& v : ms3d.vertices)
            v.bone = 3;
        for (int j = 0; j < 6; ++j)
            ms3d.joints.push_back({"j" + std::to_string(j), "", {{0, 0, 0}}, {{0, 0, 0}}, {}, {}});
        ms3d.extension = true;
        ms3d.weights.assign(4, Ms3dBuilder::Weights());
        for (Ms3dBuilder::Weights& w : ms3d.weights)
            w.bones = {{-1, -1, c.third}};
        ms3d.weightSubVersion = 1;
        scene::ISkinnedMesh* mesh = load(ms3d.bytes());
        ASSERT_NE(mesh, nullptr);
        const core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
        ASSERT_EQ(joints[3]->Weights.size(), 4u);
        EXPECT_FLOAT_EQ(joints[3]->Weights[0].strength, c.joint3);
        EXPECT_EQ(joints[5]->Weights.size(), c.joint5 > 0 ? 4u : 0u);
        if (c.joint5 > 0)
        {
            EXPECT_FLOAT_EQ(joints[5]->Weights[0].strength, c.joint5);
        }
        mesh->drop();
    }
}

TEST_F(Ms3dLoading, KeyTimesAndFramesPerSecondBelowOne)
{
    for (f32 fps : {0.5f, 0.0f, 10.0f})
    {
        SCOPED_TRACE(fps);
        Ms3dBuilder ms3d = ms3dQuad(3);
        ms3d.framesPerSecond = fps;
        ms3d.joints = {{"j", "", {{0, 0, 0}}, {{0, 0, 0}}, {{{2, {{0, 0, 0}}}}}, {{{3, {{1, 2, 3}}}}}}};
        scene::ISkinnedMesh* mesh = load(ms3d.bytes());
        ASSERT_NE(mesh, nullptr);
        const f32 scale = fps < 1 ? 1 : fps;
        // finalize puts keys at frame 0 and at the last frame around them
        ASSERT_EQ(mesh->getAllJoints()[0]->RotationKeys.size(), 3u);
        EXPECT_FLOAT_EQ(mesh->getAllJoints()[0]->RotationKeys[1].frame, 2 * scale);
        EXPECT_FLOAT_EQ(mesh->getAllJoints()[0]->PositionKeys[1].frame, 3 * scale);
        mesh->drop();
    }
}

TEST_F(Ms3dLoading, KeyTimesPastThirtyTwoBitFramesAreRefused)
{
    // The skinned mesh counts its frames in 32 bits.
    for (f32 time : {3e9f, std::numeric_limits<f32>::infinity(), std::numeric_limits<f32>::quiet_NaN()})
    {
        SCOPED_TRACE(time);
        Ms3dBuilder ms3d = ms3dQuad(3);
        ms3d.framesPerSecond = 1;
        ms3d.joints = {{"j", "", {{0, 0, 0}}, {{0, 0, 0}}, {}, {{{time, {{1, 2, 3}}}}}}};
        log.clear();
        EXPECT_EQ(load(ms3d.bytes(), "bad.ms3d"), nullptr);
        EXPECT_TRUE(log.contains("Loading failed. Corrupted data found.: bad.ms3d", ELL_ERROR));
    }
}

TEST_F(Ms3dLoading, TexturesAreLookedUpBesideTheModel)
{
    Ms3dBuilder ms3d = ms3dQuad(3);
    ms3d.groups[0].material = 0;
    ms3d.materials.resize(1);
    ms3d.materials[0].texture = " C:\\art\\skins\\body.png\t";
    ms3d.materials[0].alphaMap = "alpha/mask.png";
    services.Driver->addLoadableName("models/hero/body.png");
    scene::ISkinnedMesh* mesh = load(ms3d.bytes(), "models/hero/hero.ms3d");
    ASSERT_NE(mesh, nullptr);
    const std::vector<std::string>& asked = services.Driver->requestedNames();
    EXPECT_NE(std::find(asked.begin(), asked.end(), "models/hero/body.png"), asked.end());
    EXPECT_NE(std::find(asked.begin(), asked.end(), "models/hero/mask.png"), asked.end());
    EXPECT_NE(mesh->getMeshBuffer(0u)->getMaterial().getTexture(0), nullptr);
    EXPECT_EQ(mesh->getMeshBuffer(0u)->getMaterial().getTexture(2), nullptr); // missing: the load goes on
    mesh->drop();

    EXPECT_EQ(loader.stripPathFromString("a\\b/c.png", true), "a\\b/");
    EXPECT_EQ(loader.stripPathFromString("a\\b/c.png", false), "c.png");
    EXPECT_EQ(loader.stripPathFromString("c.png", true), "");
    EXPECT_EQ(loader.stripPathFromString("c.png", false), "c.png");
}

TEST_F(Ms3dLoading, EveryCutGivesItsMessage)
{
    // Where a version-4 file may end and still load: after the joints,
    // after the comments, after the weight records.
    Ms3dBuilder whole = ms3dWhole();
    const std::vector<u8> full = whole.bytes();
    Ms3dBuilder cut = whole;
    cut.extension = false;
    const size_t afterJoints = cut.bytes().size();
    cut.extension = true;
    cut.weights.clear();
    const size_t afterComments = cut.bytes().size();
    cut = whole;
    cut.jointColourBytes = 0;
    const size_t afterWeights = cut.bytes().size();

    for (size_t length = 0; length < full.size(); ++length)
    {
        SCOPED_TRACE(length);
        log.clear();
        scene::ISkinnedMesh* mesh = load(std::vector<u8>(full.begin(), full.begin() + static_cast<long>(length)),
                                         "cut.ms3d");
        if (length == afterJoints || length == afterComments || length == afterWeights)
        {
            ASSERT_NE(mesh, nullptr);
            mesh->drop();
            continue;
        }
        EXPECT_EQ(mesh, nullptr);
        const char* message = length < 10    ? "Not a valid Milkshape3D Model File. Loading failed: cut.ms3d"
                              : length > afterWeights ? "Loading failed. Corrupted data found: cut.ms3d"
                                                      : "Loading failed. Corrupted data found.: cut.ms3d";
        EXPECT_TRUE(log.contains(message, ELL_ERROR));
    }

    const struct
    {
        size_t at;
        std::vector<u8> bytes;
        const char* message;
    } damaged[] = {
        {0, {'M', 'S', '3', 'D'}, nullptr},
        {1, {'X'}, "Not a valid Milkshape3D Model File. Loading failed"},
        {10, {5, 0, 0, 0}, "Only Milkshape3D version 3 and 4 (1.3 to 1.8) is supported. Loading failed"},
        // the first triangle's first vertex index
        {14 + 2 + 4 * 15 + 2 + 2, {4, 0}, "Loading failed. Corrupted data found."},
        // the first triangle's group index
        {14 + 2 + 4 * 15 + 2 + 69, {7}, "Loading failed. Corrupted data found."},
        // the first group's first triangle
        {14 + 2 + 4 * 15 + 2 + 2 * 70 + 2 + 1 + 32 + 2, {9, 0}, "Loading failed. Corrupted data found."},
    };
    for (const auto& d : damaged)
    {
        if (!d.message)
            continue;
        SCOPED_TRACE(d.message);
        std::vector<u8> bytes = full;
        std::copy(d.bytes.begin(), d.bytes.end(), bytes.begin() + static_cast<long>(d.at));
        log.clear();
        EXPECT_EQ(load(bytes, "bad.ms3d"), nullptr);
        EXPECT_TRUE(log.contains(std::string(d.message) + ": bad.ms3d", ELL_ERROR));
    }
}

TEST_F(Ms3dLoading, HostileFiles)
{
    EXPECT_TRUE(testsupport::checkHostileInput(loader, ms3dWhole().bytes(), "hostile.ms3d"));
    Ms3dBuilder v3 = ms3dQuad(3);
    v3.joints = {{"a", "b", {{1, 0, 0}}, {{0, 0, 0}}, {{{1, {{0, 1, 0}}}}}, {}}, {"b", "a", {{0, 0, 0}}, {{0, 0, 0}}, {}, {}}};
    v3.vertices[2].bone = 1;
    EXPECT_TRUE(testsupport::checkHostileInput(loader, v3.bytes(), "hostile3.ms3d"));
}

TEST_F(Ms3dLoading, ReachedThroughTheSceneManager)
{
    testsupport::TempDir dir;
    const std::string path = dir.write("Quad.MS3D", bytesOf(ms3dQuad(3).bytes()));
    scene::IAnimatedMesh* mesh = services.SceneManager->getMesh(path.c_str());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMeshType(), scene::EAMT_SKINNED);
    EXPECT_FALSE(loader.isALoadableFileExtension("a.MS3D"));
}

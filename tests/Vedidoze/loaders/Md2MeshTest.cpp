// Quake 2 models: key frames blended by sub-frame, loops that wrap, named
// animations from the frame names, and files that lie about their sizes.
#include "LoaderTestSupport.h"

#include "scene/IAnimatedMeshMD2.h"
#include "scene/IMeshBuffer.h"
#include "scene/loaders/CAnimatedMeshMD2.h"
#include "scene/loaders/CMD2MeshFileLoader.h"
#include "support/CapturingLogger.h"
#include "support/HostileInput.h"
#include "support/Md2Builder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <tuple>

using namespace duz;
using namespace loadertest;
using testsupport::Md2Builder;

namespace
{

// One triangle over three vertices; key frame k lies at x offset 10 × k so
// that each frame's positions tell which frames were blended.
Md2Builder md2KeyFrames(int count, const std::vector<std::string>& names = {})
{
    Md2Builder md2;
    md2.texcoords = {{{0, 0}}, {{255, 0}}, {{0, 255}}};
    md2.triangles = {{{0, 1, 2, 0, 1, 2}}};
    for (int k = 0; k < count; ++k)
    {
        const std::string name = k < static_cast<int>(names.size()) ? names[static_cast<size_t>(k)] : "frame";
        md2.frame(name, {{1, 1, 1}}, {{10.0f * static_cast<float>(k), 0, 0}}, {{{0, 0, 0, 5}}, {{4, 0, 0, 5}}, {{0, 0, 4, 5}}});
    }
    return md2;
}

scene::IAnimatedMeshMD2* loadMd2(scene::IMeshLoader& loader, const std::vector<u8>& bytes, const char* name = "m.md2")
{
    return static_cast<scene::IAnimatedMeshMD2*>(loadBytes(loader, bytesOf(bytes), name));
}

f32 md2FirstX(scene::IMesh* mesh) { return mesh->getMeshBuffer(0u)->getPosition(0).X; }

class Md2Loading : public ::testing::Test
{
protected:
    scene::CMD2MeshFileLoader loader;
    testsupport::CapturingLogger log;
};

} // namespace

TEST_F(Md2Loading, BlendsKeyFramesBySubFrameAndWrapsTheLoop)
{
    scene::IAnimatedMeshMD2* mesh = loadMd2(loader, md2KeyFrames(3).bytes());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getFrameCount(), 12u);
    EXPECT_EQ(mesh->getMeshType(), scene::EAMT_MD2);
    EXPECT_EQ(mesh->getMeshBufferCount(), 1u);

    // (frame, loop start, loop end) → x of vertex 0 (key frame k at 10 k).
    const struct
    {
        s32 frame, start, end;
        f32 x;
        const char* why;
    } cases[] = {
        {13, -1, -1, 2.5f, "past the end: 13 mod 12 = 1, key 0 a quarter towards key 1"},
        {12, -1, -1, 20.0f, "the count itself is not wrapped: key 3 held at key 2"},
        {5, 0, 0, 10.0f, "start equals end: key 1 alone"},
        {5, 0, 11, 12.5f, "key 1 a quarter towards key 2"},
        {11, 0, 11, 5.0f, "the loop wraps: key 2 three quarters towards key 0"},
        {11, -8, 11, 5.0f, "a negative loop start wraps to key 0, not before it"},
        {8, 0, 11, 20.0f, "a whole key frame"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.why);
        scene::IMesh* frame = mesh->getMesh(c.frame, 255, c.start, c.end);
        ASSERT_EQ(frame, mesh);
        EXPECT_FLOAT_EQ(md2FirstX(frame), c.x);
    }

    // The box blends the key frames' boxes the same way.
    mesh->getMesh(5, 255, 0, 11);
    EXPECT_FLOAT_EQ(mesh->getBoundingBox().MinEdge.X, 12.5f);
    EXPECT_FLOAT_EQ(mesh->getBoundingBox().MaxEdge.X, 16.5f);
    mesh->drop();
}

TEST_F(Md2Loading, FrameNamesMakeAnimations)
{
    std::vector<std::string> names;
    for (int k = 0; k < 40; ++k)
        names.push_back("stand" + std::to_string(k + 1));
    for (int k = 0; k < 6; ++k)
        names.push_back("run0" + std::to_string(k + 1));
    scene::IAnimatedMeshMD2* mesh = loadMd2(loader, md2KeyFrames(46, names).bytes());
    ASSERT_NE(mesh, nullptr);

    ASSERT_EQ(mesh->getAnimationCount(), 2);
    EXPECT_STREQ(mesh->getAnimationName(0), "stand");
    EXPECT_STREQ(mesh->getAnimationName(1), "run");
    EXPECT_EQ(mesh->getAnimationName(2), nullptr);
    EXPECT_EQ(mesh->getAnimationName(-1), nullptr);

    s32 begin = -5, end = -5, fps = -5;
    EXPECT_TRUE(mesh->getFrameLoop("run", begin, end, fps));
    EXPECT_EQ(std::make_tuple(begin, end, fps), std::make_tuple(160, 183, 28));
    EXPECT_TRUE(mesh->getFrameLoop("stand", begin, end, fps));
    EXPECT_EQ(std::make_tuple(begin, end, fps), std::make_tuple(0, 159, 28));
    EXPECT_FALSE(mesh->getFrameLoop("ru", begin, end, fps));
    EXPECT_FALSE(mesh->getFrameLoop(static_cast<const c8*>(nullptr), begin, end, fps));

    mesh->drop();

    // A name that comes back after another makes a loop of its own; asked
    // by name, the first of them answers.
    mesh = loadMd2(loader, md2KeyFrames(4, {"run1", "walk1", "run1", "run2"}).bytes());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getAnimationCount(), 3);
    EXPECT_STREQ(mesh->getAnimationName(2), "run");
    EXPECT_TRUE(mesh->getFrameLoop("run", begin, end, fps));
    EXPECT_EQ(std::make_tuple(begin, end, fps), std::make_tuple(0, 3, 28));
    EXPECT_TRUE(mesh->getFrameLoop("walk", begin, end, fps));
    EXPECT_EQ(std::make_tuple(begin, end, fps), std::make_tuple(4, 7, 28));

    // The standard animations come from the fixed table.
    mesh->getFrameLoop(scene::EMAT_RUN, begin, end, fps);
    EXPECT_EQ(std::make_tuple(begin, end, fps), std::make_tuple(160, 183, 40));
    mesh->getFrameLoop(scene::EMAT_BOOM, begin, end, fps);
    EXPECT_EQ(std::make_tuple(begin, end, fps), std::make_tuple(792, 795, 20));
    begin = end = fps = -5;
    mesh->getFrameLoop(static_cast<scene::EMD2_ANIMATION_TYPE>(21), begin, end, fps);
    EXPECT_EQ(std::make_tuple(begin, end, fps), std::make_tuple(-5, -5, -5));
    mesh->drop();
}

TEST_F(Md2Loading, CornersBecomeVerticesOfTheirOwn)
{
    Md2Builder md2;
    md2.skinWidth = 256;
    md2.skinHeight = 128;
    md2.texcoords = {{{0, 0}}, {{127, 63}}, {{255, 127}}};
    // Two triangles sharing two vertices.
    md2.triangles = {{{0, 1, 2, 0, 1, 2}}, {{2, 1, 3, 2, 1, 0}}};
    // Normal 5 is +Z in the file, so +Y in the engine; file y and z swap.
    md2.frame("f", {{2, 3, 4}}, {{1, 1, 1}}, {{{1, 2, 3, 5}}, {{0, 0, 0, 5}}, {{0, 1, 0, 32}}, {{0, 0, 1, 52}}});
    scene::IAnimatedMeshMD2* mesh = loadMd2(loader, md2.bytes());
    ASSERT_NE(mesh, nullptr);
    mesh->getMesh(0);
    const scene::IMeshBuffer* b = mesh->getMeshBuffer(0u);
    ASSERT_EQ(b->getVertexCount(), 6u);
    ASSERT_EQ(b->getIndexCount(), 6u);
    for (u16 i = 0; i < 6; ++i)
        EXPECT_EQ(static_cast<const u16*>(b->getIndices())[i], i);

    EXPECT_EQ(b->getPosition(0), core::vector3df(3, 13, 7)); // x 1×2+1, y from z 3×4+1, z from y 2×3+1
    EXPECT_EQ(b->getPosition(3), b->getPosition(2));         // vertex 2 again, in the second triangle
    EXPECT_EQ(b->getNormal(0), core::vector3df(0, 1, 0));
    EXPECT_EQ(b->getNormal(2), core::vector3df(0, 0, 1)); // normal 32 is +Y in the file
    EXPECT_EQ(b->getNormal(5), core::vector3df(1, 0, 0)); // normal 52 is +X
    // (s + 0.5) / width, (t + 0.5) / height
    EXPECT_FLOAT_EQ(b->getTCoords(0, 0).X, 0.001953125f);
    EXPECT_FLOAT_EQ(b->getTCoords(0, 0).Y, 0.00390625f);
    EXPECT_FLOAT_EQ(b->getTCoords(1, 0).X, 127.5f / 256.0f);
    EXPECT_FLOAT_EQ(b->getTCoords(1, 0).Y, 63.5f / 128.0f);
    EXPECT_FLOAT_EQ(b->getTCoords(5, 0).X, 0.001953125f);
    const video::S3DVertex* v = static_cast<const video::S3DVertex*>(b->getVertices());
    EXPECT_EQ(v[4].Color, video::SColor(255, 255, 255, 255));
    mesh->drop();
}

TEST_F(Md2Loading, BoxHoldsTheOriginAndKeyFrameOne)
{
    Md2Builder md2 = md2KeyFrames(2);
    md2.frames[0].translate = {{100, 100, 100}};
    md2.frames[1].translate = {{200, 200, 200}};
    scene::IAnimatedMeshMD2* mesh = loadMd2(loader, md2.bytes());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getBoundingBox().MinEdge, core::vector3df(0, 0, 0));
    EXPECT_EQ(mesh->getBoundingBox().MaxEdge, core::vector3df(204, 204, 200));
    mesh->drop();
}

TEST_F(Md2Loading, KeyFramesWithNegativeAndNonFiniteScalesUnpackAsEveryVertexDoes)
{
    // Each key frame unpacked vertex by vertex (byte × scale + translate,
    // file y and z swapped) against what the mesh shows at that frame, and
    // its box against the box of every vertex of the frame, used or not.
    // Scales that are negative turn a frame's least byte into its greatest
    // coordinate; a factor that is no finite number leaves its axis to
    // the vertices themselves and the other axes as they are. 37 vertices:
    // every length of the frame's byte scan runs.
    const f32 inf = std::numeric_limits<f32>::infinity();
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const struct
    {
        const char* what;
        std::array<float, 3> scale, translate;
    } frames[] = {
        {"plain", {{1, 1, 1}}, {{0, 0, 0}}},
        {"negative scales", {{-2, 0.5f, -0.25f}}, {{3, -1, 2}}},
        {"all negative", {{-1, -1, -3}}, {{0, 0, 0}}},
        {"a scale that is no number", {{nan, -1, 2}}, {{0, 1, 0}}},
        {"an infinite scale", {{-1, inf, 2}}, {{0, 1, 0}}},
        {"an infinite translation", {{-1, 1, 2}}, {{0, 1, -inf}}},
        {"a zero and a negative zero scale", {{0, -0.0f, -1}}, {{5, 5, 5}}},
    };
    std::mt19937 random(159);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> normal(0, 161);
    const u16 vertexCount = 37;
    Md2Builder md2;
    md2.texcoords = {{{0, 0}}};
    // Triangles over every third vertex (the others only count for the box).
    for (u16 v = 0; v + 6 < vertexCount; v += 9)
        md2.triangles.push_back({{v, static_cast<u16>(v + 3), static_cast<u16>(v + 6), 0, 0, 0}});
    for (const auto& f : frames)
    {
        std::vector<std::array<u8, 4>> packed;
        for (u16 v = 0; v < vertexCount; ++v)
            packed.push_back({{static_cast<u8>(byte(random)), static_cast<u8>(byte(random)),
                               static_cast<u8>(byte(random)), static_cast<u8>(normal(random))}});
        md2.frame("pose", f.scale, f.translate, packed);
    }
    scene::IAnimatedMeshMD2* mesh = loadMd2(loader, md2.bytes());
    ASSERT_NE(mesh, nullptr);

    const auto at = [](const core::vector3df& p, int axis) { return axis == 0 ? p.X : axis == 1 ? p.Y : p.Z; };
    const auto finite = [](const std::array<float, 3>& scale, const std::array<float, 3>& translate, int axis) {
        return std::isfinite(scale[static_cast<size_t>(axis)]) && std::isfinite(translate[static_cast<size_t>(axis)]);
    };
    for (size_t k = 0; k < md2.frames.size(); ++k)
    {
        const Md2Builder::Frame& f = md2.frames[k];
        SCOPED_TRACE(frames[k].what);
        const auto unpacked = [&f](size_t v) {
            const std::array<u8, 4>& b = f.vertices[v];
            return core::vector3df(b[0] * f.scale[0] + f.translate[0], b[2] * f.scale[2] + f.translate[2],
                                   b[1] * f.scale[1] + f.translate[1]);
        };
        core::aabbox3d<f32> box(unpacked(0));
        for (size_t v = 1; v < f.vertices.size(); ++v)
            box.addInternalPoint(unpacked(v));

        // The key frame alone (a loop of one frame).
        const s32 frame = static_cast<s32>(k) * 4;
        const scene::IMeshBuffer* b = mesh->getMesh(frame, 255, frame, frame)->getMeshBuffer(0u);
        // Engine axes x, y, z come from the file's x, z, y.
        const int fileAxis[3] = {0, 2, 1};
        for (int axis = 0; axis < 3; ++axis)
        {
            if (!finite(f.scale, f.translate, fileAxis[axis]))
                continue;
            SCOPED_TRACE(axis);
            EXPECT_LE(at(box.MinEdge, axis), at(box.MaxEdge, axis));
            EXPECT_EQ(at(b->getBoundingBox().MinEdge, axis), at(box.MinEdge, axis));
            EXPECT_EQ(at(b->getBoundingBox().MaxEdge, axis), at(box.MaxEdge, axis));
            for (u32 corner = 0; corner < b->getVertexCount(); ++corner)
            {
                const size_t v = md2.triangles[corner / 3][corner % 3];
                EXPECT_EQ(at(b->getPosition(corner), axis), at(unpacked(v), axis)) << "corner " << corner;
            }
        }
    }
    mesh->drop();
}

TEST_F(Md2Loading, FrameRecordsLongerThanTheirVerticesLoad)
{
    // Records far past 2,048 vertices' worth of bytes: padding is skipped,
    // not copied into a fixed buffer.
    Md2Builder md2 = md2KeyFrames(3);
    md2.framePadding = 9000;
    scene::IAnimatedMeshMD2* mesh = loadMd2(loader, md2.bytes());
    ASSERT_NE(mesh, nullptr);
    EXPECT_FLOAT_EQ(md2FirstX(mesh->getMesh(8)), 20.0f);
    mesh->drop();
}

TEST_F(Md2Loading, DamagedFilesAreRefusedWithTheirReason)
{
    const struct
    {
        size_t at;
        u32 value;
        const char* message;
        ELOG_LEVEL level;
    } cases[] = {
        {0, 0x32504449 + 1, "MD2 Loader: Wrong file header", ELL_WARNING},
        {4, 7, "MD2 Loader: Wrong file header", ELL_WARNING},
        {Md2Builder::kFrameCountAt, 0, "MD2 Loader: No frames, no vertices or no skin size.", ELL_ERROR},
        {Md2Builder::kVertexCountAt, 0, "MD2 Loader: No frames, no vertices or no skin size.", ELL_ERROR},
        {Md2Builder::kSkinWidthAt, 0, "MD2 Loader: No frames, no vertices or no skin size.", ELL_ERROR},
        {Md2Builder::kFrameCountAt, 0xFFFFFFFF, "MD2 Loader: Negative count in the header.", ELL_ERROR},
        {Md2Builder::kTriangleCountAt, 21846, "MD2 Loader: Too many vertices for one mesh buffer.", ELL_ERROR},
        {Md2Builder::kFrameSizeAt, 51, "MD2 Loader: Frame records too small for their vertices.", ELL_ERROR},
        {Md2Builder::kFrameSizeAt, 0x100000, "MD2 Loader: Frames run past the end of the file.", ELL_ERROR},
        {Md2Builder::kFrameCountAt, 4, "MD2 Loader: Frames run past the end of the file.", ELL_ERROR},
        {Md2Builder::kFrameOffsetAt, 0xFFFFFF00, "MD2 Loader: Frames run past the end of the file.", ELL_ERROR},
        {Md2Builder::kFrameCountAt, 0x7FFFFF, "MD2 Loader: Too many vertices over all frames.", ELL_ERROR},
        {Md2Builder::kTexcoordCountAt, 0, "MD2 Loader: Error reading TextureCoords.", ELL_ERROR},
        {Md2Builder::kTexcoordCountAt, 0x10000000, "MD2 Loader: Error reading TextureCoords.", ELL_ERROR},
        {Md2Builder::kTriangleOffsetAt, 0x7FFFFFF0, "MD2 Loader: Error reading triangles.", ELL_ERROR},
        {Md2Builder::kTexcoordCountAt, 2, "MD2 Loader: Triangle index out of range.", ELL_ERROR},
        {Md2Builder::kVertexCountAt, 2, "MD2 Loader: Triangle index out of range.", ELL_ERROR},
    };
    const std::vector<u8> good = md2KeyFrames(3).bytes();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message + std::string(" at ") + std::to_string(c.at));
        std::vector<u8> bytes = good;
        Md2Builder::patch32(bytes, c.at, c.value);
        log.clear();
        EXPECT_EQ(loadMd2(loader, bytes, "bad.md2"), nullptr);
        EXPECT_TRUE(log.contains(std::string(c.message) + ": bad.md2", c.level));
    }

    // A normal index past the table's 162 entries.
    Md2Builder md2 = md2KeyFrames(3);
    md2.frames[2].vertices[1][3] = 162;
    log.clear();
    EXPECT_EQ(loadMd2(loader, md2.bytes(), "bad.md2"), nullptr);
    EXPECT_TRUE(log.contains("MD2 Loader: Normal index out of range.: bad.md2", ELL_ERROR));
    md2.frames[2].vertices[1][3] = 161;
    scene::IAnimatedMeshMD2* last = loadMd2(loader, md2.bytes());
    ASSERT_NE(last, nullptr);
    last->drop();
}

TEST_F(Md2Loading, HostileFiles)
{
    std::vector<std::string> names = {"stand01", "stand02", "run1"};
    Md2Builder md2 = md2KeyFrames(3, names);
    md2.triangles.push_back({{2, 1, 0, 1, 2, 0}});
    testsupport::HostileInputOptions options;
    options.lowestFailureLevel = ELL_WARNING; // a wrong header is refused as a warning
    EXPECT_TRUE(testsupport::checkHostileInput(loader, md2.bytes(), "hostile.md2", options));
}

TEST_F(Md2Loading, ReachedThroughTheSceneManager)
{
    LoaderServices services;
    testsupport::TempDir dir;
    const std::string path = dir.write("Model.MD2", bytesOf(md2KeyFrames(2).bytes()));
    scene::IAnimatedMesh* mesh = services.SceneManager->getMesh(path.c_str());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMeshType(), scene::EAMT_MD2);
    EXPECT_FALSE(loader.isALoadableFileExtension("model.MD2"));
    EXPECT_TRUE(loader.isALoadableFileExtension("x.md2.bak"));
}

TEST(Md2NormalTable, UnitNormalsInPairs)
{
    // 162 distinct unit vectors, each with its opposite among them: a
    // mistyped entry breaks at least one of these.
    std::set<std::tuple<long, long, long>> seen;
    for (const auto& n : scene::Q2_VERTEX_NORMAL_TABLE)
    {
        EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f, 2e-6f);
        seen.insert(std::make_tuple(std::lround(n[0] * 1e6f), std::lround(n[1] * 1e6f), std::lround(n[2] * 1e6f)));
    }
    EXPECT_EQ(seen.size(), 162u);
    for (const auto& n : seen)
        EXPECT_TRUE(seen.count(std::make_tuple(-std::get<0>(n), -std::get<1>(n), -std::get<2>(n))));
    EXPECT_EQ(scene::Q2_VERTEX_NORMAL_TABLE[5][2], 1.0f);
    EXPECT_EQ(scene::Q2_VERTEX_NORMAL_TABLE[32][1], 1.0f);
    EXPECT_EQ(scene::Q2_VERTEX_NORMAL_TABLE[52][0], 1.0f);
}

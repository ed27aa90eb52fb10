// Quake 3 models: animation time in 2^shift units per key frame, loops that
// wrap or hold, the decoded vertices and normals, tags with their full
// orientation, and files that lie about their sizes.
#include "LoaderTestSupport.h"

#include "core/CMatrix4.h"
#include "scene/IAnimatedMeshMD3.h"
#include "scene/IMeshBuffer.h"
#include "scene/loaders/CAnimatedMeshMD3.h"
#include "scene/loaders/CMD3MeshFileLoader.h"
#include "support/CapturingLogger.h"
#include "support/HostileInput.h"
#include "support/Md3Builder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace duz;
using namespace loadertest;
using testsupport::Md3Builder;

namespace
{

// One triangle whose vertex 0 lies at x = k (64 × k file units) in key
// frame k, so a position tells which key frames were blended and how.
Md3Builder md3KeyFrames(int count)
{
    // The three vertices move together along x, so a blend of any two key frames shows up directly
    // in vertex 0: halfway between key frames 1 and 2 it reads 1.5.
    Md3Builder md3;
    // The header's frame count is set apart from the rows of vertices, so the loop below has to
    // push exactly this many.
    md3.frameCount = count;
    Md3Builder::Surface& s = md3.surface("body");
    s.skins = {"models/body.tga"};
    s.texcoords = {{{0.25f, 0.5f}}, {{1, 0}}, {{0, 1}}};
    s.triangles = {{{0, 1, 2}}};
    for (int k = 0; k < count; ++k)
    {
        // File coordinates are signed 16-bit numbers, which limits count to 512: key frame 511
        // lies at 32704, and the next would need 32768.
        const auto x = static_cast<std::int16_t>(64 * k);
        s.frames.push_back({{x, 0, 0, 0, 0}, {x, 64, 0, 0, 0}, {x, 0, 64, 0, 0}});
    }
    return md3;
}

// The cast is unchecked and relies on the loader being the MD3 one. A null from a refused file
// stays null through it, which the tests of damaged files compare against. The caller holds a
// reference to the mesh and drops it.
scene::IAnimatedMeshMD3* loadMd3(scene::IMeshLoader& loader, const std::vector<u8>& bytes, const char* name = "m.md3")
{
    return static_cast<scene::IAnimatedMeshMD3*>(loadBytes(loader, bytesOf(bytes), name));
}

// Needs a mesh that has a buffer, so pass what getMesh returns: the loaded MD3 mesh itself reports
// no buffers.
f32 md3FirstX(scene::IMesh* mesh) { return mesh->getMeshBuffer(0u)->getPosition(0).X; }

// Where a scene node applying the rotation takes a unit axis: the rows of
// the rotation's matrix.
core::vector3df md3ImageOfAxis(const core::quaternion& q, int axis)
{
    // The matrix is read as a flat array with four elements to a row, so axis 2 takes elements 8,
    // 9 and 10. Comparing images of axes rather than quaternions avoids the sign: q and -q are the
    // same rotation.
    const core::matrix4 m = q.getMatrix();
    return core::vector3df(m[static_cast<u32>(axis * 4)], m[static_cast<u32>(axis * 4 + 1)],
                           m[static_cast<u32>(axis * 4 + 2)]);
}

// Compares each component by itself, for values that went through sines, square roots or slerp and
// so need not match to the last bit.
void md3ExpectNear(const core::vector3df& a, const core::vector3df& b)
{
    EXPECT_NEAR(a.X, b.X, 1e-5f);
    EXPECT_NEAR(a.Y, b.Y, 1e-5f);
    EXPECT_NEAR(a.Z, b.Z, 1e-5f);
}

// googletest makes a new fixture object for each test, so no loader state or captured message
// passes from one test to the next. Within a test the log keeps growing until it is cleared.
class Md3Loading : public ::testing::Test
{
protected:
    scene::CMD3MeshFileLoader loader;
    testsupport::CapturingLogger log;
};

} // namespace

TEST_F(Md3Loading, TimeMapsToKeyFramesByShiftAndLoop)
{
    scene::IAnimatedMeshMD3* mesh = loadMd3(loader, md3KeyFrames(4).bytes());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMeshType(), scene::EAMT_MD3);
    // The loaded mesh is only the source of poses; buffers are reached through the mesh that
    // getMesh returns for a time.
    EXPECT_EQ(mesh->getMeshBufferCount(), 0u);

    const struct
    {
        // A key frame lasts 2^shift time units. A loop of 0 holds at the ends of the range, while
        // 1 wraps round.
        u32 shift, loop;
        // The time asked for, then the first and last key frame of the range. With looping over 1
        // to 2, key 5 becomes 1 + (5 - 1) mod 2 = 1.
        s32 frame, start, end;
        f32 x;
        const char* why;
    } cases[] = {
        {0, 0, 2, 0, -1, 2.0f, "shift 0: the key frame itself"},
        {0, 0, 7, 0, -1, 3.0f, "held at the last frame"},
        {0, 0, 1, 2, 3, 2.0f, "held at the loop start"},
        {0, 1, 3, 0, -1, 3.0f, "loop end -1 is the last frame"},
        {2, 0, 5, 0, -1, 0.75f, "shift 2: 5 - 2 = 3, key 0 three quarters towards key 1"},
        {2, 1, 0, 0, -1, 1.5f, "shift 2 looping: key -1 is the end, blending back to the start"},
        {2, 1, 16, 0, -1, 1.5f, "the last key blends towards the loop start"},
        {0, 0, 9, 0, 40, 3.0f, "a loop end past the frames is held at the last frame"},
        {0, 1, 5, 0, 3, 1.0f, "looping, a key past the loop wraps into it"},
        {0, 1, 5, 1, 2, 1.0f, "looping 1..2: key 5 wraps to 1"},
        {0, 1, 1, -8, 1, 1.0f, "a negative loop start is the first frame"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.why);
        // Shift and loop mode are state of the mesh, not arguments of getMesh, so they carry over
        // from case to case and each case must set both.
        mesh->setInterpolationShift(c.shift, c.loop);
        mesh->getMesh(-1000, 255, 0, 0); // leaves the cached time
        scene::IMesh* frame = mesh->getMesh(c.frame, 255, c.start, c.end);
        ASSERT_NE(frame, nullptr);
        EXPECT_FLOAT_EQ(md3FirstX(frame), c.x);
    }
    mesh->drop();
}

TEST_F(Md3Loading, FrameCountAndTheCacheIgnoringTheShift)
{
    scene::IAnimatedMeshMD3* mesh = loadMd3(loader, md3KeyFrames(10).bytes());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getFrameCount(), 10u);
    mesh->setInterpolationShift(3, 0);
    // 10 key frames of 2^3 = 8 time units each.
    EXPECT_EQ(mesh->getFrameCount(), 80u);
    mesh->setInterpolationShift(31, 0); // ignored
    EXPECT_EQ(mesh->getFrameCount(), 80u);

    // Back to one time unit per key frame, so time 2 is key frame 2 itself, with x at 2.
    mesh->setInterpolationShift(0, 0);
    EXPECT_FLOAT_EQ(md3FirstX(mesh->getMesh(2, 255, 0, -1)), 2.0f);
    // The cached time answers though the shift changed...
    mesh->setInterpolationShift(2, 0);
    // Worked out afresh this would be 2 - 2 = 0, key frame 0 with x at 0, so a result of 2 can
    // only be the earlier pose.
    EXPECT_FLOAT_EQ(md3FirstX(mesh->getMesh(2, 255, 0, -1)), 2.0f);
    // ...until another time is asked: 3 - 2 = 1, key 0 a quarter on.
    EXPECT_FLOAT_EQ(md3FirstX(mesh->getMesh(3, 255, 0, -1)), 0.25f);
    mesh->drop();
}

TEST_F(Md3Loading, VerticesNormalsAndTextureCoordinates)
{
    Md3Builder md3;
    md3.frameCount = 2;
    Md3Builder::Surface& s = md3.surface("one");
    // Four vertices serve two triangles that share vertices 1 and 2. The buffer keeps them shared,
    // hence the 4 vertices and 6 indices expected below.
    s.texcoords = {{{0.25f, 0.5f}}, {{1, 0}}, {{0, 1}}, {{0.5f, 0.5f}}};
    s.triangles = {{{0, 1, 2}}, {{2, 1, 3}}};
    // Each vertex is x, y and z in 1/64 units followed by two angle bytes for the normal. Between
    // the frames only vertex 0 changes, in its z (192 to 256) and its first angle byte (0 to 64).
    s.frames = {{{64, 128, 192, 0, 0}, {0, 0, 0, 64, 0}, {-64, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
                {{64, 128, 256, 64, 0}, {0, 0, 0, 64, 0}, {-64, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}};
    Md3Builder::Surface& other = md3.surface("two");
    other.texcoords = {{{0, 0}}, {{0, 0}}, {{0, 0}}};
    other.triangles = {{{0, 1, 2}}};
    other.frames = {{{0, 0, 0, 0, 0}, {640, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
                    {{0, 0, 0, 0, 0}, {640, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}};
    scene::IAnimatedMeshMD3* mesh = loadMd3(loader, md3.bytes());
    ASSERT_NE(mesh, nullptr);

    scene::IMesh* frame = mesh->getMesh(0, 255, 0, -1);
    ASSERT_EQ(frame->getMeshBufferCount(), 2u);
    const scene::IMeshBuffer* b = frame->getMeshBuffer(0u);
    ASSERT_EQ(b->getVertexCount(), 4u);
    ASSERT_EQ(b->getIndexCount(), 6u);
    const u16* indices = static_cast<const u16*>(b->getIndices());
    EXPECT_EQ(std::vector<u16>(indices, indices + 6), (std::vector<u16>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(b->getPosition(0), core::vector3df(1, 3, 2)); // file y and z swap, 1/64 units
    EXPECT_EQ(b->getNormal(0), core::vector3df(0, 1, 0));  // angle bytes (0, 0)
    // A full turn is 255 steps, not 256, so byte 64 is slightly more than a quarter turn: about
    // 1.577 radians, with a cosine near -0.006. Expecting exactly (1, 0, 0) would fail the
    // tolerance.
    const f32 alpha = 2.0f * 64.0f * 3.1415927f / 255.0f;
    md3ExpectNear(b->getNormal(1), core::vector3df(std::sin(alpha), std::cos(alpha), 0));
    EXPECT_EQ(b->getTCoords(0, 0), core::vector2df(0.25f, 0.5f));
    EXPECT_EQ(static_cast<const video::S3DVertex*>(b->getVertices())[3].Color, video::SColor(255, 255, 255, 255));
    // Vertex 2 at file x -64 gives the least x of -1; vertex 0 gives the greatest corner.
    EXPECT_EQ(b->getBoundingBox().MinEdge, core::vector3df(-1, 0, 0));
    EXPECT_EQ(b->getBoundingBox().MaxEdge, core::vector3df(1, 3, 2));
    // The mesh's box takes in every buffer's.
    EXPECT_EQ(mesh->getBoundingBox().MaxEdge, core::vector3df(10, 3, 2));

    // Halfway to frame 1 (shift 1): positions and normals blend, normals
    // are not renormalised.
    mesh->setInterpolationShift(1, 0);
    // Time 2 less an offset of 1 leaves 1 of the 2 units in a key frame. It must also differ from
    // time 0 asked above, since a repeated time is answered from the cache whatever the shift.
    frame = mesh->getMesh(2, 255, 0, -1);
    b = frame->getMeshBuffer(0u);
    // File z goes from 192 / 64 = 3 to 256 / 64 = 4, so engine y is 3.5.
    EXPECT_EQ(b->getPosition(0), core::vector3df(1, 3.5f, 2));
    // The plain average of (0, 1, 0) and the normal of byte 64, only about 0.7 long.
    md3ExpectNear(b->getNormal(0), core::vector3df(std::sin(alpha) * 0.5f, (1 + std::cos(alpha)) * 0.5f, 0));
    mesh->drop();
}

TEST_F(Md3Loading, TagsKeepTheirWholeOrientation)
{
    Md3Builder md3 = md3KeyFrames(2);
    // Per frame: a plain tag, one rolled a quarter turn about its up axis,
    // one pointing down (half a turn about its forward axis), and one rolled
    // and scaled by 8 (a model scaled in its editor).
    std::vector<Md3Builder::Tag> frame0 = {{"tag_plain", {{1, 2, 3}}, {{1, 0, 0, 0, 1, 0, 0, 0, 1}}},
                                           {"tag_rolled", {{0, 0, 0}}, {{0, 1, 0, -1, 0, 0, 0, 0, 1}}},
                                           {"tag_down", {{0, 0, 0}}, {{1, 0, 0, 0, -1, 0, 0, 0, -1}}},
                                           {"tag_scaled", {{0, 0, 0}}, {{0, 8, 0, -8, 0, 0, 0, 0, 8}}}};
    std::vector<Md3Builder::Tag> frame1 = frame0;
    frame1[0].position = {{3, 4, 5}};
    // A quarter turn about the file's up axis in frame 1.
    frame1[0].axes = {{0, 1, 0, -1, 0, 0, 0, 0, 1}};
    // One list of tags per key frame, matching the two frames the model was built with.
    md3.tags = {frame0, frame1};
    scene::IAnimatedMeshMD3* mesh = loadMd3(loader, md3.bytes());
    ASSERT_NE(mesh, nullptr);

    // The original mesh holds the tags of all key frames in one list, 4 tags × 2 frames, while
    // getTagList gives just the 4 of one pose.
    ASSERT_EQ(mesh->getOriginalMesh()->TagList.size(), 8u);
    scene::SMD3QuaterionTagList* tags = mesh->getTagList(0, 255, 0, -1);
    ASSERT_NE(tags, nullptr);
    ASSERT_EQ(tags->size(), 4u);

    scene::SMD3QuaterionTag* plain = tags->get("tag_plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->position, core::vector3df(1, 3, 2));
    EXPECT_NEAR(plain->rotation.W, 1.0f, 1e-6f); // slerp at t = 0
    // The file's identity axes are exactly no rotation.
    EXPECT_EQ(mesh->getOriginalMesh()->TagList[0].rotation, core::quaternion(0, 0, 0, 1));

    // Engine axes are file (x, z, y): forward → X, up → Y, left → Z.
    const scene::SMD3QuaterionTag& rolled = (*tags)[1];
    // The file's axes are listed forward, left, up. Forward is (0, 1, 0) in the file, which
    // becomes (0, 0, 1) once y and z swap; up stays up, and left (-1, 0, 0) is unchanged by the
    // swap.
    md3ExpectNear(md3ImageOfAxis(rolled.rotation, 0), core::vector3df(0, 0, 1));
    md3ExpectNear(md3ImageOfAxis(rolled.rotation, 1), core::vector3df(0, 1, 0));
    md3ExpectNear(md3ImageOfAxis(rolled.rotation, 2), core::vector3df(-1, 0, 0));

    // Scaled axes give the rotation of the unit ones.
    const scene::SMD3QuaterionTag& scaled = (*tags)[3];
    // A scale of 8 left in the axes would distort the quaternion made from them, so the images are
    // compared with those of the same turn at unit scale.
    for (int axis = 0; axis < 3; ++axis)
        md3ExpectNear(md3ImageOfAxis(scaled.rotation, axis), md3ImageOfAxis(rolled.rotation, axis));

    const scene::SMD3QuaterionTag& down = (*tags)[2];
    // A half turn has a matrix trace of -1 and a W of 0, so a conversion that divides by W breaks
    // down here. The check comes first so that such a failure is reported as what it is.
    ASSERT_FALSE(std::isnan(down.rotation.W));
    md3ExpectNear(md3ImageOfAxis(down.rotation, 0), core::vector3df(1, 0, 0));
    md3ExpectNear(md3ImageOfAxis(down.rotation, 1), core::vector3df(0, -1, 0));
    md3ExpectNear(md3ImageOfAxis(down.rotation, 2), core::vector3df(0, 0, -1));

    // Halfway between the frames: positions blend linearly, rotations by
    // slerp (an eighth of a turn about engine Y).
    mesh->setInterpolationShift(1, 0);
    tags = mesh->getTagList(2, 255, 0, -1);
    plain = tags->get("tag_plain");
    ASSERT_NE(plain, nullptr);
    // The file position halfway from (1, 2, 3) to (3, 4, 5) is (2, 3, 4), and the swap of y and z
    // makes it (2, 4, 3).
    EXPECT_EQ(plain->position, core::vector3df(2, 4, 3));
    // Half of the quarter turn is 45 degrees, so forward lies midway between engine X and Z.
    const f32 c = std::cos(0.25f * 3.1415927f);
    const f32 s = std::sin(0.25f * 3.1415927f);
    md3ExpectNear(md3ImageOfAxis(plain->rotation, 0), core::vector3df(c, 0, s));
    md3ExpectNear(md3ImageOfAxis(plain->rotation, 1), core::vector3df(0, 1, 0));
    EXPECT_EQ(tags->get("tag_missing"), nullptr);
    mesh->drop();
}

TEST_F(Md3Loading, DamagedFilesAreRefusedWithTheirReason)
{
    Md3Builder md3 = md3KeyFrames(2);
    md3.tags = {{{"tag_a", {{0, 0, 0}}, {{1, 0, 0, 0, 1, 0, 0, 0, 1}}}},
                {{"tag_a", {{0, 0, 0}}, {{1, 0, 0, 0, 1, 0, 0, 0, 1}}}}};
    const std::vector<u8> good = md3.bytes();
    const size_t surface = md3.surfaceAt(0);
    // Each case overwrites one 32-bit field of an otherwise sound file, so the refusal comes from
    // that field alone. Offsets of surface fields are added to where surface 0 starts.
    const struct
    {
        size_t at;
        // Unsigned so that negative counts and offsets can be written as bit patterns: 0xFFFFFFFF
        // is -1 to a reader of signed numbers. The 65537 vertices are one more than 16-bit indices
        // can address.
        u32 value;
        const char* message;
        ELOG_LEVEL level;
    } cases[] = {
        {0, 0x33504449 + 1, "MD3 Loader: invalid header", ELL_INFORMATION},
        {Md3Builder::kFrameCountAt, 0, "MD3 Loader: no frames, or a negative count in the header", ELL_ERROR},
        {Md3Builder::kTagCountAt, 0x80000000, "MD3 Loader: no frames, or a negative count in the header", ELL_ERROR},
        {Md3Builder::kTagCountAt, 0x1000000, "MD3 Loader: tags run past the end of the file", ELL_ERROR},
        {Md3Builder::kTagOffsetAt, 0xFFFFFFF0, "MD3 Loader: tags run past the end of the file", ELL_ERROR},
        {Md3Builder::kSurfaceCountAt, 0x10000, "MD3 Loader: more surfaces than the file holds", ELL_ERROR},
        {Md3Builder::kSurfaceCountAt, 2, "MD3 Loader: surface header runs past the end of the file", ELL_ERROR},
        {Md3Builder::kFrameCountAt, 3, "MD3 Loader: frame vertices run past the end of the file", ELL_ERROR},
        {surface + Md3Builder::kSurfaceVertexCountAt, 65537, "MD3 Loader: too many vertices for one mesh buffer",
         ELL_ERROR},
        {surface + Md3Builder::kSurfaceVertexCountAt, 2, "MD3 Loader: triangle index out of range", ELL_ERROR},
        {surface + Md3Builder::kSurfaceTriangleCountAt, 0xFFFFFFFF, "MD3 Loader: negative count in a surface",
         ELL_ERROR},
        {surface + Md3Builder::kSurfaceTriangleCountAt, 1000, "MD3 Loader: triangles run past the end of the file",
         ELL_ERROR},
        {surface + Md3Builder::kSurfaceSkinCountAt, 1000, "MD3 Loader: skins run past the end of the file",
         ELL_ERROR},
        {surface + Md3Builder::kSurfaceTexcoordOffsetAt, 0x7FFFFFFF,
         "MD3 Loader: texture coordinates run past the end of the file", ELL_ERROR},
        {surface + Md3Builder::kSurfaceVertexOffsetAt, 0x80000000,
         "MD3 Loader: frame vertices run past the end of the file", ELL_ERROR},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message + std::string(" at ") + std::to_string(c.at));
        // A new copy for each case, so that damage does not add up.
        std::vector<u8> bytes = good;
        Md3Builder::patch32(bytes, c.at, c.value);
        // Several cases expect the same message, so one left over from an earlier case could pass
        // for this one's.
        log.clear();
        EXPECT_EQ(loadMd3(loader, bytes, "bad.md3"), nullptr);
        EXPECT_TRUE(log.contains(std::string(c.message) + ": bad.md3", c.level));
    }
    log.clear();
    // The magic number at the start is intact here; only the length is wrong.
    EXPECT_EQ(loadMd3(loader, std::vector<u8>(good.begin(), good.begin() + 50), "short.md3"), nullptr);
    EXPECT_TRUE(log.contains("MD3 Loader: file ends inside the header: short.md3", ELL_ERROR));
}

TEST_F(Md3Loading, HostileFiles)
{
    Md3Builder md3 = md3KeyFrames(3);
    // The three frames carry a quarter turn, no turn and a half turn, so the base file covers the
    // different orientations tested above.
    md3.tags = {{{"tag_a", {{1, 2, 3}}, {{0, 1, 0, -1, 0, 0, 0, 0, 1}}}},
                {{"tag_a", {{1, 2, 3}}, {{1, 0, 0, 0, 1, 0, 0, 0, 1}}}},
                {{"tag_a", {{1, 2, 3}}, {{1, 0, 0, 0, -1, 0, 0, 0, -1}}}}};
    Md3Builder::Surface& second = md3.surface("second");
    second.texcoords = {{{0, 0}}, {{0, 0}}, {{0, 0}}};
    second.triangles = {{{2, 1, 0}}};
    // The same three vertices for each of the 3 key frames; the count has to match the one given
    // to md3KeyFrames.
    second.frames.assign(3, {{0, 0, 0, 1, 2}, {64, 0, 0, 3, 4}, {0, 64, 0, 5, 6}});
    testsupport::HostileInputOptions options;
    options.lowestFailureLevel = ELL_INFORMATION; // a wrong magic is refused at level 0
    EXPECT_TRUE(testsupport::checkHostileInput(loader, md3.bytes(), "hostile.md3", options));
}

TEST_F(Md3Loading, ReachedThroughTheSceneManager)
{
    LoaderServices services;
    testsupport::TempDir dir;
    // The extension is in capitals on purpose: the loader's own check, at the end of this test,
    // refuses that spelling, yet the file must load through the scene manager.
    const std::string path = dir.write("Head.MD3", bytesOf(md3KeyFrames(2).bytes()));
    scene::IAnimatedMesh* mesh = services.SceneManager->getMesh(path.c_str());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMeshType(), scene::EAMT_MD3);
    EXPECT_FALSE(loader.isALoadableFileExtension("head.MD3"));
}

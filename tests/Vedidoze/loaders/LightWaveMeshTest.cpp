// LightWave objects of both forms from a big-endian chunk writer: strings
// padded by their file offset, variable-length indices, first-form polygons
// with detail polygons, second-form polygons, tags and vertex maps over
// several layers, the surface table, texture lookups, and lying files.
#include "LoaderTestSupport.h"

#include "scene/loaders/CLWOMeshFileLoader.h"
#include "support/CapturingLogger.h"
#include "support/ChunkWriter.h"
#include "support/HostileInput.h"
#include "support/TempDir.h"
#include "video/ITexture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

using namespace duz;
using namespace loadertest;
using testsupport::ByteWriter;
using testsupport::ChunkWriter;

namespace
{

using LwoBody = std::function<void(ChunkWriter&)>;

// Wraps whatever body writes in one FORM of the given type. The end() after the call is meant for
// the FORM itself, so body has to close every chunk it opens; one left open would take that end()
// in its place.
std::vector<u8> lwoFile(const char* form, const LwoBody& body)
{
    ChunkWriter c(ByteWriter::BigEndian);
    c.beginIff("FORM");
    c.w.text(form);
    body(c);
    c.end();
    return c.take();
}

// A string with its zero byte and the pad that keeps the next field even,
// given the writer's current (absolute) size.
void lwoString(ChunkWriter& c, const std::string& s)
{
    c.w.textz(s);
    // This looks at the writer's whole size, not at the string's length. After an even offset a
    // name with an odd number of letters goes without a pad; after an odd offset it would be the
    // names with an even number.
    if (c.w.size() & 1)
        c.w.u8(0);
}

// No count is written: how many points there are follows from the chunk's length, at 12 bytes a
// point. Polygons name them by their place in this list, from 0.
void lwoPoints(ChunkWriter& c, const std::vector<std::array<float, 3>>& points)
{
    c.beginIff("PNTS");
    for (const auto& p : points)
        c.w.f32(p[0]).f32(p[1]).f32(p[2]);
    c.end();
}

// The order of the names matters, because a tag's place in this list is the surface number that
// polygon tags refer to and the index of the mesh buffer the tests look it up by.
void lwoTags(ChunkWriter& c, const std::vector<std::string>& names)
{
    c.beginIff("TAGS");
    for (const std::string& n : names)
        lwoString(c, n);
    c.end();
}

// Second-form polygons with 2-byte point numbers.
void lwoFaces(ChunkWriter& c, const std::vector<std::vector<u16>>& polygons, const char* type = "FACE")
{
    c.beginIff("POLS");
    c.w.text(type);
    for (const auto& p : polygons)
    {
        // Each polygon is its point count followed by that many numbers. Numbers must stay below
        // 0xFF00 here, since a first byte of 0xFF announces the 4-byte form, which this helper
        // does not write.
        c.w.u16(static_cast<u16>(p.size()));
        for (u16 n : p)
            c.w.u16(n);
    }
    c.end();
}

// Each pair is a polygon number and then a tag number, so {1, 0} puts the second polygon on the
// first tag. The polygons are those of the POLS chunk written just before.
void lwoPolygonTags(ChunkWriter& c, const std::vector<std::pair<u16, u16>>& tags)
{
    c.beginIff("PTAG");
    c.w.text("SURF");
    for (const auto& t : tags)
        c.w.u16(t.first).u16(t.second);
    c.end();
}

// A unit square in the z = 0 plane. As a fan from point 0 it gives the triangles 0, 1, 2 and 0, 2,
// 3, with normals along +z.
const std::vector<std::array<float, 3>> kLwoQuad = {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}};

class LightWaveLoading : public ::testing::Test
{
protected:
    // The caller owns the mesh it gets and must drop() it. The name matters as well as the bytes,
    // because its folder is one of the places where textures are looked for.
    scene::IAnimatedMesh* load(const std::vector<u8>& bytes, const char* name = "models/chair.lwo")
    {
        return loadBytes(loader, bytesOf(bytes), name);
    }
    static scene::CMeshBuffer<video::S3DVertex>* buffer(scene::IAnimatedMesh* mesh, u32 i)
    {
        // The cast is unchecked: it holds as long as the loader builds its buffers with S3DVertex,
        // and i must be below the buffer count. Tests therefore assert the count before they call
        // this.
        return static_cast<scene::CMeshBuffer<video::S3DVertex>*>(mesh->getMesh(0)->getMeshBuffer(i));
    }
    static std::vector<u16> indicesOf(const scene::IMeshBuffer* b)
    {
        // Copies the indices out as 16-bit numbers, so that a test can compare the whole list at
        // once. A buffer with wider indices would be misread here.
        const u16* p = static_cast<const u16*>(b->getIndices());
        return std::vector<u16>(p, p + b->getIndexCount());
    }

    // Must stay above loader, whose initializer reads SceneManager and FileSystem from it. Members
    // are built in this order and destroyed in reverse, so the services also outlive the loader.
    LoaderServices services;
    testsupport::CapturingLogger log;
    scene::CLWOMeshFileLoader loader{services.SceneManager, services.FileSystem};
};

} // namespace

TEST_F(LightWaveLoading, SecondFormPolygonsTagsAndVertexMaps)
{
    // Two polygons on swapped tags, one texture map and one surface. Buffers follow the order of
    // the tags, not of the polygons, so the quad, written first, is looked for in buffer 1.
    const std::vector<u8> bytes = lwoFile("LWO2", [](ChunkWriter& c) {
        lwoTags(c, {"abc", "abcd", "unused"}); // 4 and 6 bytes: the padding by offset
        c.beginIff("LAYR").w.u16(0).u16(0).f32(0).f32(0).f32(0);
        lwoString(c, "layer");
        c.end();
        lwoPoints(c, kLwoQuad);
        // A two-dimensional texture map named "uv" with a single entry: point 2 gets (0.5, 0.25).
        // The other points have none, which is why vertex 0 is expected to stay at (0, 0).
        c.beginIff("VMAP").w.text("TXUV").u16(2);
        lwoString(c, "uv");
        c.w.u16(2).f32(0.5f).f32(0.25f);
        c.end();
        // Polygon 1 names its third point with a 4-byte index.
        c.beginIff("POLS").w.text("FACE");
        c.w.u16(4).u16(0).u16(1).u16(2).u16(3);
        // The count is 3 although four words follow it, as it counts points and not words. 0xFF00
        // and 2 join into 0xFF000002, whose low 24 bits name point 2, so the triangle is 0, 2, 3.
        c.w.u16(3).u16(0).u16(0xFF00).u16(2).u16(3);
        c.end();
        lwoPolygonTags(c, {{0, 1}, {1, 0}});
        c.beginIff("SURF");
        lwoString(c, "abcd");
        // A second-form surface has a second string after its name, and the sub-chunks start
        // behind it. First-form surfaces in these tests go straight from the name to the
        // sub-chunks.
        lwoString(c, "");
        c.beginIff16("COLR").w.f32(1).f32(0.5f).f32(0).u16(0);
        c.end();
        c.beginIff16("BLOK");
        c.w.text("IMAP").u16(0);
        lwoString(c, "\x80");
        c.end();
        // This stands beside the block, not inside it, since the block was closed just above. Its
        // string has to match the name of the texture map; the coordinates checked on vertex 2
        // depend on that match.
        c.beginIff16("VMAP");
        lwoString(c, "uv");
        c.end();
        c.end();
    });
    scene::IAnimatedMesh* mesh = load(bytes);
    ASSERT_NE(mesh, nullptr);
    // The loader reports its meshes under the 3DS type, so code that asks for the type cannot tell
    // the two formats apart.
    EXPECT_EQ(mesh->getMeshType(), scene::EAMT_3DS);
    ASSERT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 3u) << "an unused surface keeps its empty buffer";
    auto* tri = buffer(mesh, 0); // "abc"
    auto* quad = buffer(mesh, 1); // "abcd"
    ASSERT_EQ(quad->Vertices.size(), 4u);
    EXPECT_EQ(indicesOf(quad), (std::vector<u16>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(quad->Vertices[2].TCoords, core::vector2df(0.5f, 0.25f)) << "bound through the surface's VMAP";
    EXPECT_EQ(quad->Vertices[0].TCoords, core::vector2df(0, 0));
    EXPECT_EQ(quad->Vertices[1].Normal, core::vector3df(0, 0, 1)) << "out of the side the quad turns clockwise on";
    // The green part 0.5 gives 127.5 on the 255 scale and is cut to 127, not rounded up. The
    // surface colour reaches the vertices as well as the material.
    EXPECT_EQ(quad->Vertices[0].Color.color, video::SColor(255, 255, 127, 0).color);
    EXPECT_EQ(quad->getMaterial().getAmbientColor().color, video::SColor(255, 255, 127, 0).color);
    ASSERT_EQ(tri->Vertices.size(), 3u);
    EXPECT_EQ(tri->Vertices[1].Pos, core::vector3df(1, 1, 0)) << "the 4-byte index 0xFF000002 is point 2";
    EXPECT_EQ(buffer(mesh, 2)->Vertices.size(), 0u);
    mesh->drop();
}

TEST_F(LightWaveLoading, ASurfaceDressesTheFirstTagOfItsNameInUse)
{
    // Tags 0 and 2 share a name; the surface chunk goes to the first of
    // them that a polygon uses.
    const struct
    {
        // In the first case both twins are tagged, and tag 0 wins although polygon 0 names tag 2:
        // the order of the tags decides, not that of the polygons. The second case leaves polygon
        // 2 without a tag, which must not count as a use of tag 0, so the surface goes to tag 2.
        std::vector<std::pair<u16, u16>> polygonTags;
        u32 dressed, plain;
    } cases[] = {{{{0, 2}, {1, 1}, {2, 0}}, 0, 2}, {{{0, 2}, {1, 1}}, 2, 0}};
    const u32 orange = video::SColor(255, 255, 127, 0).color;
    for (const auto& c : cases)
    {
        const std::vector<u8> bytes = lwoFile("LWO2", [&](ChunkWriter& w) {
            lwoTags(w, {"twin", "other", "twin"});
            lwoPoints(w, kLwoQuad);
            lwoFaces(w, {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}});
            lwoPolygonTags(w, c.polygonTags);
            w.beginIff("SURF");
            lwoString(w, "twin");
            lwoString(w, "");
            w.beginIff16("COLR").w.f32(1).f32(0.5f).f32(0).u16(0);
            w.end();
            w.end();
        });
        scene::IAnimatedMesh* mesh = load(bytes);
        ASSERT_NE(mesh, nullptr) << c.dressed;
        ASSERT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 3u);
        EXPECT_EQ(buffer(mesh, c.dressed)->getMaterial().getAmbientColor().color, orange) << c.dressed;
        // The other twin must keep a different colour, which shows that the surface is given to
        // one tag and not to both tags of that name.
        EXPECT_NE(buffer(mesh, c.plain)->getMaterial().getAmbientColor().color, orange) << c.dressed;
        mesh->drop();
    }
}

TEST_F(LightWaveLoading, SeveralLayersKeepTheirPolygons)
{
    const std::vector<u8> bytes = lwoFile("LWO2", [](ChunkWriter& c) {
        lwoTags(c, {"a", "b"});
        lwoPoints(c, kLwoQuad);
        lwoFaces(c, {{0, 1, 2}, {0, 2, 3}});
        // Polygon 0 gets no tag and is expected in buffer 0, the first surface. Polygon 1 goes to
        // "b".
        lwoPolygonTags(c, {{1, 1}});
        // The second layer's points and polygons count from their own start.
        lwoPoints(c, {{{5, 0, 0}}, {{6, 0, 0}}, {{5, 1, 0}}});
        lwoFaces(c, {{0, 1, 2}});
        lwoPolygonTags(c, {{0, 1}});
        // A polygon chunk of another type adds no geometry, and the tags after it belong to it.
        // Were it read as faces, buffer 0 would hold 7 vertices instead of 3; were its tag applied
        // to the FACE chunk before, the second layer's triangle would move from buffer 1 to buffer
        // 0.
        lwoFaces(c, {{0, 1, 2, 0}}, "PTCH");
        lwoPolygonTags(c, {{0, 0}});
    });
    scene::IAnimatedMesh* mesh = load(bytes);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 2u);
    EXPECT_EQ(buffer(mesh, 0)->Vertices.size(), 3u);
    ASSERT_EQ(buffer(mesh, 1)->Vertices.size(), 6u);
    // Buffer 1 holds polygon 1 of the first layer as vertices 0 to 2, then the second layer's
    // triangle from 3 on. Vertex 3 is therefore that layer's own point 0, not the quad's corner at
    // the origin.
    EXPECT_EQ(buffer(mesh, 1)->Vertices[3].Pos, core::vector3df(5, 0, 0));
    mesh->drop();
}

TEST_F(LightWaveLoading, FirstFormPolygonsAndDetailPolygons)
{
    const std::vector<u8> bytes = lwoFile("LWOB", [](ChunkWriter& c) {
        c.beginIff("SRFS");
        lwoString(c, "one");
        lwoString(c, "two");
        c.end();
        lwoPoints(c, kLwoQuad);
        c.beginIff("POLS");
        // In the first form the surface number closes the polygon and counts from 1. A negative
        // one means the same surface with its sign removed, followed by a count of detail
        // polygons, so -1 is "one" and the extra word is that count. A reader that missed the word
        // would take it for the next polygon's point count.
        c.w.u16(4).u16(0).u16(1).u16(2).u16(3).s16(-1).u16(1); // one detail polygon follows
        c.w.u16(3).u16(0).u16(1).u16(2).s16(2);
        c.w.u16(2).u16(0).u16(1).s16(2); // two points: vertices, no triangle
        c.end();
        c.beginIff("SURF");
        lwoString(c, "two");
        c.beginIff16("COLR").w.u8(10).u8(20).u8(30).u8(0);
        c.end();
        // The first form stores glossiness as a whole number: 64 has to come out as a shininess of
        // 4, where the second form would store the float 4.0 directly.
        c.beginIff16("GLOS").w.u16(64);
        c.end();
        // 257 sets bits 0 and 8. The check below that back-face culling is off rests on this
        // sub-chunk.
        c.beginIff16("FLAG").w.u16(257);
        c.end();
        c.end();
    });
    scene::IAnimatedMesh* mesh = load(bytes);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 2u);
    EXPECT_EQ(indicesOf(buffer(mesh, 0)), (std::vector<u16>{0, 1, 2, 0, 2, 3}));
    auto* two = buffer(mesh, 1);
    // Three vertices from the detail triangle and two from the two-point polygon. The latter adds
    // no indices, so the index count stays at 3.
    EXPECT_EQ(two->Vertices.size(), 5u);
    EXPECT_EQ(two->Indices.size(), 3u);
    const video::SMaterial& m = two->getMaterial();
    EXPECT_EQ(m.getDiffuseColor().color, video::SColor(255, 10, 20, 30).color) << "first-form colours are opaque";
    EXPECT_FLOAT_EQ(m.getShininess(), 4.0f);
    EXPECT_FALSE(m.getFlag(video::EMF_BACK_FACE_CULLING));
    mesh->drop();
}

// Writers of the first form store some surface sub-chunks shorter than
// their fields ("ALPH" in 4 bytes): the file loads, and the sub-chunks after
// the short one are still read.
TEST_F(LightWaveLoading, ShortSurfaceSubChunksAreReadAsFarAsTheyGo)
{
    // Puts the short sub-chunk between two whole ones. The shininess set by GLOS can be right only
    // if the reader found the start of the next sub-chunk after running out of data in the short
    // one.
    const auto surface = [](ChunkWriter& c, const LwoBody& shortOne) {
        c.beginIff16("COLR").w.u8(200).u8(100).u8(50).u8(0);
        c.end();
        shortOne(c);
        c.beginIff16("GLOS").w.u16(64);
        c.end();
    };
    struct Case
    {
        const char* what;
        std::vector<u8> bytes;
        u32 triangles;
    };
    const Case cases[] = {
        {"first form, ALPH in 4 bytes",
         lwoFile("LWOB",
                 [&](ChunkWriter& c) {
                     c.beginIff("SRFS");
                     lwoString(c, "Body");
                     c.end();
                     lwoPoints(c, kLwoQuad);
                     c.beginIff("POLS");
                     c.w.u16(4).u16(0).u16(1).u16(2).u16(3).s16(1);
                     // A second polygon on the same surface, so the expected count is 3 triangles:
                     // two from the quad and one from here.
                     c.w.u16(3).u16(0).u16(2).u16(3).s16(1);
                     c.end();
                     c.beginIff("SURF");
                     lwoString(c, "Body");
                     surface(c, [](ChunkWriter& s) {
                         s.beginIff16("ALPH").w.u16(1).u16(0);
                         s.end();
                     });
                     c.end();
                 }),
         3},
        {"second form, a block too short for its header",
         lwoFile("LWO2",
                 [&](ChunkWriter& c) {
                     lwoTags(c, {"Body"});
                     lwoPoints(c, kLwoQuad);
                     lwoFaces(c, {{0, 1, 2, 3}});
                     lwoPolygonTags(c, {{0, 0}});
                     c.beginIff("SURF");
                     lwoString(c, "Body");
                     lwoString(c, "");
                     // Here the whole sub-chunk comes before the short one, so the shininess check
                     // shows that a block cut off in its header does not undo what was already
                     // read.
                     c.beginIff16("GLOS").w.f32(4.0f).u16(0);
                     c.end();
                     // The block ends right after its four-letter type, before the length that the
                     // full block in the first test has next.
                     c.beginIff16("BLOK").w.text("IMAP");
                     c.end();
                     c.end();
                 }),
         2},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.what);
        // Without this the warning from the first case would still be in the log and would satisfy
        // the check for the second.
        log.clear();
        scene::IAnimatedMesh* mesh = load(t.bytes);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 1u);
        EXPECT_EQ(buffer(mesh, 0)->getIndexCount() / 3, t.triangles);
        EXPECT_FLOAT_EQ(buffer(mesh, 0)->getMaterial().getShininess(), 4.0f);
        EXPECT_TRUE(log.contains("shorter than its fields"));
        mesh->drop();
    }
}

TEST_F(LightWaveLoading, SurfaceSubChunks)
{
    // sub writes the sub-chunks to try and check looks at the resulting material. sub must close
    // what it opens, because the loop below closes the surface right after it.
    struct Case
    {
        const char* what;
        std::function<void(ChunkWriter&)> sub;
        std::function<void(const video::SMaterial&)> check;
    };
    const Case cases[] = {
        {"second-form glossiness", [](ChunkWriter& c) { c.beginIff16("GLOS").w.f32(0.4f).u16(0); c.end(); },
         [](const video::SMaterial& m) { EXPECT_FLOAT_EQ(m.getShininess(), 0.4f); }},
        {"side 1", [](ChunkWriter& c) { c.beginIff16("SIDE").w.u16(1); c.end(); },
         [](const video::SMaterial& m) { EXPECT_TRUE(m.getFlag(video::EMF_BACK_FACE_CULLING)); }},
        {"side 2 leaves culling", [](ChunkWriter& c) { c.beginIff16("SIDE").w.u16(2); c.end(); },
         [](const video::SMaterial& m) { EXPECT_EQ(m.getFlag(video::EMF_BACK_FACE_CULLING), video::SMaterial().getFlag(video::EMF_BACK_FACE_CULLING)); }},
        {"side 3", [](ChunkWriter& c) { c.beginIff16("SIDE").w.u16(3); c.end(); },
         [](const video::SMaterial& m) { EXPECT_FALSE(m.getFlag(video::EMF_BACK_FACE_CULLING)); }},
        {"line with flags only, then more",
         [](ChunkWriter& c) {
             // Two bytes of flags and no line size: wireframe goes on while the thickness keeps
             // its default. The glossiness after it shows that the reader did not take the missing
             // size from the next sub-chunk.
             c.beginIff16("LINE").w.u16(1);
             c.end();
             c.beginIff16("GLOS").w.f32(2.0f).u16(0);
             c.end();
         },
         [](const video::SMaterial& m) {
             EXPECT_TRUE(m.getFlag(video::EMF_WIREFRAME));
             EXPECT_FLOAT_EQ(m.getThickness(), video::SMaterial().getThickness());
             EXPECT_FLOAT_EQ(m.getShininess(), 2.0f);
         }},
        {"bump strength in the bump channel",
         [](ChunkWriter& c) {
             // CHAN chooses the channel that later sub-chunks act on. TAMP names no channel
             // itself, so its 0.75 reaches parameter 0 only while the bump channel is still the
             // current one.
             c.beginIff16("CHAN").w.text("BUMP");
             c.end();
             c.beginIff16("CHAN").w.text("XXXX"); // unknown: the bump channel stays
             c.end();
             c.beginIff16("TAMP").w.f32(0.75f).u16(0);
             c.end();
         },
         [](const video::SMaterial& m) { EXPECT_FLOAT_EQ(m.getParam(0), 0.75f); }},
    };
    for (const Case& t : cases)
    {
        const std::vector<u8> bytes = lwoFile("LWO2", [&](ChunkWriter& c) {
            lwoTags(c, {"s"});
            lwoPoints(c, kLwoQuad);
            lwoFaces(c, {{0, 1, 2}});
            lwoPolygonTags(c, {{0, 0}});
            c.beginIff("SURF");
            lwoString(c, "s");
            lwoString(c, "");
            t.sub(c);
            c.end();
        });
        scene::IAnimatedMesh* mesh = load(bytes);
        ASSERT_NE(mesh, nullptr) << t.what;
        SCOPED_TRACE(t.what);
        t.check(buffer(mesh, 0)->getMaterial());
        mesh->drop();
    }
}

TEST_F(LightWaveLoading, TextureChannelsAndLookups)
{
    testsupport::TempDir dir;
    dir.makeDir("models");
    for (const char* name : {"models/refl.png", "models/trans.png", "models/bump.png", "models/color.png"})
        dir.write(name, "x");
    // Texture names come back from the driver in lower case, while the temporary folder's path may
    // hold capitals, so expected names are lowered before they are compared.
    auto lower = [](std::string s) {
        for (char& ch : s)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    const std::string models = dir.path() + "/models/";
    // The files hold just an "x" and are no real pictures. The test driver has to be told which
    // names it may load, and these are full paths, so a bare "color.png" does not succeed.
    for (const char* name : {"refl.png", "trans.png", "bump.png", "color.png"})
        services.Driver->addLoadableName(models + name);

    const std::vector<u8> bytes = lwoFile("LWO2", [](ChunkWriter& c) {
        lwoTags(c, {"s"});
        c.beginIff("CLIP").w.u32(1);
        c.beginIff16("STIL");
        lwoString(c, "tex\\color.png");
        c.end();
        c.end();
        for (const char* file : {"refl.png", "trans.png", "bump.png"})
        {
            // These three clips carry the same number, 2, yet the surface refers to 1, 2, 3 and 4.
            // An image reference is thus resolved by the clip's place in the file: 3 is the third
            // clip, trans.png.
            c.beginIff("CLIP").w.u32(2);
            c.beginIff16("STIL");
            lwoString(c, file);
            c.end();
            c.end();
        }
        lwoPoints(c, kLwoQuad);
        lwoFaces(c, {{0, 1, 2}});
        lwoPolygonTags(c, {{0, 0}});
        c.beginIff("SURF");
        lwoString(c, "s");
        lwoString(c, "");
        const char* channels[4] = {"COLR", "REFL", "TRAN", "BUMP"};
        for (u16 i = 0; i < 4; ++i)
        {
            c.beginIff16("CHAN").w.text(channels[i]);
            c.end();
            c.beginIff16("IMAG").w.u16(static_cast<u16>(i + 1));
            c.end();
        }
        c.end();
    });
    const std::string model = dir.path() + "/models/chair.lwo";
    scene::IAnimatedMesh* mesh = load(bytes, model.c_str());
    ASSERT_NE(mesh, nullptr);
    const video::SMaterial& m = buffer(mesh, 0)->getMaterial();
    // Four channels share two texture layers and one material type. What remains is the
    // transparency picture in layer 0, the bump picture in layer 1 and the type set for the bump
    // channel.
    EXPECT_EQ(m.getMaterialType(), static_cast<u32>(video::EMT_NORMAL_MAP_SOLID)) << "reflection, transparency, then bump";
    ASSERT_NE(m.getTexture(0), nullptr);
    EXPECT_EQ(std::string(m.getTexture(0)->getName().c_str()), lower(models + "trans.png"));
    ASSERT_NE(m.getTexture(1), nullptr);
    EXPECT_EQ(std::string(m.getTexture(1)->getName().c_str()), lower(models + "bump.png"));
    // tex\color.png: as given, then color.png, then beside the model.
    const auto& asked = services.Driver->requestedNames();
    // Requests are recorded as they were asked, so this name is compared without lowering it.
    EXPECT_NE(std::find(asked.begin(), asked.end(), models + "color.png"), asked.end());
    mesh->drop();

    // A model without a folder: the third step is not tried.
    log.clear();
    const std::vector<u8> bare = lwoFile("LWO2", [](ChunkWriter& c) {
        lwoTags(c, {"s"});
        c.beginIff("CLIP").w.u32(1);
        c.beginIff16("STIL");
        lwoString(c, "tex\\gone.png");
        c.end();
        c.end();
        lwoPoints(c, kLwoQuad);
        lwoFaces(c, {{0, 1, 2}});
        lwoPolygonTags(c, {{0, 0}});
        c.beginIff("SURF");
        lwoString(c, "s");
        lwoString(c, "");
        c.beginIff16("IMAG").w.u16(1);
        c.end();
        c.end();
    });
    mesh = load(bare, "chair.lwo");
    ASSERT_NE(mesh, nullptr);
    // A texture that cannot be found is a warning and not an error: the mesh is still returned.
    EXPECT_TRUE(log.contains("Could not load texture", ELL_WARNING));
    mesh->drop();
}

TEST_F(LightWaveLoading, LyingFilesAreRefused)
{
    struct Case
    {
        const char* what;
        std::vector<u8> bytes;
        const char* message;
    };
    // Each entry breaks one rule and gives a piece of the message expected for it, so a file
    // refused for some other reason still fails the test. Point 7 is outside four points, tag 4
    // outside one surface and polygon 1 outside a chunk that holds only polygon 0.
    const Case cases[] = {
        {"point past the points",
         lwoFile("LWO2", [](ChunkWriter& c) { lwoTags(c, {"s"}); lwoPoints(c, kLwoQuad); lwoFaces(c, {{0, 1, 7}}); }),
         "names a point"},
        {"tag past the surfaces",
         lwoFile("LWO2", [](ChunkWriter& c) {
             lwoTags(c, {"s"});
             lwoPoints(c, kLwoQuad);
             lwoFaces(c, {{0, 1, 2}});
             lwoPolygonTags(c, {{0, 4}});
         }),
         "names a surface"},
        {"polygon past the chunk's",
         lwoFile("LWO2", [](ChunkWriter& c) {
             lwoTags(c, {"s"});
             lwoPoints(c, kLwoQuad);
             lwoFaces(c, {{0, 1, 2}});
             lwoPolygonTags(c, {{1, 0}});
         }),
         "names a polygon"},
        {"first-form surface 0",
         lwoFile("LWOB", [](ChunkWriter& c) {
             c.beginIff("SRFS");
             lwoString(c, "s");
             c.end();
             lwoPoints(c, kLwoQuad);
             // First-form surface numbers start at 1, so 0 names none even though the file has a
             // surface.
             c.beginIff("POLS").w.u16(3).u16(0).u16(1).u16(2).s16(0);
             c.end();
         }),
         "names a surface"},
        {"clip past the clips",
         lwoFile("LWO2", [](ChunkWriter& c) {
             lwoTags(c, {"s"});
             lwoPoints(c, kLwoQuad);
             lwoFaces(c, {{0, 1, 2}});
             lwoPolygonTags(c, {{0, 0}});
             c.beginIff("SURF");
             lwoString(c, "s");
             lwoString(c, "");
             // The file has no clip, so even the first number is out of range. This is refused,
             // unlike a clip whose picture is missing.
             c.beginIff16("IMAG").w.u16(1);
             c.end();
             c.end();
         }),
         "names a clip"},
        {"not a LightWave form", lwoFile("ILBM", [](ChunkWriter&) {}), "Not a LightWave object"},
        {"polygons without surfaces",
         lwoFile("LWO2", [](ChunkWriter& c) { lwoPoints(c, kLwoQuad); lwoFaces(c, {{0, 1, 2}}); }),
         "has no surface"},
    };
    for (const Case& c : cases)
    {
        log.clear();
        EXPECT_EQ(load(c.bytes), nullptr) << c.what;
        EXPECT_TRUE(log.contains(c.message, ELL_ERROR)) << c.what;
    }

    // A header alone: an empty mesh.
    scene::IAnimatedMesh* empty = load(lwoFile("LWO2", [](ChunkWriter&) {}));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getMesh(0)->getMeshBufferCount(), 0u);
    empty->drop();

    // A valid file to start from, with tags, a clip, points, a texture map, a polygon, its tag and
    // a surface that uses the clip and the map, so that the hostile-input check reaches the reader
    // of each of these chunks.
    const std::vector<u8> good = lwoFile("LWO2", [](ChunkWriter& c) {
        lwoTags(c, {"a", "b"});
        c.beginIff("CLIP").w.u32(1);
        c.beginIff16("STIL");
        lwoString(c, "x.png");
        c.end();
        c.end();
        lwoPoints(c, kLwoQuad);
        c.beginIff("VMAP").w.text("TXUV").u16(2);
        lwoString(c, "uv");
        c.w.u16(1).f32(0.5f).f32(0.5f);
        c.end();
        lwoFaces(c, {{0, 1, 2, 3}});
        lwoPolygonTags(c, {{0, 1}});
        c.beginIff("SURF");
        lwoString(c, "b");
        lwoString(c, "");
        c.beginIff16("COLR").w.f32(1).f32(1).f32(1).u16(0);
        c.end();
        c.beginIff16("IMAG").w.u16(1);
        c.end();
        c.beginIff16("VMAP");
        lwoString(c, "uv");
        c.end();
        c.end();
    });
    EXPECT_TRUE(testsupport::checkHostileInput(loader, good, "models/chair.lwo"));
}

// 3D Studio files from a chunk writer: the chunk walk (flattening, unknown
// chunks, the version message), materials and their colour, percentage and
// map chunks, the geometry conversion, buffers per material and their
// split, and files whose chunks lie about their lengths.
#include "LoaderTestSupport.h"

#include "scene/loaders/C3DSMeshFileLoader.h"
#include "support/CapturingLogger.h"
#include "support/ChunkWriter.h"
#include "support/HostileInput.h"
#include "support/TempDir.h"
#include "video/ITexture.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <functional>

using namespace duz;
using namespace loadertest;
using testsupport::ByteWriter;
using testsupport::ChunkWriter;

namespace
{

using Body3ds = std::function<void(ChunkWriter&)>;

// Wraps the body in the main chunk. A chunk starts with a 2-byte id and a 4-byte length that
// counts these 6 bytes too, so the first inner chunk starts at byte 6 and has its length at byte
// 8. The body must close the chunks it opens, or the end below would close one of them instead.
std::vector<u8> file3ds(const Body3ds& body)
{
    ChunkWriter c(ByteWriter::LittleEndian);
    c.begin3ds(0x4D4D);
    body(c);
    c.end();
    return c.take();
}

struct Group3ds
{
    std::string material;
    // Positions in the face list of the object that holds the group, not vertex numbers.
    std::vector<u16> faces;
};

// The defaults make a complete object of one triangle, so a test sets only what it is about.
// Coordinates are in the file's axes, where z is up: (0, 0, 1) is loaded as (0, 1, 0).
struct Object3ds
{
    std::string name = "box";
    std::vector<std::array<float, 3>> vertices = {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 0, 1}}};
    std::vector<std::array<u16, 3>> faces = {{{0, 1, 2}}};
    std::vector<std::array<float, 2>> uvs;
    std::vector<Group3ds> groups;
};

// Writes the object as nested chunks: the name, then a mesh chunk holding vertices, texture
// coordinates and faces. Counts are stored in 16 bits, so no list may have more than 65535
// entries.
void object3ds(ChunkWriter& c, const Object3ds& o)
{
    c.begin3ds(0x4000);
    c.w.textz(o.name);
    c.begin3ds(0x4100);
    c.begin3ds(0x4110).w.u16(static_cast<u16>(o.vertices.size()));
    for (const auto& v : o.vertices)
        c.w.f32(v[0]).f32(v[1]).f32(v[2]);
    c.end();
    if (!o.uvs.empty())
    {
        c.begin3ds(0x4140).w.u16(static_cast<u16>(o.uvs.size()));
        for (const auto& t : o.uvs)
            c.w.f32(t[0]).f32(t[1]);
        c.end();
    }
    // Without faces the whole face chunk is left out, and with it any groups, since they are
    // nested inside it.
    if (!o.faces.empty())
    {
        c.begin3ds(0x4120).w.u16(static_cast<u16>(o.faces.size()));
        // Three vertex numbers and a word of flags per face. The loader must step over the fourth
        // word, or the later faces would be read out of place.
        for (const auto& f : o.faces)
            c.w.u16(f[0]).u16(f[1]).u16(f[2]).u16(7);
        // The groups come after the face list but before the face chunk is closed, so the loader
        // meets them when the object's faces are already known.
        for (const Group3ds& g : o.groups)
        {
            c.begin3ds(0x4130).w.textz(g.material).u16(static_cast<u16>(g.faces.size()));
            for (u16 f : g.faces)
                c.w.u16(f);
            c.end();
        }
        c.end();
    }
    c.end();
    c.end();
}

struct Material3ds
{
    std::string name;
    std::array<u8, 3> diffuse{{200, 100, 50}};
    // Zero and above write a transparency chunk, so 0 is not the same as leaving it out.
    int transparencyPercent = -1; // none
    std::string textureMap;
};

// Writes a material with its name first. Colour and percentage are not stored in the property's
// own chunk but in a chunk nested in it, which is why two chunks are closed after each.
void material3ds(ChunkWriter& c, const Material3ds& m)
{
    c.begin3ds(0xAFFF);
    c.begin3ds(0xA000).w.textz(m.name);
    c.end();
    c.begin3ds(0xA020).begin3ds(0x0011).w.u8(m.diffuse[0]).u8(m.diffuse[1]).u8(m.diffuse[2]);
    c.end().end();
    if (m.transparencyPercent >= 0)
    {
        c.begin3ds(0xA050).begin3ds(0x0030).w.s16(static_cast<std::int16_t>(m.transparencyPercent));
        c.end().end();
    }
    if (!m.textureMap.empty())
    {
        // The map chunk holds a percentage before the chunk with the file name, so the loader must
        // get past the first to reach the second.
        c.begin3ds(0xA200);
        c.begin3ds(0x0030).w.s16(100);
        c.end();
        c.end();
        c.begin3ds(0xA300).w.textz(m.textureMap);
        c.end();
    }
    c.end();
}

// Loads files built in memory. One loader serves every load of a test, so nothing may carry over
// from one file to the next, even after a refusal.
class ThreeDsLoading : public ::testing::Test
{
protected:
    scene::IAnimatedMesh* load(const std::vector<u8>& bytes, const char* name = "models/thing.3ds")
    {
        return loadBytes(loader, bytesOf(bytes), name);
    }
    // Valid as long as the mesh is. The cast relies on the loader using S3DVertex, and i must be
    // below the buffer count, so tests that expect several buffers assert the count first.
    static scene::CMeshBuffer<video::S3DVertex>* buffer(scene::IAnimatedMesh* mesh, u32 i)
    {
        return static_cast<scene::CMeshBuffer<video::S3DVertex>*>(mesh->getMesh(0)->getMeshBuffer(i));
    }

    LoaderServices services;
    testsupport::CapturingLogger log;
    // Declared after the services because it is built from them, and so destroyed before them.
    scene::C3DSMeshFileLoader loader{services.SceneManager, services.FileSystem};
};

} // namespace

TEST_F(ThreeDsLoading, ChunkWalkAndGeometryConversion)
{
    Object3ds o;
    o.vertices = {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 0, 1}}, {{1, 2, 3}}};
    // The second face names vertex 9 of an object that has only four, so it tests the rule for
    // numbers out of range, and the first face the normal case.
    o.faces = {{{0, 1, 2}}, {{3, 9, 3}}};
    o.uvs = {{{0.25f, 0.75f}}, {{1, 0}}, {{0, 1}}, {{0, 0}}};
    const std::vector<u8> bytes = file3ds([&](ChunkWriter& c) {
        // A version other than 3 is logged as an error, yet the file must still load.
        c.begin3ds(0x0002).w.u32(2);
        c.end();
        c.begin3ds(0x1234).w.u32(99); // unknown: skipped
        c.end();
        c.begin3ds(0x3D3D);
        object3ds(c, o);
        c.end();
        // The keyframe chunks must be passed over without harm to the mesh that was read before
        // them.
        c.begin3ds(0xB000);
        c.begin3ds(0xB00A).w.u16(5).textz("key").u32(100);
        c.end();
        c.begin3ds(0xB008).w.u32(0).u32(100);
        c.end();
        c.end();
    });
    scene::IAnimatedMesh* mesh = load(bytes);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(log.contains("3ds file version is other than 3.", ELL_ERROR));
    EXPECT_TRUE(log.contains("Load keyframe segment."));
    EXPECT_EQ(mesh->getMeshType(), scene::EAMT_3DS);
    ASSERT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 1u);
    auto* b = buffer(mesh, 0);
    // The file has neither materials nor groups, so its faces land in a single buffer with the
    // default material.
    EXPECT_EQ(b->getMaterial().getDiffuseColor().color, video::SMaterial().getDiffuseColor().color);
    ASSERT_EQ(b->Vertices.size(), 6u);
    // The vertices are stored in the order of the file and only the indices are turned round:
    // vertex 2 is the file's (0, 0, 1) with y and z swapped. The V of 0.75 becomes 1 - 0.75 =
    // 0.25.
    EXPECT_EQ(b->Vertices[2].Pos, core::vector3df(0, 1, 0)) << "file y and z swapped";
    EXPECT_EQ(b->Vertices[0].TCoords, core::vector2df(0.25f, 0.25f)) << "V flipped";
    // Drawn as 0, 2, 1, the face turns clockwise seen from -z: its front.
    EXPECT_EQ(b->Vertices[0].Normal, core::vector3df(0, 0, -1));
    EXPECT_EQ(b->Vertices[0].Color.color, 0xFFFFFFFFu);
    EXPECT_EQ(b->Indices[0], 0);
    EXPECT_EQ(b->Indices[1], 2);
    EXPECT_EQ(b->Indices[2], 1);
    // A vertex number past the vertices repeats the vertex before it.
    EXPECT_EQ(b->Vertices[3].Pos, core::vector3df(1, 3, 2));
    EXPECT_EQ(b->Vertices[4].Pos, core::vector3df(1, 3, 2));
    mesh->drop();
}

// Exporters write handled chunks whose fields end before their declared
// length (point flags counting 7 in a chunk of 778 bytes): the walk goes on
// at each chunk's declared end.
TEST_F(ThreeDsLoading, HandledChunksEndAtTheirDeclaredLength)
{
    struct Case
    {
        const char* what;
        u16 padded;
        // Bytes added after the last field but within the declared length. For the point flags
        // they make up the known size: 6 of header, 2 of count, 7 * 2 of flags and 756 of tail are
        // 778.
        std::size_t tail;
    };
    const Case cases[] = {
        {"point flags", 0x4111, 756},
        {"a material group", 0x4130, 4},
        {"a colour", 0x0011, 1},
        {"a percentage", 0x0030, 2},
        {"the object matrix", 0x4160, 8},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.what);
        // Closes the current chunk, after padding it if it is the one under test, so each case has
        // one padded chunk in an otherwise equal file. A walk that went on from the last field
        // would take the 0xCD bytes for the id and length of another chunk.
        const auto tail = [&](ChunkWriter& c, u16 id) {
            if (id == t.padded)
                c.w.fill(t.tail, 0xCD);
            c.end();
        };
        const std::vector<u8> bytes = file3ds([&](ChunkWriter& c) {
            c.begin3ds(0x0002).w.u32(3);
            c.end();
            c.begin3ds(0x3D3D);
            c.begin3ds(0xAFFF);
            c.begin3ds(0xA000).w.textz("paint");
            c.end();
            c.begin3ds(0xA020).begin3ds(0x0011).w.u8(200).u8(100).u8(50);
            tail(c, 0x0011);
            c.end();
            c.begin3ds(0xA040).begin3ds(0x0030).w.s16(50);
            tail(c, 0x0030);
            c.end();
            c.end();
            c.begin3ds(0x4000).w.textz("quad");
            c.begin3ds(0x4100);
            c.begin3ds(0x4110).w.u16(4);
            // A unit square in the file's ground plane: (0, 0, 0), (1, 0, 0), (1, 0, 1), (0, 0,
            // 1).
            c.w.f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(1).f32(0).f32(1).f32(0).f32(0).f32(1);
            c.end();
            c.begin3ds(0x4111).w.u16(7).fill(14);
            tail(c, 0x4111);
            c.begin3ds(0x4160).w.fill(48);
            tail(c, 0x4160);
            // Two faces, 0 1 2 and 0 2 3, each followed by its flags.
            c.begin3ds(0x4120).w.u16(2).u16(0).u16(1).u16(2).u16(7).u16(0).u16(2).u16(3).u16(7);
            c.begin3ds(0x4130).w.textz("paint").u16(2).u16(0).u16(1);
            tail(c, 0x4130);
            c.end();
            c.end();
            c.end();
            c.end();
        });
        log.clear();
        scene::IAnimatedMesh* mesh = load(bytes);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 1u);
        auto* b = buffer(mesh, 0);
        EXPECT_EQ(b->getIndexCount() / 3, 2u);
        EXPECT_EQ(b->getMaterial().getDiffuseColor().color, video::SColor(255, 200, 100, 50).color);
        // The integer percentage 50 becomes the fraction 0.5.
        EXPECT_FLOAT_EQ(b->getMaterial().getShininess(), 0.5f);
        // Vertex 4 is the second corner of the second face, file vertex 2: (1, 0, 1) with y and z
        // swapped is (1, 1, 0). It comes out right only if the chunks after the padding were
        // found.
        EXPECT_EQ(b->Vertices[4].Pos, core::vector3df(1, 1, 0));
        EXPECT_FALSE(log.contains("", ELL_WARNING));
        mesh->drop();
        // A second reader finds the same triangles.
        testsupport::TempDir dir;
        EXPECT_EQ(secondReaderFaces(dir.write("quad.3ds", bytes)), 2);
    }
}

// Gives each property in a different way: colours as floats and as bytes, percentages as floats,
// and switches as chunks that are empty or hold one number. Material and object stand directly in
// the main chunk here, without the 0x3D3D chunk around them, and must load just the same.
TEST_F(ThreeDsLoading, MaterialChunks)
{
    const std::vector<u8> bytes = file3ds([&](ChunkWriter& c) {
        c.begin3ds(0xAFFF);
        c.begin3ds(0xA000).w.textz("glass");
        c.end();
        // Float colours out of range are held at the ends.
        c.begin3ds(0xA010).begin3ds(0x0010).w.f32(1.5f).f32(-0.5f).f32(0.5f);
        c.end().end();
        c.begin3ds(0xA020).begin3ds(0x0011).w.u8(200).u8(100).u8(50);
        c.end().end();
        // The walk must warn about this kind of colour, skip it and go on, as the chunks after it
        // are checked too.
        c.begin3ds(0xA030).begin3ds(0x0099).w.u32(0); // unknown colour kind
        c.end().end();
        c.begin3ds(0xA040).begin3ds(0x0031).w.f32(0.5f);
        c.end().end();
        c.begin3ds(0xA050).begin3ds(0x0031).w.f32(0.25f);
        c.end().end();
        // Has no data: its presence alone turns back-face culling off.
        c.begin3ds(0xA081);
        c.end();
        c.begin3ds(0xA100).w.s16(1);
        c.end();
        c.end();
        Object3ds o;
        o.groups = {{"glass", {0}}};
        object3ds(c, o);
    });
    scene::IAnimatedMesh* mesh = load(bytes);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(log.contains("Unknown size of color chunk in 3Ds file.", ELL_WARNING));
    const video::SMaterial& m = buffer(mesh, 0)->getMaterial();
    // The red of 1.5 is held at 1 and gives 255, the green of -0.5 is held at 0, and 0.5 * 255 =
    // 127.5 is cut to 127.
    EXPECT_EQ(m.getAmbientColor().color, video::SColor(255, 255, 0, 127).color);
    EXPECT_EQ(m.getDiffuseColor().color, video::SColor(255, 200, 100, 50).color);
    EXPECT_FLOAT_EQ(m.getShininess(), 0.5f);
    EXPECT_EQ(m.getMaterialType(), static_cast<u32>(video::EMT_TRANSPARENT_VERTEX_ALPHA));
    EXPECT_FLOAT_EQ(m.getParam(0), 0.25f);
    EXPECT_FALSE(m.getFlag(video::EMF_BACK_FACE_CULLING));
    EXPECT_FALSE(m.getFlag(video::EMF_GOURAUD_SHADING));
    // The vertices take the diffuse colour, with the transparency as alpha: 0.25 * 255 = 63.75,
    // cut to 63. The material type above is the one that draws with this alpha.
    EXPECT_EQ(buffer(mesh, 0)->Vertices[0].Color.color, video::SColor(63, 200, 100, 50).color);
    mesh->drop();
}

TEST_F(ThreeDsLoading, BuffersFollowTheirMaterials)
{
    Object3ds first;
    // Both groups name the same face. The one whose material does not exist adds nothing to any
    // buffer and is only logged.
    first.groups = {{"red", {0}}, {"missing", {0}}};
    Object3ds second;
    second.name = "second";
    second.groups = {{"blue", {0}}};
    Object3ds third;
    third.name = "third";
    third.groups = {{"red", {0}}};
    Object3ds camera;
    camera.name = "camera";
    // Leaves the object with vertices but no face chunk, as a test of an object that has nothing
    // to draw.
    camera.faces.clear();
    const std::vector<u8> bytes = file3ds([&](ChunkWriter& c) {
        material3ds(c, {"red", {{255, 0, 0}}, -1, ""});
        object3ds(c, first);
        // A material read after an object gets a buffer of its own; the
        // red one keeps its faces.
        material3ds(c, {"blue", {{0, 0, 255}}, -1, ""});
        object3ds(c, second);
        object3ds(c, third);
        object3ds(c, camera);
    });
    scene::IAnimatedMesh* mesh = load(bytes);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 2u);
    EXPECT_EQ(buffer(mesh, 0)->getMaterial().getDiffuseColor().color, video::SColor(255, 255, 0, 0).color);
    // One triangle from the first object and one from the third, which finds the red material
    // again although blue was read in between.
    EXPECT_EQ(buffer(mesh, 0)->Vertices.size(), 6u) << "both red groups";
    EXPECT_EQ(buffer(mesh, 1)->getMaterial().getDiffuseColor().color, video::SColor(255, 0, 0, 255).color);
    EXPECT_EQ(buffer(mesh, 1)->Vertices.size(), 3u);
    EXPECT_EQ(log.count("Found no matching material for Group in 3ds file."), 2u)
        << "the missing material and the camera without faces";
    mesh->drop();
}

// The model itself is not written to the directory: its name alone tells the loader which folder
// to look in. The map is named with a folder that does not exist there, so it can be found only by
// its base name.
TEST_F(ThreeDsLoading, MapsAreLookedUpBesideTheModel)
{
    testsupport::TempDir dir;
    const std::string model = dir.path() + "/thing.3ds";
    dir.write("wood.tga", "x");
    std::string lower = dir.path() + "/wood.tga";
    // Registered with the path as it is, before it is lower-cased, while the texture's own name is
    // expected in lower case at the end.
    services.Driver->addLoadableName(lower);
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::vector<u8> bytes = file3ds([&](ChunkWriter& c) {
        material3ds(c, {"wood", {{1, 2, 3}}, -1, "maps/wood.tga"});
        Object3ds o;
        o.groups = {{"wood", {0}}};
        object3ds(c, o);
    });
    scene::IAnimatedMesh* mesh = load(bytes, model.c_str());
    ASSERT_NE(mesh, nullptr);
    const video::ITexture* t = buffer(mesh, 0)->getMaterial().getTexture(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string(t->getName().c_str()), lower);
    mesh->drop();

    // A map found nowhere is reported with its name.
    const std::vector<u8> missing = file3ds([&](ChunkWriter& c) {
        material3ds(c, {"stone", {{1, 2, 3}}, -1, "maps/stone.tga"});
        Object3ds o;
        o.groups = {{"stone", {0}}};
        object3ds(c, o);
    });
    // A missing map costs only the texture: the mesh still loads, and a warning is logged.
    mesh = load(missing, model.c_str());
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(log.contains("Could not load a texture for entry in 3ds file", ELL_WARNING));
    mesh->drop();
}

// Map names leaving the model's folder (a parent folder, a path on the
// artist's machine) are never opened as such: only their base names are
// looked for, beside the model.
TEST_F(ThreeDsLoading, MapNamesLeavingTheModelFolderAreNotOpened)
{
    testsupport::TempDir dir;
    dir.write("outside.tga", "x");
    dir.write("models/beside.tga", "x");
    const std::string outside = dir.path() + "/outside.tga";
    // The file outside exists and the driver would load it, so the cases that find nothing prove
    // that the loader did not ask for it.
    services.Driver->addLoadableName(outside);
    services.Driver->addLoadableName(dir.path() + "/models/beside.tga");
    const std::string model = dir.path() + "/models/thing.3ds";
    const struct
    {
        const char* what;
        std::string map;
        bool found;
    } cases[] = {
        {"a parent folder", "../outside.tga", false},
        {"an absolute path", outside, false},
        {"a parent folder, the base name beside the model", "../beside.tga", true},
        {"a drive of the artist's machine", "C:\\art\\beside.tga", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<u8> bytes = file3ds([&](ChunkWriter& w) {
            material3ds(w, {"m", {{1, 2, 3}}, -1, c.map});
            Object3ds o;
            o.groups = {{"m", {0}}};
            object3ds(w, o);
        });
        scene::IAnimatedMesh* mesh = load(bytes, model.c_str());
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(c.found, buffer(mesh, 0)->getMaterial().getTexture(0) != nullptr);
        mesh->drop();
    }
    // Looks at the names from all the cases together. A texture that was not found could still
    // have been asked for under the outside path, which the checks in the loop would not show.
    for (const std::string& asked : services.Driver->requestedNames())
    {
        EXPECT_EQ(asked.find(".."), std::string::npos) << asked;
        EXPECT_NE(asked, outside);
    }
}

TEST_F(ThreeDsLoading, FullBuffersSplitAtTheDriversLimit)
{
    Object3ds o;
    // 21846 faces need 65538 vertices, three more than the 65535 that fit in one buffer. So 21845
    // faces fill the first buffer and one face is left for the second.
    o.faces.assign(21846, {{0, 1, 2}});
    Group3ds all{"m", {}};
    for (u16 f = 0; f < 21846; ++f)
        all.faces.push_back(f);
    o.groups = {all};
    const std::vector<u8> bytes = file3ds([&](ChunkWriter& c) {
        material3ds(c, {"m", {{1, 1, 1}}, -1, ""});
        object3ds(c, o);
    });
    scene::IAnimatedMesh* mesh = load(bytes);
    ASSERT_NE(mesh, nullptr);
    // The order is checked as well: the buffer still being filled keeps the material's index, so
    // later faces of that material would find it there.
    ASSERT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 2u);
    EXPECT_EQ(buffer(mesh, 0)->Vertices.size(), 3u) << "the new buffer takes the material's place";
    EXPECT_EQ(buffer(mesh, 1)->Vertices.size(), 65535u) << "the full one moves to the end";
    EXPECT_TRUE(testsupport::meshIsWhole(mesh));
    mesh->drop();
}

TEST_F(ThreeDsLoading, GroupsFindTheFirstMaterialOfTheirNameAndEmptyBuffersGo)
{
    // Many materials, every third one used, two sharing a name: the groups
    // take the first of the name, the unused buffers go and the used ones
    // keep the materials' order.
    const u32 count = 300;
    Object3ds o;
    o.faces.assign(count, {{0, 1, 2}});
    // Takes m0, m3 and so on up to m297: 100 groups of one face each. With the twin group, 101 of
    // the 302 materials are used.
    for (u32 i = 0; i < count; i += 3)
        o.groups.push_back({"m" + std::to_string(i), {static_cast<u16>(i)}});
    // Comes last among the groups, yet its buffer must come first, because the order follows the
    // materials and not the groups.
    o.groups.push_back({"twin", {0}});
    const std::vector<u8> bytes = file3ds([&](ChunkWriter& c) {
        material3ds(c, {"twin", {{1, 2, 3}}, -1, ""});
        for (u32 i = 0; i < count; ++i)
            material3ds(c, {"m" + std::to_string(i), {{static_cast<u8>(i), 0, 0}}, -1, ""});
        material3ds(c, {"twin", {{9, 9, 9}}, -1, ""});
        object3ds(c, o);
    });
    scene::IAnimatedMesh* mesh = load(bytes);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 1u + count / 3);
    EXPECT_EQ(buffer(mesh, 0)->getMaterial().getDiffuseColor().color, video::SColor(255, 1, 2, 3).color)
        << "the first material named twin";
    for (u32 b = 1; b <= count / 3; ++b)
    {
        // Buffer 0 is the twin, so buffer 1 belongs to m0 and buffer 100 to m297. The red was
        // stored as a byte, so 297 is expected as 297 - 256 = 41.
        const u32 material = 3 * (b - 1);
        EXPECT_EQ(buffer(mesh, b)->getMaterial().getDiffuseColor().getRed(), material % 256) << b;
        EXPECT_EQ(buffer(mesh, b)->Vertices.size(), 3u) << b;
    }
    mesh->drop();
}

// Damages one field of an otherwise sound file in each case. The loader must return null and log
// the reason as an error, rather than give back part of a mesh.
TEST_F(ThreeDsLoading, LyingChunksAreRefused)
{
    struct Case
    {
        const char* what;
        std::vector<u8> bytes;
        const char* message;
    };
    std::vector<u8> pastParent = file3ds([](ChunkWriter& c) {
        c.begin3ds(0x1234).w.u32(0);
        c.end();
    });
    // Byte 8 is the lowest byte of the inner chunk's length. It was 10, the header and one 32-bit
    // value, and becomes 64 in a file of 16 bytes.
    pastParent[8] = 0x40; // the inner chunk's length runs past the main chunk
    std::vector<u8> shortChunk = file3ds([](ChunkWriter& c) {
        c.begin3ds(0x1234);
        c.end();
    });
    // A chunk cannot be shorter than its 6-byte header: following a length of 3 would put the walk
    // back inside the header it has just read.
    shortChunk[8] = 3; // below its own header
    std::vector<u8> notMain = file3ds([](ChunkWriter&) {});
    notMain[0] = 0x4C;
    Object3ds badGroup;
    // Face 4 of an object that has one face. Unlike a vertex number out of range, which is
    // replaced, this refuses the whole file.
    badGroup.groups = {{"", {4}}};
    const Case cases[] = {
        {"chunk past its parent", pastParent, "chunk runs past its parent"},
        {"chunk shorter than its header", shortChunk, "chunk runs past its parent"},
        {"no main chunk", notMain, "Not a 3ds file"},
        {"group face past the faces", file3ds([&](ChunkWriter& c) { object3ds(c, badGroup); }),
         "names a face its object does not have"},
    };
    for (const Case& c : cases)
    {
        // Cleared so that the message found belongs to this case and not to the one before.
        log.clear();
        EXPECT_EQ(load(c.bytes), nullptr) << c.what;
        EXPECT_TRUE(log.contains(c.message, ELL_ERROR)) << c.what;
    }

    Object3ds o;
    o.uvs = {{{0, 0}}, {{1, 0}}, {{0, 1}}};
    o.groups = {{"m", {0}}};
    // A sound file with many kinds of chunk in it: version, material with transparency and map,
    // texture coordinates, a group and keyframes. The more kinds it has, the more of the loader's
    // reading code the check reaches.
    const std::vector<u8> good = file3ds([&](ChunkWriter& c) {
        c.begin3ds(0x0002).w.u32(3);
        c.end();
        c.begin3ds(0x3D3D);
        material3ds(c, {"m", {{1, 2, 3}}, 30, "m.tga"});
        object3ds(c, o);
        c.end();
        c.begin3ds(0xB000);
        c.begin3ds(0xB00A).w.u16(5).textz("key").u32(100);
        c.end();
        c.begin3ds(0xB021).w.fill(20).f32(1).f32(0).f32(0).f32(0);
        c.end();
        c.end();
    });
    EXPECT_TRUE(testsupport::checkHostileInput(loader, good, "models/thing.3ds"));
}

// Wavefront OBJ files and their material libraries, from text fixtures:
// axes, winding, corner forms, welding, groups, material statements,
// texture options and lookups, damaged corners and hostile files.
#include "LoaderTestSupport.h"

#include "io/IAttributes.h"
#include "scene/loaders/COBJMeshFileLoader.h"
#include "support/CapturingLogger.h"
#include "support/HostileInput.h"
#include "support/TempDir.h"
#include "video/ITexture.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace loadertest;

namespace
{

// Opens the record lookup, the record list and its clearing, so that FindMtlTable can test the
// lookup on records made by hand, without a file.
class TestableObjLoader : public scene::COBJMeshFileLoader
{
public:
    using COBJMeshFileLoader::COBJMeshFileLoader;
    using COBJMeshFileLoader::findMtl;
    using COBJMeshFileLoader::Materials;
    using COBJMeshFileLoader::cleanUp;
};

// Works on real files in a temporary folder, because the loader finds libraries and maps by their
// place beside the model.
class ObjLoading : public ::testing::Test
{
protected:
    // Loads the text as dir/model.obj (written there, so that libraries
    // beside it are found).
    scene::IAnimatedMesh* load(const std::string& text, const char* name = "model.obj")
    {
        // The name may carry a folder, such as models/model.obj. Tests that loop over cases write
        // the same file again for each case.
        const std::string path = dir.write(name, text);
        io::IReadFile* file = services.FileSystem->createAndOpenFile(path.c_str());
        // An ASSERT can't be used here: on failure it returns without a value, and this function
        // returns a mesh.
        EXPECT_NE(file, nullptr);
        scene::IAnimatedMesh* mesh = loader.createMesh(file);
        // The reader is released as soon as the mesh is built. The mesh belongs to the caller, who
        // drops it; it is null when the file was refused.
        file->drop();
        return mesh;
    }

    // The cast is unchecked and fits only buffers of standard vertices. A parallax material gives
    // a buffer of tangent vertices, which has to be read through IMeshBuffer instead.
    static scene::CMeshBuffer<video::S3DVertex>* standard(scene::IAnimatedMesh* mesh, u32 i)
    {
        return static_cast<scene::CMeshBuffer<video::S3DVertex>*>(mesh->getMeshBuffer(i));
    }
    // Reads the indices as 16-bit numbers and copies them, so the result stays valid after the
    // mesh is dropped.
    static std::vector<u16> indicesOf(const scene::IMeshBuffer* b)
    {
        const u16* p = static_cast<const u16*>(b->getIndices());
        return std::vector<u16>(p, p + b->getIndexCount());
    }

    // Declared before the loader, which is built from its scene manager and file system.
    LoaderServices services;
    testsupport::TempDir dir;
    testsupport::CapturingLogger log;
    TestableObjLoader loader{services.SceneManager, services.FileSystem};
};

// Four positions, one texture coordinate and one normal. Other tests count on these numbers:
// vertex 9, coordinate 5 and normal 7 must not exist, and -4 is the furthest a position may count
// back. The final line feed lets tests append their statements directly.
const char* const kQuad = "v 1 2 3\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0.25 0.75\nvn 1 0 0\n";

} // namespace

// The first position has three different values, none of them 0, so a swapped or mirrored axis
// can't go unnoticed.
TEST_F(ObjLoading, AxesAndFanWinding)
{
    scene::IAnimatedMesh* mesh = load(std::string(kQuad) + "f 1/1/1 2/1/1 3/1/1 4/1/1\n");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMeshType(), scene::EAMT_OBJ);
    ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
    auto* b = standard(mesh, 0);
    ASSERT_EQ(b->getVertexCount(), 4u);
    // X changes its sign in positions and normals, and V in texture coordinates: (1, 2, 3) becomes
    // (-1, 2, 3) and 0.75 becomes -0.75.
    EXPECT_EQ(b->Vertices[0].Pos, core::vector3df(-1, 2, 3));
    EXPECT_EQ(b->Vertices[0].TCoords, core::vector2df(0.25f, -0.75f));
    EXPECT_EQ(b->Vertices[0].Normal, core::vector3df(-1, 0, 0));
    // With no library, the default material applies: diffuse 0.8 * 255 = 204 here, and ambient 0.2
    // * 255 = 51 below.
    EXPECT_EQ(b->Vertices[0].Color.color, video::SColor(255, 204, 204, 204).color);
    // The quad is a fan around corner 0, made of (0, 1, 2) and (0, 2, 3), each written backwards.
    // The mirrored X turns the winding round, and the reversed order makes up for it.
    EXPECT_EQ(indicesOf(b), (std::vector<u16>{2, 1, 0, 3, 2, 0}));
    EXPECT_EQ(b->getMaterial().getAmbientColor().color, video::SColor(255, 51, 51, 51).color);
    mesh->drop();
}

TEST_F(ObjLoading, CornerForms)
{
    // Negative numbers count back from the latest entry: -1 is the fourth position, (1, 1, 0),
    // which arrives as (-1, 1, 0). For coordinates and normals, -1 is the same as 1, as there is
    // only one of each.
    const struct
    {
        const char* face;
        core::vector3df firstPosition;
        core::vector2df firstTCoords;
        bool flatNormals;
    } cases[] = {
        {"f 1 2 3", {-1, 2, 3}, {0, 0}, true},
        {"f 1/1 2/1 3/1", {-1, 2, 3}, {0.25f, -0.75f}, true},
        {"f 1//1 2//1 3//1", {-1, 2, 3}, {0, 0}, false},
        {"f 1/1/1 2/1/1 3/1/1", {-1, 2, 3}, {0.25f, -0.75f}, false},
        {"f -1 -2 -3", {-1, 1, 0}, {0, 0}, true},
        {"f -1/-1/-1 -2/-1/-1 -3/-1/-1", {-1, 1, 0}, {0.25f, -0.75f}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.face);
        scene::IAnimatedMesh* mesh = load(std::string(kQuad) + c.face + "\n");
        ASSERT_NE(mesh, nullptr);
        auto* b = standard(mesh, 0);
        ASSERT_EQ(b->getVertexCount(), 3u);
        EXPECT_EQ(b->Vertices[0].Pos, c.firstPosition);
        EXPECT_EQ(b->Vertices[0].TCoords, c.firstTCoords);
        // Without normals in the file they are calculated, so only their unit length is checked. A
        // face that names its normal must keep it, with X mirrored.
        if (c.flatNormals)
            EXPECT_NEAR(b->Vertices[0].Normal.getLength(), 1.f, 1e-5f); // made by the mesh manipulator
        else
            EXPECT_EQ(b->Vertices[0].Normal, core::vector3df(-1, 0, 0));
        mesh->drop();
    }
}

TEST_F(ObjLoading, WeldingPerRecordAndGroups)
{
    // The same corners twice weld; under a group of their own they are new.
    const std::string text = std::string(kQuad) + "f 1 2 3\nf 3 2 1\ng side\nusemtl\nf 1 2 3\n";
    // The second face lists the first one's corners backwards and adds indices but no vertices: 3
    // vertices, 6 indices. Welding stops at the record, so the group's face starts again with 3
    // vertices in a second buffer.
    scene::IAnimatedMesh* mesh = load(text);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMeshBufferCount(), 2u);
    EXPECT_EQ(mesh->getMeshBuffer(0)->getVertexCount(), 3u);
    EXPECT_EQ(mesh->getMeshBuffer(0)->getIndexCount(), 6u);
    EXPECT_EQ(mesh->getMeshBuffer(1)->getVertexCount(), 3u);
    mesh->drop();

    // From here on, the same text gives one record: all three faces weld into 3 vertices with 9
    // indices.
    services.SceneManager->getParameters()->addBool("OBJ_IgnoreGroups", true);
    mesh = load(text);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
    EXPECT_EQ(mesh->getMeshBuffer(0)->getVertexCount(), 3u);
    EXPECT_EQ(mesh->getMeshBuffer(0)->getIndexCount(), 9u);
    mesh->drop();
}

// Checks findMtl for each outcome: an existing record, a copy made for a new group, or null.
TEST_F(ObjLoading, FindMtlTable)
{
    // The shininess serves as a label: each record gets its own list position, and a copy carries
    // it along, which tells what it was copied from. The record goes into the loader's list as a
    // plain pointer.
    auto record = [](const char* name, const char* group, float shininess) {
        auto* r = new scene::COBJMeshFileLoader::SObjMtl();
        r->Name = name;
        r->Group = group;
        r->Meshbuffer->Material.setShininess(shininess);
        return r;
    };
    // Only records without a group are copied. For m in g2 the choice is 3, then 0 when 3 is full,
    // and null when both are full, although record 1 (m in g1) still has room. An exact match that
    // is full is treated as if it weren't there: m in g1 with 1 full gives a copy of 3.
    const struct
    {
        const char* name;
        const char* group;
        std::vector<u32> full; // records that took their last vertex
        int expected;          // index in the list; -1 null; 10 a new copy
        int copiedFrom;        // for a copy, the record it copies
    } cases[] = {
        {"m", "g1", {}, 1, 0},
        {"m", "g2", {}, 10, 3}, // a later candidate wins
        {"x", "", {}, -1, 0},
        {"n", "g1", {}, 10, 2},
        {"m", "", {}, 0, 0}, // an exact match comes first
        {"M", "", {}, -1, 0}, // names are matched as written
        // Full records are passed by, at either end of the records of a name.
        {"m", "", {0}, 3, 0},
        {"m", "g2", {3}, 10, 0},
        {"m", "g2", {0, 3}, -1, 0},
        {"m", "g1", {1}, 10, 3},
        {"m", "", {0, 3}, -1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + "/" + c.group + " full " + std::to_string(c.full.size()));
        loader.cleanUp();
        // The order matters, as the table's numbers are positions in this list: m without a group
        // at 0 and 3, m in g1 at 1, and n at 2.
        loader.Materials.push_back(record("m", "", 0.f));
        loader.Materials.push_back(record("m", "g1", 1.f));
        loader.Materials.push_back(record("n", "", 2.f));
        loader.Materials.push_back(record("m", "", 3.f));
        // One look before records fill up, as the reader looks while it reads.
        loader.findMtl("q", "");
        // Set directly on the records, after a lookup has already run. findMtl must therefore look
        // at the flag on each call and can't rely on what it found earlier.
        for (u32 f : c.full)
            loader.Materials[f]->Full = true;
        scene::COBJMeshFileLoader::SObjMtl* found = loader.findMtl(c.name, c.group);
        if (c.expected < 0)
        {
            EXPECT_EQ(found, nullptr);
            // A failed lookup must not leave a new record behind.
            EXPECT_EQ(loader.Materials.size(), 4u);
        }
        else if (c.expected < 10)
            EXPECT_EQ(found, loader.Materials[static_cast<u32>(c.expected)]);
        else
        {
            // A copy goes to the end of the list, so the four records before it keep their
            // positions. It takes the name and group that were asked for, and the rest from its
            // source.
            ASSERT_EQ(loader.Materials.size(), 5u);
            EXPECT_EQ(found, loader.Materials[4]);
            EXPECT_STREQ(found->Name.c_str(), c.name);
            EXPECT_STREQ(found->Group.c_str(), c.group);
            EXPECT_EQ(found->Meshbuffer->Material.getShininess(), static_cast<float>(c.copiedFrom));
            // The copy is the group's record from now on.
            EXPECT_EQ(loader.findMtl(c.name, c.group), found);
        }
    }
    loader.cleanUp();
}

// The rules of FindMtlTable again, this time through whole files and with thousands of records, so
// that a faster lookup can't change which record wins.
TEST_F(ObjLoading, ManyMaterialsAndGroupsKeepTheirLookupRules)
{
    // Every name defined twice in the library (the first wins for faces
    // outside any group, the last is copied for each group), used outside
    // groups, in each of several groups, and again in the first group.
    const int materials = 400;
    const int groups = 8;
    // Aims at the middle of a colour step, so that six printed decimals and the cut to a whole
    // number give the value back: 100 becomes 100.5 / 255 = 0.394118, which times 255 is about
    // 100.5 and is cut to 100.
    auto channel = [](int value) { return std::to_string((value + 0.5) / 255.0); };
    std::string library;
    // Red and green together number the material, and blue tells its definition: 0 for the first,
    // 100 for the second. Material 250 gets red 50 and green 1.
    for (int definition = 0; definition < 2; ++definition)
        for (int i = 0; i < materials; ++i)
            library += "newmtl m" + std::to_string(i) + "\nKd " + channel(i % 200) + " " + channel(i / 200) + " " +
                       channel(100 * definition) + "\n";
    dir.write("many.mtl", library);

    std::string text = "mtllib many.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // A name in other letters names nothing: its face stays with the last.
    for (int i = 0; i < materials; ++i)
        text += "usemtl m" + std::to_string(i) + "\nf 1 2 3\nusemtl M" + std::to_string(i) + "\nf 1 2 3\n";
    // Each group uses each name once, so each pair of group and name needs a copy of its own,
    // taken from the second definition.
    for (int g = 0; g < groups; ++g)
    {
        text += "g group" + std::to_string(g) + "\n";
        for (int i = 0; i < materials; ++i)
            text += "usemtl m" + std::to_string(i) + "\nf 1 2 3\n";
    }
    // Coming back to a group must find the copies made for it before. New ones would raise the
    // buffer count above 400 * 9 = 3,600.
    text += "g group0\n";
    for (int i = 0; i < materials; ++i)
        text += "usemtl m" + std::to_string(i) + "\nf 1 2 3\n";

    scene::IAnimatedMesh* mesh = load(text);
    ASSERT_NE(mesh, nullptr);
    // Records that took no faces (the default, the second definitions)
    // make no buffer; the rest keep the order they were made in.
    ASSERT_EQ(mesh->getMeshBufferCount(), static_cast<u32>(materials * (1 + groups)));
    // Buffers come in runs of 400, first the records outside any group and then group after group.
    // Buffer 850 is material 850 % 400 = 50 in group 850 / 400 - 1 = 1.
    for (int b = 0; b < materials * (1 + groups); ++b)
    {
        const int i = b % materials;
        const int group = b / materials - 1; // -1 outside any group
        const u32 blue = group < 0 ? 0u : 100u;
        const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(static_cast<u32>(b));
        ASSERT_EQ(buffer->getMaterial().getDiffuseColor().color,
                  video::SColor(255, static_cast<u32>(i % 200), static_cast<u32>(i / 200), blue).color)
            << "buffer " << b;
        // All faces name the same three corners, so they weld to 3 vertices however many faces a
        // record takes.
        ASSERT_EQ(buffer->getVertexCount(), 3u) << "buffer " << b;
        // Two faces fall to the records outside groups, the second by way of the unknown
        // capital-letter name, and two to group 0, which is opened twice. The other groups have
        // one face for each material.
        ASSERT_EQ(buffer->getIndexCount(), group <= 0 ? 6u : 3u) << "buffer " << b;
    }
    mesh->drop();
}

// Draws the line between files that are refused, because no face gives them a buffer, and files
// that are merely unusual and load as normal.
TEST_F(ObjLoading, RefusedAndOddFiles)
{
    const struct
    {
        const char* what;
        std::string text;
        int buffers; // -1 refused
        int indices;
    } cases[] = {
        {"no faces", "v 1 2 3\nv 0 0 0\nv 1 0 0\n", -1, 0},
        {"an empty file", "", -1, 0},
        {"no final line feed", std::string(kQuad) + "f 1 2 3", 1, 3},
        {"CR LF", "v 1 2 3\r\nv 0 0 0\r\nv 1 0 0\r\nf 1 2 3\r\n", 1, 3},
        {"comments and other statements", "# hi\no thing\nv 1 2 3\nv 0 0 0\nv 1 0 0\nl 1 2\nf 1 2 3\n", 1, 3},
        {"a two-corner face adds no triangle", std::string(kQuad) + "f 1 2\nf 1 2 3\n", 1, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        log.clear();
        scene::IAnimatedMesh* mesh = load(c.text);
        if (c.buffers < 0)
        {
            EXPECT_EQ(mesh, nullptr);
            // One line naming the file, neither silence nor a row of messages for the same
            // refusal.
            EXPECT_EQ(log.count("model.obj"), 1u);
            continue;
        }
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->getMeshBufferCount(), static_cast<u32>(c.buffers));
        // Compares indices rather than faces: the two-corner face passes without a trace and
        // leaves just the 3 indices of the triangle after it.
        EXPECT_EQ(mesh->getMeshBuffer(0)->getIndexCount(), static_cast<u32>(c.indices));
        mesh->drop();
    }
}

TEST_F(ObjLoading, FacesWithCornersOutsideTheirListsAreLeftOut)
{
    // Each line breaks one rule: past the end, 0 in a list that counts from 1, further back than
    // the start, the same for coordinates and normals, and a sign without a number.
    for (const char* bad : {"f 1 2 9", "f 0 1 2", "f -9 1 2", "f 1/5 2 3", "f 1//7 2 3", "f - 1 2", "f 1/1/-3 2 3"})
    {
        SCOPED_TRACE(bad);
        log.clear();
        scene::IAnimatedMesh* mesh = load(std::string(kQuad) + bad + "\nf 1 2 3\n");
        ASSERT_NE(mesh, nullptr);
        // One bad corner costs the whole face, and nothing of it stays in the index list. The good
        // face after it is still read, so exactly 3 indices remain.
        EXPECT_EQ(mesh->getMeshBuffer(0)->getIndexCount(), 3u);
        EXPECT_TRUE(testsupport::meshIsWhole(mesh));
        EXPECT_TRUE(log.contains("model.obj", ELL_WARNING));
        mesh->drop();
    }
}

// A face is never divided between buffers, so the first one is full at 65,535 vertices: three more
// would pass 65,536.
TEST_F(ObjLoading, LongRecordsContinueInANewBufferOfTheSameMaterial)
{
    std::string text = "mtllib lib.mtl\nusemtl red\n";
    dir.write("lib.mtl", "newmtl red\nKd 1 0 0\n");
    // 21,845 faces fill the first buffer with 65,535 vertices, and one more face leaves 3 for the
    // second.
    const int faces = 21846;
    // Each corner has a position of its own. Shared corners would weld, and the buffer would never
    // fill.
    for (int i = 0; i < faces * 3; ++i)
        text += "v " + std::to_string(i) + " 0 0\n";
    for (int f = 0; f < faces; ++f)
        text += "f " + std::to_string(3 * f + 1) + " " + std::to_string(3 * f + 2) + " " + std::to_string(3 * f + 3) +
                "\n";
    scene::IAnimatedMesh* mesh = load(text);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMeshBufferCount(), 2u);
    EXPECT_EQ(mesh->getMeshBuffer(0)->getVertexCount(), 65535u);
    EXPECT_EQ(mesh->getMeshBuffer(1)->getVertexCount(), 3u);
    // The face that opened the second buffer came long after usemtl, so the new record must take
    // over the material of the full one.
    EXPECT_EQ(mesh->getMeshBuffer(1)->getMaterial().getDiffuseColor().color, video::SColor(255, 255, 0, 0).color);
    EXPECT_TRUE(testsupport::meshIsWhole(mesh));
    mesh->drop();
}

// Three materials for three subjects: a takes one statement of each kind, b has colours out of
// range and a filter that leaves it opaque, and c is made transparent by its filter alone.
TEST_F(ObjLoading, MaterialStatements)
{
    dir.write("lib.mtl", "Kd 0 1 0\n" // before any material: no effect
                         "newmtl a\nKa 1 0 0\nKd 0 0.5 0\nKs 0 0 1\nKe 0.2 0.2 0.2\nNs 1000\nTr 0.5\nd 0.5\n"
                         "newmtl b\nTf 1 1 1\nKd 2 -1 0.5\n"
                         "newmtl c\nTf 0.5 0.5 0.5\n");
    scene::IAnimatedMesh* mesh =
        load(std::string(kQuad) + "mtllib lib.mtl\nusemtl a\nf 1 2 3\nusemtl b\nf 1 2 3\nusemtl c\nf 1 2 3\n");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMeshBufferCount(), 3u);
    const video::SMaterial& a = mesh->getMeshBuffer(0)->getMaterial();
    EXPECT_EQ(a.getAmbientColor().color, video::SColor(255, 255, 0, 0).color);
    // Fractions are cut, not rounded: 0.5 * 255 = 127.5 gives 127, in green as well as in the
    // alpha that comes from the 0.5 of Tr and d.
    EXPECT_EQ(a.getDiffuseColor().color, video::SColor(127, 0, 127, 0).color);
    EXPECT_EQ(a.getSpecularColor().color, video::SColor(255, 0, 0, 255).color);
    EXPECT_EQ(a.getEmissiveColor().color, video::SColor(255, 51, 51, 51).color);
    // The exponent isn't taken over as written: 1000 in the library arrives as 128.
    EXPECT_FLOAT_EQ(a.getShininess(), 128.f);
    // No statement names this type. It follows from the alpha below 255, and the vertices must
    // carry that alpha for it to show.
    EXPECT_EQ(a.getMaterialType(), u32(video::EMT_TRANSPARENT_VERTEX_ALPHA));
    // vertices take the diffuse colour in force when the face was read
    EXPECT_EQ(standard(mesh, 0)->Vertices[0].Color.color, video::SColor(127, 0, 127, 0).color);

    const video::SMaterial& b = mesh->getMeshBuffer(1)->getMaterial();
    // Tf 1 1 1 lets alpha stay full, so the material is solid; the 0.5 of material c gives alpha
    // 127 and the transparent type.
    EXPECT_EQ(b.getMaterialType(), u32(video::EMT_SOLID));
    // colours outside 0..1 are held at the ends
    EXPECT_EQ(b.getDiffuseColor().color, video::SColor(255, 255, 0, 127).color);
    const video::SMaterial& c = mesh->getMeshBuffer(2)->getMaterial();
    EXPECT_EQ(c.getDiffuseColor().getAlpha(), 127u);
    EXPECT_EQ(c.getMaterialType(), u32(video::EMT_TRANSPARENT_VERTEX_ALPHA));
    mesh->drop();
}

TEST_F(ObjLoading, TextureStatementsAndLookups)
{
    // Only the full paths in the temporary folder are loadable, while the libraries use bare
    // names. A texture can therefore be found only after the model's folder has been put in front.
    services.Driver->addLoadableName(dir.file("wall.png"));
    services.Driver->addLoadableName(dir.file("bumps.png"));
    // The options take a varying count of numbers (-o with one or two, -s with three), and the
    // file name must be found behind them. A bump strength stays in the parameter only when its
    // map is missing; with the map loaded, the parallax value 0.035 takes its place.
    const struct
    {
        const char* statement;
        int layer;     // where the texture lands; -1 nowhere
        bool clamped;
        u32 type;
        f32 param;
    } cases[] = {
        {"map_Kd -clamp on -o 0.5 0.5 wall.png", 0, true, video::EMT_SOLID, 0},
        {"map_Kd -o 0.5 wall.png", 0, false, video::EMT_SOLID, 0},
        {"map_Kd -clamp off -s 1 1 1 wall.png", 0, false, video::EMT_SOLID, 0},
        {"map_d wall.png", 0, false, video::EMT_TRANSPARENT_ADD_COLOR, 0},
        {"map_bump -bm 2 bumps.png", 1, false, video::EMT_PARALLAX_MAP_SOLID, 0.035f},
        {"bump -bm 2 missing.png", -1, false, video::EMT_SOLID, 2},
        {"bump 0.5 missing.png", -1, false, video::EMT_SOLID, 0.5f},
        {"map_refl wall.png", -1, false, video::EMT_SOLID, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.statement);
        // The diffuse colour is black on purpose: the check for white further down then proves
        // that the loader replaced it when it set a texture.
        dir.write("lib.mtl", std::string("newmtl t\nKd 0 0 0\n") + c.statement + "\n");
        // The driver keeps its textures from case to case: unclamp them.
        for (const char* name : {"wall.png", "bumps.png"})
        {
            video::ITexture* t = services.Driver->getTexture(dir.file(name).c_str());
            ASSERT_NE(t, nullptr);
            t->setWrapS(video::ETW_REPEAT);
            t->setWrapT(video::ETW_REPEAT);
        }
        // Has to stand between the getTexture calls above and the load, so that the names looked
        // at below come from the loader alone.
        services.Driver->clearRecords();
        scene::IAnimatedMesh* mesh = load(std::string(kQuad) + "mtllib lib.mtl\nusemtl t\nf 1/1/1 2/1/1 3/1/1\n");
        ASSERT_NE(mesh, nullptr);
        const scene::IMeshBuffer* b = mesh->getMeshBuffer(0);
        const video::SMaterial& m = b->getMaterial();
        EXPECT_EQ(m.getMaterialType(), c.type);
        EXPECT_FLOAT_EQ(m.getParam(0), c.param);
        // The name is not there as given, so the mesh's folder is tried.
        ASSERT_FALSE(services.Driver->requestedNames().empty());
        // A position of 0 means that the last name asked for starts with the folder. This holds
        // for missing maps and for map_refl too: they are looked up even though no layer receives
        // them.
        EXPECT_EQ(services.Driver->requestedNames().back().find(dir.path() + "/"), 0u);
        if (c.layer >= 0)
        {
            const video::ITexture* t = m.getTexture(static_cast<u32>(c.layer));
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->getWrapS(), c.clamped ? video::ETW_CLAMP : video::ETW_REPEAT);
            EXPECT_EQ(t->getWrapT(), c.clamped ? video::ETW_CLAMP : video::ETW_REPEAT);
            EXPECT_EQ(m.getDiffuseColor().color, video::SColor(255, 255, 255, 255).color);
        }
        else
        {
            EXPECT_EQ(m.getTexture(0), nullptr);
            EXPECT_EQ(m.getTexture(1), nullptr);
        }
        // A parallax map needs tangents, so the loader changes the buffer's vertex type. This is
        // why the buffer isn't read through standard() in this test.
        EXPECT_EQ(b->getVertexType(), c.type == video::EMT_PARALLAX_MAP_SOLID ? video::EVT_TANGENTS
                                                                              : video::EVT_STANDARD);
        mesh->drop();
    }
}

// Library and map names leaving the model's folder (a parent folder, an
// absolute path) are refused with an error: nothing outside is opened.
TEST_F(ObjLoading, NamesLeavingTheModelFolderAreRefused)
{
    // Colours tell the libraries apart: red for the one outside the model's folder, blue for those
    // inside. The diffuse colour then shows which one was read.
    dir.write("outside.mtl", "newmtl t\nKd 1 0 0\n");
    dir.write("outside.png", "x");
    // The map outside is made loadable, so that a missing texture below must come from the refusal
    // and not from a name the driver doesn't know.
    services.Driver->addLoadableName(dir.file("outside.png"));
    dir.write("models/absolute.mtl", "newmtl t\nKd 0 0 1\nmap_Kd " + dir.file("outside.png") + "\n");
    dir.write("models/parent.mtl", "newmtl t\nKd 0 0 1\nmap_Kd ../outside.png\n");
    const struct
    {
        const char* what;
        std::string library;
        bool libraryRead;
    } cases[] = {
        {"a library in a parent folder", "../outside.mtl", false},
        {"a library by absolute path", dir.file("outside.mtl"), false},
        {"a map by absolute path", "absolute.mtl", true},
        {"a map in a parent folder", "parent.mtl", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        log.clear();
        services.Driver->clearRecords();
        // The model sits in the models folder, one level down, so ../ leads to the files written
        // above. A refused name doesn't refuse the mesh, which still loads with what is left.
        scene::IAnimatedMesh* mesh =
            load(std::string(kQuad) + "mtllib " + c.library + "\nusemtl t\nf 1/1/1 2/1/1 3/1/1\n", "models/model.obj");
        ASSERT_NE(mesh, nullptr);
        const video::SMaterial& m = mesh->getMeshBuffer(0)->getMaterial();
        EXPECT_EQ(m.getTexture(0), nullptr);
        EXPECT_NE(m.getDiffuseColor().color, video::SColor(255, 255, 0, 0).color) << "the library outside was read";
        // Holds in both directions: blue when the library lies in the folder and only its map is
        // refused, and any other colour when the library itself is refused, since t then names no
        // material.
        EXPECT_EQ(c.libraryRead, m.getDiffuseColor().color == video::SColor(255, 0, 0, 255).color);
        EXPECT_TRUE(log.contains("leaves its folder", ELL_ERROR));
        // The refusal comes before the driver is asked, so not even a failed request for the
        // outside map is on record.
        EXPECT_TRUE(services.Driver->requestedNames().empty());
        mesh->drop();
    }
}

TEST_F(ObjLoading, HostileFiles)
{
    dir.write("lib.mtl", "newmtl a\nKd 1 0 0\nd 0.5\nmap_Kd -clamp on -o 1 2 3 t.png\n");
    // Combines quads, a group, a material, negative corners, a smoothing statement and corners
    // without coordinates, so that damage can strike each of these forms.
    const std::string obj = std::string(kQuad) + "mtllib lib.mtl\ng x\nusemtl a\nf 1/1/1 2/1/1 3/1/1 4/1/1\n"
                                                 "f -1 -2 -3\ns 1\nf 1//1 2//1 3//1\n";
    testsupport::HostileInputOptions options;
    options.damagedCopies = 150;
    EXPECT_TRUE(testsupport::checkHostileInput(loader, std::vector<u8>(obj.begin(), obj.end()), "hostile.obj",
                                               options));

    // Damaged libraries beside a sound mesh.
    const std::string mtl = "newmtl a\nKa 1 0 0\nKd 1 0 0\nTf 1 1 1\nNs 10\nmap_bump -bm 2 -clamp on b.png\n"
                            "newmtl b\nmap_Kd -s 1 -o 1 2 a.png\n";
    // The mesh uses both materials, so damage to either one reaches a record that takes faces.
    const std::string meshText = std::string(kQuad) + "mtllib lib.mtl\nusemtl a\nf 1 2 3\nusemtl b\nf 1 2 4\n";
    // Turns the check round: the damaged bytes arrive as a file but are written to disk as the
    // library, and the mesh text that names it stays the same.
    auto loadWithLibrary = [&](io::IReadFile* libraryFile) -> scene::IAnimatedMesh* {
        // Works for a library cut down to nothing as well: the string is then empty, the address
        // of its first character is still valid, and 0 bytes are read into it.
        std::string bytes(static_cast<size_t>(libraryFile->getSize()), '\0');
        libraryFile->read(&bytes[0], static_cast<u32>(bytes.size()));
        dir.write("lib.mtl", bytes);
        return load(meshText, "hostile-library.obj");
    };
    EXPECT_TRUE(testsupport::checkHostileInput(loadWithLibrary, std::vector<u8>(mtl.begin(), mtl.end()),
                                               "lib.mtl", options));
}

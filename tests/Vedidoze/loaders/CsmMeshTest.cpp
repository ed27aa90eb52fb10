// CSM levels from builder fixtures: both layouts, light-map names and
// layers, texture folders, vertex conversion, index order, and the faults
// mended (clamped colours, face normals, cut files, lying counts).
#include "LoaderTestSupport.h"

#include "io/IAttributes.h"
#include "scene/loaders/CCSMLoader.h"
#include "support/CapturingLogger.h"
#include "support/HostileInput.h"
#include "support/LevelBuilders.h"
#include "video/ITexture.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace loadertest;
using testsupport::CsmBuilder;

namespace
{

using LightMapBuffer = scene::CMeshBuffer<video::S3DVertex2TCoords>;

// Builds small CSM levels in memory, loads them through one loader and checks the meshes, the
// texture names asked of the driver and the log. Tests start from csmTriangle(), change the fields
// they care about, and let load() turn the builder into bytes; buffer() then gives typed access to
// the result. The driver's records and the log are shared by all loads within a test, so a test
// that loads repeatedly clears them where it depends on one load alone. A loaded mesh is dropped
// by the test that asked for it.
CsmBuilder::Surface csmTriangle(const std::string& texture, int lightMap)
{
    CsmBuilder::Surface s;
    s.texture = texture;
    s.lightMapId = lightMap;
    s.vertices = {{{{0, 0, 0}}}, {{{1, 0, 0}}}, {{{0, 1, 0}}}};
    s.triangles = {{{0, 1, 2}}};
    return s;
}

class CsmLoading : public ::testing::Test
{
protected:
    CsmLoading() { services.Driver->makeTexturesFromImages(true); }

    // The name matters as much as the bytes: the loader takes the texture folder from it ("maps/")
    // and puts the whole of it in front of the light-map names.
    scene::IAnimatedMesh* load(const CsmBuilder& b, const char* name = "maps/a.csm")
    {
        return loadBytes(loader, bytesOf(b.build()), name);
    }
    // The cast is unchecked. It holds only while the loader makes every buffer with two-coordinate
    // vertices, even for surfaces without a light map.
    static LightMapBuffer* buffer(scene::IAnimatedMesh* mesh, u32 i)
    {
        return static_cast<LightMapBuffer*>(mesh->getMesh(0)->getMeshBuffer(i));
    }

    LoaderServices services;
    testsupport::CapturingLogger log;
    // Must stay below services, since members are initialised in order of declaration and this one
    // takes its pointers from there.
    scene::CCSMLoader loader{services.SceneManager, services.FileSystem};
};

} // namespace

TEST_F(CsmLoading, LightMapsBecomeNamedTexturesInLayerOne)
{
    CsmBuilder b;
    b.lightMaps = {{1, 1, {0xFF112233}}, {2, 1, {0xFF000000, 0xFFFFFFFF}}};
    // Both surfaces use the same picture and differ only in light map, so what differs between the
    // two buffers comes from the id. Ids count from 1: id 2 picks the second light map.
    b.meshes.push_back({0, {csmTriangle("wall.jpg", 2), csmTriangle("wall.jpg", 0)}});
    scene::IAnimatedMesh* mesh = load(b);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMeshType(), scene::EAMT_CSM);
    EXPECT_EQ(services.Driver->imageTextureNames(), (std::vector<std::string>{"maps/a.csmLMAP_1", "maps/a.csmLMAP_2"}));
    EXPECT_EQ(log.count("CCSMLoader loading light map"), 2u);
    const video::SMaterial& m = buffer(mesh, 0)->getMaterial();
    EXPECT_EQ(m.getMaterialType(), static_cast<u32>(video::EMT_LIGHTMAP_M4));
    EXPECT_FALSE(m.getFlag(video::EMF_LIGHTING));
    ASSERT_NE(m.getTexture(1), nullptr);
    EXPECT_STREQ(m.getTexture(1)->getName().c_str(), "maps/a.csmlmap_2") << "names are kept in lower case";
    EXPECT_EQ(buffer(mesh, 1)->getMaterial().getTexture(1), nullptr) << "id 0 names no light map";
    // The material type does not depend on the id: a surface without a light map gets the
    // light-map type too, with layer 1 left empty.
    EXPECT_EQ(buffer(mesh, 1)->getMaterial().getMaterialType(), static_cast<u32>(video::EMT_LIGHTMAP_M4));
    mesh->drop();
}

TEST_F(CsmLoading, BothLayoutsRead)
{
    // The builder gets the same content for both versions, so only the layout differs between the
    // two passes.
    for (int version : {5, 4})
    {
        CsmBuilder b;
        b.version = version;
        b.visGroups = {"vis one"};
        b.groups = 2;
        b.meshes.push_back({3, {csmTriangle("t.jpg", 0)}});
        scene::IAnimatedMesh* mesh = load(b);
        ASSERT_NE(mesh, nullptr) << version;
        EXPECT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 1u) << version;
        mesh->drop();
    }

    // The model itself: the vis group and each mesh's vis-group id only in
    // version 5.
    CsmBuilder b;
    b.version = 5;
    b.visGroups = {"vis one"};
    b.meshes.push_back({3, {csmTriangle("t.jpg", 0)}});
    const std::vector<u8> bytes = b.build();
    u8* copy = new u8[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    io::IReadFile* file = io::createMemoryReadFile(copy, static_cast<s32>(bytes.size()), "v5.csm", true);
    scene::CSMFile csm;
    {
        scene::BinaryFileReader reader(file, true);
        ASSERT_TRUE(csm.load(&reader));
    }
    // The reader is gone by now, so the model has to hold its own copies of everything checked
    // here.
    ASSERT_EQ(csm.getVisGroupCount(), 1u);
    EXPECT_STREQ(csm.getVisGroupAt(0)->getName().c_str(), "vis one");
    EXPECT_EQ(csm.getMeshAt(0)->getVisgroupID(), 3);
    EXPECT_EQ(csm.getEntityCount(), 1u);
}

TEST_F(CsmLoading, TextureFolders)
{
    CsmBuilder b;
    b.meshes.push_back({0, {csmTriangle("wall.jpg", 0)}});
    scene::IAnimatedMesh* mesh = load(b);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(services.Driver->requestedNames().front(), "maps/wall.jpg") << "beside the level, not at the root";
    mesh->drop();

    // Forgets the first load's requests; otherwise front() below would still return
    // "maps/wall.jpg".
    services.Driver->clearRecords();
    // The parameter takes the place of the level's own folder: the name becomes
    // "textures/wall.jpg", with nothing left of "maps/".
    services.SceneManager->getParameters()->setAttribute("CSM_TexturePath", "textures");
    mesh = load(b);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(services.Driver->requestedNames().front(), "textures/wall.jpg");
    mesh->drop();
}

TEST_F(CsmLoading, VertexConversionIndexOrderAndNormals)
{
    CsmBuilder::Surface s = csmTriangle("t.jpg", 0);
    // One channel above 255, one in range and one below 0, so that both ends of the clamp are
    // used: 300, 20, -1 become 255, 20, 0.
    s.vertices[1].color = {{300, 20, -1}};
    s.vertices[1].tc = {{0.5f, 0.125f, 9}};
    s.vertices[1].lc = {{0.25f, 0.75f, 9}};
    s.vertices[1].words = {{7, 7, 7}};
    CsmBuilder b;
    b.meshes.push_back({0, {s, CsmBuilder::Surface{"none", 0, s.vertices, {}, 2}}});
    scene::IAnimatedMesh* mesh = load(b);
    ASSERT_NE(mesh, nullptr);
    LightMapBuffer* buf = buffer(mesh, 0);
    ASSERT_EQ(buf->Indices.size(), 3u);
    // The file's triangle 0, 1, 2 comes out as 0, 2, 1: the last two corners are swapped, which
    // turns the winding round.
    EXPECT_EQ(buf->Indices[0], 0);
    EXPECT_EQ(buf->Indices[1], 2);
    EXPECT_EQ(buf->Indices[2], 1);
    const video::S3DVertex2TCoords& v = buf->Vertices[1];
    EXPECT_EQ(v.Color.color, video::SColor(255, 255, 20, 0).color) << "channels clamped";
    EXPECT_EQ(v.TCoords, core::vector2df(0.5f, 0.125f));
    // The second coordinates have their v negated, 0.75 to -0.75, while the first set is taken
    // over unchanged. The third value, 9, is dropped from both.
    EXPECT_EQ(v.TCoords2, core::vector2df(0.25f, -0.75f));
    // Drawn as 0, 2, 1: (0,0,0), (0,1,0), (1,0,0) turns clockwise seen
    // from -Z, its front.
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(buf->Vertices[i].Normal, core::vector3df(0, 0, -1)) << i;
    // A surface without triangles still gives a buffer.
    EXPECT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 2u);
    EXPECT_EQ(buffer(mesh, 1)->Indices.size(), 0u);
    EXPECT_EQ(buffer(mesh, 1)->Vertices.size(), 3u);
    mesh->drop();
}

TEST_F(CsmLoading, LyingFilesAreRefused)
{
    // The bytes come from a function, so each file is built only when its turn comes. The message
    // is the piece of text the error log must contain, which ties the refusal to its cause.
    struct Case
    {
        const char* what;
        std::function<std::vector<u8>()> bytes;
        const char* message;
    };
    // Returns a new, well-formed level each time, so a case can break one thing without affecting
    // the others.
    const auto base = [] {
        CsmBuilder b;
        b.lightMaps = {{1, 1, {0xFF112233}}};
        b.meshes.push_back({0, {csmTriangle("t.jpg", 1)}});
        return b;
    };
    const Case cases[] = {
        {"index past the surface",
         [&] {
             CsmBuilder b = base();
             // The surface has three vertices, so 2 is the last valid index and 3 is the first one
             // past them.
             b.meshes[0].surfaces[0].triangles[0][2] = 3;
             return b.build();
         },
         "addresses no vertex"},
        {"negative index",
         [&] {
             CsmBuilder b = base();
             b.meshes[0].surfaces[0].triangles[0][0] = -1;
             return b.build();
         },
         "addresses no vertex"},
        {"light map larger than the file",
         [&] {
             CsmBuilder b = base();
             // The width now promises 100000 pixels a row while the file still holds data for one.
             b.lightMaps[0].width = 100000;
             return b.build();
         },
         "cut short"},
        {"cut before the camera",
         [&] {
             std::vector<u8> v = base().build();
             v.resize(v.size() - 4);
             return v;
         },
         "cut short"},
        {"a huge group count", [] { CsmBuilder b; b.groups = 0; auto v = b.build(); v[4] = 0xFF; v[5] = 0xFF; v[6] = 0xFF; v[7] = 0x7F; return v; },
         "cut short"},
    };
    for (const Case& c : cases)
    {
        // Several cases expect the same message, so an earlier case's line would otherwise satisfy
        // a later one.
        log.clear();
        scene::IAnimatedMesh* mesh = loadBytes(loader, bytesOf(c.bytes()), "maps/a.csm");
        EXPECT_EQ(mesh, nullptr) << c.what;
        EXPECT_TRUE(log.contains(c.message, ELL_ERROR)) << c.what;
        if (mesh)
            mesh->drop();
    }

    // Adds a vis group, a second surface and a line to the base level, so the input check gets
    // bytes with more kinds of record than the cases above.
    CsmBuilder b = base();
    b.version = 5;
    b.visGroups = {"v"};
    b.meshes[0].surfaces.push_back(csmTriangle("u.jpg", 0));
    b.meshes[0].surfaces[1].lines = 1;
    EXPECT_TRUE(testsupport::checkHostileInput(loader, b.build(), "maps/a.csm"));
}

// Quake 3 levels from builder fixtures: the buffer grid, lightmap remapping,
// cleaning, axes and rounding, vertex colours, shader-driven faces, curved
// patches, the lump and face checks, and hostile files.
#include "Q3TestSupport.h"

#include "io/CFileSystem.h"
#include "scene/SAnimatedMesh.h"
#include "scene/loaders/CBSPMeshFileLoader.h"
#include "scene/loaders/CQ3LevelMesh.h"
#include "support/BspBuilder.h"
#include "support/CapturingLogger.h"
#include "support/HostileInput.h"
#include "video/ITexture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace duz;
using namespace q3test;
using namespace loadertest;
using testsupport::BspBuilder;

namespace
{

using Q3Buffer = scene::CMeshBuffer<video::S3DVertex2TCoords>;

// Each test describes a small level with BspBuilder, lets the loader turn the bytes into a level
// mesh and checks the result. Q3Services supplies the files, textures and scene manager and
// records which file names were asked for. A level returned by load() belongs to the test, which
// drops it.
class Q3Levels : public ::testing::Test
{
protected:
    Q3Levels()
    {
        services.texture("textures/base/floor.jpg");
        services.texture("textures/base/sky.tga");
    }

    // Returns null when the loader refuses the bytes, so the result is checked before use. The
    // name affects the outcome as well: lightmap textures are named after it, as in
    // maps/test.bsp.lightmap.0.
    scene::IQ3LevelMesh* load(const BspBuilder& b, const char* name = "maps/test.bsp")
    {
        return static_cast<scene::IQ3LevelMesh*>(loadBytes(loader, bytesOf(b.build()), name));
    }
    // Nothing is checked here: the mesh must exist, i must be below its buffer count and the
    // buffer must hold S3DVertex2TCoords vertices, or the cast is wrong.
    static Q3Buffer* buffer(scene::IQ3LevelMesh* level, s32 mesh, u32 i)
    {
        return static_cast<Q3Buffer*>(level->getMesh(mesh)->getMeshBuffer(i));
    }
    static std::string textureName(const video::SMaterial& m, u32 layer)
    {
        return m.getTexture(layer) ? m.getTexture(layer)->getName().c_str() : "";
    }

    // Members are initialised in the order they are declared, and the loader's initialiser reads
    // the services, so services has to stay above loader.
    Q3Services services;
    testsupport::CapturingLogger log;
    scene::CBSPMeshFileLoader loader{services.SceneManager, services.FileSystem};
};

TEST_F(Q3Levels, SampleLevelFillsTheBufferGridAndCleansIt)
{
    scene::IQ3LevelMesh* level = load(testsupport::sampleBspLevel());
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getMeshType(), scene::EAMT_BSP);
    EXPECT_EQ(level->getFrameCount(), 1u);
    EXPECT_TRUE(log.contains("Loaded texture"));

    // Slots (l + 1)(T + 1) + (t + 1): the patches (texture 1, no lightmap)
    // are slot 2, the polygon and mesh face (texture 0, lightmap 0) slot 4.
    scene::IMesh* geometry = level->getMesh(0);
    // The sample has two textures and one lightmap, so the grid starts with (1 + 1)(2 + 1) = 6
    // slots. The four empty ones are removed and the order is kept, which makes slot 2 buffer 0
    // and slot 4 buffer 1.
    ASSERT_EQ(geometry->getMeshBufferCount(), 2u);
    Q3Buffer* patches = buffer(level, 0, 0);
    Q3Buffer* polygons = buffer(level, 0, 1);
    // A block of 3 x 3 control points becomes 9 x 9 = 81 vertices and 8 x 8 cells of two
    // triangles, 384 indices. The 3 x 3 patch is one block and the 5 x 3 patch two, which do not
    // share vertices.
    EXPECT_EQ(patches->getVertexCount(), 81u + 162u);
    EXPECT_EQ(patches->getIndexCount(), 384u + 768u);
    EXPECT_EQ(textureName(patches->Material, 0), "textures/base/sky.tga");
    EXPECT_EQ(textureName(patches->Material, 1), "");

    EXPECT_EQ(polygons->getVertexCount(), 8u);
    ASSERT_EQ(polygons->getIndexCount(), 12u);
    // The polygon and the mesh face have four vertices each. The second face's indices are moved
    // up by the four vertices already in the buffer, so 0, 1, 2, 0, 2, 3 becomes 4, 5, 6, 4, 6, 7.
    const u16 expected[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    for (u32 i = 0; i < 12; ++i)
        EXPECT_EQ(polygons->Indices[i], expected[i]) << i;
    EXPECT_EQ(textureName(polygons->Material, 0), "textures/base/floor.jpg");
    EXPECT_EQ(textureName(polygons->Material, 1), "maps/test.bsp.lightmap.0");
    EXPECT_EQ(polygons->Material.getMaterialType(), video::EMT_LIGHTMAP_M4);
    EXPECT_FLOAT_EQ(polygons->Material.getParam(1), -1.0f); // texture without shader
    // The mesh face sits at file z = 20, the engine's y.
    EXPECT_EQ(polygons->Vertices[4].Pos, core::vector3df(0, 20, 0));

    EXPECT_EQ(level->getMesh(1)->getMeshBufferCount(), 0u); // the billboard adds nothing
    EXPECT_EQ(level->getMesh(2)->getMeshBufferCount(), 0u);
    EXPECT_EQ(level->getMesh(3), nullptr);
    EXPECT_EQ(level->getMesh(-1), nullptr);

    const scene::quake3::tQ3EntityList* entities = level->getEntityList();
    ASSERT_EQ(entities->size(), 2u);
    EXPECT_STREQ((*entities)[0].name.c_str(), "info_player_deathmatch");
    EXPECT_STREQ((*entities)[1].getGroup(1)->get("message").c_str(), "test level");

    EXPECT_TRUE(testsupport::meshIsWhole(level));
    level->releaseMesh(1);
    level->releaseMesh(1);
    level->releaseMesh(7);
    EXPECT_EQ(level->getMesh(1), nullptr);
    level->drop();
}

TEST_F(Q3Levels, AxesRoundingAndSaturatedColours)
{
    BspBuilder b;
    b.textures = {"textures/base/floor"};
    BspBuilder::Face& f = b.addQuad(0, -1, 0.0f);
    (void)f;
    // The engine's axes are the file's x, z and y, so (1.4, 2.6, 3.5) turns into (1.4, 3.5, 2.6)
    // and is rounded to (1, 4, 3). Three different values make a swapped axis show.
    b.vertices[0].pos = {{1.4f, 2.6f, 3.5f}};
    b.vertices[0].normal = {{0.0f, 0.0f, 2.0f}};
    // The bytes are red, green, blue and alpha, while SColor takes alpha first: 63 x 4 = 252, 10 x
    // 4 = 40, and 64 x 4 = 256 and 200 x 4 = 800 are held at 255.
    b.vertices[0].color = {{10, 64, 200, 63}};
    // A normal without length cannot be scaled to unit length; it has to stay zero instead of
    // being divided by zero.
    b.vertices[1].normal = {{0.0f, 0.0f, 0.0f}};
    scene::IQ3LevelMesh* level = load(b);
    ASSERT_NE(level, nullptr);
    Q3Buffer* q = buffer(level, 0, 0);
    EXPECT_EQ(q->Vertices[0].Pos, core::vector3df(1, 4, 3));
    EXPECT_EQ(q->Vertices[0].Normal, core::vector3df(0, 1, 0));
    EXPECT_EQ(q->Vertices[1].Normal, core::vector3df(0, 0, 0));
    // No lightmap: vertex colours count, four times, saturating.
    EXPECT_EQ(q->Vertices[0].Color, video::SColor(252, 40, 255, 255));
    level->drop();
}

TEST_F(Q3Levels, BadLightmapIndicesAreRemappedAndTexturelessFacesDropped)
{
    BspBuilder b;
    b.textures = {"textures/base/floor"};
    b.addLightmap(1, 2, 3);
    b.addQuad(0, 5, 0.0f);   // lightmap past the table: none
    b.addQuad(0, -7, 1.0f);  // below -1: none
    b.addQuad(-1, 0, 2.0f);  // no texture: cleaned away
    scene::IQ3LevelMesh* level = load(b);
    ASSERT_NE(level, nullptr);
    // With one texture and one lightmap the first two quads both land in slot (-1 + 1) x 2 + (0 +
    // 1) = 1, so one buffer holds their 8 vertices. The third lands in slot 2, which has no
    // texture, and is removed although it has geometry.
    ASSERT_EQ(level->getMesh(0)->getMeshBufferCount(), 1u);
    Q3Buffer* q = buffer(level, 0, 0);
    EXPECT_EQ(q->getVertexCount(), 8u);
    EXPECT_EQ(q->Material.getTexture(1), nullptr);
    EXPECT_EQ(q->Material.getMaterialType(), video::EMT_SOLID);
    level->drop();
}

TEST_F(Q3Levels, ShaderFacesGoToTheItemMeshAndLightmapStagesTakeTheNextMap)
{
    // The script must be in place before the level is loaded. The face's texture name,
    // textures/base/floor, leads to scripts/base.shader and is also the name of the shader in it.
    services.FileSystem->put("scripts/base.shader", "textures/base/floor\n{\ncull disable\n{\nmap $lightmap\n}\n"
                                                   "{\nmap textures/base/floor_detail.tga\n"
                                                   "blendfunc gl_one gl_one\n}\n}\n");
    services.texture("textures/base/floor_detail.jpg");
    BspBuilder b;
    b.textures = {"textures/base/floor"};
    b.addQuad(0, -1, 0.0f);
    scene::IQ3LevelMesh* level = load(b);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getMesh(0)->getMeshBufferCount(), 0u);
    ASSERT_EQ(level->getMesh(1)->getMeshBufferCount(), 1u);
    Q3Buffer* q = buffer(level, 1, 0);
    // Both the texture and the additive blend come from the second stage. The script says tga and
    // only the jpg exists, so the extension in a map line does not decide which file is used.
    EXPECT_EQ(textureName(q->Material, 0), "textures/base/floor_detail.jpg");
    EXPECT_EQ(q->Material.getMaterialType(), video::EMT_TRANSPARENT_ADD_COLOR);
    EXPECT_FALSE(q->Material.getFlag(video::EMF_BACK_FACE_CULLING));
    // shader id 1; the "$lightmap" stage is solid; 4 groups or fewer
    EXPECT_FLOAT_EQ(q->Material.getParam(1), static_cast<f32>(1 | 0x20000 | 0x10000));
    level->drop();
}

// Effect scripts and textures a level names outside the game's folder (a
// parent folder, an absolute path) are refused without being looked for.
TEST_F(Q3Levels, NamesLeavingTheGameFolderAreRefused)
{
    // The files outside the folder do exist here, so a null shader means that the name was refused
    // and not that the file could not be found.
    services.FileSystem->put("../../outside.shader", "textures/x/y\n{\n}\n");
    services.FileSystem->put("/outside.shader", "textures/x/z\n{\n}\n");
    services.texture("../outside.jpg");
    services.texture("/outside.jpg");
    BspBuilder b;
    b.textures = {"../outside.tga", "/outside", "textures/base/floor"};
    b.effects = {"../../outside.shader", "/outside.shader"};
    b.addQuad(0, -1, 0.0f);
    b.addQuad(1, -1, 1.0f);
    b.addQuad(2, -1, 2.0f);
    scene::IQ3LevelMesh* level = load(b);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getShader("textures/x/y", false), nullptr);
    EXPECT_EQ(level->getShader("textures/x/z", false), nullptr);
    EXPECT_TRUE(log.contains("Q3 shader script name leaves its folder", ELL_ERROR));
    EXPECT_TRUE(log.contains("Q3 shader texture name leaves its folder", ELL_ERROR));
    for (const std::string& asked : services.FileSystem->Asked)
        EXPECT_TRUE(asked.find("../") == std::string::npos && asked[0] != '/') << asked;
    // The texture inside the folder still loads.
    bool floor = false;
    for (u32 i = 0; i < level->getMesh(0)->getMeshBufferCount(); ++i)
        floor = floor || textureName(buffer(level, 0, i)->Material, 0) == "textures/base/floor.jpg";
    EXPECT_TRUE(floor);
    level->drop();
}

TEST_F(Q3Levels, PatchSizes)
{
    const struct
    {
        // A patch has ((w - 1) / 2) x ((h - 1) / 2) blocks in whole numbers: 5 x 5 gives 2 x 2 =
        // 4, so 4 x 81 = 324 vertices, while 3 x 2 gives 1 x 0 and adds nothing.
        s32 w, h;
        u32 vertices, indices;
    } cases[] = {{3, 3, 81, 384}, {5, 3, 162, 768}, {3, 2, 0, 0}, {5, 5, 324, 1536}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.w * 10 + c.h);
        BspBuilder b;
        b.textures = {"textures/base/sky"};
        b.addPatch(0, -1, c.w, c.h);
        b.addQuad(0, -1, 0.0f); // keeps the buffer alive when the patch adds nothing
        scene::IQ3LevelMesh* level = load(b);
        ASSERT_NE(level, nullptr);
        Q3Buffer* q = buffer(level, 0, 0);
        EXPECT_EQ(q->getVertexCount(), c.vertices + 4);
        EXPECT_EQ(q->getIndexCount(), c.indices + 6);
        if (c.vertices)
        {
            // The control corners are on the surface; white without colours.
            EXPECT_EQ(q->Vertices[0].Pos, core::vector3df(0, 0, 0));
            // Control points are 10 apart. In a 9 x 9 block vertex 80 is the last corner and
            // vertex 40 = 4 x 9 + 4 the centre; wider patches begin with the same block.
            EXPECT_EQ(q->Vertices[80].Pos, core::vector3df(20, 0, 20));
            EXPECT_EQ(q->Vertices[40].Pos, core::vector3df(10, 0, 10));
        }
        EXPECT_TRUE(testsupport::meshIsWhole(level));
        level->drop();
    }
}

TEST_F(Q3Levels, ABufferReaching65536VerticesGoesOnInANewOne)
{
    BspBuilder b;
    b.textures = {"textures/base/sky"};
    // 9 x 9 control points: 16 blocks of 81 vertices = 1296 per face.
    for (int i = 0; i < 51; ++i)
        b.addPatch(0, -1, 9, 9);
    scene::IQ3LevelMesh* level = load(b);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->getMesh(0)->getMeshBufferCount(), 2u);
    // 16-bit indices reach only 65536 vertices. 50 faces make 64800; the 51st would make 66096 and
    // moves to the new buffer as a whole, although 736 places were still free.
    EXPECT_EQ(buffer(level, 0, 0)->getVertexCount(), 50u * 1296u);
    EXPECT_EQ(buffer(level, 0, 1)->getVertexCount(), 1296u);
    EXPECT_EQ(buffer(level, 0, 1)->Material.getTexture(0), buffer(level, 0, 0)->Material.getTexture(0));
    EXPECT_TRUE(testsupport::meshIsWhole(level));
    level->drop();
}

TEST_F(Q3Levels, DamagedFilesAreRefusedWithALine)
{
    // Each row breaks one thing in a good level and gives words from the error it must cause.
    // Several values sit on an edge: texture 2 is the first past a table of two, mesh vertex 4 the
    // first past a four-vertex face, and 100 + 0x7FFFFFF0 does not fit a signed 32-bit sum.
    const struct
    {
        const char* what;
        void (*damage)(BspBuilder&);
        const char* message;
    } cases[] = {
        {"version 47", [](BspBuilder& b) { b.version = 47; }, "unknown header"},
        {"magic", [](BspBuilder& b) { b.magic = 0x12345678; }, "unknown header"},
        {"lump past the end", [](BspBuilder& b) { b.lumpOverride[13] = {100, 0x7FFFFFF0}; }, "outside the file"},
        {"negative lump", [](BspBuilder& b) { b.lumpOverride[10] = {-4, 44}; }, "outside the file"},
        {"texture index", [](BspBuilder& b) { b.faces[0].texture = 2; }, "texture"},
        {"vertex range", [](BspBuilder& b) { b.faces[0].numVerts = 1000; }, "vertex table"},
        {"mesh vertex range", [](BspBuilder& b) { b.faces[0].firstMeshVert = -1; }, "mesh vertices"},
        {"mesh vertex value", [](BspBuilder& b) { b.meshVerts[2] = 4; }, "outside its face"},
        {"patch width 0", [](BspBuilder& b) { b.faces[2].width = 0; }, "patch"},
        {"patch too large", [](BspBuilder& b) { b.faces[2].width = 4; }, "patch"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh level and an empty log for each row keep earlier damage or an earlier message
        // from deciding this one.
        BspBuilder b = testsupport::sampleBspLevel();
        c.damage(b);
        log.clear();
        EXPECT_EQ(load(b), nullptr);
        EXPECT_TRUE(log.contains(c.message, ELL_ERROR));
    }
}

TEST_F(Q3Levels, HostileFilesNeverCrash)
{
    testsupport::HostileInputOptions options;
    options.damagedCopies = 200;
    BspBuilder b = testsupport::sampleBspLevel();
    b.lightmaps.clear(); // keeps the fixture short
    // The lightmap table is now empty, so the faces are set to -1 to keep the undamaged fixture
    // consistent.
    for (BspBuilder::Face& f : b.faces)
        f.lightmap = -1;
    EXPECT_TRUE(testsupport::checkHostileInput(loader, b.build(), "maps/hostile.bsp", options));
}

TEST_F(Q3Levels, ALoneShaderScriptBecomesALevelOfShaders)
{
    services.FileSystem->put("scripts/extra.shader", "textures/x/y\n{\n}\n");
    io::IReadFile* file = services.FileSystem->createAndOpenFile("scripts/extra.shader");
    scene::IAnimatedMesh* mesh = loader.createMesh(file);
    file->drop();
    ASSERT_NE(mesh, nullptr);
    auto* level = static_cast<scene::IQ3LevelMesh*>(mesh);
    EXPECT_NE(level->getShader("textures/x/y", false), nullptr);
    // A script brings no geometry, so getMesh can return null even on a level that loaded.
    EXPECT_EQ(level->getMesh(0), nullptr);
    mesh->drop();

    // A script the caller names by an absolute path, or from a parent
    // folder, is the caller's own choice: it is read like any other (only
    // names a level file gives are held to the game's folder).
    for (const char* name : {"/abs/scripts/own.shader", "../own/extra.shader"})
    {
        SCOPED_TRACE(name);
        services.FileSystem->put(name, "textures/x/w\n{\n}\ntextures/x/v\n{\n}\n");
        io::IReadFile* own = services.FileSystem->createAndOpenFile(name);
        ASSERT_NE(own, nullptr);
        scene::IAnimatedMesh* ownMesh = loader.createMesh(own);
        own->drop();
        ASSERT_NE(ownMesh, nullptr);
        auto* ownLevel = static_cast<scene::IQ3LevelMesh*>(ownMesh);
        EXPECT_NE(ownLevel->getShader("textures/x/w", false), nullptr);
        EXPECT_NE(ownLevel->getShader("textures/x/v", false), nullptr);
        ownMesh->drop();
    }
    EXPECT_FALSE(log.contains("leaves its folder", ELL_ERROR));

    EXPECT_TRUE(loader.isALoadableFileExtension("a.bsp.gz"));
    EXPECT_TRUE(loader.isALoadableFileExtension("x.shader"));
    EXPECT_FALSE(loader.isALoadableFileExtension("a.BSP"));
}

TEST_F(Q3Levels, TheSceneManagerLoadsLevelsByName)
{
    services.FileSystem->put("maps/q.bsp", bytesOf(testsupport::sampleBspLevel().build()));
    // The fixture's loader is not called here: the scene manager has to find a loader for the name
    // itself. The test does not own this mesh and so does not drop it.
    scene::IAnimatedMesh* mesh = services.SceneManager->getMesh("maps/q.bsp");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMeshType(), scene::EAMT_BSP);
}

} // namespace

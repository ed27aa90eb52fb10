// The level mesh's alternative builders on builder levels: constructMesh's
// buffer grid of unshared polygon corners and thirds-cut patches,
// loadTextures' slots, and the control-grid patch of createCurvedSurface3.
#include "Q3TestSupport.h"

#include "scene/loaders/CBSPMeshFileLoader.h"
#include "scene/loaders/CQ3LevelMesh.h"
#include "support/BspBuilder.h"
#include "support/CapturingLogger.h"
#include "video/ITexture.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace q3test;
using namespace loadertest;
using testsupport::BspBuilder;

namespace
{

using Q3AltBuffer = scene::CMeshBuffer<video::S3DVertex2TCoords>;

class Q3AlternativeBuilders : public ::testing::Test
{
protected:
    Q3AlternativeBuilders()
    {
        services.texture("textures/base/floor.jpg");
        services.texture("textures/base/sky.tga");
    }
    ~Q3AlternativeBuilders() override
    {
        if (level)
            level->drop();
    }

    // Loads the level and lets its own geometry go, so that mesh 0 is built
    // anew by the alternative builder.
    scene::CQ3LevelMesh* loadBare(const BspBuilder& b)
    {
        level = static_cast<scene::CQ3LevelMesh*>(loadBytes(loader, bytesOf(b.build()), "maps/test.bsp"));
        if (level)
            level->releaseMesh(0);
        return level;
    }
    Q3AltBuffer* buffer(u32 i) const { return static_cast<Q3AltBuffer*>(level->getMesh(0)->getMeshBuffer(i)); }
    static std::string textureName(const video::SMaterial& m, u32 layer)
    {
        return m.getTexture(layer) ? m.getTexture(layer)->getName().c_str() : "";
    }

    Q3Services services;
    testsupport::CapturingLogger log;
    scene::CBSPMeshFileLoader loader{services.SceneManager, services.FileSystem};
    scene::CQ3LevelMesh* level = nullptr;
};

TEST_F(Q3AlternativeBuilders, ConstructMeshFillsTheGridWithCornersAndThirds)
{
    ASSERT_NE(loadBare(testsupport::sampleBspLevel()), nullptr);
    EXPECT_EQ(level->getMesh(0), nullptr);
    level->constructMesh();
    ASSERT_NE(level->getMesh(0), nullptr);
    // (T + 1)(L + 1) = 3 x 2 buffers, light-mapped and unlit.
    ASSERT_EQ(level->getMesh(0)->getMeshBufferCount(), 6u);
    for (u32 i = 0; i < 6; ++i)
    {
        EXPECT_EQ(buffer(i)->Material.getMaterialType(), video::EMT_LIGHTMAP_M4);
        EXPECT_FALSE(buffer(i)->Material.getFlag(video::EMF_LIGHTING));
    }

    // The polygon (texture 0, lightmap 0: slot 4) as unshared corners; the
    // mesh face (type 3) and the billboard add nothing.
    Q3AltBuffer* polygon = buffer(4);
    ASSERT_EQ(polygon->getVertexCount(), 6u);
    ASSERT_EQ(polygon->getIndexCount(), 6u);
    for (u16 i = 0; i < 6; ++i)
        EXPECT_EQ(polygon->Indices[i], i);
    EXPECT_EQ(polygon->Vertices[1].Pos, core::vector3df(10, 0, 0));
    EXPECT_EQ(polygon->Vertices[2].Pos, core::vector3df(10, 0, 10));
    EXPECT_EQ(polygon->Vertices[5].Pos, core::vector3df(0, 0, 10));
    EXPECT_EQ(polygon->Vertices[0].Normal, core::vector3df(0, 1, 0));
    EXPECT_EQ(polygon->Vertices[0].Color, video::SColor(255, 255, 255, 255));

    // The patches (texture 1, no lightmap: slot 2): one block of 3 x 3 and
    // two of 5 x 3, each nine quads of four vertices.
    Q3AltBuffer* patches = buffer(2);
    ASSERT_EQ(patches->getVertexCount(), 3u * 36u);
    ASSERT_EQ(patches->getIndexCount(), 3u * 54u);
    // The builder's control grid is flat, so the surface is too: the first
    // quad's far corner lies a third of the way (20 / 3, rounded).
    EXPECT_EQ(patches->Vertices[0].Pos, core::vector3df(0, 0, 0));
    EXPECT_EQ(patches->Vertices[3].Pos, core::vector3df(7, 0, 7));
    EXPECT_EQ(patches->Vertices[1].Pos, core::vector3df(0, 0, 7));
    EXPECT_EQ(patches->Vertices[2].Pos, core::vector3df(7, 0, 0));
    EXPECT_EQ(patches->Vertices[35].Pos, core::vector3df(20, 0, 20));
    const u16 first[6] = {0, 1, 2, 2, 1, 3};
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(patches->Indices[i], first[i]);
    EXPECT_EQ(patches->Indices[6], 4);
    EXPECT_EQ(patches->Vertices[5].Color, video::SColor(255, 255, 255, 255));

    for (u32 i : {0u, 1u, 3u, 5u})
        EXPECT_EQ(buffer(i)->getVertexCount(), 0u) << i;
}

TEST_F(Q3AlternativeBuilders, LoadTexturesFillsTheSlots)
{
    BspBuilder b = testsupport::sampleBspLevel();
    b.textures.push_back("textures/base/missing");
    ASSERT_NE(loadBare(b), nullptr);
    level->constructMesh();
    log.clear();
    level->loadTextures();
    ASSERT_EQ(level->getMesh(0)->getMeshBufferCount(), 8u); // (3 + 1) x (1 + 1)
    EXPECT_TRUE(log.contains("Q3: no texmap for texturename ", ELL_WARNING));
    EXPECT_TRUE(log.contains("textures/base/missing"));

    // Buffer j (T + 1) + k: lightmap slot j, texture slot k.
    const video::SMaterial& lit = buffer(4 + 1)->Material;
    EXPECT_EQ(textureName(lit, 0), "textures/base/floor.jpg");
    EXPECT_EQ(textureName(lit, 1), "maps/test.bsp.lightmap.1");
    EXPECT_EQ(lit.getMaterialType(), video::EMT_LIGHTMAP_M4);
    const video::SMaterial& unlit = buffer(2)->Material;
    EXPECT_EQ(textureName(unlit, 0), "textures/base/sky.tga");
    EXPECT_EQ(textureName(unlit, 1), "");
    EXPECT_EQ(unlit.getMaterialType(), video::EMT_SOLID);
    const video::SMaterial& missing = buffer(4 + 3)->Material;
    EXPECT_EQ(textureName(missing, 0), "");
    EXPECT_EQ(missing.getMaterialType(), video::EMT_SOLID);
    EXPECT_EQ(buffer(0)->Material.getMaterialType(), video::EMT_SOLID);
}

TEST_F(Q3AlternativeBuilders, CurvedSurface3DrawsTheControlGrid)
{
    BspBuilder b = testsupport::sampleBspLevel();
    for (BspBuilder::Vertex& v : b.vertices)
        v.color = {{20, 70, 10, 100}};
    ASSERT_NE(loadBare(b), nullptr);

    for (s32 colours : {0, 1})
    {
        SCOPED_TRACE(colours);
        Q3AltBuffer* target = DUZ_NEW Q3AltBuffer();
        target->Vertices.push_back(video::S3DVertex2TCoords()); // indices continue after it
        level->createCurvedSurface3(target, 3, 8, colours);     // the 5 x 3 patch; the level is ignored
        ASSERT_EQ(target->getVertexCount(), 1u + 15u);
        ASSERT_EQ(target->getIndexCount(), 4u * 2u * 6u);
        const u16 cell[6] = {1, 6, 7, 1, 7, 2};
        for (u32 i = 0; i < 6; ++i)
            EXPECT_EQ(target->Indices[i], cell[i]);
        EXPECT_EQ(target->Indices.getLast(), 1 + 1 * 5 + 3 + 1);
        EXPECT_EQ(target->Vertices[15].Pos, core::vector3df(40, 0, 20));
        EXPECT_EQ(target->Vertices[1].Color,
                  colours ? video::SColor(255, 80, 255, 40) : video::SColor(255, 255, 255, 255));
        target->drop();
    }
}

TEST_F(Q3AlternativeBuilders, PatchVariantsRefuseWhatTheyCannotBuild)
{
    BspBuilder b;
    b.textures = {"textures/base/sky"};
    b.addPatch(0, -1, 3, 2);
    b.addQuad(0, -1, 0.0f);
    ASSERT_NE(loadBare(b), nullptr);
    Q3AltBuffer* target = DUZ_NEW Q3AltBuffer();
    level->createCurvedSurface(target, 0);  // two rows: no block
    level->createCurvedSurface(target, 7);  // no such face
    level->createCurvedSurface(target, -1);
    level->createCurvedSurface3(target, 9, 8, 1);
    EXPECT_EQ(target->getVertexCount(), 0u);
    // A 3 x 2 grid still has two cells.
    level->createCurvedSurface3(target, 0, 8, 0);
    EXPECT_EQ(target->getVertexCount(), 6u);
    EXPECT_EQ(target->getIndexCount(), 12u);
    // The quad face is no patch; its size is 0 x 0.
    level->createCurvedSurface(target, 1);
    EXPECT_EQ(target->getVertexCount(), 6u);
    target->drop();

    // The unused lumps read nothing.
    level->loadPlanes(nullptr, nullptr);
    level->loadVisData(nullptr, nullptr);
}

} // namespace

// OCT levels from builder fixtures: records placed by id, slot clamping,
// triangle order, lightmap pixels, the material layer rules and pruning,
// the lights, and damaged files.
#include "Q3TestSupport.h"

#include "scene/ILightSceneNode.h"
#include "scene/ISceneNode.h"
#include "scene/loaders/COCTLoader.h"
#include "support/CapturingLogger.h"
#include "support/HostileInput.h"
#include "support/OctBuilder.h"
#include "video/EVideoDriverOptions.h"
#include "video/IImage.h"
#include "video/ITexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace duz;
using namespace q3test;
using namespace loadertest;
using testsupport::OctBuilder;

namespace
{

using OctBuffer = scene::CMeshBuffer<video::S3DVertex2TCoords>;

// The three bytes are the column, the row and a constant 7, so a swapped axis or a swapped colour
// order changes the result. Pixel (3, 1) gives {3, 1, 7}.
std::array<u8, 3> octGradient(int x, int y) { return {{static_cast<u8>(x), static_cast<u8>(y), 7}}; }

// Each test gets its own services, log and loader. Only tex/a.tga and tex/b.tga are registered
// with the services, so a fixture naming another file has a missing texture.
class OctLevels : public ::testing::Test
{
protected:
    OctLevels()
    {
        services.texture("tex/a.tga");
        services.texture("tex/b.tga");
    }
    // The name matters beyond the log: lightmap textures are named after it, and textures are
    // looked for in its directory. The caller must drop the returned mesh, which is null for a
    // refused file.
    scene::IAnimatedMesh* load(const OctBuilder& b, const char* name = "e1.oct")
    {
        return loadBytes(loader, bytesOf(b.build()), name);
    }
    // The cast is unchecked and relies on the loader building two-coordinate buffers throughout.
    // Check the buffer count before asking for an index.
    static OctBuffer* buffer(scene::IAnimatedMesh* mesh, u32 i)
    {
        return static_cast<OctBuffer*>(mesh->getMesh(0)->getMeshBuffer(i));
    }
    // An empty layer gives an empty string, so a test can compare it like a name without a null
    // check.
    static std::string textureName(const video::SMaterial& m, u32 layer)
    {
        return m.getTexture(layer) ? m.getTexture(layer)->getName().c_str() : "";
    }
    // Two textures written in reverse id order, one lightmap.
    static OctBuilder twoTextures()
    {
        OctBuilder b;
        // The backslash is deliberate: the texture is registered, and later expected, as
        // tex/b.tga.
        b.textures.push_back({1, "tex\\b.tga"});
        b.textures.push_back({0, "tex/a.tga"});
        b.lightmaps.push_back(OctBuilder::lightmap(0, octGradient));
        return b;
    }

    Q3Services services;
    testsupport::CapturingLogger log;
    // Built from the services, so it has to stay declared after them.
    scene::COCTLoader loader{services.SceneManager, services.FileSystem};
};

TEST_F(OctLevels, AnEmptyLevelHasNoBuffers)
{
    scene::IAnimatedMesh* mesh = load(OctBuilder());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMeshType(), scene::EAMT_OCT);
    EXPECT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 0u);
    EXPECT_EQ(mesh->getBoundingBox(), core::aabbox3df(0, 0, 0, 0, 0, 0));
    mesh->drop();
    // The extension may stand in the middle of the name, and its case counts.
    EXPECT_TRUE(loader.isALoadableFileExtension("level.oct.bak"));
    EXPECT_FALSE(loader.isALoadableFileExtension("LEVEL.OCT"));
}

TEST_F(OctLevels, RecordsGoByIdAndSlotsClamp)
{
    OctBuilder b = twoTextures();
    b.addFace({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 0, 0);  // a, lightmap
    b.addFace({{0, 0, 5}, {1, 0, 5}, {1, 1, 5}}, 9, 9);  // past the end: b, lightmap
    scene::IAnimatedMesh* mesh = load(b);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 2u);
    // Slot 0 is the second texture record in the file, so this name shows that records are placed
    // by their id and not by file order.
    EXPECT_EQ(textureName(buffer(mesh, 0)->Material, 0), "tex/a.tga");
    EXPECT_EQ(textureName(buffer(mesh, 1)->Material, 0), "tex/b.tga");
    for (u32 i = 0; i < 2; ++i)
    {
        const video::SMaterial& m = buffer(mesh, i)->Material;
        // Names count from 1, so lightmap slot 0 is called lightmap.1. Slot 9 of the second face
        // clamps to the same one.
        EXPECT_EQ(textureName(m, 1), "e1.oct.lightmap.1");
        EXPECT_EQ(m.getMaterialType(), video::EMT_LIGHTMAP);
        EXPECT_FALSE(m.getFlag(video::EMF_LIGHTING));
    }
    EXPECT_EQ(buffer(mesh, 0)->Vertices[0].TCoords2, core::vector2df(0, 0));
    EXPECT_EQ(buffer(mesh, 0)->Vertices[1].TCoords2, core::vector2df(0.5f, 0));
    mesh->drop();
}

TEST_F(OctLevels, TrianglesFanFromTheLastVertex)
{
    // Indices count from the face's first vertex. Triangles begin at the last corner and then
    // close in from both ends: five corners give (4, 0, 1), (4, 1, 3) and (3, 1, 2), which is no
    // longer a plain fan. Two corners make no triangle, but the level still loads.
    const struct
    {
        size_t corners;
        std::vector<u16> indices;
    } cases[] = {
        {3, {2, 0, 1}},
        {4, {3, 0, 1, 3, 1, 2}},
        {5, {4, 0, 1, 4, 1, 3, 3, 1, 2}},
        {2, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.corners);
        OctBuilder b = twoTextures();
        std::vector<std::array<float, 3>> corners;
        // The corners lie on y = x * x, so no three of them are in one line.
        for (size_t i = 0; i < c.corners; ++i)
            corners.push_back({{static_cast<float>(i), static_cast<float>(i * i), 0}});
        b.addFace({{9, 9, 9}, {9, 8, 9}, {8, 9, 9}}, 1, 0); // earlier face: the base moves
        b.addFace(corners, 1, 0);
        scene::IAnimatedMesh* mesh = load(b);
        ASSERT_NE(mesh, nullptr);
        // Both faces use texture 1 and lightmap 0 and so share buffer 0. The first face puts three
        // vertices and three indices ahead of the tested one: with four corners, Indices[3] must
        // be 3 + 3 = 6.
        OctBuffer* q = buffer(mesh, 0);
        ASSERT_EQ(q->getIndexCount(), 3u + c.indices.size());
        for (size_t i = 0; i < c.indices.size(); ++i)
            EXPECT_EQ(q->Indices[static_cast<u32>(3 + i)], c.indices[i] + 3) << i;
        // (p1 - p0) x (p2 - p0) of the first face: out of its front
        EXPECT_EQ(q->Vertices[0].Normal, core::vector3df(0, 0, -1));
        // SColor takes alpha first, so this is white with alpha 0.
        EXPECT_EQ(q->Vertices[0].Color, video::SColor(0, 255, 255, 255));
        mesh->drop();
    }
}

TEST_F(OctLevels, LayerRulesAndPruning)
{
    OctBuilder b = twoTextures();
    // Record 0 of the builder carries id 1, so face slot 1 is the one left without a texture.
    b.textures[0].name = "tex/missing.tga"; // id 1 has no file
    b.addFace({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, -1, 0); // lightmap only
    b.addFace({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, 0, -1); // texture only
    b.addFace({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, -1, -1); // nothing: pruned
    b.addFace({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, 1, -1);  // missing texture: pruned
    scene::IAnimatedMesh* mesh = load(b);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 2u);
    // Buffers do not follow the order of the faces here: the texture-only face was added second
    // but comes out first.
    const OctBuffer* textured = buffer(mesh, 0);
    EXPECT_EQ(textureName(textured->Material, 0), "tex/a.tga");
    EXPECT_EQ(textured->Material.getMaterialType(), video::EMT_SOLID);
    // Lighting goes off only together with a lightmap over a texture; a texture alone keeps it on.
    EXPECT_TRUE(textured->Material.getFlag(video::EMF_LIGHTING));
    const OctBuffer* lit = buffer(mesh, 1);
    // With no texture below it the lightmap moves down to layer 0, and its coordinates move to the
    // first set with it.
    EXPECT_EQ(textureName(lit->Material, 0), "e1.oct.lightmap.1");
    EXPECT_EQ(textureName(lit->Material, 1), "");
    EXPECT_EQ(lit->Material.getMaterialType(), video::EMT_SOLID);
    // its first coordinates are the lightmap's
    EXPECT_EQ(lit->Vertices[1].TCoords, core::vector2df(1, 0));
    EXPECT_EQ(lit->Vertices[1].TCoords2, core::vector2df(0, 0));
    // the missing texture was looked for beside the level
    const auto& asked = services.Driver->requestedNames();
    // The level name has no directory, so the search beside it starts with "./".
    EXPECT_NE(std::find(asked.begin(), asked.end(), "./tex/missing.tga"), asked.end());
    mesh->drop();
}

// Notes chosen pixels of every image made into a texture.
class OctPixelDriver : public testsupport::FakeVideoDriver
{
public:
    // Colours are copied during the call, so the record does not depend on how long the image
    // lives. Column and row differ at (3, 1) and (127, 126), which exposes swapped axes.
    video::ITexture* addTexture(const c8* name, video::IImage* image) override
    {
        Seen.push_back({name, image->getPixel(0, 0), image->getPixel(3, 1), image->getPixel(127, 126)});
        // Read at the moment of creation, because the option has another value once loading is
        // over.
        MipMaps.push_back(getOption(video::EVDO_CREATE_MIP_MAPS));
        return FakeVideoDriver::addTexture(name, image);
    }
    struct Image
    {
        std::string name;
        video::SColor at00, at31, atEnd;
    };
    std::vector<Image> Seen;
    std::vector<bool> MipMaps;
};

TEST(OctLightmaps, BlueGreenRedColumnByColumnWithoutMipMaps)
{
    io::IFileSystem* fs = io::createFileSystem();
    OctPixelDriver* driver = new OctPixelDriver();
    driver->makeTexturesFromImages(true);
    // Switched on first so that both halves can be seen: off while the lightmaps are made, on
    // again after the load.
    driver->setOption(video::EVDO_CREATE_MIP_MAPS, true);
    scene::CSceneManager* smgr = DUZ_NEW scene::CSceneManager(driver, fs, nullptr);
    scene::COCTLoader loader(smgr, fs);

    OctBuilder b;
    b.lightmaps.push_back(OctBuilder::lightmap(1, octGradient)); // id 1 first
    b.lightmaps.push_back(OctBuilder::lightmap(0, [](int, int) { return std::array<u8, 3>{{1, 2, 3}}; }));
    scene::IAnimatedMesh* mesh = loadBytes(loader, bytesOf(b.build()), "maps/e1.oct");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(driver->Seen.size(), 2u);
    EXPECT_EQ(driver->Seen[0].name, "maps/e1.oct.lightmap.1");
    // The file bytes {1, 2, 3} are blue, green and red. This image was written second but is made
    // first, because its id is 0.
    EXPECT_EQ(driver->Seen[0].at00, video::SColor(255, 3, 2, 1));
    EXPECT_EQ(driver->Seen[1].name, "maps/e1.oct.lightmap.2");
    // the gradient's blue is the column, green the row
    EXPECT_EQ(driver->Seen[1].at31, video::SColor(255, 7, 1, 3));
    EXPECT_EQ(driver->Seen[1].atEnd, video::SColor(255, 7, 126, 127));
    EXPECT_EQ(driver->MipMaps, (std::vector<bool>{false, false}));
    EXPECT_TRUE(driver->getOption(video::EVDO_CREATE_MIP_MAPS));
    mesh->drop();
    smgr->drop();
    driver->drop();
    fs->drop();
}

TEST_F(OctLevels, LightsKeepTheMeshAxes)
{
    OctBuilder b = twoTextures();
    b.lights.push_back({{{1, 2, 3}}, {{1, 0.5f, 0}}, 200});
    b.lights.push_back({{{4, 5, 6}}, {{1, 1, 1}}, 0});
    const std::string bytes = bytesOf(b.build());
    // Not freed here: the final true given to createMemoryReadFile hands the array over to the
    // file.
    u8* copy = DUZ_NEW u8[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    io::IReadFile* file = io::createMemoryReadFile(copy, static_cast<s32>(bytes.size()), "e1.oct", true);
    // Reading starts from the wrong place, so the lights are found only if the loader goes back to
    // the start itself.
    file->seek(10);
    // With a null parent the lights land under the root scene node. Intensity times 0.01 scales
    // the colour: 200 gives a factor of 2, so (1, 0.5, 0) becomes (2, 1, 0).
    loader.OCTLoadLights(file, nullptr, 300.0f, 0.01f, true);
    file->drop();

    const core::list<scene::ISceneNode*>& children = services.SceneManager->getRootSceneNode()->getChildren();
    // The light of intensity 0 still gets a node; its colour is just black.
    ASSERT_EQ(children.size(), 2u);
    auto it = children.begin();
    auto* first = static_cast<scene::ILightSceneNode*>(*it);
    EXPECT_EQ(first->getPosition(), core::vector3df(1, 2, 3));
    EXPECT_FLOAT_EQ(first->getLightData().DiffuseColor.r, 2.0f);
    EXPECT_FLOAT_EQ(first->getLightData().DiffuseColor.g, 1.0f);
    EXPECT_FLOAT_EQ(first->getLightData().Radius, 300.0f);
    ++it;
    EXPECT_FLOAT_EQ(static_cast<scene::ILightSceneNode*>(*it)->getLightData().DiffuseColor.b, 0.0f);
}

TEST_F(OctLevels, DamagedFilesAreRefused)
{
    // The undamaged level has two textures, one lightmap and one triangle. A record id must lie
    // inside its table, while a face may use -1 for none, so -2 is the first bad value. A start of
    // 0xFFFFFFFF plus 3 vertices wraps to 2 in 32 bits, so a range check on the plain sum would
    // let it through.
    const struct
    {
        const char* what;
        void (*damage)(OctBuilder&);
    } cases[] = {
        {"texture id past the table", [](OctBuilder& b) { b.textures[0].id = 2; }},
        {"lightmap id past the table", [](OctBuilder& b) { b.lightmaps[0].id = 1; }},
        {"face past the vertices", [](OctBuilder& b) { b.faces[0].numVerts = 4; }},
        {"face start huge", [](OctBuilder& b) { b.faces[0].firstVert = 0xFFFFFFFF; }},
        {"texture id -2", [](OctBuilder& b) { b.faces[0].texture = -2; }},
        {"lightmap id -5", [](OctBuilder& b) { b.faces[0].lightmap = -5; }},
        {"vertex count lies", [](OctBuilder& b) { b.countOverride[0] = 0xFFFFFFFF; }},
        {"light count lies", [](OctBuilder& b) { b.countOverride[4] = 3; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        OctBuilder b = twoTextures();
        b.addFace({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 0, 0);
        // Damage comes after addFace because several cases change faces[0].
        c.damage(b);
        // Without this, the message of an earlier case would satisfy the check below.
        log.clear();
        EXPECT_EQ(load(b), nullptr);
        EXPECT_TRUE(log.contains("e1.oct", ELL_ERROR));
    }
}

TEST_F(OctLevels, HostileFilesNeverCrash)
{
    // Textures, faces of four and three corners, and a light have records here; lightmaps have
    // none, so both faces use -1.
    OctBuilder b;
    b.textures.push_back({1, "tex/b.tga"});
    b.textures.push_back({0, "tex/a.tga"});
    b.addFace({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0, -1);
    b.addFace({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}, 1, -1);
    b.lights.push_back({{{1, 2, 3}}, {{1, 1, 1}}, 5});
    EXPECT_TRUE(testsupport::checkHostileInput(loader, b.build(), "hostile.oct"));
}

} // namespace

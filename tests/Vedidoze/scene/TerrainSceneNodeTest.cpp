/*
 * Exercises the terrain node on height maps built in memory. The helpers make TGA or RAW bytes,
 * the memory file system serves them by name, and a terrain either loads one on creation or starts
 * empty and is filled by loadHeightMapRAW. The node has two sets of vertices to look at: grid
 * gives the unplaced ones of its mesh, placed the drawn ones with scale, rotation and position
 * applied. Detail checks move the camera with lookFrom, register the terrain and then read its
 * detail levels. A recording driver shows what reaches the draw call.
 */
#include "io/CAttributes.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/CTerrainSceneNode.h"
#include "support/CapturingLogger.h"
#include "support/FakeVideoDriver.h"
#include "support/ImageFileBuilders.h"
#include "support/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace duz;
using namespace duz::scene;
using testsupport::MemoryFileSystem;

namespace
{

// Keeps the index count, index width and world matrix of every draw.
class TerrainRecordingDriver : public testsupport::FakeVideoDriver
{
public:
    struct Draw
    {
        u32 primitives;
        video::E_INDEX_TYPE indexType;
        core::matrix4 world;
    };
    void drawVertexPrimitiveList(const void* vertices, const void* indexList, u32 firstVertex, u32 endVertex,
                                 u32 primitiveCount, video::E_VERTEX_TYPE vType, scene::E_PRIMITIVE_TYPE pType,
                                 video::E_INDEX_TYPE iType, video::IDriverBinding** binding) override
    {
        // World holds the last world matrix set, so each record shows the transformation in force
        // at the moment of the draw. The call still goes on to the base, which keeps its own
        // behaviour.
        Draws.push_back(Draw{primitiveCount, iType, World});
        FakeVideoDriver::drawVertexPrimitiveList(vertices, indexList, firstVertex, endVertex, primitiveCount, vType,
                                                 pType, iType, binding);
    }
    void setTransform(video::E_TRANSFORMATION_STATE state, const core::matrix4& mat) override
    {
        if (state == video::ETS_WORLD)
            World = mat;
        FakeVideoDriver::setTransform(state, mat);
    }
    std::vector<Draw> Draws;
    core::matrix4 World;
};

// A size × size grey TGA whose pixel (x, y), y from the top, has the grey
// value the function gives.
std::string terrainGreyImage(int size, const std::function<int(int, int)>& grey)
{
    imgfix::TgaDesc desc;
    desc.width = size;
    desc.height = size;
    desc.depth = 24;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            imgfix::Pixel p;
            // Values must stay within 0 to 255. With equal channels the luminance weights 0.3,
            // 0.59 and 0.11 add up to 1, so the terrain height is the grey value itself.
            p.r = p.g = p.b = static_cast<std::uint8_t>(grey(x, y));
            desc.pixels.push_back(p);
        }
    const imgfix::Bytes bytes = imgfix::buildTGA(desc);
    return std::string(bytes.begin(), bytes.end());
}

// A RAW file of 8-bit samples, row by row.
std::string terrainRaw8(int size, const std::function<int(int, int)>& height)
{
    std::string bytes;
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column)
            bytes.push_back(static_cast<char>(height(row, column)));
    return bytes;
}

class TerrainSceneNodeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Driver = new TerrainRecordingDriver();
        Fs = new MemoryFileSystem();
        Manager = new CSceneManager(Driver, Fs, nullptr);
        Camera = new CCameraSceneNode(-1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100));
        Manager->addChild(Camera);
        Manager->setActiveCamera(Camera);
        Camera->drop();
    }
    void TearDown() override
    {
        // The manager goes first, while the driver and file system it was given are still held by
        // the fixture.
        Manager->drop();
        Fs->drop();
        Driver->drop();
        os::Timer::reset();
    }

    // A terrain under the root, loaded from the named file of Fs.
    CTerrainSceneNode* addTerrain(const char* name, s32 maxLOD = 4, E_TERRAIN_PATCH_SIZE patchSize = ETPS_17,
                                  s32 smooth = 0)
    {
        // The result is borrowed from the manager. It is null when the file cannot be opened or
        // read as an image, and the cast passes null through.
        return static_cast<CTerrainSceneNode*>(
            Manager->addTerrainSceneNode(name, nullptr, -1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 0),
                                         core::vector3df(1, 1, 1), video::SColor(255, 255, 255, 255), maxLOD,
                                         patchSize, smooth));
    }
    CTerrainSceneNode* addEmptyTerrain(s32 maxLOD = 4, E_TERRAIN_PATCH_SIZE patchSize = ETPS_17)
    {
        // The cast on nullptr selects the overload that takes a file name. The last argument asks
        // for a node even though there is no height map; without it a missing file gives null.
        return static_cast<CTerrainSceneNode*>(Manager->addTerrainSceneNode(
            static_cast<const c8*>(nullptr), nullptr, -1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 0),
            core::vector3df(1, 1, 1), video::SColor(255, 255, 255, 255), maxLOD, patchSize, 0, true));
    }
    // The mesh's own vertices, stored row after row: vertex (row, column) is at row * size +
    // column, with row along x and column along z. Valid once a height map is loaded.
    static const video::S3DVertex2TCoords* grid(CTerrainSceneNode* t)
    {
        return static_cast<const video::S3DVertex2TCoords*>(t->getMesh()->getMeshBuffer(0)->getVertices());
    }
    // The vertices that are drawn, in the same order as grid but already moved, turned and scaled,
    // and carrying the coordinates set by scaleTexture.
    static const video::S3DVertex2TCoords* placed(CTerrainSceneNode* t)
    {
        return static_cast<const video::S3DVertex2TCoords*>(t->getRenderBuffer()->getVertices());
    }
    // Brings the camera up to date without drawing a frame. A terrain registered afterwards then
    // chooses its detail for the new position and direction.
    void lookFrom(const core::vector3df& position, const core::vector3df& target)
    {
        Camera->setPosition(position);
        Camera->setTarget(target);
        Camera->updateAbsolutePosition();
        Camera->OnRegisterSceneNode();
    }

    TerrainRecordingDriver* Driver = nullptr;
    MemoryFileSystem* Fs = nullptr;
    CSceneManager* Manager = nullptr;
    CCameraSceneNode* Camera = nullptr;
};

} // namespace

TEST_F(TerrainSceneNodeTest, LoadSizesPatchesIndexWidthsAndDetailCaps)
{
    struct Case
    {
        const char* name;
        int size;
        E_TERRAIN_PATCH_SIZE patchSize;
        s32 maxLOD;
        s32 patches;
        video::E_INDEX_TYPE indexType;
        s32 maxLODAfter;
    };
    // Patches per side are (size - 1) / (patch size - 1), rounded down: 256 / 16 = 16, 256 / 8 =
    // 32, but 255 / 16 = 15. 257 * 257 and 256 * 256 vertices get 32-bit indices, 129 * 129 =
    // 16641 get 16-bit ones. The detail count is capped by how often a patch side can be halved: 8
    // = 2^3 turns 5 into 3, and 128 = 2^7 turns 9 into 7.
    const Case cases[] = {
        {"a257.tga", 257, ETPS_17, 4, 16, video::EIT_32BIT, 4}, {"b257.tga", 257, ETPS_9, 5, 32, video::EIT_32BIT, 3},
        {"c256.tga", 256, ETPS_17, 4, 15, video::EIT_32BIT, 4}, {"d129.tga", 129, ETPS_33, 2, 4, video::EIT_16BIT, 2},
        {"e129.tga", 129, ETPS_129, 9, 1, video::EIT_16BIT, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fs->put(c.name, terrainGreyImage(c.size, [](int, int) { return 0; }));
        CTerrainSceneNode* t = addTerrain(c.name, c.maxLOD, c.patchSize);
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(c.size, t->getTerrainSize());
        EXPECT_EQ(c.patches, t->getPatchCount());
        EXPECT_EQ(c.maxLODAfter, t->getMaxLOD());
        EXPECT_EQ(c.indexType, t->getMesh()->getMeshBuffer(0)->getIndexType());
        EXPECT_EQ(c.indexType, t->getRenderBuffer()->getIndexType());
        const u32 s = static_cast<u32>(c.patchSize - 1);
        // Six indices for each quad at full detail. For the first case that is 16 * 16 quads in 16
        // * 16 patches, 393216 indices.
        EXPECT_EQ(s * s * static_cast<u32>(c.patches * c.patches) * 6u, t->getRenderBuffer()->getIndexCount());
        EXPECT_EQ(core::stringc(c.name), t->getHeightMapFile());
        t->remove();
    }

    // RAW files of 16-bit samples: one byte more changes nothing and is not
    // read.
    for (u32 bytes : {131072u, 131073u})
    {
        SCOPED_TRACE(bytes);
        std::string raw(bytes, '\0');
        raw[0] = 0x34;
        raw[1] = 0x12;
        io::IReadFile* file = io::createMemoryReadFile(raw.data(), static_cast<s32>(raw.size()), "h.raw", false);
        CTerrainSceneNode* t = addEmptyTerrain();
        ASSERT_TRUE(t->loadHeightMapRAW(file, 16));
        EXPECT_EQ(256, t->getTerrainSize());
        EXPECT_EQ(131072, file->getPos());
        EXPECT_EQ(static_cast<f32>(0x1234), grid(t)[0].Pos.Y) << "little-endian samples";
        EXPECT_EQ(16, t->getLoadedSampleBits());
        file->drop();
        t->remove();
    }
}

TEST_F(TerrainSceneNodeTest, HeightsAreLuminanceWithImageRowsAlongGridColumns)
{
    // A ramp along the image's x axis and one along its y axis; the image's
    // columns are mirrored along the grid's rows.
    Fs->put("x.tga", terrainGreyImage(17, [](int x, int) { return x * 10; }));
    Fs->put("y.tga", terrainGreyImage(17, [](int, int y) { return y * 10; }));
    Fs->put("colour.tga", [] {
        imgfix::TgaDesc desc;
        desc.width = desc.height = 2;
        desc.depth = 24;
        imgfix::Pixel p;
        p.r = 100;
        p.g = 50;
        p.b = 200;
        desc.pixels.assign(4, p);
        const imgfix::Bytes b = imgfix::buildTGA(desc);
        return std::string(b.begin(), b.end());
    }());
    CTerrainSceneNode* x = addTerrain("x.tga");
    CTerrainSceneNode* y = addTerrain("y.tga");
    CTerrainSceneNode* colour = addTerrain("colour.tga");
    ASSERT_TRUE(x && y && colour);
    for (int row : {0, 5, 16})
        for (int column : {0, 7, 16})
        {
            // Grid row r takes its heights from image column 16 - r: row 5 reads x = 11 and gives
            // 110. The column index is the image row unchanged. The first texture coordinate is
            // mirrored with it, 1 - 5 / 16 = 0.6875 for that row.
            const video::S3DVertex2TCoords& vx = grid(x)[row * 17 + column];
            EXPECT_NEAR((16 - row) * 10.0f, vx.Pos.Y, 1e-3f) << row << ", " << column;
            EXPECT_NEAR(column * 10.0f, grid(y)[row * 17 + column].Pos.Y, 1e-3f) << row << ", " << column;
            EXPECT_EQ(core::vector3df(static_cast<f32>(row), vx.Pos.Y, static_cast<f32>(column)), vx.Pos);
            EXPECT_NEAR(1.0f - row / 16.0f, vx.TCoords.X, 1e-5f);
            EXPECT_NEAR(column / 16.0f, vx.TCoords.Y, 1e-5f);
            EXPECT_EQ(vx.TCoords, vx.TCoords2);
        }
    // 30 + 29.5 + 22 = 81.5. All four pixels are alike, so it does not matter which vertex is
    // read.
    EXPECT_NEAR(100 * 0.3f + 50 * 0.59f + 200 * 0.11f, grid(colour)[0].Pos.Y, 1e-3f);
}

TEST_F(TerrainSceneNodeTest, SmoothingKeepsTheBorderAndNormalsPointUp)
{
    // A spike in the middle of a flat grid, smoothed twice.
    Fs->put("spike.raw", terrainRaw8(9, [](int r, int c) { return r == 4 && c == 4 ? 200 : (r == 0 ? 50 : 0); }));
    io::IReadFile* file = Fs->createAndOpenFile("spike.raw");
    CTerrainSceneNode* t = addEmptyTerrain(4, ETPS_9);
    ASSERT_TRUE(t->loadHeightMapRAW(file, 8, video::SColor(255, 255, 255, 255), 2));
    file->drop();
    const video::S3DVertex2TCoords* v = grid(t);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(50.0f, v[i].Pos.Y) << "top row " << i;
        EXPECT_EQ(0.0f, v[8 * 9 + i].Pos.Y) << "bottom row " << i;
        // The corner (0, 8) belongs to the top row and holds 50, so the check of the right column
        // for 0 starts one row lower.
        if (i > 0)
        {
            EXPECT_EQ(0.0f, v[i * 9 + 8].Pos.Y) << "right column " << i;
        }
    }
    // Smoothing spreads the spike: the middle falls below half of its 200 while its neighbour
    // rises above 0.
    EXPECT_LT(v[4 * 9 + 4].Pos.Y, 100.0f);
    EXPECT_GT(v[4 * 9 + 5].Pos.Y, 0.0f);

    // Normals of a flat grid point up, a tilted plane's lean away from the
    // slope; a single vertex points up too.
    struct Case
    {
        const char* name;
        std::string bytes;
        int size;
        core::vector3df normal;
    };
    // Both slopes are 1 in 1, so the normal has two equal parts of about 0.707. Heights that grow
    // with the row tilt it towards -x; heights that fall with the column tilt it towards +z.
    const f32 h = std::sqrt(0.5f);
    const Case cases[] = {
        {"flat.raw", terrainRaw8(5, [](int, int) { return 7; }), 5, {0, 1, 0}},
        {"rows.raw", terrainRaw8(5, [](int r, int) { return r; }), 5, {-h, h, 0}},
        {"columns.raw", terrainRaw8(5, [](int, int c) { return 10 - c; }), 5, {0, h, h}},
        {"one.raw", terrainRaw8(1, [](int, int) { return 3; }), 1, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fs->put(c.name, c.bytes);
        io::IReadFile* f = Fs->createAndOpenFile(c.name);
        CTerrainSceneNode* n = addEmptyTerrain(4, ETPS_9);
        ASSERT_TRUE(n->loadHeightMapRAW(f, 8));
        f->drop();
        // Runs over the border vertices too: they have fewer neighbouring faces but must get the
        // same normal on a plane.
        for (int i = 0; i < c.size * c.size; ++i)
        {
            const core::vector3df& normal = grid(n)[i].Normal;
            EXPECT_NEAR(c.normal.X, normal.X, 1e-5f) << i;
            EXPECT_NEAR(c.normal.Y, normal.Y, 1e-5f) << i;
            EXPECT_NEAR(c.normal.Z, normal.Z, 1e-5f) << i;
        }
        n->remove();
    }
}

TEST_F(TerrainSceneNodeTest, TextureScalingSetsTheDrawnCoordinatesOnly)
{
    Fs->put("flat.raw", terrainRaw8(9, [](int, int) { return 0; }));
    CTerrainSceneNode* t = addEmptyTerrain(4, ETPS_9);
    io::IReadFile* f = Fs->createAndOpenFile("flat.raw");
    ASSERT_TRUE(t->loadHeightMapRAW(f, 8));
    f->drop();

    t->scaleTexture(4.0f, 2.0f);
    // Vertex (3, 6) of a grid with 8 steps per side. Scale 4 gives 0.5 per step, so the first pair
    // is (-0.5, 3); scale 2 gives 0.25 per step and (0.25, 1.5). The values may leave the range 0
    // to 1, as the texture is meant to repeat.
    const video::S3DVertex2TCoords& v = placed(t)[3 * 9 + 6];
    EXPECT_NEAR(1.0f - 3 * 0.5f, v.TCoords.X, 1e-5f);
    EXPECT_NEAR(6 * 0.5f, v.TCoords.Y, 1e-5f);
    EXPECT_NEAR(1.0f - 3 * 0.25f, v.TCoords2.X, 1e-5f);
    EXPECT_NEAR(6 * 0.25f, v.TCoords2.Y, 1e-5f);
    EXPECT_NEAR(1.0f - 3 / 8.0f, grid(t)[3 * 9 + 6].TCoords.X, 1e-5f) << "the grid keeps its coordinates";

    // A second scale of 0 means that the second set follows the first instead of collapsing to one
    // point.
    t->scaleTexture(1.0f, 0.0f);
    for (int i = 0; i < 81; ++i)
        EXPECT_EQ(placed(t)[i].TCoords, placed(t)[i].TCoords2) << i;
}

TEST_F(TerrainSceneNodeTest, HeightUnderAPointFollowsTheGridAndItsPlacement)
{
    CTerrainSceneNode* empty = addEmptyTerrain();
    // Before a load there are no heights, materials or draws, yet each of these calls must work on
    // the empty node. The height is then 0, not the value for a point outside.
    EXPECT_EQ(0.0f, empty->getHeight(1, 1));
    EXPECT_EQ(0u, empty->getMaterialCount());
    EXPECT_EQ(&empty->getMaterial(0), &empty->getMaterial(3)) << "a material to set before the load";
    Driver->Draws.clear();
    Manager->drawAll();
    EXPECT_TRUE(Driver->Draws.empty());

    // Height = 3·row + column², on a 17 grid.
    Fs->put("bowl.raw", terrainRaw8(17, [](int r, int c) { return 3 * r + (c * c) % 50; }));
    io::IReadFile* f = Fs->createAndOpenFile("bowl.raw");
    CTerrainSceneNode* t = addEmptyTerrain();
    ASSERT_TRUE(t->loadHeightMapRAW(f, 8));
    f->drop();
    auto h = [](int r, int c) { return static_cast<f32>(3 * r + (c * c) % 50); };
    EXPECT_EQ(h(0, 0), t->getHeight(0, 0));
    EXPECT_EQ(h(5, 6), t->getHeight(5, 6));
    // Inside a cell: (5.75, 6.25) lies in the triangle with dx > dz, (5.25,
    // 6.75) in the other.
    EXPECT_NEAR(h(5, 6) + (h(6, 7) - h(6, 6)) * 0.25f + (h(6, 6) - h(5, 6)) * 0.75f, t->getHeight(5.75f, 6.25f),
                1e-4f);
    // The corners are h(5, 6) = 51, h(5, 7) = 64, h(6, 6) = 54 and h(6, 7) = 67. This triangle
    // goes by way of (5, 7): 51 + 13 * 0.75 + 3 * 0.25 = 61.5. The one above goes by way of (6,
    // 6): 51 + 13 * 0.25 + 3 * 0.75 = 56.5.
    EXPECT_NEAR(h(5, 6) + (h(6, 7) - h(5, 7)) * 0.25f + (h(5, 7) - h(5, 6)) * 0.75f, t->getHeight(5.25f, 6.75f),
                1e-4f);
    // Returned for a point that is not over the grid. Row 16 is the last line of vertices with no
    // cell beyond it, so it counts as outside. The range must be checked before converting to an
    // integer: -0.5 would be cut to 0, and 1e30 does not fit.
    const f32 outside = -999999.9f;
    EXPECT_EQ(outside, t->getHeight(16, 3)) << "the far edge";
    EXPECT_EQ(outside, t->getHeight(-0.5f, 3));
    EXPECT_EQ(outside, t->getHeight(3, 1e30f));

    // Moved, scaled and turned about Y: the height under each drawn vertex
    // is that vertex's height.
    t->setScale(core::vector3df(2.0f, 0.5f, 3.0f));
    t->setPosition(core::vector3df(100, 10, -40));
    t->setRotation(core::quaternion(core::vector3df(0, 0.7f, 0)));
    // Each number is row * 17 + column, so 40 is vertex (2, 6). Its height 6 + 36 = 42 is drawn at
    // 42 * 0.5 + 10 = 31, as a turn about Y leaves heights alone. getHeight takes world
    // coordinates and must undo the whole placement to find the cell.
    for (int i : {0, 18, 40, 100, 150, 200, 270})
    {
        const int r = i / 17, c = i % 17;
        // Vertices on the far edge have no height to ask for, as checked above.
        if (r == 16 || c == 16)
            continue;
        const core::vector3df p = placed(t)[i].Pos;
        EXPECT_NEAR(p.Y, t->getHeight(p.X + 1e-3f * 0, p.Z), 1e-2f) << i;
        EXPECT_NEAR(h(r, c) * 0.5f + 10.0f, p.Y, 1e-3f) << i;
    }
}

TEST_F(TerrainSceneNodeTest, BadFilesFailAndKeepTheTerrainThatWasThere)
{
    testsupport::CapturingLogger log;
    Fs->put("good.raw", terrainRaw8(9, [](int r, int c) { return r + c; }));
    Fs->put("junk.tga", "not an image at all");
    Fs->put("short.raw", std::string(3, '\0'));
    CTerrainSceneNode* t = addEmptyTerrain(4, ETPS_9);
    io::IReadFile* good = Fs->createAndOpenFile("good.raw");
    ASSERT_TRUE(t->loadHeightMapRAW(good, 8));
    good->drop();
    const f32 before = t->getHeight(3, 4);

    io::IReadFile* junk = Fs->createAndOpenFile("junk.tga");
    EXPECT_FALSE(t->loadHeightMap(junk));
    EXPECT_TRUE(log.contains("Unable to load heightmap."));
    for (s32 bits : {0, 4, 12, 24, 64, -8})
    {
        // The attempts before may have moved the read position. Starting from the beginning makes
        // the bit count the reason for each refusal, not a file that has run out.
        junk->seek(0);
        EXPECT_FALSE(t->loadHeightMapRAW(junk, bits)) << bits;
    }
    junk->drop();
    EXPECT_FALSE(t->loadHeightMapRAW(nullptr, 8));
    EXPECT_FALSE(t->loadHeightMap(nullptr));
    // Three bytes hold no 32-bit sample.
    io::IReadFile* shortFile = Fs->createAndOpenFile("short.raw");
    EXPECT_FALSE(t->loadHeightMapRAW(shortFile, 32));
    shortFile->drop();

    // None of the failed loads above may have touched the node: size, heights, file name and
    // material are still those of good.raw.
    EXPECT_EQ(9, t->getTerrainSize());
    EXPECT_EQ(before, t->getHeight(3, 4));
    EXPECT_EQ(core::stringc("good.raw"), t->getHeightMapFile());
    EXPECT_EQ(1u, t->getMaterialCount());

    // The scene manager refuses a missing file unless asked to make an
    // empty terrain anyway.
    EXPECT_EQ(nullptr, addTerrain("missing.tga"));
    EXPECT_TRUE(log.contains("Could not load terrain, because file could not be opened.", ELL_ERROR));
    // This file opens but is no image, so the manager has to give up the node it could not fill.
    EXPECT_EQ(nullptr, addTerrain("junk.tga"));
    // Made by type name there is no file to load, so this gives an empty terrain instead of null;
    // the missing material shows that nothing was loaded.
    ISceneNode* named = Manager->addSceneNode("terrain", nullptr);
    ASSERT_NE(nullptr, named);
    EXPECT_EQ(ESNT_TERRAIN, named->getType());
    EXPECT_EQ(0u, named->getMaterialCount());
}

TEST_F(TerrainSceneNodeTest, UncheckedPatchArgumentsAreRefused)
{
    Fs->put("flat.raw", terrainRaw8(33, [](int, int) { return 0; }));
    CTerrainSceneNode* t = addEmptyTerrain(4, ETPS_17);
    io::IReadFile* f = Fs->createAndOpenFile("flat.raw");
    ASSERT_TRUE(t->loadHeightMapRAW(f, 8));
    f->drop();
    ASSERT_EQ(2, t->getPatchCount());
    // Patch numbers run from 0 to 1 each way. Both numbers need their own check: in a flat list of
    // 2 * 2 patches, (0, 2) would land on the entry of (1, 0).
    EXPECT_TRUE(t->getBoundingBox(-1, 0).isEmpty());
    EXPECT_TRUE(t->getBoundingBox(0, 2).isEmpty());
    EXPECT_FALSE(t->getBoundingBox(1, 1).isEmpty());
    // Level 1 everywhere is the starting point, so that a refused call below can be told from one
    // that took effect. With four levels the valid ones are 0 to 3, and -1 marks a hidden patch.
    t->setCurrentLODOfPatches(1);
    t->setLODOfPatch(2, 0, 0);
    t->setLODOfPatch(0, -1, 0);
    t->setLODOfPatch(0, 0, -5);
    t->setLODOfPatch(0, 0, 4);
    t->setCurrentLODOfPatches(-2);
    // The list has fewer entries than there are patches. Its 2 is taken, its -7 is skipped, and
    // the patches it does not reach keep level 1.
    core::array<s32> shortList;
    shortList.push_back(2);
    shortList.push_back(-7);
    t->setCurrentLODOfPatches(shortList);
    core::array<s32> lods;
    ASSERT_EQ(4, t->getCurrentLODOfPatches(lods));
    EXPECT_EQ(2, lods[0]);
    EXPECT_EQ(1, lods[1]);
    EXPECT_EQ(1, lods[2]);
    EXPECT_EQ(1, lods[3]);
}

TEST_F(TerrainSceneNodeTest, DetailFollowsTheCameraDistanceBeyondTheDeltas)
{
    // One patch of 17 on a flat grid; its centre is (8, 0, 8).
    Fs->put("one.raw", terrainRaw8(17, [](int, int) { return 0; }));
    CTerrainSceneNode* t = addEmptyTerrain(4, ETPS_17);
    io::IReadFile* f = Fs->createAndOpenFile("one.raw");
    ASSERT_TRUE(t->loadHeightMapRAW(f, 8));
    f->drop();
    // A reference to the node's own list, so the checks after overrideLODDistance and setScale
    // read the current values.
    const core::array<f64>& thresholds = t->getLODDistanceThresholds();
    ASSERT_EQ(4u, thresholds.size());
    // Thresholds are squared distances, of 17, 34, 68 and 85 units, so they are compared without a
    // square root.
    const f64 expected[] = {289, 1156, 4624, 7225};
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], thresholds[i]) << i;

    const core::vector3df centre(8, 0, 8);
    core::array<s32> lods;
    struct Case
    {
        f32 distance;
        s32 lod;
    };
    // A patch takes the highest level whose threshold is passed: 20 squared is 400, past 289 but
    // short of 1156, so level 0; 40 gives 1600 and level 1; 70 gives 4900 and level 2; 90 gives
    // 8100 and level 3. The last row ends at 32, where 1024 means level 0 and where the next step
    // starts.
    for (const Case& c : {Case{20, 0}, Case{40, 1}, Case{70, 2}, Case{90, 3}, Case{200, 3}, Case{32, 0}})
    {
        SCOPED_TRACE(c.distance);
        lookFrom(centre - core::vector3df(c.distance, 0, 0), centre);
        t->OnRegisterSceneNode();
        t->getCurrentLODOfPatches(lods);
        EXPECT_EQ(c.lod, lods[0]);
    }
    // 4 units on, past the 1156 threshold but within the movement delta:
    // the detail stays.
    lookFrom(centre - core::vector3df(36, 0, 0), centre);
    t->OnRegisterSceneNode();
    t->getCurrentLODOfPatches(lods);
    EXPECT_EQ(0, lods[0]);
    // Moving the terrain forces the choice again.
    t->setPosition(core::vector3df(0, 0, 0));
    t->OnRegisterSceneNode();
    t->getCurrentLODOfPatches(lods);
    EXPECT_EQ(1, lods[0]);
    // Looking away hides the patch: no indices at all.
    lookFrom(centre - core::vector3df(36, 0, 0), centre - core::vector3df(100, 0, 0));
    t->OnRegisterSceneNode();
    t->getCurrentLODOfPatches(lods);
    EXPECT_EQ(-1, lods[0]);
    EXPECT_EQ(0u, t->getIndexCount());

    // A hand-set distance stops the automatic ones, even after scaling.
    EXPECT_TRUE(t->overrideLODDistance(0, 10));
    EXPECT_EQ(100.0, thresholds[0]);
    t->setScale(core::vector3df(2, 1, 2));
    EXPECT_EQ(100.0, thresholds[0]);
    EXPECT_EQ(1156.0, thresholds[1]);
    EXPECT_FALSE(t->overrideLODDistance(4, 10));
}

TEST_F(TerrainSceneNodeTest, IndicesStitchCoarserNeighboursAndFillTheList)
{
    // 2 × 2 patches of 17 on a 33 grid.
    Fs->put("four.raw", terrainRaw8(33, [](int r, int c) { return (r + c) % 5; }));
    CTerrainSceneNode* t = addEmptyTerrain(4, ETPS_17);
    io::IReadFile* f = Fs->createAndOpenFile("four.raw");
    ASSERT_TRUE(t->loadHeightMapRAW(f, 8));
    f->drop();
    // 16 * 16 quads in each of 4 patches, six indices each: 6144.
    const u32 full = 16 * 16 * 4 * 6;
    ASSERT_EQ(full, t->getRenderBuffer()->getIndexCount());

    t->setCurrentLODOfPatches(0);
    t->preRenderIndicesCalculations();
    EXPECT_EQ(full, t->getIndexCount()) << "every patch at full detail fills the list";

    // Patch (0, 0) at full detail beside patch (0, 1), on its right, at
    // LOD 2: along the shared column 16 only every fourth row is used.
    t->setLODOfPatch(0, 1, 2);
    core::array<u32> indices;
    // The last argument -1 asks for the patch's current level. Stitching moves indices along the
    // edge but takes none away, so the count is still 16 * 16 * 6 = 1536.
    const s32 n = t->getIndicesForPatch(indices, 0, 0, -1);
    ASSERT_EQ(1536, n);
    bool sawEdge = false;
    for (s32 i = 0; i < n; ++i)
    {
        // Undoes row * 33 + column. The neighbour at level 2 has vertices at every fourth row, so
        // an index at any other row of the shared edge would open a crack there.
        const u32 row = indices[i] / 33, column = indices[i] % 33;
        EXPECT_LE(row, 16u);
        EXPECT_LE(column, 16u);
        if (column == 16)
        {
            sawEdge = true;
            EXPECT_EQ(0u, row % 4) << "row " << row;
        }
    }
    // Makes sure the check inside the loop was reached; without an index on the shared column it
    // would pass unnoticed.
    EXPECT_TRUE(sawEdge);
    // Every triangle turns clockwise seen from above, so its top is the
    // front face the culling keeps: (p1 - p0) × (p2 - p0) points up (the
    // Mesa test sees it drawn); those the stitching folds to a line have
    // none.
    for (s32 i = 0; i + 2 < n; i += 3)
    {
        const core::vector3df p0 = grid(t)[indices[i]].Pos, p1 = grid(t)[indices[i + 1]].Pos,
                              p2 = grid(t)[indices[i + 2]].Pos;
        // Zero is allowed because moved edge indices can make two corners of a triangle the same,
        // which leaves no area.
        EXPECT_GE((p1 - p0).crossProduct(p2 - p0).Y, 0.0f) << "triangle " << i / 3;
    }
    // The coarse patch itself: 4 × 4 quads.
    EXPECT_EQ(96, t->getIndicesForPatch(indices, 0, 1, -1));

    // Checked arguments, and a temporary detail that leaves the patches
    // as they were.
    EXPECT_EQ(-1, t->getIndicesForPatch(indices, 0, 0, 4));
    EXPECT_EQ(-1, t->getIndicesForPatch(indices, 0, 0, -2));
    EXPECT_EQ(-1, t->getIndicesForPatch(indices, 2, 0, 0));
    EXPECT_EQ(1536, t->getIndicesForPatch(indices, 0, 1, 0));
    core::array<s32> lods;
    t->getCurrentLODOfPatches(lods);
    EXPECT_EQ(2, lods[1]);
    t->setLODOfPatch(1, 1, -1);
    // A hidden patch answers -2, which keeps it apart from the -1 for a wrong argument. Callers
    // have to treat both as no indices.
    EXPECT_EQ(-2, t->getIndicesForPatch(indices, 1, 1, -1));
    t->preRenderIndicesCalculations();
    EXPECT_EQ(1536u + 96u + 1536u, t->getIndexCount()) << "a hidden patch gives nothing";

    // The whole grid at one detail.
    CDynamicMeshBuffer whole(video::EVT_2TCOORDS, video::EIT_16BIT);
    // Level 1 uses every second vertex, so each of the 4 patches has 8 * 8 quads. All 1089
    // vertices are still handed over, and they fit the 16-bit indices of this buffer.
    t->getMeshBufferForLOD(whole, 1);
    EXPECT_EQ(33u * 33u, whole.getVertexCount());
    EXPECT_EQ(4u * 8u * 8u * 6u, whole.getIndexCount());
}

TEST_F(TerrainSceneNodeTest, DrawsItsIndicesInOneCallWithTheIdentityWorld)
{
    Fs->put("small.raw", terrainRaw8(33, [](int, int) { return 1; }));
    Fs->put("large.raw", terrainRaw8(257, [](int, int) { return 1; }));
    for (const char* name : {"small.raw", "large.raw"})
    {
        SCOPED_TRACE(name);
        CTerrainSceneNode* t = addEmptyTerrain(4, ETPS_17);
        io::IReadFile* f = Fs->createAndOpenFile(name);
        ASSERT_TRUE(t->loadHeightMapRAW(f, 8));
        f->drop();
        t->setPosition(core::vector3df(-10, -20, 5));
        // The view has to take in part of the terrain, or there would be no indices and no draw to
        // look at.
        lookFrom(core::vector3df(-30, 30, -30), core::vector3df(16, 0, 16));
        Driver->Draws.clear();
        Manager->drawAll();
        ASSERT_EQ(1u, Driver->Draws.size());
        EXPECT_GT(t->getIndexCount(), 0u);
        // Three indices to a triangle: the driver must be given the count chosen for this frame,
        // not the size of the whole list.
        EXPECT_EQ(t->getIndexCount() / 3, Driver->Draws[0].primitives);
        EXPECT_EQ(std::string(name) == "large.raw" ? video::EIT_32BIT : video::EIT_16BIT,
                  Driver->Draws[0].indexType);
        // The drawn vertices already contain the node's position, so passing its transformation as
        // well would apply it twice.
        EXPECT_TRUE(Driver->Draws[0].world.isIdentity());
        EXPECT_EQ(t->getRenderBuffer()->getIndexCount(), 16u * 16u * 6u * (std::string(name) == "large.raw" ? 256u : 4u))
            << "the list is whole again after the draw";
        // Taken out of the scene so that the next round again records a single draw.
        t->remove();
    }
}

TEST_F(TerrainSceneNodeTest, AttributesAndClonesReloadTheWayTheTerrainWasLoaded)
{
    Fs->put("first.raw", terrainRaw8(17, [](int r, int c) { return r * 2 + c; }));
    Fs->put("second.raw", terrainRaw8(33, [](int r, int) { return r; }));
    CTerrainSceneNode* t = addEmptyTerrain(3, ETPS_9);
    io::IReadFile* f = Fs->createAndOpenFile("first.raw");
    ASSERT_TRUE(t->loadHeightMapRAW(f, 8, video::SColor(255, 10, 20, 30), 1));
    f->drop();
    t->scaleTexture(2.0f, 3.0f);
    t->getMaterial(0).setFlag(video::EMF_LIGHTING, false);

    io::CAttributes attributes;
    t->serializeAttributes(&attributes);
    EXPECT_EQ(core::stringc("first.raw"), attributes.getAttributeAsString("Heightmap"));
    EXPECT_EQ(2.0f, attributes.getAttributeAsFloat("TextureScale1"));

    // The same name again is not reloaded; a new one is, as RAW with the
    // same colour and smoothing; scales of 0 read as 1.
    Fs->Opened.clear();
    t->deserializeAttributes(&attributes);
    EXPECT_TRUE(Fs->Opened.empty());
    attributes.setAttribute("Heightmap", "second.raw");
    attributes.setAttribute("TextureScale1", 0.0f);
    attributes.setAttribute("TextureScale2", 0.0f);
    t->deserializeAttributes(&attributes);
    EXPECT_EQ(33, t->getTerrainSize());
    // The attributes name the new file, while the way of reading it, 8-bit RAW samples, comes from
    // the earlier load.
    EXPECT_EQ(8, t->getLoadedSampleBits());
    EXPECT_FALSE(t->getMaterial(0).getFlag(video::EMF_LIGHTING)) << "a reload keeps the material";
    EXPECT_EQ(video::SColor(255, 10, 20, 30), grid(t)[5].Color);
    // Vertex (3, 0) on a grid with 32 steps: 1 - 3 / 32 is about 0.906. A scale of 0 taken as it
    // stands would give 1 on every row.
    EXPECT_NEAR(1.0f - 3 / 32.0f, placed(t)[3 * 33].TCoords.X, 1e-5f) << "scale 1";
    attributes.setAttribute("Heightmap", "gone.raw");
    testsupport::CapturingLogger log;
    t->deserializeAttributes(&attributes);
    EXPECT_TRUE(log.contains("could not open heightmap"));
    EXPECT_EQ(33, t->getTerrainSize());

    // The clone keeps this terrain's patch size, detail count, heights,
    // texture scales and material.
    t->scaleTexture(2.0f, 3.0f);
    t->setPosition(core::vector3df(4, 5, 6));
    ISceneNode* node = t->clone();
    ASSERT_NE(nullptr, node);
    auto* copy = static_cast<CTerrainSceneNode*>(node);
    EXPECT_EQ(ETPS_9, copy->getPatchSize());
    EXPECT_EQ(3, copy->getMaxLOD());
    EXPECT_EQ(33, copy->getTerrainSize());
    EXPECT_EQ(core::vector3df(4, 5, 6), copy->getPosition());
    EXPECT_FALSE(copy->getMaterial(0).getFlag(video::EMF_LIGHTING));
    // 37 is one row of 33 plus 4, so each sample lies a row further down and 4 columns across,
    // which spreads the checks over the grid.
    for (int i = 0; i < 33 * 33; i += 37)
    {
        EXPECT_EQ(placed(t)[i].Pos, placed(copy)[i].Pos) << i;
        EXPECT_EQ(placed(t)[i].TCoords2, placed(copy)[i].TCoords2) << i;
        EXPECT_EQ(grid(t)[i].Color, grid(copy)[i].Color) << i;
    }
    node->drop();

    // An image terrain clones through the image loader.
    Fs->put("image.tga", terrainGreyImage(17, [](int x, int y) { return x + y; }));
    CTerrainSceneNode* fromImage = addTerrain("image.tga", 4, ETPS_17, 0);
    ASSERT_NE(nullptr, fromImage);
    ISceneNode* imageCopy = fromImage->clone();
    EXPECT_EQ(17, static_cast<CTerrainSceneNode*>(imageCopy)->getTerrainSize());
    // Vertex 40 is (2, 6) on the 17 grid. It takes image column 14 and row 6, so its height is 20;
    // a clone that read the file as RAW samples would not get that.
    EXPECT_EQ(grid(fromImage)[40].Pos, grid(static_cast<CTerrainSceneNode*>(imageCopy))[40].Pos);
    imageCopy->drop();
}

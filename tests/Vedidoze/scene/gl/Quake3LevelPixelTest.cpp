// A Quake 3 level on Mesa: the level's material culls back faces, and a
// wall turns clockwise seen from the side it shows, in the file's axes as
// in the engine's; so of two walls side by side ahead of the camera, the one
// facing it is drawn and the one facing away is not.
#include "support/BspBuilder.h"
#include "support/GLTestSupport.h"
#include "support/MemoryFileSystem.h"

#include "core/DuzAlloc.h"
#include "io/IReadFile.h"
#include "scene/CSceneManager.h"
#include "scene/IAnimatedMesh.h"
#include "scene/IMeshSceneNode.h"
#include "scene/loaders/CBSPMeshFileLoader.h"
#include "video/IImage.h"
#include "video/ITexture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace duz;

const int kQ3LevelWidth = 96;
const int kQ3LevelHeight = 64;

// Texture files the level names exist here; the driver already holds them.
class Q3LevelFiles : public testsupport::MemoryFileSystem
{
public:
    bool existFile(const c8* filename) const override { return filename && Files.count(filename) != 0; }
    bool existFile(const core::stringc& filename) const override { return existFile(filename.c_str()); }
};

class Quake3LevelPixelTest : public testsupport::OffscreenSceneTest
{
protected:
    void SetUp() override { openScene(kQ3LevelWidth, kQ3LevelHeight); }
};

// A wall 10 by 10 in the file's plane y = 50 (the camera looks along the
// file's +y, its up the file's +z), from x = x0 to x0 + 10, turning
// clockwise seen from the side it faces: -y (towards the camera) or +y.
void addQ3Wall(testsupport::BspBuilder& b, float x0, bool facingTheCamera)
{
    testsupport::BspBuilder::Face f;
    f.texture = 0;
    f.type = 1;
    f.firstVertex = static_cast<std::int32_t>(b.vertices.size());
    f.numVerts = 4;
    f.firstMeshVert = static_cast<std::int32_t>(b.meshVerts.size());
    f.numMeshVerts = 6;
    // Bottom left, top left, top right, bottom right seen from the camera.
    const float corners[4][2] = {{x0, -5}, {x0, 5}, {x0 + 10, 5}, {x0 + 10, -5}};
    for (const auto& c : corners)
    {
        testsupport::BspBuilder::Vertex v;
        v.pos = {{c[0], 50, c[1]}};
        v.tc = {{(c[0] - x0) / 10, (5 - c[1]) / 10}};
        v.normal = {{0, facingTheCamera ? -1.0f : 1.0f, 0}};
        b.vertices.push_back(v);
    }
    const int order[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 2, 1, 0, 3, 2}};
    for (int i : order[facingTheCamera ? 0 : 1])
        b.meshVerts.push_back(i);
    b.faces.push_back(f);
}

} // namespace

TEST_F(Quake3LevelPixelTest, TheWallFacingTheCameraIsDrawnTheOtherCulled)
{
    // The texture a file system would give, held by the driver under the
    // name the level asks for.
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<s32>(4, 4));
    for (u32 y = 0; y < 4; ++y)
        for (u32 x = 0; x < 4; ++x)
            image->setPixel(x, y, video::SColor(255, 255, 0, 0));
    ASSERT_NE(nullptr, driver->addTexture("q3level/wall.jpg", image));
    image->drop();
    Q3LevelFiles* files = new Q3LevelFiles();
    files->put("q3level/wall.jpg", "x");

    testsupport::BspBuilder bsp;
    bsp.textures = {"q3level/wall"};
    addQ3Wall(bsp, -12, true);
    addQ3Wall(bsp, 2, false);
    const std::vector<std::uint8_t> bytes = bsp.build();
    scene::CBSPMeshFileLoader loader(manager, files);
    files->drop();
    io::IReadFile* file = io::createMemoryReadFile(const_cast<u8*>(bytes.data()), static_cast<s32>(bytes.size()),
                                                   "walls.bsp", false);
    scene::IAnimatedMesh* level = loader.createMesh(file);
    file->drop();
    ASSERT_NE(nullptr, level);
    ASSERT_EQ(1u, level->getMesh(0)->getMeshBufferCount());
    EXPECT_EQ(12u, level->getMesh(0)->getMeshBuffer(0)->getIndexCount()) << "both walls";
    EXPECT_TRUE(level->getMesh(0)->getMeshBuffer(0)->getMaterial().getFlag(video::EMF_BACK_FACE_CULLING));
    ASSERT_NE(nullptr, manager->addMeshSceneNode(level->getMesh(0)));
    level->drop();
    drawFrame(3);


    // The walls span x from -12 to -2 and 2 to 12 at 50: about 10 to 2
    // pixels either side of the centre.
    const int cx = kQ3LevelWidth / 2, cy = kQ3LevelHeight / 2;
    EXPECT_GT(channel(cx - 6, cy, 0), 200u) << "the wall facing the camera";
    EXPECT_EQ(0u, channel(cx + 6, cy, 0)) << "the wall facing away";
}

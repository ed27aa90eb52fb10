// One handedness on Mesa: a camera at the origin looking along +z with up
// +y shows world +x right of the centre, +y above it and +z going into the
// screen; a stock cube and a cube written in each mesh format in its own
// conventions, drawn with back-face culling, show their near face; and on a
// portrait target turned a quarter, markers land where the user holding it
// in landscape expects them, and the ray under a marker's screen point runs
// through the marker.
#include "support/GLTestSupport.h"
#include "support/HandednessCubes.h"

#include "io/IReadFile.h"
#include "scene/CCubeSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/IAnimatedMesh.h"
#include "scene/IAnimatedMeshSceneNode.h"
#include "scene/IMeshCache.h"
#include "scene/ISceneCollisionManager.h"
#include "video/IImage.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

#include <string>

using namespace duz;
using namespace duz::video;
using namespace duz::scene;

namespace
{

const SColor kHandRed(255, 255, 0, 0);
const SColor kHandBlue(255, 0, 0, 255);

class HandednessPixelTest : public testsupport::OffscreenSceneTest
{
protected:
    void SetUp() override { openScene(240, 160); }

    // A texture of the given texels in one row, left to right.
    ITexture* texture(const char* name, std::initializer_list<SColor> texels)
    {
        IImage* image = driver->createImage(ECF_A8R8G8B8, core::dimension2d<s32>(static_cast<s32>(texels.size()), 1));
        u32 x = 0;
        for (const SColor& c : texels)
            image->setPixel(x++, 0, c);
        ITexture* t = driver->addTexture(name, image);
        image->drop();
        return t;
    }

    // An unlit stock cube of the given size and colour.
    void marker(const core::vector3df& at, f32 size, ITexture* colour)
    {
        CCubeSceneNode* cube = new CCubeSceneNode(size, -1, at);
        cube->getMaterial(0).setFlag(EMF_LIGHTING, false);
        cube->getMaterial(0).setTexture(0, colour);
        manager->addChild(cube);
        cube->drop();
    }

    bool isColour(int x, int y, u32 r, u32 g, u32 b)
    {
        const u32 want[3] = {r, g, b};
        for (int c = 0; c < 3; ++c)
            if (want[c] ? channel(x, y, c) < 150 : channel(x, y, c) > 60)
                return false;
        return true;
    }

    // The user's screen point of a world position and whether the target's
    // pixel there has the colour.
    core::position2d<s32> userPoint(const core::vector3df& p)
    {
        return manager->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(p, nullptr);
    }
    bool userPixelIs(core::position2d<s32> user, u32 r, u32 g, u32 b)
    {
        s32 x = user.X, y = user.Y;
        driver->Orientation3D_ScreenPos2Internal(x, y);
        return isColour(x, y, r, g, b);
    }
};

} // namespace

TEST_F(HandednessPixelTest, StockAndLoadedCubesShowTheirNearFace)
{
    ITexture* halves = texture("near-red-far-blue", {kHandRed, kHandBlue});
    ASSERT_NE(nullptr, halves);
    const int cx = 120, cy = 80;

    // The stock cube's near face runs its texture left to right; seen from
    // inside, its far face would run it right to left.
    marker(core::vector3df(0, 0, 50), 10.0f, halves);
    drawFrame(3);
    EXPECT_TRUE(isColour(cx - 6, cy, 255, 0, 0)) << "stock cube, left of the centre";
    EXPECT_TRUE(isColour(cx + 6, cy, 0, 0, 255)) << "stock cube, right of the centre";
    manager->removeAll();

    for (const testsupport::HandednessCube& c : testsupport::handednessCubes())
    {
        SCOPED_TRACE(c.what);
        io::IReadFile* file = io::createMemoryReadFile(const_cast<u8*>(c.bytes.data()),
                                                       static_cast<s32>(c.bytes.size()), c.fileName.c_str(), false);
        IAnimatedMesh* mesh = manager->getMesh(file);
        file->drop();
        ASSERT_NE(nullptr, mesh);
        IAnimatedMeshSceneNode* node = manager->addAnimatedMeshSceneNode(mesh, nullptr, -1, core::vector3df(0, 0, 50));
        ASSERT_NE(nullptr, node);
        node->setAnimationSpeed(0.0f);
        for (u32 i = 0; i < node->getMaterialCount(); ++i)
        {
            SMaterial& m = node->getMaterial(i);
            m.setFlag(EMF_LIGHTING, false);
            EXPECT_TRUE(m.getFlag(EMF_BACK_FACE_CULLING));
            if (c.what != "STL")
                m.setTexture(0, halves);
        }
        drawFrame(3);
        // The near face (z = 45) spans 12 pixels either way of the centre.
        for (int d : {-8, 0, 8})
        {
            EXPECT_TRUE(isColour(cx + d, cy, 255, 0, 0)) << "at " << d;
            EXPECT_TRUE(isColour(cx, cy + d, 255, 0, 0)) << "at " << d;
        }
        manager->removeAll();
        manager->getMeshCache()->removeMesh(mesh);
    }
}

TEST_F(HandednessPixelTest, WorldAxesPointRightUpAndIntoTheScreen)
{
    ITexture* red = texture("axis-red", {kHandRed});
    ITexture* green = texture("axis-green", {SColor(255, 0, 255, 0)});
    ITexture* blue = texture("axis-blue", {kHandBlue});
    ITexture* white = texture("axis-white", {SColor(255, 255, 255, 255)});
    marker(core::vector3df(20, 0, 50), 4.0f, red);
    marker(core::vector3df(0, 20, 50), 4.0f, green);
    // A small white cube in front of a large blue one further along +z: the
    // blue one rings the white one, which covers its middle.
    marker(core::vector3df(0, 0, 50), 6.0f, white);
    marker(core::vector3df(0, 0, 120), 40.0f, blue);
    drawFrame(3);

    const int cx = 120, cy = 80;
    // 20 / 50 of [0] (0.9175879) and [5] (1.3763819) in 120 and 80 pixels.
    EXPECT_TRUE(isColour(cx + 44, cy, 255, 0, 0));
    EXPECT_FALSE(isColour(cx - 44, cy, 255, 0, 0));
    EXPECT_TRUE(isColour(cx, cy - 44, 0, 255, 0));
    EXPECT_FALSE(isColour(cx, cy + 44, 0, 255, 0));
    EXPECT_TRUE(isColour(cx, cy, 255, 255, 255));
    EXPECT_TRUE(isColour(cx + 20, cy + 20, 0, 0, 255));
}

// A portrait target as the phone's framebuffer, held in landscape: the
// driver turns the 3D picture a quarter, and screen points come and go in
// the user's landscape frame.
class PortraitHandednessPixelTest : public HandednessPixelTest
{
protected:
    void SetUp() override
    {
        openScene(160, 240);
        driver->setOrientation3D(EOO_270);
        camera->setAspectRatio(240.0f / 160.0f);
    }
};

TEST_F(PortraitHandednessPixelTest, MarkersLandWhereTheUserLooksAndTheRayFindsThem)
{
    ITexture* red = texture("portrait-red", {kHandRed});
    ITexture* green = texture("portrait-green", {SColor(255, 0, 255, 0)});
    const core::vector3df right(20, 0, 50), up(0, 15, 50);
    marker(right, 4.0f, red);
    marker(up, 4.0f, green);
    drawFrame(3);

    const core::position2d<s32> r = userPoint(right);
    const core::position2d<s32> u = userPoint(up);
    // The user's frame is 240 wide and 160 high.
    EXPECT_GT(r.X, 140);
    EXPECT_NEAR(80, r.Y, 2);
    EXPECT_NEAR(120, u.X, 2);
    EXPECT_LT(u.Y, 60);
    EXPECT_TRUE(userPixelIs(r, 255, 0, 0));
    EXPECT_TRUE(userPixelIs(u, 0, 255, 0));

    for (const core::vector3df& p : {right, up})
    {
        SCOPED_TRACE(p.X);
        const core::line3d<f32> ray =
            manager->getSceneCollisionManager()->getRayFromScreenCoordinates(userPoint(p), nullptr);
        const core::vector3df nearest = ray.getClosestPoint(p);
        EXPECT_LT(nearest.getDistanceFrom(p), 0.5f);
    }
}

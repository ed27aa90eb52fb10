// The sky box on Mesa: six faces of single colours around the camera; the
// face ahead fills the middle of the screen, wherever the camera stands.
#include "support/GLTestSupport.h"

#include "core/DuzAlloc.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"
#include "video/IImage.h"
#include "video/ITexture.h"

#include <gtest/gtest.h>

namespace
{

using namespace duz;

const int kSkyWidth = 96;
const int kSkyHeight = 64;

class SkyBoxPixelTest : public testsupport::OffscreenSceneTest
{
protected:
    void SetUp() override { openScene(kSkyWidth, kSkyHeight); }

    video::ITexture* face(const c8* name, video::SColor colour)
    {
        video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<s32>(4, 4));
        for (u32 y = 0; y < 4; ++y)
            for (u32 x = 0; x < 4; ++x)
                image->setPixel(x, y, colour);
        video::ITexture* t = driver->addTexture(name, image);
        image->drop();
        return t;
    }
};

TEST_F(SkyBoxPixelTest, TheFaceAheadFillsTheView)
{
    // top red, bottom green, left (x = +10) blue, right (x = -10) yellow,
    // front (z = -10) magenta, back (z = +10) cyan.
    manager->addSkyBoxSceneNode(face("t", video::SColor(255, 255, 0, 0)), face("b", video::SColor(255, 0, 255, 0)),
                                face("l", video::SColor(255, 0, 0, 255)), face("r", video::SColor(255, 255, 255, 0)),
                                face("f", video::SColor(255, 255, 0, 255)), face("k", video::SColor(255, 0, 255, 255)));
    struct View
    {
        core::vector3df dir;
        u32 r, g, b;
    };
    const View views[] = {
        {core::vector3df(0, 0, 1), 0, 255, 255},  {core::vector3df(0, 0, -1), 255, 0, 255},
        {core::vector3df(1, 0, 0), 0, 0, 255},    {core::vector3df(-1, 0, 0), 255, 255, 0},
    };
    for (const core::vector3df& at : {core::vector3df(0, 0, 0), core::vector3df(500, -20, 3000)})
        for (const View& v : views)
        {
            camera->setPosition(at);
            camera->setTarget(at + v.dir * 10.0f);
            drawFrame();
            const int cx = kSkyWidth / 2, cy = kSkyHeight / 2;
            EXPECT_NEAR(v.r, channel(cx, cy, 0), 8) << v.dir.X << "," << v.dir.Z << " from " << at.X;
            EXPECT_NEAR(v.g, channel(cx, cy, 1), 8) << v.dir.X << "," << v.dir.Z;
            EXPECT_NEAR(v.b, channel(cx, cy, 2), 8) << v.dir.X << "," << v.dir.Z;
        }
}

// The sky dome culls back faces; from inside, looking ahead, up and aside,
// it shows its texture everywhere above the horizon.
TEST_F(SkyBoxPixelTest, TheDomeShowsItsInsideAboveTheHorizon)
{
    scene::ISceneNode* dome = manager->addSkyDomeSceneNode(face("dome", video::SColor(255, 0, 255, 0)), 16, 8, 1.0, 1.0);
    ASSERT_NE(nullptr, dome);
    ASSERT_TRUE(dome->getMaterial(0).getFlag(video::EMF_BACK_FACE_CULLING));
    for (const core::vector3df& dir :
         {core::vector3df(0, 0.5f, 1), core::vector3df(1, 0.5f, 0), core::vector3df(-1, 0.5f, -1), core::vector3df(0, 1, 0.01f)})
    {
        camera->setPosition(core::vector3df(0, 0, 0));
        camera->setTarget(dir * 10.0f);
        drawFrame();
        EXPECT_GT(channel(kSkyWidth / 2, kSkyHeight / 2, 1), 200u) << dir.X << "," << dir.Y << "," << dir.Z;
    }
}

} // namespace

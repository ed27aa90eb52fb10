// The volume light on Mesa: seen straight through its foot, the one layer
// there blends over a dark background as its material says: the source
// times its own colour plus the background times the source's alpha
// (factors 4 and 6 of the packed parameter 66566), the source being the
// texture modulated by the vertex colour and its alpha the texture's.
#include "support/GLTestSupport.h"

#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/IVolumeLightSceneNode.h"
#include "video/IImage.h"
#include "video/ITexture.h"

#include <gtest/gtest.h>

namespace
{

using namespace duz;

const int kBeamWidth = 64;
const int kBeamHeight = 64;
const u32 kBeamTextureAlpha = 128;

class VolumeLightPixelTest : public testsupport::OffscreenSceneTest
{
protected:
    void SetUp() override { openScene(kBeamWidth, kBeamHeight); }

    // A frame over a background of the given grey.
    void drawOver(u32 grey)
    {
        driver->setClearColor(video::SColor(255, grey, grey, grey));
        driver->beginScene();
        driver->clearBuffers(3);
        manager->update(0, false);
        manager->drawAll();
        driver->endScene();
        pixels = testsupport::readOffscreenPixels(sceneWidth, sceneHeight);
    }

    // White, half transparent.
    video::ITexture* white()
    {
        video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<s32>(4, 4));
        image->fill(video::SColor(kBeamTextureAlpha, 255, 255, 255));
        video::ITexture* t = driver->addTexture("beam-white", image);
        image->drop();
        return t;
    }
};

TEST_F(VolumeLightPixelTest, FootBlendsOverTheBackgroundAsItsMaterialSays)
{
    const video::SColor colour(255, 200, 100, 50);
    // One slice each way: the slices stand at the beam's edges, so the
    // middle of the view sees the foot alone.
    scene::IVolumeLightSceneNode* beam = manager->addVolumeLightSceneNode(nullptr, -1, 1, 1, colour, colour);
    ASSERT_NE(nullptr, beam);
    beam->getMaterial(0).setTexture(0, white());
    beam->getMaterial(0).setFlag(video::EMF_BACK_FACE_CULLING, false);

    // Just under the foot, looking up through it.
    camera->setPosition(core::vector3df(0, -2, 0));
    camera->setTarget(core::vector3df(0, 0, 0));
    camera->setUpVector(core::vector3df(0, 0, 1));
    camera->updateAbsolutePosition();

    const int cx = kBeamWidth / 2, cy = kBeamHeight / 2;
    for (u32 grey : {0u, 60u})
    {
        drawOver(grey);
        const u32 channels[3] = {colour.getRed(), colour.getGreen(), colour.getBlue()};
        for (int c = 0; c < 3; ++c)
        {
            const double src = channels[c];
            const double expected = src * src / 255.0 + grey * kBeamTextureAlpha / 255.0;
            EXPECT_NEAR(expected, channel(cx, cy, c), 3.0) << "channel " << c << " over " << grey;
        }
        // Beside the beam the background stays as it was.
        EXPECT_EQ(grey, channel(1, 1, 0));
        EXPECT_EQ(grey, channel(1, 1, 1));
    }
}

} // namespace

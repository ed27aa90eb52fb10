// The stock nodes drawn by the scene manager on Mesa with their default
// materials (lit, back faces culled): a cube lit by a light node at the
// camera shows its near face where the projection puts it, a textured
// billboard shows its texture the right way round, and a sphere node shows
// its lit outside.
#include "support/GLTestSupport.h"

#include "core/CProcessBufferHeap.h"
#include "device/CDuzFactory.h"
#include "device/SVedidozeCreationParameters.h"
#include "scene/CBillboardSceneNode.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CCubeSceneNode.h"
#include "scene/CLightSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/CSphereSceneNode.h"
#include "video/CEGLContext.h"
#include "video/COpenGLESDriver.h"
#include "video/IImage.h"
#include "video/ITexture.h"
#include "video/SGLFunctions.h"

#include <gtest/gtest.h>

#include <vector>

using namespace duz;
using namespace duz::video;
using namespace duz::scene;

namespace
{

const int kStockWidth = 240;
const int kStockHeight = 160;

class StockNodePixelTest : public testsupport::OffscreenSceneTest
{
protected:
    void SetUp() override { openScene(kStockWidth, kStockHeight); }

    void addLightAtTheCamera()
    {
        CLightSceneNode* light = new CLightSceneNode(-1, core::vector3df(0, 0, 0), SColorf(1, 1, 1, 1), 1000.0f);
        manager->addChild(light);
        light->drop();
        manager->setAmbientLight(SColorf(0, 0, 0, 1));
    }

    // Draws a frame with the depth buffer cleared too.
    void drawFrame() { OffscreenSceneTest::drawFrame(3); }
};

} // namespace

TEST_F(StockNodePixelTest, LitCubeShowsItsNearFaceWhereTheProjectionPutsIt)
{
    addLightAtTheCamera();
    CCubeSceneNode* cube = new CCubeSceneNode(10.0f, -1, core::vector3df(0, 0, 50));
    manager->addChild(cube);
    cube->drop();
    drawFrame();

    // The near face (z = 45, half side 5) spans 5 / 45 of the projection's
    // 1.3763819 / 1.5 (x) and 1.3763819 (y) in 120 and 80 pixels: 12.2
    // pixels either way from the centre.
    const int cx = kStockWidth / 2, cy = kStockHeight / 2;
    for (int d : {-11, -6, 0, 6, 11})
    {
        SCOPED_TRACE(d);
        EXPECT_GT(channel(cx + d, cy, 0), 100u);
        EXPECT_GT(channel(cx, cy + d, 0), 100u);
    }
    for (int d : {-14, 14})
    {
        SCOPED_TRACE(d);
        EXPECT_EQ(0u, channel(cx + d, cy, 0));
        EXPECT_EQ(0u, channel(cx, cy + d, 0));
    }

    // Without the light the face is dark: the brightness came from it.
    manager->removeAll();
    CCameraSceneNode* camera = new CCameraSceneNode(-1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100));
    manager->addChild(camera);
    manager->setActiveCamera(camera);
    camera->drop();
    cube = new CCubeSceneNode(10.0f, -1, core::vector3df(0, 0, 50));
    manager->addChild(cube);
    cube->drop();
    drawFrame();
    EXPECT_LT(channel(cx, cy, 0), 40u);
}

TEST_F(StockNodePixelTest, TexturedBillboardIsNotMirrored)
{
    // Left half red, right half blue, as the image is stored (top row first).
    IImage* image = driver->createImage(ECF_A8R8G8B8, core::dimension2d<s32>(16, 16));
    ASSERT_NE(nullptr, image);
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 16; ++x)
            image->setPixel(x, y, x < 8 ? SColor(255, 255, 0, 0) : SColor(255, 0, 0, 255));
    ITexture* texture = driver->addTexture("billboard-halves", image);
    image->drop();
    ASSERT_NE(nullptr, texture);

    CBillboardSceneNode* billboard =
        new CBillboardSceneNode(-1, core::vector3df(0, 0, 50), core::dimension2d<f32>(20, 20));
    billboard->getMaterial(0).setTexture(0, texture);
    billboard->getMaterial(0).setFlag(EMF_LIGHTING, false);
    manager->addChild(billboard);
    billboard->drop();
    drawFrame();

    const int cx = kStockWidth / 2, cy = kStockHeight / 2;
    // Shown at all (not culled as a back face), red on the left, blue on the
    // right.
    EXPECT_GT(channel(cx - 10, cy, 0), 200u);
    EXPECT_EQ(0u, channel(cx - 10, cy, 2));
    EXPECT_GT(channel(cx + 10, cy, 2), 200u);
    EXPECT_EQ(0u, channel(cx + 10, cy, 0));
}

// Seen from any side, with back faces culled, the billboard turns its front
// to the camera and its texture reads left to right.
TEST_F(StockNodePixelTest, BillboardShowsItsFrontFromEverySide)
{
    IImage* image = driver->createImage(ECF_A8R8G8B8, core::dimension2d<s32>(16, 16));
    ASSERT_NE(nullptr, image);
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 16; ++x)
            image->setPixel(x, y, x < 8 ? SColor(255, 255, 0, 0) : SColor(255, 0, 0, 255));
    ITexture* texture = driver->addTexture("billboard-sides", image);
    image->drop();
    ASSERT_NE(nullptr, texture);
    CBillboardSceneNode* billboard = new CBillboardSceneNode(-1, core::vector3df(0, 0, 0), core::dimension2d<f32>(20, 20));
    billboard->getMaterial(0).setTexture(0, texture);
    billboard->getMaterial(0).setFlag(EMF_LIGHTING, false);
    ASSERT_TRUE(billboard->getMaterial(0).getFlag(EMF_BACK_FACE_CULLING));
    manager->addChild(billboard);
    billboard->drop();

    const struct
    {
        core::vector3df from, up;
    } sides[] = {{{0, 0, -50}, {0, 1, 0}}, {{0, 0, 50}, {0, 1, 0}}, {{50, 0, 0}, {0, 1, 0}},
                 {{-50, 0, 0}, {0, 1, 0}}, {{0, 50, 0}, {0, 0, 1}}, {{0, -50, 0}, {0, 0, 1}}};
    const int cx = kStockWidth / 2, cy = kStockHeight / 2;
    for (const auto& side : sides)
    {
        SCOPED_TRACE(testing::Message() << side.from.X << ", " << side.from.Y << ", " << side.from.Z);
        camera->setPosition(side.from);
        camera->setTarget(core::vector3df(0, 0, 0));
        camera->setUpVector(side.up);
        camera->updateAbsolutePosition();
        drawFrame();
        EXPECT_GT(channel(cx - 10, cy, 0), 200u);
        EXPECT_EQ(0u, channel(cx - 10, cy, 2));
        EXPECT_GT(channel(cx + 10, cy, 2), 200u);
        EXPECT_EQ(0u, channel(cx + 10, cy, 0));
    }
}

TEST_F(StockNodePixelTest, SphereNodeShowsItsLitOutside)
{
    addLightAtTheCamera();
    CSphereSceneNode* sphere = new CSphereSceneNode(10.0f, 24, 16, nullptr, nullptr, -1, core::vector3df(0, 0, 50));
    manager->addChild(sphere);
    sphere->drop();
    drawFrame();
    const int cx = kStockWidth / 2, cy = kStockHeight / 2;
    EXPECT_GT(channel(cx, cy, 1), 200u);
    EXPECT_EQ(0u, channel(2, 2, 1));
}

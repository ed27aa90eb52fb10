// The particle system drawn by the OpenGL ES driver on Mesa: a still
// particle of known size lands where the camera's projection puts it.
#include "support/GLTestSupport.h"

#include "core/CProcessBufferHeap.h"
#include "device/CDuzFactory.h"
#include "device/SVedidozeCreationParameters.h"
#include "os/os.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CParticleSystemSceneNode.h"
#include "scene/CSceneManager.h"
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

// Checks where and how the OpenGL ES driver draws a single motionless particle, by reading back
// pixels of an offscreen 240 by 160 scene. Each test adds a particle system node, gives it a point
// emitter, steps it by hand to exactly one particle, draws a frame and compares pixels with
// positions worked out from the projection. The node's absolute position is updated before the
// steps, and the steps come before the frame. At distance 50, one world unit is about 2.2 pixels
// both across (0.9175879 * 120 / 50) and down (1.3763819 * 80 / 50), so a square particle stays
// square on screen.
const int kParticleSceneWidth = 240;
const int kParticleSceneHeight = 160;

class ParticlePixelTest : public testsupport::OffscreenSceneTest
{
protected:
    void SetUp() override
    {
        openScene(kParticleSceneWidth, kParticleSceneHeight);
        // The particles move only when the test steps them.
        os::Timer::stopTimer();
    }

    void TearDown() override
    {
        // The timer is reached through static calls, so the stop made in SetUp is not tied to this
        // fixture's lifetime. It is reset last, once the base class has torn the scene down.
        OffscreenSceneTest::TearDown();
        os::Timer::reset();
    }
};

} // namespace

TEST_F(ParticlePixelTest, StillParticleCoversItsProjectedSquare)
{
    // Both settings must give the same picture: whether particles are kept in world space or
    // relative to the node, this one belongs at the node's place, (20, 0, 50).
    for (bool global : {true, false})
    {
        SCOPED_TRACE(global);
        auto* node = static_cast<CParticleSystemSceneNode*>(
            manager->addParticleSystemSceneNode(false, nullptr, -1, core::vector3df(20, 0, 50)));
        // The zero direction keeps the particle still, and each pair of equal bounds leaves
        // nothing to chance. The lifetime of 100000 far outlasts the 100 between the two steps
        // below.
        IParticleEmitter* e = node->createPointEmitter(core::vector3df(0, 0, 0), 100, 100, SColor(255, 255, 255, 255),
                                                       SColor(255, 255, 255, 255), 100000, 100000, 0);
        node->setEmitter(e);
        // The create call gave the test its own reference; the node goes on using the emitter, so
        // only the test's hold is released here.
        e->drop();
        node->setParticlesAreGlobal(global);
        node->setParticleSize(core::dimension2d<f32>(4.0f, 4.0f));
        SMaterial& m = node->getMaterial(0);
        m.setFlag(EMF_LIGHTING, false);
        // Without depth testing the picture does not depend on what the depth buffer holds, so
        // drawFrame's default argument will do; the tests that keep depth testing on pass 3 to
        // clear depth as well.
        m.setFlag(EMF_ZBUFFER, false);
        m.setFlag(EMF_BACK_FACE_CULLING, false);
        node->updateAbsolutePosition();
        node->doParticleSystem(1000);
        node->doParticleSystem(1100);
        // Several still particles on one spot could look just like one, so the count is checked
        // apart from the pixels.
        ASSERT_EQ(1u, node->getNumberOfParticles());
        drawFrame();
        // 20 / 50 * 0.9175879 * 120 = 44 pixels right of the centre; half an
        // edge is 2 / 50 * 110 = 4.4 pixels.
        const int cx = kParticleSceneWidth / 2 + 44, cy = kParticleSceneHeight / 2;
        // The probes run along the particle's middle row and column: 3 lies inside the half edge
        // of 4.4 pixels, and 7 further down lies clearly outside it, which leaves room for
        // rounding at the border.
        for (int d : {-3, 0, 3})
        {
            EXPECT_TRUE(lit(cx + d, cy)) << d;
            EXPECT_TRUE(lit(cx, cy + d)) << d;
        }
        for (int d : {-7, 7})
        {
            EXPECT_FALSE(lit(cx + d, cy)) << d;
            EXPECT_FALSE(lit(cx, cy + d)) << d;
        }
        // The mirror image of the expected place, at x = 120 - 44 = 76, must stay dark; a picture
        // flipped left to right would light it.
        EXPECT_FALSE(lit(kParticleSceneWidth / 2 - 44, cy));
        // The node has to go before the next pass, or its particle would light the very pixels
        // that pass checks.
        node->remove();
    }
}

// Under the default material (back faces culled, depth tested) a textured
// particle shows, with its texture upright and not mirrored. Quads that
// turned their back to the camera drew nothing at all here.
TEST_F(ParticlePixelTest, TexturedParticleShowsUprightUnderTheDefaultMaterial)
{
    // Quadrants as the image is stored (top row first): red, blue over
    // green, white.
    IImage* image = driver->createImage(ECF_A8R8G8B8, core::dimension2d<s32>(16, 16));
    ASSERT_NE(nullptr, image);
    const SColor quadrants[4] = {SColor(255, 255, 0, 0), SColor(255, 0, 0, 255), SColor(255, 0, 255, 0),
                                 SColor(255, 255, 255, 255)};
    // The row picks the pair and the column the colour within it: texel (12, 3) gives 0 + 1 = 1,
    // blue, and texel (3, 12) gives 2 + 0 = 2, green.
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 16; ++x)
            image->setPixel(x, y, quadrants[(y < 8 ? 0 : 2) + (x < 8 ? 0 : 1)]);
    ITexture* texture = driver->addTexture("particle-quadrants", image);
    image->drop();
    ASSERT_NE(nullptr, texture);

    auto* node = static_cast<CParticleSystemSceneNode*>(
        manager->addParticleSystemSceneNode(false, nullptr, -1, core::vector3df(0, 0, 50)));
    IParticleEmitter* e = node->createPointEmitter(core::vector3df(0, 0, 0), 100, 100, SColor(255, 255, 255, 255),
                                                   SColor(255, 255, 255, 255), 100000, 100000, 0);
    node->setEmitter(e);
    e->drop();
    node->setParticleSize(core::dimension2d<f32>(20.0f, 20.0f));
    SMaterial& m = node->getMaterial(0);
    // The test only means something with culling on: without it a quad with its back to the camera
    // would be drawn too.
    ASSERT_TRUE(m.getFlag(EMF_BACK_FACE_CULLING));
    // Unlit and with white particle colours, the texture's own colours should reach the screen, so
    // the probes can expect them nearly unchanged.
    m.setFlag(EMF_LIGHTING, false);
    m.setTexture(0, texture);
    node->updateAbsolutePosition();
    node->doParticleSystem(1000);
    node->doParticleSystem(1100);
    ASSERT_EQ(1u, node->getNumberOfParticles());
    drawFrame(3);

    // Half an edge is 10 / 50 * 110 = 22 pixels; the quadrants' centres lie
    // 11 pixels from the particle's.
    const int cx = kParticleSceneWidth / 2, cy = kParticleSceneHeight / 2;
    struct Probe
    {
        int dx, dy;
        u32 r, g, b;
    };
    // Screen y grows downwards, so (-11, -11) is the upper left. Four different colours tell the
    // faults apart: mirroring swaps red with blue, turning upside down swaps red with green. The
    // 16 texels span 44 pixels, 2.75 each, so every probe is 4 texels from the nearest seam or
    // edge, out of reach of filtering.
    const Probe probes[] = {{-11, -11, 255, 0, 0}, {11, -11, 0, 0, 255}, {-11, 11, 0, 255, 0}, {11, 11, 255, 255, 255}};
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(testing::Message() << p.dx << ", " << p.dy);
        EXPECT_NEAR(p.r, channel(cx + p.dx, cy + p.dy, 0), 8u);
        EXPECT_NEAR(p.g, channel(cx + p.dx, cy + p.dy, 1), 8u);
        EXPECT_NEAR(p.b, channel(cx + p.dx, cy + p.dy, 2), 8u);
    }
    node->remove();
}

// Seen from any side, under the default material, the camera-facing quad
// shows its front with its texture upright and not mirrored.
TEST_F(ParticlePixelTest, ParticleShowsItsFrontFromEverySide)
{
    IImage* image = driver->createImage(ECF_A8R8G8B8, core::dimension2d<s32>(16, 16));
    ASSERT_NE(nullptr, image);
    // Red top left, blue top right, green bottom left, white bottom right.
    const SColor corners[4] = {SColor(255, 255, 0, 0), SColor(255, 0, 0, 255), SColor(255, 0, 255, 0),
                               SColor(255, 255, 255, 255)};
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 16; ++x)
            image->setPixel(x, y, corners[(y < 8 ? 0 : 2) + (x < 8 ? 0 : 1)]);
    ITexture* texture = driver->addTexture("particle-sides", image);
    image->drop();
    ASSERT_NE(nullptr, texture);

    auto* node = static_cast<CParticleSystemSceneNode*>(
        manager->addParticleSystemSceneNode(false, nullptr, -1, core::vector3df(0, 0, 0)));
    IParticleEmitter* e = node->createPointEmitter(core::vector3df(0, 0, 0), 100, 100, SColor(255, 255, 255, 255),
                                                   SColor(255, 255, 255, 255), 100000, 100000, 0);
    node->setEmitter(e);
    e->drop();
    node->setParticleSize(core::dimension2d<f32>(20.0f, 20.0f));
    SMaterial& m = node->getMaterial(0);
    ASSERT_TRUE(m.getFlag(EMF_BACK_FACE_CULLING));
    m.setFlag(EMF_LIGHTING, false);
    m.setTexture(0, texture);
    node->updateAbsolutePosition();
    node->doParticleSystem(1000);
    node->doParticleSystem(1100);
    ASSERT_EQ(1u, node->getNumberOfParticles());

    // Every viewpoint is 50 from the particle, so the 22 pixel half edge holds for each. The two
    // views along the y axis take z as up, since an up vector parallel to the view direction would
    // leave the camera's roll undefined.
    const struct
    {
        core::vector3df from, up;
    } sides[] = {{{0, 0, -50}, {0, 1, 0}}, {{0, 0, 50}, {0, 1, 0}}, {{50, 0, 0}, {0, 1, 0}},
                 {{-50, 0, 0}, {0, 1, 0}}, {{0, 50, 0}, {0, 0, 1}}, {{0, -50, 0}, {0, 0, 1}}};
    const int cx = kParticleSceneWidth / 2, cy = kParticleSceneHeight / 2;
    // The particle is not stepped again between views; only the camera changes, so the quad has to
    // be turned to it anew for each frame.
    for (const auto& side : sides)
    {
        SCOPED_TRACE(testing::Message() << side.from.X << ", " << side.from.Y << ", " << side.from.Z);
        camera->setPosition(side.from);
        camera->setTarget(core::vector3df(0, 0, 0));
        camera->setUpVector(side.up);
        camera->updateAbsolutePosition();
        drawFrame(3);
        // Listed in the same order as corners, because q indexes both: upper left, upper right,
        // lower left, lower right.
        const int probes[4][2] = {{-11, -11}, {11, -11}, {-11, 11}, {11, 11}};
        for (int q = 0; q < 4; ++q)
        {
            SCOPED_TRACE(q);
            EXPECT_NEAR(corners[q].getRed(), channel(cx + probes[q][0], cy + probes[q][1], 0), 8u);
            EXPECT_NEAR(corners[q].getGreen(), channel(cx + probes[q][0], cy + probes[q][1], 1), 8u);
            EXPECT_NEAR(corners[q].getBlue(), channel(cx + probes[q][0], cy + probes[q][1], 2), 8u);
        }
    }
    node->remove();
}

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
#include "video/SGLFunctions.h"

#include <gtest/gtest.h>

#include <vector>

using namespace duz;
using namespace duz::video;
using namespace duz::scene;

namespace
{

const int kParticleSceneWidth = 240;
const int kParticleSceneHeight = 160;

class ParticlePixelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetGLFunctions();
        CDuzFactory::reset();
        resetProcessBufferHeap();
        addProcessBufferHeapDevice();
        ASSERT_TRUE(testsupport::holdGLDriver());
        SEGLContextParameters p;
        p.Width = kParticleSceneWidth;
        p.Height = kParticleSceneHeight;
        p.Bits = 32;
        ASSERT_TRUE(context.createOffscreen(p));

        SVedidozeCreationParameters params;
        params.DriverType = EDT_OPENGL_ES;
        params.WindowSize = core::dimension2d<s32>(kParticleSceneWidth, kParticleSceneHeight);
        params.Bits = 32;
        driver = createOpenGLDriver(params, nullptr);
        ASSERT_NE(driver, nullptr);
        manager = new CSceneManager(driver, nullptr, nullptr);
        camera = new CCameraSceneNode(-1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100));
        manager->addChild(camera);
        manager->setActiveCamera(camera);
        camera->drop();
        // The particles move only when the test steps them.
        os::Timer::stopTimer();
    }

    void TearDown() override
    {
        if (manager)
            manager->drop();
        if (driver)
            driver->drop();
        context.destroy();
        CDuzFactory::reset();
        resetGLFunctions();
        resetProcessBufferHeap();
        os::Timer::reset();
    }

    // Draws a frame and reads it back, row 0 at the top.
    void drawFrame()
    {
        driver->setClearColor(SColor(255, 0, 0, 0));
        driver->beginScene();
        driver->clearBuffers(1);
        manager->update(0, false);
        manager->drawAll();
        driver->endScene();
        pixels.assign(kParticleSceneWidth * kParticleSceneHeight * 4, 0);
        gl().glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl().glReadPixels(0, 0, kParticleSceneWidth, kParticleSceneHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }

    bool lit(int x, int y) const { return pixels[((kParticleSceneHeight - 1 - y) * kParticleSceneWidth + x) * 4] != 0; }

    CEGLContext context;
    IVideoDriver* driver = nullptr;
    CSceneManager* manager = nullptr;
    CCameraSceneNode* camera = nullptr;
    std::vector<u8> pixels;
};

} // namespace

TEST_F(ParticlePixelTest, StillParticleCoversItsProjectedSquare)
{
    for (bool global : {true, false})
    {
        SCOPED_TRACE(global);
        auto* node = static_cast<CParticleSystemSceneNode*>(
            manager->addParticleSystemSceneNode(false, nullptr, -1, core::vector3df(20, 0, 50)));
        IParticleEmitter* e = node->createPointEmitter(core::vector3df(0, 0, 0), 100, 100, SColor(255, 255, 255, 255),
                                                       SColor(255, 255, 255, 255), 100000, 100000, 0);
        node->setEmitter(e);
        e->drop();
        node->setParticlesAreGlobal(global);
        node->setParticleSize(core::dimension2d<f32>(4.0f, 4.0f));
        SMaterial& m = node->getMaterial(0);
        m.setFlag(EMF_LIGHTING, false);
        m.setFlag(EMF_ZBUFFER, false);
        m.setFlag(EMF_BACK_FACE_CULLING, false);
        node->updateAbsolutePosition();
        node->doParticleSystem(1000);
        node->doParticleSystem(1100);
        ASSERT_EQ(1u, node->getNumberOfParticles());
        drawFrame();
        // 20 / 50 * 0.9175879 * 120 = 44 pixels left of the centre; half an
        // edge is 2 / 50 * 110 = 4.4 pixels.
        const int cx = kParticleSceneWidth / 2 - 44, cy = kParticleSceneHeight / 2;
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
        EXPECT_FALSE(lit(kParticleSceneWidth / 2 + 44, cy));
        node->remove();
    }
}

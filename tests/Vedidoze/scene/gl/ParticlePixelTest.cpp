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
        OffscreenSceneTest::TearDown();
        os::Timer::reset();
    }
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

// The geometry creator's sphere drawn by the OpenGL ES driver on Mesa, lit
// and with back faces culled, seen through a view built the way the camera
// node builds it (x axis = z x up): the outside faces the camera, so the
// middle of the picture is lit. The same sphere with its triangles flipped
// shows only its unlit inside, proving the picture tells the two apart.
#include "support/GLTestSupport.h"

#include "core/CProcessBufferHeap.h"
#include "device/CDuzFactory.h"
#include "device/SVedidozeCreationParameters.h"
#include "scene/CGeometryCreator.h"
#include "scene/CMeshManipulator.h"
#include "scene/IMesh.h"
#include "scene/IMeshBuffer.h"
#include "video/CEGLContext.h"
#include "video/COpenGLESDriver.h"
#include "video/SGLFunctions.h"
#include "video/SLight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace duz;
using namespace duz::video;

namespace
{

const int kSphereViewSize = 64;

// The camera node's view: z towards the target, x = z x up, y = x x z.
core::matrix4 cameraNodeView(const core::vector3df& p, const core::vector3df& target, const core::vector3df& up)
{
    core::vector3df z = target - p;
    z.normalize();
    core::vector3df u = up;
    u.normalize();
    core::vector3df x = u.crossProduct(z);
    x.normalize();
    const core::vector3df y = z.crossProduct(x);
    core::matrix4 m;
    const f32 e[16] = {x.X, y.X, z.X, 0, x.Y, y.Y, z.Y, 0, x.Z, y.Z, z.Z, 0, -x.dotProduct(p), -y.dotProduct(p),
                       -z.dotProduct(p), 1};
    for (u32 i = 0; i < 16; ++i)
        m[i] = e[i];
    return m;
}

// The camera node's perspective projection.
core::matrix4 cameraNodeProjection(f32 fov, f32 aspect, f32 zNear, f32 zFar)
{
    const f64 h = 1.0 / std::tan(0.5 * fov);
    core::matrix4 m;
    for (u32 i = 0; i < 16; ++i)
        m[i] = 0;
    m[0] = static_cast<f32>(h / aspect);
    m[5] = static_cast<f32>(h);
    m[10] = zFar / (zFar - zNear);
    m[11] = 1;
    m[14] = -(zNear * zFar) / (zFar - zNear);
    return m;
}

class CreatorSpherePixelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        IVideoDriver* made = nullptr;
        ASSERT_NO_FATAL_FAILURE(testsupport::openOffscreenGLDriver(context, kSphereViewSize, kSphereViewSize, made));
        driver = static_cast<COpenGLESDriver*>(made);
    }

    void TearDown() override { testsupport::closeOffscreenGLDriver(context, driver); }

    // Draws the mesh lit by a light at the camera and reads the picture back.
    std::vector<u8> drawLit(const scene::IMesh* mesh)
    {
        const core::vector3df eye(0, 0, -3);
        driver->setClearColor(SColor(255, 0, 0, 0));
        driver->beginScene();
        driver->clearBuffers(3);
        driver->setTransform(ETS_PROJECTION, cameraNodeProjection(1.0f, 1.0f, 0.1f, 100.0f));
        driver->setTransform(ETS_VIEW, cameraNodeView(eye, core::vector3df(0, 0, 0), core::vector3df(0, 1, 0)));
        driver->setTransform(ETS_WORLD, core::matrix4());
        driver->deleteAllDynamicLights();
        SLight light;
        light.Position = eye;
        driver->addDynamicLight(light);
        driver->setAmbientLight(SColorf(0, 0, 0, 1));

        SMaterial m;
        m.setFlag(EMF_LIGHTING, true);
        m.setFlag(EMF_BACK_FACE_CULLING, true);
        m.setAmbientColor(SColor(255, 0, 0, 0));
        driver->setMaterial(m);
        for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
            driver->drawMeshBuffer(mesh->getMeshBuffer(b));
        driver->endScene();

        return testsupport::readOffscreenPixels(kSphereViewSize, kSphereViewSize);
    }

    // The green channel of pixel (x, y) counted from the top left.
    static u32 grey(const std::vector<u8>& p, int x, int y)
    {
        return p[((kSphereViewSize - 1 - y) * kSphereViewSize + x) * 4 + 1];
    }

    CEGLContext context;
    COpenGLESDriver* driver = nullptr;
};

TEST_F(CreatorSpherePixelTest, TheOutsideFacesTheCameraAndIsLit)
{
    scene::IMesh* sphere = scene::CGeometryCreator::createSphereMesh(1.0f, 24, 16);
    ASSERT_NE(sphere, nullptr);
    const std::vector<u8> outside = drawLit(sphere);
    const int c = kSphereViewSize / 2;
    EXPECT_GT(grey(outside, c, c), 200u);
    EXPECT_EQ(grey(outside, 1, 1), 0u);

    driver->getMeshManipulator()->flipSurfaces(sphere);
    const std::vector<u8> inside = drawLit(sphere);
    EXPECT_LT(grey(inside, c, c), 40u);
    sphere->drop();
}

} // namespace

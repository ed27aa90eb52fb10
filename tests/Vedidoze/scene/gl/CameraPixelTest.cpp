// The camera and the scene manager drawing on Mesa: a square in front of the
// camera covers the pixels its projection gives, world +x lands right of
// the centre, and under back-face culling a triangle shows when it turns
// clockwise on screen.
#include "support/GLTestSupport.h"
#include "support/TestMeshBuffer.h"

#include "core/CProcessBufferHeap.h"
#include "device/CDuzFactory.h"
#include "device/SVedidozeCreationParameters.h"
#include "scene/CCameraSceneNode.h"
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

const int kSceneWidth = 240;
const int kSceneHeight = 160;

// Draws one mesh buffer with its absolute transformation in the solid pass.
class MeshBufferTestNode : public ISceneNode
{
public:
    MeshBufferTestNode(std::vector<S3DVertex> vertices, std::vector<u16> indices, bool backFaceCulling)
        : Mesh(std::move(vertices), std::move(indices))
    {
        Material.setFlag(EMF_LIGHTING, false);
        Material.setFlag(EMF_ZBUFFER, false);
        Material.setFlag(EMF_BACK_FACE_CULLING, backFaceCulling);
        setAutomaticCulling(EAC_OFF);
    }
    void OnRegisterSceneNode() override { SceneManager->registerNodeForRendering(this, nullptr, nullptr, ESNRP_SOLID); }
    void render(void*) override
    {
        IVideoDriver* driver = SceneManager->getVideoDriver();
        driver->setTransform(ETS_WORLD, AbsoluteTransformation);
        driver->setMaterial(Material);
        driver->drawMeshBuffer(&Mesh);
    }
    const core::aabbox3d<f32>& getBoundingBox() const override { return Box; }

    testsupport::TestMeshBuffer Mesh;
    SMaterial Material;
    core::aabbox3d<f32> Box;
};

std::vector<S3DVertex> squareVertices(f32 half)
{
    const SColor white(255, 255, 255, 255);
    return {S3DVertex(-half, -half, 0, 0, 0, -1, white, 0, 0), S3DVertex(half, -half, 0, 0, 0, -1, white, 1, 0),
            S3DVertex(-half, half, 0, 0, 0, -1, white, 0, 1), S3DVertex(half, half, 0, 0, 0, -1, white, 1, 1)};
}

class CameraPixelTest : public testsupport::OffscreenSceneTest
{
protected:
    void SetUp() override { openScene(kSceneWidth, kSceneHeight); }

    MeshBufferTestNode* add(std::vector<S3DVertex> vertices, std::vector<u16> indices, const core::vector3df& at,
                            bool backFaceCulling = false)
    {
        MeshBufferTestNode* node = new MeshBufferTestNode(std::move(vertices), std::move(indices), backFaceCulling);
        node->setPosition(at);
        manager->addChild(node);
        node->drop();
        return node;
    }
};

} // namespace

TEST_F(CameraPixelTest, SquareCoversThePixelsOfItsProjection)
{
    add(squareVertices(5), {0, 1, 2, 2, 1, 3}, core::vector3df(0, 0, 50));
    drawFrame();
    // Half a side on screen: 5 / 50 * [0] or [5] of the projection, in
    // half the target's pixels: 0.1 * 1.3763819 / 1.5 * 120 = 0.1 * 1.3763819
    // * 80 = 11.01 pixels either way from the centre.
    const int cx = kSceneWidth / 2, cy = kSceneHeight / 2;
    for (int d : {-10, -5, 0, 5, 9})
    {
        SCOPED_TRACE(d);
        EXPECT_TRUE(lit(cx + d, cy));
        EXPECT_TRUE(lit(cx, cy + d));
    }
    for (int d : {-13, 12})
    {
        SCOPED_TRACE(d);
        EXPECT_FALSE(lit(cx + d, cy));
        EXPECT_FALSE(lit(cx, cy + d));
    }
}

TEST_F(CameraPixelTest, WorldPlusXLandsRightOfTheCentre)
{
    add(squareVertices(2), {0, 1, 2, 2, 1, 3}, core::vector3df(20, 0, 50));
    drawFrame();
    // 20 / 50 * 0.9175879 * 120 = 44 pixels off the centre, to the right.
    const int cy = kSceneHeight / 2;
    EXPECT_TRUE(lit(kSceneWidth / 2 + 44, cy));
    EXPECT_FALSE(lit(kSceneWidth / 2 - 44, cy));
    EXPECT_FALSE(lit(kSceneWidth / 2, cy));
}

TEST_F(CameraPixelTest, BackFaceCullingKeepsTrianglesFacingTheCamera)
{
    // (0,0,0), (0,8,0), (8,0,0) goes up, then right and down: clockwise on
    // screen, a front face; the reversed order is a back face.
    const SColor white(255, 255, 255, 255);
    const std::vector<S3DVertex> triangle = {S3DVertex(0, 0, 0, 0, 0, -1, white, 0, 0),
                                             S3DVertex(8, 0, 0, 0, 0, -1, white, 0, 0),
                                             S3DVertex(0, 8, 0, 0, 0, -1, white, 0, 0)};
    add(triangle, {0, 2, 1}, core::vector3df(-20, -4, 50), true);
    MeshBufferTestNode* away = add(triangle, {0, 1, 2}, core::vector3df(12, -4, 50), true);
    drawFrame();
    // Each triangle's lit corner region: near its right angle at P0, which
    // lands left of the triangle's other points on screen.
    const int cy = kSceneHeight / 2 + 2;
    // x = -20 + 1 → 19 / 50 * 110 = 41.8 pixels left of the centre.
    EXPECT_TRUE(lit(kSceneWidth / 2 - 42, cy));
    // x = 12 + 1 → 13 / 50 * 110 = 28.6 pixels right of the centre: culled.
    EXPECT_FALSE(lit(kSceneWidth / 2 + 29, cy));

    // Without culling the one facing away is there.
    away->Material.setFlag(EMF_BACK_FACE_CULLING, false);
    drawFrame();
    EXPECT_TRUE(lit(kSceneWidth / 2 + 29, cy));
}

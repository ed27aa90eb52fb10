// The batch grid node on Mesa: a field of boxes compiled into a grid node
// draws exactly the pixels of the same boxes drawn one by one, with part of
// the field outside the view (culled by cells and segments).
#include "support/GLTestSupport.h"
#include "support/TestMeshBuffer.h"

#include "scene/CBatchMesh.h"
#include "scene/CBatchSceneNode.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/IMeshSceneNode.h"
#include "scene/SMesh.h"
#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

#include <vector>

using namespace duz;
using namespace duz::video;
using namespace duz::scene;

namespace
{

const int kGridPixelWidth = 160;
const int kGridPixelHeight = 120;

class BatchGridPixelTest : public testsupport::OffscreenSceneTest
{
protected:
    void SetUp() override { openScene(kGridPixelWidth, kGridPixelHeight); }

    // A box of the given colour from min to min + size.
    static testsupport::TestMeshBuffer* colouredBox(const core::vector3df& min, f32 size, SColor color)
    {
        // Bit 0 of i picks the far side in X, bit 1 in Y and bit 2 in Z: i = 5 gives (min.X +
        // size, min.Y, min.Z + size). The index list below relies on this numbering.
        std::vector<S3DVertex> v;
        for (u32 i = 0; i < 8; ++i)
            v.emplace_back(min.X + ((i & 1) ? size : 0.0f), min.Y + ((i & 2) ? size : 0.0f),
                           min.Z + ((i & 4) ? size : 0.0f), 0.0f, 0.0f, -1.0f, color, 0.0f, 0.0f);
        const std::vector<u16> indices{0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                       2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        auto* b = new testsupport::TestMeshBuffer(v, indices);
        b->Box = core::aabbox3d<f32>(min, min + core::vector3df(size, size, size));
        b->Material.setFlag(EMF_LIGHTING, false);
        // With both sides of a face drawn, the winding of the triangles cannot decide which pixels
        // appear.
        b->Material.setFlag(EMF_BACK_FACE_CULLING, false);
        return b;
    }
};

} // namespace

TEST_F(BatchGridPixelTest, GridNodeDrawsTheSamePixelsAsTheBoxes)
{
    std::vector<IMeshSceneNode*> boxes;
    for (int gx = 0; gx < 16; ++gx)
    {
        for (int gy = 0; gy < 10; ++gy)
        {
            // The ranges keep the channels within a byte: red ends at 40 + 13 * 15 = 235, green at
            // 30 + 20 * 9 = 210, blue at 200 - 9 * 15 = 65. No two boxes share a colour, so a
            // misplaced box changes pixels.
            const SColor color(255, 40 + 13 * gx, 30 + 20 * gy, 200 - 9 * gx);
            testsupport::TestMeshBuffer* b =
                colouredBox(core::vector3df(-64.0f + 8.0f * gx, -40.0f + 8.0f * gy, 40.0f + (gx % 3)), 3.0f, color);
            SMesh* mesh = new SMesh;
            mesh->addMeshBuffer(b);
            mesh->recalculateBoundingBox();
            b->drop();
            boxes.push_back(manager->addMeshSceneNode(mesh));
            mesh->drop();
        }
    }

    drawFrame(3);
    // A copy is needed because the next drawFrame renews pixels.
    const std::vector<u8> direct = pixels;
    u32 litPixels = 0;
    for (int y = 0; y < kGridPixelHeight; ++y)
        for (int x = 0; x < kGridPixelWidth; ++x)
            litPixels += lit(x, y);
    // Two blank frames would also compare equal, so the reference picture must show a fair number
    // of boxes first.
    ASSERT_GT(litPixels, 500u);

    CBatchGridSceneNode<SBoundedSegment>* grid =
        new CBatchGridSceneNode<SBoundedSegment>(-1, new CBatchMesh<SBoundedSegment>(true), true);
    grid->getBatchMesh()->drop();
    grid->setAutomaticCulling(EAC_FRUSTUM_BOX);
    manager->addChild(grid);
    grid->drop();
    // Culling is off just for the compile, so that boxes outside the view enter the batch too; the
    // segment count at the end needs it on again.
    manager->disableCulling();
    grid->compile(nullptr, 0x100000, 0x20000);
    manager->enableCulling();
    // The boxes are hidden after the compile; left visible, they would be drawn along with the
    // grid and hide its mistakes.
    for (IMeshSceneNode* n : boxes)
        n->setVisible(false);
    ASSERT_GT(grid->getBatchMesh()->getBatchCount(), 0u);
    ASSERT_TRUE(grid->hasCells());

    drawFrame(3);
    EXPECT_EQ(pixels, direct);

    // Some cells lie outside the view and were not drawn.
    u32 listed = 0;
    // Sums the segments listed as visible over the batches. The field has 16 * 10 = 160 boxes, so
    // a sum below 160 shows that culling left some out.
    for (u32 i = 0; i < grid->getBatchMesh()->getBatchCount(); ++i)
        listed += grid->getBatchRecord(i)[IBatchSceneNode::EBRW_VISIBLE_SEGMENT_COUNT];
    EXPECT_GT(listed, 0u);
    EXPECT_LT(listed, 160u);
}

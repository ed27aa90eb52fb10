// The terrain drawn by the OpenGL ES driver on Mesa, seen from above under
// the default material: a two-level height map shows its higher half nearer
// the camera, so wider, where the heights put it.
#include "support/GLTestSupport.h"

#include "io/IReadFile.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/CTerrainSceneNode.h"

#include <gtest/gtest.h>

#include <string>

using namespace duz;
using namespace duz::scene;

namespace
{

const int kTerrainSceneWidth = 240;
const int kTerrainSceneHeight = 160;

class TerrainPixelTest : public testsupport::OffscreenSceneTest
{
protected:
    void SetUp() override { openScene(kTerrainSceneWidth, kTerrainSceneHeight); }
};

} // namespace

TEST_F(TerrainPixelTest, TwoLevelTerrainSeenFromAboveShowsItsStep)
{
    // 33 × 33 samples: rows 0 to 16 (X up to 16) at height 0, the rest at
    // 20.
    std::string raw;
    for (int row = 0; row < 33; ++row)
        for (int column = 0; column < 33; ++column)
            raw.push_back(static_cast<char>(row <= 16 ? 0 : 20));
    io::IReadFile* file = io::createMemoryReadFile(&raw[0], static_cast<s32>(raw.size()), "step.raw", false);
    auto* terrain = static_cast<CTerrainSceneNode*>(manager->addTerrainSceneNode(
        static_cast<io::IReadFile*>(nullptr), nullptr, -1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 0),
        core::vector3df(1, 1, 1), video::SColor(255, 255, 255, 255), 4, ETPS_17, 0, true));
    ASSERT_NE(nullptr, terrain);
    ASSERT_TRUE(terrain->loadHeightMapRAW(file, 8));
    file->drop();
    terrain->getMaterial(0).setFlag(video::EMF_LIGHTING, false);
    ASSERT_TRUE(terrain->getMaterial(0).getFlag(video::EMF_BACK_FACE_CULLING));

    // From 100 above the middle, +Z up the screen; the camera's x axis is
    // then +X, so the high half (large X) lies on the right.
    camera->setPosition(core::vector3df(16, 100, 16));
    camera->setTarget(core::vector3df(16, 0, 16));
    camera->setUpVector(core::vector3df(0, 0, 1));
    camera->updateAbsolutePosition();
    drawFrame(3);

    // The low edge (X = 0, 100 below) lies 16 / 100 of the focal width from
    // the centre, the high edge (X = 32, 80 below) 16 / 80:
    // 0.16 · 0.9176 · 120 = 17.6 and 0.2 · 0.9176 · 120 = 22 pixels.
    const int cx = kTerrainSceneWidth / 2, cy = kTerrainSceneHeight / 2;
    EXPECT_TRUE(lit(cx, cy)) << "the terrain's top faces the camera";
    EXPECT_TRUE(lit(cx - 14, cy));
    EXPECT_TRUE(lit(cx + 14, cy));
    EXPECT_TRUE(lit(cx + 20, cy)) << "the high half reaches further";
    EXPECT_FALSE(lit(cx - 20, cy)) << "the low half ends sooner";
    EXPECT_FALSE(lit(cx - 26, cy));
    EXPECT_FALSE(lit(cx + 26, cy));
}

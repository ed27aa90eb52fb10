// A stock animator on Mesa: a cube flying a circle in front of the camera is
// drawn where the hand-computed position of its quarter turn projects.
#include "support/GLTestSupport.h"

#include "scene/CCubeSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/CSceneNodeAnimatorFlyCircle.h"
#include "video/SMaterial.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace duz::video;
using namespace duz::scene;

namespace
{

const int kAnimatorWidth = 240;
const int kAnimatorHeight = 160;
const f32 kAnimatorPi = 3.14159265358979f;

class AnimatorPixelTest : public testsupport::OffscreenSceneTest
{
protected:
    void SetUp() override { openScene(kAnimatorWidth, kAnimatorHeight); }
};

} // namespace

TEST_F(AnimatorPixelTest, FlyCirclingCubeAtAQuarterTurn)
{
    CCubeSceneNode* cube = new CCubeSceneNode(4.0f, -1, core::vector3df(0, 0, 50));
    cube->getMaterial(0).setFlag(EMF_LIGHTING, false);
    manager->addChild(cube);
    cube->drop();
    // About the view axis, radius 15 around (0, 0, 50), a quarter turn per
    // 100 ms: at 0 below the centre, at 100 at world x = -15.
    CSceneNodeAnimatorFlyCircle* circle = new CSceneNodeAnimatorFlyCircle(
        0, core::vector3df(0, 0, 50), 15.0f, kAnimatorPi / 2.0f / 100.0f, core::vector3df(0, 0, 1));
    cube->addAnimator(circle);
    circle->drop();

    // Colour and depth cleared: the cube is depth-tested.
    manager->update(100, true);
    drawFrame(3);
    // -15 / 48 (the near face) * 0.9175879 * 120 = 34 pixels left of the
    // centre (world +x lands right); its half side 2 / 48 covers 4.6 pixels.
    const int cx = kAnimatorWidth / 2, cy = kAnimatorHeight / 2;
    EXPECT_TRUE(lit(cx - 34, cy));
    EXPECT_TRUE(lit(cx - 31, cy + 2));
    EXPECT_FALSE(lit(cx, cy));
    EXPECT_FALSE(lit(cx + 34, cy));
    EXPECT_FALSE(lit(cx - 34, cy + 20));

    // A quarter turn on: at world y = +15, above the centre.
    manager->update(100, true);
    drawFrame(3);
    EXPECT_FALSE(lit(cx - 34, cy));
    EXPECT_TRUE(lit(cx, cy - 34));
}

/*
 * Checks a camera that follows another scene node, drawing whole frames and reading back its view
 * matrix, target and rotation. The target's position is taken over during a draw, after that
 * frame's view has been built, so the view lags one frame behind and two draws are needed before
 * it agrees. The last test covers the reference the tracker holds on its target and the case of no
 * target at all.
 */
#include "StockNodeScene.h"

#include "scene/CCameraTargetTrackerSceneNode.h"
#include "scene/CEmptySceneNode.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace duz::scene;

namespace
{

class CameraTargetTrackerTest : public testsupport::StockNodeScene
{
};

} // namespace

TEST_F(CameraTargetTrackerTest, LooksAtAStillTargetFromTheSecondFrame)
{
    CEmptySceneNode* target = attach(new CEmptySceneNode(3));
    target->setPosition(core::vector3df(30, 10, 40));
    CCameraTargetTrackerSceneNode* tracker =
        attach(new CCameraTargetTrackerSceneNode(target, 1, core::vector3df(0, 0, 0)));
    Manager->setActiveCamera(tracker);
    EXPECT_EQ(makeSceneNodeTypeCode('c', 'a', 'm', 'T'), static_cast<u32>(tracker->getType()));
    EXPECT_EQ(target, tracker->getTargetNode());

    // Frame 1: the view still looks at (0, 0, 100); the draw takes the target.
    drawFrame();
    // Elements 2, 6 and 10 of the view matrix are the camera's viewing direction in world space.
    core::vector3df viewZ(tracker->getViewMatrix()[2], tracker->getViewMatrix()[6], tracker->getViewMatrix()[10]);
    EXPECT_NEAR(1.0f, viewZ.Z, 1e-6f);
    EXPECT_EQ(core::vector3df(30, 10, 40), tracker->getTarget());

    // Frame 2: the view looks at the target.
    drawFrame();
    viewZ.set(tracker->getViewMatrix()[2], tracker->getViewMatrix()[6], tracker->getViewMatrix()[10]);
    // The tracker stands at the origin, so the target's position is also the direction to it,
    // about (0.588, 0.196, 0.784) once normalized.
    core::vector3df toTarget(30, 10, 40);
    toTarget.normalize();
    EXPECT_NEAR(toTarget.X, viewZ.X, 1e-5f);
    EXPECT_NEAR(toTarget.Y, viewZ.Y, 1e-5f);
    EXPECT_NEAR(toTarget.Z, viewZ.Z, 1e-5f);

    // The node itself is turned to look there, upright, and its matrices
    // follow: +z of its absolute transformation points at the target.
    core::vector3df forward(0, 0, 1), up(0, 1, 0);
    tracker->getRotation().getMatrix().rotateVect(forward);
    tracker->getRotation().getMatrix().rotateVect(up);
    EXPECT_NEAR(toTarget.X, forward.X, 1e-5f);
    EXPECT_NEAR(toTarget.Y, forward.Y, 1e-5f);
    EXPECT_NEAR(toTarget.Z, forward.Z, 1e-5f);
    // Pitching up to the target tilts the up vector only slightly, leaving its Y near 0.98; a
    // rolled camera would fall lower.
    EXPECT_GT(up.Y, 0.9f);
    EXPECT_NEAR(0.0f, up.dotProduct(forward), 1e-5f);
    // Rebuilds the absolute matrix from the rotation just checked; elements 8 and 10 are the X and
    // Z of its +z axis.
    tracker->updateAbsolutePosition();
    const core::matrix4& m = tracker->getAbsoluteTransformation();
    EXPECT_NEAR(toTarget.X, m[8], 1e-5f);
    EXPECT_NEAR(toTarget.Z, m[10], 1e-5f);
}

TEST_F(CameraTargetTrackerTest, HoldsItsTargetUntilItGoes)
{
    CEmptySceneNode* target = new CEmptySceneNode(3);
    CCameraTargetTrackerSceneNode* tracker = new CCameraTargetTrackerSceneNode(target, 1);
    // One reference is the test's own from new, the other the tracker's, which goes when the
    // tracker is destroyed.
    EXPECT_EQ(2, target->getReferenceCount());
    tracker->drop();
    EXPECT_EQ(1, target->getReferenceCount());
    target->drop();

    // Without a target it is a plain camera looking at (0, 0, 100).
    CCameraTargetTrackerSceneNode* plain = attach(new CCameraTargetTrackerSceneNode(nullptr, 2));
    Manager->setActiveCamera(plain);
    drawFrame();
    drawFrame();
    EXPECT_EQ(core::vector3df(0, 0, 100), plain->getTarget());
    EXPECT_EQ(nullptr, plain->getTargetNode());
}

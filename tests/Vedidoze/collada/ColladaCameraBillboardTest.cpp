// COLLADA cameras (projection from the record, targets resolved once the
// scene is built) and billboard nodes turning toward the active camera.
#include "ColladaBuildFixture.h"

#include "collada/CBillboardSceneNode.h"
#include "collada/CCameraSceneNode.h"
#include "collada/IRootSceneNode.h"
#include "scene/CEmptySceneNode.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace duz;
using namespace duz::collada;
using testsupport::BcolCameraDesc;
using testsupport::BcolDocument;
using testsupport::BcolNodeDesc;

namespace
{

// Owns one built scene for its tests: a test that stores its scene in Scene hands over the
// reference from constructScene() and must not drop it as well. A test that drops its scene itself
// keeps it in a local variable instead.
class ColladaCameraFixture : public colladatest::ColladaBuildFixture
{
protected:
    void TearDown() override
    {
        // The scene goes before the base TearDown(), which empties Db and drops the device, so no
        // node outlives the device. Scene is null when a test never built one or failed before
        // doing so.
        if (Scene)
            Scene->drop();
        ColladaBuildFixture::TearDown();
    }
    // Builds a camera straight from its record, with no root node to register with, so no target
    // search takes place. The caller owns the returned reference and must drop it before the next
    // call, because each call replaces Db and writes the same file name again.
    CCameraSceneNode* camera(const BcolCameraDesc& desc)
    {
        BcolDocument doc;
        doc.cameras.push_back(desc);
        load(doc);
        return static_cast<CCameraSceneNode*>(Db.constructCamera(0, nullptr));
    }
    scene::ISceneNode* Scene = nullptr;
};

// Compares element by element within 1e-5, so rounding in the turned matrices passes and a failure
// names the exact element. Every element is checked even after one has failed.
void expectMatrixNear(const core::CMatrix4<f32>& want, const core::CMatrix4<f32>& got, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(want[i], got[i], 1e-5f) << what << " element " << i;
}

} // namespace

TEST_F(ColladaCameraFixture, projectionsFromTheRecord)
{
    // The record holds a full horizontal angle of 90 degrees and an aspect ratio of 1.5, while
    // getFOV() gives the vertical angle in radians. Half of 90 has tangent 1, divided by 1.5 gives
    // 0.667, and twice its arctangent is about 1.176.
    CCameraSceneNode* perspective = camera({"persp", 0, 90, 1.5f, ""});
    ASSERT_NE(nullptr, perspective);
    EXPECT_NEAR(2.0 * std::atan(1.0 / 1.5), perspective->getFOV(), 1e-6);
    EXPECT_NEAR(1.176, perspective->getFOV(), 1e-3);
    EXPECT_FALSE(perspective->isOrthogonal());
    EXPECT_EQ(scene::makeSceneNodeTypeCode('d', 'a', 'e', 'c'), static_cast<u32>(perspective->getType()));
    EXPECT_STREQ("persp", perspective->getUID());
    EXPECT_EQ(nullptr, perspective->getTargetNode());
    // An empty target string in the record is reported as null, not as an empty string.
    EXPECT_EQ(nullptr, perspective->getTargetUID());
    perspective->drop();

    // For an orthogonal camera getFOV() carries an extent instead of an angle: a record with 10
    // and an aspect ratio of 2 comes out as 5.
    CCameraSceneNode* ortho = camera({"ortho", 1, 10, 2, ""});
    ASSERT_NE(nullptr, ortho);
    EXPECT_TRUE(ortho->isOrthogonal());
    EXPECT_FLOAT_EQ(2.f, ortho->getAspectRatio());
    EXPECT_FLOAT_EQ(5.f, ortho->getFOV()) << "the magnification";
    ortho->drop();
}

TEST_F(ColladaCameraFixture, targetsAreFoundOnceTheSceneIsBuilt)
{
    BcolDocument doc;
    // Three outcomes side by side: a target that exists, one whose id matches no node, and none at
    // all.
    doc.cameras = {{"aim", 0, 60, 1.5f, "#tgt"}, {"lost", 0, 60, 1.5f, "#nobody"}, {"free", 0, 60, 1.5f, ""}};
    BcolNodeDesc rig;
    rig.id = "rig";
    rig.position[0] = 1, rig.position[1] = 2, rig.position[2] = 3;
    // Instance code 1 refers to a camera. All three hang under the rig, so each has the rig's (1,
    // 2, 3) as its absolute position.
    rig.instances = {{1, "#aim", "", {}, 0, {}}, {1, "#lost", "", {}, 0, {}}, {1, "#free", "", {}, 0, {}}};
    // The target comes after the camera in the scene.
    BcolNodeDesc target;
    target.id = "tgt";
    target.position[0] = 5;
    doc.visualScenes.push_back({"vs", "VS", {rig, target}});
    doc.scene.push_back({6, "#vs"});
    load(doc);
    Scene = Db.constructScene();
    auto* root = dynamic_cast<IRootSceneNode*>(Scene);
    ASSERT_NE(nullptr, root);
    // The root lists cameras in the order they were built, which follows the instances above. The
    // iterator steps below depend on that order to tell the three apart.
    ASSERT_EQ(3u, root->Cameras.size());
    auto it = root->Cameras.begin();
    auto* aim = dynamic_cast<CCameraSceneNode*>(*it++);
    auto* lost = dynamic_cast<CCameraSceneNode*>(*it++);
    auto* free = dynamic_cast<CCameraSceneNode*>(*it);
    ASSERT_TRUE(aim && lost && free);
    scene::ISceneNode* tgt = Scene->getSceneNodeFromUID("tgt");
    ASSERT_NE(nullptr, tgt);
    EXPECT_EQ(tgt, aim->getTargetNode());
    // The camera counts its reference to the target, so the target cannot vanish while it is aimed
    // at.
    EXPECT_EQ(2, tgt->getReferenceCount()) << "its parent and the camera";
    EXPECT_EQ(nullptr, lost->getTargetNode());
    EXPECT_EQ(nullptr, free->getTargetNode());

    // Aiming: the target's position; without one, ahead along -z.
    aim->OnRegisterSceneNode();
    EXPECT_EQ(core::vector3df(5, 0, 0), aim->getTarget());
    free->OnRegisterSceneNode();
    // The default aim lies 100 units along -z from the camera's own position: (1, 2, 3) becomes
    // (1, 2, -97).
    EXPECT_EQ(core::vector3df(1, 2, -97), free->getTarget());
    // The offset from camera to target is (4, -2, -3). The expected rotation is the quaternion
    // built from these three numbers as they are, without scaling them to unit length first.
    const core::vector3df d = core::vector3df(5, 0, 0) - core::vector3df(1, 2, 3);
    const core::quaternion q(d.X, d.Y, d.Z);
    EXPECT_NEAR(q.X, aim->getRotation().X, 1e-6f);
    EXPECT_NEAR(q.W, aim->getRotation().W, 1e-6f);

    // An invisible camera changes nothing.
    const core::CMatrix4<f32> view = aim->getViewMatrix();
    aim->setVisible(false);
    tgt->setPosition(core::vector3df(-40, 8, 0));
    // Without this the target's absolute position would still be the old one, and the checks below
    // would pass even if the invisible camera did follow it.
    tgt->updateAbsolutePosition();
    aim->OnRegisterSceneNode();
    EXPECT_EQ(core::vector3df(5, 0, 0), aim->getTarget());
    EXPECT_EQ(view, aim->getViewMatrix());
}

namespace
{

// Sets up a camera on the z axis looking at the origin and hands out billboards below fresh
// parents. Each test moves the camera with look(), updates the billboard and reads its absolute
// matrix. The fixture owns the parents and the parents own the billboards, so tests drop neither.
class ColladaBillboardFixture : public colladatest::ColladaBuildFixture
{
protected:
    void SetUp() override
    {
        ColladaBuildFixture::SetUp();
        Smgr = Device->getSceneManager();
        Camera = Smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, 10), core::vector3df(0, 0, 0));
        Smgr->setActiveCamera(Camera);
        // Run once at the start so that the first billboard already sees a camera with current
        // matrices.
        look(core::vector3df(0, 0, 10), core::vector3df(0, 0, 0));
    }
    void TearDown() override
    {
        // Gives up the reference each parent got from new. Parents in the scene are still held by
        // the root node until the device goes; an unattached one is destroyed here together with
        // its billboard.
        for (scene::ISceneNode* p : Parents)
            p->drop();
        ColladaBuildFixture::TearDown();
    }
    // The order matters: the absolute position is updated from the new relative one first, and
    // registering then refreshes the camera's matrices from it. A billboard updated before this
    // would turn to the old view.
    void look(const core::vector3df& from, const core::vector3df& at)
    {
        Camera->setPosition(from);
        Camera->setTarget(at);
        Camera->updateAbsolutePosition();
        Camera->OnRegisterSceneNode();
    }
    //! A billboard node of the given record under an unrotated parent at
    //! the origin in the scene.
    CBillboardSceneNode* billboard(const testsupport::BcolBillboardDesc& record, bool attached = true)
    {
        BcolDocument doc;
        BcolNodeDesc node;
        node.id = "bb";
        node.billboard = true;
        node.billboardRecord = record;
        doc.visualScenes.push_back({"vs", "VS", {node}});
        // A file of its own: a name still registered answers the old file.
        load(doc, "bb" + std::to_string(Parents.size()) + ".bcol");
        Parent = new scene::CEmptySceneNode(-1);
        // Besides keeping the parent for TearDown(), this raises the count used in the next file
        // name: bb0.bcol, then bb1.bcol.
        Parents.push_back(Parent);
        auto* bb = new CBillboardSceneNode(Db, Db.getNode("bb"));
        Parent->addChild(bb);
        // The parent took its own reference in addChild(), so the returned pointer is borrowed and
        // stays valid as long as the parent holds the node.
        bb->drop();
        // An unattached parent has no scene manager to pass down, which leaves the billboard
        // without one too.
        if (attached)
            Smgr->getRootSceneNode()->addChild(Parent);
        return bb;
    }
    // Applies just the rotation part of the matrix, so a direction can be checked whatever the
    // node's position.
    static core::vector3df turned(const core::CMatrix4<f32>& m, const core::vector3df& v)
    {
        core::vector3df out;
        m.rotateVect(out, v);
        return out;
    }

    scene::ISceneManager* Smgr = nullptr;
    scene::ICameraSceneNode* Camera = nullptr;
    // The parent made by the latest billboard() call; earlier ones remain in Parents.
    scene::ISceneNode* Parent = nullptr;
    std::vector<scene::ISceneNode*> Parents;
};

void expectNearVec(const core::vector3df& want, const core::vector3df& got, const char* what)
{
    EXPECT_NEAR(want.X, got.X, 1e-5f) << what;
    EXPECT_NEAR(want.Y, got.Y, 1e-5f) << what;
    EXPECT_NEAR(want.Z, got.Z, 1e-5f) << what;
}

} // namespace

TEST_F(ColladaBillboardFixture, aFreeBillboardTurnsItsFacingAxisToTheCamera)
{
    // The record gives +z as the facing axis and +y as the up axis. The camera stands on +z
    // already, so the expected turn is the identity.
    CBillboardSceneNode* bb = billboard({0, 0, {0, 0, 1}, {0, 1, 0}});
    bb->updateAbsolutePosition();
    expectMatrixNear(core::CMatrix4<f32>(), bb->getAbsoluteTransformation(), "already facing");
    EXPECT_NE(0u, bb->getNodeFlags() & scene::ESNF_ABSOLUTE_CHANGED);
    EXPECT_EQ(scene::ESNT_COLLADA_NODE, bb->getType());

    // With the camera on +x the billboard has to make a quarter turn about y: +z lands on +x while
    // +y stays where it is.
    look(core::vector3df(10, 0, 0), core::vector3df(0, 0, 0));
    bb->updateAbsolutePosition();
    expectNearVec(core::vector3df(1, 0, 0), turned(bb->getAbsoluteTransformation(), core::vector3df(0, 0, 1)),
                  "facing axis");
    expectNearVec(core::vector3df(0, 1, 0), turned(bb->getAbsoluteTransformation(), core::vector3df(0, 1, 0)),
                  "up axis");

    // The parent's position moves it; its own position comes after the turn.
    Parent->setPosition(core::vector3df(0, 4, 0));
    bb->setPosition(core::vector3df(0, 0, 2));
    look(core::vector3df(10, 4, 0), core::vector3df(0, 4, 0));
    Parent->updateAbsolutePosition(true);
    // The camera is level with the parent, so the turn is again +z to +x. The local offset (0, 0,
    // 2) becomes (2, 0, 0) and the parent's (0, 4, 0) is added. An offset applied before the turn
    // would give (0, 4, 2).
    expectNearVec(core::vector3df(2, 4, 0), bb->getAbsolutePosition(), "turned offset");
}

TEST_F(ColladaBillboardFixture, anAxialBillboardTurnsOnlyAboutItsUpAxis)
{
    // The leading 2 in the record selects the axial kind; the axes are those of the free
    // billboard.
    CBillboardSceneNode* bb = billboard({2, 0, {0, 0, 1}, {0, 1, 0}});
    bb->updateAbsolutePosition();
    const core::CMatrix4<f32> front = bb->getAbsoluteTransformation();
    // Moving within the y-z plane changes the camera's height and not its bearing around the up
    // axis, so the matrix must stay equal to front. A free billboard would tilt here.
    look(core::vector3df(0, 8, 10), core::vector3df(0, 0, 0));
    bb->updateAbsolutePosition();
    expectMatrixNear(front, bb->getAbsoluteTransformation(), "camera moved up");
    look(core::vector3df(0, -3, 10), core::vector3df(0, 0, 0));
    bb->updateAbsolutePosition();
    expectMatrixNear(front, bb->getAbsoluteTransformation(), "camera moved down");

    look(core::vector3df(10, 6, 0), core::vector3df(0, 0, 0));
    bb->updateAbsolutePosition();
    // From (10, 6, 0) the height of 6 is left out, so the facing axis points along +x without
    // leaning up.
    expectNearVec(core::vector3df(1, 0, 0), turned(bb->getAbsoluteTransformation(), core::vector3df(0, 0, 1)),
                  "facing axis around the up axis");
    expectNearVec(core::vector3df(0, 1, 0), turned(bb->getAbsoluteTransformation(), core::vector3df(0, 1, 0)),
                  "up axis kept");
}

TEST_F(ColladaBillboardFixture, facingTheScreenIgnoresASlidingCamera)
{
    // The second number of the record, 2, picks facing the screen over facing the camera's
    // position.
    CBillboardSceneNode* parallel = billboard({0, 2, {0, 0, 1}, {0, 1, 0}});
    parallel->updateAbsolutePosition();
    const core::CMatrix4<f32> before = parallel->getAbsoluteTransformation();
    // Straight in front of the camera it turns as one facing the camera's
    // position does: not at all, and never into its mirror image.
    expectMatrixNear(core::CMatrix4<f32>(), before, "facing 2 in front of the camera");
    // Position and target shift by the same 6 units, so the view direction is unchanged and the
    // turn must be too.
    look(core::vector3df(6, 0, 10), core::vector3df(6, 0, 0));
    parallel->updateAbsolutePosition();
    expectMatrixNear(before, parallel->getAbsoluteTransformation(), "facing 2");

    // Facing the camera's position, the same slide turns it.
    look(core::vector3df(0, 0, 10), core::vector3df(0, 0, 0));
    CBillboardSceneNode* toCamera = billboard({0, 0, {0, 0, 1}, {0, 1, 0}});
    toCamera->updateAbsolutePosition();
    look(core::vector3df(6, 0, 10), core::vector3df(6, 0, 0));
    toCamera->updateAbsolutePosition();
    // Seen from the origin the camera is now at (6, 0, 10), so the facing axis should have an x
    // part of about 6 / 11.66, or 0.51. The limit of 0.1 merely proves that it turned.
    EXPECT_LT(0.1f, turned(toCamera->getAbsoluteTransformation(), core::vector3df(0, 0, 1)).X);
}

TEST_F(ColladaBillboardFixture, aDegenerateFrameIsUsedWithoutInverting)
{
    // Facing and up axes parallel: the frame has no volume.
    CBillboardSceneNode* bb = billboard({0, 0, {0, 1, 0}, {0, 1, 0}});
    bb->updateAbsolutePosition();
    const core::CMatrix4<f32>& m = bb->getAbsoluteTransformation();
    // Inverting a frame without volume would divide by a zero determinant and leave infinities or
    // NaNs, which this loop catches with the element's index.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(m[i])) << i;
    // The camera frame is the identity here, so the result is the frame.
    core::CMatrix4<f32> frame(core::CMatrix4<f32>::EM4CONST_NOTHING);
    // Element 9 is the y part of the third row, the place the z axis maps to, so the facing axis
    // (0, 1, 0) shows up there unchanged.
    frame[9] = 1;
    frame[15] = 1;
    expectMatrixNear(frame, m, "frame as it is");
}

TEST_F(ColladaBillboardFixture, withoutManagerCameraOrParentTheTransformStays)
{
    // No scene manager: kept, the children still updated.
    CBillboardSceneNode* loose = billboard({0, 0, {0, 0, 1}, {0, 1, 0}}, false);
    auto* child = new scene::CEmptySceneNode(-1);
    loose->addChild(child);
    child->drop();
    // A copy taken before the move, so the comparison below is with the old values and not with
    // the node's live matrix.
    const core::CMatrix4<f32> kept = loose->getAbsoluteTransformation();
    loose->setPosition(core::vector3df(3, 0, 0));
    child->setPosition(core::vector3df(0, 2, 0));
    loose->updateAbsolutePosition(true);
    EXPECT_EQ(kept, loose->getAbsoluteTransformation());
    // The child is placed relative to the kept matrix. Had the parent's new position been used,
    // this would be (3, 2, 0).
    EXPECT_EQ(core::vector3df(0, 2, 0), child->getAbsolutePosition());

    // No active camera.
    CBillboardSceneNode* blind = billboard({0, 0, {0, 0, 1}, {0, 1, 0}});
    look(core::vector3df(10, 0, 0), core::vector3df(0, 0, 0));
    // Turned to +x first so that the matrix to keep is not the identity; a node that reset itself
    // for lack of a camera would be noticed.
    blind->updateAbsolutePosition();
    const core::CMatrix4<f32> seen = blind->getAbsoluteTransformation();
    Smgr->setActiveCamera(nullptr);
    blind->setPosition(core::vector3df(0, 9, 0));
    blind->updateAbsolutePosition();
    EXPECT_EQ(seen, blind->getAbsoluteTransformation());

    // No parent.
    Smgr->setActiveCamera(Camera);
    auto* orphan = new CBillboardSceneNode(Db, Db.getNode("bb"));
    // Set by hand because no parent passes it on. Manager and active camera are then both present,
    // and the missing parent alone decides the result.
    orphan->setSceneManager(Smgr);
    const core::CMatrix4<f32> own = orphan->getAbsoluteTransformation();
    orphan->updateAbsolutePosition();
    EXPECT_EQ(own, orphan->getAbsoluteTransformation());
    orphan->drop();
}

TEST_F(ColladaBillboardFixture, theDefaultFactoryBuildsBillboardNodes)
{
    BcolDocument doc;
    BcolNodeDesc node;
    node.id = "bb";
    node.billboard = true;
    // The camera instance becomes a child of the billboard node, which shows that the billboard
    // flag changes the kind of node built and not how its contents are built.
    node.instances.push_back({1, "#cam", "", {}, 0, {}});
    doc.cameras.push_back({"cam", 0, 60, 1.5f, ""});
    doc.visualScenes.push_back({"vs", "VS", {node}});
    doc.scene.push_back({6, "#vs"});
    load(doc);
    scene::ISceneNode* scene = Db.constructScene();
    ASSERT_NE(nullptr, scene);
    scene::ISceneNode* bb = scene->getSceneNodeFromUID("bb");
    EXPECT_NE(nullptr, dynamic_cast<CBillboardSceneNode*>(bb));
    ASSERT_EQ(1u, bb->getChildren().size());
    EXPECT_NE(nullptr, dynamic_cast<CCameraSceneNode*>(*bb->getChildren().begin()));
    scene->drop();
}

// Targets are found as getSceneNodeFromUID finds them: case ignored, the
// first of two nodes sharing an id in depth-first order (a node before its
// children, the rig's branch before the later top-level node).
TEST_F(ColladaCameraFixture, targetsIgnoreCaseAndTakeTheFirstNodeOfAnId)
{
    BcolDocument doc;
    doc.cameras = {{"upper", 0, 60, 1.5f, "#TWIN"}, {"plain", 0, 60, 1.5f, "#twin"}, {"deep", 0, 60, 1.5f, "#Kid"}};
    BcolNodeDesc kid;
    kid.id = "kid";
    BcolNodeDesc inner;
    inner.id = "twin";
    // The two nodes named twin differ in their x position, 1 here and 2 for the outer one, so the
    // test can tell which was found.
    inner.position[0] = 1;
    inner.children = {kid};
    BcolNodeDesc rig;
    rig.id = "rig";
    rig.instances = {{1, "#upper", "", {}, 0, {}}, {1, "#plain", "", {}, 0, {}}, {1, "#deep", "", {}, 0, {}}};
    rig.children = {inner};
    BcolNodeDesc outer;
    outer.id = "twin";
    outer.position[0] = 2;
    doc.visualScenes.push_back({"vs", "VS", {rig, outer}});
    doc.scene.push_back({6, "#vs"});
    load(doc);
    Scene = Db.constructScene();
    ASSERT_NE(nullptr, Scene);
    scene::ISceneNode* first = Scene->getSceneNodeFromUID("twin");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(core::vector3df(1, 0, 0), first->getPosition()) << "the rig's child comes first";
    for (const char* uid : {"upper", "plain"})
    {
        auto* camera = dynamic_cast<CCameraSceneNode*>(Scene->getSceneNodeFromUID(uid));
        ASSERT_NE(nullptr, camera) << uid;
        EXPECT_EQ(first, camera->getTargetNode()) << uid;
    }
    auto* deep = dynamic_cast<CCameraSceneNode*>(Scene->getSceneNodeFromUID("deep"));
    ASSERT_NE(nullptr, deep);
    EXPECT_EQ(Scene->getSceneNodeFromUID("kid"), deep->getTargetNode());
    // Needed beside the comparison above, which would also hold if both the lookup and the target
    // were null.
    EXPECT_NE(nullptr, deep->getTargetNode());
}

TEST_F(ColladaCameraFixture, aCameraAimingAtItsOwnBranchDoesNotKeepTheSceneAlive)
{
    BcolDocument doc;
    // Three targets that could form a reference cycle: the node holding the camera, the camera
    // itself, and the root, addressed by the file name load() uses. A counted reference along such
    // a loop would keep its nodes from ever reaching zero.
    doc.cameras = {{"aim", 0, 60, 1.5f, "#rig"}, {"self", 0, 60, 1.5f, "#self"}, {"root", 0, 60, 1.5f, "#scene.bcol"}};
    BcolNodeDesc rig;
    rig.id = "rig";
    rig.instances = {{1, "#aim", "", {}, 0, {}}, {1, "#self", "", {}, 0, {}}, {1, "#root", "", {}, 0, {}}};
    doc.visualScenes.push_back({"vs", "VS", {rig}});
    doc.scene.push_back({6, "#vs"});
    load(doc);
    // Kept in a local because the test drops it midway; stored in Scene it would be dropped again
    // in TearDown().
    scene::ISceneNode* built = Db.constructScene();
    ASSERT_NE(nullptr, built);
    scene::ISceneNode* node = built->getSceneNodeFromUID("rig");
    scene::ISceneNode* self = built->getSceneNodeFromUID("self");
    ASSERT_TRUE(node && self);
    EXPECT_EQ(node, static_cast<CCameraSceneNode*>(built->getSceneNodeFromUID("aim"))->getTargetNode());
    EXPECT_EQ(self, static_cast<CCameraSceneNode*>(self)->getTargetNode());
    EXPECT_EQ(nullptr, static_cast<CCameraSceneNode*>(built->getSceneNodeFromUID("root"))->getTargetNode())
        << "never the root";
    EXPECT_EQ(1, built->getReferenceCount());
    // These extra references keep both nodes readable after the scene is gone, so their remaining
    // counts can be checked.
    node->grab();
    self->grab();
    built->drop();
    EXPECT_EQ(1, node->getReferenceCount()) << "only this test's";
    // The node held here still holds its cameras.
    node->drop();
    // Dropping the rig released its cameras, so the count of 1 shows that the camera aiming at
    // itself holds no reference to itself.
    EXPECT_EQ(1, self->getReferenceCount());
    self->drop();
}

// The world-object base: what a plain object answers, loading from the
// record head (kind, own node or pool, visibility, scale, colours, the
// Euler rule), enabling and disabling through the lists and the kind
// counters, pooled nodes following flag 0x2, highlights, the front and
// right rows, and the camera questions against the frustum's planes.
#include "WorldObjectFixture.h"

#include "Interface/CameraManager.h"
#include "scene/ICameraSceneNode.h"
#include "scene/SViewFrustum.h"
#include "video/SMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace worldobjects;

namespace
{

// Shorthands for the three places where an object leaves traces outside itself: the manager's
// lists, the counter of its kind and the number of nodes borrowed from a pool. In these tests list
// 0 holds enabled objects and list 2 disabled ones.
class LevelObjectTest : public WorldObjectTest
{
protected:
    GameObjectList* list(int i) { return GameObjectManager::s_gom->getObjectList(i); }
    int count(int kind) { return GameObjectManager::s_gom->GetGameObjectCountOfType(kind); }
    static int poolUsed(int id) { return SceneNodeManager::getInstance()->getPool(id)->used; }
};

// Runs without the fixture, so there is no manager or scene to ask and every answer has to come
// from the object's own defaults.
TEST(LevelObjectBase, APlainObjectAnswersAsNothingInParticular)
{
    LevelObject::setup();
    LevelObject o(0);
    EXPECT_TRUE(o.isDead());
    EXPECT_EQ(0, o.getHealth());
    EXPECT_EQ(0, o.getMaxHealth());
    EXPECT_EQ(0.0f, o.GetSpeed());
    EXPECT_EQ(nullptr, o.getSkinMesh());
    EXPECT_FALSE(o.isPhotographed());
    EXPECT_FALSE(o.setAnimation("walk", 0, false, false, false));
    EXPECT_FALSE(o.setAnimation(3, 0, false, false, false));
    // Two markers stand for "none": 255 for the metatype and the icon, -1 for the list, the spawn
    // type and the pool. Callers must test for the right one.
    EXPECT_EQ(255, o.GetMetatype()) << "no name, no manager";
    EXPECT_EQ(255, o.getIcon());
    EXPECT_EQ(-1, o.getListIndex());
    EXPECT_EQ(-1, o.getSpawnType());
    EXPECT_EQ(-1, o.getScenePool());
    EXPECT_EQ(0, o.GetMatID());
    EXPECT_EQ(0, o.GetTriID());

    // Without a node: the origin, no turn, setters without effect.
    o.SetPosition(vector3df(1, 2, 3));
    o.SetRotation(vector3df(0, 0, 90));
    EXPECT_EQ(vector3df(0, 0, 0), o.GetPosition());
    EXPECT_EQ(duz::core::quaternion(), o.GetRotation());
    // These are the negated first and second rows of an identity matrix, the same values an
    // unturned object with a node gives.
    EXPECT_EQ(vector3df(-1, 0, 0), o.GetRight());
    EXPECT_EQ(vector3df(0, -1, 0), o.GetFront());

    o.OnSpawn();
    // Spawning and despawning differ in bit 0x1 alone; 0x80 stays set through both.
    EXPECT_EQ(0x81, o.getFlags());
    o.OnDespawn();
    EXPECT_EQ(0x80, o.getFlags());
}

// Checked in a freshly started copy of this program (the threadsafe style
// runs the statement there alone), so that no earlier test's setup() hides
// how the tables start.
TEST(LevelObjectBase, BeforeAnySetupNoMetatypeHasAKindOrAPool)
{
    // The style is a global setting of the test library, so it is saved here and put back at the
    // end; otherwise later death tests would run in this style too.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Passes only if the child process both exits with code 0 and reports "0 wrong". The loop
    // visits all 256 metatypes, including 255, which otherwise marks an object without one.
    EXPECT_EXIT(
        {
            int wrong = 0;
            for (int m = 0; m < 256; ++m)
                if (LevelObject::s_type[m] != -1 || LevelObject::s_nodePoolID[m] != LevelObject::NONE ||
                    LevelObject::s_nodePoolMinimumSize[m] != 0)
                    ++wrong;
            {
                // An object of a metatype nothing has loaded owns its node.
                LevelObject o(0);
                o.setMetatype(3);
                if (o.getScenePool() != -1 || o.getSpawnType() != -1)
                    ++wrong;
            }
            std::fprintf(stderr, "%d wrong\n", wrong);
            std::exit(wrong == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^0 wrong");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(LevelObjectTest, LoadingAppliesTheHeadOfTheRecord)
{
    // The position in this list is the metatype number: "bench_01" belongs to "bench" and gets 0,
    // while "lamp" is 1 and serves as the untouched neighbour.
    setupManager({"bench", "lamp"});
    ObjectHeadDesc h = objectHead("bench_01", writeBox("bench"));
    h.list = 1;
    h.icon = 7;
    h.poolMinimum = 4;
    h.position[0] = 100;
    h.position[1] = -200;
    h.position[2] = 300;
    h.rotation[0] = 30;
    h.rotation[1] = 45;
    h.rotation[2] = 60;
    // Scale is given in percent, so 50, 100 and 250 become 0.5, 1.0 and 2.5. The rotation above is
    // in degrees and the position is taken over as it stands.
    h.scale[0] = 50;
    h.scale[1] = 100;
    h.scale[2] = 250;
    LevelObject* o = loadObject(h);

    EXPECT_STREQ("bench_01", o->getName());
    EXPECT_EQ(0, o->GetMetatype());
    EXPECT_EQ(0, LevelObject::s_type[0]) << "the first record fixes the kind";
    EXPECT_EQ(4, LevelObject::s_nodePoolMinimumSize[0]);
    EXPECT_EQ(7, o->getIcon());
    EXPECT_EQ(1, o->getListIndex());
    EXPECT_EQ(list(1), o->getList());
    // The list index of the record only sets which list the object points to. Whoever loads an
    // object has to add it to that list.
    EXPECT_EQ(0, list(1)->Size()) << "not put into the list";

    duz::scene::ISceneNode* node = o->getSceneNode();
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(Smgr->getRootSceneNode(), node->getParent());
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(vector3df(100, -200, 300), o->GetPosition());
    EXPECT_EQ(vector3df(0.5f, 1.0f, 2.5f), node->getScale());

    // The Euler rule from the half angles in radians.
    const double x = 30 * 0.017453292 * 0.5, y = 45 * 0.017453292 * 0.5, z = 60 * 0.017453292 * 0.5;
    // An example to check the rule by hand: for a turn of 0, 0, 90 the first two sines are 0 and
    // their cosines 1, so Z and W are both the sine and cosine of 45 degrees, about 0.7071.
    const double cr = std::cos(x), sr = std::sin(x), cp = std::cos(y), sp = std::sin(y), cy = std::cos(z),
                 sy = std::sin(z);
    const duz::core::quaternion q = o->GetRotation();
    EXPECT_NEAR(sr * cp * cy - cr * sp * sy, q.X, 1e-6);
    EXPECT_NEAR(cr * sp * cy + sr * cp * sy, q.Y, 1e-6);
    EXPECT_NEAR(cr * cp * sy - sr * sp * cy, q.Z, 1e-6);
    EXPECT_NEAR(cr * cp * cy + sr * sp * sy, q.W, 1e-6);

    // Lit, fogged, emissive black, the other colours white.
    duz::scene::ISceneNode* mesh = ZA3DAdavi::FindAMesh(node);
    ASSERT_NE(nullptr, mesh);
    // Stops the test here if the mesh has no material, since the next line reads the first one.
    ASSERT_GT(mesh->getMaterialCount(), 0u);
    const duz::video::SMaterial& m = mesh->getMaterial(0);
    EXPECT_TRUE(m.getFlag(duz::video::EMF_LIGHTING));
    EXPECT_TRUE(m.getFlag(duz::video::EMF_FOG_ENABLE));
    EXPECT_EQ(0xFF000000u, m.getEmissiveColor().color);
    EXPECT_EQ(0xFFFFFFFFu, m.getDiffuseColor().color);
    EXPECT_EQ(0xFFFFFFFFu, m.getAmbientColor().color);
    EXPECT_EQ(0xFFFFFFFFu, m.getSpecularColor().color);

    // A later record of the metatype changes neither kind nor minimum.
    ObjectHeadDesc second = objectHead("bench_02", "", 0x3, 13);
    // This record brings kind 13 and minimum 9, yet the tables keep 0 and 4: they are filled by
    // the first record of a metatype and shared by all its objects.
    second.poolMinimum = 9;
    loadObject(second);
    EXPECT_EQ(0, LevelObject::s_type[0]);
    EXPECT_EQ(4, LevelObject::s_nodePoolMinimumSize[0]);
    EXPECT_EQ(-1, LevelObject::s_type[1]) << "the other metatype untouched";

    // A name that matches no metatype keeps 255.
    EXPECT_EQ(255, loadObject(objectHead("fountain", ""))->GetMetatype());
}

TEST_F(LevelObjectTest, OnlyEnabledAndShownObjectsLoadVisible)
{
    const std::string box = writeBox("crate");
    // Bit 0x1 is enabled and 0x2 is shown, and both are needed. Of these values 0x3 and 0x7 pass,
    // the latter because the extra bit 0x4 does not matter.
    for (std::int32_t flags : {0x0, 0x1, 0x2, 0x3, 0x7})
    {
        LevelObject* o = loadObject(objectHead("crate", box, flags));
        ASSERT_NE(nullptr, o->getSceneNode());
        EXPECT_EQ((flags & 3) == 3, o->getSceneNode()->isVisible()) << flags;
    }
}

TEST_F(LevelObjectTest, ANodeNameBuildsThatNodeAlone)
{
    const std::string box = writeBox("sign");
    ObjectHeadDesc h = objectHead("sign", box);
    // With a node name set, the object's scene comes from that one node of the file.
    h.node = "sign-node";
    LevelObject* o = loadObject(h);
    ASSERT_NE(nullptr, o->getSceneNode());
    EXPECT_NE(nullptr, o->getSceneNode()->getSceneNodeFromName("sign-node"));

    h.node = "no-such-node";
    LevelObject* none = loadObject(h);
    // Either no node at all or one without the sign is accepted. What counts is that an unknown
    // name does not fall back to another node of the file.
    EXPECT_TRUE(none->getSceneNode() == nullptr || none->getSceneNode()->getSceneNodeFromName("sign-node") == nullptr);
    EXPECT_EQ(nullptr, loadObject(objectHead("sign", ""))->getSceneNode()) << "no file, no scene";
}

TEST_F(LevelObjectTest, EnablingAndDisablingMoveTheObjectAndCountItsKindOnce)
{
    setupManager({"bench"});
    LevelObject* o = loadObject(objectHead("bench_07", writeBox("bench"), 0x0, 4));
    // Loading does not add the object to a list, so the test does it; enable can then be seen to
    // move it from list 2 to list 0.
    list(2)->Add(o);
    // setFlags replaces the whole word, so only the pending disable 0x400 is set. enable has to
    // clear it and set 0x1 and 0x2, otherwise the object would be enabled with its own disabling
    // still waiting.
    o->setFlags(0x400);
    o->enable();
    EXPECT_EQ(0x3, o->getFlags()) << "enabled, shown, no disable pending";
    EXPECT_EQ(list(0), o->getList());
    EXPECT_TRUE(o->getSceneNode()->isVisible());
    EXPECT_EQ(1, count(4));
    o->enable();
    EXPECT_EQ(1, count(4)) << "twice counts once";
    EXPECT_EQ(1, list(0)->Size());
    EXPECT_EQ(0, list(2)->Size());

    // The flags are now 0x40B. disable clears 0x1, 0x2 and 0x400 and must leave the unrelated 0x8
    // alone.
    o->setFlags(o->getFlags() | 0x400 | 0x8);
    o->disable();
    EXPECT_EQ(0x8, o->getFlags());
    EXPECT_EQ(list(2), o->getList());
    EXPECT_FALSE(o->getSceneNode()->isVisible()) << "an own node is only hidden";
    EXPECT_EQ(0, count(4));
    // The counter may only change on a real change of state; without that rule a second disable
    // would take it to -1.
    o->disable();
    EXPECT_EQ(0, count(4)) << "disabling a disabled object changes nothing";
    EXPECT_EQ(list(2), o->getList());
}

TEST_F(LevelObjectTest, PooledObjectsBorrowTheirNodeWhileShown)
{
    setupManager({"ped"});
    const std::string box = writeBox("ped");
    // Flag 0x200 asks for a node from the metatype's pool instead of an own one. The first record
    // also creates the pool, with as many nodes as its minimum, here 3.
    ObjectHeadDesc h = objectHead("ped_01", box, 0x200, 5);
    h.poolMinimum = 3;
    SetupRecordingObject* o = loadObject<SetupRecordingObject>(h);
    EXPECT_EQ(nullptr, o->getSceneNode()) << "the pool's, not its own";
    ASSERT_EQ(0, o->getScenePool());
    EXPECT_EQ(0, LevelObject::s_nodePoolID[0]);
    EXPECT_EQ(3, SceneNodeManager::getInstance()->getPool(0)->count());

    o->enable();
    // The pointer stays usable after disable because the pool keeps the node, so the test can
    // check that it was hidden.
    duz::scene::ISceneNode* node = o->getSceneNode();
    ASSERT_NE(nullptr, node);
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(vector3df(0, 0, 0), node->getPosition()) << "placed at the origin when taken";
    EXPECT_EQ(1, poolUsed(0));
    EXPECT_EQ(list(0), o->getList());

    o->disable();
    EXPECT_EQ(nullptr, o->getSceneNode()) << "given back";
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(0, poolUsed(0));
    EXPECT_EQ(list(2), o->getList());

    // Update follows flag 0x2 alone.
    o->setFlags(0x2);
    // Only the shown bit is set, not 0x1, and the object is still in list 2. Update borrows a node
    // all the same, so it does not depend on enable.
    o->Update(16);
    EXPECT_NE(nullptr, o->getSceneNode());
    EXPECT_EQ(1, poolUsed(0));
    // A second Update must notice the node already held; taking another would raise the count to 2
    // and lose the first.
    o->Update(16);
    EXPECT_EQ(1, poolUsed(0));
    o->setFlags(0x0);
    o->Update(16);
    EXPECT_EQ(nullptr, o->getSceneNode());
    EXPECT_EQ(0, poolUsed(0));

    // A pooled node goes back with its object.
    o->setFlags(0x2);
    o->Update(16);
    EXPECT_EQ(1, poolUsed(0));
    // The object is destroyed on the next line, so its pointer is taken out of Loose first and
    // cannot be used from there afterwards.
    Loose.erase(std::find(Loose.begin(), Loose.end(), o));
    list(2)->RemoveAndDestroy(o);
    EXPECT_EQ(0, poolUsed(0));
    // The pool still counts 3 nodes: the destroyed object returned its borrowed node and did not
    // delete it.
    EXPECT_EQ(3, SceneNodeManager::getInstance()->getPool(0)->count());
}

TEST_F(LevelObjectTest, AnOwnNodeLeavesTheSceneWithItsObject)
{
    LevelObject* o = loadObject(objectHead("crate", writeBox("crate")));
    duz::scene::ISceneNode* node = o->getSceneNode();
    // The extra reference keeps the node alive past its object, so that its parent and reference
    // count can still be read.
    node->grab();
    Loose.clear();
    delete o;
    EXPECT_EQ(nullptr, node->getParent());
    EXPECT_EQ(1, node->getReferenceCount()) << "only the test's reference left";
    node->drop();
}

TEST_F(LevelObjectTest, HighlightsComeFromTheirPoolsWithTheirIcons)
{
    writeBox("ring");
    writeBox("arrow");
    // Two effects but three icons: one number selects from both tables, so 0 and 1 have an effect
    // with an icon and 2 has an icon alone.
    put("Highlights.array", ObjectRecordWriter::highlights({"./ring.bcol", "./arrow.bcol"}, {40, 41, 42}));
    ASSERT_TRUE(LevelObject::loadHighlights("./Highlights.array"));
    ASSERT_EQ(2, LevelObject::getHighlightCount());
    ASSERT_EQ(3, LevelObject::getHighlightIconCount());
    // The table holds pool numbers, not nodes; the effects are borrowed from these pools just as
    // pooled objects borrow theirs.
    const int ring = LevelObject::s_highlights[0], arrow = LevelObject::s_highlights[1];
    EXPECT_EQ(6, SceneNodeManager::getInstance()->getPool(ring)->count()) << "six of each ready";
    EXPECT_EQ(6, SceneNodeManager::getInstance()->getPool(arrow)->count());

    LevelObject* o = loadObject(objectHead("crate", writeBox("crate")));
    o->showHighlight(1);
    EXPECT_EQ(41, o->getIcon());
    duz::scene::ISceneNode* h = o->getHighlightNode();
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(o->getSceneNode(), h->getParent());
    EXPECT_TRUE(h->isVisible());
    EXPECT_EQ(o->GetPosition(), h->getAbsolutePosition()) << "identity under the object";
    EXPECT_EQ(arrow, o->getHighlightPool());
    EXPECT_EQ(1, poolUsed(arrow));

    // While an effect is shown, another number changes only the icon, from 41 to 40. To swap the
    // effect the object has to hide it with -1 first.
    o->showHighlight(0);
    EXPECT_EQ(40, o->getIcon()) << "the icon changes";
    EXPECT_EQ(h, o->getHighlightNode()) << "the effect does not";
    // Hiding gives the node back to its pool and moves it under the root, so it no longer hangs
    // below the object and cannot go away with it.
    o->showHighlight(-1);
    EXPECT_EQ(nullptr, o->getHighlightNode());
    EXPECT_EQ(255, o->getHighlightPool());
    EXPECT_FALSE(h->isVisible());
    EXPECT_EQ(Smgr->getRootSceneNode(), h->getParent()) << "back under the root with the pool's idle ones";
    EXPECT_EQ(0, poolUsed(arrow));

    // An icon without an effect, and numbers beyond both tables.
    o->showHighlight(2);
    EXPECT_EQ(42, o->getIcon());
    EXPECT_EQ(nullptr, o->getHighlightNode());
    // Past the last icon nothing changes: the 42 from the call before stays and is not reset to
    // 255.
    o->showHighlight(3);
    EXPECT_EQ(42, o->getIcon());

    // An object without a node takes only the icon.
    LevelObject* bare = loadObject(objectHead("marker", ""));
    bare->showHighlight(0);
    EXPECT_EQ(40, bare->getIcon());
    EXPECT_EQ(nullptr, bare->getHighlightNode());

    // A highlight on a pooled node goes back before the node does.
    setupManager({"ped"});
    SetupRecordingObject* ped = loadObject<SetupRecordingObject>(objectHead("ped_02", writeBox("ped"), 0x200, 5));
    // Setting 0x2 and calling Update is what gives this object a node, and without one the
    // highlight would have nothing to hang under.
    ped->setFlags(0x2);
    ped->Update(0);
    ped->showHighlight(0);
    EXPECT_EQ(1, poolUsed(ring));
    // Clearing the flag makes Update return both nodes. If the highlight stayed attached, the
    // pooled node would carry it along to the next object that borrows it.
    ped->setFlags(0);
    ped->Update(0);
    EXPECT_EQ(0, poolUsed(ring));
    EXPECT_EQ(nullptr, ped->getHighlightNode());

    // An object that goes gives its highlight back.
    o->showHighlight(0);
    EXPECT_EQ(1, poolUsed(ring));
    // Remembered before the delete, because the object cannot be asked afterwards. The node itself
    // belongs to the pool and lives on.
    duz::scene::ISceneNode* given = o->getHighlightNode();
    Loose.erase(std::find(Loose.begin(), Loose.end(), o));
    delete o;
    EXPECT_EQ(0, poolUsed(ring));
    EXPECT_EQ(Smgr->getRootSceneNode(), given->getParent());

    // The highlight tables are static and outlast every object, so they are emptied explicitly and
    // not left to the next test.
    LevelObject::freeHighlights();
    EXPECT_EQ(0, LevelObject::getHighlightCount());
}

TEST_F(LevelObjectTest, HighlightFilesThatLieAreRefused)
{
    const std::string good = ObjectRecordWriter::highlights({"./none.bcol"}, {3});
    // The changed first byte raises the number of effects far beyond the one entry in the data, so
    // a reader trusting it would run past the end.
    std::string lyingCount = good;
    lyingCount[0] = 0x7F;
    std::string lyingIcons = ObjectRecordWriter::highlights({}, {1, 2});
    lyingIcons[7] = 9;
    // The third input is two zero bytes, too short to hold the counts. Its length is passed
    // explicitly because a plain string literal would end at the first zero.
    for (const std::string& bytes : {lyingCount, lyingIcons, std::string("\0\0", 2)})
    {
        // The refusal has to be reported as well as returned, so the output is captured and
        // searched for the message.
        testing::internal::CaptureStdout();
        const bool loaded = LevelObject::loadHighlights(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                        static_cast<int>(bytes.size()));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(loaded);
        EXPECT_NE(std::string::npos, log.find("Highlights: ")) << log;
        // A refused file must leave nothing behind. If part of a table had been kept, one of these
        // two numbers would set an icon and the object would no longer answer 255.
        LevelObject o;
        o.showHighlight(0);
        o.showHighlight(1);
        EXPECT_EQ(255, o.getIcon());
    }
    testing::internal::CaptureStdout();
    // Output is captured only to keep the expected complaint out of the test log; its wording is
    // not checked.
    const bool missing = LevelObject::loadHighlights("./Missing.array");
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(missing);
}

TEST_F(LevelObjectTest, FrontAndRightAreTheNegatedRowsOfTheNodesMatrix)
{
    LevelObject* o = loadObject(objectHead("crate", writeBox("crate")));
    for (const vector3df& degrees : {vector3df(0, 0, 0), vector3df(0, 0, 90), vector3df(10, 20, 30)})
    {
        o->SetRotation(degrees);
        // SetRotation changes the node's own rotation; the absolute matrix read below follows only
        // after this update.
        o->getSceneNode()->updateAbsolutePosition();
        const duz::core::matrix4& m = o->getSceneNode()->getAbsoluteTransformation();
        // Elements 0 to 2 are the first row of the matrix and 4 to 6 the second; element 3 belongs
        // to neither vector and is skipped.
        EXPECT_EQ(vector3df(-m[0], -m[1], -m[2]), o->GetRight());
        EXPECT_EQ(vector3df(-m[4], -m[5], -m[6]), o->GetFront());
    }
    o->SetRotation(vector3df(0, 0, 0));
    o->getSceneNode()->updateAbsolutePosition();
    // Fixed numbers in addition to the loop, which compares with the same matrix and could not
    // notice if that matrix itself were wrong.
    EXPECT_EQ(vector3df(-1, 0, 0), o->GetRight());
    EXPECT_EQ(vector3df(0, -1, 0), o->GetFront());
}

// A character stand-in: its skinned node is a box node of the test.
class SkinnedObject : public LevelObject
{
public:
    // Borrows the node without taking a reference, so the scene has to keep it alive as long as
    // this object is used.
    explicit SkinnedObject(duz::scene::ISceneNode* skin) : Skin(skin) {}
    duz::scene::ISceneNode* getSkinMesh() override { return Skin; }
    duz::scene::ISceneNode* Skin;
};

TEST_F(LevelObjectTest, OnScreenMeansInsideEveryPlaneOfTheFrustum)
{
    duz::scene::ICameraSceneNode* camera = CameraManager::getInstance()->getCamera();
    ASSERT_NE(nullptr, camera);
    // The camera looks along y with z up, so in the boxes below y is the depth and x runs across
    // the view.
    camera->setPosition(vector3df(0, 0, 0));
    camera->setTarget(vector3df(0, 1000, 0));
    camera->setUpVector(vector3df(0, 0, 1));
    camera->updateAbsolutePosition();
    // Registering the camera brings its frustum in line with the position and target just set, so
    // it has to come after them and before any visibility question.
    camera->OnRegisterSceneNode();
    const duz::scene::SViewFrustum* frustum = camera->getViewFrustum();

    auto* skin = new scenetest::MaterialNode("skin", duz::scene::ESNT_COLLADA_SKIN_MESH);
    Smgr->getRootSceneNode()->addChild(skin);
    skin->drop();
    SkinnedObject o(skin);
    struct Case
    {
        // Serves as the failure message and also picks out, by its exact text, the one case that
        // gets an extra check in the loop.
        const char* what;
        duz::core::aabbox3df box;
        bool onScreen;
    };
    // Half the view's width 1000 ahead.
    const float half = 1000 * std::tan(camera->getFOV() / 2) * camera->getAspectRatio();
    // The left-plane box reaches 50 units to either side of the edge, and partly inside is enough.
    // The one beside the view starts four half-widths out at depth 1000: outside the side plane,
    // yet within the frustum's bounding box, which is as wide as the far end. The last two expect
    // the near plane beyond 20 and the far plane before 8100.
    const std::vector<Case> cases = {
        {"ahead", {-10, 990, -10, 10, 1010, 10}, true},
        {"behind", {-10, -1010, -10, 10, -990, 10}, false},
        {"across the left plane", {-half - 50, 990, -10, -half + 50, 1010, 10}, true},
        {"beside the view, inside its box", {-half * 4 - 50, 990, -10, -half * 4, 1010, 10}, false},
        {"nearer than the near plane", {-5, 10, -5, 5, 20, 5}, false},
        {"beyond the far plane", {-10, 8100, -10, 10, 8200, 10}, false},
    };
    for (const Case& c : cases)
    {
        skin->Box = c.box;
        // The node itself stays at the origin, so the numbers of each box are world coordinates
        // once the node is updated.
        skin->updateAbsolutePosition();
        if (std::string(c.what) == "beside the view, inside its box")
        {
            ASSERT_TRUE(duz::scene::SViewFrustum::boxesOverlap(frustum->boundingBox, skin->getTransformedBoundingBox()))
                << "the plane test decides this one";
        }
        EXPECT_EQ(c.onScreen, o.isVisibleOnScreen()) << c.what;
    }
    LevelObject plain;
    // A plain object has no skinned node, so there is no box to hold against the planes and the
    // answer is false.
    EXPECT_FALSE(plain.isVisibleOnScreen()) << "only characters can be on screen";

    LevelObject* crate = loadObject(objectHead("crate", writeBox("crate")));
    // The camera is at the origin and 300, 400, 0 lies exactly 500 away, as 90000 + 160000 =
    // 250000. The limit is inclusive: 500 passes and 499.9 does not.
    crate->SetPosition(vector3df(300, 400, 0));
    EXPECT_TRUE(crate->isWithinRange(500));
    EXPECT_FALSE(crate->isWithinRange(499.9f));
    // Cleans up the shared camera manager so that its state does not reach the next test; camera
    // and frustum are not used past this point.
    CameraManager::clean();
}

} // namespace

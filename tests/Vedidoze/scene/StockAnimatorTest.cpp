// The stock node animators on a test clock: what each does to its node at
// given times, their attributes, their clones, and how the scene manager and
// the default factory make them.
#include "StockNodeScene.h"

#include "io/CAttributes.h"
#include "io/CFileSystem.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/CSceneNodeAnimatorDelete.h"
#include "scene/CSceneNodeAnimatorFlyCircle.h"
#include "scene/CSceneNodeAnimatorFlyStraight.h"
#include "scene/CSceneNodeAnimatorFollowSpline.h"
#include "scene/CSceneNodeAnimatorRotation.h"
#include "scene/ISceneNodeAnimatorFactory.h"
#include "scene/CSceneNodeAnimatorTexture.h"
#include "scene/IMeshSceneNode.h"
#include "scene/ISceneNodeAnimatorFactory.h"
#include "support/FakeTexture.h"
#include "support/MemoryWriteFile.h"
#include "video/SMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace duz;
using namespace duz::scene;

namespace
{

const f32 kStockPi = 3.14159265358979f;

// Adds one empty node for the animators to work on. The timer is shared by the whole process and
// one test sets it to 2000, so it is reset on both sides of each test. The base SetUp has to run
// first because it makes the Manager that creates Node; Node stays owned by the manager.
class StockAnimatorTest : public testsupport::StockNodeScene
{
protected:
    void SetUp() override
    {
        StockNodeScene::SetUp();
        os::Timer::reset();
        Node = Manager->addEmptySceneNode();
    }
    void TearDown() override
    {
        os::Timer::reset();
        StockNodeScene::TearDown();
    }

    // Runs the animator at an absolute time and returns the resulting position by value. Two
    // animators can therefore be compared on the same Node in one expression: the second call
    // moves the node but not the first result.
    core::vector3df at(ISceneNodeAnimator* animator, u32 time)
    {
        animator->animateNode(Node, time);
        return Node->getPosition();
    }

    ISceneNode* Node = nullptr;
};

void expectNear(const core::vector3df& expected, const core::vector3df& actual, f32 tolerance = 1e-3f)
{
    EXPECT_NEAR(expected.X, actual.X, tolerance);
    EXPECT_NEAR(expected.Y, actual.Y, tolerance);
    EXPECT_NEAR(expected.Z, actual.Z, tolerance);
}

// The rotation of a node turned by q, applied to +x.
core::vector3df turnedX(const core::quaternion& q)
{
    // Comparing a turned vector instead of the four components avoids a false mismatch, since q
    // and -q describe the same rotation.
    return q * core::vector3df(1, 0, 0);
}

} // namespace

TEST_F(StockAnimatorTest, RotationSpinsAboutTheIncrementsAxis)
{
    // 9 degrees about y per 10 ms.
    const f32 step = 9.0f * kStockPi / 180.0f;
    CSceneNodeAnimatorRotation* spin = new CSceneNodeAnimatorRotation(0, core::quaternion(0, step, 0));

    spin->animateNode(Node, 0);
    expectNear(core::vector3df(1, 0, 0), turnedX(Node->getRotation()));
    spin->animateNode(Node, 10);
    // The repeated time has no effect: no time has passed since the last call, so the node still
    // stands at one step, 9 degrees, and +x has become about (0.988, 0, -0.156).
    spin->animateNode(Node, 10);
    const f32 a10 = step;
    expectNear(core::vector3df(std::cos(a10), 0, -std::sin(a10)), turnedX(Node->getRotation()));
    // 15 ms later: 1.5 increments more, 2.5 in all.
    spin->animateNode(Node, 25);
    // 25 ms at 10 ms per step is 2.5 steps or 22.5 degrees, so parts of a step count as well as
    // whole ones.
    const f32 a25 = 2.5f * step;
    expectNear(core::vector3df(std::cos(a25), 0, -std::sin(a25)), turnedX(Node->getRotation()));
    // It keeps spinning instead of settling, and stays a pure rotation.
    spin->animateNode(Node, 225);
    // One call now covers 200 ms, which is 20 steps. In all that makes 22.5 steps or 202.5
    // degrees, half a turn past the last check, so the expected vector is the previous one with
    // its signs reversed.
    const f32 a225 = 22.5f * step;
    expectNear(core::vector3df(std::cos(a225), 0, -std::sin(a225)), turnedX(Node->getRotation()));
    const core::quaternion q = Node->getRotation();
    EXPECT_NEAR(1.0f, q.X * q.X + q.Y * q.Y + q.Z * q.Z + q.W * q.W, 1e-4f);

    // Read back from its attributes, a copy turns the same way.
    io::CAttributes* set = new io::CAttributes();
    spin->serializeAttributes(set);
    // The copy starts at 225 ms while Node still stands where spin left it at that time. It adds
    // its turn to the node's present rotation, so 10 ms later the total is 23.5 steps, not 1.
    CSceneNodeAnimatorRotation* copy = new CSceneNodeAnimatorRotation(225, core::quaternion());
    copy->deserializeAttributes(set);
    copy->animateNode(Node, 235);
    const f32 a235 = 23.5f * step;
    expectNear(core::vector3df(std::cos(a235), 0, -std::sin(a235)), turnedX(Node->getRotation()));
    copy->drop();
    set->drop();
    spin->drop();
}

TEST_F(StockAnimatorTest, TextureFlipBookLoopingAndNot)
{
    IMeshSceneNode* cube = Manager->addCubeSceneNode();
    core::array<video::ITexture*> textures;
    testsupport::FakeTexture* t[3] = {new testsupport::FakeTexture("a"), new testsupport::FakeTexture("b"),
                                      new testsupport::FakeTexture("c")};
    for (auto* texture : t)
        textures.push_back(texture);

    struct Case
    {
        bool loop;
        u32 time;
        int frame;
    };
    // With the start at 1000 and 100 ms per frame, the frame is the elapsed time divided by 100.
    // At 1300 that gives 3, one past the last: without looping it stays at 2, with looping it
    // wraps to 0. At 1450 looping gives 4, which wraps to 1.
    const Case cases[] = {{false, 1000, 0}, {false, 1099, 0}, {false, 1100, 1}, {false, 1250, 2},
                          {false, 1300, 2}, {false, 5000, 2}, {true, 1250, 2},  {true, 1300, 0},
                          {true, 1450, 1}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(std::to_string(k.loop) + " at " + std::to_string(k.time));
        CSceneNodeAnimatorTexture* flip = new CSceneNodeAnimatorTexture(textures, 100, k.loop, 1000);
        flip->animateNode(cube, k.time);
        EXPECT_EQ(t[k.frame], cube->getMaterial(0).getTexture(0));
        flip->drop();
    }

    // No time per frame: the first frame, whatever the time.
    CSceneNodeAnimatorTexture* still = new CSceneNodeAnimatorTexture(textures, 0, true, 0);
    still->animateNode(cube, 777);
    EXPECT_EQ(t[0], cube->getMaterial(0).getTexture(0));
    still->drop();

    // The textures are held while the animator lives.
    CSceneNodeAnimatorTexture* holder = new CSceneNodeAnimatorTexture(textures, 10, true, 0);
    // Counted after the constructor has taken its references. Comparing with this number, not with
    // a fixed one, keeps the check independent of who else holds the texture.
    const int before = t[1]->getReferenceCount();
    holder->clearTextures();
    EXPECT_EQ(before - 1, t[1]->getReferenceCount());
    holder->drop();
    for (auto* texture : t)
        texture->drop();
}

TEST_F(StockAnimatorTest, TextureAnimatorReadFromAttributesEndsAfterItsOwnList)
{
    IMeshSceneNode* cube = Manager->addCubeSceneNode();
    testsupport::FakeTexture* a = new testsupport::FakeTexture("a");
    testsupport::FakeTexture* b = new testsupport::FakeTexture("b");
    io::CAttributes* set = new io::CAttributes(Driver);
    set->addInt("TimePerFrame", 100);
    set->addBool("Loop", false);
    set->addTexture("Texture1", a);
    set->addTexture("Texture2", b);

    // Made as a scene file makes it: an empty list, then the attributes.
    core::array<video::ITexture*> none;
    // The 250 ms and the looping given here must both give way to the attributes. At 100 ms per
    // frame 150 ms shows the second texture; at 250 ms it would still show the first. The end of
    // the run must follow the new list too, as an end reckoned from the empty one would already
    // lie behind at 50 ms.
    CSceneNodeAnimatorTexture* flip = new CSceneNodeAnimatorTexture(none, 250, true, 0);
    flip->deserializeAttributes(set);
    ASSERT_EQ(2u, flip->getTextures().size());
    flip->animateNode(cube, 50);
    EXPECT_EQ(a, cube->getMaterial(0).getTexture(0));
    flip->animateNode(cube, 150);
    EXPECT_EQ(b, cube->getMaterial(0).getTexture(0));

    // Written back, with the editor's free slot.
    io::CAttributes* out = new io::CAttributes(Driver);
    io::SAttributeReadWriteOptions editing;
    editing.Flags = 2;
    flip->serializeAttributes(out, &editing);
    // Time per frame, loop flag, two textures and one empty slot make five; the empty slot comes
    // last, at index 4.
    EXPECT_EQ(5u, out->getAttributeCount());
    EXPECT_STREQ("Texture3", out->getAttributeName(4));
    EXPECT_EQ(nullptr, out->getAttributeAsTexture("Texture3"));
    out->drop();
    flip->drop();
    set->drop();
    a->drop();
    b->drop();
}

TEST_F(StockAnimatorTest, SplineOnItsPointsAndBetweenThem)
{
    const core::vector3df p[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    // Builds a spline over the first count points, starting at time 0. The caller owns the result
    // and drops it.
    auto spline = [&](u32 count) {
        core::array<core::vector3df> points;
        for (u32 i = 0; i < count; ++i)
            points.push_back(p[i]);
        // One point per second.
        return new CSceneNodeAnimatorFollowSpline(0, points, 1.0f, 0.5f);
    };

    // With a single point there is nothing to move between, so an arbitrary time has to give that
    // point.
    CSceneNodeAnimatorFollowSpline* one = spline(1);
    expectNear(p[0], at(one, 12345));
    one->drop();

    CSceneNodeAnimatorFollowSpline* two = spline(2);
    expectNear(p[0], at(two, 0));
    expectNear(p[1], at(two, 1000));
    // The path is closed: after the last point it runs back to the first, so two points at one per
    // second make a lap of 2000 ms.
    expectNear(p[0], at(two, 2000));
    // Halfway: p0 = p2 and p1 = p3, so both tangents cancel out.
    expectNear(core::vector3df(5, 0, 0), at(two, 500));
    two->drop();

    CSceneNodeAnimatorFollowSpline* four = spline(4);
    // The fifth round, at 4000 ms, expects p[0] again, which covers the closing stretch from the
    // last point to the first.
    for (u32 i = 0; i < 5; ++i)
        expectNear(p[i % 4], at(four, i * 1000));
    // Catmull-Rom midpoint between p1 and p2 (tightness 0.5):
    // (p1 + p2) / 2 + (p1 + p2 - p0 - p3) / 16, here (11.25, 5, 0).
    const core::vector3df mid = (p[1] + p[2]) * 0.5f + (p[1] + p[2] - p[0] - p[3]) * 0.0625f;
    expectNear(mid, at(four, 1500));
    four->drop();
}

TEST_F(StockAnimatorTest, SplineAttributesAndTheEditorsFreePoints)
{
    core::array<core::vector3df> points;
    points.push_back(core::vector3df(1, 2, 3));
    points.push_back(core::vector3df(4, 5, 6));
    points.push_back(core::vector3df(7, 8, 9));
    CSceneNodeAnimatorFollowSpline* source = new CSceneNodeAnimatorFollowSpline(0, points, 2.0f, 0.25f);

    io::SAttributeReadWriteOptions editing;
    editing.Flags = 2;
    // The cast is needed because the elements of a braced list must share one type for the loop to
    // deduce it, and a bare nullptr has a type of its own.
    for (io::SAttributeReadWriteOptions* options : {static_cast<io::SAttributeReadWriteOptions*>(nullptr), &editing})
    {
        SCOPED_TRACE(options ? "editing" : "plain");
        io::CAttributes* set = new io::CAttributes();
        source->serializeAttributes(set, options);
        // Speed and tightness plus three points make five; the editing options add one free point.
        // Reading the set back with the same options must leave that point out, hence three points
        // in both rounds.
        EXPECT_EQ(options ? 6u : 5u, set->getAttributeCount());
        core::array<core::vector3df> none;
        CSceneNodeAnimatorFollowSpline* copy = new CSceneNodeAnimatorFollowSpline(0, none);
        copy->deserializeAttributes(set, options);
        ASSERT_EQ(3u, copy->getPoints().size());
        // At two points per second a lap of three points takes 1500 ms. 300 falls in the first
        // stretch, 1250 in the closing one, and 2999 just before the end of the second lap.
        for (u32 t : {0u, 300u, 1250u, 2999u})
            expectNear(at(source, t), at(copy, t));
        copy->drop();
        set->drop();
    }

    // A clone follows the same path at the same times.
    ISceneNodeAnimator* clone = source->createClone();
    for (u32 t : {100u, 900u, 2100u})
        expectNear(at(source, t), at(clone, t));
    clone->drop();
    source->drop();
}

TEST_F(StockAnimatorTest, FlyStraightOnceAndLooping)
{
    const core::vector3df start(0, 0, 0), end(100, 0, 0);
    struct Case
    {
        bool loop;
        u32 time;
        f32 x;
    };
    // The way starts at 1000 and takes 1000 ms, so x is a tenth of the elapsed time. The looping
    // rows differ from the end on: at 2000 the node is back at 0 instead of resting at 100, and at
    // 2500 it is halfway through its second run.
    const Case cases[] = {{false, 1000, 0},   {false, 1250, 25}, {false, 2000, 100}, {false, 9000, 100},
                          {true, 1250, 25},   {true, 2000, 0},   {true, 2500, 50}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(std::to_string(k.loop) + " at " + std::to_string(k.time));
        CSceneNodeAnimatorFlyStraight* fly = new CSceneNodeAnimatorFlyStraight(start, end, 1000, k.loop, 1000);
        expectNear(core::vector3df(k.x, 0, 0), at(fly, k.time));
        fly->drop();
    }
    // A way of no time ends at once, looping or not.
    for (bool loop : {false, true})
    {
        // A travel time of 0 must not be divided by, nor used as the length of a loop.
        CSceneNodeAnimatorFlyStraight* jump = new CSceneNodeAnimatorFlyStraight(start, end, 0, loop, 0);
        expectNear(end, at(jump, 5));
        jump->drop();
    }

    // Attributes and clones agree with the source.
    CSceneNodeAnimatorFlyStraight* source =
        new CSceneNodeAnimatorFlyStraight(core::vector3df(1, 2, 3), core::vector3df(4, 6, 3), 500, true, 0);
    io::CAttributes* set = new io::CAttributes();
    source->serializeAttributes(set);
    EXPECT_EQ(4u, set->getAttributeCount());
    // Built with other values for start, end, travel time and looping, so one that was not read
    // back would show. At 730 the 500 ms way is in its second run, 230 ms in, which a copy that
    // does not loop could not match.
    CSceneNodeAnimatorFlyStraight* copy = new CSceneNodeAnimatorFlyStraight(start, end, 1, false, 0);
    copy->deserializeAttributes(set);
    ISceneNodeAnimator* clone = source->createClone();
    for (u32 t : {0u, 120u, 499u, 730u})
    {
        expectNear(at(source, t), at(copy, t));
        expectNear(at(source, t), at(clone, t));
    }
    clone->drop();
    copy->drop();
    set->drop();
    source->drop();
}

TEST_F(StockAnimatorTest, FlyCircleAtQuarterTurnsAndFromAttributes)
{
    // A quarter turn per 100 ms around (1, 2, 3), radius 10, about y.
    const f32 speed = kStockPi / 2.0f / 100.0f;
    const core::vector3df c(1, 2, 3);
    CSceneNodeAnimatorFlyCircle* circle = new CSceneNodeAnimatorFlyCircle(1000, c, 10.0f, speed, {0, 1, 0});
    // The angle is 0 at the animator's start time, and angle 0 lies on the -x side of the centre.
    // Quarter turns then lead through -z, +x and +z.
    expectNear(c + core::vector3df(-10, 0, 0), at(circle, 1000));
    expectNear(c + core::vector3df(0, 0, -10), at(circle, 1100));
    expectNear(c + core::vector3df(10, 0, 0), at(circle, 1200));
    expectNear(c + core::vector3df(0, 0, 10), at(circle, 1300));

    // Read with a zero direction: about y, and the angle counts from time 0.
    io::CAttributes* set = new io::CAttributes();
    circle->serializeAttributes(set);
    set->setAttribute("Direction", core::vector3df(0, 0, 0));
    // Centre, radius, speed and direction given here are all replaced by the set. The start time 0
    // stays, which is why the circle begins at time 0 here and not at 1000.
    CSceneNodeAnimatorFlyCircle* read = new CSceneNodeAnimatorFlyCircle(0, {}, 1.0f, 1.0f, {1, 0, 0});
    read->deserializeAttributes(set);
    expectNear(c + core::vector3df(-10, 0, 0), at(read, 0));
    expectNear(c + core::vector3df(0, 0, -10), at(read, 100));

    // A circle in the x-y plane (normal along z).
    CSceneNodeAnimatorFlyCircle* upright = new CSceneNodeAnimatorFlyCircle(0, {}, 1.0f, speed, {0, 0, 2});
    const core::vector3df p0 = at(upright, 0);
    const core::vector3df p1 = at(upright, 100);
    EXPECT_NEAR(0.0f, p0.Z, 1e-5f);
    EXPECT_NEAR(1.0f, p0.getLength(), 1e-5f);
    EXPECT_NEAR(0.0f, p0.dotProduct(p1), 1e-5f);

    ISceneNodeAnimator* clone = circle->createClone();
    // These times fit the source's start at 1000, so the clone must take over the start time as
    // well. 1421 lies 421 ms in, past the full turn of 400 ms.
    for (u32 t : {1000u, 1033u, 1421u})
        expectNear(at(circle, t), at(clone, t));
    clone->drop();
    upright->drop();
    read->drop();
    set->drop();
    circle->drop();
}

TEST_F(StockAnimatorTest, DeleteQueuesItsNodeOnceTheTimeHasPassedUnlessEditing)
{
    // Follows the manager's clock, which the loop moves on by 500 + 1 per round. The second round
    // therefore starts at 501 and its timer is due at 1001.
    u32 now = 0;
    for (bool editing : {false, true})
    {
        SCOPED_TRACE(editing ? "editor" : "game");
        Manager->getParameters()->setAttribute("DUZ_Editor", editing);
        ISceneNode* doomed = Manager->addEmptySceneNode(nullptr, 99);
        CSceneNodeAnimatorDelete* timer = new CSceneNodeAnimatorDelete(Manager, now + 500);
        doomed->addAnimator(timer);
        timer->drop();
        Manager->update(500, false);
        Manager->clearDeletionList();
        // Exactly at the due time the node is still there; it goes once the clock is past it, 1 ms
        // later. The animator only queues the node, and clearDeletionList carries out the removal.
        EXPECT_EQ(doomed, Manager->getSceneNodeFromId(99));
        Manager->update(1, false);
        Manager->clearDeletionList();
        EXPECT_EQ(editing ? doomed : nullptr, Manager->getSceneNodeFromId(99));
        if (editing)
            doomed->remove();
        now += 501;
    }
}

TEST_F(StockAnimatorTest, TheManagersCreateOperationsStartAtTheTimersTime)
{
    os::Timer::setTime(2000);
    ISceneNodeAnimator* circle = Manager->createFlyCircleAnimator(core::vector3df(0, 0, 0), 5.0f, 0.01f);
    expectNear(core::vector3df(-5, 0, 0), at(circle, 2000));
    circle->drop();

    // Started at 2000, the way of 100 ms is half done at 2050, which gives y = 5 of 10.
    ISceneNodeAnimator* fly = Manager->createFlyStraightAnimator({0, 0, 0}, {0, 10, 0}, 100);
    expectNear(core::vector3df(0, 5, 0), at(fly, 2050));
    fly->drop();

    ISceneNodeAnimator* spin = Manager->createRotationAnimator(core::vector3df(0, 0.1f, 0));
    spin->animateNode(Node, 2000);
    expectNear(core::vector3df(1, 0, 0), turnedX(Node->getRotation()));
    spin->drop();

    core::array<core::vector3df> points;
    points.push_back({0, 0, 0});
    points.push_back({0, 0, 8});
    // The start time is an argument here and the timer's 2000 plays no part: from 100 to 1100 is
    // 1000 ms, one point further at speed 1.
    ISceneNodeAnimator* spline = Manager->createFollowSplineAnimator(100, points, 1.0f);
    expectNear(core::vector3df(0, 0, 8), at(spline, 1100));
    spline->drop();

    ISceneNodeAnimator* doom = Manager->createDeleteAnimator(300);
    // The manager holds the one lasting reference to Node. Without this grab the removal would
    // free the node before its parent is read below.
    Node->grab();
    doom->animateNode(Node, 2300);
    Manager->clearDeletionList();
    EXPECT_EQ(Manager, Node->getParent());
    doom->animateNode(Node, 2301);
    Manager->clearDeletionList();
    EXPECT_EQ(nullptr, Node->getParent());
    doom->drop();
    Node->drop();
    // The old node is gone by now, so Node is given a fresh one instead of a dangling pointer.
    Node = Manager->addEmptySceneNode();

    struct Kind
    {
        ISceneNodeAnimator* animator;
        ESCENE_NODE_ANIMATOR_TYPE type;
    };
    core::array<video::ITexture*> none;
    const Kind kinds[] = {{Manager->createTextureAnimator(none, 10), ESNAT_TEXTURE},
                          {Manager->createDeleteAnimator(1), ESNAT_DELETION}};
    for (const Kind& k : kinds)
    {
        EXPECT_EQ(k.type, k.animator->getType());
        EXPECT_EQ(1, k.animator->getReferenceCount());
        k.animator->drop();
    }
}

TEST_F(StockAnimatorTest, TheDefaultFactoryMakesEveryStockAnimatorByName)
{
    const char* names[] = {"flyCircle", "flyStraight", "followSpline", "rotation",
                           "texture",   "deletion",    "cameraFPS",    "cameraMaya"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        ISceneNodeAnimator* animator = Manager->getDefaultSceneNodeAnimatorFactory()->createSceneNodeAnimator(name, Node);
        ASSERT_NE(nullptr, animator);
        EXPECT_STREQ(name, Manager->getAnimatorTypeName(animator->getType()));
        // One reference is the caller's and one the node's. Dropping the first leaves the animator
        // on Node, so the eight names add up to eight animators after the loop.
        EXPECT_EQ(2, animator->getReferenceCount());
        animator->drop();
    }
    EXPECT_EQ(8u, Node->getAnimators().size());

    ISceneNodeAnimator* loose = Manager->getDefaultSceneNodeAnimatorFactory()->createSceneNodeAnimator(ESNAT_ROTATION, nullptr);
    ASSERT_NE(nullptr, loose);
    // Without a target node nobody else holds the animator, so this drop frees it.
    EXPECT_EQ(1, loose->getReferenceCount());
    loose->drop();
}

TEST_F(StockAnimatorTest, TheDefaultNodeFactoryMakesCamerasWithTheirControllers)
{
    struct Case
    {
        const char* name;
        ESCENE_NODE_ANIMATOR_TYPE controller;
    };
    for (const Case& k : {Case{"cameraMaya", ESNAT_CAMERA_MAYA}, Case{"cameraFPS", ESNAT_CAMERA_FPS}})
    {
        SCOPED_TRACE(k.name);
        ISceneNode* camera = Manager->addSceneNode(k.name);
        ASSERT_NE(nullptr, camera);
        EXPECT_EQ(camera, Manager->getActiveCamera());
        EXPECT_EQ(Manager, camera->getParent());
        // Two references in all, none of them the test's, so the camera is not dropped here.
        EXPECT_EQ(1, camera->getReferenceCount() - 1);
        ASSERT_EQ(1u, camera->getAnimators().size());
        EXPECT_EQ(k.controller, (*camera->getAnimators().begin())->getType());
        EXPECT_EQ(1, (*camera->getAnimators().begin())->getReferenceCount());
    }
}

TEST_F(StockAnimatorTest, StockAnimatorsSurviveASceneFile)
{
    testsupport::FakeVideoDriver* driver = new testsupport::FakeVideoDriver();
    io::IFileSystem* fs = io::createFileSystem();
    CSceneManager* source = new CSceneManager(driver, fs, nullptr);
    ISceneNode* node = source->addEmptySceneNode();
    node->setName("flier");
    ISceneNodeAnimator* animators[] = {source->createFlyCircleAnimator(core::vector3df(1, 2, 3), 7.0f, 0.01f),
                                       source->createFlyStraightAnimator({0, 0, 0}, {0, 40, 0}, 400, true)};
    for (ISceneNodeAnimator* animator : animators)
    {
        node->addAnimator(animator);
        animator->drop();
    }
    testsupport::MemoryWriteFile* file = new testsupport::MemoryWriteFile();
    ASSERT_TRUE(source->saveScene(file));
    const std::string text = file->wideText();
    file->drop();

    CSceneManager* loaded = static_cast<CSceneManager*>(source->createNewSceneManager(false));
    // The three leading bytes are the UTF-8 byte order mark. The string is a named local so that
    // its buffer is still there while the file is read.
    const std::string bytes = "\xEF\xBB\xBF" + text;
    io::IReadFile* in = io::createMemoryReadFile(const_cast<char*>(bytes.data()), static_cast<s32>(bytes.size()),
                                                 "scene.xml", false);
    ASSERT_TRUE(loaded->loadScene(in));
    in->drop();
    ISceneNode* copy = loaded->getSceneNodeFromName("flier");
    ASSERT_NE(nullptr, copy);
    ASSERT_EQ(2u, copy->getAnimators().size());
    for (u32 t : {0u, 130u, 999u})
    {
        SCOPED_TRACE(t);
        // Both animators set the position outright, so the later one in the list decides the
        // result. The positions can agree only if the file has kept the order of the animators.
        for (ISceneNodeAnimator* animator : node->getAnimators())
            animator->animateNode(node, t);
        for (ISceneNodeAnimator* animator : copy->getAnimators())
            animator->animateNode(copy, t);
        expectNear(node->getPosition(), copy->getPosition());
    }
    loaded->drop();
    source->drop();
    fs->drop();
    driver->drop();
}

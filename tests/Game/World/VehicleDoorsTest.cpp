// A vehicle's doors: their clips and the end of each, the interior and
// skinning that follow them, which dummy is nearer, whether a door has
// room, and the character clips of low and normal cars.
#include "VehicleFixture.h"

#include "World/Box2DUserInfo.h"

#include "collada/CSceneNodeAnimator.h"
#include "collada/CSkinnedMeshSceneNode.h"
#include "collada/IColladaSkinnedMesh.h"
#include "scene/ISceneNode.h"
#include "scene/ITimelineController.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace worldobjects;
using namespace vehicletests;
using duz::core::vector3df;
using testsupport::VehicleDesc;

namespace
{

// Puts a car's doors through opening, closing, repair and movement, and checks the state, clip,
// interior and skinning that result. No test waits for a clip to play out: finish() calls the end
// callback held by a door's timeline, so the clip must have been started first. Boxes placed in
// the shared physics world are remembered in Bodies and destroyed before the base class resets
// that world. A small fake timeline lets the static transition callbacks run without a car.
class VehicleDoorsTest : public VehicleTest
{
protected:
    // Animator 0 is the left door and 1 the right, the same order as the door dummies.
    static duz::scene::ITimelineController* door(Vehicle* v, bool left)
    {
        return v->getDoorAnimator(left ? 0 : 1)->getTimelineCtrl();
    }
    //! The door's clip reaches its end.
    static void finish(Vehicle* v, bool left)
    {
        duz::scene::ITimelineController* t = door(v, left);
        // A failed ASSERT returns from this helper only. The test goes on, already marked as
        // failed, and the null callback is not called.
        ASSERT_NE(nullptr, t->EndCallback);
        t->EndCallback(t, t->EndCallbackUserData);
    }
    // Also false when the skin mesh is null or of another type, so only a true answer proves both
    // the node and its skinning.
    static bool skinned(Vehicle* v)
    {
        auto* skin = dynamic_cast<duz::collada::CSkinnedMeshSceneNode*>(v->getSkinMesh());
        return skin && skin->getSkinnedMesh()->isSkinningEnabled();
    }
    //! A static box of half size h (physics units) at x, y.
    phys::Body* box(float x, float y, float h, bool sensor = false, std::uint16_t category = 1)
    {
        phys::BodyDef def;
        def.position.Set(x, y);
        phys::Body* body = PhysicAttributes::s_world->CreateBody(&def);
        phys::PolygonDef shape;
        // SetAsBox takes half sizes: h = 0.2 gives a square 0.4 wide.
        shape.SetAsBox(h, h);
        shape.isSensor = sensor;
        // Category 0 matches no mask, so such a shape collides with nothing.
        shape.filter.categoryBits = category;
        body->CreateShape(&shape);
        Bodies.push_back(body);
        return body;
    }
    void TearDown() override
    {
        // The bodies go while s_world is still there, since the base TearDown calls
        // PhysicAttributes::reset().
        for (phys::Body* b : Bodies)
            PhysicAttributes::s_world->DestroyBody(b);
        Bodies.clear();
        VehicleTest::TearDown();
    }
    std::vector<phys::Body*> Bodies;
};

TEST_F(VehicleDoorsTest, OpeningStaysOpenClosingClosesAtTheClipsEnd)
{
    Vehicle* v = car();
    // The door counts as open from the call itself, with the clip only just begun.
    v->openDoor(true);
    EXPECT_TRUE(v->isDoorOpened(true));
    EXPECT_TRUE(v->getInteriorNode()->isVisible());
    EXPECT_TRUE(skinned(v));
    EXPECT_EQ(door(v, true)->getClipIndex("car_open_door"), door(v, true)->getCurrentClipIndex());
    finish(v, true);
    EXPECT_TRUE(v->isDoorOpened(true)) << "the end of the opening changes nothing";
    v->closeDoor(true);
    // Between closeDoor and the clip's end the door is both closing and opened, so neither flag
    // alone tells that it is at rest.
    EXPECT_TRUE(v->isDoorClosing(true));
    EXPECT_TRUE(v->isDoorOpened(true)) << "closed only when the clip ends";
    finish(v, true);
    EXPECT_TRUE(v->isDoorClosed(true));
    EXPECT_FALSE(v->isDoorClosing(true));
    EXPECT_FALSE(v->getInteriorNode()->isVisible());
    EXPECT_FALSE(skinned(v));

    // One clip covers the whole way out, so its end leads straight to closed with no closeDoor
    // call, unlike the end of car_open_door.
    v->openDoorFromInside(false);
    EXPECT_TRUE(v->isDoorOpened(false));
    EXPECT_EQ(door(v, false)->getClipIndex("car_exit_car"), door(v, false)->getCurrentClipIndex());
    finish(v, false);
    EXPECT_TRUE(v->isDoorClosed(false)) << "getting out closes the door again";
}

TEST_F(VehicleDoorsTest, OneOpenDoorKeepsTheInteriorAndRepairClosesBothSilently)
{
    Vehicle* v = car();
    v->openDoor(true);
    v->openDoor(false);
    v->closeDoor(true);
    finish(v, true);
    EXPECT_TRUE(v->getInteriorNode()->isVisible()) << "the right door is still open";
    v->repair();
    // Two skips although the left door is already shut: repair counts both doors, not just the
    // open one. Each clip end below uses up one, 2 to 0.
    EXPECT_EQ(2, v->getDoorCloseSoundSkips());
    finish(v, true);
    finish(v, false);
    EXPECT_TRUE(v->isDoorClosed(true));
    EXPECT_TRUE(v->isDoorClosed(false));
    EXPECT_EQ(0, v->getDoorCloseSoundSkips()) << "both closings were silent";
    EXPECT_FALSE(v->getInteriorNode()->isVisible());
}

TEST_F(VehicleDoorsTest, AMovingCarClosesItsOpenDoors)
{
    Vehicle* v = car();
    v->openDoor(true);
    v->getChassis()->SetLinearVelocity(phys::Vec2(0, -5.0f)); // 18 km/h
    // No physics step runs, so Update sees exactly the velocity set above. It only starts the
    // closing; the clip's end would finish it.
    v->Update(16);
    EXPECT_TRUE(v->isDoorClosing(true));
    EXPECT_FALSE(v->isDoorClosing(false)) << "a closed door is left alone";
}

TEST_F(VehicleDoorsTest, TheNearestDummyAndATieGoesRight)
{
    Vehicle* v = car();
    duz::scene::ISceneNode* left = v->getDoorDummy(0);
    duz::scene::ISceneNode* right = v->getDoorDummy(1);
    // The car's node is updated before the dummies, because a child's absolute position is built
    // on its parent's.
    v->getMesh()->updateAbsolutePosition();
    left->updateAbsolutePosition();
    right->updateAbsolutePosition();
    const vector3df l = left->getAbsolutePosition(), r = right->getAbsolutePosition();
    // With the dummies level, a lift of 900 adds equally to both squared distances, so left wins
    // whether or not height counts.
    EXPECT_EQ(left, v->getNearestDoorDummy(l + vector3df(0, 0, 900)));
    EXPECT_EQ(right, v->getNearestDoorDummy(r));
    // The midpoint is equally far from both, so left is picked only when it is strictly nearer.
    EXPECT_EQ(right, v->getNearestDoorDummy((l + r) * 0.5f)) << "a tie";
    EXPECT_TRUE(v->isLeftDoor(left));
    EXPECT_FALSE(v->isLeftDoor(right));
}

TEST_F(VehicleDoorsTest, ADoorIsClearUnlessASolidShapeCrossesItsSquare)
{
    Vehicle* v = car();
    v->getMesh()->updateAbsolutePosition();
    v->getDoorDummy(0)->updateAbsolutePosition();
    EXPECT_TRUE(v->isDoorClear(true, nullptr)) << "the car's own chassis";
    // Scene positions are divided by 100 to get physics units: a dummy at X = 250 puts the box at
    // 2.5, and its half size of 0.2 is 20 scene units.
    const vector3df p = v->getDoorDummy(0)->getAbsolutePosition() / 100.0f;
    phys::Body* sensor = box(p.X, p.Y, 0.2f, true);
    (void)sensor;
    EXPECT_TRUE(v->isDoorClear(true, nullptr)) << "a sensor";
    phys::Body* off = box(p.X, p.Y, 0.2f, false, 0);
    (void)off;
    EXPECT_TRUE(v->isDoorClear(true, nullptr)) << "a shape without collisions";
    // The sensor and the shape without collisions are still in place. Both passed above, so the
    // wall alone turns the answer to false.
    phys::Body* wall = box(p.X, p.Y, 0.2f);
    EXPECT_FALSE(v->isDoorClear(true, nullptr)) << "a wall";
    EXPECT_TRUE(v->isDoorClear(true, wall)) << "the ignored body";
}

TEST_F(VehicleDoorsTest, LowCarsUseTheLowClipsExceptToEject)
{
    VehicleDesc d = testsupport::carRecord("car_01", "./car.bcol");
    Vehicle* normal = loadCar(d);
    d.enterAnimation = "car_enter_car_low";
    // The two records differ only in enterAnimation, so that name alone selects the low set. Both
    // cars stand on one spot, which does not matter here as no physics step runs.
    Vehicle* low = loadCar(d);
    // Each row holds a getter, then the number expected from the normal and from the low car. Low
    // is normal plus 2 (left enter 9 and 11), except the seated clip, plus 1, and the eject clips,
    // which are the same for both.
    const struct
    {
        int (Vehicle::*get)() const;
        int normal, low;
    } rows[] = {{&Vehicle::getLeftEnterAnimation, 9, 11},
                {&Vehicle::getRightEnterAnimation, 10, 12},
                {&Vehicle::getLeftCloseDoorFromInsideAnimation, 1, 3},
                {&Vehicle::getRightCloseDoorFromInsideAnimation, 2, 4},
                {&Vehicle::getLeftExitAnimation, 13, 15},
                {&Vehicle::getRightExitAnimation, 14, 16},
                {&Vehicle::getLeftEjectAnimation, 7, 7},
                {&Vehicle::getRightEjectAnimation, 8, 8},
                {&Vehicle::getLeftThrowAnimation, 26, 28},
                {&Vehicle::getRightThrowAnimation, 27, 29},
                {&Vehicle::getLeftThrownAnimation, 30, 32},
                {&Vehicle::getRightThrownAnimation, 31, 33},
                {&Vehicle::getSeatedAnimation, 24, 25}};
    for (const auto& r : rows)
    {
        EXPECT_EQ(r.normal, (normal->*r.get)());
        EXPECT_EQ(r.low, (low->*r.get)());
    }
}

// A timeline of named clips, 100 ms each, for the first door clips' ends.
class VehicleDoorClipTimeline : public duz::scene::ITimelineController
{
public:
    explicit VehicleDoorClipTimeline(std::vector<std::string> names) : Names(std::move(names)) {}
    // An index out of range keeps the current clip, and the return value is the clip really in
    // use. CurrentTime is left alone, so a rewind seen by a test was done by the callback.
    duz::s32 setClip(duz::s32 clip) override
    {
        if (clip >= 0 && clip < getClipCount())
            Current = clip;
        return Current;
    }
    duz::s32 setClip(const duz::c8* name) override { return setClip(getClipIndex(name)); }
    // Gives -1 for an unknown name, which setClip then ignores. The name must not be null, as it
    // is compared with a std::string.
    duz::s32 getClipIndex(const duz::c8* name) const override
    {
        for (std::size_t i = 0; i < Names.size(); ++i)
            if (Names[i] == name)
                return static_cast<duz::s32>(i);
        return -1;
    }
    duz::s32 getClipCount() const override { return static_cast<duz::s32>(Names.size()); }
    // Clips lie end to end: clip 2 runs from 200 to 300, and its end is also the start of clip 3.
    duz::s32 getClipStart(duz::s32 clip) const override { return 100 * clip; }
    duz::s32 getClipEnd(duz::s32 clip) const override { return 100 * clip + 100; }
    duz::s32 getClipLength(duz::s32) const override { return 100; }
    duz::s32 getCurrentClipStart() const override { return getClipStart(Current); }
    duz::s32 getCurrentClipEnd() const override { return getClipEnd(Current); }
    duz::s32 getCurrentClipLength() const override { return 100; }
    duz::s32 getCurrentClipIndex() const override { return Current; }
    // The pointer belongs to Names and stays valid only while that list is unchanged.
    const duz::c8* getClipName(duz::s32 clip) const override
    {
        return clip >= 0 && clip < getClipCount() ? Names[static_cast<std::size_t>(clip)].c_str() : nullptr;
    }
    // Loop and range are ignored, as the test using this timeline looks only at the clip and the
    // time.
    void setLoop(bool) override {}
    void setRange(duz::s32, duz::s32) override {}
    std::vector<std::string> Names;
    duz::s32 Current = 0;
};

TEST_F(VehicleDoorsTest, TheFirstDoorClipsGoOnToTheirIdleClips)
{
    // The position in this list is the clip's index and so sets its times: car_closed_idle starts
    // at 0, car_opened_idle at 100, car_drive at 900.
    VehicleDoorClipTimeline t({"car_closed_idle", "car_opened_idle", "car_open_door", "car_close_door_left",
                         "car_close_door_right", "car_exit_car_low_left", "car_exit_car_low_right",
                         "car_exit_car_hi_left", "car_exit_car_hi_right", "car_drive"});
    const struct
    {
        const char* ended;
        const char* next;
    } ends[] = {
        {"car_close_door_left", "car_closed_idle"},   {"car_close_door_right", "car_closed_idle"},
        {"car_exit_car_low_left", "car_closed_idle"}, {"car_exit_car_low_right", "car_closed_idle"},
        {"car_exit_car_hi_left", "car_closed_idle"},  {"car_exit_car_hi_right", "car_closed_idle"},
        {"car_open_door", "car_opened_idle"},         {"car_drive", "car_drive"},
    };
    for (const auto& e : ends)
    {
        SCOPED_TRACE(e.ended);
        t.setClip(e.ended);
        // Starting from the end makes the rewind visible. car_close_door_left ends at 400 and must
        // give clip 0 at time 0; car_drive has no idle clip and must go from 1000 back to its own
        // start, 900.
        t.jumpTo(t.getCurrentClipEnd());
        // The user data is null, so the callback has to work from the timeline alone.
        Vehicle::aTransitionCallback(&t, nullptr);
        EXPECT_STREQ(e.next, t.getClipName(t.getCurrentClipIndex()));
        EXPECT_EQ(t.getCurrentClipStart(), t.CurrentTime) << "from its start";
    }
    // The same clip that aTransitionCallback merely restarts is sent to the closed idle by
    // VehicleCallBack.
    t.setClip("car_drive");
    Vehicle::VehicleCallBack(&t, nullptr);
    EXPECT_STREQ("car_closed_idle", t.getClipName(t.getCurrentClipIndex()));
}

TEST_F(VehicleDoorsTest, TheFirstDoorClipsPlayOnTheScenesFirstAnimatorOrSayWhatIsMissing)
{
    Vehicle* v = car();
    duz::scene::ITimelineController* t = Vehicle::getTimeline(v->getMesh());
    ASSERT_NE(nullptr, t) << "the door animators sit on the car's node";
    v->setAnim("car_close_door", false, 2.0f);
    EXPECT_TRUE(v->isCurrentAnim("car_close_door"));
    EXPECT_FALSE(v->isCurrentAnim("car_open_door"));
    EXPECT_FLOAT_EQ(2.0f, t->getScale());
    // setAnim also registers the transition callback, with the car as its user data.
    EXPECT_EQ(&Vehicle::aTransitionCallback, t->EndCallback);
    EXPECT_EQ(v, t->EndCallbackUserData);
    EXPECT_EQ(t->getCurrentClipStart(), t->CurrentTime);

    // The doors' own animators.
    v->setDoorAnim("car_exit_car", false);
    EXPECT_TRUE(v->isDoorAnim("car_exit_car", false));
    EXPECT_FALSE(v->isDoorAnim("car_exit_car", true));
    v->setDoorAnim("no_such_clip", false);
    EXPECT_TRUE(v->isDoorAnim("car_exit_car", false)) << "an unknown clip changes nothing";
    Vehicle::startAnim(v->getDoorAnimator(1), true);
    EXPECT_TRUE(door(v, false)->getLoop());
    EXPECT_EQ(door(v, false)->getCurrentClipStart(), door(v, false)->CurrentTime);

    v->toggleInterior(true);
    EXPECT_TRUE(v->getInteriorNode()->isVisible());
    v->enableSkinning(true);
    EXPECT_TRUE(skinned(v));
    // A door still open keeps the interior; with both closed it goes.
    v->openDoor(true);
    // Called directly, without a clip end, to show that it looks at the doors itself before hiding
    // anything.
    v->onDoorClosed();
    EXPECT_TRUE(v->getInteriorNode()->isVisible());
    v->closeDoor(true);
    finish(v, true);
    // Shown again by hand with both doors shut, so that the hiding checked below is the work of
    // onDoorClosed.
    v->toggleInterior(true);
    v->onDoorClosed();
    EXPECT_FALSE(v->getInteriorNode()->isVisible());
    EXPECT_FALSE(skinned(v));

    // Without animators each piece says what is missing.
    v->getMesh()->removeAnimators();
    // This part comes last because the car stays without animators from here on. The lambdas hold
    // v by reference and run within its scope.
    const struct
    {
        const char* line;
        std::function<void()> call;
    } missing[] = {
        {"this scene node has no animators\n", [&] { v->setAnim("car_open_door", false, 1.0f); }},
        {"This mesh has no timeline\n", [&] { v->playCurAnimFromStart(); }},
        {"no timeline...can't set callback\n", [&] { v->setTransitionCallback(v->getMesh()); }},
    };
    for (const auto& m : missing)
    {
        // Capture has to start before the call; the whole output is compared, line break included.
        testing::internal::CaptureStdout();
        m.call();
        EXPECT_EQ(m.line, testing::internal::GetCapturedStdout());
    }
    EXPECT_FALSE(v->isCurrentAnim("car_open_door"));
}

} // namespace

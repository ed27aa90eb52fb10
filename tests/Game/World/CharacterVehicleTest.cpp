// Characters and vehicles: the seats and doors a character is placed at,
// getting into an empty car clip by clip, waiting for and throwing out a
// driver on either side, being thrown out, getting out and an exit cut
// short, on the builder's car (door dummies at x = +-100, y = -40) and
// clip library (every clip 1000 ms).
#include "CharacterFixture.h"

#include "Core/EventManager.h"
#include "Core/Events.h"
#include "World/Physics/Body.h"
#include "World/Physics/Shape.h"
#include "World/Vehicle.h"

#include "support/CarSceneBuilder.h"

#include "scene/ISceneNode.h"

#include <gtest/gtest.h>

#include <vector>

using namespace charactertest;
using namespace worldobjects;

namespace
{

// Remembers the characters whose despawn events it hears.
class SeatedDespawnListener : public ::IEventReceiver
{
public:
    // Compares the id before the cast, because static_cast does not check the event's type. Heard
    // keeps bare pointers in order of arrival, which the tests compare but do not own.
    bool onEvent(const IEvent* event, const EventManager*) override
    {
        if (event->getEventID() == EVENT_NPC_DESPAWN)
            Heard.push_back(static_cast<const EvNPCDespawn*>(event)->object);
        return true;
    }
    std::vector<LevelObject*> Heard;
};

//! A non-player character in a fight.
class FightingCharacter : public TestCharacter
{
public:
    // This answer is all that sets it apart from TestCharacter, and it turns the ordinary drive
    // after getting in into a chase.
    bool isNPCInCombat() const override { return true; }
};

class CharacterVehicle : public CharacterTest
{
protected:
    // The base comes first, as it prepares the folder the car files go into and resets the
    // statics. The event manager is installed before a test makes its first car or character, and
    // the listener is attached by then, so no despawn is missed.
    void SetUp() override
    {
        CharacterTest::SetUp();
        ASSERT_TRUE(testsupport::writeCarFiles("."));
        Events = new EventManager();
        Application::GetInstance()->setEventManager(Events);
        Events->attach(EVENT_NPC_DESPAWN, &Despawns);
        Events->refresh();
    }
    // The listener goes first, being a member of the test. The base then deletes characters and
    // cars while the application still has its event manager, and only after that is the manager
    // taken away.
    void TearDown() override
    {
        Events->detach(EVENT_NPC_DESPAWN, &Despawns);
        Events->refresh();
        CharacterTest::TearDown();
        Application::GetInstance()->setEventManager(nullptr);
    }

    //! A car at (1000, 1000), its door dummies at (1100, 960) and (900, 960).
    Vehicle* car(bool low = false)
    {
        testsupport::VehicleDesc d = testsupport::carRecord("car_01", "./car.bcol");
        // The name of the enter clip is the only difference between the two records, and
        // isLowVehicle() and the seat offsets follow from it.
        if (low)
            d.enterAnimation = "car_enter_car_low";
        const auto record = readObjectRecord<Structs::Vehicle>(ObjectRecordWriter::vehicle(d));
        auto* v = new Vehicle(3);
        v->setMetatype(VehicleMetatype);
        v->Load(record);
        v->WarmUp();
        v->SetPosition(vector3df(1000, 1000, 0));
        // The dummies follow with the scene's frame.
        animateScene();
        // Newest last: tests that delete a car early rely on this order when they pop Loose.
        Loose.push_back(v);
        return v;
    }

    //! Steps the characters' clips and the physics until c's clip is no
    //! longer clip (at most 200 frames of 16 ms); the physics does not
    //! take the last step.
    static void until(Character* c, int clip, std::vector<Character*> others = {})
    {
        // others is a copy, so the caller's list is untouched. c goes in front, so its clip ends
        // before those of the others in the same frame.
        others.insert(others.begin(), c);
        // 200 frames of 16 ms are 3200 ms, over three clips of 1000 ms at normal speed. The cap
        // keeps a clip that never ends from hanging the test; one test uses it on purpose to let a
        // thief wait at a door.
        for (int i = 0; i < 200 && c->isCurrentAnimation(clip); ++i)
        {
            for (Character* o : others)
                if (o->updateAnimation(16.0f))
                    o->switchAnimation();
            // Leaves before the physics moves anything, so a test sees the body just where the
            // end-of-clip rules put it, within the 0.01 that expectNear allows.
            if (!c->isCurrentAnimation(clip))
                break;
            PhysicAttributes::s_world->Step(0.016f, 10);
            for (Character* o : others)
                o->updatePosition(o->GetRotation());
        }
    }

    static vector3df bodyAt(Character* c)
    {
        // A physics unit is 100 scene units, so a body at (11, 9.6) reads as (1100, 960). The
        // physics is flat, hence z = 0.
        const phys::Vec2 p = c->getBody()->GetPosition();
        return vector3df(p.x * 100.0f, p.y * 100.0f, 0);
    }
    // A mask of 0 shares no bit with any category, which is how a character is taken out of
    // collisions. Only the first shape is read, so the character needs a body with a shape.
    static bool collides(Character* c) { return c->getBody()->GetShapeList()->GetFilterData().maskBits != 0; }
    // Wants all the bits at once. Expecting false for several flags together would pass with just
    // one of them missing, so the negative checks ask for one flag at a time.
    static bool has(Character* c, int bits) { return (c->getCharacterFlags() & bits) == bits; }
    static bool shown(LevelObject* o) { return (o->getFlags() & LevelObject::FLAG_SHOWN) != 0; }

    EventManager* Events = nullptr;
    SeatedDespawnListener Despawns;
};

// Leaves z out, since bodyAt() has no height to give.
void expectNear(const vector3df& expected, const vector3df& actual, const char* what)
{
    EXPECT_NEAR(expected.X, actual.X, 0.01f) << what;
    EXPECT_NEAR(expected.Y, actual.Y, 0.01f) << what;
}

} // namespace

TEST_F(CharacterVehicle, SeatsLieAcrossAndForwardOfTheDoorDummies)
{
    // The car's right is -x and its front -y.
    struct Case
    {
        bool low;
        vector3df driver, passenger;
    };
    // From its door dummy each seat lies 118 across and 21 towards the front, in a low car 111 and
    // 11. The driver's is at (982, 939) and the passenger's at (1018, 939). Both pass the car's
    // middle at x = 1000, so the driver, who uses the door at +x, has the smaller x.
    const Case cases[] = {
        {false, vector3df(1100 - 118, 960 - 21, 0), vector3df(900 + 118, 960 - 21, 0)},
        {true, vector3df(1100 - 111, 960 - 11, 0), vector3df(900 + 111, 960 - 11, 0)},
    };
    for (const Case& k : cases)
    {
        Vehicle* v = car(k.low);
        EXPECT_EQ(k.low, v->isLowVehicle());
        expectNear(k.driver, Character::getSeatPosition(v, true), k.low ? "low driver" : "driver");
        expectNear(k.passenger, Character::getSeatPosition(v, false), k.low ? "low passenger" : "passenger");

        // The door rotation turns a character half round to face the car,
        // the seat rotation a quarter round to face along it.
        const vector3df front = Character::getDoorRotation(v, true) * vector3df(0, -1, 0);
        EXPECT_NEAR(0, front.X, 1e-5f);
        EXPECT_NEAR(1, front.Y, 1e-5f);
        const vector3df seated = Character::getSeatRotation(v) * vector3df(0, -1, 0);
        // Only the axis is checked: fabs accepts either direction along x.
        EXPECT_NEAR(1, std::fabs(seated.X), 1e-5f);
        EXPECT_NEAR(0, seated.Y, 1e-5f);
        Loose.pop_back();
        delete v;
    }
}

TEST_F(CharacterVehicle, AnEmptyCarIsOpenedEnteredClosedAndSatIn)
{
    Vehicle* v = car();
    // Having no name is what makes the car count as spawned once the character sits in it, checked
    // at the end.
    v->SetName(nullptr);
    TestCharacter* c = character(vector3df(1200, 960, 0));
    c->setVehicle(v);
    // The character stands 100 units outside the door and is put at it within this call, with no
    // walk. From here the clips follow one another by the end-of-clip rules: 22 opens the door, 9
    // gets in, 1 closes it and 24 sits.
    c->enterVehicle(true, true, false);
    EXPECT_EQ(22, c->getCurrentAnimation());
    EXPECT_TRUE(v->isDoorOpened(true));
    EXPECT_TRUE(v->isImmobilized());
    EXPECT_TRUE(has(c, Character::PENDING_GET_IN | Character::PENDING_CLOSE_DOOR));
    expectNear(vector3df(1100, 960, 0), bodyAt(c), "at the left door");

    until(c, 22);
    EXPECT_EQ(9, c->getCurrentAnimation());
    EXPECT_FLOAT_EQ(1.25f, c->getAnimationSpeed()) << "the car's enter-clip speed";
    EXPECT_TRUE(c->animationMovesBody());
    // The car has its driver from the start of the enter clip, well before IN_VEHICLE is set. The
    // despawn event comes later still, when the character sits, which is why Heard is checked
    // empty after clip 9 and filled after clip 1.
    EXPECT_EQ(c, v->getDriver());
    EXPECT_TRUE(has(c, Character::IN_DOOR_SEQUENCE));
    EXPECT_FALSE(has(c, Character::PENDING_GET_IN));
    EXPECT_FALSE(collides(c));
    c->getInVehicle(false);
    EXPECT_EQ(9, c->getCurrentAnimation()) << "refused inside the sequence";

    until(c, 9);
    EXPECT_EQ(1, c->getCurrentAnimation()) << "closes the door from inside";
    EXPECT_TRUE(v->isDoorClosing(true));
    EXPECT_FALSE(c->getAnimationInfo().shadowNode->isVisible());
    EXPECT_FALSE(has(c, Character::PENDING_CLOSE_DOOR));
    EXPECT_TRUE(Despawns.Heard.empty());

    until(c, 1);
    EXPECT_EQ(24, c->getCurrentAnimation());
    EXPECT_TRUE(c->isAnimationLooping());
    EXPECT_TRUE(has(c, Character::IN_VEHICLE));
    EXPECT_FALSE(has(c, Character::IN_DOOR_SEQUENCE));
    EXPECT_FALSE(shown(c));
    EXPECT_FALSE(c->getSceneNode()->isVisible());
    EXPECT_FALSE(v->isImmobilized()) << "mobilised";
    EXPECT_TRUE(v->getFlags() & LevelObject::FLAG_SPAWNED) << "an unnamed car counts as spawned";
    // Compares the whole list, so a second event for the same character would fail too.
    EXPECT_EQ(std::vector<LevelObject*>{c}, Despawns.Heard);
    EXPECT_EQ(c, v->getDriver());
    EXPECT_EQ(v, c->getVehicle());
    // A plain TestCharacter is used here; AFighterAtTheWheelChasesThePlayer shows the other
    // outcome.
    EXPECT_EQ(0u, v->getState() & (Vehicle::VF_AI_CHASE | Vehicle::VF_AI_FOLLOW)) << "no fight: no chase";
    EXPECT_NE(0u, v->getState() & Vehicle::VF_AI_DRIVE_TO) << "its traffic controller drives it on";
}

TEST_F(CharacterVehicle, ADriverOnTheLeftIsWaitedForUntilThrownOut)
{
    Vehicle* v = car();
    TestCharacter* driver = character(vector3df(0, 0, 0));
    // Seats the driver directly, with no door and no clips: hidden, without collisions, and with
    // the body at the seat.
    driver->initInVehicle(v);
    EXPECT_FALSE(shown(driver));
    EXPECT_TRUE(has(driver, Character::IN_VEHICLE));
    EXPECT_FALSE(collides(driver));
    EXPECT_EQ(driver, v->getDriver());
    EXPECT_EQ(24, driver->getCurrentAnimation());
    expectNear(Character::getSeatPosition(v, true), bodyAt(driver), "initInVehicle: at the wheel");

    TestCharacter* thief = character(vector3df(1200, 960, 0));
    thief->setVehicle(v);
    thief->enterVehicle(true, true, false);
    EXPECT_EQ(22, thief->getCurrentAnimation());
    EXPECT_TRUE(shown(driver)) << "the driver shows as the door opens";

    // Runs through all 200 frames, because the thief stays in clip 22 while the seat is taken.
    // PENDING_GET_IN remains set and is what lets it go on once the driver is out.
    until(thief, 22, {driver});
    EXPECT_TRUE(has(thief, Character::PENDING_GET_IN | Character::IN_DOOR_SEQUENCE)) << "waiting";
    EXPECT_EQ(22, thief->getCurrentAnimation());
    EXPECT_EQ(driver, v->getDriver());
    expectNear(vector3df(1100, 960, 0), bodyAt(thief), "waits at the door");

    thief->throwOutDriver(true);
    EXPECT_EQ(26, thief->getCurrentAnimation());
    EXPECT_EQ(30, driver->getCurrentAnimation());
    // The seat is free from the start of the throw, but the thief becomes the driver only when its
    // own clip 26 ends.
    EXPECT_EQ(nullptr, v->getDriver());

    // The driver has to be stepped along with the thief: its clip 30 must end too for it to land
    // on its feet with collisions back and no vehicle.
    until(thief, 26, {driver});
    EXPECT_EQ(9, thief->getCurrentAnimation()) << "the driver out, the thief gets in";
    EXPECT_EQ(thief, v->getDriver());
    EXPECT_EQ(Character::ANIM_KNOCKED, driver->getCurrentAnimation()) << "thrown out: getting up";
    EXPECT_FALSE(has(driver, Character::IN_VEHICLE));
    EXPECT_EQ(nullptr, driver->getVehicle());
    // The driver's target is the car, not the thief.
    EXPECT_EQ(v, driver->getTarget());
    EXPECT_TRUE(collides(driver));
    EXPECT_TRUE(has(driver, Character::WANTS_REVENGE));

    until(thief, 9, {driver});
    until(thief, 1, {driver});
    EXPECT_EQ(24, thief->getCurrentAnimation());
    EXPECT_TRUE(has(thief, Character::IN_VEHICLE));
}

TEST_F(CharacterVehicle, ThrowingOutFromTheRightEjectsTheDriverLeftAndDrives)
{
    Vehicle* v = car();
    TestCharacter* driver = character();
    driver->initInVehicle(v);
    TestCharacter* thief = character(vector3df(800, 960, 0));
    thief->setVehicle(v);
    // From the right there is no pulling clip and no waiting: within this one call the thief sits
    // in the passenger seat as the car's driver, and the old driver goes out through the left
    // door.
    thief->throwOutDriver(false);
    EXPECT_EQ(thief, v->getDriver());
    EXPECT_TRUE(shown(thief));
    expectNear(Character::getSeatPosition(v, false), bodyAt(thief), "the thief sits on the right");
    EXPECT_TRUE(v->isDoorOpened(true)) << "the left door opens from inside";
    EXPECT_FALSE(v->isDoorOpened(false));
    EXPECT_EQ(7, driver->getCurrentAnimation()) << "ejected left";
    EXPECT_TRUE(shown(driver));
    expectNear(Character::getSeatPosition(v, true), bodyAt(driver), "out from the driver's seat");

    until(driver, 7);
    EXPECT_EQ(Character::ANIM_KNOCKED, driver->getCurrentAnimation());
    EXPECT_EQ(nullptr, driver->getVehicle());
    // The old driver lets go of the car at the end of its clip, and that must not clear the driver
    // the car has gained since.
    EXPECT_EQ(thief, v->getDriver());
}

TEST_F(CharacterVehicle, GettingOutEndsBesideTheDoorAndACutExitEndsOnFoot)
{
    for (const bool cut : {false, true})
    {
        Vehicle* v = car();
        TestCharacter* c = character();
        c->initInVehicle(v);
        // Set by hand, since initInVehicle() is not relied on for it; otherwise the check that the
        // exit clears it could pass without proving anything.
        v->setState(v->getState() | Vehicle::VF_AI_DRIVEN);
        c->getOutOfVehicle(true, false);
        EXPECT_EQ(13, c->getCurrentAnimation());
        EXPECT_FLOAT_EQ(1.5f, c->getAnimationSpeed()) << "the door's speed";
        EXPECT_TRUE(c->isLeavingVehicle());
        EXPECT_FALSE(has(c, Character::IN_VEHICLE));
        EXPECT_TRUE(shown(c));
        // The car loses its driver as the exit begins, while the character still holds on to the
        // vehicle until the clip ends or is cut.
        EXPECT_EQ(nullptr, v->getDriver());
        EXPECT_TRUE(v->isDoorOpened(true));
        EXPECT_TRUE(v->isImmobilized());
        if (cut)
        {
            // Takes the exit clip away before its end, so the end-of-clip rules never run. The
            // next Update() has to notice this and finish the exit: no vehicle, and collisions on
            // again.
            c->setAnimation(-1, 1.0f, false, false, false);
            c->Update(16);
            EXPECT_FALSE(c->isLeavingVehicle());
            EXPECT_EQ(nullptr, c->getVehicle());
            EXPECT_TRUE(collides(c));
        }
        else
        {
            until(c, 13);
            EXPECT_EQ(Character::ANIM_IDLE, c->getCurrentAnimation());
            EXPECT_FALSE(c->isLeavingVehicle());
            EXPECT_EQ(nullptr, c->getVehicle());
            EXPECT_TRUE(collides(c));
            EXPECT_FALSE(has(c, Character::IN_DOOR_SEQUENCE));
            expectNear(vector3df(1100, 960, 0), bodyAt(c), "beside the left door");
            EXPECT_FALSE(v->isImmobilized());
            EXPECT_EQ(0u, v->getState() & Vehicle::VF_AI_DRIVEN);
        }
        // Loose holds the car and then the character, so the pops go in reverse: the first removes
        // c, the second v. Swapping the deletes would leave a deleted pointer in the list.
        Loose.pop_back();
        delete c;
        Loose.pop_back();
        delete v;
    }
}

TEST_F(CharacterVehicle, AFighterAtTheWheelChasesThePlayer)
{
    // Never handed to the car or the fighter; the car finds it as the target by itself once the
    // fighter sits.
    TestPlayer* player = character<TestPlayer>(vector3df(3000, 0, 0));
    Vehicle* v = car();
    auto* c = character<FightingCharacter>(vector3df(1200, 960, 0));
    c->setVehicle(v);
    c->enterVehicle(true, true, false);
    until(c, 22);
    until(c, 9);
    until(c, 1);
    ASSERT_EQ(24, c->getCurrentAnimation());
    EXPECT_EQ(player, v->getTarget());
    const std::uint32_t state = v->getState();
    EXPECT_EQ(static_cast<std::uint32_t>(Vehicle::VF_AI_DRIVE_TO | Vehicle::VF_AI_DRIVEN | Vehicle::VF_AI_CHASE),
              state & (Vehicle::VF_AI_DRIVE_TO | Vehicle::VF_AI_DRIVEN | Vehicle::VF_AI_CHASE));
    // Either way of aiming is accepted, beside the player or ahead of it.
    EXPECT_NE(0u, state & (Vehicle::VF_AI_AIM_BESIDE | Vehicle::VF_AI_AIM_AHEAD));
    EXPECT_FLOAT_EQ(v->getTopSpeed(), v->getCruiseSpeed());
}

TEST_F(CharacterVehicle, EjectedRightFromTheDriversSeatThenStandsUpright)
{
    Vehicle* v = car();
    TestCharacter* c = character();
    c->initInVehicle(v);
    // False picks the right door, with clip 8 where the left one has 7. The throw still starts
    // from the driver's seat, so the body crosses the car.
    c->ejectFromVehicle(false);
    EXPECT_EQ(8, c->getCurrentAnimation());
    EXPECT_TRUE(c->animationMovesBody());
    EXPECT_TRUE(v->isDoorOpened(false));
    EXPECT_FALSE(v->isDoorOpened(true));
    EXPECT_EQ(nullptr, v->getDriver());
    EXPECT_TRUE(shown(c));
    expectNear(Character::getSeatPosition(v, true), bodyAt(c), "out from the driver's seat");

    // Thrown on its side: getting up turns its up axis back onto +z.
    c->SetRotation(duz::core::quaternion(duz::core::PI / 2, 0, 0) * c->GetRotation());
    c->getSceneNode()->updateAbsolutePosition();
    until(c, 8);
    EXPECT_EQ(Character::ANIM_KNOCKED, c->getCurrentAnimation());
    // The absolute matrix is kept by the node and has to be refreshed after the rotation changed,
    // or the old one would be read.
    c->getSceneNode()->updateAbsolutePosition();
    const duz::core::matrix4& m = c->getSceneNode()->getAbsoluteTransformation();
    EXPECT_NEAR(1, m[10], 1e-4f);
    EXPECT_EQ(nullptr, c->getVehicle());
    EXPECT_EQ(v, c->getTarget());
}

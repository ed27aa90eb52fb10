// The contact rules over real bodies: a rocket hitting a live car, the
// cars' sensors counting what lies ahead and honking once at the player
// (stepped through the physics world), cars knocking characters down by
// the speeds of car and contact, the vehicles' collision responses with
// their signs, the police car touching the player's car, and pedestrians
// turned along the walls they walk into.
#include "PlayerVehicleFixture.h"

#include "Gameplay/Rocket.h"
#include "World/Box2DUserInfo.h"
#include "World/ContactListener.h"
#include "World/Physics/Shape.h"
#include "World/Physics/World.h"

using namespace playervehicletest;

namespace
{

// Builds contact points by hand from the shapes of live cars, characters and bare bodies, passes
// them to the world's contact listener through Add, Persist and Remove, and reads the outcome from
// the objects touched. One test steps the physics world instead, so that the contacts there arise
// from real positions. SetUp borrows the listener once the base fixture is ready. The body helper
// records what it allocates, and TearDown releases it while the world still exists, before the
// base fixture is torn down.
class ContactRulesTest : public PlayerVehicleTest
{
protected:
    enum
    {
        PoliceCarMetatype = 38,
        RocketMetatype = 12
    };
    void SetUp() override
    {
        PlayerVehicleTest::SetUp();
        // Written after the base SetUp, so nothing it puts in this shared table can replace these
        // two entries. The tests that give an object one of these metatypes rely on them.
        LevelObject::s_type[PoliceCarMetatype] = 3;
        LevelObject::s_type[RocketMetatype] = 12;
        Rules = PhysicAttributes::s_contactListener;
    }
    void TearDown() override
    {
        // The order matters: the user data is cleared first, so whatever runs inside DestroyBody
        // finds null instead of an info. The infos are deleted only when no body can point at
        // them, and the base TearDown comes last because the world is still needed here.
        for (phys::Body* b : Bare)
        {
            b->SetUserData(nullptr);
            PhysicAttributes::s_world->DestroyBody(b);
        }
        Bare.clear();
        for (Box2DUserInfo* info : Infos)
            delete info;
        Infos.clear();
        PlayerVehicleTest::TearDown();
    }
    //! The sensor shape of a car's chassis.
    static phys::Shape* sensorOf(Vehicle* v)
    {
        // Walks the chassis' linked list and takes the first sensor. A chassis without one gives
        // null, which callers must not pass on as a shape.
        for (phys::Shape* s = v->getChassis()->GetShapeList(); s; s = s->GetNext())
            if (s->IsSensor())
                return s;
        return nullptr;
    }
    static phys::Shape* solidOf(phys::Body* b)
    {
        for (phys::Shape* s = b->GetShapeList(); s; s = s->GetNext())
            if (!s->IsSensor())
                return s;
        return nullptr;
    }
    //! A body with one circle, owned by object (null: a bare shape such as
    //! a wall).
    phys::Body* body(LevelObject* object)
    {
        // Default definitions are enough: these bodies only lend their shapes to hand-made contact
        // points, so where they stand and how large they are does not matter.
        phys::BodyDef def;
        phys::Body* b = PhysicAttributes::s_world->CreateBody(&def);
        phys::CircleDef circle;
        b->CreateShape(&circle);
        if (object)
        {
            // The info belongs to the fixture, the object it points at does not. For a null object
            // this block is skipped and the body has no info at all, which is how the tests
            // represent a wall.
            auto* info = new Box2DUserInfo();
            info->m_object = object;
            b->SetUserData(info);
            Infos.push_back(info);
        }
        Bare.push_back(b);
        return b;
    }
    // Fills in only the shapes, velocity and normal. The default velocity is zero, so a test that
    // needs an impact speed must pass one. The normal points from a to b, and swapping the shapes
    // does not turn it round.
    static phys::ContactPoint contact(phys::Shape* a, phys::Shape* b, phys::Vec2 v = phys::Vec2(0, 0),
                                      phys::Vec2 n = phys::Vec2(1, 0))
    {
        phys::ContactPoint p;
        p.shape1 = a;
        p.shape2 = b;
        p.velocity = v;
        p.normal = n;
        return p;
    }
    //! An AI-driven car at p.
    Vehicle* aiCar(const vector3df& p)
    {
        Vehicle* v = car();
        v->SetPosition(p);
        // Adds the flag to the state already there, so the bits set by car() survive.
        v->setState(v->getState() | Vehicle::VF_AI_DRIVEN);
        return v;
    }

    // Borrowed from PhysicAttributes for the length of one test; not deleted here.
    ContactListener* Rules = nullptr;
    std::vector<phys::Body*> Bare;
    // Kept apart from Bare because walls have a body but no info, and because deletion has to wait
    // until the bodies are gone.
    std::vector<Box2DUserInfo*> Infos;
};

} // namespace

TEST_F(ContactRulesTest, ARocketSetsALiveCarBurningWithoutItsEffect)
{
    Vehicle* v = car();
    auto* rocket = keep(new Rocket(12));
    rocket->setMetatype(RocketMetatype);
    phys::Body* carrier = body(rocket);
    // The timer is static, so a value left from earlier could pass for an effect of this hit.
    Explosion::s_cameraShakeTimer = 0;
    phys::ContactPoint p = contact(solidOf(carrier), solidOf(v->getChassis()));
    Rules->Add(&p);
    EXPECT_TRUE(rocket->hasExploded());
    EXPECT_EQ(5000, v->getBurnTimer());
    EXPECT_FLOAT_EQ(0.0f, Explosion::s_cameraShakeTimer) << "no explosion effect";
    // Exploded, it reacts no more; the car's own responses go on.
    v->setBurnTimer(0);
    // The same point is sent again with the burn timer back at 0; a second ignition would show as
    // 5000.
    Rules->Add(&p);
    EXPECT_EQ(0, v->getBurnTimer());
}

TEST_F(ContactRulesTest, AnAICarsSensorHonksOnceAtThePlayerThroughTheWorldsSteps)
{
    Vehicle* v = aiCar(vector3df(1000, 1000, 0));
    phys::Shape* sensor = sensorOf(v);
    ASSERT_NE(nullptr, sensor);
    const phys::AABB box = sensor->ComputeAABB(v->getChassis()->GetXForm());
    // The sum of the two bounds times 50 is their middle times 100, the step from physics units to
    // object units. Bounds of 9 and 13 give 22 * 50 = 1100, which is the middle 11 scaled by 100.
    const vector3df ahead((box.lowerBound.x + box.upperBound.x) * 50, (box.lowerBound.y + box.upperBound.y) * 50, 0);
    PlayerTest* p = player(vector3df(5000, 5000, 0));
    for (int i = 0; i < 3; ++i)
        PhysicAttributes::s_world->Step(1.0f / 60, 10);
    EXPECT_EQ(0, v->getSensorContacts());
    p->SetPosition(ahead);
    // Counted after the player has been moved, so the comparison below covers the five steps
    // alone.
    const int bodies = PhysicAttributes::s_world->GetBodyCount();
    for (int i = 0; i < 5; ++i)
        PhysicAttributes::s_world->Step(1.0f / 60, 10);
    EXPECT_EQ(bodies, PhysicAttributes::s_world->GetBodyCount()) << "no body made or destroyed in a step";
    // Still 1 after five steps: a contact that lasts is counted when it begins, not once per step.
    EXPECT_EQ(1, v->getSensorContacts());
    EXPECT_TRUE(v->hasPlayedHorn());
    const int horn = v->getLastHornSound();
    EXPECT_NE(-1, horn);
    // Away and back: counted again, no second horn.
    p->SetPosition(vector3df(5000, 5000, 0));
    for (int i = 0; i < 3; ++i)
        PhysicAttributes::s_world->Step(1.0f / 60, 10);
    // Here the world itself reports the end of the contact, which takes the count back down.
    EXPECT_EQ(0, v->getSensorContacts());
    p->SetPosition(ahead);
    for (int i = 0; i < 3; ++i)
        PhysicAttributes::s_world->Step(1.0f / 60, 10);
    EXPECT_EQ(1, v->getSensorContacts());
}

TEST_F(ContactRulesTest, ASensorOnlyCountsOthersAndNeverAnotherSensor)
{
    Vehicle* v = aiCar(vector3df(1000, 1000, 0));
    NPC* n = spawn(PedMetatype, vector3df(3000, 0, 0));
    // The pedestrian stands far outside the sensor. That is no obstacle, since the listener is
    // called directly and the world is not stepped.
    phys::ContactPoint touch = contact(sensorOf(v), solidOf(n->getBody()));
    Rules->Add(&touch);
    EXPECT_EQ(1, v->getSensorContacts());
    EXPECT_FALSE(v->hasPlayedHorn()) << "only the player is honked at";
    // The sensor as the second shape, against a wall: counted.
    phys::Body* wall = body(nullptr);
    phys::ContactPoint reversed = contact(solidOf(wall), sensorOf(v));
    Rules->Add(&reversed);
    EXPECT_EQ(2, v->getSensorContacts());
    // Two sensors: neither counts.
    Vehicle* other = aiCar(vector3df(-3000, 0, 0));
    phys::ContactPoint sensors = contact(sensorOf(v), sensorOf(other));
    Rules->Add(&sensors);
    Rules->Remove(&sensors);
    EXPECT_EQ(2, v->getSensorContacts());
    EXPECT_EQ(0, other->getSensorContacts());
    // The two counted contacts end, 2 to 0. Removing the first one again then tests the lower
    // limit.
    Rules->Remove(&touch);
    Rules->Remove(&reversed);
    EXPECT_EQ(0, v->getSensorContacts());
    Rules->Remove(&touch);
    EXPECT_EQ(0, v->getSensorContacts()) << "never below 0";
    // A car driven by the player, or dead, does not honk.
    PlayerTest* p = player(vector3df(0, 0, 0));
    Vehicle* mine = car();
    seat(p, mine);
    // Clears only the AI bit. The cast makes the complement an unsigned 32-bit mask.
    mine->setState(mine->getState() & ~static_cast<std::uint32_t>(Vehicle::VF_AI_DRIVEN));
    phys::ContactPoint atMe = contact(sensorOf(mine), solidOf(p->getBody()));
    Rules->Add(&atMe);
    EXPECT_FALSE(mine->hasPlayedHorn());
    Vehicle* wreck = aiCar(vector3df(0, 3000, 0));
    // The car is still AI-driven, so its zero health is the only thing here that keeps it silent.
    wreck->setHealth(0);
    phys::ContactPoint atMyCar = contact(sensorOf(wreck), solidOf(mine->getChassis()));
    Rules->Add(&atMyCar);
    EXPECT_FALSE(wreck->hasPlayedHorn());
    // The counterpart to the wreck: a live AI car meeting the same chassis does honk, so the
    // silence above did not come from the target.
    Vehicle* honker = aiCar(vector3df(3000, 3000, 0));
    phys::ContactPoint atTheCar = contact(sensorOf(honker), solidOf(mine->getChassis()));
    Rules->Add(&atTheCar);
    EXPECT_TRUE(honker->hasPlayedHorn()) << "the player's car is the player";
}

// Both speeds must be strictly above 18 km/h. The first case fails on the car's speed, the second
// on the contact's, and 19 with 19 is just enough.
TEST_F(ContactRulesTest, ACarKnocksACharacterDownAboveEighteenOnBothCounts)
{
    struct Case
    {
        float carKmh, contactKmh;
        bool hit;
    };
    const Case cases[] = {{18, 40, false}, {19, 18, false}, {19, 19, true}, {60, 60, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.carKmh << " " << c.contactKmh);
        // Each case gets a new car and pedestrian, so a hit recorded in one cannot show up in the
        // next.
        Vehicle* v = car();
        drive(v, c.carKmh);
        NPC* n = spawn(PedMetatype, vector3df(5000, 0, 0));
        n->goToIdle();
        // Contact speed |v| / 1000 * 3600 in km/h.
        phys::ContactPoint p = contact(solidOf(v->getChassis()), solidOf(n->getBody()),
                                       phys::Vec2(c.contactKmh / 3.6f, 0));
        // A contact of 18 km/h is passed as 18 / 3.6 = 5 units a second, which the rule turns back
        // into 18: not above the limit, so no hit.
        Rules->Add(&p);
        EXPECT_EQ(c.hit ? static_cast<LevelObject*>(v) : nullptr, n->getHitByVehicle());
        EXPECT_EQ(c.hit, n->isInHitByCarAnimation());
        if (c.hit)
        {
            EXPECT_EQ(v, n->getTarget()) << "it turns on the car";
            // Never twice.
            n->setAnimation(-1, 1.0f, false, false, false);
            // The animation was just cleared, so a repeated knock-down would be visible as a new
            // one.
            Rules->Add(&p);
            EXPECT_FALSE(n->isInHitByCarAnimation());
        }
    }
    // Seated in a car: never.
    Vehicle* v = car();
    drive(v, 60);
    Vehicle* other = car();
    NPC* seated = spawn(PedMetatype, vector3df(0, 0, 0));
    seated->initInVehicle(other);
    // 20 units a second is 72 km/h and the car drives at 60, so both speeds pass and only being
    // seated prevents the hit.
    phys::ContactPoint p = contact(solidOf(v->getChassis()), solidOf(seated->getBody()), phys::Vec2(20, 0));
    Rules->Add(&p);
    EXPECT_EQ(nullptr, seated->getHitByVehicle());
}

TEST_F(ContactRulesTest, VehiclesTakeTheirResponsesWithOppositeSigns)
{
    Vehicle* a = car();
    Vehicle* b = car();
    b->SetPosition(vector3df(1000, 500, 0));
    const vector3df f = a->GetFront();
    // b ahead of a, closing at 40 units a second: a takes the push along
    // its front, b against it.
    phys::ContactPoint p =
        contact(solidOf(a->getChassis()), solidOf(b->getChassis()), phys::Vec2(-40 * f.X, -40 * f.Y), phys::Vec2(f.X, f.Y));
    Rules->Add(&p);
    // 40 / 1000 * 3600 = 144 km/h, the same for both cars because speed has no sign.
    EXPECT_NEAR(144.0f, a->getImpactSpeed(), 0.01f);
    EXPECT_NEAR(144.0f, b->getImpactSpeed(), 0.01f);
    // Each car is checked at both indices: 3 grows for a push along the front, 5 for one against
    // it. A response with the wrong sign would fill the other one.
    EXPECT_GT(a->getCrush(3), 0.0f) << "pushed along its front";
    EXPECT_FLOAT_EQ(0.0f, a->getCrush(5));
    EXPECT_GT(b->getCrush(5), 0.0f) << "pushed against its front";
    EXPECT_FLOAT_EQ(0.0f, b->getCrush(3));
    // Against a bare shape the other kind is -1: the car backs off it.
    Vehicle* c = car();
    phys::ContactPoint wall = contact(solidOf(c->getChassis()), solidOf(body(nullptr)));
    Rules->Add(&wall);
    EXPECT_NE(0u, c->getState() & Vehicle::VF_AI_REVERSING);
}

TEST_F(ContactRulesTest, APoliceCarTouchingThePlayersCarRaisesTheOffencePerNewPoint)
{
    PlayerTest* p = player(vector3df(0, 0, 0));
    Vehicle* mine = car();
    seat(p, mine);
    Vehicle* police = car();
    police->setMetatype(PoliceCarMetatype);
    Vehicle* plain = car();
    // Recounts the entries equal to 4 at each call, so the expected numbers are running totals
    // since the clear.
    const auto offences = [this] { return std::count(Player.Codes.begin(), Player.Codes.end(), 4); };
    Player.Codes.clear();
    phys::ContactPoint first = contact(solidOf(police->getChassis()), solidOf(mine->getChassis()));
    Rules->Add(&first);
    EXPECT_EQ(1, offences());
    phys::ContactPoint second = contact(solidOf(mine->getChassis()), solidOf(police->getChassis()));
    Rules->Add(&second);
    EXPECT_EQ(2, offences()) << "either order";
    Rules->Persist(&second);
    EXPECT_EQ(2, offences()) << "only new points";
    // The police car again, but touching a car the player is not in: the total stays at 2.
    phys::ContactPoint others = contact(solidOf(police->getChassis()), solidOf(plain->getChassis()));
    Rules->Add(&others);
    EXPECT_EQ(2, offences());
}

TEST_F(ContactRulesTest, APedestrianTurnsAlongTheWallOnItsFacingSide)
{
    struct Case
    {
        float frontY;
        float expectY;
    };
    // Walking into a wall on its +x side (normal from it to the wall); it
    // turns to whichever side along the wall it faced more.
    const Case cases[] = {{0.2f, 500}, {-0.2f, -500}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frontY);
        NPC* n = spawn(PedMetatype, vector3df(200, 300, 0));
        // With frontY 0.2 the pedestrian at (200, 300) faces (1200, 500), mostly into the wall and
        // slightly toward +y. The expected destination is (200, 800): its own x, and 500 units
        // along the wall. With -0.2 it is (200, -200).
        n->turnToward(vector3df(1200, 300 + c.frontY * 1000, 0));
        phys::ContactPoint p = contact(solidOf(n->getBody()), solidOf(body(nullptr)), phys::Vec2(0, 0), phys::Vec2(1, 0));
        Rules->Add(&p);
        EXPECT_NEAR(200.0f, n->getDestination().X, 0.01f);
        EXPECT_NEAR(300.0f + c.expectY, n->getDestination().Y, 0.01f);
        // The radius is stored squared: 10000 stands for 100 units.
        EXPECT_EQ(10000, n->getArrivalRadiusSq());
    }
    // A police officer keeps its way.
    NPC* cop = spawn(PoliceMetatype, vector3df(0, 0, 0));
    // A destination set beforehand, so that any turn along the wall would be seen as a change.
    cop->setDestination(vector3df(-700, 0, 0), 50);
    phys::ContactPoint p = contact(solidOf(cop->getBody()), solidOf(body(nullptr)));
    Rules->Add(&p);
    EXPECT_EQ(vector3df(-700, 0, 0), cop->getDestination());
    // Running, it runs there.
    NPC* runner = spawn(PedMetatype, vector3df(0, 2000, 0));
    runner->setNPCFlags(runner->getNPCFlags() | NPC::RUNNING);
    runner->turnToward(vector3df(1000, 2100, 0));
    phys::ContactPoint q = contact(solidOf(runner->getBody()), solidOf(body(nullptr)));
    Rules->Add(&q);
    EXPECT_EQ(Character::ANIM_RUN, runner->getCurrentAnimation());
}

// Persist adds the normal of each wall contact to the character's push vector. From the second
// push on, the sum also sets a new destination.
TEST_F(ContactRulesTest, LastingWallContactsAddUpTheirPushes)
{
    NPC* n = spawn(PedMetatype, vector3df(0, 0, 0));
    n->setDestination(vector3df(900, 900, 0), 50);
    phys::Body* wall = body(nullptr);
    phys::ContactPoint east = contact(solidOf(n->getBody()), solidOf(wall), phys::Vec2(0, 0), phys::Vec2(-1, 0));
    Rules->Persist(&east);
    EXPECT_EQ(vector3df(-1, 0, 0), n->getPushVector());
    EXPECT_EQ(vector3df(900, 900, 0), n->getDestination()) << "the first push only records itself";
    phys::ContactPoint south = contact(solidOf(wall), solidOf(n->getBody()), phys::Vec2(0, 0), phys::Vec2(0, 1));
    Rules->Persist(&south);
    // The character is the second shape this time and the normal is still added as given: (-1, 0)
    // + (0, 1) = (-1, 1).
    EXPECT_EQ(vector3df(-1, 1, 0), n->getPushVector());
    // The position (0, 0) plus 500 times the push. The sum is not normalised, so a diagonal push
    // leads further than a straight one.
    EXPECT_EQ(vector3df(-500, 500, 0), n->getDestination());
    EXPECT_EQ(10000, n->getArrivalRadiusSq());
    // Against another object, nothing.
    NPC* m = spawn(PedMetatype, vector3df(2000, 0, 0));
    phys::ContactPoint pair = contact(solidOf(n->getBody()), solidOf(m->getBody()));
    // The other shape belongs to a character, so this contact adds no push and the earlier sum
    // stays.
    Rules->Persist(&pair);
    EXPECT_EQ(vector3df(-1, 1, 0), n->getPushVector());
}

TEST_F(ContactRulesTest, APedestrianRunOverByThePlayersCarCountsAsThePlayersKill)
{
    PlayerTest* p = player(vector3df(0, 0, 0));
    Vehicle* mine = car();
    seat(p, mine);
    drive(mine, 90);
    NPC* victim = spawn(PedMetatype, vector3df(5000, 0, 0));
    victim->goToIdle();
    // With 1 health left, the hit's damage is enough to kill, whatever its exact amount.
    victim->setHealth(1);
    Player.Codes.clear();
    // 25 units a second is 90 km/h, matching the car's speed and well above the knock-down limit.
    phys::ContactPoint hit = contact(solidOf(mine->getChassis()), solidOf(victim->getBody()), phys::Vec2(25, 0));
    Rules->Add(&hit);
    EXPECT_LT(victim->getHealth(), 1);
    EXPECT_TRUE(Player.heard(0)) << "a spawned pedestrian killed by the player";
    // Another car's victim is not the player's.
    Vehicle* other = car();
    drive(other, 90);
    NPC* second = spawn(PedMetatype, vector3df(-5000, 0, 0));
    second->goToIdle();
    second->setHealth(1);
    // Code 0 from the first victim is still recorded and would make the last check fail.
    Player.Codes.clear();
    phys::ContactPoint elsewhere = contact(solidOf(other->getChassis()), solidOf(second->getBody()), phys::Vec2(25, 0));
    Rules->Add(&elsewhere);
    EXPECT_LT(second->getHealth(), 1);
    EXPECT_FALSE(Player.heard(0));
}

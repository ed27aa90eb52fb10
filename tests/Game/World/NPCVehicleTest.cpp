// The non-player character and vehicles: what it drops when it dies, a
// pedestrian sent to a parked car, pulling a driver out, spawning at the
// wheel, the end of getting out, and a follower of the driving player.
#include "NPCFixture.h"

#include "World/Vehicle.h"

#include "support/CarSceneBuilder.h"

#include "scene/ISceneNode.h"

using namespace npctest;

namespace
{

class NPCVehicleTest : public NPCTest
{
protected:
    void SetUp() override
    {
        NPCTest::SetUp();
        ASSERT_TRUE(testsupport::writeCarFiles("."));
    }
    //! A car at (1000, 1000): its left (driver's) door dummy at (1100, 960),
    //! its right one at (900, 960).
    Vehicle* car(const char* name = "car_01")
    {
        const auto record = worldobjects::readObjectRecord<Structs::Vehicle>(
            testsupport::ObjectRecordWriter::vehicle(testsupport::carRecord(name, "./car.bcol")));
        auto* v = new Vehicle(3);
        v->setMetatype(VehicleMetatype);
        v->Load(record);
        v->WarmUp();
        v->SetPosition(vector3df(1000, 1000, 0));
        animateScene();
        Loose.push_back(v);
        return v;
    }
    //! Frames of the NPC's update and the physics, at most count, until
    //! done says so.
    template <class Done> void runUntil(NPC* n, int count, Done done)
    {
        for (int i = 0; i < count && !done(); ++i)
        {
            s_now += 16;
            n->Update(16);
            PhysicAttributes::s_world->Step(0.016f, 10);
            animateScene();
        }
    }
    //! The pickups lying in list 1.
    static std::vector<Item*> pickups()
    {
        std::vector<Item*> out;
        for (LevelObject* o = GameObjectManager::s_gom->GetFirst(1); o; o = o->getNext())
            if (auto* item = dynamic_cast<Item*>(o))
                out.push_back(item);
        return out;
    }
};

} // namespace

TEST_F(NPCVehicleTest, TheDeadDropTheirPickableWeaponInPlaceAndTheirMoneyBesideIt)
{
    testsupport::NpcDesc d = testsupport::characterNpcDesc("robber", testsupport::kPedestrianScene);
    d.values[2] = 40000; // beyond 16 bits
    d.values[10] = Weapon::PISTOL;
    const auto record = worldobjects::readObjectRecord<Structs::NPC>(npcRecord(d));
    auto* n = new NPC(5);
    n->setMetatype(PedMetatype);
    n->Load(record);
    GameObjectManager::s_gom->Add(n, 0);
    n->OnSpawn();
    n->SetPosition(vector3df(300, 200, 0));
    n->die(false);
    const std::vector<Item*> dropped = pickups();
    ASSERT_EQ(2u, dropped.size());
    EXPECT_EQ(PistolPickupMetatype, dropped[0]->GetMetatype());
    EXPECT_EQ(vector3df(300, 200, 0), dropped[0]->GetPosition());
    EXPECT_EQ(Item::CASH_METATYPE, dropped[1]->GetMetatype());
    EXPECT_EQ(vector3df(300, 250, 0), dropped[1]->GetPosition()) << "50 along +y";
    EXPECT_EQ(40000, dropped[1]->getValue());
    EXPECT_EQ(nullptr, n->getWeapon()) << "the weapon went with its pickup";

    // No money, a weapon that cannot be picked up: nothing but the weapon
    // kept in hand.
    NPC* sniper = spawn(PedMetatype, vector3df(-300, 0, 0));
    sniper->SetWeapon(Weapon::SNIPER);
    sniper->die(false);
    EXPECT_EQ(2u, pickups().size());
    ASSERT_NE(nullptr, sniper->getWeapon());
    EXPECT_EQ(Weapon::SNIPER, sniper->getWeapon()->getWeaponType());
}

TEST_F(NPCVehicleTest, APedestrianSentToAParkedCarOpensTheDoorGetsInAndSits)
{
    Vehicle* v = car();
    v->SetName(nullptr);
    NPC* n = spawn(PedMetatype, vector3df(1600, 960, 0));
    n->goToVehicle(v, true, false, true, false);
    EXPECT_EQ(static_cast<std::uint32_t>(NPC::WALKING | NPC::TO_VEHICLE), n->getNPCFlags());
    EXPECT_EQ(v, n->getVehicle());
    EXPECT_EQ(v->getDoorDummy(0)->getAbsolutePosition(), n->getDestination());
    EXPECT_EQ(Character::ANIM_WALK, n->getCurrentAnimation());

    runUntil(n, 400, [&] { return n->isCurrentAnimation(22); });
    ASSERT_EQ(22, n->getCurrentAnimation()) << "opens the driver's door";
    EXPECT_EQ(0u, n->getNPCFlags() & NPC::TO_VEHICLE);
    EXPECT_TRUE(v->isDoorOpened(true));
    runUntil(n, 400, [&] { return n->isCurrentAnimation(v->getSeatedAnimation()); });
    EXPECT_EQ(v->getSeatedAnimation(), n->getCurrentAnimation()) << "seated";
    EXPECT_EQ(n, v->getDriver());
    EXPECT_NE(0, n->getCharacterFlags() & Character::IN_VEHICLE);
    EXPECT_EQ(v->GetPosition(), n->GetPosition()) << "hidden in the car";
    EXPECT_FALSE(v->isImmobilized());
}

TEST_F(NPCVehicleTest, AFistFighterPullsTheDriverOutOfTheTargetCar)
{
    Vehicle* v = car();
    NPC* driver = spawn(PedMetatype, vector3df(0, 0, 0));
    driver->initInVehicle(v);
    NPC* thug = spawn(PedMetatype, vector3df(1600, 960, 0));
    thug->attackTarget(driver);
    EXPECT_FALSE(thug->attackTarget());
    EXPECT_EQ(static_cast<std::uint32_t>(NPC::IN_COMBAT | NPC::RUNNING | NPC::PULL_OUT_DRIVER), thug->getNPCFlags());
    EXPECT_EQ(v, thug->getVehicle());
    runUntil(thug, 400, [&] { return thug->isCurrentAnimation(22); });
    EXPECT_EQ(22, thug->getCurrentAnimation()) << "opens the door";
    EXPECT_NE(0, thug->getCharacterFlags() & Character::PENDING_THROW_OUT);
    EXPECT_EQ(0u, thug->getNPCFlags() & NPC::PULL_OUT_DRIVER);

    // Once the driver is out of its seat the pull is over.
    NPC* other = spawn(PedMetatype, vector3df(2000, 0, 0));
    other->goToVehicle(v, true, true, false, true);
    other->SetTarget(nullptr);
    EXPECT_EQ(0u, other->getNPCFlags() & NPC::PULL_OUT_DRIVER) << "no target, no pull";
}

// The car the player goes for gets its driver: traffic (an unnamed AI car)
// carries none until then; a named or parked car gets none, and a car with
// a driver keeps it. The driver is seated and shown.
TEST_F(NPCVehicleTest, TheCarThePlayerGoesForGetsItsDriver)
{
    struct Row
    {
        const char* what;
        const char* name;
        bool aiDriven;
        bool seated;
        bool spawns;
    };
    const Row rows[] = {
        {"traffic", "", true, false, true},
        {"a named AI car", "car_named", true, false, false},
        {"a parked car", "", false, false, false},
        {"traffic with a driver", "", true, true, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Vehicle* v = car(row.name);
        // The driver's metatype, as a spawned car's record gives it.
        NPC* first = spawn(PedMetatype, vector3df(0, 0, 0));
        v->setDriver(first);
        v->setDriver(nullptr);
        ASSERT_EQ(PedMetatype, v->getDriverMetatype());
        if (row.seated)
        {
            first->initInVehicle(v);
        }
        if (row.aiDriven)
        {
            v->setState(v->getState() | Vehicle::VF_AI_DRIVEN);
        }
        const int before = GameObjectManager::s_gom->GetGameObjectCountOfType(5);
        v->initializeDriver();
        EXPECT_EQ(before + (row.spawns ? 1 : 0), GameObjectManager::s_gom->GetGameObjectCountOfType(5));
        Character* driver = v->getDriver();
        if (!row.spawns && !row.seated)
        {
            EXPECT_EQ(nullptr, driver);
            continue;
        }
        ASSERT_NE(nullptr, driver);
        EXPECT_EQ(row.seated, driver == first);
        EXPECT_EQ(v, driver->getVehicle());
        EXPECT_NE(0, driver->getFlags() & LevelObject::FLAG_SHOWN);
        ASSERT_NE(nullptr, driver->getSceneNode());
        EXPECT_TRUE(driver->getSceneNode()->isVisible());
    }
}

TEST_F(NPCVehicleTest, SpawnedAtTheWheelAndOutOfItAgain)
{
    Vehicle* v = car();
    LevelObject* o = GameObjectManager::s_gom->spawnNPCInVehicle(v, PedMetatype, 0);
    auto* n = dynamic_cast<NPC*>(o);
    ASSERT_NE(nullptr, n);
    EXPECT_EQ(n, v->getDriver());
    EXPECT_EQ(v, n->getVehicle());
    EXPECT_EQ(v->GetPosition(), n->GetPosition()) << "seated hidden";
    EXPECT_EQ(1, GameObjectManager::s_gom->GetGameObjectCountOfType(5));

    // A civilian out of its car says it has arrived.
    codes();
    n->getOutOfVehicle(true, false);
    for (int i = 0; i < 200 && n->getVehicle(); ++i)
    {
        if (n->updateAnimation(16.0f))
            n->switchAnimation();
    }
    EXPECT_EQ(nullptr, n->getVehicle());
    EXPECT_EQ(std::vector<int>{NPC_EVENT_ARRIVED}, codes());

    // Asked to attack on the way out, it attacks the car's new driver.
    NPC* attacker = spawn(PedMetatype, vector3df(3000, 0, 0));
    attacker->initInVehicle(v);
    NPC* victim = spawn(PedMetatype, vector3df(-3000, 0, 0));
    Vehicle* w = car();
    w->SetPosition(vector3df(-3000, 3000, 0));
    victim->initInVehicle(w);
    attacker->SetTarget(w);
    attacker->getOutOfVehicle(true, true);
    for (int i = 0; i < 200 && attacker->getVehicle(); ++i)
    {
        if (attacker->updateAnimation(16.0f))
            attacker->switchAnimation();
    }
    EXPECT_EQ(victim, attacker->getTarget());
    EXPECT_NE(0u, attacker->getNPCFlags() & NPC::IN_COMBAT);
}

TEST_F(NPCVehicleTest, AFollowerOfTheDrivingPlayerMakesForThePassengersDoor)
{
    Vehicle* v = car();
    TestPlayer* player = character<TestPlayer>(vector3df(0, 0, 0));
    NPC* follower = spawn(PedMetatype, vector3df(400, 960, 0));
    follower->setFollowTarget(player);
    player->setVehicle(v);
    player->setCharacterFlags(player->getCharacterFlags() | Character::IN_VEHICLE);
    s_now += 16;
    follower->Update(16);
    EXPECT_NE(0u, follower->getNPCFlags() & NPC::TO_VEHICLE) << "to the passenger's door";
    EXPECT_EQ(v->getDoorDummy(1)->getAbsolutePosition(), follower->getDestination());

}

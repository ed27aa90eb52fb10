// The world's events counted in the achievements' statistics: cars stolen
// (the first time, unnamed, not rented), pedestrians run over, deaths by
// who died, the player's car's top speed, the kilometres it drives, drifts
// and jumps, cash spent, damage taken at the wheel and weapons locked and
// unlocked.
#include "PlayerVehicleFixture.h"
#include "StatisticsFixture.h"

#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"

using namespace playervehicletest;
using statisticstest::LoadedStatistics;

namespace
{

// Statistics the hooks below write.
enum
{
    // The values are the ids that LoadedStatistics::value() takes, and they also index the vector
    // that all() returns, so they must stay equal to the ids in the loaded table.
    kNpcDeaths = 0,
    kCivilianDeaths = 1,
    kGuardDeaths = 2,
    kPoliceDeaths = 3,
    kPlayerDeaths = 4,
    kCashSpent = 10,
    kTopSpeed = 13,
    kLongestDrift = 14,
    kLongestJump = 15,
    kKmDriven = 16,
    kLargestDamage = 17,
    kRunOver = 19,
    kCarsStolen = 20,
    // This one and the next hold bit masks, not counts: bit n stands for weapon type n here and
    // for the car's unique id n below.
    kWeaponBits = 27,
    kStolenCarBits = 28,
    kDrifts = 42
};

class StatisticsHooksTest : public PlayerVehicleTest
{
protected:
    //! A car as the spawn points make one: no name. The test car's name
    //! text is 12340, so its unique id is 5.
    Vehicle* trafficCar()
    {
        Vehicle* v = car();
        // The name has to go, since a car with a name is not counted when it is stolen.
        v->SetName(nullptr);
        return v;
    }
};

} // namespace

TEST_F(StatisticsHooksTest, OnlyAnUnnamedCarNotRentedNorStolenBeforeCountsAsStolen)
{
    LoadedStatistics stats;
    PlayerTest* p = player(vector3df(0, 0, 0));
    struct Case
    {
        const char* name;
        bool named, rented, stolenBefore;
        int counted;
    } cases[] = {{"a traffic car", false, false, false, 1},
                 {"a car with a name", true, false, false, 0},
                 {"a rented car", false, true, false, 0},
                 {"a car stolen before", false, false, true, 0}};
    // One set of tables serves all the cases, so the expected count adds up: 1 after the traffic
    // car, and still 1 after the three cars that add 0.
    int total = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vehicle* v = c.named ? car() : trafficCar();
        // The bit checked at the end rests on this id.
        ASSERT_EQ(5, v->getUniqueId());
        if (c.rented)
            v->setState(v->getState() | Vehicle::VF_RENTED);
        if (c.stolenBefore)
            v->setHasBeenStolen();
        p->justStoleCar(v);
        total += c.counted;
        EXPECT_EQ(total, stats.value(kCarsStolen));
        // The car is marked as stolen even when the theft is not counted, as with the named and
        // the rented car.
        EXPECT_TRUE(v->getHasBeenStolen());
        // Taking the same car again is not a new theft.
        p->justStoleCar(v);
        EXPECT_EQ(total, stats.value(kCarsStolen));
    }
    // All four cars share the id 5, so the whole mask is 1 << 5 = 32.
    EXPECT_EQ(1 << 5, stats.value(kStolenCarBits)) << "the car's unique id as a bit";
}

TEST_F(StatisticsHooksTest, TheWalkToACarCountsItAsStolenWhenItEnds)
{
    LoadedStatistics stats;
    Vehicle* v = trafficCar();
    wall(vector3df(1100, 960, 0));
    wall(vector3df(900, 960, 0));
    PlayerTest* p = player(vector3df(1000, 500, 0));
    p->setNearVehicle(v);
    p->initDriving(true);
    // initDriving() only starts the walk. The theft is counted in the Update() that ends it, and
    // here a single one is enough.
    EXPECT_EQ(0, stats.value(kCarsStolen)) << "not while walking";
    p->Update();
    ASSERT_TRUE(v->getHasBeenStolen());
    EXPECT_EQ(1, stats.value(kCarsStolen));
}

TEST_F(StatisticsHooksTest, APedestrianRunOverCountsOnceAndItsDeathByItsKind)
{
    LoadedStatistics stats;
    Vehicle* v = trafficCar();
    NPC* n = spawn(PedMetatype, vector3df(3000, 3000, 0));
    ASSERT_NE(nullptr, n);
    // 60 km/h takes all its health: it dies where it was hit.
    n->hitByCar(0, 60.0f, v);
    EXPECT_TRUE(n->isDead());
    // One hit moves three statistics: the run-over count, the total of NPC deaths and the count of
    // the victim's kind.
    EXPECT_EQ(1, stats.value(kRunOver));
    EXPECT_EQ(1, stats.value(kNpcDeaths));
    EXPECT_EQ(1, stats.value(kCivilianDeaths));
    EXPECT_EQ(0, stats.value(kPlayerDeaths));
}

TEST_F(StatisticsHooksTest, DeathsCountByTheirAIKind)
{
    struct Case
    {
        int aiKind;
        // Kinds 4 and 7 have no statistic of their own, yet their deaths still count in the total.
        int byKind; // the statistic of the kind, -1 for none
    } cases[] = {{0, kCivilianDeaths}, {1, kCivilianDeaths}, {2, kGuardDeaths}, {3, kPoliceDeaths},
                 {4, -1},           {5, kGuardDeaths},       {6, kGuardDeaths}, {7, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.aiKind);
        // Fresh tables for each case, cleared at the end of the pass, so every comparison starts
        // from zeros.
        LoadedStatistics stats;
        NPC* n = spawn(PedMetatype, vector3df(3000, 3000, 0));
        ASSERT_NE(nullptr, n);
        // The kind must be set before die(), which files the death under it.
        n->setAIKind(c.aiKind);
        n->die(false);
        // The whole list is compared, so a stray write to another statistic fails too. For kind 2,
        // entries 0 and 2 are 1 and the other 47 are 0.
        std::vector<int> expected(49, 0);
        expected[kNpcDeaths] = 1;
        // A -1 cast to size_t would index far outside the vector.
        if (c.byKind >= 0)
            expected[static_cast<std::size_t>(c.byKind)] = 1;
        EXPECT_EQ(expected, stats.all());
    }
    LoadedStatistics stats;
    PlayerTest* p = player(vector3df(0, 0, 0));
    p->die(false);
    EXPECT_EQ(1, stats.value(kPlayerDeaths));
    EXPECT_EQ(0, stats.value(kNpcDeaths)) << "the player is no non-player character";
}

TEST_F(StatisticsHooksTest, ThePlayersCarRecordsItsTopSpeedAndNoOtherCarDoes)
{
    LoadedStatistics stats;
    Vehicle* other = trafficCar();
    other->enable();
    // Faster than the 90 driven later, so a speed wrongly recorded here could not hide behind the
    // player's own.
    drive(other, 150);
    EXPECT_EQ(0, stats.value(kTopSpeed)) << "nobody drives it";

    Vehicle* v = trafficCar();
    v->enable();
    PlayerTest* p = player(vector3df(0, 0, 0));
    seat(p, v);
    drive(v, 90);
    EXPECT_NEAR(90, stats.value(kTopSpeed), 1);
    // The recorded value may be off 90 by one, so it is kept for an exact comparison after the
    // slower drive.
    const int top = stats.value(kTopSpeed);
    drive(v, 40);
    EXPECT_EQ(top, stats.value(kTopSpeed)) << "a maximum";
}

TEST_F(StatisticsHooksTest, EveryKilometreDrivenCounts)
{
    LoadedStatistics stats;
    Vehicle* v = trafficCar();
    v->enable();
    PlayerTest* p = player(vector3df(0, 0, 0));
    seat(p, v);
    // A few units short of a kilometre, then the car's own frames.
    p->addDistanceDriven(99990);
    // At 100 units to the metre a kilometre is 100000 units, so 10 are still missing.
    EXPECT_EQ(0, stats.value(kKmDriven));
    v->setHeldThrottle(1);
    // Stops at the frame that completes the kilometre, or after 120 frames, two seconds of
    // physics, if none does.
    for (int i = 0; i < 120 && stats.value(kKmDriven) == 0; ++i)
    {
        v->Update(16);
        v->UpdatePhysic(1.0f / 60);
        PhysicAttributes::s_world->Step(1.0f / 60, 10);
        v->stepPhysic();
        v->step();
    }
    EXPECT_EQ(1, stats.value(kKmDriven));
    // Without the restart the distance would be at least 99990 + 10 = 100000.
    EXPECT_LT(p->getDistanceDriven(), 100000) << "the count starts again";
}

TEST_F(StatisticsHooksTest, DriftsOfAMetreAndJumpsCountInMetres)
{
    // The player outlives the cases, so finishing a drift or jump must also reset its distance:
    // otherwise the second drift would reach 250 + 99.9 = 349.9 units and record 3 m instead of 0.
    PlayerTest* p = player(vector3df(0, 0, 0));
    struct Case
    {
        const char* name;
        bool drift;
        float distance;
        // Whole metres, the fraction dropped: 250 units give 2 and 150 give 1.
        int longest, drifts;
    } cases[] = {{"a drift of 2.5 m", true, 250, 2, 1},
                 {"a drift just short of a metre", true, 99.9f, 0, 0},
                 {"a jump of 1.5 m", false, 150, 1, 0},
                 {"a jump short of a metre", false, 99, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoadedStatistics stats;
        if (c.drift)
        {
            p->addCurrentDriftDistance(c.distance);
            p->driftFinished();
            EXPECT_EQ(c.longest, stats.value(kLongestDrift));
        }
        else
        {
            p->addCurrentJumpDistance(c.distance);
            p->jumpFinished();
            EXPECT_EQ(c.longest, stats.value(kLongestJump));
        }
        EXPECT_EQ(c.drifts, stats.value(kDrifts));
    }
}

TEST_F(StatisticsHooksTest, CashSpentCountsUnlessItIsFree)
{
    LoadedStatistics stats;
    PlayerTest* p = player(vector3df(0, 0, 0));
    p->subCash(300);
    EXPECT_EQ(300, stats.value(kCashSpent));
    p->richAsCroesus(true);
    p->subCash(200);
    // Had the second payment counted, this would be 500.
    EXPECT_EQ(300, stats.value(kCashSpent)) << "unlimited cash spends nothing";
}

TEST_F(StatisticsHooksTest, DamageTakenAtTheWheelIsRecordedAsAMaximum)
{
    LoadedStatistics stats;
    PlayerTest* p = player(vector3df(0, 0, 0));
    // More than the 25 dealt later, so if damage on foot were recorded, the maximum would stay at
    // 40 and the later checks would fail too.
    p->applyDamage(40, nullptr, false);
    EXPECT_EQ(0, stats.value(kLargestDamage)) << "on foot the armour and health take it";
    Vehicle* v = trafficCar();
    seat(p, v);
    p->applyDamage(25, nullptr, false);
    EXPECT_EQ(25, stats.value(kLargestDamage));
    p->applyDamage(10, nullptr, false);
    // The smaller hit neither replaces the record nor adds to it, which would give 35.
    EXPECT_EQ(25, stats.value(kLargestDamage));
}

TEST_F(StatisticsHooksTest, AWeaponLockedAndUnlockedClearsAndSetsItsTypesBit)
{
    LoadedStatistics stats;
    Weapon* pistol = WeaponManager::getInstance()->getWeaponInList(Weapon::PISTOL, 0);
    ASSERT_NE(nullptr, pistol);
    pistol->unlock();
    // Equality with the whole mask also shows that no other weapon's bit is set.
    EXPECT_EQ(1 << Weapon::PISTOL, stats.value(kWeaponBits));
    pistol->lock();
    EXPECT_EQ(0, stats.value(kWeaponBits));
}

TEST_F(StatisticsHooksTest, ThePlayersCarMarksTheRampItReaches)
{
    const int kRampBits = 40;
    LoadedStatistics stats;
    Vehicle* v = trafficCar();
    v->enable();
    PhysicAttributes* ground = v->getPhysicAttributes();
    ASSERT_NE(nullptr, ground);
    // The ramp the ground probes found last: id 3, centred under the car.
    auto onRamp = [&] {
        ground->m_jumpActive = true;
        ground->m_jumpCentre = v->GetPosition();
        ground->m_jumpId = 3;
        v->UpdatePhysic(1.0f / 60);
    };
    onRamp();
    EXPECT_EQ(0, stats.value(kRampBits)) << "nobody drives it";
    // Takes the car off the ramp for one step, so that the next onRamp() is a new arrival, this
    // time with the player at the wheel.
    ground->m_jumpActive = false;
    v->UpdatePhysic(1.0f / 60);
    PlayerTest* p = player(vector3df(0, 0, 0));
    seat(p, v);
    onRamp();
    // Ramp id 3 sets bit 3, so the mask is 8.
    EXPECT_EQ(1 << 3, stats.value(kRampBits));
}

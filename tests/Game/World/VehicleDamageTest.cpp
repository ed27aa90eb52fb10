// A vehicle's damage: collisions crushing and hurting it, smoke below 30 %,
// the burn, the one explosion and the burnt wreck, and the repair; the
// damage and the destroyed cars the statistics count.
#include "VehicleFixture.h"
#include "StatisticsFixture.h"

#include "World/CCarFactory.h"
#include "World/SceneNodeManager.h"

#include "scene/ISceneNode.h"
#include "scene/ITimelineController.h"
#include "video/SMaterial.h"
#include "Interface/Lock.h"
#include "World/CustomBillboardSceneNode.h"
#include "support/CitySceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace worldobjects;
using namespace vehicletests;
using duz::core::vector3df;
using testsupport::CarSceneOptions;
using testsupport::VehicleDesc;

namespace
{

// Puts vehicles through collisions, shots, burning, explosion and repair, and reads back health,
// crush, sounds, flags and scene nodes after the steps. Tests that need smoke, fire or a burnt
// wreck to undo start from pooledCar(), those that need a moving player's car from drivenCar(),
// and the rest load a plain car. Time passes only through the milliseconds handed to Update, so a
// five second burn costs no real waiting. Sounds are picked at random, so they are compared with
// sets of allowed ids rather than with one value.
class VehicleDamageTest : public VehicleTest
{
protected:
    //! A spawned pooled car whose scene lends smoke and fire.
    Vehicle* pooledCar()
    {
        // The scene manager is torn down and the level objects set up again before the car file is
        // written and loaded, so the car is built against the fresh scene and not one an earlier
        // test left.
        SceneNodeManager::getInstance()->tearDown();
        LevelObject::setup();
        CarSceneOptions options;
        // EXPECT and not ASSERT, because a fatal googletest assertion can only be used in a
        // function returning void. A failed write is therefore reported, but the helper carries
        // on.
        EXPECT_TRUE(testsupport::writeCarFiles(Folder, "pooled.bcol", options));
        VehicleDesc d = testsupport::carRecord("", "./pooled.bcol", 0x200);
        // A minimum of one asks for a pooled car, which is why OnSpawn has to follow the load
        // before the car is handed to a test.
        d.head.poolMinimum = 1;
        Vehicle* v = loadCar(d, 7);
        v->OnSpawn();
        return v;
    }
    //! A car driven by the player, all four wheels on the ground, moving.
    Vehicle* drivenCar()
    {
        Vehicle* v = car();
        v->startDriving();
        frame(v);
        // The speed is set on the physics body directly, 20 units/s or 72 km/h. The frame after it
        // lets the vehicle take the motion in before a test reads GetSpeed or the wheels.
        v->getChassis()->SetLinearVelocity(phys::Vec2(0, -20.0f));
        frame(v);
        return v;
    }
    // Reads texture slot 0 of the first material on the node that carries the damage texture, so
    // tests can tell which texture is really shown and not just what the flag says.
    static duz::video::ITexture* bodyTextureSlot(Vehicle* v)
    {
        return v->getDamageTextureNode()->getMaterial(0).getTexture(0);
    }
};

// The array is taken by reference with its size, so a sound set of any length other than three
// fails to compile instead of being read out of bounds.
bool inSet(const int (&set)[3], int id) { return id == set[0] || id == set[1] || id == set[2]; }

TEST_F(VehicleDamageTest, AWallHitCrushesByTheSideItCameFromAndTakesHealth)
{
    // 50 km/h = 13.888 units/s; factor 1 gives d = 0.5 and 45 health.
    const float u = 50.0f / 3.6f;
    struct Case
    {
        const char* name;
        float towardFront; // the impact along the car's front
        // Crush entries that must and must not change. An impact against the front direction dents
        // entry 5 and leaves 3 alone; one along it does the reverse.
        int crushed, spared;
    } cases[] = {{"impact against the front", -u, 5, 3}, {"impact along the front", u, 3, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vehicle* v = drivenCar();
        ASSERT_GT(v->GetSpeed(), 10.0f);
        // The wheels must be down before the hit, otherwise the check at the end that they were
        // kicked up would prove nothing.
        for (int w = 0; w < 4; ++w)
            ASSERT_TRUE(v->isWheelOnGround(w));
        std::srand(3);
        // A second argument of -1 means a wall; the other tests pass 5 for a pedestrian and 3 for
        // another car.
        v->collision(v->GetFront() * c.towardFront, -1);
        EXPECT_NEAR(50.0f, v->getImpactSpeed(), 0.01f);
        // Damage here is 90 times d: d = 0.5 costs 45 and leaves 55 of 100. The same scale gives
        // the 72 for d = 0.8 at 80 km/h used further down.
        EXPECT_EQ(100 - 45, v->getHealth());
        EXPECT_NEAR(0.5f, v->getCrush(c.crushed), 1e-4f);
        EXPECT_EQ(0.0f, v->getCrush(c.spared));
        EXPECT_TRUE(v->getMorphingMesh()->isChanged());
        EXPECT_TRUE(inSet(Vehicle::s_mediumImpactSounds, v->getLastImpactSound())) << v->getLastImpactSound();
        EXPECT_TRUE(v->getState() & Vehicle::VF_RECENT_COLLISION);
        EXPECT_TRUE(v->getState() & Vehicle::VF_AI_REVERSING) << "a wall notes the heading";
        EXPECT_FALSE(v->isRollingOut()) << "the player's car does not coast";
        for (int w = 0; w < 4; ++w)
            EXPECT_FALSE(v->isWheelOnGround(w)) << "kicked up " << w;
        discard(v);
    }
}

TEST_F(VehicleDamageTest, CharactersSlowHitsAndAICarsByKind)
{
    const float u = 80.0f / 3.6f;
    {
        SCOPED_TRACE("a pedestrian");
        Vehicle* v = drivenCar();
        // 80 km/h would cost 72 health against a wall or a car, so the untouched health and crush
        // come from the kind of thing hit and not from a slow impact.
        v->collision(v->GetFront() * -u, 5);
        EXPECT_EQ(100, v->getHealth());
        EXPECT_EQ(0.0f, v->getCrush(5));
        EXPECT_TRUE(v->hasRanOver());
        EXPECT_TRUE(inSet(Vehicle::s_smallImpactSounds, v->getLastImpactSound()));
        for (int w = 0; w < 4; ++w)
            EXPECT_TRUE(v->isWheelOnGround(w)) << "no kick for a character";
        discard(v);
    }
    {
        SCOPED_TRACE("exactly 10 km/h");
        Vehicle* v = drivenCar();
        // The sound already recorded is kept for comparison, since the frames run by drivenCar()
        // may have left one; testing for -1 would depend on that.
        const int landing = v->getLastImpactSound();
        // The limit itself still counts as harmless: exactly 10 km/h (2.78 units/s) gives no
        // damage, crush or sound, yet the contact is recorded and the reversing flag set.
        v->collision(v->GetFront() * (-10.0f / 3.6f), -1);
        EXPECT_EQ(100, v->getHealth());
        EXPECT_EQ(0.0f, v->getCrush(5));
        EXPECT_EQ(landing, v->getLastImpactSound()) << "no impact sound";
        EXPECT_TRUE(v->getState() & Vehicle::VF_RECENT_COLLISION);
        EXPECT_TRUE(v->getState() & Vehicle::VF_AI_REVERSING);
        // The wall contact toggles the flag: the first one set it, and an identical second one
        // takes it away.
        v->collision(v->GetFront() * (-10.0f / 3.6f), -1);
        EXPECT_FALSE(v->getState() & Vehicle::VF_AI_REVERSING) << "a second wall contact clears it";
        discard(v);
    }
    struct Kind
    {
        const char* name;
        std::uint32_t state;
        int vehicleKind;
        // Coasting after a hit needs all of it at once: driven by the AI, not chasing, and not of
        // kind 6, the parked kind. Each later row breaks one or more of these conditions.
        bool rollsOut;
    } kinds[] = {{"an AI car hit", Vehicle::VF_AI_DRIVEN, 0, true},
                 {"a chasing car", Vehicle::VF_AI_DRIVEN | Vehicle::VF_AI_CHASE, 0, false},
                 {"a parked car hit", 0, 6, false},
                 {"a parked car driven by the AI", Vehicle::VF_AI_DRIVEN, 6, false}};
    for (const Kind& k : kinds)
    {
        SCOPED_TRACE(k.name);
        VehicleDesc d = testsupport::carRecord("", "./car.bcol");
        d.vehicleKind = k.vehicleKind;
        Vehicle* v = loadCar(d);
        v->setState(k.state);
        // Hit by another car.
        v->collision(vector3df(0, u, 0), 3);
        EXPECT_EQ(k.rollsOut, v->isRollingOut());
        EXPECT_EQ(-1, v->getLastImpactSound()) << "standing still: no impact sound";
        discard(v);
    }
}

TEST_F(VehicleDamageTest, ThePlayersChasingAndParkedCarsRecordTheirCollisionDamage)
{
    const int kLargestDamage = 17;
    const float u = 80.0f / 3.6f; // d = 0.8: 72 health
    struct Kind
    {
        const char* name;
        std::uint32_t state;
        int vehicleKind;
        int recorded;
    } kinds[] = {{"an AI car", Vehicle::VF_AI_DRIVEN, 0, 0},
                 {"a chasing car", Vehicle::VF_AI_DRIVEN | Vehicle::VF_AI_CHASE, 0, 72},
                 {"a parked car", 0, 6, 72}};
    for (const Kind& k : kinds)
    {
        SCOPED_TRACE(k.name);
        // Fresh statistics for each row, because this value is a maximum: a 72 left from one car
        // would hide what the next one recorded.
        statisticstest::LoadedStatistics stats;
        VehicleDesc d = testsupport::carRecord("", "./car.bcol");
        d.vehicleKind = k.vehicleKind;
        Vehicle* v = loadCar(d);
        v->setState(k.state);
        v->collision(vector3df(0, u, 0), 3);
        EXPECT_EQ(k.recorded, stats.value(kLargestDamage));
        discard(v);
    }
    statisticstest::LoadedStatistics stats;
    Vehicle* v = drivenCar();
    v->collision(v->GetFront() * -u, 5);
    EXPECT_EQ(0, stats.value(kLargestDamage)) << "a pedestrian does the car no damage";
    // The pedestrian hit comes first while the record is still 0, so the 45 read next can only be
    // from this wall hit at 50 km/h.
    v->collision(v->GetFront() * (-50.0f / 3.6f), -1);
    EXPECT_EQ(45, stats.value(kLargestDamage));
    discard(v);
}

TEST_F(VehicleDamageTest, AnExplosionCountsOneDestroyedCar)
{
    statisticstest::LoadedStatistics stats;
    Vehicle* v = car();
    v->explode();
    // The second call must find the car already destroyed and leave the count at one.
    v->explode();
    EXPECT_EQ(1, stats.value(11));
}

TEST_F(VehicleDamageTest, AttackableOrDrivenCarsTakeDamageAndShotsSpareTheDead)
{
    Vehicle* v = car();
    // With the flag cleared and nobody driving, the 30 points are ignored and health stays at 100.
    v->setFlags(v->getFlags() & ~LevelObject::FLAG_ATTACKABLE);
    v->applyDamage(30, nullptr, false);
    EXPECT_EQ(100, v->getHealth());
    v->setFlags(v->getFlags() | LevelObject::FLAG_ATTACKABLE);
    v->shooted(30, nullptr);
    EXPECT_EQ(70, v->getHealth());
    v->setHealth(0);
    v->shooted(30, nullptr);
    EXPECT_EQ(0, v->getHealth());
    v->setHealth(50);
    v->startDriving();
    // Starting to drive clears the attackable flag, so the loss from 50 to 30 below shows that
    // being driven is enough on its own to let damage through.
    ASSERT_FALSE(v->getFlags() & LevelObject::FLAG_ATTACKABLE);
    v->applyDamage(20, nullptr, false);
    EXPECT_EQ(30, v->getHealth()) << "the player's car is always hurt";
}

TEST_F(VehicleDamageTest, SmokeBelowThirtyPercentAndTheDamageTextureOnce)
{
    Vehicle* v = pooledCar();
    ASSERT_NE(nullptr, v->getSmokeNode());
    const struct
    {
        int health;
        bool smoke;
    } rows[] = {{100, false}, {30, false}, {29, true}, {1, true}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.health);
        v->setHealth(r.health);
        v->Update(16);
        EXPECT_EQ(r.smoke, v->getSmokeNode()->isVisible());
        EXPECT_EQ(r.health < 30, v->isDamageTextureApplied());
    }
    EXPECT_EQ(v->getDamageTexture(), bodyTextureSlot(v));
    // Swapping the slot back shows the texture is put there only once.
    v->getDamageTextureNode()->getMaterial(0).setTexture(0, v->getBodyTexture());
    v->Update(16);
    EXPECT_EQ(v->getBodyTexture(), bodyTextureSlot(v));
}

TEST_F(VehicleDamageTest, ADeadCarBurnsFiveSecondsExplodesOnceThenLiesBurnt)
{
    Vehicle* v = pooledCar();
    ASSERT_NE(nullptr, v->getFireNode());
    ASSERT_NE(nullptr, v->getExplosionTimeline());
    v->setHealth(0);
    Counter.Destroyed = 0;
    // One millisecond short of the burn time: the fire shows but nothing has exploded. The next
    // Update(1) reaches 5000 and sets off the explosion.
    v->Update(4999);
    EXPECT_TRUE(v->getFireNode()->isVisible());
    EXPECT_FALSE(v->isExploding());
    v->Update(1);
    EXPECT_TRUE(v->isExploding());
    EXPECT_TRUE(v->isDestroyed());
    EXPECT_EQ(1, Counter.Destroyed);
    EXPECT_EQ(1.0f, v->getCrush(3));
    EXPECT_EQ(1.0f, v->getCrush(5));
    EXPECT_TRUE(v->getInteriorNode()->isVisible());
    EXPECT_EQ(0, v->getBurnTimer());
    v->explode();
    // Another whole burn time after a direct explode() must not destroy the car a second time.
    v->Update(5000);
    EXPECT_EQ(1, Counter.Destroyed) << "once";
    duz::scene::ITimelineController* t = v->getExplosionTimeline();
    ASSERT_NE(nullptr, t->EndCallback);
    // Calls the end callback by hand with its stored user data, standing in for the clip playing
    // to its end. This is what turns the exploding car into a burnt one and hides the wheels.
    t->EndCallback(t, t->EndCallbackUserData);
    EXPECT_TRUE(v->isBurnt());
    EXPECT_FALSE(v->isExploding());
    EXPECT_TRUE(v->isImmobilized());
    for (int w = 0; w < 4; ++w)
        EXPECT_FALSE(v->getWheelNode(w)->isVisible()) << w;
}

TEST_F(VehicleDamageTest, RepairUndoesABurntWreck)
{
    Vehicle* v = pooledCar();
    v->setHealth(10);
    // Health 10 and one update put the damage texture on, so the repair has a texture to take back
    // as well as the wreck.
    v->Update(16);
    v->explode();
    v->postExplosion();
    ASSERT_TRUE(v->isBurnt());
    // Read after the explosion and before the repair, since the repair is expected to take exactly
    // 5000 off whatever the timer then holds.
    const int fade = v->getFadeTimer();
    v->repair();
    EXPECT_FALSE(v->isBurnt());
    EXPECT_FALSE(v->isExploding());
    EXPECT_FALSE(v->isDestroyed());
    EXPECT_EQ(v->getMaxHealth(), v->getHealth());
    EXPECT_EQ(0.0f, v->getCrush(3));
    EXPECT_EQ(0.0f, v->getCrush(5));
    EXPECT_FALSE(v->isDamageTextureApplied());
    EXPECT_EQ(v->getBodyTexture(), bodyTextureSlot(v));
    EXPECT_EQ(fade - 5000, v->getFadeTimer());
    EXPECT_FALSE(v->getInteriorNode()->isVisible());
    for (int w = 0; w < 4; ++w)
        EXPECT_TRUE(v->getWheelNode(w)->isVisible()) << w;
}

TEST_F(VehicleDamageTest, AMissingExplosionFileLeavesTheWreckWithoutItsClip)
{
    Vehicle* v = car();
    v->loadExplosion("./no_such_explosion.bcol");
    EXPECT_EQ(nullptr, v->getExplosionTimeline());
    v->setHealth(10);
    v->explode();
    EXPECT_TRUE(v->isDestroyed());
    EXPECT_FALSE(v->getInteriorNode()->isVisible()) << "no clip: the body stays as it is";
    v->loadExplosion("./anim_car_explode.bcol");
    EXPECT_NE(nullptr, v->getExplosionTimeline());
    v->enableBackfaceCulling(false);
    // The count is tested first so that getMaterial(0) is not asked of a body without materials.
    EXPECT_FALSE(v->getCarBodyNode()->getMaterialCount() > 0 &&
                 v->getCarBodyNode()->getMaterial(0).getFlag(duz::video::EMF_BACK_FACE_CULLING));
}

TEST_F(VehicleDamageTest, NoMaximumHealthMeansNoDivisionByZero)
{
    VehicleDesc d = testsupport::carRecord("car_01", "./car.bcol");
    d.maximumHealth = 0;
    Vehicle* v = loadCar(d);
    // With a maximum of 0 no percentage can be formed. The car counts as whole, so even a health
    // of 5 brings no damage texture.
    v->setHealth(5);
    v->Update(16);
    EXPECT_FALSE(v->isDamageTextureApplied()) << "counted as whole";
}

TEST_F(VehicleDamageTest, TheHornPicksByVoiceAndTheSirenStops)
{
    Vehicle* v = car();
    // Reseeding before each horn makes the 39 draws repeatable while still varying the pick. Four
    // sounds are open to both voices, and three more belong to each voice alone.
    for (int seed = 1; seed < 40; ++seed)
    {
        std::srand(static_cast<unsigned>(seed));
        v->playHorn();
        const int s = v->getLastHornSound();
        const bool voice0 = s == 202 || s == 210 || s == 217;
        const bool voice1 = s == 209 || s == 200 || s == 207;
        const bool shared = s == 199 || s == 213 || s == 203 || s == 205;
        EXPECT_TRUE(shared || (v->getDriverVoice() == 0 ? voice0 : voice1)) << s;
    }
    EXPECT_TRUE(v->hasPlayedHorn());
    v->setState(v->getState() | Vehicle::VF_SIREN);
    v->stopSiren();
    EXPECT_FALSE(v->getState() & Vehicle::VF_SIREN);
}

} // namespace

// A shot at the car the lock-on marker hangs over plays the marker's
// animation again; a shot at another car does not.
TEST_F(VehicleDamageTest, AShotReplaysTheLockOnMarkerOverTheCar)
{
    ASSERT_TRUE(testsupport::writeLockMarker("."));
    Lock::clean();
    Vehicle* locked = car();
    Vehicle* other = car();
    // Both cars are made attackable, so the shot at the other car is not simply ignored; its
    // silence comes from not being the target.
    for (Vehicle* v : {locked, other})
        v->setFlags(v->getFlags() | LevelObject::FLAG_ATTACKABLE);
    Lock* lock = Lock::getInstance();
    ASSERT_NE(nullptr, lock->getNode());
    lock->setTarget(locked);
    // Stopped by hand so that a playing marker can only come from a shot. The other car is shot
    // first, because the shot at the locked one starts the animation.
    lock->getNode()->m_playing = false;
    other->shooted(10, nullptr);
    EXPECT_FALSE(lock->getNode()->isPlaying());
    locked->shooted(10, nullptr);
    EXPECT_TRUE(lock->getNode()->isPlaying());
    // The lock is shared through getInstance, so its target is dropped before the cleanup and no
    // pointer to this test's car stays behind.
    lock->setTarget(nullptr);
    Lock::clean();
}

// Rockets over the physics world's fixed steps: the height on the launch
// line for every kind of direction (one without a y part, the zero one,
// straight down), bursting on the ground with the shared effect, the view
// shaken and the sound, the owner told of the launch after its delay or at
// destruction, launches from the hand and from a car; the one explosion
// effect restarted by a second blast; radius damage falling off from the
// source, each object hurt once however many shapes it has.
#include "WeaponFixture.h"

#include "Interface/Lock.h"
#include "World/Physics/World.h"

#include "scene/ISceneNode.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/ITimelineController.h"
#include "video/SMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace weapontest;

namespace
{

class RocketTest : public WeaponFixture
{
protected:
    void SetUp() override
    {
        WeaponFixture::SetUp();
        arsenal();
    }
    void TearDown() override
    {
        Lock::clean();
        WeaponFixture::TearDown();
    }

    //! A rocket of metatype 126 standing at `at`, with nobody's launcher.
    Rocket* rocketAt(const vector3df& at)
    {
        LevelObject* made = GameObjectManager::s_gom->CreateGameObjectFromMetatype(Weapon::ROCKET_METATYPE);
        auto* rocket = dynamic_cast<Rocket*>(made);
        EXPECT_NE(nullptr, rocket);
        if (!rocket)
            return nullptr;
        rocket->SetPosition(at);
        rocket->getSceneNode()->updateAbsolutePosition();
        return rocket;
    }
    //! The ground under the rocket at height z (no height map: the probe's
    //! last ground).
    static void groundAt(Rocket* rocket, float z) { rocket->getPhysicAttributes()->m_probes[0].m_lastPos.Z = z; }
    //! One fixed step of the physics world and the rocket's update.
    static void step(Rocket* rocket, int ms = 16)
    {
        PhysicAttributes::s_world->Step(static_cast<float>(ms) / 1000.0f, 10);
        rocket->Update(ms);
    }
    static duz::scene::ITimelineController* timeline(duz::scene::ISceneNode* node)
    {
        if (!node || node->getAnimators().empty())
            return nullptr;
        return (*node->getAnimators().begin())->getTimelineCtrl();
    }
};

} // namespace

TEST_F(RocketTest, ItFliesOnTheLaunchLineWhateverItsDirection)
{
    struct Case
    {
        const char* what;
        vector3df direction;
    };
    const Case cases[] = {
        {"along y, level", vector3df(0, 1, 0)},
        {"climbing", vector3df(0.6f, 0.7f, 0.3873f)},
        {"falling slowly", vector3df(-0.8f, -0.59f, -0.1f)},
        {"no y part", vector3df(0.98f, 0, 0.2f)},
        {"no y part, falling", vector3df(-0.98f, 0, -0.2f)},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        const vector3df start(1000, 2000, 500);
        Rocket* rocket = rocketAt(start);
        ASSERT_NE(nullptr, rocket);
        rocket->launch(k.direction);
        groundAt(rocket, -100000);
        EXPECT_EQ(k.direction, rocket->getLaunchDirection());
        ASSERT_NE(nullptr, rocket->getBody());
        for (int i = 0; i < 30; ++i)
            step(rocket);
        const vector3df at = rocket->GetPosition();
        ASSERT_TRUE(std::isfinite(at.X) && std::isfinite(at.Y) && std::isfinite(at.Z));
        // Half a second at 20 a second in the physics plane: 1000 units
        // along the direction's horizontal part.
        const vector3df moved = at - start;
        const vector3df across(k.direction.X, k.direction.Y, 0);
        EXPECT_NEAR(across.getLength() * 20 * 100 * 0.5f, vector3df(moved.X, moved.Y, 0).getLength(), 50.0f);
        // The point stays on the line: the way up is the way along times
        // the direction's slope.
        const float along = (moved.X * k.direction.X + moved.Y * k.direction.Y) / across.getLengthSQ();
        EXPECT_NEAR(along * k.direction.Z, moved.Z, 0.05f);
        EXPECT_NEAR(along * k.direction.X, moved.X, 0.5f);
        EXPECT_NEAR(along * k.direction.Y, moved.Y, 0.5f);
        EXPECT_FALSE(rocket->hasExploded());
    }
}

TEST_F(RocketTest, TheZeroDirectionFliesAlongItsNegatedRightAndStraightDownFalls)
{
    // The zero direction: along the rocket's negated right, level, the
    // node keeping its rotation.
    Rocket* rocket = rocketAt(vector3df(0, 0, 300));
    rocket->SetRotation(vector3df(0, 0, 90));
    rocket->getSceneNode()->updateAbsolutePosition();
    const vector3df away = -rocket->GetRight();
    rocket->launch(vector3df(0, 0, 0));
    groundAt(rocket, -100000);
    EXPECT_EQ(vector3df(0, 0, 0), rocket->getLaunchDirection());
    EXPECT_EQ(away, rocket->getFlightDirection());
    EXPECT_NEAR(1.0f, (-rocket->GetRight()).dotProduct(away), 1e-4f) << "the node keeps its rotation";
    for (int i = 0; i < 30; ++i)
        step(rocket);
    vector3df moved = rocket->GetPosition() - vector3df(0, 0, 300);
    EXPECT_FLOAT_EQ(0.0f, moved.Z);
    moved.normalize();
    EXPECT_NEAR(1.0f, moved.dotProduct(away), 1e-3f);

    // Straight down the body does not move: it falls at the flight speed
    // (2000 a second) and bursts on the ground 100 below.
    Rocket* down = rocketAt(vector3df(500, 500, 300));
    down->launch(vector3df(0, 0, -1));
    groundAt(down, 200);
    step(down);
    EXPECT_FLOAT_EQ(268.0f, down->GetPosition().Z);
    EXPECT_FLOAT_EQ(500.0f, down->GetPosition().X);
    int steps = 1;
    while (!(down->getFlags() & LevelObject::FLAG_EXPIRED) && steps < 10)
    {
        step(down);
        ++steps;
    }
    EXPECT_EQ(4, steps);
}

TEST_F(RocketTest, TheGroundBurstsItWithTheEffectTheShakeAndTheSound)
{
    sounds();
    Rocket* rocket = rocketAt(vector3df(0, 0, 120));
    const vector3df direction = vector3df(0, 1, -0.1f).normalize();
    rocket->launch(direction);
    EXPECT_EQ(Smgr->getRootSceneNode(), rocket->getSceneNode()->getParent());
    EXPECT_TRUE(rocket->getSceneNode()->isVisible());
    EXPECT_EQ(GameObjectManager::s_gom->getObjectList(0), rocket->getList());
    groundAt(rocket, 0);
    heard();

    int steps = 0;
    while (!(rocket->getFlags() & LevelObject::FLAG_EXPIRED) && steps < 200)
    {
        step(rocket);
        ++steps;
    }
    ASSERT_LT(steps, 200);
    // Down 120 at a tenth of the way along: some 1200 along y.
    EXPECT_NEAR(1200.0f, rocket->GetPosition().Y, 40.0f);
    EXPECT_LE(rocket->GetPosition().Z, 0.0f);
    EXPECT_FLOAT_EQ(1000.0f, Explosion::s_cameraShakeTimer);
    EXPECT_EQ((std::vector<int>{Rocket::kExplosionSound}), heard());
    EXPECT_TRUE(rocket->getBody()->IsSleeping());
    EXPECT_FLOAT_EQ(0.0f, rocket->getBody()->GetLinearVelocity().x);
    EXPECT_FLOAT_EQ(0.0f, rocket->getBody()->GetLinearVelocity().y);
    duz::scene::ISceneNode* effect = Explosion::getExplosionNode();
    ASSERT_NE(nullptr, effect);
    EXPECT_TRUE(effect->isVisible());
    EXPECT_EQ(rocket->GetPosition(), effect->getAbsolutePosition());

    // It waits where it burst for the city to take it away.
    Explosion::s_cameraShakeTimer = 0;
    step(rocket);
    EXPECT_TRUE(heard().empty());
    EXPECT_FLOAT_EQ(0.0f, Explosion::s_cameraShakeTimer);
    EXPECT_NE(0, rocket->getFlags() & LevelObject::FLAG_EXPIRED);
}

// The model's nose is its x axis: the launch turns it onto the line of
// flight, not away from it, whatever the direction.
TEST_F(RocketTest, TheLaunchPointsTheNoseAlongTheDirection)
{
    const vector3df directions[] = {
        vector3df(0, 1, -0.1f), vector3df(1, 1, 0),   vector3df(-1, 0.2f, 0.3f), vector3df(0.3f, -1, 0),
        vector3df(1, 0, 0),     vector3df(-1, 0, 0), vector3df(0, 0, -1),       vector3df(0.5f, 0.5f, 0.7f),
    };
    for (vector3df direction : directions)
    {
        direction.normalize();
        SCOPED_TRACE(testing::Message() << direction.X << ", " << direction.Y << ", " << direction.Z);
        Rocket* rocket = rocketAt(vector3df(0, 0, 120));
        ASSERT_NE(nullptr, rocket);
        rocket->launch(direction);
        vector3df nose(1, 0, 0);
        rocket->getSceneNode()->getAbsoluteTransformation().rotateVect(nose);
        EXPECT_NEAR(1.0f, nose.dotProduct(direction), 1e-4f);
        EXPECT_NEAR(1.0f, nose.getLength(), 1e-4f);
    }
}

// Where the height map does not reach, the ground stays where it was last
// seen: a rocket flying level far above it, hitting nothing, bursts when
// its flight time is up, with the effect, and is taken away.
TEST_F(RocketTest, ARocketThatMeetsNothingBurstsAfterItsFlightTime)
{
    sounds();
    Rocket* rocket = rocketAt(vector3df(0, 0, 300));
    ASSERT_NE(nullptr, rocket);
    rocket->launch(vector3df(0, 1, 0));
    groundAt(rocket, -100000);
    heard();
    const int stepMs = 16;
    int flown = 0;
    while (!rocket->hasExploded() && !(rocket->getFlags() & LevelObject::FLAG_EXPIRED) && flown < 4 * Rocket::kFlightTimeMs)
    {
        step(rocket, stepMs);
        flown += stepMs;
    }
    EXPECT_GE(flown, Rocket::kFlightTimeMs) << "not before its time";
    EXPECT_LT(flown, Rocket::kFlightTimeMs + stepMs) << "at its time";
    EXPECT_NE(0, rocket->getFlags() & LevelObject::FLAG_EXPIRED);
    EXPECT_EQ((std::vector<int>{Rocket::kExplosionSound}), heard());
    EXPECT_FLOAT_EQ(300.0f, rocket->GetPosition().Z) << "it burst in the air";
    EXPECT_TRUE(rocket->getBody()->IsSleeping());
}

TEST_F(RocketTest, TheOwnerHearsOfTheLaunchAfterItsDelayOrWhenTheRocketGoes)
{
    manager();
    Manager->setCurrentIndex(Weapon::LAUNCHER, -1);
    Weapon* launcher = Player->getWeapon();
    ASSERT_NE(nullptr, launcher);
    for (const bool destroyed : {false, true})
    {
        SCOPED_TRACE(destroyed ? "destroyed at 100 ms" : "flying");
        launcher->setClip(1);
        launcher->reloadRocket();
        Rocket* rocket = launcher->getRocket();
        ASSERT_NE(nullptr, rocket);
        EXPECT_EQ(Player, rocket->getOwner());
        EXPECT_EQ(300, rocket->getLaunchDelay());
        launcher->shootProjectile(vector3df(0, 1, 0));
        EXPECT_EQ(nullptr, launcher->getRocket());
        EXPECT_EQ(0, launcher->getClip());
        Player->setCharacterFlags(Character::ATTACK_RUNNING);
        groundAt(rocket, -100000);
        step(rocket, 100);
        if (destroyed)
        {
            GameObjectManager::s_gom->RemoveAndDestroy(rocket);
            EXPECT_EQ(Character::ATTACK_DONE, Player->getCharacterFlags());
            continue;
        }
        step(rocket, 199);
        EXPECT_TRUE(rocket->isLaunching());
        EXPECT_EQ(Character::ATTACK_RUNNING, Player->getCharacterFlags());
        step(rocket, 1);
        EXPECT_FALSE(rocket->isLaunching());
        EXPECT_EQ(Character::ATTACK_DONE, Player->getCharacterFlags());
        Player->setCharacterFlags(Character::ATTACK_RUNNING);
        step(rocket, 300);
        EXPECT_EQ(Character::ATTACK_RUNNING, Player->getCharacterFlags()) << "told once";
    }
}

TEST_F(RocketTest, ARocketSitsOnlyInTheLauncherThatLoadedIt)
{
    // Rockets sit in their owner's (the player's) launcher: another
    // launcher's reload makes none that would hang there unowned.
    manager();
    Manager->swapWeapon(Weapon::LAUNCHER);
    Weapon* held = Player->getWeapon();
    ASSERT_NE(nullptr, held->getRocket());
    duz::scene::ISceneNode* dummy = held->getSceneNode()->getSceneNodeFromUID("rocket_dummy_gun-node");
    ASSERT_NE(nullptr, dummy);
    EXPECT_EQ(1u, dummy->getChildren().size());
    Weapon* other = keep(WeaponManager::createWeapon(Weapon::LAUNCHER));
    other->reloadRocket();
    EXPECT_EQ(nullptr, other->getRocket());
    EXPECT_EQ(1u, dummy->getChildren().size());
    EXPECT_EQ(1, GameObjectManager::s_gom->GetGameObjectCountOfType(12));
}

TEST_F(RocketTest, ALauncherFiredFromACarMakesItsOwnRocket)
{
    sounds();
    manager();
    Weapon* launcher = Manager->getWeaponInList(Weapon::LAUNCHER, 0);
    launcher->setClip(1);
    s_now = 9000;
    launcher->shootProjectileFromCar(vector3df(1, 0, 0));
    EXPECT_EQ(0, launcher->getClip());
    EXPECT_EQ(nullptr, launcher->getRocket());
    EXPECT_EQ(9000u, launcher->getLastShot());
    EXPECT_EQ((std::vector<int>{242}), heard());
    EXPECT_FALSE(launcher->getFlashNode()->isVisible()) << "no flash from a car";
    Rocket* rocket = nullptr;
    for (LevelObject* o = GameObjectManager::s_gom->GetFirst(0); o; o = o->getNext())
        if (auto* r = dynamic_cast<Rocket*>(o))
            rocket = r;
    ASSERT_NE(nullptr, rocket);
    ASSERT_NE(nullptr, rocket->getBody());
    EXPECT_NEAR(20.0f, rocket->getBody()->GetLinearVelocity().x, 1e-4f);
    EXPECT_EQ(1, GameObjectManager::s_gom->GetGameObjectCountOfType(12));

    // Another kind of weapon makes none; the shot still sounds.
    Weapon* pistol = Manager->getWeaponInList(Weapon::PISTOL, 0);
    pistol->shootProjectileFromCar(vector3df(1, 0, 0));
    EXPECT_EQ(10, pistol->getClip());
    EXPECT_EQ(1, GameObjectManager::s_gom->GetGameObjectCountOfType(12));
    EXPECT_EQ((std::vector<int>{243}), heard());
}

TEST_F(RocketTest, OneEffectServesEveryBlastAndASecondRestartsIt)
{
    Explosion::loadExplosion();
    duz::scene::ISceneNode* effect = Explosion::getExplosionNode();
    ASSERT_NE(nullptr, effect);
    Explosion::loadExplosion();
    EXPECT_EQ(effect, Explosion::getExplosionNode()) << "loaded once";
    EXPECT_EQ(Smgr->getRootSceneNode(), effect->getParent());
    EXPECT_FALSE(effect->isVisible());
    duz::scene::ISceneNode* mesh = ZA3DAdavi::FindAMesh(effect);
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(13u, mesh->getMaterial(0).getMaterialType());
    EXPECT_FALSE(mesh->getMaterial(0).getFlag(duz::video::EMF_LIGHTING));
    EXPECT_TRUE(mesh->getMaterial(0).getFlag(duz::video::EMF_FOG_ENABLE));

    duz::scene::ITimelineController* clip = timeline(effect);
    ASSERT_NE(nullptr, clip);
    Explosion::drawExplosion(vector3df(100, 0, 0), vector3df(1, 1, 1));
    clip->jumpTo(clip->RangeStart + 400);
    Explosion::s_cameraShakeTimer = 250;
    Explosion::drawExplosion(vector3df(0, 700, 50), vector3df(1, 1, 1));
    EXPECT_EQ(effect, Explosion::getExplosionNode());
    EXPECT_EQ(vector3df(0, 700, 50), effect->getAbsolutePosition());
    EXPECT_TRUE(effect->isVisible());
    EXPECT_EQ(clip->RangeStart, clip->CurrentTime);
    EXPECT_FALSE(clip->getLoop());
    EXPECT_FLOAT_EQ(1000.0f, Explosion::s_cameraShakeTimer);
    ASSERT_NE(nullptr, clip->EndCallback);
    clip->EndCallback(clip, clip->EndCallbackUserData);
    EXPECT_FALSE(effect->isVisible()) << "the clip's end hides it";
}

TEST_F(RocketTest, RadiusDamageFallsOffFromTheSourceAndHurtsEachObjectOnce)
{
    LevelObject* source = keep(new LevelObject(12));
    duz::scene::ISceneNode* node = load(testsupport::kRocketScene);
    Smgr->getRootSceneNode()->addChild(node);
    source->setSceneNode(node);
    node->drop();
    source->SetPosition(vector3df(0, 0, 0));
    struct Case
    {
        vector3df at;
        int told;
        int damage;
    };
    // Radius 500, damage 100 at the centre; the query's box reaches the
    // corners, which lie beyond the radius.
    const Case cases[] = {{vector3df(0, 0, 0), 1, 100},   {vector3df(250, 0, 0), 1, 50},
                          {vector3df(0, -500, 0), 1, 0},  {vector3df(450, 450, 0), 1, 0},
                          {vector3df(0, 0, 300), 1, 40},  {vector3df(2000, 0, 0), 0, 0}};
    std::vector<TestCharacter*> victims;
    for (const Case& k : cases)
        victims.push_back(character(k.at));
    Explosion::applyExplosionDamage(source, vector3df(0, 0, 0), 500, 100);
    for (std::size_t i = 0; i < victims.size(); ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_EQ(static_cast<std::size_t>(cases[i].told), victims[i]->Damages.size());
        if (cases[i].told)
        {
            EXPECT_EQ(cases[i].damage, victims[i]->Damages[0].amount);
            EXPECT_EQ(nullptr, victims[i]->Damages[0].attacker);
            EXPECT_TRUE(victims[i]->Damages[0].ignoreArmour);
        }
    }

    // The distance is the source's, not the centre's; the source is never
    // hurt.
    victims[0]->Damages.clear();
    victims[1]->Damages.clear();
    Explosion::applyExplosionDamage(victims[1], vector3df(0, 0, 0), 500, 100);
    EXPECT_TRUE(victims[1]->Damages.empty());
    ASSERT_EQ(1u, victims[0]->Damages.size());
    EXPECT_EQ(50, victims[0]->Damages[0].amount);

    // A car of three shapes is hurt once.
    TestCharacter* car = character(vector3df(3000, 3000, 0), false);
    phys::BodyDef def;
    def.position = phys::Vec2(30, 30);
    phys::Body* body = PhysicAttributes::s_world->CreateBody(&def);
    for (float x : {-1.0f, 0.0f, 1.0f})
    {
        phys::CircleDef shape;
        shape.radius = 0.5f;
        shape.localPosition = phys::Vec2(x, 0);
        body->CreateShape(&shape);
    }
    Box2DUserInfo info;
    info.m_object = car;
    body->SetUserData(&info);
    Explosion::applyExplosionDamage(nullptr, vector3df(3000, 3000, 0), 500, 100);
    ASSERT_EQ(1u, car->Damages.size());
    EXPECT_EQ(100, car->Damages[0].amount);
    body->SetUserData(nullptr);
    PhysicAttributes::s_world->DestroyBody(body);
}

TEST_F(RocketTest, APedestrianKilledAtACarDoorVanishesAndIsNoLongerTargeted)
{
    LevelObject* source = keep(new LevelObject(12));
    TestCharacter* ped = character(vector3df(100, 0, 0));
    ped->setCharacterFlags(ped->getCharacterFlags() | Character::IN_DOOR_SEQUENCE);
    TestCharacter* bystander = character(vector3df(-100, 0, 0));
    Lock* lock = Lock::getInstance();
    lock->setTarget(ped);
    Explosion::applyExplosionDamage(source, vector3df(0, 0, 0), 500, 200);
    EXPECT_LE(ped->getHealth(), 0);
    EXPECT_EQ(0, ped->getFlags() & LevelObject::FLAG_SHOWN);
    EXPECT_FALSE(ped->getSceneNode()->isVisible());
    EXPECT_EQ(nullptr, lock->getTarget());

    // Outside a door the dead keep their place; so do the living.
    EXPECT_LE(bystander->getHealth(), 0);
    EXPECT_NE(0, bystander->getFlags() & LevelObject::FLAG_SHOWN);
}

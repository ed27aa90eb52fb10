// Weapons as the characters use them: rates of fire on the test clock,
// reloading from nothing and from the player's ammunition, the cartridges
// and hands of each shot, weapons made for characters, the launcher's
// rocket leaving its owner, and explosions.
#include "CharacterFixture.h"

#include "scene/ISceneNode.h"

#include <gtest/gtest.h>

using namespace charactertest;
using testsupport::ObjectRecordWriter;

namespace
{

// The tests set up weapons, characters and a physics world, then call the game's methods directly
// and read back clips, flags, health and animation numbers. Tests of a single weapon take it from
// the fixture, while those about the player, ammunition or rockets also install a WeaponManager,
// through which the player finds the current weapon. Where weapons or rockets are made from
// metatypes, arsenal() has to run before the manager's init(). Time passes by setting s_now or by
// handing milliseconds to Update(). Contacts are built by hand and given to the contact listener,
// so no collision has to be simulated.
class WeaponTest : public CharacterTest
{
protected:
    //! "./metatypes.gmap" with a weapon record of each type at its metatype
    //! and the rocket at 126 (placeholders elsewhere), and the manager.
    void arsenal()
    {
        // A record's place in the table is its metatype, so the unused places have to be filled
        // too or the later ones would shift.
        std::vector<ObjectRecordWriter::Sized> records(160, {ObjectRecordWriter::placeholder()});
        for (int type = 0; type < WeaponManager::WEAPONS; ++type)
            records[static_cast<std::size_t>(WeaponManager::kWeaponMetatype[type])] = {ObjectRecordWriter::weapon(
                testsupport::characterWeaponDesc("weapon" + std::to_string(type), type))};
        records[Weapon::ROCKET_METATYPE] = {ObjectRecordWriter::rocket(testsupport::characterRocketDesc("rocket"))};
        put("metatypes.gmap", ObjectRecordWriter::table(records));
        // Setup comes after the table has been written, so that the records are there to be read.
        GameObjectManager::Setup();
    }
};

} // namespace

TEST_F(WeaponTest, RecordsGiveTheWeaponsValues)
{
    Weapon* w = weapon(Weapon::DOUBLE_PISTOL);
    EXPECT_EQ(Weapon::DOUBLE_PISTOL, w->getWeaponType());
    EXPECT_EQ(10, w->getClipSize());
    EXPECT_EQ(10, w->getClip());
    EXPECT_EQ(3000, w->getRange());
    EXPECT_EQ(30, w->getCone());
    EXPECT_EQ(20, w->getDamage());
    // Rates are in shots per second: 4 means 250 ms between shots and 2 means 500 ms between dry
    // clicks, the waits timed in the next test.
    EXPECT_EQ(4, w->getShootfrequency());
    EXPECT_EQ(2, w->getDryShootfrequency());
    EXPECT_TRUE(w->isDouble());
    EXPECT_FALSE(w->isTwoHanded());
    EXPECT_TRUE(w->isGun());
    EXPECT_FALSE(w->isProjectile());
    EXPECT_TRUE(w->isLocked());
    ASSERT_NE(nullptr, w->getFlashNode());
    EXPECT_STREQ("flash_dummy_gun-node", w->getFlashNode()->getParent()->getUID());
    // The flash stays hidden until a shot shows it.
    EXPECT_FALSE(w->getFlashNode()->isVisible());
    ASSERT_NE(nullptr, w->getSecondModel());
    ASSERT_NE(nullptr, w->getSecondFlashNode());
    EXPECT_TRUE(weapon(Weapon::RIFLE)->isTwoHanded());
    EXPECT_TRUE(weapon(Weapon::LAUNCHER)->isProjectile());
    EXPECT_FALSE(weapon(Weapon::LAUNCHER)->isGun());
    EXPECT_TRUE(weapon(Weapon::SNIPER)->isGun());
    // A weapon held in one hand has no second model, so code that handles both hands must check
    // for null.
    EXPECT_EQ(nullptr, weapon(Weapon::PISTOL)->getSecondModel());
}

TEST_F(WeaponTest, ReadinessFollowsTheRateOfFireAndTheDryClicks)
{
    Weapon* w = weapon(Weapon::PISTOL);
    s_now = 10000;
    ASSERT_TRUE(w->isReady(false));
    w->shoot(false, vector3df(0, 1000, 0), vector3df(0, 0, 0));
    EXPECT_EQ(10000u, w->getLastShot());
    // One millisecond short of the 250 ms that four shots a second allow; at 10250 the wait is
    // exactly over and the weapon is ready.
    s_now = 10249;
    EXPECT_FALSE(w->isReady(false));
    s_now = 10250;
    EXPECT_TRUE(w->isReady(false));

    // Empty: never ready, a dry click at most every 500 ms (each resets
    // the clock); the clip's state may be ignored.
    w->setClip(0);
    // 499 ms after the shot there is no click and the clock stays at 10000. At 500 ms the click
    // stores 10500, so 10999 is again 499 ms and too early.
    s_now = 10499;
    EXPECT_FALSE(w->isReady(false));
    EXPECT_EQ(10000u, w->getLastShot());
    s_now = 10500;
    EXPECT_FALSE(w->isReady(false));
    EXPECT_EQ(10500u, w->getLastShot());
    s_now = 10999;
    EXPECT_FALSE(w->isReady(false));
    EXPECT_EQ(10500u, w->getLastShot());
    // With the clip ignored only the rate of fire counts, and 499 ms since the last click is more
    // than the 250 needed.
    EXPECT_TRUE(w->isReady(true));
}

TEST_F(WeaponTest, ShotsSpendCartridgesAndAlternateHandsAndSounds)
{
    Weapon* doubled = weapon(Weapon::DOUBLE_PISTOL);
    const std::uint32_t rightLast = Weapon::RIGHT_FIRED_LAST;
    // The flag tells which hand fired last: set after the first shot, cleared after the second,
    // set after the third. The flash shown belongs to the hand that fired.
    doubled->shoot(false, vector3df(0, 1000, 0), vector3df());
    EXPECT_EQ(rightLast, doubled->getWeaponFlags() & rightLast);
    EXPECT_TRUE(doubled->getFlashNode()->isVisible());
    doubled->shoot(false, vector3df(0, 1000, 0), vector3df());
    EXPECT_EQ(0u, doubled->getWeaponFlags() & rightLast);
    EXPECT_TRUE(doubled->getSecondFlashNode()->isVisible());
    doubled->shoot(false, vector3df(0, 1000, 0), vector3df());
    EXPECT_EQ(rightLast, doubled->getWeaponFlags() & rightLast);
    // Double pistols fire one hand at a time, so three shots take three cartridges: 10 - 3 = 7.
    EXPECT_EQ(7, doubled->getClip());

    Weapon* smgs = weapon(Weapon::DOUBLE_SMG);
    smgs->shoot(false, vector3df(0, 1000, 0), vector3df());
    // Double SMGs spend two cartridges on a single shot: 10 - 2 = 8.
    EXPECT_EQ(8, smgs->getClip());

    Weapon* rifle = weapon(Weapon::RIFLE);
    const std::uint32_t second = Weapon::SECOND_SOUND;
    // The flag flips with each shot, so the rifle switches between two sounds, starting with the
    // second.
    for (std::uint32_t want : {second, 0u, second})
    {
        rifle->shoot(false, vector3df(0, 1000, 0), vector3df());
        EXPECT_EQ(want, rifle->getWeaponFlags() & second);
    }
}

TEST_F(WeaponTest, ReloadingFillsFromNothingOrFromThePlayersAmmunition)
{
    setupManager({"ped"});
    auto* manager = new WeaponManager();
    WeaponManager::setInstance(manager);
    manager->init();
    Weapon* rifle = weapon(Weapon::RIFLE);
    rifle->setClip(3);
    // With true the clip is filled to its size whatever ammunition the player has; none has been
    // set yet.
    rifle->reload(true);
    EXPECT_EQ(10, rifle->getClip());

    const int ammo = rifle->getAmmoType();
    manager->setAmmo(ammo, 4, -1);
    rifle->setClip(0);
    // Fewer cartridges than a clip holds: all 4 go in and the store ends at 0, not below.
    rifle->reload(false);
    EXPECT_EQ(4, rifle->getClip());
    EXPECT_EQ(0, manager->getAmmo(ammo, -1));
    manager->setAmmo(ammo, 50, -1);
    rifle->setClip(2);
    // A full clip of 10 is taken from the store, not the 8 that are missing: 50 - 10 = 40.
    rifle->reload(false);
    EXPECT_EQ(10, rifle->getClip());
    EXPECT_EQ(40, manager->getAmmo(ammo, -1)) << "the two left in the clip are not given back";

    Weapon* launcher = weapon(Weapon::LAUNCHER);
    launcher->setClip(0);
    manager->setAmmo(launcher->getAmmoType(), 0, -1);
    // With nothing in the store the clip stays as it was.
    launcher->reload(false);
    EXPECT_EQ(0, launcher->getClip());
    manager->setAmmo(launcher->getAmmoType(), 3, -1);
    // The launcher's clip holds a single rocket, so one of the three is taken and two remain.
    launcher->reload(false);
    EXPECT_EQ(1, launcher->getClip());
    EXPECT_EQ(2, manager->getAmmo(launcher->getAmmoType(), -1));

    // Type 6 is never stored; unlimited ammunition reads at least 1 and
    // stores only more.
    manager->setAmmo(6, 9, -1);
    EXPECT_EQ(0, manager->getAmmo(6, -1));
    manager->unlimitedAmmo(true);
    manager->setAmmo(ammo, 0, -1);
    // Storing 0 is not more than the 40 already held, so the 40 stays; type 0, with nothing above
    // the minimum stored, reads as 1.
    EXPECT_EQ(40, manager->getAmmo(ammo, 0));
    EXPECT_EQ(1, manager->getAmmo(0, 1));
}

TEST_F(WeaponTest, ThePlayerReloadsOnlyWithAmmunitionOthersAlways)
{
    arsenal();
    auto* manager = new WeaponManager();
    WeaponManager::setInstance(manager);
    manager->init();
    TestCharacter* npc = character();
    npc->TheWeapon = weapon(Weapon::PISTOL);
    npc->TheWeapon->setClip(0);
    npc->checkForWeaponReload();
    // No ammunition was given to anyone, yet the clip is full: characters other than the player
    // reload from nothing.
    EXPECT_EQ(10, npc->TheWeapon->getClip());
    EXPECT_EQ(51, npc->getCurrentAnimation());
    EXPECT_TRUE(npc->isAnimationLooping());
    npc->Police = true;
    npc->TheWeapon->setClip(0);
    // The reload clip is stopped so that the second reload starts from the same state as the
    // first, with only Police changed.
    npc->setAnimation(-1, 1.0f, false, false, false);
    npc->checkForWeaponReload();
    EXPECT_EQ(56, npc->getCurrentAnimation());

    // The player's weapon is the manager's current one.
    TestPlayer* player = character<TestPlayer>();
    manager->setCurrentIndex(Weapon::PISTOL, -1);
    Weapon* pistol = player->getWeapon();
    ASSERT_NE(nullptr, pistol);
    EXPECT_EQ(Weapon::PISTOL, pistol->getWeaponType());
    pistol->setClip(0);
    player->checkForWeaponReload();
    // Without ammunition neither the clip nor the animation changes, so the player does not act
    // out a reload that cannot happen.
    EXPECT_EQ(0, pistol->getClip());
    EXPECT_EQ(-1, player->getCurrentAnimation());
    manager->setAmmo(pistol->getAmmoType(), 25, -1);
    player->checkForWeaponReload();
    EXPECT_EQ(10, pistol->getClip());
    // A whole clip came from the store: 25 - 10 = 15.
    EXPECT_EQ(15, manager->getAmmo(pistol->getAmmoType(), -1));
}

TEST_F(WeaponTest, WeaponsMadeForCharactersAreHiddenAndCounted)
{
    arsenal();
    // Types on either side of the valid range give null, which a caller has to check for.
    EXPECT_EQ(nullptr, WeaponManager::createWeapon(10));
    EXPECT_EQ(nullptr, WeaponManager::createWeapon(-1));
    Weapon* w = keep(WeaponManager::createWeapon(Weapon::SHOTGUN));
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(Weapon::SHOTGUN, w->getWeaponType());
    ASSERT_NE(nullptr, w->getSceneNode());
    EXPECT_FALSE(w->getSceneNode()->isVisible());
    // The count of one also shows that the two refused calls left no object behind.
    EXPECT_EQ(1, GameObjectManager::s_gom->GetGameObjectCountOfType(4));
}

TEST_F(WeaponTest, TheLaunchersRocketLeavesItsOwnerAndExplodesOnTheGround)
{
    arsenal();
    auto* manager = new WeaponManager();
    WeaponManager::setInstance(manager);
    TestPlayer* player = character<TestPlayer>(vector3df(0, 0, 100));
    manager->setPlayer(player);
    manager->init();
    manager->setCurrentIndex(Weapon::LAUNCHER, -1);
    Weapon* launcher = player->getWeapon();
    ASSERT_NE(nullptr, launcher);
    launcher->SetPosition(vector3df(0, 0, 150));
    launcher->reloadRocket();
    // Until it is fired the rocket belongs to the launcher and hangs on its gun node, so it moves
    // with the weapon.
    Rocket* rocket = launcher->getRocket();
    ASSERT_NE(nullptr, rocket);
    EXPECT_EQ(launcher, rocket->getLauncher());
    EXPECT_EQ(player, rocket->getOwner());
    EXPECT_STREQ("rocket_dummy_gun-node", rocket->getSceneNode()->getParent()->getUID());
    launcher->reloadRocket();
    EXPECT_EQ(rocket, launcher->getRocket()) << "one rocket at a time";

    // The fire clip's end launches it toward the target.
    TestCharacter* target = character(vector3df(0, 2000, 125));
    player->SetTarget(target);
    player->setAnimation(69, 1.0f, false, false, false);
    // The start of the attack is not played here, so its flag is set by hand; the launch delay's
    // end must clear it and set ATTACK_DONE.
    player->setCharacterFlags(Character::ATTACK_RUNNING);
    ASSERT_TRUE(player->shoot(1.0f, false));
    // Firing hands the rocket over: the launcher forgets it, the clip is emptied, and the rocket
    // joins an object list and the root scene node. From then on it no longer follows the weapon.
    // The test's own pointer stays good because the object itself is the same.
    EXPECT_EQ(nullptr, launcher->getRocket());
    EXPECT_EQ(0, launcher->getClip());
    EXPECT_EQ(GameObjectManager::s_gom->getObjectList(0), rocket->getList());
    EXPECT_EQ(Smgr->getRootSceneNode(), rocket->getSceneNode()->getParent());
    ASSERT_NE(nullptr, rocket->getBody());
    // A sensor reports its contacts but is not pushed by them, so touching something does not turn
    // the rocket off its line.
    EXPECT_TRUE(rocket->getBody()->GetShapeList()->IsSensor());
    // The target lies straight ahead along y, so the whole speed of 20 is in y and none in x.
    EXPECT_NEAR(20.0f, rocket->getBody()->GetLinearVelocity().y, 1e-3);
    EXPECT_NEAR(0.0f, rocket->getBody()->GetLinearVelocity().x, 1e-3);
    EXPECT_TRUE(rocket->isLaunching());

    // The ground lies at 0 under it (no height map: the probe's last known
    // ground).
    PhysicInfo& probe = rocket->getPhysicAttributes()->m_probes[0];
    // The probe is a reference into the rocket's own attributes; changing it later raises the
    // ground under the rocket.
    probe.m_lastPos = vector3df(0, 0, 0);

    // Its owner hears of it once the launch delay has passed.
    rocket->Update(200);
    // After 200 ms the delay is still running; the next 100 ms bring the total to 300 and end it.
    EXPECT_TRUE(rocket->isLaunching());
    EXPECT_EQ(0, player->getCharacterFlags() & Character::ATTACK_DONE);
    rocket->Update(100);
    EXPECT_FALSE(rocket->isLaunching());
    EXPECT_NE(0, player->getCharacterFlags() & Character::ATTACK_DONE);
    EXPECT_EQ(0, player->getCharacterFlags() & Character::ATTACK_RUNNING);

    // It flies on the launch line, level here, above the ground.
    const float launchHeight = rocket->GetPosition().Z;
    for (int i = 0; i < 30; ++i)
    {
        // The world steps first, so that Update() then sees where the body has got to.
        PhysicAttributes::s_world->Step(1.0f / 60, 10);
        rocket->Update(16);
    }
    // Thirty steps of 1/60 s are half a second; at 20 a second that is 10 physics units, or 1000
    // in world units at 100 to one.
    EXPECT_NEAR(1000.0f - 10.0f, rocket->GetPosition().Y, 5.0f);
    EXPECT_FLOAT_EQ(launchHeight, rocket->GetPosition().Z);
    EXPECT_EQ(0, rocket->getFlags() & LevelObject::FLAG_EXPIRED);

    // Where the ground rises to its height it explodes: stopped, the camera
    // shaken; the same update marks it for removal.
    Explosion::s_cameraShakeTimer = 0;
    // Ten units above the flight line, so the rocket is now below the ground.
    probe.m_lastPos.Z = launchHeight + 10;
    rocket->Update(16);
    EXPECT_FLOAT_EQ(1000.0f, Explosion::s_cameraShakeTimer);
    // A sleeping body is no longer moved by the world's steps, which is how the rocket is stopped.
    EXPECT_TRUE(rocket->getBody()->IsSleeping());
    EXPECT_NE(0, rocket->getFlags() & LevelObject::FLAG_EXPIRED);
}

TEST_F(WeaponTest, ExplosionsHurtByDistanceFromTheirSource)
{
    LevelObject* source = keep(new LevelObject(12));
    duz::scene::ISceneNode* node = load(testsupport::kRocketScene);
    Smgr->getRootSceneNode()->addChild(node);
    source->setSceneNode(node);
    node->drop();
    source->SetPosition(vector3df(0, 0, 0));
    TestCharacter* centre = character(vector3df(0, 0, 0));
    TestCharacter* half = character(vector3df(250, 0, 0));
    TestCharacter* edge = character(vector3df(0, 500, 0));
    TestCharacter* far = character(vector3df(2000, 0, 0));
    // Damage falls off in a straight line from 100 at the centre to 0 at the radius of 500. At 250
    // away that gives 100 * (1 - 250 / 500) = 50, at 500 it gives 0, and the character at 2000 is
    // not told at all.
    Explosion::applyExplosionDamage(source, vector3df(0, 0, 0), 500, 100);
    ASSERT_EQ(1u, centre->Damages.size());
    EXPECT_EQ(100, centre->Damages[0].amount);
    EXPECT_EQ(nullptr, centre->Damages[0].attacker);
    EXPECT_TRUE(centre->Damages[0].ignoreArmour);
    ASSERT_EQ(1u, half->Damages.size());
    EXPECT_EQ(50, half->Damages[0].amount);
    ASSERT_EQ(1u, edge->Damages.size()) << "in the box: told, with nothing";
    // Being told of damage does not mean losing health; whoever receives it has to cope with an
    // amount of 0.
    EXPECT_EQ(0, edge->Damages[0].amount);
    EXPECT_TRUE(far->Damages.empty());

    // The source never hurts itself.
    Explosion::applyExplosionDamage(centre, vector3df(0, 0, 0), 500, 100);
    // The single entry is the one from the first explosion; the second added none, not even one of
    // 0.
    EXPECT_EQ(1u, centre->Damages.size());
}

namespace
{

//! A car as the contact rules see it: a kind-3 object with a speed.
class ContactCar : public LevelObject
{
public:
    ContactCar() : LevelObject(3) {}
    float GetSpeed() const override { return Speed; }
    bool isDead() override { return false; }
    // Public so that a test can choose a speed; the default is fast enough to knock a character
    // down.
    float Speed = 30;
};

//! A contact point between the first shapes of two bodies, with the
//! velocity of the second relative to the first.
phys::ContactPoint contactOf(phys::Body* a, phys::Body* b, float vx = 0, float vy = 0)
{
    phys::ContactPoint p;
    // Both bodies need a shape before this is called, otherwise the point would carry a null one.
    p.shape1 = a->GetShapeList();
    p.shape2 = b->GetShapeList();
    p.velocity = phys::Vec2(vx, vy);
    return p;
}

} // namespace

TEST_F(WeaponTest, RocketsExplodeOnWhatTheyTouchButTheirOwner)
{
    arsenal();
    auto* manager = new WeaponManager();
    WeaponManager::setInstance(manager);
    TestPlayer* player = character<TestPlayer>(vector3df(0, 0, 100));
    manager->init();
    manager->setCurrentIndex(Weapon::LAUNCHER, -1);
    Weapon* launcher = player->getWeapon();
    launcher->reloadRocket();
    Rocket* rocket = launcher->getRocket();
    ASSERT_NE(nullptr, rocket);
    // Fired straight from the launcher, without the player's fire clip or a target.
    launcher->shootProjectile(vector3df(0, 1, 0));
    ASSERT_NE(nullptr, rocket->getBody());
    ContactListener* rules = PhysicAttributes::s_contactListener;

    phys::ContactPoint owner = contactOf(rocket->getBody(), player->getBody());
    // The listener is called directly, so the world does not have to step for the contact to
    // happen.
    rules->Add(&owner);
    EXPECT_FALSE(rocket->hasExploded());

    // Another object's sensor: nothing either.
    phys::BodyDef def;
    phys::Body* sensorBody = PhysicAttributes::s_world->CreateBody(&def);
    phys::CircleDef sensor;
    sensor.isSensor = true;
    sensorBody->CreateShape(&sensor);
    Box2DUserInfo sensorInfo;
    TestCharacter* bystander = character(vector3df(500, 500, 0));
    sensorInfo.m_object = bystander;
    sensorBody->SetUserData(&sensorInfo);
    // The rocket is the second shape here and the first in the contact with its owner, so the
    // rules have to find it on either side.
    phys::ContactPoint touch = contactOf(sensorBody, rocket->getBody());
    rules->Add(&touch);
    EXPECT_FALSE(rocket->hasExploded());
    // The body stays in the world but the info is a local of this test, so the pointer is cleared
    // before it can dangle.
    sensorBody->SetUserData(nullptr);

    // A wall: the explosion with its effect.
    phys::Body* wall = PhysicAttributes::s_world->CreateBody(&def);
    phys::PolygonDef box;
    box.SetAsBox(1, 1);
    wall->CreateShape(&box);
    Explosion::s_cameraShakeTimer = 0;
    // The wall has no user data, so the rules meet a body with no object behind it and the rocket
    // must still explode.
    phys::ContactPoint hit = contactOf(wall, rocket->getBody());
    rules->Add(&hit);
    EXPECT_TRUE(rocket->hasExploded());
    EXPECT_FLOAT_EQ(1000.0f, Explosion::s_cameraShakeTimer);

    // A rocket gone before its launch delay tells its owner as it goes.
    launcher->setClip(1);
    // The first rocket left the launcher when it was fired, so there is room to load another.
    launcher->reloadRocket();
    Rocket* second = launcher->getRocket();
    ASSERT_NE(nullptr, second);
    launcher->shootProjectile(vector3df(1, 0, 0));
    player->setCharacterFlags(Character::ATTACK_RUNNING);
    // This destroys the rocket, so the pointer must not be used afterwards; its owner is told on
    // the way.
    GameObjectManager::s_gom->RemoveAndDestroy(second);
    // The whole flag word is compared: ATTACK_RUNNING is gone and nothing but ATTACK_DONE is set.
    // Without this the player would be left waiting for an attack that has no rocket any more.
    EXPECT_EQ(Character::ATTACK_DONE, player->getCharacterFlags());
}

TEST_F(WeaponTest, CarsKnockCharactersDownFromTheSideTheyHit)
{
    struct Case
    {
        float vx, vy;
        int side;
        int clip;
    };
    // The character faces -y; its right is -x.
    const Case cases[] = {{0, 10, 1, 19}, {0, -10, 0, 19}, {10, 0, 3, 17}, {-10, 0, 2, 18}};
    ContactListener* rules = PhysicAttributes::s_contactListener;
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.vx << "," << k.vy);
        const float v[2] = {k.vx, k.vy}, f[2] = {0, -1}, r[2] = {-1, 0};
        // The side follows the contact velocity along the facing and right directions. (0, 10)
        // along the facing (0, -1) is -10 and gives 1, while (0, -10) gives +10 and 0. (10, 0)
        // along the right (-1, 0) is -10 and gives 3, and the opposite gives 2. Sides 0 and 1
        // share a fall clip; 2 and 3 have their own.
        EXPECT_EQ(k.side, ContactListener::hitSide(v, f, r));
        // A new character for each case, so that health starts at 100 and no earlier car is
        // remembered.
        TestCharacter* c = character();
        c->goToIdle();
        auto* car = keep(new ContactCar());
        car->setMetatype(VehicleMetatype);
        phys::BodyDef def;
        phys::Body* body = PhysicAttributes::s_world->CreateBody(&def);
        phys::CircleDef shape;
        body->CreateShape(&shape);
        Box2DUserInfo info;
        // The rules get from a body to its game object through this info, so it has to be set
        // before the contact is added.
        info.m_object = car;
        body->SetUserData(&info);
        phys::ContactPoint p = contactOf(body, c->getBody(), k.vx, k.vy);
        rules->Add(&p);
        EXPECT_EQ(k.clip, c->getCurrentAnimation());
        EXPECT_EQ(car, c->getHitByVehicle());
        EXPECT_EQ(car, c->getTarget());
        // A contact speed of 10 m/s is 10 * 3.6 = 36 km/h, which here costs 29 of the 100 health.
        EXPECT_EQ(71, c->getHealth()) << "36 km/h";
        // Knocked down once: the same car does nothing more.
        c->setAnimation(-1, 1.0f, false, false, false);
        // The animation was cleared just before, so a second knock would show as a clip other than
        // -1.
        rules->Add(&p);
        EXPECT_EQ(-1, c->getCurrentAnimation());
        // The info and the body's user data part here, since the body outlives this pass of the
        // loop and the info does not.
        body->SetUserData(nullptr);
    }

    // Slow cars and slow contacts hurt nobody.
    for (float carSpeed : {18.0f, 30.0f})
    {
        TestCharacter* c = character();
        auto* car = keep(new ContactCar());
        car->setMetatype(VehicleMetatype);
        car->Speed = carSpeed;
        phys::BodyDef def;
        phys::Body* body = PhysicAttributes::s_world->CreateBody(&def);
        phys::CircleDef shape;
        body->CreateShape(&shape);
        Box2DUserInfo info;
        info.m_object = car;
        body->SetUserData(&info);
        // Each pass is too slow in one way only: the car at 18 has a contact of 10, the car at 30
        // a contact of 5. A hit therefore needs both speeds to be high enough. The character is
        // the first shape this time, the reverse of the cases above.
        phys::ContactPoint p = contactOf(c->getBody(), body, 0, carSpeed > 20 ? 5.0f : 10.0f);
        rules->Add(&p);
        EXPECT_EQ(nullptr, c->getHitByVehicle()) << carSpeed;
        EXPECT_EQ(100, c->getHealth());
        body->SetUserData(nullptr);
    }
}

// The drive-by shot from a car: only a ready weapon other than fists fires;
// the gun fires from the roof at the lock-on target, the tracer ending
// where the shot hit; without a target along the car's front to the end of
// the tracer's reach; the player's empty gun reloads from his ammunition.
#include "WeaponFixture.h"

#include "Interface/Lock.h"
#include "World/Vehicle.h"

#include "scene/ISceneNode.h"

#include <gtest/gtest.h>

#include <vector>

using namespace weapontest;

namespace
{

class DriveByTest : public WeaponFixture
{
protected:
    void SetUp() override
    {
        WeaponFixture::SetUp();
        arsenal();
        traces();
    }
    void TearDown() override
    {
        Lock::clean();
        WeaponFixture::TearDown();
    }

    //! A car at the origin with a box for a body, facing the way its node
    //! does.
    Vehicle* car()
    {
        auto* v = keep(new Vehicle(3));
        v->setMetatype(VehicleMetatype);
        duz::scene::ISceneNode* node = load(testsupport::kRocketScene);
        Smgr->getRootSceneNode()->addChild(node);
        v->setSceneNode(node);
        node->drop();
        v->SetPosition(vector3df(0, 0, 0));
        return v;
    }
};

} // namespace

TEST_F(DriveByTest, ThePlayersGunFiresFromTheRoofAtTheLockedTarget)
{
    sounds();
    manager(vector3df(5000, 5000, 0));
    Manager->getWeaponInList(Weapon::PISTOL, 0)->unlock();
    Manager->swapWeapon(Weapon::PISTOL);
    Weapon* pistol = Player->getWeapon();
    ASSERT_NE(nullptr, pistol);
    Vehicle* v = car();
    v->setDriver(Player);
    TestCharacter* target = character(vector3df(0, 1000, 0));
    Lock::getInstance()->setTarget(target);

    pistol->setClip(1);
    Manager->setAmmo(pistol->getAmmoType(), 25, -1);
    s_now = 20000;
    v->shoot();
    ASSERT_EQ(1u, target->Damages.size());
    EXPECT_EQ(pistol->getDamage(), target->Damages[0].amount);
    EXPECT_EQ(v, target->Damages[0].attacker);
    ASSERT_EQ(1, ZA3DAdavi::s_bulletTraceManager->getCount());
    const BulletTraceManager::Trace& trace = ZA3DAdavi::s_bulletTraceManager->getTrace(0);
    EXPECT_EQ(vector3df(0, 0, 100), trace.start);
    EXPECT_LT(trace.end.Y, 1000.0f) << "the tracer ends where it hit";
    EXPECT_GT(trace.end.Y, 900.0f);
    EXPECT_EQ(target, Lock::s_lock->getTarget());
    EXPECT_EQ(20000u, pistol->getLastShot());
    EXPECT_EQ((std::vector<int>{227, 243}), heard()) << "the reload and the shot";
    EXPECT_EQ(10, pistol->getClip()) << "reloaded from the player's ammunition";
    EXPECT_EQ(15, Manager->getAmmo(pistol->getAmmoType(), -1));

    // Not ready yet: nothing.
    s_now = 20100;
    v->shoot();
    EXPECT_EQ(10, pistol->getClip());
    EXPECT_EQ(1u, target->Damages.size());

    // Fists never fire from a car.
    Manager->swapWeapon(Weapon::FISTS);
    s_now = 30000;
    v->shoot();
    EXPECT_EQ(1, ZA3DAdavi::s_bulletTraceManager->getCount());
    EXPECT_TRUE(heard().empty());
}

TEST_F(DriveByTest, WithNothingToAimAtTheGunFiresAlongTheCarsFront)
{
    Vehicle* v = car();
    TestCharacter* driver = character(vector3df(0, 0, 0), false);
    driver->TheWeapon = keep(WeaponManager::createWeapon(Weapon::DOUBLE_SMG));
    v->setDriver(driver);
    Lock::getInstance();
    s_now = 40000;
    v->shoot();
    EXPECT_EQ(8, driver->TheWeapon->getClip());
    ASSERT_EQ(2, ZA3DAdavi::s_bulletTraceManager->getCount());
    const vector3df front = v->GetFront();
    for (int i = 0; i < 2; ++i)
    {
        const BulletTraceManager::Trace& trace = ZA3DAdavi::s_bulletTraceManager->getTrace(i);
        EXPECT_EQ(vector3df(0, 0, 100), trace.start);
        EXPECT_TRUE(trace.end.equals(vector3df(0, 0, 100) + front * 7500.0f, 0.01f));
    }
    EXPECT_EQ(nullptr, Lock::s_lock->getTarget());

    // The driver's launcher fires its rocket along the front.
    Weapon* launcher = keep(WeaponManager::createWeapon(Weapon::LAUNCHER));
    driver->TheWeapon = launcher;
    s_now = 50000;
    v->shoot();
    EXPECT_EQ(50000u, launcher->getLastShot()) << "no rocket loaded: the time stamp and the sound";
    EXPECT_EQ(1, launcher->getClip());
}

// Shops: the repair price in integers, what a repair shop decides for an
// undamaged car, too little cash and unlimited cash, triggering only while
// shown, the drive into and out of a repair shop, the closest shop the
// player walks into, ids by kind, the shops opened as the statistics mark
// them, and unlocking by the camera's distance.
#include "PlayerVehicleFixture.h"
#include "StatisticsFixture.h"

#include "Interface/CameraManager.h"
#include "Interface/FollowCamera.h"
#include "States/GSShopMenus.h"
#include "States/MenuManager.h"
#include "States/StateMachine.h"
#include "World/Shop.h"

using namespace playervehicletest;

namespace
{

// Shops and cars here are built from freshly written object records, and most tests call trigger()
// directly, while the two about moving around go through Update(). The helpers pass what they make
// through keep().
class ShopTest : public PlayerVehicleTest
{
protected:
    // The base fixture goes first, then the state machine is emptied, so the tests can count its
    // states from zero.
    void SetUp() override
    {
        PlayerVehicleTest::SetUp();
        // The states other tests' wanted levels left.
        StateMachine::resetInstance();
    }
    void TearDown() override
    {
        StateMachine::resetInstance();
        // Shop ids are counted across the whole process. Without this reset, a test that expects
        // its first rental or weapon shop to have id 0 would depend on the tests run before it.
        Shop::resetAchievementCounters();
        CameraManager::clean();
        PlayerVehicleTest::TearDown();
    }
    //! A shop of the kind (its metatype) at p with the trigger radius, not
    //! enabled; shown (in list 0) unless asked otherwise.
    Shop* shop(int kind, const vector3df& p, int radius = 500, bool shown = true)
    {
        testsupport::CheckpointDesc d;
        d.marker.head.type = 13;
        d.marker.head.name = "shop";
        d.marker.head.flags = 0;
        // The record holds whole numbers, so X and Y lose any fraction. The Z of p is not written,
        // and the height stays at the descriptor's default.
        d.marker.head.position[0] = static_cast<std::int32_t>(p.X);
        d.marker.head.position[1] = static_cast<std::int32_t>(p.Y);
        d.radius = radius;
        const auto record = worldobjects::readObjectRecord<Structs::CheckpointShop>(
            testsupport::ObjectRecordWriter::checkpoint(d));
        auto* s = keep(new Shop(13));
        // The metatype is the shop's kind, and it is set before Load and show so that both run on
        // a shop that already knows its kind.
        s->setMetatype(static_cast<std::uint8_t>(kind));
        s->Load(record);
        if (shown)
            s->show();
        return s;
    }
    //! A car of the repair price and health, driven by the player.
    Vehicle* driven(PlayerTest* p, int price, int health, int maximum)
    {
        testsupport::VehicleDesc d = testsupport::carRecord("car_01", "./car.bcol");
        d.repairPrice = price;
        d.health = health;
        d.maximumHealth = maximum;
        const auto record =
            worldobjects::readObjectRecord<Structs::Vehicle>(testsupport::ObjectRecordWriter::vehicle(d));
        auto* v = keep(new Vehicle(3));
        v->setMetatype(VehicleMetatype);
        v->Load(record);
        v->WarmUp();
        // The record already carries this health. It is set again after WarmUp so that the damage
        // a test prices is exactly the one it asked for.
        v->setHealth(health);
        seat(p, v);
        return v;
    }
};

} // namespace

// The cost is the price times the missing health over the maximum: 700 at health 3 of 7 gives 700
// * 4 / 7 = 400. A maximum of zero or less has no answer and returns -1 instead of dividing. In
// the last row 2000000000 times 100 does not fit in 32 bits, so a plain int product would fail it.
TEST(ShopRepairCost, IsThePriceOfTheDamageInIntegers)
{
    struct Case
    {
        int price, health, maximum, cost;
    };
    const Case cases[] = {{1000, 500, 1000, 500}, {700, 3, 7, 400}, {700, 0, 7, 700},  {999, 1, 3, 666},
                          {1000, 1000, 1000, 0},  {100, 5, 0, -1},  {100, 5, -3, -1}, {2000000000, 0, 100, 2000000000}};
    for (const Case& c : cases)
        EXPECT_EQ(c.cost, Shop::repairCost(c.price, c.health, c.maximum)) << c.price << " " << c.health << "/" << c.maximum;
}

TEST_F(ShopTest, ARepairShopPricesTheDamageOrSaysWhyNot)
{
    PlayerTest* p = player(vector3df(0, 0, 0));
    Shop* repair = shop(Shop::KIND_CAR_REPAIR, vector3df(0, 0, 0));
    // On foot: nothing at all.
    repair->trigger(true);
    EXPECT_EQ(Shop::OUTCOME_NONE, repair->getLastOutcome());

    // At full health the shop counts as triggered although it opens no menu, so triggered() alone
    // does not tell that a screen is up. The outcome does.
    Vehicle* v = driven(p, 1000, 1000, 1000);
    repair->trigger(true);
    EXPECT_TRUE(repair->triggered());
    EXPECT_EQ(Shop::OUTCOME_NO_DAMAGE, repair->getLastOutcome()) << "message 12333, no menu";

    // Half the health is missing, so the cost is 1000 * 500 / 1000 = 500.
    v->setHealth(500);
    repair->trigger(true);
    EXPECT_EQ(Shop::OUTCOME_REPAIR_MENU, repair->getLastOutcome());
    EXPECT_EQ(500, repair->getRepairCost());
    // The garage's question holds the game with the price.
    EXPECT_EQ(500, MenuManager::getInstance()->getRepairCost());
    EXPECT_EQ(1, StateMachine::getInstance()->getStateCount());
    EXPECT_NE(nullptr, dynamic_cast<GSCarRepairMenu*>(StateMachine::getInstance()->getTopState()));
    // The menu state is cleared by hand before the shop is triggered again, so the cash cases do
    // not start with the earlier menu still held.
    StateMachine::resetInstance();

    // One less than the price of 500 is the smallest shortfall that must be refused.
    p->setCash(499);
    repair->trigger(true);
    EXPECT_EQ(Shop::OUTCOME_NO_CASH, repair->getLastOutcome()) << "message 12332";
    // The cash stays at 499, so only the unlimited flag can turn the refusal into a menu.
    p->richAsCroesus(true);
    repair->trigger(true);
    EXPECT_EQ(Shop::OUTCOME_REPAIR_MENU, repair->getLastOutcome()) << "unlimited cash pays";
}

TEST_F(ShopTest, OnlyAShownShopTriggersAndEachKindOpensItsMenu)
{
    player(vector3df(0, 0, 0));
    // The player stands at the shop's very centre, which leaves being hidden as the only reason
    // for nothing to happen.
    Shop* hidden = shop(Shop::KIND_WEAPON_SHOP, vector3df(0, 0, 0), 500, false);
    hidden->trigger(true);
    EXPECT_FALSE(hidden->triggered());
    EXPECT_EQ(Shop::OUTCOME_NONE, hidden->getLastOutcome());
    EXPECT_EQ(0, StateMachine::getInstance()->getStateCount());
    // Each shop holds the game in the state of its menu screen.
    Shop* weapons = shop(Shop::KIND_WEAPON_SHOP, vector3df(0, 0, 0));
    weapons->trigger(true);
    EXPECT_EQ(Shop::OUTCOME_WEAPON_MENU, weapons->getLastOutcome());
    EXPECT_NE(nullptr, dynamic_cast<GSWeaponShopMenu*>(StateMachine::getInstance()->getTopState()));
    // Emptied so that the count of 1 further down can only be the rental's own state.
    StateMachine::resetInstance();
    Shop* rental = shop(Shop::KIND_CAR_RENTAL, vector3df(0, 0, 0));
    rental->trigger(true);
    EXPECT_EQ(Shop::OUTCOME_RENTAL_MENU, rental->getLastOutcome());
    EXPECT_EQ(1, StateMachine::getInstance()->getStateCount());
    EXPECT_NE(nullptr, dynamic_cast<GSCarRentalMenu*>(StateMachine::getInstance()->getTopState()));
    rental->trigger(false);
    EXPECT_FALSE(rental->triggered());
}

// The shop is at x 2000 with radius 300, and only the car's position changes between the updates:
// on the edge, inside, still inside, then out.
TEST_F(ShopTest, DrivingIntoARepairShopTriggersItOnceAndLeavingClosesIt)
{
    CameraManager::getInstance()->getFollowCamera()->setPosition(vector3df(0, 0, 0));
    PlayerTest* p = player(vector3df(0, 0, 0));
    Shop* repair = shop(Shop::KIND_CAR_REPAIR, vector3df(2000, 0, 0), 300);
    Vehicle* v = driven(p, 1000, 40, 100);
    // 2300 is exactly 300 from the centre. The test for being inside is strict, so this distance
    // is still outside.
    v->SetPosition(vector3df(2300, 0, 0));
    repair->Update(16);
    EXPECT_FALSE(repair->triggered()) << "on the radius: not inside";
    v->SetPosition(vector3df(1800, 0, 0));
    repair->Update(16);
    EXPECT_TRUE(repair->triggered());
    // 60 of 100 health is missing: 1000 * 60 / 100 = 600.
    EXPECT_EQ(600, repair->getRepairCost());
    // While inside, the shop is not triggered again (the player leaves the
    // menu and still stands in the shop).
    p->setCash(0);
    repair->Update(16);
    EXPECT_EQ(Shop::OUTCOME_REPAIR_MENU, repair->getLastOutcome());
    v->SetPosition(vector3df(3000, 0, 0));
    repair->Update(16);
    EXPECT_FALSE(repair->triggered());
    EXPECT_EQ(Shop::OUTCOME_REPAIR_MENU, repair->getLastOutcome()) << "leaving opens nothing";
}

// The closest shop is kept by the player and set from the shops' own updates, so each shop has to
// be updated before it can take that place.
TEST_F(ShopTest, WalkingIntoAShopMakesItTheClosestAndAnotherClosesTheFormer)
{
    CameraManager::getInstance()->getFollowCamera()->setPosition(vector3df(0, 0, 0));
    PlayerTest* p = player(vector3df(0, 0, 0));
    // 800 away with a radius of 500: the player is outside, and no closest shop is set.
    Shop* far = shop(Shop::KIND_CAR_RENTAL, vector3df(800, 0, 0), 500);
    far->Update(16);
    EXPECT_EQ(nullptr, p->getClosestShop());
    Shop* rental = shop(Shop::KIND_CAR_RENTAL, vector3df(300, 0, 0), 500);
    rental->Update(16);
    EXPECT_EQ(rental, p->getClosestShop());
    // Triggered by hand so that there is an open shop for the next one to close.
    rental->trigger(true);
    Shop* weapons = shop(Shop::KIND_WEAPON_SHOP, vector3df(-300, 0, 0), 500);
    // Both shops are 300 from the player and contain him, so the place goes to the shop updated
    // last, not to a nearer one.
    weapons->Update(16);
    EXPECT_EQ(weapons, p->getClosestShop());
    EXPECT_FALSE(rental->triggered()) << "the former closest shop closed";
}

// Ids follow the order of creation within a kind. The repair shop between the others must not move
// either count, so the second weapon shop still gets 1.
TEST_F(ShopTest, RentalAndWeaponShopsCountTheirIdsApart)
{
    EXPECT_EQ(0, shop(Shop::KIND_CAR_RENTAL, vector3df(0, 0, 0))->getId());
    EXPECT_EQ(0, shop(Shop::KIND_WEAPON_SHOP, vector3df(0, 0, 0))->getId());
    EXPECT_EQ(1, shop(Shop::KIND_CAR_RENTAL, vector3df(0, 0, 0))->getId());
    EXPECT_EQ(0, shop(Shop::KIND_CAR_REPAIR, vector3df(0, 0, 0))->getId()) << "repair shops take none";
    EXPECT_EQ(1, shop(Shop::KIND_WEAPON_SHOP, vector3df(0, 0, 0))->getId());
    Shop::resetAchievementCounters();
    EXPECT_EQ(0, shop(Shop::KIND_CAR_RENTAL, vector3df(0, 0, 0))->getId());
}

// Each statistic is a set of bits, one per shop id: 36 for weapon shops and 37 for rentals. A
// weapon shop with id 1 gives 1 << 1 = 2, and a rental with id 0 gives 1.
TEST_F(ShopTest, OpeningAShopMarksItsIdAmongItsKind)
{
    statisticstest::LoadedStatistics stats;
    player(vector3df(0, 0, 0));
    // Made only to take weapon id 0, so the shop opened below has id 1 and its bit differs from
    // the first rental's.
    shop(Shop::KIND_WEAPON_SHOP, vector3df(0, 0, 0));
    Shop* weapons = shop(Shop::KIND_WEAPON_SHOP, vector3df(0, 0, 0));
    Shop* rental = shop(Shop::KIND_CAR_RENTAL, vector3df(0, 0, 0));
    Shop* hidden = shop(Shop::KIND_CAR_RENTAL, vector3df(0, 0, 0), 500, false);
    hidden->trigger(true);
    EXPECT_EQ(0, stats.value(37)) << "a shop not shown opens nothing";
    weapons->trigger(true);
    rental->trigger(true);
    EXPECT_EQ(1 << 1, stats.value(36)) << "the second weapon shop";
    EXPECT_EQ(1 << 0, stats.value(37)) << "the first rental";
}

// The list an unlocked shop moves to depends on its distance from the camera: up to and including
// 10000 it goes to list 0, beyond that to list 1. Locking puts it back in list 2.
TEST_F(ShopTest, UnlockingAFarShopOnlyFlagsItANearOneIsEnabled)
{
    CameraManager::getInstance()->getFollowCamera()->setPosition(vector3df(0, 0, 0));
    Shop* far = shop(Shop::KIND_WEAPON_SHOP, vector3df(10001, 0, 0), 500, false);
    // The helper does not show these shops, so the test puts them in list 2 itself, where a locked
    // shop belongs, before unlocking them.
    GameObjectManager::s_gom->Add(far, 2);
    far->unlock();
    EXPECT_TRUE(far->unlocked());
    EXPECT_EQ(far, GameObjectManager::s_gom->GetFirst(1));
    Shop* near = shop(Shop::KIND_WEAPON_SHOP, vector3df(10000, 0, 0), 500, false);
    GameObjectManager::s_gom->Add(near, 2);
    near->unlock();
    EXPECT_TRUE(near->unlocked());
    EXPECT_EQ(near, GameObjectManager::s_gom->GetFirst(0));
    near->lock();
    EXPECT_FALSE(near->unlocked());
    EXPECT_EQ(near, GameObjectManager::s_gom->GetFirst(2));
}

// The player's arsenal: the weapons of each context, selection on foot and
// while driving, limits and the weapon remembered under them, unlocking
// with ammunition, locking everything, the keep-weapons price, the weapons
// in the player's hands, and a long random run of every operation against
// a small model of the rules written here.
#include "WeaponFixture.h"

#include "World/Vehicle.h"

#include "scene/ISceneNode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace weapontest;

namespace
{

// Runs the weapon manager through scripted cases and then a long random run, working mainly on
// context 0, the list the player starts with. Each test begins with a fresh arsenal and manager,
// and the helpers then set the starting state by hand: locks straight on the weapons, driving
// through a character flag. An index of -1 for the context means the current one. The last test
// repeats each operation on a small model and compares the two after each step, so a changed rule
// has to be changed in the model as well.
class ArsenalTest : public WeaponFixture
{
protected:
    void SetUp() override
    {
        // The order matters: the base sets up the test world, arsenal() writes the weapon records
        // into it, and manager() creates weapons from those records in init().
        WeaponFixture::SetUp();
        arsenal();
        manager();
    }

    //! Exactly these weapons of the city list unlocked.
    void own(std::initializer_list<int> types)
    {
        // Locks the fists too, which lockAllWeapons() leaves open, so own({}) leaves nothing
        // usable. Locking directly on the weapon also leaves ammunition, limits and the remembered
        // index alone.
        for (int t = 0; t < WeaponManager::WEAPONS; ++t)
            Manager->getWeaponInList(t, 0)->lock();
        for (int t : types)
            Manager->getWeaponInList(t, 0)->unlock();
    }
    //! The player seated in a car, or on foot.
    void drive(bool on)
    {
        // The car is made on the first call, even for drive(false), and stays attached afterwards.
        // Later calls change only the flag, which is what decides between driving and walking
        // here.
        if (!Car)
        {
            Car = keep(new Vehicle(3));
            Player->setVehicle(Car);
        }
        const std::int32_t f = Player->getCharacterFlags();
        // Only the IN_VEHICLE bit is set or cleared, so the player's other flags survive the
        // switch.
        Player->setCharacterFlags(on ? f | Character::IN_VEHICLE : f & ~Character::IN_VEHICLE);
    }
    static std::vector<duz::scene::ISceneNode*> childrenOf(duz::scene::ISceneNode* node)
    {
        // A copy in a vector can be compared with an expected list in one go, so a model left over
        // from an earlier weapon fails the check as well.
        std::vector<duz::scene::ISceneNode*> children;
        for (duz::scene::ISceneNode* child : node->getChildren())
            children.push_back(child);
        return children;
    }
    duz::scene::ISceneNode* hand(const char* name) { return Player->getSceneNode()->getSceneNodeFromUID(name); }

    Vehicle* Car = nullptr;
};

} // namespace

TEST_F(ArsenalTest, InitMakesTenWeaponsForEachContextAndCleanDeletesThem)
{
    for (int c = 0; c < WeaponManager::CONTEXTS; ++c)
        for (int t = 0; t < WeaponManager::WEAPONS; ++t)
        {
            SCOPED_TRACE(testing::Message() << "context " << c << ", weapon " << t);
            Weapon* w = Manager->getWeaponInList(t, c);
            ASSERT_NE(nullptr, w);
            EXPECT_EQ(t, w->getWeaponType());
            // Only type 0, the fists, starts unlocked, in both contexts.
            EXPECT_EQ(t != 0, w->isLocked());
            // With two contexts, 1 - c is the other one: the lists hold separate weapon objects,
            // so unlocking in one cannot show in the other.
            EXPECT_NE(w, Manager->getWeaponInList(t, 1 - c));
        }
    for (int a = 0; a < WeaponManager::AMMO_TYPES; ++a)
    {
        EXPECT_EQ(0, Manager->getAmmo(a, 0));
        EXPECT_EQ(0, Manager->getAmmo(a, 1));
    }
    EXPECT_EQ(Manager->getWeaponInList(0, 0), Manager->getCurrentWeapon());
    EXPECT_EQ(-1, Manager->getPreviousIndex(-1));
    EXPECT_EQ(-1, Manager->getWeaponLimitedTo(-1));
    EXPECT_FALSE(Manager->areAmmoUnlimited());
    for (int bad : {-1, 10, 12})
        EXPECT_EQ(nullptr, Manager->getWeaponInList(bad, 0)) << bad;
    EXPECT_EQ(nullptr, WeaponManager::createWeapon(10));

    Manager->clean();
    EXPECT_EQ(nullptr, Manager->getWeaponInList(1, 0));
    EXPECT_EQ(nullptr, Manager->getCurrentWeapon());
    EXPECT_EQ(nullptr, Manager->nextWeapon(1));
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, Manager->unlockWeapon(1));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, Manager->getAmmo(0, -1));
    // These calls meet an emptied list and return nothing to check. The test is that they come
    // back without needing a weapon, and that init() can follow clean().
    Manager->setAmmo(0, 5, -1);
    Manager->lockAllWeapons();
    Manager->swapWeapon();
    Manager->init();
    EXPECT_EQ(0, Manager->getAmmo(0, -1)) << "init starts afresh";
}

TEST_F(ArsenalTest, SelectionStepsOverWhatIsLockedAndWhatCannotBeUsedFromACar)
{
    struct Case
    {
        const char* what;
        bool driving;
        std::vector<int> owned;
        int from, steps;
        std::vector<int> picks;
    };
    // On foot with 0, 1 and 4 owned, a step from 1 skips 2 and 3 and lands on 4, and the next
    // wraps past 9 to 0. Driving with no gun from 8, the ten skips run 9, 0, 1 and so on up to 8,
    // ending where they began.
    const Case cases[] = {
        {"on foot", false, {0, 1, 4}, 1, 1, {4, 0, 1}},
        {"two steps", false, {0, 1, 4}, 1, 2, {0, 4, 1}},
        {"driving: guns only", true, {0, 1, 3, 8}, 1, 1, {3, 1, 3}},
        {"no step", false, {0, 1, 4}, 1, 0, {1, 1}},
        {"nothing else: ten skips come back", false, {0}, 0, 1, {0, 0}},
        {"driving with no gun: back where it stood", true, {0, 7, 8, 9}, 8, 1, {8, 8}},
        {"from a locked weapon", false, {0, 5}, 7, 1, {0, 5, 0}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        // own() takes an initializer list and the case holds a vector, so everything is locked
        // first and the owned weapons are unlocked in a loop.
        own({});
        for (int t : k.owned)
            Manager->getWeaponInList(t, 0)->unlock();
        drive(k.driving);
        // The index is set without regard to locks, which lets the last case start from weapon 7
        // although it is not owned.
        Manager->setCurrentIndex(k.from, -1);
        std::vector<int> picks;
        // Each call goes on from the weapon the previous one chose, so the picks form one sequence
        // and not separate trials.
        for (std::size_t i = 0; i < k.picks.size(); ++i)
        {
            Weapon* w = Manager->nextWeapon(k.steps);
            ASSERT_NE(nullptr, w);
            EXPECT_EQ(w, Manager->getCurrentWeapon());
            picks.push_back(w->getWeaponType());
        }
        EXPECT_EQ(k.picks, picks);
    }
}

TEST_F(ArsenalTest, ALimitTakesItsWeaponAndRemembersTheOneToGoBackTo)
{
    own({0, 1, 4});
    Manager->setCurrentIndex(4, -1);
    // Setting the limit alone does not switch weapons; the following nextWeapon() takes weapon 9
    // and stores 4 as the one to return to.
    Manager->limitToWeapon(9, -1);
    EXPECT_EQ(9, Manager->getWeaponLimitedTo(-1));
    Weapon* camera = Manager->nextWeapon(1);
    ASSERT_NE(nullptr, camera);
    EXPECT_EQ(Weapon::CAMERA, camera->getWeaponType()) << "even locked";
    EXPECT_EQ(4, Manager->getPreviousIndex(-1));
    // An index of -1 lifts the limit. The next call then returns to the remembered 4 instead of
    // stepping on from 9, and forgets it.
    Manager->limitToWeapon(-1, -1);
    EXPECT_EQ(Weapon::SHOTGUN, Manager->nextWeapon(1)->getWeaponType());
    EXPECT_EQ(-1, Manager->getPreviousIndex(-1));
    EXPECT_EQ(Weapon::FISTS, Manager->nextWeapon(1)->getWeaponType()) << "then on as before";

    // A second call under the limit remembers the limited weapon itself,
    // which is taken back once it is owned.
    own({0, 1, 4, 9});
    Manager->setCurrentIndex(1, -1);
    Manager->limitToWeapon(9, -1);
    // The first call stores 1 and moves to 9; the second stores 9 over it, so the way back to 1 is
    // lost.
    Manager->nextWeapon(1);
    Manager->nextWeapon(1);
    EXPECT_EQ(9, Manager->getPreviousIndex(-1));
    Manager->limitToWeapon(-1, -1);
    EXPECT_EQ(Weapon::CAMERA, Manager->nextWeapon(1)->getWeaponType());

    // A remembered weapon not usable now stays remembered while the list
    // is stepped through.
    own({0, 1, 8});
    Manager->setCurrentIndex(8, -1);
    Manager->limitToWeapon(1, -1);
    Manager->nextWeapon(1);
    Manager->limitToWeapon(-1, -1);
    drive(true);
    // Weapon 8 cannot be used from the car, so the call steps from 1 instead. It passes the locked
    // weapons, 8 and the fists, and comes round to 1 again.
    EXPECT_EQ(Weapon::PISTOL, Manager->nextWeapon(1)->getWeaponType());
    EXPECT_EQ(8, Manager->getPreviousIndex(-1));
    drive(false);
    EXPECT_EQ(Weapon::SNIPER, Manager->nextWeapon(1)->getWeaponType());

    // Each context has its own limit; the reading is always the current
    // context's. A script's index outside the list is refused.
    Manager->limitToWeapon(3, 1);
    EXPECT_EQ(-1, Manager->getWeaponLimitedTo(1));
    testing::internal::CaptureStdout();
    // -1 is left out of the refused values because it is the valid way to lift a limit.
    for (int bad : {-2, 10, 12})
        Manager->limitToWeapon(bad, -1);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, log.find("no weapon 12")) << log;
    EXPECT_EQ(-1, Manager->getWeaponLimitedTo(-1));
}

TEST_F(ArsenalTest, UnlockingGivesTheWeaponOrItsPairWithAmmunition)
{
    Weapon* pistol = Manager->getWeaponInList(Weapon::PISTOL, 0);
    Weapon* pistols = Manager->getWeaponInList(Weapon::DOUBLE_PISTOL, 0);
    // A clip size unlike the pistol's 10 shows whose clip is granted: 2 * 10 = 20 for the pistol,
    // then 12 for the pair, giving 32 and then 44.
    pistols->setClipSize(12);
    const int ammo = pistol->getAmmoType();
    EXPECT_EQ(Weapon::PISTOL, Manager->unlockWeapon(1));
    EXPECT_FALSE(pistol->isLocked());
    EXPECT_EQ(20, Manager->getAmmo(ammo, -1)) << "two clips";
    EXPECT_EQ(Weapon::DOUBLE_PISTOL, Manager->unlockWeapon(1));
    EXPECT_FALSE(pistols->isLocked());
    EXPECT_EQ(32, Manager->getAmmo(ammo, -1)) << "the pair's clip";
    EXPECT_EQ(Weapon::DOUBLE_PISTOL, Manager->unlockWeapon(1));
    EXPECT_EQ(44, Manager->getAmmo(ammo, -1));
    EXPECT_EQ(Weapon::SMG, Manager->unlockWeapon(5));
    EXPECT_EQ(Weapon::DOUBLE_SMG, Manager->unlockWeapon(5));
    Weapon* rifle = Manager->getWeaponInList(Weapon::RIFLE, 0);
    EXPECT_EQ(Weapon::RIFLE, Manager->unlockWeapon(3));
    // A weapon without a pair grants its two clips again when it is already owned: 20 + 20 = 40.
    EXPECT_EQ(Weapon::RIFLE, Manager->unlockWeapon(3));
    EXPECT_EQ(40, Manager->getAmmo(rifle->getAmmoType(), -1));

    // With unlimited ammunition an empty pool counts as one.
    Manager->setAmmo(rifle->getAmmoType(), 0, -1);
    // Switched on only after the pool is emptied, since setAmmo() ignores a lower count while
    // ammunition is unlimited. The empty pool then reads 1, and 1 + 2 * 10 = 21.
    Manager->unlimitedAmmo(true);
    Manager->unlockWeapon(3);
    Manager->unlimitedAmmo(false);
    EXPECT_EQ(21, Manager->getAmmo(rifle->getAmmoType(), -1));

    // Indices outside the list change nothing.
    testing::internal::CaptureStdout();
    for (int bad : {-3, -1, 10, 12})
        EXPECT_EQ(-1, Manager->unlockWeapon(bad)) << bad;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(21, Manager->getAmmo(rifle->getAmmoType(), -1));

    Manager->unlockAllWeapons();
    for (int t = 0; t < WeaponManager::WEAPONS; ++t)
        EXPECT_FALSE(Manager->getWeaponInList(t, 0)->isLocked()) << t;
    EXPECT_TRUE(Manager->getWeaponInList(1, 1)->isLocked()) << "the jail's list stays";
}

TEST_F(ArsenalTest, AmmunitionAndLockingEverything)
{
    Manager->setAmmo(6, 9, -1);
    // Type 6 is inside the range that can be read, but a count given for it is dropped.
    EXPECT_EQ(0, Manager->getAmmo(6, -1)) << "type 6 is never stored";
    Manager->setAmmo(2, 9, 1);
    EXPECT_EQ(9, Manager->getAmmo(2, 1));
    EXPECT_EQ(0, Manager->getAmmo(2, 0));
    for (int bad : {-1, 7, 100})
    {
        Manager->setAmmo(bad, 5, -1);
        EXPECT_EQ(0, Manager->getAmmo(bad, -1)) << bad;
    }
    Manager->setAmmo(2, 30, -1);
    Manager->unlimitedAmmo(true);
    EXPECT_TRUE(Manager->areAmmoUnlimited());
    Manager->setAmmo(2, 10, -1);
    EXPECT_EQ(30, Manager->getAmmo(2, -1)) << "unlimited keeps the larger";
    Manager->setAmmo(2, 40, -1);
    EXPECT_EQ(40, Manager->getAmmo(2, -1));
    EXPECT_EQ(1, Manager->getAmmo(3, -1)) << "an empty pool reads 1";
    Manager->unlimitedAmmo(false);

    own({0, 1, 3, 7});
    // Builds a remembered weapon for lockAllWeapons() to forget: under the limit, nextWeapon()
    // moves from 7 to 1 and stores 7. The current index is then set to 3 to show that it is kept.
    Manager->setCurrentIndex(7, -1);
    Manager->limitToWeapon(1, -1);
    Manager->nextWeapon(1);
    Manager->setCurrentIndex(3, -1);
    Manager->lockAllWeapons();
    EXPECT_FALSE(Manager->getWeaponInList(0, 0)->isLocked());
    for (int t = 1; t < WeaponManager::WEAPONS; ++t)
        EXPECT_TRUE(Manager->getWeaponInList(t, 0)->isLocked()) << t;
    EXPECT_EQ(3, Manager->getCurrentIndex(-1)) << "the current index stays";
    EXPECT_EQ(-1, Manager->getPreviousIndex(-1));
    for (int a = 0; a < WeaponManager::AMMO_TYPES; ++a)
        EXPECT_EQ(0, Manager->getAmmo(a, -1)) << a;
    EXPECT_EQ(9, Manager->getAmmo(2, 1)) << "the jail's ammunition stays";
}

TEST_F(ArsenalTest, AWeaponAddedTakesAnEmptySlotOrGrowsTheClipThere)
{
    // A camera record the arsenal refuses leaves its slot empty.
    Manager->clean();
    // Type 11 lies outside the list, so init() has no slot for this weapon. The record still sits
    // at the camera's metatype, because arsenal() places it by its loop index and not by the
    // changed type.
    arsenal([](WeaponDesc& d) {
        if (d.weaponType == Weapon::CAMERA)
            d.weaponType = 11;
    });
    testing::internal::CaptureStdout();
    Manager->init();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(nullptr, Manager->getWeaponInList(Weapon::CAMERA, 0));

    // Not handed to keep(), because the manager holds the weapon once addWeapon() accepts it. The
    // second one is refused, so the fixture has to keep it.
    auto* camera = new Weapon(4);
    camera->Load(worldobjects::readObjectRecord<Structs::Weapon>(
        ObjectRecordWriter::weapon(testsupport::characterWeaponDesc("camera", Weapon::CAMERA))));
    EXPECT_TRUE(Manager->addWeapon(camera));
    EXPECT_EQ(camera, Manager->getWeaponInList(Weapon::CAMERA, 0));

    Weapon* second = keep(new Weapon(4));
    second->Load(worldobjects::readObjectRecord<Structs::Weapon>(
        ObjectRecordWriter::weapon(testsupport::characterWeaponDesc("camera", Weapon::CAMERA))));
    second->setClipSize(3);
    EXPECT_FALSE(Manager->addWeapon(second));
    // The refused weapon's clip size is added to the one already in the slot: 10 + 3 = 13.
    EXPECT_EQ(13, camera->getClipSize());
    EXPECT_EQ(nullptr, Manager->getWeaponInList(Weapon::CAMERA, 1)) << "only the current context";
    EXPECT_FALSE(Manager->addWeapon(nullptr));
}

TEST_F(ArsenalTest, KeepingTheWeaponsCostsATenthOfWhatIsOwned)
{
    using Article = WeaponManager::ShopArticle;
    // An article packs two values into one integer: the kind, and the weapon type or item index
    // shifted up by 16 bits.
    const auto weapon = [](int type) { return WeaponManager::SHOP_WEAPON | (type << 16); };
    const auto item = [](int index) { return WeaponManager::SHOP_ITEM | (index << 16); };
    // The weapon shop's eight articles.
    const Article shop[] = {{100, item(2)},   {200, item(1)},   {250, weapon(1)},  {750, weapon(5)},
                            {1000, weapon(4)}, {1500, weapon(3)}, {2500, weapon(8)}, {5000, weapon(7)}};
    struct Case
    {
        const char* what;
        std::vector<int> owned;
        int armour;
        int cost;
    };
    // An owned weapon costs a tenth of its article, 250 / 10 = 25 for the pistol, and its pair
    // adds the same again, but only if the single weapon is owned too. Armour costs the price of
    // item 1 times the armour over 2000: 200 * 100 / 2000 = 10, while 7 armour gives 0.7 and so 0.
    // Fists and camera have no article and cost nothing.
    const Case cases[] = {
        {"nothing but fists", {0}, 0, 0},
        {"the pistol", {0, 1}, 0, 25},
        {"the pistol with its pair", {0, 1, 2}, 0, 50},
        {"the pair alone", {0, 2}, 0, 0},
        {"the submachine guns", {0, 5, 6}, 0, 150},
        {"100 armour", {0}, 100, 10},
        {"150 armour", {0}, 150, 15},
        {"7 armour rounds to nothing", {0}, 7, 0},
        {"everything", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 250, 50 + 150 + 100 + 150 + 250 + 500 + 25},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        own({});
        for (int t : k.owned)
            Manager->getWeaponInList(t, 0)->unlock();
        Player->setArmour(0, k.armour);
        EXPECT_EQ(k.cost, Manager->getKeepWeaponsWhenBustedCost(shop, 8));
    }

    // Each product is divided before it is added: 25.5 twice is 50.
    own({0, 1, 3});
    // Adding first would give 51; cutting each 25.5 to 25 gives 50. The third article is for the
    // shotgun, which is not owned, and adds nothing.
    const Article odd[] = {{255, weapon(1)}, {255, weapon(3)}, {255, weapon(4)}};
    EXPECT_EQ(50, Manager->getKeepWeaponsWhenBustedCost(odd, 3));
    Player->setArmour(0, 3);
    const Article vest[] = {{333, item(1)}, {333, item(1)}};
    EXPECT_EQ(0, Manager->getKeepWeaponsWhenBustedCost(vest, 2)) << "0.4995 twice";
    EXPECT_EQ(0, Manager->getKeepWeaponsWhenBustedCost(nullptr, 8));
}

TEST_F(ArsenalTest, SwappingHangsTheWeaponInTheHandsItNeeds)
{
    duz::scene::ISceneNode* right = hand(WeaponManager::kRightHand);
    duz::scene::ISceneNode* left = hand(WeaponManager::kLeftHand);
    ASSERT_NE(nullptr, right);
    ASSERT_NE(nullptr, left);
    struct Case
    {
        int type;
        bool leftModel;
    };
    // The doubled weapons carry their second model in the left hand; the
    // two-handed ones and the fists only empty it.
    const Case cases[] = {{Weapon::PISTOL, false},  {Weapon::DOUBLE_PISTOL, true}, {Weapon::RIFLE, false},
                          {Weapon::DOUBLE_SMG, true}, {Weapon::SNIPER, false},       {Weapon::FISTS, false}};
    // The order is part of the test: a doubled weapon comes right before the rifle and before the
    // sniper, so their empty left hand shows that the second model was taken away.
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.type);
        Weapon* w = Manager->getWeaponInList(k.type, 0);
        // Hidden beforehand, so that the later visibility check proves that swapWeapon() shows the
        // model.
        w->getSceneNode()->setVisible(false);
        Manager->swapWeapon(k.type);
        EXPECT_EQ(k.type, Manager->getCurrentIndex(-1));
        // The fists put no model in either hand, so the checks on weapon nodes below do not apply
        // to them.
        if (k.type == Weapon::FISTS)
        {
            EXPECT_TRUE(childrenOf(right).empty());
            EXPECT_TRUE(childrenOf(left).empty());
            continue;
        }
        EXPECT_EQ(std::vector<duz::scene::ISceneNode*>{w->getSceneNode()}, childrenOf(right));
        EXPECT_EQ(w->getSceneNode(), Manager->getRHWeaponNode());
        EXPECT_TRUE(w->getSceneNode()->isVisible());
        EXPECT_TRUE(right->isVisible());
        if (k.leftModel)
        {
            EXPECT_EQ(std::vector<duz::scene::ISceneNode*>{w->getSecondModel()}, childrenOf(left));
            EXPECT_EQ(w->getSecondModel(), Manager->getLHWeaponNode());
        }
        else
        {
            EXPECT_TRUE(childrenOf(left).empty());
        }
    }

    // The launcher loads a rocket only with a round in its clip.
    Weapon* launcher = Manager->getWeaponInList(Weapon::LAUNCHER, 0);
    launcher->setClip(0);
    Manager->swapWeapon(Weapon::LAUNCHER);
    EXPECT_EQ(nullptr, launcher->getRocket());
    // The launcher is already the current weapon here, yet swapping to it again still loads the
    // rocket now that the clip has a round.
    launcher->setClip(1);
    Manager->swapWeapon(Weapon::LAUNCHER);
    ASSERT_NE(nullptr, launcher->getRocket());
    EXPECT_EQ(launcher, launcher->getRocket()->getLauncher());

    // An index outside the list changes nothing.
    Manager->swapWeapon(10);
    Manager->swapWeapon(-1);
    EXPECT_EQ(Weapon::LAUNCHER, Manager->getCurrentIndex(-1));
}

namespace
{

//! The arsenal's rules, kept apart from the code they check.
struct ArsenalModel
{
    // These arrays have no initial values; the test must fill them from the real weapons before it
    // calls any method of the model.
    bool locked[10];
    int clip[10], clipSize[10], ammoType[10];
    // Ammunition is indexed by context, then type. The current and remembered weapon are kept for
    // context 0 alone, since the run never leaves it; -1 stands for no remembered weapon or no
    // limit.
    int ammo[2][7] = {};
    int current = 0, previous = -1, limit[2] = {-1, -1};
    bool unlimited = false, driving = false;

    int getAmmo(int t, int c) const
    {
        if (t < 0 || t > 6)
            return 0;
        // With unlimited ammunition a pool at zero or below reads 1, but the stored count does not
        // change.
        return ammo[c][t] <= 0 && unlimited ? 1 : ammo[c][t];
    }
    void setAmmo(int t, int n, int c)
    {
        // Type 6 can be read but not stored. While ammunition is unlimited only a larger count
        // gets through, so spending cannot lower a pool; otherwise even a negative count is stored
        // as given.
        if (t < 0 || t > 5 || (unlimited && n <= ammo[c][t]))
            return;
        ammo[c][t] = n;
    }
    bool usable(int t) const { return !driving || (t >= 1 && t <= 6); }
    // The order decides the result: a limit wins over the remembered weapon, and that wins over
    // stepping. In the first two cases the number of steps is ignored.
    int next(int steps)
    {
        if (limit[0] >= 0 && limit[0] <= 9)
        {
            previous = current;
            current = limit[0];
            return current;
        }
        if (previous != -1 && !locked[previous] && usable(previous))
        {
            current = previous;
            previous = -1;
            return current;
        }
        // The ten skips are shared by the steps of one call and not counted anew for each. With
        // only the fists owned, two steps from 0 use nine skips to come back to 0, then the tenth
        // stops the walk on weapon 1, although it is locked.
        for (int skips = 0; steps > 0 && skips < 10;)
        {
            current = (current + 1) % 10;
            if (locked[current] || !usable(current))
                ++skips;
            else
                --steps;
        }
        return current;
    }
    int unlock(int i)
    {
        if (i < 0 || i > 9)
            return -1;
        int got = i, added = 2 * clipSize[i];
        // A locked weapon is opened with two of its clips. If the single pistol or submachine gun
        // is already open, its pair at the next index is opened instead, with one clip of the
        // pair; other open weapons just get two more clips.
        if (locked[i])
            locked[i] = false;
        else if (i == 1 || i == 5)
        {
            locked[i + 1] = false;
            got = i + 1;
            added = clipSize[i + 1];
        }
        // The sum starts from getAmmo() and not from the stored count, so an empty pool under
        // unlimited ammunition starts at 1.
        setAmmo(ammoType[i], getAmmo(ammoType[i], 0) + added, 0);
        return got;
    }
    void lockAll()
    {
        previous = -1;
        for (int t = 1; t < 10; ++t)
            locked[t] = true;
        // Written directly, because setAmmo() would refuse to lower the pools while ammunition is
        // unlimited. Context 1, the limits, the clips and the current index stay.
        for (int& n : ammo[0])
            n = 0;
    }
    void reload()
    {
        const int t = current, a = ammoType[t];
        const int n = getAmmo(a, 0);
        // The launcher holds a single rocket and takes one round whatever its clip size. With an
        // empty pool and limited ammunition its clip is left as it was.
        if (t == 7)
        {
            if (n > 0 || unlimited)
            {
                clip[t] = 1;
                setAmmo(a, n - 1, 0);
            }
        }
        else if (n >= clipSize[t] || unlimited)
        {
            // Rounds still in the clip are not returned: a pool of 25 and a clip of 4 out of 10
            // become 15 and 10. Under unlimited ammunition the lower count is refused, so the pool
            // stays.
            clip[t] = clipSize[t];
            setAmmo(a, n - clipSize[t], 0);
        }
        else
        {
            // A pool too small for a full clip moves over whole and replaces what was in the clip:
            // a pool of 4 leaves a clip of 4 and a pool of 0. A negative pool gives a negative
            // clip.
            clip[t] = n;
            setAmmo(a, 0, 0);
        }
    }
};

} // namespace

TEST_F(ArsenalTest, ARandomRunAgreesWithTheRulesAtEveryStep)
{
    ArsenalModel model;
    for (int t = 0; t < 10; ++t)
    {
        Weapon* w = Manager->getWeaponInList(t, 0);
        // Gives the pairs a clip size of their own before the model copies it, so that a grant of
        // the wrong clip changes the ammunition count.
        if (t == 2 || t == 6)
            w->setClipSize(7);
        model.locked[t] = w->isLocked();
        model.clip[t] = w->getClip();
        model.clipSize[t] = w->getClipSize();
        model.ammoType[t] = w->getAmmoType();
    }
    enum Op
    {
        UNLOCK,
        LOCK_ALL,
        LIMIT,
        NEXT,
        SET_AMMO,
        RELOAD,
        DRIVE,
        UNLIMITED,
        SPEND
    };
    // How often each operation comes up.
    const std::vector<std::pair<Op, int>> table = {{UNLOCK, 6}, {LOCK_ALL, 1}, {LIMIT, 2},    {NEXT, 8},  {SET_AMMO, 4},
                                                   {RELOAD, 3}, {DRIVE, 2},    {UNLIMITED, 1}, {SPEND, 3}};
    int total = 0;
    for (const auto& e : table)
        total += e.second;
    // The fixed seed repeats the same run each time with a given standard library, so a failing
    // step can be reached again.
    std::mt19937 random(124);
    const auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int step = 0; step < 3000; ++step)
    {
        // A weighted draw: the weights add up to 30, so rolls 0 to 5 unlock, 6 locks everything,
        // and 7 and 8 set a limit. A roll of 8 becomes 2, then 1, which is below the weight of
        // LIMIT.
        int roll = pick(0, total - 1);
        Op op = table[0].first;
        for (const auto& e : table)
        {
            if (roll < e.second)
            {
                op = e.first;
                break;
            }
            roll -= e.second;
        }
        // Drawn on each step, whether or not the operation uses it, and reaching past both ends of
        // the list so that refused indices are tried too.
        const int index = pick(-3, 12);
        SCOPED_TRACE(testing::Message() << "step " << step << ", operation " << op << ", index " << index);
        testing::internal::CaptureStdout();
        switch (op)
        {
        case UNLOCK: EXPECT_EQ(model.unlock(index), Manager->unlockWeapon(index)); break;
        case LOCK_ALL:
            model.lockAll();
            Manager->lockAllWeapons();
            break;
        case LIMIT:
        {
            // Lifts, weapons and indices outside the list, in either context.
            const int context = pick(-1, 1);
            const int limit = pick(0, 2) == 0 ? -1 : index;
            // The model skips what the manager is expected to refuse. Contexts -1 and 0 both mean
            // the first list here, since the player stays in it.
            if (limit >= -1 && limit <= 9)
                model.limit[context == 1 ? 1 : 0] = limit;
            Manager->limitToWeapon(limit, context);
            break;
        }
        case NEXT:
        {
            const int steps = pick(0, 3);
            Weapon* w = Manager->nextWeapon(steps);
            // model.next() also advances the model, so it has to run exactly once for each call of
            // nextWeapon().
            EXPECT_EQ(Manager->getWeaponInList(model.next(steps), 0), w);
            break;
        }
        case SET_AMMO:
        {
            const int context = pick(0, 1);
            const int count = pick(-5, 60);
            model.setAmmo(index, count, context);
            Manager->setAmmo(index, count, context);
            break;
        }
        case RELOAD:
            model.reload();
            Manager->getCurrentWeapon()->reload(false);
            break;
        case DRIVE:
            model.driving = !model.driving;
            drive(model.driving);
            break;
        case UNLIMITED:
            model.unlimited = !model.unlimited;
            Manager->unlimitedAmmo(model.unlimited);
            break;
        case SPEND:
        {
            const int spent = pick(0, 3);
            // The clip may fall below zero; nothing clamps it on either side, and the comparison
            // below expects the same negative number.
            model.clip[model.current] -= spent;
            Weapon* w = Manager->getCurrentWeapon();
            w->setClip(w->getClip() - spent);
            break;
        }
        }
        // The capture ends before the checks, because a failing ASSERT leaves the test at once and
        // would otherwise leave the output captured.
        testing::internal::GetCapturedStdout();
        // ASSERT stops at the first step that differs; once the two states part, later differences
        // would only follow from it. The trace above names the step and operation.
        ASSERT_EQ(model.current, Manager->getCurrentIndex(-1));
        ASSERT_EQ(model.previous, Manager->getPreviousIndex(-1));
        ASSERT_EQ(model.limit[0], Manager->getWeaponLimitedTo(-1));
        for (int t = 0; t < 10; ++t)
        {
            ASSERT_EQ(model.locked[t], Manager->getWeaponInList(t, 0)->isLocked()) << "weapon " << t;
            ASSERT_EQ(model.clip[t], Manager->getWeaponInList(t, 0)->getClip()) << "weapon " << t;
        }
        // Types -1 and 7 lie just outside the range and must read 0 even while ammunition is
        // unlimited. Reading context 1 as well shows that work on the first list does not leak
        // into it.
        for (int c = 0; c < 2; ++c)
            for (int a = -1; a <= 7; ++a)
                ASSERT_EQ(model.getAmmo(a, c), Manager->getAmmo(a, c)) << "context " << c << ", ammunition " << a;
    }
}

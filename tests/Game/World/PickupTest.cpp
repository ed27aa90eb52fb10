// Pickups: their records, what taking each kind gives and when it is
// refused, the respawn count, showing within 5000 of the camera with the
// glow at the scene's dummy, placing, dropping (the metatype map, the value
// kept in 32 bits, deletion once taken) and badges while nobody is wanted.
// The metatype table holds a pickup of each kind where the scripts place
// it and a weapon of each type at its metatype.
#include "CharacterFixture.h"

#include "Core/BufferStream.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"
#include "Interface/CameraManager.h"
#include "Interface/FollowCamera.h"
#include "World/Item.h"

#include "support/MissionTableBuilder.h"
#include "support/PickupSceneBuilder.h"

#include "scene/ISceneNode.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/ITimelineController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace charactertest;
using namespace worldobjects;
using testsupport::pickupRecord;

namespace
{

// Each test gets its own small world: SetUp writes a metatype table, lets the object manager build
// from it and adds a player, with the camera at the origin. Tests then create pickups through the
// pickup helper, Item::place or Item::drop, drive them with Update and pickup, and read the
// outcome from the player, the object lists and the statistics. Wanted level, running ids, placed
// items and achievements are shared by the whole process, so SetUp or TearDown resets them;
// otherwise one test's result would depend on the one before.
class PickupTest : public CharacterTest
{
protected:
    void SetUp() override
    {
        CharacterTest::SetUp();
        // Badges depend on the wanted level, so a level left behind by another test would make
        // them available here.
        WantedLevelManager::tearDown();
        ASSERT_TRUE(testsupport::writePickupScenes("."));
        // The table is indexed by metatype. The drop map in the tests below reaches 156, so 160
        // slots cover it, and slots without a weapon or a pickup keep their placeholder.
        std::vector<ObjectRecordWriter::Sized> records(160, {ObjectRecordWriter::placeholder()});
        for (int type = 0; type < WeaponManager::WEAPONS; ++type)
            records[static_cast<std::size_t>(WeaponManager::kWeaponMetatype[type])] = {ObjectRecordWriter::weapon(
                testsupport::characterWeaponDesc("weapon" + std::to_string(type), type))};
        // Indexed by kind: 250 cash, 50 armour, 25 health, and for weapon kinds the ammunition
        // given, such as 12 for kind 4 and 6 for kind 5. The tests' expected sums rest on these
        // numbers and on the delay of 10000 given to each kind.
        const int values[10] = {250, 50, 25, 2, 12, 6, 30, 3, 2, 5};
        for (int kind = 0; kind < 10; ++kind)
            records[static_cast<std::size_t>(Item::placedMetatype(kind))] = {ObjectRecordWriter::item(
                pickupRecord("kind" + std::to_string(kind) + "_pickup", kind, values[kind], 10000))};
        // Written before Setup runs, so that the manager finds this table.
        put("metatypes.gmap", ObjectRecordWriter::table(records));
        GameObjectManager::Setup();
        LevelObject::s_type[PlainMetatype] = -1;
        // Vests and health packs take their ids from static counters. Zeroing them after Setup
        // lets the first vest and the first pack a test loads start at id 0.
        Item::resetAchievementCounters();
        Player = character<TestPlayer>();
        camera(vector3df(0, 0, 0));
    }
    //! Statistics for the achievements to count in.
    void loadAchievements()
    {
        testsupport::MissionTableBuilder b;
        b.standardStats();
        const std::string bytes = b.achievements();
        m_achievementBytes.assign(bytes.begin(), bytes.end());
        BufferStream file(0, static_cast<int>(m_achievementBytes.size()), m_achievementBytes.data());
        ASSERT_TRUE(AchievementManager::load(file));
        AchievementManager::init();
    }
    // Works only after loadAchievements, since the statistic looked up by its id is dereferenced
    // at once.
    static int stat(int n) { return AchievementManager::getStatFromID(n)->getValue(); }
    // Backs the stream in loadAchievements, which is given a bare pointer into it. As a member it
    // outlives that call and is still there when TearDown clears the manager.
    std::vector<unsigned char> m_achievementBytes;

    void TearDown() override
    {
        AchievementManager::clear();
        // Placed items are linked into the object manager's lists, so they go before the base
        // fixture takes the world down.
        Item::removeAllPlacedItems();
        WantedLevelManager::tearDown();
        CharacterTest::TearDown();
    }

    // Moving the camera changes no pickup by itself; the distance is looked at in the pickup's
    // next Update.
    static void camera(const vector3df& at) { CameraManager::getInstance()->getFollowCamera()->setPosition(at); }
    static bool shown(LevelObject* o) { return (o->getFlags() & LevelObject::FLAG_SHOWN) != 0; }
    // Shown pickups are found in list 0 and hidden ones in list 1; an Update or a taking that
    // changes visibility also moves the pickup between them.
    static GameObjectList* list(int l) { return GameObjectManager::s_gom->getObjectList(l); }

    //! A pickup of the kind from its metatype, taken out of the placed ones
    //! so that the test decides its life.
    Item* pickup(int kind, const vector3df& at = vector3df(0, 0, 0))
    {
        Item* item = Item::place(kind, at);
        EXPECT_NE(nullptr, item);
        // Item::place appended the new pickup, so the last entry is this one. Without this, a test
        // that destroys its pickup itself would leave a dangling entry for removeAllPlacedItems in
        // TearDown.
        Item::s_placedItems.erase(Item::s_placedItems.size() - 1);
        return item;
    }
    //! The arsenal of both contexts, the pistols' pair and the shotguns'.
    WeaponManager* arsenal()
    {
        auto* manager = new WeaponManager();
        WeaponManager::setInstance(manager);
        manager->setPlayer(Player);
        // Runs last, once the manager is the current instance and knows its player.
        manager->init();
        return manager;
    }

    TestPlayer* Player = nullptr;
};

} // namespace

TEST_F(PickupTest, RecordsBuildAnonymousPickupsWithRunningIdsForArmourAndHealth)
{
    std::vector<ObjectRecordWriter::Sized> records;
    // Vests are kind 1, packs kind 2 and cash kind 0. In load order the ids come out as vest 0,
    // pack 0, vest 1, cash -1 (it has no id), pack 1, vest 2.
    const int kinds[] = {1, 2, 1, 0, 2, 1};
    for (int i = 0; i < 6; ++i)
        records.push_back({ObjectRecordWriter::item(pickupRecord("p" + std::to_string(i), kinds[i], 7, 500))});
    const std::string file = ObjectRecordWriter::table(records);
    ASSERT_TRUE(GameObjectManager::s_gom->Load(reinterpret_cast<const unsigned char*>(file.data()),
                                               static_cast<int>(file.size())));
    std::vector<int> ids;
    for (LevelObject* o = list(1)->GetFirst(); o; o = o->getNext())
    {
        auto* item = dynamic_cast<Item*>(o);
        ASSERT_NE(nullptr, item);
        EXPECT_EQ(nullptr, item->getName());
        EXPECT_EQ(7, item->getValue());
        EXPECT_EQ(500u, item->getRespawnDelay());
        EXPECT_TRUE(item->unlocked()) << "available from the start";
        ids.push_back(item->getId());
    }
    EXPECT_EQ((std::vector<int>{0, 0, 1, -1, 1, 2}), ids) << "vests and packs counted apart";
    Item::resetAchievementCounters();
    EXPECT_EQ(0, Item::s_numArmorVest);
    EXPECT_EQ(0, Item::s_numHealthCrate);
}

// A badge record marked shown is hidden by its own load while nobody is
// wanted, before the manager links it into any list: it must end up in one
// list only (it was linked into two, and freed twice when the lists were
// cleared).
TEST_F(PickupTest, ABadgeShownInItsRecordLandsInOneListOnly)
{
    testsupport::ItemDesc badge = pickupRecord("b", Item::KIND_BADGE, 2, 500);
    badge.marker.head.flags = LevelObject::FLAG_ENABLED | LevelObject::FLAG_SHOWN | 0x200;
    badge.marker.head.list = 0;
    const std::string file = ObjectRecordWriter::table(
        {{ObjectRecordWriter::item(badge)}, {ObjectRecordWriter::item(pickupRecord("c", Item::KIND_CASH, 5, 500))}});
    ASSERT_TRUE(GameObjectManager::s_gom->Load(reinterpret_cast<const unsigned char*>(file.data()),
                                               static_cast<int>(file.size())));
    int seen = 0;
    for (int l = 0; l < 3; ++l)
        for (LevelObject* o = list(l)->GetFirst(); o; o = o->getNext())
        {
            EXPECT_EQ(list(l), o->getList());
            EXPECT_TRUE(list(l)->Holds(o));
            ++seen;
        }
    EXPECT_EQ(2, seen);
    // The sizes are checked apart from the walk above, because a second linking could raise a
    // list's count without showing up as an extra object.
    EXPECT_EQ(2, list(0)->Size() + list(1)->Size() + list(2)->Size());
}

// Each case sets the player's state, takes one fresh pickup and compares the result. Gains are cut
// at the maximum: 190 + 50 armour stops at 200, and 290 + 25 health stops at 300. At the maximum
// the pickup is refused and neither the player nor the pickup changes.
TEST_F(PickupTest, TakingGivesArmourHealthAndCashOrIsRefused)
{
    struct Case
    {
        const char* what;
        int kind;
        int armour, health;
        bool taken;
        int armourAfter, healthAfter, cashAfter;
    };
    // Armour 50, health 25, cash 250 (the table's values); the player has
    // a maximum health of 300 and 10000 cash.
    const Case cases[] = {
        {"armour capped at 200", 1, 190, 300, true, 200, 300, 10000},
        {"armour full: refused", 1, 200, 300, false, 200, 300, 10000},
        {"health added", 2, 0, 100, true, 0, 125, 10000},
        {"health capped", 2, 0, 290, true, 0, 300, 10000},
        {"health full: refused", 2, 0, 300, false, 0, 300, 10000},
        {"cash", 0, 0, 300, true, 0, 300, 10250},
    };
    loadAchievements();
    std::uint32_t armourBits = 0, healthBits = 0;
    for (const Case& k : cases)
    {
        Player->setArmour(0, k.armour);
        Player->setMaxHealth(300);
        Player->setHealth(k.health);
        Player->setCash(10000);
        Item* item = pickup(k.kind);
        // Asked before taking, because the answer depends on what the player has at that moment.
        EXPECT_EQ(k.taken, item->isUsable()) << k.what;
        item->pickup();
        EXPECT_EQ(k.armourAfter, Player->getArmour(0)) << k.what;
        EXPECT_EQ(k.healthAfter, Player->getHealth()) << k.what;
        EXPECT_EQ(k.cashAfter, Player->getCash()) << k.what;
        EXPECT_EQ(!k.taken, item->unlocked()) << k.what << ": a refused pickup stays available";
        // The id selects the bit, so id 1 adds 2 to the mask. The statistics must hold the same
        // masks at the end, with no bit for a refused pickup.
        if (k.taken && k.kind == Item::KIND_ARMOR)
            armourBits |= 1u << item->getId();
        if (k.taken && k.kind == Item::KIND_HEALTH)
            healthBits |= 1u << item->getId();
        // Allowed because the pickup helper already took the item out of the placed ones.
        GameObjectManager::s_gom->RemoveAndDestroy(item);
    }
    // The statistics count what was taken: one vest, two packs, 250 cash
    // earned and picked up, the items by id.
    EXPECT_EQ(1, stat(6));
    EXPECT_EQ(2, stat(5));
    EXPECT_EQ(250, stat(7));
    EXPECT_EQ(250, stat(9));
    EXPECT_EQ(armourBits, static_cast<std::uint32_t>(stat(39)));
    EXPECT_EQ(healthBits, static_cast<std::uint32_t>(stat(38)));
}

// Taking sets the counter to 0, and the pickup is available again when the counter reaches its
// delay of 10000.
TEST_F(PickupTest, ATakenPickupComesBackAfterItsDelay)
{
    Item* item = pickup(Item::KIND_ARMOR);
    item->pickup();
    EXPECT_EQ(50, Player->getArmour(0));
    EXPECT_EQ(0u, item->getCounter());
    item->pickup();
    EXPECT_EQ(50, Player->getArmour(0)) << "not while counting";
    // Nine updates make 9000, still short of 10000. The next 5000 would make 14000, but the
    // counter stops at the delay.
    for (int i = 0; i < 9; ++i)
        item->Update(1000);
    EXPECT_FALSE(item->unlocked());
    item->Update(5000);
    EXPECT_EQ(10000u, item->getCounter()) << "never past the delay";
    item->pickup();
    EXPECT_EQ(100, Player->getArmour(0));
}

TEST_F(PickupTest, AWeaponUnlocksOnceAndASecondOnlyForPistolsAndUzis)
{
    WeaponManager* weapons = arsenal();
    struct Case
    {
        // A second of -1 means that the weapon has no pair.
        int kind, type, second, ammoKind, ammo;
    };
    // Kinds 4 (type 1, second type 2, ammunition 0, 12 a pickup) and 5
    // (type 3, no second, ammunition 1, 6 a pickup).
    const Case cases[] = {{4, 1, 2, 0, 12}, {5, 3, -1, 1, 6}};
    for (const Case& k : cases)
    {
        Weapon* first = weapons->getWeaponInList(k.type, -1);
        ASSERT_NE(nullptr, first);
        ASSERT_TRUE(first->isLocked());
        pickup(k.kind)->pickup();
        EXPECT_FALSE(first->isLocked()) << k.kind;
        EXPECT_EQ(k.ammo, weapons->getAmmo(k.ammoKind, -1));
        // Another pickup of the same kind takes the ammunition from 12 to 24 and unlocks type 2 as
        // the pair's second. For type 3 it goes from 6 to 12, and type 4 must stay locked.
        pickup(k.kind)->pickup();
        EXPECT_EQ(2 * k.ammo, weapons->getAmmo(k.ammoKind, -1)) << "the ammunition adds up";
        if (k.second >= 0)
            EXPECT_FALSE(weapons->getWeaponInList(k.second, -1)->isLocked()) << "the pair's second";
        else
            EXPECT_TRUE(weapons->getWeaponInList(k.type + 1, -1)->isLocked()) << "no second for type " << k.type;
    }
}

TEST_F(PickupTest, DropsMapTheirMetatypesKeepTheirValueAndGoOnceTaken)
{
    // Left is the metatype asked for, right the one the drop uses. Some, such as 16 and 6, map to
    // themselves.
    const int map[][2] = {{0, 1},     {8, 9},     {41, 9},    {42, 156}, {155, 156},
                          {123, 124}, {128, 129}, {130, 131}, {16, 16},  {6, 6}};
    for (const auto& m : map)
        EXPECT_EQ(m[1], Item::dropMetatype(m[0])) << m[0];

    // Counted first, so that the later checks compare differences and do not depend on what the
    // list already holds.
    const int before = list(1)->Size();
    Item* kept = Item::drop(Item::CASH_METATYPE, vector3df(100, 0, 0), 0);
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(250, kept->getValue()) << "value 0 keeps the metatype's";
    EXPECT_EQ(LevelObject::FLAG_DROPPED | LevelObject::FLAG_ENABLED | LevelObject::FLAG_SPAWNED,
              kept->getFlags() & (LevelObject::FLAG_DROPPED | LevelObject::FLAG_ENABLED | LevelObject::FLAG_SPAWNED));
    EXPECT_EQ(vector3df(100, 0, 0), kept->GetPosition());

    // A fat wallet: more than 16 bits hold.
    Item* wad = Item::drop(Item::CASH_METATYPE, vector3df(0, 100, 0), 40000);
    ASSERT_NE(nullptr, wad);
    EXPECT_EQ(before + 2, list(1)->Size());
    Player->setCash(0);
    // This deletes wad, so the pointer must not be used afterwards; the checks look at the player
    // and the list instead.
    wad->pickup();
    EXPECT_EQ(40000, Player->getCash());
    EXPECT_EQ(before + 1, list(1)->Size()) << "a dropped pickup is deleted once taken";

    Item* shotgun = Item::drop(0, vector3df(0, 0, 0), 4);
    ASSERT_NE(nullptr, shotgun);
    EXPECT_EQ(1, shotgun->GetMetatype());
    EXPECT_EQ(Item::KIND_FIRST_WEAPON + 1, shotgun->getItemKind());
    // Callers must expect null for a metatype that has no pickup.
    EXPECT_EQ(nullptr, Item::drop(50, vector3df(0, 0, 0), 1)) << "fists drop no pickup";
}

TEST_F(PickupTest, APlacedPickupShowsWithItsGlowWithin5000OfTheCamera)
{
    // One unit beyond the limit, while the other pickup is 500 away (300 and 400 along the axes).
    Item* far = Item::place(Item::KIND_CASH, vector3df(5001, 0, 0));
    Item* near = Item::place(Item::KIND_ARMOR, vector3df(300, 400, 0));
    ASSERT_NE(nullptr, far);
    ASSERT_NE(nullptr, near);
    EXPECT_EQ(nullptr, Item::place(10, vector3df(0, 0, 0)));
    // The refused kind 10 added no entry.
    EXPECT_EQ(2u, Item::s_placedItems.size());
    EXPECT_TRUE(far->isEnabled());
    EXPECT_FALSE(shown(far)) << "placed, not shown";
    far->Update(16);
    near->Update(16);
    EXPECT_TRUE(far->isEnabled());
    EXPECT_FALSE(shown(far)) << "beyond 5000: enabled but hidden";
    EXPECT_EQ(far, list(1)->GetFirst());
    // The model is fetched when a pickup is first shown, and this one has not been yet.
    EXPECT_EQ(nullptr, far->getSceneNode());
    ASSERT_TRUE(shown(near));
    EXPECT_EQ(near, list(0)->GetFirst());

    // The glow stands at the dummy (60 above the pickup) at its scale.
    duz::scene::ISceneNode* glow = near->getGlowNode();
    ASSERT_NE(nullptr, glow);
    EXPECT_TRUE(glow->isVisible());
    EXPECT_EQ(vector3df(300, 400, 60), glow->getAbsolutePosition());
    EXPECT_EQ(vector3df(1.5f, 1.5f, 1.5f), glow->getScale());
    const SceneNodeManager::Pool* pool = SceneNodeManager::getInstance()->getPool(near->getGlowPool());
    ASSERT_NE(nullptr, pool);
    EXPECT_NE(std::string::npos, std::string(pool->name).find("collectible_glow.bcol"));
    EXPECT_EQ(4, pool->minimum) << "twice the pickups' own";
    // The pickup's own clip loops from its start.
    duz::scene::ITimelineController* clip =
        (*near->getSceneNode()->getAnimators().begin())->getTimelineCtrl();
    EXPECT_TRUE(clip->getLoop());

    // Taken: the glow goes back hidden, the pickup to list 1.
    Player->setArmour(0, 0);
    // With armour at 0 the vest cannot be refused.
    near->pickup();
    // The old pointer can still be read because the node returns to its pool and is not deleted;
    // the pickup itself forgets it.
    EXPECT_FALSE(glow->isVisible());
    EXPECT_EQ(nullptr, near->getGlowNode());
    EXPECT_FALSE(shown(near));
    EXPECT_EQ(50, Player->getArmour(0));

    camera(vector3df(5001, 0, 0));
    far->Update(16);
    EXPECT_TRUE(shown(far));
    camera(vector3df(-1, 0, 0));
    far->Update(16);
    EXPECT_FALSE(shown(far)) << "5002 away: hidden again";

    Item::removeAllPlacedItems();
    EXPECT_EQ(0u, Item::s_placedItems.size());
    // Both pickups are destroyed along with their entries, though neither was shown at this point.
    EXPECT_EQ(0, list(0)->Size() + list(1)->Size());
}

TEST_F(PickupTest, BadgesNeitherShowNorCountWhileNobodyIsWanted)
{
    Item* badge = pickup(Item::KIND_BADGE, vector3df(10, 0, 0));
    EXPECT_FALSE(badge->isUsable());
    for (int i = 0; i < 3; ++i)
        badge->Update(20000);
    EXPECT_FALSE(shown(badge)) << "near the camera, still hidden";
    // The counter runs but stops one short of the delay, at 9999 after updates worth 60000, so the
    // badge does not become available. The refused taking below leaves it there instead of
    // restarting it.
    EXPECT_EQ(badge->getRespawnDelay() - 1, badge->getCounter());
    badge->pickup();
    EXPECT_EQ(badge->getRespawnDelay() - 1, badge->getCounter());

    // Its glow comes from the badge's own pool.
    EXPECT_TRUE(badge->getSceneNode() == nullptr);
    // Called directly, since Update keeps the badge hidden while nobody is wanted and its glow
    // pool could not be examined otherwise.
    badge->show();
    const SceneNodeManager::Pool* pool = SceneNodeManager::getInstance()->getPool(badge->getGlowPool());
    ASSERT_NE(nullptr, pool);
    EXPECT_NE(std::string::npos, std::string(pool->name).find("badge_glow.bcol"));
    EXPECT_EQ(2, pool->minimum);

    // A dropped badge is deleted at its next update.
    Item* dropped = Item::drop(114, vector3df(0, 0, 0), 0);
    ASSERT_NE(nullptr, dropped);
    // Counted after the drop, so it includes the badge. The update then deletes it, and dropped is
    // dangling from there on.
    const int before = list(1)->Size();
    dropped->Update(16);
    EXPECT_EQ(before - 1, list(1)->Size());
}

TEST_F(PickupTest, ABadgeTakesItsValueOffTheWantedLevel)
{
    loadAchievements();
    WantedLevelManager* wanted = WantedLevelManager::getInstance();
    // Raised before the badge is made, so the badge is available at once.
    wanted->setWantedLevel(1);
    Item* badge = pickup(Item::KIND_BADGE, vector3df(10, 0, 0));
    ASSERT_TRUE(badge->unlocked()) << "available while the player is wanted";
    EXPECT_TRUE(badge->isUsable());
    badge->pickup();
    EXPECT_EQ(0, wanted->level) << "a badge worth 2 at level 1: 0, not below";
    // The full 2 is counted, although the level could fall by only 1.
    EXPECT_EQ(2, stat(21)) << "the achievements count the badge's stars";
    EXPECT_FALSE(badge->isUsable());
    badge->Update(16);
    // It lies 10 units from the camera, so distance is not what hides it.
    EXPECT_FALSE(shown(badge));
}

// The non-player character's detection, alerts and arrests, hostility,
// the player's targeting notices, the combat step, the combat shouts, and
// the object manager's spawning and attack rules over real characters.
#include "NPCFixture.h"

#include "World/Factions.h"

#include <cstdlib>
#include <set>

using namespace npctest;

namespace
{

//! The first seed from `from` on whose first rand() % 100 passes (> 50) or
//! fails the shout check.
unsigned seedWhere(bool passes, unsigned from = 1)
{
    for (unsigned seed = from;; ++seed)
    {
        std::srand(seed);
        if ((std::rand() % 100 > 50) == passes)
            return seed;
    }
}

} // namespace

// ---- detection ----

TEST_F(NPCTest, BehindItSeesOnlyWithinAQuarterOfItsRadius)
{
    // Its front is -y; the target stands behind it, at +y.
    NPC* guard = spawn();
    guard->setNPCFlags(NPC::DETECTION);
    guard->setDetectRangeSq(1000.0f * 1000.0f);
    TestCharacter* target = character(vector3df(0, 600, 0));
    guard->SetTarget(target);
    guard->_detect();
    EXPECT_TRUE(codes().empty()) << "behind, beyond a quarter of the radius";
    EXPECT_EQ(0u, guard->getNPCFlags() & NPC::ALERTED);

    target->SetPosition(vector3df(0, 240, 0));
    guard->setNPCFlags(guard->getNPCFlags() | NPC::WAITING);
    guard->_detect();
    EXPECT_EQ(std::vector<int>{NPC_EVENT_DETECTED}, codes());
    EXPECT_EQ(static_cast<std::uint32_t>(NPC::DETECTION | NPC::ALERTED), guard->getNPCFlags()) << "no longer waits";
    guard->_detect();
    EXPECT_TRUE(codes().empty()) << "once per alert";

    // In front it sees to its radius, not past it; out of sight it is lost.
    NPC* other = spawn(PedMetatype, vector3df(3000, 0, 0));
    other->setNPCFlags(NPC::DETECTION | NPC::IN_COMBAT);
    other->setDetectRangeSq(1000.0f * 1000.0f);
    TestCharacter* ahead = character(vector3df(3000, -1100, 0));
    other->SetTarget(ahead);
    other->_detect();
    EXPECT_TRUE(codes().empty());
    ahead->SetPosition(vector3df(3000, -900, 0));
    other->_detect();
    EXPECT_EQ(std::vector<int>{NPC_EVENT_DETECTED}, codes());
    ahead->SetPosition(vector3df(3000, -1100, 0));
    other->_detect();
    EXPECT_EQ(std::vector<int>{NPC_EVENT_LOST}, codes());
    EXPECT_EQ(static_cast<std::uint32_t>(NPC::DETECTION), other->getNPCFlags()) << "alert and combat over";
}

TEST_F(NPCTest, AKnockedDownPlayerIsArrestedUnlessAlertedWithAConeOrImmune)
{
    TestPlayer* player = character<TestPlayer>(vector3df(0, 150, 0));
    player->setCharacterFlags(player->getCharacterFlags() | Character::KNOCKED_DOWN);
    NPC* n = spawn();
    n->setDetectRangeSq(400.0f * 400.0f);
    n->setNPCFlags(NPC::DETECTION);
    n->SetTarget(player);
    n->_detect();
    EXPECT_TRUE(codes().empty()) << "behind and beyond a quarter of the radius: not alerted";
    EXPECT_TRUE(player->isArrested()) << "but arrested";

    player->setArrested(false);
    player->setArrestImmune(true);
    n->_detect();
    EXPECT_FALSE(player->isArrested()) << "immune";
    player->setArrestImmune(false);

    n->setNPCFlags(NPC::DETECTION | NPC::ALERTED);
    n->_detect();
    EXPECT_FALSE(player->isArrested()) << "alerted with a view cone";

    // Without a cone only the police arrest.
    n->setNPCFlags(NPC::DETECTION | NPC::NO_VIEW_CONE);
    n->_detect();
    EXPECT_EQ(std::vector<int>{NPC_EVENT_DETECTED}, codes());
    EXPECT_FALSE(player->isArrested());
    NPC* cop = spawn(PoliceMetatype, vector3df(100, 0, 0));
    cop->setDetectRangeSq(400.0f * 400.0f);
    cop->setNPCFlags(NPC::DETECTION | NPC::NO_VIEW_CONE);
    cop->SetTarget(player);
    cop->_detect();
    EXPECT_TRUE(player->isArrested());
    player->setArrested(false);
    player->setCharacterFlags(player->getCharacterFlags() & ~Character::KNOCKED_DOWN);
    cop->_detect();
    EXPECT_FALSE(player->isArrested()) << "standing";
}

TEST_F(NPCTest, PoliceShoutOnlyWhenTheyGetAFirstTarget)
{
    NPC* cop = spawn(PoliceMetatype);
    NPC* ped = spawn();
    TestCharacter* a = character(vector3df(300, 0, 0));
    TestCharacter* b = character(vector3df(-300, 0, 0));
    // A shout is a draw of rand(); the draw the next rand() gives tells
    // whether one was made.
    std::srand(9);
    const int first = std::rand();
    const int second = std::rand();
    std::srand(9);
    ped->SetTarget(a);
    EXPECT_EQ(first, std::rand()) << "not police";
    std::srand(9);
    cop->SetTarget(a);
    EXPECT_EQ(second, std::rand()) << "a first target";
    std::srand(9);
    cop->SetTarget(b);
    EXPECT_EQ(first, std::rand()) << "retargeting is silent";
    cop->SetTarget(nullptr);
    std::srand(9);
    cop->setCharacterFlags(cop->getCharacterFlags() | Character::IN_VEHICLE);
    cop->setVehicle(reinterpret_cast<Vehicle*>(ped)); // any vehicle: only its presence is read
    cop->SetTarget(a);
    EXPECT_EQ(first, std::rand()) << "seated in a vehicle";
    cop->setVehicle(nullptr);
}

TEST_F(NPCTest, InCombatFactionsOneAndTwoAreHostile)
{
    TestPlayer* player = character<TestPlayer>(vector3df(0, 500, 0));
    auto withFaction = [this](int faction, const vector3df& at) {
        testsupport::NpcDesc d = testsupport::characterNpcDesc("f", testsupport::kPedestrianScene, 1, faction);
        d.head.flags = 0x7;
        const auto record = worldobjects::readObjectRecord<Structs::NPC>(npcRecord(d));
        auto* n = new NPC(5);
        n->setMetatype(PedMetatype);
        n->Load(record);
        n->SetPosition(at);
        GameObjectManager::s_gom->Add(n, 0);
        return n;
    };
    NPC* one = withFaction(1, vector3df(0, 0, 0));
    NPC* two = withFaction(2, vector3df(300, 0, 0));
    NPC* alsoOne = withFaction(1, vector3df(600, 0, 0));
    EXPECT_FALSE(one->isHostileTo(two)) << "out of combat nobody is";
    for (NPC* n : {one, two, alsoOne})
        n->setNPCFlags(NPC::IN_COMBAT);
    EXPECT_TRUE(one->isHostileTo(two));
    EXPECT_TRUE(two->isHostileTo(one));
    EXPECT_FALSE(one->isHostileTo(alsoOne));
    one->SetTarget(alsoOne);
    EXPECT_TRUE(one->isHostileTo(alsoOne)) << "its target";
    Factions::setFactionAsFriendly(1);
    EXPECT_FALSE(one->isHostileTo(player));
    Factions::setFactionAsEnemy(1);
    EXPECT_TRUE(one->isHostileTo(player));
    EXPECT_FALSE(one->isHostileTo(nullptr));
}

TEST_F(NPCTest, ThePlayersTargetingTellsTheCharacterWhatItHolds)
{
    TestPlayer* player = character<TestPlayer>(vector3df(0, 500, 0));
    WeaponManager::getInstance()->setPlayer(player);
    NPC* a = spawn();
    NPC* b = spawn(PedMetatype, vector3df(300, 0, 0));
    WeaponManager::getInstance()->setCurrentIndex(Weapon::PISTOL, -1);
    player->_SetTarget(a, false);
    EXPECT_EQ(std::vector<int>{NPC_EVENT_TARGETED_ARMED}, codes());
    EXPECT_EQ(player, a->getThreat());
    WeaponManager::getInstance()->setCurrentIndex(Weapon::FISTS, -1);
    player->_SetTarget(b, false);
    EXPECT_EQ((std::vector<int>{NPC_EVENT_TARGETED_UNARMED, NPC_EVENT_TARGETED_UNARMED}), codes())
        << "the old target let go, the new one sees fists";
    player->_SetTarget(nullptr, false);
    EXPECT_EQ(std::vector<int>{NPC_EVENT_TARGETED_UNARMED}, codes());
}

// ---- combat ----

TEST_F(NPCTest, WithinFistsReachTheWeaponGoesAwayAndBurstsFollowTheDistance)
{
    NPC* n = spawn();
    n->SetWeapon(Weapon::PISTOL);
    TestCharacter* near = character(vector3df(0, -50, 0));
    n->attackTarget(near);
    EXPECT_EQ(Weapon::PISTOL, n->getWeapon()->getWeaponType()) << "drawn";
    EXPECT_NE(0u, n->getNPCFlags() & NPC::IN_COMBAT);
    EXPECT_TRUE(n->attackTarget()) << "squares up and punches at once";
    EXPECT_EQ(Weapon::FISTS, n->getWeapon()->getWeaponType()) << "fists at close range";
    EXPECT_EQ(0, n->getBurstLength());
    EXPECT_EQ(1, n->getBurstShots());
    EXPECT_EQ(16, n->getAccuracy());
    EXPECT_NE(0, n->getCharacterFlags() & Character::ATTACK_RUNNING);

    // Between 0.4 and 0.6 of the range a new burst of rand() % 5.
    NPC* m = spawn(PedMetatype, vector3df(2000, 0, 0));
    m->SetWeapon(Weapon::PISTOL);
    TestCharacter* mid = character(vector3df(2000, -1500, 0));
    m->attackTarget(mid);
    m->setBurst(3, 1);
    std::srand(4);
    const int length = std::rand() % 5;
    std::srand(4);
    m->attackTarget();
    EXPECT_EQ(0, m->getBurstShots());
    EXPECT_EQ(length, m->getBurstLength());
    EXPECT_EQ(16, m->getAccuracy());

    // Beyond the range it runs at the target.
    mid->SetPosition(vector3df(2000, -4000, 0));
    EXPECT_FALSE(m->attackTarget());
    EXPECT_EQ(0, m->getAccuracy());
    EXPECT_EQ(Character::LOCO_RUNNING, m->getCharacterFlags() & Character::LOCO_MASK);
    EXPECT_EQ(Character::ANIM_RUN, m->getCurrentAnimation());

    // Without a target and none to find, combat ends.
    m->SetTarget(nullptr);
    codes();
    EXPECT_FALSE(m->attackTarget());
    EXPECT_EQ(std::vector<int>{NPC_EVENT_NO_TARGET}, codes());
    EXPECT_EQ(0u, m->getNPCFlags() & NPC::IN_COMBAT);
}

TEST_F(NPCTest, TheSnipersAccuracyFallsWithDistance)
{
    NPC* n = spawn();
    n->SetWeapon(Weapon::SNIPER);
    TestCharacter* target = character(vector3df(0, -1000, 0));
    n->attackTarget(target);
    ASSERT_EQ(Weapon::SNIPER, n->getWeapon()->getWeaponType());
    const float R = WeaponRange;
    struct Case
    {
        float d;
        int accuracy;
    };
    for (const Case& c : {Case{1000, 25}, Case{40 * R - 10, 25}, Case{40 * R, 20}, Case{60 * R, 20},
                          Case{60 * R + 100, 13}})
    {
        s_now += 3000;
        target->SetPosition(vector3df(0, -c.d, 0));
        n->attackTarget();
        EXPECT_EQ(c.accuracy, n->getAccuracy()) << c.d;
        EXPECT_EQ(s_now, n->getLastAttackTime());
        EXPECT_GE(n->getAttackDelay(), 1500);
        EXPECT_LT(n->getAttackDelay(), 2500);
        EXPECT_EQ(5.0f, n->getAimTurnStep());
    }
    // Not before the pause is over.
    const std::uint32_t last = n->getLastAttackTime();
    s_now += 1000;
    n->attackTarget();
    EXPECT_EQ(last, n->getLastAttackTime());
}

TEST_F(NPCTest, FistPausesLieBetweenTheMinimumAndTheMaximum)
{
    struct Case
    {
        int metatype;
        int lo, hi;
    };
    // The record's 500-1500; the brawler's maximum 300 below its minimum
    // 900 gives no random range: the minimum.
    for (const Case& c : {Case{PedMetatype, 500, 1499}, Case{BrawlerMetatype, 900, 900}})
    {
        NPC* n = spawn(c.metatype, vector3df(0, 0, 0));
        TestCharacter* target = character(vector3df(0, -60, 0));
        n->attackTarget(target);
        int seenLo = 100000, seenHi = -1;
        for (int i = 0; i < 200; ++i)
        {
            s_now += 3000;
            n->setCharacterFlags((n->getCharacterFlags() | Character::COMBAT_STANCE) & ~Character::ATTACK_RUNNING);
            n->setAnimation(Character::ANIM_GUARD, 1.0f, true, false, false);
            n->attackTarget();
            ASSERT_EQ(s_now, n->getLastAttackTime()) << i;
            seenLo = std::min(seenLo, n->getAttackDelay());
            seenHi = std::max(seenHi, n->getAttackDelay());
        }
        EXPECT_LE(c.lo, seenLo) << c.metatype;
        EXPECT_GE(c.hi, seenHi) << c.metatype;
        if (c.lo != c.hi)
        {
            EXPECT_LT(seenLo, 600);
            EXPECT_GT(seenHi, 1400);
        }
        else
        {
            EXPECT_EQ(c.lo, seenHi);
        }
        GameObjectManager::s_gom->despawn(n);
    }
}

TEST_F(NPCTest, TheShoutCheckWaitsFiveSecondsAfterAMissAndEachFighterShoutsOnce)
{
    NPC* a = spawn();
    NPC* b = spawn(PedMetatype, vector3df(300, 0, 0));
    NPC* idle = spawn(PedMetatype, vector3df(600, 0, 0));
    TestCharacter* target = character(vector3df(0, -300, 0));
    a->attackTarget(target);
    b->attackTarget(target);
    s_now = 20000;

    NPC::triggerCombatSFX(0);
    EXPECT_EQ(0u, NPC::s_combatSXFTimer) << "no voice, no check";
    std::srand(seedWhere(false));
    NPC::triggerCombatSFX(1);
    EXPECT_EQ(20000u, NPC::s_combatSXFTimer) << "a miss waits";
    EXPECT_FALSE(a->hasCombatVoicePlayed());
    s_now = 24999;
    std::srand(seedWhere(true));
    NPC::triggerCombatSFX(1);
    EXPECT_FALSE(a->hasCombatVoicePlayed()) << "within 5 s of the miss";
    s_now = 25000;
    std::srand(seedWhere(true));
    NPC::triggerCombatSFX(1);
    EXPECT_TRUE(a->hasCombatVoicePlayed());
    EXPECT_TRUE(b->hasCombatVoicePlayed());
    EXPECT_FALSE(idle->hasCombatVoicePlayed()) << "not fighting";
    EXPECT_EQ(20000u, NPC::s_combatSXFTimer) << "a shout leaves the timer";

    // The next combat may shout again; a new target in the same one not.
    a->attackTarget(nullptr);
    EXPECT_TRUE(a->hasCombatVoicePlayed());
    a->setNPCFlags(a->getNPCFlags() & ~NPC::IN_COMBAT);
    a->attackTarget(target);
    EXPECT_FALSE(a->hasCombatVoicePlayed());
}

TEST_F(NPCTest, FactionTwoSparesTheNearlyDeadButNotThePlayer)
{
    testsupport::NpcDesc d = testsupport::characterNpcDesc("thug", testsupport::kPedestrianScene, 1, 2);
    d.head.flags = 0x7;
    const auto record = worldobjects::readObjectRecord<Structs::NPC>(npcRecord(d));
    auto* thug = new NPC(5);
    thug->setMetatype(PedMetatype);
    thug->Load(record);
    GameObjectManager::s_gom->Add(thug, 0);
    thug->OnSpawn();
    TestCharacter* victim = character(vector3df(0, -50, 0));
    victim->setHealth(25);
    thug->attackTarget(victim);
    codes();
    EXPECT_FALSE(thug->attackTarget());
    EXPECT_EQ(std::vector<int>{NPC_EVENT_SPARED}, codes());
    EXPECT_EQ(nullptr, thug->getTarget());
}

// ---- the object manager ----

TEST_F(NPCTest, AmbientSpawnsOfGroupOneAboveRollSeventyDrawOnlyItsFour)
{
    std::srand(11);
    std::set<int> seen;
    for (int i = 0; i < 40; ++i)
    {
        LevelObject* o = GameObjectManager::s_gom->spawnNPC(-1, 1, 80);
        ASSERT_NE(nullptr, o);
        seen.insert(o->GetMetatype());
        EXPECT_EQ(nullptr, o->getName()) << "anonymous";
        EXPECT_NE(nullptr, dynamic_cast<NPC*>(o));
    }
    EXPECT_EQ((std::set<int>{54, 55, 95, 96}), seen);
    EXPECT_EQ(40, GameObjectManager::s_gom->getObjectList(0)->Size());
}

TEST_F(NPCTest, TheAttackRulesOverCharacters)
{
    auto withFaction = [this](int faction, const vector3df& at) {
        testsupport::NpcDesc d = testsupport::characterNpcDesc("f", testsupport::kPedestrianScene, 1, faction);
        d.head.flags = 0x7;
        const auto record = worldobjects::readObjectRecord<Structs::NPC>(npcRecord(d));
        auto* n = new NPC(5);
        n->setMetatype(PedMetatype);
        n->Load(record);
        GameObjectManager::s_gom->Add(n, 0);
        n->OnSpawn();
        n->SetPosition(at);
        return n;
    };
    NPC* one = withFaction(1, vector3df(0, 0, 0));
    NPC* two = withFaction(2, vector3df(300, 0, 0));
    NPC* three = withFaction(3, vector3df(0, 400, 0));
    TestPlayer* player = character<TestPlayer>(vector3df(0, -500, 0));
    GameObjectManager* gom = GameObjectManager::s_gom;
    EXPECT_EQ(-1, gom->getDistanceFromAttackableTarget(one, 1000, one, true)) << "itself";
    EXPECT_EQ(300, gom->getDistanceFromAttackableTarget(one, 1000, two, true)) << "the other side";
    EXPECT_EQ(-1, gom->getDistanceFromAttackableTarget(one, 1000, three, true)) << "faction 3 is no side";
    one->setHealth(25);
    EXPECT_EQ(-1, gom->getDistanceFromAttackableTarget(two, 1000, one, true)) << "faction 2 spares 25";
    one->setHealth(26);
    EXPECT_EQ(300, gom->getDistanceFromAttackableTarget(two, 1000, one, true));

    Factions::setFactionAsFriendly(3);
    EXPECT_EQ(-1, gom->getDistanceFromAttackableTarget(three, 1000, player, true)) << "a friendly side";
    Factions::setFactionAsEnemy(3);
    EXPECT_EQ(900, gom->getDistanceFromAttackableTarget(three, 1000, player, true));
    EXPECT_EQ(one, gom->getAttackableTarget(two));
    two->SetWeapon(Weapon::PISTOL);
    EXPECT_EQ(one, gom->getAttackableTarget(two)) << "the player is farther";
}

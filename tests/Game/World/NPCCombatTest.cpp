// The non-player character's detection, alerts and arrests, hostility,
// the player's targeting notices, the combat step, the combat shouts, and
// the object manager's spawning and attack rules over real characters.
#include "GroundFixture.h"
#include "NPCFixture.h"

#include "Gameplay/ScriptManager.h"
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
    // The loop has no upper bound and leaves rand() one draw further on. Callers therefore pass
    // the result to srand() again, which makes the deciding draw the next one. A pass is a
    // remainder of 51 to 99.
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
    // The range is stored squared. A radius of 1000 leaves 250 behind the back, so the target at
    // 600 goes unnoticed and the one at 240 is seen.
    guard->setNPCFlags(NPC::DETECTION);
    guard->setDetectRangeSq(1000.0f * 1000.0f);
    TestCharacter* target = character(vector3df(0, 600, 0));
    guard->SetTarget(target);
    guard->_detect();
    EXPECT_TRUE(codes().empty()) << "behind, beyond a quarter of the radius";
    EXPECT_EQ(0u, guard->getNPCFlags() & NPC::ALERTED);

    target->SetPosition(vector3df(0, 240, 0));
    // The waiting flag is added so that the exact comparison of flags below shows the alert taking
    // it away. Reading codes() also empties it, so each check sees just the events since the one
    // before.
    guard->setNPCFlags(guard->getNPCFlags() | NPC::WAITING);
    guard->_detect();
    EXPECT_EQ(std::vector<int>{NPC_EVENT_DETECTED}, codes());
    EXPECT_EQ(static_cast<std::uint32_t>(NPC::DETECTION | NPC::ALERTED), guard->getNPCFlags()) << "no longer waits";
    guard->_detect();
    EXPECT_TRUE(codes().empty()) << "once per alert";

    // In front it sees to its radius, not past it; out of sight it is lost.
    NPC* other = spawn(PedMetatype, vector3df(3000, 0, 0));
    // Starts out in combat but not alerted. The first look, at 1100, therefore reports nothing: a
    // target can only be lost after it was detected. Once it has been, the same distance gives the
    // lost event and ends both alert and combat.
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

TEST_F(NPCTest, InACrowdOnlyABodyOnTheSightLineHidesTheTarget)
{
    // Its front is -y, its radius 1000; bodies are 50 across the line's
    // side (a radius of 0.5 in the physics plane).
    NPC* looker = spawn();
    // The slanted cases use (600, -800), which is exactly 1000 away, so they test the sight line
    // at the very edge of the radius. In the first crowd the body nearest to that line is (200,
    // -100), 100 off it and clear of the 50 that would hide the target. The second crowd swaps one
    // body for (450, -600), which lies right on the line.
    looker->setDetectRangeSq(1000.0f * 1000.0f);
    TestCharacter* target = character(vector3df(0, -800, 0));
    looker->SetTarget(target);
    const struct
    {
        const char* what;
        vector3df target;
        std::vector<vector3df> crowd;
        bool seen;
    } cases[] = {
        {"nothing between, exactly at its radius", {0, -1000, 0}, {}, true},
        {"just past its radius", {0, -1001, 0}, {}, false},
        {"behind another body", {0, -800, 0}, {{0, -400, 0}}, false},
        {"behind a body that reaches the line", {0, -1000, 0}, {{40, -500, 0}}, false},
        {"a body beside the line", {0, -800, 0}, {{150, -400, 0}}, true},
        {"a body behind the target", {0, -800, 0}, {{0, -1000, 0}}, true},
        {"a body behind the looker", {0, -800, 0}, {{0, 300, 0}}, true},
        {"behind a body on a slanted line", {600, -800, 0}, {{300, -400, 0}}, false},
        {"a crowd all around the line",
         {600, -800, 0},
         {{-200, -200, 0}, {200, -100, 0}, {500, -300, 0}, {100, -600, 0}, {-100, -900, 0}, {700, -500, 0},
          {400, -900, 0}, {800, -800, 0}, {600, -1000, 0}, {0, -300, 0}, {300, -200, 0}, {200, -700, 0}},
         true},
        {"the same crowd and one on the line",
         {600, -800, 0},
         {{-200, -200, 0}, {200, -100, 0}, {500, -300, 0}, {100, -600, 0}, {-100, -900, 0}, {700, -500, 0},
          {400, -900, 0}, {800, -800, 0}, {600, -1000, 0}, {0, -300, 0}, {300, -200, 0}, {450, -600, 0}},
         false},
    };
    // Bodies are created when a case first needs them and reused afterwards, since all of them
    // stay in the world from one case to the next.
    std::vector<TestCharacter*> crowd;
    for (const auto& c : cases)
    {
        target->SetPosition(c.target);
        for (size_t i = 0; i < c.crowd.size(); ++i)
        {
            if (crowd.size() <= i)
                crowd.push_back(character(c.crowd[i]));
            crowd[i]->SetPosition(c.crowd[i]);
        }
        // Those the case does not use stand aside, behind the looker.
        for (size_t i = c.crowd.size(); i < crowd.size(); ++i)
            crowd[i]->SetPosition(vector3df(3000.0f + 200.0f * static_cast<float>(i), 3000, 0));
        // Back to unalerted for each case, because a looker that is already alerted sends no
        // second detection event. The codes() call throws away whatever is left from the case
        // before.
        looker->setNPCFlags(NPC::DETECTION);
        codes();
        looker->_detect();
        EXPECT_EQ(c.seen, (looker->getNPCFlags() & NPC::ALERTED) != 0) << c.what;
        EXPECT_EQ(c.seen ? std::vector<int>{NPC_EVENT_DETECTED} : std::vector<int>{}, codes()) << c.what;
    }
}

TEST_F(NPCTest, AKnockedDownPlayerIsArrestedUnlessAlertedWithAConeOrImmune)
{
    // The player lies 150 behind a looker with a radius of 400. A quarter of that is 100, so he is
    // outside what it sees behind its back but well inside the full radius.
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
    // The arrest is undone first, so that the next check can only be true through a new one.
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
    // The officer stands about 180 from the player, within its radius of 400, and differs from the
    // pedestrian in metatype, not in flags. The last step takes away the knocked-down flag alone,
    // which shows that the arrest depends on it.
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
    // The first two draws of seed 9 serve as a ruler. After reseeding and setting a target,
    // getting the first again means nothing was drawn, and getting the second means exactly one
    // draw was made. Each step must reseed before its SetTarget call, or the count would carry
    // over.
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
    // Letting go of the target makes the next one a first target again. Without this the silence
    // in the vehicle could just as well come from retargeting.
    cop->SetTarget(nullptr);
    std::srand(9);
    cop->setCharacterFlags(cop->getCharacterFlags() | Character::IN_VEHICLE);
    cop->setVehicle(reinterpret_cast<Vehicle*>(ped)); // any vehicle: only its presence is read
    cop->SetTarget(a);
    EXPECT_EQ(first, std::rand()) << "seated in a vehicle";
    // The pointer is really a character, so it is taken out again before anything can use it as a
    // vehicle.
    cop->setVehicle(nullptr);
}

TEST_F(NPCTest, InCombatFactionsOneAndTwoAreHostile)
{
    TestPlayer* player = character<TestPlayer>(vector3df(0, 500, 0));
    auto withFaction = [this](int faction, const vector3df& at) {
        // The faction comes in through the loaded record, so these characters are built by hand
        // instead of with spawn(). The metatype is set before loading and the position after it.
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
    // Hostility between the two sides needs the combat flag, which is set directly here so that no
    // target is involved yet.
    for (NPC* n : {one, two, alsoOne})
        n->setNPCFlags(NPC::IN_COMBAT);
    EXPECT_TRUE(one->isHostileTo(two));
    EXPECT_TRUE(two->isHostileTo(one));
    EXPECT_FALSE(one->isHostileTo(alsoOne));
    // Having someone as its target makes even a member of its own faction hostile.
    one->SetTarget(alsoOne);
    EXPECT_TRUE(one->isHostileTo(alsoOne)) << "its target";
    // Towards the player the standing of the character's faction decides. The player is not its
    // target at this point, so the change from friendly to enemy is the only thing that can turn
    // the answer.
    Factions::setFactionAsFriendly(1);
    EXPECT_FALSE(one->isHostileTo(player));
    Factions::setFactionAsEnemy(1);
    EXPECT_TRUE(one->isHostileTo(player));
    EXPECT_FALSE(one->isHostileTo(nullptr));
}

TEST_F(NPCTest, ThePlayersTargetingTellsTheCharacterWhatItHolds)
{
    TestPlayer* player = character<TestPlayer>(vector3df(0, 500, 0));
    // The notice depends on the weapon selected in the weapon manager, so the manager is given the
    // player first and the weapon is switched before each new targeting.
    WeaponManager::getInstance()->setPlayer(player);
    NPC* a = spawn();
    NPC* b = spawn(PedMetatype, vector3df(300, 0, 0));
    WeaponManager::getInstance()->setCurrentIndex(Weapon::PISTOL, -1);
    player->_SetTarget(a, false);
    EXPECT_EQ(std::vector<int>{NPC_EVENT_TARGETED_ARMED}, codes());
    EXPECT_EQ(player, a->getThreat());
    WeaponManager::getInstance()->setCurrentIndex(Weapon::FISTS, -1);
    // Changing targets sends two notices, one to the character let go and one to the new one. Both
    // carry the same code, which is why the vector holds it twice.
    player->_SetTarget(b, false);
    EXPECT_EQ((std::vector<int>{NPC_EVENT_TARGETED_UNARMED, NPC_EVENT_TARGETED_UNARMED}), codes())
        << "the old target let go, the new one sees fists";
    player->_SetTarget(nullptr, false);
    // Clearing the target leaves nobody new to tell, so a single notice goes to the character let
    // go.
    EXPECT_EQ(std::vector<int>{NPC_EVENT_TARGETED_UNARMED}, codes());
}

// ---- combat ----

TEST_F(NPCTest, WithinFistsReachTheWeaponGoesAwayAndBurstsFollowTheDistance)
{
    NPC* n = spawn();
    n->SetWeapon(Weapon::PISTOL);
    TestCharacter* near = character(vector3df(0, -50, 0));
    // Passing a target starts the fight and leaves the pistol drawn. The calls without an argument
    // are the combat steps, and it is the first of these that changes to fists at a distance of
    // 50.
    n->attackTarget(near);
    EXPECT_EQ(Weapon::PISTOL, n->getWeapon()->getWeaponType()) << "drawn";
    EXPECT_NE(0u, n->getNPCFlags() & NPC::IN_COMBAT);
    EXPECT_TRUE(n->isNPCInCombat()) << "what its car asks at the wheel";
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
    // Neither value is zero, so the zero shots expected below must come from the step that
    // follows.
    m->setBurst(3, 1);
    // Works out the burst length beforehand from the first draw of seed 4 and then reseeds. This
    // holds only while the combat step draws nothing from rand() before the length.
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
    // The distances sit on the limits of the bands: below 40 ranges the accuracy is 25, from 40 up
    // to and including 60 it is 20, and beyond that 13.
    for (const Case& c : {Case{1000, 25}, Case{40 * R - 10, 25}, Case{40 * R, 20}, Case{60 * R, 20},
                          Case{60 * R + 100, 13}})
    {
        // The pause after a shot is at most 2499, so moving the clock on by 3000 lets every round
        // attack again.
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
    // 1000 is less than the shortest pause of 1500, so whatever delay was drawn last, this step
    // must not attack and the time of the last attack stays.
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
        // Both start outside any possible pause, so the first round replaces them.
        int seenLo = 100000, seenHi = -1;
        for (int i = 0; i < 200; ++i)
        {
            s_now += 3000;
            // No frames run in this loop to finish the punch, so the state is put back by hand: in
            // stance, no attack running, guard animation on. The next step can then punch again.
            n->setCharacterFlags((n->getCharacterFlags() | Character::COMBAT_STANCE) & ~Character::ATTACK_RUNNING);
            n->setAnimation(Character::ANIM_GUARD, 1.0f, true, false, false);
            n->attackTarget();
            // Makes sure the round did attack, otherwise the delay read next would be left over
            // from an earlier one.
            ASSERT_EQ(s_now, n->getLastAttackTime()) << i;
            seenLo = std::min(seenLo, n->getAttackDelay());
            seenHi = std::max(seenHi, n->getAttackDelay());
        }
        EXPECT_LE(c.lo, seenLo) << c.metatype;
        EXPECT_GE(c.hi, seenHi) << c.metatype;
        if (c.lo != c.hi)
        {
            // With 200 draws over 1000 values it is all but certain that both the lowest and the
            // highest tenth turn up, which shows that the whole range is used.
            EXPECT_LT(seenLo, 600);
            EXPECT_GT(seenHi, 1400);
        }
        else
        {
            EXPECT_EQ(c.lo, seenHi);
        }
        // Removed so that the next case can put its fighter in the same place without this one
        // standing there.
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
    // More than five seconds past a timer of 0, so the wait cannot be what stops the first checks.
    s_now = 20000;

    NPC::triggerCombatSFX(0);
    EXPECT_EQ(0u, NPC::s_combatSXFTimer) << "no voice, no check";
    // The seed is chosen so that the check fails on its first draw. The failure is what stamps the
    // timer with the current time, 20000.
    std::srand(seedWhere(false));
    NPC::triggerCombatSFX(1);
    EXPECT_EQ(20000u, NPC::s_combatSXFTimer) << "a miss waits";
    EXPECT_FALSE(a->hasCombatVoicePlayed());
    s_now = 24999;
    // The draw would pass here, so only the wait can hold the shout back: 24999 is 4999 after the
    // miss. At 25000 the full 5000 are over and the same seed goes through.
    std::srand(seedWhere(true));
    NPC::triggerCombatSFX(1);
    EXPECT_FALSE(a->hasCombatVoicePlayed()) << "within 5 s of the miss";
    s_now = 25000;
    std::srand(seedWhere(true));
    NPC::triggerCombatSFX(1);
    // One passed check marks every fighter of this scene, not just the first one found.
    EXPECT_TRUE(a->hasCombatVoicePlayed());
    EXPECT_TRUE(b->hasCombatVoicePlayed());
    EXPECT_FALSE(idle->hasCombatVoicePlayed()) << "not fighting";
    EXPECT_EQ(20000u, NPC::s_combatSXFTimer) << "a shout leaves the timer";

    // The next combat may shout again; a new target in the same one not.
    a->attackTarget(nullptr);
    EXPECT_TRUE(a->hasCombatVoicePlayed());
    // Combat is ended by hand, so the next attackTarget call counts as the start of a new fight
    // and clears the mark. Dropping the target alone, as above, did not.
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
    // 25 is the highest health at which faction 2 still spares a victim; the attack rules further
    // down show that 26 is attacked.
    victim->setHealth(25);
    thug->attackTarget(victim);
    codes();
    // The victim is only 50 away and in front, so distance is no reason for the refusal. The step
    // reports that it spared him and lets the target go.
    EXPECT_FALSE(thug->attackTarget());
    EXPECT_EQ(std::vector<int>{NPC_EVENT_SPARED}, codes());
    EXPECT_EQ(nullptr, thug->getTarget());
}

// ---- the object manager ----

TEST_F(NPCTest, AmbientSpawnsOfGroupOneAboveRollSeventyDrawOnlyItsFour)
{
    // The fixed seed makes the run repeatable. Forty draws from four metatypes are enough to
    // expect each of them, and the comparison of the whole set also rules out a fifth.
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
    // Every spawn went into list 0, which held nothing before.
    EXPECT_EQ(40, GameObjectManager::s_gom->getObjectList(0)->Size());
}

TEST_F(NPCTest, TheAttackRulesOverCharacters)
{
    auto withFaction = [this](int faction, const vector3df& at) {
        // Like the helper of the hostility test, except that the character is also spawned, and is
        // put in its place after that.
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
    // The answer is the distance to the candidate, or -1 if the rules forbid attacking it. With a
    // limit of 1000 everyone here is near enough, so each -1 comes from a rule.
    EXPECT_EQ(-1, gom->getDistanceFromAttackableTarget(one, 1000, one, true)) << "itself";
    EXPECT_EQ(300, gom->getDistanceFromAttackableTarget(one, 1000, two, true)) << "the other side";
    EXPECT_EQ(-1, gom->getDistanceFromAttackableTarget(one, 1000, three, true)) << "faction 3 is no side";
    one->setHealth(25);
    EXPECT_EQ(-1, gom->getDistanceFromAttackableTarget(two, 1000, one, true)) << "faction 2 spares 25";
    one->setHealth(26);
    EXPECT_EQ(300, gom->getDistanceFromAttackableTarget(two, 1000, one, true));

    // The player is 400 + 500 = 900 from the third character, inside the limit, so the faction's
    // standing alone changes the result from -1 to 900.
    Factions::setFactionAsFriendly(3);
    EXPECT_EQ(-1, gom->getDistanceFromAttackableTarget(three, 1000, player, true)) << "a friendly side";
    Factions::setFactionAsEnemy(3);
    EXPECT_EQ(900, gom->getDistanceFromAttackableTarget(three, 1000, player, true));
    // The first character is 300 away and the player about 583, so the nearer one is chosen, with
    // or without the pistol.
    EXPECT_EQ(one, gom->getAttackableTarget(two));
    two->SetWeapon(Weapon::PISTOL);
    EXPECT_EQ(one, gom->getAttackableTarget(two)) << "the player is farther";
}

// ---- leaving the world, guards, alerts ----

TEST_F(NPCTest, DisablingANamedCharacterEndsItsAlertAndFreesWhoTargetedIt)
{
    NPC* named = spawn(PedMetatype, vector3df(0, 0, 0));
    // The name decides where it ends up: a named character is kept in list 2 when disabled.
    named->SetName("ped_named");
    NPC* other = spawn(PedMetatype, vector3df(300, 0, 0));
    TestPlayer* player = character<TestPlayer>(vector3df(0, 500, 0));
    other->SetTarget(named);
    player->_SetTarget(named, false);
    named->setPathToFollow(nullptr);
    // Looping is switched on so that its being off afterwards is the work of disable().
    named->loopPathToFollow(true);
    named->setNPCFlags(named->getNPCFlags() | NPC::ALERTED);
    // The player's targeting has already sent a notice. It is dropped here, or it would come
    // before the lost event checked below.
    codes();
    named->disable();
    const std::vector<int> heard = codes();
    // front() must not be called on an empty vector, so the test stops here if nothing was sent.
    // Only the first event is checked, since others may follow it.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(NPC_EVENT_LOST, heard.front());
    EXPECT_FALSE(named->isLoopingOnPathToFollow());
    EXPECT_EQ(-1, named->getCurrentWaypoint());
    EXPECT_EQ(nullptr, other->getTarget());
    EXPECT_EQ(nullptr, player->getTarget());
    EXPECT_EQ(GameObjectManager::s_gom->getObjectList(2), named->getList()) << "a named character stays, disabled";
}

TEST_F(NPCTest, AGuardTooFarFromHomeWithItsTargetOutOfReachTurnsBack)
{
    testsupport::NpcDesc d = testsupport::characterNpcDesc("guard", testsupport::kPoliceScene, NPC::AI_GUARD, 2);
    d.head.flags = 0x7;
    d.values[9] = 1000 * 1000;
    d.values[10] = Weapon::PISTOL;
    const auto record = worldobjects::readObjectRecord<Structs::NPC>(npcRecord(d));
    auto* guard = new NPC(5);
    guard->setMetatype(PedMetatype);
    guard->Load(record);
    GameObjectManager::s_gom->Add(guard, 0);
    guard->OnSpawn();
    // At 500 from home the guard is inside its search radius, at 1500 it is outside. The target
    // stays far out of reach in both places, so the first frame shows that an unreachable target
    // alone does not send it back.
    guard->SetPosition(vector3df(500, 0, 0));
    guard->setHomePosition(vector3df(0, 0, 0));
    guard->equipWeapon(false, false);
    TestCharacter* target = character(vector3df(500, -9000, 0));
    guard->SetTarget(target);
    codes();
    EXPECT_FALSE(guard->isOutsideSearchRadius());
    frames(guard, 1);
    EXPECT_TRUE(codes().empty()) << "at home";

    guard->SetPosition(vector3df(1500, 0, 0));
    EXPECT_TRUE(guard->isOutsideSearchRadius());
    frames(guard, 1);
    EXPECT_EQ(std::vector<int>{NPC_EVENT_GO_BACK}, codes());
    // Still outside the radius, but the target is now 1000 straight ahead. Both conditions are
    // needed for turning back, so the guard stays with its target.
    target->SetPosition(vector3df(1500, -1000, 0));
    frames(guard, 1);
    const std::vector<int> near = codes();
    EXPECT_TRUE(near.empty()) << "the target within twice the range and the cone: " << (near.empty() ? 0 : near[0]);

    NPC* walker = spawn(PedMetatype, vector3df(5000, 0, 0));
    EXPECT_FALSE(walker->isOutsideSearchRadius()) << "only guards have a home";
}

// A script waiting for its tagged targets counts each down once, whether
// the target dies or leaves the world; an untagged death counts nothing.
TEST_F(NPCTest, aTaggedTargetsDeathOrDepartureCountsItDownOnce)
{
    ScriptManager* scripts = ScriptManager::getInstance();
    NPC* first = spawn();
    NPC* second = spawn(PedMetatype, vector3df(600, 0, 0));
    NPC* bystander = spawn(PedMetatype, vector3df(1200, 0, 0));
    // The count matches the two tags set next; the third character is left untagged on purpose.
    scripts->setTaggedKillCount(2);
    first->tagForKill(true);
    second->tagForKill(true);

    first->setHealth(0);
    frames(first, 3);
    EXPECT_EQ(1, scripts->getTaggedKillCount());
    // Death takes the tag away as it counts, which is why three more frames of the dead character
    // leave the count at 1.
    EXPECT_EQ(0u, first->getNPCFlags() & NPC::TAGGED_FOR_KILL);
    frames(first, 3);
    EXPECT_EQ(1, scripts->getTaggedKillCount()) << "once";

    bystander->setHealth(0);
    frames(bystander, 3);
    EXPECT_EQ(1, scripts->getTaggedKillCount()) << "not a target";

    // This one never dies. Leaving the world with its tag still on is enough to bring the count
    // from 1 to 0.
    second->disable();
    EXPECT_EQ(0, scripts->getTaggedKillCount()) << "a target leaving the world is gone too";
}

TEST_F(NPCTest, AlertsAreClearedTagsMarkAndCarHitsComeAndGo)
{
    NPC* n = spawn();
    TestCharacter* t = character(vector3df(0, -300, 0));
    n->SetTarget(t);
    // Many flags are set at once to show which survive: only the wandering flag is left, and the
    // target is gone too.
    n->setNPCFlags(NPC::DETECTION | NPC::NO_VIEW_CONE | NPC::ALERTED | NPC::PULL_OUT_DRIVER | NPC::AI_STATE_A |
                   NPC::WANDERING);
    n->clearOnAlert();
    EXPECT_EQ(std::vector<int>{NPC_EVENT_LOST}, codes());
    EXPECT_EQ(static_cast<std::uint32_t>(NPC::WANDERING), n->getNPCFlags());
    EXPECT_EQ(nullptr, n->getTarget());

    // The attackable flag is removed first, so finding it set afterwards proves that tagging puts
    // it back.
    n->setFlags(n->getFlags() & ~LevelObject::FLAG_ATTACKABLE);
    n->tagForKill(true);
    EXPECT_NE(0u, n->getNPCFlags() & NPC::TAGGED_FOR_KILL);
    EXPECT_NE(0, n->getFlags() & LevelObject::FLAG_ATTACKABLE) << "a mission target may be attacked";
    n->tagForKill(false);
    EXPECT_EQ(0u, n->getNPCFlags() & NPC::TAGGED_FOR_KILL);

    // It has no target after the alert was cleared, so the attacker becomes its target.
    n->notifyAttacked(t);
    EXPECT_EQ(t, n->getTarget());
    EXPECT_EQ(std::vector<int>{NPC_EVENT_ATTACKED}, codes());

    n->hitByCar(3, 10.0f, nullptr);
    EXPECT_NE(0u, n->getNPCFlags() & NPC::HIT_BY_CAR) << "knocked down by a car";
    EXPECT_EQ(17, n->getCurrentAnimation());
    codes();
    // The event for getting up is sent only when the flag was really set, so the second call stays
    // silent.
    n->setHitByCar(false);
    EXPECT_EQ(std::vector<int>{NPC_EVENT_GOT_UP}, codes());
    n->setHitByCar(false);
    EXPECT_TRUE(codes().empty()) << "once";

    // A flinch ends in the weapon's combat idle in a fight.
    n = spawn(PedMetatype, vector3df(600, 0, 0));
    n->setNPCFlags(NPC::IN_COMBAT);
    n->setAnimation(84, 1.0f, false, false, false);
    // Advances the animation in eleven steps of 100. When a step reports its end, switchAnim()
    // picks the next one, which in a fight is the guard pose with the combat stance.
    for (int i = 0; i < 11; ++i)
        if (n->updateAnimation(100.0f))
            n->switchAnim();
    EXPECT_EQ(Character::ANIM_GUARD, n->getCurrentAnimation());
    EXPECT_NE(0, n->getCharacterFlags() & Character::COMBAT_STANCE);
}

TEST_F(NPCTest, ASpawnStandsOnItsTriangleAndWandersItsWalkingGround)
{
    // Four by four sidewalk cells of 400, the ground 100 up.
    const testsupport::NavMeshBuilder ground(worldtest::gridGround(
        4, 4, 400, [](int, int) { return testsupport::NavSet::Sidewalk; }, [](int, int) { return 100.0f; }));
    // The height map and the navigation mesh are written from the same ground, so that the
    // triangle indices of one fit the heights of the other.
    const std::vector<std::uint8_t> map = ground.heightMapBytes();
    put("ground.bcol", std::string(map.begin(), map.end()));
    duz::scene::ISceneNode* scene = Smgr->loadColladaScene("./ground.bcol");
    ASSERT_NE(nullptr, scene);
    PhysicAttributes::CreateNeighborTris(scene, 0);
    scene->drop();
    const std::vector<std::uint8_t> nav = ground.file().bytes();
    put("nav_mesh_arrays.bin", std::string(nav.begin(), nav.end()));
    ASSERT_TRUE(PhysicAttributes::LoadArrays("./nav_mesh_arrays.bin"));

    // Cell (1, 1), its first triangle: the fifth pair's first corner index.
    const int cell = 1 * 4 + 1;
    LevelObject* o = GameObjectManager::s_gom->spawnNPC(PedMetatype, 0, vector3df(500, 450, 0),
                                                        testsupport::NavSet::Sidewalk,
                                                        static_cast<std::uint16_t>(3 * 2 * cell));
    auto* n = dynamic_cast<NPC*>(o);
    ASSERT_NE(nullptr, n);
    EXPECT_EQ(vector3df(500, 450, 100), n->GetPosition()) << "on the ground's height";
    EXPECT_EQ(1, GameObjectManager::s_gom->GetGameObjectCountOfType(5));
    EXPECT_EQ(nullptr, n->getName());

    // Wandering without a path: one random walking point after another,
    // each on the sidewalk.
    n->setNPCFlags(NPC::WANDERING);
    // One frame is enough for the idle character to choose a destination and start running.
    frames(n, 1);
    EXPECT_NE(0u, n->getNPCFlags() & NPC::RUNNING) << "idle, it goes on, running";
    EXPECT_NE(vector3df(500, 450, 100), n->getDestination());
    // The four cells of 400 make the sidewalk 1600 wide each way, so a point outside 0 to 1600
    // would be off the ground. The destination chosen in the frame above is checked first, then
    // each new one.
    for (int i = 0; i < 5; ++i)
    {
        const vector3df p = n->getDestination();
        EXPECT_GE(p.X, 0.0f);
        EXPECT_LE(p.X, 1600.0f);
        EXPECT_GE(p.Y, 0.0f);
        EXPECT_LE(p.Y, 1600.0f);
        n->goToNextPoint(false);
    }
}

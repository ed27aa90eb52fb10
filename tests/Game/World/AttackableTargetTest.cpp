// Who a character may attack and which target it picks: the object
// manager's targeting over characters of the pedestrian model in list 0.
#include "CharacterFixture.h"

#include "World/Factions.h"
#include "World/GameObjectManager.h"

#include <gtest/gtest.h>

#include <set>

using namespace charactertest;

namespace
{

//! A character hostile to exactly the objects the test names.
class Hostile : public TestCharacter
{
public:
    // Hostility goes one way and by address: putting a into enemy's set makes enemy hostile to a,
    // not a to enemy.
    bool isHostileTo(LevelObject* o) override { return Enemies.count(o) != 0; }
    std::set<LevelObject*> Enemies;
};

class AttackableTargetTest : public CharacterTest
{
protected:
    void SetUp() override
    {
        CharacterTest::SetUp();
        GameObjectManager::Setup();
    }
    //! A character at (x, 0, 0) of faction f in list 0.
    Hostile* npc(float x, int f)
    {
        Hostile* c = character<Hostile>(vector3df(x, 0, 0), false);
        c->Faction = f;
        c->setHealth(100);
        GameObjectManager::s_gom->Add(c, 0);
        return c;
    }
    // Gives the distance, or -1 when a may not attack t. The cases here all leave checkHostility
    // at true.
    static int distance(Character* a, LevelObject* t, bool checkHostility = true)
    {
        return GameObjectManager::s_gom->getDistanceFromAttackableTarget(a, 1000, t, checkHostility);
    }
};

} // namespace

TEST_F(AttackableTargetTest, CharactersAttackTheHostileAndTheOtherSide)
{
    Hostile* a = npc(0, 1);
    Hostile* enemy = npc(300, 1);
    Hostile* other = npc(-400, 2);
    Hostile* friendSide = npc(500, 1);
    // The target's hostility toward the attacker is what counts here: a's own set stays empty and
    // both are of faction 1, yet 300 comes back.
    enemy->Enemies.insert(a);
    EXPECT_EQ(-1, distance(a, a)) << "never itself";
    EXPECT_EQ(300, distance(a, enemy)) << "hostile to the attacker";
    EXPECT_EQ(400, distance(a, other)) << "factions 1 and 2";
    EXPECT_EQ(-1, distance(a, friendSide)) << "same side, not hostile";
    EXPECT_EQ(400, distance(other, a)) << "factions 2 and 1";

    a->Faction = 2;
    // Both are now of faction 2 and other is hostile to a, so health alone decides: 25 is still
    // spared, 26 is not.
    other->setHealth(25);
    other->Enemies.insert(a);
    EXPECT_EQ(-1, distance(a, other)) << "faction 2 spares the nearly dead";
    other->setHealth(26);
    EXPECT_EQ(400, distance(a, other));

    enemy->setFlags(enemy->getFlags() & ~LevelObject::FLAG_ATTACKABLE);
    EXPECT_EQ(-1, distance(a, enemy)) << "not attackable";
    // Restoring the flag first leaves DEAD as the only reason for the last -1.
    enemy->setFlags(enemy->getFlags() | LevelObject::FLAG_ATTACKABLE);
    enemy->setCharacterFlags(enemy->getCharacterFlags() | Character::DEAD);
    EXPECT_EQ(-1, distance(a, enemy)) << "dead";
}

TEST_F(AttackableTargetTest, TheNearestAttackableCharacterIsPickedAndFactionTwoWeighsThePlayer)
{
    Hostile* a = npc(0, 1);
    Hostile* far = npc(600, 2);
    Hostile* near = npc(-200, 2);
    Hostile* nearer = npc(100, 2);
    // At 100 units this one would beat near at 200 if it still counted.
    nearer->setFlags(nearer->getFlags() & ~(LevelObject::FLAG_ENABLED | LevelObject::FLAG_SPAWNED));
    EXPECT_EQ(near, GameObjectManager::s_gom->getAttackableTarget(a)) << "the disabled one is skipped";

    // A character of faction 2 weighs the player too, which wins nearer.
    TestPlayer* player = character<TestPlayer>(vector3df(-150, 0, 0), false);
    Factions::setFactionAsFriendly(2);
    // The player stands 50 units from near and a stands 200, so distance alone would pick the
    // player.
    EXPECT_EQ(a, GameObjectManager::s_gom->getAttackableTarget(near)) << "a friendly side spares the player";
    Factions::setFactionAsEnemy(2);
    EXPECT_EQ(player, GameObjectManager::s_gom->getAttackableTarget(near));
    // Seen from 600, a is 600 away and the player at -150 is 750 away.
    EXPECT_EQ(a, GameObjectManager::s_gom->getAttackableTarget(far)) << "the player is farther";
    EXPECT_EQ(nullptr, GameObjectManager::s_gom->getAttackableTarget(nullptr));
}

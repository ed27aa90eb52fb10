// The player: construction with its light body, the two contexts and their
// models, cash, the distances counted for the achievements, respawn,
// teleport, and armour taking damage before health.
#include "CharacterFixture.h"

#include "scene/ISceneNode.h"

#include <gtest/gtest.h>

using namespace charactertest;

namespace
{

class ThePlayer : public CharacterTest
{
protected:
    void SetUp() override
    {
        CharacterTest::SetUp();
        ASSERT_TRUE(testsupport::writePlayerScenes("."));
    }
    //! The player in the world, in the city context.
    PlayerTest* player()
    {
        auto* p = keep(new PlayerTest(PhysicAttributes::s_world));
        p->switchContext(PlayerTest::CONTEXT_CITY, false);
        return p;
    }
};

} // namespace

TEST_F(ThePlayer, IsBuiltLightWithItsKindHealthAndFactions)
{
    Factions::setFactionAsEnemy(1);
    auto* p = keep(new PlayerTest(PhysicAttributes::s_world));
    EXPECT_EQ(p, PlayerTest::GetPlayer());
    EXPECT_EQ(PlayerTest::PlayerMetatype, p->GetMetatype());
    EXPECT_EQ(8, LevelObject::s_type[PlayerTest::PlayerMetatype]);
    EXPECT_EQ(3, p->getFlags());
    EXPECT_EQ(300, p->getHealth());
    EXPECT_EQ(300, p->getMaxHealth());
    EXPECT_EQ(10000, p->getCash());
    EXPECT_EQ(999999, p->getCurrentAnimation());
    EXPECT_EQ(Character::LOCO_STOPPED, p->getCharacterFlags());
    EXPECT_EQ(-1, p->getContext());
    EXPECT_EQ(-1, p->getAmbientSound());
    EXPECT_TRUE(Factions::isFactionFriendly(1)) << "factions set afresh";
    ASSERT_NE(nullptr, p->getBody());
    EXPECT_FLOAT_EQ(0.01f, p->getBody()->GetMass());
    phys::Shape* s = p->getBody()->GetShapeList();
    ASSERT_NE(nullptr, s);
    EXPECT_FLOAT_EQ(0.5f, s->GetRadius());
    EXPECT_EQ(2, s->GetFilterData().categoryBits);
    EXPECT_EQ(p->getPhysicAttributes()->m_poolId + 1, s->GetFilterData().groupIndex);
    EXPECT_EQ(nullptr, p->getBody()->GetUserData()) << "the body record comes with the model";

    // Without a world: no body.
    Loose.pop_back();
    delete p;
    auto* bare = keep(new PlayerTest());
    EXPECT_EQ(nullptr, bare->getBody());
    EXPECT_NE(nullptr, bare->getPhysicAttributes());
}

TEST_F(ThePlayer, ContextsBuildTheirModelOnceAndRestoreItsBinding)
{
    const std::size_t rootChildren = Smgr->getRootSceneNode()->getChildren().size();
    PlayerTest* p = player();
    EXPECT_EQ(0, p->getContext());
    EXPECT_EQ(74, p->getAmbientSound());
    duz::scene::ISceneNode* city = p->getContextModel(0);
    ASSERT_NE(nullptr, city);
    EXPECT_EQ(city, p->getSceneNode());
    EXPECT_EQ(Smgr->getRootSceneNode(), city->getParent());
    const Character::AnimationInfo cityBinding = p->getAnimationInfo();
    ASSERT_NE(nullptr, cityBinding.animator);
    EXPECT_EQ(Character::ANIM_IDLE, p->getCurrentAnimation());
    auto* info = static_cast<Box2DUserInfo*>(p->getBody()->GetUserData());
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(p, info->m_object);
    EXPECT_EQ(p->getSkinMesh(), info->m_node);

    // The same context: nothing at all.
    p->switchContext(PlayerTest::CONTEXT_CITY, true);
    EXPECT_EQ(city, p->getSceneNode());

    // The jail's model takes the city's place and turn.
    p->SetPosition(vector3df(300, 400, 90));
    p->turnToward(vector3df(1300, 400, 90));
    p->switchContext(PlayerTest::CONTEXT_JAIL, false);
    EXPECT_EQ(73, p->getAmbientSound());
    duz::scene::ISceneNode* jail = p->getContextModel(1);
    ASSERT_NE(nullptr, jail);
    EXPECT_NE(city, jail);
    EXPECT_EQ(jail, p->getSceneNode());
    EXPECT_EQ(vector3df(300, 400, 90), p->GetPosition());
    EXPECT_NEAR(1.0f, p->GetFront().X, 1e-5);
    EXPECT_NE(cityBinding.animator, p->getAnimationInfo().animator);
    EXPECT_FALSE(city->isVisible());

    // Back: nothing built, the first binding restored.
    const std::size_t children = Smgr->getRootSceneNode()->getChildren().size();
    p->switchContext(PlayerTest::CONTEXT_CITY, false);
    EXPECT_EQ(children, Smgr->getRootSceneNode()->getChildren().size());
    EXPECT_EQ(city, p->getSceneNode());
    EXPECT_EQ(cityBinding.animator, p->getAnimationInfo().animator);
    EXPECT_EQ(cityBinding.rootNode, p->getAnimationInfo().rootNode);
    EXPECT_TRUE(city->isVisible());
    EXPECT_FALSE(jail->isVisible());

    // Both models go with the player.
    Loose.pop_back();
    delete p;
    EXPECT_EQ(rootChildren, Smgr->getRootSceneNode()->getChildren().size());
}

TEST_F(ThePlayer, CashRisesOnlyWhileRichAsCroesus)
{
    PlayerTest* p = player();
    p->setCash(100);
    p->addCash(50, 0);
    p->subCash(20);
    EXPECT_EQ(130, p->getCash());
    p->setCash(100);
    p->richAsCroesus(true);
    EXPECT_TRUE(p->isRichAsCroesus());
    p->setCash(5);
    EXPECT_EQ(100, p->getCash());
    p->subCash(30);
    EXPECT_EQ(100, p->getCash());
    p->subCash(-30);
    EXPECT_EQ(130, p->getCash());
    p->addCash(0, 0);
    EXPECT_EQ(130, p->getCash());
    p->addCash(-10, 0);
    EXPECT_EQ(130, p->getCash());
    p->setCash(500);
    EXPECT_EQ(500, p->getCash());
}

TEST_F(ThePlayer, DistancesAddUpInWholeUnitsAndStartAgain)
{
    PlayerTest* p = player();
    p->addDistanceDriven(99999.0f);
    EXPECT_EQ(99999, p->getDistanceDriven());
    p->addDistanceDriven(1.0f);
    EXPECT_EQ(0, p->getDistanceDriven()) << "a kilometre counted";
    p->addCurrentDriftDistance(2.9f);
    p->addCurrentDriftDistance(2.9f);
    EXPECT_EQ(4, p->getCurrentDriftDistance()) << "truncated at each step";
    p->driftFinished();
    EXPECT_EQ(0, p->getCurrentDriftDistance());
    p->addCurrentJumpDistance(150.5f);
    EXPECT_EQ(150, p->getCurrentJumpDistance());
    p->jumpFinished();
    EXPECT_EQ(0, p->getCurrentJumpDistance());
}

TEST_F(ThePlayer, RespawnsAtTheNearestRespawnPointOrStays)
{
    setupManager({"ped"});
    PlayerTest* p = player();
    p->SetPosition(vector3df(0, 0, 90));
    p->setHealth(0);
    p->setCharacterFlags(Character::DEAD);
    p->setArrested(true);
    p->Respawn();
    EXPECT_EQ(vector3df(0, 0, 90), p->GetPosition()) << "no respawn point: it stays";
    EXPECT_EQ(300, p->getHealth());
    EXPECT_EQ(0, p->getCharacterFlags());
    EXPECT_FALSE(p->isArrested());
    EXPECT_EQ(Character::ANIM_IDLE, p->getCurrentAnimation());
    EXPECT_EQ(-1, p->getNextAnimation());

    // Two points at the same distance and a farther one: the first in the
    // list wins.
    const vector3df places[3] = {vector3df(1000, 0, 0), vector3df(-1000, 0, 0), vector3df(3000, 0, 0)};
    std::vector<LevelObject*> points;
    for (const vector3df& at : places)
    {
        LevelObject* point = keep(new LevelObject(10));
        duz::scene::ISceneNode* node = Smgr->addEmptySceneNode();
        point->setSceneNode(node);
        point->setMetatype(PlayerTest::RespawnMetatype);
        point->SetPosition(at);
        GameObjectManager::s_gom->Add(point, 2);
        points.push_back(point);
    }
    points[1]->SetRotation(vector3df(0, 0, 90));
    LevelObject* elsewhere = keep(new LevelObject(0));
    elsewhere->setSceneNode(Smgr->addEmptySceneNode());
    elsewhere->setMetatype(PlainMetatype);
    elsewhere->SetPosition(vector3df(10, 0, 0));
    GameObjectManager::s_gom->Add(elsewhere, 2);
    p->Respawn();
    const LevelObject* first = GameObjectManager::s_gom->GetFirst(2);
    while (first && first != points[0] && first != points[1])
        first = first->getNext();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first->GetPosition(), p->GetPosition());
    EXPECT_FLOAT_EQ(first->GetPosition().X / 100, p->getBody()->GetPosition().x) << "the body went too";
}

TEST_F(ThePlayer, ArmourTakesWhatItCanAndHealthTheRest)
{
    struct Case
    {
        int armour;
        int damage;
        bool ignoreArmour;
        int armourAfter;
        int healthAfter;
    };
    const Case cases[] = {
        {0, 30, false, 0, 270},  {50, 30, false, 20, 300}, {20, 30, false, 0, 290},
        {30, 30, false, 0, 300}, {50, 30, true, 50, 270},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.armour << " against " << k.damage);
        PlayerTest* p = player();
        p->setArmour(0, k.armour);
        p->applyDamage(k.damage, nullptr, k.ignoreArmour);
        EXPECT_EQ(k.armourAfter, p->getArmour(0));
        EXPECT_EQ(k.healthAfter, p->getHealth());
        Loose.pop_back();
        delete p;
    }
    // What the armour let by is charged once: a later pickup is whole.
    PlayerTest* p = player();
    p->setArmour(0, 20);
    p->applyDamage(30, nullptr, false);
    p->setArmour(0, p->getArmour(0) + 50);
    EXPECT_EQ(50, p->getArmour(0));
    // Invulnerable: nothing.
    p->setInvulnerable(true);
    p->applyDamage(100, nullptr, false);
    EXPECT_EQ(290, p->getHealth());
    // The jail's armour is its own.
    p->setInvulnerable(false);
    p->switchContext(PlayerTest::CONTEXT_JAIL, false);
    p->setArmour(1, 10);
    p->applyDamage(15, nullptr, false);
    EXPECT_EQ(0, p->getArmour(1));
    EXPECT_EQ(50, p->getArmour(0));
    EXPECT_EQ(285, p->getHealth());
}

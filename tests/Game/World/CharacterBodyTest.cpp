// The character's body in the physics plane, its placement with the
// shadow, following, moving toward points, turning, death water, and the
// life cycle between the object lists.
#include "CharacterFixture.h"

#include "scene/ISceneNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace charactertest;

namespace
{

// Checks that a character, its Box2D circle, its scene node and its shadow stay together, at 100
// world units to one physics unit. SetPosition writes to the body, updatePosition copies the body
// back to the node and shadow, and Update drives following, turning and death in water. The later
// tests go through hiding, spawning and enabling, where targets, body, flags and list membership
// have to change together. Tests that use the object lists call setupManager before they add a
// character.
class CharacterBody : public CharacterTest
{
};

// GoogleTest's ASSERT macros work only in functions returning void, so a missing body is recorded
// with EXPECT and null is returned; the caller has to assert on the result before using it.
phys::Shape* onlyShape(Character* c)
{
    EXPECT_NE(nullptr, c->getBody());
    return c->getBody() ? c->getBody()->GetShapeList() : nullptr;
}

} // namespace

TEST_F(CharacterBody, BodyIsACircleFilteredByKindAndPoolSlotAndItsFilterComesBack)
{
    TestCharacter* npc = character(vector3df(100, 200, 0));
    TestPlayer* player = character<TestPlayer>(vector3df(-300, 50, 0));
    // The casts give both elements one type, without which the braced list could not be deduced
    // for the loop.
    for (Character* c : {static_cast<Character*>(npc), static_cast<Character*>(player)})
    {
        SCOPED_TRACE(c == player ? "player" : "npc");
        phys::Shape* s = onlyShape(c);
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(nullptr, s->GetNext());
        EXPECT_EQ(phys::e_circleShape, s->GetType());
        EXPECT_FLOAT_EQ(0.5f, s->GetRadius());
        const phys::FilterData f = s->GetFilterData();
        EXPECT_EQ(c == player ? 2 : 4, f.categoryBits);
        EXPECT_EQ(0xFFFF, f.maskBits);
        // The + 1 keeps slot 0 away from group 0, which in Box2D means no group. Different slots
        // give different groups, so the category and mask bits decide whether two characters
        // collide.
        EXPECT_EQ(c->getPhysicAttributes()->m_poolId + 1, f.groupIndex);
        EXPECT_EQ(f.categoryBits, c->getSavedFilter()[0]);
        // The saved group is compared as a signed 16-bit value, the width Box2D uses for a group
        // index.
        EXPECT_EQ(f.groupIndex, static_cast<std::int16_t>(c->getSavedFilter()[2]));
        EXPECT_TRUE(c->getBody()->IsDynamic());
        const phys::Vec2 p = c->getBody()->GetPosition();
        EXPECT_FLOAT_EQ(c->GetPosition().X / 100, p.x);
        EXPECT_FLOAT_EQ(c->GetPosition().Y / 100, p.y);
        auto* info = static_cast<Box2DUserInfo*>(c->getBody()->GetUserData());
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(c, info->m_object);
        EXPECT_EQ(c->getSkinMesh(), info->m_node);
        EXPECT_NE(nullptr, info->m_node);

        c->removeCollisions();
        EXPECT_EQ(0, s->GetFilterData().categoryBits);
        EXPECT_EQ(0, s->GetFilterData().maskBits);
        EXPECT_EQ(0, s->GetFilterData().groupIndex);
        // The values come back from the saved filter, not from the shape, which holds only zeros
        // by now. That copy must therefore be filled while the real filter is still in place.
        c->resetCollisions();
        EXPECT_EQ(f.categoryBits, s->GetFilterData().categoryBits);
        EXPECT_EQ(f.groupIndex, s->GetFilterData().groupIndex);
    }
    EXPECT_NE(npc->getPhysicAttributes()->m_poolId, player->getPhysicAttributes()->m_poolId);

    // A second initPhysic keeps the body; cleanPhysic takes it and the
    // attributes out of the world.
    phys::Body* body = npc->getBody();
    npc->initPhysic();
    EXPECT_EQ(body, npc->getBody());
    const int bodies = PhysicAttributes::s_world->GetBodyCount();
    npc->cleanPhysic();
    EXPECT_EQ(nullptr, npc->getBody());
    EXPECT_EQ(nullptr, npc->getPhysicAttributes());
    EXPECT_EQ(bodies - 1, PhysicAttributes::s_world->GetBodyCount());
}

TEST_F(CharacterBody, SetPositionMovesTheBodyAndUpdatePositionFollowsIt)
{
    TestCharacter* c = character(vector3df(100, 200, 50));
    c->SetPosition(vector3df(300, -400, 60));
    // 300 and -400 world units become 3 and -4. The height has no place in the physics plane and
    // stays with the node.
    EXPECT_FLOAT_EQ(3.0f, c->getBody()->GetPosition().x);
    EXPECT_FLOAT_EQ(-4.0f, c->getBody()->GetPosition().y);

    // Without a body only the node moves.
    TestCharacter* loose = character(vector3df(0, 0, 0), false);
    loose->SetPosition(vector3df(10, 20, 30));
    EXPECT_EQ(vector3df(10, 20, 30), loose->GetPosition());

    // SetXForm moves the body alone, as a physics step would, so the node is out of date until
    // updatePosition runs.
    c->getBody()->SetXForm(phys::Vec2(5, 6), 0);
    c->setGroundHeight(12);
    PhysicInfo& probe = c->getPhysicAttributes()->m_probes[0];
    probe.m_triChanged = true;
    probe.m_normal = vector3df(0, 1, 1).normalize();
    duz::core::quaternion turn;
    turn.fromAngleAxis(1.0f, vector3df(0, 0, 1));
    c->updatePosition(turn);
    EXPECT_FLOAT_EQ(500, c->GetPosition().X);
    EXPECT_FLOAT_EQ(600, c->GetPosition().Y);
    EXPECT_FLOAT_EQ(60, c->GetPosition().Z);
    duz::scene::ISceneNode* shadow = c->getAnimationInfo().shadowNode;
    ASSERT_NE(nullptr, shadow);
    EXPECT_EQ(Smgr->getRootSceneNode(), shadow->getParent());
    // The shadow lies 3 units above the ground height of 12, while the character itself keeps its
    // own height of 60.
    EXPECT_EQ(vector3df(500, 600, 15), shadow->getPosition());
    // The turn must be applied before the tilt. Turning about z leaves the up vector alone, and
    // the tilt then brings it onto the normal (0, 0.707, 0.707). In the other order the normal
    // itself would swing round by 1 radian and X would be about 0.6 in size.
    const vector3df up = shadow->getRotation() * vector3df(0, 0, 1);
    EXPECT_NEAR(0, up.X, 1e-5);
    EXPECT_NEAR(probe.m_normal.Y, up.Y, 1e-5);
    EXPECT_NEAR(probe.m_normal.Z, up.Z, 1e-5);

    // The same triangle: the shadow keeps its turn.
    probe.m_triChanged = false;
    probe.m_normal = vector3df(0, 0, 1);
    c->updatePosition(turn);
    // The normal's Y is 0 by now, so this only limits the shadow's up.Z to 0.8: the tilt that was
    // kept gives 0.707, while a fresh alignment to the flat normal would give 1.
    EXPECT_NEAR(probe.m_normal.Y, (shadow->getRotation() * vector3df(0, 0, 1)).Z, 0.8);
    EXPECT_GT(std::fabs((shadow->getRotation() * vector3df(0, 0, 1)).Y), 0.5f);
}

TEST_F(CharacterBody, FollowingWalksRunsOrIdlesByDistance)
{
    struct Case
    {
        float distance;
        int clip;
        int locomotion;
    };
    const Case cases[] = {{200, Character::ANIM_WALK, Character::LOCO_WALKING},
                          {310, Character::ANIM_RUN, Character::LOCO_RUNNING},
                          {100, Character::ANIM_IDLE, 0}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.distance);
        TestCharacter* leader = character(vector3df(k.distance, 0, 0));
        TestCharacter* follower = character(vector3df(0, 0, 0));
        // A run needs a clip to start from, as the next test shows, so without this the case at
        // 310 would not get going.
        follower->goToIdle();
        follower->setFollowTarget(leader);
        follower->Update(16);
        EXPECT_EQ(k.clip, follower->getCurrentAnimation());
        EXPECT_EQ(k.locomotion, follower->getCharacterFlags() & Character::LOCO_MASK);
        EXPECT_TRUE(follower->isFacingTarget(leader));
        EXPECT_EQ(leader, follower->getFollowTarget());
    }
    // A dead leader is let go.
    TestCharacter* leader = character(vector3df(500, 0, 0));
    TestCharacter* follower = character(vector3df(0, 0, 0));
    follower->setFollowTarget(leader);
    leader->setCharacterFlags(Character::DEAD);
    follower->Update(16);
    EXPECT_EQ(nullptr, follower->getFollowTarget());
    // This follower was not put into idle, so the missing clip shows that letting go of the leader
    // starts nothing by itself.
    EXPECT_EQ(-1, follower->getCurrentAnimation());
}

TEST_F(CharacterBody, RunningTowardTargetsAndPoints)
{
    TestCharacter* target = character(vector3df(100, 0, 0));
    TestCharacter* runner = character(vector3df(0, 0, 0));
    runner->SetTarget(target);

    // No clip, or lying down: no run; walking still starts.
    runner->runToTarget(0);
    EXPECT_EQ(-1, runner->getCurrentAnimation());
    runner->setAnimation(Character::ANIM_DOWN, 1.0f, false, false, false);
    runner->runToLocation(vector3df(0, 500, 0));
    EXPECT_EQ(Character::ANIM_DOWN, runner->getCurrentAnimation());
    runner->setAnimation(-1, 1.0f, false, false, false);
    runner->walkToLocation(vector3df(0, 500, 0));
    EXPECT_EQ(Character::ANIM_WALK, runner->getCurrentAnimation());
    EXPECT_NEAR(1.0f, runner->GetFront().Y, 1e-5);

    // Onto the target, then to the point 150 short of it on the line toward
    // the runner, which here lies behind the runner.
    runner->runToTarget(0);
    EXPECT_EQ(Character::ANIM_RUN, runner->getCurrentAnimation());
    EXPECT_NEAR(1.0f, runner->GetFront().X, 1e-5);
    // The target stands at x = 100, so the point 150 short of it is at -50, and the runner at 0
    // has to turn round.
    runner->runToTarget(150);
    EXPECT_NEAR(-1.0f, runner->GetFront().X, 1e-5);
    EXPECT_EQ(Character::LOCO_RUNNING, runner->getCharacterFlags() & Character::LOCO_MASK);

    // Flinching or in the middle of an attack: nothing.
    runner->runToTarget(0);
    runner->setCharacterFlags(runner->getCharacterFlags() | Character::ATTACK_RUNNING);
    runner->runToTarget(150);
    // The front is the witness: had the call gone through, it would point along -x again as it did
    // above.
    EXPECT_NEAR(1.0f, runner->GetFront().X, 1e-5);

    // Dead characters go nowhere.
    runner->setCharacterFlags(Character::DYING);
    // Cleared so that a walk would show. Walking did start from no clip earlier, so the -1 below
    // is due to the DYING flag alone.
    runner->setAnimation(-1, 1.0f, false, false, false);
    runner->walkToLocation(vector3df(0, 500, 0));
    EXPECT_EQ(-1, runner->getCurrentAnimation());
}

TEST_F(CharacterBody, StartTurnTurnsAStepAnUpdateUntilFacingAwayThenIdles)
{
    TestCharacter* c = character();
    // With no turn direction set, the request is dropped and no clip starts.
    c->startTurn(10);
    EXPECT_FALSE(c->isTurning());
    EXPECT_EQ(-1, c->getCurrentAnimation());

    // Facing -y, the direction itself: the turn ends once the front points
    // the other way, along +y, half a turn later.
    c->setTurnDirection(vector3df(0, -1, 0));
    c->startTurn(10);
    EXPECT_TRUE(c->isTurning());
    EXPECT_EQ(Character::ANIM_TURN, c->getCurrentAnimation());
    EXPECT_FLOAT_EQ(10, c->getTurnStep());
    int updates = 0;
    // The limit of 100 updates makes a turn that does not end fail the checks below instead of
    // hanging the test.
    while (c->isTurning() && updates < 100)
    {
        c->Update(16);
        ++updates;
    }
    // Half a turn in steps of 10 degrees takes 180 / 10 = 18 updates; one either way is allowed
    // for rounding at the end.
    EXPECT_GE(updates, 17);
    EXPECT_LE(updates, 19);
    EXPECT_LT(c->GetFront().dotProduct(vector3df(0, -1, 0)), -0.99f);
    EXPECT_EQ(Character::ANIM_IDLE, c->getCurrentAnimation());
    EXPECT_FALSE(c->isAnimationLooping());
    // The direction is used up by the turn, so another startTurn needs a new setTurnDirection
    // first.
    EXPECT_EQ(vector3df(0, 0, 0), c->getTurnDirection());
}

TEST_F(CharacterBody, DeathWaterKillsOnTheNextUpdate)
{
    TestCharacter* c = character();
    // The material is written straight into the probe, so the test needs no ground to stand on.
    c->getPhysicAttributes()->m_probes[0].m_triSet =
        static_cast<std::uint16_t>(PhysicAttributes::MATERIAL_TYPE_DEATH_WATER);
    c->goToIdle();
    c->Update(16);
    EXPECT_EQ(0, c->getHealth());
    EXPECT_TRUE(c->isDead());
    EXPECT_EQ(Character::ANIM_FALL, c->getCurrentAnimation());
}

TEST_F(CharacterBody, HideAndShowMoveBetweenListsButNotThePlayer)
{
    setupManager({"ped"});
    TestCharacter* c = character();
    TestPlayer* player = character<TestPlayer>();
    GameObjectManager::s_gom->Add(c, 0);
    GameObjectManager::s_gom->Add(player, 0);
    c->hide();
    EXPECT_EQ(GameObjectManager::s_gom->getObjectList(2), c->getList());
    EXPECT_FALSE(c->getSceneNode()->isVisible());
    // Checked on its own because the shadow is no child of the character's node and would stay
    // visible if only that were hidden.
    EXPECT_FALSE(c->getAnimationInfo().shadowNode->isVisible());
    EXPECT_EQ(0, c->getFlags() & LevelObject::FLAG_SHOWN);
    c->show();
    EXPECT_EQ(GameObjectManager::s_gom->getObjectList(0), c->getList());
    EXPECT_TRUE(c->getSceneNode()->isVisible());
    EXPECT_NE(0, c->getFlags() & LevelObject::FLAG_SHOWN);
    player->hide();
    // The player disappears from view but stays in list 0, where other characters move to list 2.
    EXPECT_EQ(GameObjectManager::s_gom->getObjectList(0), player->getList());
    EXPECT_FALSE(player->getSceneNode()->isVisible());
}

TEST_F(CharacterBody, SpawningShowsAndInitsDespawningHidesAndCleans)
{
    TestCharacter* c = character();
    c->setAnimation(Character::ANIM_WALK, 1.0f, true, true, false);
    c->setCharacterFlags(Character::DEAD);
    c->setHealth(3);
    c->getSceneNode()->setVisible(false);
    // The dead flag, low health, running clip and hidden node set above are leftovers that
    // spawning has to wipe; otherwise a reused character would come back dead.
    c->OnSpawn();
    EXPECT_EQ(-1, c->getCurrentAnimation());
    EXPECT_EQ(0, c->getCharacterFlags());
    EXPECT_EQ(100, c->getHealth());
    EXPECT_TRUE(c->getSceneNode()->isVisible());
    EXPECT_TRUE(c->getAnimationInfo().shadowNode->isVisible());
    EXPECT_EQ(LevelObject::FLAG_SHOWN | LevelObject::FLAG_ENABLED | LevelObject::FLAG_SPAWNED,
              c->getFlags() & (LevelObject::FLAG_SHOWN | LevelObject::FLAG_ENABLED | LevelObject::FLAG_SPAWNED));

    TestCharacter* other = character(vector3df(500, 0, 0));
    c->SetTarget(other);
    c->OnDespawn();
    EXPECT_FALSE(c->getSceneNode()->isVisible());
    EXPECT_FALSE(c->getAnimationInfo().shadowNode->isVisible());
    EXPECT_EQ(nullptr, c->getTarget());
    // Despawning gives the body back as well, so code that holds a despawned character must expect
    // getBody to return null.
    EXPECT_EQ(nullptr, c->getBody());
    EXPECT_EQ(0, c->getFlags() & (LevelObject::FLAG_SHOWN | LevelObject::FLAG_ENABLED));
}

TEST_F(CharacterBody, DisableCleansOnceAndEnableInitsOnlyADisabledCharacter)
{
    setupManager({"ped"});
    TestCharacter* c = character();
    TestCharacter* other = character(vector3df(500, 0, 0));
    GameObjectManager::s_gom->Add(c, 0);
    c->SetTarget(other);
    c->disable();
    EXPECT_EQ(nullptr, c->getTarget());
    EXPECT_EQ(nullptr, c->getBody());
    EXPECT_EQ(LevelObject::FLAG_ATTACKABLE, c->getFlags());
    // A target set on the disabled character serves as a marker: cleaning would drop it, so its
    // survival shows that the second call did nothing.
    c->SetTarget(other);
    c->disable();
    EXPECT_EQ(other, c->getTarget()) << "a second disable cleans nothing";

    c->setCharacterFlags(Character::DEAD);
    c->setHealth(10);
    c->enable();
    EXPECT_EQ(0, c->getCharacterFlags());
    EXPECT_EQ(100, c->getHealth());
    // The same device for enable: init would reset the flags to 0, so a DEAD flag that survives
    // proves it did not run.
    c->setCharacterFlags(Character::DEAD);
    c->enable();
    EXPECT_EQ(Character::DEAD, c->getCharacterFlags()) << "enabled already: init does not run again";
}

namespace
{

//! Reads the owners of both shapes of every contact that ends.
class ContactEndReader : public phys::ContactListener
{
public:
    // Box2D also calls this while a body is being destroyed, when the user data can still be read.
    // So cleanPhysic has to detach the owner record from the body before freeing it.
    void Remove(const phys::ContactPoint* p) override
    {
        for (phys::Shape* s : {p->shape1, p->shape2})
        {
            auto* info = static_cast<Box2DUserInfo*>(s->GetBody()->GetUserData());
            Owners.push_back(info ? info->m_object : nullptr);
        }
    }
    std::vector<LevelObject*> Owners;
};

} // namespace

TEST_F(CharacterBody, ContactsEndedByCleanPhysicSeeNoOwnerRatherThanAFreedRecord)
{
    TestCharacter* a = character(vector3df(0, 0, 0));
    TestCharacter* b = character(vector3df(60, 0, 0));
    // Contacts arise only in a step. The circles have a radius of 50 units and stand 60 apart, so
    // they overlap by 40 and one step is enough.
    PhysicAttributes::s_world->Step(1.0f / 60, 10);
    ContactEndReader reader;
    PhysicAttributes::s_world->SetContactListener(&reader);
    a->cleanPhysic();
    // The reader is a local object, so the world must not keep its address. It is put back before
    // the ASSERT, which would leave the function on failure.
    PhysicAttributes::s_world->SetContactListener(PhysicAttributes::s_contactListener);
    ASSERT_FALSE(reader.Owners.empty()) << "the two bodies touched";
    for (LevelObject* o : reader.Owners)
        EXPECT_TRUE(o == nullptr || o == b);
    // Null has to appear at least once: it stands for the cleaned character's side of the contact,
    // and the loop above alone would also accept a list holding nothing but b.
    EXPECT_NE(reader.Owners.end(), std::find(reader.Owners.begin(), reader.Owners.end(), nullptr));
}

// The controllers of NPCs on foot: passive and scripted civilians freezing
// and fleeing, aggressive civilians going for the player, guards at their
// post, and police officers answering shots, the wanted level, the player's
// car and car hits; what each state makes the NPC do, and the manager
// making them by AI type.
#include "Gameplay/CivAgressiveController.h"
#include "Gameplay/CivPassiveController.h"
#include "Gameplay/CopController.h"
#include "Gameplay/GuardController.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Gameplay/AIManager.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Gameplay/Weapon.h"
#include "World/NPC.h"
#include "World/ObjectRecords.h"
#include "World/Path.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

#include "scene/CEmptySceneNode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

using namespace vantorel::ai;
using duz::core::vector3df;

namespace
{

// An NPC holding the weapon the test gives it.
class ArmedNPC : public NPC
{
public:
    // Overrides NPC's lookup so a test decides what the controller finds; with Held left null the
    // NPC counts as unarmed.
    Weapon* getWeapon() const override { return Held; }
    // Not owned: the weapon has to outlive the NPC that points to it.
    Weapon* Held = nullptr;
};

// Gives each test a new event manager, wanted level and player. A test makes NPCs with npc(), puts
// a controller on them and then raises events through told() or player(); the controllers react
// through the event manager, and the test reads state, flags, target and destination back.
// Controllers declared inside a test are destroyed before TearDown, so they go while the managers
// and NPCs they use still exist.
class NPCControllersTest : public testing::Test
{
protected:
    // The event manager is installed in the application before any manager or controller is
    // created, since those work through it. The managers are torn down first so that nothing a
    // previous test left in them carries over.
    void SetUp() override
    {
        Application::ResetInstance();
        Events = new EventManager();
        Application::GetInstance()->setEventManager(Events);
        AIManager::tearDown();
        WantedLevelManager::tearDown();
        ScriptManager::tearDown();
        // A static shared by all officers, so a value left by one test would decide who may try an
        // arrest in the next.
        CopController::s_hasAttemptedArrest = false;
        // The tutorial's request is the wanted level's own business.
        WantedLevelManager::s_bTutoWantedLevel = true;
        // Fetched after the teardown above, so the pointer belongs to the instance this test uses;
        // it holds until TearDown.
        Wanted = WantedLevelManager::getInstance();
        Player.reset(new PlayerTest());
        placeable(Player.get());
    }
    // The managers go first, while the NPCs and the player their controllers refer to are still
    // alive, and the application with its event manager goes last. The two static flags are put
    // back because no teardown here is relied on to do it.
    void TearDown() override
    {
        AIManager::tearDown();
        WantedLevelManager::tearDown();
        ScriptManager::tearDown();
        WantedLevelManager::s_bTutoWantedLevel = false;
        CopController::s_hasAttemptedArrest = false;
        Npcs.clear();
        Player.reset();
        Application::ResetInstance();
    }
    // Makes an NPC of the given AI type but no controller; the test attaches that itself or
    // through AIManager::addAI. The scene node has to be set before SetPosition, because the node
    // is what holds the position.
    NPC* npc(int aiKind, const vector3df& at = vector3df(0, 0, 0))
    {
        Npcs.emplace_back(new NPC());
        NPC* n = Npcs.back().get();
        n->setAIKind(aiKind);
        placeable(n);
        n->SetPosition(at);
        return n;
    }
    //! A scene node of its own, which holds where the object is and how it
    //! faces.
    static void placeable(LevelObject* o)
    {
        duz::scene::ISceneNode* node = new duz::scene::CEmptySceneNode(-1);
        o->setSceneNode(node);
        // Gives up the reference that new created, so the node lives on through the object's own
        // hold on it.
        node->drop();
    }
    //! A path of n points (i * 100, 10, 0).
    static void makePath(Path& path, int n)
    {
        // The record is a flat list with three numbers to a point: n = 3 gives 0, 10, 0, 100, 10,
        // 0, 200, 10, 0.
        Structs::Path record;
        for (int i = 0; i < n; ++i)
        {
            record.values.push_back(i * 100);
            record.values.push_back(10);
            record.values.push_back(0);
        }
        path.Load(record, nullptr);
    }
    //! The player sits in car and drives it.
    void drive(Vehicle& car)
    {
        // Both the vehicle and the IN_VEHICLE flag are set, so the player is consistently in the
        // car. No event is raised here: a test calls this before player(PlayerEnteredVehicle),
        // since the event carries only a code and the car has to be found through the player.
        Player->setVehicle(&car);
        Player->setCharacterFlags(Player->getCharacterFlags() | Character::IN_VEHICLE);
    }
    void walk()
    {
        // Clears just the one bit, leaving the player's other character flags as they were. Like
        // drive(), it tells no controller.
        Player->setCharacterFlags(Player->getCharacterFlags() & ~Character::IN_VEHICLE);
        Player->setVehicle(nullptr);
    }
    // Goes through the event manager, so it also tests that the controller is listening; the NPC
    // in the event says whom the condition concerns.
    void told(TransitionCondition c, NPC* n) { Events->raise(EvNPC(c, n)); }
    // Names no NPC, so one call reaches all listening controllers; the test with two officers
    // depends on that.
    void player(int code) { Events->raise(EvPlayer(code)); }
    // True only if all the given bits are set; other flags may be set as well. A false result for
    // several bits means that at least one is missing.
    static bool has(const NPC* n, std::uint32_t bits) { return (n->getNPCFlags() & bits) == bits; }

    EventManager* Events = nullptr;
    WantedLevelManager* Wanted = nullptr;
    // The NPCs and the player go in TearDown, before the cars they may
    // still hold.
    Vehicle Car;
    // The player never drives this one; it stands for a car that is not his.
    Vehicle OtherCar;
    std::unique_ptr<PlayerTest> Player;
    // Held by pointer so that an NPC's address stays valid when the vector grows; controllers and
    // tests keep raw pointers to them.
    std::vector<std::unique_ptr<NPC>> Npcs;
};

// ---- civilians ----

TEST_F(NPCControllersTest, PassiveCiviliansFreezeWhenAimedAtAndFleeFromWhatHurtsThem)
{
    Path path;
    makePath(path, 3);
    struct Case
    {
        const char* what;
        StateID start;
        TransitionCondition condition;
        StateID after;
        // Zero means that the flags must stay completely empty, not merely that nothing particular
        // is expected.
        std::uint32_t doing; // NPC flags the new state sets
    } cases[] = {
        {"aimed at on its path", StateFollowPath, CondAimedAtWithGun, StateFreeze, NPC::FROZEN},
        {"aimed at while idle", StateIdle, CondAimedAtWithGun, StateFreeze, NPC::FROZEN},
        {"released", StateFreeze, CondAimReleased, StateFlee, NPC::RUNNING | NPC::WANDERING},
        {"attacked while frozen", StateFreeze, CondAttacked, StateFlee, NPC::RUNNING},
        {"up after a car hit on its path", StateFollowPath, CondCarHitOver, StateFlee, NPC::RUNNING},
        {"up after a car hit while idle", StateIdle, CondCarHitOver, StateFlee, NPC::RUNNING},
        {"punched", StateFollowPath, CondPunched, StateFlee, NPC::RUNNING},
        {"got up", StateKnockedDown, CondGotUp, StateFlee, NPC::RUNNING},
        {"safe again", StateFlee, CondTargetGone, StateFollowPath, NPC::WALKING},
        {"aimed at while fleeing: no row", StateFlee, CondAimedAtWithGun, StateFlee, 0},
        {"released while walking: no row", StateFollowPath, CondAimReleased, StateFollowPath, 0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        // A new NPC for each row, so no state or flags carry over from the row before. It stands
        // away from all three path points.
        NPC* walker = npc(AIManager::NPC_PASSIVE, vector3df(500, 500, 0));
        walker->setPathToFollow(&path);
        CivPassiveController c(walker, civ_passive, k.start);
        // Starting in StateFollowPath already sets flags, so they are wiped after the constructor;
        // what is found below comes from the transition alone.
        walker->setNPCFlags(0);
        told(k.condition, walker);
        EXPECT_EQ(k.after, c.getState());
        if (k.doing)
        {
            EXPECT_TRUE(has(walker, k.doing)) << std::hex << walker->getNPCFlags();
        }
        else
        {
            EXPECT_EQ(0u, walker->getNPCFlags()) << "nothing done";
        }
    }
}

// Follows the destination through the path's points to show when the controller moves on to the
// next one: on arrival, but not on getting up after a car hit.
TEST_F(NPCControllersTest, AWalkerStartsOnItsPathAndHeadsBackForItsPointAfterACarHit)
{
    Path path;
    makePath(path, 3);
    NPC* walker = npc(AIManager::NPC_SCRIPTED);
    walker->setPathToFollow(&path);
    CivPassiveController idle(walker, npc_scripted, StateIdle);
    EXPECT_EQ(0u, walker->getNPCFlags()) << "only a start on the path acts";

    NPC* scripted = npc(AIManager::NPC_SCRIPTED);
    scripted->setPathToFollow(&path);
    // The table passed in decides the reaction: with npc_scripted a car hit on the path leads back
    // to StateFollowPath, while civ_passive leads to StateFlee.
    CivPassiveController c(scripted, npc_scripted, StateFollowPath);
    EXPECT_EQ(vector3df(0, 10, 0), scripted->getDestination());
    told(CondArrived, scripted);
    EXPECT_EQ(vector3df(100, 10, 0), scripted->getDestination());
    // Knocked over on the way to the second point: the second point again,
    // not the third.
    told(CondCarHitOver, scripted);
    EXPECT_EQ(StateFollowPath, c.getState());
    EXPECT_EQ(vector3df(100, 10, 0), scripted->getDestination());
    // Reaching the third point only now shows that the car hit did not use up a step: 0, 100, 100
    // again, then 200.
    told(CondArrived, scripted);
    EXPECT_EQ(vector3df(200, 10, 0), scripted->getDestination());

    // Enters the state directly instead of through a table row, to check the wait time it sets.
    c.switchState(StateWait, CondArrived);
    EXPECT_EQ(2, scripted->getWaitSeconds());
    EXPECT_TRUE(has(scripted, NPC::WAITING));
}

// For a passive controller the retargeting depends on the state: in StateAttack the target
// switches between the player and his car, in StateFreeze it stays.
TEST_F(NPCControllersTest, AnAttackingCivilianFollowsThePlayerInAndOutOfHisCar)
{
    NPC* fighter = npc(AIManager::NPC_SCRIPTED);
    CivPassiveController c(fighter, npc_scripted, StateAttack);
    fighter->SetTarget(Player.get());
    drive(Car);
    player(PlayerEnteredVehicle);
    EXPECT_EQ(&Car, fighter->getTarget());
    player(PlayerLeftVehicle);
    // The player is still marked as driving at this point, so on PlayerLeftVehicle the target
    // becomes the player himself without regard to the IN_VEHICLE flag.
    EXPECT_EQ(Player.get(), fighter->getTarget());

    // Not attacking: the target stays.
    NPC* walker = npc(AIManager::NPC_PASSIVE);
    CivPassiveController w(walker, civ_passive, StateFreeze);
    walker->SetTarget(Player.get());
    // The player still has the car, so there is something to switch to; only the frozen state
    // keeps the target where it is.
    player(PlayerEnteredVehicle);
    EXPECT_EQ(Player.get(), walker->getTarget());
    walk();
}

// Walks one controller through idle, going to the player, attack and back to its path. Unlike the
// passive one it retargets outside StateAttack too, which is why the car events come after it has
// returned to StateFollowPath.
TEST_F(NPCControllersTest, AggressiveCiviliansGoForThePlayer)
{
    NPC* thug = npc(1);
    CivAgressiveController c(thug, StateIdle);
    // Punched from idle: it goes for the player (StateGoToPlayer).
    told(CondPunched, thug);
    EXPECT_EQ(StateGoToPlayer, c.getState());
    EXPECT_EQ(Player.get(), thug->getTarget());
    EXPECT_TRUE(has(thug, NPC::IN_COMBAT));
    told(CondArrived, thug);
    EXPECT_EQ(StateAttack, c.getState());
    EXPECT_EQ(Player.get(), thug->getTarget()) << "attacks the target it has";

    // In any state the target follows the player in and out of his car.
    told(CondTargetGone, thug);
    EXPECT_EQ(StateFollowPath, c.getState());
    drive(Car);
    player(PlayerEnteredVehicle);
    EXPECT_EQ(&Car, thug->getTarget());
    player(PlayerLeftVehicle);
    EXPECT_EQ(Player.get(), thug->getTarget());
    walk();

    c.switchState(StateWait, CondSpare6);
    EXPECT_EQ(2, thug->getWaitSeconds());
}

// ---- guards ----

TEST_F(NPCControllersTest, AGuardBeginsAtItsPostOnAlertButNotAware)
{
    for (bool driving : {false, true})
        for (StateID start : {StateIdle, StateFollowPath, StateAttack})
        {
            // Two ways of moving times three requested states: in all six cases the guard must end
            // up in StateGuardPost, whatever start was asked for.
            SCOPED_TRACE(testing::Message() << (driving ? "driving" : "on foot") << ", start " << start);
            if (driving)
            {
                drive(Car);
            }
            NPC* guard = npc(AIManager::NPC_GUARD);
            // Set beforehand so that its absence afterwards shows that the controller removed it.
            guard->setNPCFlags(NPC::FISTS_ONLY);
            GuardController c(guard, start);
            EXPECT_EQ(StateGuardPost, c.getState());
            EXPECT_TRUE(has(guard, NPC::DETECTION));
            EXPECT_FALSE(has(guard, NPC::NO_VIEW_CONE));
            EXPECT_FALSE(has(guard, NPC::FISTS_ONLY)) << "guards always use their weapon";
            // The cast gives both branches a common type; Vehicle and PlayerTest pointers do not
            // convert to each other.
            EXPECT_EQ(driving ? static_cast<LevelObject*>(&Car) : Player.get(), guard->getTarget());
            walk();
        }
}

TEST_F(NPCControllersTest, AGuardChasesWaitsAndReturnsToFaceTheWayItDid)
{
    // Declared before the controller, so it is destroyed after it. Held stays null, and an unarmed
    // guard runs after a lost target.
    ArmedNPC guard;
    guard.setAIKind(AIManager::NPC_GUARD);
    placeable(&guard);
    // A unit quaternion, as 0.36 + 0.64 = 1, and different from the default one, so a restored
    // facing can be told from an untouched one.
    const duz::core::quaternion home(0, 0, 0.6f, 0.8f);
    guard.setHomePosition(vector3df(50, 60, 0));
    guard.setHomeRotation(home);
    Player->SetPosition(vector3df(1000, 0, 0));
    GuardController c(&guard, StateIdle);

    told(CondTargetSighted, &guard);
    EXPECT_EQ(StateAttack, c.getState());
    EXPECT_TRUE(has(&guard, NPC::IN_COMBAT));
    told(CondTargetLost, &guard);
    EXPECT_EQ(StateApproach, c.getState());
    EXPECT_FALSE(has(&guard, NPC::IN_COMBAT)) << "no longer attacking";
    EXPECT_TRUE(has(&guard, NPC::RUNNING));
    // The guard heads for where the player stands when he is lost.
    EXPECT_EQ(vector3df(1000, 0, 0), guard.getDestination());
    told(CondArrived, &guard);
    EXPECT_EQ(StateWait, c.getState());
    EXPECT_EQ(5, guard.getWaitSeconds());
    told(CondWaitOver, &guard);
    EXPECT_EQ(StateFollowPath, c.getState());
    EXPECT_TRUE(has(&guard, NPC::RUNNING)) << "runs home";
    EXPECT_EQ(vector3df(50, 60, 0), guard.getDestination());
    // Turned away before it arrives, so the facing found afterwards must have been restored by the
    // controller.
    guard.SetRotation(duz::core::quaternion());
    // The same condition led from StateApproach to StateWait above; from StateFollowPath it means
    // the guard is home, so it takes up its post and its facing.
    told(CondArrived, &guard);
    EXPECT_EQ(StateGuardPost, c.getState());
    EXPECT_EQ(home, guard.GetRotation()) << "back at its post, facing as before";
    EXPECT_TRUE(has(&guard, NPC::DETECTION));

    // Arriving anywhere else leaves its facing alone.
    c.switchState(StateApproach, CondTargetLost);
    guard.SetRotation(duz::core::quaternion());
    told(CondArrived, &guard);
    EXPECT_EQ(StateWait, c.getState());
    EXPECT_EQ(duz::core::quaternion(), guard.GetRotation());
}

// A guard that loses its target enters StateApproach whatever it holds, but with a sniper rifle it
// does not run. The pistol and the empty hand show that the rifle makes the difference.
TEST_F(NPCControllersTest, AGuardWithASniperRifleHoldsItsPlace)
{
    Weapon sniper, pistol;
    // Metatypes no other test reads; their kinds are put back.
    const int kinds[2] = {LevelObject::s_type[250], LevelObject::s_type[251]};
    int metatype = 250;
    for (auto* w : {&sniper, &pistol})
    {
        // Each weapon gets its own metatype, 250 for the sniper rifle and 251 for the pistol, so
        // that the second load does not touch the first one's entry.
        w->setMetatype(static_cast<std::uint8_t>(metatype++));
        Structs::Weapon record;
        record.type = 4;
        record.weaponType = w == &sniper ? Weapon::SNIPER : Weapon::PISTOL;
        w->Load(record);
    }
    LevelObject::s_type[250] = static_cast<std::int8_t>(kinds[0]);
    LevelObject::s_type[251] = static_cast<std::int8_t>(kinds[1]);
    Player->SetPosition(vector3df(900, 0, 0));
    // The null needs its cast because the elements of a braced list must all have the same type
    // for the loop to deduce it.
    for (Weapon* held : {&sniper, &pistol, static_cast<Weapon*>(nullptr)})
    {
        SCOPED_TRACE(held ? held->getWeaponType() : -1);
        ArmedNPC guard;
        guard.setAIKind(AIManager::NPC_GUARD);
        guard.Held = held;
        GuardController c(&guard, StateGuardPost);
        c.switchState(StateAttack, CondTargetSighted);
        told(CondTargetLost, &guard);
        EXPECT_EQ(StateApproach, c.getState());
        EXPECT_FALSE(has(&guard, NPC::IN_COMBAT));
        EXPECT_EQ(held != &sniper, has(&guard, NPC::RUNNING));
    }
}

TEST_F(NPCControllersTest, AGuardWatchesThePlayersNewBodyOrGoesBackToItsPost)
{
    NPC* guard = npc(AIManager::NPC_GUARD);
    GuardController c(guard, StateGuardPost);
    told(CondTargetSighted, guard);
    // The checks below are about a guard already attacking, so there is no point in going on
    // without that.
    ASSERT_EQ(StateAttack, c.getState());
    // In plain sight (nothing of the world between them).
    drive(Car);
    player(PlayerEnteredVehicle);
    EXPECT_EQ(&Car, guard->getTarget());
    EXPECT_EQ(StateAttack, c.getState());
    walk();
    player(PlayerLeftVehicle);
    EXPECT_EQ(Player.get(), guard->getTarget());
    // A car it cannot see (there is none): back to its post, watching the
    // player.
    player(PlayerEnteredVehicle);
    EXPECT_EQ(StateGuardPost, c.getState());
    EXPECT_EQ(Player.get(), guard->getTarget());

    // Back on its feet after a car hit: the player's body.
    drive(Car);
    // No PlayerEnteredVehicle was raised after this drive(), so the car as target shows that the
    // controller looks up the player's current body when it gets up.
    told(CondCarHitOver, guard);
    EXPECT_EQ(&Car, guard->getTarget());
    walk();
}

// ---- police ----

TEST_F(NPCControllersTest, AShotHeardWithin3000UnitsMakesAnOfficerAttackAndWantsThePlayer)
{
    struct Case
    {
        float distance;
        int levelBefore;
        bool attacks;
        int levelAfter;
        // Stays 0 when the shot leaves the level unchanged: in the last row it is 2 before and
        // after, so no change is announced.
        int alertLevel; // what the level's change told it
    } cases[] = {
        {2999, 0, true, 1, 1},
        {3000, 0, true, 1, 1},
        {3001, 0, false, 0, 0},
        {1000, 2, true, 2, 0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.distance << " units at level " << k.levelBefore);
        Wanted->resetWantedLevel();
        Wanted->setWantedLevel(k.levelBefore);
        // Only x differs from the officer's position, so the distance is exactly k.distance; the
        // rows put the limit at 3000 inclusive.
        Player->SetPosition(vector3df(100 + k.distance, 100, 0));
        NPC* officer = npc(AIManager::NPC_POLICE, vector3df(100, 100, 0));
        // Made after the level was set, so it has not heard of it: constructed directly in
        // StateIdle, it starts at alert level 0 even at level 2.
        CopController c(officer, StateIdle);
        player(PlayerShotFired);
        EXPECT_EQ(k.attacks, has(officer, NPC::IN_COMBAT));
        EXPECT_EQ(k.attacks ? Player.get() : nullptr, officer->getTarget());
        EXPECT_EQ(k.levelAfter, Wanted->level);
        EXPECT_EQ(StateIdle, c.getState()) << "the state is the table's";
        EXPECT_EQ(k.alertLevel, c.getAlertLevel()) << "told of the new level like every officer";
    }
}

TEST_F(NPCControllersTest, ThreeStarsMakeTheOfficersAwareOfThePlayerInEveryDirection)
{
    struct Case
    {
        // The alert level follows the wanted level up to 3 and stops there, so level 5 also gives
        // 3; awareness in every direction begins at 3.
        int level;
        int alertLevel;
        bool aware;
    } cases[] = {{1, 1, false}, {2, 2, false}, {3, 3, true}, {5, 3, true}};
    for (bool driving : {false, true})
        for (const Case& k : cases)
        {
            SCOPED_TRACE(testing::Message() << "level " << k.level << (driving ? " driving" : " on foot"));
            if (driving)
            {
                drive(Car);
            }
            Wanted->resetWantedLevel();
            NPC* officer = npc(AIManager::NPC_POLICE);
            // Must exist before the level is set, since it learns of the level from the announced
            // change.
            CopController c(officer, StateFollowPath);
            Wanted->setWantedLevel(k.level);
            EXPECT_EQ(k.alertLevel, c.getAlertLevel());
            EXPECT_TRUE(has(officer, NPC::DETECTION));
            EXPECT_EQ(k.aware, has(officer, NPC::NO_VIEW_CONE));
            EXPECT_EQ(driving ? static_cast<LevelObject*>(&Car) : Player.get(), officer->getTarget());
            // The level's end: off alert, back on the path.
            c.switchState(StateAttack, CondTargetSighted);
            Wanted->resetWantedLevel();
            EXPECT_EQ(0, c.getAlertLevel());
            EXPECT_EQ(StateFollowPath, c.getState());
            EXPECT_EQ(nullptr, officer->getTarget());
            EXPECT_FALSE(has(officer, NPC::DETECTION));
            walk();
        }
}

TEST_F(NPCControllersTest, AnOfficerAddedWhileThePlayerIsWantedTakesUpTheLevelAtOnce)
{
    // Set before the officer exists, so no announcement can reach it; the alert level found below
    // has to come from being added.
    Wanted->setWantedLevel(2);
    NPC* officer = npc(AIManager::NPC_POLICE);
    AIManager::getInstance()->addAI(officer, StateIdle);
    // The cast relies on the manager making a CopController for NPC_POLICE. The manager keeps the
    // controller, so the test does not delete it.
    auto* c = static_cast<CopController*>(AIManager::getInstance()->getController(officer));
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(StateFollowPath, c->getState());
    EXPECT_EQ(2, c->getAlertLevel());
    EXPECT_EQ(Player.get(), officer->getTarget());
    EXPECT_TRUE(has(officer, NPC::DETECTION));
}

// Attack depends on two things besides the state: the wanted level, which decides between fists
// and weapon, and the shared s_hasAttemptedArrest, which lets a single officer at a time try to
// pull the player out.
TEST_F(NPCControllersTest, AnAttackingOfficerFightsWithFistsBelowTwoStarsAndGoesForTheCarOneAtATime)
{
    for (int level : {1, 2})
    {
        SCOPED_TRACE(level);
        Wanted->setWantedLevel(level);
        NPC* officer = npc(AIManager::NPC_POLICE);
        // Starting in StateAttack acts at once: target and flags are set by the constructor,
        // without any event.
        CopController c(officer, StateAttack);
        EXPECT_EQ(Player.get(), officer->getTarget());
        EXPECT_TRUE(has(officer, NPC::DETECTION | NPC::NO_VIEW_CONE | NPC::IN_COMBAT));
        EXPECT_EQ(level < 2, has(officer, NPC::FISTS_ONLY));
    }

    // Two officers attacking when the player gets into his car at level 2:
    // the first one to hear it goes to pull him out, the other retargets.
    Wanted->setWantedLevel(2);
    NPC* first = npc(AIManager::NPC_POLICE);
    NPC* second = npc(AIManager::NPC_POLICE);
    // On the heap so that it can be destroyed in the middle of the test while the second
    // controller lives on.
    auto* one = new CopController(first, StateAttack);
    CopController two(second, StateAttack);
    drive(Car);
    // Both officers hear this one event. The first claims the shared flag, so the second finds it
    // taken and merely switches its target to the car.
    player(PlayerEnteredVehicle);
    EXPECT_TRUE(one->isAttemptingArrest());
    EXPECT_FALSE(two.isAttemptingArrest());
    EXPECT_TRUE(CopController::s_hasAttemptedArrest);
    EXPECT_TRUE(has(first, NPC::PULL_OUT_DRIVER | NPC::RUNNING));
    EXPECT_FALSE(has(second, NPC::PULL_OUT_DRIVER));
    EXPECT_EQ(&Car, first->getTarget());
    EXPECT_EQ(&Car, second->getTarget());
    // Its attempt ends with it.
    delete one;
    // The destructor has to release the flag; otherwise an officer removed during his attempt
    // would block all the others.
    EXPECT_FALSE(CopController::s_hasAttemptedArrest);
    // Now the second one's turn: a new attack on the car.
    two.switchState(StateAttack, CondTargetSighted);
    EXPECT_TRUE(two.isAttemptingArrest());

    // Out of the car: aware of the player on foot, the attempt over.
    walk();
    player(PlayerLeftVehicle);
    EXPECT_FALSE(two.isAttemptingArrest());
    EXPECT_FALSE(CopController::s_hasAttemptedArrest);
    EXPECT_EQ(Player.get(), second->getTarget());
    // Compared exactly, not with has(), so that RUNNING, IN_COMBAT and PULL_OUT_DRIVER left over
    // from the attempt would fail the test.
    EXPECT_EQ(static_cast<std::uint32_t>(NPC::DETECTION | NPC::NO_VIEW_CONE), second->getNPCFlags());
    EXPECT_EQ(0, second->getCharacterFlags());

    // At level 0 the player's car means nothing to them.
    Wanted->resetWantedLevel();
    NPC* third = npc(AIManager::NPC_POLICE);
    CopController three(third, StateIdle);
    drive(Car);
    player(PlayerEnteredVehicle);
    EXPECT_EQ(nullptr, third->getTarget());
    walk();
}

// Getting up, the officer compares his target with the car the player is driving. Only a match
// sends him into the attack and raises the level from 0 to 1; another car or no target sends him
// back to his path.
TEST_F(NPCControllersTest, AnOfficerUpAfterACarHitBlamesOnlyThePlayersCar)
{
    struct Case
    {
        const char* what;
        LevelObject* target;
        StateID after;
        int level;
    } cases[] = {
        {"hit by the player's car", &Car, StateAttack, 1},
        {"hit by another car", &OtherCar, StateFollowPath, 0},
        {"no target", nullptr, StateFollowPath, 0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        Wanted->resetWantedLevel();
        drive(Car);
        NPC* officer = npc(AIManager::NPC_POLICE);
        CopController c(officer, StateAttack);
        // Set after the constructor, which chooses a target of its own when it starts in
        // StateAttack.
        officer->SetTarget(k.target);
        // Makes the arrest look taken by another officer, so this one's renewed attack cannot
        // claim it.
        CopController::s_hasAttemptedArrest = true;
        told(CondCarHitOver, officer);
        EXPECT_EQ(k.after, c.getState());
        EXPECT_EQ(k.level, Wanted->level) << "a rammed officer counts against the player";
        if (k.after == StateAttack)
        {
            EXPECT_EQ(&Car, officer->getTarget());
        }
        // Set by hand above, so it is cleared by hand too, before the next row makes a new
        // officer.
        CopController::s_hasAttemptedArrest = false;
        walk();
    }
}

// Takes one officer through the whole round: path, attack, search where the player was, a wait of
// 5 seconds and the path again, with the level at 1 throughout.
TEST_F(NPCControllersTest, AnOfficerLosesThePlayerSearchesWaitsAndResumesItsBeat)
{
    Path beat;
    makePath(beat, 2);
    Player->SetPosition(vector3df(700, 0, 0));
    NPC* officer = npc(AIManager::NPC_POLICE);
    officer->setPathToFollow(&beat);
    CopController c(officer, StateFollowPath);
    EXPECT_EQ(vector3df(0, 10, 0), officer->getDestination());
    Wanted->setWantedLevel(1);
    told(CondTargetSighted, officer);
    EXPECT_EQ(StateAttack, c.getState());
    told(CondTargetLost, officer);
    EXPECT_EQ(StateApproach, c.getState());
    EXPECT_FALSE(has(officer, NPC::IN_COMBAT));
    EXPECT_TRUE(has(officer, NPC::RUNNING));
    EXPECT_EQ(vector3df(700, 0, 0), officer->getDestination());
    told(CondArrived, officer);
    EXPECT_EQ(StateWait, c.getState());
    EXPECT_EQ(5, officer->getWaitSeconds());
    // Takes the officer off alert by hand, so the detection and target found after the wait must
    // have been set again by the controller.
    officer->clearOnAlert();
    told(CondWaitOver, officer);
    EXPECT_EQ(StateFollowPath, c.getState());
    EXPECT_TRUE(has(officer, NPC::DETECTION)) << "still wanted: watching again";
    EXPECT_EQ(Player.get(), officer->getTarget());

    // A respawned player is nobody's business.
    player(PlayerRespawned);
    EXPECT_EQ(0, c.getAlertLevel());
    EXPECT_EQ(nullptr, officer->getTarget());
    EXPECT_EQ(StateFollowPath, c.getState());

    // The officer has no target now, so the destination comes from the player's own position.
    c.switchState(StateGoToPlayer, CondArrived);
    EXPECT_EQ(vector3df(700, 0, 0), officer->getDestination());
}

// ---- the manager ----

TEST_F(NPCControllersTest, TheManagerMakesTheControllerOfEachType)
{
    struct Case
    {
        int type;
        StateID requested;
        StateID start;
        // Compared by address. It tells apart types that share a class, such as 0 and 6, which are
        // both CivPassiveController but use different tables.
        const Transition* table;
    } cases[] = {
        {0, StateIdle, StateFollowPath, &civ_passive},
        {0, StateKnockedDown, StateKnockedDown, &civ_passive},
        {1, StateIdle, StateFollowPath, &civ_agressive},
        {2, StateAttack, StateAttack, &civ_agressive},
        {3, StateIdle, StateFollowPath, &cop},
        {5, StateIdle, StateGuardPost, &guard},
        {5, StateAttack, StateGuardPost, &guard},
        {6, StateIdle, StateFollowPath, &npc_scripted},
    };
    AIManager* ai = AIManager::getInstance();
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << k.type << " requested " << k.requested);
        NPC* n = npc(k.type);
        ai->addAI(n, k.requested);
        // The manager returns a more general controller; the cast gives null if it is not an
        // NPC's, and the assertion then stops before it is used.
        auto* c = dynamic_cast<NPCController*>(ai->getController(n));
        ASSERT_NE(nullptr, c);
        EXPECT_EQ(k.start, c->getState());
        EXPECT_EQ(k.table, c->getTransition());
        EXPECT_EQ(n, c->getNPC());
        switch (k.type)
        {
        case 0:
        case 6: EXPECT_NE(nullptr, dynamic_cast<CivPassiveController*>(c)); break;
        case 1:
        case 2: EXPECT_NE(nullptr, dynamic_cast<CivAgressiveController*>(c)); break;
        case 3: EXPECT_NE(nullptr, dynamic_cast<CopController*>(c)); break;
        default: EXPECT_NE(nullptr, dynamic_cast<GuardController*>(c)); break;
        }
    }
    // A new controller replaces the old, which stops listening: only the new
    // one answers the NPC's events.
    NPC* walker = npc(0);
    ai->addAI(walker, StateFollowPath);
    // The two states answer the next event differently: CondAimReleased leads from StateFreeze to
    // StateFlee but has no row in StateFollowPath.
    ai->addAI(walker, StateFreeze);
    told(CondAimReleased, walker);
    EXPECT_EQ(StateFlee, static_cast<NPCController*>(ai->getController(walker))->getState());
    // Taken just before the death because the NPCs of the loop above still have their controllers;
    // only the difference of one matters.
    const int before = ai->getNPCControllerCount();
    Events->raise(EvNPCDeath(walker));
    EXPECT_EQ(before - 1, ai->getNPCControllerCount());
}

} // namespace

// The commands that act on the world, run in scripts over objects that
// carry a scene node of their own: objects placed (with or without an AI, a
// guard at its post), characters turned or moved to a target, cars sped,
// chasing by the seeded coin toss, kills tagged, the wanted level written
// with the level before it, the waits for stillness and a path's end per
// kind of object, and every command given a missing object or one of the
// wrong kind completing without effect after one warning.
#include "Gameplay/Script.h"

#include "Core/Application.h"
#include "Core/BufferStream.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Gameplay/AIManager.h"
#include "Gameplay/ScriptCommand.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "World/Factions.h"
#include "World/GameObjectManager.h"
#include "World/NPC.h"
#include "World/ObjectRecords.h"
#include "World/Path.h"
#include "World/PlayerTest.h"
#include "World/Shop.h"
#include "World/Transformation.h"
#include "World/Vehicle.h"

#include "scene/CEmptySceneNode.h"
#include "support/ScriptBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using duz::core::vector3df;
using testsupport::ScriptBuilder;

namespace
{

// Hears what the police hear of the wanted level.
class WorldWantedHeard : public ::IEventReceiver
{
public:
    bool onEvent(const IEvent* event, const EventManager*) override
    {
        Ids.push_back(event->getEventID());
        return true;
    }
    std::vector<int> Ids;
};

class ScriptWorldTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Application::ResetInstance();
        Events = new EventManager();
        Application::GetInstance()->setEventManager(Events);
        AIManager::tearDown();
        WantedLevelManager::tearDown();
        ScriptManager::tearDown();
        // The first rise's tutorial is the wanted level's own business.
        WantedLevelManager::s_bTutoWantedLevel = true;
        static const unsigned char noMetatypes[4] = {0, 0, 0, 0};
        GameObjectManager::s_gom = new GameObjectManager(noMetatypes, sizeof noMetatypes);
        Scripts = ScriptManager::getInstance();
        Player.reset(new PlayerTest());
        placeable(Player.get());
    }
    void TearDown() override
    {
        ScriptManager::s_playerTest = nullptr;
        ScriptManager::s_me = nullptr;
        AIManager::tearDown();
        GameObjectManager::Clear();
        Player.reset();
        WantedLevelManager::tearDown();
        ScriptManager::tearDown();
        WantedLevelManager::s_bTutoWantedLevel = false;
        Application::ResetInstance();
    }

    static void placeable(LevelObject* o)
    {
        duz::scene::ISceneNode* node = new duz::scene::CEmptySceneNode(-1);
        o->setSceneNode(node);
        node->drop();
    }
    //! An object of the world under the name, at a place, enabled unless
    //! asked otherwise (the object manager owns it).
    template <class T> T* add(const char* name, const vector3df& at = vector3df(0, 0, 0), bool enabled = true)
    {
        T* o = new T();
        placeable(o);
        o->SetName(name);
        GameObjectManager::s_gom->Add(o, enabled ? 0 : 2);
        if (enabled)
            o->setFlags(o->getFlags() | LevelObject::FLAG_ENABLED);
        o->SetPosition(at);
        return o;
    }
    //! A path of n points (i * 100, 10, 0).
    Path* path(const char* name, int n)
    {
        Path* p = add<Path>(name);
        Structs::Path record;
        for (int i = 0; i < n; ++i)
        {
            record.values.push_back(i * 100);
            record.values.push_back(10);
            record.values.push_back(0);
        }
        p->Load(record, nullptr);
        p->SetName(name);
        return p;
    }
    void usePlayer() { ScriptManager::s_playerTest = Player.get(); }

    //! Script 0 of the builder, running.
    Script& load(const ScriptBuilder& b)
    {
        EXPECT_TRUE(b.ok()) << b.error();
        Bytes = b.file();
        BufferStream file(0, static_cast<int>(Bytes.size()), &Bytes[0]);
        EXPECT_TRUE(Scripts->loadScripts(file));
        Script& s = *Scripts->findScript(0);
        s.setState(Script::Running, -1);
        return s;
    }
    //! One command in a script of its own, run one frame; whether it
    //! completed (the script ran to its end).
    bool runOne(const std::string& name, const std::vector<ScriptBuilder::Arg>& args)
    {
        ScriptBuilder b;
        b.script().command(name, args);
        Script& s = load(b);
        s.execute(16);
        return s.getState() == Script::Stopped;
    }

    EventManager* Events = nullptr;
    ScriptManager* Scripts = nullptr;
    std::unique_ptr<PlayerTest> Player;
    std::string Bytes;
};

// ---- objects ----

// The placed object takes the marker's place and facing; an NPC gets a
// controller unless its AI type is none or scripted (6), a guard's post is
// where it was put, a car gets one unless it has no AI type; each is
// recorded as enabled by the script.
TEST_F(ScriptWorldTest, PlaceObjectGivesControllersByAITypeAndAGuardItsPost)
{
    Transformation* marker = add<Transformation>("spot", vector3df(300, -40, 5));
    marker->SetRotation(vector3df(0, 0, 90));
    struct Case
    {
        int aiType;
        bool controller;
    };
    for (const Case& c : {Case{-1, false}, Case{NPC::AI_PASSIVE, true}, Case{NPC::AI_GUARD, true},
                          Case{NPC::AI_SCRIPTED, false}})
    {
        SCOPED_TRACE(c.aiType);
        const std::string name = "npc" + std::to_string(c.aiType + 1);
        NPC* npc = add<NPC>(name.c_str(), vector3df(0, 0, 0), false);
        npc->setAIKind(c.aiType);
        ScriptBuilder b;
        b.script().command("PlaceObject", {"spot", name}).command("Wait", {1000});
        Script& s = load(b);
        s.execute(16);
        EXPECT_TRUE(npc->isEnabled());
        EXPECT_TRUE(npc->GetPosition().equals(vector3df(300, -40, 5)));
        EXPECT_TRUE(npc->GetRotation().equals(marker->GetRotation(), 0.001f));
        EXPECT_EQ(c.controller, AIManager::getInstance()->getController(npc) != nullptr);
        EXPECT_EQ(Script::Enabled, s.getScriptObjectAction(npc));
        if (c.aiType == NPC::AI_GUARD)
        {
            EXPECT_TRUE(npc->getHomePosition().equals(vector3df(300, -40, 5)));
            EXPECT_TRUE(npc->getHomeRotation().equals(marker->GetRotation(), 0.001f));
        }
        AIManager::getInstance()->removeAI(npc);
    }
    for (int kind : {-1, 6})
    {
        SCOPED_TRACE(kind);
        const std::string name = "car" + std::to_string(kind + 1);
        Vehicle* car = add<Vehicle>(name.c_str(), vector3df(0, 0, 0), false);
        car->setKindOfVehicle(kind);
        EXPECT_TRUE(runOne("PlaceObject", {"spot", name}));
        EXPECT_TRUE(car->isEnabled());
        EXPECT_EQ(kind != -1, AIManager::getInstance()->getController(car) != nullptr);
        AIManager::getInstance()->removeAI(car);
    }
}

// A released object stays until the world lets it go; while skipping it is
// disabled at once; disabling drops the script's record of enabling it.
TEST_F(ScriptWorldTest, ReleaseMarksAndDisableForgets)
{
    Transformation* crate = add<Transformation>("crate");
    ScriptBuilder b;
    b.script().command("PlaceObject", {"crate", "crate"}).command("ReleaseObject", {"crate"}).command("Wait", {500});
    Script& s = load(b);
    s.execute(16);
    EXPECT_TRUE(crate->isEnabled());
    EXPECT_TRUE(crate->getFlags() & LevelObject::FLAG_DISABLE_PENDING);
    Scripts->forceSkipCounter(1);
    EXPECT_TRUE(runOne("ReleaseObject", {"crate"}));
    EXPECT_FALSE(crate->isEnabled());
    Scripts->forceSkipCounter(0);

    ScriptBuilder d;
    d.script().command("PlaceObject", {"crate", "crate"}).command("DisableObject", {"crate"}).command("Wait", {500});
    Script& t = load(d);
    t.execute(16);
    EXPECT_FALSE(crate->isEnabled());
    EXPECT_EQ(0, t.getScriptObjectAction(crate));
}

// ---- characters ----

// A character near its target (the height left out) only turns toward the
// way the target faces; farther, or driving, or not a character, it is put
// there; an NPC sent to a car is seated in it, its controller dropped.
TEST_F(ScriptWorldTest, MoveToObjectTurnsNearAndMovesFar)
{
    usePlayer();
    add<Transformation>("post", vector3df(0, 0, 0));
    struct Case
    {
        const char* what;
        const char* kind;
        vector3df at;
        bool turns;
    };
    const Case cases[] = {
        {"NPC at 10", "npc", vector3df(6, 8, 0), true},
        {"NPC at 10, 40 above", "npc", vector3df(6, 8, 40), true},
        {"NPC at 12", "npc", vector3df(0, 12, 0), false},
        {"player at 12", "player", vector3df(-12, 0, 0), false},
        {"player at 10", "player", vector3df(10, 0, 0), true},
        {"a crate at 5", "crate", vector3df(5, 0, 0), false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string name = std::string(c.kind) + std::to_string(n++);
        LevelObject* o = nullptr;
        if (std::string(c.kind) == "player")
        {
            Player->setFlags(Player->getFlags() | LevelObject::FLAG_ENABLED);
            o = Player.get();
        }
        else if (std::string(c.kind) == "npc")
            o = add<NPC>(name.c_str());
        else
            o = add<Transformation>(name.c_str());
        o->SetPosition(c.at);
        const std::string arg = o == Player.get() ? "Player" : name;
        EXPECT_TRUE(runOne("MoveToObject", {"post", arg}));
        auto* character = dynamic_cast<Character*>(o);
        EXPECT_EQ(c.turns, character && character->isTurning());
        EXPECT_EQ(c.turns, o->GetPosition().equals(c.at)) << "moved only when not turned";
    }

    Vehicle* car = add<Vehicle>("car");
    NPC* driver = add<NPC>("driver", vector3df(3, 0, 0));
    AIManager::getInstance()->addAI(driver, vantorel::ai::StateIdle);
    ASSERT_NE(nullptr, AIManager::getInstance()->getController(driver));
    EXPECT_TRUE(runOne("MoveToObject", {"car", "driver"}));
    EXPECT_EQ(car, driver->getVehicle());
    EXPECT_EQ(nullptr, AIManager::getInstance()->getController(driver));
}

// WalkPath and RunPath: the NPC leaves combat, takes the path and a new
// controller following it, walking or running.
TEST_F(ScriptWorldTest, PathsForNPCsAndCars)
{
    NPC* npc = add<NPC>("walker");
    npc->setAIKind(NPC::AI_PASSIVE);
    Path* route = path("route", 3);
    for (const char* command : {"RunPath", "WalkPath"})
    {
        SCOPED_TRACE(command);
        npc->setNPCFlags(npc->getNPCFlags() | NPC::IN_COMBAT);
        EXPECT_TRUE(runOne(command, {"walker", "route"}));
        EXPECT_EQ(route, npc->getPathToFollow());
        EXPECT_FALSE(npc->getNPCFlags() & NPC::IN_COMBAT);
        EXPECT_EQ(std::string(command) == "RunPath", (npc->getNPCFlags() & NPC::NEXT_POINT_RUNNING) != 0);
        EXPECT_NE(nullptr, AIManager::getInstance()->getController(npc));
    }
    Vehicle* car = add<Vehicle>("bus");
    car->setKindOfVehicle(6);
    EXPECT_TRUE(runOne("DrivePath", {"bus", "route"}));
    EXPECT_EQ(route, car->getPathToFollow());
    EXPECT_TRUE(runOne("LoopPath", {"bus"}));
    EXPECT_TRUE(car->isLoopingOnPathToFollow());
    EXPECT_TRUE(runOne("LoopPath", {"route"})) << "a path loops nothing";
}

// The two sides of a fight: factions set by the scripts, an attack on the
// player making the attacker's faction his enemy, the unleash sending every
// NPC of a side (and none other) into combat; targets assigned and cleared,
// a character killed, its clips sped up.
TEST_F(ScriptWorldTest, FactionsTargetsAndFights)
{
    usePlayer();
    Factions::init();
    NPC* red = add<NPC>("red");
    NPC* blue = add<NPC>("blue");
    NPC* bystander = add<NPC>("bystander");
    NPC* hidden = add<NPC>("hidden", vector3df(0, 0, 0), false);
    ScriptBuilder b;
    b.script()
        .command("SetFaction1", {"red"})
        .command("SetFaction2", {"blue"})
        .command("SetFaction2", {"hidden"})
        .command("AssignTarget", {"bystander", "red"})
        .command("UnleashFactions")
        .command("Attack", {"bystander", "Player"})
        .command("SetAnimationSpeed", {"red", 3})
        .command("KillCharacter", {"blue"})
        .command("Wait", {1000});
    Script& s = load(b);
    for (int i = 0; i < 4; ++i)
        s.executeCommand(s.peekCommand(i), 16, -1);
    EXPECT_EQ(1, red->getFaction());
    EXPECT_EQ(2, blue->getFaction());
    EXPECT_EQ(red, bystander->getTarget());
    s.executeCommand(s.peekCommand(4), 16, -1);
    EXPECT_TRUE(red->getNPCFlags() & NPC::IN_COMBAT);
    EXPECT_TRUE(blue->getNPCFlags() & NPC::IN_COMBAT);
    EXPECT_FALSE(bystander->getNPCFlags() & NPC::IN_COMBAT) << "faction 0 stays out";
    EXPECT_FALSE(hidden->getNPCFlags() & NPC::IN_COMBAT) << "only the NPCs out in the world";
    EXPECT_FALSE(Factions::isFactionEnemy(bystander->getFaction()));
    s.executeCommand(s.peekCommand(5), 16, -1);
    EXPECT_TRUE(Factions::isFactionEnemy(bystander->getFaction()));
    EXPECT_EQ(Player.get(), bystander->getTarget());
    EXPECT_TRUE(bystander->getNPCFlags() & NPC::IN_COMBAT);
    s.executeCommand(s.peekCommand(6), 16, -1);
    EXPECT_EQ(3, red->getAnimationSpeedMultiplier());
    blue->setHealth(80);
    s.executeCommand(s.peekCommand(7), 16, -1);
    EXPECT_EQ(0, blue->getHealth());
    EXPECT_TRUE(runOne("ClearAssignedTarget", {"bystander"}));
    EXPECT_EQ(nullptr, bystander->getTarget());
    Factions::init();
}

// A failure rewinds the script before its end: what its commands did to the
// world is undone, and the tagged kills are forgotten.
TEST_F(ScriptWorldTest, ARewindUndoesWhatTheWorldCommandsDid)
{
    Transformation* crate = add<Transformation>("crate", vector3df(0, 0, 0), false);
    add<Transformation>("spot", vector3df(40, 0, 0));
    Vehicle* car = add<Vehicle>("car");
    NPC* npc = add<NPC>("npc");
    ScriptBuilder b;
    b.script()
        .command("PlaceObject", {"spot", "crate"})
        .command("TagForKill", {"car"})
        .command("TagForKill", {"npc"})
        .command("MarkRacer", {"car"})
        .command("Wait", {1000});
    Script& s = load(b);
    s.execute(16);
    ASSERT_EQ(Script::Running, s.getState());
    EXPECT_TRUE(crate->isEnabled());
    EXPECT_TRUE(car->getState() & Vehicle::VF_CHASE_PLAYER_VEHICLE);
    EXPECT_EQ(2, Scripts->getTaggedKillCount());
    s.rewind();
    EXPECT_FALSE(crate->isEnabled());
    EXPECT_FALSE(car->getState() & Vehicle::VF_TAGGED_FOR_KILL);
    EXPECT_FALSE(npc->getNPCFlags() & NPC::TAGGED_FOR_KILL);
    EXPECT_EQ(0, Scripts->getTaggedKillCount());
    EXPECT_EQ(0, s.getProgramCounter());
}

// ---- vehicles ----

TEST_F(ScriptWorldTest, SetVehicleSpeedIsKilometresPerHourInMetresPerSecond)
{
    Vehicle* car = add<Vehicle>("car");
    for (int kmh : {36, 0, 90})
    {
        EXPECT_TRUE(runOne("SetVehicleSpeed", {"car", kmh}));
        EXPECT_FLOAT_EQ(static_cast<float>(kmh) / 3.6f, car->getCruiseSpeed());
    }
}

// The chaser is enabled and seated, the car chases the player (his car when
// he drives), beside or ahead of him by the seeded coin toss.
TEST_F(ScriptWorldTest, ChaseInVehicleFlagsByTheSeededDraw)
{
    usePlayer();
    Vehicle* playersCar = add<Vehicle>("playersCar");
    struct Case
    {
        unsigned seed;
        bool playerDrives;
    };
    int n = 0;
    for (const Case& c : {Case{1, false}, Case{2, true}, Case{3, false}, Case{4, true}})
    {
        SCOPED_TRACE(c.seed);
        if (c.playerDrives)
        {
            Player->setVehicle(playersCar);
            Player->setCharacterFlags(Player->getCharacterFlags() | Character::IN_VEHICLE);
        }
        else
        {
            Player->setCharacterFlags(Player->getCharacterFlags() & ~Character::IN_VEHICLE);
            Player->setVehicle(nullptr);
        }
        const std::string carName = "chaser" + std::to_string(n), npcName = "thug" + std::to_string(n++);
        Vehicle* car = add<Vehicle>(carName.c_str());
        car->setKindOfVehicle(0);
        car->setCruiseSpeed(3);
        NPC* thug = add<NPC>(npcName.c_str(), vector3df(0, 0, 0), false);
        thug->setAIKind(NPC::AI_SCRIPTED);
        std::srand(c.seed);
        const bool odd = (std::rand() & 1) != 0;
        std::srand(c.seed);
        ScriptBuilder b;
        b.script().command("ChaseInVehicle", {npcName, carName}).command("Wait", {1000});
        Script& s = load(b);
        s.execute(16);
        EXPECT_TRUE(thug->isEnabled());
        EXPECT_EQ(Script::Enabled, s.getScriptObjectAction(thug));
        EXPECT_EQ(car, thug->getVehicle());
        EXPECT_EQ(car, thug->getOwnVehicle());
        LevelObject* chased = c.playerDrives ? static_cast<LevelObject*>(playersCar) : Player.get();
        EXPECT_EQ(chased, car->getTarget());
        const std::uint32_t aim = odd ? Vehicle::VF_AI_AIM_BESIDE : Vehicle::VF_AI_AIM_AHEAD;
        const std::uint32_t other = odd ? Vehicle::VF_AI_AIM_AHEAD : Vehicle::VF_AI_AIM_BESIDE;
        const std::uint32_t expected = 0x400800u | Vehicle::VF_AI_CHASE | aim;
        EXPECT_EQ(expected, car->getState() & expected);
        EXPECT_FALSE(car->getState() & other);
        EXPECT_EQ(car->getTopSpeed(), car->getCruiseSpeed());
    }
}

// ---- tagged kills ----

TEST_F(ScriptWorldTest, TagForKillCountsCarsAndNPCsOnly)
{
    Vehicle* car = add<Vehicle>("car");
    NPC* npc = add<NPC>("npc");
    Shop* shop = add<Shop>("shop");
    ScriptBuilder b;
    b.script()
        .command("TagForKill", {"shop"})
        .command("TagForKill", {"missing"})
        .command("TagForKill", {"car"})
        .command("TagForKill", {"npc"})
        .command("Wait", {1000});
    Script& s = load(b);
    testing::internal::CaptureStdout();
    s.executeCommand(s.peekCommand(0), 16, -1);
    s.executeCommand(s.peekCommand(1), 16, -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, Scripts->getTaggedKillCount());
    EXPECT_EQ(0, s.getScriptObjectAction(shop));
    EXPECT_TRUE(s.getObjectActions().empty());
    s.executeCommand(s.peekCommand(2), 16, -1);
    s.executeCommand(s.peekCommand(3), 16, -1);
    EXPECT_EQ(2, Scripts->getTaggedKillCount());
    EXPECT_TRUE(car->getState() & Vehicle::VF_TAGGED_FOR_KILL);
    EXPECT_TRUE(npc->getNPCFlags() & NPC::TAGGED_FOR_KILL);
    EXPECT_EQ(Script::TaggedForKill, s.getScriptObjectAction(car));
    EXPECT_EQ(Script::TaggedForKill, s.getScriptObjectAction(npc));
}

// ---- the wanted level ----

// Clamped to 0-5; raised only upward, lowered only downward; written with
// the level before as the previous one, so that the police hear of it.
TEST_F(ScriptWorldTest, WantedLevelCommandsClampCompareAndTellThePolice)
{
    WorldWantedHeard heard;
    Events->attach(EVENT_WANTED_LEVEL_CHANGED, &heard);
    Events->attach(EVENT_WANTED_ESCAPED, &heard);
    Events->refresh();
    struct Case
    {
        const char* command;
        int start;
        int argument;
        int level;
    };
    const Case cases[] = {
        {"SetWantedLevel", 2, 9, 5},   {"SetWantedLevel", 2, -3, 0},  {"SetWantedLevel", 0, 3, 3},
        {"RaiseWantedLevel", 3, 2, 3}, {"RaiseWantedLevel", 3, 4, 4}, {"RaiseWantedLevel", 1, 12, 5},
        {"LowerWantedLevel", 3, 4, 3}, {"LowerWantedLevel", 3, 1, 1}, {"LowerWantedLevel", 4, -7, 0},
    };
    WantedLevelManager* wanted = WantedLevelManager::getInstance();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.argument) + " from " + std::to_string(c.start));
        wanted->setWantedLevel(c.start);
        heard.Ids.clear();
        EXPECT_TRUE(runOne(c.command, {c.argument}));
        EXPECT_EQ(c.level, wanted->level);
        if (c.level != c.start)
        {
            EXPECT_EQ(c.start, wanted->previousLevel);
            const int expected = c.level == 0 ? EVENT_WANTED_ESCAPED : EVENT_WANTED_LEVEL_CHANGED;
            EXPECT_EQ(std::vector<int>{expected}, heard.Ids) << "the police hear of it once";
        }
        else
        {
            EXPECT_TRUE(heard.Ids.empty());
        }
    }
    Events->detach(EVENT_WANTED_LEVEL_CHANGED, &heard);
    Events->detach(EVENT_WANTED_ESCAPED, &heard);
    Events->refresh();
}

// ---- waits ----

// WaitUntilStill by kind: the player and other characters while any of
// their moving bits is set, an NPC until it has arrived, a car while it
// moves; other kinds, missing objects and skipping complete at once.
TEST_F(ScriptWorldTest, WaitUntilStillPerKind)
{
    usePlayer();
    NPC* npc = add<NPC>("npc");
    add<Vehicle>("car");
    add<Shop>("shop");
    struct Case
    {
        const char* name;
        std::function<void()> moving;
        std::function<void()> still;
    };
    const Case cases[] = {
        {"Player", [&] { Player->setCharacterFlags(Player->getCharacterFlags() | 0x02); },
         [&] { Player->setCharacterFlags(Player->getCharacterFlags() & ~0xFE); }},
        {"Player", [&] { Player->setCharacterFlags(Player->getCharacterFlags() | 0x80); },
         [&] { Player->setCharacterFlags(Player->getCharacterFlags() & ~0xFE); }},
        {"npc", [&] { npc->setNPCFlags(npc->getNPCFlags() & ~NPC::ARRIVED); },
         [&] { npc->setNPCFlags(npc->getNPCFlags() | NPC::ARRIVED); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.moving();
        ScriptBuilder b;
        b.script().command("WaitUntilStill", {c.name});
        Script& s = load(b);
        s.execute(16);
        s.execute(16);
        EXPECT_EQ(Script::Running, s.getState()) << "blocks while it moves";
        c.still();
        s.execute(16);
        EXPECT_EQ(Script::Stopped, s.getState());

        c.moving();
        Scripts->forceSkipCounter(1);
        EXPECT_TRUE(runOne("WaitUntilStill", {c.name})) << "skipping";
        Scripts->forceSkipCounter(0);
        c.still();
    }
    testing::internal::CaptureStdout();
    for (const char* name : {"car", "shop", "missing"})
        EXPECT_TRUE(runOne("WaitUntilStill", {name})) << name;
    testing::internal::GetCapturedStdout();
}

// WaitPathEnd: a car or an NPC on a path until its waypoint reaches the
// path's size (the car's path is then cleared); without a path, of another
// kind, missing or skipping at once.
TEST_F(ScriptWorldTest, WaitPathEndPerKind)
{
    Vehicle* car = add<Vehicle>("car");
    NPC* npc = add<NPC>("npc");
    Path* route = path("route", 3);
    add<Shop>("shop");

    car->setPathToFollow(route);
    car->setCurrentWaypoint(1);
    ScriptBuilder b;
    b.script().command("WaitPathEnd", {"car"});
    Script& s = load(b);
    s.execute(16);
    EXPECT_EQ(Script::Running, s.getState());
    car->setCurrentWaypoint(3);
    s.execute(16);
    EXPECT_EQ(Script::Stopped, s.getState());
    EXPECT_EQ(nullptr, car->getPathToFollow()) << "cleared at its end";

    npc->setPathToFollow(route);
    npc->setCurrentWaypoint(2);
    ScriptBuilder n;
    n.script().command("WaitPathEnd", {"npc"});
    Script& t = load(n);
    t.execute(16);
    EXPECT_EQ(Script::Running, t.getState());
    Scripts->forceSkipCounter(1);
    t.execute(16);
    EXPECT_EQ(Script::Stopped, t.getState()) << "skipping";
    Scripts->forceSkipCounter(0);
    npc->setCurrentWaypoint(3);
    EXPECT_TRUE(runOne("WaitPathEnd", {"npc"}));

    testing::internal::CaptureStdout();
    for (const char* name : {"car", "shop", "route", "missing"})
        EXPECT_TRUE(runOne("WaitPathEnd", {name})) << name << ": no path, another kind or none";
    testing::internal::GetCapturedStdout();
}

// ---- missing and wrong-kind objects ----

// Every command handed a name of the wrong kind completes in its frame,
// changes nothing and warns once; a missing name warns once through the
// finder.
TEST_F(ScriptWorldTest, WrongKindsAndMissingObjectsCompleteWithOneWarning)
{
    Vehicle* car = add<Vehicle>("car");
    NPC* npc = add<NPC>("npc");
    add<Shop>("shop");
    path("route", 2);
    npc->setAIKind(NPC::AI_PASSIVE);
    struct Case
    {
        std::string command;
        std::vector<ScriptBuilder::Arg> args;
    };
    const std::vector<Case> cases = {
        {"ExplodeVehicle", {"npc"}},
        {"KillCharacter", {"car"}},
        {"MarkRacer", {"npc"}},
        {"LockShop", {"car"}},
        {"UnlockShop", {"npc"}},
        {"WalkTo", {"car", "shop"}},
        {"Attack", {"shop", "npc"}},
        {"AssignTarget", {"route", "npc"}},
        {"WalkPath", {"npc", "car"}},
        {"RunPath", {"car", "route"}},
        {"SetFaction1", {"car"}},
        {"ArmNPC", {"car", 3}},
        {"ChaseInVehicle", {"npc", "shop"}},
        {"GetInVehicle", {"npc", "route"}},
        {"GetOutOfVehicle", {"car"}},
        {"DriveTo", {"npc", "shop"}},
        {"SetVehicleSpeed", {"npc", 50}},
        {"DrivePath", {"car", "npc"}},
        {"TagForKill", {"shop"}},
        {"PlaceObject", {"missing", "npc"}},
        {"MoveToObject", {"car", "missing"}},
        {"PlayAnimation", {"idle", "missing"}},
        {"DisableObject", {"missing"}},
        {"StopObject", {"missing"}},
        {"PlaceItem", {1, "missing"}},
        {"WalkPath", {"missing", "route"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        const std::uint32_t carState = car->getState();
        const std::uint32_t npcFlags = npc->getNPCFlags();
        testing::internal::CaptureStdout();
        EXPECT_TRUE(runOne(c.command, c.args));
        const std::string out = testing::internal::GetCapturedStdout();
        std::size_t warnings = 0;
        for (std::size_t at = out.find("WARNING"); at != std::string::npos; at = out.find("WARNING", at + 1))
            ++warnings;
        EXPECT_EQ(1u, warnings) << out;
        EXPECT_EQ(carState, car->getState());
        EXPECT_EQ(npcFlags, npc->getNPCFlags());
        EXPECT_EQ(nullptr, npc->getPathToFollow());
        EXPECT_EQ(nullptr, car->getPathToFollow());
        EXPECT_EQ(0, Scripts->getTaggedKillCount());
        EXPECT_EQ(nullptr, AIManager::getInstance()->getController(npc));
        EXPECT_TRUE(car->isEnabled());
        EXPECT_TRUE(npc->isEnabled());
    }
}

} // namespace

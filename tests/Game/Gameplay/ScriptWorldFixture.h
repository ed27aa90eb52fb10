// Mission scripts over a small world: the object manager with named
// checkpoints, cars and markers, the player (moved and seated by the test),
// a missions table of two missions loaded into the script manager, and
// scripts made by the builder.
#pragma once

#include "../World/WorldObjectFixture.h"

#include "Core/EventManager.h"
#include "Core/SoundManager.h"
#include "Gameplay/AIManager.h"
#include "Gameplay/Mission.h"
#include "Gameplay/Script.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Interface/CameraManager.h"
#include "World/Checkpoint.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

#include "support/MissionTableBuilder.h"
#include "support/ScriptBuilder.h"

#include "scene/CEmptySceneNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace scriptworld
{

using namespace worldobjects;
using testsupport::ScriptBuilder;

// Builds the small world once per test and hands out helpers that fill and drive it. SetUp starts
// from fresh managers, writes the highlight and mission tables before loading them, then makes the
// player the one scripts see. A test adds cars or checkpoints, which both end in named, seats or
// places the player with drive and walk, then starts a script with one and counts its frames with
// framesUntilStopped. Static state of the managers outlasts a test, so TearDown resets it by hand.
class ScriptWorldTest : public WorldObjectTest
{
protected:
    void SetUp() override
    {
        WorldObjectTest::SetUp();
        Events = new EventManager();
        Application::GetInstance()->setEventManager(Events);
        // The managers are singletons, so instances left by an earlier test are dropped before
        // getInstance is called below.
        AIManager::tearDown();
        ScriptManager::tearDown();
        WantedLevelManager::tearDown();
        setupManager({"marker"});
        writeBox("ring");
        put("Highlights.array", ObjectRecordWriter::highlights({"./ring.bcol", "./ring.bcol"}, {40, 41}));
        ASSERT_TRUE(LevelObject::loadHighlights("./Highlights.array"));
        testsupport::MissionTableBuilder missions;
        for (int i = 0; i < 2; ++i)
        {
            testsupport::MissionTableBuilder::MissionRecord r;
            // Index 0 pays 100 with texts 700 and 710, index 1 pays 200 with 701 and 711, so a
            // test can tell the missions apart.
            r.cashReward = 100 * (i + 1);
            r.endMessageTextId = 700 + i;
            r.objectiveTextId = 710 + i;
            missions.mission(r);
        }
        put("Missions.gmap", missions.missions());
        Scripts = ScriptManager::getInstance();
        ASSERT_TRUE(Scripts->loadMissions("./Missions.gmap"));
        ASSERT_EQ(2, Scripts->getMission()->getMissionCount());
        Player.reset(new PlayerTest());
        duz::scene::ISceneNode* node = new duz::scene::CEmptySceneNode(Smgr->getRootSceneNode(), Smgr, -1);
        Player->setSceneNode(node);
        // Gives up the reference that came with new, once the player has been given the node.
        node->drop();
        ScriptManager::s_playerTest = Player.get();
    }
    void TearDown() override
    {
        // Cleared before Player is reset, so the static never points at a destroyed player.
        ScriptManager::s_playerTest = nullptr;
        ScriptManager::s_me = nullptr;
        ScriptManager::s_raceTimer = 0;
        ScriptManager::s_raceTimeSeconds = 0;
        Script::s_driveBadPoints = 0;
        ScriptManager::tearDown();
        WantedLevelManager::tearDown();
        AIManager::tearDown();
        CameraManager::clean();
        Player.reset();
        SoundManager::clear();
        WorldObjectTest::TearDown();
    }

    //! The scripts of the builder in the manager's table.
    void load(const ScriptBuilder& b)
    {
        ASSERT_TRUE(b.ok()) << b.error();
        // Kept in a member because the stream is given a pointer into it; the next load overwrites
        // it.
        Bytes = b.file();
        BufferStream file(0, static_cast<int>(Bytes.size()), &Bytes[0]);
        ASSERT_TRUE(Scripts->loadScripts(file));
    }
    //! Script 0 of the one command, running.
    Script& one(const std::string& name, const std::vector<ScriptBuilder::Arg>& args = {})
    {
        ScriptBuilder b;
        b.script().command(name, args);
        load(b);
        Script& s = *Scripts->findScript(0);
        // Set running by hand; nothing is executed until the test calls execute.
        s.setState(Script::Running, -1);
        return s;
    }
    //! A named object known to the object manager (list 2, disabled).
    template <class T> T* named(T* object, const char* name, const vector3df& at, int metatype)
    {
        duz::scene::ISceneNode* node = new duz::scene::CEmptySceneNode(Smgr->getRootSceneNode(), Smgr, -1);
        object->setSceneNode(node);
        node->drop();
        object->SetName(name);
        object->SetPosition(at);
        object->setMetatype(static_cast<std::uint8_t>(metatype));
        // Clears only the enabled bit and leaves the object's other flags as they were.
        object->setFlags(object->getFlags() & ~LevelObject::FLAG_ENABLED);
        GameObjectManager::s_gom->Add(object, 2);
        Loose.push_back(object);
        return object;
    }
    //! A checkpoint of the metatype: radius, wanted-level bounds (-1 none)
    //! and stop flag.
    Checkpoint* checkpoint(const char* name, int metatype, int radius, int minimum = -1, int maximum = -1,
                           bool stop = false, const vector3df& at = vector3df(0, 0, 0))
    {
        testsupport::CheckpointDesc d;
        d.marker.head.type = 6;
        d.marker.head.name = name;
        d.marker.head.flags = 0;
        d.radius = radius;
        d.storedValue0 = minimum;
        d.storedValue1 = maximum;
        d.storedFlag = stop;
        auto* c = new Checkpoint(6);
        c->Load(readObjectRecord<Structs::Checkpoint>(ObjectRecordWriter::checkpoint(d)));
        // The type 6 is entered for the caller's metatype, matching the record and the
        // constructor. The name and position are set after Load, so the arguments win over the
        // record.
        LevelObject::s_type[metatype] = 6;
        return named(c, name, at, metatype);
    }
    //! A scripted car on its four wheels.
    Vehicle* car(const char* name, const vector3df& at = vector3df(0, 0, 0))
    {
        auto* v = new Vehicle(3);
        v->setKindOfVehicle(AIManager::VEHICLE_SCRIPTED);
        for (int w = 0; w < 4; ++w)
            v->forceWheelOnGround(w, true);
        // Every car made here shares metatype 40, entered as type 3 like its constructor argument.
        LevelObject::s_type[40] = 3;
        return named(v, name, at, 40);
    }
    // Expects a car, not null. The vehicle is set before the flag, and walk clears them in
    // reverse, so IN_VEHICLE is not up without a vehicle. The position is copied once, at this
    // call.
    void drive(Vehicle* v)
    {
        Player->setVehicle(v);
        Player->setCharacterFlags(Player->getCharacterFlags() | Character::IN_VEHICLE);
        Player->SetPosition(v->GetPosition());
    }
    void walk(const vector3df& at)
    {
        Player->setCharacterFlags(Player->getCharacterFlags() & ~Character::IN_VEHICLE);
        Player->setVehicle(nullptr);
        Player->SetPosition(at);
    }
    //! The mission of that index running (its title sequence skipped).
    void runMission(int index)
    {
        // Skipping is on only for the start and the two zero-length updates that bring the mission
        // to running. It goes back to 0 because waits in later scripts would otherwise complete at
        // once.
        Scripts->forceSkipCounter(1);
        ASSERT_TRUE(Scripts->missionStart(index, 0));
        Scripts->getMission()->update(0);
        Scripts->getMission()->update(0);
        Scripts->forceSkipCounter(0);
        ASSERT_EQ(Mission::STATE_RUNNING, Scripts->getMission()->getState());
    }
    Mission* mission() { return Scripts->getMission(); }
    //! Frames of ms until the script stops: the frame it stopped on (1 for
    //! the first), 0 when not within limit.
    static int framesUntilStopped(Script& s, int ms, int limit)
    {
        for (int frame = 1; frame <= limit; ++frame)
        {
            // Runs before the state is checked: with ms 16, a script that stops on its second
            // execute returns 2, after 32 ms.
            s.execute(ms);
            if (s.getState() == Script::Stopped)
                return frame;
        }
        // Cannot be mistaken for a frame, since counting starts at 1; a limit of 0 also ends here,
        // with nothing executed.
        return 0;
    }
    static bool onMinimap(const LevelObject* o) { return (o->getFlags() & LevelObject::FLAG_ON_MINIMAP) != 0; }
    static bool highlighted(const LevelObject* o)
    {
        // An object without a highlight node counts as not highlighted.
        return o->getHighlightNode() && o->getHighlightNode()->isVisible();
    }

    EventManager* Events = nullptr;
    ScriptManager* Scripts = nullptr;
    std::unique_ptr<PlayerTest> Player;
    std::string Bytes;
};

} // namespace scriptworld

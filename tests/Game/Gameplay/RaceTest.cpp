// The checkpoint race: the player's checkpoints taken within their radius
// across the ground (height ignored, radius 0 never), the checkpoint sound,
// the finish counted one call after the last checkpoint, opponents finishing
// first or in the player's last call making him lose, leaving the car and a
// missing checkpoint losing, the opponents' enrolment (speed, path,
// controller, highlight, minimap, racing bit) and its fourth refused, the
// reset, and opponents, the checkpoint and the course deleted mid-race.
#include "../World/WorldObjectFixture.h"

#include "Core/CSound.h"
#include "Core/EventManager.h"
#include "Core/FileManager.h"
#include "Core/Platform.h"
#include "Core/SoundManager.h"
#include "Gameplay/AIManager.h"
#include "Gameplay/Race.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/VehicleController.h"
#include "World/Checkpoint.h"
#include "World/Path.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

#include "support/DataTableWriter.h"
#include "support/WavWriter.h"

#include "scene/CEmptySceneNode.h"

#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace worldobjects;

namespace
{

class RaceTest : public WorldObjectTest
{
protected:
    void SetUp() override
    {
        WorldObjectTest::SetUp();
        Events = new EventManager();
        Application::GetInstance()->setEventManager(Events);
        AIManager::tearDown();
        ScriptManager::tearDown();
        setupManager({"CheckpointRace_dummy", "car"});
        writeBox("ring");
        put("Highlights.array", ObjectRecordWriter::highlights({"./ring.bcol"}, {40}));
        ASSERT_TRUE(LevelObject::loadHighlights("./Highlights.array"));
        Player.reset(new PlayerTest());
    }
    void TearDown() override
    {
        Player.reset();
        AIManager::tearDown();
        ScriptManager::tearDown();
        if (Sounds)
        {
            SoundManager::clear();
            FileManager::Destroy();
            _DUZ_REAL_RES_PATH_ = nullptr;
            _DUZ_REAL_RES_SIZE_ = 0;
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            CSound::ResetStatics();
        }
        SoundManager::clear();
        WorldObjectTest::TearDown();
    }

    //! The race's checkpoint object, disabled, of the given radius, in the
    //! manager's list 2.
    Checkpoint* checkpoint(int radius)
    {
        testsupport::CheckpointDesc d;
        d.marker.head.type = 6;
        d.marker.head.name = Race::CHECKPOINT_NAME;
        d.marker.head.flags = 0;
        d.radius = radius;
        auto* c = new Checkpoint(6);
        c->Load(readObjectRecord<Structs::Checkpoint>(ObjectRecordWriter::checkpoint(d)));
        GameObjectManager::s_gom->Add(c, 2);
        Loose.push_back(c);
        return c;
    }
    //! A path through the points (kept until the test ends).
    Path* path(const std::vector<vector3df>& points)
    {
        Structs::Path record;
        for (const vector3df& p : points)
            for (float v : {p.X, p.Y, p.Z})
                record.values.push_back(static_cast<std::int32_t>(v));
        auto* p = keep(new Path());
        p->Load(record, nullptr);
        return p;
    }
    //! A scripted car at a point, with a node to carry its highlight.
    Vehicle* car(const vector3df& at = vector3df(0, 0, 0))
    {
        auto* v = keep(new Vehicle(3));
        v->setKindOfVehicle(AIManager::VEHICLE_SCRIPTED);
        duz::scene::ISceneNode* node = new duz::scene::CEmptySceneNode(Smgr->getRootSceneNode(), Smgr, -1);
        v->setSceneNode(node);
        node->drop();
        v->SetPosition(at);
        return v;
    }
    //! The player seated in a car at the point.
    Vehicle* drive(const vector3df& at)
    {
        Vehicle* v = car(at);
        Player->setVehicle(v);
        Player->setCharacterFlags(Player->getCharacterFlags() | Character::IN_VEHICLE);
        return v;
    }
    void walk()
    {
        Player->setCharacterFlags(Player->getCharacterFlags() & ~Character::IN_VEHICLE);
        Player->setVehicle(nullptr);
    }
    //! Deletes an object the race knows, telling the race first as the
    //! world's removal does.
    void removeFromWorld(Race& race, LevelObject* object)
    {
        race.objectRemoved(object);
        Loose.erase(std::find(Loose.begin(), Loose.end(), object));
        if (object->getList())
            object->getList()->Remove(object);
        delete object;
    }
    static bool onMinimap(const LevelObject* o) { return (o->getFlags() & LevelObject::FLAG_ON_MINIMAP) != 0; }
    static bool racing(const Vehicle* v) { return (v->getState() & Race::RACER_FLAG) != 0; }

    //! The checkpoint sound on the dummy audio driver: sound ids are the
    //! entries of "./Res.array" after its three data entries.
    void sounds()
    {
        Sounds = true;
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ResPath = Folder + "/";
        _DUZ_REAL_RES_PATH_ = &ResPath[0];
        _DUZ_REAL_RES_SIZE_ = static_cast<int>(ResPath.size());
        std::vector<std::pair<std::string, std::string>> entries = {
            {"data/a.bin", "a_bin"}, {"data/b.bin", "b_bin"}, {"data/c.bin", "c_bin"}};
        for (int id = 3; id <= Race::CHECKPOINT_SOUND; ++id)
            entries.push_back({"s" + std::to_string(id) + ".wav", "s" + std::to_string(id) + "_wav"});
        put("s184.wav", testsupport::WavWriter::pcm16(1, 11025, testsupport::WavWriter::testSignal(11025 * 5, 1, 5)));
        put("Res.array", testsupport::DataTableWriter::resourceIndex(entries));
        SoundManager::clear();
        FileManager::Destroy();
        FileManager::Init();
        testing::internal::CaptureStderr();
        SoundManager::getInstance()->init();
        testing::internal::GetCapturedStderr();
        SoundManager::getInstance()->setSfxVolume(1.0f);
    }
    //! Whether the checkpoint sound plays; it is stopped, so that the next
    //! question hears only what came after.
    static bool heardCheckpoint()
    {
        SoundManager* s = SoundManager::getInstance();
        s->update(0);
        const bool playing = s->isSoundPlaying(Race::CHECKPOINT_SOUND);
        s->stop(Race::CHECKPOINT_SOUND);
        return playing;
    }

    EventManager* Events = nullptr;
    std::unique_ptr<PlayerTest> Player;
    bool Sounds = false;
    std::string ResPath;
};

// The course (0,0) - (1000,0) - (2000,0): each checkpoint taken where the
// player's car is within the radius across the ground, whatever its height;
// the win is noticed on the call after the last one.
TEST_F(RaceTest, WithoutOpponentsTheCallAfterTheLastCheckpointWins)
{
    sounds();
    Checkpoint* cp = checkpoint(100);
    Path* course = path({vector3df(0, 0, 0), vector3df(1000, 0, 0), vector3df(2000, 0, 0)});
    Race race;
    EXPECT_EQ(Race::STATE_IDLE, race.getState());
    EXPECT_EQ(-1, race.getNextWaypoint());
    race.ready();
    EXPECT_EQ(Race::STATE_READY, race.getState());

    race.setPlayerPath(course);
    race.go();
    EXPECT_EQ(Race::STATE_RACING, race.getState());
    EXPECT_EQ(cp, race.getCheckpoint());
    EXPECT_TRUE(cp->isEnabled());
    EXPECT_TRUE(onMinimap(cp));
    EXPECT_EQ(vector3df(0, 0, 0), cp->GetPosition());
    EXPECT_EQ(0, race.getNextWaypoint());

    Vehicle* mine = drive(vector3df(3000, 0, 0));
    EXPECT_TRUE(race.evaluate()) << "far from the checkpoint";
    EXPECT_EQ(0, race.getNextWaypoint());
    EXPECT_FALSE(heardCheckpoint());

    // Taken 60 across and 5000 above: height does not count.
    mine->SetPosition(vector3df(0, 60, 5000));
    EXPECT_TRUE(race.evaluate());
    EXPECT_EQ(1, race.getNextWaypoint());
    EXPECT_EQ(vector3df(1000, 0, 0), cp->GetPosition()) << "on to the next waypoint";
    EXPECT_TRUE(heardCheckpoint());
    EXPECT_TRUE(race.evaluate()) << "standing still takes nothing more";
    EXPECT_EQ(1, race.getNextWaypoint());
    EXPECT_FALSE(heardCheckpoint());

    mine->SetPosition(vector3df(1000, -99, 0));
    EXPECT_TRUE(race.evaluate());
    mine->SetPosition(vector3df(2000, 0, 0));
    EXPECT_TRUE(race.evaluate()) << "the last checkpoint taken; not noticed yet";
    EXPECT_TRUE(heardCheckpoint()) << "the last one sounds too";
    EXPECT_EQ(3, race.getNextWaypoint());
    EXPECT_EQ(vector3df(2000, 0, 0), cp->GetPosition()) << "it stays on the last waypoint";
    EXPECT_EQ(0, race.getFinishCount());

    EXPECT_FALSE(race.evaluate());
    EXPECT_EQ(1, race.getFinishCount());
    EXPECT_EQ(Race::STATE_OVER, race.getState());
    EXPECT_TRUE(race.isPlayerWinner());
}

// Strictly inside the radius across the ground; radius 0 is never taken.
TEST_F(RaceTest, TheRadiusDecidesAcrossTheGroundOnly)
{
    struct Case
    {
        const char* what;
        int radius;
        vector3df at;
        bool taken;
    };
    const Case cases[] = {
        {"radius 0, on the spot", 0, vector3df(500, 500, 0), false},
        {"just inside", 100, vector3df(599, 500, 0), true},
        {"on the rim", 100, vector3df(500, 600, 0), false},
        {"diagonal inside", 100, vector3df(570, 570, 0), true},
        {"diagonal outside", 100, vector3df(571, 571, 0), false},
        {"far above", 100, vector3df(500, 500, 100000), true},
        {"far below", 100, vector3df(500, 500, -100000), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Checkpoint* cp = checkpoint(c.radius);
        Race race;
        race.setPlayerPath(path({vector3df(500, 500, 0), vector3df(5000, 0, 0)}));
        ASSERT_EQ(cp, race.getCheckpoint());
        drive(c.at);
        EXPECT_TRUE(race.evaluate());
        EXPECT_EQ(c.taken ? 1 : 0, race.getNextWaypoint());
        walk();
        removeFromWorld(race, cp);
    }
}

// An opponent found at the end of its path counts as a finisher; the next
// call ends the race lost. One found in the call the player took the last
// checkpoint leaves the player second; one the call after is too late.
TEST_F(RaceTest, AnOpponentFinishingBeforeOrWithThePlayerBeatsHim)
{
    struct Case
    {
        const char* what;
        //! The call (1-based) after which the opponent is at its end; 0 never.
        int opponentEndsBefore;
        bool playerWins;
        int finishCount;
        int calls;
    };
    // The player takes the only checkpoint in call 1 and finishes in call 2.
    const Case cases[] = {
        {"no opponent finishes", 0, true, 1, 2},
        {"the opponent finishes in the player's last call", 1, false, 2, 2},
        {"the opponent finishes the call after", 2, true, 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Checkpoint* cp = checkpoint(100);
        Race race;
        Path* theirs = path({vector3df(0, 5000, 0), vector3df(1000, 5000, 0)});
        Vehicle* rival = car(vector3df(0, 5000, 0));
        ASSERT_TRUE(race.addOpponent(rival, theirs, 120));
        race.setPlayerPath(path({vector3df(0, 0, 0)}));
        drive(vector3df(0, 0, 0));
        int calls = 0;
        bool running = true;
        while (running && calls < 5)
        {
            if (c.opponentEndsBefore == calls + 1)
                rival->setCurrentWaypoint(theirs->getSize());
            running = race.evaluate();
            ++calls;
        }
        EXPECT_EQ(c.calls, calls);
        EXPECT_EQ(c.finishCount, race.getFinishCount());
        EXPECT_EQ(c.playerWins, race.isPlayerWinner());
        EXPECT_EQ(Race::STATE_OVER, race.getState());
        race.reset();
        walk();
        removeFromWorld(race, cp);
    }
}

TEST_F(RaceTest, AnOpponentAtItsEndWhileThePlayerRacesLosesTheRaceNextCall)
{
    checkpoint(100);
    Race race;
    Path* theirs = path({vector3df(0, 5000, 0), vector3df(1000, 5000, 0), vector3df(2000, 5000, 0)});
    Vehicle* first = car();
    Vehicle* second = car();
    ASSERT_TRUE(race.addOpponent(first, nullptr, 100)) << "a pathless opponent never finishes";
    ASSERT_TRUE(race.addOpponent(second, theirs, 100));
    race.setPlayerPath(path({vector3df(0, 0, 0), vector3df(1000, 0, 0)}));
    drive(vector3df(9000, 0, 0));

    second->setCurrentWaypoint(2);
    EXPECT_TRUE(race.evaluate()) << "one waypoint short";
    EXPECT_EQ(0, race.getFinishCount());
    second->setCurrentWaypoint(3);
    EXPECT_TRUE(race.evaluate()) << "found at its end; the race runs this call";
    EXPECT_EQ(1, race.getFinishCount());
    EXPECT_FALSE(race.evaluate());
    EXPECT_EQ(0, race.getFinishCount());
    EXPECT_FALSE(race.isPlayerWinner());
    EXPECT_EQ(Race::STATE_OVER, race.getState());
}

TEST_F(RaceTest, OutOfTheCarOrWithoutACheckpointOrCourseTheRaceIsLost)
{
    {
        SCOPED_TRACE("out of the car");
        Checkpoint* cp = checkpoint(100);
        Race race;
        race.setPlayerPath(path({vector3df(0, 0, 0), vector3df(1000, 0, 0)}));
        drive(vector3df(0, 0, 0));
        EXPECT_TRUE(race.evaluate());
        walk();
        EXPECT_FALSE(race.evaluate());
        EXPECT_EQ(0, race.getFinishCount());
        EXPECT_EQ(Race::STATE_OVER, race.getState());
        EXPECT_FALSE(race.isPlayerWinner());
        removeFromWorld(race, cp);
    }
    {
        SCOPED_TRACE("no player at all");
        Checkpoint* cp = checkpoint(100);
        Race race;
        race.setPlayerPath(path({vector3df(0, 0, 0)}));
        Player.reset();
        EXPECT_FALSE(race.evaluate());
        EXPECT_FALSE(race.isPlayerWinner());
        removeFromWorld(race, cp);
        Player.reset(new PlayerTest());
    }
    drive(vector3df(0, 0, 0));
    {
        SCOPED_TRACE("no checkpoint object in the world");
        Race race;
        testing::internal::CaptureStdout();
        race.setPlayerPath(path({vector3df(0, 0, 0)}));
        EXPECT_EQ("!!! WARNING: Object does not exist: CheckpointRace_dummy !!!\n",
                  testing::internal::GetCapturedStdout());
        EXPECT_EQ(nullptr, race.getCheckpoint());
        race.go();
        EXPECT_FALSE(race.evaluate()) << "lost at the first call";
        EXPECT_EQ(0, race.getFinishCount());
        EXPECT_EQ(Race::STATE_OVER, race.getState());
    }
    {
        SCOPED_TRACE("no course given");
        checkpoint(100);
        Race race;
        race.go();
        EXPECT_FALSE(race.evaluate());
        EXPECT_FALSE(race.isPlayerWinner());
    }
}

// A course without waypoints leaves the checkpoint as it was; with nothing
// to take, the player has passed them all.
TEST_F(RaceTest, ACourseWithoutWaypointsLeavesTheCheckpointAndIsPassedAtOnce)
{
    Checkpoint* cp = checkpoint(100);
    cp->SetPosition(vector3df(7, 8, 9));
    Race race;
    race.setPlayerPath(path({}));
    EXPECT_EQ(cp, race.getCheckpoint());
    EXPECT_FALSE(cp->isEnabled());
    EXPECT_FALSE(onMinimap(cp));
    EXPECT_EQ(vector3df(7, 8, 9), cp->GetPosition());
    drive(vector3df(0, 0, 0));
    EXPECT_FALSE(race.evaluate());
    EXPECT_TRUE(race.isPlayerWinner());
}

TEST_F(RaceTest, AnOpponentIsEnrolledAndAFourthRefused)
{
    Race race;
    EXPECT_FALSE(race.addOpponent(nullptr, nullptr, 100));
    EXPECT_EQ(Race::STATE_IDLE, race.getState()) << "a refusal changes nothing";

    Path* theirs = path({vector3df(0, 5000, 0), vector3df(1000, 5000, 0)});
    Vehicle* rival = car();
    rival->setCurrentWaypoint(5);
    ASSERT_TRUE(race.addOpponent(rival, theirs, 180));
    EXPECT_EQ(Race::STATE_RACING, race.getState());
    EXPECT_EQ(1, race.getOpponentCount());
    EXPECT_EQ(rival, race.getOpponent(0));
    EXPECT_FLOAT_EQ(50.0f, rival->getCruiseSpeed()) << "180 km/h in metres per second";
    EXPECT_EQ(theirs, rival->getPathToFollow());
    auto* controller = dynamic_cast<VehicleController*>(AIManager::getInstance()->getController(rival));
    ASSERT_NE(nullptr, controller);
    EXPECT_EQ(vantorel::ai::StateFollowPath, controller->getState());
    EXPECT_EQ(vector3df(0, 5000, 0), rival->getDestination()) << "from its first waypoint";
    EXPECT_NE(nullptr, rival->getHighlightNode());
    EXPECT_EQ(40, rival->getIcon()) << "highlight 0";
    EXPECT_TRUE(onMinimap(rival));
    EXPECT_TRUE(racing(rival));

    // An older controller is replaced, not kept beside the new one.
    Vehicle* second = car();
    AIManager::getInstance()->addAI(second, vantorel::ai::StateWait);
    ASSERT_TRUE(race.addOpponent(second, theirs, 100));
    EXPECT_EQ(2, AIManager::getInstance()->getVehicleControllerCount());
    EXPECT_EQ(vantorel::ai::StateFollowPath,
              static_cast<VehicleController*>(AIManager::getInstance()->getController(second))->getState());
    ASSERT_TRUE(race.addOpponent(car(), theirs, 100));

    Vehicle* fourth = car();
    EXPECT_FALSE(race.addOpponent(fourth, theirs, 100));
    EXPECT_EQ(3, race.getOpponentCount());
    EXPECT_EQ(nullptr, race.getOpponent(3));
    EXPECT_EQ(nullptr, fourth->getPathToFollow());
    EXPECT_EQ(0.0f, fourth->getCruiseSpeed());
    EXPECT_EQ(nullptr, AIManager::getInstance()->getController(fourth));
    EXPECT_EQ(nullptr, fourth->getHighlightNode());
    EXPECT_FALSE(onMinimap(fourth));
    EXPECT_FALSE(racing(fourth));
    race.reset();
}

TEST_F(RaceTest, ResetReleasesTheOpponentsAndDisablesTheCheckpoint)
{
    Checkpoint* cp = checkpoint(100);
    Race race;
    Path* theirs = path({vector3df(0, 5000, 0), vector3df(1000, 5000, 0)});
    std::vector<Vehicle*> rivals = {car(), car()};
    for (Vehicle* v : rivals)
        ASSERT_TRUE(race.addOpponent(v, theirs, 100));
    Path* course = path({vector3df(0, 0, 0), vector3df(1000, 0, 0)});
    race.setPlayerPath(course);
    drive(vector3df(0, 0, 0));
    EXPECT_TRUE(race.evaluate());
    ASSERT_EQ(1, race.getNextWaypoint());

    race.reset();
    EXPECT_EQ(Race::STATE_IDLE, race.getState());
    EXPECT_EQ(-1, race.getNextWaypoint());
    EXPECT_EQ(0, race.getFinishCount());
    EXPECT_EQ(nullptr, race.getPlayerPath());
    EXPECT_EQ(0, race.getOpponentCount());
    for (int slot = 0; slot < Race::MAX_OPPONENTS; ++slot)
        EXPECT_EQ(nullptr, race.getOpponent(slot)) << slot;
    for (Vehicle* v : rivals)
    {
        EXPECT_EQ(nullptr, v->getPathToFollow());
        EXPECT_EQ(nullptr, v->getHighlightNode());
        EXPECT_FALSE(racing(v));
        EXPECT_FALSE(onMinimap(v));
    }
    EXPECT_FALSE(cp->isEnabled());
    EXPECT_FALSE(onMinimap(cp));
    EXPECT_EQ(cp, race.getCheckpoint()) << "kept for the next race";

    // The next race takes the checkpoint again from the new course's start.
    testing::internal::CaptureStdout();
    race.setPlayerPath(path({vector3df(300, 300, 0)}));
    EXPECT_EQ("", testing::internal::GetCapturedStdout()) << "not looked up again";
    EXPECT_TRUE(cp->isEnabled());
    EXPECT_TRUE(onMinimap(cp));
    EXPECT_EQ(vector3df(300, 300, 0), cp->GetPosition());
}

// Despawned cars are deleted: a deleted opponent leaves its slot (the others
// move up in order, and the slot can be taken again); a deleted checkpoint
// or course ends the race lost. Nothing is read through them afterwards.
TEST_F(RaceTest, DeletedOpponentsCheckpointOrCourseAreForgotten)
{
    Checkpoint* cp = checkpoint(100);
    Race race;
    Path* theirs = path({vector3df(0, 5000, 0), vector3df(1000, 5000, 0)});
    std::vector<Vehicle*> rivals = {car(), car(), car()};
    for (Vehicle* v : rivals)
        ASSERT_TRUE(race.addOpponent(v, theirs, 100));
    race.setPlayerPath(path({vector3df(0, 0, 0), vector3df(1000, 0, 0)}));
    drive(vector3df(9000, 0, 0));

    removeFromWorld(race, rivals[1]);
    ASSERT_EQ(2, race.getOpponentCount());
    EXPECT_EQ(rivals[0], race.getOpponent(0));
    EXPECT_EQ(rivals[2], race.getOpponent(1));
    EXPECT_EQ(nullptr, race.getOpponent(2));
    EXPECT_TRUE(race.evaluate());
    removeFromWorld(race, rivals[0]);
    ASSERT_EQ(1, race.getOpponentCount());
    EXPECT_EQ(rivals[2], race.getOpponent(0));
    race.objectRemoved(car()) /* a stranger */;
    race.objectRemoved(nullptr);
    EXPECT_EQ(1, race.getOpponentCount());
    Vehicle* late = car();
    ASSERT_TRUE(race.addOpponent(late, theirs, 100));
    EXPECT_EQ(late, race.getOpponent(1));
    EXPECT_TRUE(race.evaluate());

    removeFromWorld(race, cp);
    EXPECT_EQ(nullptr, race.getCheckpoint());
    EXPECT_FALSE(race.evaluate()) << "the checkpoint went: lost";
    EXPECT_FALSE(race.isPlayerWinner());
    race.reset();
    EXPECT_FALSE(racing(rivals[2]));
    EXPECT_FALSE(racing(late));

    // The course itself going ends a race the same way.
    checkpoint(100);
    Path* course = path({vector3df(0, 0, 0)});
    race.setPlayerPath(course);
    removeFromWorld(race, course);
    EXPECT_EQ(nullptr, race.getPlayerPath());
    EXPECT_FALSE(race.evaluate());
    EXPECT_FALSE(race.isPlayerWinner());
}

} // namespace

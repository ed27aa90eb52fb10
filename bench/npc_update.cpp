// Sixty pedestrians wandering the test city's sidewalks at 60 Hz, each
// watching one character standing among them, as the city updates them
// every frame: the non-player update (destination check, the character's
// update, detection with its line of sight, the walk and its arrival, the
// wander to the next random point, the clip step, the ground) and one
// fixed physics step for all, their controller sending each on to its next
// point when it arrives. The reference is the character update of the same
// sixty alone (the character's update, the clip step, the physics step and
// the node placed on the body), as bench/characters.cpp measures it: the
// ratio says what being a non-player character adds.
//
// Then crowds of 15 and 240 on the same sidewalks (240: four to each of the
// sixty places, 15: every fourth place), every pedestrian watching the one
// character, all of them within range: the detection step alone (its line of sight crosses the
// others' bodies) and the whole non-player frame, per pedestrian. A cost
// per pedestrian that grows with the crowd is each sight line testing
// bodies nowhere near it.
#include "Core/Application.h"
#include "Gameplay/ScriptManager.h"
#include "World/NPC.h"
#include "World/ObjectRecords.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/World.h"
#include "World/SceneNodeManager.h"
#include "Core/BufferStream.h"
#include "Core/DataStream.h"
#include "citygen/CityGenerator.h"
#include "collada/CColladaDatabase.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "support/BenchTestCity.h"
#include "support/BenchTimes.h"
#include "support/CharacterSceneBuilder.h"
#include "support/ObjectRecordWriter.h"
#include "support/TempDir.h"
#include "support/TestDevice.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace
{

using duz::core::vector3df;

const int kPedestrians = 60;

//! World position of the test city's map corner (c, r).
vector3df cityCorner(float c, float r) { return vector3df(-6400 + 400 * c, -4400 + 400 * r, 100); }

struct NPCBenchCity
{
    NPCBenchCity()
    {
        if (!city.ready())
            return;
        LevelObject::s_type[5] = 5;
        testsupport::NpcDesc d = testsupport::characterNpcDesc("ped", testsupport::kPedestrianScene);
        d.head.flags = 0x7; // a model of its own
        record = testsupport::ObjectRecordWriter::npc(d);
        // The one they all watch: a pedestrian standing, with a body and a
        // model to be seen by.
        target = spawn(cityCorner(5, 3.5f));
        ok = target && populate(kPedestrians);
    }

    //! A pedestrian of the record standing at at, or null.
    NPC* spawn(const vector3df& at)
    {
        BufferStream buffer(0, static_cast<int>(record.size()), const_cast<char*>(record.data()));
        DataStream stream(buffer, DataStream::BIG);
        Structs::NPC fields;
        fields.Read(stream);
        auto* n = new NPC(5);
        n->setMetatype(5);
        n->Load(fields);
        n->WarmUp();
        if (!n->getSceneNode())
        {
            delete n;
            return nullptr;
        }
        city.device()->getSceneManager()->getRootSceneNode()->addChild(n->getSceneNode());
        n->SetName(nullptr);
        n->OnSpawn();
        n->SetPosition(at);
        if (!n->getPhysicAttributes())
        {
            delete n;
            return nullptr;
        }
        PhysicAttributes::SetHeightAttributes(PhysicAttributes::s_heightmap, at, n->getPhysicAttributes()->m_probes[0]);
        return n;
    }

    //! A crowd of count in place of the one there: the sixty places first,
    //! then again each a little aside, four to a place at most; fewer than
    //! sixty spread over all of them.
    bool populate(int count, float range = 1500.0f)
    {
        for (NPC* n : crowd)
            delete n;
        crowd.clear();
        // The sidewalk rows 0, 3, 6 and 13 of the map, left of the first
        // street and between the two.
        const float rows[4] = {0.5f, 3.5f, 6.5f, 13.5f};
        const float columns[15] = {0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 11.5f,
                                   12.5f, 13.5f, 14.5f, 15.5f, 16.5f, 17.5f, 18.5f};
        const float aside[4][2] = {{0, 0}, {0.3f, 0}, {0, 0.3f}, {0.3f, 0.3f}};
        for (int i = 0; i < count; ++i)
        {
            const int place = count < kPedestrians ? i * kPedestrians / count : i % kPedestrians;
            const int layer = count < kPedestrians ? 0 : (i / kPedestrians) % 4;
            NPC* n = spawn(cityCorner(columns[place % 15] + aside[layer][0], rows[place / 15] + aside[layer][1]));
            if (!n)
                return false;
            crowd.push_back(n);
            n->setDetectRangeSq(range * range);
            n->SetTarget(target);
            n->setNPCFlags(NPC::DETECTION | NPC::WANDERING);
        }
        city.device()->getSceneManager()->getRootSceneNode()->OnAnimate(0);
        return true;
    }

    void detectionFrame()
    {
        for (NPC* n : crowd)
            n->_detect();
    }
    ~NPCBenchCity()
    {
        for (NPC* n : crowd)
            delete n;
        delete target;
        Character::cleanTimelineController();
        ScriptManager::tearDown();
    }

    void npcFrame()
    {
        for (NPC* n : crowd)
        {
            n->Update(16);
            // What the wandering controller does on arrival.
            if (n->getNPCFlags() & NPC::ARRIVED)
                n->goToNextPoint(false);
        }
        PhysicAttributes::s_world->Step(1.0f / 60, 10);
    }

    void characterFrame()
    {
        for (NPC* n : crowd)
        {
            n->Character::Update(16);
            if (n->updateAnimation(16.0f))
                n->switchAnimation();
        }
        PhysicAttributes::s_world->Step(1.0f / 60, 10);
        for (NPC* n : crowd)
            n->updatePosition(n->GetRotation());
    }

    testsupport::BenchTestCity city{"npc_update", false, true};
    std::vector<NPC*> crowd;
    std::string record;
    NPC* target = nullptr;
    bool ok = false;
};

NPCBenchCity& npcBenchCity()
{
    static NPCBenchCity city;
    return city;
}

void BM_SixtyWanderingPedestriansWithDetection(benchmark::State& state)
{
    NPCBenchCity& city = npcBenchCity();
    if (!city.ok)
    {
        state.SkipWithError("the test city or its pedestrians did not load");
        return;
    }
    for (auto _ : state)
        city.npcFrame();
    int walking = 0;
    for (NPC* n : city.crowd)
        walking += (n->getNPCFlags() & (NPC::WALKING | NPC::RUNNING)) != 0;
    state.counters["walking"] = walking;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPedestrians);
}

void BM_SixtyPedestriansCharacterUpdateAlone(benchmark::State& state)
{
    NPCBenchCity& city = npcBenchCity();
    if (!city.ok)
    {
        state.SkipWithError("the test city or its pedestrians did not load");
        return;
    }
    for (auto _ : state)
        city.characterFrame();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPedestrians);
}

// A crowd of state.range(0), per pedestrian: its detection step alone, or
// the whole frame. The sixty of the benchmarks above come back after.
void crowdBenchmark(benchmark::State& state, bool detectionOnly)
{
    NPCBenchCity& city = npcBenchCity();
    const int count = static_cast<int>(state.range(0));
    // Every one of them in range: each looks across the crowd.
    if (!city.ok || !city.populate(count, 10000.0f))
    {
        state.SkipWithError("the test city or its pedestrians did not load");
        return;
    }
    // The crowd stands still a moment first: what each sees settles.
    city.npcFrame();
    city.detectionFrame();
    for (auto _ : state)
    {
        if (detectionOnly)
            city.detectionFrame();
        else
            city.npcFrame();
    }
    int alerted = 0;
    for (NPC* n : city.crowd)
        alerted += (n->getNPCFlags() & NPC::ALERTED) != 0;
    state.counters["alerted"] = alerted;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
    city.ok = city.populate(kPedestrians);
}

void BM_CrowdDetection(benchmark::State& state)
{
    crowdBenchmark(state, true);
}

void BM_CrowdFrame(benchmark::State& state)
{
    crowdBenchmark(state, false);
}

BENCHMARK(BM_SixtyWanderingPedestriansWithDetection);
BENCHMARK(BM_SixtyPedestriansCharacterUpdateAlone);
BENCHMARK(BM_CrowdDetection)->Arg(15)->Arg(240);
BENCHMARK(BM_CrowdFrame)->Arg(15)->Arg(240);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    testsupport::TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ratio = 0;
    if (reporter.ratio("BM_SixtyWanderingPedestriansWithDetection", "BM_SixtyPedestriansCharacterUpdateAlone", ratio))
        std::printf("wandering pedestrians with detection / their character update alone = %.4f\n", ratio);
    // A crowd of 240 is 16 times one of 15: per pedestrian, the ratio over 16.
    if (reporter.ratio("BM_CrowdDetection/240", "BM_CrowdDetection/15", ratio))
        std::printf("detection per pedestrian, a crowd of 240 / of 15 = %.4f\n", ratio / 16.0);
    if (reporter.ratio("BM_CrowdFrame/240", "BM_CrowdFrame/15", ratio))
        std::printf("non-player frame per pedestrian, a crowd of 240 / of 15 = %.4f\n", ratio / 16.0);
    benchmark::Shutdown();
    return 0;
}

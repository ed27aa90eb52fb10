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

//! The one they all watch.
class Watched : public Character
{
public:
    Watched() : Character(5) {}
    Weapon* getWeapon() const override { return nullptr; }
    void applyDamage(int, LevelObject*, bool) override {}
};

//! World position of the test city's map corner (c, r).
vector3df cityCorner(float c, float r) { return vector3df(-6400 + 400 * c, -4400 + 400 * r, 100); }

struct NPCBenchCity
{
    NPCBenchCity()
    {
        if (!city.ready())
            return;
        duz::scene::ISceneManager* smgr = city.device()->getSceneManager();
        LevelObject::s_type[5] = 5;

        testsupport::NpcDesc d = testsupport::characterNpcDesc("ped", testsupport::kPedestrianScene);
        d.head.flags = 0x7; // a model of its own
        const std::string bytes = testsupport::ObjectRecordWriter::npc(d);
        target = new Watched();
        target->setMetatype(5);
        // The sidewalk rows 0, 3, 6 and 13 of the map, left of the first
        // street and between the two.
        const float rows[4] = {0.5f, 3.5f, 6.5f, 13.5f};
        const float columns[15] = {0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 11.5f,
                                   12.5f, 13.5f, 14.5f, 15.5f, 16.5f, 17.5f, 18.5f};
        for (int i = 0; i < kPedestrians; ++i)
        {
            BufferStream buffer(0, static_cast<int>(bytes.size()), const_cast<char*>(bytes.data()));
            DataStream stream(buffer, DataStream::BIG);
            Structs::NPC record;
            record.Read(stream);
            auto* n = new NPC(5);
            n->setMetatype(5);
            n->Load(record);
            n->WarmUp();
            if (!n->getSceneNode())
                return;
            smgr->getRootSceneNode()->addChild(n->getSceneNode());
            n->SetName(nullptr);
            n->OnSpawn();
            const vector3df at = cityCorner(columns[i % 15], rows[i / 15]);
            n->SetPosition(at);
            PhysicAttributes* physics = n->getPhysicAttributes();
            if (!physics)
                return;
            PhysicAttributes::SetHeightAttributes(PhysicAttributes::s_heightmap, at, physics->m_probes[0]);
            n->setDetectRangeSq(1500.0f * 1500.0f);
            n->SetTarget(target);
            n->setNPCFlags(NPC::DETECTION | NPC::WANDERING);
            crowd.push_back(n);
        }
        target->SetPosition(cityCorner(5, 3.5f));
        smgr->getRootSceneNode()->OnAnimate(0);
        ok = true;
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
    Watched* target = nullptr;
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

BENCHMARK(BM_SixtyWanderingPedestriansWithDetection);
BENCHMARK(BM_SixtyPedestriansCharacterUpdateAlone);

} // namespace

int main(int argc, char** argv)
{
    return testsupport::runWithRatios(argc, argv,
                                      {{"BM_SixtyWanderingPedestriansWithDetection",
                                        "BM_SixtyPedestriansCharacterUpdateAlone",
                                        "wandering pedestrians with detection / their character update alone"}});
}

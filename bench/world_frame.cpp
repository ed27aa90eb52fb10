// The in-game frame's visibility step over the test city: the city's parts
// loaded as the in-game load reads them (visuals, then spawn points) and
// the octree built over them; then the frustum boxes of a camera walking
// round the city's blocks, each walked through the octree, against the
// same boxes tested against every entry (a brute-force box test). Both
// collect what the frame would stream (sets, billboard groups, spawn
// points). The ratio (octree walk / brute force) is printed after the
// table.
//
// Still to come here: the rest of the frame (update and draw on the null
// driver, split by phase), which needs the in-game state's load and update.
#include "Core/Application.h"
#include "Core/CCustomDuzFactory.h"
#include "Core/WorldDescriptor.h"
#include "World/GameObjectManager.h"
#include "World/LevelObject.h"
#include "World/OctTreeAABB.h"
#include "World/SpawnPoint.h"
#include "World/World.h"
#include "World/ZA3DAdavi.h"
#include "citygen/CityGenerator.h"
#include "collada/CColladaDatabase.h"
#include "support/BenchTimes.h"
#include "support/TempDir.h"
#include "support/TestDevice.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace
{

using duz::core::vector3df;
using FrustumBox = duz::core::aabbox3d<duz::f32>;

const int kFrustumBoxes = 2000;
// The in-game camera: far plane 13000, 50 degrees of view, a 4:3 screen.
const float kFar = 13000.0f;
const float kHalfFov = 0.4363323f;
const float kAspect = 4.0f / 3.0f;

// The box of the eye and the far plane's four corners, as the engine's
// frustum bounds itself.
FrustumBox frustumBox(const vector3df& eye, const vector3df& target)
{
    vector3df forward = target - eye;
    forward.normalize();
    vector3df right = vector3df(0, 0, 1).crossProduct(forward);
    right.normalize();
    const vector3df up = forward.crossProduct(right);
    const float h = kFar * std::tan(kHalfFov), w = h * kAspect;
    FrustumBox box(eye);
    const vector3df centre = eye + forward * kFar;
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2)
            box.addInternalPoint(centre + right * (w * static_cast<float>(sx)) + up * (h * static_cast<float>(sy)));
    return box;
}

struct FrameBenchCity
{
    FrameBenchCity()
    {
        std::ifstream in(ROOKMERE_TEST_CITY_TEXT, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::string error;
        if (!citygen::writeCity(text.str(), dir.path(), error))
        {
            std::fprintf(stderr, "world_frame: %s\n", error.c_str());
            return;
        }
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        duz::CDuzFactory::s_instance = &customFactory;
        duz::collada::CColladaDatabase::OptimizeSceneNodes = false;
        Application::GetInstance()->setDevice(new testsupport::TestDevice(testsupport::nullParams()));
        LevelObject::setup();
        GameObjectManager::Setup();
        char** names = nullptr;
        const int parts = ZA3DAdavi::loadCityDesc("./cityparts.array", names);
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < parts; ++i)
            {
                WorldDescriptor descriptor(names[i]);
                if (pass == 0)
                    ZA3DAdavi::loadCityVisual(&descriptor);
                else
                    ZA3DAdavi::loadCityGameObjects(&descriptor, true);
            }
        ZA3DAdavi::freeCityDesc(names, parts);
        octree = OctTreeAABB::build(ZA3DAdavi::city);
        std::filesystem::current_path(before);
        if (!octree->root)
            return;
        // Round the city's blocks at head height, looking ahead along the
        // way and a little down.
        const float loop[][2] = {{0.5f, 5.5f}, {31.5f, 5.5f}, {31.5f, 15.5f}, {9.5f, 15.5f}, {9.5f, 21.5f},
                                 {8.5f, 21.5f}, {8.5f, 0.5f}, {20.5f, 0.5f}, {20.5f, 16.5f}, {0.5f, 14.5f}};
        const int n = sizeof loop / sizeof loop[0];
        while (static_cast<int>(boxes.size()) < kFrustumBoxes)
            for (int i = 0; i < n && static_cast<int>(boxes.size()) < kFrustumBoxes; ++i)
            {
                const vector3df a(-6400 + 400 * loop[i][0], -4400 + 400 * loop[i][1], 300);
                const vector3df b(-6400 + 400 * loop[(i + 1) % n][0], -4400 + 400 * loop[(i + 1) % n][1], 300);
                const int steps = static_cast<int>(a.getDistanceFrom(b) / 40);
                for (int s = 0; s < steps && static_cast<int>(boxes.size()) < kFrustumBoxes; ++s)
                {
                    const vector3df eye = a + (b - a) * (static_cast<float>(s) / static_cast<float>(steps));
                    boxes.push_back(frustumBox(eye, eye + (b - a) * 0.1f - vector3df(0, 0, 40)));
                }
            }
        // How much of the city a frustum box takes in: with the in-game far
        // plane, most of the small test city.
        double met = 0, walked = 0;
        for (const FrustumBox& box : boxes)
        {
            for (duz::u32 i = 0; i < octree->entries->size(); ++i)
                met += (*octree->entries)[i]->box.intersectsWithBox(box);
            octree->walk(box, [&walked](OctTreeAABB::RootNode*) { ++walked; });
        }
        std::fprintf(stderr,
                     "world_frame: %u octree entries, %d nodes; a frustum box meets %.0f%% of the entries, the walk "
                     "visits %.0f%% (an entry once per leaf)\n",
                     octree->entries->size(), octree->nodeCount, 100.0 * met / boxes.size() / octree->entries->size(),
                     100.0 * walked / boxes.size() / octree->entries->size());
        ok = true;
    }
    ~FrameBenchCity()
    {
        SafeDelete(octree);
        GameObjectManager::Clear();
        SpawnPoint::ClearAllSpawnInstances();
        World::ResetInstance();
        ZA3DAdavi::city = nullptr;
        Application::ResetInstance();
    }

    testsupport::TempDir dir;
    OctTreeAABB* octree = nullptr;
    std::vector<FrustumBox> boxes;
    bool ok = false;
};

FrameBenchCity& frameBenchCity()
{
    static FrameBenchCity city;
    return city;
}

// What a frame streams: a count of the entries reached, each kind once.
struct Reached
{
    int sets = 0, nodes = 0, spawns = 0;
    void take(const OctTreeAABB::RootNode* e)
    {
        sets += e->bodies != nullptr;
        nodes += e->node != nullptr;
        spawns += e->spawnPoint != nullptr;
    }
};

void BM_FrameVisibilityOctree(benchmark::State& state)
{
    FrameBenchCity& city = frameBenchCity();
    if (!city.ok)
    {
        state.SkipWithError("the test city did not load");
        return;
    }
    for (auto _ : state)
        for (const FrustumBox& box : city.boxes)
        {
            Reached r;
            city.octree->walk(box, [&r](OctTreeAABB::RootNode* e) { r.take(e); });
            benchmark::DoNotOptimize(r);
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrustumBoxes);
}

void BM_FrameVisibilityBruteForce(benchmark::State& state)
{
    FrameBenchCity& city = frameBenchCity();
    if (!city.ok)
    {
        state.SkipWithError("the test city did not load");
        return;
    }
    const duz::core::array<OctTreeAABB::RootNode*>& entries = *city.octree->entries;
    for (auto _ : state)
        for (const FrustumBox& box : city.boxes)
        {
            Reached r;
            for (duz::u32 i = 0; i < entries.size(); ++i)
                if (entries[i]->box.intersectsWithBox(box))
                    r.take(entries[i]);
            benchmark::DoNotOptimize(r);
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrustumBoxes);
}

BENCHMARK(BM_FrameVisibilityOctree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameVisibilityBruteForce)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return testsupport::runWithRatios(
        argc, argv, {{"BM_FrameVisibilityOctree", "BM_FrameVisibilityBruteForce", "octree walk / brute-force box test"}});
}

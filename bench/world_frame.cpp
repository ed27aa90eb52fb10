// The in-game frame over the test city.
//
// The visibility step alone: the city's parts loaded as the in-game load
// reads them (visuals, then spawn points) and the octree built over them;
// then the frustum boxes of a camera walking round the city's blocks, each
// walked through the octree, against the same boxes tested against every
// entry (a brute-force box test). Both collect what the frame would stream
// (sets, billboard groups, spawn points).
//
// The whole frame: the city loaded by the in-game state's fourteen steps on
// the null driver, then the player walked round the same blocks (its follow
// camera behind it), one frame a pose, split by phase: the world's update
// (objects, despawns, player, physics at 1/60 s, reach, camera, wanted
// level, trails), the visibility walk with what it streams (billboards
// shown, static bodies made and destroyed, spawn points ticked, the
// renderable list filled) and the draw through the city's scene manager;
// and the same frame with the walk's octree replaced by the brute-force box
// test of every entry. The ratios are printed after the table.
//
// The frames run in the city's folder, so that the people and cars that
// spawn load their models, clips and weapons as in the game. On the null
// driver the draw is the scene manager's own work; with
// ROOKMERE_BENCH_MESA=1 (under a display: xvfb-run) the in-game city draws
// through the OpenGL ES driver on Mesa, each frame finished, and the CPU
// time counts every thread of the process (the software renderer's too).
// Each in-game benchmark reports `frame`, the CPU time of one frame; the
// setup prints how many people and cars live in the city after the walk's
// first round, and the memory: the C heap in use (the game's and the
// libraries' allocations) and the resident size, now and at its peak.
//
// The busiest crossing: the intersection cell of the city's map (its '+'
// cells, read from the city's text, so that any city the generator makes
// is measured the same way) with the most octree entries within 60 m. On
// foot, the player stands in its middle and turns round once in 64 frames,
// the follow camera behind him; driving, he sits in one of the city's
// parked cars, which crosses it along the street at 50 km/h, the car's
// camera behind. Both take their view from the camera as the game does
// and report the heap in use and the peak resident size as counters.
// Frame budgets are measured with ROOKMERE_BENCH_MESA=1 and
// LP_NUM_THREADS=0 (the software renderer on the frame's own thread).
#include "Core/Application.h"
#include "Core/CCustomDuzFactory.h"
#include "Core/EventManager.h"
#include "Interface/CameraManager.h"
#include "World/CCustomSceneManager.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"
#include "World/Character.h"
#include "Core/WorldDescriptor.h"
#include "Gameplay/Script.h"
#include "Gameplay/ScriptManager.h"
#include "World/GameObjectManager.h"
#include "World/LevelObject.h"
#include "World/OctTreeAABB.h"
#include "World/SpawnPoint.h"
#include "World/World.h"
#include "World/CCustomMaterialRenderer.h"
#include "World/ZA3DAdavi.h"
#include "States/GSOverlay.h"
#include "citygen/CityGenerator.h"
#include "collada/CColladaDatabase.h"
#include "device/VedidozeDevice.h"
#include "os/os.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"
#include "scene/SViewFrustum.h"
#include "support/BenchTimes.h"
#include "support/GLApplication.h"
#include "support/TempDir.h"
#include "support/TestDevice.h"
#include "video/CCommonGLDriver.h"
#include "video/IVideoDriver.h"
#include "video/SGLFunctions.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

//! A city text's map: its "cell" size, its "origin", the rows between "map"
//! and "end" (the first row at the origin's y, each next row a cell
//! further), and the centres of its intersection cells ('+').
struct CityMap
{
    float cell = 0, ox = 0, oy = 0;
    int cols = 0, rows = 0;
    std::vector<vector3df> crossings;

    //! The point at (col, row) of the test city's 32 x 22 map, scaled to
    //! this map: the walks round the test city's blocks span any city.
    //! How many times wider than the test city's the map is.
    float scale() const { return static_cast<float>(cols) / 32.0f; }
    vector3df at(float col, float row, float z) const
    {
        return vector3df(ox + cell * col * static_cast<float>(cols) / 32.0f,
                         oy + cell * row * static_cast<float>(rows) / 22.0f, z);
    }
};

CityMap readCityMap(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    CityMap map;
    bool inMap = false;
    while (std::getline(lines, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (inMap)
        {
            if (line == "end")
                break;
            for (std::size_t col = 0; col < line.size(); ++col)
                if (line[col] == '+')
                    map.crossings.emplace_back(map.ox + map.cell * (static_cast<float>(col) + 0.5f),
                                               map.oy + map.cell * (static_cast<float>(map.rows) + 0.5f), 0.0f);
            map.cols = std::max(map.cols, static_cast<int>(line.size()));
            ++map.rows;
            continue;
        }
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "cell")
            words >> map.cell;
        else if (word == "origin")
            words >> map.ox >> map.oy;
        else if (word == "map")
            inMap = true;
    }
    if (map.cell <= 0 || map.rows == 0)
        map = CityMap();
    return map;
}

struct FrameBenchCity
{
    FrameBenchCity()
    {
        std::ifstream in(ROOKMERE_TEST_CITY_TEXT, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const CityMap map = readCityMap(text.str());
        if (map.rows == 0)
        {
            std::fprintf(stderr, "world_frame: the city's text has no map\n");
            return;
        }
        std::string error;
        if (!citygen::writeCity(text.str(), dir.path(), error))
        {
            std::fprintf(stderr, "world_frame: %s\n", error.c_str());
            return;
        }
        // The generator's scratch, which the game's process never holds,
        // given back, so that the resident size is the game's.
        malloc_trim(0);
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
                const vector3df a = map.at(loop[i][0], loop[i][1], 300);
                const vector3df b = map.at(loop[(i + 1) % n][0], loop[(i + 1) % n][1], 300);
                const int steps = static_cast<int>(a.getDistanceFrom(b) / (40 * map.scale()));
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
                     "visits %.0f%% (an entry once for each node reaching it)\n",
                     octree->entries->size(), octree->nodeCount, 100.0 * met / boxes.size() / octree->entries->size(),
                     100.0 * walked / boxes.size() / octree->entries->size());
        ok = true;
        // Only the tree and the boxes are walked from here on (the entries'
        // nodes and spawn points only counted): the city's objects go, so
        // that the in-game state's own load starts clean.
        SpawnPoint::ClearAllSpawnInstances();
        GameObjectManager::Clear();
        World::ResetInstance();
        ZA3DAdavi::city = nullptr;
    }
    ~FrameBenchCity() { SafeDelete(octree); }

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

// ---- the whole frame ----

// The in-game state over the test city, loaded by its own steps; the
// player's poses round the blocks, and the frustum box of the camera behind
// it at each (as the frame's walk takes it from the camera).
struct InGameBenchCity
{
    InGameBenchCity()
    {
        std::ifstream in(ROOKMERE_TEST_CITY_TEXT, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        map = readCityMap(text.str());
        crossings = map.crossings;
        if (map.rows == 0)
        {
            std::fprintf(stderr, "world_frame: the city's text has no map\n");
            return;
        }
        std::string error;
        if (!citygen::writeCity(text.str(), dir.path(), error))
        {
            std::fprintf(stderr, "world_frame: %s\n", error.c_str());
            return;
        }
        // The generator's scratch, which the game's process never holds,
        // given back, so that the resident size is the game's.
        malloc_trim(0);
        // The frames stay in the city's folder: what spawns there loads
        // its models by their names in it.
        before = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        duz::CDuzFactory::s_instance = &customFactory;
        duz::collada::CColladaDatabase::OptimizeSceneNodes = false;
        const char* mesa = std::getenv("ROOKMERE_BENCH_MESA");
        onMesa = mesa && std::strcmp(mesa, "1") == 0;
        if (onMesa)
        {
            // The phone's landscape screen, drawn by the game's driver and
            // material renderer as start-up makes them.
            testsupport::GLApplicationOptions options;
            options.guiAndScene = true;
            options.factory = &customFactory;
            options.fileSystem = false;
            testsupport::openGLApplication(context, 480, 320, options);
            duz::VedidozeDevice* device = Application::GetInstance()->getDevice();
            auto* gl = dynamic_cast<duz::video::CCommonGLDriver*>(device ? device->getVideoDriver() : nullptr);
            if (!gl)
            {
                std::fprintf(stderr, "world_frame: no OpenGL ES context (ROOKMERE_BENCH_MESA needs a display)\n");
                return;
            }
            Application::s_materialRenderer = new CCustomMaterialRenderer_VERTEX_COLOR_ALPHA(gl);
        }
        else
        {
            Application::GetInstance()->setDevice(new testsupport::TestDevice(testsupport::nullParams()));
        }
        Application::GetInstance()->setEventManager(new EventManager());
        // The desktop's profile, as start-up picks it: the low-resolution
        // city's distance and the fog's.
        ZA3DAdavi::setPerformanceType("desktop");
        duz::s32 step = 0, percent = 0;
        while (step < 14)
            step = ZA3DAdavi::load(step, percent);
        if (!ZA3DAdavi::playerTest || !ZA3DAdavi::sceneOcttree || !ZA3DAdavi::sceneOcttree->root)
            return;
        // The scripts a new game starts (the opening's cut-scene among
        // them, which would hold its own camera) stop before they run, as
        // the program's test frame stops them: the frames are the city's,
        // seen by the follow camera behind the walking player.
        ScriptManager* scripts = ScriptManager::getInstance();
        for (int i = 0; i < scripts->getScriptCount(); ++i)
            if (Script* script = scripts->findScript(i))
                if (script->getState() == Script::Running)
                    script->setState(Script::Stopped, -1);
        const float loop[][2] = {{0.5f, 5.5f}, {31.5f, 5.5f}, {31.5f, 15.5f}, {9.5f, 15.5f}, {9.5f, 21.5f},
                                 {8.5f, 21.5f}, {8.5f, 0.5f}, {20.5f, 0.5f}, {20.5f, 16.5f}, {0.5f, 14.5f}};
        const int n = sizeof loop / sizeof loop[0];
        for (int i = 0; i < n && static_cast<int>(poses.size()) < kPoses; ++i)
        {
            const vector3df a = map.at(loop[i][0], loop[i][1], 100);
            const vector3df b = map.at(loop[(i + 1) % n][0], loop[(i + 1) % n][1], 100);
            const int steps = static_cast<int>(a.getDistanceFrom(b) / (400 * map.scale()));
            for (int s = 0; s < steps && static_cast<int>(poses.size()) < kPoses; ++s)
            {
                const vector3df at = a + (b - a) * (static_cast<float>(s) / static_cast<float>(steps));
                vector3df back = b - a;
                back.normalize();
                poses.push_back({at, at + back * 1000.0f,
                                 frustumBox(at - back * 450.0f + vector3df(0, 0, 250), at + vector3df(0, 0, 60))});
            }
        }
        findBusiestCrossing();
        state = new ZA3DAdavi();
        ok = true;
        const Memory loaded = memoryNow();
        // A round of the walk, so that the spawn points fill the streets.
        for (std::size_t i = 0; i < poses.size(); ++i)
            frame(i);
        const Memory walked = memoryNow();
        // What the standing frame (BM_InGameFrameStanding) draws.
        frame(kStandingPose);
        frame(kStandingPose);
        const duz::u32 triangles =
            Application::GetInstance()->getDevice()->getVideoDriver()->getPrimitiveCountDrawn();
        std::fprintf(stderr,
                     "world_frame: %s; after a round of %zu frames %d people and %d cars live, the standing frame "
                     "draws %u triangles; C heap in use %.1f MB after the load, %.1f MB after the round; resident "
                     "%.1f MB, at most %.1f MB\n",
                     onMesa ? "drawn by the OpenGL ES driver on Mesa" : "on the null driver", poses.size(),
                     liveCount(5), liveCount(3), triangles, loaded.heapMb, walked.heapMb, walked.residentMb,
                     walked.peakMb);
    }
    ~InGameBenchCity()
    {
        delete state;
        ZA3DAdavi::tearDown();
        ZA3DAdavi::resetPerformanceProfile();
        if (Application::s_materialRenderer)
            Application::s_materialRenderer->drop();
        Application::s_materialRenderer = nullptr;
        if (onMesa)
            testsupport::closeGLApplication(context);
        else
            Application::ResetInstance();
        if (!before.empty())
            std::filesystem::current_path(before);
    }

    struct Memory
    {
        double heapMb = 0, residentMb = 0, peakMb = 0;
    };
    //! The C heap in use (small blocks and mapped ones) and the resident
    //! size of the process, now and at its peak.
    static Memory memoryNow()
    {
        Memory m;
        const struct mallinfo2 heap = mallinfo2();
        m.heapMb = static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
        {
            if (line.rfind("VmRSS:", 0) == 0)
                m.residentMb = std::atof(line.c_str() + 6) / 1024.0;
            else if (line.rfind("VmHWM:", 0) == 0)
                m.peakMb = std::atof(line.c_str() + 6) / 1024.0;
        }
        return m;
    }

    //! Objects of the kind (5 characters, 3 cars) enabled in the object
    //! lists, the player aside.
    static int liveCount(int kind)
    {
        GameObjectManager* gom = GameObjectManager::s_gom;
        int count = 0;
        for (int list = 0; gom && list < 3; ++list)
            for (LevelObject* o = gom->GetFirst(list); o; o = o->getNext())
                count += o != ZA3DAdavi::playerTest && o->isEnabled() && o->getKind() == kind;
        return count;
    }

    //! The engine's timer ticks once a frame, as the device's run ticks
    //! it: the batch lists each of its segments once a tick, so that
    //! without ticks it shows the city's compiled parts on the first frame
    //! alone.
    static void tick() { duz::os::Timer::tick(); }

    //! One whole frame at pose i.
    void frame(std::size_t i)
    {
        tick();
        place(i);
        state->frameUpdate(16, 16);
        ZA3DAdavi::updateVisibility(16, &poses[i].box);
        draw();
    }

    //! The draw: on Mesa a whole scene, finished before the frame ends.
    void draw()
    {
        duz::video::IVideoDriver* driver = Application::GetInstance()->getDevice()->getVideoDriver();
        if (onMesa)
        {
            driver->beginScene();
            driver->clearBuffers(3);
        }
        // As the application draws a frame's scene: animated by the
        // engine's timer, then drawn (the HUD's 2D pass aside).
        duz::scene::ISceneManager* scene = Application::GetInstance()->getDevice()->getSceneManager();
        scene->update(-123456.0f, false);
        scene->drawAll(nullptr);
        if (onMesa)
        {
            driver->endScene();
            duz::video::gl().glFinish();
        }
    }

    //! The player at pose i, turned along the way.
    void place(std::size_t i)
    {
        PlayerTest* player = ZA3DAdavi::playerTest;
        player->SetPosition(poses[i].at);
        player->turnToward(poses[i].ahead);
        // The follow camera behind him along the way, as after a walk
        // (the poses are a jump apart).
        vector3df back = poses[i].at - poses[i].ahead;
        back.Z = 0;
        back.normalize();
        player->setCameraOffset(back);
        if (duz::scene::ISceneNode* node = player->getSceneNode())
            node->updateAbsolutePosition();
    }

    //! The walk with the octree replaced by a box test of every entry.
    static void bruteForceVisibility(int dt, const FrustumBox& box)
    {
        const duz::core::array<OctTreeAABB::RootNode*>& entries = *ZA3DAdavi::sceneOcttree->entries;
        ZA3DAdavi::beginVisibility();
        for (duz::u32 i = 0; i < entries.size(); ++i)
            if (entries[i]->box.intersectsWithBox(box))
                ZA3DAdavi::reachEntry(entries[i]);
        ZA3DAdavi::applyVisibility(dt);
    }

    //! The intersection cell with the most octree entries within 60 m;
    //! the street through it that runs longest either way (for the car).
    void findBusiestCrossing()
    {
        const duz::core::array<OctTreeAABB::RootNode*>& entries = *ZA3DAdavi::sceneOcttree->entries;
        int most = -1;
        for (const vector3df& c : crossings)
        {
            int near = 0;
            for (duz::u32 i = 0; i < entries.size(); ++i)
            {
                const vector3df centre = entries[i]->box.getCenter();
                const float dx = centre.X - c.X, dy = centre.Y - c.Y;
                near += dx * dx + dy * dy <= 6000.0f * 6000.0f;
            }
            if (near > most)
            {
                most = near;
                busiest = c;
            }
        }
        busiestEntries = most;
        // The ground under it, as the player stands.
        busiest.Z = 100;
    }

    //! The player on foot at the crossing, turned to angle (radians from
    //! +x), the follow camera behind him.
    void placeAtCrossing(float angle)
    {
        PlayerTest* player = ZA3DAdavi::playerTest;
        const vector3df ahead(std::cos(angle), std::sin(angle), 0);
        player->SetPosition(busiest);
        player->turnToward(busiest + ahead * 1000.0f);
        player->setCameraOffset(-ahead);
        if (duz::scene::ISceneNode* node = player->getSceneNode())
            node->updateAbsolutePosition();
    }

    //! One whole frame with the view the camera gives.
    void cameraFrame()
    {
        tick();
        state->frameUpdate(16, 16);
        ZA3DAdavi::updateVisibility(16);
        draw();
    }

    //! The player into a parked car of the city (its driver, the car's
    //! camera behind it); false when the city has none.
    bool boardCar()
    {
        if (car)
            return true;
        GameObjectManager* gom = GameObjectManager::s_gom;
        for (int list = 0; gom && list < 3 && !car; ++list)
            for (LevelObject* o = gom->GetFirst(list); o && !car; o = o->getNext())
                if (Vehicle* v = o->asVehicle())
                    if (!(o->getFlags() & LevelObject::FLAG_SPAWNED))
                        car = v;
        if (!car)
            return false;
        PlayerTest* player = ZA3DAdavi::playerTest;
        player->setVehicle(car);
        player->setCharacterFlags(player->getCharacterFlags() | Character::IN_VEHICLE);
        car->setDriver(player);
        player->removeCollisions();
        // The turn that points the car's front along +x.
        car->SetRotation(vector3df(0, 0, 0));
        const vector3df front = car->GetFront();
        carYawOffset = std::atan2(front.Y, front.X);
        CameraManager::getInstance()->enterMode(CameraManager::MODE_VEHICLE, car, 0.0f, 0);
        return true;
    }

    //! The car at a point of its drive through the crossing: along +x, from
    //! 60 m before it to 60 m past it, at 50 km/h (23 units a 16-ms frame).
    void placeCar(int frameIndex)
    {
        const float span = 12000.0f, step = 1389.0f * 0.016f;
        const int frames = static_cast<int>(span / step);
        const float along = -span / 2 + step * static_cast<float>(frameIndex % frames);
        // Along the street, through the crossing cell's middle.
        car->SetPosition(busiest + vector3df(along, 0, 0));
        car->SetRotation(vector3df(0, 0, -carYawOffset * 57.29578f));
    }

    struct Pose
    {
        vector3df at, ahead;
        FrustumBox box;
    };
    static const int kPoses = 200;
    //! The pose of BM_InGameFrameStanding: by the player's start.
    static const std::size_t kStandingPose = 5;
    testsupport::TempDir dir;
    std::filesystem::path before;
    bool onMesa = false;
    duz::video::CEGLContext context;
    ZA3DAdavi* state = nullptr;
    std::vector<Pose> poses;
    CityMap map;
    std::vector<vector3df> crossings;
    vector3df busiest;
    int busiestEntries = 0;
    Vehicle* car = nullptr;
    float carYawOffset = 0;
    bool ok = false;
};

InGameBenchCity& inGameBenchCity()
{
    static InGameBenchCity city;
    return city;
}

// Each benchmark runs the frame's phases it names over every pose; the
// phases it leaves out still run (untimed) so that the world moves on as
// in the game.
enum FramePhase
{
    PHASE_UPDATE = 1,
    PHASE_WALK = 2,
    PHASE_DRAW = 4,
    PHASE_BRUTE_FORCE = 8
};

void runFrames(benchmark::State& state, int timed)
{
    InGameBenchCity& city = inGameBenchCity();
    if (!city.ok)
    {
        state.SkipWithError("the in-game load of the test city failed");
        return;
    }
    for (auto _ : state)
        for (std::size_t i = 0; i < city.poses.size(); ++i)
        {
            state.PauseTiming();
            InGameBenchCity::tick();
            city.place(i);
            if (!(timed & PHASE_UPDATE))
                city.state->frameUpdate(16, 16);
            state.ResumeTiming();
            if (timed & PHASE_UPDATE)
                city.state->frameUpdate(16, 16);
            if (timed & PHASE_WALK)
            {
                if (timed & PHASE_BRUTE_FORCE)
                    InGameBenchCity::bruteForceVisibility(16, city.poses[i].box);
                else
                    ZA3DAdavi::updateVisibility(16, &city.poses[i].box);
            }
            if (timed & PHASE_DRAW)
                city.draw();
            state.PauseTiming();
            if (!(timed & PHASE_WALK))
                ZA3DAdavi::updateVisibility(16, &city.poses[i].box);
            if (!(timed & PHASE_DRAW))
                city.draw();
            state.ResumeTiming();
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(city.poses.size()));
    // The CPU time of one frame.
    state.counters["frame"] = benchmark::Counter(static_cast<double>(city.poses.size()),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

// The player standing where the walk's sixth pose puts him, by his start
// on the first street, looking along it: the same view frame after frame,
// the whole street drawn (the walk's poses are a jump apart, and a frame
// just after a jump may show less of the city than the game shows).
void BM_InGameFrameStanding(benchmark::State& state)
{
    InGameBenchCity& city = inGameBenchCity();
    if (!city.ok)
    {
        state.SkipWithError("the in-game load of the test city failed");
        return;
    }
    city.frame(InGameBenchCity::kStandingPose);
    for (auto _ : state)
        city.frame(InGameBenchCity::kStandingPose);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["frame"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// The counters every crossing benchmark reports: the triangles of its last
// frame, the heap in use and the peak resident size after its frames, in
// MB.
void memoryCounters(benchmark::State& state)
{
    state.counters["triangles"] =
        Application::GetInstance()->getDevice()->getVideoDriver()->getPrimitiveCountDrawn();
    const InGameBenchCity::Memory m = InGameBenchCity::memoryNow();
    state.counters["heap_MB"] = m.heapMb;
    state.counters["peak_MB"] = m.peakMb;
}

// For a run, the city's full detail as far as the camera's far plane and
// no low-resolution city (as the game drew it before the detail distance),
// or the game's own detail distance.
class FullDetail
{
public:
    explicit FullDetail(bool on)
        : m_city(dynamic_cast<CCustomSceneManager*>(Application::GetInstance()->getDevice()->getSceneManager()))
    {
        if (m_city)
        {
            m_distance = m_city->getDetailDistance();
            if (on)
                m_city->setDetailDistance(0.0f);
        }
    }
    ~FullDetail()
    {
        if (m_city)
            m_city->setDetailDistance(m_distance);
    }
    FullDetail(const FullDetail&) = delete;
    FullDetail& operator=(const FullDetail&) = delete;

private:
    CCustomSceneManager* m_city;
    float m_distance = 0.0f;
};

void crossingOnFoot(benchmark::State& state, bool fullDetail)
{
    InGameBenchCity& city = inGameBenchCity();
    if (!city.ok || city.crossings.empty())
    {
        state.SkipWithError("the in-game load of the test city failed, or its map has no crossing");
        return;
    }
    static bool told = false;
    if (!told)
        std::fprintf(stderr, "world_frame: the busiest crossing of %zu crossing cells at (%.0f, %.0f), %d entries "
                             "within 60 m\n",
                     city.crossings.size(), city.busiest.X, city.busiest.Y, city.busiestEntries);
    told = true;
    const FullDetail detail(fullDetail);
    const int kTurn = 64;
    int i = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        city.placeAtCrossing(6.2831853f * static_cast<float>(i++ % kTurn) / kTurn);
        state.ResumeTiming();
        city.cameraFrame();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["frame"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    memoryCounters(state);
}

void crossingDriving(benchmark::State& state, bool fullDetail)
{
    InGameBenchCity& city = inGameBenchCity();
    if (!city.ok || city.crossings.empty() || !city.boardCar())
    {
        state.SkipWithError("the in-game load failed, or the city has no crossing or no parked car");
        return;
    }
    const FullDetail detail(fullDetail);
    int i = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        city.placeCar(i++);
        state.ResumeTiming();
        city.cameraFrame();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["frame"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    memoryCounters(state);
}

void BM_BusiestCrossingOnFoot(benchmark::State& state) { crossingOnFoot(state, false); }
void BM_BusiestCrossingOnFootFullDetail(benchmark::State& state) { crossingOnFoot(state, true); }
void BM_BusiestCrossingDriving(benchmark::State& state) { crossingDriving(state, false); }
void BM_BusiestCrossingDrivingFullDetail(benchmark::State& state) { crossingDriving(state, true); }

void BM_InGameFrameOctree(benchmark::State& state) { runFrames(state, PHASE_UPDATE | PHASE_WALK | PHASE_DRAW); }
void BM_InGameFrameBruteForce(benchmark::State& state)
{
    runFrames(state, PHASE_UPDATE | PHASE_WALK | PHASE_DRAW | PHASE_BRUTE_FORCE);
}
void BM_InGameUpdate(benchmark::State& state) { runFrames(state, PHASE_UPDATE); }
void BM_InGameWalkOctree(benchmark::State& state) { runFrames(state, PHASE_WALK); }
void BM_InGameWalkBruteForce(benchmark::State& state) { runFrames(state, PHASE_WALK | PHASE_BRUTE_FORCE); }
void BM_InGameDraw(benchmark::State& state) { runFrames(state, PHASE_DRAW); }

// The scene's part of the application's frame under the pause menu's map
// screen (no 3D drawing; the scene animated before, frozen now) beside its
// animation in play: the whole test city after its load, the player's
// node where the first pose puts it.
void runSceneAnimation(benchmark::State& state, bool paused)
{
    InGameBenchCity& city = inGameBenchCity();
    if (!city.ok)
    {
        state.SkipWithError("the in-game load of the test city failed");
        return;
    }
    city.place(0);
    overlay::freezeCity(paused);
    for (auto _ : state)
        Application::GetInstance()->getDevice()->getSceneManager()->update(-123456.0f, false);
    overlay::freezeCity(false);
}

void BM_InGameSceneAnimation(benchmark::State& state) { runSceneAnimation(state, false); }
void BM_PauseMenuSceneWork(benchmark::State& state) { runSceneAnimation(state, true); }

BENCHMARK(BM_FrameVisibilityOctree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameVisibilityBruteForce)->Unit(benchmark::kMillisecond);
// The process's CPU time: on Mesa the renderer's threads draw.
BENCHMARK(BM_InGameFrameStanding)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_InGameFrameOctree)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_InGameFrameBruteForce)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_InGameUpdate)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_InGameWalkOctree)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_InGameWalkBruteForce)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_InGameDraw)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_BusiestCrossingOnFoot)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_BusiestCrossingOnFootFullDetail)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
// Last: the player stays in the car.
BENCHMARK(BM_InGameSceneAnimation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PauseMenuSceneWork)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusiestCrossingDriving)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_BusiestCrossingDrivingFullDetail)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    return testsupport::runWithRatios(
        argc, argv,
        {{"BM_FrameVisibilityOctree", "BM_FrameVisibilityBruteForce", "octree walk / brute-force box test"},
         {"BM_InGameFrameOctree", "BM_InGameFrameBruteForce", "frame with the octree / frame with the brute-force test"},
         {"BM_InGameWalkOctree", "BM_InGameWalkBruteForce", "walk phase, octree / brute-force test"},
         {"BM_InGameUpdate", "BM_InGameFrameOctree", "update phase / whole frame"},
         {"BM_InGameWalkOctree", "BM_InGameFrameOctree", "walk phase / whole frame"},
         {"BM_InGameDraw", "BM_InGameFrameOctree", "draw phase / whole frame"},
         {"BM_PauseMenuSceneWork", "BM_InGameSceneAnimation", "scene work under the pause menu / scene animation in play"},
         {"BM_InGameSceneAnimation", "BM_InGameFrameOctree", "scene animation / whole frame"},
         {"BM_BusiestCrossingOnFoot", "BM_BusiestCrossingOnFootFullDetail",
          "crossing on foot, detail within 40 m and the low-resolution city beyond / full detail to the far plane"},
         {"BM_BusiestCrossingDriving", "BM_BusiestCrossingDrivingFullDetail",
          "crossing driving, detail within 40 m and the low-resolution city beyond / full detail to the far plane"}});
}

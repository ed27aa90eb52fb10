// One frame of the mission scripts over the test city: a hundred running
// scripts, each pass of the script manager (ScriptManager::executeScripts
// with a 33-ms frame) running every one of them up to its first blocking
// command. The scripts wait (timed waits, one-frame waits), name objects of
// the city by name (SetMe, which looks them up in the object lists), run
// sub-scripts that end and wake their parents, and fade the screen out and
// in. Forty waiters, twenty faders, twenty parents, each with its own
// sub-script, twenty sub-scripts. Each script repeats its pattern for
// thousands of frames; when the first top-level one ends the table is
// loaded afresh outside the timing.
//
// The ratio printed after the table is the frame's time over the game's
// 33-ms frame.
#include "Core/BufferStream.h"
#include "Gameplay/ScriptManager.h"
#include "World/GameObjectManager.h"
#include "World/SpawnPoint.h"
#include "World/World.h"
#include "support/BenchTestCity.h"
#include "support/BenchTimes.h"
#include "support/CityParts.h"
#include "support/ScriptBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{

using testsupport::ScriptBuilder;

const int kFrameMs = 33;
const int kWaiters = 40, kFaders = 20, kParents = 20;
const int kRepeats = 400;

// Objects of the test city the scripts name; "Me" and "Player" (no player
// here: nothing) as the scripts also say.
const char* const kNames[] = {"camera_scene_01", "ped_054_01", "car_taxi_parked_01", "checkpoint_depot_1",
                              "shop_weapons_01", "marker_home_guard_01", "Me", "Player"};

std::string benchScripts()
{
    ScriptBuilder b;
    // Scripts 0-39: the waiters.
    for (int s = 0; s < kWaiters; ++s)
    {
        b.script().command("AutoStart");
        for (int r = 0; r < kRepeats; ++r)
            b.command("SetMe", {kNames[(s + r) % 8]}).command("Wait", {100 + 10 * (s % 7)}).command("Inert", {"x"})
                .command("Wait", {0});
    }
    // Scripts 40-59: the faders.
    for (int s = 0; s < kFaders; ++s)
    {
        b.script().command("AutoStart");
        for (int r = 0; r < kRepeats; ++r)
            b.command("FadeOut", {300}).command("Wait", {33 * (1 + s % 3)}).command("FadeIn", {300});
    }
    // Scripts 60-79: the parents, each running its own sub-script (80-99)
    // again and again.
    const int firstChild = kWaiters + kFaders + kParents;
    for (int s = 0; s < kParents; ++s)
    {
        b.script().command("AutoStart");
        for (int r = 0; r < kRepeats; ++r)
            b.command("RunSubScript", {firstChild + s}).command("SetMe", {kNames[r % 8]});
    }
    for (int s = 0; s < kParents; ++s)
        b.script().command("Wait", {66 + 33 * (s % 4)}).command("SetMe", {kNames[s % 8]}).command("Wait", {0});
    return b.file();
}

bool loadBenchScripts(std::string& bytes)
{
    BufferStream stream(0, static_cast<int>(bytes.size()), &bytes[0]);
    ScriptManager* manager = ScriptManager::getInstance();
    manager->clearSaveRequests();
    ScriptManager::s_fadeTime = ScriptManager::s_fadeIntensity = ScriptManager::NO_FADE;
    return manager->loadScripts(stream) && manager->getScriptCount() == kWaiters + kFaders + 2 * kParents;
}

void ScriptFrame(benchmark::State& state)
{
    testsupport::BenchTestCity city("bench_script_frame", false, false);
    if (!city.ready())
    {
        state.SkipWithError("the test city did not load");
        return;
    }
    GameObjectManager::Setup();
    testsupport::addCityParts();
    std::string bytes = benchScripts();
    ScriptManager* manager = ScriptManager::getInstance();
    if (!loadBenchScripts(bytes))
        state.SkipWithError("the scripts did not load");
    long long frames = 0, reloads = 0;
    for (auto _ : state)
    {
        manager->executeScripts(kFrameMs);
        ++frames;
        if (manager->getSaveRequests() > 0)
        {
            // A top-level script ended: all start again, untimed.
            state.PauseTiming();
            loadBenchScripts(bytes);
            ++reloads;
            state.ResumeTiming();
        }
    }
    state.counters["reloads"] = static_cast<double>(reloads);
    benchmark::DoNotOptimize(frames);
    ScriptManager::tearDown();
    GameObjectManager::Clear();
    SpawnPoint::ClearAllSpawnInstances();
    World::ResetInstance();
    LevelObject::setup();
}
BENCHMARK(ScriptFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    testsupport::TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto frame = reporter.Times.find("ScriptFrame");
    if (frame != reporter.Times.end())
        std::printf("one frame of %d scripts / the 33-ms frame = %.6f (%.2f us)\n", kWaiters + kFaders + 2 * kParents,
                    frame->second / (1000.0 * kFrameMs), frame->second);
    benchmark::Shutdown();
    return 0;
}

// The game's launch as a player meets it: the program started in a folder
// that make-resources wrote (the program beside its resources), playing a
// script that waits for the splash, taps it and ends on the first
// main-menu frame drawn. Each iteration is one run of the whole process
// (dynamic linking, the window and its GL context on the display, the
// application's start-up, the splash, the main menu); its time is the
// child's CPU time (user and system, every thread), its wall time a
// counter. It needs a display (xvfb-run, as the GL tests) and the
// software GL of the other benchmarks (LIBGL_ALWAYS_SOFTWARE=1).
//
// ROOKMERE_LAUNCH_PROGRAM names another build of the program to time in
// the same folder (an earlier build, for a before and after).
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

struct LaunchFolder
{
    LaunchFolder()
    {
        if (!std::getenv("DISPLAY"))
        {
            error = "no display: run under xvfb-run";
            return;
        }
        const std::string res = dir.path() + "/res";
        const std::string make =
            std::string("'") + ROOKMERE_MAKE_RESOURCES + "' '" + res + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0)
        {
            error = "make-resources failed";
            return;
        }
        const char* other = std::getenv("ROOKMERE_LAUNCH_PROGRAM");
        program = res + "/rookmere";
        std::error_code failed;
        std::filesystem::copy_file(other && *other ? other : ROOKMERE_PROGRAM, program,
                                   std::filesystem::copy_options::overwrite_existing, failed);
        if (failed)
        {
            error = "cannot copy the program";
            return;
        }
        script = dir.path() + "/launch.play";
        std::ofstream(script) << "until state GSSplash 30\nwait 1\ntouch down 0 240 160\nwait 1\n"
                                 "touch up 0 240 160\nuntil state GSMainMenu 30\nwait 1\n";
        ok = true;
    }

    testsupport::TempDir dir;
    std::string program, script, error;
    bool ok = false;
};

LaunchFolder& launchFolder()
{
    static LaunchFolder folder;
    return folder;
}

void BM_LaunchToMainMenu(benchmark::State& state)
{
    LaunchFolder& folder = launchFolder();
    if (!folder.ok)
    {
        state.SkipWithError(folder.error.c_str());
        return;
    }
    double wall = 0;
    for (auto _ : state)
    {
        // No save from an earlier run: the game starts new every time.
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(folder.program).parent_path() / "RookmereDEMO.sav", ignored);
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0)
        {
            std::freopen("/dev/null", "w", stderr);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            execl(folder.program.c_str(), folder.program.c_str(), "--play", folder.script.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        struct rusage usage = {};
        if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
        {
            state.SkipWithError("the program did not reach the main menu");
            return;
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
        state.SetIterationTime(cpu);
    }
    state.counters["wall_s"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_LaunchToMainMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();

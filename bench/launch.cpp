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
//
// New game to the first playable frame: the program played on the real
// clock (ROOKMERE_PLAY_CLOCK=real, so that the loading screen's waits are
// waited) from its standard input, a line at a time, as a player: the
// splash tapped, "New game" tapped in the main menu, and from that tap the
// wall time until the in-game state's first frame (`loaded_s`) and until
// the opening's cut-scene, tapped as soon as it shows and again until it
// ends, has given the player his first free frame (the iteration's time).
//
// make-resources: the whole resource folder written by the build's script
// (the city, its pictures, models, sounds, texts and the menu movie), its
// wall time.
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

// The program on the real clock, its standard input and output piped: a
// line sent, its answer line awaited.
class PlayedProgram
{
public:
    explicit PlayedProgram(const std::string& program)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        m_child = fork();
        if (m_child == 0)
        {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            std::freopen("/dev/null", "w", stderr);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ROOKMERE_PLAY_CLOCK", "real", 1);
            execl(program.c_str(), program.c_str(), "--play", "-", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_to = fdopen(in[1], "w");
        m_from = fdopen(out[0], "r");
    }
    ~PlayedProgram()
    {
        if (m_to)
            std::fclose(m_to);
        if (m_from)
            std::fclose(m_from);
        if (m_child > 0)
        {
            int status = 0;
            waitpid(m_child, &status, 0);
        }
    }
    PlayedProgram(const PlayedProgram&) = delete;
    PlayedProgram& operator=(const PlayedProgram&) = delete;

    //! Sends a line; true when its answer is "ok" (false for a failed or
    //! misunderstood line, or a program gone).
    bool line(const std::string& text)
    {
        if (!m_to || !m_from)
            return false;
        std::fprintf(m_to, "%s\n", text.c_str());
        std::fflush(m_to);
        char answer[512];
        while (std::fgets(answer, sizeof answer, m_from))
        {
            const std::string a(answer);
            if (a.rfind("ok", 0) == 0)
                return true;
            if (a.rfind("failed", 0) == 0 || a.rfind("error", 0) == 0)
                return false;
            // The start line and what else the program prints.
        }
        m_to = nullptr;
        return false;
    }

private:
    pid_t m_child = -1;
    std::FILE* m_to = nullptr;
    std::FILE* m_from = nullptr;
};

void BM_NewGameToFirstPlayableFrame(benchmark::State& state)
{
    LaunchFolder& folder = launchFolder();
    if (!folder.ok)
    {
        state.SkipWithError(folder.error.c_str());
        return;
    }
    using Clock = std::chrono::steady_clock;
    double loaded = 0;
    for (auto _ : state)
    {
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(folder.program).parent_path() / "RookmereDEMO.sav", ignored);
        PlayedProgram play(folder.program);
        // The splash, then the main menu given a second to come in.
        bool ok = play.line("until state GSSplash 3000") && play.line("wait 30") && play.line("touch down 0 240 160") &&
                  play.line("wait 1") && play.line("touch up 0 240 160") && play.line("until state GSMainMenu 3000") &&
                  play.line("wait 100") && play.line("touch down 0 240 128") && play.line("wait 1");
        const Clock::time_point tap = Clock::now();
        ok = ok && play.line("touch up 0 240 128") && play.line("until state ZA3DAdavi 100000");
        const Clock::time_point inGame = Clock::now();
        // The opening: tapped as soon as it shows, and again until the
        // player is free.
        ok = ok && play.line("until cutscene 100000");
        int taps = 0;
        while (ok && taps < 2000)
        {
            ok = play.line("touch down 0 240 160") && play.line("wait 1") && play.line("touch up 0 240 160") &&
                 play.line("wait 1");
            ++taps;
            if (ok && play.line("expect not cutscene"))
                break;
        }
        ok = ok && play.line("expect not cutscene");
        const Clock::time_point playable = Clock::now();
        if (!ok)
        {
            state.SkipWithError("the new game did not reach the player's first free frame");
            return;
        }
        loaded += std::chrono::duration<double>(inGame - tap).count();
        state.SetIterationTime(std::chrono::duration<double>(playable - tap).count());
    }
    state.counters["loaded_s"] = benchmark::Counter(loaded, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_NewGameToFirstPlayableFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MakeResources(benchmark::State& state)
{
    for (auto _ : state)
    {
        testsupport::TempDir dir;
        const std::string make =
            std::string("'") + ROOKMERE_MAKE_RESOURCES + "' '" + dir.path() + "/res' >/dev/null 2>&1";
        const auto start = std::chrono::steady_clock::now();
        if (std::system(make.c_str()) != 0)
        {
            state.SkipWithError("make-resources failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

BENCHMARK(BM_MakeResources)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();

/*
 * Runs the current program again as a child for each measurement and reduces the children's
 * printed figures to medians. freshMedians goes round the works, freshRun spawns one child with
 * its standard output on a pipe and parses what it wrote, and median sums up each work's samples.
 * On the child's side, freshChildWork recognises the "--fresh" flag that freshRun puts first, and
 * printFreshTime writes the line that freshRun searches for, so the two must change together.
 */
#include "support/FreshProcess.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport
{

const char* const* freshChildWork(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--fresh") == 0)
        return argv + 2;
    return nullptr;
}

void printFreshTime(double nanoseconds, long faults)
{
    std::printf("fresh-ns %.0f faults %ld\n", nanoseconds, faults);
    std::fflush(stdout);
}

long freshFaults()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double freshClockNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

namespace
{

// One child: its printed time and faults, or a time of -1.
FreshMedian freshRun(const std::vector<std::string>& work)
{
    std::vector<std::string> args = {"/proc/self/exe", "--fresh"};
    args.insert(args.end(), work.begin(), work.end());
    std::vector<char*> argv;
    // Takes pointers only once args is complete, since growing the vector could move the strings
    // and leave argv dangling.
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    int out[2];
    FreshMedian failed;
    if (pipe(out) != 0)
        return failed;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end before reading, or read would never report end of
    // file.
    close(out[1]);
    std::string text;
    char block[256];
    ssize_t got;
    // Drains the pipe before waitpid, so a child with much output cannot block on a full pipe
    // while the parent waits for it. After a failed spawn no writer is left and the loop ends at
    // once.
    while ((got = read(out[0], block, sizeof block)) > 0)
        text.append(block, static_cast<size_t>(got));
    close(out[0]);
    if (spawned != 0)
        return failed;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return failed;
    const size_t at = text.find("fresh-ns ");
    const size_t faultsAt = text.find(" faults ");
    if (at == std::string::npos || faultsAt == std::string::npos)
        return failed;
    FreshMedian run;
    // Skips the 9 characters of "fresh-ns " and, below, the 8 of " faults ". From "fresh-ns 1200
    // faults 7" strtod reads 1200 and 7, stopping at the first character that is no part of a
    // number.
    run.ns = std::strtod(text.c_str() + at + 9, nullptr);
    run.faults = std::strtod(text.c_str() + faultsAt + 8, nullptr);
    return run;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    // Sorted 1, 2, 9 gives 2, and 1, 2, 4, 9 gives (2 + 4) / 2 = 3. The list must not be empty,
    // which freshMedians checks first.
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

} // namespace

FreshMedian freshMedian(const std::vector<std::string>& work, int runs)
{
    return freshMedians({work}, runs)[0];
}

std::vector<FreshMedian> freshMedians(const std::vector<std::vector<std::string>>& works, int runs)
{
    std::vector<std::vector<double>> times(works.size());
    std::vector<std::vector<double>> faults(works.size());
    std::vector<bool> failed(works.size(), false);
    for (int r = 0; r < runs; ++r)
        for (size_t w = 0; w < works.size(); ++w)
        {
            // One failure ends a work's turns and discards its earlier samples, while the other
            // works go on.
            if (failed[w])
                continue;
            const FreshMedian run = freshRun(works[w]);
            if (run.ns < 0)
                failed[w] = true;
            else
            {
                times[w].push_back(run.ns);
                faults[w].push_back(run.faults);
            }
        }
    std::vector<FreshMedian> medians(works.size());
    for (size_t w = 0; w < works.size(); ++w)
        if (!failed[w] && !times[w].empty())
        {
            medians[w].ns = median(times[w]);
            medians[w].faults = median(faults[w]);
        }
    return medians;
}

} // namespace testsupport

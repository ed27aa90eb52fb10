/*
 * Forks a child that runs the work and sends its memory growth and answer back through a pipe,
 * while the parent waits and fills in the result.
 */
#include "support/ChildPeakMemory.h"

#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{

ChildPeak peakGrowthInChild(const std::function<bool()>& work)
{
    ChildPeak peak;
    int channel[2];
    if (pipe(channel) != 0)
        return peak;
    // Empties the stdio buffers first, so the child does not inherit pending output that it could
    // write a second time.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        close(channel[0]);
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const bool result = work();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const long report[2] = {after.ru_maxrss - before.ru_maxrss, result ? 1 : 0};
        const ssize_t written = write(channel[1], report, sizeof(report));
        _exit(written == static_cast<ssize_t>(sizeof(report)) ? 0 : 1);
    }
    // The parent must drop its own write end, or the read below would never see end of file when
    // the child dies without reporting.
    close(channel[1]);
    if (child < 0)
    {
        close(channel[0]);
        return peak;
    }
    long report[2] = {-1, 0};
    const ssize_t got = read(channel[0], report, sizeof(report));
    close(channel[0]);
    waitpid(child, &peak.exitStatus, 0);
    if (got == static_cast<ssize_t>(sizeof(report)))
    {
        peak.grownKb = report[0];
        peak.result = report[1] != 0;
    }
    return peak;
}

} // namespace testsupport

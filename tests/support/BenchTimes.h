// Support for benchmarks that print how one measured path compares with a
// reference path after the usual table.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace testsupport
{

//! The console reporter that also keeps each benchmark's real time per
//! iteration, by benchmark name, for the ratios printed after the table.
class TimeKeepingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.iterations > 0 && run.run_type == Run::RT_Iteration)
                Times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    //! The time of measured over the time of reference into out; false when
    //! either did not run or the reference took no time.
    bool ratio(const std::string& measured, const std::string& reference, double& out) const
    {
        auto m = Times.find(measured);
        auto r = Times.find(reference);
        if (m == Times.end() || r == Times.end() || r->second <= 0)
            return false;
        out = m->second / r->second;
        return true;
    }

    std::map<std::string, double> Times;
};

//! One ratio a benchmark program prints after its table: the time of the
//! benchmark named measured over that of reference, behind label.
struct BenchRatio
{
    const char* measured;
    const char* reference;
    const char* label;
};

//! The whole main of a benchmark program whose results are plain ratios:
//! runs what the command line selects, then prints each ratio that ran.
inline int runWithRatios(int argc, char** argv, std::initializer_list<BenchRatio> ratios)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const BenchRatio& r : ratios)
    {
        double ratio = 0;
        if (reporter.ratio(r.measured, r.reference, ratio))
            std::printf("%s = %.4f\n", r.label, ratio);
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace testsupport

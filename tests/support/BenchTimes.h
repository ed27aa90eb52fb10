// Support for benchmarks that print how one measured path compares with a
// reference path after the usual table.
#pragma once

#include <benchmark/benchmark.h>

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

} // namespace testsupport

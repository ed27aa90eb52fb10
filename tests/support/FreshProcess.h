// Times work as a user's program meets it once: in a process of its own,
// started afresh from the benchmark's own program, whose heap has never held
// the work's memory (every page it takes is a new page the kernel must
// fault in) and whose code the work has not run before. A benchmark's main
// hands its command line to freshChildWork first; the child runs one piece
// of work, prints its time and ends, and the parent takes the median of
// several such children.
//
//     if (const char* const* work = testsupport::freshChildWork(argc, argv))
//         return runOnce(work);          // prints testsupport::printFreshTime(ns)
//     double ns = testsupport::freshMedian({"engine", "ms3d", path}, 15).ns;
#pragma once

#include <string>
#include <vector>

namespace testsupport
{

//! The arguments after "--fresh" when this process is such a child (its
//! first argument), null-terminated; null otherwise.
const char* const* freshChildWork(int argc, char** argv);

//! What a child prints: the nanoseconds of its one piece of work and the
//! page faults it met (freshFaults at its end less at its start).
void printFreshTime(double nanoseconds, long faults = 0);

//! Nanoseconds of monotonic time, for a child's own timing.
double freshClockNs();

//! Page faults of this process so far that the kernel met without reading
//! a file (a new page of memory given, or one already cached mapped).
long freshFaults();

//! The medians of one kind of work: nanoseconds and page faults, -1 when
//! a child failed or printed no time.
struct FreshMedian
{
    double ns = -1;
    double faults = -1;
};

//! Starts this program `runs` times with "--fresh" and the arguments, each
//! in turn, and gives the median time the children printed; -1 when any
//! child failed or printed no time.
FreshMedian freshMedian(const std::vector<std::string>& work, int runs);

//! Medians of several kinds of work, their children taking turns (one of
//! each, then the next round), so that a change in the machine's load
//! falls on all of them alike. -1 for a kind whose child failed.
std::vector<FreshMedian> freshMedians(const std::vector<std::vector<std::string>>& works, int runs);

} // namespace testsupport

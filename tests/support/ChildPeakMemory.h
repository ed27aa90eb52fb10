// Peak memory of a piece of work, measured in a forked child: the rise of
// the child's resident high-water mark (getrusage) across the work. The rest
// of the test program and the sanitizers' own memory do not count, and the
// parent's memory stays as it was.
//
//     const testsupport::ChildPeak peak = testsupport::peakGrowthInChild([&] { return load(bytes) != nullptr; });
//     EXPECT_LT(peak.grownKb, 64 * 1024);
#pragma once

#include <functional>

namespace testsupport
{

struct ChildPeak
{
    long grownKb = -1;     // -1: the child did not report (it crashed or could not start)
    bool result = false;   // what the work answered
    int exitStatus = -1;   // the child's status as waitpid gives it
};

// Runs work in a child process and waits for it. The child leaves with
// _exit, so nothing of the parent's (buffers, leak checks) runs twice.
ChildPeak peakGrowthInChild(const std::function<bool()>& work);

} // namespace testsupport

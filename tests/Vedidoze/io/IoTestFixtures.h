// Fixtures for the file tests: the scratch folder each test runs in, and
// comparisons of the bytes read back.
#pragma once

#include "support/ScratchFolderTest.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

#include <string>

namespace iotest
{

using testsupport::ScratchFolderTest;

// The bytes left in a read file from its current position on.
template <class File>
std::string readRest(File* file)
{
    std::string out;
    char buf[4096];
    for (;;)
    {
        const int got = file->read(buf, sizeof(buf));
        if (got <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(got));
    }
    return out;
}

// Compares byte strings without printing megabytes when they differ.
inline ::testing::AssertionResult sameBytes(const std::string& got, const std::string& want)
{
    if (got == want)
        return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        ++at;
    auto shown = [](const std::string& s) { return s.size() <= 40 ? '"' + s + '"' : std::to_string(s.size()) + " bytes"; };
    return ::testing::AssertionFailure() << "got " << shown(got) << ", want " << shown(want) << ", first difference at "
                                         << at;
}

} // namespace iotest

// Scratch folders for the file tests: each test gets a fresh folder of its
// own, made the working directory while the test runs, and removed with the
// old working directory put back afterwards.
#pragma once

#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace iotest
{

class ScratchFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char* cwd = getcwd(nullptr, 0);
        ASSERT_NE(cwd, nullptr);
        OldCwd = cwd;
        std::free(cwd);

        std::string pattern = (std::filesystem::temp_directory_path() / "duz-io-XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        Folder = pattern;
        ASSERT_EQ(chdir(Folder.c_str()), 0);
    }

    void TearDown() override
    {
        ASSERT_EQ(chdir(OldCwd.c_str()), 0);
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }

    // Writes bytes to a path below the scratch folder, making folders on
    // the way; returns the path as given.
    std::string put(const std::string& relative, const std::string& bytes)
    {
        const std::filesystem::path p = std::filesystem::path(Folder) / relative;
        std::filesystem::create_directories(p.parent_path());
        EXPECT_TRUE(testsupport::writeFileBytes(p.string(), bytes)) << relative;
        return relative;
    }

    std::string Folder;
    std::string OldCwd;
};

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

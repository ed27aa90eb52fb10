// A fixture for tests of files: each test gets a fresh folder of its own,
// made the working directory while the test runs, and removed with the old
// working directory put back afterwards.
#pragma once

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace testsupport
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

        ASSERT_FALSE(Scratch.path().empty());
        Folder = Scratch.path();
        ASSERT_EQ(chdir(Folder.c_str()), 0);
    }

    void TearDown() override { ASSERT_EQ(chdir(OldCwd.c_str()), 0); }

    // Writes bytes to a path below the scratch folder, making folders on
    // the way; returns the path as given.
    std::string put(const std::string& relative, const std::string& bytes)
    {
        EXPECT_FALSE(Scratch.write(relative, bytes).empty()) << relative;
        return relative;
    }

    std::string Folder;
    std::string OldCwd;

private:
    // Removed with everything in it when the test object goes, after
    // TearDown has left it.
    TempDir Scratch;
};

} // namespace testsupport

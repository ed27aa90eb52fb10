// Replays every input kept under tests/data/fuzz/<target>/ through that fuzz
// target's entry, in the sanitizer build: each once crashed, leaked, hung or
// ran out of memory in its reader, and must now end cleanly (the sanitizers
// watch the run in this process, leaks included) and within the fuzzer's
// memory rule (measured in a forked child).
#include "FuzzTargets.h"
#include "support/ChildPeakMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

// What the fuzzer calls out of memory for one allocation (the image
// loaders' cap); no kept input may come near it.
const long kFuzzReplayMemoryLimitKb = 256 * 1024;

std::string fuzzRegressionRoot()
{
    const char* data = std::getenv("ROOKMERE_TEST_DATA");
    return std::string(data ? data : "tests/data") + "/fuzz";
}

// Names in a folder (no "." entries), sorted; empty when there is no folder.
std::vector<std::string> fuzzFolderEntries(const std::string& folder, bool wantFolders)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* e = readdir(dir))
        {
            const std::string name = e->d_name;
            if (name.empty() || name[0] == '.')
                continue;
            struct stat st;
            if (stat((folder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode) == wantFolders)
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> fuzzTargetNames()
{
    std::size_t count = 0;
    const rookfuzz::FuzzTarget* targets = rookfuzz::fuzzTargets(count);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i)
        names.push_back(targets[i].name);
    return names;
}

TEST(FuzzRegressions, EveryFolderNamesATarget)
{
    for (const std::string& folder : fuzzFolderEntries(fuzzRegressionRoot(), true))
        EXPECT_NE(rookfuzz::findFuzzTarget(folder.c_str()), nullptr) << "tests/data/fuzz/" << folder;
}

class FuzzRegressionReplay : public ::testing::TestWithParam<std::string>
{
};

TEST_P(FuzzRegressionReplay, KeptInputsEndCleanly)
{
    const rookfuzz::FuzzTarget* target = rookfuzz::findFuzzTarget(GetParam().c_str());
    ASSERT_NE(target, nullptr);
    const std::string folder = fuzzRegressionRoot() + "/" + GetParam();
    for (const std::string& name : fuzzFolderEntries(folder, false))
    {
        SCOPED_TRACE(folder + "/" + name);
        std::ifstream in(folder + "/" + name, std::ios::binary);
        ASSERT_TRUE(in.good());
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // In a block of exactly its size, like the fuzzer hands it over.
        std::vector<std::uint8_t> block(bytes.begin(), bytes.end());
        const std::uint8_t* data = block.empty() ? nullptr : block.data();
        EXPECT_EQ(target->entry(data, block.size()), 0);
        const testsupport::ChildPeak peak =
            testsupport::peakGrowthInChild([&] { return target->entry(data, block.size()) == 0; });
        EXPECT_TRUE(peak.result);
        EXPECT_GE(peak.grownKb, 0) << "the child did not report";
        EXPECT_LT(peak.grownKb, kFuzzReplayMemoryLimitKb);
    }
}

INSTANTIATE_TEST_SUITE_P(AllTargets, FuzzRegressionReplay, ::testing::ValuesIn(fuzzTargetNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace

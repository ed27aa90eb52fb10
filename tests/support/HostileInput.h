// The check every mesh loader passes: a damaged or cut file ends in null
// with one error line naming the file, or in a whole mesh whose every index
// addresses a vertex of its buffer. Never a crash (the sanitizers are on),
// never an endless loop (the test's time-out).
//
//     CSTLMeshFileLoader loader;
//     EXPECT_TRUE(checkHostileInput(loader, bytes, "model.stl"));
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace duz
{
namespace io
{
class IReadFile;
}
namespace scene
{
class IAnimatedMesh;
class IMeshLoader;
}
}

namespace testsupport
{

struct HostileInputOptions
{
    //! Damaged copies besides every truncated prefix.
    int damagedCopies = 300;
    //! Seed of the damage; the same seed damages the same way.
    std::uint32_t seed = 1;
    //! Every prefix below this length, then prefixes in steps so that long
    //! fixtures stay quick.
    std::size_t everyPrefixUpTo = 4096;
    //! The lowest log level (0 information, 1 warning, 2 error) that counts
    //! as the refusal's line, for loaders whose formats say to refuse some
    //! files (a wrong header) below error level.
    int lowestFailureLevel = 2;
};

//! Whether every frame of the mesh is whole: its buffers' indices all
//! address vertices of their buffers. The message names the first fault.
::testing::AssertionResult meshIsWhole(duz::scene::IAnimatedMesh* mesh);

//! Runs `load` on every truncated prefix and on damaged copies of `bytes`,
//! each handed over as a read file called `fileName`.
::testing::AssertionResult checkHostileInput(const std::function<duz::scene::IAnimatedMesh*(duz::io::IReadFile*)>& load,
                                             const std::vector<std::uint8_t>& bytes, const std::string& fileName,
                                             const HostileInputOptions& options = HostileInputOptions());

//! The same through a loader's createMesh.
::testing::AssertionResult checkHostileInput(duz::scene::IMeshLoader& loader, const std::vector<std::uint8_t>& bytes,
                                             const std::string& fileName,
                                             const HostileInputOptions& options = HostileInputOptions());

} // namespace testsupport

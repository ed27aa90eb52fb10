// meshinfo --at on an animated Blitz3D model: the frame an animated node
// shows at each clock time, and an MD2 animation asked of a mesh that has
// none.
#include "support/B3dBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace
{

// The program beside the test executables; empty when it is not built.
std::string meshInfoProgram()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return std::string();
    self[n] = 0;
    std::string tool(self);
    tool = tool.substr(0, tool.rfind('/')) + "/meshinfo";
    return access(tool.c_str(), X_OK) == 0 ? tool : std::string();
}

// Standard output and exit status of meshinfo with these arguments.
int runMeshInfo(const std::string& tool, const std::string& arguments, std::string& out)
{
    FILE* pipe = popen(("'" + tool + "' " + arguments + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    return WEXITSTATUS(pclose(pipe));
}

// A triangle whose first vertex hangs from a joint that slides from x 0 at
// frame 0 to x 10 at frame 20.
std::vector<std::uint8_t> slidingJointModel()
{
    testsupport::B3dBuilder b;
    b.begin("BB3D").s32(1);
    b.begin("NODE").node("root", {0, 0, 0});
    b.begin("MESH").s32(-1).vertices(0, 0, 0, {0, 0, 0, 1, 0, 0, 0, 1, 0}).triangles(-1, {0, 1, 2}).end();
    b.begin("NODE").node("slider", {0, 0, 0});
    b.begin("BONE").s32(0).f32(1).end();
    b.begin("KEYS").s32(1).s32(0).f32(0).f32(0).f32(0).s32(20).f32(10).f32(0).f32(0).end();
    b.end();
    b.end().end();
    return b.bytes();
}

} // namespace

TEST(MeshInfoAt, FramesOfAnAnimatedNodeAtClockTimes)
{
    const std::string tool = meshInfoProgram();
    if (tool.empty())
        GTEST_SKIP() << "meshinfo is not built beside the tests";
    testsupport::TempDir dir;
    const std::string path = dir.write("slide.b3d", slidingJointModel());

    std::string out;
    ASSERT_EQ(0, runMeshInfo(tool, "'" + path + "' --at 0,400,500", out)) << out;
    EXPECT_NE(std::string::npos, out.find("mesh type: skinned")) << out;
    // 25 frames a second over the whole loop.
    EXPECT_NE(std::string::npos, out.find("at 0 ms: frame 0,")) << out;
    EXPECT_NE(std::string::npos, out.find("at 400 ms: frame 10,")) << out;
    EXPECT_NE(std::string::npos, out.find("at 500 ms: frame 12.5,")) << out;

    out.clear();
    EXPECT_EQ(1, runMeshInfo(tool, "'" + path + "' --at 0 --play run", out));
    EXPECT_NE(std::string::npos, out.find("no animation run")) << out;

    out.clear();
    EXPECT_EQ(1, runMeshInfo(tool, "'" + path + "' --at 1,,2", out));
    EXPECT_EQ(1, runMeshInfo(tool, "'" + path + "' --play run", out));
}

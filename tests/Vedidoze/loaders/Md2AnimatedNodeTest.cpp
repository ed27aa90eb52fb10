// An animated mesh node on a loaded Quake 2 model: standard and named
// animations choose the loop and rate, and the clock walks the model's
// frames.
#include "LoaderTestSupport.h"

#include "os/os.h"
#include "scene/CAnimatedMeshSceneNode.h"
#include "scene/IAnimatedMeshMD2.h"
#include "scene/loaders/CMD2MeshFileLoader.h"
#include "support/Md2Builder.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace loadertest;

namespace
{

// 40 "stand" and 6 "run" key frames of one triangle; key frame k lies at
// x offset 10 × k.
std::vector<u8> md2NodeModel()
{
    testsupport::Md2Builder md2;
    md2.texcoords = {{{0, 0}}, {{255, 0}}, {{0, 255}}};
    md2.triangles = {{{0, 1, 2, 0, 1, 2}}};
    for (int k = 0; k < 46; ++k)
    {
        const std::string name = k < 40 ? "stand" + std::to_string(k + 1) : "run0" + std::to_string(k - 39);
        md2.frame(name, {{1, 1, 1}}, {{10.0f * static_cast<float>(k), 0, 0}},
                  {{{0, 0, 0, 5}}, {{4, 0, 0, 5}}, {{0, 0, 4, 5}}});
    }
    return md2.bytes();
}

} // namespace

TEST(Md2AnimatedNode, AnimationsOfALoadedModel)
{
    os::Timer::reset();
    os::Timer::setTime(0);
    scene::CMD2MeshFileLoader loader;
    scene::IAnimatedMesh* mesh = loadBytes(loader, bytesOf(md2NodeModel()), "runner.md2");
    ASSERT_NE(nullptr, mesh);
    scene::CAnimatedMeshSceneNode* node = new scene::CAnimatedMeshSceneNode(mesh, 1);
    mesh->drop();
    EXPECT_EQ(183, node->getEndFrame());

    // The standard table: run is key frames 40-45 at 10 a second.
    EXPECT_TRUE(node->setMD2Animation(scene::EMAT_RUN));
    EXPECT_EQ(160, node->getStartFrame());
    EXPECT_EQ(183, node->getEndFrame());
    EXPECT_FLOAT_EQ(0.04f, node->getFramesPerMillisecond());
    EXPECT_FALSE(node->setMD2Animation(scene::EMAT_COUNT));
    EXPECT_EQ(160, node->getStartFrame());

    // By the frames' names, at 7 key frames a second.
    EXPECT_TRUE(node->setMD2Animation("stand"));
    EXPECT_EQ(0, node->getStartFrame());
    EXPECT_EQ(159, node->getEndFrame());
    EXPECT_TRUE(node->setMD2Animation("run"));
    EXPECT_FLOAT_EQ(0.028f, node->getFramesPerMillisecond());
    EXPECT_FALSE(node->setMD2Animation("walk"));

    // 500 ms in: frame 160 + 14 = 174, between key frames 43 and 44.
    os::Timer::setTime(500);
    node->OnAnimate(500);
    EXPECT_FLOAT_EQ(174.0f, node->getFrameNr());
    EXPECT_NEAR(435.0f, node->getNodeBox().MinEdge.X, 0.01f);
    node->drop();
    os::Timer::reset();
}

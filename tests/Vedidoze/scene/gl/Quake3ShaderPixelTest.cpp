// The Quake 3 shader node on Mesa: a quad whose one stage scrolls its
// texture by half a texture per second shows the texture's two halves
// swapped after one second.
#include "support/GLTestSupport.h"

#include "core/DuzAlloc.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CMeshBuffer.h"
#include "scene/CSceneManager.h"
#include "scene/IQ3Shader.h"
#include "video/IImage.h"
#include "video/ITexture.h"

#include <gtest/gtest.h>

namespace
{

using namespace duz;

const int kQ3PixelWidth = 96;
const int kQ3PixelHeight = 64;

class Quake3ShaderPixelTest : public testsupport::OffscreenSceneTest
{
protected:
    void SetUp() override { openScene(kQ3PixelWidth, kQ3PixelHeight); }
    void TearDown() override
    {
        testsupport::OffscreenSceneTest::TearDown();
        if (Groups)
            Groups->drop();
    }
    quake3::SVarGroupList* Groups = nullptr;
};

TEST_F(Quake3ShaderPixelTest, ScrollingHalfATexturePerSecondSwapsItsHalvesAtOneSecond)
{
    // Left half red, right half green.
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<s32>(8, 8));
    for (u32 y = 0; y < 8; ++y)
        for (u32 x = 0; x < 8; ++x)
            image->setPixel(x, y, x < 4 ? video::SColor(255, 255, 0, 0) : video::SColor(255, 0, 255, 0));
    video::ITexture* texture = driver->addTexture("halves", image);
    image->drop();
    ASSERT_NE(nullptr, texture);

    // A level surface 4 wide at z = 10, its lightmap the texture, the
    // lightmap coordinates spanning it once.
    scene::CMeshBuffer<video::S3DVertex2TCoords>* buffer = DUZ_NEW scene::CMeshBuffer<video::S3DVertex2TCoords>();
    const f32 corners[4][2] = {{-2, -2}, {2, -2}, {-2, 2}, {2, 2}};
    for (const auto& c : corners)
    {
        const core::vector2df uv((c[0] + 2) / 4, (2 - c[1]) / 4);
        buffer->Vertices.push_back(video::S3DVertex2TCoords(core::vector3df(c[0], c[1], 10), core::vector3df(0, 0, -1),
                                                            video::SColor(0xFFFFFFFF), uv, uv));
    }
    for (u16 i : {0, 2, 1, 1, 2, 3})
        buffer->Indices.push_back(i);
    buffer->Material.setTexture(1, texture);
    buffer->recalculateBoundingBox();

    Groups = DUZ_NEW quake3::SVarGroupList();
    Groups->VariableGroup.push_back(quake3::SVarGroup());
    quake3::SVarGroup shared;
    shared.set("cull", "none");
    Groups->VariableGroup.push_back(shared);
    quake3::SVarGroup stage;
    stage.set("map", "$lightmap");
    stage.set("tcmod", "scroll 0.5 0");
    Groups->VariableGroup.push_back(stage);
    quake3::SShader shader;
    shader.name = "scrolling";
    shader.VarGroup = Groups;

    ASSERT_NE(nullptr, manager->addQuake3SceneNode(buffer, &shader));
    buffer->drop();

    // The quad spans about 17 pixels across the middle; sample a quarter
    // of it in from either side. World -x, where u is 0, is the screen's
    // left: the texture starts the right way round, red on the left.
    const int left = kQ3PixelWidth / 2 - 4, right = kQ3PixelWidth / 2 + 4, row = kQ3PixelHeight / 2;
    auto isRed = [this](int x, int y) { return channel(x, y, 0) > 200 && channel(x, y, 1) < 50; };
    auto isGreen = [this](int x, int y) { return channel(x, y, 1) > 200 && channel(x, y, 0) < 50; };

    drawFrame(3);
    EXPECT_TRUE(isRed(left, row));
    EXPECT_TRUE(isGreen(right, row));

    manager->update(1000.0f, false);
    drawFrame(3);
    EXPECT_TRUE(isGreen(left, row));
    EXPECT_TRUE(isRed(right, row));

    // Another second: back where it began.
    manager->update(1000.0f, false);
    drawFrame(3);
    EXPECT_TRUE(isRed(left, row));
    EXPECT_TRUE(isGreen(right, row));
}

} // namespace

// A scene built from a ".bcol" image drawn on Mesa: an opaque red quad
// behind a half-transparent blue one, seen by the scene manager's camera,
// gives red where only the red quad projects and the blend where both do.
#include "collada/CColladaDatabase.h"
#include "collada/CMaterial.h"
#include "collada/CResFile.h"
#include "collada/CResFileManager.h"
#include "collada/IRootSceneNode.h"
#include "scene/CSceneManager.h"
#include "support/BcolBuilder.h"
#include "support/GLTestSupport.h"
#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace testsupport;

namespace
{

// Red quad x, y in [-5, 5] at z 20; blue quad x in [0, 2], y in [-2, 2] at
// z 10, its colours half transparent.
BcolDocument pixelQuadsDocument()
{
    BcolGeometryDesc g;
    g.id = "quads";
    g.sources.push_back({6, 24, bcolFloatBytes({-5, -5, 20, 5, -5, 20, 5, 5, 20, -5, 5, 20,  //
                                                0, -2, 10, 2, -2, 10, 2, 2, 10, 0, 2, 10})});
    std::vector<uint8_t> colours;
    for (int i = 0; i < 4; ++i)
        colours.insert(colours.end(), {255, 0, 0, 255});
    for (int i = 0; i < 4; ++i)
        colours.insert(colours.end(), {0, 0, 255, 128});
    g.sources.push_back({1, 32, colours});
    BcolMeshBufferDesc red;
    red.color = 1;
    // Clockwise seen from the camera on the -z side: the front face.
    red.indices = {0, 2, 1, 0, 3, 2};
    red.maxIndex = 3;
    BcolMeshBufferDesc blue = red;
    blue.indices = {4, 6, 5, 4, 7, 6};
    blue.minIndex = 4;
    blue.maxIndex = 7;
    g.buffers = {red, blue};
    g.box[0] = -5;
    g.box[1] = -5;
    g.box[2] = 10;
    g.box[3] = 5;
    g.box[4] = 5;
    g.box[5] = 20;

    BcolEffectDesc opaque;
    opaque.id = "opaque";
    opaque.diffuse.color = 0xFF0000FF;
    BcolEffectDesc glass = opaque;
    glass.id = "glass";
    glass.transparency = 0.5f;
    BcolMaterialDesc solid;
    solid.id = "solid";
    solid.effect = 0;
    BcolMaterialDesc see = solid;
    see.id = "see";
    see.effect = 1;

    BcolNodeDesc node;
    node.id = "n";
    node.instances = {BcolInstanceDesc{3, "#quads", "", {{"", "", 0}, {"", "", 1}}, 0, {}}};
    BcolDocument doc;
    doc.geometries = {g};
    doc.effects = {opaque, glass};
    doc.materials = {solid, see};
    doc.visualScenes.push_back({"vs", "Visual", {node}});
    doc.scene = {{6, "#vs"}};
    return doc;
}

class ColladaScenePixelTest : public OffscreenSceneTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(holdGLDriver());
        ASSERT_NO_FATAL_FAILURE(openScene(64, 64));
    }
};

} // namespace

TEST_F(ColladaScenePixelTest, transparentQuadBlendsOverTheOpaqueOne)
{
    BcolImage image = BcolBuilder::write(pixelQuadsDocument());
    // A manager without device: no textures to fetch here.
    auto* resources = new collada::CResFileManager(nullptr);
    auto* file = new collada::CResFile("quads.bcol", nullptr, false);
    file->Image.Data = image.bytes.data();
    file->Image.Size = static_cast<u32>(image.bytes.size());
    ASSERT_EQ(0, file->Image.Init());
    file->Image.Ok = true;
    ASSERT_EQ(0, resources->postLoadProcess(file, nullptr));
    {
        collada::CColladaDatabase db(file, &collada::CColladaDatabase::DefaultFactory);
        scene::ISceneNode* scene = db.constructScene();
        ASSERT_NE(nullptr, scene);
        // The test lights nothing: the vertex colours are what shows.
        for (collada::CMaterial* m : dynamic_cast<collada::IRootSceneNode*>(scene)->Materials)
            m->getMaterialNoRefresh().setFlag(video::EMF_LIGHTING, false);
        manager->addChild(scene);
        scene->drop();
    }
    // Colour and depth cleared: the quads are depth-tested.
    drawFrame(3);
    // The camera looks down +z with +x to the screen's right: left of the
    // centre only the red quad, right of it the blue one over the red, at
    // the edge nothing.
    EXPECT_NEAR(255, channel(24, 32, 0), 2);
    EXPECT_NEAR(0, channel(24, 32, 2), 2);
    EXPECT_NEAR(127, channel(38, 32, 0), 8);
    EXPECT_NEAR(128, channel(38, 32, 2), 8);
    EXPECT_EQ(0u, channel(2, 2, 0));
    manager->removeAll();
    file->drop();
    resources->drop();
}

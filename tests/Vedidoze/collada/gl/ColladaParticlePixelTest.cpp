// A particle node built from a ".bcol" effect drawn on Mesa: one big
// additive red particle in front of the camera shows red in the middle of
// the picture and leaves the corners black.
#include "collada/CColladaDatabase.h"
#include "collada/CParticleSystemSceneNode.h"
#include "collada/CResFile.h"
#include "collada/CResFileManager.h"
#include "collada/IRootSceneNode.h"
#include "scene/CSceneManager.h"
#include "support/BcolBuilder.h"
#include "support/GLTestSupport.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace testsupport;

namespace
{

// Writes a small effect document to bytes in memory, hands them to a resource file and lets the
// database construct a scene node from it. The scene manager then advances that node until its
// particle exists and draws one frame, whose pixels are read back. The steps depend on each other:
// the image is filled before Init, postLoadProcess runs before the database uses the file, and the
// clock moves before the particle count is read.
BcolDocument particlePixelDocument()
{
    BcolEffectDesc fx;
    fx.id = "fx";
    // The middle pixel is expected red, so the low byte is red; read as ARGB, the same number
    // would be blue.
    fx.diffuse.color = 0xFF0000FF;
    BcolMaterialDesc glow;
    glow.id = "glow";
    glow.effectUrl = "#fx";
    glow.additive = 1;
    glow.color = 0xFF0000FF;
    BcolEmitterDesc spark;
    spark.id = "spark";
    spark.shapeParams = {0, 0, 0};
    spark.maxParticles = 1;
    spark.birthRate = 1000;
    spark.life = 100;
    spark.targetSize = 8;
    BcolNodeDesc node;
    node.id = "n";
    node.position[2] = 20;
    // The "#" references must match the ids set above: "#spark" is the emitter and "#glow" its
    // material.
    node.instances = {BcolInstanceDesc{9, "#spark", "", {{"", "#glow", 0}}, 0, {}}};
    BcolDocument doc;
    doc.effects = {fx};
    doc.materials = {glow};
    doc.emitters = {spark};
    doc.visualScenes.push_back({"vs", "Visual", {node}});
    doc.scene = {{6, "#vs"}};
    return doc;
}

class ColladaParticlePixelTest : public OffscreenSceneTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(holdGLDriver());
        // A fatal failure inside openScene only leaves openScene, so the macro is needed to stop
        // SetUp as well.
        ASSERT_NO_FATAL_FAILURE(openScene(64, 64));
    }
};

} // namespace

TEST_F(ColladaParticlePixelTest, anAdditiveParticleShowsWhereItIs)
{
    BcolImage image = BcolBuilder::write(particlePixelDocument());
    auto* resources = new collada::CResFileManager(nullptr);
    auto* file = new collada::CResFile("spark.bcol", nullptr, false);
    // Data points into image.bytes, so image has to outlive the file.
    file->Image.Data = image.bytes.data();
    file->Image.Size = static_cast<u32>(image.bytes.size());
    ASSERT_EQ(0, file->Image.Init());
    file->Image.Ok = true;
    ASSERT_EQ(0, resources->postLoadProcess(file, nullptr));
    {
        collada::CColladaDatabase db(file, &collada::CColladaDatabase::DefaultFactory);
        scene::ISceneNode* scene = db.constructScene();
        ASSERT_NE(nullptr, scene);
        manager->addChild(scene);
        // The scene clock at 100 ms: the particle is born (the frame below
        // animates at the same time again).
        manager->update(0);
        manager->update(100);
        auto* root = dynamic_cast<collada::IRootSceneNode*>(scene);
        // This must be fatal, because the next line dereferences begin().
        ASSERT_EQ(1u, root->ParticleSystems.size());
        EXPECT_EQ(1, static_cast<collada::CParticleSystemSceneNode*>(*root->ParticleSystems.begin())->getParticleCount());
        scene->drop();
    }
    drawFrame(3);
    EXPECT_NEAR(255, channel(32, 32, 0), 2);
    EXPECT_NEAR(0, channel(32, 32, 1), 2);
    EXPECT_NEAR(0, channel(32, 32, 2), 2);
    EXPECT_EQ(0u, channel(2, 2, 0));
    EXPECT_EQ(0u, channel(61, 61, 0));
    manager->removeAll();
    file->drop();
    resources->drop();
}

/*
 * Checks how a light scene node fills its light record, how it derives its box and culling mode
 * from the light type, and what it hands to the driver. The tests attach a node to the fixture's
 * scene, edit its record through the reference that getLightData() returns, and then call
 * drawFrame(). That frame is when an edited type reaches the box, the culling mode and the
 * direction, so the order edit, draw, check matters. Driver calls are read back by name with
 * drawsOf(). Saving, loading and cloning need no frame and are checked directly on the record.
 */
#include "StockNodeScene.h"

#include "io/CAttributes.h"
#include "scene/CLightSceneNode.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace duz;
using namespace duz::scene;
using testsupport::FakeVideoDriver;

namespace
{

class LightSceneNodeTest : public testsupport::StockNodeScene
{
};

void expectLightColor(const video::SColorf& c, f32 r, f32 g, f32 b, f32 a)
{
    EXPECT_FLOAT_EQ(r, c.r);
    EXPECT_FLOAT_EQ(g, c.g);
    EXPECT_FLOAT_EQ(b, c.b);
    EXPECT_FLOAT_EQ(a, c.a);
}

} // namespace

TEST_F(LightSceneNodeTest, ConstructionGivesTheRecordBoxAndCulling)
{
    CLightSceneNode* light = attach(new CLightSceneNode(4, core::vector3df(0, 0, 20),
                                                        video::SColorf(1, 0, 0, 1), 10.0f));
    EXPECT_EQ(ESNT_LIGHT, light->getType());
    const video::SLight& data = light->getLightData();
    expectLightColor(data.AmbientColor, 0, 0, 0, 1);
    expectLightColor(data.DiffuseColor, 1, 0, 0, 1);
    // The specular colour differs from the red diffuse colour given to the constructor: green and
    // blue are 0.3 rather than 0.
    expectLightColor(data.SpecularColor, 1.0f, 0.3f, 0.3f, 1.0f);
    EXPECT_EQ(core::vector3df(1, 0, 0), data.Attenuation);
    EXPECT_FLOAT_EQ(45.0f, data.CutOff);
    EXPECT_FLOAT_EQ(0.0f, data.InnerCone);
    EXPECT_FLOAT_EQ(2.0f, data.Falloff);
    EXPECT_TRUE(data.CastShadows);
    EXPECT_EQ(video::ELT_POINT, data.Type);
    // The half-width is not the radius itself. Radius 10 gives 50 and the radius 2 of the debug
    // test gives 2, which both fit radius * radius * 0.5.
    EXPECT_EQ(core::aabbox3d<f32>(-50, -50, -50, 50, 50, 50), light->getBoundingBox());
    EXPECT_EQ(EAC_BOX, light->getAutomaticCulling());

    // In the light pass the record, placed where the node is, reaches the
    // driver.
    drawFrame();
    const std::vector<FakeVideoDriver::DrawRecord> lights = drawsOf("addDynamicLight");
    // An ASSERT, because the next check reads element 0 and must not run on an empty list.
    ASSERT_EQ(1u, lights.size());
    EXPECT_EQ(core::vector3df(0, 0, 20), lights[0].light.Position);
    EXPECT_EQ(1u, Driver->getDynamicLightCount());
}

TEST_F(LightSceneNodeTest, TypeChangesShowAtTheNextRegistration)
{
    CLightSceneNode* light = attach(new CLightSceneNode(4, core::vector3df(0, 0, 20),
                                                        video::SColorf(1, 1, 1, 1), 10.0f));
    // A write through the reference tells the node nothing, so the box and culling mode of the
    // point light stay until a frame is drawn.
    light->getLightData().Type = video::ELT_DIRECTIONAL;
    EXPECT_EQ(core::aabbox3d<f32>(-50, -50, -50, 50, 50, 50), light->getBoundingBox());
    EXPECT_EQ(EAC_BOX, light->getAutomaticCulling());

    drawFrame();
    // A directional light has no range around a place, so its box shrinks to a point and culling
    // by that box is switched off.
    EXPECT_EQ(core::aabbox3d<f32>(0, 0, 0, 0, 0, 0), light->getBoundingBox());
    EXPECT_EQ(EAC_OFF, light->getAutomaticCulling());
    EXPECT_EQ(core::vector3df(0, 0, 1), light->getLightData().Direction);

    // A turned spot light points its +z; its box is its range again.
    light->getLightData().Type = video::ELT_SPOT;
    // The angle is in radians: a quarter turn about y, which takes +z onto the x axis.
    light->setRotation(core::quaternion(0, 1.5707964f, 0));
    drawFrame();
    const core::vector3df d = light->getLightData().Direction;
    const core::matrix4& m = light->getAbsoluteTransformation();
    EXPECT_NEAR(1.0f, std::fabs(d.X), 1e-5f);
    EXPECT_NEAR(0.0f, d.Z, 1e-5f);
    // Elements 8 to 10 are where the matrix sends +z. This settles the sign that fabs above leaves
    // open.
    EXPECT_EQ(core::vector3df(m[8], m[9], m[10]), d);
    EXPECT_EQ(EAC_BOX, light->getAutomaticCulling());
}

TEST_F(LightSceneNodeTest, AHiddenLightIsPlacedButLightsNothing)
{
    CLightSceneNode* light = attach(new CLightSceneNode(4, core::vector3df(0, 0, 20),
                                                        video::SColorf(1, 1, 1, 1), 10.0f));
    light->setVisible(false);
    // The type is changed while the node is hidden. The zero box after the frame shows that the
    // record was still brought up to date, although no light reached the driver.
    light->getLightData().Type = video::ELT_DIRECTIONAL;
    drawFrame();
    EXPECT_EQ(core::aabbox3d<f32>(0, 0, 0, 0, 0, 0), light->getBoundingBox());
    EXPECT_TRUE(drawsOf("addDynamicLight").empty());
}

TEST_F(LightSceneNodeTest, DebugBoxOrLineByType)
{
    CLightSceneNode* light = attach(new CLightSceneNode(4, core::vector3df(0, 0, 20),
                                                        video::SColorf(1, 0.5f, 0, 1), 2.0f));
    light->setDebugDataVisible(1);
    drawFrame();
    std::vector<FakeVideoDriver::DrawRecord> boxes = drawsOf("draw3DBox");
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(core::aabbox3d<f32>(-2, -2, -2, 2, 2, 2), boxes[0].box);
    // SColor takes alpha first, and the float channels are cut rather than rounded: 0.5 * 255 =
    // 127.5 becomes 127.
    EXPECT_EQ(video::SColor(255, 255, 127, 0), boxes[0].color);
    EXPECT_FALSE(boxes[0].material.getFlag(video::EMF_LIGHTING));

    light->getLightData().Type = video::ELT_DIRECTIONAL;
    drawFrame();
    const std::vector<FakeVideoDriver::DrawRecord> lines = drawsOf("draw3DLine");
    ASSERT_EQ(1u, lines.size());
    // The end is the direction (0, 0, 1) times the radius 2. The node stands at z = 20, so the
    // line is given in the node's own space.
    EXPECT_EQ(core::vector3df(0, 0, 2), lines[0].end);
    // The box of the previous frame is gone from the record, so drawsOf() answers for the latest
    // frame alone.
    EXPECT_TRUE(drawsOf("draw3DBox").empty());
}

TEST_F(LightSceneNodeTest, AttributesRoundTripAndOldDataKeepsMissingFields)
{
    CLightSceneNode* light = attach(new CLightSceneNode(4, core::vector3df(0, 0, 20),
                                                        video::SColorf(1, 0, 0, 1), 10.0f));
    light->getLightData().Type = video::ELT_SPOT;
    light->getLightData().Falloff = 7.0f;
    light->getLightData().CastShadows = false;
    io::CAttributes saved(nullptr);
    light->serializeAttributes(&saved);
    // The type is stored under its name, not its number.
    EXPECT_STREQ("Spot", saved.getAttributeAsEnumeration("LightType"));

    CLightSceneNode* other = attach(new CLightSceneNode(5, core::vector3df(0, 0, 0),
                                                        video::SColorf(0, 1, 0, 1), 3.0f));
    other->deserializeAttributes(&saved);
    EXPECT_EQ(video::ELT_SPOT, other->getLightData().Type);
    EXPECT_FLOAT_EQ(7.0f, other->getLightData().Falloff);
    EXPECT_FLOAT_EQ(10.0f, other->getLightData().Radius);
    EXPECT_FALSE(other->getLightData().CastShadows);
    expectLightColor(other->getLightData().DiffuseColor, 1, 0, 0, 1);

    // Data without the attenuation and cone attributes.
    io::CAttributes old(nullptr);
    old.addColorf("AmbientColor", video::SColorf(0, 0, 0, 1));
    old.addColorf("DiffuseColor", video::SColorf(1, 1, 1, 1));
    old.addColorf("SpecularColor", video::SColorf(1, 1, 1, 1));
    old.addFloat("Radius", 4.0f);
    old.addBool("CastShadows", true);
    old.addEnum("LightType", "Point", video::LightTypeNames);
    // These values differ from the constructor's (1, 0, 0), 45 and 0, so falling back to defaults
    // would show up as well as overwriting.
    other->getLightData().Attenuation = core::vector3df(1, 2, 3);
    other->getLightData().CutOff = 30.0f;
    other->getLightData().InnerCone = 10.0f;
    other->deserializeAttributes(&old);
    EXPECT_EQ(core::vector3df(1, 2, 3), other->getLightData().Attenuation);
    EXPECT_FLOAT_EQ(30.0f, other->getLightData().CutOff);
    EXPECT_FLOAT_EQ(10.0f, other->getLightData().InnerCone);
    // Still the 7 read from the first set of attributes, not the default 2.
    EXPECT_FLOAT_EQ(7.0f, other->getLightData().Falloff);
    EXPECT_FLOAT_EQ(4.0f, other->getLightData().Radius);
    EXPECT_EQ(video::ELT_POINT, other->getLightData().Type);

    // A clone copies the whole record and the box.
    ISceneNode* copy = light->clone(nullptr, nullptr);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(nullptr, copy->getParent());
    EXPECT_FLOAT_EQ(7.0f, static_cast<CLightSceneNode*>(copy)->getLightData().Falloff);
    EXPECT_EQ(light->getBoundingBox(), copy->getBoundingBox());
    copy->drop();
}

/*
 * Sends a material through a named attribute list and back by way of the null driver. The material
 * type travels as the name of a renderer, so the result depends on the driver's renderer table;
 * textures travel as pointers and flags as booleans under fixed names. The first test makes the
 * whole round trip, the second reads lists built by hand with unknown, missing and changed
 * entries. The fixture supplies the driver, whose built-in renderers give the type names their
 * meaning.
 */
#include "DriverTestSupport.h"

#include "io/CAttributes.h"
#include "video/CNullDriver.h"
#include "video/CNullMaterialRenderer.h"
#include "video/EMaterialFlags.h"
#include "video/SMaterial.h"

#include <string>

using namespace drivertest;
using namespace duz;
using namespace duz::video;

namespace
{
// The driver is made after the process-wide tables are reset and dropped before they are reset
// again, so it doesn't outlive the state it was built on.
class MaterialAttributes : public DriverFixture
{
protected:
    void SetUp() override
    {
        DriverFixture::SetUp();
        Driver = createNullDriver(nullptr, core::dimension2d<s32>(480, 320));
    }
    void TearDown() override
    {
        Driver->drop();
        DriverFixture::TearDown();
    }
    IVideoDriver* Driver = nullptr;
};
} // namespace

TEST_F(MaterialAttributes, MaterialToAttributesAndBack)
{
    LockableTexture* tex = DUZ_NEW LockableTexture("wall.png", ECF_A8R8G8B8, 4, 4);
    // addTexture is called on the concrete class, hence the cast. The test keeps its own reference
    // to the texture and gives it back at the end.
    static_cast<CNullDriver*>(Driver)->addTexture(tex);

    SMaterial m;
    m.setMaterialType(EMT_TRANSPARENT_ALPHA_CHANNEL);
    m.setAmbientColor(SColor(255, 10, 20, 30));
    m.setDiffuseColor(SColor(128, 40, 50, 60));
    m.setEmissiveColor(SColor(0, 1, 2, 3));
    m.setSpecularColor(SColor(255, 200, 100, 0));
    m.setShininess(12.5f);
    m.setParam(0, 0.25f);
    m.setParam(1, 3.0f);
    m.setTexture(1, tex);
    m.setFlag(EMF_WIREFRAME, true);
    m.setFlag(EMF_LIGHTING, false);
    m.setFlag(EMF_BACK_FACE_CULLING, false);
    m.setFlag(EMF_FOG_ENABLE, true);
    // The depth function is kept in three bits; 5 fits and must come back unchanged.
    m.setZBufferFunc(5);

    io::IAttributes* attr = Driver->createAttributesFromMaterial(m);
    ASSERT_NE(nullptr, attr);
    // The only reference is the caller's, so the test has to drop the list.
    EXPECT_EQ(1, attr->getReferenceCount());

    // The order counts, because the names are compared by index. Textures are numbered from 1 here
    // and from 0 in the material.
    const char* names[] = {"Type",           "Ambient",          "Diffuse",   "Emissive",        "Specular",
                           "Shininess",      "Param1",           "Param2",    "Texture1",        "Texture2",
                           "Texture3",       "Texture4",         "Wireframe", "GouraudShading",  "Lighting",
                           "ZWriteEnable",   "ZBuffer",          "ZBufferFunc", "BackfaceCulling", "FrontfaceCulling",
                           "FogEnable",      "NormalizeNormals"};
    ASSERT_EQ(22u, attr->getAttributeCount());
    for (s32 i = 0; i < 22; ++i)
        EXPECT_STREQ(names[i], attr->getAttributeName(i)) << i;

    // The type is stored as the renderer's name, not as its number.
    EXPECT_STREQ("trans_alphach", attr->getAttributeAsString("Type").c_str());
    EXPECT_EQ(5, attr->getAttributeAsInt("ZBufferFunc"));
    EXPECT_TRUE(attr->getAttributeAsBool("Wireframe"));
    EXPECT_FALSE(attr->getAttributeAsBool("Lighting"));
    // Texture2 is slot 1, the one set above.
    EXPECT_EQ(tex, attr->getAttributeAsTexture("Texture2"));

    SMaterial back;
    Driver->fillMaterialStructureFromAttributes(back, attr);
    EXPECT_EQ((u32)EMT_TRANSPARENT_ALPHA_CHANNEL, back.getMaterialType());
    EXPECT_EQ(m.getAmbientColor().color, back.getAmbientColor().color);
    EXPECT_EQ(m.getDiffuseColor().color, back.getDiffuseColor().color);
    EXPECT_EQ(m.getEmissiveColor().color, back.getEmissiveColor().color);
    EXPECT_EQ(m.getSpecularColor().color, back.getSpecularColor().color);
    EXPECT_EQ(12.5f, back.getShininess());
    EXPECT_EQ(0.25f, back.getParam(0));
    EXPECT_EQ(3.0f, back.getParam(1));
    EXPECT_EQ(tex, back.getTexture(1));
    // An empty slot has an attribute too and comes back as null.
    EXPECT_EQ(nullptr, back.getTexture(0));
    EXPECT_EQ(5u, back.getZBufferFunc());
    // Compared with the source material rather than with constants, so the flags the test left at
    // their defaults are covered as well.
    const u32 flags[] = {EMF_WIREFRAME, EMF_GOURAUD_SHADING, EMF_LIGHTING, EMF_ZWRITE_ENABLE, EMF_ZBUFFER,
                         EMF_BACK_FACE_CULLING, EMF_FRONT_FACE_CULLING, EMF_FOG_ENABLE, EMF_NORMALIZE_NORMALS};
    for (u32 f : flags)
        EXPECT_EQ(m.getFlag(f), back.getFlag(f)) << f;

    attr->drop();
    tex->drop();
}

TEST_F(MaterialAttributes, UnknownAndMissingValues)
{
    io::CAttributes* attr = DUZ_NEW io::CAttributes(Driver);
    attr->addString("Type", "no_such_renderer");
    // 9 is 1001 in binary; its low three bits give 1.
    attr->addInt("ZBufferFunc", 9);

    // The material starts with a type and a shininess other than the expected results, so the
    // checks show that both were overwritten.
    SMaterial m;
    m.setMaterialType(EMT_SPHERE_MAP);
    m.setShininess(4.0f);
    Driver->fillMaterialStructureFromAttributes(m, attr);
    // No renderer bears the name: the solid type; only the low three bits
    // of the depth function count.
    EXPECT_EQ(0u, m.getMaterialType());
    EXPECT_EQ(1u, m.getZBufferFunc());
    // Absent attributes read as the container's defaults.
    EXPECT_EQ(0.0f, m.getShininess());
    EXPECT_FALSE(m.getFlag(EMF_LIGHTING));
    EXPECT_FALSE(m.getFlag(EMF_ZBUFFER));
    // Compared with what the container returns for a missing colour, so the test doesn't fix that
    // default itself.
    EXPECT_EQ(attr->getAttributeAsColor("Ambient").color, m.getAmbientColor().color);

    // Names are compared exactly with the renderer table, later entries
    // included.
    IMaterialRenderer* r = DUZ_NEW CNullMaterialRenderer();
    // The new renderer is appended behind the built-in ones and its index becomes the material
    // type. The table holds its own reference, so the caller's can go at once.
    const s32 id = Driver->addMaterialRenderer(r, "custom");
    r->drop();
    attr->setAttribute("Type", "custom");
    Driver->fillMaterialStructureFromAttributes(m, attr);
    EXPECT_EQ((u32)id, m.getMaterialType());
    // One capital letter is enough to miss the name, and the type falls back to 0; the exact
    // spelling gives 1.
    attr->setAttribute("Type", "Solid_2layer");
    Driver->fillMaterialStructureFromAttributes(m, attr);
    EXPECT_EQ(0u, m.getMaterialType());
    attr->setAttribute("Type", "solid_2layer");
    Driver->fillMaterialStructureFromAttributes(m, attr);
    EXPECT_EQ(1u, m.getMaterialType());

    // A null list leaves the material alone: the type is still the 1 from the call before.
    Driver->fillMaterialStructureFromAttributes(m, nullptr);
    EXPECT_EQ(1u, m.getMaterialType());
    attr->drop();
}

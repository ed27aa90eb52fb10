// The city's sky box: its rings and colours at construction and after the
// two later colour sets, its triangles facing the centre, its material (the
// number the vertex-colour-alpha renderer was registered under), the sun
// sprite, registration for the sky pass and the draw centred on the camera.
#include "CityTestDevice.h"

#include "World/CCustomMaterialRenderer.h"
#include "World/CustomSkyBoxSceneNode.h"

#include "scene/IBillboardSceneNode.h"
#include "video/ITexture.h"

using namespace duz;
using namespace duz::scene;
using namespace duz::video;

namespace
{

// Every test runs on a started device with one active camera and one texture. Drawing is judged by
// the GL calls recorded in Rec.
class SkyBoxTest : public citytest::CityDeviceTest
{
protected:
    void SetUp() override
    {
        CityDeviceTest::SetUp();
        // The device has to run before the next two lines, because the texture is made with its
        // driver.
        startDevice();
        Camera = addCamera(core::vector3df(0, 0, 0), core::vector3df(0, 0, 100));
        Texture = new gldrivertest::TestGLTexture(Driver, 9);
    }
    void TearDown() override
    {
        // The scene graph owns the box, so the pointer is only cleared here. The texture reference
        // made in SetUp does belong to the fixture and is given back before the base takes the
        // device down.
        Sky = nullptr;
        if (Texture)
            Texture->drop();
        CityDeviceTest::TearDown();
    }

    // A sky box under the root, as the in-game load adds it.
    CustomSkyBoxSceneNode* makeSky(ISceneNode* sunReference)
    {
        Sky = new CustomSkyBoxSceneNode(Texture, sunReference, 0);
        City->getRootSceneNode()->addChild(Sky);
        // addChild took its own reference, so dropping the one from new leaves the scene graph as
        // the only owner. The returned pointer is valid until the node is removed.
        Sky->drop();
        return Sky;
    }

    // Draws of the box's 28 triangles (84 indices) in the GL.
    size_t skyDraws() const
    {
        size_t n = 0;
        // rfind with position 0 is a starts-with test, so the rest of the recorded call is
        // ignored. 0x0004 is GL_TRIANGLES and 84 is 28 * 3.
        for (const std::string& t : Rec.texts("glDrawElements"))
            n += t.rfind("glDrawElements(0x0004, 84,", 0) == 0;
        return n;
    }

    ICameraSceneNode* Camera = nullptr;
    gldrivertest::TestGLTexture* Texture = nullptr;
    // Borrowed from the scene graph, and replaced by each makeSky call.
    CustomSkyBoxSceneNode* Sky = nullptr;
};

// A run of vertices that share one height and one colour. The slot is the index into the four
// colours of a set.
struct SkyRing
{
    const char* what;
    u32 first;
    u32 count;
    f32 heightAtStart;
    f32 heightLater;
    u32 slot;
};

// Five rings of 8 and a bottom of 4 cover vertices 0 to 43. A ring has two vertices for each wall,
// its start and its end, so corners are doubled and each wall can have its own texture
// coordinates. R2 and R3 lie at the same height for the same reason: the texture ends at one, and
// the other starts without it.
const SkyRing kSkyRings[] = {{"R0", 0, 8, -783.75f, -783.75f, 3},  {"R1", 8, 8, 261.25f, 783.75f, 2},
                             {"R2", 16, 8, 1306.25f, 2090.0f, 1},  {"R3", 24, 8, 1306.25f, 2090.0f, 1},
                             {"R4", 32, 8, 4560.0f, 4560.0f, 0},   {"bottom", 40, 4, -783.75f, -783.75f, 3}};

} // namespace

// One box goes through the sets in order, because the later heights come with the first
// setSkyColor call and stay. Going back to the city does not restore the constructed state: R1 to
// R3 remain raised, and slot 3 is white instead of its first colour.
TEST_F(SkyBoxTest, ringsAndColoursAtConstructionThenTheJailsAndTheCitysSets)
{
    CustomSkyBoxSceneNode* sky = makeSky(nullptr);
    struct Set
    {
        const char* what;
        int call; // -1: none, 0: false, 1: true
        u32 colors[4];
        bool later;
    };
    const Set sets[] = {{"at construction", -1, {0xFFFFEB32u, 0xFFFFF2A0u, 0xFFFFFFFFu, 0xFFE1B88Cu}, false},
                        {"the jail", 1, {0xFF37525Fu, 0xFF7399B1u, 0xFF96D2DCu, 0xFFFFFFFFu}, true},
                        {"the city again", 0, {0xFFFFEB32u, 0xFFFFF2A0u, 0xFFFFFFFFu, 0xFFFFFFFFu}, true}};
    for (const Set& set : sets)
    {
        SCOPED_TRACE(set.what);
        if (set.call >= 0)
            sky->setSkyColor(set.call == 1);
        for (u32 slot = 0; slot < 4; ++slot)
            EXPECT_EQ(sky->getColor(slot).toA8R8G8B8(), set.colors[slot]) << "slot " << slot;
        for (const SkyRing& ring : kSkyRings)
            for (u32 i = ring.first; i < ring.first + ring.count; ++i)
            {
                const S3DVertex& v = sky->getVertices()[i];
                EXPECT_EQ(v.Pos.Y, set.later ? ring.heightLater : ring.heightAtStart) << ring.what << " " << i;
                EXPECT_EQ(v.Color.toA8R8G8B8(), set.colors[ring.slot]) << ring.what << " " << i;
                EXPECT_EQ(v.Normal, core::vector3df(0, 1, 0));
                // Every ring vertex lies on a corner of the same square, so only the sign of X and
                // Z may differ.
                EXPECT_EQ(std::fabs(v.Pos.X), 4560.0f);
                EXPECT_EQ(std::fabs(v.Pos.Z), 4560.0f);
            }
        // The last two vertices stay zeroed through every colour change. The triangle test checks
        // that no index reaches them.
        for (u32 i = 44; i < 46; ++i)
        {
            EXPECT_EQ(sky->getVertices()[i].Pos, core::vector3df(0, 0, 0));
            EXPECT_EQ(sky->getVertices()[i].Color.color, 0u);
        }
    }
}

TEST_F(SkyBoxTest, theWallsWrapTheTextureOnceAndEveryTriangleFacesTheCentre)
{
    const CustomSkyBoxSceneNode* sky = makeSky(nullptr);
    const S3DVertex* v = sky->getVertices();
    // Wall k: from corner k to corner k + 1, the texture's strip k from its
    // top at R2 to its bottom at R0.
    for (u32 k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        // The four walls divide the texture's height into quarters. For wall 0 the V coordinate is
        // 0.25 at R0, 0.125 at R1 and 0 at R2.
        EXPECT_EQ(v[2 * k].TCoords, core::vector2df(0, 0.25f * (k + 1)));
        EXPECT_EQ(v[2 * k + 1].TCoords, core::vector2df(1, 0.25f * (k + 1)));
        EXPECT_EQ(v[8 + 2 * k].TCoords, core::vector2df(0, 0.25f * k + 0.125f));
        EXPECT_EQ(v[16 + 2 * k + 1].TCoords, core::vector2df(1, 0.25f * k));
        EXPECT_EQ(v[24 + 2 * k].TCoords, core::vector2df(0, 0));
        // The end of a wall is the start of the next. The modulo closes the ring: for wall 3,
        // vertex 7 must equal vertex 0.
        EXPECT_EQ(v[2 * k + 1].Pos, v[(2 * k + 2) % 8].Pos);
    }
    EXPECT_EQ(v[0].Pos, core::vector3df(4560, -783.75f, 4560));
    EXPECT_EQ(v[1].Pos, core::vector3df(4560, -783.75f, -4560));

    // Front faces are those whose (b - a) x (c - a) points at the viewer:
    // seen from the centre, every one of the 28 does.
    const u16* idx = sky->getIndices();
    // The first quad of wall 0 joins its bottom pair 0, 1 to the pair 8, 9 of the ring above.
    const u16 firstWall[6] = {0, 8, 1, 1, 8, 9};
    EXPECT_TRUE(std::equal(firstWall, firstWall + 6, idx));
    // The walls' 24 triangles take the first 72 indices. The two triangles of the top and the two
    // of the bottom follow.
    const u16 caps[12] = {32, 35, 33, 35, 32, 37, 40, 41, 43, 41, 42, 43};
    EXPECT_TRUE(std::equal(caps, caps + 12, idx + 72));
    for (u32 t = 0; t < 28; ++t)
    {
        const core::vector3df a = v[idx[3 * t]].Pos, b = v[idx[3 * t + 1]].Pos, c = v[idx[3 * t + 2]].Pos;
        ASSERT_LT(idx[3 * t], 44);
        const core::vector3df normal = (b - a).crossProduct(c - a);
        // The viewpoint is 1000 up, well between the floor at -783.75 and the top at 4560. For
        // triangle 0 the edges are (0, 1045, 0) and (0, 0, -9120), so the normal points to -x, as
        // does the way to the centre, and the product is positive. A triangle without area would
        // give 0 and fail too.
        const core::vector3df toCentre = core::vector3df(0, 1000, 0) - (a + b + c) / 3.0f;
        EXPECT_GT(normal.dotProduct(toCentre), 0.0f) << "triangle " << t;
    }
}

// Material types are positions in the driver's list of renderers, so the city's number depends on
// what was registered before it.
TEST_F(SkyBoxTest, theMaterialTakesTheNumberTheRendererWasRegisteredUnder)
{
    struct Case
    {
        const char* what;
        bool menuFirst;
        u32 type;
    };
    // The 27 built-in renderers, then the menu player's when the menus are
    // set up: the city's is 28 at start-up, 27 without the menus.
    const Case cases[] = {{"the menu renderer first", true, 28}, {"no menu renderer", false, 27}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The texture goes before the application is reset, as it was made with the driver of the
        // device that is about to be replaced.
        Texture->drop();
        Application::ResetInstance();
        startDevice();
        Texture = new gldrivertest::TestGLTexture(Driver, 9);
        addCamera(core::vector3df(0, 0, 0), core::vector3df(0, 0, 100));
        if (c.menuFirst)
        {
            auto* menu = new CCustomMaterialRenderer_VERTEX_COLOR_ALPHA(Driver);
            Driver->addMaterialRenderer(menu);
            // The driver keeps its own reference to the renderer, so the local one is given back.
            menu->drop();
        }
        // The application's static owns one reference, which is released before the pointer is
        // overwritten.
        if (Application::s_materialRenderer)
            Application::s_materialRenderer->drop();
        Application::s_materialRenderer = new CCustomMaterialRenderer_VERTEX_COLOR_ALPHA(Driver);
        // The remembered number is forgotten so that the first box of this row registers the
        // renderer anew. The second box must then reuse it, or the count below would be one
        // higher.
        ZA3DAdavi::resetMaterialRendererType();
        // A second city load registers nothing more.
        const u32 first = makeSky(nullptr)->getMaterial(0).getMaterialType();
        const u32 second = makeSky(nullptr)->getMaterial(0).getMaterialType();
        EXPECT_EQ(first, c.type);
        EXPECT_EQ(second, c.type);
        EXPECT_EQ(Driver->getMaterialRendererCount(), c.type + 1);
        EXPECT_EQ(Driver->getMaterialRenderer(c.type), Application::s_materialRenderer);
        // The boxes go while their device still exists, because the next row resets the
        // application.
        City->removeAll();
        Sky = nullptr;
    }
}

TEST_F(SkyBoxTest, materialFlagsTextureClampAndTheOneMaterialForAnyIndex)
{
    CustomSkyBoxSceneNode* sky = makeSky(nullptr);
    const SMaterial& m = sky->getMaterial(0);
    EXPECT_EQ(&sky->getMaterial(5), &m);
    EXPECT_EQ(sky->getMaterialCount(), 1u);
    EXPECT_EQ(m.getTexture(0), Texture);
    // One reference is the fixture's and the other is the material's.
    EXPECT_EQ(Texture->getReferenceCount(), 2);
    // Gouraud, z-buffer and back-face culling on; lighting, z-write, fog
    // and flag 4 off.
    for (u32 flag : {EMF_GOURAUD_SHADING, EMF_ZBUFFER, EMF_BACK_FACE_CULLING})
        EXPECT_TRUE(m.getFlag(flag)) << flag;
    for (u32 flag : {EMF_LIGHTING, EMF_ZWRITE_ENABLE, EMF_FOG_ENABLE, EMF_DIFFUSE_FROM_VERTEX})
        EXPECT_FALSE(m.getFlag(flag)) << flag;
    EXPECT_EQ(m.getZBufferFunc(), 3u);
    EXPECT_EQ(m.getEmissiveColor().color, 0u);
    EXPECT_EQ(m.getDiffuseColor().color, 0xFFFFFFFFu);
    EXPECT_EQ(Texture->getWrapS(), ETW_CLAMP);
    EXPECT_EQ(Texture->getWrapT(), ETW_CLAMP);
    EXPECT_EQ(sky->getType(), ESNT_SKY_BOX);
    EXPECT_EQ(sky->getAutomaticCulling(), EAC_OFF);
    // The box has no extent to cull by, which is why automatic culling must be off for it to be
    // drawn at all.
    EXPECT_EQ(sky->getBoundingBox(), core::aabbox3df(0, 0, 0, 0, 0, 0));
}

// The sun is placed 1000 from the camera in the direction of the reference's position. (0, 3, 4)
// has length 5, which gives (0, 0.6, 0.8) and then (0, 600, 800). A reference at the origin has no
// direction and must give zero, not a division by its length.
TEST_F(SkyBoxTest, theSunHangsHiddenFromTheCameraTowardsItsReference)
{
    struct Case
    {
        const char* what;
        bool reference;
        core::vector3df at;
        core::vector3df sun;
    };
    const Case cases[] = {{"a sun node", true, core::vector3df(0, 3, 4), core::vector3df(0, 600, 800)},
                          {"a sun node at the origin", true, core::vector3df(0, 0, 0), core::vector3df(0, 0, 0)},
                          {"no sun node", false, core::vector3df(0, 0, 0), core::vector3df(0, 0, 0)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ISceneNode* reference = nullptr;
        if (c.reference)
        {
            reference = City->addEmptySceneNode();
            reference->setPosition(c.at);
        }
        CustomSkyBoxSceneNode* sky = makeSky(reference);
        IBillboardSceneNode* sun = sky->getSun();
        ASSERT_NE(sun, nullptr);
        // As a child of the camera, the sun keeps its place relative to the viewer when the camera
        // moves.
        EXPECT_EQ(sun->getParent(), Camera);
        EXPECT_FALSE(sun->isVisible());
        EXPECT_EQ(sun->getPosition(), c.sun);
        EXPECT_EQ(sun->getSize(), core::dimension2d<f32>(1024, 1024));
        EXPECT_EQ(sun->getMaterial(0).getMaterialType(), static_cast<u32>(EMT_TRANSPARENT_ADD_COLOR));
        EXPECT_FALSE(sun->getMaterial(0).getFlag(EMF_ZBUFFER));
        EXPECT_TRUE(sun->getMaterial(0).getFlag(EMF_DIFFUSE_FROM_VERTEX));
        // Each row starts without the former box and reference. The fixture's pointer is stale
        // until the next makeSky, and TearDown only clears it.
        sky->remove();
        if (reference)
            reference->remove();
    }
}

TEST_F(SkyBoxTest, registeredForTheSkyPassWhenVisibleAndDrawnAroundTheCamera)
{
    CustomSkyBoxSceneNode* sky = makeSky(nullptr);
    // A turn that is not the identity, so that a world matrix made from the camera's place alone
    // would be told apart.
    sky->setRotation(core::quaternion(-core::PI / 2, 0, 0));
    City->getRenderableNodeList().push_back(sky);
    // The second place is farther out than the box's half width of 4560, so a box left at the
    // origin would not even contain the camera.
    for (const core::vector3df& at : {core::vector3df(0, 0, 0), core::vector3df(300, -20, 7000)})
    {
        SCOPED_TRACE(at.X);
        Camera->setPosition(at);
        City->update(0, false);
        // Cleared after the update so that only the calls of drawAll are counted.
        Rec.clear();
        City->drawAll(nullptr);
        // One draw of the 28 triangles; the box's turn kept, its place the
        // camera's.
        EXPECT_EQ(skyDraws(), 1u);
        // The node's own transformation is not moved. Only the matrix handed to the driver has its
        // translation replaced by the camera's position.
        core::matrix4 expected = sky->getAbsoluteTransformation();
        expected.setTranslation(at);
        EXPECT_EQ(Driver->getTransform(ETS_WORLD), expected);
    }
    sky->setVisible(false);
    Rec.clear();
    City->drawAll(nullptr);
    EXPECT_EQ(skyDraws(), 0u);
}

TEST_F(SkyBoxTest, withoutAnActiveCameraNothingIsDrawn)
{
    CustomSkyBoxSceneNode* sky = makeSky(nullptr);
    City->setActiveCamera(nullptr);
    Rec.clear();
    // Called directly, past the registration, so that render itself has to cope with there being
    // no camera.
    sky->render(nullptr);
    // Flushed so that a draw still waiting in the driver would also be counted.
    Driver->flush();
    EXPECT_EQ(skyDraws(), 0u);
}

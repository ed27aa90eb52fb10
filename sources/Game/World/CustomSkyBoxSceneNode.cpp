/*
 * Builds and draws a camera-centred box with a gradient, a textured wall band and a sun sprite.
 * Construction fills the colours before the vertices, because writeVertices copies the colours
 * into each corner. setSkyColor later repeats that pair of steps and leaves the indices alone,
 * since the topology stays the same. For each frame the node registers for the sky-box pass, then
 * render places and draws the sun, and after it the box, both relative to the active camera.
 */
#include "World/CustomSkyBoxSceneNode.h"

#include "Core/Application.h"
#include "World/ZA3DAdavi.h"

#include "core/DuzAlloc.h"
#include "device/VedidozeDevice.h"
#include "scene/EPrimitiveTypes.h"
#include "scene/IBillboardSceneNode.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

using namespace duz;
using namespace duz::scene;
using namespace duz::video;

namespace
{

const f32 kHalf = 4560.0f;
const f32 kBottom = -783.75f;
const f32 kTop = 4560.0f;
// Ring heights used only at construction. The first setSkyColor call swaps in kMiddle and kUpper,
// so it also raises the gradient: ring 1 goes from 261.25 to 783.75, rings 2 and 3 from 1306.25 to
// 2090.
const f32 kMiddleAtStart = 261.25f;
const f32 kUpperAtStart = 1306.25f;
const f32 kMiddle = 783.75f;
const f32 kUpper = 2090.0f;
const f32 kSunDistance = 1000.0f;

// Corners in the x-z plane, as (x, z).
const f32 kCorners[4][2] = {{kHalf, kHalf}, {kHalf, -kHalf}, {-kHalf, -kHalf}, {-kHalf, kHalf}};

// Slot 0 at the top to slot 3 at the bottom, as alpha, red, green, blue
// words: at construction, then the jail's set and the city's set that
// setSkyColor writes.
const u32 kStartColors[4] = {0xFFFFEB32u, 0xFFFFF2A0u, 0xFFFFFFFFu, 0xFFE1B88Cu};
const u32 kJailColors[4] = {0xFF37525Fu, 0xFF7399B1u, 0xFF96D2DCu, 0xFFFFFFFFu};
const u32 kCityColors[4] = {0xFFFFEB32u, 0xFFFFF2A0u, 0xFFFFFFFFu, 0xFFFFFFFFu};

// Reached through the application because a node under construction is not in a scene yet. The
// result is null without a device, and the callers test for it.
ISceneManager* applicationSceneManager()
{
    VedidozeDevice* device = Application::GetInstance()->getDevice();
    return device ? device->getSceneManager() : nullptr;
}

} // namespace

CustomSkyBoxSceneNode::CustomSkyBoxSceneNode(s32 id)
    : ISceneNode(id, core::vector3df(0, 0, 0), core::quaternion(), core::vector3df(1.0f, 1.0f, 1.0f)),
      m_box(0, 0, 0, 0, 0, 0)
{
    for (u32 i = 0; i < 4; ++i)
        m_colors[i] = SColor::fromA8R8G8B8(kStartColors[i]);
    buildIndices();
    writeVertices(kMiddleAtStart, kUpperAtStart);
    // m_box is an empty box at the origin and tells nothing about the real extent, so a culling
    // test against it would be meaningless.
    setAutomaticCulling(EAC_OFF);
}

CustomSkyBoxSceneNode::CustomSkyBoxSceneNode(ITexture* texture, ISceneNode* sunReference, s32 id)
    : CustomSkyBoxSceneNode(id)
{
    ISceneManager* manager = applicationSceneManager();
    IVideoDriver* driver = manager ? manager->getVideoDriver() : nullptr;

    // The number the driver gave the vertex-colour-alpha renderer, which is
    // registered once.
    m_material.setMaterialType(static_cast<u32>(ZA3DAdavi::registerMaterialRenderer(driver)));
    m_material.setTexture(0, texture);
    m_material.setFlag(EMF_GOURAUD_SHADING, true);
    m_material.setFlag(EMF_ZBUFFER, true);
    m_material.setFlag(EMF_BACK_FACE_CULLING, true);
    m_material.setFlag(EMF_LIGHTING, false);
    // The walls are only 4560 units away; writing their depth would hide anything farther off that
    // is drawn later.
    m_material.setFlag(EMF_ZWRITE_ENABLE, false);
    m_material.setFlag(EMF_FOG_ENABLE, false);
    m_material.setFlag(EMF_DIFFUSE_FROM_VERTEX, false);
    m_material.setZBufferFunc(3);
    m_material.setAmbientColor(SColor(0xFFFFFFFFu));
    m_material.setDiffuseColor(SColor(0xFFFFFFFFu));
    m_material.setSpecularColor(SColor(0xFFFFFFFFu));
    m_material.setEmissiveColor(SColor(0u));
    if (texture)
    {
        // Clamping keeps filtering at u = 0 and u = 1 from mixing in the opposite edge. It is set
        // on the texture itself, so other users of the texture see it too.
        texture->setWrapS(ETW_CLAMP);
        texture->setWrapT(ETW_CLAMP);
    }

    m_sunReference = sunReference;
    // Without a manager the box is still complete and m_sun stays null, which render and the
    // destructor both test.
    if (!manager)
        return;
    m_sun = manager->addBillboardSceneNode(nullptr, core::dimension2d<f32>(10.0f, 10.0f), core::vector3df(0, 0, 0),
                                           -1, SColor(0xFFFFFFFFu), SColor(0xFFFFFFFFu));
    if (!m_sun)
        return;
    // Held here as well as by its parent: the sprite hangs under a camera
    // that may go before the sky does.
    m_sun->grab();
    if (driver)
        m_sun->setMaterialTexture(0, driver->getTexture("./add-sun.tga"));
    m_sun->setMaterialType(EMT_TRANSPARENT_ADD_COLOR);
    m_sun->setMaterialFlag(EMF_DIFFUSE_FROM_VERTEX, true);
    m_sun->setMaterialFlag(EMF_LIGHTING, false);
    m_sun->setMaterialFlag(EMF_ZBUFFER, false);
    m_sun->setMaterialFlag(EMF_ZWRITE_ENABLE, false);
    m_sun->setMaterialFlag(EMF_BACK_FACE_CULLING, false);
    m_sun->setSize(core::dimension2d<f32>(1024.0f, 1024.0f));
    m_sun->setPosition(sunPosition());
    // Only render draws it, after placing it.
    m_sun->setVisible(false);
    // The sprite is attached only here, to the camera active at this moment; render moves it but
    // never changes its parent.
    if (ICameraSceneNode* camera = manager->getActiveCamera())
        camera->addChild(m_sun);
}

CustomSkyBoxSceneNode::~CustomSkyBoxSceneNode()
{
    // Gives back the reference taken by grab; the sprite lives on while a parent still holds it.
    if (m_sun)
        m_sun->drop();
}

// Fills exactly 84 indices: three walls of four sides with two triangles each give 72, and the two
// caps add 12.
void CustomSkyBoxSceneNode::buildIndices()
{
    u16* out = m_indices;
    auto triangle = [&out](u32 a, u32 b, u32 c) {
        *out++ = static_cast<u16>(a);
        *out++ = static_cast<u16>(b);
        *out++ = static_cast<u16>(c);
    };
    // Walls between rings 0-1, 1-2 and 3-4, each wall two triangles.
    const u32 lowerRings[3] = {0, 8, 24};
    // Ring r starts at vertex 8 * r, so these are rings 0, 1 and 3. Rings 2 and 3 lie at the same
    // height and need no wall between them.
    for (u32 r : lowerRings)
        for (u32 k = 0; k < 4; ++k)
        {
            // a and a + 1 are the two ends of side k, and a + 8 and a + 9 are the same ends one
            // ring up. With r = 8 and k = 1 the triangles are (10, 18, 11) and (11, 18, 19).
            const u32 a = r + 2 * k;
            triangle(a, a + 8, a + 1);
            triangle(a + 1, a + 8, a + 9);
        }
    // The top cap reuses ring 4: 32, 33, 35 and 37 are corners 0, 1, 2 and 3. The bottom cap runs
    // round its corners the other way, so that both caps face the inside under back-face culling.
    triangle(32, 35, 33);
    triangle(35, 32, 37);
    triangle(40, 41, 43);
    triangle(41, 42, 43);
}

// Each ring stores eight vertices, two per side, so that neighbouring sides can have different
// texture coordinates at a shared corner. Rings 2 and 3 match in height and colour and differ only
// in these coordinates: ring 2 ends the textured band, ring 3 starts the plain part.
void CustomSkyBoxSceneNode::writeVertices(f32 middleHeight, f32 upperHeight)
{
    const f32 heights[5] = {kBottom, middleHeight, upperHeight, upperHeight, kTop};
    const u32 slots[5] = {3, 2, 1, 1, 0};
    for (u32 r = 0; r < 5; ++r)
    {
        for (u32 k = 0; k < 4; ++k)
        {
            for (u32 end = 0; end < 2; ++end)
            {
                const f32* corner = kCorners[(k + end) % 4];
                f32 u = 0.0f, v = 0.0f;
                // The texture's strip k runs from v = k/4 at ring 2 down to
                // (k+1)/4 at ring 0.
                if (r < 3)
                {
                    u = static_cast<f32>(end);
                    // For side 1, v is 0.25 at ring 2, 0.375 at ring 1 and 0.5 at ring 0.
                    v = 0.25f * static_cast<f32>(k) + (r == 0 ? 0.25f : r == 1 ? 0.125f : 0.0f);
                }
                m_vertices[8 * r + 2 * k + end] = S3DVertex(corner[0], heights[r], corner[1], 0.0f, 1.0f, 0.0f,
                                                            m_colors[slots[r]], u, v);
            }
        }
    }
    for (u32 k = 0; k < 4; ++k)
        m_vertices[40 + k] =
            S3DVertex(kCorners[k][0], kBottom, kCorners[k][1], 0.0f, 1.0f, 0.0f, m_colors[3], 0.0f, 0.0f);
    // No index goes above 43. These two are filled because the draw call passes all 46 vertices.
    m_vertices[44] = S3DVertex(0, 0, 0, 0, 0, 0, SColor(0u), 0, 0);
    m_vertices[45] = m_vertices[44];
}

void CustomSkyBoxSceneNode::setSkyColor(bool jail)
{
    // The colours must be stored before writeVertices runs, as it reads them from m_colors.
    const u32* set = jail ? kJailColors : kCityColors;
    for (u32 i = 0; i < 4; ++i)
        m_colors[i] = SColor::fromA8R8G8B8(set[i]);
    writeVertices(kMiddle, kUpper);
}

core::vector3df CustomSkyBoxSceneNode::sunPosition() const
{
    // A city without its sun node has the sun where a node at the origin
    // would put it.
    core::vector3df d = m_sunReference ? m_sunReference->getPosition() : core::vector3df(0, 0, 0);
    // A zero vector has no direction and stays zero. A reference at (3, 0, 4) gives (600, 0, 800).
    if (d.X != 0.0f || d.Y != 0.0f || d.Z != 0.0f)
        d.normalize();
    return d * kSunDistance;
}

void CustomSkyBoxSceneNode::OnRegisterSceneNode()
{
    if (isVisible() && SceneManager)
        SceneManager->registerNodeForRendering(this, nullptr, nullptr, ESNRP_SKY_BOX);
    ISceneNode::OnRegisterSceneNode();
}

void CustomSkyBoxSceneNode::render(void*)
{
    IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
    if (!driver || !camera)
        return;

    // Keeps the node's own rotation and scale and replaces only the translation, so the camera
    // never gets nearer to a wall.
    core::matrix4 world = getAbsoluteTransformation();
    world.setTranslation(camera->getAbsolutePosition());
    driver->setTransform(ETS_WORLD, world);

    if (m_sun)
    {
        // Recomputed at every draw so that the sun follows its reference; the absolute position
        // must be refreshed before the sprite is drawn.
        m_sun->setPosition(sunPosition());
        m_sun->updateAbsolutePosition(false);
        m_sun->render(nullptr);
    }

    // Set again because drawing the sprite can leave another world transform in the driver.
    driver->setTransform(ETS_WORLD, world);
    driver->setMaterial(m_material);
    driver->drawVertexPrimitiveList(m_vertices, m_indices, 0, kVertexCount, kIndexCount / 3, EVT_STANDARD,
                                    EPT_TRIANGLES, EIT_16BIT, nullptr);
    driver->flush();
}

ISceneNode* CustomSkyBoxSceneNode::clone(ISceneNode*, ISceneManager*)
{
    // The constructor has already built the indices. The vertices are copied rather than
    // rewritten, so ring heights changed by setSkyColor carry over.
    CustomSkyBoxSceneNode* copy = DUZ_NEW CustomSkyBoxSceneNode(ID);
    copy->cloneMembers(this);
    for (u32 i = 0; i < 4; ++i)
        copy->m_colors[i] = m_colors[i];
    for (u32 i = 0; i < kVertexCount; ++i)
        copy->m_vertices[i] = m_vertices[i];
    copy->m_sunReference = m_sunReference;
    copy->m_material = m_material;
    return copy;
}

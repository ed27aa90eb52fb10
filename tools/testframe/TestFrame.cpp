// The engine's test frame, shown by the developer's program `testframe`: the device
// (480×320, 16-bit, the OpenGL ES driver) with a textured cube lit by a light
// node and spun by a rotation animator, a smaller one
// flying a circle around it, beside a fountain of particles, over a terrain
// from a generated height map, drawn by the device's scene manager through a
// first-person camera (dragging the pointer outside the GUI turns it, the
// arrow keys walk it over the terrain, which it follows under gravity, and the
// big cube stops it), inside a sky box, with a lake moving in waves and a beam
// of volume light, a skinned post bending to and fro with a cube hung
// from its joint, under a clear colour, filled rectangles and a textured
// image drawn by the driver, with the GUI on top (a bordered text in the
// built-in font beside a line in DejaVu Sans at 16 pixels, under it the same
// kind of line drawn from the SWF player's glyph atlas, a fade in from
// black over the first second, a window with an image, a button that opens a
// modal message box, a combo box, a check box and a scrolling list box, an
// edit box, a spin box, a menu bar whose items print their command numbers
// (its "Open..." opens a file open dialog; the file chosen there is printed),
// a tool bar of image buttons and a tab control whose second page holds a
// table that a header click sorts), until the window is closed. A click goes
// to the GUI first; one the GUI does not take picks the scene node under it
// and says which. When ROOKMERE_SCREENSHOT names a file, it draws frames until
// the fade is over, writes the last one there as PNG and exits.
#include "TestFrame.h"

#include "PlayerTextLine.h"
#include "SwfOverlay.h"

#include "core/DuzAlloc.h"
#include "device/CDuzDeviceSDL.h"
#include "device/CDuzFactory.h"
#include "gui/CGUIMessageBox.h"
#include "gui/EGUIEventTypes.h"
#include "gui/IGUIButton.h"
#include "gui/IGUICheckBox.h"
#include "gui/IGUIComboBox.h"
#include "gui/IGUIContextMenu.h"
#include "gui/IGUIEditBox.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFileOpenDialog.h"
#include "gui/IGUIImage.h"
#include "gui/IGUIInOutFader.h"
#include "gui/IGUIListBox.h"
#include "gui/IGUISpinBox.h"
#include "gui/IGUIStaticText.h"
#include "gui/IGUITTFont.h"
#include "gui/IGUITabControl.h"
#include "gui/IGUITable.h"
#include "gui/IGUIToolBar.h"
#include "gui/IGUIWindow.h"
#include "io/IReadFile.h"
#include "os/ITimer.h"
#include "os/os.h"
#include "scene/IMeshSceneNode.h"
#include "scene/IParticleBoxEmitter.h"
#include "scene/IParticleFadeOutAffector.h"
#include "scene/IParticleGravityAffector.h"
#include "scene/IParticleSystemSceneNode.h"
#include "scene/ISceneCollisionManager.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/IAnimatedMesh.h"
#include "scene/CMeshBuffer.h"
#include "scene/ICameraSceneNode.h"
#include "scene/IQ3Shader.h"
#include "scene/SMesh.h"
#include "scene/IMetaTriangleSelector.h"
#include "scene/ISceneNodeAnimatorCollisionResponse.h"
#include "scene/ITerrainSceneNode.h"
#include "scene/ITriangleSelector.h"
#include "scene/IVolumeLightSceneNode.h"
#include "scene/CGeometryCreator.h"
#include "scene/CSkinnedMesh.h"
#include "scene/IAnimatedMeshSceneNode.h"
#include "scene/IBoneSceneNode.h"
#include "video/EMaterialFlags.h"
#include "video/IImage.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"
#include "video/SMaterial.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>

using namespace duz;

namespace
{

// What the touch functions hand clicks to, while the device runs.
gui::IGUIEnvironment* g_gui = nullptr;
scene::ISceneManager* g_scene = nullptr;
// The movie over the frame sees every touch first.
SwfOverlay* g_movie = nullptr;

// The device hands touches to the application, not to the engine: the test
// frame passes them on to the GUI as mouse events.
bool postMouse(EMOUSE_INPUT_EVENT kind, u16 x, u16 y)
{
    if (!g_gui)
        return false;
    SEvent event;
    event.EventType = EET_MOUSE_INPUT_EVENT;
    event.MouseInput.X = x;
    event.MouseInput.Y = y;
    event.MouseInput.Wheel = 0.0f;
    event.MouseInput.Event = kind;
    return g_gui->postEventFromUser(event);
}

// Scene nodes a click may pick: the cube carries this bit, the camera not.
const s32 kPickableId = 1;

// A press the GUI did not take drags the scene's camera around until it ends.
bool g_sceneDrag = false;

// Pointer moves of a scene drag go to the scene, whose camera turns by them.
void postSceneMouseMove(u16 x, u16 y)
{
    if (!g_scene)
        return;
    SEvent event;
    event.EventType = EET_MOUSE_INPUT_EVENT;
    event.MouseInput.X = x;
    event.MouseInput.Y = y;
    event.MouseInput.Wheel = 0.0f;
    event.MouseInput.Event = EMIE_MOUSE_MOVED;
    g_scene->postEventFromUser(event);
}

} // namespace

void TestFrameButtonPress(u8 touchId, u16 x, u16 y)
{
    std::fprintf(stderr, "touch %u began at (%u, %u)\n", touchId, x, y);
    if (g_movie)
        g_movie->touch(x, y, true);
    // The GUI sees the pointer arrive before the press, as a mouse would.
    postMouse(EMIE_MOUSE_MOVED, x, y);
    if (postMouse(EMIE_LMOUSE_PRESSED_DOWN, x, y) || !g_scene)
        return;
    g_sceneDrag = true;
    scene::ISceneNode* picked = g_scene->getSceneCollisionManager()->getSceneNodeFromScreenCoordinatesBB(
        core::position2d<s32>(x, y), kPickableId);
    if (picked)
        std::fprintf(stderr, "picked scene node \"%s\" (id %d)\n", picked->getName(), picked->getID());
    else
        std::fputs("nothing picked\n", stderr);
}

void TestFrameButtonMoved(u8, u16 x, u16 y)
{
    // Too many to report.
    if (g_movie)
        g_movie->touch(x, y, true);
    if (g_sceneDrag)
        postSceneMouseMove(x, y);
    else
        postMouse(EMIE_MOUSE_MOVED, x, y);
}

void TestFrameButtonRelease(u8 touchId, u16 x, u16 y)
{
    std::fprintf(stderr, "touch %u ended at (%u, %u)\n", touchId, x, y);
    if (g_movie)
        g_movie->touch(x, y, false);
    g_sceneDrag = false;
    postMouse(EMIE_MOUSE_MOVED, x, y);
    postMouse(EMIE_LMOUSE_LEFT_UP, x, y);
}

namespace
{

const s32 kWidth = 480;
const s32 kHeight = 320;
// Frames drawn at least before the screenshot is taken.
const u32 kScreenshotFrames = 30;

// A 64 × 64 image in four coloured quadrants inside a white border.
video::ITexture* makeTestTexture(video::IVideoDriver* driver)
{
    const s32 size = 64;
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<s32>(size, size));
    if (!image)
        return nullptr;
    const video::SColor quadrants[4] = {video::SColor(255, 0, 200, 0), video::SColor(255, 255, 220, 0),
                                        video::SColor(255, 220, 0, 220), video::SColor(255, 0, 160, 255)};
    for (s32 y = 0; y < size; ++y)
        for (s32 x = 0; x < size; ++x)
        {
            const bool border = x < 3 || y < 3 || x >= size - 3 || y >= size - 3;
            const video::SColor c = border ? video::SColor(255, 255, 255, 255)
                                           : quadrants[(y >= size / 2 ? 2 : 0) + (x >= size / 2 ? 1 : 0)];
            image->setPixel(static_cast<u32>(x), static_cast<u32>(y), c);
        }
    video::ITexture* texture = driver->addTexture("test-frame", image);
    image->drop();
    return texture;
}

// A soft round drop of light: white at the centre, black at the rim.
video::ITexture* makeDropTexture(video::IVideoDriver* driver)
{
    const s32 size = 16;
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<s32>(size, size));
    if (!image)
        return nullptr;
    for (s32 y = 0; y < size; ++y)
        for (s32 x = 0; x < size; ++x)
        {
            const f32 dx = (static_cast<f32>(x) + 0.5f) / (size * 0.5f) - 1.0f;
            const f32 dy = (static_cast<f32>(y) + 0.5f) / (size * 0.5f) - 1.0f;
            const f32 d = 1.0f - (dx * dx + dy * dy);
            const u32 v = d <= 0.0f ? 0u : static_cast<u32>(255.0f * d);
            image->setPixel(static_cast<u32>(x), static_cast<u32>(y), video::SColor(255, v, v, v));
        }
    video::ITexture* texture = driver->addTexture("test-frame-drop", image);
    image->drop();
    return texture;
}

// A fountain of particles rising on the right of the cube: a box emitter
// throwing drops upward, gravity turning them back down within 1.2 s and a
// fade to black over their last half second, added onto the picture so the
// black is no colour at all.
void addFountain(scene::ISceneManager* smgr)
{
    scene::IParticleSystemSceneNode* fountain =
        smgr->addParticleSystemSceneNode(false, nullptr, 0, core::vector3df(-25, -6, 40));
    fountain->setName("fountain");
    scene::IParticleEmitter* emitter = fountain->createBoxEmitter(
        core::aabbox3df(-1.5f, 0, -1.5f, 1.5f, 1, 1.5f), core::vector3df(0.0f, 0.06f, 0.0f), 120, 160,
        video::SColor(255, 120, 180, 255), video::SColor(255, 220, 240, 255), 1200, 1500, 12);
    fountain->setEmitter(emitter);
    emitter->drop();
    scene::IParticleAffector* gravity = fountain->createGravityAffector(core::vector3df(0.0f, -0.06f, 0.0f), 1200);
    fountain->addAffector(gravity);
    gravity->drop();
    scene::IParticleAffector* fade = fountain->createFadeOutParticleAffector(video::SColor(0, 0, 0, 0), 500);
    fountain->addAffector(fade);
    fade->drop();
    fountain->setParticleSize(core::dimension2d<f32>(1.6f, 1.6f));
    video::SMaterial& material = fountain->getMaterial(0);
    material.setFlag(video::EMF_LIGHTING, false);
    material.setTexture(0, makeDropTexture(smgr->getVideoDriver()));
    material.setMaterialType(video::EMT_TRANSPARENT_ADD_COLOR);
}

// Ground under the cube: a terrain from a height map the program makes (65
// × 65 samples of gentle hills), textured with the test image and its detail
// thinning with the distance to the camera.
scene::ITerrainSceneNode* addGround(scene::ISceneManager* smgr, video::ITexture* texture)
{
    const s32 size = 65;
    u8* heights = DUZ_NEW u8[size * size];
    for (s32 row = 0; row < size; ++row)
        for (s32 column = 0; column < size; ++column)
        {
            const f32 hills = std::sin(static_cast<f32>(row) * 0.21f) * std::cos(static_cast<f32>(column) * 0.17f);
            heights[row * size + column] = static_cast<u8>(60.0f + 50.0f * hills);
        }
    io::IReadFile* file = io::createMemoryReadFile(heights, size * size, "generated-ground.raw", true);
    scene::ITerrainSceneNode* ground = smgr->addTerrainSceneNode(
        static_cast<io::IReadFile*>(nullptr), nullptr, 0, core::vector3df(-128, -40, -20), core::vector3df(0, 0, 0),
        core::vector3df(4.0f, 0.15f, 4.0f), video::SColor(255, 255, 255, 255), 4, scene::ETPS_17, 1, true);
    if (ground && ground->loadHeightMapRAW(file, 8, video::SColor(255, 255, 255, 255), 1))
    {
        ground->setName("ground");
        ground->getMaterial(0).setTexture(0, texture);
        ground->scaleTexture(16.0f, 0.0f);
    }
    file->drop();
    return ground;
}

// The camera walks on the ground, rising and falling with it under gravity,
// and stops at the big cube's box instead of passing through.
void walkOnGround(scene::ISceneManager* smgr, scene::ISceneNode* camera, scene::ITerrainSceneNode* ground,
                  scene::ISceneNode* cube)
{
    scene::IMetaTriangleSelector* world = smgr->createMetaTriangleSelector();
    if (scene::ITriangleSelector* terrain = smgr->createTerrainTriangleSelector(ground, 0))
    {
        world->addTriangleSelector(terrain);
        terrain->drop();
    }
    if (scene::ITriangleSelector* box = smgr->createTriangleSelectorFromBoundingBox(cube))
    {
        world->addTriangleSelector(box);
        box->drop();
    }
    scene::ISceneNodeAnimator* walk = smgr->createCollisionResponseAnimator(
        world, camera, core::vector3df(4, 8, 4), core::vector3df(0, -30, 0), core::vector3df(0, 6, 0));
    camera->addAnimator(walk);
    walk->drop();
    world->drop();
}

// A texture of one colour, 8 × 8, for a face of the sky box.
video::ITexture* makeSkyFace(video::IVideoDriver* driver, const c8* name, video::SColor colour)
{
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<s32>(8, 8));
    if (!image)
        return nullptr;
    image->fill(colour);
    video::ITexture* texture = driver->addTexture(name, image);
    image->drop();
    return texture;
}

// A skinned post whose upper half bends to and fro on a joint, played by an
// animated mesh node in a loop, with a small cube hung from that joint's
// bone node.
void addSwingingPost(scene::ISceneManager* smgr, video::ITexture* texture)
{
    scene::IMesh* cylinder =
        scene::CGeometryCreator::createCylinderMesh(1.5f, 16.0f, 12, video::SColor(255, 230, 200, 120), true);
    if (!cylinder)
        return;
    scene::CSkinnedMesh* post = DUZ_NEW scene::CSkinnedMesh();
    scene::ISkinnedMesh::SJoint* base = post->createJoint();
    base->Name = "base";
    scene::ISkinnedMesh::SJoint* bend = post->createJoint(base);
    bend->Name = "bend";
    bend->LocalMatrix.setTranslation(core::vector3df(0, 8, 0));
    for (u32 b = 0; b < cylinder->getMeshBufferCount(); ++b)
    {
        const scene::IMeshBuffer* from = cylinder->getMeshBuffer(b);
        if (from->getVertexType() != video::EVT_STANDARD || from->getIndexType() != video::EIT_16BIT)
            continue;
        scene::SSkinMeshBuffer* to = post->createBuffer();
        const u16 skinBuffer = static_cast<u16>(post->getMeshBuffers().size() - 1);
        to->Material = from->getMaterial();
        to->Material.setTexture(0, texture);
        const video::S3DVertex* vertices = static_cast<const video::S3DVertex*>(from->getVertices());
        for (u32 v = 0; v < from->getVertexCount(); ++v)
        {
            to->Vertices_Standard.push_back(vertices[v]);
            scene::ISkinnedMesh::SVertexWeight* w = post->createWeight(vertices[v].Pos.Y > 8.0f ? bend : base);
            w->buffer_id = skinBuffer;
            w->vertex_id = v;
            w->strength = 1.0f;
        }
        const u16* indices = static_cast<const u16*>(from->getIndices());
        for (u32 i = 0; i < from->getIndexCount(); ++i)
            to->Indices.push_back(indices[i]);
        to->recalculateBoundingBox();
    }
    cylinder->drop();
    // Over 40 frames the upper half leans one way, then the other.
    const f32 lean[] = {0.0f, 0.6f, 0.0f, -0.6f, 0.0f};
    for (u32 k = 0; k < 5; ++k)
    {
        scene::ISkinnedMesh::SPositionKey* p = post->createPositionKey(bend);
        p->frame = static_cast<f32>(k * 10);
        p->position = core::vector3df(0, 8, 0);
        scene::ISkinnedMesh::SRotationKey* r = post->createRotationKey(bend);
        r->frame = static_cast<f32>(k * 10);
        r->rotation.fromAngleAxis(lean[k], core::vector3df(0, 0, 1));
    }
    post->finalize();

    scene::IAnimatedMeshSceneNode* node =
        smgr->addAnimatedMeshSceneNode(post, nullptr, kPickableId, core::vector3df(24, -12, 46));
    post->drop();
    if (!node)
        return;
    node->setName("swinging post");
    node->setAnimationSpeed(20.0f);
    if (scene::IBoneSceneNode* joint = node->getJointNode("bend"))
    {
        scene::IMeshSceneNode* weight = smgr->addCubeSceneNode(3.0f, joint, kPickableId, core::vector3df(0, 9.5f, 0));
        weight->setName("hanging cube");
        weight->getMaterial(0).setTexture(0, texture);
    }
}

// A sky box of plain colours around the camera, a lake moving in waves in
// front of it and a beam of volume light beside the cube.
void addSkyLakeAndBeam(scene::ISceneManager* smgr)
{
    video::IVideoDriver* driver = smgr->getVideoDriver();
    const video::SColor sky(255, 90, 150, 220), horizon(255, 150, 190, 230), ground(255, 60, 70, 50);
    smgr->addSkyBoxSceneNode(makeSkyFace(driver, "sky-top", sky), makeSkyFace(driver, "sky-bottom", ground),
                             makeSkyFace(driver, "sky-left", horizon), makeSkyFace(driver, "sky-right", horizon),
                             makeSkyFace(driver, "sky-front", horizon), makeSkyFace(driver, "sky-back", horizon),
                             nullptr, 0);
    if (scene::IAnimatedMesh* lake = smgr->addHillPlaneMesh("lake", core::dimension2d<f32>(4.0f, 4.0f),
                                                            core::dimension2d<u32>(16, 8)))
    {
        scene::IMeshSceneNode* water = smgr->addWaterSurfaceSceneNode(lake->getMesh(0), 0.6f, 400.0f, 6.0f,
                                                                      nullptr, 0, core::vector3df(0, -14, 50));
        if (water)
            water->getMaterial(0).setFlag(video::EMF_LIGHTING, true);
    }
    scene::IVolumeLightSceneNode* beam = smgr->addVolumeLightSceneNode(
        nullptr, 0, 16, 16, video::SColor(120, 255, 240, 160), video::SColor(0, 0, 0, 0),
        core::vector3df(-22, -8, 45), core::vector3df(0, 0, 0), core::vector3df(10.0f, 12.0f, 10.0f));
    // The blend modulates a texture with the vertex colours: a white one
    // lets the colours through.
    if (beam)
        beam->getMaterial(0).setTexture(0, makeSkyFace(driver, "beam-white", video::SColor(255, 255, 255, 255)));
}

// A generated landscape far out in front, 160 by 160 cells of 5 units
// (51,200 triangles in two buffers), coloured by height and drawn through
// an oct-tree so that only the part in view is sent.
void addFarLandscape(scene::ISceneManager* smgr)
{
    const u32 cells = 160, rowsPerBuffer = 80;
    scene::SMesh* mesh = new scene::SMesh();
    for (u32 part = 0; part < cells / rowsPerBuffer; ++part)
    {
        auto* buffer = new scene::CMeshBuffer<video::S3DVertex>();
        for (u32 z = 0; z <= rowsPerBuffer; ++z)
            for (u32 x = 0; x <= cells; ++x)
            {
                const f32 fx = static_cast<f32>(x), fz = static_cast<f32>(part * rowsPerBuffer + z);
                const f32 h = 30.0f * std::sin(fx * 0.045f) * std::cos(fz * 0.037f) + 8.0f * std::sin((fx + fz) * 0.2f);
                const u32 shade = static_cast<u32>(110.0f + 2.5f * h);
                buffer->Vertices.push_back(video::S3DVertex(5.0f * fx, h, 5.0f * fz, 0, 1, 0,
                                                            video::SColor(255, shade / 2, shade, shade / 3), 0, 0));
            }
        for (u32 z = 0; z < rowsPerBuffer; ++z)
            for (u32 x = 0; x < cells; ++x)
            {
                const u16 a = static_cast<u16>(z * (cells + 1) + x);
                const u16 c = static_cast<u16>(a + cells + 1);
                for (u16 i : {a, c, static_cast<u16>(a + 1), static_cast<u16>(a + 1), c, static_cast<u16>(c + 1)})
                    buffer->Indices.push_back(i);
            }
        buffer->Material.setFlag(video::EMF_LIGHTING, false);
        buffer->recalculateBoundingBox();
        mesh->addMeshBuffer(buffer);
        buffer->drop();
    }
    mesh->recalculateBoundingBox();
    smgr->addOctTreeSceneNode(mesh, nullptr, 0, 512)->setPosition(core::vector3df(-400, -10, 420));
    mesh->drop();
}

// The panel's shader, written in code: its texture scrolls sideways and its
// brightness pulses. The node borrows it, so it lives as long as the program.
struct STestPanelShader
{
    STestPanelShader()
    {
        shader.name = "test/panel";
        shader.VarGroup = new scene::quake3::SVarGroupList();
        shader.VarGroup->VariableGroup.push_back(scene::quake3::SVarGroup());
        scene::quake3::SVarGroup shared;
        shared.set("cull", "none");
        shader.VarGroup->VariableGroup.push_back(shared);
        scene::quake3::SVarGroup stage;
        stage.set("map", "$lightmap");
        stage.set("tcmod", "scroll 0.25 0");
        stage.set("rgbgen", "wave sin 0.7 0.3 0 0.5");
        shader.VarGroup->VariableGroup.push_back(stage);
    }
    ~STestPanelShader() { shader.VarGroup->drop(); }
    scene::quake3::SShader shader;
};

// A panel beside the beam of light, drawn stage by stage with that shader;
// the texture rides in the lightmap layer the stage's "$lightmap" reads.
void addShaderPanel(scene::ISceneManager* smgr, video::ITexture* texture)
{
    static STestPanelShader panel;
    auto* buffer = new scene::CMeshBuffer<video::S3DVertex2TCoords>();
    const f32 corners[4][2] = {{-6, -4}, {6, -4}, {-6, 4}, {6, 4}};
    for (const auto& c : corners)
    {
        const core::vector2df uv((c[0] + 6) / 12, (4 - c[1]) / 8);
        buffer->Vertices.push_back(video::S3DVertex2TCoords(core::vector3df(c[0] - 46, c[1] + 2, 55),
                                                            core::vector3df(0, 0, -1), video::SColor(0xFFFFFFFFu), uv,
                                                            uv));
    }
    for (u16 i : {0, 2, 1, 1, 2, 3})
        buffer->Indices.push_back(i);
    buffer->Material.setTexture(1, texture);
    buffer->recalculateBoundingBox();
    smgr->addQuake3SceneNode(buffer, &panel.shader, nullptr, 0);
    buffer->drop();
}

// A first-person camera at the origin looking along +z, a light above and
// behind it, the textured cube 40 units ahead spinning, and a smaller one
// circling it. Returns the spinning cube (held by the scene).
scene::ISceneNode* buildTestScene(scene::ISceneManager* smgr, video::ITexture* texture)
{
    // Camera and light carry id 0, outside every pick mask (the default −1
    // has every bit). The camera walks 40 units a second.
    scene::ICameraSceneNode* camera = smgr->addCameraSceneNodeFPS(nullptr, 100.0f, 40.0f, 0);
    smgr->addLightSceneNode(nullptr, core::vector3df(20, 30, -10), video::SColorf(1, 1, 1, 1), 400.0f, 0);
    smgr->setAmbientLight(video::SColorf(0.25f, 0.25f, 0.25f, 1.0f));
    scene::IMeshSceneNode* cube =
        smgr->addCubeSceneNode(16.0f, nullptr, kPickableId, core::vector3df(0, 0, 40), core::vector3df(0.4f, 0.6f, 0));
    cube->setName("test cube");
    cube->getMaterial(0).setTexture(0, texture);
    addFountain(smgr);
    addSwingingPost(smgr, texture);
    if (scene::ITerrainSceneNode* ground = addGround(smgr, texture))
        walkOnGround(smgr, camera, ground, cube);
    addSkyLakeAndBeam(smgr);
    addFarLandscape(smgr);
    addShaderPanel(smgr, texture);

    // A little turn about two axes every 10 ms.
    scene::ISceneNodeAnimator* spin = smgr->createRotationAnimator(core::vector3df(0.0125f, 0.019f, 0.0f));
    cube->addAnimator(spin);
    spin->drop();

    // Around the big cube, across the view, once in three seconds.
    scene::IMeshSceneNode* moon = smgr->addCubeSceneNode(5.0f, nullptr, kPickableId);
    moon->setName("circling cube");
    moon->getMaterial(0).setTexture(0, texture);
    scene::ISceneNodeAnimator* circle = smgr->createFlyCircleAnimator(
        core::vector3df(0, 0, 40), 19.0f, 2.0f * 3.14159265f / 3000.0f, core::vector3df(0, 0, 1));
    moon->addAnimator(circle);
    circle->drop();
    return cube;
}

void drawFrame(video::IVideoDriver* driver, scene::ISceneManager* smgr, video::ITexture* texture,
               gui::IGUIEnvironment* gui, const PlayerTextLine* playerLine, SwfOverlay* movie)
{
    driver->setClearColor(video::SColor(255, 20, 40, 90));
    driver->beginScene();
    if (movie)
        movie->preRender();
    driver->clearBuffers(3);
    smgr->drawAll();
    driver->beginScene2D();
    driver->draw2DRectangle(video::SColor(255, 220, 30, 30), core::rect<s32>(40, 40, 200, 140));
    driver->draw2DRectangle(core::rect<s32>(40, 170, 200, 280), video::SColor(255, 255, 0, 0),
                            video::SColor(255, 0, 255, 0), video::SColor(255, 0, 0, 255),
                            video::SColor(255, 255, 255, 255));
    if (texture)
    {
        // Once as it is, once stretched.
        driver->draw2DImage(texture, core::position2d<s32>(250, 40));
        driver->draw2DImage(texture, core::rect<s32>(250, 130, 440, 280), core::rect<s32>(0, 0, 64, 64));
    }
    if (playerLine && playerLine->ready())
    {
        // Under the GUI's DejaVu line, the same kind of line from the SWF
        // player's glyph atlas, on the same grey.
        driver->draw2DRectangle(video::SColor::fromA8R8G8B8(0xFFD2D2D2), core::rect<s32>(210, 292, 400, 314));
        playerLine->draw(video::SColor::fromA8R8G8B8(0xFF101010));
    }
    if (gui)
        gui->drawAll();
    driver->endScene2D();
    // The movie of ROOKMERE_SWF over everything.
    if (movie)
        movie->draw();
    driver->endScene();
}

// The id of the window's button.
const s32 kOpenBoxButton = 10;
// The ids of the tool bar's buttons.
const s32 kFirstToolButton = 300;
// The menu command that opens the file open dialog.
const s32 kOpenFileCommand = 102;

// Opens a modal message box when the window's button is clicked; the box's
// OK button closes it.
class TestFrameReceiver : public IEventReceiver
{
public:
    bool OnEvent(const SEvent& event) override
    {
        if (event.EventType != EET_GUI_EVENT || !g_gui)
            return false;
        const SEvent::SGUIEvent& e = event.GUIEvent;
        if (e.EventType == gui::ButtonClicked && e.Caller && e.Caller->getID() == kOpenBoxButton)
        {
            g_gui->addMessageBox(L"Rookmere", L"The button was clicked.", true, gui::EMBF_OK);
            std::fputs("message box opened\n", stderr);
            return true;
        }
        if (e.EventType == gui::MessageBoxOkayPressed)
            std::fputs("message box closed\n", stderr);
        if (e.EventType == gui::MenuItemChosen && e.Caller)
        {
            const gui::IGUIContextMenu* menu = static_cast<const gui::IGUIContextMenu*>(e.Caller);
            const s32 item = menu->getSelectedItem();
            const s32 command = menu->getItemCommandId(static_cast<u32>(item));
            std::fprintf(stderr, "menu command %d chosen\n", command);
            if (command == kOpenFileCommand)
                g_gui->addFileOpenDialog(L"Open a file", true);
            return true;
        }
        if (e.EventType == gui::DialogConfirmed && e.Caller && e.Caller->getType() == gui::EGUIET_FILE_OPEN_DIALOG)
        {
            std::fprintf(stderr, "file chosen: %ls\n", static_cast<gui::IGUIFileOpenDialog*>(e.Caller)->getFileName());
            return true;
        }
        if (e.EventType == gui::ButtonClicked && e.Caller && e.Caller->getID() >= kFirstToolButton)
        {
            std::fprintf(stderr, "tool button %d clicked\n", e.Caller->getID());
            return true;
        }
        if (e.EventType == gui::SpinValueChanged && e.Caller)
            std::fprintf(stderr, "spin box value %g\n",
                         static_cast<double>(static_cast<gui::IGUISpinBox*>(e.Caller)->getValue()));
        if (e.EventType == gui::EditBoxReturn && e.Caller)
            std::fprintf(stderr, "edit box return: %ls\n", e.Caller->getText());
        if (e.EventType == gui::CheckBoxToggled)
            std::fprintf(stderr, "check box %s\n",
                         static_cast<gui::IGUICheckBox*>(e.Caller)->isChecked() ? "checked" : "cleared");
        if (e.EventType == gui::ListSelectionChanged && e.Caller->getType() == gui::EGUIET_LIST_BOX)
            std::fprintf(stderr, "list box item %d chosen\n", static_cast<gui::IGUIListBox*>(e.Caller)->getSelected());
        if (e.EventType == gui::TableColumnChanged)
            std::fprintf(stderr, "table ordered by column %d\n", static_cast<gui::IGUITable*>(e.Caller)->getActiveColumn());
        if (e.EventType == gui::ComboSelectionChanged)
            std::fprintf(stderr, "combo box item %d chosen\n",
                         static_cast<gui::IGUIComboBox*>(e.Caller)->getSelected());
        return false;
    }
};

// A window with a button that opens a message box, the test image, and a
// combo box, a check box and a scrolling list box that say what they are
// told.
void buildTestWindow(gui::IGUIEnvironment* gui, video::ITexture* texture)
{
    gui::IGUIWindow* window = gui->addWindow(core::rect<s32>(290, 100, 470, 316), false, L"Test window");
    gui->addButton(core::rect<s32>(10, 40, 100, 70), window, kOpenBoxButton, L"Open box",
                   L"Opens a message box");
    if (texture)
        gui->addImage(texture, core::position2d<s32>(110, 30), true, window);
    gui::IGUIComboBox* combo = gui->addComboBox(core::rect<s32>(10, 76, 100, 96), window);
    for (const wchar_t* item : {L"Red", L"Green", L"Blue"})
        combo->addItem(item);
    gui->addCheckBox(false, core::rect<s32>(10, 100, 170, 118), window, -1, L"Check box");
    gui::IGUIListBox* list = gui->addListBox(core::rect<s32>(10, 122, 170, 206), window, -1, true);
    for (const wchar_t* item : {L"One", L"Two", L"Three", L"Four", L"Five", L"Six", L"Seven", L"Eight"})
        list->addItem(item);
}

// An edit box to click into and type in, and a spin box stepping by 0.5
// between 0 and 10, between the driver's two rectangles.
void buildTestFields(gui::IGUIEnvironment* gui)
{
    gui->addEditBox(L"Click to type here", core::rect<s32>(40, 144, 170, 166));
    gui::IGUISpinBox* spin = gui->addSpinBox(L"", core::rect<s32>(175, 144, 245, 166));
    spin->setDecimalPlaces(1);
    spin->setRange(0.0f, 10.0f);
    spin->setStepSize(0.5f);
    spin->setValue(5.0f);
}

// A 16 × 16 square of one colour inside a dark frame, for a tool button.
video::ITexture* makeToolIcon(video::IVideoDriver* driver, const c8* name, video::SColor colour)
{
    const s32 size = 16;
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<s32>(size, size));
    if (!image)
        return nullptr;
    for (s32 y = 0; y < size; ++y)
        for (s32 x = 0; x < size; ++x)
        {
            const bool frame = x < 2 || y < 2 || x >= size - 2 || y >= size - 2;
            image->setPixel(static_cast<u32>(x), static_cast<u32>(y), frame ? video::SColor(255, 40, 40, 40) : colour);
        }
    video::ITexture* texture = driver->addTexture(name, image);
    image->drop();
    return texture;
}

// A menu bar (File and View, each with a drop-down menu whose items print
// their command numbers when chosen) and below it a tool bar of three image
// buttons.
void buildTestMenus(gui::IGUIEnvironment* gui, video::IVideoDriver* driver)
{
    gui::IGUIContextMenu* bar = gui->addMenu();
    bar->addItem(L"File", -1, true, true);
    bar->addItem(L"View", -1, true, true);
    gui::IGUIContextMenu* file = bar->getSubMenu(0);
    file->addItem(L"New", 101);
    // Three dots: the built-in font has no ellipsis character.
    file->addItem(L"Open...", kOpenFileCommand);
    file->addSeparator();
    file->addItem(L"Quit", 103, false);
    gui::IGUIContextMenu* view = bar->getSubMenu(1);
    view->addItem(L"Grid", 201, true, false, true);
    view->addItem(L"Zoom", 202);

    gui::IGUIToolBar* tools = gui->addToolBar();
    const video::SColor colours[3] = {video::SColor(255, 230, 60, 60), video::SColor(255, 60, 200, 60),
                                      video::SColor(255, 60, 120, 230)};
    const c8* const names[3] = {"tool-red", "tool-green", "tool-blue"};
    const wchar_t* const tips[3] = {L"Red tool", L"Green tool", L"Blue tool"};
    for (s32 i = 0; i < 3; ++i)
        tools->addButton(kFirstToolButton + i, nullptr, tips[i], makeToolIcon(driver, names[i], colours[i]), nullptr,
                         false, true);
}

// A tab control whose second page holds a table that a click on a column's
// header sorts.
void buildTestTabs(gui::IGUIEnvironment* gui)
{
    gui::IGUITabControl* tabs = gui->addTabControl(core::rect<s32>(10, 170, 240, 286), nullptr, true, true);
    gui::IGUITab* info = tabs->addTab(L"Info");
    gui->addStaticText(L"The table is on the next page.", core::rect<s32>(10, 10, 200, 40), false, true, info);
    gui::IGUITab* page = tabs->addTab(L"Table");
    gui::IGUITable* table = gui->addTable(core::rect<s32>(5, 5, 222, 80), page, -1, true);
    table->addColumn(L"Name");
    table->addColumn(L"Size");
    table->setColumnOrdering(0, gui::EGCO_FLIP_ASCENDING_DESCENDING);
    table->setColumnOrdering(1, gui::EGCO_FLIP_ASCENDING_DESCENDING);
    const wchar_t* rows[4][2] = {{L"Pear", L"3"}, {L"Apple", L"12"}, {L"Plum", L"1"}, {L"Fig", L"7"}};
    for (u32 i = 0; i < 4; ++i)
    {
        table->addRow(i);
        table->setCellText(i, 0, rows[i][0]);
        table->setCellText(i, 1, rows[i][1]);
    }
    tabs->setActiveTab(1);
}

bool writeScreenshot(video::IVideoDriver* driver, const char* path)
{
    video::IImage* shot = driver->createScreenShot();
    if (!shot)
    {
        std::fprintf(stderr, "rookmere: no screenshot could be taken\n");
        return false;
    }
    const bool written = driver->writeImageToFile(shot, path);
    shot->drop();
    if (!written)
        std::fprintf(stderr, "rookmere: could not write the screenshot %s\n", path);
    return written;
}

} // namespace

void SetTestFrameScene(scene::ISceneManager* scene, gui::IGUIEnvironment* gui)
{
    g_scene = scene;
    g_gui = gui;
}

int RunTestFrame()
{
    if (const char* city = std::getenv("ROOKMERE_CITY"))
        if (*city)
            return RunCityFrame(city);

    // The engine's own test scene walks the whole tree each frame and draws
    // the engine's sky box first: it needs the engine's scene manager, not
    // the city's that the game's factory gives every other device.
    CDuzFactory::reset();
    VedidozeDevice* device = createDevice(video::EDT_OPENGL_ES, core::dimension2d<s32>(kWidth, kHeight), 16, false,
                                          false, false, nullptr);
    if (!device)
    {
        std::fprintf(stderr, "rookmere: could not open the window with an OpenGL ES context\n");
        return 1;
    }
    device->setWindowCaption(L"rookmere");

    video::IVideoDriver* driver = device->getVideoDriver();
    video::ITexture* texture = makeTestTexture(driver);
    scene::ISceneManager* smgr = device->getSceneManager();
    buildTestScene(smgr, texture);

    // The GUI over the frame: a text wrapped over two lines, and a fader,
    // drawn last, uncovering the picture from black.
    gui::IGUIEnvironment* gui = device->getGUIEnvironment();
    gui::IGUIInOutFader* fader = nullptr;
    std::unique_ptr<PlayerTextLine> playerLine;
    TestFrameReceiver receiver;
    g_scene = smgr;
    g_gui = gui;
    if (gui)
    {
        gui->setUserEventReceiver(&receiver);
        buildTestWindow(gui, texture);
        buildTestFields(gui);
        buildTestMenus(gui, driver);
        buildTestTabs(gui);
        gui::IGUIStaticText* text = gui->addStaticText(L"Rookmere test frame: GUI text in the built-in font",
                                                       core::rect<s32>(40, 290, 200, 316), true, true, nullptr, -1,
                                                       true);
        text->setBackgroundColor(video::SColor::fromA8R8G8B8(0xFFD2D2D2));
        // The same kind of line in DejaVu Sans at 16 pixels, from the
        // system's font folder when it is there.
        if (gui::IGUITTFont* sans = gui->getTTFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16))
        {
            gui::IGUIStaticText* ttText = gui->addStaticText(L"DejaVu Sans, 16 pixels", core::rect<s32>(210, 266, 400, 288),
                                                             true, false, nullptr, -1, true);
            ttText->setBackgroundColor(video::SColor::fromA8R8G8B8(0xFFD2D2D2));
            ttText->setOverrideFont(sans);
            ttText->setOverrideColor(video::SColor::fromA8R8G8B8(0xFF101010));
        }
        // Below it, a line the SWF player's glyph atlas draws, in the font
        // the game's lookup names (the resource folder's "font01.ttf").
        playerLine.reset(new PlayerTextLine(driver, "DejaVu Sans", 16, "SWF player atlas, 16 pixels", 214, 308));
        if (!playerLine->ready())
            std::fprintf(stderr, "rookmere: no font for the SWF player's line (font01.ttf in the resource folder)\n");
        fader = gui->addInOutFader();
        fader->setColor(video::SColor::fromA8R8G8B8(0xFF000000));
        fader->fadeIn(1000);
    }

    // A movie over the frame, when ROOKMERE_SWF names one.
    std::unique_ptr<SwfOverlay> movie;
    if (const char* swfPath = std::getenv("ROOKMERE_SWF"))
    {
        if (*swfPath)
        {
            movie.reset(new SwfOverlay(driver, swfPath, kWidth, kHeight));
            if (!movie->ready())
            {
                std::fprintf(stderr, "rookmere: cannot load the movie %s\n", swfPath);
                movie.reset();
            }
        }
    }
    g_movie = movie.get();
    // ROOKMERE_SWF_TAP="x,y" taps the window there once, on the fifth and
    // sixth frames, as the touch screen would (a scripted click for tests).
    int tapX = -1, tapY = -1;
    if (const char* tap = std::getenv("ROOKMERE_SWF_TAP"))
    {
        if (std::sscanf(tap, "%d,%d", &tapX, &tapY) != 2 || tapX < 0 || tapY < 0)
            tapX = tapY = -1;
    }

    const char* screenshot = std::getenv("ROOKMERE_SCREENSHOT");
    const bool takeScreenshot = screenshot && *screenshot;
    int status = 0;
    u32 frames = 0;
    u32 lastTime = device->getTimer()->getRealTime();
    while (device->run())
    {
        // The arrow keys reach the camera as the device's key events; the
        // animators run on the device's clock.
        smgr->update();
        const u32 now = device->getTimer()->getRealTime();
        if (tapX >= 0 && frames == 5)
            TestFrameButtonPress(0, static_cast<u16>(tapX), static_cast<u16>(tapY));
        if (tapX >= 0 && frames == 6)
            TestFrameButtonRelease(0, static_cast<u16>(tapX), static_cast<u16>(tapY));
        if (movie)
            movie->advance(now - lastTime);
        lastTime = now;
        drawFrame(driver, smgr, texture, gui, playerLine.get(), movie.get());
        ++frames;
        // A finished fade-in draws nothing, but its element still covers the
        // screen and would take every click: it goes.
        if (fader && fader->isReady())
        {
            fader->remove();
            fader = nullptr;
        }
        // The back buffer is only defined until it is shown: read it first.
        if (takeScreenshot && frames >= kScreenshotFrames && (!fader || fader->isReady()))
        {
            status = writeScreenshot(driver, screenshot) ? 0 : 1;
            driver->swapBuffers();
            break;
        }
        driver->swapBuffers();
        device->sleep(16);
    }

    g_gui = nullptr;
    g_scene = nullptr;
    g_movie = nullptr;
    movie.reset();
    playerLine.reset();
    device->drop();
    return status;
}


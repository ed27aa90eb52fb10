// The city in the test frame: `rookmere --test-frame` with ROOKMERE_CITY
// naming a folder of city parts ("part_*.bcol" scenes with their textures,
// the models they place by reference, the sky's "backgroundTex.tga" and
// "add-sun.tga", the impact effect "beretta_flash.bcol"). Every part is
// loaded as the in-game load does: its external references replaced by
// their scenes through the game's factory (collision quads made into
// collision sets, level-of-detail groups reduced to their first level), its
// billboard groups taken out of the city, the rest compiled into the batch
// grid; drawn by the city's scene manager under the sky box with its sun,
// with the billboard groups listed as the visibility pass lists them, seen
// through the camera manager's camera (z up). The arrow keys turn and walk
// it; the F key fires a tracer from the camera towards its target, ending
// in the impact effect.
#include "TestFrame.h"

#include "Core/Application.h"
#include "Interface/CameraManager.h"
#include "World/BulletTraceManager.h"
#include "World/CCustomMaterialRenderer.h"
#include "World/CCustomSceneManager.h"
#include "World/CustomSkyBoxSceneNode.h"
#include "World/ZA3DAdavi.h"

#include "collada/CColladaDatabase.h"
#include "collada/CRootSceneNode.h"
#include "core/DuzAlloc.h"
#include "device/CDuzDeviceSDL.h"
#include "device/IEventReceiver.h"
#include "io/IFileSystem.h"
#include "scene/ICameraSceneNode.h"
#include "video/CCommonGLDriver.h"
#include "video/EVideoDriverOptions.h"
#include "video/IImage.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace duz;

namespace
{

const s32 kCityWidth = 480;
const s32 kCityHeight = 320;
const u32 kCityScreenshotFrames = 30;
// How far a shot reaches.
const f32 kShotRange = 6000.0f;

// The device's codes of the arrow keys.
const s32 kCityKeyLeft = 37, kCityKeyUp = 38, kCityKeyRight = 39, kCityKeyDown = 40;
// How far a key turns (radians) and walks the camera.
const f32 kCityTurnStep = 0.08f;
const f32 kCityWalkStep = 100.0f;

// The city's visual scenes in the folder, by name: every "part_*.bcol" but
// the low-resolution ones.
std::vector<std::string> cityParts(const std::string& folder)
{
    std::vector<std::string> parts;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    {
        const std::string name = entry.path().filename().string();
        const bool scene = name.size() > 5 && name.compare(name.size() - 5, 5, ".bcol") == 0;
        const bool lowRes = name.size() > 8 && name.compare(name.size() - 8, 8, "_lo.bcol") == 0;
        if (scene && !lowRes && name.compare(0, 5, "part_") == 0)
            parts.push_back(name);
    }
    std::sort(parts.begin(), parts.end());
    return parts;
}

// The nodes whose user property makes them billboard groups, not looking
// inside one.
void findBillboardGroups(scene::ISceneNode* node, std::vector<scene::ISceneNode*>& groups)
{
    char value[16];
    if (ZA3DAdavi::getProperty(node->getUserPropertyStr(), "billboard", value, sizeof(value)) &&
        std::strtol(value, nullptr, 10) == 1)
    {
        groups.push_back(node);
        return;
    }
    for (scene::ISceneNode* child : node->getChildren())
        findBillboardGroups(child, groups);
}

// The F key fires a tracer from just below the camera towards what it
// looks at; the arrow keys turn the camera about the vertical and walk it
// along its view.
class CityFrameReceiver : public IEventReceiver
{
public:
    bool OnEvent(const SEvent& event) override
    {
        if (event.EventType != EET_KEY_INPUT_EVENT || !event.KeyInput.PressedDown || !Camera)
            return false;
        core::vector3df view = Camera->getTarget() - Camera->getPosition();
        switch (event.KeyInput.Key)
        {
        case kCityKeyLeft:
        case kCityKeyRight:
        {
            // The world is left-handed: a turn from +x toward +y is a turn
            // to the left for a camera looking down the ground's plane.
            const f32 a = event.KeyInput.Key == kCityKeyLeft ? kCityTurnStep : -kCityTurnStep;
            const f32 c = std::cos(a), s = std::sin(a);
            view.set(view.X * c - view.Y * s, view.X * s + view.Y * c, view.Z);
            Camera->setTarget(Camera->getPosition() + view);
            Camera->updateAbsolutePosition();
            return true;
        }
        case kCityKeyUp:
        case kCityKeyDown:
        {
            core::vector3df step(view.X, view.Y, 0);
            step.normalize();
            step *= event.KeyInput.Key == kCityKeyUp ? kCityWalkStep : -kCityWalkStep;
            Camera->setPosition(Camera->getPosition() + step);
            Camera->setTarget(Camera->getTarget() + step);
            Camera->updateAbsolutePosition();
            return true;
        }
        default:
            break;
        }
        if (event.KeyInput.Char != L'f' && event.KeyInput.Char != L'F')
            return false;
        if (!Traces)
            return true;
        const core::vector3df from = Camera->getAbsolutePosition() - core::vector3df(0, 0, 5);
        core::vector3df way = Camera->getTarget() - Camera->getAbsolutePosition();
        way.normalize();
        Traces->PlayBulletTrace(from, from + way * kShotRange, false, -way);
        std::fputs("tracer fired\n", stderr);
        return true;
    }

    scene::ICameraSceneNode* Camera = nullptr;
    BulletTraceManager* Traces = nullptr;
};

// What the in-game visibility pass lists each frame besides the batch: the
// billboard groups with every node below them, the sky, the tracers and the
// impact effects' meshes.
void listFrame(CCustomSceneManager* city, const std::vector<scene::ISceneNode*>& billboards,
               CustomSkyBoxSceneNode* sky, BulletTraceManager* traces)
{
    core::array<scene::ISceneNode*>& list = city->getRenderableNodeList();
    list.set_used(0);
    for (scene::ISceneNode* group : billboards)
        group->getSceneNodesFromType(scene::ESNT_ANY, list);
    if (sky)
        list.push_back(sky);
    if (!traces)
        return;
    list.push_back(traces);
    const scene::ESCENE_NODE_TYPE mesh =
        static_cast<scene::ESCENE_NODE_TYPE>(scene::makeSceneNodeTypeCode('d', 'a', 'e', 'm'));
    for (s32 i = 0; i < BulletTraceManager::kMaxTraces; ++i)
        if (scene::ISceneNode* impact = traces->getImpacts()[i])
        {
            core::array<scene::ISceneNode*> meshes;
            impact->getSceneNodesFromType(mesh, meshes);
            for (u32 k = 0; k < meshes.size(); ++k)
                list.push_back(meshes[k]);
        }
}

bool writeCityScreenshot(video::IVideoDriver* driver, const char* path)
{
    video::IImage* shot = driver->createScreenShot();
    const bool written = shot && driver->writeImageToFile(shot, path);
    if (shot)
        shot->drop();
    if (!written)
        std::fprintf(stderr, "rookmere: could not write the screenshot %s\n", path);
    return written;
}

} // namespace

int RunCityFrame(const char* folder)
{
    const std::vector<std::string> parts = cityParts(folder);
    if (parts.empty())
    {
        std::fprintf(stderr, "rookmere: no city part in %s\n", folder);
        return 1;
    }
    // The game's factory gives the device the city's scene manager.
    VedidozeDevice* device = createDevice(video::EDT_OPENGL_ES, core::dimension2d<s32>(kCityWidth, kCityHeight), 16,
                                          false, false, false, nullptr);
    if (!device)
    {
        std::fprintf(stderr, "rookmere: could not open the window with an OpenGL ES context\n");
        return 1;
    }
    device->setWindowCaption(L"rookmere: city");
    auto* city = dynamic_cast<CCustomSceneManager*>(device->getSceneManager());
    video::IVideoDriver* driver = device->getVideoDriver();
    if (!city || !driver || !device->getFileSystem()->changeWorkingDirectoryTo(folder))
    {
        std::fprintf(stderr, "rookmere: the city needs the game's scene manager and the folder %s\n", folder);
        device->drop();
        return 1;
    }
    // The sky box and the tracers find the device through the application,
    // and the renderer start-up makes.
    Application::GetInstance()->setDevice(device);
    if (auto* gl = dynamic_cast<video::CCommonGLDriver*>(driver))
        Application::s_materialRenderer = DUZ_NEW CCustomMaterialRenderer_VERTEX_COLOR_ALPHA(gl);

    scene::ICameraSceneNode* camera = CameraManager::getInstance()->getCamera();
    scene::ISceneNode* cityRoot = city->addEmptySceneNode();
    core::aabbox3d<f32> bounds(core::vector3df(0, 0, 0));
    bool bounded = false;
    for (const std::string& name : parts)
    {
        scene::ISceneNode* part = collada::CColladaDatabase::constructScene(
            ("./" + name).c_str(), true, &collada::CColladaDatabase::DefaultFactory);
        if (!part)
            continue;
        if (auto* root = dynamic_cast<collada::CRootSceneNode*>(part))
        {
            if (bounded)
                bounds.addInternalBox(root->getWorldSceneBox());
            else
                bounds = root->getWorldSceneBox();
            bounded = true;
        }
        ZA3DAdavi::AddXRef(part);
        ZA3DAdavi::SetCulling(part, scene::EAC_FRUSTUM_BOX);
        cityRoot->addChild(part);
        part->drop();
    }
    // The camera manager's camera, looking across the city from outside its
    // first corner; its far plane is the in-game one.
    const f32 w = bounds.MaxEdge.X - bounds.MinEdge.X, d = bounds.MaxEdge.Y - bounds.MinEdge.Y;
    camera->setPosition(core::vector3df(bounds.MinEdge.X - 0.2f * w, bounds.MinEdge.Y - 0.2f * d,
                                        0.22f * (w > d ? w : d)));
    camera->setTarget(core::vector3df(bounds.MinEdge.X + 0.75f * w, bounds.MinEdge.Y + 0.75f * d, 200));
    camera->setFarValue(13000.0f);
    camera->updateAbsolutePosition();

    // The billboard groups leave the city for the scene manager's root, as
    // the octree's build takes them: they turn with the camera and are not
    // compiled into the batch.
    std::vector<scene::ISceneNode*> billboards;
    findBillboardGroups(cityRoot, billboards);
    for (scene::ISceneNode* group : billboards)
    {
        group->grab();
        scene::ISceneNode* parent = group->getParent();
        group->setVisible(false);
        city->getRootSceneNode()->addChild(group);
        CCustomSceneManager::CleanParents(parent);
    }
    city->getRootSceneNode()->OnAnimate(0);
    // The parts' own light alone leaves the walls dark from most sides.
    city->setAmbientLight(video::SColorf(0.6f, 0.6f, 0.6f, 1.0f));

    // Compiled as the in-game load does.
    city->setBatchRoot(cityRoot);
    city->disableCulling();
    city->collectAllNodes();
    city->enableCulling();
    city->compileBatch();
    city->toggleCullBatch();
    city->getRenderableNodeList().set_used(0);
    // In view from here on (the test city is small).
    for (scene::ISceneNode* group : billboards)
        group->setVisible(true);

    driver->setOption(video::EVDO_CREATE_MIP_MAPS, false);
    video::ITexture* background = driver->getTexture("./backgroundTex.tga");
    driver->setOption(video::EVDO_CREATE_MIP_MAPS, true);
    auto* sky = new CustomSkyBoxSceneNode(background, city->getSceneNodeFromName("sun_dummy-node"), 0);
    city->getRootSceneNode()->addChild(sky);
    // The sky box is y up; the city z up.
    sky->setRotation(core::quaternion(-core::PI / 2.0f, 0, 0));
    sky->drop();
    auto* traces = new BulletTraceManager();
    city->getRootSceneNode()->addChild(traces);
    traces->drop();

    CityFrameReceiver receiver;
    receiver.Camera = camera;
    receiver.Traces = traces;
    device->setEventReceiver(&receiver);
    SetTestFrameScene(city, nullptr);

    const char* screenshot = std::getenv("ROOKMERE_SCREENSHOT");
    const bool takeScreenshot = screenshot && *screenshot;
    int status = 0;
    u32 frames = 0;
    while (device->run())
    {
        city->update(-123456.0f, false);
        listFrame(city, billboards, sky, traces);
        driver->setClearColor(video::SColor(255, 0, 0, 0));
        driver->beginScene();
        driver->clearBuffers(3);
        city->drawAll(nullptr);
        driver->endScene();
        ++frames;
        if (takeScreenshot && frames >= kCityScreenshotFrames)
        {
            status = writeCityScreenshot(driver, screenshot) ? 0 : 1;
            driver->swapBuffers();
            break;
        }
        driver->swapBuffers();
        device->sleep(16);
    }

    SetTestFrameScene(nullptr, nullptr);
    device->setEventReceiver(nullptr);
    for (scene::ISceneNode* group : billboards)
        group->drop();
    ZA3DAdavi::freeGameData(city->getRootSceneNode());
    CameraManager::clean();
    city->removeAll();
    city->clean();
    if (Application::s_materialRenderer)
    {
        Application::s_materialRenderer->drop();
        Application::s_materialRenderer = nullptr;
    }
    Application::GetInstance()->setDevice(nullptr);
    return status;
}

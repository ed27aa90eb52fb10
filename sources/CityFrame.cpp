// The city in the test frame: `rookmere --test-frame` with ROOKMERE_CITY
// naming a folder of city parts (".bcol" scenes with their textures, the
// sky's "backgroundTex.tga" and "add-sun.tga", the impact effect
// "beretta_flash.bcol"; the ground's "santa_monica_heightmap.bcol" is not
// drawn). Every part is loaded and compiled into the batch
// grid as the in-game load does, drawn by the city's scene manager under the
// sky box with its sun, seen through the first-person camera (a drag turns
// it, the arrow keys walk it); the F key fires a tracer from the camera
// towards its target, ending in the impact effect. The city is z up; it
// hangs under a node turned a quarter about x, so that the camera and the
// sky box, both y up, need no turn.
#include "TestFrame.h"

#include "Core/Application.h"
#include "World/BulletTraceManager.h"
#include "World/CCustomMaterialRenderer.h"
#include "World/CCustomSceneManager.h"
#include "World/CustomSkyBoxSceneNode.h"

#include "collada/CColladaDatabase.h"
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

// The city's visual scenes in the folder, by name: every ".bcol" but the
// low-resolution ones, the impact effect and the ground's height map.
std::vector<std::string> cityParts(const std::string& folder)
{
    std::vector<std::string> parts;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    {
        const std::string name = entry.path().filename().string();
        const bool scene = name.size() > 5 && name.compare(name.size() - 5, 5, ".bcol") == 0;
        const bool lowRes = name.size() > 8 && name.compare(name.size() - 8, 8, "_lo.bcol") == 0;
        if (scene && !lowRes && name != "beretta_flash.bcol" && name != "santa_monica_heightmap.bcol")
            parts.push_back(name);
    }
    std::sort(parts.begin(), parts.end());
    return parts;
}

// The F key fires a tracer from just below the camera towards what it
// looks at; every other event goes on to the camera.
class CityFrameReceiver : public IEventReceiver
{
public:
    bool OnEvent(const SEvent& event) override
    {
        if (event.EventType != EET_KEY_INPUT_EVENT || !event.KeyInput.PressedDown ||
            (event.KeyInput.Char != L'f' && event.KeyInput.Char != L'F'))
            return false;
        if (!Scene || !Traces || !Scene->getActiveCamera())
            return true;
        scene::ICameraSceneNode* camera = Scene->getActiveCamera();
        const core::vector3df from = camera->getAbsolutePosition() - core::vector3df(0, 5, 0);
        core::vector3df way = camera->getTarget() - camera->getAbsolutePosition();
        way.normalize();
        Traces->PlayBulletTrace(from, from + way * kShotRange, false, -way);
        std::fputs("tracer fired\n", stderr);
        return true;
    }

    scene::ISceneManager* Scene = nullptr;
    BulletTraceManager* Traces = nullptr;
};

// What the in-game visibility pass lists each frame besides the batch: the
// sky, the tracers and the impact effects' meshes.
void listFrame(CCustomSceneManager* city, CustomSkyBoxSceneNode* sky, BulletTraceManager* traces)
{
    core::array<scene::ISceneNode*>& list = city->getRenderableNodeList();
    list.set_used(0);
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

// The city's meshes' box in the frame's own axes (y up).
core::aabbox3df cityBox(scene::ISceneNode* cityRoot)
{
    const scene::ESCENE_NODE_TYPE mesh =
        static_cast<scene::ESCENE_NODE_TYPE>(scene::makeSceneNodeTypeCode('d', 'a', 'e', 'm'));
    core::array<scene::ISceneNode*> meshes;
    cityRoot->getSceneNodesFromType(mesh, meshes);
    core::aabbox3df box(0, 0, 0, 0, 0, 0);
    for (u32 i = 0; i < meshes.size(); ++i)
    {
        const core::aabbox3df b = meshes[i]->getTransformedBoundingBox();
        if (i == 0)
            box = b;
        else
            box.addInternalBox(b);
    }
    return box;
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

    scene::ISceneNode* turn = city->addEmptySceneNode();
    turn->setRotation(core::quaternion(core::PI / 2.0f, 0, 0));
    scene::ISceneNode* cityRoot = city->addEmptySceneNode(turn);
    for (const std::string& name : parts)
    {
        scene::ISceneNode* part = collada::CColladaDatabase::constructScene(
            ("./" + name).c_str(), true, &collada::CColladaDatabase::DefaultFactory);
        if (!part)
            continue;
        cityRoot->addChild(part);
        part->drop();
    }
    city->getRootSceneNode()->OnAnimate(0);
    // The parts' own light alone leaves the walls dark from most sides.
    city->setAmbientLight(video::SColorf(0.6f, 0.6f, 0.6f, 1.0f));

    // From outside one corner of the city, a little above its ground,
    // looking across it.
    const core::aabbox3df box = cityBox(cityRoot);
    const core::vector3df extent = box.getExtent();
    const f32 side = std::max(extent.X, extent.Z);
    scene::ICameraSceneNode* camera = city->addCameraSceneNodeFPS(nullptr, 100.0f, 400.0f);
    camera->setPosition(
        core::vector3df(box.MinEdge.X - 0.1f * extent.X, 0.15f * side, box.MaxEdge.Z + 0.1f * extent.Z));
    camera->setTarget(core::vector3df(box.MinEdge.X + 0.6f * extent.X, 0.0f, box.MaxEdge.Z - 0.6f * extent.Z));
    camera->setFarValue(13000.0f);

    // Compiled as the in-game load does.
    city->setBatchRoot(cityRoot);
    city->disableCulling();
    city->collectAllNodes();
    city->enableCulling();
    city->compileBatch();
    city->toggleCullBatch();
    city->getRenderableNodeList().set_used(0);

    driver->setOption(video::EVDO_CREATE_MIP_MAPS, false);
    video::ITexture* background = driver->getTexture("./backgroundTex.tga");
    driver->setOption(video::EVDO_CREATE_MIP_MAPS, true);
    auto* sky = new CustomSkyBoxSceneNode(background, city->getSceneNodeFromName("sun_dummy-node"), 0);
    city->getRootSceneNode()->addChild(sky);
    sky->drop();
    auto* traces = new BulletTraceManager();
    city->getRootSceneNode()->addChild(traces);
    traces->drop();

    CityFrameReceiver receiver;
    receiver.Scene = city;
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
        listFrame(city, sky, traces);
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

// The city's staged load (one step a frame, run by the loading state), and
// the two ways out: unload back to the main menu and tear-down at exit.
//
// The load never stops early: a file of the installed data that is missing
// or damaged is logged and leaves its part of the city empty (a part
// without scenes, a city without ground or navigation, a player without a
// model), so that the game still reaches the city and the way back out.
#include "World/ZA3DAdavi.h"

#include "Core/Application.h"
#include "Core/CarSounds.h"
#include "Core/Logs.h"
#include "Core/SoundManager.h"
#include "Core/WorldDescriptor.h"
#include "Gameplay/AIManager.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/SideMissions.h"
#include "Gameplay/TrailMgr.h"
#include "Gameplay/WantedLevelManager.h"
#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"
#include "Interface/CControlManager.h"
#include "Interface/CHudManager.h"
#include "Interface/CameraManager.h"
#include "Interface/Map.h"
#include "Interface/MiniMap.h"
#include "Interface/Lock.h"
#include "States/GSLoading.h"
#include "States/MenuManager.h"
#include "States/MenuState_Main.h"
#include "World/BulletTraceManager.h"
#include "World/CCustomSceneManager.h"
#include "World/CLowResCitySceneManager.h"
#include "World/Character.h"
#include "World/CustomSkyBoxSceneNode.h"
#include "World/GameObjectList.h"
#include "World/GameObjectManager.h"
#include "World/Item.h"
#include "World/NPC.h"
#include "World/OctTreeAABB.h"
#include "World/PhysicAttributes.h"
#include "World/PlayerTest.h"
#include "World/SceneNodeManager.h"
#include "World/Shop.h"
#include "World/SpawnPoint.h"
#include "World/Vehicle.h"
#include "World/World.h"

#include "collada/CColladaDatabase.h"
#include "core/quaternion.h"
#include "device/VedidozeDevice.h"
#include "os/ITimer.h"
#include "os/os.h"
#include "scene/IBillboardSceneNode.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "video/EVideoDriverOptions.h"
#include "video/IVideoDriver.h"

#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace duz;

const s32 ZA3DAdavi::LoadingPercents[14] = {1, 1, 2, 4, 2, 3, 3, 2, 2, 5, 3, 2, 2, 1};
scene::ISceneNode* ZA3DAdavi::sunNode = nullptr;
GameObjectManager* ZA3DAdavi::gom = nullptr;
u32 ZA3DAdavi::lastTime = 0;
char** ZA3DAdavi::s_cityParts = nullptr;
s32 ZA3DAdavi::s_cityPartsNum = 0;
s32 ZA3DAdavi::s_curCityPart = 0;
s32 ZA3DAdavi::s_curCityStep = 0;
bool ZA3DAdavi::b_isAutoOri = true;

namespace
{

const f32 kCityDetailDistance = 4000.0f;

// The parts' parsed scenes are freed once they are compiled, and the load's
// other scratch with its step: the pages they held go back to the system
// rather than staying resident (the C library keeps them otherwise).
void releaseFreedPages()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

VedidozeDevice* loadDevice()
{
    Application* app = Application::GetInstance();
    return app ? app->getDevice() : nullptr;
}

video::IVideoDriver* loadDriver()
{
    VedidozeDevice* device = loadDevice();
    return device ? device->getVideoDriver() : nullptr;
}

CCustomSceneManager* loadSceneManager()
{
    VedidozeDevice* device = loadDevice();
    return device ? dynamic_cast<CCustomSceneManager*>(device->getSceneManager()) : nullptr;
}

u32 loadClock()
{
    VedidozeDevice* device = loadDevice();
    if (device && device->getTimer())
        return device->getTimer()->getRealTime();
    return os::Timer::getRealTime();
}

void loadLog(const char* format, const char* what)
{
    char line[384];
    std::snprintf(line, sizeof line, format, what ? what : "(null)");
    Logs::error(line);
}

// The alpha-tested props of a scene: their materials test alpha instead of
// blending it.
void loadAlphaProps(scene::ISceneNode* root, video::IVideoDriver* driver)
{
    if (!root || !driver)
        return;
    for (const char* name : {"props_alpha.tga", "props_alpha_01.tga"})
        if (video::ITexture* texture = driver->getTexture(name))
            ZA3DAdavi::SetMaterialTypeCondition(root, video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF, texture);
}

// A manager's whole tree compiled into its batch; its renderable list is
// then refilled by the frames.
void loadCompile(CCustomSceneManager* manager)
{
    manager->disableCulling();
    manager->collectAllNodes();
    manager->enableCulling();
    manager->compileBatch();
    manager->toggleCullBatch();
    manager->getRenderableNodeList().set_used(0);
}

// The main menu's choice of continuing the saved game; a city loaded
// without the menus starts a new game.
bool loadContinueChosen()
{
    const auto* menu = dynamic_cast<const Menus::MainMenu*>(MenuManager::getInstance()->getState("MainMenu"));
    return menu && menu->GameContinue();
}

} // namespace

s32 ZA3DAdavi::cityPartPercent(s32 run, s32 runs)
{
    s32 share = 100;
    for (s32 step = 0; step < 14; ++step)
        if (step != 3)
            share -= LoadingPercents[step];
    if (runs <= 0)
        return share;
    if (run < 0 || run >= runs)
        return 0;
    // The sum after run r is share * (r + 1) / runs, rounded down: each run
    // adds the difference, and the last brings the sum to the share.
    return share * (run + 1) / runs - share * run / runs;
}

s32 ZA3DAdavi::load(s32 step, s32& percent)
{
    if (step < 0 || step > 13)
        return 14;
    // Step 3 runs twice a city part: a fixed figure a run made the bar stop
    // short with few parts and pass 100 % long before the end with many.
    if (step == 3)
    {
        const s32 runs = s_cityParts && s_cityPartsNum > 0 ? 2 * s_cityPartsNum : 0;
        percent += cityPartPercent(s_curCityStep * s_cityPartsNum + s_curCityPart, runs);
    }
    else
        percent += LoadingPercents[step];
    switch (step)
    {
    case 0:
        loadStep0();
        return 1;
    case 1:
        loadStep1();
        return 2;
    case 2:
        loadStep2();
        return 3;
    case 3:
        return loadStep3() ? 4 : 3;
    case 4:
        loadStep4();
        return 5;
    case 5:
        loadStep5();
        return 6;
    case 6:
        loadStep6();
        return 7;
    case 7:
        loadStep7();
        return 8;
    case 8:
        loadStep8();
        return 9;
    case 9:
        loadStep9();
        return 10;
    case 10:
        loadStep10();
        return 11;
    case 11:
        loadStep11();
        return 12;
    case 12:
        loadStep12();
        return 13;
    default:
        loadStep13();
        return 14;
    }
}

void ZA3DAdavi::loadStep0()
{
    loadPerformanceProfile("./PhonePerformanceProfiles.gmap");
    SceneNodeManager::getInstance()->setup();
    registerMaterialRenderer(loadDriver());
}

void ZA3DAdavi::loadStep1()
{
    if (video::IVideoDriver* driver = loadDriver())
        driver->setOption(video::EVDO_BATCHING, true);
    lastTime = loadClock();
}

void ZA3DAdavi::loadStep2()
{
    GameObjectManager::Setup();
    LevelObject::setup();
    freeCityDesc(s_cityParts, s_cityPartsNum);
    s_cityPartsNum = loadCityDesc("./cityparts.array", s_cityParts);
    city = nullptr;
    s_curCityPart = 0;
    s_curCityStep = 0;
}

bool ZA3DAdavi::loadStep3()
{
    if (s_cityPartsNum <= 0 || !s_cityParts)
        return true;
    const char* name = s_cityParts[s_curCityPart];
    WorldDescriptor descriptor(name);
    if (s_curCityStep == 0)
    {
        // The descriptor reads an absent file as an empty one: say so once.
        if (!descriptor.sceneFile || !*descriptor.sceneFile)
            loadLog("ZA3DAdavi: the city part %s names no scene; it stays empty", name);
        loadCityVisual(&descriptor);
    }
    else
        loadCityGameObjects(&descriptor, true);
    if (++s_curCityPart >= s_cityPartsNum)
    {
        s_curCityPart = 0;
        ++s_curCityStep;
    }
    return s_curCityStep > 1;
}

void ZA3DAdavi::loadStep4()
{
    CCustomSceneManager* smgr = loadSceneManager();
    video::IVideoDriver* driver = loadDriver();
    if (sunNode)
        sunNode->drop();
    sunNode = city ? city->getSceneNodeFromUID("sun_dummy-node") : nullptr;
    if (sunNode)
        sunNode->grab();
    else
        Logs::warning("ZA3DAdavi: the city has no sun_dummy-node; the sun stands straight above");

    // The lights leave the city (the batch would take them) for the root,
    // where they stay as they were placed.
    lightsNodes.set_used(0);
    if (city && smgr)
    {
        city->getSceneNodesFromType(scene::ESNT_LIGHT, lightsNodes);
        for (u32 i = 0; i < lightsNodes.size(); ++i)
        {
            scene::ISceneNode* light = lightsNodes[i];
            light->updateAbsolutePosition();
            const core::matrix4 placed = light->getAbsoluteTransformation();
            scene::ISceneNode* parent = light->getParent();
            light->grab();
            smgr->getRootSceneNode()->addChild(light);
            light->setRelativeTransformation(placed);
            light->updateAbsolutePosition();
            light->drop();
            CCustomSceneManager::CleanParents(parent);
        }
    }
    loadAlphaProps(city, driver);
    SafeDelete(sceneOcttree);
    sceneOcttree = OctTreeAABB::build(city);
    // The octree holds a count on every set it keeps, and the walk reaches
    // them through it alone; the city's nodes give theirs back now, since
    // the batch compile takes many of those nodes out of the scene, where
    // no release would reach them again.
    if (city)
    {
        freeGameData(city);
        SetVisibility(city, true);
    }
    if (!smgr)
        return;
    if (city)
    {
        releaseFreedPages();
        smgr->setBatchRoot(city);
        loadCompile(smgr);
    }
    CLowResCitySceneManager* lowRes = smgr->getLowResCitySceneManager();
    if (!lowRes)
        return;
    scene::ISceneNode* lowRoot = lowRes->getRootSceneNode();
    releaseFreedPages();
    loadAlphaProps(lowRoot, driver);
    loadCompile(lowRes);
    lowRes->setNearPlane(static_cast<f32>(s_phonePerformanceProfile.cityDistance));
    // The buildings and props at full detail within 40 m, the
    // low-resolution city beyond: the frame's cost follows its triangles.
    smgr->setDetailDistance(kCityDetailDistance);
    // The batch, the root's last child, keeps the geometry of the rest.
    while (lowRoot->getChildren().size() > 1)
        lowRoot->removeChild(*lowRoot->getChildren().begin());
    releaseFreedPages();
}

void ZA3DAdavi::loadStep5()
{
    gom = GameObjectManager::s_gom;
    for (s32 i = 0; i < s_cityPartsNum && s_cityParts; ++i)
    {
        WorldDescriptor descriptor(s_cityParts[i]);
        World::GetInstance()->AddFromDescriptor(&descriptor, false);
    }
    freeCityDesc(s_cityParts, s_cityPartsNum);
    s_cityPartsNum = 0;
    SpawnPoint::CreateAllSpawnInstances();
    if (scene::ICameraSceneNode* camera = CameraManager::getInstance()->getCamera())
        camera->setFarValue(13000.0f);
}

void ZA3DAdavi::loadStep6()
{
    const char* ground = "./santa_monica_heightmap.bcol";
    if (scene::ISceneNode* scene = collada::CColladaDatabase::constructScene(ground, nullptr))
    {
        PhysicAttributes::CreateNeighborTris(scene, 0);
        scene->drop();
    }
    else
        loadLog("ZA3DAdavi: no ground: %s cannot be built", ground);
    if (!PhysicAttributes::LoadArrays("./nav_mesh_arrays.bin"))
        loadLog("ZA3DAdavi: no navigation: %s cannot be read", "./nav_mesh_arrays.bin");
    PhysicAttributes::InitWorld();
    createVisibilitySets();
}

void ZA3DAdavi::loadStep7()
{
    video::IVideoDriver* driver = loadDriver();
    CCustomSceneManager* smgr = loadSceneManager();
    if (!driver || !smgr)
        return;
    driver->setOption(video::EVDO_CREATE_MIP_MAPS, false);
    video::ITexture* background = driver->getTexture("./backgroundTex.tga");
    driver->setOption(video::EVDO_CREATE_MIP_MAPS, true);
    auto* sky = new CustomSkyBoxSceneNode(background, sunNode, 0);
    s_skyBox = sky;
    s_skyBoxTexture = sky->getMaterialCount() > 0 ? sky->getMaterial(0).getTexture(0) : nullptr;
    smgr->getRootSceneNode()->addChild(sky);
    // The sky box stands y up in a z-up city.
    sky->setRotation(core::quaternion(-core::PI / 2.0f, 0, 0));
    sky->drop();
}

void ZA3DAdavi::loadStep8()
{
    video::IVideoDriver* driver = loadDriver();
    CCustomSceneManager* smgr = loadSceneManager();
    if (!driver || !smgr)
        return;
    sunGlow = smgr->addBillboardSceneNode(nullptr, core::dimension2d<f32>(10, 10), core::vector3df(0, 0, 0), -1,
                                          video::SColor(0xFFFFFFFFu), video::SColor(0xFFFFFFFFu));
    if (!sunGlow)
        return;
    video::SMaterial& material = sunGlow->getMaterial(0);
    material.setTexture(0, driver->getTexture("./add-glow.tga"));
    material.setMaterialType(video::EMT_TRANSPARENT_ADD_COLOR);
    sunGlow->setMaterialFlag(video::EMF_LIGHTING, false);
    sunGlow->setMaterialFlag(video::EMF_ZBUFFER, false);
    sunGlow->setMaterialFlag(video::EMF_ZWRITE_ENABLE, false);
    sunGlow->setMaterialFlag(video::EMF_BACK_FACE_CULLING, false);
    sunGlow->setSize(core::dimension2d<f32>(2048, 2048));
    // A city without its sun node keeps the glow at the camera's own place
    // (the direction of a zero vector is zero), as the sky box takes it.
    core::vector3df direction = sunNode ? sunNode->getAbsolutePosition() : core::vector3df(0, 0, 0);
    direction.normalize();
    sunGlow->setPosition(direction * 1000.0f);
    sunGlow->setRenderingLayer(-1);
    sunGlow->setVisible(true);
    // A child of the camera: it keeps its direction from the viewer.
    if (scene::ICameraSceneNode* camera = smgr->getActiveCamera())
        camera->addChild(sunGlow);
}

void ZA3DAdavi::loadStep9()
{
    delete playerTest;
    playerTest = new PlayerTest(PhysicAttributes::s_world);
    ScriptManager::s_playerTest = playerTest;
    if (gom)
        gom->AddGameObjectOfType(LevelObject::s_type[PlayerTest::PlayerMetatype]);
    // The arsenal, made from the city's weapon types, is the player's.
    if (WeaponManager* weapons = WeaponManager::getInstance())
    {
        weapons->init();
        weapons->setPlayer(playerTest);
    }
    if (CHudManager* hud = CHudManager::getInstance())
        if (hud->miniMap)
            hud->miniMap->centreObject = playerTest;
    // The new player walks with the on-foot controls, unlocked.
    if (CControlManager* controls = CControlManager::getInstance())
    {
        controls->init();
        if (controls->isLocked())
            controls->unlock();
    }
    playerTest->switchContext(PlayerTest::CONTEXT_CITY, false);
    if (!playerTest->getSceneNode())
        loadLog("ZA3DAdavi: the player has no model (%s)", PlayerTest::kContextModel[0]);
}

namespace
{

void placeGroundProbes(LevelObject* o)
{
    // The objects files give a position and no triangle: every probe starts
    // on the ground under its object, or the first height query has no
    // triangle to walk from and the object keeps the height it was read at.
    PhysicAttributes* physics = o ? o->getPhysicAttributes() : nullptr;
    if (!physics || !PhysicAttributes::s_heightmap)
        return;
    const duz::core::vector3df at = o->GetPosition();
    for (int i = 0; i < physics->m_probeCount; ++i)
        if (!physics->m_probes[i].m_node)
            PhysicAttributes::SetHeightAttributes(PhysicAttributes::s_heightmap, at, physics->m_probes[i]);
}

} // namespace

void ZA3DAdavi::loadStep10()
{
    if (!gom)
        return;
    WeaponManager* weapons = WeaponManager::getInstance();
    for (int list = 0; list < 3; ++list)
        for (LevelObject* o = gom->GetFirst(list), *next = nullptr; o; o = next)
        {
            next = o->getNext();
            // A weapon of the city goes to the arsenal: into an empty slot
            // (the arsenal owns it from then on, so it leaves the lists),
            // or onto the clip of the one there.
            // Each by its own class: its metatype's kind is the first
            // record's of that metatype, which may have been of another.
            if (Weapon* weapon = o->asWeapon())
            {
                CleanNode(o->getSceneNode());
                if (weapons && weapons->addWeapon(weapon))
                    gom->Remove(o);
                continue;
            }
            if (NPC* npc = o->asNPC())
                npc->init();
            // The objects loaded before the physics world existed: an
            // enabled car makes its bodies now, or it would stand in the
            // street as a ghost nothing collides with and nobody can drive.
            else if (Vehicle* car = o->asVehicle(); car && o->isEnabled())
                car->init();
            placeGroundProbes(o);
            CleanNode(o->getSceneNode());
        }
}

void ZA3DAdavi::loadStep11()
{
    GSLoading::setGameLoaded(true);
    // The story: its missions, its scripts and the game they start, new or
    // continued (the player is there for its reset).
    ScriptManager::debugOn = false;
    ScriptManager* scripts = ScriptManager::getInstance();
    scripts->loadMissions("./Missions.gmap");
    ScriptManager::s_playerTest = playerTest;
    scripts->loadScript("./allscripts.gmap", loadContinueChosen());
    if (!LevelObject::loadHighlights("./Highlights.array"))
        loadLog("ZA3DAdavi: no highlights: %s cannot be read", "./Highlights.array");
    Character::loadBloodObjects("./blood_puddle.bcol", "./p_blood_00.bcol");
    if (playerTest)
        CameraManager::getInstance()->enterMode(CameraManager::MODE_FOLLOW, playerTest, 0.0f, 0);
}

void ZA3DAdavi::loadStep12()
{
    CCustomSceneManager* smgr = loadSceneManager();
    video::IVideoDriver* driver = loadDriver();
    if (smgr)
    {
        auto* traces = new BulletTraceManager();
        s_bulletTraceManager = traces;
        smgr->getRootSceneNode()->addChild(traces);
        traces->drop();
    }
    if (s_trailMgr)
    {
        s_trailMgr->CleanUp();
        delete s_trailMgr;
    }
    s_trailMgr = new TrailMgr();
    s_trailMgr->Init(4, 60, 0, 600, 25.0f, 0.15f);
    if (driver)
    {
        const f32 distance = static_cast<f32>(s_phonePerformanceProfile.cityDistance);
        driver->setFog(video::SColor(0xFFFFDAA0u), true, distance - 13000.0f, distance + 10000.0f, 0.00001f, false,
                       false);
        // The phone's screen is held turned; a landscape window is not.
        driver->setOrientation3D(driverOrientation(driver));
        driver->setOrthoOrientation(driverOrientation(driver));
    }
    WantedLevelManager::getInstance();
}

void ZA3DAdavi::loadStep13()
{
    SoundManager::getInstance()->allocBuffers();
    CameraManager::getInstance()->setTouchScreenInputs(!ScriptManager::getInstance()->isInCinematic());
    Application::GetInstance()->SetDrawAll(true);
    // The side jobs collect the city's hospitals and depots.
    SideMissionManager::init();
    releaseFreedPages();
}

// ---- the way out ----

void ZA3DAdavi::releaseLights()
{
    for (u32 i = 0; i < lightsNodes.size(); ++i)
        lightsNodes[i]->remove();
    lightsNodes.clear();
}

namespace
{

// The parts of unload and tear-down that agree, from the light nodes to
// the physics world.
void releaseCityScene()
{
    CCustomSceneManager* smgr = loadSceneManager();
    if (smgr)
        ZA3DAdavi::freeGameData(smgr->getRootSceneNode());
    if (ZA3DAdavi::sunNode)
        ZA3DAdavi::sunNode->drop();
    ZA3DAdavi::sunNode = nullptr;
    CameraManager::clean();
    PhysicAttributes::Clean();
    Character::cleanTimelineController();
    Lock::clean();
    SafeDelete(ZA3DAdavi::sceneOcttree);
    // The player's destructor takes its body out of the world and its
    // models out of the scene: both must still be there.
    delete ZA3DAdavi::playerTest;
    ZA3DAdavi::playerTest = nullptr;
    ScriptManager::s_playerTest = nullptr;
    ScriptManager::s_me = nullptr;
    PhysicAttributes::CleanWorld();
    if (ZA3DAdavi::s_trailMgr)
    {
        ZA3DAdavi::s_trailMgr->CleanUp();
        delete ZA3DAdavi::s_trailMgr;
    }
    ZA3DAdavi::s_trailMgr = nullptr;
    LevelObject::freeHighlights();
}

// The objects first (a pooled character's despawn goes through the object
// manager), then the manager, the blood, the pools.
void releaseObjects()
{
    SpawnPoint::ClearAllSpawnInstances();
    GameObjectManager::Clear();
    ZA3DAdavi::gom = nullptr;
    Character::freeBloodObjects();
    SceneNodeManager::getInstance()->tearDown();
}

// The minimap forgets the city's objects and the player (deleted next),
// and the HUD goes back to walking.
void forgetHudCity()
{
    CHudManager* hud = CHudManager::getInstance();
    if (!hud)
        return;
    if (hud->miniMap)
    {
        hud->miniMap->deregisterAllForMapTracking();
        hud->miniMap->centreObject = nullptr;
    }
    hud->init();
}

// What the scene nodes of the loaded city left in statics.
void forgetCityNodes()
{
    ZA3DAdavi::city = nullptr;
    ZA3DAdavi::sunGlow = nullptr;
    ZA3DAdavi::s_skyBox = nullptr;
    ZA3DAdavi::s_skyBoxTexture = nullptr;
    ZA3DAdavi::s_bulletTraceManager = nullptr;
    ZA3DAdavi::s_vehicle = nullptr;
    ZA3DAdavi::freeCityDesc(ZA3DAdavi::s_cityParts, ZA3DAdavi::s_cityPartsNum);
    ZA3DAdavi::s_cityPartsNum = 0;
    ZA3DAdavi::s_curCityPart = 0;
    ZA3DAdavi::s_curCityStep = 0;
    World::ResetInstance();
}

} // namespace

bool ZA3DAdavi::waitForSound(int id, u32 boundMs)
{
    SoundManager* sound = SoundManager::s_soundManager;
    if (!sound)
        return true;
    const u32 start = loadClock();
    while (sound->isSoundPlaying(id))
    {
        if (loadClock() - start >= boundMs)
            return false;
        sound->update(0.0);
    }
    return true;
}

void ZA3DAdavi::unload()
{
    // The controls go quiet and let go of the world's objects before they
    // are deleted.
    if (CControlManager* controls = CControlManager::getInstance())
    {
        controls->lock();
        controls->forgetWorldObjects();
    }
    // A side job under way gives its passenger and checkpoints back while
    // the world still holds them.
    SideMissionManager::clean();
    // The story's overlays stop and its statics go back to their start;
    // the player is deleted below with the rest of the city.
    ScriptManager::getInstance()->unload();
    SoundManager* sound = SoundManager::s_soundManager;
    if (sound)
    {
        sound->stopAllMusic();
        sound->stopAllSounds();
    }
    if (AIManager::hasInstance())
        AIManager::getInstance()->clean();
    WantedLevelManager::tearDown();
    releaseObjects();
    forgetHudCity();
    releaseLights();
    releaseCityScene();
    if (Map::hasInstance())
        Map::getInstance()->clean();
    deleteVisibilitySets();
    if (CCustomSceneManager* smgr = loadSceneManager())
    {
        smgr->removeAll();
        smgr->clean();
    }
    if (WeaponManager* weapons = WeaponManager::getInstance())
        weapons->clean();
    forgetCityNodes();
    GSLoading::setGameLoaded(false);
    // The quit sound plays out, but a sound that never ends (a stuck
    // device) must not hold the way back to the menu.
    if (sound)
    {
        waitForSound(191, kQuitSoundWaitMs);
        // The media player's clean-up marks the sound as started: only a
        // sound that was (a device without audio never opened the mixer,
        // which a later stop would then reach).
        const bool started = sound->isInitialised();
        sound->unInit();
        if (started)
            sound->cleanupMediaPlayer();
    }
    Item::resetAchievementCounters();
    Shop::resetAchievementCounters();
    // The next city numbers its ramps from 0 again, as the first did: the
    // jump statistics know a ramp by its id.
    resetJumpIds();
}

void ZA3DAdavi::tearDown()
{
    SideMissionManager::clean();
    if (AIManager::hasInstance())
        AIManager::getInstance()->clean();
    WantedLevelManager::tearDown();
    releaseObjects();
    forgetHudCity();
    ScriptManager::tearDown();
    releaseLights();
    releaseCityScene();
    if (WeaponManager* weapons = WeaponManager::getInstance())
        weapons->clean();
    if (Map::hasInstance())
        Map::getInstance()->clean();
    CarSounds::Clean();
    SoundManager::clear();
    deleteVisibilitySets();
    forgetCityNodes();
    GSLoading::setGameLoaded(false);
    resetJumpIds();
}

// The city in the test frame: `testframe` with ROOKMERE_CITY
// naming a city folder ("cityparts.array" naming each part's world
// descriptor, the parts' scenes and objects with their textures, the models
// they place by reference, the performance selector and profiles, the sky's
// "backgroundTex.tga" and "add-sun.tga", the impact effect
// "pistol_flash.bcol"). The city loads through the in-game state's
// fourteen load steps, each printed with the loading percentage it reaches
// (the desktop's performance profile; every part's scenes, then its spawn
// points; the octree; the compiled city and low-resolution city; the
// objects; the ground, navigation and physics world; the sky box and the
// sun's glow; the player; the tracers and the trail pool), and then the
// in-game state runs the frames: the objects and the despawns, the physics
// at a fixed 1/60 s with the visible cars, the reach to cars and pickups
// (the player takes a pickup it walks over when it is of use), the camera
// manager's camera, the wanted level's timers, the trails, and the octree's
// walk, which streams the static bodies of the walls and kerbs, shows the
// tree billboards in view and ticks the spawn points ahead of the camera:
// pedestrians, traffic and parked cars spawn there (standing until their
// controllers come) and go again once they fall behind. Checkpoints show as
// the camera comes within 10000. The F key fires a tracer from the camera
// towards its target, ending in the impact effect.
//
// A city folder that also holds the clip library ("anim_ingame.bcol") and
// the player's model ("char_pthug.bcol") gets the player: it stands on the
// first street and is played with the HUD through the control manager and
// its handlers, the mouse being the finger: the stick walks and runs him
// (by root motion in the physics world, on the ground's heights, against
// the bodies of every wall and kerb), attack punches or fires, lock locks
// on, the car button takes the nearest car, whose pedals drive it, and the
// radio toggle switches the station; the rifle's scope aims by a drag. The
// keys reach the handlers as the desktop's key events: W, A, S, D (or the
// arrows) walk and F fires; in a car W and S (or up and down) are the
// throttle, A and D the steering, and the left and right arrows tilt the
// phone (the driving HUD's tilt layout steers by it, rolling the camera).
// The camera manager's follow camera keeps behind him.
// With no player the arrow keys drive the first parked taxi instead (its
// held throttle and steering) under the camera manager's vehicle camera;
// the R key repairs that car, and its tyres leave skid marks on the road.
// With no taxi either, the arrow keys turn and walk the camera.
//
// The city's pickups glow where they lie once the camera is within 5000;
// the player takes one it walks over when it is of use. The second parked
// taxi pulls out into the eastbound lane and, told to drive to a location
// (as the vehicle controllers tell AI cars), drives itself across the first
// intersection and up the street beyond to the corner chosen there, where
// it stops. A pedestrian (with the pedestrian's model "char_ped.bcol")
// walks to the parked taxi that nobody drives, opens its left door, gets
// in, closes the door and sits at the wheel, each step reported on
// standard error.
//
// The city's own pedestrians (the non-player characters of list 0) are set
// wandering as their controllers will set them: each walks to a random
// point of the walking ground near it and, arrived, on to the next; once a
// second the frame reports how many walk and how many of those stand on
// the sidewalks and in the park. The guard keeps its post, its home the
// marker "marker_home_guard_01".
//
// The T key makes the walking player target the nearest live pedestrian
// (as a tap on it would): the lock-on marker floats over it, green, turning
// blue as it is hurt and flashing white once a second, and the camera
// blends in 0.3 s to the lock camera behind the player's right shoulder.
// T again, or the target's death, lets go. (tools/playthrough/target.play
// plays the lock-on of a tap in the game itself.) Seated in a taxi 2-3 s,
// the player is offered its side job (reported; the call button shows on
// the driving HUD).
//
// The AI controllers steer the city: its pedestrians walk from random point
// to random point, the guard keeps its post, the pedestrian nearest the
// player's start walks a beat as a police officer, and spawned characters
// and traffic get theirs from the spawn points. The F key's shot is heard
// by the police within 3000 (the wanted level rises to a star and the
// officer attacks) and scatters the civilians within 5000. Each change of
// the wanted level is reported; out of the police's sight it falls a star
// 15 s later.
//
// The walking player holds the arsenal the weapon manager keeps: fists, the
// pistol and the rocket launcher, with ammunition. The weapon button puts
// the next weapon in hand; attack (or F) fires it (the pistol flashes and
// traces, the rocket flies and bursts with the shared effect, shakes the
// view and throws the pedestrians and cars around it; the rifle's scope
// rises on the attack button). tools/playthrough/fire.play plays the
// launcher in the game itself.
//
// The game's menus are drawn over the city when the folder holds the menu
// movie ("Mission complete" over it).
// With the movie the frame opens on the main menu (not for a screenshot),
// whose "New game" loads the city; the minimap's tap opens the
// map screen, a drag scrolls it, and quit, confirmed, unloads the city and
// shows the main menu again. (The map screen's pages are played by the
// scripts of tools/playthrough: the weapon service's purchase by demo.play,
// the options by options.play, the information lists by infos.play.)
#include "CityOverlays.h"
#include "MenuOverlay.h"
#include "TestFrame.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/SoundManager.h"
#include "States/StateMachine.h"
#include "Core/FileSystemWin32.h"
#include "Core/IDrawable.h"
#include "Core/IUpdatable.h"
#include "Core/TouchScreenWin32.h"
#include "States/MenuManager.h"
#include "Interface/AnimatedButton.h"
#include "Interface/Ammo.h"
#include "Interface/CControlManager.h"
#include "Interface/CDrivingControlHandler.h"
#include "Interface/CHudManager.h"
#include "Interface/CameraManager.h"
#include "Interface/MiniMap.h"
#include "Core/StringManager.h"
#include "Gameplay/AIManager.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/Mission.h"
#include "Gameplay/Script.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/SideMissions.h"
#include "Gameplay/Rocket.h"
#include "Gameplay/Trail.h"
#include "Gameplay/TrailMgr.h"
#include "Gameplay/WantedLevelManager.h"
#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"
#include "World/SpawnPoint.h"
#include "World/BulletTraceManager.h"
#include "World/CCustomMaterialRenderer.h"
#include "World/CCustomSceneManager.h"
#include "World/CLowResCitySceneManager.h"
#include "World/CustomSkyBoxSceneNode.h"
#include "World/GameObjectList.h"
#include "World/GameObjectManager.h"
#include "World/Item.h"
#include "World/NPC.h"
#include "World/LevelObject.h"
#include "World/CollisionBodyDef.h"
#include "World/CustomBillboardSceneNode.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/World.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"
#include "World/SceneNodeManager.h"
#include "World/World.h"
#include "World/ZA3DAdavi.h"

#include "collada/CColladaDatabase.h"
#include "World/CGameFactory.h"
#include "collada/CRootSceneNode.h"
#include "core/DuzAlloc.h"
#include "device/CDuzDeviceSDL.h"
#include "device/IEventReceiver.h"
#include "io/IFileSystem.h"
#include "os/ITimer.h"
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
// The phone's tilt the left and right arrows stand for while driving: past
// the full lock (0.05 + 0.95 / 3) either way.
const f32 kCityKeyTilt = 0.4f;

// The control handlers' code of a device key: the letters and digits are
// the same, the arrows are the handlers' own 135 to 138.
int cityHandlerKey(s32 key)
{
    switch (key)
    {
    case kCityKeyUp:
        return 135;
    case kCityKeyDown:
        return 136;
    case kCityKeyLeft:
        return 137;
    case kCityKeyRight:
        return 138;
    default:
        return key;
    }
}
// How far a key turns (radians) and walks the camera.
const f32 kCityTurnStep = 0.08f;
const f32 kCityWalkStep = 100.0f;

// ---- the city's AI: controllers, the police and the wanted level ----

// The city's characters readied by setCityWalkers get their controllers as
// the spawn points give them theirs: the civilians walk on from one random
// point of the walking ground to the next, the guard keeps its post (facing
// as it stands now) watching the player. The pedestrian on the first
// street's sidewalk nearest the player's start (2400 from it, within
// earshot of his shots) is made a police officer walking a beat. Answers
// whether controllers steer the city's characters.
bool giveCityControllers()
{
    GameObjectManager* gom = GameObjectManager::s_gom;
    if (!gom || !Application::GetInstance()->getEventManager() || !PhysicAttributes::s_heightmap)
        return false;
    // The pedestrian nearest the player's start serves as the police
    // officer, as a script makes one of a character.
    if (auto* officer = dynamic_cast<NPC*>(gom->GetGameObjectByName("ped_054_01", false)))
        if (officer->getSceneNode())
        {
            officer->setAIKind(NPC::AI_POLICE);
            std::fprintf(stderr, "rookmere: %s walks a police beat from %.0f, %.0f\n", officer->getName(),
                         officer->GetPosition().X, officer->GetPosition().Y);
        }
    int steered = 0;
    for (LevelObject* o = gom->GetFirst(0); o; o = o->getNext())
    {
        auto* n = dynamic_cast<NPC*>(o);
        if (!n || !n->getSceneNode() || n->isDead())
            continue;
        if (n->getAIKind() == NPC::AI_GUARD)
            n->setHomeRotation(n->GetRotation());
        AIManager::getInstance()->addAI(n, vantorel::ai::StateIdle);
        steered += AIManager::getInstance()->getController(n) ? 1 : 0;
    }
    std::fprintf(stderr, "rookmere: %d characters under their controllers\n", steered);
    return steered > 0;
}

// The F key's shot as the player's gun announces one (EvPlayer, shot
// fired): the police within 3000 hear it, officers attack and the level
// rises to a star. The demo's shot hits nobody, so the civilians within
// 5000 of the player are told they are attacked, as a hit tells its
// victim: they scatter.
void announceCityShot()
{
    auto* player = static_cast<PlayerTest*>(PlayerTest::GetPlayer());
    EventManager* events = Application::GetInstance()->getEventManager();
    if (!player || !events || !GameObjectManager::s_gom)
        return;
    events->raise(EvPlayer(vantorel::ai::PlayerShotFired));
    int scared = 0;
    for (LevelObject* o = GameObjectManager::s_gom->GetFirst(0); o;)
    {
        LevelObject* next = o->getNext();
        auto* n = dynamic_cast<NPC*>(o);
        if (n && n->getAIKind() == NPC::AI_PASSIVE && !n->isDead() &&
            n->GetPosition().getDistanceFromSQ(player->GetPosition()) <= 5000.0f * 5000.0f)
        {
            n->notifyAttacked(player);
            ++scared;
        }
        o = next;
    }
    std::fprintf(stderr, "rookmere: a shot: %d pedestrians scatter, wanted level %d\n", scared,
                 WantedLevelManager::getInstance()->level);
}

// The AI's part of the frame: a change of the wanted level, or of the
// police units that see the player, is reported.
struct CityAIFrame
{
    int shownLevel = -1;
    int shownUnits = -1;
};

void stepCityAI(CityAIFrame& frame)
{
    const WantedLevelManager* wanted = WantedLevelManager::getInstance();
    if (wanted->level == frame.shownLevel && wanted->activeUnits == frame.shownUnits)
        return;
    std::fprintf(stderr, "rookmere: wanted level %d, %d police units see the player\n", wanted->level,
                 wanted->activeUnits);
    frame.shownLevel = wanted->level;
    frame.shownUnits = wanted->activeUnits;
}

// The mission's phases as they change.
void reportMission(const Mission* mission, int& shownState)
{
    if (!mission || mission->getState() == shownState)
        return;
    static const char* const kPhases[] = {"no mission",        "fade to black",        "the title card",
                                          "fade back in",      "the mission runs",     "mission complete",
                                          "mission failed"};
    const int state = mission->getState();
    std::fprintf(stderr, "rookmere: mission %d: %s\n", mission->getCurrentMission(),
                 state >= 0 && state <= 6 ? kPhases[state] : "?");
    shownState = state;
}

// The statistics the play counted and the achievements it completed.
void printStatistics()
{
    int counted = 0;
    for (int i = 0; i < AchievementManager::getStatCount(); ++i)
    {
        const AchievementManager::Stat* stat = AchievementManager::getStatFromID(i);
        if (!stat || stat->getValue() == 0)
            continue;
        char value[64] = "";
        stat->formatString(value, sizeof value);
        StringManager* strings = Application::GetInstance()->getStringManager();
        const char* label = strings ? strings->getString(stat->labelTextId) : nullptr;
        std::fprintf(stderr, "rookmere: statistic %d (%s): %s\n", i, label && *label ? label : "-",
                     *value ? value : std::to_string(stat->getValue()).c_str());
        ++counted;
    }
    std::fprintf(stderr, "rookmere: %d statistics counted, %d of %d achievements completed\n", counted,
                 AchievementManager::GetNumAchievementCompleted(), AchievementManager::getAchievementCount());
}

// The F key fires a tracer from just below the camera towards what it
// looks at; the arrow keys turn the camera about the vertical and walk it
// along its view.
class CityFrameReceiver : public duz::IEventReceiver
{
public:
    bool OnEvent(const SEvent& event) override
    {
        if (Menus && Menus->OnEvent(event))
            return true;
        // The mouse is the touch screen's finger (the HUD routes it).
        if (event.EventType == EET_MOUSE_INPUT_EVENT && Touches)
            return Touches->OnEvent(event);
        if (event.EventType != EET_KEY_INPUT_EVENT || !Camera)
            return false;
        const s32 code = event.KeyInput.Key;
        if (Player && event.KeyInput.PressedDown && code == 'T')
        {
            ToggleTarget = true;
            return true;
        }
        // M: the demo mission starts.
        if (event.KeyInput.PressedDown && code == 'M')
        {
            StartMission = true;
            return true;
        }
        // The player's keys go to the active control handler as the
        // desktop's key events; driving, the left and right arrows tilt the
        // phone instead.
        if (Player && Controls)
        {
            if (Controls->getActive() == static_cast<IControlHandler*>(Controls->getDriving()) &&
                (code == kCityKeyLeft || code == kCityKeyRight))
            {
                (code == kCityKeyLeft ? TiltLeft : TiltRight) = event.KeyInput.PressedDown;
                return true;
            }
            if (EventManager* events = Application::GetInstance()->getEventManager())
                events->raise(EvKeyboard(static_cast<int>(event.KeyInput.Char), cityHandlerKey(code),
                                         event.KeyInput.PressedDown, event.KeyInput.Shift,
                                         event.KeyInput.Control));
            return true;
        }
        // With a car to drive, the arrows are its held inputs (as the
        // driving controls keep them): up and down the throttle, left and
        // right the steering, each held until its key is released.
        if (Car)
        {
            const f32 on = event.KeyInput.PressedDown ? 1.0f : 0.0f;
            switch (event.KeyInput.Key)
            {
            case kCityKeyUp:
                Car->setHeldThrottle(on);
                return true;
            case kCityKeyDown:
                Car->setHeldThrottle(-on);
                return true;
            case kCityKeyLeft:
                Car->setHeldSteering(on);
                return true;
            case kCityKeyRight:
                Car->setHeldSteering(-on);
                return true;
            default:
                break;
            }
            if (event.KeyInput.PressedDown && (event.KeyInput.Char == L'r' || event.KeyInput.Char == L'R'))
            {
                Car->repair();
                std::fputs("rookmere: the driven car is repaired\n", stderr);
                return true;
            }
        }
        if (!event.KeyInput.PressedDown)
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
        announceCityShot();
        return true;
    }

    scene::ICameraSceneNode* Camera = nullptr;
    BulletTraceManager* Traces = nullptr;
    // The one the keys move: the player (through the control handlers),
    // else the car.
    PlayerTest* Player = nullptr;
    Vehicle* Car = nullptr;
    CControlManager* Controls = nullptr;
    // The menus' keys and clicks first.
    MenuOverlay* Menus = nullptr;
    // The arrows' tilt while driving.
    bool TiltLeft = false, TiltRight = false;
    // T was pressed: the frame targets or lets go.
    bool ToggleTarget = false;
    // M was pressed.
    bool StartMission = false;
    TouchScreenWin32* Touches = nullptr;
};

bool cityFrameHas(const char* name)
{
    std::error_code missing;
    return std::filesystem::is_regular_file(name, missing);
}

// The in-game load's player, on the first street (row 4 of the test city's
// map, heading +x, into the city) as a new game's script places it; null (the demo has no
// player to walk) without the clip library or the player's model.
PlayerTest* placeCityPlayer(PlayerTest* player)
{
    if (!player || !player->getSceneNode() || !PhysicAttributes::s_heightmap || !cityFrameHas("./anim_ingame.bcol"))
        return nullptr;
    const core::vector3df start(-4200, -2600, 100);
    player->SetPosition(start);
    if (PhysicAttributes* physics = player->getPhysicAttributes())
        if (physics->m_probeCount > 0)
            PhysicAttributes::SetHeightAttributes(PhysicAttributes::s_heightmap, start, physics->m_probes[0]);
    player->turnToward(start + core::vector3df(1000, 0, 0));
    player->setAnimation(Character::ANIM_IDLE, 1.0f, true, false, false);
    return player;
}

// A pedestrian without a weapon or a health of its own to lose: the city
// frame sends it to a parked car.
class CityPedestrian : public Character
{
public:
    CityPedestrian() : Character(5) {}
    Weapon* getWeapon() const override { return nullptr; }
    void applyDamage(int, LevelObject*, bool) override {}
    void bind() { bindAnimation("Bip01-node", m_animInfo, nullptr); }
};

// A pedestrian 400 beyond the car's left door, walking to it to get in; in
// list 0, which owns it. Null without the clip library or the model.
CityPedestrian* sendPedestrianTo(Vehicle* car, scene::ISceneManager* smgr)
{
    scene::ISceneNode* door = car ? car->getDoorDummy(0) : nullptr;
    if (!door || !PhysicAttributes::s_world || !cityFrameHas("./anim_ingame.bcol") || !cityFrameHas("./char_ped.bcol"))
        return nullptr;
    scene::ISceneNode* model = collada::CColladaDatabase::constructScene("./char_ped.bcol", CGameFactory::getInstance());
    if (!model)
        return nullptr;
    smgr->getRootSceneNode()->addChild(model);
    auto* ped = new CityPedestrian();
    ped->setSceneNode(model);
    model->drop();
    ped->bind();
    core::vector3df out = door->getAbsolutePosition() - car->GetPosition();
    out.Z = 0;
    out.normalize();
    const core::vector3df start = door->getAbsolutePosition() + out * 400.0f;
    ped->SetPosition(core::vector3df(start.X, start.Y, car->GetPosition().Z));
    ped->initPhysic();
    if (PhysicAttributes* physics = ped->getPhysicAttributes())
        if (physics->m_probeCount > 0 && PhysicAttributes::s_heightmap)
            PhysicAttributes::SetHeightAttributes(PhysicAttributes::s_heightmap, ped->GetPosition(),
                                                  physics->m_probes[0]);
    ped->setFlags(LevelObject::FLAG_ENABLED | LevelObject::FLAG_SHOWN | LevelObject::FLAG_ATTACKABLE);
    GameObjectManager::s_gom->Add(ped, 0);
    ped->goToVehicle(car, true, false, true, false);
    return ped;
}

// The pedestrian's frame: its clip, then at the door (within 150 of it)
// the sequence of getting in, reported as each step starts.
void stepPedestrian(CityPedestrian* ped, s32 ms, s32& lastClip)
{
    Vehicle* car = ped->getVehicle();
    scene::ISceneNode* door = car ? car->getDoorDummy(0) : nullptr;
    const s32 flags = ped->getCharacterFlags();
    if (door && !(flags & (Character::IN_DOOR_SEQUENCE | Character::IN_VEHICLE)) && !ped->isCurrentAnimation(22))
    {
        core::vector3df to = door->getAbsolutePosition() - ped->GetPosition();
        to.Z = 0;
        if (to.getLength() < 150.0f)
        {
            // Arrived, as a non-player character arrives: at the door.
            ped->SetPosition(core::vector3df(door->getAbsolutePosition().X, door->getAbsolutePosition().Y,
                                             ped->GetPosition().Z));
            ped->enterVehicle(true, true, false);
        }
        else
            ped->turnToward(door->getAbsolutePosition());
    }
    if (ped->updateAnimation(static_cast<f32>(ms)))
        ped->switchAnimation();
    const s32 clip = ped->getCurrentAnimation();
    if (clip != lastClip)
    {
        const char* step = clip == 22 ? "opens the car's door"
                           : clip == 9 || clip == 11 ? "gets in"
                           : clip == 1 || clip == 3 ? "closes the door from inside"
                           : clip == 24 || clip == 25 ? "sits at the wheel"
                                                      : nullptr;
        if (step)
            std::fprintf(stderr, "rookmere: the pedestrian %s\n", step);
        lastClip = clip;
    }
}

// The city's pedestrians made ready as an enabled character is (a body, the
// idle clip, fists), their ground probe on the height map; all but the
// guard set wandering. Answers the wanderers.
std::vector<NPC*> setCityWalkers()
{
    std::vector<NPC*> walkers;
    if (!PhysicAttributes::s_world || !PhysicAttributes::s_heightmap || !cityFrameHas("./anim_ingame.bcol"))
        return walkers;
    for (LevelObject* o = GameObjectManager::s_gom->GetFirst(0); o; o = o->getNext())
    {
        auto* n = dynamic_cast<NPC*>(o);
        if (!n || !n->getSceneNode())
            continue;
        n->init();
        if (PhysicAttributes* physics = n->getPhysicAttributes())
            if (physics->m_probeCount > 0)
                PhysicAttributes::SetHeightAttributes(PhysicAttributes::s_heightmap, n->GetPosition(),
                                                      physics->m_probes[0]);
        if (n->getAIKind() == NPC::AI_GUARD)
        {
            if (LevelObject* home = GameObjectManager::s_gom->GetGameObjectByName("marker_home_guard_01", false))
                n->setHomePosition(home->GetPosition());
            std::fprintf(stderr, "rookmere: %s keeps its post at %.0f, %.0f\n", n->getName(),
                         n->getHomePosition().X, n->getHomePosition().Y);
            continue;
        }
        n->setNPCFlags(NPC::WANDERING);
        walkers.push_back(n);
    }
    return walkers;
}

// What a wandering pedestrian's controller does: arrived, on to the next
// point.
void sendWalkersOn(const std::vector<NPC*>& walkers)
{
    for (NPC* n : walkers)
        if (n->getNPCFlags() & NPC::ARRIVED)
            n->goToNextPoint(false);
}

// How many walk, how many of those on the sidewalks or in the park, and how
// far the one farthest from where it started has gone.
void reportWalkers(const std::vector<NPC*>& walkers, const std::vector<core::vector3df>& starts)
{
    int walking = 0, onFoot = 0;
    f32 farthest = 0;
    for (std::size_t i = 0; i < walkers.size(); ++i)
    {
        NPC* n = walkers[i];
        core::vector3df gone = n->GetPosition() - starts[i];
        gone.Z = 0;
        farthest = std::max(farthest, gone.getLength());
        if (!(n->getNPCFlags() & (NPC::WALKING | NPC::RUNNING)))
            continue;
        ++walking;
        const PhysicAttributes* physics = n->getPhysicAttributes();
        const int set = physics && physics->m_probeCount > 0 ? physics->m_probes[0].m_triSet : -1;
        if (set == PhysicAttributes::MATERIAL_TYPE_SIDEWALK || set == PhysicAttributes::MATERIAL_TYPE_PARK)
            ++onFoot;
    }
    std::fprintf(stderr,
                 "rookmere: %d of %d pedestrians walk, %d on the sidewalks and in the park, one %.0f from its start\n",
                 walking, static_cast<int>(walkers.size()), onFoot, farthest);
}

// The camera behind the player and above it, looking at its chest.
void followPlayer(scene::ICameraSceneNode* camera, PlayerTest* player)
{
    const core::vector3df at = player->GetPosition();
    core::vector3df back = player->GetFront();
    back.Z = 0;
    back.normalize();
    camera->setPosition(at - back * 450.0f + core::vector3df(0, 0, 250));
    camera->setTarget(at + core::vector3df(0, 0, 60));
    camera->updateAbsolutePosition();
}

// The way of the self-driving taxi: the middle of the first intersection,
// then the corner up the street beyond it, where it stops.
const core::vector3df kCityTaxiWay[] = {{-3000, -2200, 100}, {-3000, -1000, 100}};
const int kCityTaxiWayPoints = 2;

// The second parked taxi pulls out into the eastbound lane (row 5 of the
// test city's map) at a third of its top speed and is told its first point.
Vehicle* startSelfDrivingTaxi(Vehicle* driven)
{
    auto* taxi = dynamic_cast<Vehicle*>(GameObjectManager::s_gom->GetGameObjectByName("car_taxi_parked_02", false));
    if (!taxi || taxi == driven || !taxi->getChassis() || !PhysicAttributes::s_heightmap)
        return nullptr;
    const core::vector3df start(-4200, -2200, 100);
    taxi->SetPosition(start);
    taxi->SetRotation(core::vector3df(0, 0, -90));
    taxi->ResetBodyPosition();
    if (PhysicAttributes* physics = taxi->getPhysicAttributes())
        PhysicAttributes::SetHeightAttributes(PhysicAttributes::s_heightmap, start, physics->m_probes[0]);
    taxi->setCruiseSpeed(taxi->getTopSpeed() / 3.0f);
    taxi->driveToLocation(kCityTaxiWay[0], false);
    std::fprintf(stderr, "rookmere: car_taxi_parked_02 drives itself to %.0f, %.0f\n", kCityTaxiWay[1].X,
                 kCityTaxiWay[1].Y);
    return taxi;
}

// As a controller would on arriving: the next point, and at the last one
// the taxi stops there.
void steerSelfDrivingTaxi(Vehicle* taxi, int& next)
{
    if (!taxi || next >= kCityTaxiWayPoints)
        return;
    if (taxi->GetPosition().getDistanceFrom(taxi->getDestination()) >= 500.0f)
        return;
    if (++next < kCityTaxiWayPoints)
    {
        taxi->driveToLocation(kCityTaxiWay[next], next + 1 == kCityTaxiWayPoints);
        return;
    }
    taxi->freeze();
    std::fprintf(stderr, "rookmere: car_taxi_parked_02 arrived at %.0f, %.0f\n", taxi->GetPosition().X,
                 taxi->GetPosition().Y);
}

// The live pedestrian of the city's own (a named non-player character of
// list 0, shown; not one the spawn points made) nearest the player, or null.
NPC* nearestPedestrian(PlayerTest* player)
{
    NPC* nearest = nullptr;
    f32 best = 0;
    for (LevelObject* o = GameObjectManager::s_gom->GetFirst(0); o; o = o->getNext())
    {
        auto* n = dynamic_cast<NPC*>(o);
        if (!n || !n->getName() || n->isDead() || n->getHealth() <= 0 || !n->getSceneNode() ||
            !n->getSceneNode()->isVisible())
            continue;
        const f32 d = n->GetPosition().getDistanceFromSQ(player->GetPosition());
        if (!nearest || d < best)
        {
            nearest = n;
            best = d;
        }
    }
    return nearest;
}

// The player's target as the frame last saw it: a target gone (let go, or
// dropped by the player on its death) is reported once.
void reportTarget(PlayerTest* player, LevelObject*& seen, std::string& name)
{
    LevelObject* now = player->_GetTarget();
    if (now == seen)
        return;
    if (seen)
        std::fprintf(stderr, "rookmere: the player lets go of %s\n", name.c_str());
    seen = now;
    name = now && now->getName() ? now->getName() : "";
    if (now)
        std::fprintf(stderr, "rookmere: the player targets %s\n", name.c_str());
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
    std::error_code missing;
    if (!std::filesystem::is_regular_file(std::string(folder) + "/cityparts.array", missing))
    {
        std::fprintf(stderr, "rookmere: no city-part list (cityparts.array) in %s\n", folder);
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
    // What start-up makes before the first load: the device in the
    // application, the city's material renderer, the event manager, the
    // sound (the dummy driver under the tests' virtual X server).
    Application::GetInstance()->setDevice(device);
    if (auto* gl = dynamic_cast<video::CCommonGLDriver*>(driver))
        Application::s_materialRenderer = DUZ_NEW CCustomMaterialRenderer_VERTEX_COLOR_ALPHA(gl);
    Application::GetInstance()->setEventManager(new EventManager());
    SoundManager::getInstance()->init();
    // The statistics and achievements, as start-up reads them.
    AchievementManager::load("./Achievements.gmap");
    AchievementManager::init();
    // The application's one weapon manager: the load arms the player.
    auto* arsenal = new WeaponManager();
    WeaponManager::setInstance(arsenal);
    ZA3DAdavi::setPerformanceType("desktop");
    // The parts' own light alone leaves the walls dark from most sides.
    city->setAmbientLight(video::SColorf(0.6f, 0.6f, 0.6f, 1.0f));
    scene::ICameraSceneNode* camera = CameraManager::getInstance()->getCamera();

    // The title menu first, as the main-menu state shows it (not for a
    // screenshot): "New game" asks for the loading state, on which the
    // city loads.
    const char* shotWanted = std::getenv("ROOKMERE_SCREENSHOT");
    if (!(shotWanted && *shotWanted) && !MenuOverlay::runTitleMenu(device))
    {
        delete arsenal;
        AchievementManager::clear();
        SoundManager::clear();
        if (Application::s_materialRenderer)
        {
            Application::s_materialRenderer->drop();
            Application::s_materialRenderer = nullptr;
        }
        Application::GetInstance()->setEventManager(nullptr);
        Application::GetInstance()->setDevice(nullptr);
        return 0;
    }

    // The in-game load, one step after the other as the loading state runs
    // them a frame each. Before the city is compiled, the parts' bounds
    // place the overview camera of a city without a player.
    core::aabbox3d<f32> bounds(core::vector3df(0, 0, 0));
    bool bounded = false;
    s32 partCount = 0;
    s32 step = 0, percent = 0;
    while (step < 14)
    {
        if (step == 3 && partCount == 0)
            partCount = ZA3DAdavi::s_cityPartsNum;
        if (step == 4 && ZA3DAdavi::city)
            for (scene::ISceneNode* part : ZA3DAdavi::city->getChildren())
                if (auto* root = dynamic_cast<collada::CRootSceneNode*>(part))
                {
                    if (bounded)
                        bounds.addInternalBox(root->getWorldSceneBox());
                    else
                        bounds = root->getWorldSceneBox();
                    bounded = true;
                }
        const s32 ran = step;
        step = ZA3DAdavi::load(step, percent);
        std::fprintf(stderr, "rookmere: load step %d, %d%%\n", ran, percent);
    }
    std::fprintf(stderr, "rookmere: %d city parts, objects in lists 0, 1, 2: %d, %d, %d\n", partCount,
                 GameObjectManager::s_gom->getObjectList(0)->Size(), GameObjectManager::s_gom->getObjectList(1)->Size(),
                 GameObjectManager::s_gom->getObjectList(2)->Size());
    std::fprintf(stderr, "rookmere: low-resolution city from %d units\n",
                 ZA3DAdavi::s_phonePerformanceProfile.cityDistance);
    // The story's missions and scripts, read by the load's step 11; a new
    // game has started the scripts that begin with AutoStart, the opening
    // among them. The frame stops them before they run and shows the city
    // as it stands: the story is the game's own (`rookmere --play` plays it
    // with the scripts of tools/playthrough).
    ScriptManager* scripts = ScriptManager::getInstance();
    Mission* mission = scripts->getMission();
    std::fprintf(stderr, "rookmere: %d missions; M starts the first\n", mission->getMissionCount());
    int runningScripts = 0;
    for (int i = 0; i < scripts->getScriptCount(); ++i)
        if (Script* script = scripts->findScript(i))
            if (script->getState() == Script::Running)
            {
                ++runningScripts;
                script->setState(Script::Stopped, -1);
            }
    std::fprintf(stderr, "rookmere: %d scripts, %d started and stopped\n", scripts->getScriptCount(),
                 runningScripts);
    bool inCutscene = false;
    int shownMission = 0;
    bool jobOffered = false;
    // Without a profile there is no distance to centre the fog on: none.
    if (ZA3DAdavi::s_phonePerformanceProfile.cityDistance <= 0)
        driver->setFog(video::SColor(0xFFFFDAA0u), true, 1e9f, 2e9f, 0.00001f, false, false);

    // The overview: the camera manager's camera looking across the city
    // from outside its first corner.
    const f32 w = bounds.MaxEdge.X - bounds.MinEdge.X, d = bounds.MaxEdge.Y - bounds.MinEdge.Y;
    camera->setPosition(core::vector3df(bounds.MinEdge.X - 0.2f * w, bounds.MinEdge.Y - 0.2f * d,
                                        0.22f * (w > d ? w : d)));
    camera->setTarget(core::vector3df(bounds.MinEdge.X + 0.75f * w, bounds.MinEdge.Y + 0.75f * d, 200));
    camera->updateAbsolutePosition();

    CityFrameReceiver receiver;
    receiver.Camera = camera;
    receiver.Traces = ZA3DAdavi::GetBulletManager();
    PlayerTest* player = placeCityPlayer(ZA3DAdavi::playerTest);
    if (player)
    {
        followPlayer(camera, player);
        // Placed and turned as a new game places it: the follow camera
        // starts again behind it.
        CameraManager::getInstance()->enterMode(CameraManager::MODE_FOLLOW, player, 0, 0);
        std::fprintf(stderr, "rookmere: the player stands at %.0f, %.0f, %.0f\n", player->GetPosition().X,
                     player->GetPosition().Y, player->GetPosition().Z);
    }
    // With no player the first parked taxi is the car to drive: its ground
    // probes on the height map, behind it the camera.
    if (!player)
        receiver.Car =
            dynamic_cast<Vehicle*>(GameObjectManager::s_gom->GetGameObjectByName("car_taxi_parked_01", false));
    receiver.Player = receiver.Car ? nullptr : player;
    if (Vehicle* car = receiver.Car)
    {
        if (PhysicInfo* probes = car->getPhysicAttributes() ? car->getPhysicAttributes()->m_probes : nullptr)
            if (PhysicAttributes::s_heightmap)
                PhysicAttributes::SetHeightAttributes(PhysicAttributes::s_heightmap, car->GetPosition(), probes[0]);
        car->startDriving();
        CameraManager::getInstance()->enterMode(CameraManager::MODE_VEHICLE, car, 0, 0);
        std::fprintf(stderr, "rookmere: the arrow keys drive car_taxi_parked_01\n");
    }
    // Nothing to follow: the arrow keys turn and walk the overview camera,
    // which the camera manager's follow camera must not take.
    const bool overview = !receiver.Player && !receiver.Car;
    Vehicle* taxi = startSelfDrivingTaxi(receiver.Car);
    int taxiNext = 0;
    // A pedestrian walks to the parked taxi that nobody drives, opens its
    // door, gets in and sits.
    Vehicle* parked = nullptr;
    for (const char* name : {"car_taxi_parked_01", "car_taxi_parked_02"})
    {
        auto* car = dynamic_cast<Vehicle*>(GameObjectManager::s_gom->GetGameObjectByName(name, false));
        if (car && car != receiver.Car && car != taxi)
        {
            parked = car;
            break;
        }
    }
    CityPedestrian* pedestrian = sendPedestrianTo(parked, city);
    s32 pedestrianClip = -1;
    if (pedestrian)
        std::fprintf(stderr, "rookmere: a pedestrian walks to %s\n", parked->getName());
    const std::vector<NPC*> walkers = setCityWalkers();
    if (!walkers.empty())
        std::fprintf(stderr, "rookmere: %d pedestrians wander\n", static_cast<int>(walkers.size()));
    std::vector<core::vector3df> walkerStarts;
    for (NPC* n : walkers)
        walkerStarts.push_back(n->GetPosition());
    u32 lastWalkerReport = device->getTimer()->getRealTime();
    const bool steered = giveCityControllers();
    CityAIFrame aiFrame;
    if (player)
    {
        arsenal->unlockWeapon(Weapon::PISTOL);
        arsenal->unlockWeapon(Weapon::LAUNCHER);
        // The rifle: attack raises its scope, a drag aims.
        arsenal->unlockWeapon(Weapon::SNIPER);
        if (Weapon* launcher = arsenal->getWeaponInList(Weapon::LAUNCHER, -1))
            arsenal->setAmmo(launcher->getAmmoType(), 20, -1);
        arsenal->swapWeapon(Weapon::FISTS);
        if (Weapon* w = arsenal->getCurrentWeapon())
            std::fprintf(stderr, "rookmere: the player holds weapon %d\n", w->getWeaponType());
    }
    LevelObject* targetSeen = nullptr;
    std::string targetName;
    const u32 started = device->getTimer()->getRealTime();
    // The game's menus over the city, when the resource folder has them.
    MenuOverlay menus;
    receiver.Menus = &menus;
    device->setEventReceiver(&receiver);
    SetTestFrameScene(city, nullptr);

    // The HUD over the city, as start-up makes it: the mouse as the touch
    // screen, the camera taking the touches no control takes, the minimap
    // following the player, the weapon held on the weapon button.
    Application* app = Application::GetInstance();
    if (!app->getFileSystem())
        app->setFileSystem(new FileSystemWin32());
    auto* touches = new TouchScreenWin32();
    app->setTouchScreen(touches);
    receiver.Touches = touches;
    auto* hud = new CHudManager();
    CHudManager::setInstance(hud);
    hud->setTouchOwner(CameraManager::getInstance());
    // The player's controls: the widgets' events and the keys reach the
    // active handler.
    auto* controls = new CControlManager();
    CControlManager::setInstance(controls);
    receiver.Controls = controls;
    // The story's banks: cut-scene bars, portraits, the intro, the skip
    // button (start-up makes them once the HUD is there).
    scripts->setup();
    hud->miniMap->centreObject = player;
    if (Weapon* w = arsenal->getCurrentWeapon())
    {
        hud->weaponButton->setWeaponAnim(w->getWeaponType());
        hud->ammo->setWeapon(w);
    }

    // The loading state's switch: the in-game state enters and runs the
    // city's frames from here on, the overlays pushed over it.
    StateMachine& machine = *StateMachine::getInstance();
    auto* inGame = new ZA3DAdavi();
    machine._switchState(inGame);
    menus.driveStates(false);
    CityOverlays overlays;
    bool backToTitle = false;

    const char* screenshot = std::getenv("ROOKMERE_SCREENSHOT");
    const bool takeScreenshot = screenshot && *screenshot;
    int status = 0;
    u32 frames = 0;
    u32 lastTime = device->getTimer()->getRealTime();
    s32 shownCheckpoints = -1;
    s32 spawnedShown = -1;
    while (device->run())
    {
        const u32 now = device->getTimer()->getRealTime();
        const s32 dt = static_cast<s32>(now - lastTime);
        lastTime = now;
        if (!steered)
            sendWalkersOn(walkers);
        if (!walkers.empty() && now - lastWalkerReport >= 1000)
        {
            reportWalkers(walkers, walkerStarts);
            lastWalkerReport = now;
        }
        // T: the nearest live pedestrian becomes the player's target, as a
        // tap on it would make it, or the target is let go.
        if (receiver.ToggleTarget && receiver.Player)
        {
            receiver.ToggleTarget = false;
            if (player->_GetTarget())
                player->_SetTarget(nullptr, true);
            else if (NPC* nearest = nearestPedestrian(player))
                player->_SetTarget(nearest, true);
            else
                std::fputs("rookmere: no pedestrian to target\n", stderr);
        }
        // M: the demo mission's frame begins, as its script command starts
        // it, only while none runs.
        if (receiver.StartMission)
        {
            receiver.StartMission = false;
            // The scripts are stopped: the frame begins bare.
            if (mission->getState() == Mission::STATE_IDLE && !scripts->missionStart(0, -1))
                std::fputs("rookmere: no mission to start\n", stderr);
            // The phase it starts in, before a long frame can carry the
            // mission past it.
            reportMission(mission, shownMission);
        }
        if (pedestrian)
            stepPedestrian(pedestrian, dt, pedestrianClip);
        steerSelfDrivingTaxi(taxi, taxiNext);
        // The arrows' tilt, as the accelerometer raises it each frame.
        if (controls->getActive() == static_cast<IControlHandler*>(controls->getDriving()))
            if (EventManager* events = app->getEventManager())
                events->raise(EvAcceleration(receiver.TiltLeft == receiver.TiltRight ? 0.0f
                                             : receiver.TiltLeft                      ? -kCityKeyTilt
                                                                                      : kCityKeyTilt,
                                             0.0f, 1.0f));

        // The city's frame: objects, despawns, the player, the physics at
        // 1/60 s with the visible cars, the reach to cars and pickups, the
        // camera, the wanted level, the trails, then the octree's walk that
        // streams the static bodies, the billboard groups and the spawn
        // points and lists what the frame draws.
        const core::vector3df eye = camera->getPosition(), look = camera->getTarget();
        // The application's update list: the touches, the HUD's routing,
        // its elements.
        touches->update(static_cast<double>(dt));
        hud->update(static_cast<double>(dt));
        for (std::size_t i = 0; i < app->getUpdateList().size(); ++i)
            app->getUpdateList()[i]->update(static_cast<double>(dt));
        overlays.step(machine, inGame, player);
        machine.update(static_cast<double>(dt));
        reportMission(mission, shownMission);
        // A side job offered to the car the player sits in: its call
        // button shows on the driving HUD.
        if (SideMissionManager::s_step == 2 && !jobOffered)
            std::fprintf(stderr, "rookmere: a side job is offered (%d ms after the start)\n",
                         static_cast<int>(now - started));
        jobOffered = SideMissionManager::s_step == 2;
        if (overview)
        {
            camera->setPosition(eye);
            camera->setTarget(look);
            camera->updateAbsolutePosition();
        }
        stepCityAI(aiFrame);
        if (player)
            reportTarget(player, targetSeen, targetName);
        if (pedestrian)
            pedestrian->updatePosition(pedestrian->GetRotation());
        GameObjectManager* gom = GameObjectManager::s_gom;
        const s32 ambient = gom->GetGameObjectCountOfType(3) + gom->GetGameObjectCountOfType(5) +
                            gom->GetGameObjectCountOfType(11) + gom->GetGameObjectCountOfType(16);
        if (ambient != spawnedShown && spawnedShown >= 0)
        {
            // Of them, the police the wanted level sent, on foot and by car.
            int onFoot = 0, byCar = 0;
            for (LevelObject* o = gom->GetFirst(0); o; o = o->getNext())
            {
                if (auto* n = dynamic_cast<NPC*>(o))
                    onFoot += n->isCop() && !n->getVehicle() ? 1 : 0;
                else if (auto* v = dynamic_cast<Vehicle*>(o))
                    byCar += v->getKindOfVehicle() == 3 ? 1 : 0;
            }
            std::fprintf(stderr, "rookmere: %d spawned in the streets, police %d on foot and %d by car\n", ambient,
                         onFoot, byCar);
        }
        spawnedShown = ambient;
        s32 shown = 0;
        for (LevelObject* o = gom->GetFirst(0); o; o = o->getNext())
            shown += o->getKind() == 6 ? 1 : 0;
        if (shown != shownCheckpoints)
            std::fprintf(stderr, "rookmere: %d checkpoints shown\n", shown);
        shownCheckpoints = shown;
        if (!machine.isDrawable())
            continue;
        city->update(-123456.0f, false);
        // The in-game drawing's marker: its colour by the target's health
        // and the time, or let go of a dead target.
        machine.draw();
        // The explosion effect, as the visibility pass lists what it draws.
        if (scene::ISceneNode* blast = Explosion::getExplosionNode())
            if (blast->isVisible())
                blast->getSceneNodesFromType(scene::ESNT_ANY, city->getRenderableNodeList());
        driver->setClearColor(video::SColor(255, 0, 0, 0));
        driver->beginScene();
        driver->clearBuffers(3);
        if (app->GetDrawAll())
            city->drawAll(nullptr);
        driver->beginScene2D();
        for (IDrawable* element : app->getHUDDrawList())
            element->draw2d();
        machine.draw2d();
        // The story's overlays: cut-scene bars, fades, the mission's.
        scripts->draw();
        driver->endScene2D();
        menus.update(static_cast<u32>(dt));
        // Quit, confirmed: the city is gone and the main-menu state asked
        // for; the frame ends and the title menu shows again.
        if (MenuManager::getInstance()->getGameSwitch() == MenuManager::SWITCH_MAIN_MENU)
        {
            MenuManager::getInstance()->takeGameSwitch();
            std::fprintf(stderr, "rookmere: quit confirmed: the city unloaded, the main-menu state asked for (%d save "
                                 "requested)\n",
                         MenuManager::getInstance()->getSaveRequests());
            backToTitle = true;
            driver->endScene();
            break;
        }
        menus.draw();
        driver->endScene();
        ++frames;
        // A cut-scene's beginning and end, as the scripts play them.
        if (scripts->isInCinematic() != inCutscene)
        {
            inCutscene = !inCutscene;
            std::fputs(inCutscene ? "rookmere: a cut-scene begins\n" : "rookmere: the cut-scene is over\n", stderr);
        }
        if (takeScreenshot && frames >= kCityScreenshotFrames)
        {
            status = writeCityScreenshot(driver, screenshot) ? 0 : 1;
            driver->swapBuffers();
            break;
        }
        driver->swapBuffers();
        device->sleep(16);
    }

    printStatistics();
    menus.close();
    if (backToTitle && MenuOverlay::runTitleMenu(device))
        std::fputs("rookmere: a new game would load here (the front-end states carry it)\n", stderr);
    SetTestFrameScene(nullptr, nullptr);
    device->setEventReceiver(nullptr);
    // The state leaves, then the city goes as it goes at the program's
    // exit; the weapons leave the player's hands with him.
    while (!machine.isEmpty())
        machine.popState();
    ZA3DAdavi::tearDown();
    delete controls;
    receiver.Controls = nullptr;
    delete hud;
    receiver.Touches = nullptr;
    app->setTouchScreen(nullptr);
    delete arsenal;
    Explosion::reset();
    ZA3DAdavi::resetPerformanceProfile();
    city->removeAll();
    city->clean();
    if (Application::s_materialRenderer)
    {
        Application::s_materialRenderer->drop();
        Application::s_materialRenderer = nullptr;
    }
    AchievementManager::clear();
    Application::GetInstance()->setEventManager(nullptr);
    Application::GetInstance()->setDevice(nullptr);
    return status;
}

// The city in the test frame: `rookmere --test-frame` with ROOKMERE_CITY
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
// With ROOKMERE_DRIVE
// set, or with no player, the arrow keys drive the first parked taxi
// instead (its held throttle and steering) under the camera manager's
// vehicle camera; ROOKMERE_DRIVE=1 also holds its throttle from the start.
// The R key repairs that car, and its tyres leave skid marks on the road.
// With neither, the arrow keys turn and walk the camera.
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
// T again, or the target's death, lets go. ROOKMERE_TARGET=1 targets once
// the city has run a second (and a screenshot then waits for the lock
// camera and the marker's health colour).
//
// With ROOKMERE_ENTER set the player walks to the other parked taxi (the
// second taxi then stays parked), gets in, drives it up to 30 km/h
// (knocking down whoever is in the way) and jumps out at speed. Seated in
// a taxi 2-3 s, the player is offered its side job (reported; the call
// button shows on the driving HUD).
//
// The AI controllers steer the city: its pedestrians walk from random point
// to random point, the guard keeps its post, the pedestrian nearest the
// player's start walks a beat as a police officer, and spawned characters
// and traffic get theirs from the spawn points. The F key's shot is heard
// by the police within 3000 (the wanted level rises to a star and the
// officer attacks) and scatters the civilians within 5000. Each change of
// the wanted level is reported; out of the police's sight it falls a star
// 15 s later. ROOKMERE_SHOOT=1 fires the F key's shot once, 2 s in.
//
// The walking player holds the arsenal the weapon manager keeps: fists, the
// pistol and the rocket launcher, with ammunition. The weapon button puts
// the next weapon in hand; attack (or F) fires it (the pistol flashes and
// traces, the rocket flies and bursts with the shared effect, shakes the
// view and throws the pedestrians and cars around it). ROOKMERE_WEAPON=n
// starts with weapon n in hand (8 the rifle, whose scope the attack button
// raises) and ROOKMERE_FIRE=1 holds the attack button from a second in.
//
// The game's menus are drawn over the city when the folder holds the menu
// movie ("Mission complete" by default, ROOKMERE_MENU_TEXT=ID another).
// With the movie the frame opens on the main menu (not for a screenshot),
// whose "New game" loads the city; the minimap's tap opens the
// map screen, a drag scrolls it, and quit, confirmed, unloads the city and
// shows the main menu again. ROOKMERE_MAP=1 walks through the map screen a
// second into the city: the tap, a drag, quit and yes. The map's options
// change the volumes, the controls and the language at once;
// ROOKMERE_OPTIONS=1 taps through them. (The weapon service's purchase is
// played by tools/playthrough/demo.play.) ROOKMERE_INFOS=1 opens the
// information pages from the map screen and prints how their lists scroll
// by themselves and under a drag.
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
#include "States/MenuWidget_Infos.h"
#include "Interface/AnimatedButton.h"
#include "Interface/Ammo.h"
#include "Interface/CControlManager.h"
#include "Interface/CDrivingControlHandler.h"
#include "Interface/CHudManager.h"
#include "Interface/CameraManager.h"
#include "Interface/MiniMap.h"
#include "Interface/Lock.h"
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

// The test city's demo mission: its script's index in "allscripts.gmap" and
// the marker that starts it (as tools/citygen places them).
const int DEMO_SCRIPT_INDEX = 1;
const char* const DEMO_MARKER_NAME = "checkpoint_tutorial_start";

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

// The AI's part of the frame: with ROOKMERE_SHOOT=N the F key's shot is
// fired N times (once for any other value), a second apart from 2 s in:
// each is a crime, so the level climbs; a change of the wanted level, or
// of the police units that see the player, is reported.
struct CityAIFrame
{
    int shotsLeft = 0;
    int shotsFired = 0;
    int shownLevel = -1;
    int shownUnits = -1;
};

void stepCityAI(u32 sinceStart, CityAIFrame& frame)
{
    if (frame.shotsLeft > 0 && sinceStart >= 2000u + 1000u * static_cast<u32>(frame.shotsFired))
    {
        --frame.shotsLeft;
        ++frame.shotsFired;
        announceCityShot();
    }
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
    // ROOKMERE_FIRE holds the trigger.
    bool Fire = false;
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

// The player's ride (ROOKMERE_ENTER): it walks to the car, opens it (and
// pulls a driver out if there is one), gets in and sits; the control
// manager hands him the driving at the seated step. He then drives with
// the throttle held until 30 km/h (or for 8 s) and jumps out at speed, each
// step reported on standard error.
struct PlayerRide
{
    Vehicle* Car = nullptr;
    s32 State = -1;
    u32 DrivenFor = 0;
    bool Driving = false;
    bool Out = false;
};

void stepRide(PlayerTest* player, PlayerRide& ride, s32 dt)
{
    static const char* const steps[17] = {"is on foot or driving", "is at the door", "opens the door", "has the door open",
                                          "gets in", "is seated", "gets out", "is out", "climbs out",
                                          "jumps out", "is jumping out", "has jumped out", "pulls the driver out",
                                          "throws the driver out", "is thrown out", "is being thrown out",
                                          "has been thrown out"};
    // Seated (the control manager's enterCar has handed him the car at the
    // seated step), he holds the throttle.
    if (!ride.Driving && !ride.Out && player->getVehicle() == ride.Car &&
        (player->getCharacterFlags() & Character::IN_VEHICLE))
    {
        ride.Driving = true;
        ride.Car->setHeldThrottle(1);
        std::fprintf(stderr, "rookmere: the player drives %s\n", ride.Car->getName() ? ride.Car->getName() : "a car");
    }
    const s32 state = player->getCarState();
    if (state != ride.State && state >= 0 && state < 17)
        std::fprintf(stderr, "rookmere: the player %s\n", steps[state]);
    ride.State = state;
    if (player->getVehicle() && (player->getCharacterFlags() & Character::IN_VEHICLE) && !ride.Out)
    {
        ride.DrivenFor += static_cast<u32>(dt);
        if (ride.Car->GetSpeed() >= 30.0f || ride.DrivenFor >= 8000)
        {
            std::fprintf(stderr, "rookmere: the player leaves the car at %.0f km/h\n", ride.Car->GetSpeed());
            ride.Car->setHeldThrottle(0);
            player->stopDriving(playertest::PlayerCarState::CAR_GET_OUT, true);
            CameraManager::getInstance()->enterMode(CameraManager::MODE_FOLLOW, player, 0, 0);
            ride.Out = true;
        }
    }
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

namespace
{

// A player's touch, as the touch screen gets it.
void postWalkTouch(TouchScreenWin32* touches, EMOUSE_INPUT_EVENT kind, int x, int y)
{
    SEvent e;
    e.EventType = EET_MOUSE_INPUT_EVENT;
    e.MouseInput.X = x;
    e.MouseInput.Y = y;
    e.MouseInput.Wheel = 0;
    e.MouseInput.Event = kind;
    touches->OnEvent(e);
}

// The minimap's tap: its button's release, on which the pause menu's state
// opens "Map".
void tapWalkMenuButton(EventManager* events)
{
    events->raise(EvVirtualButton(EvVirtualButton::VB_RELEASED, EvVButton::ButtonType::BT_MENU));
}

// ROOKMERE_MAP=1: the map screen's walk-through a second into the city: the
// minimap's tap (its button's release, on which the pause menu's state
// opens "Map"), a drag on the map, quit and yes, as a player's touches.
void stepMapWalkthrough(u32 sinceStart, int& step, TouchScreenWin32* touches, EventManager* events)
{
    MenuManager* menus = MenuManager::getInstance();
    const int* source = menus->getMapSource();
    // The drag's points: 60 pixels right and 30 down over five frames (the
    // picture follows the finger).
    static const int kDrag[][2] = {{300, 100}, {312, 106}, {324, 112}, {336, 118}, {348, 124}, {360, 130}};
    if (step == 0 && sinceStart >= 1000 && events)
    {
        tapWalkMenuButton(events);
        ++step;
    }
    else if (step >= 1 && step <= 6 && sinceStart >= 1700)
    {
        if (step == 1)
            std::fprintf(stderr, "rookmere: the map shows (%d, %d)-(%d, %d) of the picture\n", source[0], source[1],
                         source[2], source[3]);
        postWalkTouch(touches, step == 1 ? EMIE_LMOUSE_PRESSED_DOWN : EMIE_MOUSE_MOVED, kDrag[step - 1][0],
                      kDrag[step - 1][1]);
        ++step;
    }
    else if (step == 7)
    {
        postWalkTouch(touches, EMIE_LMOUSE_LEFT_UP, kDrag[5][0], kDrag[5][1]);
        ++step;
    }
    else if (step == 8)
    {
        std::fprintf(stderr, "rookmere: a drag scrolled the map to (%d, %d)-(%d, %d)\n", source[0], source[1],
                     source[2], source[3]);
        ++step;
    }
    // Quit, the bar's fourth button (x 8 to 158, y 118 to 144), then the
    // question's yes (x 125 to 239, y 198 to 228).
    else if ((step == 9 && sinceStart >= 2700) || (step == 11 && sinceStart >= 3400))
    {
        postWalkTouch(touches, EMIE_LMOUSE_PRESSED_DOWN, step == 9 ? 83 : 182, step == 9 ? 131 : 213);
        ++step;
    }
    else if (step == 10 || step == 12)
    {
        postWalkTouch(touches, EMIE_LMOUSE_LEFT_UP, step == 10 ? 83 : 182, step == 10 ? 131 : 213);
        ++step;
    }
}

// ROOKMERE_OPTIONS=1: the option pages from the map screen a second into
// the city, as a player's taps: the map's options button, the effects bar
// at its middle, the controls page and the steering's right arrow, the
// language page, its right arrow and OK; each tap's outcome is printed.
// False once every tap is done.
bool stepOptionsWalkthrough(u32 sinceStart, int& step, TouchScreenWin32* touches, EventManager* events)
{
    struct Tap
    {
        u32 at;
        int x, y;
        const char* what;
    };
    // The bar's buttons lie in a column at x 8 to 158 (28 apart from
    // y 34), the pages right of it (from x 248, under the title band).
    static const Tap kTaps[] = {
        {1700, 83, 75, "the map's options"},       {2200, 296, 82, "the effects bar's middle"},
        {2700, 83, 75, "the bar's controls"},      {3200, 396, 86, "the steering's right arrow"},
        {3700, 83, 103, "the bar's language"},     {4200, 396, 82, "the language's right arrow"},
        {4700, 296, 146, "the language's OK"},
    };
    const int count = static_cast<int>(sizeof kTaps / sizeof kTaps[0]);
    if (step == 0)
    {
        if (sinceStart >= 1000 && events)
        {
            tapWalkMenuButton(events);
            ++step;
        }
        return true;
    }
    const int tap = (step - 1) / 3;
    if (tap >= count)
        return false;
    const Tap& t = kTaps[tap];
    switch ((step - 1) % 3)
    {
    case 0:
        if (sinceStart < t.at)
            return true;
        postWalkTouch(touches, EMIE_LMOUSE_PRESSED_DOWN, t.x, t.y);
        break;
    case 1:
        postWalkTouch(touches, EMIE_LMOUSE_LEFT_UP, t.x, t.y);
        break;
    default:
    {
        MenuManager* menus = MenuManager::getInstance();
        MenuFX::State* top = menus->getMenuFX() ? menus->getMenuFX()->GetCurrentState() : nullptr;
        const SoundManager* sound = SoundManager::s_soundManager;
        const CHudManager* hud = CHudManager::getInstance();
        const StringManager* strings = Application::GetInstance()->getStringManager();
        const char* title = menus->getMenuFX() ? menus->getMenuFX()->GetText("widgetIGMenu.txtTitle.text") : nullptr;
        std::fprintf(stderr,
                     "rookmere: options: %s: page %s, effects %.2f, steering 0x%x, throttle 0x%x, language %d, "
                     "title \"%s\"\n",
                     t.what, top ? top->GetName() : "none", sound ? sound->getSfxVolume() : 0.0f,
                     hud ? static_cast<unsigned>(hud->getSteeringMode()) : 0u,
                     hud ? static_cast<unsigned>(hud->getThrottleMode()) : 0u,
                     strings ? strings->getCurrentLanguage() : -1, title ? title : "");
        break;
    }
    }
    ++step;
    return true;
}

// ROOKMERE_INFOS=1: the information pages' walk-through a second into the
// city: the map screen, its information button, the achievements list
// left to scroll and then dragged, the statistics and the credits left to
// scroll, each step printed; then back to the city.
struct InfoWalk
{
    int step = 0;
    u32 since = 0;
    int startTop = 0;
    int refills = 0;
    int lastTop = 0;
    int dragY = 150;
    int dragFrom = 0;
};

Widgets::InfoList* walkedList(int slot)
{
    return static_cast<Widgets::InfoList*>(MenuManager::getInstance()->getWidget(slot));
}

void stepInfoWalkthrough(u32 sinceStart, InfoWalk& w, TouchScreenWin32* touches, EventManager* events)
{
    MenuManager* menus = MenuManager::getInstance();
    // The bar's buttons stand in a column at the left of the built movie,
    // the lists right of them.
    auto barY = [](int button) { return 34 + button * 28 + 13; };
    // The achievements' rows lie from y 40 to 156 there.
    const int listX = 350;
    // The page watched: its refills counted as they come.
    const int watched[] = {MenuManager::SLOT_ACHIEVEMENTS, MenuManager::SLOT_STATISTICS, MenuManager::SLOT_ABOUT};
    const char* const names[] = {"achievements", "statistics", "credits"};
    const int page = w.step < 20 ? 0 : (w.step < 30 ? 1 : 2);
    Widgets::InfoList* list = walkedList(watched[page]);
    if (list && list->GetTop() != w.lastTop)
    {
        ++w.refills;
        w.lastTop = list->GetTop();
    }
    auto watch = [&](u32 now) {
        w.since = now;
        w.refills = 0;
        w.startTop = w.lastTop = list ? list->GetTop() : 0;
    };
    auto report = [&]() {
        const MenuFX::State* shown = menus->getMenuFX() ? menus->getMenuFX()->GetCurrentState() : nullptr;
        std::fprintf(stderr, "rookmere: %s: the %s list scrolled by itself: %d refills, its top %d to %d\n",
                     shown ? shown->GetName() : "no screen", names[page], w.refills, w.startTop,
                     list ? list->GetTop() : 0);
    };
    switch (w.step)
    {
    case 0:
        if (sinceStart >= 1000 && events)
        {
            tapWalkMenuButton(events);
            ++w.step;
        }
        break;
    case 1:
    case 2:
        // The information button, past the map screen's input block.
        if (sinceStart >= 1700)
        {
            postWalkTouch(touches, w.step == 1 ? EMIE_LMOUSE_PRESSED_DOWN : EMIE_LMOUSE_LEFT_UP, 83, barY(2));
            ++w.step;
        }
        break;
    case 3:
        std::fprintf(stderr, "rookmere: the information pages open on %s\n",
                     menus->isCurrentState("InfoAchievements") ? "the achievements" : "another screen");
        list = walkedList(MenuManager::SLOT_ACHIEVEMENTS);
        watch(sinceStart);
        w.step = 10;
        break;
    case 10:
        // Two refills: the one of the scroll's start and one a row's height
        // later (70 of the movie's frames), 20 s at most.
        if (w.refills >= 2 || sinceStart - w.since >= 20000)
        {
            report();
            w.dragFrom = list ? list->GetTop() : 0;
            postWalkTouch(touches, EMIE_LMOUSE_PRESSED_DOWN, listX, 150);
            w.step = 11;
        }
        break;
    case 11:
    {
        // Up a row's height (70 pixels) and 50 more, 2 pixels a frame: the
        // first moves may come before the drag has begun, so a row's
        // height and a little would leave the list where it stood.
        if (w.dragY > 30)
        {
            w.dragY -= 2;
            postWalkTouch(touches, EMIE_MOUSE_MOVED, listX, w.dragY);
            break;
        }
        // A refill leaves the position one row ahead of the first row shown;
        // a drag puts it on that row.
        const swf::character* anim = list ? list->GetAnimation() : nullptr;
        const int length = list ? list->Length() : 1;
        std::fprintf(stderr,
                     "rookmere: a drag of 120 pixels up moved the achievements list's first row from entry %d to "
                     "entry %d, its animation stopped at frame %d\n",
                     ((w.dragFrom - 1) % length + length) % length, list ? list->GetTop() : 0,
                     anim ? anim->get_current_frame() : -1);
        postWalkTouch(touches, EMIE_LMOUSE_LEFT_UP, listX, w.dragY);
        w.step = 16;
        break;
    }
    case 16:
        // The release reaches the menus on the next frame.
        w.step = 12;
        break;
    case 12:
    {
        const swf::character* anim = list ? list->GetAnimation() : nullptr;
        std::fprintf(stderr, "rookmere: released, the achievements list %s from frame %d\n",
                     anim && anim->get_play_state() == swf::character::PLAY ? "scrolls on" : "stands",
                     list ? list->GetDragFrame() : -1);
        w.since = sinceStart;
        w.step = 13;
        break;
    }
    case 13:
    case 14:
        // The statistics' button.
        if (sinceStart - w.since >= 500)
        {
            postWalkTouch(touches, w.step == 13 ? EMIE_LMOUSE_PRESSED_DOWN : EMIE_LMOUSE_LEFT_UP, 83, barY(1));
            ++w.step;
        }
        break;
    case 15:
        w.step = 20;
        list = walkedList(MenuManager::SLOT_STATISTICS);
        watch(sinceStart);
        break;
    case 20:
        if (w.refills >= 2 || sinceStart - w.since >= 15000)
        {
            report();
            w.step = 21;
        }
        break;
    case 21:
    case 22:
        // The credits' button.
        postWalkTouch(touches, w.step == 21 ? EMIE_LMOUSE_PRESSED_DOWN : EMIE_LMOUSE_LEFT_UP, 83, barY(3));
        ++w.step;
        break;
    case 23:
        w.step = 30;
        list = walkedList(MenuManager::SLOT_ABOUT);
        watch(sinceStart);
        break;
    case 30:
        if (w.refills >= 2 || sinceStart - w.since >= 15000)
        {
            report();
            // Back to the city: the menus closed, as the back buttons close
            // them.
            menus->popAll(false);
            std::fputs("rookmere: the information pages' walk is over\n", stderr);
            w.step = -1;
        }
        break;
    default:
        break;
    }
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
    // among them. With ROOKMERE_OPENING=0 they are stopped before they run
    // (the city as it stands, for the shots of everything else).
    ScriptManager* scripts = ScriptManager::getInstance();
    Mission* mission = scripts->getMission();
    std::fprintf(stderr, "rookmere: %d missions; M starts the first\n", mission->getMissionCount());
    const char* openingWanted = std::getenv("ROOKMERE_OPENING");
    const bool playOpening = !(openingWanted && *openingWanted == '0');
    int runningScripts = 0;
    for (int i = 0; i < scripts->getScriptCount(); ++i)
        if (Script* script = scripts->findScript(i))
            if (script->getState() == Script::Running)
            {
                ++runningScripts;
                if (!playOpening)
                    script->setState(Script::Stopped, -1);
            }
    std::fprintf(stderr, "rookmere: %d scripts, %d started%s\n", scripts->getScriptCount(), runningScripts,
                 playOpening ? "" : " and stopped");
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
    const char* drive = std::getenv("ROOKMERE_DRIVE");
    if (player)
    {
        followPlayer(camera, player);
        // Placed and turned as a new game places it: the follow camera
        // starts again behind it.
        if (!(drive && *drive))
            CameraManager::getInstance()->enterMode(CameraManager::MODE_FOLLOW, player, 0, 0);
        std::fprintf(stderr, "rookmere: the player stands at %.0f, %.0f, %.0f\n", player->GetPosition().X,
                     player->GetPosition().Y, player->GetPosition().Z);
    }
    // The first parked taxi is the car to drive (with ROOKMERE_DRIVE set,
    // or with no player): its ground probes on the height map, behind it
    // the camera.
    if (!player || (drive && *drive))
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
        // ROOKMERE_DRIVE=1 holds the throttle from the start (a screenshot
        // of the car under way).
        if (drive && *drive == '1')
            car->setHeldThrottle(1);
        std::fprintf(stderr, "rookmere: the arrow keys drive car_taxi_parked_01\n");
    }
    // Nothing to follow: the arrow keys turn and walk the overview camera,
    // which the camera manager's follow camera must not take.
    const bool overview = !receiver.Player && !receiver.Car;
    // With ROOKMERE_ENTER the player takes the second taxi: it stays parked.
    const char* enter = std::getenv("ROOKMERE_ENTER");
    const bool riding = player && receiver.Player && enter && *enter;
    Vehicle* taxi = riding ? nullptr : startSelfDrivingTaxi(receiver.Car);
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
    // With ROOKMERE_ENTER the player walks to the other parked taxi and
    // takes it.
    PlayerRide ride;
    if (riding)
    {
        ride.Car = dynamic_cast<Vehicle*>(GameObjectManager::s_gom->GetGameObjectByName(
            std::string(parked && parked->getName() ? parked->getName() : "") == "car_taxi_parked_01"
                ? "car_taxi_parked_02"
                : "car_taxi_parked_01",
            false));
        if (ride.Car)
        {
            player->setNearVehicle(ride.Car);
            player->initDriving(true);
            receiver.Player = nullptr;
            std::fprintf(stderr, "rookmere: the player walks to %s\n", ride.Car->getName());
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
    const char* shootSoon = std::getenv("ROOKMERE_SHOOT");
    if (shootSoon && *shootSoon)
    {
        const long shots = std::strtol(shootSoon, nullptr, 10);
        aiFrame.shotsLeft = shots > 1 ? static_cast<int>(shots > 50 ? 50 : shots) : 1;
    }
    const char* fireSoon = std::getenv("ROOKMERE_FIRE");
    const bool autoFire = receiver.Player && fireSoon && *fireSoon == '1';
    u32 burstAt = 0, firedAt = 0;
    bool fireHeld = false;
    if (player)
    {
        arsenal->unlockWeapon(Weapon::PISTOL);
        arsenal->unlockWeapon(Weapon::LAUNCHER);
        // The rifle: attack raises its scope, a drag aims.
        arsenal->unlockWeapon(Weapon::SNIPER);
        if (Weapon* launcher = arsenal->getWeaponInList(Weapon::LAUNCHER, -1))
            arsenal->setAmmo(launcher->getAmmoType(), 20, -1);
        const char* held = std::getenv("ROOKMERE_WEAPON");
        arsenal->swapWeapon(held ? static_cast<int>(std::strtol(held, nullptr, 10)) : Weapon::FISTS);
        if (Weapon* w = arsenal->getCurrentWeapon())
            std::fprintf(stderr, "rookmere: the player holds weapon %d\n", w->getWeaponType());
    }
    const char* targetSoon = std::getenv("ROOKMERE_TARGET");
    const bool autoTarget = receiver.Player && targetSoon && *targetSoon == '1';
    bool autoTargeted = false;
    LevelObject* targetSeen = nullptr;
    std::string targetName;
    u32 targetedAt = 0;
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
    EventManager* events = app->getEventManager();
    const char* mapSoon = std::getenv("ROOKMERE_MAP");
    int mapStep = mapSoon && *mapSoon == '1' ? 0 : -1;
    const char* optionsSoon = std::getenv("ROOKMERE_OPTIONS");
    int optionsStep = optionsSoon && *optionsSoon == '1' ? 0 : -1;
    bool optionsRunning = optionsStep >= 0;
    const char* infosSoon = std::getenv("ROOKMERE_INFOS");
    InfoWalk infoWalk;
    infoWalk.step = infosSoon && *infosSoon == '1' ? 0 : -1;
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
        // T (or ROOKMERE_TARGET a second in): the nearest live pedestrian
        // becomes the player's target, as a tap on it would make it, or the
        // target is let go.
        if (autoTarget && !autoTargeted && now - started >= 1000)
            receiver.ToggleTarget = autoTargeted = true;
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
            // While the test city's demo script waits at its marker, the
            // player is taken there and the script starts the mission itself
            // (its title, then its own steps); otherwise the frame begins bare.
            Script* demo = scripts->findScript(DEMO_SCRIPT_INDEX);
            LevelObject* marker = GameObjectManager::s_gom->GetGameObjectByName(DEMO_MARKER_NAME, false);
            const bool demoWaits = demo && demo->getState() == Script::Running && marker && marker->isEnabled();
            if (mission->getState() == Mission::STATE_IDLE && demoWaits && player)
            {
                Vehicle* car = player->getVehicle();
                scripts->moveObject(car ? static_cast<LevelObject*>(car) : player, marker);
                std::fputs("rookmere: the player is taken to the demo's marker\n", stderr);
            }
            else if (mission->getState() == Mission::STATE_IDLE && !scripts->missionStart(0, -1))
                std::fputs("rookmere: no mission to start\n", stderr);
            // The phase it starts in, before a long frame can carry the
            // mission past it.
            reportMission(mission, shownMission);
        }
        if (player && ride.Car)
            stepRide(player, ride, dt);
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
        // ROOKMERE_FIRE a second in: the attack button held.
        if (autoFire && now - started >= 1000)
            receiver.Fire = true;
        // The attack button held, as the HUD's button raises it: pressed on
        // the first frame, held on the next ones, to the active handler
        // (with the rifle the press raises the scope).
        if (receiver.Fire && receiver.Player)
            if (EventManager* events = app->getEventManager())
                events->raise(EvVirtualButton(fireHeld ? EvVirtualButton::VB_HELD : EvVirtualButton::VB_PRESSED,
                                              EvVButton::ButtonType::BT_ATTACK));
        fireHeld = receiver.Fire && receiver.Player;
        // A burst rocket is reported before the in-game frame takes it away.
        for (LevelObject* o = GameObjectManager::s_gom->GetFirst(0); o; o = o->getNext())
            if (dynamic_cast<Rocket*>(o) && (o->getFlags() & LevelObject::FLAG_EXPIRED) && burstAt != now)
            {
                std::fprintf(stderr, "rookmere: a rocket burst at %.0f, %.0f, %.0f\n", o->GetPosition().X,
                             o->GetPosition().Y, o->GetPosition().Z);
                burstAt = now;
            }

        // The city's frame: objects, despawns, the player, the physics at
        // 1/60 s with the visible cars, the reach to cars and pickups, the
        // camera, the wanted level, the trails, then the octree's walk that
        // streams the static bodies, the billboard groups and the spawn
        // points and lists what the frame draws.
        const core::vector3df eye = camera->getPosition(), look = camera->getTarget();
        // The application's update list: the touches, the HUD's routing,
        // its elements.
        touches->update(static_cast<double>(dt));
        if (mapStep >= 0)
            stepMapWalkthrough(now - started, mapStep, touches, events);
        if (optionsRunning)
            optionsRunning = stepOptionsWalkthrough(now - started, optionsStep, touches, events);
        if (infoWalk.step >= 0)
            stepInfoWalkthrough(now - started, infoWalk, touches, events);
        hud->update(static_cast<double>(dt));
        for (std::size_t i = 0; i < app->getUpdateList().size(); ++i)
            app->getUpdateList()[i]->update(static_cast<double>(dt));
        overlays.step(machine, inGame, player, now - started);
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
        stepCityAI(now - started, aiFrame);
        if (player)
        {
            const LevelObject* before = targetSeen;
            reportTarget(player, targetSeen, targetName);
            if (targetSeen != before)
                targetedAt = now;
        }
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
        const u32 cycleBefore = Lock::getInstance()->getCycleStart();
        machine.draw();
        const u32 intoCycle = device->getTimer()->getRealTime() - Lock::s_lock->getCycleStart();
        const bool healthColour = Lock::s_lock->getCycleStart() == cycleBefore && intoCycle < Lock::CYCLE_WHITE_MS;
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
        // With ROOKMERE_TARGET the screenshot waits for the lock camera's
        // blend and the marker's health colour (not its white flash).
        bool shotWaits =
            autoTarget && (!autoTargeted || (player->_GetTarget() && (now - targetedAt < 500 || !healthColour)));
        // With ROOKMERE_FIRE it waits for the first shot (the launcher's:
        // its rocket's burst) and 100 ms more, 900 frames at most.
        if (autoFire)
        {
            const Weapon* held = arsenal->getCurrentWeapon();
            const bool launcher = held && held->getWeaponType() == Weapon::LAUNCHER;
            if (!firedAt && (launcher ? burstAt != 0 : held && held->getLastShot() != 0))
                firedAt = now;
            shotWaits = shotWaits || (frames < 900 && (!firedAt || now - firedAt < 100));
        }
        // A cut-scene's beginning and end, as the scripts play them.
        if (scripts->isInCinematic() != inCutscene)
        {
            inCutscene = !inCutscene;
            std::fputs(inCutscene ? "rookmere: a cut-scene begins\n" : "rookmere: the cut-scene is over\n", stderr);
        }
        // With ROOKMERE_OPTIONS it waits for the last tap's outcome.
        shotWaits = shotWaits || (frames < 900 && optionsRunning);
        shotWaits = shotWaits || overlays.holdsScreenshot(frames);
        // With ROOKMERE_INFOS it waits for the walk's end.
        shotWaits = shotWaits || (infoWalk.step >= 0 && frames < 3000);
        if (takeScreenshot && frames >= kCityScreenshotFrames && !shotWaits)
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

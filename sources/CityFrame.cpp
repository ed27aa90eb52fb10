// The city in the test frame: `rookmere --test-frame` with ROOKMERE_CITY
// naming a city folder ("cityparts.array" naming each part's world
// descriptor, the parts' scenes and objects with their textures, the models
// they place by reference, the performance selector and profiles, the sky's
// "backgroundTex.tga" and "add-sun.tga", the impact effect
// "beretta_flash.bcol"). The city loads as the in-game load does: the
// desktop's performance profile (fog and the low-resolution city's
// distance), every part's scenes through its descriptor (external
// references replaced by their scenes through the game's factory, collision
// quads made into collision sets, level-of-detail groups reduced to their
// first level), then every part's objects; the billboard groups are taken
// out of the city, the rest compiled into the batch grid, and so is the
// low-resolution city. The objects of lists 0 and 1 update each frame, so
// that checkpoints show as the camera comes within 10000. It is drawn by the
// city's scene manager under the sky box with its sun,
// with the billboard groups listed as the visibility pass lists them, seen
// through the camera manager's camera (z up). The city's physics world
// stands over its height map with the static bodies of every collision
// set, and its cars step at a fixed 1/60 s. The F key fires a tracer from
// the camera towards its target, ending in the impact effect.
//
// A city folder that also holds the clip library ("anim_ingame.bcol") and
// the player's model ("char_pthug.bcol") gets the player: it stands on the
// first street, the arrow keys walk and run it as the on-foot keys do (by
// root motion in the physics world, on the ground's heights, against the
// bodies of every wall and kerb), and the camera manager's follow camera
// keeps behind it. With ROOKMERE_DRIVE set, or with no player, the arrow
// keys drive the first parked taxi instead (its held throttle and
// steering) under the camera manager's vehicle camera; ROOKMERE_DRIVE=1
// also holds its throttle from the start. The R key repairs the driven car,
// and its tyres leave skid marks on the road. With neither, the arrow keys
// turn and walk the camera.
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
// (knocking down whoever is in the way) and jumps out at speed. With
// ROOKMERE_SPAWN set the streets' spawn points fill them with pedestrians,
// traffic and parked cars ahead of the camera.
//
// The AI controllers steer the city: its pedestrians walk from random point
// to random point, the guard keeps its post, the pedestrian nearest the
// player's start walks a beat as a police officer, and spawned characters and traffic get theirs
// from the spawn points. The F key's shot is heard by the police within
// 3000 (the wanted level rises to a star and the officer attacks) and
// scatters the civilians within 5000; with ROOKMERE_SPAWN set the spawn
// points then send police on foot and in cars, which chase the player with
// their sirens once they see him. Each change of the wanted level is
// reported; out of the police's sight it falls a star 15 s later.
// ROOKMERE_SHOOT=1 fires the F key's shot once, 2 s in.
//
// The walking player holds the arsenal the weapon manager keeps: fists, the
// pistol and the rocket launcher, with ammunition. W puts the next weapon in
// hand; G held fires it (the pistol flashes and traces, the rocket flies and
// bursts with the shared effect, shakes the view and throws the pedestrians
// and cars around it). ROOKMERE_WEAPON=n starts with weapon n in hand and
// ROOKMERE_FIRE=1 holds the trigger from a second in.
#include "MenuOverlay.h"
#include "TestFrame.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/WorldDescriptor.h"
#include "Interface/CameraManager.h"
#include "Interface/Lock.h"
#include "Gameplay/AIManager.h"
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
// How far a key turns (radians) and walks the camera.
const f32 kCityTurnStep = 0.08f;
const f32 kCityWalkStep = 100.0f;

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

// ---- the city's AI: controllers, the police and the wanted level ----

// The event manager the controllers and the wanted level listen to, made
// as the application's start-up makes it, before the player's context asks
// for the wanted level.
void startCityEvents()
{
    if (!Application::GetInstance()->getEventManager())
        Application::GetInstance()->setEventManager(new EventManager());
}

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

// The AI's part of the frame: with ROOKMERE_SHOOT set the F key's shot is
// fired once, 2 s in; a change of the wanted level, or of the police units
// that see the player, is reported.
struct CityAIFrame
{
    bool shootSoon = false;
    bool shot = false;
    int shownLevel = -1;
    int shownUnits = -1;
};

void stepCityAI(u32 sinceStart, CityAIFrame& frame)
{
    if (frame.shootSoon && !frame.shot && sinceStart >= 2000)
    {
        frame.shot = true;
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

// The F key fires a tracer from just below the camera towards what it
// looks at; the arrow keys turn the camera about the vertical and walk it
// along its view.
class CityFrameReceiver : public duz::IEventReceiver
{
public:
    bool OnEvent(const SEvent& event) override
    {
        if (event.EventType != EET_KEY_INPUT_EVENT || !Camera)
            return false;
        if (Player)
            switch (event.KeyInput.Key)
            {
            case kCityKeyUp:
            case kCityKeyDown:
            case kCityKeyLeft:
            case kCityKeyRight:
            {
                // Held keys, as the on-foot controls hold them.
                bool* held = event.KeyInput.Key == kCityKeyUp     ? &Forward
                             : event.KeyInput.Key == kCityKeyDown ? &Back
                             : event.KeyInput.Key == kCityKeyLeft ? &Left
                                                                  : &Right;
                *held = event.KeyInput.PressedDown;
                Player->setKeys(Forward, Right, Back, Left);
                if (!Forward && !Right && !Back && !Left)
                    Player->stopMoving(false);
                return true;
            }
            default:
                break;
            }
        if (Player && event.KeyInput.PressedDown && (event.KeyInput.Char == L't' || event.KeyInput.Char == L'T'))
        {
            ToggleTarget = true;
            return true;
        }
        // G is the attack button, held; W the weapon switch.
        if (Player && (event.KeyInput.Char == L'g' || event.KeyInput.Char == L'G'))
        {
            Fire = event.KeyInput.PressedDown;
            return true;
        }
        if (Player && event.KeyInput.PressedDown && (event.KeyInput.Char == L'w' || event.KeyInput.Char == L'W'))
        {
            SwitchWeapon = true;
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
    // The one the arrow keys move: the player, else the car.
    PlayerTest* Player = nullptr;
    Vehicle* Car = nullptr;
    bool Forward = false, Back = false, Left = false, Right = false;
    // T was pressed: the frame targets or lets go.
    bool ToggleTarget = false;
    // G is held; W was pressed.
    bool Fire = false;
    bool SwitchWeapon = false;
};

// The static bodies of every collision set at or below node (walls, kerbs,
// ramps), as the octree's walk makes those in view; the test city is small
// enough to have them all at once.
void makeCollisionBodies(scene::ISceneNode* node)
{
    if (auto* set = static_cast<CollisionBodyDef*>(node->getGameData()))
        if (!set->m_bodiesCreated && PhysicAttributes::s_world)
        {
            for (u32 i = 0; i < set->m_bodyDefs.size() && i < set->m_shapeDefs.size(); ++i)
                if (phys::Body* body = PhysicAttributes::s_world->CreateBody(set->m_bodyDefs[i]))
                {
                    body->CreateShape(set->m_shapeDefs[i]);
                    set->m_bodies.push_back(body);
                }
            set->m_bodiesCreated = true;
        }
    for (scene::ISceneNode* child : node->getChildren())
        makeCollisionBodies(child);
}

bool cityFrameHas(const char* name)
{
    std::error_code missing;
    return std::filesystem::is_regular_file(name, missing);
}

// The player on the first street (row 4 of the test city's map, heading
// -x), over the ground and in the physics world already made.
PlayerTest* makeCityPlayer()
{
    if (!PhysicAttributes::s_world || !PhysicAttributes::s_heightmap || !cityFrameHas("./anim_ingame.bcol") ||
        !cityFrameHas(PlayerTest::kContextModel[0]))
        return nullptr;
    auto* player = new PlayerTest(PhysicAttributes::s_world);
    player->switchContext(PlayerTest::CONTEXT_CITY, false);
    const core::vector3df start(-4200, -2600, 100);
    player->SetPosition(start);
    if (PhysicAttributes* physics = player->getPhysicAttributes())
        if (physics->m_probeCount > 0)
            PhysicAttributes::SetHeightAttributes(PhysicAttributes::s_heightmap, start, physics->m_probes[0]);
    player->turnToward(start + core::vector3df(-1000, 0, 0));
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
// pulls a driver out if there is one), gets in and sits; the driving
// controls' hand-over is made where the control manager will make it, at
// the seated step. It then drives with the throttle held until 30 km/h (or
// for 8 s) and jumps out at speed, each step reported on standard error.
struct PlayerRide
{
    Vehicle* Car = nullptr;
    s32 State = -1;
    u32 DrivenFor = 0;
    bool Out = false;
};

void stepRide(PlayerTest* player, PlayerRide& ride, s32 dt)
{
    static const char* const steps[17] = {"is on foot or driving", "is at the door", "opens the door", "has the door open",
                                          "gets in", "is seated", "gets out", "is out", "climbs out",
                                          "jumps out", "is jumping out", "has jumped out", "pulls the driver out",
                                          "throws the driver out", "is thrown out", "is being thrown out",
                                          "has been thrown out"};
    if (player->getCarState() == playertest::PlayerCarState::CAR_SEATED && !player->getVehicle())
    {
        player->startDriving();
        player->updateCarInteraction();
        CameraManager::getInstance()->enterMode(CameraManager::MODE_VEHICLE, ride.Car, 0, 0);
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

// A car of the city steps as the in-game frame steps the visible ones: its
// physics at a fixed 1/60 s over the frame's time (0 to 250 ms), then its
// frame end. Its Update ran with the objects of list 0.
void stepCars(s32 ms, f32& carry)
{
    if (!PhysicAttributes::s_world)
        return;
    std::vector<Vehicle*> cars;
    for (LevelObject* o = GameObjectManager::s_gom->GetFirst(0); o; o = o->getNext())
        if (auto* car = dynamic_cast<Vehicle*>(o))
            if (car->getChassis())
                cars.push_back(car);
    const f32 step = 1.0f / 60;
    carry += static_cast<f32>(std::min(std::max(ms, 0), 250)) / 1000.0f;
    while (carry >= step)
    {
        carry -= step;
        for (Vehicle* car : cars)
            car->UpdatePhysic(step);
        PhysicAttributes::s_world->Step(step, 10);
        for (Vehicle* car : cars)
            car->stepPhysic();
    }
    for (Vehicle* car : cars)
        car->step();
}

// The live pedestrian (a non-player character of list 0, shown) nearest
// the player, or null.
NPC* nearestPedestrian(PlayerTest* player)
{
    NPC* nearest = nullptr;
    f32 best = 0;
    for (LevelObject* o = GameObjectManager::s_gom->GetFirst(0); o; o = o->getNext())
    {
        auto* n = dynamic_cast<NPC*>(o);
        if (!n || n->isDead() || n->getHealth() <= 0 || !n->getSceneNode() || !n->getSceneNode()->isVisible())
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
    // The sky box and the tracers find the device through the application,
    // and the renderer start-up makes.
    Application::GetInstance()->setDevice(device);
    startCityEvents();
    if (auto* gl = dynamic_cast<video::CCommonGLDriver*>(driver))
        Application::s_materialRenderer = DUZ_NEW CCustomMaterialRenderer_VERTEX_COLOR_ALPHA(gl);

    scene::ICameraSceneNode* camera = CameraManager::getInstance()->getCamera();
    // Load step 0: the desktop's profile.
    ZA3DAdavi::setPerformanceType("desktop");
    const bool profiled = ZA3DAdavi::loadPerformanceProfile("./PhonePerformanceProfiles.gmap");
    SceneNodeManager::getInstance()->setup();
    // Steps 2 and 3: the object manager, the part list, every part's scenes
    // (its spawn points have no class yet); step 5: every part's objects.
    // The physics world over the height map and its navigation tables, so
    // that the cars loaded with the objects get their bodies.
    PhysicAttributes::InitWorld();
    if (scene::ISceneNode* ground = city->loadColladaScene("./santa_monica_heightmap.bcol"))
    {
        PhysicAttributes::CreateNeighborTris(ground, 0);
        ground->drop();
        PhysicAttributes::LoadArrays("./nav_mesh_arrays.bin");
    }
    GameObjectManager::Setup();
    LevelObject::setup();
    char** names = nullptr;
    const s32 partCount = ZA3DAdavi::loadCityDesc("./cityparts.array", names);
    ZA3DAdavi::city = nullptr;
    for (s32 i = 0; i < partCount; ++i)
    {
        WorldDescriptor descriptor(names[i]);
        ZA3DAdavi::loadCityVisual(&descriptor);
    }
    // With ROOKMERE_SPAWN set the street's spawn points load (in a pass of
    // their own, as the in-game load reads them) and fill the streets.
    const char* spawning = std::getenv("ROOKMERE_SPAWN");
    std::vector<SpawnPoint*> spawnPoints;
    if (spawning && *spawning)
        for (s32 i = 0; i < partCount; ++i)
        {
            WorldDescriptor descriptor(names[i]);
            World::GetInstance()->AddFromDescriptor(&descriptor, true);
        }
    for (s32 i = 0; i < partCount; ++i)
    {
        WorldDescriptor descriptor(names[i]);
        World::GetInstance()->AddFromDescriptor(&descriptor, false);
    }
    ZA3DAdavi::freeCityDesc(names, partCount);
    for (SpawnPoint* point : SpawnPoint::s_spawnPoints)
        spawnPoints.push_back(point);
    SpawnPoint::CreateAllSpawnInstances();
    if (!spawnPoints.empty())
        std::fprintf(stderr, "rookmere: %zu spawn points\n", spawnPoints.size());
    scene::ISceneNode* cityRoot = ZA3DAdavi::city ? ZA3DAdavi::city : city->addEmptySceneNode();
    core::aabbox3d<f32> bounds(core::vector3df(0, 0, 0));
    bool bounded = false;
    for (scene::ISceneNode* part : cityRoot->getChildren())
        if (auto* root = dynamic_cast<collada::CRootSceneNode*>(part))
        {
            if (bounded)
                bounds.addInternalBox(root->getWorldSceneBox());
            else
                bounds = root->getWorldSceneBox();
            bounded = true;
        }
    std::fprintf(stderr, "rookmere: %d city parts, objects in lists 0, 1, 2: %d, %d, %d\n", partCount,
                 GameObjectManager::s_gom->getObjectList(0)->Size(), GameObjectManager::s_gom->getObjectList(1)->Size(),
                 GameObjectManager::s_gom->getObjectList(2)->Size());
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

    // Compiled as the in-game load does. The cars and the characters move:
    // hidden, they (and the characters' shadows) stay out of the batch.
    std::vector<scene::ISceneNode*> cars;
    for (LevelObject* o = GameObjectManager::s_gom->GetFirst(0); o; o = o->getNext())
    {
        auto* character = dynamic_cast<Character*>(o);
        if (!dynamic_cast<Vehicle*>(o) && !character)
            continue;
        for (scene::ISceneNode* node : {o->getSceneNode(), character ? character->getAnimationInfo().shadowNode : nullptr})
            if (node && node->isVisible())
            {
                cars.push_back(node);
                node->setVisible(false);
            }
    }
    city->setBatchRoot(cityRoot);
    city->disableCulling();
    city->collectAllNodes();
    city->enableCulling();
    city->compileBatch();
    city->toggleCullBatch();
    city->getRenderableNodeList().set_used(0);
    for (scene::ISceneNode* car : cars)
        car->setVisible(true);
    // The low-resolution city likewise, keeping only its batch, beyond the
    // profile's distance.
    CLowResCitySceneManager* lowRes = city->getLowResCitySceneManager();
    for (const char* alpha : {"props_alpha.tga", "props_alpha_01.tga"})
        ZA3DAdavi::SetMaterialTypeCondition(lowRes->getRootSceneNode(), video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF,
                                            driver->getTexture(alpha));
    lowRes->disableCulling();
    lowRes->collectAllNodes();
    lowRes->enableCulling();
    lowRes->compileBatch();
    lowRes->toggleCullBatch();
    lowRes->getRenderableNodeList().set_used(0);
    lowRes->setNearPlane(static_cast<f32>(ZA3DAdavi::s_phonePerformanceProfile.cityDistance));
    while (lowRes->getRootSceneNode()->getChildren().size() > 1)
        lowRes->getRootSceneNode()->removeChild(*lowRes->getRootSceneNode()->getChildren().begin());
    std::fprintf(stderr, "rookmere: low-resolution city from %d units\n",
                 ZA3DAdavi::s_phonePerformanceProfile.cityDistance);
    // The fog of load step 12, centred on the profile's distance (without a
    // profile there is no distance to centre it on: no fog).
    const f32 distance = static_cast<f32>(ZA3DAdavi::s_phonePerformanceProfile.cityDistance);
    if (profiled)
        driver->setFog(video::SColor(0xFFFFDAA0u), true, distance - 13000.0f, distance + 10000.0f, 0.00001f, false,
                       false);
    else
        driver->setFog(video::SColor(0xFFFFDAA0u), true, 1e9f, 2e9f, 0.00001f, false, false);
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
    // Kept where the player's context switch finds it.
    ZA3DAdavi::s_skyBox = sky;
    ZA3DAdavi::s_skyBoxTexture = background;
    auto* traces = new BulletTraceManager();
    city->getRootSceneNode()->addChild(traces);
    traces->drop();

    CityFrameReceiver receiver;
    receiver.Camera = camera;
    receiver.Traces = traces;
    makeCollisionBodies(city->getRootSceneNode());
    PlayerTest* player = makeCityPlayer();
    const char* drive = std::getenv("ROOKMERE_DRIVE");
    if (player)
    {
        followPlayer(camera, player);
        // The camera manager's follow camera takes it from there (when the
        // arrow keys walk the player).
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
    // The pool of tyre marks the city load makes.
    ZA3DAdavi::s_trailMgr = new TrailMgr();
    ZA3DAdavi::s_trailMgr->Init(4, 60, 0, 600, 25.0f, 0.15f);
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
    const bool steered = giveCityControllers();
    CityAIFrame aiFrame;
    const char* shootSoon = std::getenv("ROOKMERE_SHOOT");
    aiFrame.shootSoon = shootSoon && *shootSoon;
    std::vector<core::vector3df> walkerStarts;
    for (NPC* n : walkers)
        walkerStarts.push_back(n->GetPosition());
    u32 lastWalkerReport = device->getTimer()->getRealTime();
    f32 physicsCarry = 0;
    // The lock-on marker, as the in-game state's first drawing makes it.
    Lock::getInstance();
    // The player's arsenal, as the application makes the manager and the
    // city's load fills it; the shots' tracers go to the frame's.
    ZA3DAdavi::s_bulletTraceManager = traces;
    traces->grab();
    auto* arsenal = new WeaponManager();
    WeaponManager::setInstance(arsenal);
    const char* fireSoon = std::getenv("ROOKMERE_FIRE");
    const bool autoFire = receiver.Player && fireSoon && *fireSoon == '1';
    u32 burstAt = 0, firedAt = 0;
    bool fireHeld = false;
    if (player)
    {
        arsenal->setPlayer(player);
        arsenal->init();
        arsenal->unlockWeapon(Weapon::PISTOL);
        arsenal->unlockWeapon(Weapon::LAUNCHER);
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
    device->setEventReceiver(&receiver);
    SetTestFrameScene(city, nullptr);

    const char* screenshot = std::getenv("ROOKMERE_SCREENSHOT");
    const bool takeScreenshot = screenshot && *screenshot;
    int status = 0;
    u32 frames = 0;
    u32 lastTime = device->getTimer()->getRealTime();
    s32 shownCheckpoints = -1;
    s32 spawnedShown = 0;
    while (device->run())
    {
        const u32 now = device->getTimer()->getRealTime();
        const s32 dt = static_cast<s32>(now - lastTime);
        lastTime = now;
        // The objects outside the enable cycle, then the enabled ones, as
        // the in-game frame runs them: checkpoints come and go with the
        // camera's distance.
        GameObjectManager::s_gom->getObjectList(1)->UpdateGameObjects(dt, false);
        GameObjectManager::s_gom->getObjectList(0)->UpdateGameObjects(dt, false);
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
        // W: the next weapon in hand; G held (or ROOKMERE_FIRE a second
        // in): the attack button.
        if (receiver.SwitchWeapon && receiver.Player)
        {
            receiver.SwitchWeapon = false;
            if (Weapon* w = arsenal->nextWeapon(1))
            {
                arsenal->swapWeapon();
                player->switchWeapon(false);
                std::fprintf(stderr, "rookmere: the player holds weapon %d\n", w->getWeaponType());
            }
        }
        if (autoFire && now - started >= 1000)
            receiver.Fire = true;
        // A press starts an attack, a held button fires on (as the on-foot
        // controls call them).
        if (receiver.Fire && receiver.Player)
            player->attack(!fireHeld);
        fireHeld = receiver.Fire && receiver.Player;
        // A burst rocket is taken away, as the in-game update despawns it.
        for (LevelObject* o = GameObjectManager::s_gom->GetFirst(0); o;)
        {
            LevelObject* next = o->getNext();
            if (dynamic_cast<Rocket*>(o) && (o->getFlags() & LevelObject::FLAG_EXPIRED))
            {
                std::fprintf(stderr, "rookmere: a rocket burst at %.0f, %.0f, %.0f\n", o->GetPosition().X,
                             o->GetPosition().Y, o->GetPosition().Z);
                burstAt = now;
                GameObjectManager::s_gom->RemoveAndDestroy(o);
            }
            o = next;
        }
        // The player, then the physics in fixed steps of 1/60 s with the
        // cars, then its node on its body, as the in-game frame runs them.
        if (player)
        {
            player->Update();
            const LevelObject* before = targetSeen;
            reportTarget(player, targetSeen, targetName);
            if (targetSeen != before)
                targetedAt = now;
        }
        if (player && ride.Car)
            stepRide(player, ride, dt);
        // The spawn points tick as the octree walk reaches them (all of them
        // in the small test city), ahead of the camera.
        if (!spawnPoints.empty())
        {
            SpawnPoint::UpdateSpawnCenters();
            for (SpawnPoint* point : spawnPoints)
                point->Update(dt);
            GameObjectManager* gom = GameObjectManager::s_gom;
            const s32 ambient = gom->GetGameObjectCountOfType(3) + gom->GetGameObjectCountOfType(5) +
                                gom->GetGameObjectCountOfType(11) + gom->GetGameObjectCountOfType(16);
            if (ambient != spawnedShown)
                std::fprintf(stderr, "rookmere: %d spawned in the streets\n", ambient);
            spawnedShown = ambient;
        }
        if (pedestrian)
            stepPedestrian(pedestrian, dt, pedestrianClip);
        stepCars(dt, physicsCarry);
        steerSelfDrivingTaxi(taxi, taxiNext);
        ZA3DAdavi::s_trailMgr->Update();
        // The wanted level's escape timers: a star lost every 15 s out of
        // the police's sight.
        WantedLevelManager::getInstance()->update(static_cast<double>(dt));
        stepCityAI(now - started, aiFrame);
        if (player)
            player->UpdateSceneNode();
        if (pedestrian)
            pedestrian->updatePosition(pedestrian->GetRotation());
        // The player takes a pickup within 100 of it, when it is of use.
        if (player)
            for (LevelObject* o = GameObjectManager::s_gom->GetFirst(0); o;)
            {
                LevelObject* next = o->getNext();
                if (auto* item = dynamic_cast<Item*>(o))
                    if (item->GetPosition().getDistanceFromSQ(player->GetPosition()) < 100.0f * 100.0f)
                        item->pickup();
                o = next;
            }
        if (receiver.Player || receiver.Car || ride.Car)
        {
            // The camera manager's camera: the follow camera 450 behind the
            // walking player, or the car's chase camera at the car's own
            // distances, pulling back as it speeds up.
            CameraManager::getInstance()->update(static_cast<f32>(dt));
        }
        s32 shown = 0;
        for (LevelObject* o = GameObjectManager::s_gom->GetFirst(0); o; o = o->getNext())
            shown += o->getKind() == 6 ? 1 : 0;
        if (shown != shownCheckpoints)
            std::fprintf(stderr, "rookmere: %d checkpoints shown\n", shown);
        shownCheckpoints = shown;
        city->update(-123456.0f, false);
        // The in-game drawing's marker: its colour by the target's health
        // and the time, or let go of a dead target.
        const u32 cycleBefore = Lock::getInstance()->getCycleStart();
        Lock::getInstance()->render();
        const u32 intoCycle = device->getTimer()->getRealTime() - Lock::s_lock->getCycleStart();
        const bool healthColour = Lock::s_lock->getCycleStart() == cycleBefore && intoCycle < Lock::CYCLE_WHITE_MS;
        listFrame(city, billboards, sky, traces);
        // The shown objects' nodes (the checkpoints' rings, the cars) are
        // listed too.
        for (LevelObject* o = GameObjectManager::s_gom->GetFirst(0); o; o = o->getNext())
            if (scene::ISceneNode* node = o->getSceneNode())
                if (node->isVisible())
                    node->getSceneNodesFromType(scene::ESNT_ANY, city->getRenderableNodeList());
        // The explosion effect, as the visibility pass registers it.
        if (scene::ISceneNode* blast = Explosion::getExplosionNode())
            if (blast->isVisible())
                blast->getSceneNodesFromType(scene::ESNT_ANY, city->getRenderableNodeList());
        // The cars' and characters' shadows and the pickups' glows lie under
        // the root.
        for (LevelObject* o = GameObjectManager::s_gom->GetFirst(0); o; o = o->getNext())
        {
            scene::ISceneNode* apart = nullptr;
            if (auto* car = dynamic_cast<Vehicle*>(o))
                apart = car->getShadowNode();
            else if (auto* character = dynamic_cast<Character*>(o))
                apart = character->getAnimationInfo().shadowNode;
            else if (auto* item = dynamic_cast<Item*>(o))
                apart = item->getGlowNode();
            if (apart && apart->isVisible())
                apart->getSceneNodesFromType(scene::ESNT_ANY, city->getRenderableNodeList());
        }
        // The tyre marks still showing.
        for (int i = 0; i < ZA3DAdavi::s_trailMgr->getCount(); ++i)
            if (Trail* trail = ZA3DAdavi::s_trailMgr->getTrail(i))
                if (scene::ISceneNode* marks = trail->getMeshNode())
                    if (marks->isVisible())
                        city->getRenderableNodeList().push_back(marks);
        if (player && player->getSceneNode())
        {
            player->getSceneNode()->getSceneNodesFromType(scene::ESNT_ANY, city->getRenderableNodeList());
            if (scene::ISceneNode* shadow = player->getAnimationInfo().shadowNode)
                shadow->getSceneNodesFromType(scene::ESNT_ANY, city->getRenderableNodeList());
        }
        // The lock-on marker's quad after the player, as the visibility
        // pass lists it.
        if (scene::ISceneNode* marker = Lock::s_lock->getNode())
            if (marker->isVisible())
                marker->getSceneNodesFromType(
                    static_cast<scene::ESCENE_NODE_TYPE>(scene::makeSceneNodeTypeCode('d', 'a', 'e', 'm')),
                    city->getRenderableNodeList());
        driver->setClearColor(video::SColor(255, 0, 0, 0));
        driver->beginScene();
        driver->clearBuffers(3);
        city->drawAll(nullptr);
        menus.update(static_cast<u32>(dt));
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
        if (takeScreenshot && frames >= kCityScreenshotFrames && !shotWaits)
        {
            status = writeCityScreenshot(driver, screenshot) ? 0 : 1;
            driver->swapBuffers();
            break;
        }
        driver->swapBuffers();
        device->sleep(16);
    }

    menus.close();
    SetTestFrameScene(nullptr, nullptr);
    device->setEventReceiver(nullptr);
    delete player;
    // The weapons leave the player's hands with him; the rockets in flight
    // go with the objects.
    delete arsenal;
    if (ZA3DAdavi::s_bulletTraceManager)
        ZA3DAdavi::s_bulletTraceManager->drop();
    ZA3DAdavi::s_bulletTraceManager = nullptr;
    ZA3DAdavi::s_skyBox = nullptr;
    ZA3DAdavi::s_skyBoxTexture = nullptr;
    Character::cleanTimelineController();
    for (scene::ISceneNode* group : billboards)
        group->drop();
    GameObjectManager::Clear();
    SpawnPoint::ClearAllSpawnInstances();
    // The cars gave their marks back as they went; the pool goes after them.
    ZA3DAdavi::s_trailMgr->CleanUp();
    delete ZA3DAdavi::s_trailMgr;
    ZA3DAdavi::s_trailMgr = nullptr;
    SceneNodeManager::getInstance()->tearDown();
    World::ResetInstance();
    ZA3DAdavi::city = nullptr;
    ZA3DAdavi::resetPerformanceProfile();
    ZA3DAdavi::freeGameData(city->getRootSceneNode());
    // The world took the sets' bodies; it goes after them.
    PhysicAttributes::reset();
    CameraManager::clean();
    Lock::clean();
    Explosion::reset();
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

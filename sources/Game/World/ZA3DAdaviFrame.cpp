// The in-game state on the state stack: its hooks and the city's frame
// (objects, the fixed-rate physics, the player's reach to cars and pickups,
// the camera, the wanted level, the trails, the despawns, and last the
// octree's visibility walk).
#include "World/ZA3DAdavi.h"

#include "Core/Logs.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/SoundManager.h"
#include "Core/TouchScreenWin32.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/SideMissions.h"
#include "Gameplay/TrailMgr.h"
#include "Gameplay/WantedLevelManager.h"
#include "Interface/CHudManager.h"
#include "Interface/CameraManager.h"
#include "Interface/Lock.h"
#include "States/StateMachine.h"
#include "World/GameObjectList.h"
#include "World/GameObjectManager.h"
#include "World/Item.h"
#include "World/NPC.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/Body.h"
#include "World/Physics/Shape.h"
#include "World/Physics/World.h"
#include "World/PlayerTest.h"
#include "World/SceneNodeManager.h"
#include "World/SpawnPoint.h"
#include "World/Vehicle.h"

#include "device/VedidozeDevice.h"
#include "os/ITimer.h"
#include "os/os.h"
#include "scene/ISceneNode.h"
#include "video/IVideoDriver.h"

#include <cmath>
#include <cstdio>

using namespace duz;

namespace
{

// Kept for the whole run: the frame refills them and keeps their storage.
core::array<Vehicle*> s_frameVehicles;
core::array<LevelObject*> s_framePickables;

// Object flags that make an object a candidate for despawning: expired,
// spawned, disable pending.
const s32 kDespawnable = LevelObject::FLAG_EXPIRED | LevelObject::FLAG_SPAWNED | LevelObject::FLAG_DISABLE_PENDING;
// Squared distances from the spawn centre within which an object stays.
const f32 kVehicleStaySq = 32397042.0f;
const f32 kOtherStaySq = 9000000.0f;
// A chasing police unit stays while it is nearer the player than this.
const f32 kChaseStay = 15000.0f;

u32 frameClock()
{
    VedidozeDevice* device = Application::GetInstance()->getDevice();
    if (device && device->getTimer())
        return device->getTimer()->getRealTime();
    return os::Timer::getRealTime();
}

void frameTouchesForgotten()
{
    if (TouchScreenWin32* touches = Application::GetInstance()->getTouchScreen())
        touches->clear();
}

bool frameDriving(const PlayerTest* player)
{
    return player && (player->getCharacterFlags() & Character::IN_VEHICLE) && player->getVehicle();
}

bool isPlayersVehicle(const PlayerTest* player, const LevelObject* object)
{
    return player && object &&
           (object == player->getWalkToVehicle() || object == player->getNearVehicle() ||
            object == player->getLastUsedVehicle());
}

} // namespace

ZA3DAdavi::~ZA3DAdavi()
{
    if (EventManager* events = Application::GetInstance()->getEventManager())
        events->detach(4, this);
}

void ZA3DAdavi::ctor(const StateMachine*)
{
    if (playerTest)
        SoundManager::getInstance()->play(playerTest->getAmbientSound(), true, 0, true);
    if (CHudManager* hud = CHudManager::getInstance())
        hud->show();
    frameTouchesForgotten();
}

void ZA3DAdavi::resume(const StateMachine*)
{
    lastTime = frameClock();
    frameTouchesForgotten();
}

void ZA3DAdavi::wakeup(const StateMachine*)
{
    lastTime = frameClock();
    frameTouchesForgotten();
}

void ZA3DAdavi::draw(const StateMachine*) { Lock::getInstance()->render(); }

void ZA3DAdavi::draw2d(const StateMachine*) { SideMissionManager::draw(); }

bool ZA3DAdavi::onEvent(const IEvent* event, const EventManager*)
{
    const int id = event ? event->getEventID() : -1;
    Logs::infof("%i", id);
    if (id == 4)
        Logs::info("TOUCHSCREEN_PRESS");
    return false;
}

void ZA3DAdavi::update(StateMachine* machine)
{
    const u32 now = frameClock();
    const s32 dt = static_cast<s32>(now - lastTime);
    frame(dt, machine ? static_cast<s32>(machine->getTimeStamp()) : 0);
}

f32 ZA3DAdavi::physicsSeconds(s32 dt)
{
    const s32 ms = dt > 0 ? dt : 0;
    return ms <= 249 ? static_cast<f32>(ms) / 1000.0f : 0.25f;
}

bool ZA3DAdavi::withinBox(const core::vector3df& a, const core::vector3df& b, f32 range)
{
    // The differences are cut to whole units first: 299.9 lies within 300.
    const core::vector3df d = a - b;
    return range > std::fabs(std::trunc(d.X)) && range > std::fabs(std::trunc(d.Y)) &&
           range > std::fabs(std::trunc(d.Z));
}

void ZA3DAdavi::frame(s32 dt, s32 poolTime)
{
    frameUpdate(dt, poolTime);
    updateVisibility(dt);
    frameEnd();
}

void ZA3DAdavi::frameUpdate(s32 dt, s32 poolTime)
{
    Application* app = Application::GetInstance();
    PlayerTest* player = playerTest;
    GameObjectManager* objects = GameObjectManager::s_gom;

    // The car the player began to take gets its driver.
    if (Vehicle* taken = s_vehicle)
    {
        s_vehicle = nullptr;
        taken->initializeDriver();
    }

    SceneNodeManager::getInstance()->update(poolTime);
    SpawnPoint::UpdateSpawnCenters();
    if (objects)
        for (LevelObject* o = objects->GetFirst(1); o;)
        {
            LevelObject* next = o->getNext();
            o->Update(dt);
            o = next;
        }

    s_frameVehicles.set_used(0);
    s_framePickables.set_used(0);
    LevelObject* o = objects ? objects->GetFirst(0) : nullptr;
    while (o)
    {
        LevelObject* kept = checkForDespawn(o);
        if (kept != o)
        {
            // Its successor is checked in the same frame.
            o = kept;
            continue;
        }
        LevelObject* next = o->getNext();
        scene::ISceneNode* node = o->getSceneNode();
        if (node && node->isVisible())
        {
            // The kind comes from the metatype's first record: only a
            // real car goes the cars' way.
            Vehicle* car = o->getKind() == 3 ? dynamic_cast<Vehicle*>(o) : nullptr;
            if (car)
                s_frameVehicles.push_back(car);
            else
                o->Update(dt);
        }
        if (o->getFlags() & LevelObject::FLAG_PICKABLE)
            s_framePickables.push_back(o);
        o = next;
    }

    if (player)
        player->Update();

    f32 carried = app->getPhysicsTime() + physicsSeconds(dt);
    for (u32 i = 0; i < s_frameVehicles.size(); ++i)
        s_frameVehicles[i]->Update(dt);
    int steps = 0;
    while (carried >= kPhysicsStep)
    {
        for (u32 i = 0; i < s_frameVehicles.size(); ++i)
            s_frameVehicles[i]->UpdatePhysic(kPhysicsStep);
        if (PhysicAttributes::s_world)
            PhysicAttributes::s_world->Step(kPhysicsStep, 10);
        for (u32 i = 0; i < s_frameVehicles.size(); ++i)
            s_frameVehicles[i]->stepPhysic();
        carried -= kPhysicsStep;
        ++steps;
    }
    app->setPhysicsTime(carried);
    app->setPhysicsSteps(steps);

    const bool driving = frameDriving(player);
    if (player && player->getBody())
        player->getBody()->SetLinearVelocity(phys::Vec2(0, 0));
    if (player && !driving)
        player->UpdateSceneNode();
    for (u32 i = 0; i < s_frameVehicles.size(); ++i)
        s_frameVehicles[i]->step();
    if (player && !driving && player->getCarState() == 0)
        checkVehicleProximity(s_frameVehicles);
    checkPickableProximity(s_framePickables);

    // A clock that went backwards gives no time to the camera and the
    // wanted level (as an unsigned count it would be some 49 days).
    const u32 elapsed = dt > 0 ? static_cast<u32>(dt) : 0u;
    ScriptManager::getInstance()->update(static_cast<int>(elapsed));
    SideMissionManager::update(static_cast<int>(elapsed));
    if (CameraManager::s_cm)
        CameraManager::s_cm->update(static_cast<f32>(elapsed));
    WantedLevelManager::getInstance()->update(static_cast<double>(elapsed));
    if (s_trailMgr)
        s_trailMgr->Update();

    lastTime = static_cast<u32>(lastTime + static_cast<u32>(dt));
}

void ZA3DAdavi::frameEnd()
{
    if (m_drawable)
        return;
    if (m_frameCounter > 0)
    {
        m_drawable = true;
        if (EventManager* events = Application::GetInstance()->getEventManager())
            events->attach(4, this);
    }
    ++m_frameCounter;
}

LevelObject* ZA3DAdavi::checkForDespawn(LevelObject* object)
{
    if (!object || !(object->getFlags() & kDespawnable))
        return object;
    GameObjectManager* objects = GameObjectManager::s_gom;
    const int kind = object->getKind();
    PlayerTest* player = playerTest;
    const f32 toPlayer = player ? object->GetPosition().getDistanceFrom(player->GetPosition()) : 1e30f;
    NPC* npc = kind == 5 ? object->asNPC() : nullptr;
    if (npc && !npc->isDead())
    {
        if (npc->getAIKind() == 3 && (npc->getNPCFlags() & NPC::ALERTED) && toPlayer < kChaseStay)
            return object;
    }
    Vehicle* car = kind == 3 ? object->asVehicle() : nullptr;
    if (car && !car->isDead())
    {
        if (car->getKindOfVehicle() == 3 && (car->getState() & Vehicle::VF_AI_CHASE) && toPlayer < kChaseStay)
            return object;
        if (isPlayersVehicle(player, object))
            return object;
    }
    if (!(object->getFlags() & LevelObject::FLAG_DESPAWN_NOW))
    {
        const core::vector3df& centre = kind == 3 ? SpawnPoint::s_outterCenterCar : SpawnPoint::s_outterCenterCiv;
        const f32 d2 = object->GetPosition().getDistanceFromSQ(centre);
        const bool near = d2 < (kind == 3 ? kVehicleStaySq : kOtherStaySq);
        if (near && kind != 12)
            return object;
    }
    return objects ? objects->despawn(object) : object;
}

bool ZA3DAdavi::checkVehicleProximity(const core::array<Vehicle*>& vehicles)
{
    PlayerTest* player = playerTest;
    if (!player)
        return false;
    const core::vector3df p = player->GetPosition();
    Vehicle* best = nullptr;
    f32 bestSq = 0;
    // The car the player walks to stays the offer while the walk lasts: the
    // way round it may pass out of its entry range or nearer to another
    // car, and the walk gave up (or got into the other car) when the offer
    // went. A car gone twice its range away is let go.
    Vehicle* walkTo = player->getWalkToVehicle();
    if (walkTo && !walkTo->isDead() && withinBox(walkTo->GetPosition(), p, 2.0f * walkTo->getEntryRange()))
        best = walkTo;
    // Otherwise the nearest car in range (not the first one found).
    const bool walking = best != nullptr;
    for (u32 i = 0; i < vehicles.size() && !walking; ++i)
    {
        Vehicle* v = vehicles[i];
        const core::vector3df q = v->GetPosition();
        if (!withinBox(q, p, static_cast<f32>(v->getEntryRange())))
            continue;
        const f32 d2 = q.getDistanceFromSQ(p);
        if (best && d2 >= bestSq)
            continue;
        // A car hemmed in on both sides is offered too: the walk takes the
        // player in through the nearer door (passed over, a parked-in car
        // could never be had, and the button offered the car beside it).
        best = v;
        bestSq = d2;
    }
    // The car button follows the offer; the shop's button, when it shows,
    // keeps the offer back.
    CHudManager* hud = CHudManager::getInstance();
    if (best && !best->isDead() && !(hud && hud->isNearShop()))
    {
        if (hud)
            hud->nearCar();
        player->setNearVehicle(best);
        return true;
    }
    player->setNearVehicle(nullptr);
    if (hud)
    {
        Vehicle* walkTo = player->getWalkToVehicle();
        if (walkTo && !walkTo->isDead() && !ScriptManager::getInstance()->isInCinematic())
            hud->nearCar();
        else
            hud->notNearCar();
    }
    return false;
}

void ZA3DAdavi::checkPickableProximity(const core::array<LevelObject*>& pickables)
{
    PlayerTest* player = playerTest;
    if (!player)
        return;
    const bool driving = frameDriving(player);
    const f32 reach = driving ? 300.0f : 100.0f;
    const core::vector3df at = driving ? player->getVehicle()->GetPosition() : player->GetPosition();
    for (u32 i = 0; i < pickables.size(); ++i)
    {
        LevelObject* o = pickables[i];
        Item* item = o->asItem();
        if (item && withinBox(o->GetPosition(), at, reach))
            item->pickup();
    }
}

void ZA3DAdavi::forceDespawn(int kind)
{
    GameObjectManager* objects = GameObjectManager::s_gom;
    if (!objects)
        return;
    LevelObject* o = objects->GetFirst(0);
    while (o)
    {
        if ((o->getFlags() & kDespawnable) && o->getKind() == kind && !isPlayersVehicle(playerTest, o))
            o = objects->despawn(o);
        else
            o = o->getNext();
    }
}

video::E_ORTHO_ORIENTATION ZA3DAdavi::driverOrientation(const video::IVideoDriver* driver)
{
    if (!driver)
        return s_orientation;
    const core::dimension2d<s32>& size = driver->getScreenSize();
    return size.Height > size.Width ? s_orientation : video::EOO_0;
}

void ZA3DAdavi::SetCurrentOrientation(video::E_ORTHO_ORIENTATION orientation)
{
    s_orientation = orientation;
    VedidozeDevice* device = Application::GetInstance()->getDevice();
    if (video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr)
    {
        driver->setOrthoOrientation(driverOrientation(driver));
        driver->setOrientation3D(driverOrientation(driver));
    }
}

void ZA3DAdavi::DrawBody(phys::Body* body, video::SColor colour)
{
    VedidozeDevice* device = Application::GetInstance()->getDevice();
    video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (!body || !driver || !playerTest)
        return;
    LevelObject* above = frameDriving(playerTest) ? static_cast<LevelObject*>(playerTest->getVehicle()) : playerTest;
    const f32 z = above->GetPosition().Z + 200.0f;
    const auto world = [z](const phys::Vec2& v) { return core::vector3df(v.x * 100.0f, v.y * 100.0f, z); };
    for (phys::Shape* shape = body->GetShapeList(); shape; shape = shape->GetNext())
    {
        if (shape->GetType() != phys::e_polygonShape)
            continue;
        const int n = shape->GetVertexCount();
        const phys::Vec2* vertices = shape->GetVertices();
        for (int i = 0; i < n; ++i)
            driver->draw3DLine(world(body->GetWorldPoint(vertices[i])),
                               world(body->GetWorldPoint(vertices[(i + 1) % n])), colour);
    }
    const core::vector3df centre = world(body->GetPosition());
    driver->draw3DLine(centre - core::vector3df(20, 0, 0), centre + core::vector3df(20, 0, 0), colour);
    driver->draw3DLine(centre - core::vector3df(0, 20, 0), centre + core::vector3df(0, 20, 0), colour);
}

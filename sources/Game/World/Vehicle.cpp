// The vehicle's life: construction, spawning, enabling and disabling, the
// per-frame update in its order, and the player-facing states.
#include "World/Vehicle.h"

#include "Core/Application.h"
#include "Core/CarSoundSettings.h"
#include "Core/CarSounds.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/SoundManager.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/AIManager.h"
#include "Gameplay/TrailMgr.h"
#include "Gameplay/ScriptManager.h"
#include "Interface/CControlManager.h"
#include "Interface/CHudManager.h"
#include "Interface/CameraManager.h"
#include "Interface/MiniMap.h"
#include "World/Character.h"
#include "World/PlayerTest.h"
#include "World/GameObjectList.h"
#include "World/GameObjectManager.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/World.h"
#include "World/SceneNodeManager.h"
#include "World/ZA3DAdavi.h"

#include "collada/CSceneNodeAnimator.h"
#include "scene/ISceneNode.h"
#include "scene/ITimelineController.h"

#include <cmath>
#include <cstring>

using namespace duz;
using core::vector3df;

namespace
{
// Rewinds the node's first animator to the start of its clip and freezes it with a time scale of
// 0. Other animators on the node are left alone, and a null node or one without animators is
// ignored. Repeating the call changes nothing, which matters because a burnt car makes it on each
// tick.
void stopTimeline(scene::ISceneNode* node)
{
    if (!node || node->getAnimators().empty())
        return;
    if (scene::ITimelineController* timeline = (*node->getAnimators().begin())->getTimelineCtrl())
    {
        timeline->jumpTo(timeline->getCurrentClipStart());
        timeline->setScale(0);
    }
}
} // namespace

// The trailing parentheses zero all twelve floats. The array belongs to the car and is freed with
// delete[] in the destructor.
Vehicle::Vehicle(int recordType) : LevelObject(recordType) { m_springs = new float[12](); }

Vehicle::~Vehicle()
{
    // The engine sounds and the siren stop with the model; the player lets
    // go of the car (seat, near vehicle, last used, walk to it).
    if (auto* player = static_cast<PlayerTest*>(PlayerTest::GetPlayer()))
        player->forgetVehicle(this);
    // So do the controls (the driven car, the keyboard's test car).
    if (CControlManager* controls = CControlManager::getInstance())
        controls->forgetObject(this);
    // Sounds are stopped here, before m_carSounds and its parameters are deleted further down.
    _cleanupSounds();
    if (m_carSounds)
        m_carSounds->StopAllSounds();
    if (m_state & VF_RENTED)
    {
        showHighlight(-1);
        m_flags &= ~FLAG_ON_MINIMAP;
    }
    destroyBodies();
    // Listeners get a pointer to a car that is already being destroyed, so they may use it to drop
    // their references but must not keep it.
    raise(EVENT_VEHICLE_DESTROYED);
    delete m_carSounds;
    delete m_carSoundParams;
    delete[] m_enterAnim;
    delete[] m_exitAnim;
    delete[] m_closeDoorAnim;
    delete[] m_leftDoorFile;
    delete[] m_rightDoorFile;
    delete[] m_springs;
    if (m_explosionAnimator)
        m_explosionAnimator->drop();
    if (m_shadow)
    {
        // A scene pool below zero means the scene is the car's own, so the shadow leaves the graph
        // for good. Otherwise the shadow belongs to a scene that will be lent again and is only
        // hidden. The drop that follows releases this car's reference in both cases.
        if (getScenePool() < 0)
            m_shadow->remove();
        else
            m_shadow->setVisible(false);
        m_shadow->drop();
        m_shadow = nullptr;
    }
    // A borrowed scene goes back with the base; its effects go back here.
    giveBackEffects();
    if (TrailMgr* trails = ZA3DAdavi::GetTrailMgr())
        for (Trail*& t : m_trails)
            if (t)
                trails->FreeTrail(t);
}

// Any value other than EVENT_VEHICLE_DESTROYED is sent as a deactivation. Without an application
// or an event manager the call does nothing, so it may be made while the game is starting or
// shutting down.
void Vehicle::raise(int event)
{
    Application* app = Application::GetInstance();
    EventManager* events = app ? app->getEventManager() : nullptr;
    if (!events)
        return;
    if (event == EVENT_VEHICLE_DESTROYED)
        events->raise(EvVehicleDestroyed(this));
    else
        events->raise(EvVehicleDeactivated(this));
}

// ---- lifecycle ----

void Vehicle::init()
{
    // The bodies are made only when the chassis is missing, so init can follow either OnSpawn or
    // enable without building them twice. What follows clears the motion and contact state left
    // from the previous use.
    if (!m_chassis)
        CreateBody();
    m_burnTimer = 0;
    for (bool& g : m_wheelOnGround)
        g = false;
    m_cruiseSpeed = 0;
    m_speed = 0;
    m_rollOut = false;
    m_ranOver = false;
    m_sensorContacts = 0;
    m_hornPlayed = false;
    m_fireSoundPlaying = false;
}

void Vehicle::OnSpawn()
{
    // A pooled car gave its node back in OnDespawn, so it borrows one again before the steps below
    // that show it.
    if (getScenePool() >= 0 && !m_sceneNode)
        grabSceneNode(0, nullptr);
    m_stolen = false;
    m_state |= VF_RADIO_MAY_START;
    m_flags |= FLAG_SHOWN;
    LevelObject::OnSpawn();
    init();
    if (m_sceneNode)
        m_sceneNode->setVisible(true);
    // Must come after init, which creates the chassis when there is none.
    ResetBodyPosition();
    if (m_shadow)
        m_shadow->setVisible(true);
    m_flags |= FLAG_ATTACKABLE;
    m_state &= ~static_cast<std::uint32_t>(VF_BRAKE);
}

void Vehicle::enable()
{
    // Read before the base call changes it. Only a car that was really disabled goes through init,
    // so enabling a running car keeps its speed and wheel contacts.
    const bool wasEnabled = isEnabled();
    LevelObject::enable();
    m_state &= ~static_cast<std::uint32_t>(VF_CHASE_PLAYER_VEHICLE);
    if (!wasEnabled)
    {
        init();
        if (m_shadow)
            m_shadow->setVisible(true);
        m_flags |= FLAG_ATTACKABLE;
    }
    m_stolen = false;
}

void Vehicle::disable()
{
    if (!isEnabled())
        return;
    // The flag is cleared before the script is told, and the burnt branch of Update tests the same
    // flag, so whichever comes first counts the target and the other does not count it again.
    if (m_state & VF_TAGGED_FOR_KILL)
    {
        m_state &= ~static_cast<std::uint32_t>(VF_TAGGED_FOR_KILL);
        m_flags &= ~FLAG_ON_MINIMAP;
        showHighlight(-1);
        // A script waiting for its tagged targets counts this one down.
        if (ScriptManager* scripts = ScriptManager::getExistingInstance())
            scripts->taggedKilled();
    }
    // The player's car: the player is put out of it, the minimap follows the
    // player again and the controls go back on foot.
    if (auto* player = static_cast<PlayerTest*>(PlayerTest::GetPlayer()))
    {
        if (player->getVehicle() == this)
        {
            CHudManager* hud = CHudManager::getInstance();
            if (hud && hud->miniMap)
                hud->miniMap->centreObject = player;
            // A seated player is taken out fully: driving stopped, idle animation, walking HUD and
            // controls. If the car is only assigned to the player, just the camera has to go back
            // to following on foot.
            if ((player->getCharacterFlags() & Character::IN_VEHICLE) && player->Character::getVehicle())
            {
                player->stopDriving(playertest::PlayerCarState::CAR_OUT, true);
                player->setAnimation(Character::ANIM_IDLE, 1.0f, false, false, false);
                if (hud)
                    hud->walking();
                if (CControlManager* controls = CControlManager::getInstance())
                    controls->exitCar(true);
            }
            else if (CameraManager* camera = CameraManager::getInstance())
                camera->enterMode(CameraManager::MODE_FOLLOW, player, 0.3f, 0);
            player->setVehicle(nullptr);
        }
        // Done for any car, not only the player's own, since the player may be targeting it or
        // walking to it.
        letPlayerGo(player);
    }
    stopSiren();
    _cleanupSounds();
    cleanupTargetDetection();
    if (m_carSounds)
        m_carSounds->StopAllSounds();
    Stop();
    clean();
    cleanTargets();
    m_aiTarget = nullptr;
    raise(EVENT_VEHICLE_DEACTIVATED);
    // Assigns the whole state word, so rental, AI driving, collision and station flags all vanish
    // and only the radio permission remains. Any step that needs one of those flags has to run
    // before this.
    m_state = VF_RADIO_MAY_START;
    LevelObject::disable();
}

// Clears only those links of the player that point at this car; links to other cars are untouched.
// The player's current vehicle is left to the callers, because disable must first put the player
// out while OnDespawn merely clears it.
void Vehicle::letPlayerGo(PlayerTest* player)
{
    if (player->getHitByVehicle() == this)
        player->setHitByVehicle(nullptr);
    if (player->getTarget() == this)
    {
        player->SetTarget(nullptr);
        player->_SetTarget(nullptr, true);
    }
    if (player->getWalkToVehicle() == this)
        player->initMoveTo(nullptr);
    if (player->getNearVehicle() == this)
        player->setNearVehicle(nullptr);
}

void Vehicle::OnDespawn()
{
    LevelObject::OnDespawn();
    // Gives the next life a delay before a wreck fades. Update counts up from here, so the car
    // stays opaque for 5000 ms and then fades over 3000 ms, asking to despawn about 8 seconds
    // after it burns.
    m_fadeTimer = -5000;
    m_flags &= ~FLAG_DESPAWN_NOW;
    stopSiren();
    cleanupTargetDetection();
    Stop();
    clean();
    cleanTargets();
    m_aiTarget = nullptr;
    if (auto* player = static_cast<PlayerTest*>(PlayerTest::GetPlayer()))
    {
        letPlayerGo(player);
        if (player->getVehicle() == this)
            player->setVehicle(nullptr);
    }
    raise(EVENT_VEHICLE_DEACTIVATED);
    m_state = VF_RADIO_MAY_START;
    // A car with its own scene keeps the node and hides it; a pooled one returns the node, and
    // OnSpawn grabs another.
    if (getScenePool() < 0)
    {
        if (m_sceneNode)
            m_sceneNode->setVisible(false);
    }
    else
        dropSceneNode();
}

// The AI entry is removed even when there are no bodies; the rest runs only while a chassis
// exists. disable and OnDespawn raise the deactivation again after this call, so a listener must
// accept it twice for one car.
void Vehicle::clean()
{
    if (AIManager::hasInstance())
        AIManager::getInstance()->removeAI(this);
    if (!m_chassis)
        return;
    destroyBodies();
    if (m_shadow)
        m_shadow->setVisible(false);
    raise(EVENT_VEHICLE_DEACTIVATED);
}

// Walks the object list and clears this car from other vehicles' AI targets. Without it they would
// go on aiming at a car that is disabled or back in the pool. The kind is tested first to spare
// the dynamic_cast on everything else.
void Vehicle::cleanTargets()
{
    GameObjectManager* gom = GameObjectManager::s_gom;
    if (!gom)
        return;
    for (LevelObject* o = gom->GetFirst(0); o; o = o->getNext())
        if (o != this && o->getKind() == 3)
            if (auto* other = dynamic_cast<Vehicle*>(o))
                if (other->m_aiTarget == this)
                    other->m_aiTarget = nullptr;
}

// ---- driver and player ----

void Vehicle::setDriver(Character* driver)
{
    // The look and voice of a non-player driver are remembered so that resetDriver can make a
    // matching one later. Passing null empties the seat but keeps that memory, and metatype 254
    // never overwrites it.
    m_driver = driver;
    if (driver && !driver->isPlayer() && driver->GetMetatype() != 254)
    {
        m_driverMetatype = driver->GetMetatype();
        m_driverVoice = driver->getVoiceSet();
    }
}

void Vehicle::resetDriver()
{
    // Spawning seats the new character and makes it the driver.
    if (GameObjectManager::s_gom)
        GameObjectManager::s_gom->spawnNPCInVehicle(this, m_driverMetatype, m_driverVoice);
}

void Vehicle::initializeDriver()
{
    // Traffic carries no driver until the player goes for the car: then
    // one is made to be pulled out. A car that has one keeps it.
    const char* name = getName();
    // A car with a name is left without a made-up driver, as is one that is not AI driven.
    if ((m_state & VF_AI_DRIVEN) && (!name || !*name) && !m_driver)
        resetDriver();
    // Read only after resetDriver, which may have filled the seat. It can still be null, for
    // instance when there is no object manager.
    Character* driver = m_driver;
    if (!driver)
        return;
    driver->positionInVehicle(true);
    // Shown in its seat: the flag, its node and its shadow (a non-player
    // character is seated again and listed with the shown objects).
    driver->show();
}

void Vehicle::startDriving()
{
    m_flags &= ~FLAG_ATTACKABLE;
    // Only the rental's highlight and minimap mark go; VF_RENTED itself stays set while the player
    // drives.
    if (m_state & VF_RENTED)
    {
        showHighlight(-1);
        m_flags &= ~FLAG_ON_MINIMAP;
    }
    if (isAIDriven())
    {
        // Raised before VF_AI_DRIVEN is cleared, so listeners still find the flag set on the car.
        raise(EVENT_VEHICLE_DEACTIVATED);
        m_state &= ~static_cast<std::uint32_t>(VF_AI_DRIVEN);
    }
    m_state |= VF_PLAYER_DRIVING;
    if (CHudManager* hud = CHudManager::getInstance())
        hud->ResetSteering();
    m_carSoundState = 1;
    m_starting = true;
    m_rollOut = false;
    m_ranOver = false;
    m_skid = 0;
    if (TrailMgr* trails = ZA3DAdavi::GetTrailMgr())
        trails->SetSegmentWidth(static_cast<float>(m_wheelWidth));
    if (m_carSoundParams)
    {
        // Mirrors the car's own sound state into the parameters and asks for the start sound. Cars
        // without sound parameters skip this.
        m_carSoundParams->state = 1;
        m_carSoundParams->startTrigger = true;
    }
}

void Vehicle::stopDriving()
{
    if (m_carSounds)
        m_carSounds->StopAllSounds();
    // The trails are freed before VF_PLAYER_DRIVING is cleared below, and each pointer is nulled
    // so that the destructor does not free the same trail again.
    if (playerDrives())
        if (TrailMgr* trails = ZA3DAdavi::GetTrailMgr())
            for (Trail*& t : m_trails)
                if (t)
                {
                    trails->FreeTrail(t);
                    t = nullptr;
                }
    // The driver is forgotten here, so a caller that still needs the character, as Update does
    // when the car sinks, must act on it before calling this.
    m_driver = nullptr;
    if (CHudManager* hud = CHudManager::getInstance())
        hud->ResetStick();
    m_state &= ~static_cast<std::uint32_t>(VF_PLAYER_DRIVING);
    m_flags |= FLAG_ATTACKABLE;
}

void Vehicle::onCameraEnter()
{
    // Without this permission neither the radio nor the HUD is touched.
    if (!(m_state & VF_RADIO_MAY_START))
        return;
    // The first entry plays the car's own station and later ones the saved station. Disabling or
    // despawning resets the state word, so a reused car begins with its own station again.
    if (!(m_state & VF_OWN_STATION_PLAYED))
    {
        SoundManager::getInstance()->playRadio(m_radioStation);
        m_state |= VF_OWN_STATION_PLAYED;
    }
    else
        SoundManager::getInstance()->playRadio(m_savedRadioStation);
    // The HUD comes back with the car's controls, unless a cut-scene runs.
    if (CHudManager* hud = CHudManager::getInstance())
    {
        // Hidden first in every case, so during a cut-scene the HUD stays off.
        hud->hide();
        if (!ScriptManager::getInstance()->isInCinematic())
            hud->show();
    }
}

// Rental and kill tags share one highlight and one minimap flag, so the latest call decides what
// is shown: 1 for a rental, 0 for a kill target, -1 for none.
void Vehicle::rent(bool on)
{
    if (on)
    {
        m_state |= VF_RENTED;
        showHighlight(1);
        m_flags |= FLAG_ON_MINIMAP;
    }
    else
    {
        m_state &= ~static_cast<std::uint32_t>(VF_RENTED);
        showHighlight(-1);
        m_flags &= ~FLAG_ON_MINIMAP;
    }
}

void Vehicle::tagForKill(bool on)
{
    if (on)
    {
        m_state |= VF_TAGGED_FOR_KILL;
        m_flags |= FLAG_ATTACKABLE | FLAG_ON_MINIMAP;
        showHighlight(0);
    }
    else
    {
        // Taking the tag off by hand does not count as a kill for the script, and the car stays
        // attackable.
        m_state &= ~static_cast<std::uint32_t>(VF_TAGGED_FOR_KILL);
        m_flags &= ~FLAG_ON_MINIMAP;
        showHighlight(-1);
    }
}

// Projects the chassis velocity on the car's front in the ground plane; the sign gives the
// direction. With front (0, -1) and velocity (0, -5) the product is 5, so the car moves forward.
// Sideways needs a product of exactly 0, and a disabled car, one without a chassis or one
// practically at rest gives MOTION_NONE.
int Vehicle::getVelDirec() const
{
    if (!(m_flags & FLAG_ENABLED) || !m_chassis)
        return MOTION_NONE;
    const phys::Vec2 v = m_chassis->GetLinearVelocity();
    if (v.Length() <= 0.00001f)
        return MOTION_NONE;
    const vector3df front = GetFront();
    const float d = v.x * front.X + v.y * front.Y;
    if (d == 0)
        return MOTION_SIDEWAYS;
    return d > 0 ? MOTION_FORWARD : MOTION_BACKWARD;
}

// Compares the entering animation's name. A car without one is neither low nor high, and other
// names make both tests false.
bool Vehicle::isLowVehicle() const { return m_enterAnim && std::strcmp(m_enterAnim, "car_enter_car_low") == 0; }

bool Vehicle::isHiVehicle() const { return m_enterAnim && std::strcmp(m_enterAnim, "car_enter_car_hi") == 0; }

// ---- the frame ----

void Vehicle::Update(int ms)
{
    // 1. A burnt car: an unnamed one fades out, then asks to go.
    if (m_burnt)
    {
        // A named car skips the fade and stays as a wreck, since this branch alone sets the
        // despawn flag for burnt cars.
        if (!m_name)
        {
            m_fadeTimer += ms;
            // At 1500 ms this gives 127.5, stored as 127. A negative timer gives more than 255,
            // and the check below then leaves the materials opaque.
            float alpha = 255.0f - static_cast<float>(m_fadeTimer) / 3000.0f * 255.0f;
            if (alpha < 0)
                alpha = 0;
            if (alpha < 255.0f)
            {
                const auto a = static_cast<u8>(alpha);
                if (m_shadow)
                {
                    ZA3DAdavi::SetMaterialType(m_shadow, video::EMT_TRANSPARENT_TEXTURE_VERTEX_ALPHA);
                    ZA3DAdavi::SetAlpha(m_shadow, a, ZA3DAdavi::COLOR_DIFFUSE);
                }
                if (m_sceneNode)
                {
                    ZA3DAdavi::SetMaterialType(m_sceneNode, video::EMT_TRANSPARENT_TEXTURE_VERTEX_ALPHA);
                    ZA3DAdavi::SetAlpha(m_sceneNode, a, ZA3DAdavi::COLOR_DIFFUSE);
                }
            }
            if (alpha <= 0)
            {
                m_flags |= FLAG_DESPAWN_NOW;
                return;
            }
        }
        if (m_state & VF_TAGGED_FOR_KILL)
        {
            m_state &= ~static_cast<std::uint32_t>(VF_TAGGED_FOR_KILL);
            m_flags &= ~FLAG_ON_MINIMAP;
            showHighlight(-1);
            if (ScriptManager* scripts = ScriptManager::getExistingInstance())
                scripts->taggedKilled();
        }
        stopTimeline(m_smokeNode);
        stopTimeline(m_fireNode);
        // The flag makes the stop happen once, although this branch runs on each tick of a burnt
        // car.
        if (m_fireSoundPlaying)
        {
            SoundManager::getInstance()->stop(92);
            m_fireSoundPlaying = false;
        }
        // A burnt car ends its tick here, so the driving, gear and sound steps below no longer run
        // for it.
        return;
    }

    // 2. Sinking in deep water.
    if (m_physics && m_physics->m_probeCount >= 5)
    {
        // One probe over death water is enough, but all four wheels must also be on the ground, so
        // a car flying over the water does not sink. The probe count is checked first because five
        // entries are read.
        bool deathWater = false;
        for (int i = 0; i < 5; ++i)
            deathWater |= m_physics->m_probes[i].m_triSet == PhysicAttributes::MATERIAL_TYPE_DEATH_WATER;
        if (deathWater && m_wheelOnGround[0] && m_wheelOnGround[1] && m_wheelOnGround[2] && m_wheelOnGround[3])
        {
            // The next tick takes the burnt branch above. This tick still runs on from step 4, as
            // there is no return here.
            m_burnt = true;
            m_health = 0;
            // The driver goes down with the car, as with one that blows up:
            // the player drowns and the failure screen says so, never a
            // seat in a dead car with the clock running on.
            if (playerDrives() && m_driver)
                m_driver->setHealth(0);
            // Comes after the driver's health is zeroed, because it clears both m_driver and the
            // player's driving flag.
            stopDriving();
            Stop();
            raise(EVENT_VEHICLE_DESTROYED);
            stopSiren();
            cleanupTargetDetection();
            m_destroyed = true;
            AchievementManager::recordDestroyedVehicle(this);
        }
    }
    // 3. Fire and smoke.
    if (!m_burnt)
        updateFireAndSmoke(ms);

    // 4. Whether the way to the destination is clear.
    CheckDestination();

    // 5. Motion.
    m_motion = getVelDirec();
    // 6. A collision is forgotten once the car is faster than it hit.
    if ((m_state & VF_RECENT_COLLISION) && m_speed * 3.6f > m_impactSpeed)
        m_state &= ~static_cast<std::uint32_t>(VF_RECENT_COLLISION);
    // 7. The player's car stops before it reverses.
    if (!isAIDriven() && !(m_skid > 0))
    {
        // One wheel touching is enough; a car fully in the air is not halted.
        const bool anyOnGround = m_wheelOnGround[0] || m_wheelOnGround[1] || m_wheelOnGround[2] || m_wheelOnGround[3];
        // Catches the tick on which forward motion ends or turns backward. A recent collision is
        // excluded because a bounce off an obstacle also reverses the motion. Step 13 then stores
        // the new motion, so one change of direction triggers one stop.
        if ((m_motion == MOTION_NONE || m_motion == MOTION_BACKWARD) && m_prevMotion == MOTION_FORWARD && anyOnGround &&
            !(m_state & VF_RECENT_COLLISION))
        {
            Stop();
            // Starts a hold of 200 ms in which both driving and reversing are blocked: stamped at
            // 1000, the flags are lifted on the first tick at 1200 or later.
            m_reverseStopTime = SceneNodeManager::now();
            m_state |= VF_NO_DRIVE | VF_NO_REVERSE;
        }
        if ((m_state & (VF_NO_DRIVE | VF_NO_REVERSE)) && SceneNodeManager::now() - m_reverseStopTime >= 200)
            m_state &= ~static_cast<std::uint32_t>(VF_NO_DRIVE | VF_NO_REVERSE);
    }
    // 8. The AI's inputs, the AI timer, then the inputs held by the controls.
    _processAIFlags();
    m_aiTimer += ms;
    applyHeldInputs();
    // 9.
    computeEngineForce();
    // 10.
    if (m_chassis)
        m_speed = m_chassis->GetLinearVelocity().Length();
    // Uses the speed just read from the chassis, converted from m/s: 10 becomes 36 km/h.
    if (playerDrives())
        AchievementManager::recordVehicleSpeed(static_cast<int>(m_speed * 3.6f));
    // 11. Full stop.
    if (!m_rollOut && m_frontAxle && m_rearAxle && m_speed < 0.1f && m_idle)
        for (phys::Body* b : {m_chassis, m_frontAxle, m_rearAxle})
        {
            // Below 0.1 m/s, about 0.36 km/h, an idle car is pinned. The chassis and both axles
            // are zeroed together so that none keeps drifting; m_speed holds its small value until
            // the next tick.
            b->SetLinearVelocity(phys::Vec2(0, 0));
            b->SetAngularVelocity(0);
        }
    // 12.
    spinWheels(ms);
    // 13.
    m_prevMotion = m_motion;
    // 14.
    const auto kmh = static_cast<unsigned>(m_speed * 3.6f);
    // The gears, driving sounds and doors share this truncated value. A speed of 10.9 km/h counts
    // as 10, so open doors start to close from 11 km/h, about 3.06 m/s.
    shiftGear(kmh);
    // 15.
    playDriveSfx(kmh);
    // 16. Doors left open close once the car is moving.
    if (kmh > 10)
        for (bool left : {true, false})
            if (!isDoorClosed(left) && !isDoorClosing(left))
                closeDoor(left);
    // 17.
    UpdateCarSounds();
}

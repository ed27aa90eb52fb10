// How an AI-driven car drives itself: the mode the controllers chose (freeze,
// wait, flee, drive to a place, chase or follow a target) becomes the same
// throttle, brake, reverse and steering a player would give, once a frame.
// The car reports arriving, waiting over, spotting, losing and catching its
// target through EvNPCVehicle; spawned traffic takes its speed and lane from
// the lane byte of the road it stands on.
#include "World/Vehicle.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/SoundManager.h"
#include "World/HeightMapMesh.h"
#include "World/PhysicAttributes.h"
#include "World/PlayerTest.h"
#include "World/Physics/Body.h"

#include "os/os.h"
#include "scene/ISceneNode.h"

#include <algorithm>
#include <cmath>

using namespace duz;
using core::vector3df;

namespace
{
const int kAISirenSound = 215;
const int kAITrafficKind = 0;
const int kAIPoliceKind = 3;
const int kAIParkedKind = 6;
//! Squared distances: detection ends at 3000, a target is caught within 1500.
const float kAIDetectionRangeSq = 3000.0f * 3000.0f;
const float kAICatchRangeSq = 1500.0f * 1500.0f;
const float kAIArrivalRadius = 500.0f;
const float kAIHalfPi = 1.5707963f;
} // namespace

// ---- modes ----

void Vehicle::driveToLocation(const vector3df& p, bool stop)
{
    m_aiDestination = p;
    m_stopAtDestination = stop;
    m_state = (m_state & ~static_cast<std::uint32_t>(VF_AI_FREEZE | VF_AI_WAIT | VF_AI_FLEE)) | VF_AI_DRIVE_TO |
              VF_AI_DRIVEN;
}

void Vehicle::flee(const vector3df& p)
{
    m_aiDestination = p;
    m_state = (m_state & ~static_cast<std::uint32_t>(VF_AI_FREEZE | VF_AI_WAIT | VF_AI_DRIVE_TO)) | VF_AI_FLEE |
              VF_AI_DRIVEN;
}

void Vehicle::wait(int seconds)
{
    m_aiTimer = 0;
    m_waitTime = seconds * 1000;
    m_state = (m_state & ~static_cast<std::uint32_t>(VF_AI_FREEZE | VF_AI_FLEE | VF_AI_DRIVE_TO)) | VF_AI_WAIT |
              VF_AI_DRIVEN;
}

void Vehicle::freeze()
{
    m_state = (m_state & ~static_cast<std::uint32_t>(VF_AI_WAIT | VF_AI_FLEE | VF_AI_DRIVE_TO)) | VF_AI_FREEZE |
              VF_AI_DRIVEN;
}

void Vehicle::setPathToFollow(const Path* path)
{
    m_path = path;
    m_currentWaypoint = 0;
    m_state &= ~static_cast<std::uint32_t>(VF_LOOP_PATH);
}

void Vehicle::loopPathToFollow(bool on)
{
    if (on)
        m_state |= VF_LOOP_PATH;
    else
        m_state &= ~static_cast<std::uint32_t>(VF_LOOP_PATH);
}

void Vehicle::_notifyTargeted(bool targeted, Character* by)
{
    if (targeted)
        m_targetingCharacter = by;
}

// ---- detection ----

void Vehicle::raiseAI(int condition)
{
    Application* app = Application::GetInstance();
    EventManager* events = app ? app->getEventManager() : nullptr;
    if (events)
        events->raise(EvNPCVehicle(static_cast<vantorel::ai::TransitionCondition>(condition), this));
}

void Vehicle::cleanupTargetDetection()
{
    if (!(m_state & VF_AI_DETECTED))
        return;
    m_state &= ~static_cast<std::uint32_t>(VF_AI_DETECTED);
    raiseAI(AI_TARGET_LOST);
}

void Vehicle::clearOnAlert()
{
    stopSiren();
    cleanupTargetDetection();
    m_state &= ~static_cast<std::uint32_t>(VF_AI_CHASE | VF_AI_DETECTION | VF_AI_DETECTED | VF_AI_TARGET_STOPPED);
    m_aiTarget = nullptr;
}

// Whether the player is busy with this car: the car it stands near (or,
// with none, the one it walks to) while its car state is not 0.
bool Vehicle::heldByPlayer() const
{
    const auto* player = static_cast<const PlayerTest*>(PlayerTest::GetPlayer());
    if (!player || player->getCarState() == 0)
        return false;
    const Vehicle* held = player->getNearVehicle() ? player->getNearVehicle() : player->getWalkToVehicle();
    return held == this;
}

void Vehicle::startSiren()
{
    SoundManager* sounds = SoundManager::getInstance();
    if (sounds->isSoundPlaying(kAISirenSound))
    {
        // Another police car's siren already sounds: this one joins it.
        m_sirenChannel = 0;
        m_state |= VF_SIREN;
        return;
    }
    m_sirenChannel = sounds->play(kAISirenSound, true, 0, true);
    if (m_sirenChannel >= 0)
        m_state |= VF_SIREN;
}

vector3df Vehicle::targetAimPoint()
{
    const vector3df p = m_aiTarget->GetPosition();
    const vector3df f = GetFront();
    if (m_state & VF_AI_AIM_BESIDE)
    {
        const float s = (os::Randomizer::rand() & 1) == 0 ? 1.0f : -1.0f;
        return vector3df(p.X + s * 200.0f * f.Y, p.Y + s * 200.0f * f.X, p.Z);
    }
    if (m_state & VF_AI_AIM_AHEAD)
        return p + f * 300.0f;
    return p;
}

// ---- the way ----

bool Vehicle::CheckDestination()
{
    vector3df hit;
    // Without a free point from the test the car keeps steering at the
    // destination rather than at the world's origin.
    vector3df avoid = m_aiDestination;
    m_reachable = canGoToPoint(m_aiDestination, hit, avoid);
    m_reachablePoint = m_reachable ? m_aiDestination : avoid;
    return m_reachable;
}

void Vehicle::arriveAI(bool stop)
{
    raiseAI(AI_ARRIVED);
    if (!stop)
        return;
    m_path = nullptr;
    brake(1.0f);
}

void Vehicle::steerAI()
{
    const vector3df position = GetPosition();
    const vector3df r = m_reachablePoint - position;
    const vector3df f = GetFront();
    // The side is the reachable point's, like the angle: taken from the
    // destination, a car going round something would turn by the angle to
    // the free point but toward the destination's side, into what it avoids.
    const float side = r.X * f.Y - r.Y * f.X + r.Z * f.Z;
    float angle = 0;
    const float rr = r.getLengthSQ();
    const float ff = f.getLengthSQ();
    if (rr >= 0.1f && ff > 0)
    {
        const float c = f.dotProduct(r) / std::sqrt(rr * ff);
        angle = std::acos(std::min(1.0f, std::max(-1.0f, c)));
    }
    if (!(m_state & VF_AI_REVERSING))
    {
        if (!(m_state & VF_BRAKE))
            turn(side >= 0, std::min(angle / kAIHalfPi, 1.0f));
        return;
    }
    // Backing off a wall: full opposite lock until the car has turned away
    // from the wall or faces where it steers.
    turn(side <= 0, 1.0f);
    if (m_wallHeading.dotProduct(f) < 0 || angle < 0.2f)
        m_state &= ~static_cast<std::uint32_t>(VF_AI_REVERSING);
}

// ---- the frame ----

void Vehicle::_processAIFlags()
{
    if (!isAIDriven())
        return;

    // 1. Freeze: brake while rolling forward, then stand.
    if (m_state & VF_AI_FREEZE)
    {
        if (m_motion != MOTION_FORWARD)
        {
            Stop();
            raiseAI(AI_STOPPED);
        }
        else
            brake(1.0f);
        return;
    }

    const vector3df position = GetPosition();

    // 2. Target detection.
    if ((m_state & VF_AI_DETECTION) && m_aiTarget)
    {
        const float d2 = position.getDistanceFromSQ(m_aiTarget->GetPosition());
        vector3df hit;
        if (d2 >= kAIDetectionRangeSq || !canSeeLevelObject(m_aiTarget, hit))
        {
            cleanupTargetDetection();
            if (m_state & VF_AI_TARGET_STOPPED)
            {
                m_state &= ~static_cast<std::uint32_t>(VF_AI_TARGET_STOPPED);
                raiseAI(AI_TARGET_RELEASED);
            }
        }
        else
        {
            if (!(m_state & VF_AI_DETECTED))
            {
                m_state |= VF_AI_DETECTED;
                raiseAI(AI_TARGET_SPOTTED);
                // The police car the player is about to take or sits near
                // stays silent.
                if (m_kind == kAIPoliceKind && !(m_state & VF_SIREN) && !heldByPlayer())
                    startSiren();
            }
            m_aiDestination = targetAimPoint();
            // The caught state holds while the target stays near and slow,
            // so a stopped target is caught once rather than every other
            // frame; it ends when the target leaves the radius or speeds up.
            const bool slow = m_aiTarget->GetSpeed() < 10.0f;
            if (!(m_state & VF_AI_TARGET_STOPPED))
            {
                if (d2 < kAICatchRangeSq && slow)
                {
                    m_state |= VF_AI_TARGET_STOPPED;
                    raiseAI(AI_TARGET_CAUGHT);
                }
            }
            else if (d2 >= kAICatchRangeSq || !slow)
            {
                m_state &= ~static_cast<std::uint32_t>(VF_AI_TARGET_STOPPED);
                raiseAI(AI_TARGET_RELEASED);
            }
        }
    }

    // 3. Chase and follow.
    if (m_aiTarget && !m_aiTarget->getSceneNode())
        m_aiTarget = nullptr;
    if (m_aiTarget &&
        (((m_state & VF_AI_CHASE) && (m_state & VF_AI_DETECTED)) || (m_state & VF_AI_FOLLOW)))
    {
        if (m_state & VF_AI_FOLLOW)
            m_aiDestination = targetAimPoint();
        if (m_state & VF_AI_REVERSING)
        {
            m_state |= VF_REVERSE;
            m_brakeAmount = 1.0f;
        }
        else
            accelerate(1.0f);
        if (position.getDistanceFromSQ(m_aiDestination) < kAICatchRangeSq && m_aiTarget->GetSpeed() < 30.0f)
            raiseAI(AI_TARGET_CAUGHT);
        steerAI();
        return;
    }

    // 4. Wait.
    if (m_state & VF_AI_WAIT)
    {
        Stop();
        if (m_aiTimer >= m_waitTime)
        {
            m_state &= ~static_cast<std::uint32_t>(VF_AI_WAIT);
            raiseAI(AI_WAIT_OVER);
        }
        steerAI();
        return;
    }

    // 5. Driving to the destination. A car without a driving mode has no
    // destination to arrive at.
    if (m_state & (VF_AI_CHASE | VF_AI_FLEE | VF_AI_DRIVE_TO))
    {
        const float dist = position.getDistanceFrom(m_aiDestination);
        PhysicInfo* probe = m_physics && m_physics->m_probeCount > 0 ? &m_physics->m_probes[0] : nullptr;
        if (!(m_kind == kAITrafficKind && probe && probe->m_enteredIntersection))
        {
            if (!(m_state & VF_AI_REVERSING))
            {
                const float throttle = (m_state & (VF_AI_CHASE | VF_AI_FLEE)) ? 1.0f : 0.5f;
                accelerate(throttle);
                if (dist < kAIArrivalRadius)
                    arriveAI(m_stopAtDestination);
            }
        }
        else
        {
            // Traffic slows into an intersection and only drives across
            // once it has come to rest.
            const float throttle = (m_state & VF_AI_DRIVE_TO) ? 0.5f : (m_state & VF_AI_FLEE) ? 1.0f : 0.0f;
            if (m_speed <= 0)
            {
                if (throttle > 0)
                    accelerate(throttle);
                if (dist < kAIArrivalRadius)
                    arriveAI(true);
                probe->m_enteredIntersection = false;
            }
            else if (dist >= 1000.0f)
            {
                if (throttle > 0)
                    accelerate(throttle);
            }
            else if (dist >= kAIArrivalRadius)
                brake(1.0f + (dist - 600.0f) / -400.0f);
            else
                arriveAI(true);
        }
    }

    // 6. Obstacles ahead, and backing off a wall.
    if (m_sensorContacts != 0 && !(m_state & (VF_AI_CHASE | VF_CHASE_PLAYER_VEHICLE)))
        brake(1.0f);
    else if (m_state & VF_AI_REVERSING)
    {
        m_state |= VF_REVERSE;
        m_brakeAmount = 1.0f;
    }

    // 7.
    steerAI();
}

// ---- spawned traffic ----

void Vehicle::setSpeed()
{
    if (!m_physics || m_physics->m_probeCount < 1)
        return;
    PhysicInfo& probe = m_physics->m_probes[0];
    const std::uint16_t set = probe.m_triSet, first = probe.m_triIndex;
    // A car off the navigation mesh has no road to take its lane from.
    if (!heightmap::navTriangle(set, first) || set >= PhysicAttributes::s_neighborsWrongWay.size() ||
        first / 3u >= PhysicAttributes::s_neighborsWrongWay[set].size())
        return;
    const std::uint8_t byte = PhysicAttributes::s_neighborsWrongWay[set][first / 3];
    int lanes = byte >> 6;
    if (lanes == 0)
        lanes = 1;

    float speed = 0;
    if (m_kind != kAIParkedKind)
    {
        m_cruiseSpeed = static_cast<float>(lanes) * m_topSpeed / 5.0f;
        speed = m_cruiseSpeed;
    }
    const vector3df f = GetFront();
    const phys::Vec2 v(speed * f.X, speed * f.Y);
    for (phys::Body* b : {m_chassis, m_frontAxle, m_rearAxle})
        if (b)
            b->SetLinearVelocity(v);
    m_velocity = vector3df(v.x, v.y, 0);
    m_speed = speed;

    // The lane: how far across the road the car stands, counted in lanes
    // of 500 from the edge the byte names.
    const int passThrough = (byte >> 4) & 3;
    const int k = (passThrough != 0 ? passThrough : (byte & 3) + 1) % 3;
    std::uint16_t vertices[3];
    vector3df corners[3];
    if (!heightmap::triangle(probe.m_node ? probe.m_node : PhysicAttributes::s_heightmap, set, first, vertices,
                             corners))
        return;
    const vector3df& a = corners[k];
    const vector3df& b = corners[(k + 1) % 3];
    const vector3df start = passThrough == 0 ? a : b;
    vector3df direction = (passThrough == 0 ? b : a) - start;
    direction.normalize();
    int lane = static_cast<int>(1.0f + (GetPosition() - start).dotProduct(direction) / 500.0f);
    if (lane < 1)
        lane = 1;
    if (lane > lanes)
        lane = lanes;
    probe.m_lane = static_cast<std::uint16_t>(lane);
}

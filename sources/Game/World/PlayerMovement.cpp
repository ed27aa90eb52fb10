// The player on foot: the stick's and the keys' movement by turning the
// model and choosing the clip and its speed (root motion moves the body),
// stops, turns, scripted walks, the player's end-of-clip rules, targeting
// and the per-frame update.
#include "Interface/CControlManager.h"
#include "World/PlayerTest.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/ScreenTurn.h"
#include "Core/SoundManager.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Gameplay/Weapon.h"
#include "Interface/CHudManager.h"
#include "Interface/CameraManager.h"
#include "Interface/Lock.h"
#include "World/NPC.h"
#include "World/PhysicAttributes.h"
#include "World/Shop.h"
#include "World/Vehicle.h"
#include "World/Physics/Body.h"

#include "collada/CSceneNodeAnimator.h"
#include "device/VedidozeDevice.h"
#include "os/ITimer.h"
#include "os/os.h"
#include "scene/ISceneNode.h"

#include <cmath>
#include <cstdlib>

using duz::core::quaternion;
using duz::core::vector3df;

namespace
{

// Moves the player on foot by turning his scene node, choosing a clip and its speed, and passing
// on a move direction. Key states stored by setKeys are read by Update, which calls move for them
// and then advances the clip; when a clip ends, switchAnim decides what follows. The locomotion
// bits and START_CLIP in m_flags link these parts: move sets them, stopMoving reads them and
// switchAnim clears START_CLIP. Target changes go through _SetTarget, which keeps the camera, the
// lock marker and the NPC informed. Update depends on its order, since the time step must be known
// before movement and the clip must advance before the node is set on the ground.
const float kPlayerPi = 3.14159265f;

// Falls back to the system timer while there is no application, device or device timer. Update
// subtracts stored readings of this clock from new ones, so both have to come from the same
// source.
std::uint32_t movementNow()
{
    Application* app = Application::GetInstance();
    duz::VedidozeDevice* device = app ? app->getDevice() : nullptr;
    if (device && device->getTimer())
        return device->getTimer()->getRealTime();
    return duz::os::Timer::getRealTime();
}

bool inCinematic() { return ScriptManager::getInstance()->isInCinematic(); }

// The node turned about the vertical by radians (r x q, the engine's
// product), normalised.
void turnNode(duz::scene::ISceneNode* node, float radians)
{
    if (!node)
        return;
    quaternion q;
    q.fromAngleAxis(radians, vector3df(0, 0, 1));
    q.normalize();
    quaternion r = node->getRotation() * q;
    r.normalize();
    node->setRotation(r);
    // Brings the absolute transformation up to date at once, as switchAnim reads the node's axes
    // from it.
    node->updateAbsolutePosition();
}

// A direction turned about the vertical by radians, as the node turns.
vector3df turnVector(const vector3df& v, float radians)
{
    quaternion q;
    q.fromAngleAxis(radians, vector3df(0, 0, 1));
    q.normalize();
    duz::core::matrix4 m = q.getMatrix();
    // Row-vector convention, as the node's transformation applies it.
    return vector3df(v.X * m[0] + v.Y * m[4] + v.Z * m[8], v.X * m[1] + v.Y * m[5] + v.Z * m[9],
                     v.X * m[2] + v.Y * m[6] + v.Z * m[10]);
}

} // namespace

// ---- clips ----

bool PlayerTest::setAnim(int clip, bool loop, bool movesBody, bool directed, float speed)
{
    // The root-motion reference starts at the new clip's first pose
    // (setAnimation places it, for every character).
    return setAnimation(clip, speed, loop, movesBody, directed);
}

void PlayerTest::updateAnim(float ms)
{
    // A true answer from updateAnimation means the clip has run out, and switchAnim then picks the
    // successor.
    if (m_currentAnim != -1 && m_animInfo.animator && updateAnimation(ms))
        switchAnim();
    if (m_body && m_physics && m_physics->m_probeCount > 0 &&
        m_physics->m_probes[0].m_triSet == static_cast<std::uint16_t>(PhysicAttributes::MATERIAL_TYPE_CLIFF))
    {
        // Off the cliff along the ground's slope.
        const vector3df& n = m_physics->m_probes[0].m_normal;
        // Adds to the velocity at each call, regardless of ms. A normal of (0.6, 0, 0.8) adds 3 to
        // x per call; level ground, with no sideways part in its normal, adds nothing.
        const phys::Vec2 v = m_body->GetLinearVelocity();
        m_body->SetLinearVelocity(phys::Vec2(v.x + 5 * n.X, v.y + 5 * n.Y));
    }
}

// Decides what follows a finished clip, in order of priority: a queued clip, then the combat
// rules, then the cases below by the number of the clip that ended. Several cases also move
// m_carState on, which updateCarInteraction acts upon while it is not 0.
void PlayerTest::switchAnim()
{
    if (m_nextAnim != -1)
    {
        const int next = m_nextAnim;
        setAnimation(next, 1.0f, true, true, false);
        m_nextAnim = -1;
        return;
    }
    if (switchCombatAnimation())
        return;
    // Stands him upright after a clip that leaves a vehicle: the rotation between the vertical and
    // the node's own third axis is multiplied onto his current one.
    const auto upright = [this]() {
        if (!m_sceneNode)
            return;
        const duz::core::matrix4& m = m_sceneNode->getAbsoluteTransformation();
        quaternion u;
        u.rotationFromTo(vector3df(0, 0, 1), vector3df(m[8], m[9], m[10]));
        SetRotation(u * GetRotation());
    };
    switch (m_currentAnim)
    {
    case 1:
    case 2:
    case 3:
    case 4:
        // The door is closed from inside: seated, or first the driver goes
        // out through the other door when the car was taken from its far
        // side.
        if (!(m_flags & STEAL_FAR_SIDE))
        {
            m_carState = 5;
            if (m_nearVehicle)
                setAnimation(m_nearVehicle->getSeatedAnimation(), 1.0f, false, false, false);
            break;
        }
        {
            static const int sounds[3] = {62, 54, 43};
            SoundManager::getInstance()->play(sounds[std::rand() % 3], false, 0, true);
        }
        if (m_nearVehicle)
        {
            m_nearVehicle->openDoorFromInside(true);
            // The driver may already be the player himself, who must not be thrown out of his own
            // seat.
            if (Character* driver = m_nearVehicle->getDriver())
                if (driver != this)
                {
                    // It sat hidden: it is seen as it is thrown out.
                    driver->positionInVehicle(true);
                    driver->show();
                    driver->setAnimation(m_nearVehicle->getLeftEjectAnimation(), 1.0f, false, false, true);
                }
        }
        m_carState = 13;
        // Cleared so that the next time one of these clips ends, the branch above seats him
        // instead of ejecting a driver again.
        m_flags &= ~STEAL_FAR_SIDE;
        break;
    case 9:
    case 10:
    case 11:
    case 12:
        // In: the door closed from inside.
        if (Vehicle* vehicle = m_nearVehicle)
        {
            const bool left = vehicle->isLeftDoor(m_enterDoor);
            if (vehicle->isDoorOpened(left))
                vehicle->closeDoor(left);
            setAnim(carClip(vehicle->getCloseDoorAnim(), left,
                            left ? vehicle->getLeftCloseDoorFromInsideAnimation()
                                 : vehicle->getRightCloseDoorFromInsideAnimation()),
                    false, false, false);
            // Written after setAnim, which hands setAnimation a speed of its own, so that the
            // vehicle's door speed is the one that stands.
            m_animSpeed = vehicle->getDoorAnimSpeed();
            // The far door is shut as well if it was left open, except in a cinematic.
            if (!inCinematic() && vehicle->isDoorOpened(!left))
                vehicle->closeDoor(!left);
        }
        break;
    case 22:
    case 23:
        // Whether someone sits at the wheel decides between state 12 and state 3.
        m_carState = m_nearVehicle && m_nearVehicle->getDriver() ? 12 : 3;
        break;
    case 7:
    case 8:
        upright();
        m_carState = 11;
        // Clip -1 stands for no clip; Update puts ANIM_KNOCKED in its place while he has health
        // left.
        setAnimation(-1, 1.0f, false, false, false);
        break;
    case 13:
    case 14:
    case 15:
    case 16:
        m_carState = 7;
        upright();
        setAnim(getSpecificAnimation(ANIM_IDLE), true, false, false);
        break;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        setAnimation(-1, 1.0f, false, false, false);
        break;
    case 26:
    case 28:
        m_carState = 3;
        break;
    case 30:
    case 31:
    case 32:
    case 33:
        m_carState = 16;
        setAnimation(-1, 1.0f, false, false, false);
        break;
    case 54:
    case 58:
    case 63:
    case 96:
        if (!m_inCombat)
            setAnim(getSpecificAnimation(ANIM_IDLE), true, false, false);
        else
            ready(1.0f);
        break;
    case 190:
    case 193:
    case 198:
    case 204:
    case 207:
    case 212:
        setAnim(getSpecificAnimation(ANIM_IDLE), true, false, false);
        if (m_inCombat || m_hasTarget)
            ready(1.0f);
        break;
    default:
        break;
    }
    // From here on move may replace the starting clip with the walking or running loop.
    m_flags &= ~START_CLIP;
}

// ---- movement ----

void PlayerTest::move(float angle, float magnitude)
{
    // Input is ignored while the current clip must play out, and in car states 14 and 15.
    if (!canAnimationBeInterrupted(m_currentAnim) || m_carState == 14 || m_carState == 15)
        return;
    const float base = static_cast<float>(m_animSpeedMultiplier);
    const float half = 0.5f * base;
    // In water the magnitude is capped at the walking limit, so he cannot run there.
    if (m_physics && m_physics->m_probeCount > 0 &&
        m_physics->m_probes[0].m_triSet == static_cast<std::uint16_t>(PhysicAttributes::MATERIAL_TYPE_WATER))
    {
        if (magnitude < 0)
            magnitude = 0;
        if (magnitude > half)
            magnitude = half;
    }
    // The limit and both speed ranges scale with the multiplier. With a multiplier of 1, a
    // magnitude of 0.5 walks at 0.3 + 2.2 * 0.5 = 1.4, and a magnitude of 1 runs at 0.75 + 0.5 * 1
    // = 1.25.
    const bool walk = magnitude <= half;
    const float a = walk ? 0.3f * base : 0.75000006f * base;
    const float b = walk ? 2.5f * base : 1.25f * base;
    m_animSpeed = a + (b - a) * magnitude;
    const int locomotion = m_flags & LOCO_MASK;
    const bool walking = (locomotion & LOCO_WALKING) != 0;
    const bool running = (locomotion & LOCO_RUNNING) != 0;
    const bool starting = (m_flags & START_CLIP) != 0;
    // Plays a one-off transition clip and records the new gait straight away. START_CLIP then
    // keeps the loop from cutting in until switchAnim clears it.
    const auto start = [this](int clip, int newLocomotion, bool directed) {
        setAnim(clip, false, true, directed);
        m_flags = (m_flags & ~LOCO_MASK) | newLocomotion | START_CLIP;
        resetAnimation();
    };
    // Builds up by 100 per call, to 200 walking or 625 running; slowing from a run to a walk drops
    // it to 200 at once.
    const auto pace = [this, walk]() {
        const float cap = walk ? 200.0f : 625.0f;
        m_movePace = m_movePace + 100.0f > cap ? cap : m_movePace + 100.0f;
    };

    if (!(m_hasTarget && m_target))
    {
        // The heading is measured against the line to an unlocked target, else the line from the
        // camera to the player, else his own front.
        vector3df d;
        if (m_target)
            d = m_target->GetPosition() - GetPosition();
        else if (CameraManager* cameras = CameraManager::s_cm)
            d = GetPosition() - cameras->getPosition();
        else
            d = GetFront();
        d.normalize();
        // p is d turned a quarter circle in the ground plane, so s is 0 when the wanted heading
        // runs along d and its sign tells the side.
        const vector3df p(-d.Y, d.X, 0);
        const vector3df f = turnVector(GetFront(), angle);
        float s = p.dotProduct(f);
        // Asked to go straight back (the stick pulled down, the back key),
        // the wanted heading lies behind him with no sideways part: the
        // dead zone would keep him running away from where he is sent. He
        // turns about as if sent to his left, as far as the zone's edge
        // allows in one call.
        if (s <= 0.1f && s >= -0.1f && d.dotProduct(f) < 0)
            s = s < 0 ? -1.0f : 1.0f;
        // Outside the dead zone the turn is per call: s = 1 at full magnitude gives 90 * 0.9 = 81
        // degrees. Inside it the turn is per second: s = 0.05 over 0.02 s gives 700 * 0.05 * 0.02
        // = 0.7 degrees, a gentle correction without jitter.
        float degrees;
        if (s > 0.1f)
            degrees = 90.0f * (s - 0.1f) * magnitude;
        else if (s < -0.1f)
            degrees = 90.0f * (s + 0.1f) * magnitude;
        else
            degrees = 700.0f * s * magnitude * m_onFootStep;
        turnNode(m_sceneNode, degrees * kPlayerPi / 180.0f);

        // While walking with START_CLIP set, none of the three cases applies and the starting clip
        // plays on. The running half below works the same way.
        if (walk)
        {
            if (walking && !starting)
                setAnim(getSpecificAnimation(ANIM_WALK), true, true, false);
            else if (running)
                start(getSpecificAnimation(200), LOCO_WALKING, false);
            else if (!walking)
                start(getSpecificAnimation(180), LOCO_WALKING, false);
        }
        else
        {
            if (running && !starting)
                setAnim(getSpecificAnimation(ANIM_RUN), true, true, false);
            else if (walking)
                start(getSpecificAnimation(0), LOCO_RUNNING, false);
            else if (!running)
                start(getSpecificAnimation(179), LOCO_RUNNING, false);
        }
        pace();
        const vector3df front = GetFront();
        // Draws the camera offset round behind him, faster the higher his pace: at pace 600 over
        // 0.02 s, 0.02 of his front is subtracted. Normalising keeps it a pure direction.
        vector3df c = m_cameraOffset - front * (m_onFootStep * (m_movePace / 600.0f));
        c.normalize();
        m_cameraOffset = c;
        setMoveDirection(front.X, front.Y);
        return;
    }

    // Pushed on toward a target at arm's length (a man he has just knocked
    // down at his feet), he would circle it on the spot and, the lock held
    // for as long as the target stays there, not get away: he lets go of
    // it and walks on.
    if ((m_target->GetPosition() - GetPosition()).getLength() < 100.0f && std::cos(-angle) >= 0 &&
        std::fabs(std::sin(-angle)) <= 0.5f)
    {
        // Has to come before the nested call: it clears m_hasTarget and m_target, so that call
        // takes the free branch and cannot arrive here again.
        _SetTarget(nullptr, false);
        move(angle, magnitude);
        return;
    }

    // Strafing: facing the target whatever the stick says.
    vector3df t = m_target->GetPosition() - GetPosition();
    t.normalize();
    const vector3df front = GetFront();
    const float a1 = std::atan2(front.Y, front.X);
    const float a2 = std::atan2(t.Y, t.X);
    // Turns him onto the target in one call. The difference needs no wrapping, because a full turn
    // more or less gives the same rotation.
    turnNode(m_sceneNode, a1 - a2);
    const vector3df F = GetFront();
    const vector3df R = GetRight();
    // A push exactly sideways already counts as backward and takes those clips.
    const bool backward = std::fabs(angle) >= kPlayerPi / 2;
    const bool launcher = getWeapon() && getWeapon()->getWeaponType() == Weapon::LAUNCHER;
    if (walk)
    {
        if (walking && !starting)
            setAnim(backward ? (launcher ? 155 : 154) : getSpecificAnimation(ANIM_WALK), true, true, true);
        else if (running)
            start(backward ? 150 : getSpecificAnimation(200), LOCO_WALKING, true);
        else if (!walking)
            start(backward ? 150 : getSpecificAnimation(180), LOCO_WALKING, true);
    }
    else
    {
        if (running && !starting)
            setAnim(backward ? (launcher ? 149 : 148) : getSpecificAnimation(ANIM_RUN), true, true, true);
        else if (walking)
            start(backward ? 156 : getSpecificAnimation(0), LOCO_RUNNING, true);
        else if (!running)
            start(backward ? 173 : getSpecificAnimation(179), LOCO_RUNNING, true);
    }
    pace();
    // Forward and sideways shares of the push: angle 0 gives 1 and 0, straight ahead, while -pi/2
    // gives 0 and 1, straight to his right.
    const float c = std::cos(-angle), sn = std::sin(-angle);
    vector3df direction;
    // Within 100 units the forward share is dropped, so he sidesteps instead of pressing into the
    // target; backing away is still allowed.
    if ((m_target->GetPosition() - GetPosition()).getLength() < 100.0f && c >= 0)
        direction = R * sn;
    else
        direction = F * c + R * sn;
    setMoveDirection(direction.X, direction.Y);
}

void PlayerTest::stopMoving(bool fast)
{
    const float speed = fast ? 2.0f : 1.0f;
    const int locomotion = m_flags & LOCO_MASK;
    // The stop clip depends on the gait he had, so the bits are read before they are overwritten
    // below. If he was already standing, no clip is started.
    if (locomotion & LOCO_RUNNING)
        setAnim(getSpecificAnimation(198), false, true, false, speed);
    else if (locomotion & LOCO_WALKING)
        setAnim(getSpecificAnimation(ANIM_STOP_WALK), false, true, false, speed);
    m_flags = (m_flags & ~LOCO_MASK) | LOCO_STOPPED;
}

// Turns at a rate that fades as v nears his front-to-back line: s = 0.5 over 0.02 s gives 7
// degrees. Update passes the vector from the target to the player, and reversing it would turn him
// the other way. The answer describes the heading before this turn; a zero vector gives s = 0 and
// so true.
bool PlayerTest::orientTowards(vector3df v)
{
    if (v != vector3df(0, 0, 0))
        v.normalize();
    const float s = GetRight().dotProduct(v);
    turnNode(m_sceneNode, -700.0f * m_onFootStep * s * kPlayerPi / 180.0f);
    const vector3df front = GetFront();
    setMoveDirection(front.X, front.Y);
    return s > -0.01f && s < 0.01f;
}

// Only starts the walk. Update steers toward m_waypoint and ends it inside the arrival radius; a
// dead player is left alone.
void PlayerTest::walkToLocation(const vector3df& point)
{
    if (isDead())
        return;
    m_flags |= TO_DESTINATION;
    setDestination(point, 100);
    m_flags = (m_flags & ~LOCO_MASK) | LOCO_WALKING;
    turnToward(point);
    setAnimation(getSpecificAnimation(ANIM_WALK), 1.0f, true, true, false);
}

void PlayerTest::runToLocation(const vector3df& point)
{
    if (isDead())
        return;
    m_flags |= TO_DESTINATION;
    setDestination(point, 100);
    // The destination is already stored, but with no clip or lying down he is not set running.
    if (m_currentAnim == -1 || m_currentAnim == ANIM_DOWN)
        return;
    m_flags = (m_flags & ~LOCO_MASK) | LOCO_RUNNING;
    turnToward(point);
    setAnimation(getSpecificAnimation(ANIM_RUN), 1.0f, true, true, false);
}

void PlayerTest::Stop()
{
    Character::Stop();
    if (Vehicle* vehicle = getVehicle())
        vehicle->Stop();
    if (m_body)
    {
        m_body->SetLinearVelocity(phys::Vec2(0, 0));
        m_body->SetAngularVelocity(0);
    }
    // The target is dropped without asking for a camera move, though a camera in lock mode still
    // leaves it.
    _SetTarget(nullptr, false);
}

// Sets the flag and hides the shadow; the model itself is hidden by Update, and just while he has
// a vehicle. As long as the flag is set, Update skips keys, targeting, clips and ground height.
void PlayerTest::hideMesh()
{
    m_flags |= HIDDEN;
    if (m_animInfo.shadowNode)
        m_animInfo.shadowNode->setVisible(false);
}

void PlayerTest::showMesh()
{
    m_flags &= ~HIDDEN;
    if (m_animInfo.shadowNode)
        m_animInfo.shadowNode->setVisible(true);
}

// Lasts until the next Update without HIDDEN, which makes the node visible again.
void PlayerTest::hideAllAnims()
{
    if (m_sceneNode)
        m_sceneNode->setVisible(false);
}

void PlayerTest::resumeAttacking()
{
    m_attackAllowed = 1;
    m_flags &= ~START_CLIP;
}

// The states hold until the next call, as Update reads them without clearing them.
void PlayerTest::setKeys(bool forward, bool right, bool back, bool left)
{
    m_keyForward = forward ? 1 : 0;
    m_keyRight = right ? 1 : 0;
    m_keyBack = back ? 1 : 0;
    m_keyLeft = left ? 1 : 0;
}

// ---- targeting ----

void PlayerTest::_SetTarget(LevelObject* target, bool moveCamera)
{
    // The old target is told before m_target is overwritten. Choosing the same NPC again therefore
    // sends it false and then true.
    if (auto* old = dynamic_cast<NPC*>(m_target))
        old->notifyTargeted(false, this);
    m_target = target;
    CameraManager* cameras = CameraManager::s_cm;
    if (!target)
    {
        m_targetLocked = 0;
        m_hasTarget = 0;
        // The camera leaves the lock; asked to, it also goes back behind a
        // player standing still.
        const bool idle = !((m_flags & LOCO_MASK) & ~LOCO_STOPPED);
        if (cameras && (cameras->getMode() == CameraManager::MODE_LOCK || (moveCamera && idle)))
            cameras->enterMode(CameraManager::MODE_FOLLOW, this, 0.3f, 0);
    }
    else
    {
        m_facingTarget = 0;
        m_hasTarget = 1;
        if (auto* npc = dynamic_cast<NPC*>(target))
            npc->notifyTargeted(true, this);
        if (cameras && moveCamera)
            cameras->enterMode(CameraManager::MODE_LOCK, this, 0.3f, 0);
        goToCombatIdle();
    }
    if (Lock::s_lock)
        Lock::s_lock->setTarget(m_target);
}

// With a target held, this lets go of it, which also clears m_targetLocked; otherwise just that
// flag is flipped.
void PlayerTest::toggleLock()
{
    if (m_hasTarget)
    {
        _SetTarget(nullptr, true);
        return;
    }
    m_facingTarget = 0;
    m_targetLocked = m_targetLocked ? 0 : 1;
}

// Compares directions in the ground plane, so a height difference does not matter. A product above
// 0.9 means within about 26 degrees.
bool PlayerTest::isFacingTarget() const
{
    if (!m_target)
        return false;
    vector3df to = m_target->GetPosition() - GetPosition();
    to.Z = 0;
    to.normalize();
    vector3df front = GetFront();
    front.Z = 0;
    front.normalize();
    return to.dotProduct(front) > 0.9f;
}

// ---- the frame ----

void PlayerTest::Update()
{
    const std::uint32_t now = movementNow();
    // A scripted turn advances one step per frame; once complete, it goes idle and clears its own
    // state.
    if (m_turning && turnToward(m_turnDirection, m_turnStep))
    {
        setAnimation(getSpecificAnimation(ANIM_IDLE), 1.0f, false, false, false);
        m_turning = 0;
        m_turnDirection = vector3df(0, 0, 0);
    }
    // In a cinematic he heads straight for the destination, without CheckDestination, unless he is
    // walking to a vehicle.
    if (!inCinematic() || (m_flags & WALKING_TO_VEHICLE))
        CheckDestination();
    else
        m_waypoint = m_destination;
    // Placed before the death test below, so that he dies in the same frame.
    if (m_physics && m_physics->m_probeCount > 0 &&
        m_physics->m_probes[0].m_triSet == static_cast<std::uint16_t>(PhysicAttributes::MATERIAL_TYPE_DEATH_WATER))
        m_health = 0;
    if ((m_flags & DEAD) && !(m_flags & DYING))
        // Nobody is wanted once dead; every frame while it lasts.
        WantedLevelManager::getInstance()->setWantedLevel(0);
    else if (!(m_flags & (DYING | DEAD)) && m_health < 1 && !isInHitByCarAnimation())
    {
        // The argument is true unless he sits in a vehicle or has been knocked down.
        die(!(((m_flags & IN_VEHICLE) && getVehicle()) || m_knockedDown));
        SoundManager::getInstance()->play(std::rand() % 2 == 0 ? 111 : 100, false, 0, true);
    }
    if (m_body)
        m_body->SetAngularVelocity(0);

    if (m_flags & HIDDEN)
    {
        if (getVehicle())
        {
            if (m_sceneNode && m_sceneNode->isVisible())
                m_sceneNode->setVisible(false);
            if (m_animInfo.shadowNode && m_animInfo.shadowNode->isVisible())
                m_animInfo.shadowNode->setVisible(false);
        }
    }
    else
    {
        checkForWeaponReload();
        if (m_flags & TO_DESTINATION)
        {
            turnToward(m_waypoint);
            // Set again each frame so that the clip's root motion carries him to the destination.
            m_animMovesBody = true;
            const vector3df d = m_destination - GetPosition();
            // Squares are compared, which saves a root, and height is left out.
            if (d.X * d.X + d.Y * d.Y < static_cast<float>(m_arrivalRadiusSq))
            {
                m_flags &= ~TO_DESTINATION;
                Stop();
                startTurn(8);
            }
        }
        // Seconds since the previous frame on foot. It must be set before the keys and the target
        // are handled, because their turning scales with it.
        m_onFootStep = static_cast<float>(now - m_lastOnFootTime) / 1000.0f;
        // Each held key makes its own call, so two keys together turn him twice and raise the pace
        // twice in one frame.
        if (m_keyForward)
            move(0, 1);
        // The side keys go where the stick pushed that way goes: right
        // +pi/2 and left -pi/2 on the screen.
        if (m_keyRight)
            move(screenturn::walkerTurn(kPlayerPi / 2), 1);
        if (m_keyBack)
            move(kPlayerPi, 1);
        if (m_keyLeft)
            move(screenturn::walkerTurn(-kPlayerPi / 2), 1);
        if (m_hasTarget && m_target)
        {
            // A copy is used because _SetTarget clears m_target.
            LevelObject* target = m_target;
            if (target->isDead())
            {
                onObjectKilled(target);
                _SetTarget(nullptr, !inCinematic());
            }
            else if (!target->getSceneNode() || !target->getSceneNode()->isVisible())
                _SetTarget(nullptr, !inCinematic());
            else if (!((m_flags & LOCO_MASK) & ~LOCO_STOPPED))
                m_facingTarget = orientTowards(GetPosition() - target->GetPosition()) ? 1 : 0;
            // Tested again, since the branches above may have just dropped the target.
            if (m_target)
            {
                vector3df d = m_target->GetPosition() - GetPosition();
                d.normalize();
                // Lets go of a target within 15 degrees of straight above or below, where a
                // heading toward it means little. One 100 higher and 20 to the side gives 100 /
                // 102 = 0.98 and is dropped.
                if (std::fabs(d.Z) > 0.9659258f)
                    _SetTarget(nullptr, true);
            }
        }
        if (m_walkToVehicle)
        {
            // A cinematic that has already requested entry replaces the walk to the car.
            if (inCinematic() && m_enterRequested)
                m_walkToVehicle = nullptr;
            else
            {
                // The flag makes the event go out once per walk instead of every frame.
                if (!(m_flags & WALKING_TO_VEHICLE))
                {
                    // The car's AI hears the player coming.
                    if (Application* app = m_nearVehicle ? Application::GetInstance() : nullptr)
                        if (EventManager* events = app->getEventManager())
                            events->raise(EvNPCVehicle(static_cast<vantorel::ai::TransitionCondition>(10), m_nearVehicle));
                    m_flags |= WALKING_TO_VEHICLE;
                }
                if (!m_nearVehicle || m_walkToVehicle->isDead())
                    onTargetCancelled();
                else if (moveTo(*m_walkToVehicle))
                    onTargetReached();
            }
        }
        if (m_carState != 0)
            updateCarInteraction();
        else if (!m_outOfVehicle)
            finishedStopDriving();
        if (m_sceneNode && !m_sceneNode->isVisible())
            m_sceneNode->setVisible(true);
        if (m_animInfo.shadowNode && !m_animInfo.shadowNode->isVisible())
            m_animInfo.shadowNode->setVisible(true);
        // Measured from the start of the previous Update, hidden or not, and in milliseconds,
        // unlike m_onFootStep.
        if (m_currentAnim != -1 && m_animInfo.animator && updateAnimation(static_cast<float>(now - m_lastUpdateTime)))
            switchAnim();
        // The same push as in updateAnim; a change to one belongs in the other.
        if (m_body && m_physics && m_physics->m_probeCount > 0 &&
            m_physics->m_probes[0].m_triSet == static_cast<std::uint16_t>(PhysicAttributes::MATERIAL_TYPE_CLIFF))
        {
            const vector3df& n = m_physics->m_probes[0].m_normal;
            const phys::Vec2 v = m_body->GetLinearVelocity();
            m_body->SetLinearVelocity(phys::Vec2(v.x + 5 * n.X, v.y + 5 * n.Y));
        }
        if (m_physics)
        {
            const vector3df at = GetPosition();
            m_groundHeight = m_physics->GetHeight(at, 0, false);
            if (m_sceneNode)
            {
                // Height comes from the ground below him plus m_rootHeight, while x and y stay as
                // they are. It follows the clip update so that the height fits where he now
                // stands.
                m_sceneNode->setPosition(vector3df(at.X, at.Y, m_groundHeight + m_rootHeight));
                m_sceneNode->updateAbsolutePosition();
            }
        }
        if (m_currentAnim == -1 && m_health > 0)
            setAnimation(ANIM_KNOCKED, 1.0f, false, false, false);
        if (m_leavingVehicle)
        {
            // The clips that leave a vehicle. Collisions are restored once none of them is
            // playing, as restoring them earlier could catch him against the car.
            static const int exits[10] = {15, 13, 16, 14, 30, 31, 32, 33, 7, 8};
            bool playing = false;
            for (int clip : exits)
                playing = playing || m_currentAnim == clip;
            if (!playing)
            {
                resetCollisions();
                m_leavingVehicle = 0;
            }
        }
        m_lastOnFootTime = movementNow();
    }
    if (CControlManager* controls = CControlManager::getInstance())
        controls->update();
    updateShopProximity();
    // Stores the reading from the start of the frame, so the time spent in this update counts
    // toward the next clip step.
    m_lastUpdateTime = now;
}

void PlayerTest::updateShopProximity()
{
    CHudManager* hud = CHudManager::getInstance();
    if (!hud)
        return;
    // The closest shop is forgotten only together with the withdrawal of a
    // shown button.
    if (!m_closestShop || m_nearVehicle)
    {
        // The HUD's own state is tested so that the button is shown or withdrawn on a change, not
        // every frame. Standing near a vehicle withdraws it too.
        if (hud->isNearShop())
        {
            hud->notNearShop();
            m_closestShop = nullptr;
        }
        return;
    }
    const int r = m_closestShop->getRadius();
    // Squares are compared: a radius of 300 gives 90000, so a shop 250 away (62500) shows the
    // button.
    if (static_cast<float>(r * r) > GetPosition().getDistanceFromSQ(m_closestShop->GetPosition()))
    {
        if (!hud->isNearShop())
            hud->nearShop();
    }
    else if (hud->isNearShop())
    {
        hud->notNearShop();
        m_closestShop = nullptr;
    }
}

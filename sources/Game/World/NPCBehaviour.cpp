// The non-player character's verbs, paths, detection, targets and the
// combat step that aims, closes in, backs off and fires in bursts.
#include "World/NPC.h"

#include "Core/Application.h"
#include "Core/Events.h"
#include "Core/SoundManager.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/AIManager.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"
#include "World/Factions.h"
#include "World/GameObjectManager.h"
#include "World/ObjectRecords.h"
#include "World/Path.h"
#include "World/PhysicAttributes.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

#include "device/VedidozeDevice.h"
#include "os/ITimer.h"
#include "os/os.h"
#include "scene/ISceneNode.h"

#include <cmath>
#include <cstdlib>

using duz::core::vector3df;

namespace
{

void npcSound(int id) { SoundManager::getInstance()->play(id, false, 0, true); }

// The device's timer is asked first and the static clock of the os layer answers when the
// application, its device or its timer does not exist, so that the attack and voice delays have a
// time to compare with in either case.
std::uint32_t npcNow()
{
    Application* app = Application::GetInstance();
    duz::VedidozeDevice* device = app ? app->getDevice() : nullptr;
    if (device && device->getTimer())
        return device->getTimer()->getRealTime();
    return duz::os::Timer::getRealTime();
}

Character* characterOf(LevelObject* o) { return o ? o->asCharacter() : nullptr; }

Vehicle* vehicleOf(LevelObject* o) { return o ? o->asVehicle() : nullptr; }

// The flight's length when no point is given.
const float kFleeDistance = 1000.0f;

} // namespace

// ---- movement verbs ----

void NPC::walkToLocation(const vector3df& point)
{
    if (isDead())
        return;
    // Rival movement states are cleared in the same assignment that sets WALKING, so a walk does
    // not keep RUNNING or a leftover ARRIVED. CHAINED_MOVE, TO_VEHICLE and PULL_OUT_DRIVER are
    // left out of the mask on purpose of the callers: goToNextPoint sets CHAINED_MOVE before it
    // calls here and needs it to survive.
    m_npcFlags = (m_npcFlags & ~(RUNNING | WANDERING | WAITING | FROZEN | ARRIVED)) | WALKING;
    setDestination(point, 100);
    // The class name is needed: an unqualified call would come straight back into this method and
    // recurse without end.
    Character::walkToLocation(point);
}

void NPC::runToLocation(const vector3df& point)
{
    if (isDead())
        return;
    m_npcFlags = (m_npcFlags & ~(WALKING | WANDERING | WAITING | FROZEN | ARRIVED)) | RUNNING;
    setDestination(point, 100);
    Character::runToLocation(point);
}

void NPC::goToLocation(const vector3df& point)
{
    if (m_npcFlags & NEXT_POINT_RUNNING)
        runToLocation(point);
    else
        walkToLocation(point);
}

void NPC::wait(int seconds)
{
    if (isDead())
        return;
    setAnimation(getSpecificAnimation(ANIM_IDLE), 1.0f, true, false, false);
    // The count starts again from zero with every call, so a second wait does not inherit the time
    // already spent in the first.
    m_waitTimer = 0;
    m_waitSeconds = seconds;
    m_npcFlags = (m_npcFlags & ~(WALKING | RUNNING | WANDERING | FROZEN)) | WAITING;
}

void NPC::freeze()
{
    if (isDead())
        return;
    m_npcFlags = (m_npcFlags & ~(WALKING | RUNNING | WANDERING | WAITING)) | FROZEN;
    // The threat is the character last stored by notifyTargeted. Without one the NPC freezes
    // facing the way it already does.
    if (m_threat)
        turnToward(m_threat->GetPosition());
    setAnimation(37, 1.0f, false, false, false);
    if (std::rand() % 2 == 0)
        npcSound(m_voiceSet ? 61 : 59);
    else
        npcSound(m_voiceSet ? 49 : 46);
}

// Starts a run to the point that is marked as wandering and chained. CHAINED_MOVE makes arrive()
// skip its first Stop, so that a handler can send the NPC on without a halt between the two legs.
void NPC::flee(const vector3df& point)
{
    if (isDead())
        return;
    // Read before the flags change, because RUNNING is set again at the end. The cry below is
    // therefore heard when a flight starts from a stand or a walk, and not when a running NPC is
    // sent on to another point.
    const bool wasRunning = (m_npcFlags & RUNNING) != 0;
    m_npcFlags = (m_npcFlags & ~(WAITING | FROZEN)) | WANDERING | CHAINED_MOVE;
    setDestination(point, 100);
    Character::runToLocation(point);
    // Checked after the base class has started the run, so the clip looked at is the one current
    // after that call.
    if (m_currentAnim == 34)
        setAnimation(35, 1.0f, false, false, false);
    if (!wasRunning)
        npcSound(m_voiceSet ? 64 : 38);
    m_npcFlags |= RUNNING;
}

void NPC::flee()
{
    // Away from the threat, or back the way the NPC faces: a flight toward
    // the threat, or to a point near the world's origin, would be none.
    const vector3df at = GetPosition();
    vector3df away;
    if (m_threat)
        away = at - m_threat->GetPosition();
    else
        away = -GetFront();
    // The flight is kept level. With the NPC at (300, 400) and the threat at (0, 0), the
    // difference has length 500, the direction becomes (0.6, 0.8) and the goal lies 1000 further
    // on, at (900, 1200).
    away.Z = 0;
    // A threat standing on the same spot, or straight above or below, leaves nothing once Z is
    // dropped. The facing direction is taken then, and it must be flattened in its turn below.
    if (away.getLengthSQ() == 0)
        away = -GetFront();
    away.Z = 0;
    away.normalize();
    flee(at + away * kFleeDistance);
}

// Sets the errand's flags first and the route afterwards. The two errands are settled in arrive():
// TO_VEHICLE ends with the NPC getting in, PULL_OUT_DRIVER with the driver thrown out. When both
// are asked for, both bits stay set and arrive() deals with the driver first.
void NPC::goToVehicle(Vehicle* vehicle, bool leftDoor, bool run, bool enter, bool pullOut)
{
    if (isDead())
        return;
    m_npcFlags &= ~(WALKING | RUNNING | WANDERING | WAITING | FROZEN | ARRIVED);
    m_npcFlags |= run ? RUNNING : WALKING;
    if (enter)
        m_npcFlags = (m_npcFlags | TO_VEHICLE) & ~PULL_OUT_DRIVER;
    if (pullOut)
        m_npcFlags |= PULL_OUT_DRIVER;
    // For the vehicle already held in m_vehicle the flags are refreshed and the route is left
    // alone. The fist branches of attackTarget() ask for the same car step after step, and the run
    // is not restarted each time.
    if (!vehicle || vehicle == m_vehicle)
        return;
    setVehicle(vehicle);
    m_vehicleDoor = vehicle->getDoorDummy(leftDoor ? 0 : 1);
    // A vehicle without a dummy for that door is approached at its own position.
    if (m_vehicleDoor)
        setDestination(m_vehicleDoor->getAbsolutePosition(), 100);
    else
        setDestination(vehicle->GetPosition(), 100);
    if (run)
        Character::runToLocation(m_waypoint);
    else
        Character::walkToLocation(m_waypoint);
}

void NPC::clearGoToVehicle()
{
    // The errand lives in two flag words, the NPC's own and the character's pending steps, and
    // both must be cleared together. A PENDING_THROW_OUT left behind would make attackTarget()
    // return early on every step.
    m_npcFlags &= ~(TO_VEHICLE | PULL_OUT_DRIVER);
    m_flags &= ~(PENDING_GET_IN | PENDING_CLOSE_DOOR | PENDING_THROW_OUT_RIGHT | PENDING_THROW_OUT);
}

void NPC::arrive()
{
    // Cleared before the event is raised, because the check after it reads these two bits to learn
    // whether a handler started a new move.
    m_npcFlags &= ~(WALKING | RUNNING);
    if (!(m_npcFlags & CHAINED_MOVE))
        Stop();
    // An arrival without a vehicle errand is reported to the handlers. One that belongs to an
    // errand raises no event here and goes on to the door.
    if (!(m_npcFlags & (TO_VEHICLE | PULL_OUT_DRIVER)))
    {
        m_npcFlags |= ARRIVED;
        raise(NPC_EVENT_ARRIVED);
        // A chained move goes on only when the arrival's handlers sent it
        // on; otherwise the run or walk would carry the body on in a
        // straight line for good (the bit outlives flights and patrols, and
        // a wanderer looks for its next point only once it stands idle).
        if ((m_npcFlags & CHAINED_MOVE) && !(m_npcFlags & (WALKING | RUNNING)))
        {
            m_npcFlags &= ~CHAINED_MOVE;
            Stop();
        }
        startTurn(8);
        return;
    }
    // At the door nearest to it, once the vehicle is (nearly) still: the
    // driver is thrown out, or the NPC gets in.
    if (m_npcFlags & PULL_OUT_DRIVER)
    {
        if (!m_vehicle)
            m_npcFlags &= ~PULL_OUT_DRIVER;
        else if (m_vehicle->GetSpeed() <= 10.0f)
        {
            // At a speed above 10 this branch is skipped and PULL_OUT_DRIVER stays set, so a later
            // arrival can try again. The NPC is put exactly at the nearest door before the entry
            // step, which may be another door than the one it ran to.
            duz::scene::ISceneNode* door = m_vehicle->getNearestDoorDummy(GetPosition());
            if (door)
                SetPosition(door->getAbsolutePosition());
            enterVehicle(m_vehicle->isLeftDoor(door), false, true);
            m_npcFlags &= ~PULL_OUT_DRIVER;
        }
        return;
    }
    // A vehicle that is gone, destroyed or burnt ends the errand. One that merely still moves does
    // not: the return below keeps TO_VEHICLE for another try.
    if (!m_vehicle || m_vehicle->isDestroyed() || m_vehicle->isBurnt())
    {
        m_npcFlags &= ~TO_VEHICLE;
        return;
    }
    if (m_vehicle->GetSpeed() > 10.0f)
        return;
    duz::scene::ISceneNode* door = m_vehicle->getNearestDoorDummy(GetPosition());
    if (door)
        SetPosition(door->getAbsolutePosition());
    enterVehicle(m_vehicle->isLeftDoor(door), true, false);
    m_npcFlags &= ~TO_VEHICLE;
}

void NPC::vehicleExited()
{
    // The police start their AI again, attacking; an attacker's new
    // controller takes up the attack.
    if (m_aiKind == AI_POLICE)
    {
        AIManager::getInstance()->removeAI(this);
        AIManager::getInstance()->addAI(this, vantorel::ai::StateAttack);
        return;
    }
    if (m_attackAfterExit)
    {
        AIManager::getInstance()->addAI(this, vantorel::ai::StateAttack);
        LevelObject* target = m_target;
        // A car as target is exchanged for its driver when it has one. A null target is passed on
        // as it is, and attackTarget(LevelObject*) then looks for one itself.
        if (Vehicle* car = vehicleOf(target))
            if (Character* driver = car->getDriver())
                target = driver;
        attackTarget(target);
        return;
    }
    if (m_aiKind == AI_PASSIVE || m_aiKind == 1 || m_aiKind == 2)
        raise(NPC_EVENT_ARRIVED);
}

// ---- paths ----

void NPC::setPathToFollow(const Path* path)
{
    // The path is only noted here. goToNextPoint and getNextPoint compare it with m_currentPath
    // and start at waypoint 0 when the two differ, so giving the same path again does not rewind
    // it. Looping is switched off, which means loopPathToFollow has to be called after this
    // method.
    m_pathToFollow = path;
    m_currentWaypoint = -1;
    m_npcFlags &= ~LOOP_PATH;
}

void NPC::loopPathToFollow(bool loop)
{
    if (loop)
        m_npcFlags |= LOOP_PATH;
    else
        m_npcFlags &= ~LOOP_PATH;
}

void NPC::goToNextPoint(bool stepBack)
{
    // m_nextWaypoint is already one past the waypoint being walked to, so stepping back repeats
    // that one. On the way to waypoint 2 it holds 3; it becomes 2, and waypoint 2 is sent out
    // again. At 0, which includes a loop that has just wrapped, nothing is stepped back.
    if (stepBack && m_nextWaypoint > 0)
        --m_nextWaypoint;
    if (!m_pathToFollow || m_pathToFollow != m_currentPath)
    {
        m_currentPath = m_pathToFollow;
        m_nextWaypoint = 0;
    }
    vector3df point;
    if (!m_currentPath)
    {
        if (!m_physics)
            return;
        // With no path the NPC wanders: probe 0 takes one step of its random walk over the
        // navigation tables, in mode 0, which uses the pedestrian costs.
        point = m_physics->GetNextRandomPos(0, 0, GetPosition());
    }
    else
    {
        m_currentWaypoint = m_nextWaypoint;
        const int size = m_currentPath->getSize();
        // The end of the path. An empty path also leaves here, since 0 >= 0, and so the remainder
        // by size below never divides by zero.
        if (m_nextWaypoint >= size)
        {
            m_npcFlags &= ~CHAINED_MOVE;
            goToIdle();
            return;
        }
        m_currentPath->getWaypoint(m_nextWaypoint, point);
        ++m_nextWaypoint;
        // On a looping path of four waypoints the index goes 3, then 4 % 4 = 0.
        if (m_npcFlags & LOOP_PATH)
            m_nextWaypoint %= size;
    }
    // Set before the move starts. arrive() reads it to let the body run on into the next leg, and
    // the walk and run verbs leave it untouched.
    m_npcFlags |= CHAINED_MOVE;
    if (m_npcFlags & NEXT_POINT_RUNNING)
        runToLocation(point);
    else
        walkToLocation(point);
}

// Advances along the path as goToNextPoint does, but hands the point out and starts no move. At
// the end of the path it returns false with out unchanged, though m_currentWaypoint has by then
// moved on to the path's size.
bool NPC::getNextPoint(vector3df& out)
{
    if (!m_pathToFollow || m_pathToFollow != m_currentPath)
    {
        m_currentPath = m_pathToFollow;
        m_nextWaypoint = 0;
    }
    if (!m_currentPath)
    {
        if (!m_physics)
            return false;
        out = m_physics->GetNextRandomPos(0, 0, GetPosition());
        return true;
    }
    m_currentWaypoint = m_nextWaypoint;
    const int size = m_currentPath->getSize();
    if (m_nextWaypoint >= size)
        return false;
    m_currentPath->getWaypoint(m_nextWaypoint, out);
    ++m_nextWaypoint;
    if (m_npcFlags & LOOP_PATH)
        m_nextWaypoint %= size;
    return true;
}

vector3df NPC::getNextWaypoint()
{
    vector3df point(0, 0, 0);
    // The origin stands for "no further point". This method reads m_currentPath alone, so a path
    // newly given to setPathToFollow is not seen here until one of the two methods above has taken
    // it over.
    if (!m_currentPath || m_nextWaypoint >= m_currentPath->getSize())
        return point;
    m_currentPath->getWaypoint(m_nextWaypoint, point);
    ++m_nextWaypoint;
    if (m_npcFlags & LOOP_PATH)
        m_nextWaypoint %= m_currentPath->getSize();
    return point;
}

// ---- end of a clip ----

void NPC::switchAnim()
{
    switchAnimation();
    // Read after the base class has made its switch, so the tests below concern the clip now
    // current.
    const int clip = m_currentAnim;
    if (clip >= 83 && clip <= 85)
    {
        if (m_npcFlags & IN_COMBAT)
        {
            // No weapon counts as type 0 and leads to the guard stance.
            const int type = m_weapon ? m_weapon->getWeaponType() : 0;
            int idle = -1;
            switch (type)
            {
            case 0: idle = ANIM_GUARD; break;
            case 1: idle = m_aiKind == AI_POLICE ? 55 : 50; break;
            case 2:
            case 6: idle = 59; break;
            case 3:
            case 4: idle = 73; break;
            case 5: idle = 50; break;
            case 7:
            case 8: idle = 64; break;
            default: break;
            }
            if (idle != -1)
            {
                setAnimation(idle, 1.0f, true, false, false);
                // attackTarget() opens no fire before this flag is set; without it, step 10.6 goes
                // to the combat idle and returns. A weapon type the switch does not know gets
                // neither clip nor flag here.
                m_flags |= COMBAT_STANCE;
            }
            return;
        }
        if (m_npcFlags & WANDERING)
            setAnimation(getSpecificAnimation(ANIM_IDLE), 1.0f, true, false, false);
        return;
    }
    if (clip == 96)
        setAnimation(getSpecificAnimation(ANIM_IDLE), 1.0f, true, false, false);
}

// ---- detection ----

void NPC::_detect()
{
    // Mirrored before the early return below, so that the flag follows the cinematic even when
    // there is no target. attackTarget() reads it to aim without attacking.
    if (ScriptManager::getInstance()->isInCinematic())
        m_npcFlags |= CINEMATIC_DETECTED;
    else
        m_npcFlags &= ~CINEMATIC_DETECTED;
    LevelObject* target = m_target;
    if (!target || !m_sceneNode || !target->getSceneNode())
        return;
    // Someone sitting in a vehicle is looked for as the vehicle. Only the local pointer changes,
    // m_target does not. It also means that a seated player fails the comparison with the player
    // further down and is not arrested.
    if (Character* c = characterOf(target))
        if (seatedInVehicle(c))
            target = c->getVehicle();
    const vector3df to = target->GetPosition() - GetPosition();
    const float d2 = to.getLengthSQ();
    vector3df hit;
    // Squared lengths are compared, which saves the root, and the range is tested first so that
    // the sight test is not run for targets out of reach.
    const bool seen = d2 <= m_detectRangeSq && canSeeLevelObject(target, hit);
    const bool alerted = (m_npcFlags & ALERTED) != 0;

    if (!(m_npcFlags & NO_VIEW_CONE))
    {
        // The cone matters for noticing a target, not for keeping it: once alerted, the NPC loses
        // it by range or sight and not by facing away.
        if (seen && alerted)
            return;
        if (seen)
        {
            vector3df front = GetFront();
            front.normalize();
            vector3df dir = to;
            dir.normalize();
            float dot = front.dotProduct(dir);
            // Rounding can push the product of two unit vectors slightly past 1, where acos gives
            // no number and the comparison would fail for a target straight ahead.
            dot = dot > 1 ? 1 : dot < -1 ? -1 : dot;
            // The cone reaches 1.5 radians, about 86 degrees, to either side. Within a quarter of
            // the range the facing does not matter; squared, a quarter becomes a sixteenth. For a
            // range of 2000 that is 4000000 / 16 = 250000, or a distance of 500.
            if (std::acos(dot) <= 1.5f || d2 <= m_detectRangeSq / 16.0f)
            {
                raise(NPC_EVENT_DETECTED);
                // The flags are read again after the handlers have run, so changes the handlers
                // made to other bits are kept.
                m_npcFlags = (m_npcFlags & ~WAITING) | ALERTED;
            }
        }
        else if (alerted)
        {
            // On a loss the bits go before the event, the other way round from a detection, so a
            // handler that starts a new fight does not have its IN_COMBAT wiped afterwards.
            m_npcFlags &= ~(ALERTED | IN_COMBAT);
            raise(NPC_EVENT_LOST);
            return;
        }
        else
            return;
    }
    else
    {
        if (!seen)
        {
            if (alerted)
            {
                m_npcFlags &= ~(ALERTED | IN_COMBAT);
                raise(NPC_EVENT_LOST);
            }
            return;
        }
        if (!alerted)
        {
            raise(NPC_EVENT_DETECTED);
            m_npcFlags = (m_npcFlags & ~WAITING) | ALERTED;
        }
        if (m_aiKind != AI_POLICE)
            return;
    }

    LevelObject* player = PlayerTest::GetPlayer();
    // 40000 is a distance of 200 squared. The cast is reached only when target, which is not null
    // here, equals the player.
    if (target == player && d2 <= 40000.0f &&
        (static_cast<Character*>(player)->getCharacterFlags() & KNOCKED_DOWN))
        _arrest();
}

void NPC::_arrest()
{
    auto* player = static_cast<PlayerTest*>(PlayerTest::GetPlayer());
    if (!player)
        return;
    // Immunity does more than block the arrest: it also takes back one already set.
    if (player->isArrestImmune())
    {
        player->setArrested(false);
        return;
    }
    player->_SetTarget(nullptr, true);
    player->setArrested(true);
}

bool NPC::isOutsideSearchRadius()
{
    // The leash applies to guards alone and is as long as their detection range, measured from
    // m_homePosition. attackTarget() asks it before each run, so a guard beyond it stands and
    // fights rather than chase further.
    if (m_aiKind != AI_GUARD)
        return false;
    return (GetPosition() - m_homePosition).getLengthSQ() > m_detectRangeSq;
}

bool NPC::isHostileTo(LevelObject* o)
{
    // Outside combat nobody is hostile. In combat the current target comes first, then the player
    // by the faction's standing, and then other characters, where factions 1 and 2 are enemies of
    // each other.
    if (!(m_npcFlags & IN_COMBAT) || !o)
        return false;
    if (o == m_target)
        return true;
    if (o == PlayerTest::GetPlayer())
        return Factions::isFactionEnemy(m_faction);
    if (o->getKind() == Structs::TYPE_NPC)
        if (auto* other = dynamic_cast<Character*>(o))
        {
            const int f = other->getFaction();
            return (m_faction == 1 && f == 2) || (m_faction == 2 && f == 1);
        }
    return false;
}

// ---- targets ----

void NPC::SetTarget(LevelObject* target)
{
    // Must run before m_target is overwritten, as it looks for the change from no target to a
    // target. Of the five rolls, 0, 2 and 4 speak and 1 and 3 stay silent.
    if (isCop() && !seatedInVehicle(this) && !m_target && target)
    {
        switch (std::rand() % 5)
        {
        case 2: npcSound(52); break;
        case 4: npcSound(37); break;
        case 0: npcSound(70); break;
        default: break;
        }
    }
    m_target = target;
    if (m_npcFlags & (TO_VEHICLE | PULL_OUT_DRIVER))
    {
        Character* c = characterOf(target);
        // A vehicle errand survives while the new target is a vehicle or sits in one. With no
        // target, or a character on foot, there is no door left to run to.
        if (!target || (c && !seatedInVehicle(c)))
            m_npcFlags &= ~(TO_VEHICLE | PULL_OUT_DRIVER);
    }
}

void NPC::acquireTarget()
{
    // Writes m_target directly and so goes past the voice and the errand check in SetTarget. A
    // target already held is kept.
    if (!m_target && GameObjectManager::s_gom)
        m_target = GameObjectManager::s_gom->getAttackableTarget(this);
}

void NPC::notifyTargeted(bool targeted, Character* by)
{
    if (!targeted)
    {
        raise(NPC_EVENT_TARGETED_UNARMED);
        return;
    }
    // The threat is not cleared when the aim is taken away, so freeze and flee still know where it
    // came from.
    m_threat = by;
    WeaponManager* manager = WeaponManager::getInstance();
    Weapon* current = manager ? manager->getCurrentWeapon() : nullptr;
    raise(current && (current->isGun() || current->isProjectile()) ? NPC_EVENT_TARGETED_ARMED
                                                                    : NPC_EVENT_TARGETED_UNARMED);
}

void NPC::notifyAttacked(LevelObject* attacker)
{
    // The target is set before the event, so handlers already find the attacker in m_target. A
    // null attacker leaves the target as it was and the event is still raised.
    if (attacker)
        SetTarget(attacker);
    raise(NPC_EVENT_ATTACKED);
}

void NPC::clearOnAlert()
{
    SetTarget(nullptr);
    // The loss is reported while the alert bits are still set. Clearing them afterwards also
    // removes what a handler may have set among them.
    if (m_npcFlags & ALERTED)
        raise(NPC_EVENT_LOST);
    m_npcFlags &= ~(DETECTION | NO_VIEW_CONE | ALERTED | PULL_OUT_DRIVER | AI_STATE_A);
}

void NPC::tagForKill(bool on)
{
    // The minimap marks a target while it is to be killed; the manager is
    // asked only when it exists (characters also go while the program
    // closes).
    ScriptManager* scripts = ScriptManager::getExistingInstance();
    if (on)
    {
        m_npcFlags |= TAGGED_FOR_KILL;
        // The qualifier picks the level object's flag word; a plain m_flags means the character's.
        // Untagging below leaves this bit set.
        LevelObject::m_flags |= FLAG_ATTACKABLE;
        if (scripts)
            scripts->displayOnMinimap(this, true, true);
        showHighlight(0);
        return;
    }
    m_npcFlags &= ~TAGGED_FOR_KILL;
    if (scripts)
        scripts->displayOnMinimap(this, false, true);
    showHighlight(-1);
}

void NPC::taggedTargetGone()
{
    // A script waiting for its tagged targets counts this one down.
    if (ScriptManager* scripts = ScriptManager::getExistingInstance())
        scripts->taggedKilled();
}

// ---- weapons ----

void NPC::equipWeapon(bool holster, bool leftHanded)
{
    destroyWeapon();
    // Holstering arms the NPC with fists but does not touch m_weaponId, so a later call can bring
    // the real weapon back. A dead NPC gets its real weapon even under FISTS_ONLY.
    const bool drawn = !holster && (isDead() || !(m_npcFlags & FISTS_ONLY));
    m_weapon = WeaponManager::createWeapon(drawn ? m_weaponId : Weapon::FISTS);
    duz::scene::ISceneNode* main = nullptr;
    duz::scene::ISceneNode* second = nullptr;
    if (m_weapon && m_weapon->getWeaponType() != Weapon::FISTS)
    {
        main = m_weapon->getSceneNode();
        if (m_weapon->isDouble())
            second = m_weapon->getSecondModel();
    }
    // A left-handed hold swaps the two models. With a single weapon the other pointer is null and
    // that hand stays empty.
    duz::scene::ISceneNode* right = leftHanded ? second : main;
    duz::scene::ISceneNode* left = leftHanded ? main : second;
    // Both hands are emptied before the return for fists, or the old model would stay in view.
    if (m_leftHandNode)
        m_leftHandNode->removeAll();
    if (m_rightHandNode)
        m_rightHandNode->removeAll();
    if (!m_weapon || m_weapon->getWeaponType() == Weapon::FISTS)
        return;
    if (m_rightHandNode && right)
    {
        m_rightHandNode->addChild(right);
        m_rightHandNode->setVisible(true);
        right->setVisible(true);
    }
    if (m_leftHandNode && left)
    {
        m_leftHandNode->addChild(left);
        m_leftHandNode->setVisible(true);
        left->setVisible(true);
    }
}

void NPC::attachWeaponToHand(duz::scene::ISceneNode* hand, duz::scene::ISceneNode* model)
{
    if (!hand)
        return;
    hand->removeAll();
    if (!model)
        return;
    hand->addChild(model);
    hand->setVisible(true);
    model->setVisible(true);
}

void NPC::SetWeapon(int type)
{
    m_weaponId = type;
    applyWeaponRule();
}

// ---- combat ----

void NPC::attackTarget(LevelObject* target)
{
    equipWeapon(false, false);
    if (!target)
    {
        // A null argument means the target already held, and failing that whatever the object
        // manager offers.
        target = m_target;
        if (!target && GameObjectManager::s_gom)
            target = GameObjectManager::s_gom->getAttackableTarget(this);
    }
    SetTarget(target);
    // Done on entering combat and not for a change of target within it. IN_COMBAT is set even when
    // no target was found; the next combat step then looks again and clears it if there is still
    // none.
    if (!(m_npcFlags & IN_COMBAT))
    {
        m_combatVoicePlayed = 0;
        m_npcFlags = (m_npcFlags & ~CINEMATIC_DETECTED) | IN_COMBAT;
    }
}

// One step of the fight. It returns true only when attack() was called in this step and itself
// returned true; moving, turning, waiting and changing weapons all give false.
bool NPC::attackTarget()
{
    // 1.
    if (!m_target)
    {
        acquireTarget();
        if (!m_target)
        {
            goToIdle();
            raise(NPC_EVENT_NO_TARGET);
            m_npcFlags &= ~IN_COMBAT;
            return false;
        }
    }
    // 2. Faction 2 lets the nearly dead go (not the player).
    if (m_faction == 2 && m_target != PlayerTest::GetPlayer() && m_target->getHealth() < 26)
    {
        SetTarget(nullptr);
        raise(NPC_EVENT_SPARED);
        return false;
    }
    // 3.
    if (m_target->isDead())
    {
        SetTarget(nullptr);
        return false;
    }
    // 4.
    Character* targetCharacter = characterOf(m_target);
    // While either side is down, or a driver is being thrown out, the step does nothing and keeps
    // its target, so the fight resumes once the clips have passed.
    if ((targetCharacter && targetCharacter->isCurrentAnimation(ANIM_KNOCKED)) || m_currentAnim == ANIM_KNOCKED ||
        m_currentAnim == ANIM_FIST_FALL || m_currentAnim == ANIM_FALL || (m_flags & PENDING_THROW_OUT))
        return false;
    const bool fists = !m_weapon || m_weapon->getWeaponType() == Weapon::FISTS;
    // 5.
    if (Vehicle* car = vehicleOf(m_target); car && fists)
    {
        goToVehicle(car, true, true, false, true);
        return false;
    }
    // 6. A driver is chased in its vehicle.
    if (targetCharacter && seatedInVehicle(targetCharacter))
    {
        if (fists)
        {
            goToVehicle(targetCharacter->getVehicle(), true, true, false, true);
            return false;
        }
        // The driver is remembered while the car stands in as the target. When the car is later
        // found without a driver, the branch below makes that character the target again.
        m_chasedCharacter = targetCharacter;
        m_target = targetCharacter->getVehicle();
    }
    else if (vehicleOf(m_target) && !vehicleOf(m_target)->getDriver())
    {
        if (m_chasedCharacter)
        {
            m_target = m_chasedCharacter;
            m_chasedCharacter = nullptr;
        }
        else
            raise(NPC_EVENT_NO_TARGET);
    }
    // 7.
    const float d = (m_target->GetPosition() - GetPosition()).getLength();
    const float R = m_weapon ? static_cast<float>(m_weapon->getRange()) : 0.0f;
    WeaponManager* manager = WeaponManager::getInstance();
    Weapon* fistsWeapon = manager ? manager->getWeaponInList(0, -1) : nullptr;
    const float F = fistsWeapon ? static_cast<float>(fistsWeapon->getRange()) : 0.0f;
    // 8. The real weapon comes out once the target is beyond fists' reach.
    if (fists && m_weaponId != Weapon::FISTS && d > F && !(m_npcFlags & DETECTION))
    {
        equipWeapon(false, false);
        goToCombatIdle();
    }
    const std::uint32_t now = npcNow();
    const bool noAttack = (m_npcFlags & CINEMATIC_DETECTED) != 0;
    // 9. The sniper aims and fires at its own pace.
    if (m_weapon && m_weapon->getWeaponType() == Weapon::SNIPER)
    {
        turnTowardTarget(m_aimTurnStep);
        if (isFacingTarget(m_target) && now > m_lastAttackTime + static_cast<std::uint32_t>(m_attackDelay))
        {
            m_aimTurnStep = 5;
            // For the sniper the distance is judged in multiples of the range. With R = 10, a
            // distance of 300 gives 25, 500 gives 20 and 700 gives 13.
            m_accuracy = d < 40 * R ? 25 : d <= 60 * R ? 20 : 13;
            const bool attacked = !noAttack && attack();
            m_lastAttackTime = now;
            m_attackDelay = 1500 + std::rand() % 1000;
            return attacked;
        }
        return false;
    }
    // 10.1 Closing in.
    if (d > R)
    {
        if (!isOutsideSearchRadius())
            runToTarget(0);
        m_accuracy = 0;
        return false;
    }
    // 10.2 Too close for a gun: fists.
    const bool armed = m_weapon && m_weapon->getWeaponType() != Weapon::FISTS;
    // The change to fists is undone by step 8 in a later call, once the target is beyond F again.
    if (armed && d <= F)
    {
        equipWeapon(true, false);
        goToCombatIdle();
    }
    // 10.3 Bursts.
    const bool nowFists = !m_weapon || m_weapon->getWeaponType() == Weapon::FISTS;
    if (nowFists)
    {
        // Both counters at zero keep step 10.5 out of a fist fight, since 0 > 0 does not hold.
        m_burstLength = 0;
        m_burstShots = 0;
        m_accuracy = 16;
    }
    else if (d >= 0.4f * R && d <= 0.6f * R)
    {
        // Between 40 and 60 per cent of the range the burst is renewed on every step, so it cannot
        // run out there. For R = 500 the band is 200 to 300.
        m_burstShots = 0;
        m_burstLength = std::rand() % 5;
        m_accuracy = 16;
    }
    // 10.4
    if (noAttack)
    {
        m_burstLength = 1;
        m_burstShots = 0;
    }
    // 10.5 A spent burst: keep the distance, now and then a new burst.
    if (m_burstShots > m_burstLength)
    {
        // An attack under way is allowed to finish before the body starts to move.
        if ((m_flags & ATTACK_RUNNING) && !(m_flags & ATTACK_DONE))
            return false;
        if (d > 0.4f * R)
        {
            if (!isOutsideSearchRadius())
                runToTarget(0);
            m_accuracy = 0;
        }
        else
        {
            if (!isOutsideSearchRadius())
                runToTarget(static_cast<int>(0.5f * R));
            // Backing off aims for half the range, the middle of the band where bursts are
            // renewed. With R = 500 and the target at 100, the NPC makes for a distance of 250.
            m_aimTurnStep = 10;
            m_accuracy = 100;
        }
        // Nine rolls in a thousand start a new burst outside the band. Length 1 allows two shots,
        // because the burst counts as spent only when the shots exceed the length.
        if (std::rand() % 1000 > 990)
        {
            m_burstShots = 0;
            m_burstLength = 1;
        }
        return false;
    }
    // 10.6
    if (!(m_flags & COMBAT_STANCE) || m_currentAnim == getSpecificAnimation(ANIM_RUN) ||
        m_currentAnim == getSpecificAnimation(ANIM_WALK))
    {
        goToCombatIdle();
        return false;
    }
    // 10.7 Aim, then fire.
    turnTowardTarget(m_aimTurnStep);
    // The times are unsigned and the test is strict: the pause must be fully over and the NPC must
    // face its target before it fires.
    if (!isFacingTarget(m_target) || now <= m_lastAttackTime + static_cast<std::uint32_t>(m_attackDelay))
        return false;
    m_aimTurnStep = 5;
    const bool attacked = !noAttack && attack();
    m_lastAttackTime = now;
    ++m_burstShots;
    if (nowFists)
    {
        // A record whose maximum does not exceed its minimum gives no
        // random range: the pause is the minimum.
        const int range = m_meleeDelayMax - m_meleeDelayMin;
        // The maximum itself is not reached: 800 and 1200 give a pause of 800 to 1199.
        m_attackDelay = m_meleeDelayMin + (range > 0 ? std::rand() % range : 0);
    }
    else
        m_attackDelay = 1500 + std::rand() % 1000;
    return attacked;
}

void NPC::triggerCombatSFX(int voice)
{
    if (voice == 0)
        return;
    const std::uint32_t now = npcNow();
    if (now <= s_combatSXFTimer + 4999)
        return;
    if (std::rand() % 100 <= 50)
    {
        // 51 rolls in 100 stay silent. The clock is restarted for them too, or the next call would
        // simply roll again.
        s_combatSXFTimer = now;
        return;
    }
    int sound = -1;
    switch (voice)
    {
    case 1: sound = (std::rand() & 1) ? 41 : 45; break;
    case 2: sound = (std::rand() & 1) ? 57 : 29; break;
    case 3: sound = 69; break;
    case 4: sound = 31; break;
    case 5: sound = 60; break;
    case 6: sound = (std::rand() & 1) ? 37 : 28; break;
    default: break;
    }
    if (sound != -1)
        npcSound(sound);
    // Every NPC in combat is marked, not just the speaker, and also when the voice number had no
    // sound. The mark is taken off when an NPC enters combat anew through
    // attackTarget(LevelObject*).
    if (GameObjectManager* gom = GameObjectManager::s_gom)
        for (LevelObject* o = gom->GetFirst(0); o; o = o->getNext())
            if (o->getKind() == Structs::TYPE_NPC)
                if (auto* npc = dynamic_cast<NPC*>(o))
                    if (npc->m_npcFlags & IN_COMBAT)
                        npc->m_combatVoicePlayed = 1;
}

// ---- car hits ----

void NPC::setHitByCar(bool on)
{
    if (on)
    {
        m_npcFlags |= HIT_BY_CAR;
        setVehicle(nullptr);
        AchievementManager::recordRanOverPed();
        return;
    }
    // An NPC that was not hit gets no event. The event is raised while HIT_BY_CAR is still set, so
    // handlers can still see the cause.
    if (m_npcFlags & HIT_BY_CAR)
    {
        raise(NPC_EVENT_GOT_UP);
        m_npcFlags &= ~HIT_BY_CAR;
    }
}

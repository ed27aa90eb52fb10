// Fists, guns and the rocket launcher; being shot, punched and run over;
// death and blood.
#include "World/Character.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/SoundManager.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"
#include "Interface/CHudManager.h"
#include "Interface/CameraManager.h"
#include "Interface/HitWarning.h"
#include "Interface/Lock.h"
#include "World/CGameFactory.h"
#include "World/Factions.h"
#include "World/NPC.h"
#include "World/PlayerTest.h"
#include "World/SceneNodeManager.h"
#include "World/ZA3DAdavi.h"

#include "device/VedidozeDevice.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/ITimelineController.h"

#include <cmath>
#include <cstdlib>

using duz::core::vector3df;

// Carries out attacks with fists, guns and launchers, applies the reactions of whoever is hit, and
// shows death and blood. attack chooses between shoot, punch and kick by weapon type. A gun attack
// takes several calls: shoot first starts a draw or fire clip, and when that clip ends
// switchCombatAnimation calls it again to send the bullet. Fists deal their damage as the blow
// starts. The flags TRIGGER_HELD, ATTACK_RUNNING and ATTACK_DONE carry the state between these
// calls, and m_currentAnim decides what each call may do.
bool Character::b_isBloodOn = true;
// Pool numbers from SceneNodeManager. A negative value means no pool, and the show methods then
// take no new node.
int Character::s_bloodpuddle = -1;
int Character::s_bloodsplash = -1;
// One splash node serves all characters, so a new hit moves it away from the previous one.
duz::scene::ISceneNode* Character::m_bloodSplash = nullptr;

namespace
{

void combatSound(int id) { SoundManager::getInstance()->play(id, false, 0, true); }

// Without an application or event manager the event is simply dropped.
void raiseEvent(const IEvent& event)
{
    if (Application* app = Application::GetInstance())
        if (EventManager* events = app->getEventManager())
            events->raise(event);
}

duz::scene::ISceneManager* combatSceneManager()
{
    Application* app = Application::GetInstance();
    duz::VedidozeDevice* device = app ? app->getDevice() : nullptr;
    return device ? device->getSceneManager() : nullptr;
}

// Null for a missing node or one without animators, so callers test the result before they set up
// playback.
duz::scene::ITimelineController* firstTimeline(duz::scene::ISceneNode* node)
{
    if (!node || node->getAnimators().empty())
        return nullptr;
    return (*node->getAnimators().begin())->getTimelineCtrl();
}

// These are the clips that the fire helper in shoot can start. shoot gets as far as a bullet or
// projectile only while one of them is current, so a new fire clip has to be added here as well as
// in switchCombatAnimation.
bool isFireClip(int clip)
{
    switch (clip)
    {
    case 52:
    case 53:
    case 57:
    case 61:
    case 62:
    case 69:
    case 70:
    case 77:
    case 78:
        return true;
    default:
        return false;
    }
}

// The player as a character; null for anyone else.
PlayerTest* asPlayer(LevelObject* o)
{
    // The comparison with the one player object is what makes the static_cast valid.
    return o && o == PlayerTest::GetPlayer() ? static_cast<PlayerTest*>(o) : nullptr;
}

} // namespace

// ---- fists ----

void Character::nextPunch()
{
    // Walks through entries 1 to 4 of the fist sequence and back to 1. Entry 0, the opening blow,
    // is never chosen here.
    if (++m_punchIndex > 4)
        m_punchIndex = 1;
}

void Character::nextKick()
{
    // Alternates between entries 5 and 6, the two kicks.
    if (++m_kickIndex > 6)
        m_kickIndex = 5;
}

// The angle is measured to either side of the front, so 45 degrees covers a cone of 90 in all. The
// distance is taken in three dimensions between the two positions.
bool Character::isTargetInRange(float distance, float degrees)
{
    if (!m_target)
        return false;
    vector3df d = m_target->GetPosition() - GetPosition();
    const float length = d.getLength();
    if (length > distance)
        return false;
    // Standing on the target: nothing to turn toward.
    if (length == 0)
        return true;
    d /= length;
    float dot = d.dotProduct(GetFront());
    // Rounding can push the product of two unit vectors just past 1, where acos gives no number
    // and the comparison would fail for a target straight ahead.
    if (dot > 1)
        dot = 1;
    if (dot < -1)
        dot = -1;
    return std::acos(dot) * 57.295776f < degrees;
}

// Even fists need a weapon object, of type 0. For guns, false often means only that a clip has
// started and the bullet is still to come.
bool Character::attack()
{
    Weapon* weapon = getWeapon();
    if (!weapon)
        return false;
    const int type = weapon->getWeaponType();
    if (type >= 1 && type <= 8)
        return shoot(1.0f, false);
    if (type != 0)
        return false;
    auto* target = dynamic_cast<Character*>(m_target);
    // A kick is for a character already on the ground, within twice the weapon's range: with range
    // 100 he may lie up to 200 away. Otherwise it is a punch.
    if (target && isCharacterKind(target) && target->isDown() &&
        isTargetInRange(2.0f * static_cast<float>(weapon->getRange()), static_cast<float>(weapon->getCone())))
        return kick();
    return punch();
}

// Whether a fist or foot reaching the target tests for a hit: a player on
// foot or a character that may be attacked; a vehicle takes 5 at once
// (the fight goes on to the next blow) and is never tested.
bool Character::meleeTargetTest(bool kick)
{
    // The player is tested first, so FLAG_ATTACKABLE is not asked of him. The caller must make
    // sure that m_target is not null.
    if (PlayerTest* player = asPlayer(m_target))
        return player->getCarState() == 0;
    if (!(m_target->getFlags() & FLAG_ATTACKABLE))
        return false;
    // The combo is advanced here because punch and kick advance it only after a tested hit, which
    // a vehicle never gets.
    if (s_type[m_target->GetMetatype()] == 3)
    {
        m_target->applyDamage(5, this, true);
        if (kick)
            nextKick();
        else
            nextPunch();
        return false;
    }
    return s_type[m_target->GetMetatype()] == 5;
}

bool Character::punch()
{
    Weapon* weapon = getWeapon();
    if (m_currentAnim == ANIM_GUARD)
    {
        // Equal indices mean that the last blow did not land, so the combo starts over. The
        // opening blow sets both to 1. If it lands, the index becomes 2 and the next punch is 92.
        // If that misses, both stay at 2 and the following punch is entry 1, clip 94.
        if (m_punchIndex == m_lastPunchIndex)
            m_punchIndex = 1;
        m_flags |= ATTACK_RUNNING;
        setAnimation(s_fistsCombatSequence[m_punchIndex], 1.0f, false, true, false);
        m_lastPunchIndex = m_punchIndex;
    }
    else if (m_currentAnim == getSpecificAnimation(ANIM_IDLE))
    {
        m_flags |= COMBAT_STANCE | FIST_STANCE | ATTACK_RUNNING;
        setAnimation(s_fistsCombatSequence[0], 1.0f, false, true, false);
        m_punchIndex = 1;
        m_lastPunchIndex = 1;
    }
    else
    {
        // A punch can start only from guard or idle. During any other clip, such as a blow still
        // running, it is refused.
        m_flags &= ~ATTACK_DONE;
        return false;
    }
    static const int swings[3] = {118, 119, 127};
    // Played before the target is looked at, so a swing at the air is heard too.
    combatSound(swings[std::rand() % 3]);

    if (m_target)
    {
        // Called for its effect as well as its answer, since this is where a vehicle takes its
        // damage.
        const bool test = meleeTargetTest(false);
        auto* victim = dynamic_cast<Character*>(m_target);
        const float range = weapon ? static_cast<float>(weapon->getRange()) : 0.0f;
        const float cone = weapon ? static_cast<float>(weapon->getCone()) : 0.0f;
        // A victim who is falling, lying or dead is left out, and the index then stays put, which
        // counts as a miss for the next punch.
        if (test && victim && isTargetInRange(range, cone) && victim->m_currentAnim != ANIM_FIST_FALL &&
            victim->m_currentAnim != ANIM_KNOCKED && victim->m_currentAnim != ANIM_FALL && !victim->isDead() &&
            !victim->isDown())
        {
            const vector3df at = victim->GetPosition();
            // Half of the attacker's own root height, as kept by updateAnimation, puts the splash
            // at about the middle of the body.
            showBloodSplash(vector3df(at.X, at.Y, at.Z + m_rootHeight * 0.5f), vector3df(0, 0, 0));
            // m_currentAnim is the blow started above, and punched picks the victim's reaction
            // from it.
            victim->punched(m_currentAnim, weapon ? weapon->getDamage() : 0, this);
            nextPunch();
        }
    }
    m_flags &= ~ATTACK_DONE;
    return true;
}

// Range and cone are not tested here. attack has already done so, and any other caller must do the
// same.
bool Character::kick()
{
    Weapon* weapon = getWeapon();
    if (m_currentAnim == ANIM_GUARD)
    {
        m_flags |= ATTACK_RUNNING;
        setAnimation(s_fistsCombatSequence[m_kickIndex], 1.0f, false, false, false);
    }
    else if (m_currentAnim == getSpecificAnimation(ANIM_IDLE))
    {
        m_flags |= COMBAT_STANCE | FIST_STANCE | ATTACK_RUNNING;
        setAnimation(s_fistsCombatSequence[5], 1.0f, false, false, false);
        m_kickIndex = 5;
    }
    else
    {
        m_flags &= ~ATTACK_DONE;
        return false;
    }

    if (m_target)
    {
        const bool test = meleeTargetTest(true);
        auto* victim = dynamic_cast<Character*>(m_target);
        // Unlike in punch, isDown does not rule the victim out, since a character on the ground is
        // just what attack sends here.
        if (test && victim && victim->m_currentAnim != ANIM_FIST_FALL && victim->m_currentAnim != ANIM_KNOCKED &&
            victim->m_currentAnim != ANIM_FALL && !victim->isDead())
        {
            showBloodSplash(victim->GetPosition(), vector3df(0, 0, 0));
            victim->punched(m_currentAnim, weapon ? weapon->getDamage() : 0, this);
            nextKick();
        }
    }
    m_flags &= ~ATTACK_DONE;
    return true;
}

// Sides other than 0 and 1 do nothing. Both clips lead back to guard when they end.
void Character::block(int side)
{
    if (side == 0)
        setAnimation(81, 1.0f, false, false, false);
    else if (side == 1)
        setAnimation(82, 1.0f, false, false, false);
}

// ---- guns ----

bool Character::shoot(float speed, bool immediate)
{
    m_flags &= ~ATTACK_DONE;
    Weapon* weapon = getWeapon();
    // ATTACK_DONE is already cleared at this point, so a weapon that is not ready leaves the
    // attack marked as not done.
    if (!weapon || !weapon->isReady(!isPlayer()))
        return false;
    const int type = weapon->getWeaponType();
    m_flags &= ~ATTACK_RUNNING;
    // Reaches the stance without playing the draw clip by running the end-of-clip rules on it at
    // once. For type 1 outside the police, ready sets 140, the rules turn it into 50, and the
    // switch below fires 53. TRIGGER_HELD must be off here, or the rules would call shoot again.
    if (immediate)
    {
        m_flags &= ~(TRIGGER_HELD | ATTACK_RUNNING);
        const int idle = getSpecificAnimation(ANIM_IDLE);
        if (m_currentAnim != idle)
            setAnimation(idle, 1.0f, true, false, false);
        ready(1.0f);
        m_flags |= COMBAT_STANCE;
        switchCombatAnimation();
    }

    auto fire = [this, speed](int clip) {
        // -1 stands for a stance that does not fit the weapon's type, and then nothing starts.
        if (clip < 0)
            return;
        setAnimation(clip, speed, false, false, false);
        m_flags |= ATTACK_RUNNING;
    };

    // The draw clip that an earlier shot asked for has ended, so the fire clip follows directly.
    // The flag is cleared whatever the clip, so one pull gives one shot.
    if (m_flags & TRIGGER_HELD)
    {
        switch (m_currentAnim)
        {
        case 138: fire(69); break;
        case 140: fire(type == 1 ? 53 : type == 5 ? 52 : -1); break;
        case 141: fire(57); break;
        case 142: fire(type == 2 ? 62 : type == 6 ? 61 : -1); break;
        case 145: fire(type == 7 ? 69 : type == 8 ? 70 : -1); break;
        case 146: fire(type == 3 ? 78 : type == 4 ? 77 : -1); break;
        default: break;
        }
        m_flags &= ~TRIGGER_HELD;
        return false;
    }

    switch (m_currentAnim)
    {
    case 36:
    case 42:
    case 165:
    case 166:
    case 169:
        // From idle the shot has to wait for the draw clip. The flag remembers it until
        // switchCombatAnimation sees that clip end.
        m_flags |= TRIGGER_HELD;
        ready(1.0f);
        return false;
    case 50: fire(type == 1 ? 53 : type == 5 ? 52 : -1); return false;
    case 55: fire(57); return false;
    case 59: fire(type == 2 ? 62 : type == 6 ? 61 : -1); return false;
    case 64: fire(type == 7 ? 69 : type == 8 ? 70 : -1); return false;
    case 73: fire(type == 3 ? 78 : type == 4 ? 77 : -1); return false;
    default: break;
    }
    // Past this point the call really shoots. Any clip other than a fire clip, such as a run, ends
    // the attempt.
    if (!isFireClip(m_currentAnim))
        return false;
    if (weapon->isProjectile())
    {
        vector3df direction;
        if (m_target)
        {
            direction = m_target->GetPosition() - GetPosition();
            // Lowered before normalizing, so the tilt depends on the distance. At equal height it
            // is about 14 degrees at 100 units but only 1.4 at 1000.
            direction.Z -= 25.0f;
            direction.normalize();
        }
        else
            direction = GetFront();
        weapon->shootProjectile(direction);
        return true;
    }
    return fireGun(weapon);
}

bool Character::fireGun(Weapon* weapon)
{
    // Two lines are used. The ray that decides the hit starts at the character's own position,
    // raised to the muzzle's height, so it also meets a target closer than the muzzle. The visible
    // shot starts at the muzzle.
    const vector3df muzzle = weapon->GetPosition();
    vector3df start = GetPosition();
    start.Z = muzzle.Z;
    vector3df trace = GetFront();
    vector3df visual = GetFront();
    if (m_target)
    {
        float j[3];
        // Gives -1 to 0.98 for each axis.
        for (float& f : j)
            f = static_cast<float>(std::rand() % 100 - 50) / 50.0f;
        // An accuracy of 100 gives no spread. At 50 the spread is 100, so the aim is up to 100
        // units off on each axis. Without a target the shot goes straight ahead, with no spread.
        const float spread = static_cast<float>(200 - 2 * m_accuracy);
        vector3df aim = m_target->GetPosition() + vector3df(spread * j[0], spread * j[1], spread * j[2]);
        // Kind 3 is a vehicle, and the aim goes 100 units above its position.
        if (s_type[m_target->GetMetatype()] == 3)
            aim.Z += 100.0f;
        trace = aim - start;
        trace.normalize();
        visual = aim - muzzle;
        visual.normalize();
    }
    vector3df hitPoint, hitNormal;
    LevelObject* hit = nullptr;
    const bool ranFree =
        CastRay(start, trace * static_cast<float>(weapon->getRange()), hitPoint, hitNormal, hit, false);

    // From here on, free means that the shot harms nobody. Hits on things that may not be
    // attacked, on a shooter's own faction, or by the player on a friendly faction become free.
    // Faction 0 does not count as a shared faction. The ray is not continued, so nothing behind
    // such a target is hit.
    bool free = ranFree;
    PlayerTest* player = asPlayer(hit);
    if (!free && hit && !player)
    {
        auto* other = dynamic_cast<Character*>(hit);
        const bool npc = s_type[hit->GetMetatype()] == 5;
        if (!(hit->getFlags() & FLAG_ATTACKABLE))
            free = true;
        else if (npc && other && !isPlayer() && other->getFaction() != 0 && other->getFaction() == getFaction())
            free = true;
        else if (npc && other && isPlayer() && Factions::isFactionFriendly(other->getFaction()))
            free = true;
    }

    const bool characterHit = hit && (player || s_type[hit->GetMetatype()] == 5);
    if (characterHit)
    {
        if (auto* victim = dynamic_cast<Character*>(hit))
            victim->showBloodSplash(hitPoint, hitNormal);
        weapon->shoot(true, muzzle + visual * 7500.0f, hitNormal, this);
    }
    else
        weapon->shoot(free, free ? muzzle + visual * 7500.0f : hitPoint, hitNormal, this);

    if (!free && hit)
    {
        const int kind = s_type[hit->GetMetatype()];
        if (player)
        {
            // Inside a car the player takes no damage from the bullet itself, though the warning
            // below still appears.
            if (player->getCarState() == 0)
                player->shooted(weapon->getDamage(), this);
        }
        else if (kind == 5 || kind == 3)
            hit->shooted(weapon->getDamage(), this);
    }
    // The HUD shows the player where a shot that met him came from.
    if (player)
        if (CHudManager* hud = CHudManager::getInstance())
            if (duz::scene::ICameraSceneNode* camera = CameraManager::getInstance()->getCamera())
                hud->hitWarning->warn((muzzle - hitPoint).normalize(),
                                      (camera->getPosition() - camera->getTarget()).normalize());
    return true;
}

// Sets the same flags as the end of the other fire clips does, because the end of clip 69 leaves
// them alone.
void Character::onRocketLaunched()
{
    m_flags &= ~ATTACK_RUNNING;
    m_flags |= ATTACK_DONE;
}

// ---- reloading and weapon changes ----

void Character::checkForWeaponReload()
{
    Weapon* weapon = getWeapon();
    // Fists never reload, and neither does a weapon that still has rounds in its clip.
    if (!weapon || weapon->getWeaponType() == 0 || weapon->getClip() > 0)
        return;
    if (isPlayer())
    {
        WeaponManager* manager = WeaponManager::getInstance();
        // Only the player depends on a stock of ammunition. With none left, neither the reload nor
        // its clip starts.
        if (!manager || manager->getAmmo(weapon->getAmmoType(), -1) < 1)
            return;
        weapon->reload(false);
    }
    else
        weapon->reload(true);
    setReloadWeaponAnimation(weapon->getWeaponType());
}

void Character::setReloadWeaponAnimation(int weaponType)
{
    int clip;
    switch (weaponType)
    {
    case 1: clip = isPolice() ? 56 : 51; break;
    case 5: clip = 51; break;
    case 2:
    case 6: clip = 60; break;
    case 3: clip = 76; break;
    case 4: clip = 75; break;
    case 7: clip = 67; break;
    case 8: clip = 68; break;
    default: return;
    }
    // Started as a loop, but the first wrap brings the character back to his stance through
    // switchCombatAnimation. Unknown types and fists have returned above without a clip.
    setAnimation(clip, 1.0f, true, false, false);
}

void Character::switchWeapon()
{
    switch (m_currentAnim)
    {
    case 50:
    case 54:
    case 55:
    case 58:
    case 59:
    case 63:
    case 64:
    case 66:
    case 71:
    case 73:
    case 80:
    case 89:
    case 96:
    case 138:
    case 140:
    case 141:
    case 142:
    case 143:
    case 145:
    case 146:
        // The flag must be set before the call, which reads it. From 55 the closing clip 58 plays
        // first and the new weapon is drawn after it. From a draw clip such as 140 there is no
        // closing clip, so idle and draw follow at once.
        m_flags |= WEAPON_CHANGE;
        goFromCombatToIdle();
        return;
    default:
        break;
    }
    const int idle = getSpecificAnimation(ANIM_IDLE);
    // A moving character keeps his clip, and switchMoveAnimation finds the variant for the new
    // weapon when it ends.
    if (!(m_flags & LOCO_MOVING) && m_currentAnim != idle)
        setAnimation(idle, 1.0f, true, false, false);
}

// ---- being hurt ----

void Character::shooted(int damage, LevelObject* shooter)
{
    // Someone falling, dead or in a door sequence takes neither damage nor a new clip, so the fall
    // or the sequence is not broken.
    if (m_currentAnim == ANIM_FIST_FALL || m_currentAnim == ANIM_KNOCKED || m_currentAnim == ANIM_FALL || isDead() ||
        (m_flags & IN_DOOR_SEQUENCE))
        return;
    applyDamage(damage, shooter, false);
    // The player is hurt and heard but gets no reaction clip, so a bullet does not interrupt what
    // he is doing.
    if (isPlayer())
    {
        combatSound(102);
        return;
    }
    if (isDown())
        setAnimation(ANIM_DOWN, 1.0f, false, false, false);
    else
        setAnimation(std::rand() % 2 == 0 ? 84 : 85, 1.0f, false, false, false);
}

// The attacker's clip decides the reaction. An unknown clip still does its damage and makes the
// impact sound, but moves nobody.
void Character::punched(int attackClip, int damage, LevelObject* attacker)
{
    if (m_flags & IN_DOOR_SEQUENCE)
        return;
    applyDamage(damage, attacker, true);
    int voice = -1;
    // Values 0 to 29 out of 100 pass, so about three blows in ten may draw a spoken line from
    // anyone but the player.
    if (!isPlayer() && std::rand() % 100 < 30)
    {
        static const int lines[2][3] = {{218, 204, 214}, {216, 212, 211}};
        voice = lines[m_voiceSet == 0 ? 0 : 1][std::rand() % 3];
    }
    int clip = -1;
    int hurt = -1;
    switch (attackClip)
    {
    case 90:
    case 91: clip = ANIM_DOWN; hurt = 102; break;
    case 92: clip = 85; hurt = 102; break;
    case 93:
    case 94: clip = 84; hurt = 124; break;
    // 95 is the last punch of the combo and the one that knocks the victim over.
    case 95: clip = ANIM_FIST_FALL; hurt = 102; break;
    case 144: clip = 83; hurt = 124; break;
    default: break;
    }
    if (clip != -1)
    {
        setAnimation(clip, 1.0f, false, false, false);
        if (isPlayer())
            combatSound(hurt);
    }
    // Spoken lines go with punches only. For the kicks, 90 and 91, the chosen line is not played.
    if (voice != -1 && ((attackClip >= 92 && attackClip <= 95) || attackClip == 144))
        combatSound(voice);
    static const int hits[3] = {125, 101, 112};
    combatSound(hits[std::rand() % 3]);
    if (auto* npc = dynamic_cast<NPC*>(this))
        raiseEvent(EvNPC(static_cast<vantorel::ai::TransitionCondition>(NPC_EVENT_PUNCHED), npc));
    if (!isPlayer() && isPolice())
        raiseEvent(EvPlayer(3));
}

// From speed 50 on, the damage is the full maximum health, or a third of it for the player. Below
// that it is about three tenths of the same amount.
void Character::hitByCar(int impactKind, float speed, LevelObject* car)
{
    if (m_flags & IN_DOOR_SEQUENCE)
        return;
    PlayerTest* player = asPlayer(this);
    float health = static_cast<float>(m_maxHealth);
    if (player)
        health /= 3.0f;
    float damage;
    float clipSpeed;
    if (speed < 50.0f)
    {
        // Just below 0.3: the float whose bits are 0x3E999999.
        damage = health * 0.29999998f;
        clipSpeed = 1.0f;
    }
    else
    {
        damage = health;
        clipSpeed = 2.0f;
    }
    applyDamage(static_cast<int>(damage), car, true);
    static const int clips[8] = {19, 19, 18, 17, 21, 21, 20, 20};
    // A kind outside 0 to 7 gives no clip, but the damage above has already been done.
    if (impactKind >= 0 && impactKind < 8)
        setAnimation(clips[impactKind], clipSpeed, false, true, false);
    if (player)
    {
        player->setKnockedDown(true);
        combatSound(std::rand() % 100 < 50 ? 124 : 102);
    }
    else
    {
        // Not animated, because the clip started above already throws the body, so the character
        // counts as dead at once.
        if (m_health < 1)
            die(false);
        if (auto* npc = dynamic_cast<NPC*>(this))
            npc->setHitByCar(true);
    }
}

void Character::die(bool animated)
{
    m_followTarget = nullptr;
    // The lock must not go on pointing at a dead character.
    if (!isPlayer() && Lock::s_lock && Lock::s_lock->getTarget() == this)
        Lock::s_lock->setTarget(nullptr);
    const int clip = m_currentAnim;
    // These clips already have the character on the ground or falling. A second fall would stand
    // him up first, so he is marked dead straight away.
    const bool fallen = (clip >= 17 && clip <= 21) || clip == 24 || clip == 25 || clip == ANIM_FIST_FALL ||
                        clip == ANIM_DOWN || clip == ANIM_FALL;
    if (!animated || fallen)
        m_flags |= DEAD;
    else
    {
        setAnimation((m_flags & FIST_STANCE) ? ANIM_FIST_FALL : ANIM_FALL, 1.0f, false, false, false);
        // DEAD follows only when the fall has ended, in switchCombatAnimation.
        m_flags |= DYING;
    }
    showBloodPuddle(GetPosition());
    // The player keeps no puddle. What is left of the call above is that his shadow is hidden.
    if (isPlayer())
        removeBloodPuddle();
    AchievementManager::recordDeath(this);
}

// ---- blood ----

void Character::loadBloodObjects(const char* puddleFile, const char* splashFile)
{
    if (!b_isBloodOn)
        return;
    SceneNodeManager* pools = SceneNodeManager::getInstance();
    // A missing file name gives -1, which switches off that effect alone.
    s_bloodpuddle = puddleFile ? pools->findOrCreatePool(puddleFile, 8, CGameFactory::getInstance()) : -1;
    s_bloodsplash = splashFile ? pools->findOrCreatePool(splashFile, 8, CGameFactory::getInstance()) : -1;
}

void Character::freeBloodObjects()
{
    // The node goes back to its pool while the pool number is still known, which is why the
    // numbers are reset last.
    if (m_bloodSplash && s_bloodsplash >= 0)
    {
        m_bloodSplash->setVisible(false);
        SceneNodeManager::getInstance()->drop(s_bloodsplash, m_bloodSplash);
    }
    m_bloodSplash = nullptr;
    s_bloodpuddle = -1;
    s_bloodsplash = -1;
}

void Character::BloodSplashAnimCallback(duz::scene::ITimelineController* controller, void*)
{
    if (!controller)
        return;
    // Back to the first frame and stopped with scale 0, so the splash rests until showBloodSplash
    // starts it again.
    controller->jumpTo(controller->RangeStart);
    controller->setScale(0);
}

void Character::showBloodSplash(vector3df position, vector3df)
{
    if (!b_isBloodOn)
        return;
    // The node is taken from the pool at the first hit and kept until freeBloodObjects, so its
    // materials are set only once.
    if (!m_bloodSplash)
    {
        if (s_bloodsplash < 0)
            return;
        m_bloodSplash = SceneNodeManager::getInstance()->grab(s_bloodsplash, nullptr, 0, nullptr);
        if (!m_bloodSplash)
            return;
        ZA3DAdavi::SetMaterialFlag(m_bloodSplash, duz::video::EMF_LIGHTING, false);
        ZA3DAdavi::SetMaterialFlag(m_bloodSplash, duz::video::EMF_FOG_ENABLE, true);
        ZA3DAdavi::SetMaterialFlag(m_bloodSplash, duz::video::EMF_ZBUFFER, false);
        if (duz::scene::ISceneManager* smgr = combatSceneManager())
            smgr->getRootSceneNode()->addChild(m_bloodSplash);
    }
    m_bloodSplash->setVisible(true);
    m_bloodSplash->setPosition(position);
    m_bloodSplash->updateAbsolutePosition();
    if (duz::scene::ITimelineController* timeline = firstTimeline(m_bloodSplash))
    {
        timeline->setLoop(false);
        // Rewinding and restoring the scale undo what the end callback did. They also restart a
        // splash that is still playing when the next hit comes.
        timeline->jumpTo(timeline->RangeStart);
        timeline->setScale(1.0f);
        timeline->EndCallback = &Character::BloodSplashAnimCallback;
        timeline->EndCallbackUserData = m_bloodSplash;
    }
}

void Character::showBloodPuddle(vector3df)
{
    // A puddle the character already holds is used again, so dying twice does not take a second
    // one from the pool.
    if (b_isBloodOn && !m_bloodPuddle && s_bloodpuddle >= 0 && m_sceneNode)
    {
        m_bloodPuddle = SceneNodeManager::getInstance()->grab(s_bloodpuddle, nullptr, 0, nullptr);
        if (m_bloodPuddle)
        {
            ZA3DAdavi::SetMaterialFlag(m_bloodPuddle, duz::video::EMF_LIGHTING, true);
            ZA3DAdavi::SetMaterialFlag(m_bloodPuddle, duz::video::EMF_DIFFUSE_FROM_VERTEX, true);
            ZA3DAdavi::SetMaterialFlag(m_bloodPuddle, duz::video::EMF_FOG_ENABLE, true);
        }
    }
    if (b_isBloodOn && m_bloodPuddle && m_sceneNode)
    {
        m_sceneNode->addChild(m_bloodPuddle);
        // The puddle hangs under the character's node, 13 units below its origin, and follows it.
        // The position passed in is not used.
        m_bloodPuddle->setPosition(vector3df(0, 0, -13));
        m_bloodPuddle->setVisible(true);
        m_bloodPuddle->updateAbsolutePosition();
        if (duz::scene::ITimelineController* timeline = firstTimeline(m_bloodPuddle))
            timeline->setLoop(false);
    }
    // Outside the blood test, so the shadow goes even when blood is switched off or no puddle was
    // available.
    if (m_animInfo.shadowNode)
        m_animInfo.shadowNode->setVisible(false);
}

void Character::removeBloodPuddle()
{
    if (!m_bloodPuddle)
        return;
    m_bloodPuddle->setVisible(false);
    if (m_sceneNode)
        m_sceneNode->removeChild(m_bloodPuddle);
    // With the pointer cleared, a later showBloodPuddle takes a fresh node, and a second call here
    // does nothing.
    m_bloodPuddle = nullptr;
}

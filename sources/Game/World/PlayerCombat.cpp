// The player's fighting: the choice of a target, the attack dispatch,
// sniping, photographs, weapon changes and what a kill sets off.
#include "World/PlayerTest.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/SoundManager.h"
#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"
#include "Interface/CHudManager.h"
#include "Interface/CameraManager.h"
#include "World/GameObjectManager.h"

#include "scene/ISceneNode.h"

#include <cmath>
#include <cstdlib>

using duz::core::vector3df;

namespace
{

// Turns an attack request into a kick, a punch, a gunshot, a sniper shot or a photograph,
// depending on the current weapon. Sniper rifle and camera leave attack early and work along the
// camera's view; the rest first try to fill m_target through acquireTarget, which scores the
// objects of the manager's list. Gunfire goes through the Character base class, while snipe casts
// its own ray and applies the damage itself. Shots and kills are announced as numbered EvPlayer
// events, and a kill made by snipe passes through onObjectKilled, which picks the event and a
// sound.
void playerEvent(int code)
{
    if (Application* app = Application::GetInstance())
        if (EventManager* events = app->getEventManager())
            events->raise(EvPlayer(code));
}

void playerSound(int id) { SoundManager::getInstance()->play(id, false, 0, true); }

// Answers -1 for null, so callers can compare the kind without testing the pointer first.
int playerKind(LevelObject* o) { return o ? LevelObject::s_type[o->GetMetatype()] : -1; }

} // namespace

// Scores candidates by nearness times how squarely the shooter faces them, and returns the highest
// or the fallback. With R at 1000, a character 500 away straight ahead gets 1 - 0.25 = 0.75, or
// 0.45 if its AI kind is 1. Weapon type 0, also assumed without a weapon, doubles the range.
LevelObject* PlayerTest::getAttackableTarget(LevelObject* shooter, Weapon* weapon, LevelObject* fallback)
{
    GameObjectManager* gom = GameObjectManager::s_gom;
    if (!shooter || !gom)
        return fallback;
    const int type = weapon ? weapon->getWeaponType() : 0;
    const float range = weapon ? static_cast<float>(weapon->getRange()) : 0.0f;
    const float R = type != 0 ? range : 2.0f * range;
    const float R2 = R * R;
    const vector3df from = shooter->GetPosition();
    const vector3df front = shooter->GetFront();
    LevelObject* best = nullptr;
    float bestScore = 0;
    for (LevelObject* o = gom->GetFirst(0); o; o = o->getNext())
    {
        if (playerKind(o) != 5)
            continue;
        auto* c = dynamic_cast<Character*>(o);
        if (!c || c->isDead() || c->isCurrentAnimation(86) || c->isCurrentAnimation(175) ||
            !(o->getFlags() & FLAG_ATTACKABLE) || !o->isVisibleOnScreen())
            continue;
        // Type 0 may pick a character who is not hostile; other types skip him.
        if (type != 0 && !c->isHostileTo(shooter))
            continue;
        vector3df u = o->GetPosition() - from;
        const float d2 = u.getLengthSQ();
        // The distance cutoff applies to type 0 alone; for other types distance just lowers the
        // score.
        if (type == 0 && d2 > R2)
            continue;
        u.normalize();
        const float w = c->getAIKind() == 1 ? 0.6f : 1.0f;
        const float score = (R2 > 0 ? 1.0f - d2 / R2 : 0.0f) * u.dotProduct(front) * w;
        // The first candidate is taken whatever its score, so bestScore needs no special starting
        // value; on a tie the earlier one stays.
        if (!best || score > bestScore)
        {
            best = o;
            bestScore = score;
        }
    }
    return best ? best : fallback;
}

void PlayerTest::acquireTarget()
{
    // A target already held is kept, so attacking repeatedly does not hop between characters.
    if (m_target)
        return;
    LevelObject* t = getAttackableTarget(this, getWeapon(), nullptr);
    if (t && t != m_target)
    {
        _SetTarget(t, true);
        // Set here because _SetTarget does not raise this flag when it is given a target.
        m_targetLocked = 1;
    }
}

bool PlayerTest::attack(bool fast)
{
    Weapon* weapon = getWeapon();
    if (!weapon)
        return false;
    const int type = weapon->getWeaponType();
    // The sniper rifle and the camera shoot only from the first-person
    // view.
    if (type == Weapon::SNIPER || type == Weapon::CAMERA)
    {
        CameraManager* cameras = CameraManager::s_cm;
        if (!weapon->isReady(false) || !cameras || cameras->getMode() != CameraManager::MODE_FPS)
            return false;
        return type == Weapon::SNIPER ? snipe(weapon) : photo(weapon);
    }
    // Must come before the melee and gun branches, since both read m_target or m_hasTarget.
    acquireTarget();
    if (!weapon->isGun() && !weapon->isProjectile())
    {
        auto* target = dynamic_cast<Character*>(m_target);
        const int kind = playerKind(m_target);
        // A target lying down is kicked, at up to twice the weapon's range; in any other case the
        // blow is a punch, even with no target.
        if (target && (kind == 5 || kind == 8) && target->isDown() &&
            isTargetInRange(2.0f * static_cast<float>(weapon->getRange()), static_cast<float>(weapon->getCone())))
            return kick();
        if (fast)
            goToIdle();
        return punch();
    }
    const float speed = fast ? 2.0f : 1.0f;
    // A normal shot outside the combat stance just starts ready and reports false; firing takes a
    // later call with the stance set. A fast shot skips this.
    if (!(m_flags & COMBAT_STANCE) && !fast)
    {
        ready(speed);
        return false;
    }
    // With a target held, the shot waits until he faces it; without one he fires straight away.
    if (m_hasTarget && !isFacingTarget())
        return false;
    return shoot(speed, fast);
}

bool PlayerTest::shoot(float speed, bool fast)
{
    // The event follows the base class's answer, so an attempt that did not fire is not announced.
    const bool fired = Character::shoot(speed, fast);
    if (fired)
        playerEvent(2);
    return fired;
}

bool PlayerTest::snipe(Weapon* weapon)
{
    if (!weapon)
        return false;
    // The ray starts 75 units above the player's position but runs along the camera's line of
    // sight; with no camera it runs along +Y.
    const vector3df origin = GetPosition() + vector3df(0, 0, 75);
    vector3df d(0, 1, 0);
    if (CameraManager* cameras = CameraManager::getInstance())
    {
        d = cameras->getLookAt() - cameras->getPosition();
        d.normalize();
    }
    vector3df hitPoint, hitNormal;
    LevelObject* hit = nullptr;
    // The ray is as long as the weapon's range, whereas a shot that meets nothing is passed to the
    // weapon with an end point 7500 units out.
    const bool clear = CastRay(origin, d * static_cast<float>(weapon->getRange()), hitPoint, hitNormal, hit, true);
    const int kind = playerKind(hit);
    if (hit && kind == 5)
    {
        if (auto* c = dynamic_cast<Character*>(hit))
            c->showBloodSplash(hitPoint, hitNormal);
        weapon->snipe(true, origin, origin + d * 7500.0f, hitNormal);
    }
    else
        weapon->snipe(clear, origin, hit || !clear ? hitPoint : origin + d * 7500.0f, hitNormal);
    if (hit && (kind == 5 || kind == 3))
    {
        hit->shooted(weapon->getDamage(), this);
        if (hit->getHealth() < 1)
            onObjectKilled(hit);
    }
    // Reloads once the clip is empty, provided the manager still counts ammunition of this type.
    if (weapon->getClip() < 1)
        if (WeaponManager* manager = WeaponManager::getInstance())
            if (manager->getAmmo(weapon->getAmmoType(), -1) > 0)
                weapon->reload(false);
    playerEvent(2);
    return true;
}

bool PlayerTest::photo(Weapon* weapon)
{
    CameraManager* cameras = CameraManager::getInstance();
    if (!cameras)
        return true;
    vector3df d = cameras->getLookAt() - cameras->getPosition();
    d.normalize();
    if (weapon)
        weapon->photo();
    if (m_photoTargets.empty())
        return true;
    // In degrees. At 60 a target must lie within 60 / 2 * 7/8 = 26.25 degrees of the view's centre
    // and between about 83 and 500 units away, because fov * dist has to fall between 5000 and
    // 30000. Zooming in moves that band further out.
    const float fov = static_cast<float>(cameras->getFOV());
    for (duz::u32 i = 0; i < m_photoTargets.size(); ++i)
    {
        LevelObject* target = m_photoTargets[i];
        if (!target || !target->isEnabled())
            continue;
        vector3df v = target->GetPosition() - cameras->getPosition();
        const float dist = v.getLength();
        if (dist > 0)
            v /= dist;
        float dot = v.dotProduct(d);
        // Rounding can push the product of two unit vectors just past 1, where acos would give
        // NaN.
        dot = dot > 1 ? 1 : dot < -1 ? -1 : dot;
        const float alpha = std::acos(dot);
        vector3df hit;
        // The messages of a caught or missed shot come with the HUD's
        // pop-ups.
        if (alpha < fov * 0.5f * (3.14159265f / 180.0f) * 7.0f / 8.0f && canSeeLevelObject(target, hit) &&
            fov * dist > 5000.0f && fov * dist < 30000.0f)
            target->photographed();
    }
    return true;
}

void PlayerTest::addPhotoTarget(LevelObject* object) { m_photoTargets.push_back(object); }

void PlayerTest::clearPhotoTargets() { m_photoTargets.clear(); }

void PlayerTest::removePhotoTarget(const LevelObject* object)
{
    // Runs backwards so that an erase does not shift entries still to be looked at; duplicates go
    // too, and an empty list ends the loop at once.
    for (duz::u32 i = m_photoTargets.size(); i-- > 0;)
        if (m_photoTargets[i] == object)
            m_photoTargets.erase(i);
}

void PlayerTest::switchWeapon(bool first)
{
    if (m_switchWeaponLocked)
        return;
    // The HUD's selector makes the weapon current (the list's first, or the
    // next); the character puts the old one away and shows the new.
    if (CHudManager* hud = CHudManager::getInstance())
    {
        if (first)
            hud->switchWeapon(0);
        else
            hud->switchWeapon();
    }
    Character::switchWeapon();
    if (Weapon* weapon = getWeapon())
        weapon->show();
}

void PlayerTest::onObjectKilled(LevelObject* victim)
{
    const int kind = playerKind(victim);
    if (kind == 5)
    {
        auto* c = dynamic_cast<Character*>(victim);
        // A victim that is not a Character gets -1, which matches no sound below.
        const int ai = c ? c->getAIKind() : -1;
        if (ai == 0)
        {
            if (std::rand() % 2 == 1)
                playerSound(66);
        }
        else if (ai == 1 || ai == 2)
        {
            const int r = std::rand() % 3;
            if (r == 1)
                playerSound(56);
            else if (r == 2)
                playerSound(44);
        }
        else if (ai == 3 && std::rand() % 2 == 1)
            playerSound(50);
        const bool spawned = (victim->getFlags() & FLAG_SPAWNED) != 0;
        // Event 1 is a victim without FLAG_SPAWNED, 7 a spawned policeman, 0 another spawned
        // character.
        playerEvent(!spawned ? 1 : (c && c->isPolice()) ? 7 : 0);
    }
    else if (kind == 3)
    {
        // A police car's kind is the vehicle's own, which comes with the
        // vehicles: until then every spawned vehicle counts as another.
        const bool spawned = (victim->getFlags() & FLAG_SPAWNED) != 0;
        playerEvent(spawned ? 0 : 1);
    }
}

// Clips of the shared library, the clip clock, root motion and the rules
// that pick the next clip when one ends.
#include "Interface/CControlManager.h"
#include "World/Character.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Gameplay/AIManager.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/Weapon.h"
#include "World/NPC.h"
#include "World/Physics/Body.h"
#include "World/PlayerTest.h"
#include "World/ZA3DAdavi.h"

#include "collada/CColladaDatabase.h"
#include "collada/CSceneNodeAnimator.h"
#include "device/VedidozeDevice.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "scene/ITimelineController.h"

using duz::core::vector3df;

// Plays a character's skeletal clips on a clock of its own and turns the root bone's travel into
// velocity for the physics body. bindAnimation gives each character its own animator, while the
// clip table comes from a single timeline controller that all characters share. setAnimation fills
// in the current clip's range, speed and mode, updateAnimation advances and poses it, and
// switchAnimation picks the successor once a clip has ended. Clips are plain integer ids and -1
// means none. The shared controller must be bound before clips are started, because without it
// every clip has length 0 and counts as ended at once.
const char* const Character::kClipLibrary = "./anim_ingame.bcol";
duz::scene::ITimelineController* Character::s_timelineController = nullptr;
int Character::s_fistsCombatSequence[7] = {0, 0, 0, 0, 0, 0, 0};

namespace
{

// The shared timeline reads its clip table out of the library's loaded
// file, which only the animators' databases hold: this copy holds it for
// the timeline, so that it outlives the character whose animator gave it.
duz::collada::CColladaDatabase* characterClipDatabase = nullptr;

// Null while the application or its device does not exist, so callers must test the result before
// they touch the root scene node.
duz::scene::ISceneManager* animationSceneManager()
{
    Application* app = Application::GetInstance();
    duz::VedidozeDevice* device = app ? app->getDevice() : nullptr;
    return device ? device->getSceneManager() : nullptr;
}

// No weapon at all reads as type 0, the same type as bare fists, so the switches on weapon type
// need no null case.
int weaponTypeOf(const Weapon* weapon) { return weapon ? weapon->getWeaponType() : 0; }

} // namespace

// ---- binding ----

void Character::bindAnimation(const char* rootNodeId, AnimationInfo& record, duz::scene::ISceneNode* node)
{
    // A null node means the character's own scene node. With neither, the method returns early and
    // leaves the record as it was, old animator included.
    if (!node)
        node = m_sceneNode;
    if (!node)
        return;
    duz::collada::CSceneNodeAnimator* animator =
        duz::collada::CColladaDatabase::constructAnimator(kClipLibrary, &duz::collada::CColladaDatabase::DefaultFactory);
    // The record owns one reference to its animator. On a second bind the old one has to be
    // unbound and dropped here, before the pointer is overwritten, or that reference would be
    // lost.
    if (record.animator)
    {
        record.animator->forceUnbindAll();
        record.animator->drop();
    }
    record.animator = animator;
    if (animator)
    {
        // The first animator that carries a controller supplies it for every character. The grab
        // keeps the controller alive after that animator is gone, and later binds skip this block.
        if (!s_timelineController && animator->getTimelineCtrl())
        {
            s_timelineController = animator->getTimelineCtrl();
            s_timelineController->grab();
            characterClipDatabase = new duz::collada::CColladaDatabase(animator->getDatabase());
            // punch and kick index this order: 0 is the opening blow from idle (144), 1 to 4 are
            // the punches that follow (94, 92, 93, 95), and 5 and 6 are the kicks (90, 91).
            // Reordering it changes which reaction punched picks for each blow.
            static const int sequence[7] = {144, 94, 92, 93, 95, 90, 91};
            for (int i = 0; i < 7; ++i)
                s_fistsCombatSequence[i] = sequence[i];
        }
        // Without a controller the animator has no clock of its own, and poseAt passes it the time
        // explicitly. The grab above must come first, since this takes the controller away from
        // the animator.
        animator->setTimelineCtrl(nullptr);
        animator->onBind(node);
        // The record keeps the reference constructAnimator gave: the
        // engine's binding holds none, and the character poses the skeleton
        // through the animator every frame.
    }
    // Stays null when no id is given or the node is not found. setAnimation then takes no root
    // sample, and updateAnimation returns true at once without posing anything.
    record.rootNode = rootNodeId ? node->getSceneNodeFromUID(rootNodeId) : nullptr;
    record.shadowNode = node->getSceneNodeFromUID("shadow-node");
    if (duz::scene::ISceneNode* shadow = record.shadowNode)
    {
        if (!shadow->getChildren().empty())
            (*shadow->getChildren().begin())->setRenderingLayer(1);
        // Black emissive adds no light, and the white colours leave the vertex colours enabled
        // below unchanged. Both culling flags are off so that the shadow shows from either side.
        ZA3DAdavi::SetColor(shadow, duz::video::SColor(0xFF000000u), ZA3DAdavi::COLOR_EMISSIVE);
        ZA3DAdavi::SetColor(shadow, duz::video::SColor(0xFFFFFFFFu), ZA3DAdavi::COLOR_DIFFUSE);
        ZA3DAdavi::SetColor(shadow, duz::video::SColor(0xFFFFFFFFu), ZA3DAdavi::COLOR_AMBIENT);
        ZA3DAdavi::SetColor(shadow, duz::video::SColor(0xFFFFFFFFu), ZA3DAdavi::COLOR_SPECULAR);
        ZA3DAdavi::SetMaterialFlag(shadow, duz::video::EMF_FRONT_FACE_CULLING, false);
        ZA3DAdavi::SetMaterialFlag(shadow, duz::video::EMF_BACK_FACE_CULLING, false);
        ZA3DAdavi::SetMaterialFlag(shadow, duz::video::EMF_DIFFUSE_FROM_VERTEX, true);
        ZA3DAdavi::SetMaterialFlag(shadow, duz::video::EMF_FOG_ENABLE, true);
        // Under the root, so that it neither turns nor bends with the body.
        if (duz::scene::ISceneManager* smgr = animationSceneManager())
        {
            smgr->getRootSceneNode()->addChild(shadow);
            // The parent has just changed, so the absolute transform computed under the old parent
            // no longer holds.
            shadow->updateAbsolutePosition();
        }
    }
    record.skinMesh = ZA3DAdavi::FindAMesh(node);
}

// The controller goes before the database, because it reads its clip table out of the file the
// database holds. Both pointers are reset, so a second call does nothing and the next
// bindAnimation can set them up again.
void Character::cleanTimelineController()
{
    if (s_timelineController)
        s_timelineController->drop();
    s_timelineController = nullptr;
    delete characterClipDatabase;
    characterClipDatabase = nullptr;
}

// ---- starting clips ----

bool Character::canAnimationBeInterrupted(int id)
{
    // These clips have to play to their end: ids 1 to 23 and three single ones. So 19 gives false,
    // while 24 and -1 give true. setAnimation applies the rule to the running clip and also to the
    // requested one.
    return !((id >= 1 && id <= 23) || id == 86 || id == 164 || id == 175);
}

// A null name, or a controller that is not bound yet, becomes clip -1. That stops the current clip
// rather than leaving it playing.
bool Character::setAnimation(const char* name, int speed, bool loop, bool movesBody, bool directed)
{
    const int clip = s_timelineController && name ? s_timelineController->getClipIndex(name) : -1;
    return setAnimation(clip, static_cast<float>(speed), loop, movesBody, directed);
}

// Only the clip id is kept. switchAnimation later plays it at speed 1, looping and moving the
// body, whatever was passed here. There is one slot, so a later request replaces an earlier one.
void Character::setNextAnimation(int clip, int, bool, bool, bool)
{
    if (!(m_flags & ANIM_LOCKED))
        m_nextAnim = clip;
}

void Character::setNextAnimation(const char* name, int speed, bool loop, bool movesBody, bool directed)
{
    if (m_flags & ANIM_LOCKED)
        return;
    const int clip = s_timelineController && name ? s_timelineController->getClipIndex(name) : -1;
    setNextAnimation(clip, speed, loop, movesBody, directed);
}

// Returns true only when a new clip has really started. A locked character, a stop request, a
// repeat of the running clip and a clip that must play out all give false, so false does not
// always mean that nothing changed.
bool Character::setAnimation(int clip, float speed, bool loop, bool movesBody, bool directed)
{
    if (m_flags & ANIM_LOCKED)
        return false;
    // A stop skips the play-out rule below. With the id at -1 updateAnimation no longer poses the
    // skeleton, so the character keeps the last pose it had.
    if (clip == -1)
    {
        m_currentAnim = -1;
        m_animStart = m_animEnd = m_animLength = 0;
        m_animTime = 0;
        m_animSpeed = 0;
        m_animLoop = m_animMovesBody = m_animDirected = false;
        return false;
    }
    // A repeated request does not restart the clip, and it does not change its speed or mode
    // either. The end-of-clip rules rely on this when they ask for the loop that is already
    // running.
    if (clip == m_currentAnim)
        return false;
    // Protects a one-shot clip that must play out, except in a cinematic. Say clip 19 has length
    // 1200 and stands at 400: a request for 50 is dropped, while one for 86, itself protected, is
    // queued. At 1200 or later both start directly.
    if (!m_animLoop && m_animTime < static_cast<float>(m_animLength) && !canAnimationBeInterrupted(m_currentAnim) &&
        !ScriptManager::getInstance()->isInCinematic())
    {
        if (!canAnimationBeInterrupted(clip))
            setNextAnimation(clip, static_cast<int>(speed), loop, movesBody, directed);
        return false;
    }
    // Clip 67 is the launcher's reload. Leaving it for another clip still loads the rocket, so an
    // interrupted reload is not lost.
    if (m_currentAnim == 67)
        if (Weapon* weapon = getWeapon())
            if (weapon->getWeaponType() == Weapon::LAUNCHER)
                weapon->reloadRocket();
    if (clip == ANIM_KNOCKED)
        m_flags |= KNOCKED_DOWN;
    m_currentAnim = clip;
    // Starting a clip discards the queued one, which is why switchAnimation copies the queued id
    // before it calls this method.
    m_nextAnim = -1;
    duz::scene::ITimelineController* clips = s_timelineController;
    m_animStart = clips ? clips->getClipStart(clip) : 0;
    m_animEnd = clips ? clips->getClipEnd(clip) : 0;
    m_animLength = clips ? clips->getClipLength(clip) : 0;
    m_animLoop = loop;
    m_animMovesBody = movesBody;
    m_animDirected = directed;
    m_animTime = 0;
    // The multiplier is read once, at the start of the clip. updateAnimation uses only this
    // product, as clip time per unit of ms.
    m_animSpeed = static_cast<float>(m_animSpeedMultiplier) * speed;
    if (m_animInfo.rootNode && m_animInfo.animator)
    {
        // The root motion measures from the new clip's first pose: from the
        // old clip's last sample, the first step would carry the body back
        // by the distance the old clip had travelled.
        m_rootLastPos = poseAt(m_animStart);
        m_animInfo.rootNode->setPosition(vector3df(0, 0, 0));
    }
    return true;
}

// ---- the clip clock ----

bool Character::isAnimationLastFrame(float step) const
{
    if (m_currentAnim == -1)
        return false;
    // The step is added to the clip time as it is, so the caller must already have multiplied it
    // by the clip speed.
    const int e = static_cast<int>(m_animTime + step);
    // A clip of length 0 has nothing to play: it has ended.
    if (!m_animLoop || m_animLength <= 0)
        return e >= m_animLength;
    // A loop has no last frame, so the wrap counts instead. With length 1000, time 950 and step
    // 100, the new time 1050 wraps to 50, which is less than 950, and the result is true.
    return e % m_animLength < static_cast<int>(m_animTime) % m_animLength;
}

// Takes a time in the whole library, not in the clip, and leaves the skeleton posed there, so the
// last call in an update decides what is seen. The root node must not be null. Negative times
// become 0, since the cast to unsigned would make them huge.
vector3df Character::poseAt(int time)
{
    duz::scene::ISceneNode* node = m_sceneNode;
    if (m_animInfo.animator)
        m_animInfo.animator->animateNode(node, static_cast<duz::u32>(time < 0 ? 0 : time));
    return m_animInfo.rootNode->getPosition();
}

// Returns true when the clip has ended or wrapped, or when there is nothing to play. An ended
// one-shot clip keeps returning true on each update until another clip is started.
bool Character::updateAnimation(float ms)
{
    if (!m_animInfo.rootNode || m_currentAnim == -1)
        return true;
    const int L = m_animLength;
    const int S = m_animStart;
    const float t = m_animTime;
    const float step = ms * m_animSpeed;
    const int e = static_cast<int>(t + step);
    bool result = false;
    vector3df root;
    vector3df d;
    if (L <= 0 || (!m_animLoop && e >= L))
    {
        // Ended (a clip of length 0 always has): it stays on its last frame.
        m_animTime = t + step;
        root = poseAt(S + (L > 0 ? L - 1 : 0));
        d = (root - m_rootLastPos) * 0.001f;
        result = true;
    }
    else
    {
        m_animTime = t + step;
        // On a wrap the travel is measured in two parts, up to the last frame and then on from the
        // first. With length 1000 and time going from 950 to 1050, that is 950 to 999 plus 0 to
        // 50. One subtraction across the seam would throw the body back by the whole distance of
        // the loop.
        if (static_cast<int>(t) % L > e % L)
        {
            root = poseAt(S + L - 1);
            d = (root - m_rootLastPos) * 0.001f;
            m_rootLastPos = poseAt(S);
            result = true;
        }
        // This sample comes last so that the skeleton is left at the current time, not at the
        // seam. The travel is added because d may already hold the part before the wrap.
        root = poseAt(S + static_cast<int>(m_animTime) % L);
        d += (root - m_rootLastPos) * 0.001f;
    }

    // A step of zero, as with no elapsed time, must not get through, since k would be zero and the
    // divisions below would fail. The body then keeps the velocity it had.
    if (step > 0 && m_animMovesBody && m_body)
    {
        // Together with the factor 0.001 above, this makes 100 root units one body unit. A root
        // travel of 12 in 40 ms gives 0.012 / 0.004 = 3, that is 300 root units per second.
        const float k = ms * 0.0001f;
        float vx, vy;
        if (m_animDirected)
        {
            // A directed clip supplies only the distance covered. The heading comes from
            // m_moveDirection, whichever way the root moved in the clip.
            const float length = d.getLength();
            vx = length * m_moveDirection[0] / k;
            vy = length * m_moveDirection[1] / k;
        }
        else if (m_sceneNode)
        {
            // Rotates the travel from the node's space into the world. The translation is left out
            // because d is a displacement, and the vertical part is dropped because the body moves
            // in a plane.
            const duz::core::matrix4& m = m_sceneNode->getAbsoluteTransformation();
            vx = (d.X * m[0] + d.Y * m[4] + d.Z * m[8]) / k;
            vy = (d.X * m[1] + d.Y * m[5] + d.Z * m[9]) / k;
        }
        else
        {
            vx = d.X / k;
            vy = d.Y / k;
        }
        // A clip whose root stands still does not wake the body, so it may stay asleep. The zero
        // velocity is still written, which stops a body that was moving.
        const bool moving = m_animDirected ? (vx != 0 || vy != 0) : (d.X / k != 0 || d.Y / k != 0);
        if (moving)
            m_body->WakeUp();
        m_body->SetLinearVelocity(phys::Vec2(vx, vy));
    }

    m_rootLastPos = root;
    m_rootHeight = root.Z;
    // The body now carries the travel. If the root kept its offset as well, the mesh would move
    // twice as far.
    m_animInfo.rootNode->setPosition(vector3df(0, 0, 0));
    return result;
}

// ---- generic clips and stances ----

int Character::getSpecificAnimation(int generic) const
{
    struct Row
    {
        int generic, oneHanded, twoHanded, launcher, set1, set2;
    };
    // Each row gives one generic clip and its variants. Generic 165 becomes 166 with a two-handed
    // weapon, 169 with the launcher, 36 in set 1 and 42 in set 2. Where a set has no clip of its
    // own, the row repeats the generic id.
    static const Row rows[] = {
        {165, 165, 166, 169, 36, 42}, {202, 202, 203, 206, 40, 48}, {188, 188, 189, 192, 39, 44},
        {180, 180, 168, 171, 38, 43}, {200, 200, 191, 194, 200, 200}, {179, 179, 167, 170, 179, 179},
        {0, 0, 205, 208, 0, 0},       {212, 212, 204, 207, 41, 49},   {198, 198, 190, 193, 198, 198},
    };
    for (const Row& r : rows)
    {
        if (r.generic != generic)
            continue;
        switch (m_animSet)
        {
        case 0:
        {
            // Unarmed reads as one-handed.
            const Weapon* weapon = getWeapon();
            if (weapon && weapon->getWeaponType() == Weapon::LAUNCHER)
                return r.launcher;
            return weapon && weapon->isTwoHanded() ? r.twoHanded : r.oneHanded;
        }
        case 1:
            return r.set1;
        case 2:
            return r.set2;
        default:
            return -1;
        }
    }
    // An id without a row gives -1, and passing that on to setAnimation stops the current clip.
    return -1;
}

// This goes through setAnimation, so a clip that must play out is not cut short by a call to idle.
void Character::goToIdle()
{
    const int idle = getSpecificAnimation(ANIM_IDLE);
    if (m_currentAnim != idle)
        setAnimation(idle, 1.0f, true, false, false);
}

// Loops the aiming stance that fits the weapon. Types 2 and 6, 3 and 4, and 7 and 8 share one, and
// an unknown type leaves both clip and flags alone.
void Character::goToCombatIdle()
{
    int clip;
    switch (weaponTypeOf(getWeapon()))
    {
    case 0: clip = ANIM_GUARD; break;
    case 1: clip = isPolice() ? 55 : 50; break;
    case 2:
    case 6: clip = 59; break;
    case 3:
    case 4: clip = 73; break;
    case 5: clip = 50; break;
    case 7:
    case 8: clip = 64; break;
    default: return;
    }
    m_flags |= COMBAT_STANCE;
    setAnimation(clip, 1.0f, true, false, false);
}

// Starts the one-shot draw clip, and only from the idle that fits the current weapon and set. The
// stance itself begins later, when switchCombatAnimation sees the draw clip end.
void Character::ready(float speed)
{
    if (m_currentAnim != getSpecificAnimation(ANIM_IDLE))
        return;
    int clip;
    switch (weaponTypeOf(getWeapon()))
    {
    case 0:
        clip = 143;
        // Equal punch indices make the next punch from guard start at entry 1, and 5 is the first
        // kick, so a fight begins with a fresh combo.
        m_punchIndex = 0;
        m_lastPunchIndex = 0;
        m_kickIndex = 5;
        break;
    case 1: clip = isPolice() ? 141 : 140; break;
    case 5: clip = 140; break;
    case 2:
    case 6: clip = 142; break;
    case 3:
    case 4: clip = 146; break;
    case 7: clip = 138; break;
    case 8: clip = 145; break;
    default: return;
    }
    setAnimation(clip, speed, false, false, false);
}

void Character::goFromCombatToIdle()
{
    m_flags &= ~(COMBAT_STANCE | FIST_STANCE);
    int clip = -1;
    // Each stance has its own closing clip, and switchCombatAnimation loops the idle after it. Any
    // other clip goes straight to idle below.
    switch (m_currentAnim)
    {
    case 50: clip = 54; break;
    case 55: clip = 58; break;
    case 59: clip = 63; break;
    case 64: clip = weaponTypeOf(getWeapon()) == Weapon::LAUNCHER ? 66 : 71; break;
    case 73: clip = 80; break;
    case 89: clip = 96; break;
    default: break;
    }
    if (clip != -1)
    {
        setAnimation(clip, 1.0f, false, false, false);
        return;
    }
    setAnimation(getSpecificAnimation(ANIM_IDLE), 1.0f, false, false, false);
    // Reached only when there was no closing clip. Otherwise the flag stays set, and the new
    // weapon is drawn once the closing clip has ended. The idle has to be set first, because ready
    // refuses any other clip.
    if (m_flags & WEAPON_CHANGE)
    {
        ready(1.0f);
        m_flags &= ~WEAPON_CHANGE;
    }
}

// ---- end-of-clip rules ----

void Character::switchAnimation()
{
    if (m_nextAnim != -1)
    {
        const int next = m_nextAnim;
        setAnimation(next, 1.0f, true, true, false);
        // setAnimation may have refused the clip. Clearing the slot anyway keeps the same request
        // from coming back at every clip end.
        m_nextAnim = -1;
        return;
    }
    if (!switchMoveAnimation())
        switchCombatAnimation();
}

// Returns true when the ended clip belonged to movement or a vehicle. False hands it on to
// switchCombatAnimation.
bool Character::switchMoveAnimation()
{
    if (switchVehicleAnimation())
        return true;
    const int ended = m_currentAnim;
    const int type = weaponTypeOf(getWeapon());
    auto loopMoving = [this](int clip) { setAnimation(clip, 1.0f, true, true, false); };
    switch (ended)
    {
    case 0:
    case 173:
    case 205:
        loopMoving(getSpecificAnimation(ANIM_RUN));
        return true;
    case 180:
    case 200:
    case 38:
    case 43:
    case 168:
    case 171:
    case 191:
    case 194:
        // The variant is looked up again at each end, so a walk follows a change of weapon or set.
        // If it is still the same clip, setAnimation ignores the repeat and the loop goes on.
        loopMoving(getSpecificAnimation(ANIM_WALK));
        return true;
    case 35:
        loopMoving(getSpecificAnimation(ANIM_IDLE));
        return true;
    case 37:
        loopMoving(34);
        return true;
    case 41:
        loopMoving(36);
        return true;
    case 49:
        loopMoving(42);
        return true;
    case 150:
    case 174:
        loopMoving(type == Weapon::LAUNCHER ? 155 : 154);
        return true;
    case 156:
        loopMoving(type == Weapon::LAUNCHER ? 149 : 148);
        return true;
    case 151:
    case 157:
        setAnimation(getSpecificAnimation(ANIM_IDLE), 1.0f, true, false, false);
        return true;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        // Clips 17 to 21 are the ones hitByCar starts. The body then stays in the clip's last
        // pose, as no other clip follows.
        if (!isDead())
            removeCollisions();
        setAnimation(-1, 1.0f, false, false, false);
        return true;
    default:
        return false;
    }
}

// Maps the clip that has just ended to its effects and its successor. True means the clip was
// handled, even if no new one was started.
bool Character::switchCombatAnimation()
{
    const int ended = m_currentAnim;
    Weapon* weapon = getWeapon();
    const int type = weaponTypeOf(weapon);
    // Must run while the fire clip is still current, because shoot sends a bullet only from such a
    // clip. It also clears ATTACK_DONE, so done has to follow it, and loop comes last.
    auto shot = [this]() { shoot(1.0f, false); };
    auto done = [this]() {
        m_flags &= ~ATTACK_RUNNING;
        m_flags |= ATTACK_DONE;
    };
    auto loop = [this](int clip) { setAnimation(clip, 1.0f, true, false, false); };
    auto once = [this](int clip) { setAnimation(clip, 1.0f, false, false, false); };
    auto readyAfterIdle = [this]() {
        if (m_flags & WEAPON_CHANGE)
        {
            ready(1.0f);
            m_flags &= ~WEAPON_CHANGE;
        }
    };
    switch (ended)
    {
    case 52:
    case 53:
        shot();
        done();
        loop(50);
        return true;
    case 57:
        shot();
        done();
        loop(55);
        return true;
    case 61:
    case 62:
        shot();
        done();
        loop(59);
        return true;
    case 70:
        shot();
        done();
        loop(64);
        return true;
    case 77:
    case 78:
        shot();
        done();
        loop(73);
        return true;
    case 69:
        // done is not called for clip 69. onRocketLaunched sets the same two flags instead. With
        // nothing left in the weapon's clip, 138 plays next and leads back to stance 64.
        shot();
        if (weapon && weapon->getClip() < 1)
            once(138);
        return true;
    case 64:
        if (type == Weapon::LAUNCHER)
        {
            m_flags |= COMBAT_STANCE;
            if (m_flags & TRIGGER_HELD)
                shot();
        }
        return true;
    case 140:
    case 141:
    case 142:
    case 146:
    case 145:
    {
        m_flags |= COMBAT_STANCE;
        // With the trigger held, shoot goes straight from the draw clip to the fire clip: after
        // 140 a type 5 weapon plays 52. Otherwise the matching stance loops, here 50.
        if (m_flags & TRIGGER_HELD)
            shot();
        else
            loop(ended == 140 ? 50 : ended == 141 ? 55 : ended == 142 ? 59 : ended == 146 ? 73 : 64);
        return true;
    }
    case 138:
        loop(64);
        return true;
    case 143:
        m_flags |= COMBAT_STANCE;
        loop(ANIM_GUARD);
        return true;
    case 81:
    case 82:
        loop(ANIM_GUARD);
        return true;
    case 90:
    case 91:
    case 92:
    case 93:
    case 94:
    case 95:
    case 144:
        // The blow was dealt when the clip started, in punch or kick, so its end only marks the
        // attack as done and returns to guard.
        done();
        loop(ANIM_GUARD);
        return true;
    case 54:
    case 58:
    case 63:
    case 71:
    case 80:
    case 96:
        loop(getSpecificAnimation(ANIM_IDLE));
        // Runs after the idle has started, since ready works only from idle.
        readyAfterIdle();
        return true;
    case 66:
        loop(169);
        readyAfterIdle();
        return true;
    case 67:
        if (weapon && type == Weapon::LAUNCHER)
            weapon->reloadRocket();
        goToCombatIdle();
        return true;
    case 51:
    case 56:
    case 60:
    case 68:
    case 75:
    case 76:
        // setReloadWeaponAnimation starts these reload clips as loops, so it is their first wrap
        // that leads back to the stance.
        goToCombatIdle();
        return true;
    case 83:
    case 84:
    case 85:
        if (isPlayer())
            goToCombatIdle();
        return true;
    case 86:
    case 175:
        // die set DYING when the fall began, and only now does the character count as dead. A fall
        // from a punch has no DYING flag and leaves him alive on the ground.
        if (m_flags & DYING)
        {
            m_flags &= ~DYING;
            m_flags |= DEAD;
        }
        setAnimation(-1, 1.0f, false, false, false);
        return true;
    case 87:
    case 88:
    case ANIM_DOWN:
        setAnimation(-1, 1.0f, false, false, false);
        return true;
    case ANIM_KNOCKED:
        loop(getSpecificAnimation(ANIM_IDLE));
        m_flags &= ~KNOCKED_DOWN;
        if (isPlayer())
        {
            static_cast<PlayerTest*>(this)->setKnockedDown(false);
            m_hitByVehicle = nullptr;
            if (CControlManager* controls = CControlManager::getInstance())
                controls->unlock();
        }
        else
        {
            resetCollisions();
            if (auto* npc = dynamic_cast<NPC*>(this))
            {
                npc->setHitByCar(false);
                // Thrown out of its vehicle: up again, it wants revenge.
                if (m_flags & WANTS_REVENGE)
                {
                    // Cleared before the event is raised, so one knock-down triggers revenge once.
                    // The AI state is added first so that it is already in place when the event
                    // arrives.
                    m_flags &= ~WANTS_REVENGE;
                    AIManager::getInstance()->addAI(npc, vantorel::ai::StateKnockedDown);
                    if (Application* app = Application::GetInstance())
                        if (EventManager* events = app->getEventManager())
                            events->raise(
                                EvNPC(static_cast<vantorel::ai::TransitionCondition>(NPC_EVENT_REVENGE), npc));
                }
            }
        }
        return true;
    default:
        // An attack clip that was replaced by some other clip never reaches done, so the running
        // mark is taken off here.
        m_flags &= ~ATTACK_RUNNING;
        return false;
    }
}

// What hurts a vehicle and what undoes it: collisions crush the body and
// take health, a dying car smokes, a dead one burns for five seconds and
// explodes once, and a repair returns any of these states to a new car.
#include "World/Vehicle.h"

#include "Core/Events.h"
#include "Core/SoundManager.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/Rocket.h"
#include "Interface/Lock.h"
#include "World/CCarFactory.h"
#include "World/CustomBillboardSceneNode.h"
#include "World/Character.h"
#include "World/ZA3DAdavi.h"

#include "collada/CColladaDatabase.h"
#include "collada/CSceneNodeAnimator.h"
#include "collada/CSkinnedMeshSceneNode.h"
#include "scene/ISceneNode.h"
#include "scene/ITimelineController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace duz;
using core::vector3df;

// collision() draws one of the three numbers at random from the set for its impact speed: up to 30
// the small set, above 30 the medium one, above 60 the hard one. A character hit stays with the
// small set at any speed.
const int Vehicle::s_smallImpactSounds[3] = {90, 82, 81};
const int Vehicle::s_mediumImpactSounds[3] = {88, 91, 75};
const int Vehicle::s_hardImpactSounds[3] = {85, 78, 94};

namespace
{
const int kExplosionSound = 83;
const int kFireSound = 92;
// The same number startSiren() plays in the AI code; the two constants must change together, or
// stopSiren() would leave the siren sounding.
const int kSirenSound = 215;
const int kBurnBeforeExplosionMs = 5000;
const int kCharacterKind = 5;
const int kPlayerOnFootKind = 8;
const int kParkedKind = 6;

// Looks at the node's first animator only. Returns null for a missing node or one without
// animators, so callers may pass an effect the car does not have, but must test the result.
scene::ITimelineController* effectTimeline(scene::ISceneNode* node)
{
    if (!node || node->getAnimators().empty())
        return nullptr;
    return (*node->getAnimators().begin())->getTimelineCtrl();
}

//! Holds a looped effect on the middle of its clip.
void holdEffect(scene::ISceneNode* node)
{
    if (scene::ITimelineController* t = effectTimeline(node))
    {
        // updateFireAndSmoke() repeats this jump on each call, which keeps the effect from
        // reaching its end: a clip from 0 to 2000 is put back to 1000 every time.
        t->jumpTo((t->getCurrentClipStart() + t->getCurrentClipEnd()) / 2);
        t->setScale(1.0f);
    }
}

void stopEffectTimeline(scene::ISceneNode* node)
{
    if (scene::ITimelineController* t = effectTimeline(node))
    {
        t->jumpTo(t->getCurrentClipStart());
        t->setScale(0);
    }
}

void setSkinning(scene::ISceneNode* skin, bool on)
{
    if (auto* s = dynamic_cast<collada::CSkinnedMeshSceneNode*>(skin))
        s->setIsSkinningEnabled(on);
}

// The user data is the car that explode() registered along with this function, so the pointer must
// still be valid when the clip ends.
void VehicleExplosionAnimCallback(scene::ITimelineController*, void* vehicle)
{
    static_cast<Vehicle*>(vehicle)->postExplosion();
}
} // namespace

float Vehicle::healthRatio() const
{
    // A record without maximum health counts as whole rather than dividing by 0.
    return m_maxHealth > 0 ? static_cast<float>(m_health) / static_cast<float>(m_maxHealth) : 1.0f;
}

// A car without morphing, or without this target, reads as uncrushed, and setCrush() does nothing
// for it.
float Vehicle::getCrush(int target) const
{
    if (!m_morph)
        return 0;
    const f32* w = m_morph->getTargetWeight(target);
    return w ? *w : 0;
}

// The weight is held between 0 and 1, so repeated hits level off: 0.9 grown by 0.3 gives 1.0.
void Vehicle::setCrush(int target, float value)
{
    if (!m_morph)
        return;
    if (f32* w = m_morph->getTargetWeight(target))
    {
        *w = std::min(1.0f, std::max(0.0f, value));
        m_morph->setChanged();
    }
}

void Vehicle::growCrush(int target, float by) { setCrush(target, getCrush(target) + by); }

void Vehicle::applyDamageTexture()
{
    // Set even when the node or texture is missing, so that updateFireAndSmoke() does not try
    // again on every call. repair() clears it.
    m_damageTextureApplied = true;
    if (m_damageTextureNode && m_damageTexture && m_damageTextureNode->getMaterialCount() > 0)
        m_damageTextureNode->getMaterial(0).setTexture(0, m_damageTexture);
}

void Vehicle::setBodyColour(std::uint32_t argb)
{
    if (m_sceneNode)
        ZA3DAdavi::SetColor(m_sceneNode, video::SColor(argb), ZA3DAdavi::COLOR_DIFFUSE);
    if (m_interior)
        ZA3DAdavi::SetColor(m_interior, video::SColor(argb), ZA3DAdavi::COLOR_DIFFUSE);
}

// A car that is neither attackable nor driven by the player loses nothing here. Health is not held
// at 0 and can go negative. collision() subtracts from m_health itself, so the attackable flag
// does not shield a car from crashes.
void Vehicle::applyDamage(int amount, LevelObject*, bool)
{
    if ((m_flags & FLAG_ATTACKABLE) || playerDrives())
        m_health -= amount;
}

void Vehicle::shooted(int amount, LevelObject* by)
{
    if (isDead())
        return;
    applyDamage(amount, by, false);
    // The lock-on marker over this car plays its animation again.
    if (Lock::s_lock && Lock::s_lock->getTarget() == this)
        if (CustomBillboardSceneNode* marker = Lock::s_lock->getNode())
            marker->m_playing = true;
}

void Vehicle::collision(const vector3df& impact, int kind)
{
    m_rollOut = false;
    m_ranOver = false;
    m_state |= VF_RECENT_COLLISION;
    if (kind == -1)
    {
        // Hits of kind -1 toggle reversing, and do so before the speed test below, so even a light
        // touch counts. The first stores the heading and starts backing off; another while still
        // reversing sends the car forward again. Otherwise steerAI() ends it, once the car has
        // turned more than a quarter circle from the stored heading or nearly faces its goal.
        if (!(m_state & VF_AI_REVERSING))
        {
            m_wallHeading = GetFront();
            m_state |= VF_AI_REVERSING;
        }
        else
            m_state &= ~static_cast<std::uint32_t>(VF_AI_REVERSING);
    }

    m_impactSpeed = impact.getLength() * 3.6f;
    if (m_impactSpeed <= 10.0f)
        return;

    const vector3df front = GetFront();
    const vector3df right = GetRight();
    const float c = impact.dotProduct(front) / m_impactSpeed;
    const float s = impact.dotProduct(right) / m_impactSpeed;
    const bool character = kind == kCharacterKind || kind == kPlayerOnFootKind;

    int damage = 0;
    if (!character)
    {
        // With a factor of 1, an impact speed of 50 gives d = 0.5: half of the full crush and 45
        // health. The sign of c picks the morph target, 5 when the impact points against the car's
        // front and 3 otherwise.
        const float d = m_impactSpeed / 100.0f * m_damageFactor;
        growCrush(c < 0 ? 5 : 3, d);
        damage = static_cast<int>(d * 90.0f);
        m_health -= damage;
    }
    // The player's car, a chasing one and a parked one count the damage in
    // the statistics (a character hit as none); every other car coasts to a
    // stop. A parked car is this car's own kind (the other's kind names an
    // object type, where 6 is no car at all).
    if (playerDrives() || (m_state & VF_AI_CHASE) || m_kind == kParkedKind)
        AchievementManager::recordDamage(damage);
    else
        m_rollOut = true;

    // The wheels are kicked only when all four are on the ground, and the loop then marks them as
    // off it, so further hits add nothing until every wheel is grounded again.
    if (!character && m_wheelOnGround[0] && m_wheelOnGround[1] && m_wheelOnGround[2] && m_wheelOnGround[3])
    {
        const float k = m_impactSpeed * 30.0f;
        const float sums[4] = {s - c, -c - s, c + s, c - s};
        for (int w = 0; w < 4; ++w)
        {
            // k multiplies back the impact speed that c and s were divided by, so a wheel gains 30
            // times its share of the impact, held between 0 and 700. An impact of length 20
            // straight along a unit front vector gives c * k = 600: wheels 2 and 3 gain 600,
            // wheels 0 and 1 nothing.
            m_wheelSpeed[w] += std::min(700.0f, std::max(0.0f, sums[w] * k));
            m_wheelOnGround[w] = false;
        }
    }

    // This tests the car's own speed, not the impact's: a car that is standing or crawling when
    // hit neither makes a sound nor counts as having run someone over.
    if (GetSpeed() > 10.0f)
    {
        const int* set = s_smallImpactSounds;
        if (character)
            m_ranOver = true;
        else if (m_impactSpeed > 60.0f)
            set = s_hardImpactSounds;
        else if (m_impactSpeed > 30.0f)
            set = s_mediumImpactSounds;
        const int sound = set[std::rand() % 3];
        // Recorded even when the sound is not played, which happens unless the player drives this
        // car or is the one hit on foot.
        m_lastImpactSound = sound;
        if (playerDrives() || kind == kPlayerOnFootKind)
            SoundManager::getInstance()->play(sound, false, 0, true);
    }
}

void Vehicle::updateFireAndSmoke(int ms)
{
    const float ratio = healthRatio();
    // Burning needs a fire node. A dead car without one falls through to the last branch and is
    // not blown up from here.
    if (isDead() && m_fireNode)
    {
        // Time adds up over the calls: at 33 ms each, the 152nd call passes 5000 and explodes the
        // car.
        m_burnTimer += ms;
        if (m_burnTimer >= kBurnBeforeExplosionMs)
        {
            m_burnTimer = 0;
            explode();
        }
        m_fireNode->setVisible(true);
        ZA3DAdavi::SetMaterialFlag(m_fireNode, video::EMF_LIGHTING, true);
        holdEffect(m_fireNode);
        // explode() above sets m_destroyed, so the call that blows the car up no longer starts the
        // fire sound. A start that fails returns a negative channel and is tried again on the next
        // call.
        if (!m_fireSoundPlaying && !m_destroyed)
            m_fireSoundPlaying = SoundManager::getInstance()->play(kFireSound, true, 0, true) >= 0;
        if (m_smokeNode)
        {
            ZA3DAdavi::SetMaterialFlag(m_smokeNode, video::EMF_LIGHTING, false);
            m_smokeNode->setVisible(true);
            holdEffect(m_smokeNode);
        }
    }
    else if (m_smokeNode && ratio > 0 && ratio < 0.3f)
    {
        ZA3DAdavi::SetMaterialFlag(m_smokeNode, video::EMF_LIGHTING, false);
        m_smokeNode->setVisible(true);
        holdEffect(m_smokeNode);
    }
    else
    {
        stopEffectTimeline(m_smokeNode);
        stopEffectTimeline(m_fireNode);
        if (m_fireSoundPlaying)
        {
            SoundManager::getInstance()->stop(kFireSound);
            m_fireSoundPlaying = false;
        }
    }
    if (ratio < 0.3f && !m_damageTextureApplied)
        applyDamageTexture();
}

void Vehicle::explode()
{
    if (m_exploding)
        return;
    // Set before the blast deals its damage, so that an explosion leading back to this car stops
    // at the test above. It holds until postExplosion() or repair().
    m_exploding = true;
    if (m_state & VF_RENTED)
    {
        showHighlight(-1);
        m_flags &= ~FLAG_ON_MINIMAP;
    }
    if (m_sceneNode)
        ZA3DAdavi::SetMaterialFlag(m_sceneNode, video::EMF_LIGHTING, false);
    // Opaque and nearly black (red 35, green 25, blue 25), on body and interior alike, until
    // repair() sets white.
    setBodyColour(0xFF231919u);
    if (m_explosionTimeline && m_explosionAnimator && m_sceneNode)
    {
        // What this block switches for the animation, repair() has to switch back: skinning, the
        // interior's visibility, the body's back-face culling, the animator and the callback.
        setSkinning(m_skinNode, true);
        if (m_interior)
            m_interior->setVisible(true);
        if (m_bodyNode)
            ZA3DAdavi::SetMaterialFlag(m_bodyNode, video::EMF_BACK_FACE_CULLING, false);
        m_sceneNode->addAnimator(m_explosionAnimator);
        m_explosionTimeline->setClip(0);
        m_explosionTimeline->setLoop(false);
        m_explosionTimeline->jumpTo(m_explosionTimeline->getCurrentClipStart());
        m_explosionTimeline->EndCallback = VehicleExplosionAnimCallback;
        m_explosionTimeline->EndCallbackUserData = this;
    }
    growCrush(3, 1.0f);
    growCrush(5, 1.0f);
    // The ratio is read before health drops to 0 below. A car blown up at 80 of 100 keeps its
    // texture here and gets the damaged one from the next updateFireAndSmoke().
    if (!m_damageTextureApplied && healthRatio() < 0.5f)
        applyDamageTexture();
    m_health = 0;
    // The player dies with the car it drives.
    if (playerDrives() && m_driver)
        m_driver->setHealth(0);

    SoundManager::getInstance()->play(kExplosionSound, false, 0, true);
    const vector3df position = GetPosition();
    Explosion::drawExplosion(position, vector3df(50, 50, 50));
    Explosion::applyExplosionDamage(this, position, 700, 800);

    stopDriving();
    Stop();
    raise(EVENT_VEHICLE_DESTROYED);
    stopSiren();
    cleanupTargetDetection();
    m_destroyed = true;
    showHighlight(-1);
    AchievementManager::recordDestroyedVehicle(this);
}

// Runs when the explosion clip ends and leaves the wreck without visible wheels until repair()
// shows them again.
void Vehicle::postExplosion()
{
    m_burnt = true;
    m_exploding = false;
    immobilize();
    hideWheels();
}

// The old animator leaves the scene node before its reference is dropped. The timeline belongs to
// the animator, so both are replaced together; a null file just clears them.
void Vehicle::loadExplosion(const char* file)
{
    if (m_explosionAnimator)
    {
        if (m_sceneNode)
            m_sceneNode->removeAnimator(m_explosionAnimator);
        m_explosionAnimator->drop();
    }
    m_explosionAnimator =
        file ? collada::CColladaDatabase::constructAnimator(file, &collada::CColladaDatabase::DefaultFactory) : nullptr;
    m_explosionTimeline = m_explosionAnimator ? m_explosionAnimator->getTimelineCtrl() : nullptr;
}

void Vehicle::enableBackfaceCulling(bool on)
{
    if (m_bodyNode)
        ZA3DAdavi::SetMaterialFlag(m_bodyNode, video::EMF_BACK_FACE_CULLING, on);
}

void Vehicle::showWheels()
{
    for (scene::ISceneNode* w : m_wheelNode)
        if (w)
            w->setVisible(true);
}

void Vehicle::hideWheels()
{
    for (scene::ISceneNode* w : m_wheelNode)
        if (w)
            w->setVisible(false);
}

void Vehicle::stopSiren()
{
    // The siren's sound number is shared by all cars and explode() calls this for any of them.
    // Without the test, a silent car blowing up would cut off another's siren.
    if (!(m_state & VF_SIREN))
        return;
    SoundManager::getInstance()->stop(kSirenSound);
    m_state &= ~static_cast<std::uint32_t>(VF_SIREN);
}

void Vehicle::playHorn()
{
    // Values 0 to 3 pick a horn common to all drivers, 4 to 6 one from the driver's voice. The
    // voice is drawn once and kept: r = 5 with voice 1 plays kVoice1[1], which is 200.
    const int r = std::rand() % 7;
    if (m_driverVoice == -1)
        m_driverVoice = std::rand() % 2;
    static const int kFirst[4] = {199, 213, 203, 205};
    static const int kVoice0[3] = {202, 210, 217};
    static const int kVoice1[3] = {209, 200, 207};
    const int sound = r < 4 ? kFirst[r] : (m_driverVoice == 0 ? kVoice0[r - 4] : kVoice1[r - 4]);
    m_lastHornSound = sound;
    SoundManager::getInstance()->play(sound, false, 0, true);
    m_hornPlayed = true;
}

void Vehicle::repair()
{
    m_fadeTimer -= 5000;
    if (m_shadow)
        ZA3DAdavi::SetAlpha(m_shadow, 255, ZA3DAdavi::COLOR_DIFFUSE);
    if (m_sceneNode)
    {
        ZA3DAdavi::SetAlpha(m_sceneNode, 255, ZA3DAdavi::COLOR_DIFFUSE);
        ZA3DAdavi::SetMaterialType(m_sceneNode, video::EMT_SOLID);
    }
    if (m_explosionTimeline)
    {
        setSkinning(m_skinNode, false);
        if (m_interior)
            m_interior->setVisible(false);
        if (m_bodyNode)
            ZA3DAdavi::SetMaterialFlag(m_bodyNode, video::EMF_BACK_FACE_CULLING, true);
        if (m_sceneNode && m_explosionAnimator)
            m_sceneNode->removeAnimator(m_explosionAnimator);
        // Cleared so that a clip cut short by the repair cannot call postExplosion() later, which
        // would mark the new car as burnt and hide its wheels.
        m_explosionTimeline->EndCallback = nullptr;
        m_explosionTimeline->EndCallbackUserData = nullptr;
    }
    m_destroyed = m_exploding = m_burnt = false;
    m_burnTimer = 0;
    setCrush(3, 0);
    setCrush(5, 0);
    m_health = m_maxHealth;
    if (m_damageTextureNode)
    {
        if (m_damageTextureNode->getMaterialCount() > 0)
            m_damageTextureNode->getMaterial(0).setTexture(0, m_bodyTexture);
        ZA3DAdavi::SetMaterialFiltering(m_damageTextureNode, false, true);
    }
    m_damageTextureApplied = false;
    if (m_sceneNode)
        ZA3DAdavi::SetMaterialFlag(m_sceneNode, video::EMF_LIGHTING, true);
    setBodyColour(0xFFFFFFFFu);
    if (m_smokeNode)
    {
        ZA3DAdavi::SetMaterialFlag(m_smokeNode, video::EMF_LIGHTING, false);
        ZA3DAdavi::SetMaterialType(m_smokeNode, video::EMT_TRANSPARENT_TEXTURE_VERTEX_ALPHA);
    }
    if (m_fireNode)
        ZA3DAdavi::SetMaterialType(m_fireNode, video::EMT_TRANSPARENT_ADD_COLOR);
    _resetLights();
    showWheels();
    // Two, to match the two closeDoor() calls that follow; keep them in step.
    m_doorCloseSoundSkips = 2;
    closeDoor(true);
    closeDoor(false);
    if (m_sceneNode)
        m_sceneNode->resetTransform(true);
    if (m_skinNode)
        m_skinNode->resetTransform(true);
    if (isEnabled())
    {
        // The settle time is carried over the reset, so a repair leaves it as it was.
        const float settle = m_settleTimer;
        ResetBodyPosition();
        m_settleTimer = settle;
    }
}

// The non-player character's object side: its record, its scene (own or
// pooled), its life cycle, death and the per-frame update.
#include "World/NPC.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Gameplay/AIManager.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"
#include "Interface/Lock.h"
#include "World/Box2DUserInfo.h"
#include "World/CGameFactory.h"
#include "World/GameObjectList.h"
#include "World/GameObjectManager.h"
#include "World/Item.h"
#include "World/ObjectRecords.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/World.h"
#include "World/PlayerTest.h"
#include "World/SceneNodeManager.h"
#include "World/Vehicle.h"
#include "World/ZA3DAdavi.h"

#include "collada/CSceneNodeAnimator.h"
#include "device/VedidozeDevice.h"
#include "scene/ISceneNode.h"
#include "video/IVideoDriver.h"
#include "video/SMaterial.h"

#include <algorithm>

using duz::core::vector3df;

// Drives a computer-controlled character from record to corpse: it binds the model to its clips,
// keeps a weapon in hand, tells the AI what happened through events and decides each frame what
// the character does. A pooled scene instance is bound in setupSceneNode, which stores the
// pointers found in a small record; grabSceneNode copies them into the character's fields and
// dropSceneNode empties those again. The bits of m_npcFlags are the shared state: the verbs and
// the AI leave them, and Update picks its branch from them. Update's order matters, because the
// waypoint is settled before the base update, the body is stopped after it, and the corpse fade
// can delete the object midway.
std::uint32_t NPC::s_combatSXFTimer = 0;

namespace
{

// Positions in the per-instance record of a pooled scene. setupSceneNode writes them and
// takeSceneData reads them back, so both must change together, and the highest index has to stay
// below SCENE_DATA_WORDS (6).
enum
{
    NPC_WORD_ANIMATOR = 0,
    NPC_WORD_ROOT = 1,
    NPC_WORD_SKIN = 2,
    NPC_WORD_SHADOW = 3,
    NPC_WORD_LEFT_HAND = 4,
    NPC_WORD_RIGHT_HAND = 5
};

// Both the NPC with a model of its own (Load) and the pooled instance (setupSceneNode) look the
// hands up under these identifiers.
const char* const kLeftHand = "l_h_weapon-node";
const char* const kRightHand = "r_h_weapon-node";

// Every character's model glows a dark grey of its own (the emissive
// colour), on its one mesh or on each of its direct children.
void tintModel(duz::scene::ISceneNode* node)
{
    if (!node)
        return;
    const duz::video::SColor grey(Character::MODEL_EMISSIVE);
    const duz::scene::ESCENE_NODE_TYPE type = node->getType();
    if (type == duz::scene::ESNT_COLLADA_MESH || type == duz::scene::ESNT_COLLADA_SKIN_MESH)
    {
        // Material 0 is touched below, so a mesh without materials has to leave first.
        if (node->getMaterialCount() == 0)
            return;
        duz::video::SMaterial& m = node->getMaterial(0);
        // A model already tinted is left alone, which spares the change notification.
        if (m.getEmissiveColor() == grey)
            return;
        m.setEmissiveColor(grey);
        node->notifyMaterialChanged();
        return;
    }
    for (duz::scene::ISceneNode* child : node->getChildren())
        ZA3DAdavi::SetColor(child, grey, ZA3DAdavi::COLOR_EMISSIVE);
}

// The point inside the four corners (front-right, front-left, back-left,
// back-right) when it lies on the inner side of every edge.
bool insideRectangle(const vector3df* corners, const vector3df& p)
{
    // Takes the cross product of each edge with the vector to the point and wants one sign
    // throughout, so either winding works; Z is ignored. With corners (50,100), (-50,100),
    // (-50,-100), (50,-100), the point (0,0) gives 10000 four times and is inside, while (80,0)
    // gives -6000 on the last edge and is outside.
    int sign = 0;
    for (int i = 0; i < 4; ++i)
    {
        const vector3df& a = corners[i];
        const vector3df& b = corners[(i + 1) % 4];
        const float cross = (b.X - a.X) * (p.Y - a.Y) - (b.Y - a.Y) * (p.X - a.X);
        const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        // A point exactly on an edge's line decides nothing, so the border counts as inside.
        if (s == 0)
            continue;
        if (sign == 0)
            sign = s;
        else if (s != sign)
            return false;
    }
    return true;
}

} // namespace

NPC::NPC(int kind) : Character(kind) {}

// Virtual calls made here still reach NPC's own clean and dropSceneNode; from the base destructor
// they no longer would. clean comes before the drop so that the fade is undone on the model while
// it is still held.
NPC::~NPC()
{
    destroyWeapon();
    clean();
    // A pooled instance keeps its binding for the next borrower: it goes
    // back before the character's destructor lets go of its own binding.
    if (getScenePool() >= 0)
        dropSceneNode();
}

void NPC::Load(const Structs::NPC& record)
{
    LevelObject::Load(record, CGameFactory::getInstance());
    m_aiKind = record.aiKind;
    m_animSet = record.animationSet;
    m_cashDrop = record.cash;
    m_combatVoice = record.combatVoice;
    m_faction = record.faction;
    m_voiceSet = record.voiceSet;
    m_maxHealth = m_health = record.health;
    m_meleeDelayMax = record.meleeDelayMaximum;
    m_meleeDelayMin = record.meleeDelayMinimum;
    m_detectRangeSq = static_cast<float>(record.detectionRadius);
    m_weaponId = record.weapon;
    // A pooled NPC has no instance yet and gets its binding from grabSceneNode; only a model of
    // its own is bound now.
    if (getScenePool() >= 0 || !m_sceneNode)
        return;
    bindAnimation("Bip01-node", m_animInfo, nullptr);
    m_leftHandNode = m_sceneNode->getSceneNodeFromUID(kLeftHand);
    m_rightHandNode = m_sceneNode->getSceneNodeFromUID(kRightHand);
    tintModel(m_sceneNode);
}

// ---- pooled scenes ----

void NPC::WarmUp()
{
    // The word count passed on is the one setupSceneNode insists on: with a smaller record it
    // returns before binding anything.
    LevelObject::WarmUp();
    const int pool = getScenePool();
    if (pool >= 0)
        SceneNodeManager::getInstance()->manage(pool, this, SCENE_DATA_WORDS);
}

void NPC::setupSceneNode(int pool, duz::scene::ISceneNode* node, int dataWords, void** data)
{
    LevelObject::setupSceneNode(pool, node, dataWords, data);
    if (!node || !data || dataWords < SCENE_DATA_WORDS)
        return;
    // The binding goes into a local, not m_animInfo: this NPC only prepares an instance that any
    // borrower may receive, and its own fields must not change.
    AnimationInfo binding;
    bindAnimation("Bip01-node", binding, node);
    // The bound bones hold the animator for as long as the instance lives;
    // the record only points at it, so that nothing is left over when the
    // pool destroys the instance.
    if (binding.animator)
    {
        // The count is read before drop, which may delete the animator. With a count of 2 somebody
        // else holds it and the pointer stays good; with 1 the drop frees it, so the record gets
        // null instead of a dangling pointer.
        const bool held = binding.animator->getReferenceCount() > 1;
        binding.animator->drop();
        if (!held)
            binding.animator = nullptr;
    }
    tintModel(node);
    data[NPC_WORD_ANIMATOR] = binding.animator;
    data[NPC_WORD_ROOT] = binding.rootNode;
    data[NPC_WORD_SKIN] = binding.skinMesh;
    data[NPC_WORD_SHADOW] = binding.shadowNode;
    data[NPC_WORD_LEFT_HAND] = node->getSceneNodeFromUID(kLeftHand);
    data[NPC_WORD_RIGHT_HAND] = node->getSceneNodeFromUID(kRightHand);
}

// A cast from void* adjusts nothing, so each word must be cast to exactly the pointer type it was
// stored as.
void NPC::takeSceneData(void** data)
{
    m_animInfo.animator = static_cast<duz::collada::CSceneNodeAnimator*>(data[NPC_WORD_ANIMATOR]);
    m_animInfo.rootNode = static_cast<duz::scene::ISceneNode*>(data[NPC_WORD_ROOT]);
    m_animInfo.skinMesh = static_cast<duz::scene::ISceneNode*>(data[NPC_WORD_SKIN]);
    m_animInfo.shadowNode = static_cast<duz::scene::ISceneNode*>(data[NPC_WORD_SHADOW]);
    m_leftHandNode = static_cast<duz::scene::ISceneNode*>(data[NPC_WORD_LEFT_HAND]);
    m_rightHandNode = static_cast<duz::scene::ISceneNode*>(data[NPC_WORD_RIGHT_HAND]);
}

duz::scene::ISceneNode* NPC::grabSceneNode(int, void***)
{
    // Without a pool, or with a node already in hand, no record is asked for and the current
    // binding stays as it is.
    if (getScenePool() < 0 || m_sceneNode)
        return LevelObject::grabSceneNode(0, nullptr);
    void** data = nullptr;
    duz::scene::ISceneNode* node = LevelObject::grabSceneNode(SCENE_DATA_WORDS, &data);
    if (!node || !data)
        return node;
    takeSceneData(data);
    // Undoes the hiding done by dropSceneNode when the instance was last given back.
    if (m_animInfo.shadowNode)
        m_animInfo.shadowNode->setVisible(true);
    return node;
}

void NPC::dropSceneNode()
{
    if (getScenePool() < 0 || !m_sceneNode)
    {
        LevelObject::dropSceneNode();
        return;
    }
    // The base decides whether the node really goes; m_sceneNode being null afterwards is the sign
    // that it did.
    LevelObject::dropSceneNode();
    // A model of its own is kept, and its binding with it.
    if (m_sceneNode)
        return;
    // Has to come before the binding is emptied, as the shadow's pointer is lost with it.
    if (m_animInfo.shadowNode)
        m_animInfo.shadowNode->setVisible(false);
    // The next borrower may be using these bones, so no pointer to them may stay behind.
    m_leftHandNode = m_rightHandNode = nullptr;
    m_animInfo = AnimationInfo();
}

// ---- queries ----

bool NPC::seatedInVehicle(const Character* c)
{
    // The flag alone is not enough: it can be set while the vehicle pointer is null, a case
    // GetPosition also provides for.
    return c && (c->getCharacterFlags() & IN_VEHICLE) && c->getVehicle();
}

vector3df NPC::GetPosition() const
{
    // Two flag words are in play: plain m_flags is the character's and holds IN_VEHICLE, while
    // LevelObject::m_flags holds the FLAG_ bits. Mixing them up compiles but tests unrelated bits.
    if ((m_flags & IN_VEHICLE) && !(LevelObject::m_flags & FLAG_SHOWN))
        return m_vehicle ? m_vehicle->GetPosition() : vector3df(0, 0, 0);
    return LevelObject::GetPosition();
}

// Goes by the metatype alone, so setAIKind changes the answer of isPolice but not this one.
bool NPC::isCop()
{
    switch (GetMetatype())
    {
    case 48:
    case 49:
    case 111:
    case 161:
    case 162:
        return true;
    default:
        return false;
    }
}

void NPC::debug(duz::video::IVideoDriver* driver)
{
    if (!driver)
        return;
    const vector3df at = GetPosition() + vector3df(0, 0, 25);
    const duz::video::SColor black(0xFF000000u);
    const vector3df c[4] = {at + vector3df(-50, -50, 0), at + vector3df(50, -50, 0), at + vector3df(50, 50, 0),
                            at + vector3df(-50, 50, 0)};
    // The corners already contain the NPC's position, so a transform left by an earlier draw must
    // not be applied on top.
    driver->setTransform(duz::video::ETS_WORLD, duz::core::matrix4());
    for (int i = 0; i < 4; ++i)
        driver->draw3DLine(c[i], c[(i + 1) % 4], black);
}

// ---- events ----

void NPC::raise(int code)
{
    // Without an application or an event manager the event is silently lost; callers change their
    // flags regardless.
    if (Application* app = Application::GetInstance())
        if (EventManager* events = app->getEventManager())
            events->raise(EvNPC(static_cast<vantorel::ai::TransitionCondition>(code), this));
}

void NPC::endAlert()
{
    // Makes the call repeatable: an alert is ended by one event, even when die, disable and
    // OnDespawn all come through here.
    if (!(m_npcFlags & ALERTED))
        return;
    raise(NPC_EVENT_LOST);
    m_npcFlags &= ~ALERTED;
}

// ---- weapons ----

void NPC::destroyWeapon()
{
    if (!m_weapon)
        return;
    // The member is emptied first, so nothing that asks this NPC for its weapon during the
    // destruction gets the dying object.
    Weapon* weapon = m_weapon;
    m_weapon = nullptr;
    if (GameObjectManager::s_gom)
        GameObjectManager::s_gom->RemoveAndDestroy(weapon);
    else
        delete weapon;
}

void NPC::applyWeaponRule()
{
    // destroyWeapon leaves m_weapon null, so the next test then supplies fists. Fists already in
    // hand pass both tests and are kept.
    if (m_weapon && m_weapon->getWeaponType() != Weapon::FISTS)
        destroyWeapon();
    // The weapon manager counts what it makes with its kind.
    if (!m_weapon)
        m_weapon = WeaponManager::createWeapon(Weapon::FISTS);
}

// ---- life cycle ----

void NPC::init()
{
    Character::init();
    applyWeaponRule();
    // The physics body is made only for an object that is enabled or spawned.
    if (LevelObject::m_flags & (FLAG_ENABLED | FLAG_SPAWNED))
        initPhysic();
    setAnimation(getSpecificAnimation(ANIM_IDLE), 1.0f, true, false, false);
    m_npcFlags = 0;
    m_threat = nullptr;
    m_waitTimer = -1;
    m_hitByVehicle = nullptr;
    // This is the character's word, cleared after setAnimation and the base's init so that nothing
    // they set in it survives; the enabled and spawned bits live in LevelObject's and are not
    // touched.
    m_flags = 0;
    m_waitSeconds = 0;
    m_lastAttackTime = 0;
    m_attackDelay = 0;
}

void NPC::enable()
{
    Character::enable();
    m_npcFlags = 0;
    // init leaves the health alone; the refill happens here, so an NPC enabled again after losing
    // health starts whole.
    m_health = m_maxHealth;
    applyWeaponRule();
}

void NPC::clean()
{
    if (AIManager::hasInstance())
        AIManager::getInstance()->removeAI(this);
    m_fadeTimer = FADE_START;
    // Reverses what the corpse fade did to the model, before the base's clean, so that the next
    // user of the node does not start transparent.
    if (m_sceneNode)
    {
        ZA3DAdavi::SetAlpha(m_sceneNode, 255, ZA3DAdavi::COLOR_DIFFUSE);
        ZA3DAdavi::SetMaterialType(m_sceneNode, duz::video::EMT_SOLID);
    }
    Character::clean();
    m_ownVehicle = nullptr;
    m_npcFlags = 0;
}

// Targets are plain pointers, so whoever aims at this NPC has to be told when it leaves. The kind
// is compared before the costlier dynamic_cast.
void NPC::releaseTargeters()
{
    if (GameObjectManager* gom = GameObjectManager::s_gom)
        for (LevelObject* o = gom->GetFirst(0); o; o = o->getNext())
            if (o != this && o->getKind() == Structs::TYPE_NPC)
                if (auto* other = dynamic_cast<NPC*>(o))
                    if (other->getTarget() == this)
                        other->SetTarget(nullptr);
    auto* player = static_cast<PlayerTest*>(PlayerTest::GetPlayer());
    if (player && player->getTarget() == this)
    {
        player->SetTarget(nullptr);
        player->_SetTarget(nullptr, true);
    }
}

void NPC::disable()
{
    // A second disable does nothing, so the steps below run once per enabling.
    if (!(LevelObject::m_flags & FLAG_ENABLED))
        return;
    // The event goes out before removeAI, while the controller is still registered.
    endAlert();
    // The tag is taken off together with the count, so the corpse branch of Update cannot count
    // the same target again.
    if (m_npcFlags & TAGGED_FOR_KILL)
    {
        tagForKill(false);
        taggedTargetGone();
    }
    if (AIManager::hasInstance())
        AIManager::getInstance()->removeAI(this);
    // Path and indices return to their starting values (0 next, -1 current), or an NPC enabled
    // later would resume a walk it no longer has.
    m_pathToFollow = nullptr;
    m_currentPath = nullptr;
    m_npcFlags &= ~LOOP_PATH;
    m_nextWaypoint = 0;
    m_currentWaypoint = -1;
    Character::disable();
    releaseTargeters();
}

void NPC::OnDespawn()
{
    // Unlike disable, leaving the world gives up the weapon too.
    destroyWeapon();
    endAlert();
    Character::OnDespawn();
    releaseTargeters();
}

void NPC::applyDamage(int amount, LevelObject* attacker, bool)
{
    if (!(LevelObject::m_flags & FLAG_ATTACKABLE))
        return;
    // Nothing clamps the health or calls die here, so it may go below zero. The attacker becomes
    // the target before the event is raised, so that a listener already finds it there.
    m_health -= amount;
    if (attacker)
        SetTarget(attacker);
    raise(NPC_EVENT_ATTACKED);
}

void NPC::die(bool animated)
{
    Character::die(animated);
    if (Application* app = Application::GetInstance())
        if (EventManager* events = app->getEventManager())
            events->raise(EvNPCDeath(this));
    // Must precede the mask below, which clears ALERTED: endAlert would then find nothing to end.
    endAlert();
    raise(NPC_EVENT_DIED);
    // TAGGED_FOR_KILL is deliberately absent from the mask, since Update still needs it to count
    // the dead target.
    m_npcFlags &= ~(WALKING | RUNNING | WANDERING | WAITING | FROZEN | IN_COMBAT | DETECTION | ALERTED);
    equipWeapon(false, false);
    // The weapon is left where the NPC fell, the money beside it.
    vector3df cashAt = GetPosition();
    // The metatype is read before the weapon is destroyed. With a weapon dropped at Y 200 the
    // money lands at Y 250, so the two pickups do not overlap; without one the money takes the
    // NPC's own spot.
    if (m_weapon && (m_weapon->getFlags() & FLAG_PICKABLE))
    {
        Item::drop(m_weapon->GetMetatype(), GetPosition(), 0);
        destroyWeapon();
        cashAt.Y += 50.0f;
    }
    if (m_cashDrop > 0)
        Item::drop(Item::CASH_METATYPE, cashAt, m_cashDrop);
}

void NPC::Stop()
{
    Character::Stop();
    // WANDERING stays set, so a stopped wanderer sets off again once Update finds it idle.
    m_npcFlags &= ~(WALKING | RUNNING);
}

// ---- car hits ----

bool NPC::isUnderCar()
{
    // A null m_hitByVehicle also gives null here, so an NPC that no car has hit is simply not
    // under one.
    auto* car = dynamic_cast<Vehicle*>(m_hitByVehicle);
    // A disabled car has no rectangle.
    if (!car || !car->isEnabled() || !car->getChassis())
        return false;
    vector3df corners[4];
    car->getCollisionRect(corners, 50.0f);
    return insideRectangle(corners, GetPosition());
}

void NPC::UpdateCarPosIfUnderWheel()
{
    auto* car = dynamic_cast<Vehicle*>(m_hitByVehicle);
    duz::scene::ISceneNode* skin = m_animInfo.skinMesh;
    if (!car || !skin)
        return;
    // A copy, because transformBoxEx works in place and the skin's own box must stay in its local
    // space.
    duz::core::aabbox3df box = skin->getBoundingBox();
    skin->getAbsoluteTransformation().transformBoxEx(box);
    for (int w = 0; w < 4; ++w)
    {
        // A wheel counts only when its position is within the box on all three axes; it then takes
        // the box's top as its ground.
        const vector3df& p = car->getWheelPosition(w);
        if (p.X >= box.MinEdge.X && p.X <= box.MaxEdge.X && p.Y >= box.MinEdge.Y && p.Y <= box.MaxEdge.Y &&
            p.Z >= box.MinEdge.Z && p.Z <= box.MaxEdge.Z)
            car->setWheelGroundHeight(w, box.MaxEdge.Z);
    }
}

// ---- the frame ----

void NPC::Update(int ms)
{
    // What the contacts push this frame starts from nothing.
    m_pushVector = vector3df(0, 0, 0);
    const bool cinematic = ScriptManager::getInstance()->isInCinematic();

    // 1. A driver pull whose target is out of its vehicle.
    if (m_npcFlags & PULL_OUT_DRIVER)
    {
        // The target may be the vehicle or the person in it: a vehicle counts while it has a
        // driver, a character while seated. No target at all also ends the pull.
        bool inVehicle = false;
        if (m_target)
        {
            if (Vehicle* car = m_target->asVehicle())
                inVehicle = car->getDriver() != nullptr;
            else if (Character* c = m_target->asCharacter())
                inVehicle = seatedInVehicle(c);
        }
        if (!inVehicle)
        {
            m_npcFlags &= ~PULL_OUT_DRIVER;
            raise(NPC_EVENT_NO_TARGET);
        }
    }

    // 2. A cut-scene ends the fights of the anonymous civilians; a guard
    // too far from home with its target out of reach turns back.
    if (cinematic && !getName() && m_aiKind != AI_POLICE && (m_npcFlags & IN_COMBAT))
    {
        m_npcFlags &= ~IN_COMBAT;
        raise(NPC_EVENT_NO_TARGET);
    }
    // The reach is asked with twice the weapon's range, 800 for a range of 400, which gives the
    // target some room before the guard gives up. An unarmed guard or one with fists does not
    // raise the event here.
    if (m_aiKind == AI_GUARD && isOutsideSearchRadius() && m_weapon && m_weapon->getWeaponType() != Weapon::FISTS &&
        !isTargetInRange(2.0f * static_cast<float>(m_weapon->getRange()), static_cast<float>(m_weapon->getCone())))
        raise(NPC_EVENT_GO_BACK);

    // 3. The way to the destination.
    if (!cinematic || (m_npcFlags & (TO_VEHICLE | PULL_OUT_DRIVER)))
        CheckDestination();
    else
        m_waypoint = m_destination;

    // 4.
    Character::Update(ms);

    if (!isDead())
    {
        // 5.
        if (m_npcFlags & DETECTION)
            _detect();
        if (m_body)
        {
            // Each frame starts from rest; otherwise the push that the cliff step adds to the
            // velocity would pile up frame after frame.
            m_body->SetLinearVelocity(phys::Vec2(0, 0));
            m_body->SetAngularVelocity(0);
        }
        if ((m_currentAnim == -1 || m_currentAnim == ANIM_DOWN) && m_health > 0)
        {
            UpdateCarPosIfUnderWheel();
            // Counts the time spent lying free of the car. At 33 ms a frame, 90 frames make 2970
            // and the 91st makes 3003, which passes 2999 and starts the next clip.
            m_knockTimer += ms;
            if (m_hitByVehicle && isUnderCar())
            {
                // Held down by the car, unhurt: the time before getting up
                // counts from the moment the car has gone.
                m_knockTimer = 0;
            }
            else if (m_currentAnim != ANIM_KNOCKED)
            {
                // The car has gone or no longer counts, so the link is cut and its return would
                // not pin the NPC again.
                m_hitByVehicle = nullptr;
                if (m_knockTimer > 2999)
                {
                    setAnimation(ANIM_KNOCKED, 1.0f, false, false, false);
                    m_knockTimer = 0;
                }
            }
        }
    }
    else
    {
        // 6. A corpse's body goes once its fall has ended.
        if (m_body && m_currentAnim == -1)
        {
            // The body's record comes out first, so that the contact ends
            // its destruction reports read no freed record.
            auto* info = static_cast<Box2DUserInfo*>(m_body->GetUserData());
            m_body->SetUserData(nullptr);
            if (PhysicAttributes::s_world)
                PhysicAttributes::s_world->DestroyBody(m_body);
            delete info;
            // Both pointers to the destroyed body go, since later steps and frames test them
            // before use.
            m_body = nullptr;
            if (m_physics)
                m_physics->m_body = nullptr;
        }
        if (m_npcFlags & TAGGED_FOR_KILL)
        {
            // This branch runs on every frame of a dead NPC; clearing the tag keeps the count to
            // one.
            tagForKill(false);
            taggedTargetGone();
        }
    }

    // 7. The clip.
    if (m_currentAnim != -1 && m_animInfo.animator && updateAnimation(static_cast<float>(ms)))
        switchAnim();
    // The clip above advances for hidden NPCs as well; the steps below are left to those shown.
    if (!(LevelObject::m_flags & FLAG_SHOWN))
        return;

    // Read after the clip step, because switchAnim may just have changed the current clip.
    const bool down = m_currentAnim == -1 || m_currentAnim == ANIM_DOWN;
    // 8. An anonymous corpse fades away and leaves.
    if (!getName() && isDead() && down)
    {
        m_fadeTimer += ms;
        // The timer starts at -5000, so the corpse first lies solid: at -2000 the formula gives
        // 425, not below 255. At 1500 it gives 127, and at 3000 it reaches 0, eight seconds after
        // the start.
        const int alpha = std::max(0, static_cast<int>(255.0f - 255.0f * static_cast<float>(m_fadeTimer) / FADE_MS));
        if (alpha < 255 && m_sceneNode)
        {
            ZA3DAdavi::SetMaterialType(m_sceneNode, duz::video::EMT_TRANSPARENT_TEXTURE_VERTEX_ALPHA);
            ZA3DAdavi::SetAlpha(m_sceneNode, static_cast<duz::u8>(alpha), ZA3DAdavi::COLOR_DIFFUSE);
        }
        if (alpha == 0)
        {
            // Deletes this NPC: nothing of it may be touched afterwards.
            ZA3DAdavi::forceDespawn(this);
            return;
        }
    }
    // 9.
    if (down)
    {
        // Someone lying down, a named corpse included, skips the ground and the verbs.
        updatePosition(GetRotation());
        return;
    }
    // 10. Off a cliff along its slope.
    if (m_body && m_physics && m_physics->m_probeCount > 0 &&
        m_physics->m_probes[0].m_triSet == static_cast<std::uint16_t>(PhysicAttributes::MATERIAL_TYPE_CLIFF))
    {
        // Only the first probe is consulted. A normal of (0.6, 0, 0.8) adds 3 to the X velocity
        // and nothing to Y, so the steeper the face, the stronger the push.
        const vector3df& n = m_physics->m_probes[0].m_normal;
        const phys::Vec2 v = m_body->GetLinearVelocity();
        m_body->SetLinearVelocity(phys::Vec2(v.x + 5 * n.X, v.y + 5 * n.Y));
    }
    // 11. The ground.
    if (m_physics)
    {
        const vector3df at = GetPosition();
        m_groundHeight = m_physics->GetHeight(at, 0, false);
        if (m_sceneNode)
        {
            // The node is the model's root, which sits above the feet: on ground at 100 with a
            // root height of 90 it goes to Z 190.
            m_sceneNode->setPosition(vector3df(at.X, at.Y, m_groundHeight + m_rootHeight));
            m_sceneNode->updateAbsolutePosition();
        }
    }
    // 12.
    if (!isDead())
    {
        // 13. Back to its own vehicle when it is far or the target speeds.
        if (m_ownVehicle && m_ownVehicle->isEnabled())
        {
            // A wreck is no longer worth going back to, so the NPC only switches to running.
            // Otherwise the limit is 1500 units, squared: at 900 by 1200 apart on level ground,
            // 810000 + 1440000 just reaches it.
            if (m_ownVehicle->isDestroyed() || m_ownVehicle->isBurnt())
                m_npcFlags |= RUNNING;
            else if (!(m_flags & IN_DOOR_SEQUENCE) && !(m_npcFlags & TO_VEHICLE) &&
                     ((GetPosition() - m_ownVehicle->GetPosition()).getLengthSQ() >= 2250000.0f ||
                      (m_target && m_target->GetSpeed() > 30.0f)))
                goToVehicle(m_ownVehicle, true, true, true, false);
        }

        // 14. Following: the follower joins the attacks of who it follows.
        Character* f = m_followTarget;
        if (f && (f->isPlayer() || f->getKind() == 1 || f->getKind() == Structs::TYPE_NPC))
        {
            if (f->getCharacterFlags() & ATTACK_RUNNING)
            {
                // Already on that target: it keeps it.
                if (f->getTarget() != m_target)
                    attackTarget(f->getTarget());
            }
            else
            {
                // Once the leader stops attacking, the follower drops its own target as well.
                SetTarget(nullptr);
                if (f->isPlayer())
                {
                    if (seatedInVehicle(f))
                        goToVehicle(f->getVehicle(), false, true, true, false);
                    else if ((m_flags & IN_VEHICLE) && !(LevelObject::m_flags & FLAG_SHOWN))
                        getOutOfVehicle(true, false);
                }
            }
        }

        // 15. The approach follows the door where it is now.
        if (m_npcFlags & TO_VEHICLE)
        {
            if (Vehicle* v = m_vehicle)
            {
                // v keeps the vehicle while the member is emptied, so goToVehicle begins afresh
                // each frame. The side comes from the door already chosen and the pace from
                // RUNNING, so neither changes on the way.
                m_vehicle = nullptr;
                goToVehicle(v, v->isLeftDoor(m_vehicleDoor), (m_npcFlags & RUNNING) != 0, true, false);
            }
            else
                m_npcFlags &= ~TO_VEHICLE;
        }
        if (m_npcFlags & PULL_OUT_DRIVER)
        {
            if (Vehicle* v = m_vehicle)
            {
                m_vehicle = nullptr;
                // Same renewal as above, but with the last two arguments swapped: pull the driver
                // out instead of getting in.
                goToVehicle(v, v->isLeftDoor(m_vehicleDoor), (m_npcFlags & RUNNING) != 0, false, true);
            }
            else
                m_npcFlags &= ~PULL_OUT_DRIVER;
        }

        // 16. The verbs.
        if (!(m_npcFlags & HIT_BY_CAR))
        {
            // One verb runs per frame, in this order of priority: combat, movement, waiting,
            // freezing. Combat gives way while a door or vehicle sequence is under way, and the
            // movement branch can then carry the NPC on.
            if ((m_npcFlags & IN_COMBAT) && !(m_npcFlags & TO_VEHICLE) &&
                !(m_flags & (IN_DOOR_SEQUENCE | PENDING_GET_IN)) && !(m_npcFlags & PULL_OUT_DRIVER))
            {
                if (!m_combatVoicePlayed && !isDown())
                    triggerCombatSFX(m_combatVoice);
                attackTarget();
            }
            else if (m_npcFlags & (WALKING | RUNNING))
            {
                // It turns to the waypoint, the next step of the way, but arrival below is
                // measured to the final destination.
                turnToward(m_waypoint);
                m_animMovesBody = true;
                // Flat, squared distance, so no root is needed and height does not matter. With a
                // squared radius of 2500, offsets of 30 and 40 give exactly 2500 and are not yet
                // an arrival.
                const float dx = m_destination.X - GetPosition().X;
                const float dy = m_destination.Y - GetPosition().Y;
                if (dx * dx + dy * dy < static_cast<float>(m_arrivalRadiusSq))
                    arrive();
            }
            else if (m_npcFlags & WAITING)
            {
                if (m_body)
                    m_body->SetLinearVelocity(phys::Vec2(0, 0));
                m_waitTimer += ms;
                // Whole seconds, strictly greater: with m_waitSeconds at 2, a timer of 2999 still
                // waits and 3000 ends it.
                if (m_waitTimer / 1000 > m_waitSeconds)
                {
                    m_npcFlags &= ~WAITING;
                    raise(NPC_EVENT_WAIT_ENDED);
                }
            }
            else if ((m_npcFlags & FROZEN) && m_body)
                m_body->SetLinearVelocity(phys::Vec2(0, 0));
        }

        // 17. A wanderer goes on whenever it stands idle.
        if ((m_npcFlags & WANDERING) && m_currentAnim == getSpecificAnimation(ANIM_IDLE))
        {
            // Set before the call, because goToLocation chooses between running and walking by
            // this bit.
            m_npcFlags |= NEXT_POINT_RUNNING;
            goToNextPoint(false);
        }
    }
    // 18.
    updatePosition(GetRotation());
}

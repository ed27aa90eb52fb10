/*
 * Runs a character's life from spawn to despawn and keeps its position, its scene node with shadow
 * and a circle body in a 2D physics world in step. World units are divided by 100 on the way into
 * the physics and multiplied by 100 on the way out. OnSpawn and enable finish with init, while
 * OnDespawn and disable go through clean, which destroys the body. Update settles death first,
 * then following, turning, reloading and the end of leaving a vehicle. Walking and running set a
 * locomotion bit, turn the node and start a clip; they do not move the body themselves.
 */
#include "World/Character.h"

#include "Core/Application.h"
#include "Gameplay/Weapon.h"
#include "Interface/Lock.h"
#include "World/Box2DUserInfo.h"
#include "World/GameObjectList.h"
#include "World/GameObjectManager.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/World.h"
#include "World/PlayerTest.h"

#include "collada/CSceneNodeAnimator.h"
#include "scene/ISceneNode.h"
#include "video/IVideoDriver.h"

#include <cmath>

using duz::core::quaternion;
using duz::core::vector3df;

namespace
{

const float kDegreesToRadians = 0.017453292f;

void setNodeVisible(duz::scene::ISceneNode* node, bool visible)
{
    if (node)
        node->setVisible(visible);
}

// Every shape of the body takes the filter and is judged again.
void refilterBody(phys::Body* body, const phys::FilterData* filter)
{
    if (!body)
        return;
    for (phys::Shape* s = body->GetShapeList(); s; s = s->GetNext())
    {
        // With a null filter the shapes keep the one they have and only their contacts are judged
        // again, which is what SetPosition needs after moving the body.
        if (filter)
            s->SetFilterData(*filter);
        if (PhysicAttributes::s_world)
            PhysicAttributes::s_world->Refilter(s);
    }
}

} // namespace

// During construction this virtual call reaches Character's own setAnimation, even when a subclass
// overrides it. Clip -1 means that no clip is playing.
Character::Character(int kind) : LevelObject(kind) { setAnimation(-1, 1.0f, false, false, false); }

Character::~Character()
{
    if (getScenePool() < 0 && m_animInfo.shadowNode)
        m_animInfo.shadowNode->remove();
    if (m_bloodPuddle)
    {
        s_bloodpuddle = -1;
        m_bloodPuddle = nullptr;
    }
    // The body's user data names this character: the body goes with it, so
    // that no contact reported later reads a deleted object.
    cleanPhysic();
    // The engine's binding takes no reference of its own: the record keeps
    // the animator alive for as long as the character lives.
    if (m_animInfo.animator)
    {
        m_animInfo.animator->forceUnbindAll();
        m_animInfo.animator->drop();
        m_animInfo.animator = nullptr;
    }
}

bool Character::isPlayer() const { return this == PlayerTest::GetPlayer(); }

bool Character::isKind(int kind) { return getKind() == kind; }

bool Character::isCharacterKind(LevelObject* o)
{
    // The player is tested by identity because its metatype has a kind other than 5, so the table
    // lookup alone would turn it away.
    return o && (o == PlayerTest::GetPlayer() || s_type[o->GetMetatype()] == 5);
}

// ---- life cycle ----

void Character::init()
{
    m_flags = 0;
    m_health = m_maxHealth;
    LevelObject::m_flags &= ~FLAG_EXPIRED;
}

void Character::clean()
{
    LevelObject::m_flags &= FLAG_ATTACKABLE;
    m_turnDirection = vector3df(0, 0, 0);
    m_turning = 0;
    m_followTarget = nullptr;
    cleanPhysic();
    m_vehicle = nullptr;
    m_target = nullptr;
    removeBloodPuddle();
}

void Character::OnSpawn()
{
    if (getScenePool() >= 0 && !m_sceneNode)
        grabSceneNode(0, nullptr);
    setAnimation(-1, 1.0f, false, false, false);
    LevelObject::m_flags |= FLAG_SHOWN;
    LevelObject::OnSpawn();
    setNodeVisible(m_sceneNode, true);
    setNodeVisible(m_animInfo.shadowNode, true);
    init();
}

void Character::OnDespawn()
{
    LevelObject::OnDespawn();
    // The reset has to come before clean, because cleanPhysic, called from there, detaches the
    // physics attributes.
    if (m_physics)
        m_physics->ResetPhysicInfo();
    setVehicle(nullptr);
    LevelObject::m_flags &= ~FLAG_SHOWN;
    setNodeVisible(m_sceneNode, false);
    setNodeVisible(m_animInfo.shadowNode, false);
    clean();
    if (getScenePool() >= 0)
        dropSceneNode();
}

void Character::enable()
{
    // Health is refilled and the state bits cleared only on the change from disabled to enabled;
    // enabling twice must not heal a wounded character or bring a dead one back.
    if (LevelObject::m_flags & FLAG_ENABLED)
    {
        LevelObject::enable();
        return;
    }
    LevelObject::enable();
    setAnimation(-1, 1.0f, false, false, false);
    init();
}

void Character::disable()
{
    if (!(LevelObject::m_flags & FLAG_ENABLED))
        return;
    LevelObject::disable();
    clean();
}

void Character::moveToList(int list)
{
    GameObjectManager* gom = GameObjectManager::s_gom;
    if (!gom)
        return;
    // An object that is in no list yet is simply added; otherwise it leaves its old list first, so
    // that it is not held by two.
    if (getList())
        getList()->Remove(this);
    gom->getObjectList(list)->Add(this);
}

void Character::hide()
{
    LevelObject::m_flags &= ~FLAG_SHOWN;
    setNodeVisible(m_sceneNode, false);
    setNodeVisible(m_animInfo.shadowNode, false);
    // The player stays in its list whether shown or hidden. The others go to list 2 here, losing
    // the lock if it was on them, and come back to list 0 in show.
    if (isPlayer())
        return;
    if (Lock::s_lock && Lock::s_lock->getTarget() == this)
        Lock::s_lock->setTarget(nullptr);
    moveToList(2);
}

void Character::show()
{
    LevelObject::m_flags |= FLAG_SHOWN;
    setNodeVisible(m_sceneNode, true);
    setNodeVisible(m_animInfo.shadowNode, true);
    if (isPlayer())
        return;
    if (m_vehicle)
        placeInSeat();
    moveToList(0);
}

// ---- per frame ----

void Character::Update(int ms)
{
    LevelObject::Update(ms);
    // Probe 0 standing on death water empties the health, and the test below then starts the death
    // in the same update. The DYING and DEAD bits keep that test from calling die again for a
    // character already on its way out.
    if (m_physics && m_physics->m_probeCount > 0 &&
        m_physics->m_probes[0].m_triSet == static_cast<std::uint16_t>(PhysicAttributes::MATERIAL_TYPE_DEATH_WATER))
        m_health = 0;
    if (!(m_flags & (DYING | DEAD)) && m_health < 1)
        die(true);

    if (m_followTarget)
    {
        if (isDead() || m_followTarget->isDead())
            m_followTarget = nullptr;
        else if (!m_vehicle &&
                 !(m_followTarget->isPlayer() && (m_followTarget->m_flags & IN_VEHICLE) && m_followTarget->getVehicle()))
        {
            const vector3df target = m_followTarget->GetPosition();
            // Distances are compared squared: beyond 300 units (90000) the character runs, beyond
            // 150 (22500) it walks, and nearer it idles facing the one it follows. At 200 units d2
            // is 40000, so it walks.
            const float d2 = (target - GetPosition()).getLengthSQ();
            if (d2 > 90000.0f)
                runToLocation(target);
            else if (d2 > 22500.0f)
                walkToLocation(target);
            else
            {
                goToIdle();
                turnToward(target);
            }
        }
    }

    // Each update turns by one fixed step of m_turnStep degrees, whatever ms is. Once the turn is
    // complete the direction goes back to zero, which startTurn reads as no turn requested.
    if (m_turning && turnToward(m_turnDirection, m_turnStep))
    {
        setAnimation(getSpecificAnimation(ANIM_IDLE), 1.0f, false, false, false);
        m_turning = 0;
        m_turnDirection = vector3df(0, 0, 0);
    }

    checkForWeaponReload();

    // Clips 13 to 16 hold this back. Once another clip plays, the character is on foot again: its
    // collision filter returns, the vehicle is let go, and clearing m_leavingVehicle makes this
    // happen once per exit.
    if (m_leavingVehicle && (m_currentAnim < 13 || m_currentAnim > 16))
    {
        m_flags &= ~IN_VEHICLE;
        phys::FilterData saved;
        saved.categoryBits = m_savedFilter[0];
        saved.maskBits = m_savedFilter[1];
        saved.groupIndex = static_cast<std::int16_t>(m_savedFilter[2]);
        refilterBody(m_body, &saved);
        setVehicle(nullptr);
        m_leavingVehicle = 0;
    }
}

// ---- body ----

void Character::initPhysic()
{
    // Calling this with a body already made changes nothing, so callers need not check. Without a
    // physics world no body is made either.
    if (m_body || !PhysicAttributes::s_world)
        return;
    if (!m_physics)
        setPhysicAttributes(new PhysicAttributes(1, nullptr));
    takeVehicleProbe();
    const vector3df at = GetPosition();
    phys::BodyDef def;
    def.position = phys::Vec2(at.X / 100.0f, at.Y / 100.0f);
    def.angle = 0;
    def.allowSleep = false;
    def.isBullet = false;
    def.fixedRotation = false;
    m_body = PhysicAttributes::s_world->CreateBody(&def);
    if (!m_body)
        return;
    phys::CircleDef circle;
    circle.radius = 0.5f;
    circle.density = 1.0f;
    circle.friction = 0.3f;
    circle.restitution = 0;
    circle.isSensor = false;
    circle.filter.categoryBits = isPlayer() ? 2 : 4;
    circle.filter.maskBits = 0xFFFF;
    circle.filter.groupIndex = static_cast<std::int16_t>(m_physics->m_poolId + 1);
    // This copy is what resetCollisions and the end of leaving a vehicle restore. The signed group
    // index is kept as 16 unsigned bits and cast back on use, so -3 is stored as 65533 and returns
    // as -3.
    m_savedFilter[0] = circle.filter.categoryBits;
    m_savedFilter[1] = circle.filter.maskBits;
    m_savedFilter[2] = static_cast<std::uint16_t>(circle.filter.groupIndex);
    m_body->CreateShape(&circle);
    // The mass comes from the shapes' density, so this must follow CreateShape; a body without
    // mass is static in Box2D and would not be moved by velocities.
    m_body->SetMassFromShapes();
    auto* info = new Box2DUserInfo();
    info->m_object = this;
    info->m_node = getSkinMesh();
    m_body->SetUserData(info);
    m_physics->m_body = m_body;
}

void Character::cleanPhysic()
{
    if (m_body)
    {
        // The user data goes first out of the body, so that the contact
        // ends its destruction reports see no object rather than a freed
        // record; it is freed once the body is gone.
        auto* info = static_cast<Box2DUserInfo*>(m_body->GetUserData());
        m_body->SetUserData(nullptr);
        if (PhysicAttributes::s_world)
            PhysicAttributes::s_world->DestroyBody(m_body);
        delete info;
        m_body = nullptr;
    }
    setPhysicAttributes(nullptr);
}

void Character::removeCollisions()
{
    if (!m_body)
        return;
    for (phys::Shape* s = m_body->GetShapeList(); s; s = s->GetNext())
    {
        // A mask of 0 collides with nothing already, so calling this repeatedly does not refilter
        // the same shapes again. m_savedFilter is left alone for resetCollisions.
        if (s->GetFilterData().maskBits == 0)
            continue;
        phys::FilterData none;
        none.categoryBits = 0;
        none.maskBits = 0;
        none.groupIndex = 0;
        s->SetFilterData(none);
        if (PhysicAttributes::s_world)
            PhysicAttributes::s_world->Refilter(s);
    }
}

void Character::resetCollisions()
{
    phys::FilterData saved;
    saved.categoryBits = m_savedFilter[0];
    saved.maskBits = m_savedFilter[1];
    saved.groupIndex = static_cast<std::int16_t>(m_savedFilter[2]);
    refilterBody(m_body, &saved);
}

void Character::SetPosition(const vector3df& position)
{
    LevelObject::SetPosition(position);
    if (!m_body)
        return;
    m_body->SetXForm(phys::Vec2(position.X / 100.0f, position.Y / 100.0f), m_body->GetAngle());
    refilterBody(m_body, nullptr);
}

void Character::updatePosition(quaternion rotation)
{
    if (m_body)
    {
        const phys::Vec2 p = m_body->GetPosition();
        // The base's SetPosition is called on purpose: Character's own would write the position
        // back into the body and refilter its shapes. The physics plane has no height, so Z is
        // kept as it was.
        LevelObject::SetPosition(vector3df(p.x * 100.0f, p.y * 100.0f, GetPosition().Z));
    }
    const vector3df at = GetPosition();
    if (m_sceneNode)
    {
        m_sceneNode->setRotation(rotation);
        m_sceneNode->setPosition(at);
        m_sceneNode->updateAbsolutePosition();
    }
    duz::scene::ISceneNode* shadow = m_animInfo.shadowNode;
    if (!shadow)
        return;
    // The shadow lies 3 units above the ground height rather than at the character's Z, so it
    // stays on the ground when the character is above it.
    shadow->setPosition(vector3df(at.X, at.Y, m_groundHeight + 3.0f));
    if (m_physics && m_physics->m_probeCount > 0 && m_physics->m_probes[0].m_triChanged)
    {
        quaternion q;
        q.rotationFromTo(vector3df(0, 0, 1), m_physics->m_probes[0].m_normal);
        shadow->setRotation(q);
    }
    shadow->updateAbsolutePosition();
}

// ---- movement ----

void Character::walkToLocation(const vector3df& point)
{
    if (isDead())
        return;
    m_flags = (m_flags & ~LOCO_MASK) | LOCO_WALKING;
    turnToward(point);
    setAnimation(getSpecificAnimation(ANIM_WALK), 1.0f, true, true, false);
}

void Character::runToLocation(const vector3df& point)
{
    // Unlike walking, running is also refused with no clip playing or while the character is down,
    // so a chase cannot cut short the time on the ground.
    if (isDead() || m_currentAnim == -1 || m_currentAnim == ANIM_DOWN)
        return;
    m_flags = (m_flags & ~LOCO_MASK) | LOCO_RUNNING;
    turnToward(point);
    setAnimation(getSpecificAnimation(ANIM_RUN), 1.0f, true, true, false);
}

void Character::Stop()
{
    LevelObject::Stop();
    m_flags = (m_flags & ~LOCO_MASK) | LOCO_STOPPED;
    setAnimation(getSpecificAnimation(ANIM_STOP_WALK), 1.0f, false, false, false);
}

void Character::walkToTarget()
{
    if (m_target && (m_currentAnim < 83 || m_currentAnim > 85))
        walkToLocation(m_target->GetPosition());
}

void Character::runToTarget(int distance)
{
    if (!m_target || (m_currentAnim >= 83 && m_currentAnim <= 85) || (m_flags & ATTACK_RUNNING))
        return;
    const vector3df target = m_target->GetPosition();
    if (distance < 1)
    {
        runToLocation(target);
        return;
    }
    // The goal lies on the line from the target to the character. With the target at (0, 0), the
    // character at (1000, 0) and distance 200, away becomes (1, 0) and the run goes to (200, 0).
    vector3df away = GetPosition() - target;
    away.normalize();
    runToLocation(target + away * static_cast<float>(distance));
}

void Character::setDestination(const vector3df& point, int radius)
{
    m_destination = point;
    // Kept squared so that arrival can be compared with a squared distance; a radius of 100 gives
    // 10000, the initial value. The radius must not exceed 46340, or the square no longer fits a
    // 32-bit int.
    m_arrivalRadiusSq = radius * radius;
}

bool Character::CheckDestination()
{
    vector3df hit;
    vector3df avoid(0, 0, 0);
    const bool reachable = canGoToPoint(m_destination, hit, avoid);
    // The waypoint is the destination itself when the way is clear, else the point canGoToPoint
    // left in avoid; m_destinationDirect records which of the two it is.
    m_waypoint = reachable ? m_destination : avoid;
    m_destinationDirect = reachable ? 1 : 0;
    return reachable;
}

// ---- turning ----

void Character::turnToward(const vector3df& point)
{
    if (!m_sceneNode)
        return;
    vector3df d = point - GetPosition();
    d.Z = 0;
    d.normalize();
    quaternion q;
    // An unrotated node faces -y: for a point straight that way d is (0, -1, 0), both vectors are
    // equal and the rotation is the identity. Dropping Z beforehand keeps the character upright on
    // slopes.
    q.rotationFromTo(vector3df(0, -1, 0), vector3df(-d.X, d.Y, 0));
    q.normalize();
    m_sceneNode->setRotation(q);
    m_sceneNode->updateAbsolutePosition();
}

bool Character::turnToward(vector3df direction, float degrees)
{
    if (!m_sceneNode)
        return false;
    const float angle = (GetRight().dotProduct(direction) > 0 ? -degrees : degrees) * kDegreesToRadians;
    quaternion step;
    step.fromAngleAxis(angle, vector3df(0, 0, 1));
    quaternion turned = m_sceneNode->getRotation() * step;
    turned.normalize();
    m_sceneNode->setRotation(turned);
    m_sceneNode->updateAbsolutePosition();
    // The direction points away from where the character ends up facing, hence the negative limit.
    // It must have unit length. The turn counts as done within about 8 degrees, so a step wider
    // than some 16 degrees could jump over that window.
    return GetFront().dotProduct(direction) < -0.99f;
}

bool Character::turnTowardTarget(LevelObject* target, float degrees)
{
    if (!target || !m_sceneNode)
        return false;
    // This runs from the target to the character, the same backward sense as in the other stepwise
    // turn, so the sign test on the right vector is the same.
    vector3df direction = GetPosition() - target->GetPosition();
    direction.normalize();
    const float side = GetRight().dotProduct(direction);
    quaternion step;
    step.fromAngleAxis((side > 0 ? -degrees : degrees) * kDegreesToRadians, vector3df(0, 0, 1));
    quaternion turned = m_sceneNode->getRotation() * step;
    turned.normalize();
    m_sceneNode->setRotation(turned);
    m_sceneNode->updateAbsolutePosition();
    return side > -0.01f && side < 0.01f;
}

bool Character::turnTowardTarget(float degrees)
{
    if (!m_target)
        return false;
    if (isFacingTarget(m_target))
        return true;
    return turnTowardTarget(m_target, degrees);
}

bool Character::isFacingTarget(LevelObject* target)
{
    if (!target)
        return false;
    vector3df to = target->GetPosition() - GetPosition();
    to.Z = 0;
    to.normalize();
    vector3df front = GetFront();
    front.Z = 0;
    front.normalize();
    // Metatypes of kind 3 allow about 18 degrees to either side, the others about 8. Height
    // differences do not count, as both vectors are flattened first.
    const float limit = s_type[target->GetMetatype()] == 3 ? 0.95f : 0.99f;
    return to.dotProduct(front) > limit;
}

void Character::startTurn(float degrees)
{
    if (m_turnDirection == vector3df(0, 0, 0))
        return;
    m_turnStep = degrees;
    m_turning = 1;
    setAnimation(ANIM_TURN, 1.0f, true, false, false);
}

void Character::debug(duz::video::IVideoDriver* driver)
{
    if (!driver)
        return;
    const vector3df at = GetPosition();
    vector3df right = GetRight();
    right.Z = 0;
    vector3df front = GetFront();
    front.Z = 0;
    // The end points are already in world coordinates, so a world matrix left by an earlier draw
    // must not move them.
    driver->setTransform(duz::video::ETS_WORLD, duz::core::matrix4());
    driver->draw3DLine(at, at + right * 300.0f, duz::video::SColor(0xFF0000FFu));
    driver->draw3DLine(at, at + front * 300.0f, duz::video::SColor(0xFF00FF00u));
    if (m_sceneNode)
    {
        const duz::core::matrix4& m = m_sceneNode->getAbsoluteTransformation();
        driver->draw3DLine(at, at + vector3df(m[8], m[9], m[10]) * 300.0f, duz::video::SColor(0xFFFF0000u));
    }
}

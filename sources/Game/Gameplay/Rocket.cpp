/*
 * Carries a rocket from the launcher to its burst, and runs the explosion effect and radius damage
 * that the burst uses. Load hangs the model on the owner's launcher, launch moves it to the scene
 * root and gives it a physics body, and Update then follows that body until ground contact or the
 * flight time calls explode. The burst only raises m_exploded; Update turns that into
 * FLAG_EXPIRED, and the destructor gives back the body. Explosion keeps one scene node shared by
 * all rockets, so it has to be loaded before it can be drawn, and reset lets it go.
 */
#include "Gameplay/Rocket.h"

#include "Core/Application.h"
#include "Core/SoundManager.h"
#include "Gameplay/Weapon.h"
#include "Interface/Lock.h"
#include "World/Box2DUserInfo.h"
#include "World/CGameFactory.h"
#include "World/Character.h"
#include "World/GameObjectManager.h"
#include "World/ObjectRecords.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/World.h"
#include "World/PlayerTest.h"
#include "World/ZA3DAdavi.h"

#include "collada/CColladaDatabase.h"
#include "device/VedidozeDevice.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/ITimelineController.h"

using duz::core::vector3df;

const char* const Explosion::kEffectFile = "./p_explosion_00.bcol";
duz::scene::ISceneNode* Explosion::s_explosion = nullptr;
float Explosion::s_cameraShakeTimer = 0;

namespace
{

duz::scene::ISceneManager* rocketSceneManager()
{
    Application* app = Application::GetInstance();
    duz::VedidozeDevice* device = app ? app->getDevice() : nullptr;
    return device ? device->getSceneManager() : nullptr;
}

// The owner's ground probe becomes the rocket's.
void takeOwnerGround(LevelObject* owner, PhysicAttributes* physics)
{
    if (!owner || !physics)
        return;
    PhysicAttributes* from = owner->getPhysicAttributes();
    // An owner without probes leaves the rocket's own probe as it was.
    if (from && from->m_probeCount > 0)
        physics->SetPhysicInfo(from->m_probes[0], 0);
}

} // namespace

Rocket::Rocket(int kind) : LevelObject(kind)
{
    m_owner = static_cast<PlayerTest*>(PlayerTest::GetPlayer());
    Explosion::loadExplosion();
}

// Only the two addresses are compared, so m_owner is not dereferenced after its player is gone.
bool Rocket::ownerAlive() const
{
    // The owner is the player taken at construction: once that player is
    // gone (the world torn down first) there is nobody to tell.
    return m_owner && m_owner == PlayerTest::GetPlayer();
}

Rocket::~Rocket()
{
    if (m_body)
    {
        auto* info = static_cast<Box2DUserInfo*>(m_body->GetUserData());
        // Cleared before the body goes, so whatever reads the user data during DestroyBody finds
        // null and not an object half destroyed.
        m_body->SetUserData(nullptr);
        if (PhysicAttributes::s_world)
            PhysicAttributes::s_world->DestroyBody(m_body);
        // The info was allocated in launch and the body does not own it, so it is freed here.
        delete info;
        m_body = nullptr;
    }
    setPhysicAttributes(nullptr);
    // A rocket destroyed within its launch delay still reports the launch. Update clears
    // m_launching when it reports, so the owner is not told twice for one launch.
    if (m_launching && ownerAlive())
        m_owner->onRocketLaunched();
}

void Rocket::Load(const Structs::Rocket& record)
{
    LevelObject::Load(record, CGameFactory::getInstance());
    m_explosionScale = record.explosionSize;
    m_damage = record.damage;
    m_radius = record.explosionRadius;
    m_bodyRadius = record.bodyRadius;
    m_launchDelay = record.launchDelay;
    m_speed = record.speed;
    setPhysicAttributes(new PhysicAttributes(1, nullptr));
    Weapon* weapon = m_owner ? m_owner->getWeapon() : nullptr;
    m_launcher = nullptr;
    // Without a launcher in hand the model stays unattached and no ground probe is copied yet;
    // launch copies one later.
    if (!weapon || weapon->getWeaponType() != Weapon::LAUNCHER)
        return;
    m_launcher = weapon;
    duz::scene::ISceneNode* dummy =
        weapon->getSceneNode() ? weapon->getSceneNode()->getSceneNodeFromUID("rocket_dummy_gun-node") : nullptr;
    if (dummy && m_sceneNode)
    {
        dummy->addChild(m_sceneNode);
        m_sceneNode->setVisible(true);
        // Brings the absolute transformation up to date under the new parent; launch reads it to
        // keep the rocket in place.
        m_sceneNode->updateAbsolutePosition();
        takeOwnerGround(m_owner, m_physics);
    }
}

void Rocket::launch(vector3df direction)
{
    m_launchDirection = direction;
    // Taken again because the owner may have moved since Load.
    takeOwnerGround(ownerAlive() ? m_owner : nullptr, m_physics);
    m_launchPosition = GetPosition();
    m_launching = true;
    m_launchTimer = 0;
    m_flightTime = 0;
    m_launcher = nullptr;

    vector3df way = direction;
    m_flightDirection = direction;
    if (m_sceneNode)
    {
        // Out of the launcher, where it was in the world.
        const duz::core::matrix4 world = m_sceneNode->getAbsoluteTransformation();
        if (duz::scene::ISceneManager* smgr = rocketSceneManager())
            smgr->getRootSceneNode()->addChild(m_sceneNode);
        // Under the root the relative transformation stands for the world one, so the matrix saved
        // before the change of parent keeps the rocket where the launcher held it.
        m_sceneNode->setRelativeTransformation(world);
        if (direction == vector3df(0, 0, 0))
            way = -GetRight();
        else
        {
            // The model's nose is its x axis. The engine's from-to
            // quaternion gives the matrix of the opposite turn, so the
            // turn asked for is from the direction onto x: its matrix
            // takes x onto the direction.
            vector3df unit = direction;
            // Only this copy is normalized. The way flown keeps the length of the direction, so a
            // direction of length 2 flies at twice m_speed.
            unit.normalize();
            duz::core::quaternion q;
            q.rotationFromTo(unit, vector3df(1, 0, 0));
            m_sceneNode->setRotation(q);
        }
        m_sceneNode->updateAbsolutePosition();
        m_sceneNode->setVisible(true);
    }
    else if (direction == vector3df(0, 0, 0))
        way = -GetRight();

    // Without a physics world there is no body, and Update then neither moves the rocket nor tests
    // it against the ground or the flight time.
    if (PhysicAttributes::s_world && !m_body)
    {
        const vector3df at = GetPosition();
        phys::BodyDef def;
        // One physics unit is 100 world units: a rocket at x = 250 gets a body at 2.5.
        def.position = phys::Vec2(at.X / 100.0f, at.Y / 100.0f);
        def.allowSleep = true;
        m_body = PhysicAttributes::s_world->CreateBody(&def);
        if (m_body)
        {
            phys::CircleDef circle;
            circle.radius = static_cast<float>(m_bodyRadius) / 100.0f;
            circle.friction = 0.3f;
            circle.restitution = 0;
            // The density must not be 0: SetMassFromShapes would find no mass, and a body without
            // mass is static and would not fly.
            circle.density = 1.0f;
            // A sensor reports overlaps but is not pushed back by what it meets.
            circle.isSensor = true;
            circle.filter.categoryBits = 2;
            circle.filter.maskBits = 0xFFFF;
            // A pool id of -1, or no attributes, gives group 0, which leaves the choice to
            // category and mask. Pool id 3 gives group 4, and shapes sharing a positive group
            // collide whatever their masks say.
            circle.filter.groupIndex = static_cast<std::int16_t>((m_physics ? m_physics->m_poolId : -1) + 1);
            m_body->CreateShape(&circle);
            m_body->SetMassFromShapes();
            auto* info = new Box2DUserInfo();
            // This link lets a shape found by a physics query lead back to its object, as
            // applyExplosionDamage does.
            info->m_object = this;
            info->m_node = ZA3DAdavi::FindAMesh(m_sceneNode);
            m_body->SetUserData(info);
            if (m_physics)
                m_physics->m_body = m_body;
        }
    }
    if (GameObjectManager::s_gom)
        GameObjectManager::s_gom->Add(this, 0);
    // Update computes the height from this vector, so it must be the same one that sets the body's
    // velocity.
    m_flightDirection = way;
    if (m_body)
    {
        m_body->WakeUp();
        // Speed is in physics units per second: m_speed 10 along (0.6, 0.8, 0) gives (6, 8), which
        // is 1000 world units per second.
        m_body->SetLinearVelocity(phys::Vec2(way.X * static_cast<float>(m_speed), way.Y * static_cast<float>(m_speed)));
    }
    if (m_physics)
        m_physics->SetIsOnGround(0, false);
}

void Rocket::Update(int ms)
{
    LevelObject::Update(ms);
    if (m_body)
    {
        const phys::Vec2 p = m_body->GetPosition();
        const float x = p.x * 100.0f;
        const float y = p.y * 100.0f;
        // The height on the launch line, from the way flown along the
        // direction used (the body moves along its x and y): a line with
        // no y part, or the zero direction's right side, has one too. Only
        // a vertical line does not move the body; it climbs or falls at
        // the flight speed.
        const vector3df& w = m_flightDirection;
        // Dividing by the squared length in the plane tells how many times w has been flown. From
        // (0, 0, 100) along (0.6, 0, 0.8), at x = 60, that is 36 / 0.36 = 100 times, so the height
        // is 100 + 80 = 180. The threshold keeps a nearly vertical way from dividing by almost 0.
        const float across = w.X * w.X + w.Y * w.Y;
        float h;
        if (across > 1e-12f)
            h = m_launchPosition.Z +
                ((x - m_launchPosition.X) * w.X + (y - m_launchPosition.Y) * w.Y) / across * w.Z;
        else
            h = GetPosition().Z + w.Z * static_cast<float>(m_speed) * 100.0f * static_cast<float>(ms) / 1000.0f;
        LevelObject::SetPosition(vector3df(x, y, h));
    }
    if (m_launching)
    {
        // The delay holds back only the report to the owner; the rocket is already flying. With a
        // delay of 100 and frames of 33 ms the report comes in the fourth frame, at 132.
        m_launchTimer += ms;
        if (m_launchTimer >= m_launchDelay)
        {
            if (ownerAlive())
                m_owner->onRocketLaunched();
            m_launching = false;
            m_launchTimer = 0;
        }
    }
    // One that has burst waits for the city to take it away: it does not
    // burst again on the ground it stopped at.
    if (m_body && m_physics && !m_exploded && !(LevelObject::m_flags & FLAG_EXPIRED))
    {
        m_flightTime += ms;
        const vector3df at = GetPosition();
        const float ground = m_physics->GetHeight(at, 0, false);
        // No height is no ground: over what the height map does not cover
        // the rocket flies on, until its flight time is up.
        if ((ground != PhysicAttributes::NoHeight && at.Z <= ground) || m_flightTime >= kFlightTimeMs)
            explode(true);
    }
    if (m_exploded)
    {
        // The flag lasts only until this point, while FLAG_EXPIRED stays and keeps the test above
        // from bursting the rocket again.
        m_exploded = false;
        LevelObject::m_flags |= FLAG_EXPIRED;
    }
}

void Rocket::explode(bool showEffect)
{
    if (m_body)
    {
        // The body is stopped, not destroyed; that is left to the destructor.
        m_body->SetLinearVelocity(phys::Vec2(0, 0));
        m_body->SetAngularVelocity(0);
        m_body->PutToSleep();
    }
    m_exploded = true;
    SoundManager::getInstance()->play(kExplosionSound, false, 0, true);
    const float scale = static_cast<float>(m_explosionScale);
    if (showEffect)
        Explosion::drawExplosion(GetPosition(), vector3df(scale, scale, scale));
    Explosion::applyExplosionDamage(this, GetPosition(), static_cast<float>(m_radius), m_damage);
}

// ---- the explosion ----

void Explosion::loadExplosion()
{
    // Makes repeated calls cheap; after a failed load the pointer is still null, so the next call
    // tries again.
    if (s_explosion)
        return;
    s_explosion =
        duz::collada::CColladaDatabase::constructScene(kEffectFile, true, &duz::collada::CColladaDatabase::DefaultFactory);
    if (!s_explosion)
        return;
    ZA3DAdavi::SetMaterialFlag(s_explosion, duz::video::EMF_LIGHTING, false);
    ZA3DAdavi::SetMaterialFlag(s_explosion, duz::video::EMF_FOG_ENABLE, true);
    ZA3DAdavi::SetMaterialType(s_explosion, static_cast<duz::video::E_MATERIAL_TYPE>(13));
    s_explosion->setVisible(false);
    if (duz::scene::ISceneManager* smgr = rocketSceneManager())
        smgr->getRootSceneNode()->addChild(s_explosion);
}

void Explosion::reset()
{
    if (s_explosion)
    {
        // Detached first, while the reference held here still keeps the node alive; drop then
        // gives that reference up. The null pointer below lets a later loadExplosion start afresh.
        s_explosion->remove();
        s_explosion->drop();
    }
    s_explosion = nullptr;
    s_cameraShakeTimer = 0;
}

void Explosion::ExplosionAnimCallback(duz::scene::ITimelineController*, void* userData)
{
    if (userData)
        static_cast<duz::scene::ISceneNode*>(userData)->setVisible(false);
}

// Since the node is shared, a second burst during the first moves the effect to the new place and
// starts it over.
void Explosion::drawExplosion(vector3df position, vector3df)
{
    loadExplosion();
    if (s_explosion)
    {
        s_explosion->setVisible(true);
        s_explosion->setPosition(position);
        s_explosion->updateAbsolutePosition();
        ZA3DAdavi::SetMaterialFlag(s_explosion, duz::video::EMF_LIGHTING, false);
        if (!s_explosion->getAnimators().empty())
            if (duz::scene::ITimelineController* timeline = (*s_explosion->getAnimators().begin())->getTimelineCtrl())
            {
                // The timeline must run out for the end callback to hide the node, and it must go
                // back to its start because an earlier burst may have left it at the end.
                timeline->setLoop(false);
                timeline->jumpTo(timeline->RangeStart);
                timeline->EndCallback = &Explosion::ExplosionAnimCallback;
                timeline->EndCallbackUserData = s_explosion;
            }
    }
    // Set, not added up: a burst during a shake brings it back to 1000 ms. It happens even when
    // the effect could not be loaded.
    s_cameraShakeTimer = 1000.0f;
}

void Explosion::applyExplosionDamage(LevelObject* source, vector3df centre, float radius, int damage)
{
    // Refusing a radius of 0 or less also protects the division by radius below.
    if (!PhysicAttributes::s_world || radius <= 0)
        return;
    phys::AABB box;
    // Centre 500 with radius 200 gives 3 to 7 in physics units. The box is flat and square, so it
    // also finds objects beyond the radius, in its corners or far above; the factor brings their
    // damage to 0.
    box.lowerBound = phys::Vec2((centre.X - radius) / 100.0f, (centre.Y - radius) / 100.0f);
    box.upperBound = phys::Vec2((centre.X + radius) / 100.0f, (centre.Y + radius) / 100.0f);
    phys::Shape* shapes[LevelObject::QUERY_SHAPES] = {};
    const int n = PhysicAttributes::s_world->Query(box, shapes, LevelObject::QUERY_SHAPES);
    const vector3df from = source ? source->GetPosition() : centre;
    // A car is several shapes: each object is hurt once.
    LevelObject* hurt[LevelObject::QUERY_SHAPES] = {};
    int hurtCount = 0;
    for (int i = 0; i < n && shapes[i]; ++i)
    {
        auto* info = static_cast<Box2DUserInfo*>(shapes[i]->GetBody()->GetUserData());
        LevelObject* object = info ? info->m_object : nullptr;
        if (!object || object == source)
            continue;
        bool again = false;
        for (int k = 0; k < hurtCount && !again; ++k)
            again = hurt[k] == object;
        if (again)
            continue;
        // Cannot overflow: a shape adds at most one entry, and both arrays have the same size.
        hurt[hurtCount++] = object;
        const float d = (object->GetPosition() - from).getLength();
        // Falls off in a straight line with the distance in space, height included. With radius
        // 200 and damage 25, a distance of 50 gives 0.75, and 18.75 is cut to 18; a distance of
        // 250 gives -0.25, raised to 0.
        float factor = (radius - d) / radius;
        factor = factor < 0 ? 0 : factor > 1 ? 1 : factor;
        object->applyDamage(static_cast<int>(static_cast<float>(damage) * factor), nullptr, true);
        auto* character = dynamic_cast<Character*>(object);
        // Tested after applyDamage, so the health already includes this hit. A character left
        // without health during a door sequence is hidden at once, together with its separate
        // shadow node.
        if (character && LevelObject::s_type[object->GetMetatype()] == 5 &&
            (character->getCharacterFlags() & Character::IN_DOOR_SEQUENCE) && character->getHealth() <= 0)
        {
            object->setFlags(object->getFlags() & ~LevelObject::FLAG_SHOWN);
            if (object->getSceneNode())
                object->getSceneNode()->setVisible(false);
            if (duz::scene::ISceneNode* shadow = character->getAnimationInfo().shadowNode)
                shadow->setVisible(false);
            // Keeps the lock from staying on a target that has just been hidden.
            if (!character->isPlayer() && Lock::s_lock && Lock::s_lock->getTarget() == object)
                Lock::s_lock->setTarget(nullptr);
        }
    }
}

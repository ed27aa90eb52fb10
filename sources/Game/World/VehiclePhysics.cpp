// The driving model of a vehicle: its three bodies, the engine force from
// the gearbox, lateral grip and drifting, the speed limits, steering, the
// vertical model of wheels and springs, and the pose of body, wheels and
// shadow drawn from it.
#include "World/Vehicle.h"

#include "Gameplay/AchievementManager.h"

#include "World/Box2DUserInfo.h"
#include "World/GearProfiles.h"
#include "World/PhysicAttributes.h"
#include "World/PlayerTest.h"
#include "World/Physics/World.h"
#include "World/SceneNodeManager.h"

#include "core/CMatrix4.h"
#include "core/quaternion.h"
#include "scene/ISceneNode.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cmath>

using namespace duz;
using core::vector3df;

namespace
{
const float kPi = 3.14159265f;
const float kToDegrees = 57.295776f;
const float kGolden = 1.618034f;

float vehicleClamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// A vector of zero length comes back unchanged, which avoids a division by zero.
vector3df vehicleNormalised(vector3df v)
{
    const f32 l = v.getLength();
    return l > 0 ? v / l : v;
}

// Degrees into 0 .. 360.
float wrapDegrees(float d)
{
    // fmod keeps the sign of its first argument, so a negative rest needs a full turn added: -390
    // gives -30 and then 330.
    d = std::fmod(d, 360.0f);
    return d < 0 ? d + 360.0f : d;
}

// Drops the height and scales down by a hundred: (250, -400, 30) becomes (2.5, -4).
phys::Vec2 toPhys(const vector3df& p) { return phys::Vec2(p.X / 100.0f, p.Y / 100.0f); }
} // namespace

// ---- bodies ----

void Vehicle::CreateBody()
{
    // A second call while a chassis exists does nothing, so the bodies and the shared record are
    // not made twice.
    phys::World* world = PhysicAttributes::s_world;
    if (!world || m_chassis || !m_sceneNode)
        return;
    m_sceneNode->updateAbsolutePosition();
    // CreateWheels places the axles from the wheel positions read here, so this has to come before
    // it.
    refreshWheelLocals();

    // One record serves the chassis and both axles. The vehicle owns it and frees it in
    // destroyBodies, after the bodies have let go of it.
    m_userInfo = new Box2DUserInfo();
    m_userInfo->m_object = this;
    m_userInfo->m_node = m_skinNode;

    const vector3df at = GetPosition();
    vector3df euler;
    GetRotation().toEuler(euler);
    phys::BodyDef def;
    def.position = toPhys(at);
    // Scene and physics angles run in opposite directions: a heading of 90 degrees becomes minus a
    // quarter turn. step negates the body's angle again when it derives m_heading.
    def.angle = -wrapDegrees(euler.Z * kToDegrees) * kPi / 180.0f;
    def.userData = m_userInfo;
    m_chassis = world->CreateBody(&def);
    if (!m_chassis)
    {
        delete m_userInfo;
        m_userInfo = nullptr;
        return;
    }
    // Slot 0 is used for the chassis and slots 1 to 4 for the wheels, which is why UpdatePhysic
    // reads probe w + 1 for wheel w. The filter below needs m_physics, so this must come first.
    setPhysicAttributes(new PhysicAttributes(5, m_chassis));
    for (int i = 1; i <= 4; ++i)
        m_physics->SetIsOnGround(i, true);

    // The chassis: a box between two round ends, as wide as the body.
    const core::aabbox3df box =
        m_skinNode ? m_skinNode->getBoundingBox() : core::aabbox3df(-100, -200, 0, 100, 200, 100);
    // Half the width is also the radius of the round ends, so the box is shortened by it at both
    // ends. With the fallback box h is 1 and the straight part runs from -1 to 1; the circles
    // bring it back to the full -2 to 2.
    const float h = box.MaxEdge.X / 100.0f;
    const float y0 = box.MinEdge.Y / 100.0f + h;
    const float y1 = box.MaxEdge.Y / 100.0f - h;
    phys::FilterData chassisFilter;
    chassisFilter.categoryBits = 0x8;
    chassisFilter.maskBits = 0xFFFF;
    // The added one keeps pool id 0 from giving group 0, which Box2D reads as belonging to no
    // group. isDoorClear builds the same number.
    chassisFilter.groupIndex = static_cast<std::int16_t>(m_physics->m_poolId + 1);
    phys::PolygonDef body;
    body.vertexCount = 4;
    body.vertices[0].Set(-h, y0);
    body.vertices[1].Set(h, y0);
    body.vertices[2].Set(h, y1);
    body.vertices[3].Set(-h, y1);
    body.friction = 0.2f;
    body.restitution = 0;
    body.density = 1.0f;
    body.filter = chassisFilter;
    m_chassis->CreateShape(&body);
    for (float y : {y0, y1})
    {
        phys::CircleDef end;
        end.localPosition.Set(0, y);
        end.radius = h;
        end.friction = 0.2f;
        end.density = 1.0f;
        end.filter = chassisFilter;
        m_chassis->CreateShape(&end);
    }
    phys::PolygonDef sensor;
    // Front is local -y, so the box lies ahead of the car, 5 units long. Its near edge is
    // m_sensorDistance / 200 from the origin: a distance of 500 puts the centre at -5 and the box
    // from -7.5 to -2.5.
    sensor.SetAsBox(static_cast<float>(m_sensorWidth) / 200.0f, 2.5f,
                    phys::Vec2(0, -(static_cast<float>(m_sensorDistance) + 500.0f) / 200.0f), 0);
    // A sensor reports what it overlaps without pushing it, and isDoorClear passes over it for
    // that reason.
    sensor.isSensor = true;
    sensor.density = 1.0f;
    sensor.filter.categoryBits = 0x1;
    sensor.filter.maskBits = 0xFFFF;
    sensor.filter.groupIndex = 0;
    m_chassis->CreateShape(&sensor);

    CreateWheels(m_userInfo);
    // Shares the mass among the bodies, so the axles must have been made by now. ResetBodyPosition
    // then lines all three up and starts the settling time.
    mobilize();
    m_immobilized = false;
    ResetBodyPosition();
}

void Vehicle::CreateWheels(Box2DUserInfo* info)
{
    phys::World* world = PhysicAttributes::s_world;
    if (!world || !m_chassis)
        return;
    const phys::XForm chassis = m_chassis->GetXForm();
    const float angle = m_chassis->GetAngle();
    // Pointers to the members let one loop fill both: pass 0 uses wheels 0 and 1 for the front
    // axle, pass 1 uses wheels 2 and 3 for the rear.
    phys::Body** axles[2] = {&m_frontAxle, &m_rearAxle};
    for (int a = 0; a < 2; ++a)
    {
        // Left and right wheels mirror each other, so their mean lies on the car's middle line at
        // the height of the axle along its length.
        const vector3df mean = (m_wheelLocal[2 * a] + m_wheelLocal[2 * a + 1]) * 0.5f;
        phys::BodyDef def;
        // The mean is in the car's own frame and has to go through the chassis transform to become
        // a world position.
        def.position = phys::Mul(chassis, toPhys(mean));
        def.angle = angle;
        def.userData = info;
        *axles[a] = world->CreateBody(&def);
        if (!*axles[a])
            continue;
        phys::PolygonDef shape;
        // SetAsBox takes half extents: half the wheel's width across and its full radius
        // lengthwise.
        shape.SetAsBox(static_cast<float>(m_wheelWidth) / 200.0f, static_cast<float>(m_wheelRadius) / 100.0f);
        shape.density = 1.0f;
        shape.friction = 0.2f;
        // Axles touch nothing: the chassis does the colliding.
        shape.filter.categoryBits = 0;
        shape.filter.maskBits = 0;
        shape.filter.groupIndex = 0;
        (*axles[a])->CreateShape(&shape);
        for (phys::Shape* s = (*axles[a])->GetShapeList(); s; s = s->GetNext())
        {
            const phys::FilterData f = s->GetFilterData();
            if (f.maskBits != 0)
            {
                m_savedFilter[0] = f.categoryBits;
                m_savedFilter[1] = f.maskBits;
                m_savedFilter[2] = static_cast<std::uint16_t>(f.groupIndex);
                phys::FilterData cleared = f;
                cleared.maskBits = 0;
                s->SetFilterData(cleared);
            }
        }
    }
    if (m_frontAxle)
    {
        // Anchored at the axle's own centre, this joint lets the front axle turn against the
        // chassis but not leave it. It has no motor: UpdatePhysic sets the angle, and spinWheels
        // reads it back from the joint.
        phys::RevoluteJointDef joint;
        joint.Initialize(m_chassis, m_frontAxle, m_frontAxle->GetWorldCenter());
        joint.enableLimit = false;
        joint.enableMotor = false;
        joint.maxMotorTorque = 100.0f;
        m_steeringJoint = static_cast<phys::RevoluteJoint*>(world->CreateJoint(&joint));
    }
    if (m_rearAxle)
    {
        // With both limits at 0 the axle can neither slide nor turn against the chassis, so a
        // force on the rear axle pushes the whole car.
        phys::PrismaticJointDef joint;
        joint.Initialize(m_chassis, m_rearAxle, m_rearAxle->GetWorldCenter(), phys::Vec2(1, 0));
        joint.enableLimit = true;
        joint.lowerTranslation = 0;
        joint.upperTranslation = 0;
        m_rearJoint = world->CreateJoint(&joint);
    }
    // Each spring takes three floats: the mass it carries, its travel and its speed, at 3k, 3k + 1
    // and 3k + 2. The quarter of the mass is what makes the weight transfer in step come out at 0
    // for a steady car.
    for (int k = 0; k < 4; ++k)
    {
        m_springs[3 * k] = static_cast<float>(m_mass) / 4.0f;
        m_springs[3 * k + 1] = 0;
    }
}

void Vehicle::destroyBodies()
{
    phys::World* world = PhysicAttributes::s_world;
    // Every body lets go of the shared record before any is destroyed, so
    // that the contact ends reported meanwhile see no object.
    for (phys::Body* b : {m_frontAxle, m_rearAxle, m_chassis})
        if (b)
            b->SetUserData(nullptr);
    if (world)
    {
        if (m_frontAxle)
            world->DestroyBody(m_frontAxle);
        if (m_rearAxle)
            world->DestroyBody(m_rearAxle);
    }
    // Box2D destroys a body's joints along with it, so the joint pointers are dropped here without
    // being destroyed themselves.
    m_frontAxle = m_rearAxle = nullptr;
    m_steeringJoint = nullptr;
    m_rearJoint = nullptr;
    if (world && m_chassis)
        world->DestroyBody(m_chassis);
    m_chassis = nullptr;
    setPhysicAttributes(nullptr);
    // The record goes last, when no body refers to it any more. Deleting null is harmless, so the
    // whole method may run twice.
    delete m_userInfo;
    m_userInfo = nullptr;
}

namespace
{
// Mass m with the given centre and inertia; m 0 makes the body static.
void giveMass(phys::Body* body, float m, const phys::Vec2& centre, float inertia)
{
    // mobilize passes the rear axle without checking it, so null has to be accepted here.
    if (!body)
        return;
    phys::MassData md;
    md.mass = m;
    md.center = centre;
    md.I = m > 0 ? inertia : 0;
    body->SetMass(&md);
}
} // namespace

// Takes the mass from all three bodies so that nothing can push the car; mobilize is the way back,
// as it works the masses out again from the shapes.
void Vehicle::immobilize()
{
    // The scripts' skipping of blocking commands would guard this; they
    // do not skip anything yet.
    for (phys::Body* b : {m_chassis, m_frontAxle, m_rearAxle})
        if (b)
        {
            b->SetMassFromShapes();
            phys::MassData none;
            b->SetMass(&none);
        }
    m_immobilized = true;
    Stop();
}

// Chassis and axles carry a third of the mass each: 1500 gives 500 per body. The grip impulses in
// UpdatePhysic divide by 3 to match, so changing the split here means changing them too.
void Vehicle::mobilize()
{
    const float third = static_cast<float>(m_mass) / 3.0f;
    if (m_chassis)
    {
        // The shapes supply the centre and inertia, and giveMass then keeps those and replaces
        // just the mass.
        m_chassis->SetMassFromShapes();
        giveMass(m_chassis, third, m_chassis->GetLocalCenter(), m_chassis->GetInertia());
    }
    if (m_frontAxle)
    {
        // Both axles are built from the same box in CreateWheels, so the front one's centre and
        // inertia serve for the rear one as well.
        m_frontAxle->SetMassFromShapes();
        const phys::Vec2 centre = m_frontAxle->GetLocalCenter();
        const float inertia = m_frontAxle->GetInertia();
        giveMass(m_frontAxle, third, centre, inertia);
        giveMass(m_rearAxle, third, centre, inertia);
    }
    m_immobilized = false;
    Stop();
}

// ---- placing ----

void Vehicle::refreshWheelLocals()
{
    // Between giving its scene back to the pool and taking one again the
    // car has no wheel nodes: the wheels keep where they were on it (read
    // as nothing, every wheel stood at the car's middle and the next pose
    // read the pitch and roll of that point: nose up).
    if (!m_wheelNode[WHEEL_FRONT_LEFT] || !m_wheelNode[WHEEL_BACK_LEFT])
        return;
    // The left nodes alone are read and the right wheels mirrored from them: a front left wheel at
    // X 80 puts the right one at -80. Heights are dropped, since the vertical model keeps them in
    // m_wheelOffset.
    const vector3df fl = m_wheelNode[WHEEL_FRONT_LEFT]->getPosition();
    const vector3df bl = m_wheelNode[WHEEL_BACK_LEFT]->getPosition();
    m_wheelLocal[WHEEL_FRONT_LEFT] = vector3df(fl.X, fl.Y, 0);
    m_wheelLocal[WHEEL_FRONT_RIGHT] = vector3df(-fl.X, fl.Y, 0);
    m_wheelLocal[WHEEL_BACK_LEFT] = vector3df(bl.X, bl.Y, 0);
    m_wheelLocal[WHEEL_BACK_RIGHT] = vector3df(-bl.X, bl.Y, 0);
    // With the sides mirrored the pivot has X 0 and lies midway between the axles.
    m_pivot = (m_wheelLocal[0] + m_wheelLocal[1] + m_wheelLocal[2] + m_wheelLocal[3]) * 0.25f;
}

// Tells how far the node's rotation lifts or lowers the pivot against the node's origin.
// Subtracting it from the mean wheel height gives the height for the node; on a level car it is 0.
float Vehicle::pivotVertical() const
{
    if (!m_sceneNode)
        return m_pivot.Z;
    vector3df p = m_pivot;
    m_sceneNode->getRotation().getMatrix().rotateVect(p);
    return p.Z;
}

// Moves chassis and axles to the object's pose in one go. Were the axles left behind, the joints
// would have to drag them over the gap.
void Vehicle::ResetBodyPosition()
{
    if (!(m_flags & FLAG_ENABLED) || !m_chassis)
        return;
    vector3df euler;
    GetRotation().toEuler(euler);
    const float angle = -wrapDegrees(euler.Z * kToDegrees) * kPi / 180.0f;
    m_chassis->SetXForm(toPhys(GetPosition()), angle);
    refreshWheelLocals();
    const phys::Vec2 c = m_chassis->GetPosition();
    const float meanZ = (m_wheelPos[0].Z + m_wheelPos[1].Z + m_wheelPos[2].Z + m_wheelPos[3].Z) * 0.25f;
    // Starting the record of the last position afresh keeps a placement from counting as distance
    // driven in stepPhysic.
    m_lastPosition = vector3df(c.x * 100.0f, c.y * 100.0f, meanZ - pivotVertical());
    const phys::XForm xf = m_chassis->GetXForm();
    if (m_frontAxle)
        m_frontAxle->SetXForm(phys::Mul(xf, toPhys((m_wheelLocal[0] + m_wheelLocal[1]) * 0.5f)), angle);
    if (m_rearAxle)
        m_rearAxle->SetXForm(phys::Mul(xf, toPhys((m_wheelLocal[2] + m_wheelLocal[3]) * 0.5f)), angle);
    // In milliseconds: for the next second UpdatePhysic takes the wheels' X and Y from the node
    // even if the car stands still.
    m_settleTimer = 1000;
}

// Sets the starting point for the next distance measurement to where the chassis is now, without
// moving anything.
void Vehicle::resetPreviousPos()
{
    if (!m_chassis)
        return;
    const phys::Vec2 c = m_chassis->GetPosition();
    const float meanZ = (m_wheelPos[0].Z + m_wheelPos[1].Z + m_wheelPos[2].Z + m_wheelPos[3].Z) * 0.25f;
    m_lastPosition = vector3df(c.x * 100.0f, c.y * 100.0f, meanZ - pivotVertical());
}

// Refilter at the end makes the world work out the chassis shapes' collision pairs again for the
// new place.
void Vehicle::SetPosition(const vector3df& position)
{
    LevelObject::SetPosition(position);
    if (!m_chassis)
        return;
    // ResetBodyPosition returns early for a disabled vehicle, so this line is what moves the
    // chassis in that case.
    m_chassis->SetXForm(toPhys(position), m_chassis->GetAngle());
    ResetBodyPosition();
    if (PhysicAttributes::s_world)
        for (phys::Shape* s = m_chassis->GetShapeList(); s; s = s->GetNext())
            PhysicAttributes::s_world->Refilter(s);
}

// No body is turned here. The chassis takes the new rotation over in ResetBodyPosition; without
// that, the next step writes m_heading back from the angle the chassis still has.
void Vehicle::SetRotation(const core::quaternion& rotation)
{
    LevelObject::SetRotation(rotation);
    vector3df euler;
    rotation.toEuler(euler);
    m_heading = wrapDegrees(euler.Z * kToDegrees);
    m_pitch = wrapDegrees(euler.X * kToDegrees);
    m_roll = wrapDegrees(euler.Y * kToDegrees);
}

// Drops the inputs and brings all three bodies to rest together; a body left moving would pull the
// others along through the joints. A disabled vehicle is left as it is.
void Vehicle::Stop()
{
    if (!(m_flags & FLAG_ENABLED))
        return;
    LevelObject::Stop();
    m_state &= ~static_cast<std::uint32_t>(VF_ACCELERATE | VF_BRAKE | VF_STEER);
    m_velocity = vector3df(0, 0, 0);
    for (phys::Body* b : {m_chassis, m_frontAxle, m_rearAxle})
        if (b)
        {
            b->SetLinearVelocity(phys::Vec2(0, 0));
            b->SetAngularVelocity(0);
        }
    _adjustEnginePitch(0);
}

// Needs room for four corners and leaves them untouched if it returns early. The order is front
// right, front left, back left, back right.
void Vehicle::getCollisionRect(vector3df* corners, float margin)
{
    if (!(m_flags & FLAG_ENABLED) || !m_chassis || !corners)
        return;
    const core::aabbox3df box =
        m_skinNode ? m_skinNode->getBoundingBox() : core::aabbox3df(-100, -200, 0, 100, 200, 100);
    const float h = box.MaxEdge.X / 100.0f;
    const float y0 = box.MinEdge.Y / 100.0f;
    const float y1 = box.MaxEdge.Y / 100.0f;
    // Front is local -y, left local +x.
    const phys::Vec2 local[4] = {{-h, y0}, {h, y0}, {h, y1}, {-h, y1}};
    const vector3df right = GetRight(), front = GetFront();
    // The margin counts three times lengthwise: a margin of 50 widens the rectangle by 50 on each
    // side and lengthens it by 150 at each end.
    const float side[4] = {1, -1, -1, 1};
    const float ahead[4] = {1, 1, -1, -1};
    for (int i = 0; i < 4; ++i)
    {
        const phys::Vec2 w = m_chassis->GetWorldPoint(local[i]);
        corners[i] =
            vector3df(w.x * 100.0f, w.y * 100.0f, 0) + right * (side[i] * margin) + front * (ahead[i] * 3.0f * margin);
        corners[i].Z = 0;
    }
}

// ---- inputs, engine force, gears (in Update) ----

void Vehicle::accelerate(float amount)
{
    // Throttle and brake exclude each other, and the later call wins because each clears the
    // other's flag.
    m_throttle = amount;
    m_state = (m_state | VF_ACCELERATE) & ~static_cast<std::uint32_t>(VF_BRAKE);
}

void Vehicle::brake(float amount)
{
    m_brakeAmount = amount;
    m_state = (m_state | VF_BRAKE) & ~static_cast<std::uint32_t>(VF_ACCELERATE);
}

void Vehicle::turn(bool direction, float amount)
{
    // UpdatePhysic turns this 1 or 0 into the sign of the steering angle, so the amount itself is
    // meant to be positive.
    m_steerDirection = direction ? 1 : 0;
    m_steerAmount = amount;
    m_state |= VF_STEER;
}

// step clears the input flags, and this sets them again for controls still held. A negative
// throttle becomes a brake with a positive amount.
void Vehicle::applyHeldInputs()
{
    if (m_heldThrottle > 0)
        accelerate(m_heldThrottle);
    else if (m_heldThrottle < 0)
        brake(-m_heldThrottle);
    // Tilt comes second, so when both are non-zero it replaces the held steering.
    for (float s : {m_heldSteering, m_tiltSteering})
    {
        if (s > 0)
            turn(true, s);
        else if (s < 0)
            turn(false, -s);
    }
}

// Leaves a signed force for UpdatePhysic, positive for forward. The accelerator is looked at
// first, then the brake, then VF_REVERSE; with none of them the car is idle, which is what lets
// rolling drag act.
void Vehicle::computeEngineForce()
{
    using namespace vantorel::vehicle::gear_profiles;
    m_idle = false;
    m_engineForce = 0;
    // From metres per second: 10 becomes 36, the unit the gear tables are asked in.
    const float kmh = m_speed * 3.6f;
    if (m_state & VF_ACCELERATE)
    {
        // Throttle while rolling backward works as a brake, so it uses the brake power and ignores
        // the gear.
        if (m_motion == MOTION_BACKWARD)
            m_engineForce = m_brakePower * m_throttle;
        else
            m_engineForce =
                m_enginePower * powerFactor(profiles[m_gearProfile < 0 ? 0 : m_gearProfile], m_gear, kmh) * m_throttle;
        // Box2D does not simulate a sleeping body, so a car that has come to rest is woken before
        // it can drive off.
        if (m_chassis)
            m_chassis->WakeUp();
    }
    else if (m_state & VF_BRAKE)
    {
        // The brake slows a car that rolls forward. Otherwise it drives a player's car backward,
        // unless VF_NO_REVERSE is set, while an AI car is stopped outright.
        if (m_motion == MOTION_FORWARD)
            m_engineForce = -m_brakePower * m_brakeAmount;
        else if (!isAIDriven())
        {
            if (!(m_state & VF_NO_REVERSE))
                m_engineForce = -m_reversePower * m_brakeAmount;
            if (m_chassis)
                m_chassis->WakeUp();
        }
        else if (!m_rollOut)
            Stop();
    }
    else if (m_state & VF_REVERSE)
        m_engineForce = -m_reversePower * m_brakeAmount;
    else
        m_idle = true;
}

void Vehicle::shiftGear(unsigned kmh)
{
    using namespace vantorel::vehicle::gear_profiles;
    if ((m_flags & FLAG_ENABLED) && m_chassis)
    {
        const phys::Vec2 v = m_chassis->GetLinearVelocity();
        const vector3df front = GetFront();
        // A negative product with the front means rolling backward, which is gear -1. The small
        // threshold keeps a standing car out of this test, so it goes on to nextGear.
        if (v.Length() > 0.00001f && v.x * front.X + v.y * front.Y < 0)
        {
            m_gear = -1;
            return;
        }
    }
    m_gear = nextGear(profiles[m_gearProfile < 0 ? 0 : m_gearProfile], m_gear, kmh);
}

void Vehicle::spinWheels(int ms)
{
    if (!m_frontAxle || !m_rearAxle)
        return;
    const float d = m_motion == MOTION_BACKWARD ? 1.0f : -1.0f;
    // Time is counted in frames of a sixtieth of a second, so the spin does not depend on the
    // step: 50 ms count as 3 frames.
    const float frames = static_cast<float>(ms) / 16.666666f;
    const float rear = d * m_rearAxle->GetLinearVelocity().Length() / 25.0f * frames;
    for (int w : {WHEEL_BACK_LEFT, WHEEL_BACK_RIGHT})
        if (scene::ISceneNode* node = m_wheelNode[w])
        {
            vector3df euler;
            node->getRotation().toEuler(euler);
            euler.X += rear;
            node->setRotation(core::quaternion(euler.X, euler.Y, euler.Z));
        }
    // The front wheels' rotation is built anew from spin and steering, so the spin is summed in
    // its own field. The rear wheels have no steering and add to the rotation read from their
    // node.
    m_frontSpin += d * m_frontAxle->GetLinearVelocity().Length() / 25.0f * frames;
    const float steer = m_steeringJoint ? -m_steeringJoint->GetJointAngle() : 0.0f;
    for (int w : {WHEEL_FRONT_LEFT, WHEEL_FRONT_RIGHT})
        if (scene::ISceneNode* node = m_wheelNode[w])
            node->setRotation(core::quaternion(m_frontSpin, 0, steer));
}

// ---- the fixed steps ----

bool Vehicle::splitOffsets() const
{
    // Wheels are front left, front right, back left, back right. Offsets of -1, 2, -1, 2 give
    // leftLow. The tests are strict, so one offset of exactly 0 makes the result false, and a
    // front-to-back split is not reported.
    const float* o = m_prevWheelOffset;
    const bool diagonal =
        (o[0] < 0 && o[3] < 0 && o[1] > 0 && o[2] > 0) || (o[0] > 0 && o[3] > 0 && o[1] < 0 && o[2] < 0);
    const bool leftLow = o[0] < 0 && o[2] < 0 && o[1] > 0 && o[3] > 0;
    const bool rightLow = o[1] < 0 && o[3] < 0 && o[0] > 0 && o[2] > 0;
    return diagonal || leftLow || rightLow;
}

void Vehicle::applyHealthRatioLimit(float& limit) const
{
    // A record without maximum health has no ratio to limit by.
    if (m_maxHealth <= 0)
        return;
    // Below half health the limit falls in proportion and meets the full value at one half: a
    // ratio of 0.4 leaves 80 percent, and from 0.15 down it stays at 30 percent, so a wreck can
    // still crawl.
    const float r = static_cast<float>(m_health) / static_cast<float>(m_maxHealth);
    if (r < 0.5f)
        limit = limit * 2.0f * std::max(r, 0.15f);
}

void Vehicle::UpdatePhysic(float dt)
{
    // 1. Wheel positions.
    if ((m_speed > 0.01f && !splitOffsets()) || m_settleTimer > 0)
    {
        // dt is in seconds and the timer in milliseconds: a step of 0.02 takes 20 off.
        m_settleTimer = std::max(0.0f, m_settleTimer - dt * 1000.0f);
        if (m_sceneNode)
        {
            const core::matrix4& m = m_sceneNode->getAbsoluteTransformation();
            for (int i = 0; i < 4; ++i)
            {
                // X and Y alone follow the node. The heights belong to the falling and landing
                // parts below, which would lose their state if Z were copied too.
                vector3df p;
                m.transformVect(p, m_wheelLocal[i]);
                m_wheelPos[i].X = p.X;
                m_wheelPos[i].Y = p.Y;
            }
        }
    }
    // 2.
    if (!m_frontAxle || !m_rearAxle || !m_chassis)
        return;
    const float m = static_cast<float>(m_mass);

    // 3. Lateral grip.
    const phys::Vec2 cf = m_frontAxle->GetXForm().R.col1;
    // The first column of a body's rotation points across the axle, so the dot product with it is
    // the sideways speed.
    const phys::Vec2 cr = m_rearAxle->GetXForm().R.col1;
    const phys::Vec2 vf = m_frontAxle->GetLinearVelocity();
    const phys::Vec2 vr = m_rearAxle->GetLinearVelocity();
    phys::Vec2 impulseRear, impulseFront;
    if (isAIDriven())
    {
        // Each axle weighs a third of the car, so this impulse cancels its sideways speed
        // completely: an AI car does not drift.
        impulseRear = (-phys::Dot(vr, cr) * m / 3.0f) * cr;
        impulseFront = (-phys::Dot(vf, cf) * m / 3.0f) * cf;
    }
    else if (m > 0)
    {
        // A player's car loses 15 percent of the rear axle's sideways speed and 10 percent of the
        // front's, before grip is applied below.
        impulseRear = (-0.15f * phys::Dot(vr, cr) * m / 3.0f) * cr;
        impulseFront = (-0.1f * phys::Dot(vf, cf) * m / 3.0f) * cf;
        // Scaling by the mass takes the weight out again: H is 2500 times the square of the rear
        // axle's sideways speed. At grip 1 a skid thus begins above about 2.83, or 1.41 when
        // braking, and ends below about 2.45.
        const float k1000 = 1000.0f / m;
        const float H = k1000 * k1000 * impulseRear.LengthSquared();
        const float g = m_grip;
        if (m_skid <= 0)
        {
            if (H > 20000.0f * g)
                m_skid = (m_state & VF_BRAKE) ? 1.0f : 0.5f;
            else if (H > 5000.0f * g && (m_state & VF_BRAKE))
                m_skid = 1.0f;
        }
        else
        {
            // The skid deepens with time up to 1. At full depth, mass 1000 and grip 1, the front
            // keeps 0.3 of its impulse and the rear 0.075, so the tail swings out first.
            m_skid = std::min(1.0f, m_skid + dt);
            const float k = m * g * 0.3f / 1000.0f;
            impulseFront *= (1.0f - m_skid) + k * m_skid;
            impulseRear *= (1.0f - m_skid) + k * 0.25f * m_skid;
            if (H < 15000.0f * g)
            {
                m_skid = 0;
                if (playerDrives())
                    if (auto* player = static_cast<PlayerTest*>(PlayerTest::GetPlayer()))
                        player->driftFinished();
            }
        }
        // A player's car keeps most of its axles' sideways speed from step
        // to step, so that it can slide; kept at that, though, it slides
        // through every corner and a held side key at town speed turns it
        // well short of a street's corner. Its tyres' grip (the record's
        // factor, at least 1) multiplies the share lost, never beyond the
        // whole sideways speed; the skid above is still judged on the
        // plain share.
        const float hold = std::max(1.0f, g);
        // The cap makes the product at most the whole sideways speed: grip 2 takes 30 percent at
        // the rear and 20 at the front.
        impulseRear *= std::min(hold, 1.0f / 0.15f);
        impulseFront *= std::min(hold, 1.0f / 0.1f);
    }

    // 4. Drag.
    phys::Vec2 drag;
    if (m_idle && m_speed >= 0.05f)
    {
        // Normalize returns the former length, so 0 means there is no direction to brake against.
        // Otherwise the drag has a fixed size along the movement.
        drag = vr;
        if (drag.Normalize() > 0)
            drag *= m_rollingDrag;
    }

    // 5. Drive.
    const bool anyOnGround = m_wheelOnGround[0] || m_wheelOnGround[1] || m_wheelOnGround[2] || m_wheelOnGround[3];
    if (!m_rollOut && !(m_state & VF_NO_DRIVE) && anyOnGround)
    {
        // The second column points to the back, as front is local -y. A positive engine force
        // therefore needs the minus sign below to push forward.
        const phys::Vec2 rearForward = m_rearAxle->GetXForm().R.col2;
        phys::Vec2 F = (-2.0f * m_engineForce) * rearForward;
        float limit = isAIDriven() ? m_cruiseSpeed : m_topSpeed;
        applyHealthRatioLimit(limit);
        // Probe 0 is the ground under the chassis. In water the limit drops to 5, and above that
        // five times the rolling drag replaces the ordinary drag.
        if (m_physics && m_physics->m_probeCount > 0 &&
            m_physics->m_probes[0].m_triSet == PhysicAttributes::MATERIAL_TYPE_WATER)
        {
            if (m_speed >= 5)
            {
                phys::Vec2 d = vr;
                if (d.Normalize() > 0)
                    drag = (5.0f * m_rollingDrag) * d;
            }
            limit = vehicleClamp(limit, 0, 5);
        }
        // A negative force survives for an AI car above its limit, so it can still brake down to
        // m_cruiseSpeed.
        if (m_speed >= limit && (!isAIDriven() || m_engineForce >= 0))
            F.SetZero();
        // Drag points along the movement and is therefore subtracted. Drive and grip share this
        // block, so with all wheels in the air the car gets neither.
        m_rearAxle->ApplyForce(F - drag, m_rearAxle->GetWorldCenter());
        m_frontAxle->WakeUp();
        m_rearAxle->ApplyImpulse(impulseRear, m_rearAxle->GetWorldCenter());
        m_frontAxle->ApplyImpulse(impulseFront, m_frontAxle->GetWorldCenter());
    }

    // 6. Rolling out.
    if (m_rollOut)
    {
        int n = 0;
        for (bool g : m_wheelOnGround)
            n += g ? 1 : 0;
        // Slows in proportion to the wheels touching: dt 0.02 with all four gives a factor of
        // 0.97, and with none the factor is 1 and the car glides on.
        const float t = vehicleClamp(1.0f - dt * (static_cast<float>(n) / 4.0f) * 1.5f, 0, 1);
        for (phys::Body* b : {m_frontAxle, m_rearAxle})
        {
            b->SetLinearVelocity(t * b->GetLinearVelocity());
            b->SetAngularVelocity(t * b->GetAngularVelocity());
        }
        const phys::Vec2 v = m_frontAxle->GetLinearVelocity();
        if (v.LengthSquared() + m_frontAxle->GetAngularVelocity() < 0.001f)
        {
            Stop();
            m_rollOut = false;
            m_ranOver = false;
        }
    }

    // 7. Cliffs push the wheels standing on them off.
    if (m_physics && m_physics->m_probeCount >= 5)
        for (int w = 0; w < 4; ++w)
        {
            // Wheel w has probe w + 1, and the count test above keeps that index within the
            // probes.
            const PhysicInfo& probe = m_physics->m_probes[w + 1];
            if (!m_wheelOnGround[w] || probe.m_triSet != PhysicAttributes::MATERIAL_TYPE_CLIFF)
                continue;
            const phys::Vec2 n(probe.m_normal.X, probe.m_normal.Y);
            if (w == WHEEL_FRONT_LEFT || w == WHEEL_FRONT_RIGHT)
                m_frontAxle->SetLinearVelocity(m_frontAxle->GetLinearVelocity() + n);
            else
                m_rearAxle->SetLinearVelocity(m_frontAxle->GetLinearVelocity() + n);
        }

    // 8. Steering.
    if (!m_rollOut)
    {
        float u = m_steerAmount;
        // Softens small inputs of the player and leaves full lock as it is: 0.5 becomes about
        // 0.33. AI steering stays linear.
        if (!isAIDriven() && u > 0 && u < 1)
            u = std::pow(u, kGolden);
        // The HUD's tilt mode lowers the factor to 0.9 while the player
        // drives; the HUD manager is not there yet to ask.
        const float factor = m_steeringFactor;
        const float d = m_steerDirection == 1 ? 1.0f : -1.0f;
        // Steering gets narrower with speed: at half the top speed and a speed factor of 0.6 the
        // reduction is 0.3, leaving 70 percent of the angle. A top speed of 0 means no reduction.
        const float reduction = m_topSpeed > 0 ? m_speed / m_topSpeed * m_steeringSpeedFactor : 0.0f;
        const float angle =
            m_chassis->GetAngle() - m_maxSteeringAngle * kPi / 180.0f * u * d * (1.0f - reduction) * factor;
        const phys::Vec2 at = phys::Mul(
            m_chassis->GetXForm(), toPhys((m_wheelLocal[WHEEL_FRONT_LEFT] + m_wheelLocal[WHEEL_FRONT_RIGHT]) * 0.5f));
        // The axle is put directly at its place and angle at each step. step zeroes the steering
        // amount, so without a new input the axle comes back in line with the chassis.
        m_frontAxle->SetXForm(at, angle);
    }

    // 9. Vertical speeds.
    const vector3df F = GetFront();
    // On level ground F.Z is 0 and just the fall remains, 39.2 less at a step of 0.02. On a slope
    // the change in forward speed contributes its vertical part.
    const float delta = (m_velocity - m_prevVelocity).dotProduct(F) * F.Z * 100.0f * dt - 1960.0f * dt;
    for (float& s : m_wheelSpeed)
        s += delta;
    {
        // Tells the cases of splitOffsets apart. A diagonal split stops all four wheels
        // vertically; with one side low, the wheels of the other side, whose ground is above them,
        // are stopped.
        const float* o = m_prevWheelOffset;
        if ((o[0] < 0 && o[3] < 0 && o[1] > 0 && o[2] > 0) || (o[0] > 0 && o[3] > 0 && o[1] < 0 && o[2] < 0))
            for (float& s : m_wheelSpeed)
                s = 0;
        else if (o[0] < 0 && o[2] < 0 && o[3] > 0 && o[1] > 0)
            m_wheelSpeed[WHEEL_FRONT_RIGHT] = m_wheelSpeed[WHEEL_BACK_RIGHT] = 0;
        else if (o[1] < 0 && o[3] < 0 && o[2] > 0 && o[0] > 0)
            m_wheelSpeed[WHEEL_FRONT_LEFT] = m_wheelSpeed[WHEEL_BACK_LEFT] = 0;
    }

    const vector3df position = GetPosition();
    if (m_physics)
    {
        // 10. Jump ramps: the player's car marks each ramp it reaches.
        const bool onJump = m_physics->IsPositionOnJump(position);
        // Compared with the last step, so a ramp is recorded on entering it and not again while
        // the car stays on it.
        if (onJump && !m_onJump && playerDrives())
            AchievementManager::recordOnJump(m_physics->m_jumpId);
        m_onJump = onJump;

        // 11. Ground heights (no height keeps the last one).
        const float chassis = m_physics->GetHeight(position, 0, false);
        if (chassis != PhysicAttributes::NoHeight)
            m_chassisGround = chassis;
        for (int w = 0; w < 4; ++w)
        {
            const int probe = w + 1;
            float h;
            if (m_wheelOnGround[w] && m_physics->m_probes[probe].m_node)
                h = m_physics->GetHeight(m_wheelPos[w], probe, false);
            else
                h = m_physics->GetHeightFrom(0, m_wheelPos[w], probe);
            // Without a ground height the wheel's own height stands in. Its offset is then 0, and
            // landing lifts it back if it sinks, so a wheel over a gap in the ground data does not
            // drop out of the world.
            m_wheelGround[w] = h != PhysicAttributes::NoHeight ? h : m_wheelPos[w].Z;
        }
    }
    else
    {
        for (int w = 0; w < 4; ++w)
            m_wheelGround[w] = m_wheelPos[w].Z;
    }

    // 12. New offsets.
    for (int w = 0; w < 4; ++w)
    {
        // Cleared no earlier than this, because drive, rolling out and the height lookup above
        // still rely on the last step's contact. Landing sets it again.
        m_wheelOnGround[w] = false;
        const float nz = m_physics && m_physics->m_probes[w + 1].m_node ? m_physics->m_probes[w + 1].m_normal.Z : 1.0f;
        // A positive offset means the ground is above the wheel. The normal shortens it on slopes:
        // a gap of 10 with a normal Z of 0.8 counts as 8.
        m_wheelOffset[w] = vehicleClamp((m_wheelGround[w] - m_wheelPos[w].Z) * nz, -m_maxCompression, m_maxExtension);
    }

    // 13. Falling.
    if (m_chassisGround < static_cast<float>(m_wheelRadius) + position.Z || m_airborne)
        for (int w = 0; w < 4; ++w)
            m_wheelPos[w].Z += dt * m_wheelSpeed[w];

    // 14. Landing.
    const float u = m_velocity.dotProduct(F) * F.Z * 100.0f;
    bool any = false;
    for (int w = 0; w < 4; ++w)
    {
        if (m_wheelPos[w].Z < m_wheelGround[w])
        {
            m_wheelPos[w].Z = m_wheelGround[w];
            // Taking the slope's speed instead of 0 lets a wheel that leaves the top of a ramp go
            // on rising.
            m_wheelSpeed[w] = u;
        }
        // One unit of tolerance keeps contact over small bumps, so they do not begin a jump.
        if (m_wheelPos[w].Z <= m_wheelGround[w] + 1.0f)
        {
            m_wheelOnGround[w] = true;
            any = true;
        }
    }
    // A single touching wheel ends the flight. m_airborne is cleared first time round, so
    // jumpFinished is called once for each jump.
    if (!any)
        m_airborne = true;
    else if (m_airborne)
    {
        m_airborne = false;
        if (playerDrives())
            if (auto* player = static_cast<PlayerTest*>(PlayerTest::GetPlayer()))
                player->jumpFinished();
    }

    // 15. Springs (records front-left, front-right, back-right, back-left).
    static const int kSpringWheel[4] = {WHEEL_FRONT_LEFT, WHEEL_FRONT_RIGHT, WHEEL_BACK_RIGHT, WHEEL_BACK_LEFT};
    for (int k = 0; k < 4; ++k)
    {
        // The springs go round the car, with back right before back left, so their numbers are not
        // wheel numbers.
        const int w = kSpringWheel[k];
        float& massK = m_springs[3 * k];
        float& x = m_springs[3 * k + 1];
        float& v = m_springs[3 * k + 2];
        // A record without mass gets no pull, which avoids a division by zero.
        const float pull = massK > 0 ? -m_springStiffness * 1000.0f * x / massK : 0.0f;
        v = v + dt * (pull - m_springDamping * v - 9.8f);
        // The change in wheel offset is taken off the travel: a wheel pushed up by 5 compresses
        // its spring by 5, and the body follows later through the spring's speed.
        x = vehicleClamp(x + dt * v - (m_wheelOffset[w] - m_prevWheelOffset[w]), -m_maxCompression, m_maxExtension);
    }
    // Saved after the spring loop, which needs old and new values; the next step's split tests
    // read it.
    for (int w = 0; w < 4; ++w)
        m_prevWheelOffset[w] = m_wheelOffset[w];
    // 16.
    updateLightsAndTrails();
}

// Turns the four wheel positions into the pose of the car's node: pitch and roll from their
// heights, heading and place from the chassis.
void Vehicle::stepPhysic()
{
    if (!m_chassis || !m_sceneNode)
        return;
    // 1. The frame of the wheels.
    vector3df forward = (m_wheelPos[0] + m_wheelPos[1]) * 0.5f - (m_wheelPos[2] + m_wheelPos[3]) * 0.5f;
    // Runs from the left wheels to the right ones, as forward runs from the back axle to the front
    // one.
    vector3df side = (m_wheelPos[1] + m_wheelPos[3]) * 0.5f - (m_wheelPos[0] + m_wheelPos[2]) * 0.5f;
    forward = vehicleNormalised(forward);
    side = vehicleNormalised(side);
    // 2. Tipped.
    if (std::fabs(forward.Z) > 0.95f)
    {
        // Beyond 0.95 the car stands at more than about 72 degrees. The wheels give up contact,
        // and the timer lets UpdatePhysic fetch their X and Y from the node again.
        for (bool& g : m_wheelOnGround)
            g = false;
        m_settleTimer = 1000;
    }
    // 3. Pitch and roll.
    const vector3df forwardH = vehicleNormalised(vector3df(forward.X, forward.Y, 0));
    const vector3df sideH = vehicleNormalised(vector3df(side.X, side.Y, 0));
    // acos gives the size of the angle without its sign, so the vertical part decides it: nose up
    // is positive. The clamp guards against a product slightly beyond 1 through rounding.
    float p = std::acos(vehicleClamp(forward.dotProduct(forwardH), -1, 1));
    if (forward.Z < 0)
        p = -p;
    float r = std::acos(vehicleClamp(side.dotProduct(sideH), -1, 1));
    if (side.Z < 0)
        r = -r;
    // 4. The node's pose: Y(-r) X(p) Z(h).
    const float h = m_heading / kToDegrees;
    // A quaternion is built from half angles, hence the halves; roll goes in negated.
    const float sh = std::sin(h / 2), ch = std::cos(h / 2);
    const float sp = std::sin(p / 2), cp = std::cos(p / 2);
    const float sr = std::sin(-r / 2), cr = std::cos(-r / 2);
    const core::quaternion q(cr * ch * sp + sr * sh * cp, sr * ch * cp - cr * sh * sp, cr * sh * cp - sr * ch * sp,
                             cr * ch * cp + sr * sh * sp);
    m_sceneNode->setRotation(q);
    const phys::Vec2 c = m_chassis->GetPosition();
    const float meanZ = (m_wheelPos[0].Z + m_wheelPos[1].Z + m_wheelPos[2].Z + m_wheelPos[3].Z) * 0.25f;
    // Has to follow setRotation, because pivotVertical reads the rotation the node has just been
    // given.
    const vector3df now(c.x * 100.0f, c.y * 100.0f, meanZ - pivotVertical());
    m_sceneNode->setPosition(now);
    // UpdatePhysic and step read the absolute matrix, so it must be current before they run again.
    m_sceneNode->updateAbsolutePosition();
    // 5. The player's distances: driven, drifting, in the air.
    if (playerDrives())
        if (auto* player = static_cast<PlayerTest*>(PlayerTest::GetPlayer()))
        {
            const float d = now.getDistanceFrom(m_lastPosition);
            player->addDistanceDriven(d);
            if (m_skid > 0)
                player->addCurrentDriftDistance(d);
            if (m_airborne)
                player->addCurrentJumpDistance(d);
        }
    m_lastPosition = now;
}

// The tyre marks come first because they read the brake flag cleared further down. Inputs last for
// one step and have to be given again before the next.
void Vehicle::step()
{
    if (!(m_flags & FLAG_ENABLED) || !m_chassis)
        return;
    // 1. The player's car marks the road.
    if (!isAIDriven())
        UpdateCarTireTrails(1, 192);
    // 2. Velocity, inputs, heading.
    m_prevVelocity = m_velocity;
    // The former velocity has been kept just before, since weight transfer and the vertical speeds
    // work on the difference.
    const phys::Vec2 v = m_chassis->GetLinearVelocity();
    m_velocity = vector3df(v.x, v.y, 0);
    m_steerAmount = 0;
    m_state &= ~static_cast<std::uint32_t>(VF_ACCELERATE | VF_BRAKE | VF_STEER | VF_REVERSE);
    m_steerDirection = 0;
    const float a = m_chassis->GetAngle();
    m_heading = -a * kToDegrees;
    // At angle 0 the front is (0, -1), matching the chassis, whose front is local -y.
    m_yawFront = vector3df(std::sin(a), -std::cos(a), 0);
    m_yawLeft = vector3df(-std::cos(a), -std::sin(a), 0);

    // 3. Weight transfer.
    const float m = static_cast<float>(m_mass);
    if (m > 0)
    {
        // At steady speed each share is 0.0003125 times 7840 times the mass, or 2.45 m. Divided by
        // -9.8 that is -0.25 m, which cancels the spring's quarter, so nothing moves. Braking
        // enlarges the front shares and presses the front springs down.
        const vector3df dv = m_velocity - m_prevVelocity;
        const float aSide = m * dv.dotProduct(m_yawLeft) * 5000.0f / (m * 9.8f * 2560000.0f);
        const float fFwd = m * dv.dotProduct(m_yawFront) * 5000.0f;
        const float W = m * 1600.0f * 9.8f;
        const float left = aSide + 0.0003125f, right = 0.0003125f - aSide;
        const float front = (W - fFwd) / 2, back = (W + fFwd) / 2;
        const float R = m_maxCompression + m_maxExtension;
        // In spring order, so back right stands before back left.
        const float share[4] = {left * front, right * front, back * right, back * left};
        for (int k = 0; k < 4; ++k)
        {
            float& x = m_springs[3 * k + 1];
            x += ((share[k] / -9.8f) + m_springs[3 * k]) * R / m / 3.0f;
            x = vehicleClamp(x, -m_maxCompression, m_maxExtension);
        }
    }

    // 4. Body tilt. Corner k of wheel w rides on spring record k.
    static const int kWheelSpring[4] = {0, 1, 3, 2};
    vector3df up(0, 0, 1);
    if (m_sceneNode)
    {
        const core::matrix4& t = m_sceneNode->getAbsoluteTransformation();
        // The third axis of the node's matrix is the car's own up, so the springs act along the
        // tilted car and not along the world's vertical.
        up = vehicleNormalised(vector3df(t[8], t[9], t[10]));
    }
    vector3df corner[4];
    for (int w = 0; w < 4; ++w)
        corner[w] = m_wheelPos[w] + up * m_springs[3 * kWheelSpring[w] + 1];
    // The tilt is the angle between two frames: this one through the wheels raised by their
    // springs, the other through the bare wheel positions.
    const vector3df forward1 = vehicleNormalised((corner[0] + corner[1]) * 0.5f - (corner[2] + corner[3]) * 0.5f);
    const vector3df side1 = vehicleNormalised((corner[1] + corner[3]) * 0.5f - (corner[0] + corner[2]) * 0.5f);
    const vector3df forward0 =
        vehicleNormalised((m_wheelPos[0] + m_wheelPos[1]) * 0.5f - (m_wheelPos[2] + m_wheelPos[3]) * 0.5f);
    const vector3df side0 =
        vehicleNormalised((m_wheelPos[1] + m_wheelPos[3]) * 0.5f - (m_wheelPos[0] + m_wheelPos[2]) * 0.5f);
    const vector3df up0 = vehicleNormalised(side0.crossProduct(forward0));
    m_bodyPitch = -std::acos(vehicleClamp(forward0.dotProduct(forward1), -1, 1));
    // acos loses the direction, so the side of the wheel plane the sprung frame points to gives
    // the sign.
    if (forward1.dotProduct(up0) < 0)
        m_bodyPitch = -m_bodyPitch;
    m_bodyRoll = std::acos(vehicleClamp(side0.dotProduct(side1), -1, 1));
    if (side1.dotProduct(up0) < 0)
        m_bodyRoll = -m_bodyRoll;

    // 5. The body node.
    if (m_bodyNode)
    {
        // A dead car's body sits level on its node, whatever the springs still do.
        if (!isDead())
        {
            const float meanX = (m_springs[1] + m_springs[4] + m_springs[7] + m_springs[10]) * 0.25f;
            const float sp = std::sin(-m_bodyPitch / 2), cp = std::cos(-m_bodyPitch / 2);
            const float sr = std::sin(-m_bodyRoll / 2), cr = std::cos(-m_bodyRoll / 2);
            m_bodyNode->setPosition(vector3df(0, 0, meanX));
            m_bodyNode->setRotation(core::quaternion(sp * cr, cp * sr, -sp * sr, cp * cr));
        }
        else
        {
            m_bodyNode->setPosition(vector3df(0, 0, 0));
            m_bodyNode->setRotation(core::quaternion(0, 0, 0, 1));
        }
    }

    // 6. Wheels.
    for (int w = 0; w < 4; ++w)
        if (m_wheelNode[w])
        {
            // Nodes are placed by the wheel's middle, so the radius is added to let the tyre rest
            // on the ground.
            const vector3df& l = m_wheelLocal[w];
            m_wheelNode[w]->setPosition(
                vector3df(l.X, l.Y, m_wheelOffset[w] + static_cast<float>(m_wheelRadius) + l.Z));
        }

    // 7. Shadow.
    if (m_shadow)
    {
        vector3df ground[4];
        // The ground heights, not the wheels', shape the shadow, so it follows the road while the
        // car is in the air. They come from UpdatePhysic and are zeroed at the end of this method,
        // so they must be filled before each call.
        for (int w = 0; w < 4; ++w)
            ground[w] = vector3df(m_wheelPos[w].X, m_wheelPos[w].Y, m_wheelGround[w]);
        const vector3df x = vehicleNormalised((ground[0] + ground[2]) * 0.5f - (ground[1] + ground[3]) * 0.5f);
        const vector3df y = vehicleNormalised((ground[2] + ground[3]) * 0.5f - (ground[0] + ground[1]) * 0.5f);
        const vector3df z = x.crossProduct(y);
        core::matrix4 frame;
        frame[0] = x.X;
        frame[1] = x.Y;
        frame[2] = x.Z;
        frame[4] = y.X;
        frame[5] = y.Y;
        frame[6] = y.Z;
        frame[8] = z.X;
        frame[9] = z.Y;
        frame[10] = z.Z;
        core::quaternion q(frame);
        // On uneven ground the two axes need not be exactly perpendicular, so the quaternion is
        // brought back to unit length.
        q.normalize();
        const vector3df at = GetPosition();
        // Three units above the ground keep the shadow out of the road's own plane.
        m_shadow->setPosition(vector3df(at.X, at.Y, m_chassisGround + 3.0f));
        m_shadow->setRotation(q);
        m_shadow->updateAbsolutePosition();
    }
    // 8.
    for (float& g : m_wheelGround)
        g = 0;
}

// ---- kept from the first driving model ----

void Vehicle::_adjustTraction(phys::Body* body, float k)
{
    if (!body)
        return;
    const phys::Vec2 side = body->GetXForm().R.col1;
    const phys::Vec2 v = body->GetLinearVelocity();
    // k is the share of sideways speed removed: 0 changes nothing, 0.25 takes a quarter and 1
    // leaves purely lengthwise movement.
    body->SetLinearVelocity(v - (k * phys::Dot(v, side)) * side);
}

// Rises in a straight line between the two speeds: at grip 1 and full steering, 25 lies halfway
// from 15 to 35 and gives 0.3 of a possible 0.6. With a grip of 0 the bounds coincide, and the
// early return avoids the division.
float Vehicle::_calculatePercentSkid(float speed) const
{
    const float low = 15.0f * m_grip, high = 35.0f * m_grip;
    if (speed < low)
        return 0;
    const float full = 0.6f * m_steerAmount;
    if (speed >= high || high <= low)
        return full;
    return full * (speed - low) / (high - low);
}

void Vehicle::removeWheelCollisions()
{
    for (phys::Body* axle : {m_frontAxle, m_rearAxle})
        if (axle)
            for (phys::Shape* s = axle->GetShapeList(); s; s = s->GetNext())
            {
                phys::FilterData f = s->GetFilterData();
                // Shapes already without a mask are passed over, so a second call does not
                // overwrite the saved filter with zeros.
                if (f.maskBits == 0)
                    continue;
                m_savedFilter[0] = f.categoryBits;
                m_savedFilter[1] = f.maskBits;
                m_savedFilter[2] = static_cast<std::uint16_t>(f.groupIndex);
                f.maskBits = 0;
                s->SetFilterData(f);
            }
}

void Vehicle::resetCollisions()
{
    if (!m_chassis)
        return;
    phys::FilterData f;
    f.categoryBits = m_savedFilter[0];
    f.maskBits = m_savedFilter[1];
    f.groupIndex = static_cast<std::int16_t>(m_savedFilter[2]);
    for (phys::Shape* s = m_chassis->GetShapeList(); s; s = s->GetNext())
        s->SetFilterData(f);
}

// The chassis and the shared record stay, so CreateWheels can build new axles on them. Each axle
// drops the record before it is destroyed.
void Vehicle::DestroyWheels()
{
    phys::World* world = PhysicAttributes::s_world;
    for (phys::Body** axle : {&m_frontAxle, &m_rearAxle})
        if (*axle)
        {
            (*axle)->SetUserData(nullptr);
            if (world)
                world->DestroyBody(*axle);
            *axle = nullptr;
        }
    // The joints went with the axles.
    m_steeringJoint = nullptr;
    m_rearJoint = nullptr;
}

// The yaw vectors stay at zero until the next step derives them from the chassis angle again.
void Vehicle::resetVehicle()
{
    m_heading = m_pitch = m_roll = 0;
    m_bodyPitch = m_bodyRoll = 0;
    m_yawFront = vector3df(0, 0, 0);
    m_yawLeft = vector3df(0, 0, 0);
    resetPreviousPos();
}

void Vehicle::debug(video::IVideoDriver* driver)
{
    if (!driver || !(m_flags & FLAG_ENABLED) || !m_chassis)
        return;
    vector3df corners[4];
    // A margin of 50 draws the rectangle 50 wider on each side and 150 longer at each end. The
    // corners come back at height 0 and are lifted above the car's position below.
    getCollisionRect(corners, 50);
    const float z = GetPosition().Z + 50.0f;
    for (vector3df& c : corners)
        c.Z = z;
    for (int i = 0; i < 4; ++i)
        driver->draw3DLine(corners[i], corners[(i + 1) % 4], video::SColor(0xFFFFFFFFu));
}

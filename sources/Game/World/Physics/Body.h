// A rigid body of the plane. A body is static until it has mass: from its
// shapes (SetMassFromShapes) or given (SetMass); mass 0 makes it static
// again. Making shapes, moving it and changing its mass are refused while
// the world is stepping or calling back.
#pragma once

#include "World/Physics/Math.h"

class b2Body;

namespace phys
{

class Shape;
class World;
struct ShapeDef;

struct BodyDef
{
    //! A mass above 0 makes the body dynamic from the start.
    MassData massData;
    void* userData = nullptr;
    Vec2 position;
    float angle = 0;
    float linearDamping = 0;
    float angularDamping = 0;
    bool allowSleep = true;
    bool isSleeping = false;
    bool fixedRotation = false;
    bool isBullet = false;
};

class Body
{
public:
    //! A new shape of the body, or null when refused (logged).
    Shape* CreateShape(const ShapeDef* def);
    //! The latest shape made; the others follow through Shape::GetNext.
    Shape* GetShapeList() const { return m_shapes; }

    //! Mass, centre and inertia from the shapes' densities; dynamic when
    //! the mass is above 0, else static.
    void SetMassFromShapes();
    //! Mass above 0: dynamic with that centre and inertia about it;
    //! otherwise static.
    void SetMass(const MassData* massData);
    float GetMass() const { return m_mass.mass; }
    //! Rotational inertia about the centre of mass.
    float GetInertia() const { return m_mass.I; }
    const Vec2& GetLocalCenter() const { return m_mass.center; }
    Vec2 GetWorldCenter() const;
    bool IsStatic() const { return m_mass.mass <= 0; }
    bool IsDynamic() const { return m_mass.mass > 0; }

    //! Places the body; false when refused (logged).
    bool SetXForm(const Vec2& position, float angle);
    XForm GetXForm() const;
    Vec2 GetPosition() const;
    float GetAngle() const;
    Vec2 GetWorldPoint(const Vec2& localPoint) const { return Mul(GetXForm(), localPoint); }
    Vec2 GetWorldVector(const Vec2& localVector) const { return Mul(GetXForm().R, localVector); }
    Vec2 GetLocalPoint(const Vec2& worldPoint) const { return MulT(GetXForm(), worldPoint); }
    Vec2 GetLocalVector(const Vec2& worldVector) const { return MulT(GetXForm().R, worldVector); }

    void SetLinearVelocity(const Vec2& v);
    Vec2 GetLinearVelocity() const;
    void SetAngularVelocity(float omega);
    float GetAngularVelocity() const;
    //! A force (and its torque about the centre) for the next step; wakes
    //! the body.
    void ApplyForce(const Vec2& force, const Vec2& point);
    //! Changes the velocities at once; wakes the body.
    void ApplyImpulse(const Vec2& impulse, const Vec2& point);

    void WakeUp();
    void PutToSleep();
    bool IsSleeping() const;

    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }

private:
    friend class World;
    friend class Shape;
    explicit Body(World* world) : m_world(world) {}
    ~Body() = default;
    // Box2D resets a dynamic body's mass when a shape is added; the mass
    // given before stays.
    void applyMass(const MassData& mass);

    World* m_world;
    b2Body* m_body = nullptr;
    Shape* m_shapes = nullptr;
    void* m_userData = nullptr;
    MassData m_mass;
    Body* m_prev = nullptr;
    Body* m_next = nullptr;
};

} // namespace phys

// Joints between two bodies: a revolute joint (a common pivot) and a
// prismatic joint (a common line).
#pragma once

#include "World/Physics/Math.h"

class b2Joint;

namespace phys
{

class Body;
class World;

enum JointType
{
    e_unknownJoint,
    e_revoluteJoint,
    e_prismaticJoint
};

struct JointDef
{
    JointType type = e_unknownJoint;
    void* userData = nullptr;
    Body* body1 = nullptr;
    Body* body2 = nullptr;
    bool collideConnected = false;
};

struct RevoluteJointDef : JointDef
{
    RevoluteJointDef() { type = e_revoluteJoint; }
    //! Anchors both bodies at the world point anchor, at their present
    //! angle difference.
    void Initialize(Body* b1, Body* b2, const Vec2& anchor);

    Vec2 localAnchor1, localAnchor2;
    float referenceAngle = 0;
    bool enableLimit = false;
    float lowerAngle = 0, upperAngle = 0;
    bool enableMotor = false;
    float motorSpeed = 0;
    float maxMotorTorque = 0;
};

struct PrismaticJointDef : JointDef
{
    PrismaticJointDef() { type = e_prismaticJoint; }
    //! Anchors both bodies at the world point anchor, sliding along the
    //! world direction axis.
    void Initialize(Body* b1, Body* b2, const Vec2& anchor, const Vec2& axis);

    Vec2 localAnchor1, localAnchor2;
    Vec2 localAxis1{1, 0};
    float referenceAngle = 0;
    bool enableLimit = false;
    float lowerTranslation = 0, upperTranslation = 0;
    bool enableMotor = false;
    float maxMotorForce = 0;
    float motorSpeed = 0;
};

class Joint
{
public:
    JointType GetType() const { return m_type; }
    Body* GetBody1() const { return m_body1; }
    Body* GetBody2() const { return m_body2; }
    void* GetUserData() const { return m_userData; }

protected:
    friend class World;
    Joint() = default;
    virtual ~Joint() = default;

    b2Joint* m_joint = nullptr;
    JointType m_type = e_unknownJoint;
    Body* m_body1 = nullptr;
    Body* m_body2 = nullptr;
    void* m_userData = nullptr;
};

class RevoluteJoint : public Joint
{
public:
    //! Body 2's angle less body 1's, less the reference angle (radians).
    float GetJointAngle() const;
};

class PrismaticJoint : public Joint
{
};

} // namespace phys

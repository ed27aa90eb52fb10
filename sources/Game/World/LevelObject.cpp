#include "World/LevelObject.h"

#include "World/PhysicAttributes.h"
#include "scene/ISceneNode.h"

std::int8_t LevelObject::s_type[256] = {};

LevelObject::LevelObject(int) {}

LevelObject::~LevelObject()
{
    delete m_physics;
}

duz::core::vector3df LevelObject::GetPosition() const
{
    return m_sceneNode ? m_sceneNode->getAbsolutePosition() : duz::core::vector3df(0, 0, 0);
}

void LevelObject::setPhysicAttributes(PhysicAttributes* physics)
{
    if (physics != m_physics)
        delete m_physics;
    m_physics = physics;
}

void LevelObject::setup()
{
    for (std::int8_t& kind : s_type)
        kind = -1;
}

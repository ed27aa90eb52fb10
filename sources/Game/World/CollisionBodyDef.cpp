#include "World/CollisionBodyDef.h"

#include "World/Box2DUserInfo.h"
#include "World/Physics/World.h"

CollisionBodyDef::CollisionBodyDef()
{
    m_bodies.set_granularity(1);
    m_bodyDefs.set_granularity(1);
    m_shapeDefs.set_granularity(1);
}

CollisionBodyDef::~CollisionBodyDef()
{
    // Bodies still in the world lose their user info before it goes: a
    // contact reported while the world is torn down then sees no info
    // rather than a freed one. (The world outlives its sets.)
    for (duz::u32 i = 0; i < m_bodies.size(); ++i)
        if (m_bodies[i])
            m_bodies[i]->SetUserData(nullptr);
    for (duz::u32 i = 0; i < m_bodyDefs.size(); ++i)
    {
        delete static_cast<Box2DUserInfo*>(m_bodyDefs[i]->userData);
        delete m_bodyDefs[i];
    }
    for (duz::u32 i = 0; i < m_shapeDefs.size(); ++i)
        delete m_shapeDefs[i];
    m_bodyDefs.clear();
    m_shapeDefs.clear();
    m_bodies.clear();
}

template <>
void SafeDelete<CollisionBodyDef>(CollisionBodyDef*& set)
{
    if (!set)
        return;
    if (--set->m_count <= 0)
        delete set;
    set = nullptr;
}

// A collision set: the definitions of the static physics bodies made from
// one model's collision quads (walls and kerbs from "Plane" meshes, jump
// ramps from "Jump" meshes), hung on a scene node as its game data. The
// octree's walk makes the bodies while the set is near the view and
// destroys them when it leaves; the definitions live until the set is
// released.
//
// The set is counted: whoever keeps it (the node it hangs on, each octree
// entry that indexes it) holds one count, taken with grab and given back
// with SafeDelete; the last one frees it. The bodies are not destroyed
// here: the world that made them takes them with it, and so must outlive
// its sets.
#pragma once

#include "World/SafeDelete.h"

#include "core/array.h"

#include <cstdint>

namespace phys
{
class Body;
struct BodyDef;
struct PolygonDef;
} // namespace phys

struct CollisionBodyDef
{
    CollisionBodyDef();
    ~CollisionBodyDef();
    CollisionBodyDef(const CollisionBodyDef&) = delete;
    CollisionBodyDef& operator=(const CollisionBodyDef&) = delete;

    //! One more keeper.
    void grab() { ++m_count; }

    //! The bodies that exist now, one per definition.
    duz::core::array<phys::Body*> m_bodies;
    //! Owned, each with its Box2DUserInfo (owned too) as user data.
    duz::core::array<phys::BodyDef*> m_bodyDefs;
    //! Owned polygons, parallel to the body definitions.
    duz::core::array<phys::PolygonDef*> m_shapeDefs;
    //! The octree's walk reached the set in the current frame.
    bool m_reached = false;
    bool m_bodiesCreated = false;
    //! Keepers; the set is freed when the last gives its count back.
    std::int32_t m_count = 1;
};

//! Gives one count back (freeing the set with its definitions and user
//! infos at the last) and nulls the pointer. Nothing for null.
template <>
void SafeDelete<CollisionBodyDef>(CollisionBodyDef*& set);

// One ground probe of an object: the height-map triangle it stands on, its
// last known ground, its place in a navigation walk and the edge walls it
// raised along nearby cliffs.
#pragma once

#include "core/vector3d.h"

#include <cstdint>

namespace duz
{
namespace scene
{
class ISceneNode;
}
} // namespace duz

namespace phys
{
class Body;
}

struct PhysicInfo
{
    enum
    {
        EdgeBodySlots = 12
    };

    //! Triangle set (height-map buffer) of the current triangle.
    std::uint16_t m_triSet = 0xFFFF;
    //! The height-map node; null while the probe is off the height map.
    duz::scene::ISceneNode* m_node = nullptr;
    //! First index of the triangle in its set's index list.
    std::uint16_t m_triIndex = 0xFFFF;
    //! The triangle's corners in world space.
    duz::core::vector3df m_corner[3];
    duz::core::vector3df m_normal;
    //! Changed triangle since the last public height query began.
    bool m_triChanged = false;
    //! Last position with a height; z 999999 while it has none.
    duz::core::vector3df m_lastPos{0, 0, 999999};
    // Navigation walk (0xFFFF: a new walk starts on the probe's triangle).
    std::uint16_t m_exitEdge = 0xFFFF;
    std::uint16_t m_walkTri = 0xFFFF;
    std::uint16_t m_walkSet = 0xFFFF;
    //! Lane, counted from 1.
    std::uint16_t m_lane = 1;
    //! The walk stepped from road onto an intersection.
    bool m_enteredIntersection = false;
    //! Edge walls, filled from the front.
    phys::Body* m_edgeBodies[EdgeBodySlots] = {};
    bool m_onGround = true;
    bool m_wasOnGround = true;
};

// Whether a segment passes through a triangle of a mesh placed by a scene
// node: the precise second stage of the world objects' ray cast, after the
// physics shapes' boxes. It works in the mesh's own space: the segment's
// two ends are carried there by the inverse of the node's absolute
// transformation, and no vertex is ever transformed. Made on the stack for
// one mesh; nothing is allocated.
#pragma once

#include "core/line3d.h"
#include "core/triangle3d.h"
#include "core/vector3d.h"

namespace duz
{
namespace scene
{
class IMesh;
class ISceneNode;
} // namespace scene
} // namespace duz

class MeshCollision
{
public:
    MeshCollision(const duz::scene::IMesh* mesh, const duz::scene::ISceneNode* node);

    //! True when the segment from line.start to line.end meets a triangle
    //! of the mesh (ending on one is not meeting it).
    bool isRayCollideMesh(const duz::core::line3df& line) const;
    //! The test of one triangle in mesh space, against the segment the
    //! last isRayCollideMesh carried there.
    bool checkCollision(const duz::core::triangle3df& triangle, const duz::core::line3df& localLine) const;

private:
    const duz::scene::ISceneNode* m_node;
    const duz::scene::IMesh* m_mesh;
    // The segment in mesh space: its box, its squared length, its unit
    // direction (as computed when its length is 0).
    mutable float m_segMinX = 0, m_segMaxX = 0, m_segMinY = 0, m_segMaxY = 0, m_segMinZ = 0, m_segMaxZ = 0;
    mutable float m_segLengthSq = 0;
    mutable duz::core::vector3df m_segDir;
};

// A copy of a mesh's triangles, handed out in world space through the
// absolute transformation of the node the mesh belongs to.
#pragma once

#include "core/array.h"
#include "scene/ITriangleSelector.h"

namespace duz
{
namespace scene
{

class IMesh;
class ISceneNode;

class CTriangleSelector : public ITriangleSelector
{
public:
    // Copies every complete triangle of the mesh once; later changes to the
    // mesh are not seen. The node is not grabbed and must outlive the
    // selector's queries; null means no transformation.
    CTriangleSelector(const IMesh* mesh, const ISceneNode* node);
    // An empty list over the node (the base of the bounding-box selector).
    explicit CTriangleSelector(const ISceneNode* node);
    // The same; the box is not kept.
    CTriangleSelector(const core::aabbox3d<f32>& box, const ISceneNode* node);

    s32 getTriangleCount() const override;
    void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                      const core::matrix4* transform = nullptr) const override;
    // The list holds no structure to narrow a search: the box and the line
    // forms answer as the all form does.
    void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                      const core::aabbox3d<f32>& box, const core::matrix4* transform = nullptr) const override;
    void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                      const core::line3d<f32>& line, const core::matrix4* transform = nullptr) const override;

protected:
    // transform (or the identity) times the node's absolute transformation:
    // points move by the node first, then by transform.
    core::matrix4 worldTransform(const core::matrix4* transform) const;
    // Writes min(arraySize, count) triangles of list through m.
    static void writeTransformed(const core::triangle3df* list, u32 count, const core::matrix4& m,
                                 core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount);

    const ISceneNode* SceneNode;
    core::array<core::triangle3df> Triangles;
};

} // namespace scene
} // namespace duz

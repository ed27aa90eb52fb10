// The only mesh manipulator; the video driver makes one and hands it out.
#pragma once

#include "scene/IMeshManipulator.h"

namespace duz
{
namespace scene
{

// Keeps no state: each operation works on the mesh passed in, so one object can serve many
// callers. The in-place operations ignore a null mesh, and those that copy a mesh return null for
// one.
class CMeshManipulator : public IMeshManipulator
{
public:
    CMeshManipulator() = default;
    ~CMeshManipulator() override = default;

    void flipSurfaces(IMesh* mesh) const override;
    void setVertexColorAlpha(IMesh* mesh, s32 alpha) const override;
    void setVertexColors(IMesh* mesh, video::SColor color) const override;
    // With smooth off, angleWeighted has no effect.
    void recalculateNormals(IMesh* mesh, bool smooth, bool angleWeighted) const override;
    void recalculateNormals(IMeshBuffer* buffer, bool smooth, bool angleWeighted) const override;
    void scale(IMesh* mesh, const core::vector3df& factor) const override;
    void scale(IMeshBuffer* buffer, const core::vector3df& factor) const override;
    void scaleTCoords(IMesh* mesh, const core::vector2df& factor, u32 layer) const override;
    void scaleTCoords(IMeshBuffer* buffer, const core::vector2df& factor, u32 layer) const override;
    void transform(IMesh* mesh, const core::matrix4& m) const override;
    void transform(IMeshBuffer* buffer, const core::matrix4& m) const override;
    // Leaves the source unchanged and returns a new mesh that the caller owns; 32-bit indices are
    // kept.
    SMesh* createMeshCopy(IMesh* mesh) const override;
    void makePlanarTextureMapping(IMesh* mesh, f32 resolution) const override;
    // The result has one vertex per index, in the tangent layout whatever the source's; normals
    // are recomputed only on request.
    IMesh* createMeshWithTangents(IMesh* mesh, bool recalculateNormals, bool smooth,
                                  bool angleWeighted) const override;
    // The second coordinate set starts as a copy of the first unless the source already has two.
    IMesh* createMeshWith2TCoords(IMesh* mesh) const override;
    IMesh* createMeshUniquePrimitives(IMesh* mesh) const override;
    // The tolerance applies per component to positions, normals, tangents and binormals; texture
    // coordinates use a fixed one, and colours must be equal.
    IMesh* createMeshWelded(IMesh* mesh, f32 tolerance) const override;
    s32 getPolyCount(IMesh* mesh) const override;
    s32 getPolyCount(IAnimatedMesh* mesh) const override;
    IAnimatedMesh* createAnimatedMesh(IMesh* mesh, E_ANIMATED_MESH_TYPE type) const override;

    //! Normal, tangent and binormal of a triangle seen from its corner vt1.
    static void calculateTangents(core::vector3df& normal, core::vector3df& tangent, core::vector3df& binormal,
                                  const core::vector3df& vt1, const core::vector3df& vt2,
                                  const core::vector3df& vt3, const core::vector2df& tc1,
                                  const core::vector2df& tc2, const core::vector2df& tc3);
};

} // namespace scene
} // namespace duz

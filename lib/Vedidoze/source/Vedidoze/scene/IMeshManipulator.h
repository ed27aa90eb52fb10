// Toolbox for changing meshes after they were loaded or built. It holds no
// state, so the video driver's one object serves the whole program.
//
// Index lists are read as triangle lists, triples from index 0; a trailing
// incomplete triple is left alone, and so is a triple naming a vertex the
// buffer does not have. Nothing here marks a buffer changed: whoever keeps
// hardware copies of a buffer marks it dirty after changing it.
#pragma once

#include "core/CMatrix4.h"
#include "core/IReferenceCounted.h"
#include "core/vector2d.h"
#include "core/vector3d.h"
#include "scene/IAnimatedMesh.h"
#include "video/SColor.h"

namespace duz
{
namespace scene
{

class IMesh;
class IMeshBuffer;
class SMesh;

class IMeshManipulator : public virtual IReferenceCounted
{
public:
    //! Exchanges the second and third index of every triangle.
    virtual void flipSurfaces(IMesh* mesh) const = 0;
    //! The low 8 bits of alpha become every vertex colour's alpha.
    virtual void setVertexColorAlpha(IMesh* mesh, s32 alpha) const = 0;
    virtual void setVertexColors(IMesh* mesh, video::SColor color) const = 0;
    virtual void recalculateNormals(IMesh* mesh, bool smooth, bool angleWeighted) const = 0;
    virtual void recalculateNormals(IMeshBuffer* buffer, bool smooth, bool angleWeighted) const = 0;
    //! Scales the positions and rebuilds the boxes from them.
    virtual void scale(IMesh* mesh, const core::vector3df& factor) const = 0;
    virtual void scale(IMeshBuffer* buffer, const core::vector3df& factor) const = 0;
    virtual void scaleMesh(IMesh* mesh, const core::vector3df& factor) const { scale(mesh, factor); }
    //! Layer 1 scales the first texture coordinates, any other layer the
    //! second ones of two-coordinate vertices.
    virtual void scaleTCoords(IMesh* mesh, const core::vector2df& factor, u32 layer) const = 0;
    virtual void scaleTCoords(IMeshBuffer* buffer, const core::vector2df& factor, u32 layer) const = 0;
    //! Moves positions and turns normals by the matrix; rebuilds the boxes.
    virtual void transform(IMesh* mesh, const core::matrix4& m) const = 0;
    virtual void transform(IMeshBuffer* buffer, const core::matrix4& m) const = 0;
    virtual void transformMesh(IMesh* mesh, const core::matrix4& m) const { transform(mesh, m); }
    //! A new mesh with copies of the buffers; belongs to the caller.
    virtual SMesh* createMeshCopy(IMesh* mesh) const = 0;
    //! First texture coordinates projected onto the plane each triangle faces most.
    virtual void makePlanarTextureMapping(IMesh* mesh, f32 resolution) const = 0;
    //! A new mesh of unwelded tangent vertices with tangents and binormals.
    virtual IMesh* createMeshWithTangents(IMesh* mesh, bool recalculateNormals, bool smooth,
                                          bool angleWeighted) const = 0;
    //! A new mesh of unwelded two-coordinate vertices.
    virtual IMesh* createMeshWith2TCoords(IMesh* mesh) const = 0;
    //! A new mesh in which every triangle has its own three vertices.
    virtual IMesh* createMeshUniquePrimitives(IMesh* mesh) const = 0;
    //! A new mesh in which vertices equal within tolerance are one.
    virtual IMesh* createMeshWelded(IMesh* mesh, f32 tolerance) const = 0;
    virtual s32 getPolyCount(IMesh* mesh) const = 0;
    //! The triangles of frame 0.
    virtual s32 getPolyCount(IAnimatedMesh* mesh) const = 0;
    //! A new animated mesh whose one frame is the mesh; belongs to the caller.
    virtual IAnimatedMesh* createAnimatedMesh(IMesh* mesh, E_ANIMATED_MESH_TYPE type) const = 0;

    ~IMeshManipulator() override = default;
};

} // namespace scene
} // namespace duz

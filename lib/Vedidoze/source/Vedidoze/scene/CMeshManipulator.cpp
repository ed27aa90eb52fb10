// The in-place operations of the mesh manipulator, the counts and the
// animated-mesh wrapper. The operations that make new meshes are in
// CMeshManipulatorCopies.cpp.
#include "scene/CMeshManipulator.h"

#include "core/DuzAlloc.h"
#include "scene/IMesh.h"
#include "scene/SAnimatedMesh.h"
#include "scene/meshTriangles.h"

namespace duz
{
namespace scene
{

using namespace meshtri;

// Reverses the winding of each triangle by swapping its second and third index, so 0, 1, 2 becomes
// 0, 2, 1. Indices are taken in plain groups of three, and normals are not touched.
void CMeshManipulator::flipSurfaces(IMesh* mesh) const
{
    if (!mesh)
        return;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
    {
        IMeshBuffer* mb = mesh->getMeshBuffer(b);
        if (!mb || !mb->getIndices())
            continue;
        const u32 n = mb->getIndexCount();
        // k + 2 < n leaves one or two leftover indices alone; written as k < n - 2 it would wrap
        // for n below 2.
        for (u32 k = 0; k + 2 < n; k += 3)
        {
            const u32 second = indexAt(mb, k + 1);
            setIndexAt(mb, k + 1, indexAt(mb, k + 2));
            setIndexAt(mb, k + 2, second);
        }
    }
}

void CMeshManipulator::setVertexColorAlpha(IMesh* mesh, s32 alpha) const
{
    if (!mesh)
        return;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
    {
        IMeshBuffer* mb = mesh->getMeshBuffer(b);
        // vertexAt needs the layout to find vertex i, so a buffer of an unknown layout has to be
        // skipped.
        if (!mb || !hasLayout(mb->getVertexType()))
            continue;
        void* v = mb->getVertices();
        // The mask keeps the low byte: 256 becomes 0 and -1 becomes 255.
        for (u32 i = 0; i < mb->getVertexCount(); ++i)
            vertexAt(v, mb->getVertexType(), i).Color.setAlpha(static_cast<u32>(alpha) & 0xFF);
    }
}

void CMeshManipulator::setVertexColors(IMesh* mesh, video::SColor color) const
{
    if (!mesh)
        return;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
    {
        IMeshBuffer* mb = mesh->getMeshBuffer(b);
        if (!mb || !hasLayout(mb->getVertexType()))
            continue;
        void* v = mb->getVertices();
        for (u32 i = 0; i < mb->getVertexCount(); ++i)
            vertexAt(v, mb->getVertexType(), i).Color = color;
    }
}

void CMeshManipulator::recalculateNormals(IMesh* mesh, bool smooth, bool angleWeighted) const
{
    if (!mesh)
        return;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
        recalculateNormals(mesh->getMeshBuffer(b), smooth, angleWeighted);
}

// Flat shading writes each face normal straight to its three corners; smooth shading adds the face
// normals up per vertex and normalises the sums. Smoothing goes by vertex index, so two vertices
// at the same position but stored apart keep separate normals.
void CMeshManipulator::recalculateNormals(IMeshBuffer* buffer, bool smooth, bool angleWeighted) const
{
    if (!buffer)
        return;

    if (!smooth)
    {
        // A vertex shared by several triangles keeps the last one's normal.
        forEachTriangle(buffer, [buffer](u32 i0, u32 i1, u32 i2) {
            const core::vector3df n =
                faceNormal(buffer->getPosition(i0), buffer->getPosition(i1), buffer->getPosition(i2));
            buffer->getNormal(i0) = n;
            buffer->getNormal(i1) = n;
            buffer->getNormal(i2) = n;
        });
        return;
    }

    const u32 vertexCount = buffer->getVertexCount();
    // The old normals must go first, since the loop below adds to them; a vertex that no triangle
    // uses sums to zero.
    for (u32 i = 0; i < vertexCount; ++i)
        buffer->getNormal(i).set(0, 0, 0);

    forEachTriangle(buffer, [buffer, angleWeighted](u32 i0, u32 i1, u32 i2) {
        const core::vector3df& p0 = buffer->getPosition(i0);
        const core::vector3df& p1 = buffer->getPosition(i1);
        const core::vector3df& p2 = buffer->getPosition(i2);
        const core::vector3df n = faceNormal(p0, p1, p2);
        // Weighting by angle makes the result independent of how a face is split: a square's
        // corner counts 45 + 45 degrees when the diagonal meets it and 90 when it does not.
        const core::vector3df w = angleWeighted ? cornerAngles(p0, p1, p2) : core::vector3df(1, 1, 1);
        buffer->getNormal(i0) += n * w.X;
        buffer->getNormal(i1) += n * w.Y;
        buffer->getNormal(i2) += n * w.Z;
    });

    for (u32 i = 0; i < vertexCount; ++i)
        buffer->getNormal(i).normalize();
}

// Changes every buffer, then bounds the mesh by the union of their new boxes.
template <class TChangeBuffer>
static void changeBuffersAndReboundMesh(IMesh* mesh, TChangeBuffer changeBuffer)
{
    if (!mesh)
        return;
    core::aabbox3df box;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
    {
        IMeshBuffer* mb = mesh->getMeshBuffer(b);
        // Called before the null test, so the change has to accept a null buffer, as scale and
        // transform do.
        changeBuffer(mb);
        if (!mb)
            continue;
        // The first buffer's box replaces the default one, which would otherwise become part of
        // the union.
        if (b == 0)
            box = mb->getBoundingBox();
        else
            box.addInternalBox(mb->getBoundingBox());
    }
    mesh->setBoundingBox(box);
}

void CMeshManipulator::scale(IMesh* mesh, const core::vector3df& factor) const
{
    changeBuffersAndReboundMesh(mesh, [&](IMeshBuffer* mb) { scale(mb, factor); });
}

// Rebuilds the box from the scaled points instead of scaling its corners, as a negative factor
// would swap minimum and maximum.
void CMeshManipulator::scale(IMeshBuffer* buffer, const core::vector3df& factor) const
{
    if (!buffer)
        return;
    const u32 n = buffer->getVertexCount();
    core::aabbox3df box;
    if (n)
    {
        for (u32 i = 0; i < n; ++i)
        {
            core::vector3df& p = buffer->getPosition(i);
            p *= factor;
            if (i == 0)
                box.reset(p);
            else
                box.addInternalPoint(p);
        }
    }
    buffer->setBoundingBox(box);
}

void CMeshManipulator::scaleTCoords(IMesh* mesh, const core::vector2df& factor, u32 layer) const
{
    if (!mesh)
        return;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
        scaleTCoords(mesh->getMeshBuffer(b), factor, layer);
}

// Layer counts from 1: layer 1 is the first coordinate set, and any other value means the second.
void CMeshManipulator::scaleTCoords(IMeshBuffer* buffer, const core::vector2df& factor, u32 layer) const
{
    if (!buffer)
        return;
    const u32 n = buffer->getVertexCount();
    if (layer == 1)
    {
        for (u32 i = 0; i < n; ++i)
            buffer->getTCoords(i, 0) *= factor;
        return;
    }
    // Only two-coordinate vertices have a second set.
    if (buffer->getVertexType() != video::EVT_2TCOORDS)
        return;
    // The vertices are reached directly because getTCoords in CMeshBuffer answers with the first
    // set whatever set is asked for.
    video::S3DVertex2TCoords* v = static_cast<video::S3DVertex2TCoords*>(buffer->getVertices());
    for (u32 i = 0; i < n; ++i)
        v[i].TCoords2 *= factor;
}

void CMeshManipulator::transform(IMesh* mesh, const core::matrix4& m) const
{
    changeBuffersAndReboundMesh(mesh, [&](IMeshBuffer* mb) { transform(mb, m); });
}

// Multiplies each point as a row vector, with the translation in elements 12 to 14: a pure move by
// (5, 0, 0) turns (1, 2, 3) into (6, 2, 3) and leaves unit normals as they are. An empty buffer
// keeps its box.
void CMeshManipulator::transform(IMeshBuffer* buffer, const core::matrix4& m) const
{
    if (!buffer)
        return;
    const u32 n = buffer->getVertexCount();
    if (n == 0)
        return;
    core::aabbox3df box;
    for (u32 i = 0; i < n; ++i)
    {
        core::vector3df& p = buffer->getPosition(i);
        // Copied because p is overwritten and each new component needs all three old ones.
        const core::vector3df q = p;
        p.set(q.X * m[0] + q.Y * m[4] + q.Z * m[8] + m[12], q.X * m[1] + q.Y * m[5] + q.Z * m[9] + m[13],
              q.X * m[2] + q.Y * m[6] + q.Z * m[10] + m[14]);

        // Turned as a direction, not by the inverse transpose.
        core::vector3df& nrm = buffer->getNormal(i);
        const core::vector3df r = nrm;
        nrm.set(r.X * m[0] + r.Y * m[4] + r.Z * m[8], r.X * m[1] + r.Y * m[5] + r.Z * m[9],
                r.X * m[2] + r.Y * m[6] + r.Z * m[10]);
        nrm.normalize();

        if (i == 0)
            box.reset(p);
        else
            box.addInternalPoint(p);
    }
    buffer->setBoundingBox(box);
}

// Projects each triangle onto the axis plane its normal faces most: normal (0, 1, 0) takes x and
// z, normal (1, 0, 0) takes y and z, and a largest z or a tie for the largest takes x and y. With
// resolution 0.5 a position of 4 becomes coordinate 2. A vertex shared by several triangles keeps
// the last one's mapping.
void CMeshManipulator::makePlanarTextureMapping(IMesh* mesh, f32 resolution) const
{
    if (!mesh)
        return;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
    {
        IMeshBuffer* mb = mesh->getMeshBuffer(b);
        if (!mb)
            continue;
        forEachTriangle(mb, [mb, resolution](u32 i0, u32 i1, u32 i2) {
            const u32 corners[3] = {i0, i1, i2};
            const core::vector3df n = faceNormal(mb->getPosition(i0), mb->getPosition(i1), mb->getPosition(i2));
            const f32 ax = std::fabs(n.X), ay = std::fabs(n.Y), az = std::fabs(n.Z);
            for (u32 c : corners)
            {
                const core::vector3df& p = mb->getPosition(c);
                core::vector2df& t = mb->getTCoords(c, 0);
                if (ax > ay && ax > az)
                    t.set(p.Y * resolution, p.Z * resolution);
                else if (ax < ay && ay > az)
                    t.set(p.X * resolution, p.Z * resolution);
                else
                    t.set(p.X * resolution, p.Y * resolution);
            }
        });
    }
}

s32 CMeshManipulator::getPolyCount(IMesh* mesh) const
{
    if (!mesh)
        return 0;
    s32 count = 0;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
    {
        const IMeshBuffer* mb = mesh->getMeshBuffer(b);
        // Integer division drops an incomplete triple: 8 indices count as 2 triangles.
        if (mb)
            count += static_cast<s32>(mb->getIndexCount() / 3);
    }
    return count;
}

// Counts the mesh of frame 0 alone, hence the check for an animation without frames.
s32 CMeshManipulator::getPolyCount(IAnimatedMesh* mesh) const
{
    if (!mesh || mesh->getFrameCount() == 0)
        return 0;
    return getPolyCount(mesh->getMesh(0, 255, -1, -1));
}

IAnimatedMesh* CMeshManipulator::createAnimatedMesh(IMesh* mesh, E_ANIMATED_MESH_TYPE type) const
{
    return DUZ_NEW SAnimatedMesh(mesh, type);
}

} // namespace scene
} // namespace duz

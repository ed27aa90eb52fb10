// The mesh manipulator's operations that make new meshes: plain copies,
// two-coordinate and tangent copies, unwelded and welded variants. Each new
// buffer is a CMeshBuffer of a vertex layout, owned by the new mesh alone;
// the new mesh keeps the source mesh's box.
#include "scene/CMeshManipulator.h"

#include "core/DuzAlloc.h"
#include "os/os.h"
#include "scene/CDynamicMeshBuffer.h"
#include "scene/CMeshBuffer.h"
#include "scene/IMesh.h"
#include "scene/SMesh.h"
#include "scene/meshTriangles.h"

#include <type_traits>
#include <vector>

namespace duz
{
namespace scene
{

using namespace meshtri;

namespace
{

// A new buffer indexes its vertices with 16 bits: what would need more is
// left out, once told.
const u32 kMaxCopyVertices = 65536;

// Callers guard this with a flag, so one oversized buffer gives one message instead of one per
// triangle.
void logCopyTooLarge()
{
    os::Printer::log("Mesh copy: a buffer needs more than 65536 vertices, the rest is left out", ELL_WARNING);
}

// Hands a new buffer to the mesh, which becomes its only owner.
void giveBufferToMesh(SMesh* mesh, IMeshBuffer* mb)
{
    // The order matters: the mesh takes its reference first, so the drop gives up the creation
    // reference without deleting the buffer.
    mesh->addMeshBuffer(mb);
    mb->drop();
}

// T has to be the layout the buffer really has, since its vertices are cast to T without a check;
// cloneMeshByVertexType picks it from getVertexType. createMeshCopy sends 32-bit buffers to
// copyWholeBuffer32, so narrowing the indices loses nothing here.
template <class T>
IMeshBuffer* copyWholeBuffer(const IMeshBuffer* src)
{
    CMeshBuffer<T>* out = DUZ_NEW CMeshBuffer<T>();
    out->Material = src->getMaterial();
    const u32 vertexCount = src->getVertexCount();
    const T* v = static_cast<const T*>(src->getVertices());
    out->Vertices.reallocate(vertexCount);
    for (u32 i = 0; i < vertexCount; ++i)
        out->Vertices.push_back(v[i]);
    const u32 indexCount = src->getIndexCount();
    out->Indices.reallocate(indexCount);
    for (u32 k = 0; k < indexCount; ++k)
        out->Indices.push_back(static_cast<u16>(indexAt(src, k)));
    out->BoundingBox = src->getBoundingBox();
    out->MappingHint_Vertex = src->getHardwareMappingHint_Vertex();
    out->MappingHint_Index = src->getHardwareMappingHint_Index();
    out->ChangedID_Vertex = src->getChangedID_Vertex();
    out->ChangedID_Index = src->getChangedID_Index();
    return out;
}

// A buffer indexed with 32 bits cannot become a 16-bit CMeshBuffer without
// losing its high vertex numbers: it is copied into a dynamic buffer that
// keeps them.
template <class T>
IMeshBuffer* copyWholeBuffer32(const IMeshBuffer* src)
{
    CDynamicMeshBuffer* out = DUZ_NEW CDynamicMeshBuffer(T().getType(), video::EIT_32BIT);
    out->Material = src->getMaterial();
    IVertexBuffer& vertices = out->getVertexBuffer();
    const u32 vertexCount = src->getVertexCount();
    const T* v = static_cast<const T*>(src->getVertices());
    vertices.reallocate(vertexCount);
    for (u32 i = 0; i < vertexCount; ++i)
        vertices.push_back(v[i]);
    IIndexBuffer& indices = out->getIndexBuffer();
    const u32 indexCount = src->getIndexCount();
    indices.reallocate(indexCount);
    for (u32 k = 0; k < indexCount; ++k)
        indices.push_back(indexAt(src, k));
    out->BoundingBox = src->getBoundingBox();
    vertices.setHardwareMappingHint(src->getHardwareMappingHint_Vertex());
    indices.setHardwareMappingHint(src->getHardwareMappingHint_Index());
    return out;
}

// Gives every triangle three vertices of its own, so the new indices count up from 0. A quad of 4
// vertices and 6 indices becomes 6 vertices with indices 0 to 5.
template <class T>
IMeshBuffer* copyUniqueTriangles(const IMeshBuffer* src)
{
    CMeshBuffer<T>* out = DUZ_NEW CMeshBuffer<T>();
    out->Material = src->getMaterial();
    const u32 n = src->getIndexCount();
    out->Vertices.reallocate(n);
    out->Indices.reallocate(n);
    const T* v = static_cast<const T*>(src->getVertices());
    bool full = false;
    forEachTriangle(src, [out, v, &full](u32 i0, u32 i1, u32 i2) {
        const u32 first = out->Vertices.size();
        // The last index must fit in 16 bits. With first at 65532 the triangle still fits and ends
        // at 65534; with first at 65535 it would need 65538 vertices and is left out, which makes
        // 21845 triangles the limit.
        if (first + 3 > kMaxCopyVertices)
        {
            if (!full)
                logCopyTooLarge();
            full = true;
            return;
        }
        out->Vertices.push_back(v[i0]);
        out->Vertices.push_back(v[i1]);
        out->Vertices.push_back(v[i2]);
        out->Indices.push_back(static_cast<u16>(first));
        out->Indices.push_back(static_cast<u16>(first + 1));
        out->Indices.push_back(static_cast<u16>(first + 2));
    });
    out->BoundingBox = src->getBoundingBox();
    return out;
}

// Both ends are included, so a tolerance of 0 asks for equal values.
inline bool withinWeld(f32 a, f32 b, f32 t)
{
    return b - t <= a && a <= b + t;
}

// Tests each axis on its own, not the distance: with tolerance 1 an offset of (0.9, 0.9, 0.9)
// matches although it is about 1.56 long.
inline bool withinWeld(const core::vector3df& a, const core::vector3df& b, f32 t)
{
    return withinWeld(a.X, b.X, t) && withinWeld(a.Y, b.Y, t) && withinWeld(a.Z, b.Z, t);
}

inline bool withinWeld(const core::vector2df& a, const core::vector2df& b, f32 t)
{
    return withinWeld(a.X, b.X, t) && withinWeld(a.Y, b.Y, t);
}

// Fixed and small, so a large weld tolerance from the caller cannot merge differing texture
// coordinates; it also decides in createMeshWithTangents when two corners coincide.
const f32 kWeldCoordTolerance = 0.000001f;

// The caller's tolerance covers both position and normal, and the colour has to be identical. Hard
// edges survive: normals (0, 0, 1) and (1, 0, 0) differ by 1 on two axes and stay apart for a
// tolerance below 1.
inline bool weldStandardMatch(const video::S3DVertex& a, const video::S3DVertex& b, f32 t)
{
    return withinWeld(a.Pos, b.Pos, t) && withinWeld(a.Normal, b.Normal, t) &&
           withinWeld(a.TCoords, b.TCoords, kWeldCoordTolerance) && a.Color == b.Color;
}

inline bool weldMatch(const video::S3DVertex& a, const video::S3DVertex& b, f32 t)
{
    return weldStandardMatch(a, b, t);
}

// Vertices that differ in the second set alone have to stay separate, or the second texture would
// be distorted along its seam.
inline bool weldMatch(const video::S3DVertex2TCoords& a, const video::S3DVertex2TCoords& b, f32 t)
{
    return weldStandardMatch(a, b, t) && withinWeld(a.TCoords2, b.TCoords2, kWeldCoordTolerance);
}

// Tangent and binormal follow the texture's direction, so the two sides of a mirrored texture are
// kept apart even where positions and coordinates agree.
inline bool weldMatch(const video::S3DVertexTangents& a, const video::S3DVertexTangents& b, f32 t)
{
    return weldStandardMatch(a, b, t) && withinWeld(a.Tangent, b.Tangent, t) && withinWeld(a.Binormal, b.Binormal, t);
}

// Adds to mesh a copy of src in which matching vertices are merged. redirect maps each source
// vertex to its new number and is then used to rewrite the indices; it is passed in so that its
// memory serves one buffer after another. The search compares each vertex with the earlier ones
// until one matches, so without matches the time grows with the square of the vertex count.
template <class T>
void weldBufferInto(SMesh* mesh, const IMeshBuffer* src, f32 tolerance, std::vector<u32>& redirect)
{
    CMeshBuffer<T>* out = DUZ_NEW CMeshBuffer<T>();
    out->BoundingBox = src->getBoundingBox();
    out->Material = src->getMaterial();
    // The mesh keeps the buffer alive from here on, so out stays valid after the drop inside.
    giveBufferToMesh(mesh, out);

    const u32 m = src->getVertexCount();
    redirect.assign(m, 0);
    out->Vertices.reallocate(m);
    const T* v = static_cast<const T*>(src->getVertices());
    for (u32 i = 0; i < m; ++i)
    {
        bool found = false;
        // Earlier vertices that were merged themselves are compared too, so matches chain. With
        // tolerance 1 and x at 0, 0.8 and 1.6, the second joins the first, the third misses the
        // first but matches the second, and all three end as the vertex at 0.
        for (u32 j = 0; j < i; ++j)
        {
            if (weldMatch(v[i], v[j], tolerance))
            {
                redirect[i] = redirect[j];
                found = true;
                break;
            }
        }
        if (!found)
        {
            redirect[i] = out->Vertices.size();
            out->Vertices.push_back(v[i]);
        }
    }

    out->Indices.reallocate(src->getIndexCount());
    // The number of indices in each group stays the same, so a triangle whose corners merged
    // remains as a degenerate one.
    forEachIndexGroup(src, [out, src, &redirect](u32 first, u32 count) {
        for (u32 k = first; k < first + count; ++k)
            out->Indices.push_back(static_cast<u16>(redirect[indexAt(src, k)]));
    });
}

// One vertex per index: the source's standard part (or, from its own
// layout, the whole vertex) turned into T by fill.
template <class T, class Fill>
CMeshBuffer<T>* unweldInto(const IMeshBuffer* src, Fill fill)
{
    CMeshBuffer<T>* out = DUZ_NEW CMeshBuffer<T>();
    out->Material = src->getMaterial();
    const u32 n = src->getIndexCount();
    out->Vertices.reallocate(n);
    const video::E_VERTEX_TYPE type = src->getVertexType();
    // A buffer of an unknown layout still yields a result, with material and box but no vertices,
    // as vertexAt could not read its data.
    if (hasLayout(type))
    {
        out->Indices.reallocate(n);
        // fill takes a plain void pointer, as vertexAt does; the fills passed in here only read
        // through it.
        void* vertices = const_cast<void*>(src->getVertices());
        bool full = false;
        forEachIndexGroup(src, [out, src, vertices, type, &fill, &full](u32 first, u32 count) {
            // Whole groups are taken or left out, so a full buffer does not end in the middle of a
            // triangle.
            if (out->Vertices.size() + count > kMaxCopyVertices)
            {
                if (!full)
                    logCopyTooLarge();
                full = true;
                return;
            }
            for (u32 k = first; k < first + count; ++k)
            {
                T made;
                fill(made, vertices, type, indexAt(src, k));
                // Taken before the vertex is pushed: the size at this point is the number the new
                // vertex gets.
                out->Indices.push_back(static_cast<u16>(out->Vertices.size()));
                out->Vertices.push_back(made);
            }
        });
    }
    out->BoundingBox = src->getBoundingBox();
    return out;
}

// Clones each buffer through copyBuffer(vertexTag, src), vertexTag being a
// null pointer of the buffer's vertex type; buffers of other types are left out.
template <class TCopyBuffer>
SMesh* cloneMeshByVertexType(IMesh* mesh, TCopyBuffer copyBuffer)
{
    if (!mesh)
        return nullptr;
    SMesh* clone = DUZ_NEW SMesh();
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
    {
        const IMeshBuffer* src = mesh->getMeshBuffer(b);
        if (!src)
            continue;
        switch (src->getVertexType())
        {
        case video::EVT_STANDARD:
            giveBufferToMesh(clone, copyBuffer(static_cast<video::S3DVertex*>(nullptr), src));
            break;
        case video::EVT_2TCOORDS:
            giveBufferToMesh(clone, copyBuffer(static_cast<video::S3DVertex2TCoords*>(nullptr), src));
            break;
        case video::EVT_TANGENTS:
            giveBufferToMesh(clone, copyBuffer(static_cast<video::S3DVertexTangents*>(nullptr), src));
            break;
        // A left-out buffer leaves no gap, so later buffers get lower numbers in the clone than in
        // the source.
        default:
            break;
        }
    }
    clone->BoundingBox = mesh->getBoundingBox();
    return clone;
}

} // namespace

// Unlike the unwelding copies, this keeps vertices shared as they are and 32-bit indices at full
// width.
SMesh* CMeshManipulator::createMeshCopy(IMesh* mesh) const
{
    return cloneMeshByVertexType(mesh, [](auto* vertexTag, const IMeshBuffer* src) {
        using T = std::remove_pointer_t<decltype(vertexTag)>;
        return src->getIndexType() == video::EIT_32BIT ? copyWholeBuffer32<T>(src) : copyWholeBuffer<T>(src);
    });
}

// Unwelds each buffer into two-coordinate vertices. A source already in that layout has its
// vertices copied whole; from another one the first coordinates fill both sets and the normals are
// set to zero, so a caller that needs them has to compute them afterwards.
IMesh* CMeshManipulator::createMeshWith2TCoords(IMesh* mesh) const
{
    if (!mesh)
        return nullptr;
    SMesh* clone = DUZ_NEW SMesh();
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
    {
        const IMeshBuffer* src = mesh->getMeshBuffer(b);
        if (!src)
            continue;
        giveBufferToMesh(clone, unweldInto<video::S3DVertex2TCoords>(
                                    src, [](video::S3DVertex2TCoords& out, void* v, video::E_VERTEX_TYPE type, u32 i) {
                                        if (type == video::EVT_2TCOORDS)
                                        {
                                            out = static_cast<video::S3DVertex2TCoords*>(v)[i];
                                            return;
                                        }
                                        const video::S3DVertex& s = vertexAt(v, type, i);
                                        out.Pos = s.Pos;
                                        out.Normal.set(0, 0, 0);
                                        out.Color = s.Color;
                                        out.TCoords = s.TCoords;
                                        out.TCoords2 = s.TCoords;
                                    }));
    }
    clone->BoundingBox = mesh->getBoundingBox();
    return clone;
}

IMesh* CMeshManipulator::createMeshUniquePrimitives(IMesh* mesh) const
{
    return cloneMeshByVertexType(mesh, [](auto* vertexTag, const IMeshBuffer* src) {
        return copyUniqueTriangles<std::remove_pointer_t<decltype(vertexTag)>>(src);
    });
}

IMesh* CMeshManipulator::createMeshWelded(IMesh* mesh, f32 tolerance) const
{
    if (!mesh)
        return nullptr;
    SMesh* clone = DUZ_NEW SMesh();
    // Welding drops vertices but moves none, so the source's box still fits the result.
    clone->BoundingBox = mesh->getBoundingBox();
    std::vector<u32> redirect;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
    {
        const IMeshBuffer* src = mesh->getMeshBuffer(b);
        if (!src)
            continue;
        switch (src->getVertexType())
        {
        case video::EVT_STANDARD:
            weldBufferInto<video::S3DVertex>(clone, src, tolerance, redirect);
            break;
        case video::EVT_2TCOORDS:
            weldBufferInto<video::S3DVertex2TCoords>(clone, src, tolerance, redirect);
            break;
        case video::EVT_TANGENTS:
            weldBufferInto<video::S3DVertexTangents>(clone, src, tolerance, redirect);
            break;
        default:
            os::Printer::log("Cannot create welded mesh, vertex type unsupported", ELL_ERROR);
            break;
        }
    }
    return clone;
}

// Builds the frame at vt1 from the two edges meeting there and the texture steps along them. Take
// vt1 (0, 0, 0), vt2 (0, 1, 0), vt3 (1, 0, 0) with coordinates (0, 1), (0, 0), (1, 1): the normal
// is (0, 0, -1), the tangent first comes out as (-1, 0, 0) and the binormal as (0, -1, 0), and the
// final test turns them into (1, 0, 0) and (0, 1, 0).
void CMeshManipulator::calculateTangents(core::vector3df& normal, core::vector3df& tangent, core::vector3df& binormal,
                                         const core::vector3df& vt1, const core::vector3df& vt2,
                                         const core::vector3df& vt3, const core::vector2df& tc1,
                                         const core::vector2df& tc2, const core::vector2df& tc3)
{
    const core::vector3df e1 = vt1 - vt2;
    const core::vector3df e2 = vt3 - vt1;
    // (vt3 - vt1) x (vt1 - vt2) = (vt2 - vt1) x (vt3 - vt1): out of the
    // triangle's front, the side it turns clockwise seen from.
    normal = e2.crossProduct(e1);
    normal.normalize();

    // Equal texture coordinates at all three corners make the factors zero, here and for the
    // tangent, so neither gets a direction; the normal does not depend on them.
    binormal = e1 * (tc3.X - tc1.X) - e2 * (tc1.X - tc2.X);
    binormal.normalize();
    tangent = e1 * (tc3.Y - tc1.Y) - e2 * (tc1.Y - tc2.Y);
    tangent.normalize();

    // Negating both keeps binormal x tangent, so the normal's side picks
    // the pair: the tangent along the texture's u, the binormal up its
    // picture (the test flips with the normal, which points out of the
    // front face).
    if (binormal.crossProduct(tangent).dotProduct(normal) > 0.0f)
    {
        tangent *= -1.0f;
        binormal *= -1.0f;
    }
}

// Works in two passes: first each buffer is unwelded into the tangent layout, then tangents and
// binormals are computed in the clone, replacing those a tangent source brought along. Since every
// index has a vertex of its own, triangles do not overwrite one another's results in the flat
// case.
IMesh* CMeshManipulator::createMeshWithTangents(IMesh* mesh, bool recalculateNormals, bool smooth,
                                                bool angleWeighted) const
{
    if (!mesh)
        return nullptr;
    SMesh* clone = DUZ_NEW SMesh();
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
    {
        const IMeshBuffer* src = mesh->getMeshBuffer(b);
        if (!src)
            continue;
        giveBufferToMesh(clone, unweldInto<video::S3DVertexTangents>(
                                    src, [](video::S3DVertexTangents& out, void* v, video::E_VERTEX_TYPE type, u32 i) {
                                        if (type == video::EVT_TANGENTS)
                                        {
                                            out = static_cast<video::S3DVertexTangents*>(v)[i];
                                            return;
                                        }
                                        static_cast<video::S3DVertex&>(out) = vertexAt(v, type, i);
                                        out.Tangent.set(0, 0, 0);
                                        out.Binormal.set(0, 0, 0);
                                    }));
    }
    clone->BoundingBox = mesh->getBoundingBox();

    for (u32 b = 0; b < clone->getMeshBufferCount(); ++b)
    {
        // The cast holds because every buffer in the clone was made by unweldInto for this vertex
        // type.
        CMeshBuffer<video::S3DVertexTangents>* mb =
            static_cast<CMeshBuffer<video::S3DVertexTangents>*>(clone->getMeshBuffer(b));
        video::S3DVertexTangents* v = mb->Vertices.pointer();
        const u32 vertexCount = mb->Vertices.size();

        if (!smooth)
        {
            // Each corner takes its turn as vt1 while the others follow in cyclic order, which
            // keeps the winding and so the side the normal points to.
            forEachTriangle(mb, [v, recalculateNormals](u32 i0, u32 i1, u32 i2) {
                core::vector3df n;
                calculateTangents(n, v[i0].Tangent, v[i0].Binormal, v[i0].Pos, v[i1].Pos, v[i2].Pos, v[i0].TCoords,
                                  v[i1].TCoords, v[i2].TCoords);
                if (recalculateNormals)
                    v[i0].Normal = n;
                calculateTangents(n, v[i1].Tangent, v[i1].Binormal, v[i1].Pos, v[i2].Pos, v[i0].Pos, v[i1].TCoords,
                                  v[i2].TCoords, v[i0].TCoords);
                if (recalculateNormals)
                    v[i1].Normal = n;
                calculateTangents(n, v[i2].Tangent, v[i2].Binormal, v[i2].Pos, v[i0].Pos, v[i1].Pos, v[i2].TCoords,
                                  v[i0].TCoords, v[i1].TCoords);
                if (recalculateNormals)
                    v[i2].Normal = n;
            });
            continue;
        }

        // The sums have to start from zero, or the values copied from the source would be mixed
        // in.
        for (u32 i = 0; i < vertexCount; ++i)
        {
            v[i].Tangent.set(0, 0, 0);
            v[i].Binormal.set(0, 0, 0);
            if (recalculateNormals)
                v[i].Normal.set(0, 0, 0);
        }
        forEachTriangle(mb, [v, recalculateNormals, angleWeighted](u32 i0, u32 i1, u32 i2) {
            const core::vector3df& p0 = v[i0].Pos;
            const core::vector3df& p1 = v[i1].Pos;
            const core::vector3df& p2 = v[i2].Pos;
            // Two coinciding corners give no direction to add.
            if (p0.equals(p1, kWeldCoordTolerance) || p0.equals(p2, kWeldCoordTolerance) ||
                p1.equals(p2, kWeldCoordTolerance))
                return;
            const core::vector3df w = angleWeighted ? cornerAngles(p0, p1, p2) : core::vector3df(1, 1, 1);
            // Row c puts corner c first and keeps the cyclic order, so weight[c] belongs to the
            // vertex being added to.
            const u32 corner[3][3] = {{i0, i1, i2}, {i1, i2, i0}, {i2, i0, i1}};
            const f32 weight[3] = {w.X, w.Y, w.Z};
            for (u32 c = 0; c < 3; ++c)
            {
                video::S3DVertexTangents& a = v[corner[c][0]];
                const video::S3DVertexTangents& bv = v[corner[c][1]];
                const video::S3DVertexTangents& cv = v[corner[c][2]];
                core::vector3df n, t, bn;
                calculateTangents(n, t, bn, a.Pos, bv.Pos, cv.Pos, a.TCoords, bv.TCoords, cv.TCoords);
                a.Tangent += t * weight[c];
                a.Binormal += bn * weight[c];
                if (recalculateNormals)
                    a.Normal += n * weight[c];
            }
        });
        for (u32 i = 0; i < vertexCount; ++i)
        {
            if (recalculateNormals)
                v[i].Normal.normalize();
            v[i].Tangent.normalize();
            v[i].Binormal.normalize();
        }
    }
    return clone;
}

} // namespace scene
} // namespace duz

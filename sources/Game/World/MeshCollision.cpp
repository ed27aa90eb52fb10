/*
 * Tells whether a line segment crosses a mesh that a scene node has placed in the world. The
 * segment is carried into the mesh's own space once, so the vertices are tested as stored. Its
 * bounds, direction and squared length go into members that the triangle test reads, so
 * checkCollision has meaning only inside an isRayCollideMesh call. Each buffer is scanned through
 * a position reader suited to its vertex layout, and the first triangle hit ends the search with a
 * plain yes.
 */
#include "World/MeshCollision.h"

#include "core/CMatrix4.h"
#include "scene/IMesh.h"
#include "scene/IMeshBuffer.h"
#include "scene/ISceneNode.h"
#include "scene/meshTriangles.h"
#include "video/S3DVertexComponentArrays.h"

#include <cmath>

using duz::core::vector3df;

namespace
{

// Scans the buffer's triangles, corners handed over as (i2, i1, i0),
// skipping any that name a vertex the buffer lacks; stops at the first
// the test accepts.
template <class Index, class Position, class Test>
bool meshScanTriangles(const Index* indices, duz::u32 indexCount, duz::u32 vertexCount, const Position& position,
                       const Test& test)
{
    // Adding to k rather than subtracting from the count keeps the unsigned arithmetic from
    // wrapping on an empty buffer. Leftover indices are ignored: with 7, k runs 0 and 3, and 6 + 2
    // < 7 fails.
    for (duz::u32 k = 0; k + 2 < indexCount; k += 3)
    {
        const duz::u32 i0 = indices[k], i1 = indices[k + 1], i2 = indices[k + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            continue;
        if (test(duz::core::triangle3df(position(i2), position(i1), position(i0))))
            return true;
    }
    return false;
}

template <class Position, class Test>
bool meshScanBuffer(const duz::scene::IMeshBuffer* mb, const Position& position, const Test& test)
{
    const void* indices = mb->getIndices();
    if (!indices)
        return false;
    // Any index type other than 32-bit is read as 16-bit.
    if (mb->getIndexType() == duz::video::EIT_32BIT)
        return meshScanTriangles(static_cast<const duz::u32*>(indices), mb->getIndexCount(), mb->getVertexCount(),
                                 position, test);
    return meshScanTriangles(static_cast<const duz::u16*>(indices), mb->getIndexCount(), mb->getVertexCount(), position,
                             test);
}

} // namespace

MeshCollision::MeshCollision(const duz::scene::IMesh* mesh, const duz::scene::ISceneNode* node)
    : m_node(node), m_mesh(mesh), m_segDir(0, 0, 0)
{
}

bool MeshCollision::isRayCollideMesh(const duz::core::line3df& line) const
{
    duz::core::matrix4 inverse;
    // A transformation with no inverse leaves the line in the coordinates it came in.
    if (m_node && !m_node->getAbsoluteTransformation().getInverse(inverse))
        inverse.makeIdentity();
    vector3df s = line.start, e = line.end;
    inverse.transformVect(s);
    inverse.transformVect(e);
    // The bounds are taken after the transform, since a rotation can change which end is the lower
    // one on an axis.
    m_segMinX = std::fmin(s.X, e.X);
    m_segMaxX = std::fmax(s.X, e.X);
    m_segMinY = std::fmin(s.Y, e.Y);
    m_segMaxY = std::fmax(s.Y, e.Y);
    m_segMinZ = std::fmin(s.Z, e.Z);
    m_segMaxZ = std::fmax(s.Z, e.Z);
    const vector3df d = e - s;
    m_segLengthSq = d.getLengthSQ();
    m_segDir = d;
    // A segment of no length keeps a zero direction, which checkCollision then turns away as
    // parallel to the triangle's plane.
    if (m_segLengthSq != 0)
        m_segDir *= 1.0f / std::sqrt(m_segLengthSq);
    if (!m_mesh)
        return false;

    const duz::core::line3df local(s, e);
    const auto test = [&](const duz::core::triangle3df& t) { return checkCollision(t, local); };
    const duz::u32 buffers = m_mesh->getMeshBufferCount();
    for (duz::u32 b = 0; b < buffers; ++b)
    {
        const duz::scene::IMeshBuffer* mb = m_mesh->getMeshBuffer(b);
        if (!mb)
            continue;
        bool hit = false;
        if (mb->getVertexType() == duz::video::EVT_COMPONENT_ARRAYS)
        {
            const auto* arrays = static_cast<const duz::video::S3DVertexComponentArrays*>(mb->getVertices());
            if (!arrays)
                continue;
            duz::video::S3DVertexComponentArrays::SAccessorEx<duz::f32> floats;
            duz::video::S3DVertexComponentArrays::SAccessorEx<duz::s16> shorts;
            // Zero from getPositionAccessor is taken as success. When neither the float nor the
            // short accessor fits, hit stays false and the buffer is passed over.
            if (arrays->getPositionAccessor(floats) == 0)
                hit = meshScanBuffer(
                    mb,
                    [&floats](duz::u32 i)
                    {
                        const duz::f32* p = floats[i];
                        return vector3df(p[0], p[1], p[2]);
                    },
                    test);
            else if (arrays->getPositionAccessor(shorts) == 0)
                hit = meshScanBuffer(
                    mb, [&shorts](duz::u32 i) { return shorts.getVector3(i); }, test);
        }
        else if (duz::scene::meshtri::hasLayout(mb->getVertexType()) && mb->getVertices())
        {
            // Interleaved vertices begin with their position: read in
            // place, no call per corner.
            const auto* base = static_cast<const duz::u8*>(mb->getVertices());
            // The step follows the buffer's real vertex type, because the S3DVertex cast below
            // serves only to read the leading position.
            const std::size_t pitch = duz::video::getVertexPitchFromType(mb->getVertexType());
            hit = meshScanBuffer(
                mb,
                [base, pitch](duz::u32 i)
                { return reinterpret_cast<const duz::video::S3DVertex*>(base + pitch * i)->Pos; },
                test);
        }
        else
            hit = meshScanBuffer(
                mb, [mb](duz::u32 i) { return mb->getPosition(i); }, test);
        if (hit)
            return true;
    }
    return false;
}

bool MeshCollision::checkCollision(const duz::core::triangle3df& triangle, const duz::core::line3df& localLine) const
{
    const vector3df& a = triangle.pointA;
    const vector3df& b = triangle.pointB;
    const vector3df& c = triangle.pointC;
    // Cheap rejection before any plane arithmetic: all three corners must lie strictly beyond the
    // same face of the segment's box. With X bounds 0 to 10, corners at 11, 12 and 15 are dropped,
    // while 9, 12 and 15 go on.
    if ((a.X < m_segMinX && b.X < m_segMinX && c.X < m_segMinX) ||
        (a.X > m_segMaxX && b.X > m_segMaxX && c.X > m_segMaxX) ||
        (a.Y < m_segMinY && b.Y < m_segMinY && c.Y < m_segMinY) ||
        (a.Y > m_segMaxY && b.Y > m_segMaxY && c.Y > m_segMaxY) ||
        (a.Z < m_segMinZ && b.Z < m_segMinZ && c.Z < m_segMinZ) ||
        (a.Z > m_segMaxZ && b.Z > m_segMaxZ && c.Z > m_segMaxZ))
        return false;

    vector3df n = (c - a).crossProduct(b - a);
    n.normalize();
    const float nd = n.dotProduct(m_segDir);
    // Guards the division below. Only the size of nd matters, so triangles are hit from either
    // side.
    if (std::fabs(nd) <= 1e-6f)
        return false;
    const vector3df& s = localLine.start;
    const vector3df& e = localLine.end;
    // m_segDir has unit length, so t is a distance. For the plane Z = 0, a start at Z = 10 and
    // direction (0, 0, -1), t is 10.
    const float t = -(n.dotProduct(s) - n.dotProduct(a)) / nd;
    const vector3df p = s + m_segDir * t;
    if (!duz::core::triangle3df::isOnSameSide(p, a, b, c) || !duz::core::triangle3df::isOnSameSide(p, b, a, c) ||
        !duz::core::triangle3df::isOnSameSide(p, c, a, b))
        return false;
    // The plane hit may lie outside the segment, so it must be nearer to both ends than the
    // segment is long. At t = 10, a length of 20 passes (100 < 400) and a length of 8 fails (100
    // against 64).
    return p.getDistanceFromSQ(s) < m_segLengthSq && p.getDistanceFromSQ(e) < m_segLengthSq;
}

/*
 * Copies a mesh's triangles into one flat list at construction and answers a query by transforming
 * the front of that list into the caller's array. The stored corners stay in the mesh's own space;
 * the node's absolute transformation is read anew for each query, so a node that moves needs no
 * rebuild. The three query forms end in the same writer, which cuts the output to the caller's
 * capacity. A caller that wants the whole list sizes its array by the triangle count first.
 */
#include "scene/CTriangleSelector.h"

#include "scene/IMesh.h"
#include "scene/ISceneNode.h"
#include "scene/meshTriangles.h"
#include "video/S3DVertexComponentArrays.h"

namespace duz
{
namespace scene
{

namespace
{

// Appends the triangles of one buffer, each stored as (P2, P1, P0) of its
// index triple (i0, i1, i2). Triples naming a vertex the buffer lacks are
// skipped and an incomplete last triple is ignored (forEachTriangle), and
// the index list is read at its own width.
void appendSelectorTriangles(const IMeshBuffer* mb, core::array<core::triangle3df>& out)
{
    if (mb->getVertexType() == video::EVT_COMPONENT_ARRAYS)
    {
        const auto* arrays = static_cast<const video::S3DVertexComponentArrays*>(mb->getVertices());
        if (!arrays)
            return;
        video::S3DVertexComponentArrays::SAccessorEx<f32> floats;
        // A return of 0 means the accessor is ready. Positions are tried as floats first, then as
        // 16-bit integers; a buffer whose positions are neither adds no triangles.
        if (arrays->getPositionAccessor(floats) == 0)
        {
            meshtri::forEachTriangle(mb, [&](u32 i0, u32 i1, u32 i2) {
                out.push_back(core::triangle3df(floats.getVector3(i2), floats.getVector3(i1), floats.getVector3(i0)));
            });
            return;
        }
        video::S3DVertexComponentArrays::SAccessorEx<s16> shorts;
        if (arrays->getPositionAccessor(shorts) == 0)
        {
            meshtri::forEachTriangle(mb, [&](u32 i0, u32 i1, u32 i2) {
                out.push_back(core::triangle3df(shorts.getVector3(i2), shorts.getVector3(i1), shorts.getVector3(i0)));
            });
        }
        return;
    }
    meshtri::forEachTriangle(mb, [&](u32 i0, u32 i1, u32 i2) {
        out.push_back(core::triangle3df(mb->getPosition(i2), mb->getPosition(i1), mb->getPosition(i0)));
    });
}

} // namespace

CTriangleSelector::CTriangleSelector(const IMesh* mesh, const ISceneNode* node) : SceneNode(node)
{
    Triangles.set_granularity(1);
    if (!mesh)
        return;
    const u32 bufferCount = mesh->getMeshBufferCount();
    u64 total = 0;
    for (u32 i = 0; i < bufferCount; ++i)
    {
        const IMeshBuffer* mb = mesh->getMeshBuffer(i);
        // Divided per buffer, because each one drops its own incomplete last triple: two buffers
        // of 5 indices give 1 + 1 = 2, where 10 / 3 would give 3. Skipped triples can make the
        // real number smaller, so the total is an upper bound.
        if (mb)
            total += mb->getIndexCount() / 3;
    }
    Triangles.reallocate(static_cast<u32>(total));
    for (u32 i = 0; i < bufferCount; ++i)
    {
        const IMeshBuffer* mb = mesh->getMeshBuffer(i);
        if (mb)
            appendSelectorTriangles(mb, Triangles);
    }
}

CTriangleSelector::CTriangleSelector(const ISceneNode* node) : SceneNode(node)
{
    Triangles.set_granularity(1);
}

CTriangleSelector::CTriangleSelector(const core::aabbox3d<f32>& /*box*/, const ISceneNode* node) : SceneNode(node)
{
    Triangles.set_granularity(1);
}

s32 CTriangleSelector::getTriangleCount() const
{
    return static_cast<s32>(Triangles.size());
}

core::matrix4 CTriangleSelector::worldTransform(const core::matrix4* transform) const
{
    core::matrix4 m;
    if (transform)
        m = *transform;
    // Without a node the stored corners count as world space already, and only the caller's
    // transform applies.
    if (SceneNode)
        m *= SceneNode->getAbsoluteTransformation();
    return m;
}

void CTriangleSelector::writeTransformed(const core::triangle3df* list, u32 count, const core::matrix4& m,
                                         core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount)
{
    // Holds the count to the capacity: 10 triangles into room for 4 write 4, and a negative
    // capacity writes none. The result is the number written, so a full array does not tell
    // whether more were left.
    s32 n = static_cast<s32>(count);
    if (arraySize < n)
        n = arraySize < 0 ? 0 : arraySize;
    for (s32 i = 0; i < n; ++i)
    {
        const core::triangle3df& t = list[i];
        m.transformVect(triangles[i].pointA, t.pointA);
        m.transformVect(triangles[i].pointB, t.pointB);
        m.transformVect(triangles[i].pointC, t.pointC);
    }
    outTriangleCount = n;
}

void CTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                     const core::matrix4* transform) const
{
    writeTransformed(Triangles.const_pointer(), Triangles.size(), worldTransform(transform), triangles, arraySize, outTriangleCount);
}

void CTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                     const core::aabbox3d<f32>& /*box*/, const core::matrix4* transform) const
{
    getTriangles(triangles, arraySize, outTriangleCount, transform);
}

void CTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                     const core::line3d<f32>& /*line*/, const core::matrix4* transform) const
{
    getTriangles(triangles, arraySize, outTriangleCount, transform);
}

} // namespace scene
} // namespace duz

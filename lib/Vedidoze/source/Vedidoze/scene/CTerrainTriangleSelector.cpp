/*
 * Copies a terrain's triangles into one list per patch, each with the patch's bounding box, and
 * answers queries from that copy. The constructor fills it through setTriangleData; nothing else
 * here refreshes it, so a later change in the terrain shows only after another call. The
 * getTriangles overloads differ in the box test they hand to writePatches, which does the copying
 * out. Query boxes and lines are compared with the stored boxes as they are; the transform touches
 * only the triangles written.
 */
#include "scene/CTerrainTriangleSelector.h"

#include "scene/CTerrainSceneNode.h"

#include <cmath>

namespace duz
{
namespace scene
{

CTerrainTriangleSelector::CTerrainTriangleSelector(ITerrainSceneNode* node, s32 LOD) : SceneNode(node)
{
    setTriangleData(node, LOD);
}

CTerrainTriangleSelector::~CTerrainTriangleSelector() = default;

void CTerrainTriangleSelector::setTriangleData(ITerrainSceneNode* node, s32 LOD)
{
    // Emptied before the cast, so a node of another kind leaves an empty selector rather than the
    // previous terrain's triangles.
    TrianglePatches.TrianglePatchArray.clear();
    TrianglePatches.NumPatches = 0;
    TrianglePatches.TotalTriangles = 0;
    // Only the stock terrain lays out its patches as this copy reads them.
    auto* terrain = dynamic_cast<CTerrainSceneNode*>(node);
    if (!terrain)
        return;

    const auto* vertices = static_cast<const video::S3DVertex2TCoords*>(terrain->getRenderBuffer()->getVertices());
    const u32 vertexCount = terrain->getRenderBuffer()->getVertexCount();
    const s32 count = terrain->getPatchCount();
    TrianglePatches.NumPatches = count * count;
    TrianglePatches.TrianglePatchArray.reallocate(static_cast<u32>(count * count));
    for (s32 i = 0; i < count * count; ++i)
        TrianglePatches.TrianglePatchArray.push_back(SGeoMipMapTrianglePatch());

    // Each triangle is stored with its corners reversed, as the mesh
    // selector stores them: the terrain's top is its front face, and the
    // sliding collision's normal (C - A) × (B - A) of the reversed corners
    // points up, the side a body walking on it meets.
    core::array<u32> indices;
    s32 k = 0;
    // z runs fastest, so patch (x, z) lies at x * count + z: with count 4, patch (2, 1) is number
    // 9.
    for (s32 x = 0; x < count; ++x)
        for (s32 z = 0; z < count; ++z, ++k)
        {
            SGeoMipMapTrianglePatch& patch = TrianglePatches.TrianglePatchArray[k];
            patch.NumTriangles = 0;
            patch.Box = terrain->getBoundingBox(x, z);
            const s32 n = terrain->getIndicesForPatch(indices, x, z, LOD);
            // A patch without indices keeps its slot and box with a count of 0, so the numbering
            // of the later ones holds.
            if (n <= 0)
                continue;
            patch.Triangles.reallocate(static_cast<u32>(n / 3));
            for (s32 i = 0; i + 2 < n; i += 3)
            {
                // A triangle naming a vertex outside the buffer is dropped. NumTriangles can then
                // end below n / 3 but stays equal to the list's length, which writePatches relies
                // on.
                if (indices[i] >= vertexCount || indices[i + 1] >= vertexCount || indices[i + 2] >= vertexCount)
                    continue;
                patch.Triangles.push_back(core::triangle3df(vertices[indices[i + 2]].Pos,
                                                            vertices[indices[i + 1]].Pos, vertices[indices[i]].Pos));
                ++patch.NumTriangles;
            }
            TrianglePatches.TotalTriangles += patch.NumTriangles;
        }
}

template <class Accept>
void CTerrainTriangleSelector::writePatches(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                            const core::matrix4* transform, const Accept& accept) const
{
    core::matrix4 m;
    if (transform)
        m = *transform;
    const s32 limit = arraySize < TrianglePatches.TotalTriangles ? arraySize : TrianglePatches.TotalTriangles;
    s32 p = 0;
    for (u32 j = 0; j < TrianglePatches.TrianglePatchArray.size(); ++j)
    {
        const SGeoMipMapTrianglePatch& patch = TrianglePatches.TrianglePatchArray[j];
        // A patch too large for the room left is passed over, yet a smaller later one may still
        // fit: with limit 100 and 80 written, a patch of 32 is skipped and one of 18 brings p to
        // 98.
        if (patch.NumTriangles <= 0 || p + patch.NumTriangles > limit || !accept(patch.Box))
            continue;
        for (s32 i = 0; i < patch.NumTriangles; ++i)
        {
            core::triangle3df t = patch.Triangles[i];
            m.transformVect(t.pointA);
            m.transformVect(t.pointB);
            m.transformVect(t.pointC);
            triangles[p + i] = t;
        }
        p += patch.NumTriangles;
    }
    outTriangleCount = p;
}

void CTerrainTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                            const core::matrix4* transform) const
{
    writePatches(triangles, arraySize, outTriangleCount, transform, [](const core::aabbox3df&) { return true; });
}

void CTerrainTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                            const core::aabbox3d<f32>& box, const core::matrix4* transform) const
{
    writePatches(triangles, arraySize, outTriangleCount, transform, [&box](const core::aabbox3df& b) {
        // Boxes that merely touch count as meeting.
        return b.MinEdge.X <= box.MaxEdge.X && b.MinEdge.Y <= box.MaxEdge.Y && b.MinEdge.Z <= box.MaxEdge.Z &&
               b.MaxEdge.X >= box.MinEdge.X && b.MaxEdge.Y >= box.MinEdge.Y && b.MaxEdge.Z >= box.MinEdge.Z;
    });
}

void CTerrainTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                            const core::line3d<f32>& line, const core::matrix4* transform) const
{
    const core::vector3df m = line.getMiddle();
    core::vector3df v = line.getVector();
    // Half the length must be taken before v becomes a unit vector. A line of length 0 keeps v and
    // h at 0, which turns the tests below into whether the point lies in the box.
    const f32 h = v.getLength() * 0.5f;
    if (v.getLengthSQ() != 0.0f)
        v.normalize();
    writePatches(triangles, arraySize, outTriangleCount, transform, [&](const core::aabbox3df& b) {
        const core::vector3df t = b.getCenter() - m;
        const core::vector3df e = (b.MaxEdge - b.MinEdge) * 0.5f;
        // Separating axis test: first the box's own three axes, then the cross products of the
        // line with each of them.
        if (std::fabs(t.X) > e.X + h * std::fabs(v.X) || std::fabs(t.Y) > e.Y + h * std::fabs(v.Y) ||
            std::fabs(t.Z) > e.Z + h * std::fabs(v.Z))
            return false;
        if (std::fabs(t.Y * v.Z - t.Z * v.Y) > e.Y * std::fabs(v.Z) + e.Z * std::fabs(v.Y))
            return false;
        if (std::fabs(t.Z * v.X - t.X * v.Z) > e.X * std::fabs(v.Z) + e.Z * std::fabs(v.X))
            return false;
        // A box of half size 1 at the origin and a line from (0, 3, 0) to (3, 0, 0) overlap on all
        // three box axes, but here 2.12 exceeds 1.41, so the patch is refused.
        if (std::fabs(t.X * v.Y - t.Y * v.X) > e.X * std::fabs(v.Y) + e.Y * std::fabs(v.X))
            return false;
        return true;
    });
}

} // namespace scene
} // namespace duz

/*
 * Sorts the triangles gathered by the base class into an oct-tree once, at construction, and
 * answers box and line queries from it. The tree stays in the mesh's own space: a query is carried
 * into that space by the node's inverse transformation, and the triangles found are written out
 * through the world matrix. A moved node therefore needs no rebuild. Whole subtrees are passed
 * over by their boxes, so a result may hold triangles that the box or line does not touch.
 */
#include "scene/COctTreeTriangleSelector.h"

#include "os/os.h"
#include "scene/ISceneNode.h"
#include "scene/nodeTransformInverse.h"

#include <cstdio>

namespace duz
{
namespace scene
{

namespace
{

void writeOctTreeTriangle(const core::triangle3df& t, const core::matrix4& m, core::triangle3df& out)
{
    // The first argument of transformVect receives the result and the second is the point to
    // transform.
    m.transformVect(out.pointA, t.pointA);
    m.transformVect(out.pointB, t.pointB);
    m.transformVect(out.pointC, t.pointC);
}

// All three corners below the box's minimum, or all above its maximum, on
// one axis.
bool octTreeTriangleOutsideBox(const core::triangle3df& t, const core::aabbox3d<f32>& b)
{
    const core::vector3df& p = t.pointA;
    const core::vector3df& q = t.pointB;
    const core::vector3df& r = t.pointC;
    // False does not prove contact. With a box from 0 to 1 on each axis, the triangle (2, 0.5, 0),
    // (0.5, 2, 0), (2, 2, 0) passes beyond a corner, yet no single axis separates it.
    return (p.X < b.MinEdge.X && q.X < b.MinEdge.X && r.X < b.MinEdge.X) ||
           (p.X > b.MaxEdge.X && q.X > b.MaxEdge.X && r.X > b.MaxEdge.X) ||
           (p.Y < b.MinEdge.Y && q.Y < b.MinEdge.Y && r.Y < b.MinEdge.Y) ||
           (p.Y > b.MaxEdge.Y && q.Y > b.MaxEdge.Y && r.Y > b.MaxEdge.Y) ||
           (p.Z < b.MinEdge.Z && q.Z < b.MinEdge.Z && r.Z < b.MinEdge.Z) ||
           (p.Z > b.MaxEdge.Z && q.Z > b.MaxEdge.Z && r.Z > b.MaxEdge.Z);
}

// The box moved by m as a box: the bounds of the moved corners, computed per
// axis from the smaller and larger products.
core::aabbox3d<f32> octTreeLocalBox(const core::aabbox3d<f32>& box, const core::matrix4& m)
{
    core::aabbox3d<f32> out;
    const f32 mins[3] = {box.MinEdge.X, box.MinEdge.Y, box.MinEdge.Z};
    const f32 maxs[3] = {box.MaxEdge.X, box.MaxEdge.Y, box.MaxEdge.Z};
    f32 lo[3], hi[3];
    for (u32 i = 0; i < 3; ++i)
    {
        // Elements 12 to 14 hold the translation, which shifts both bounds alike.
        lo[i] = hi[i] = m[12 + i];
        for (u32 j = 0; j < 3; ++j)
        {
            // A negative factor swaps the two ends, hence the comparison. For X from -1 to 2, a
            // factor of -2 and a translation of 5, the products are 2 and -4, giving bounds of 1
            // and 7.
            const f32 a = m[4 * j + i] * mins[j];
            const f32 b = m[4 * j + i] * maxs[j];
            lo[i] += a < b ? a : b;
            hi[i] += a < b ? b : a;
        }
    }
    out.MinEdge.set(lo[0], lo[1], lo[2]);
    out.MaxEdge.set(hi[0], hi[1], hi[2]);
    return out;
}

} // namespace

COctTreeTriangleSelector::COctTreeTriangleSelector(const IMesh* mesh, const ISceneNode* node,
                                                   s32 minimalPolysPerNode)
    : CTriangleSelector(mesh, node), MinimalPolysPerNode(minimalPolysPerNode)
{
    // The base class has filled Triangles by now. With none there is no root, and queries report 0
    // triangles.
    if (Triangles.empty())
        return;
    const u32 start = os::Timer::getRealTime();
    Root = new SOctTreeNode();
    // The root works on a copy, because splitting takes triangles out of a node while the base
    // class's list must stay whole.
    Root->Triangles = Triangles;
    constructOctTree(Root);
    const u32 end = os::Timer::getRealTime();
    c8 text[160];
    std::snprintf(text, sizeof(text), "Needed %ums to create OctTreeTriangleSelector.(%d nodes, %u polys)",
                  end - start, NodeCount, Triangles.size());
    os::Printer::log(text, ELL_INFORMATION);
}

COctTreeTriangleSelector::~COctTreeTriangleSelector()
{
    // Each node deletes its children, so this frees the whole tree.
    delete Root;
}

// The node must hold at least one triangle, since the first one seeds the box. Starting from that
// point also keeps the default box of -1 to 1 out of the bounds.
void COctTreeTriangleSelector::constructOctTree(SOctTreeNode* node)
{
    ++NodeCount;
    node->Box.reset(node->Triangles[0].pointA);
    for (u32 i = 0; i < node->Triangles.size(); ++i)
    {
        node->Box.addInternalPoint(node->Triangles[i].pointA);
        node->Box.addInternalPoint(node->Triangles[i].pointB);
        node->Box.addInternalPoint(node->Triangles[i].pointC);
    }
    // With a minimum of 32, a node of 32 triangles stays whole and one of 33 is split. The cast
    // keeps the comparison signed, so a negative minimum is not turned into a huge number.
    if (node->Box.isEmpty() || static_cast<s32>(node->Triangles.size()) <= MinimalPolysPerNode)
        return;

    const core::vector3df middle = node->Box.getCenter();
    core::vector3df corners[8];
    node->Box.getEdges(corners);

    core::array<core::triangle3df> kept;
    kept.set_granularity(1);
    for (u32 k = 0; k < 8; ++k)
    {
        // Starting at the centre and adding corner k yields that eighth of the box, whichever
        // direction the corner lies in.
        core::aabbox3d<f32> childBox(middle);
        childBox.addInternalPoint(corners[k]);

        SOctTreeNode* child = new SOctTreeNode();
        kept.clear();
        for (u32 i = 0; i < node->Triangles.size(); ++i)
        {
            // Only a triangle wholly inside the eighth moves down. In a box with X from 0 to 8,
            // one reaching from 3 to 5 crosses the middle at 4 and stays in this node.
            if (node->Triangles[i].isTotalInsideBox(childBox))
                child->Triangles.push_back(node->Triangles[i]);
            else
                kept.push_back(node->Triangles[i]);
        }
        // The list shrinks before the next eighth is tried, so a triangle ends up in one node
        // only.
        node->Triangles = kept;

        // An empty child must not be recursed into, as its first triangle would be read. Its slot
        // stays null and it is not counted.
        if (child->Triangles.empty())
        {
            delete child;
            continue;
        }
        node->Children[k] = child;
        constructOctTree(child);
    }
}

core::matrix4 COctTreeTriangleSelector::inverseNodeTransformation() const
{
    core::matrix4 m;
    if (!SceneNode)
        return m;
    m = SceneNode->getAbsoluteTransformation();
    core::matrix4 inverse;
    if (nodexform::invertNodeTransformation(m, inverse))
        return inverse;
    return m;
}

void COctTreeTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                            const core::aabbox3d<f32>& box, const core::matrix4* transform) const
{
    // The box enclosing a rotated box is larger than the original, so the query may reach
    // additional nodes but misses none because of the rotation.
    const core::aabbox3d<f32> localBox = octTreeLocalBox(box, inverseNodeTransformation());
    const core::matrix4 world = worldTransform(transform);
    s32 written = 0;
    if (Root)
        getTrianglesFromOctTree(Root, written, arraySize, localBox, &world, triangles);
    outTriangleCount = written;
}

void COctTreeTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                            const core::line3d<f32>& line, const core::matrix4* transform) const
{
    core::line3d<f32> localLine(line);
    if (SceneNode)
    {
        const core::matrix4 inverse = inverseNodeTransformation();
        inverse.transformVect(localLine.start, line.start);
        inverse.transformVect(localLine.end, line.end);
    }
    // Seeding with one end and adding the other orders the bounds correctly whichever way the line
    // runs.
    core::aabbox3d<f32> lineBox(localLine.start);
    lineBox.addInternalPoint(localLine.end);

    const core::matrix4 world = worldTransform(transform);
    s32 written = 0;
    if (Root)
        getTrianglesFromOctTree(Root, written, arraySize, localLine, lineBox, &world, triangles);
    outTriangleCount = written;
}

void COctTreeTriangleSelector::getTrianglesFromOctTree(SOctTreeNode* node, s32& trianglesWritten, s32 maximumSize,
                                                       const core::aabbox3d<f32>& box,
                                                       const core::matrix4* transform,
                                                       core::triangle3df* triangles) const
{
    // A node's box also encloses the triangles of its descendants, so a miss here rules out the
    // entire subtree.
    if (!node->Box.intersectsWithBox(box))
        return;
    const s32 count = static_cast<s32>(node->Triangles.size());
    // trianglesWritten is shared by the whole recursion. With room for 10, a node of 8 and a child
    // of 5, the child writes 2, and later nodes add nothing.
    for (s32 i = 0; i < count && trianglesWritten < maximumSize; ++i)
    {
        writeOctTreeTriangle(node->Triangles[static_cast<u32>(i)], *transform, triangles[trianglesWritten]);
        ++trianglesWritten;
    }
    for (SOctTreeNode* child : node->Children)
        if (child)
            getTrianglesFromOctTree(child, trianglesWritten, maximumSize, box, transform, triangles);
}

void COctTreeTriangleSelector::getTrianglesFromOctTree(SOctTreeNode* node, s32& trianglesWritten, s32 maximumSize,
                                                       const core::line3d<f32>& line,
                                                       const core::aabbox3d<f32>& box,
                                                       const core::matrix4* transform,
                                                       core::triangle3df* triangles) const
{
    // The box of a slanting segment covers much space the segment never crosses, so the line test
    // rules out further nodes.
    if (!node->Box.intersectsWithBox(box) || !node->Box.intersectsWithLine(line))
        return;
    s32 count = static_cast<s32>(node->Triangles.size());
    if (count > maximumSize - trianglesWritten)
        count = maximumSize - trianglesWritten;
    for (s32 i = 0; i < count; ++i)
    {
        const core::triangle3df& t = node->Triangles[static_cast<u32>(i)];
        if (octTreeTriangleOutsideBox(t, box))
            continue;
        writeOctTreeTriangle(t, *transform, triangles[trianglesWritten]);
        ++trianglesWritten;
    }
    for (SOctTreeNode* child : node->Children)
        if (child)
            getTrianglesFromOctTree(child, trianglesWritten, maximumSize, line, box, transform, triangles);
}

} // namespace scene
} // namespace duz

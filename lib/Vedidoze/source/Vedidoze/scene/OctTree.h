// A tree of axis-aligned boxes over the triangles of a set of mesh chunks,
// each node splitting its box into eight at its centre. It answers two
// questions: which triangles lie in nodes reaching into a view frustum
// (gathered per chunk into buffers sized once, so a frame allocates
// nothing), and which node boxes touch a given box (debug drawing).
//
// A triangle sits in the deepest node whose box holds all three corners;
// one that crosses a splitting plane stays in the parent, and one that fits
// several children (on a plane, at the centre) goes to the first in corner
// order. The chunks stay with the caller and must outlive the tree.
#pragma once

#include "core/aabbox3d.h"
#include "core/array.h"
#include "core/duzTypes.h"
#include "scene/SViewFrustum.h"

namespace duz
{

template <class T>
class OctTree
{
public:
    //! One chunk of mesh data: vertices, a triangle list of 16-bit indices
    //! into them, and the material the owner draws it with.
    struct SMeshChunk
    {
        core::array<T> Vertices;
        core::array<u16> Indices;
        s32 MaterialIndex = 0;
    };

    //! The triangles of one chunk that belong to one tree node.
    struct SIndexChunk
    {
        core::array<u16> Indices;
        s32 MaterialIndex = 0;
    };

    //! What a frustum query gathered for one chunk.
    struct SIndexData
    {
        u16* Indices = nullptr;
        u32 UsedCount = 0;
        u32 Capacity = 0;
    };

    class OctTreeNode
    {
    public:
        // Takes indexChunks over (frees it when the node keeps nothing).
        OctTreeNode(u32& nodeCount, u32 parentDepth, const core::array<SMeshChunk>& meshChunks,
                    core::array<SIndexChunk>* indexChunks, s32 minimalPolysPerNode)
            : NodeBox(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f), NodeChunks(nullptr), Depth(parentDepth + 1)
        {
            ++nodeCount;
            for (OctTreeNode*& child : Children)
                child = nullptr;

            bool found = false;
            u32 total = 0;
            for (u32 c = 0; c < indexChunks->size(); ++c)
            {
                const core::array<u16>& indices = (*indexChunks)[c].Indices;
                const core::array<T>& vertices = meshChunks[c].Vertices;
                for (u32 i = 0; i < indices.size(); ++i)
                {
                    const core::vector3df& p = vertices[indices[i]].Pos;
                    if (!found)
                    {
                        NodeBox.reset(p);
                        found = true;
                    }
                    else
                        NodeBox.addInternalPoint(p);
                }
                total += indices.size();
            }
            if (!found)
            {
                delete indexChunks;
                return;
            }

            // The threshold counts indices, not triangles.
            if (minimalPolysPerNode < static_cast<s32>(total) && !NodeBox.isEmpty())
            {
                const core::vector3df middle = NodeBox.getCenter();
                core::vector3df edges[8];
                cornersInSplitOrder(edges);
                for (u32 k = 0; k < 8; ++k)
                {
                    core::aabbox3df childBox(middle);
                    childBox.addInternalPoint(edges[k]);

                    core::array<SIndexChunk>* taken = new core::array<SIndexChunk>();
                    taken->set_used(0);
                    taken->reallocate(meshChunks.size());
                    bool any = false;
                    for (u32 c = 0; c < meshChunks.size(); ++c)
                    {
                        SIndexChunk entry;
                        entry.MaterialIndex = meshChunks[c].MaterialIndex;
                        taken->push_back(entry);
                        core::array<u16>& own = (*indexChunks)[c].Indices;
                        core::array<u16>& moved = (*taken)[c].Indices;
                        const core::array<T>& vertices = meshChunks[c].Vertices;
                        // What stays is compacted in place, keeping its order.
                        u32 kept = 0;
                        for (u32 i = 0; i + 2 < own.size(); i += 3)
                        {
                            const u16 a = own[i], b = own[i + 1], d = own[i + 2];
                            if (isInsideInclusive(childBox, vertices[a].Pos) &&
                                isInsideInclusive(childBox, vertices[b].Pos) &&
                                isInsideInclusive(childBox, vertices[d].Pos))
                            {
                                moved.push_back(a);
                                moved.push_back(b);
                                moved.push_back(d);
                                any = true;
                            }
                            else
                            {
                                own[kept++] = a;
                                own[kept++] = b;
                                own[kept++] = d;
                            }
                        }
                        own.set_used(kept);
                    }
                    if (any)
                        Children[k] = new OctTreeNode(nodeCount, Depth, meshChunks, taken, minimalPolysPerNode);
                    else
                        delete taken;
                }
            }
            NodeChunks = indexChunks;
        }

        ~OctTreeNode()
        {
            delete NodeChunks;
            for (OctTreeNode* child : Children)
                delete child;
        }

        OctTreeNode(const OctTreeNode&) = delete;
        OctTreeNode& operator=(const OctTreeNode&) = delete;

        //! Appends the triangles of this node and of every node below that
        //! reaches into the frustum; callers reset the used counts first.
        void getPolys(const scene::SViewFrustum& frustum, SIndexData* gathered) const
        {
            core::vector3df edges[8];
            NodeBox.getEdges(edges);
            for (u32 p = 0; p < scene::SViewFrustum::VF_PLANE_COUNT; ++p)
            {
                const core::plane3d<f32>& plane = frustum.planes[p];
                bool allOutside = true;
                for (u32 e = 0; e < 8 && allOutside; ++e)
                    if (plane.Normal.dotProduct(edges[e]) + plane.D <= 0.000001f)
                        allOutside = false;
                if (allOutside)
                    return;
            }
            gatherAll(gathered, &frustum);
        }

        //! Appends every triangle of this node and below, unculled.
        void getAllPolys(SIndexData* gathered) const { gatherAll(gathered, nullptr); }

        //! Appends the boxes of the nodes that touch box, this one first.
        void getBoundingBoxes(const core::aabbox3df& box, core::array<const core::aabbox3df*>& out) const
        {
            if (!scene::SViewFrustum::boxesOverlap(NodeBox, box))
                return;
            out.push_back(&NodeBox);
            for (const OctTreeNode* child : Children)
                if (child)
                    child->getBoundingBoxes(box, out);
        }

        core::aabbox3df NodeBox;
        core::array<SIndexChunk>* NodeChunks;
        OctTreeNode* Children[8];
        u32 Depth;

    private:
        static bool isInsideInclusive(const core::aabbox3df& box, const core::vector3df& p)
        {
            return box.MinEdge.X <= p.X && p.X <= box.MaxEdge.X && box.MinEdge.Y <= p.Y && p.Y <= box.MaxEdge.Y &&
                   box.MinEdge.Z <= p.Z && p.Z <= box.MaxEdge.Z;
        }

        // Corner k: bit 2 the x side, bit 0 the y side, bit 1 the z side
        // (0 the minimum, 1 the maximum), each mirrored about the centre.
        void cornersInSplitOrder(core::vector3df* edges) const
        {
            const core::vector3df middle = NodeBox.getCenter();
            const core::vector3df half = NodeBox.MaxEdge - middle;
            for (u32 k = 0; k < 8; ++k)
                edges[k].set(k & 4 ? middle.X + half.X : middle.X - half.X,
                             k & 1 ? middle.Y + half.Y : middle.Y - half.Y,
                             k & 2 ? middle.Z + half.Z : middle.Z - half.Z);
        }

        void gatherAll(SIndexData* gathered, const scene::SViewFrustum* frustum) const
        {
            if (NodeChunks)
                for (u32 c = 0; c < NodeChunks->size(); ++c)
                {
                    const core::array<u16>& indices = (*NodeChunks)[c].Indices;
                    SIndexData& out = gathered[c];
                    // Every triangle sits in one node, so the capacity holds;
                    // the check keeps a caller that forgot the reset in bounds.
                    const u32 count = indices.size();
                    if (!count || out.UsedCount + count > out.Capacity)
                        continue;
                    for (u32 i = 0; i < count; ++i)
                        out.Indices[out.UsedCount + i] = indices[i];
                    out.UsedCount += count;
                }
            for (const OctTreeNode* child : Children)
                if (child)
                {
                    if (frustum)
                        child->getPolys(*frustum, gathered);
                    else
                        child->getAllPolys(gathered);
                }
        }
    };

    //! Builds the index data and the tree. A trailing partial triangle and
    //! triangles naming a vertex past the chunk's count are left out.
    OctTree(const core::array<SMeshChunk>& chunks, s32 minimalPolysPerNode)
        : RootNode(nullptr), GatheredIndices(nullptr), ChunkCount(chunks.size()), NodeCount(0)
    {
        GatheredIndices = new SIndexData[ChunkCount ? ChunkCount : 1];
        core::array<SIndexChunk>* indexChunks = new core::array<SIndexChunk>();
        indexChunks->reallocate(ChunkCount);
        for (u32 c = 0; c < ChunkCount; ++c)
        {
            const SMeshChunk& chunk = chunks[c];
            SIndexData& data = GatheredIndices[c];
            data.Capacity = chunk.Indices.size();
            data.UsedCount = 0;
            data.Indices = data.Capacity ? new u16[data.Capacity] : nullptr;

            SIndexChunk entry;
            entry.MaterialIndex = chunk.MaterialIndex;
            indexChunks->push_back(entry);
            core::array<u16>& copy = (*indexChunks)[c].Indices;
            copy.reallocate(chunk.Indices.size());
            const u32 vertexCount = chunk.Vertices.size();
            for (u32 i = 0; i + 2 < chunk.Indices.size(); i += 3)
            {
                const u16 a = chunk.Indices[i], b = chunk.Indices[i + 1], d = chunk.Indices[i + 2];
                if (a >= vertexCount || b >= vertexCount || d >= vertexCount)
                    continue;
                copy.push_back(a);
                copy.push_back(b);
                copy.push_back(d);
            }
        }
        RootNode = new OctTreeNode(NodeCount, 0, chunks, indexChunks, minimalPolysPerNode);
    }

    ~OctTree()
    {
        for (u32 c = 0; c < ChunkCount; ++c)
            delete[] GatheredIndices[c].Indices;
        delete[] GatheredIndices;
        delete RootNode;
    }

    OctTree(const OctTree&) = delete;
    OctTree& operator=(const OctTree&) = delete;

    //! Resets every used count, then gathers from the root: the triangles
    //! of the nodes reaching into the frustum, or all of them when frustum
    //! is null.
    void calculatePolys(const scene::SViewFrustum* frustum)
    {
        for (u32 c = 0; c < ChunkCount; ++c)
            GatheredIndices[c].UsedCount = 0;
        if (frustum)
            RootNode->getPolys(*frustum, GatheredIndices);
        else
            RootNode->getAllPolys(GatheredIndices);
    }

    OctTreeNode* RootNode;
    SIndexData* GatheredIndices;
    u32 ChunkCount;
    u32 NodeCount;
};

} // namespace duz

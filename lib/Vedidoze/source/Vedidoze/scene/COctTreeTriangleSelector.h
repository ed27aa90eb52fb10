// A mesh selector that also sorts its triangles into an oct-tree, so that
// box and line queries hand out only the triangles of the tree nodes the
// box or the line reaches.
#pragma once

#include "scene/CTriangleSelector.h"

namespace duz
{
namespace scene
{

class COctTreeTriangleSelector : public CTriangleSelector
{
public:
    struct SOctTreeNode
    {
        SOctTreeNode()
        {
            Triangles.set_granularity(1);
            for (SOctTreeNode*& child : Children)
                child = nullptr;
        }
        ~SOctTreeNode()
        {
            for (SOctTreeNode* child : Children)
                delete child;
        }
        SOctTreeNode(const SOctTreeNode&) = delete;
        SOctTreeNode& operator=(const SOctTreeNode&) = delete;

        core::array<core::triangle3df> Triangles;
        // Child k covers the part of the box between its centre and corner k.
        SOctTreeNode* Children[8];
        // The box of the node's triangles as they were before the split.
        core::aabbox3d<f32> Box = core::aabbox3d<f32>(-1, -1, -1, 1, 1, 1);
    };

    // A node holding minimalPolysPerNode triangles or fewer is not split.
    // Building the tree is timed and logged.
    COctTreeTriangleSelector(const IMesh* mesh, const ISceneNode* node, s32 minimalPolysPerNode);
    ~COctTreeTriangleSelector() override;

    using CTriangleSelector::getTriangles;
    // Every triangle of each tree node whose box overlaps the box.
    void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                      const core::aabbox3d<f32>& box, const core::matrix4* transform = nullptr) const override;
    // The triangles of the tree nodes the segment reaches, passing over those
    // wholly on one side of the segment's box.
    void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                      const core::line3d<f32>& line, const core::matrix4* transform = nullptr) const override;

    // The number of tree nodes built, root included.
    s32 getNodeCount() const { return NodeCount; }
    const SOctTreeNode* getRoot() const { return Root; }

private:
    void constructOctTree(SOctTreeNode* node);
    void getTrianglesFromOctTree(SOctTreeNode* node, s32& trianglesWritten, s32 maximumSize,
                                 const core::aabbox3d<f32>& box, const core::matrix4* transform,
                                 core::triangle3df* triangles) const;
    void getTrianglesFromOctTree(SOctTreeNode* node, s32& trianglesWritten, s32 maximumSize,
                                 const core::line3d<f32>& line, const core::aabbox3d<f32>& box,
                                 const core::matrix4* transform, core::triangle3df* triangles) const;
    // The node's inverse absolute transformation (the identity without a
    // node); a singular one is used as it is.
    core::matrix4 inverseNodeTransformation() const;

    SOctTreeNode* Root = nullptr;
    s32 NodeCount = 0;
    s32 MinimalPolysPerNode;
};

} // namespace scene
} // namespace duz

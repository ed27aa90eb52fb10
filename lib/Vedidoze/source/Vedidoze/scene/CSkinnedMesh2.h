// The source-mesh skinner: deforms a copy of another mesh's first buffer by
// a skin and a skeleton of scene nodes (found by scope id), each time it is
// asked for its mesh or animated.
#pragma once

#include "core/CMatrix4.h"
#include "core/array.h"
#include "scene/IAnimatedMesh.h"

namespace duz
{
namespace scene
{

class CSkin;
class IMeshBuffer;
class ISceneNode;

class CSkinnedMesh2 : public IAnimatedMesh
{
public:
    CSkinnedMesh2() = default;
    ~CSkinnedMesh2() override;
    CSkinnedMesh2(const CSkinnedMesh2&) = delete;
    CSkinnedMesh2& operator=(const CSkinnedMesh2&) = delete;

    u32 getMeshBufferCount() const override { return 1; }
    //! The copy, whatever the index.
    IMeshBuffer* getMeshBuffer(u32) const override { return MeshBuffer; }
    IMeshBuffer* getMeshBuffer(const video::SMaterial&) const override { return MeshBuffer; }
    const core::aabbox3d<f32>& getBoundingBox() const override { return BoundingBox; }
    void setBoundingBox(const core::aabbox3d<f32>&) override {}
    void setMaterialFlag(video::E_MATERIAL_FLAG, bool) override {}
    u32 getFrameCount() const override { return 1; }
    //! Skins, then returns the mesh itself.
    IMesh* getMesh(s32 frame, s32 detailLevel = 255, s32 startFrameLoop = -1, s32 endFrameLoop = -1) override;

    virtual void OnAnimate(u32 timeMs);

    void setSkin(const CSkin* skin);
    void setSkeleton(const ISceneNode* skeleton);
    //! Copies the source's first buffer (its vertex type kept).
    void setSource(const IMesh* source);
    //! Rebuilds the joint matrices, the deformed positions and the box.
    void skin();

private:
    void prepareSkeletonMtxPtrCache();
    void prepareSkeletonMtxCache();

    const IMesh* Source = nullptr;
    const CSkin* Skin = nullptr;
    const ISceneNode* Skeleton = nullptr;
    bool PointerCacheDirty = true;
    core::aabbox3d<f32> BoundingBox;
    core::vector3df Offset = core::vector3df(0, 0, 0);
    // Null where a joint names no node under the skeleton.
    core::array<const core::matrix4*> JointMatrixPointers;
    core::array<core::matrix4> JointMatrices;
    IMeshBuffer* MeshBuffer = nullptr;
};

} // namespace scene
} // namespace duz

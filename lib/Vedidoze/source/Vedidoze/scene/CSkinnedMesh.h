// The skinned mesh: built by the skeletal loaders (buffers, joints, keys,
// weights), finalized once, then animated by sampling the joints' keys and
// skinned on the processor, or driven through bone scene nodes.
#pragma once

#include "scene/ISkinnedMesh.h"
#include "scene/SSkinMeshBuffer.h"

namespace duz
{
namespace scene
{

class CSkinnedMesh : public ISkinnedMesh
{
public:
    CSkinnedMesh();
    ~CSkinnedMesh() override;
    CSkinnedMesh(const CSkinnedMesh&) = delete;
    CSkinnedMesh& operator=(const CSkinnedMesh&) = delete;

    //! The deepest a joint nests, its root at depth 1; a link below it is
    //! dropped on finalize.
    static constexpr u32 kMaxJointDepth = 256;

    // IMesh
    u32 getMeshBufferCount() const override { return LocalBuffers.size(); }
    IMeshBuffer* getMeshBuffer(u32 nr) const override;
    IMeshBuffer* getMeshBuffer(const video::SMaterial& material) const override;
    const core::aabbox3d<f32>& getBoundingBox() const override { return BoundingBox; }
    void setBoundingBox(const core::aabbox3d<f32>& box) override { BoundingBox = box; }
    void setMaterialFlag(video::E_MATERIAL_FLAG flag, bool newvalue) override;

    // IAnimatedMesh
    u32 getFrameCount() const override { return static_cast<u32>(AnimationFrames); }
    //! Frame -1 leaves the pose; any other animates to it and skins.
    IMesh* getMesh(s32 frame, s32 detailLevel = 255, s32 startFrameLoop = -1, s32 endFrameLoop = -1) override;
    E_ANIMATED_MESH_TYPE getMeshType() const override { return EAMT_SKINNED; }

    // ISkinnedMesh
    u32 getJointCount() const override { return AllJoints.size(); }
    const c8* getJointName(u32 number) const override;
    s32 getJointNumber(const c8* name) const override;
    //! Holds a reference to the other mesh while its keys drive this one.
    bool useAnimationFrom(const ISkinnedMesh* mesh) override;
    void updateNormalsWhenAnimating(bool on) override { AnimateNormals = on; }
    void setInterpolationMode(E_INTERPOLATION_MODE mode) override { InterpolationMode = mode; }
    void animateMesh(f32 frame, f32 blend) override;
    void skinMesh() override;
    void convertMeshToTangents() override;
    bool setHardwareSkinning(bool on) override;

    core::array<SSkinMeshBuffer*>& getMeshBuffers() override { return LocalBuffers; }
    core::array<SJoint*>& getAllJoints() override { return AllJoints; }
    const core::array<SJoint*>& getAllJoints() const override { return AllJoints; }
    void finalize() override;
    SSkinMeshBuffer* createBuffer() override;
    SJoint* createJoint(SJoint* parent = nullptr) override;
    SVertexWeight* createWeight(SJoint* joint) override;
    SPositionKey* createPositionKey(SJoint* joint) override;
    SScaleKey* createScaleKey(SJoint* joint) override;
    SRotationKey* createRotationKey(SJoint* joint) override;
    bool isStatic() override { return !HasAnimation; }

    //! Bone node i takes joint i's local animated matrix and hints; null
    //! entries are skipped, and the shorter list ends the walk.
    virtual void recoverJointsFromMesh(core::array<IBoneSceneNode*>& jointChildSceneNodes);
    virtual void transferJointsToMesh(const core::array<IBoneSceneNode*>& jointChildSceneNodes);
    virtual void transferOnlyJointsHintsToMesh(const core::array<IBoneSceneNode*>& jointChildSceneNodes);
    //! One bone node per joint, hung under its parent joint's node or the
    //! mesh node; the parents hold the only references. Without a mesh node
    //! the root joints' nodes are the caller's, who drops them.
    virtual void createJoints(core::array<IBoneSceneNode*>& jointChildSceneNodes,
                              IAnimatedMeshSceneNode* animatedMeshSceneNode, ISceneManager* sceneManager);

    //! The key lookup: outputs keep their values where no key applies.
    void getFrameData(f32 frame, SJoint* joint, core::vector3df& position, s32& positionHint,
                      core::vector3df& scale, s32& scaleHint, core::quaternion& rotation, s32& rotationHint);
    void buildAll_LocalAnimatedMatrices();
    //! Null, null: from every root joint.
    void buildAll_GlobalAnimatedMatrices(SJoint* joint = nullptr, SJoint* parentJoint = nullptr);
    void SkinJoint(SJoint* joint, SJoint* parentJoint);
    //! One vertex's frame from a triangle (positions and texture coordinates).
    void calculateTangents(core::vector3df& normal, core::vector3df& tangent, core::vector3df& binormal,
                           const core::vector3df& vt1, const core::vector3df& vt2, const core::vector3df& vt3,
                           const core::vector2df& tc1, const core::vector2df& tc2, const core::vector2df& tc3);

    // State for tests and the loaders' own checks.
    bool hasAnimation() const { return HasAnimation; }
    f32 getAnimationFrames() const { return AnimationFrames; }
    f32 getLastAnimatedFrame() const { return LastAnimatedFrame; }
    const core::array<SJoint*>& getRootJoints() const { return RootJoints; }

private:
    void checkForAnimation();
    void normalizeWeights();
    void calculateGlobalMatrices(SJoint* joint, SJoint* parentJoint);
    // Drops child links that close a cycle, give a joint a second parent or
    // nest joints deeper than kMaxJointDepth. Returns each joint's parent
    // index, or -1 for a root.
    core::array<s32> breakBadJointLinks();
    void cleanKeys(SJoint* joint);
    // The rigid parts follow their joints' global animated matrices.
    void placeAttachedBuffers();
    void releaseBorrowedAnimation();

    core::array<SSkinMeshBuffer*>* SkinningBuffers;
    core::array<SSkinMeshBuffer*> LocalBuffers;
    core::array<SJoint*> AllJoints;
    core::array<SJoint*> RootJoints;
    bool HasAnimation = false;
    bool PreparedForSkinning = false;
    f32 AnimationFrames = 0;
    f32 LastAnimatedFrame = 0;
    bool AnimateNormals = false;
    bool HardwareSkinning = false;
    E_INTERPOLATION_MODE InterpolationMode = EIM_LINEAR;
    core::aabbox3d<f32> BoundingBox;
    core::array<core::array<bool>> Vertices_Moved;
    // The mesh whose keys drive the joints (useAnimationFrom), held so that
    // the borrowed keys outlive their use here.
    const ISkinnedMesh* AnimationOwner = nullptr;
};

} // namespace scene
} // namespace duz

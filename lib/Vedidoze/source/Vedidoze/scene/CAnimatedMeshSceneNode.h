// The stock node that plays an animated mesh. The frame is recomputed from
// the engine clock in every OnAnimate (never accumulated), so a skipped
// frame costs nothing. One material copy per buffer; a mesh mixing opaque
// and transparent buffers registers for both passes and each pass draws
// only its own buffers. Skinned meshes can expose their joints as bone
// nodes and blend from one loop into the next; MD3 meshes keep their tags
// in world placement so that other animated nodes can hang from them.
#pragma once

#include "core/array.h"
#include "scene/IAnimatedMeshMD3.h"
#include "scene/IAnimatedMeshSceneNode.h"
#include "video/SMaterial.h"

namespace duz
{
namespace scene
{

class CShadowVolumeSceneNode;
class CSkinnedMesh;
class ISkinnedMesh;

class CAnimatedMeshSceneNode : public IAnimatedMeshSceneNode
{
public:
    //! The tag this node hangs from and the node's tags in world placement.
    struct SMD3Special
    {
        core::stringc Tagname;
        SMD3QuaterionTagList AbsoluteTagList;
    };

    // Not attached: no parent and no scene manager until added as a child.
    CAnimatedMeshSceneNode(IAnimatedMesh* mesh, s32 id,
                           const core::vector3df& position = core::vector3df(0, 0, 0),
                           const core::quaternion& rotation = core::quaternion(0, 0, 0, 1),
                           const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f));
    ~CAnimatedMeshSceneNode() override;

    // ---- IAnimatedMeshSceneNode ----
    void setCurrentFrame(f32 frame) override;
    bool setFrameLoop(s32 begin, s32 end) override;
    void setAnimationSpeed(f32 framesPerSecond) override;
    IShadowVolumeSceneNode* addShadowVolumeSceneNode(const IMesh* shadowMesh = nullptr, s32 id = -1,
                                                     bool zfailmethod = true, f32 infinity = 10000.0f) override;
    IBoneSceneNode* getJointNode(const c8* jointName) override;
    IBoneSceneNode* getJointNode(u32 jointID) override;
    u32 getJointCount() const override;
    IBoneSceneNode* getMS3DJointNode(const c8* jointName) override { return getJointNode(jointName); }
    IBoneSceneNode* getXJointNode(const c8* jointName) override { return getJointNode(jointName); }
    bool setMD2Animation(EMD2_ANIMATION_TYPE anim) override;
    bool setMD2Animation(const c8* animationName) override;
    f32 getFrameNr() const override { return CurrentFrameNr; }
    s32 getStartFrame() const override { return StartFrame; }
    s32 getEndFrame() const override { return EndFrame; }
    void setLoopMode(bool playAnimationLooped) override { Looping = playAnimationLooped; }
    void setAnimationEndCallback(IAnimationEndCallBack* callback = nullptr) override;
    void setReadOnlyMaterials(bool readonly) override { ReadOnlyMaterials = readonly; }
    bool isReadOnlyMaterials() const override { return ReadOnlyMaterials; }
    void setMesh(IAnimatedMesh* mesh) override;
    IAnimatedMesh* getMesh() override { return Mesh; }
    const SMD3QuaterionTag* getMD3TagTransformation(const core::stringc& tagname) override;
    void setJointMode(E_JOINT_UPDATE_ON_RENDER mode) override;
    void setTransitionTime(f32 seconds) override;
    void animateJoints(bool calculateAbsolutePositions = true) override;
    void setRenderFromIdentity(bool on) override { RenderFromIdentity = on; }

    // ---- ISceneNode ----
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;
    void OnRegisterSceneNode() override;
    void OnAnimate(u32 timeMs) override;
    bool animatesItself() const override { return true; }
    void render(void* renderData) override;
    //! The mesh's own box; the node's box without a mesh.
    const core::aabbox3d<f32>& getBoundingBox() const override;
    //! Removing the shadow only forgets it (it stays a child); a removed
    //! joint node leaves an empty entry.
    bool removeChild(ISceneNode* child) override;
    video::SMaterial& getMaterial(u32 i) override;
    u32 getMaterialCount() const override { return Materials.size(); }
    //! Also refreshes the world tags of an MD3 mesh.
    void updateAbsolutePosition(bool recursive = false) override;
    ESCENE_NODE_TYPE getType() const override { return ESNT_ANIMATED_MESH; }
    // A copy without parent, owned by the caller.
    ISceneNode* clone() override;

    //! The frame shown at a clock time; advances a running blend.
    f32 buildFrameNr(u32 timeMs);
    //! Saves the joints' placements and starts a blend of the transition time.
    void beginTransition();

    // State for tests and tools.
    u32 getBeginFrameTime() const { return BeginFrameTime; }
    //! Frames per millisecond.
    f32 getFramesPerMillisecond() const { return FramesPerSecond; }
    bool getLoopMode() const { return Looping; }
    E_JOINT_UPDATE_ON_RENDER getJointMode() const { return JointMode; }
    bool areJointsUsed() const { return JointsUsed; }
    u32 getTransitionTime() const { return TransitionTime; }
    f32 getTransitionRate() const { return Transiting; }
    f32 getTransitionBlend() const { return TransitingBlend; }
    const core::array<IBoneSceneNode*>& getJointNodes() const { return JointChildSceneNodes; }
    const core::array<core::matrix4>& getPretransitingSave() const { return PretransitingSave; }
    IShadowVolumeSceneNode* getShadowVolumeSceneNode() const;
    IAnimationEndCallBack* getAnimationEndCallback() const { return LoopCallBack; }
    const core::aabbox3d<f32>& getNodeBox() const { return Box; }
    bool isRenderFromIdentity() const { return RenderFromIdentity; }
    s32 getPassCount() const { return PassCount; }
    const SMD3Special& getMD3Special() const { return MD3Special; }

protected:
    //! Creates the joint nodes once, for a skinned mesh.
    void checkJoints();
    //! The mesh as the engine's skinned mesh, or null.
    CSkinnedMesh* jointMesh() const;
    ISkinnedMesh* skinnedMesh() const;
    //! Empties the entries of joint nodes that left this node's subtree.
    void releaseDetachedJoints();
    //! Runs updateAbsolutePositionOfAllChildren on the root joints' nodes.
    void updateRootJointNodes();
    //! The mesh to draw this frame (skinned meshes are animated and skinned
    //! here); null when there is nothing to draw.
    IMesh* meshForRender();
    //! The world transformation of buffer i of the drawn mesh.
    core::matrix4 bufferWorld(u32 i) const;
    const video::SMaterial& materialFor(u32 i, const IMeshBuffer* buffer) const;
    void drawDebugViews(IMesh* m);

    core::array<video::SMaterial> Materials;
    core::aabbox3d<f32> Box;
    IAnimatedMesh* Mesh = nullptr;
    u32 BeginFrameTime = 0;
    s32 StartFrame = 0;
    s32 EndFrame = 0;
    //! Frames per millisecond, despite the name.
    f32 FramesPerSecond = 0.025f;
    f32 CurrentFrameNr = 0.0f;
    E_JOINT_UPDATE_ON_RENDER JointMode = EJUOR_NONE;
    bool JointsUsed = false;
    u32 TransitionTime = 0;
    f32 Transiting = 0.0f;
    f32 TransitingBlend = 0.0f;
    bool Looping = true;
    bool ReadOnlyMaterials = false;
    IAnimationEndCallBack* LoopCallBack = nullptr;
    s32 PassCount = 0;
    CShadowVolumeSceneNode* Shadow = nullptr;
    //! One per joint; each holds a reference of this node's so that a joint
    //! node removed from the scene cannot leave a dangling entry.
    core::array<IBoneSceneNode*> JointChildSceneNodes;
    core::array<core::matrix4> PretransitingSave;
    bool RenderFromIdentity = false;
    SMD3Special MD3Special;
};

} // namespace scene
} // namespace duz

// A scene node that plays an animated mesh: a loop of the mesh's frames
// against the engine clock, one material per buffer, an optional stencil
// shadow, joint nodes of skinned meshes and the tags of MD3 meshes.
#pragma once

#include "core/string.h"
#include "scene/IAnimatedMeshMD2.h"
#include "scene/ISceneNode.h"

namespace duz
{
namespace scene
{

class IAnimatedMesh;
class IAnimatedMeshSceneNode;
class IBoneSceneNode;
class IMesh;
class IShadowVolumeSceneNode;
struct SMD3QuaterionTag;

enum E_JOINT_UPDATE_ON_RENDER
{
    //! The joints are neither read nor written by the node.
    EJUOR_NONE = 0,
    //! The joint nodes are read from the mesh after it was animated.
    EJUOR_READ = 1,
    //! The joint nodes drive the mesh.
    EJUOR_CONTROL = 2
};

//! Told when a node that does not loop passes the end of its animation.
class IAnimationEndCallBack : public virtual IReferenceCounted
{
public:
    virtual void animationEnded(IAnimatedMeshSceneNode* node) = 0;
};

class IAnimatedMeshSceneNode : public ISceneNode
{
public:
    using ISceneNode::ISceneNode;

    //! Jumps to a frame, held inside the loop.
    virtual void setCurrentFrame(f32 frame) = 0;
    //! Chooses the loop (clamped to the mesh's frames) and shows its start.
    virtual bool setFrameLoop(s32 begin, s32 end) = 0;
    //! Negative rates play backwards.
    virtual void setAnimationSpeed(f32 framesPerSecond) = 0;
    //! Null without stencil support or when the node has a shadow already;
    //! a null mesh casts the node's own.
    virtual IShadowVolumeSceneNode* addShadowVolumeSceneNode(const IMesh* shadowMesh = nullptr, s32 id = -1,
                                                             bool zfailmethod = true, f32 infinity = 10000.0f) = 0;
    virtual IBoneSceneNode* getJointNode(const c8* jointName) = 0;
    virtual IBoneSceneNode* getJointNode(u32 jointID) = 0;
    virtual u32 getJointCount() const = 0;
    virtual IBoneSceneNode* getMS3DJointNode(const c8* jointName) = 0;
    virtual IBoneSceneNode* getXJointNode(const c8* jointName) = 0;
    //! False unless the mesh is an MD2 mesh.
    virtual bool setMD2Animation(EMD2_ANIMATION_TYPE anim) = 0;
    //! False unless the mesh is an MD2 mesh with an animation of that name.
    virtual bool setMD2Animation(const c8* animationName) = 0;
    // The current frame, with its fraction.
    virtual f32 getFrameNr() const = 0;
    virtual s32 getStartFrame() const = 0;
    virtual s32 getEndFrame() const = 0;
    virtual void setLoopMode(bool playAnimationLooped) = 0;
    //! The node holds a reference to the callback; null removes it.
    virtual void setAnimationEndCallback(IAnimationEndCallBack* callback = nullptr) = 0;
    virtual void setReadOnlyMaterials(bool readonly) = 0;
    virtual bool isReadOnlyMaterials() const = 0;
    //! A null mesh is ignored.
    virtual void setMesh(IAnimatedMesh* mesh) = 0;
    // The node's animated mesh, not grabbed.
    virtual IAnimatedMesh* getMesh() = 0;
    //! The tag of that name in world placement; an unknown name adds one at
    //! the node's own placement.
    virtual const SMD3QuaterionTag* getMD3TagTransformation(const core::stringc& tagname) = 0;
    virtual void setJointMode(E_JOINT_UPDATE_ON_RENDER mode) = 0;
    //! The length of the blend between two animations; 0 changes nothing.
    virtual void setTransitionTime(f32 seconds) = 0;
    virtual void animateJoints(bool calculateAbsolutePositions = true) = 0;
    //! Draws the buffers with the identity as world transformation.
    virtual void setRenderFromIdentity(bool on) = 0;
};

} // namespace scene
} // namespace duz

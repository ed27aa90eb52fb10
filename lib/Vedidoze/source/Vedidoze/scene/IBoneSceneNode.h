// A joint of a skinned mesh in the scene graph: nodes attached to it follow
// the joint. It draws nothing.
#pragma once

#include "scene/ISceneNode.h"

namespace duz
{
namespace scene
{

enum E_BONE_ANIMATION_MODE
{
    EBAM_AUTOMATIC = 0,
    EBAM_ANIMATED,
    EBAM_UNANIMATED,
    EBAM_COUNT
};

enum E_BONE_SKINNING_SPACE
{
    //! The joint's transformation is relative to its parent joint.
    EBSS_LOCAL = 0,
    //! The joint's transformation is its place in the mesh.
    EBSS_GLOBAL,
    EBSS_COUNT
};

//! The attribute names of the animation modes, null-terminated.
extern const c8* const BoneAnimationModeNames[];

class IBoneSceneNode : public ISceneNode
{
public:
    IBoneSceneNode(ISceneNode* parent, ISceneManager* manager, s32 id = -1) : ISceneNode(parent, manager, id) {}

    virtual const c8* getBoneName() const = 0;
    virtual u32 getBoneIndex() const = 0;
    virtual bool setAnimationMode(E_BONE_ANIMATION_MODE mode) = 0;
    virtual E_BONE_ANIMATION_MODE getAnimationMode() const = 0;
    virtual void setSkinningSpace(E_BONE_SKINNING_SPACE space) = 0;
    virtual E_BONE_SKINNING_SPACE getSkinningSpace() const = 0;
    //! Parents before children, to any depth.
    virtual void updateAbsolutePositionOfAllChildren() = 0;

    void render(void*) override {}

    // The skinned mesh keeps its joints' key hints here between frames.
    s32 positionHint = -1;
    s32 scaleHint = -1;
    s32 rotationHint = -1;
};

} // namespace scene
} // namespace duz

// The bone node: one joint of a skinned mesh, made by the mesh's
// createJoints. Its animators run only while it is visible, and its
// absolute transformation is brought up to date by its animated node.
#pragma once

#include "scene/IBoneSceneNode.h"

namespace duz
{
namespace scene
{

class CBoneSceneNode : public IBoneSceneNode
{
public:
    CBoneSceneNode(ISceneNode* parent, ISceneManager* manager, s32 id = -1, u32 boneIndex = 0,
                   const c8* boneName = nullptr);

    const c8* getBoneName() const override { return getName(); }
    u32 getBoneIndex() const override { return BoneIndex; }
    bool setAnimationMode(E_BONE_ANIMATION_MODE mode) override
    {
        AnimationMode = mode;
        return true;
    }
    E_BONE_ANIMATION_MODE getAnimationMode() const override { return AnimationMode; }
    void setSkinningSpace(E_BONE_SKINNING_SPACE space) override { SkinningSpace = space; }
    E_BONE_SKINNING_SPACE getSkinningSpace() const override { return SkinningSpace; }
    void updateAbsolutePositionOfAllChildren() override;

    const core::aabbox3d<f32>& getBoundingBox() const override { return Box; }
    //! Only while visible: the animators, then the children. The node's own
    //! absolute transformation is left to updateAbsolutePositionOfAllChildren.
    void OnAnimate(u32 timeMs) override;
    bool animatesItself() const override { return true; }

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    //! "BoneIndex", "AnimationMode", "BoneName", then the base's attributes,
    //! whose "Name" replaces the bone name.
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

private:
    static void updateAbsolutePositionOfAllChildrenOf(ISceneNode* node);

    u32 BoneIndex;
    core::aabbox3d<f32> Box;
    E_BONE_ANIMATION_MODE AnimationMode = EBAM_AUTOMATIC;
    E_BONE_SKINNING_SPACE SkinningSpace = EBSS_LOCAL;
};

} // namespace scene
} // namespace duz

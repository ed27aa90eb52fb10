/*
 * Animates one joint of a skeleton, refreshes the absolute transformations of the joint and
 * everything below it, and reads and writes the joint's settings as attributes. OnAnimate runs the
 * animators and passes the call down to the children, while updateAbsolutePositionOfAllChildren is
 * a separate step that walks the whole subtree.
 */
#include "scene/CBoneSceneNode.h"

#include "io/IAttributes.h"
#include "scene/ISceneNodeAnimator.h"

#include <cstring>

namespace duz
{
namespace scene
{

// The index in this table is the enum's numeric value for both writing and reading, so the order
// must match E_BONE_ANIMATION_MODE. The closing nullptr ends the search in deserializeAttributes.
const c8* const BoneAnimationModeNames[] = {"automatic", "animated", "unanimated", nullptr};

CBoneSceneNode::CBoneSceneNode(ISceneNode* parent, ISceneManager* manager, s32 id, u32 boneIndex,
                               const c8* boneName)
    : IBoneSceneNode(parent, manager, id), BoneIndex(boneIndex)
{
    setName(boneName);
}

void CBoneSceneNode::OnAnimate(u32 timeMs)
{
    if (!IsVisible)
        return;
    // The next entry is taken before each call, so an animator or a child
    // may take itself out of its list.
    for (auto it = Animators.begin(); it != Animators.end();)
    {
        ISceneNodeAnimator* animator = *it;
        ++it;
        animator->animateNode(this, timeMs);
    }
    for (auto it = Children.begin(); it != Children.end();)
    {
        ISceneNode* child = *it;
        ++it;
        child->OnAnimate(timeMs);
    }
}

void CBoneSceneNode::updateAbsolutePositionOfAllChildrenOf(ISceneNode* node)
{
    for (ISceneNode* child : node->getChildren())
    {
        // The child is updated before the walk goes below it, because each grandchild builds on
        // its parent's absolute transformation.
        child->updateAbsolutePosition(false);
        updateAbsolutePositionOfAllChildrenOf(child);
    }
}

void CBoneSceneNode::updateAbsolutePositionOfAllChildren()
{
    updateAbsolutePosition(false);
    updateAbsolutePositionOfAllChildrenOf(this);
}

void CBoneSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IBoneSceneNode::serializeAttributes(out, options);
    out->addInt("BoneIndex", static_cast<s32>(BoneIndex));
    out->addEnum("AnimationMode", static_cast<s32>(AnimationMode), BoneAnimationModeNames);
}

void CBoneSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    BoneIndex = static_cast<u32>(in->getAttributeAsInt("BoneIndex"));
    // A null or unknown name matches nothing and leaves AnimationMode unchanged, while
    // "unanimated" matches at i = 2 and is stored as value 2.
    const c8* mode = in->getAttributeAsEnumeration("AnimationMode");
    for (s32 i = 0; mode && BoneAnimationModeNames[i]; ++i)
        if (!std::strcmp(mode, BoneAnimationModeNames[i]))
            AnimationMode = static_cast<E_BONE_ANIMATION_MODE>(i);
    setName(in->getAttributeAsString("BoneName"));
    // The base reads "Name" last: it replaces the bone name.
    IBoneSceneNode::deserializeAttributes(in, options);
}

} // namespace scene
} // namespace duz

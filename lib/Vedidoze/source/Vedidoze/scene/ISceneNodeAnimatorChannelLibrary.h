// A node animator made of channel animators, each driving one value of a
// node in the animated node's subtree.
#pragma once

#include "scene/ISceneNodeAnimator.h"

namespace duz
{
namespace scene
{

class ISceneNodeAnimatorChannelLibrary : public ISceneNodeAnimator
{
public:
    // Hands the target (a node, a float inside one, or null) to channel index.
    virtual void BindChannel(s32 index, void* target) = 0;
    virtual u32 getChannelAnimatorsCount() const = 0;
};

} // namespace scene
} // namespace duz

// Drives a list of channel animators as one node animator: each channel is
// bound by its URI to a node of the bound node's subtree (or to one
// component of such a node's position), and every frame all channels get
// one common time, from the timeline controller or the library's length.
#pragma once

#include "core/array.h"
#include "core/string.h"
#include "scene/ISceneNodeAnimatorChannelLibrary.h"

namespace duz
{
namespace scene
{

class CChannelAnimator;

class CSceneNodeAnimatorChannelLibrary : public ISceneNodeAnimatorChannelLibrary
{
public:
    CSceneNodeAnimatorChannelLibrary() = default;
    ~CSceneNodeAnimatorChannelLibrary() override;

    void serializeAttributes(io::IAttributes* /*out*/,
                             io::SAttributeReadWriteOptions* /*options*/ = nullptr) const override
    {
    }
    void deserializeAttributes(io::IAttributes* /*in*/, io::SAttributeReadWriteOptions* /*options*/ = nullptr) override
    {
    }
    void animateNode(ISceneNode* node, u32 timeMs) override;
    // Clones of the channels, bound to nothing, and no bound node.
    ISceneNodeAnimator* createClone() override;
    // Adding the library to a node binds its channels there.
    void onBind(ISceneNode* node) override { OnBind(node); }
    void onUnbind(ISceneNode* node) override;
    void BindChannel(s32 index, void* target) override;
    u32 getChannelAnimatorsCount() const override { return Channels.size(); }

    virtual core::stringc getChannelBindURI(s32 index);
    virtual void OnBind(ISceneNode* node);
    virtual s32 GetLength() { return Length; }

    // Binds one channel by its URI under the bound node.
    void BindChannel(CChannelAnimator* channel);
    void BindChannels();

    // Grabs the channel, appends it (bound under the bound node, if any) and
    // lengthens the library to it.
    void addChannel(CChannelAnimator* channel);
    CChannelAnimator* getChannel(u32 index) const { return index < Channels.size() ? Channels[index] : nullptr; }
    ISceneNode* getBoundNode() const { return BoundNode; }

private:
    s32 Length = 0;
    ISceneNode* BoundNode = nullptr;
    core::array<CChannelAnimator*> Channels;
};

} // namespace scene
} // namespace duz

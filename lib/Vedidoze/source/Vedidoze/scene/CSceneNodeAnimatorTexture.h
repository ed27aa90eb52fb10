// A flip-book: puts one texture of a list after the other into layer 0 of
// every material of its node, a fixed time per frame.
#pragma once

#include "core/array.h"
#include "scene/ISceneNodeAnimator.h"

namespace duz
{
namespace video
{
class ITexture;
}

namespace scene
{

class CSceneNodeAnimatorTexture : public ISceneNodeAnimator
{
public:
    // Holds one reference to every non-null texture of the list.
    CSceneNodeAnimatorTexture(const core::array<video::ITexture*>& textures, s32 timePerFrame, bool loop,
                              u32 startTime);
    ~CSceneNodeAnimatorTexture() override;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;
    void animateNode(ISceneNode* node, u32 timeMs) override;
    ISceneNodeAnimator* createClone() override;
    ESCENE_NODE_ANIMATOR_TYPE getType() const override { return ESNAT_TEXTURE; }
    void updateTime(u32 /*timeMs*/) override {}

    // Drops every texture and empties the list.
    void clearTextures();

    const core::array<video::ITexture*>& getTextures() const { return Textures; }

private:
    // The time after which a non-looping flip-book stays on its last frame.
    void recalculateEndTime();

    core::array<video::ITexture*> Textures;
    s32 TimePerFrame;
    u32 StartTime;
    u32 EndTime;
    bool Loop;
};

} // namespace scene
} // namespace duz

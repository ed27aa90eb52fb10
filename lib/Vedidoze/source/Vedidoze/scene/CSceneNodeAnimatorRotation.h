// Turns its node steadily: one rotation increment per 10 ms.
#pragma once

#include "core/quaternion.h"
#include "scene/ISceneNodeAnimator.h"

namespace duz
{
namespace scene
{

class CSceneNodeAnimatorRotation : public ISceneNodeAnimator
{
public:
    CSceneNodeAnimatorRotation(u32 startTime, const core::quaternion& rotation);

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;
    void animateNode(ISceneNode* node, u32 timeMs) override;
    ISceneNodeAnimator* createClone() override;
    ESCENE_NODE_ANIMATOR_TYPE getType() const override { return ESNAT_ROTATION; }

private:
    core::quaternion Rotation;
    // The time of the last step.
    u32 StartTime;
};

} // namespace scene
} // namespace duz

// Flies its node around a circle at a constant angular speed.
#pragma once

#include "core/vector3d.h"
#include "scene/ISceneNodeAnimator.h"

namespace duz
{
namespace scene
{

class CSceneNodeAnimatorFlyCircle : public ISceneNodeAnimator
{
public:
    // Speed in radians per millisecond; direction is the circle's normal.
    CSceneNodeAnimatorFlyCircle(u32 startTime, const core::vector3df& center, f32 radius, f32 speed,
                                const core::vector3df& direction);

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;
    void animateNode(ISceneNode* node, u32 timeMs) override;
    ISceneNodeAnimator* createClone() override;
    ESCENE_NODE_ANIMATOR_TYPE getType() const override { return ESNAT_FLY_CIRCLE; }

    // The two unit vectors spanning the circle's plane, from the direction.
    void init();

private:
    core::vector3df Center;
    core::vector3df Direction;
    core::vector3df VecU;
    core::vector3df VecV;
    f32 Radius;
    f32 Speed;
    u32 StartTime;
};

} // namespace scene
} // namespace duz

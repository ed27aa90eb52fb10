// Moves its node along a closed Hermite spline through control points, a
// number of points per second.
#pragma once

#include "core/array.h"
#include "core/vector3d.h"
#include "scene/ISceneNodeAnimator.h"

namespace duz
{
namespace scene
{

class CSceneNodeAnimatorFollowSpline : public ISceneNodeAnimator
{
public:
    CSceneNodeAnimatorFollowSpline(u32 startTime, const core::array<core::vector3df>& points, f32 speed = 1.0f,
                                   f32 tightness = 0.5f);

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;
    void animateNode(ISceneNode* node, u32 timeMs) override;
    ISceneNodeAnimator* createClone() override;
    ESCENE_NODE_ANIMATOR_TYPE getType() const override { return ESNAT_FOLLOW_SPLINE; }

    const core::array<core::vector3df>& getPoints() const { return Points; }

private:
    core::array<core::vector3df> Points;
    f32 Speed;
    f32 Tightness;
    u32 StartTime;
};

} // namespace scene
} // namespace duz

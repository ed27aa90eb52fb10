// Flies its node along a straight line from start to end in a given time,
// once or again and again.
#pragma once

#include "core/vector3d.h"
#include "scene/ISceneNodeAnimator.h"

namespace duz
{
namespace scene
{

class CSceneNodeAnimatorFlyStraight : public ISceneNodeAnimator
{
public:
    CSceneNodeAnimatorFlyStraight(const core::vector3df& start, const core::vector3df& end, u32 timeForWay,
                                  bool loop, u32 startTime);

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;
    void animateNode(ISceneNode* node, u32 timeMs) override;
    ISceneNodeAnimator* createClone() override;
    ESCENE_NODE_ANIMATOR_TYPE getType() const override { return ESNAT_FLY_STRAIGHT; }

    // Direction, way length and speed from start, end and the time for the way.
    void recalculateImidiateValues();

private:
    core::vector3df Start;
    core::vector3df End;
    core::vector3df Vector;
    f32 WayLength = 0.0f;
    f32 TimeFactor = 0.0f;
    u32 StartTime;
    u32 TimeForWay;
    bool Loop;
};

} // namespace scene
} // namespace duz

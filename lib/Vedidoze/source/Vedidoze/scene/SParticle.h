// One live particle, copied by value from an emitter into its node.
#pragma once

#include "core/vector3d.h"
#include "video/SColor.h"

namespace duz
{
namespace scene
{

struct SParticle
{
    // In the node's space, or in world space while the node's particles are
    // global.
    core::vector3df pos;
    // Units per millisecond.
    core::vector3df vector;
    // Engine timer milliseconds; the particle lives while the step time is at
    // most endTime.
    u32 startTime = 0;
    u32 endTime = 0;
    video::SColor color;
    video::SColor startColor;
    core::vector3df startVector;
    // Written only by the size and spin affectors.
    f32 size = 0.0f;
    f32 sizeVariation = 0.0f;
    f32 spinAngle = 0.0f;
    f32 spinVariation = 0.0f;
};

} // namespace scene
} // namespace duz

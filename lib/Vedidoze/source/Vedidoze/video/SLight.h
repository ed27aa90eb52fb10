// A dynamic light as the driver keeps it.
#pragma once

#include "core/vector3d.h"
#include "video/SColor.h"

namespace duz
{
namespace video
{

enum E_LIGHT_TYPE
{
    ELT_POINT = 0,
    ELT_SPOT = 1,
    ELT_DIRECTIONAL = 2
};

struct SLight
{
    SColorf AmbientColor = SColorf(0.0f, 0.0f, 0.0f, 1.0f);
    SColorf DiffuseColor = SColorf(1.0f, 1.0f, 1.0f, 1.0f);
    SColorf SpecularColor = SColorf(1.0f, 1.0f, 1.0f, 1.0f);
    // Constant, linear and quadratic attenuation.
    core::vector3df Attenuation = core::vector3df(1.0f, 0.0f, 0.0f);
    // Half-angle of a spot light's cone, in degrees.
    f32 CutOff = 45.0f;
    // Exponent of a spot light's fall-off towards the cone's edge.
    f32 Falloff = 2.0f;
    core::vector3df Position = core::vector3df(0.0f, 0.0f, 0.0f);
    core::vector3df Direction = core::vector3df(0.0f, 0.0f, 1.0f);
    E_LIGHT_TYPE Type = ELT_POINT;
};

} // namespace video
} // namespace duz

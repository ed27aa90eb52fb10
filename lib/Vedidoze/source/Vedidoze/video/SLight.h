// A dynamic light as the driver keeps it, and as the light nodes save it.
#pragma once

#include "core/CMatrix4.h"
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
    ELT_DIRECTIONAL = 2,
    // Lights nothing by itself; only its ambient colour matters.
    ELT_AMBIENT = 3
};

// The type names of scene files, by type value, null-terminated.
extern const c8* const LightTypeNames[];

struct SLight
{
    SColorf AmbientColor = SColorf(0.0f, 0.0f, 0.0f, 1.0f);
    SColorf DiffuseColor = SColorf(1.0f, 1.0f, 1.0f, 1.0f);
    SColorf SpecularColor = SColorf(1.0f, 1.0f, 1.0f, 1.0f);
    // Constant, linear and quadratic attenuation.
    core::vector3df Attenuation = core::vector3df(1.0f, 0.0f, 0.0f);
    // The reach of a point or spot light; its node's box is built from it.
    f32 Radius = 100.0f;
    // Half-angle of a spot light's outer cone, in degrees.
    f32 CutOff = 45.0f;
    // Half-angle of a spot light's inner cone, in degrees.
    f32 InnerCone = 0.0f;
    // Exponent of a spot light's fall-off towards the cone's edge.
    f32 Falloff = 2.0f;
    // Where the light's node stood when the light was last placed.
    core::matrix4 Transformation;
    core::vector3df Position = core::vector3df(0.0f, 0.0f, 0.0f);
    core::vector3df Direction = core::vector3df(0.0f, 0.0f, 1.0f);
    E_LIGHT_TYPE Type = ELT_POINT;
    bool CastShadows = true;
};

} // namespace video
} // namespace duz

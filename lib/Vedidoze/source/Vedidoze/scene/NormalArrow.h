// The placement of one debug normal arrow: the arrow mesh points along +Y,
// so it is turned by the shortest rotation onto the normal and stood on the
// vertex.
#pragma once

#include "core/CMatrix4.h"
#include "core/vector3d.h"

#include <cmath>

namespace duz
{
namespace scene
{

inline core::matrix4 normalArrowMatrix(const core::vector3df& n, const core::vector3df& p)
{
    f32 X = n.Z, Y = 0.0f, Z = -n.X, W = 1.0f + n.Y;
    const f32 lengthSq = X * X + Y * Y + Z * Z + W * W;
    if (lengthSq != 1.0f && lengthSq != 0.0f)
    {
        const f32 inverse = 1.0f / std::sqrt(lengthSq);
        X *= inverse;
        Y *= inverse;
        Z *= inverse;
        W *= inverse;
    }
    core::matrix4 q;
    q[0] = 1.0f - 2.0f * Y * Y - 2.0f * Z * Z;
    q[1] = 2.0f * X * Y + 2.0f * Z * W;
    q[2] = 2.0f * X * Z - 2.0f * Y * W;
    q[3] = 0.0f;
    q[4] = 2.0f * X * Y - 2.0f * Z * W;
    q[5] = 1.0f - 2.0f * X * X - 2.0f * Z * Z;
    q[6] = 2.0f * Y * Z + 2.0f * X * W;
    q[7] = 0.0f;
    q[8] = 2.0f * X * Z + 2.0f * Y * W;
    q[9] = 2.0f * Y * Z - 2.0f * X * W;
    q[10] = 1.0f - 2.0f * X * X - 2.0f * Y * Y;
    q[11] = 0.0f;
    q[12] = p.X;
    q[13] = p.Y;
    q[14] = p.Z;
    q[15] = 1.0f;
    return q;
}

} // namespace scene
} // namespace duz

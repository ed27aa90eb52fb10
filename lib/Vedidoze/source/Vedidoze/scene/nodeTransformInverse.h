// Inverting a node's absolute transformation for picking and for the
// oct-tree queries. The matrix type's own inverse refuses any determinant
// below a fixed 0.000001, which a node scaled to 0.01 on every axis already
// reaches (0.01³), so such nodes could not be picked. Here singularity is
// judged against the matrix's own scale: the determinant is compared with
// the product of the lengths of the three axis columns, the largest value it
// can take for those lengths.
#pragma once

#include "core/CMatrix4.h"

#include <cmath>

namespace duz
{
namespace scene
{
namespace nodexform
{

//! False, with out untouched, when the matrix flattens space (an axis scaled
//! to 0, or axes collapsed onto each other).
inline bool invertNodeTransformation(const core::matrix4& m, core::matrix4& out)
{
    if (m.getDefinitelyIdentityMatrix())
    {
        out = m;
        return true;
    }
    // Projective matrices are not node transformations; leave them to the
    // general inverse.
    if (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f)
        return m.getInverse(out);

    const double c0[3] = {m[0], m[1], m[2]};
    const double c1[3] = {m[4], m[5], m[6]};
    const double c2[3] = {m[8], m[9], m[10]};
    auto cross = [](const double* a, const double* b, double* r) {
        r[0] = a[1] * b[2] - a[2] * b[1];
        r[1] = a[2] * b[0] - a[0] * b[2];
        r[2] = a[0] * b[1] - a[1] * b[0];
    };
    auto length = [](const double* a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); };

    double r0[3], r1[3], r2[3];
    cross(c1, c2, r0);
    cross(c2, c0, r1);
    cross(c0, c1, r2);
    const double det = c0[0] * r0[0] + c0[1] * r0[1] + c0[2] * r0[2];
    const double scale = length(c0) * length(c1) * length(c2);
    if (!(std::fabs(det) > 0.000001 * scale))
        return false;

    // The rows of the inverse of the 3×3 part are the cross products of its
    // columns over the determinant; the translation is moved back by it.
    const double* rows[3] = {r0, r1, r2};
    const double t[3] = {m[12], m[13], m[14]};
    core::matrix4 inv(core::matrix4::EM4CONST_NOTHING);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            inv[4 * j + i] = static_cast<f32>(rows[i][j] / det);
        inv[12 + i] = static_cast<f32>(-(rows[i][0] * t[0] + rows[i][1] * t[1] + rows[i][2] * t[2]) / det);
        inv[4 * i + 3] = 0.0f;
    }
    inv[15] = 1.0f;
    out = inv;
    return true;
}

} // namespace nodexform
} // namespace scene
} // namespace duz

// The script class Matrix: a 2x3 affine transform of floats, attached to
// nothing. Every operation applies after the transform the matrix already
// holds. The names a, b, c, d, tx and ty are no members of it: a script that
// sets them makes ordinary members that do not change the matrix.
#pragma once

#include "as/as_object.h"
#include "base/geometry.h"

namespace swf
{

class player;
struct fn_call;

class as_matrix : public as_object
{
public:
    // The identity; built-in members translate, rotate, scale, concat,
    // clone, invert and transformPoint.
    explicit as_matrix(player* p);
    ~as_matrix() override;

    bool is(int class_id) const override { return class_id == 24 || as_object::is(class_id); }

    matrix m_matrix;
};

// Matrix(a, b, c, d, tx, ty): a point maps to (a x + b y + tx, c x + d y +
// ty); elements without an argument stay those of the identity, beyond six
// arguments the rest are ignored, and one that is not a finite float is 0.
void as_global_matrix_ctor(const fn_call& fn);
// translate(x, y), rotate(radians), scale(sx, sy), concat(matrix): the
// matrix followed by that transform; nothing with too few arguments (or
// with a concat argument that is no Matrix).
void as_matrix_translate(const fn_call& fn);
void as_matrix_rotate(const fn_call& fn);
void as_matrix_scale(const fn_call& fn);
void as_matrix_concat(const fn_call& fn);
// A new Matrix holding a copy.
void as_matrix_clone(const fn_call& fn);
// The inverse; a singular matrix becomes identity scale and the negated
// translation.
void as_matrix_invert(const fn_call& fn);
// transformPoint(p): a new Point; nothing unless p is a Point.
void as_matrix_transformPoint(const fn_call& fn);

} // namespace swf

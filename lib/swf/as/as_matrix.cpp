/*
 * Implements the Matrix constructor and methods on the one piece of state, m_matrix. A method
 * first gets its receiver from this_matrix and returns without touching the result if that fails.
 * translate, rotate, scale and concat each prepare a separate matrix and pass it to
 * matrix_apply_after, which keeps the order of transforms in one place. invert rewrites the
 * receiver, while clone and transformPoint leave it alone and answer a new object.
 */
#include "as/as_matrix.h"

#include "as/as_native.h"
#include "as/as_point.h"

#include <cmath>

namespace swf
{

namespace
{

// A script can call these methods on an object of another class; the class test is what makes the
// static_cast valid.
as_matrix* this_matrix(const fn_call& fn)
{
    return fn.this_ptr && fn.this_ptr->is(24) ? static_cast<as_matrix*>(fn.this_ptr) : nullptr;
}

float matrix_float_arg(const fn_call& fn, int i)
{
    return static_cast<float>(native_arg(fn, i).to_number());
}

// The receiver's matrix replaced by before x matrix: the receiver's
// transform first, then before's.
void matrix_apply_after(as_matrix* self, const matrix& before)
{
    // The product starts from before and takes the receiver's matrix second, since the right-hand
    // factor acts on a point first. With a receiver that scales by 2 and a before that moves x by
    // 10, x = 1 becomes 1 * 2 + 10 = 12; swapped, it would be (1 + 10) * 2 = 22.
    matrix product = before;
    product.concatenate(self->m_matrix);
    self->m_matrix = product;
}

} // namespace

as_matrix::as_matrix(player* p) : as_object(p)
{
    builtin_member("translate", as_value(as_matrix_translate));
    builtin_member("rotate", as_value(as_matrix_rotate));
    builtin_member("scale", as_value(as_matrix_scale));
    builtin_member("concat", as_value(as_matrix_concat));
    builtin_member("clone", as_value(as_matrix_clone));
    builtin_member("invert", as_value(as_matrix_invert));
    builtin_member("transformPoint", as_value(as_matrix_transformPoint));
}

as_matrix::~as_matrix() {}

void as_global_matrix_ctor(const fn_call& fn)
{
    // Held by a smart_ptr so that the object is released on return when the call has no result
    // slot.
    const smart_ptr<as_matrix> made = new as_matrix(fn.get_player());
    // Arguments in order: x scale, y's factor in x, x's factor in y, y
    // scale, x translation, y translation.
    float* const elements[6] = {&made->m_matrix.m_[0][0], &made->m_matrix.m_[0][1], &made->m_matrix.m_[1][0],
                                &made->m_matrix.m_[1][1], &made->m_matrix.m_[0][2], &made->m_matrix.m_[1][2]};
    for (int i = 0; i < 6 && i < fn.nargs; ++i)
    {
        // The finite test comes after narrowing to float: 1e300 is finite as a double but not as a
        // float, so it is stored as 0, like the NaN of an undefined argument.
        const float v = matrix_float_arg(fn, i);
        *elements[i] = std::isfinite(v) ? v : 0.0f;
    }
    if (fn.result)
        fn.result->set_as_object(made.get_ptr());
}

void as_matrix_translate(const fn_call& fn)
{
    as_matrix* self = this_matrix(fn);
    if (!self || fn.nargs < 2)
        return;
    matrix t;
    t.concatenate_translation(matrix_float_arg(fn, 0), matrix_float_arg(fn, 1));
    matrix_apply_after(self, t);
}

void as_matrix_rotate(const fn_call& fn)
{
    as_matrix* self = this_matrix(fn);
    if (!self || fn.nargs < 1)
        return;
    matrix r;
    // Unit scales leave a pure rotation; as_matrix_scale makes the opposite choice, an angle of 0
    // with the two scales.
    r.set_scale_rotation(1, 1, matrix_float_arg(fn, 0));
    matrix_apply_after(self, r);
}

void as_matrix_scale(const fn_call& fn)
{
    as_matrix* self = this_matrix(fn);
    if (!self || fn.nargs < 2)
        return;
    matrix s;
    s.set_scale_rotation(matrix_float_arg(fn, 0), matrix_float_arg(fn, 1), 0);
    matrix_apply_after(self, s);
}

void as_matrix_concat(const fn_call& fn)
{
    as_matrix* self = this_matrix(fn);
    // Read ahead of the count check, which works because native_arg gives undefined for a missing
    // argument.
    const as_object* other = native_arg(fn, 0).to_object();
    if (!self || fn.nargs < 1 || !other || !other->is(24))
        return;
    // Copied first: concat of the matrix with itself reads the old value.
    const matrix before = static_cast<const as_matrix*>(other)->m_matrix;
    matrix_apply_after(self, before);
}

void as_matrix_clone(const fn_call& fn)
{
    const as_matrix* self = this_matrix(fn);
    if (!self)
        return;
    const smart_ptr<as_matrix> copy = new as_matrix(fn.get_player());
    // The transform is copied by value, so later changes to either matrix leave the other alone.
    // Members a script added to the receiver are not carried over.
    copy->m_matrix = self->m_matrix;
    if (fn.result)
        fn.result->set_as_object(copy.get_ptr());
}

void as_matrix_invert(const fn_call& fn)
{
    as_matrix* self = this_matrix(fn);
    if (!self)
        return;
    // set_inverse writes into the receiver's matrix, so it gets a copy as its source and cannot
    // read elements it has already overwritten.
    const matrix before = self->m_matrix;
    self->m_matrix.set_inverse(before);
}

void as_matrix_transformPoint(const fn_call& fn)
{
    const as_matrix* self = this_matrix(fn);
    const as_object* other = native_arg(fn, 0).to_object();
    if (!self || fn.nargs < 1 || !other || !other->is(23))
        return;
    point mapped;
    // The translation is included: Matrix(2, 0, 0, 3, 10, 20) takes the point (1, 1) to (12, 23).
    // The argument keeps its value.
    self->m_matrix.transform(&mapped, static_cast<const as_point*>(other)->m_point);
    const smart_ptr<as_point> made = new as_point(fn.get_player(), mapped.x, mapped.y);
    if (fn.result)
        fn.result->set_as_object(made.get_ptr());
}

} // namespace swf

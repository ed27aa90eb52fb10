// The script class Point: a 2D point of floats, attached to nothing. It
// answers "x", "y" and "length" itself, in any letter case, before its
// member table; "length" is computed on every read, and writing it only
// makes an ordinary member that is never read back.
#pragma once

#include "as/as_object.h"
#include "base/geometry.h"

namespace swf
{

class player;
struct fn_call;

class as_point : public as_object
{
public:
    // Built-in members add, subtract and normalize.
    as_point(player* p, float x, float y);
    ~as_point() override;

    bool is(int class_id) const override { return class_id == 23 || as_object::is(class_id); }
    bool set_member(const ev_stringi& name, const as_value& v) override;
    bool get_member(const ev_stringi& name, as_value* out) override;

    point m_point;
};

// Point(x, y): with exactly two arguments that point, as floats whatever
// they are; with any other count (0, 0).
void as_global_point_ctor(const fn_call& fn);
// add(p), subtract(p): a new Point; nothing unless p is a Point.
void as_point_add(const fn_call& fn);
void as_point_subtract(const fn_call& fn);
// normalize(l): scales the point to length l; l = 0 changes nothing, and
// the point (0, 0) becomes (NaN, NaN).
void as_point_normalize(const fn_call& fn);

} // namespace swf

// The script class ColorTransform (flash.geom): a free-standing colour
// transform. Its eight fields (redMultiplier ... alphaOffset) and "rgb" are
// answered by name in any letter case, not kept as members; writing "rgb"
// makes the transform one constant opaque colour, and reading it gives
// undefined.
#pragma once

#include "as/as_object.h"
#include "base/geometry.h"

namespace swf
{

class player;
struct fn_call;

enum as_color_transform_member
{
    CT_RED_MULTIPLIER = 1,
    CT_GREEN_MULTIPLIER,
    CT_BLUE_MULTIPLIER,
    CT_ALPHA_MULTIPLIER,
    CT_RED_OFFSET,
    CT_GREEN_OFFSET,
    CT_BLUE_OFFSET,
    CT_ALPHA_OFFSET,
    CT_RGB,
    CT_NO_MATCH
};

// The id of a name in any case; CT_NO_MATCH for any other name.
as_color_transform_member get_color_transform_member(const ev_stringi& name);

class as_color_transform : public as_object
{
public:
    // The identity.
    explicit as_color_transform(player* p);
    ~as_color_transform() override;

    bool is(int class_id) const override { return class_id == 26 || as_object::is(class_id); }
    bool set_member(const ev_stringi& name, const as_value& v) override;
    bool get_member(const ev_stringi& name, as_value* out) override;

    cxform m_cxform;
};

// ColorTransform(redMultiplier, greenMultiplier, blueMultiplier,
// alphaMultiplier, redOffset, greenOffset, blueOffset, alphaOffset): 1 to 8
// arguments set those fields in order (one that is no finite number gives
// 0); none or more than 8 leave the identity.
void as_global_color_transform_ctor(const fn_call& fn);

} // namespace swf

/*
 * Answers the colour names by turning each into an id and the id into a cell of the cxform; other
 * names go on to as_object. Ids count up from CT_RED_MULTIPLIER in the order of the name table, so
 * the table, the enum and the arithmetic in field must stay in step. The global constructor fills
 * its fields through that same arithmetic.
 */
#include "as/as_color_transform.h"

#include "as/as_color.h"
#include "as/as_native.h"
#include "base/container.h"

#include <cmath>

namespace swf
{

namespace
{

const int k_field_count = 8;

// Filled on the first lookup; lives to the end of the program.
stringi_hash<int>& s_color_transform_member_map()
{
    static stringi_hash<int> map;
    if (map.size() == 0)
    {
        static const char* const names[] = {"redMultiplier", "greenMultiplier", "blueMultiplier",
                                            "alphaMultiplier", "redOffset",     "greenOffset",
                                            "blueOffset",      "alphaOffset",   "rgb"};
        for (int i = 0; i < static_cast<int>(sizeof(names) / sizeof(names[0])); ++i)
            map.add(names[i], CT_RED_MULTIPLIER + i);
    }
    return map;
}

// The cxform field of member id 1 to 8: multipliers, then offsets.
float& field(cxform& cx, int id)
{
    // redOffset, id 5, gives index 4 and so m_[0][1]; alphaMultiplier, id 4, gives index 3 and
    // m_[3][0]. CT_RGB has no cell and must be handled before coming here.
    const int index = id - CT_RED_MULTIPLIER;
    return cx.m_[index % 4][index / 4];
}

float finite_or_zero(double v)
{
    // Narrowed before the test, since a finite double beyond the float range can turn infinite
    // here.
    const float f = static_cast<float>(v);
    return std::isfinite(f) ? f : 0.0f;
}

} // namespace

as_color_transform_member get_color_transform_member(const ev_stringi& name)
{
    // Keeps this value when the map has no such name, which is how callers learn to fall back to
    // as_object.
    int id = CT_NO_MATCH;
    s_color_transform_member_map().get(name, &id);
    return static_cast<as_color_transform_member>(id);
}

as_color_transform::as_color_transform(player* p) : as_object(p) {}

as_color_transform::~as_color_transform() {}

bool as_color_transform::set_member(const ev_stringi& name, const as_value& v)
{
    const as_color_transform_member id = get_color_transform_member(name);
    if (id == CT_NO_MATCH)
        return as_object::set_member(name, v);
    if (id == CT_RGB)
    {
        const std::uint32_t rgb = color_word(v);
        // Multipliers of 0 drop the source colour, leaving only the offsets: 0xFF8000 gives 255,
        // 128 and 0, with alpha at 255.
        for (int ch = 0; ch < 4; ++ch)
            m_cxform.m_[ch][0] = 0;
        m_cxform.m_[0][1] = static_cast<float>((rgb >> 16) & 255);
        m_cxform.m_[1][1] = static_cast<float>((rgb >> 8) & 255);
        m_cxform.m_[2][1] = static_cast<float>(rgb & 255);
        m_cxform.m_[3][1] = 255;
        return true;
    }
    field(m_cxform, id) = finite_or_zero(v.to_number());
    return true;
}

bool as_color_transform::get_member(const ev_stringi& name, as_value* out)
{
    const as_color_transform_member id = get_color_transform_member(name);
    if (id == CT_NO_MATCH)
        return as_object::get_member(name, out);
    // A null out asks only whether the name exists.
    if (!out)
        return true;
    // "rgb" counts as found and reads undefined.
    if (id == CT_RGB)
        out->set_undefined();
    else
        out->set_double(field(m_cxform, id));
    return true;
}

void as_global_color_transform_ctor(const fn_call& fn)
{
    const smart_ptr<as_color_transform> made = new as_color_transform(fn.get_player());
    // The upper bound also keeps field within its two columns: a ninth argument would have index 8
    // and land in m_[0][2].
    if (fn.nargs >= 1 && fn.nargs <= k_field_count)
    {
        for (int i = 0; i < fn.nargs; ++i)
            field(made->m_cxform, CT_RED_MULTIPLIER + i) = finite_or_zero(native_arg(fn, i).to_number());
    }
    if (fn.result)
        fn.result->set_as_object(made.get_ptr());
}

} // namespace swf

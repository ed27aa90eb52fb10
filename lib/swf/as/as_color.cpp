/*
 * Lets script read and write the colour multipliers of one clip, which sit in the first column of
 * its transform. Each method native gets the as_color from the receiver and asks it for the clip
 * anew, doing nothing once the clip is gone. Reads pass through color_channel_byte; writes build a
 * whole transform and store it through set_colour_transform. setRGB starts from the clip's present
 * transform, setTransform from the base copied when the Color was made.
 */
#include "as/as_color.h"

#include "as/as_native.h"
#include "display/character.h"

#include <cmath>

namespace swf
{

namespace
{

as_color* this_color(const fn_call& fn)
{
    return fn.this_ptr && fn.this_ptr->is(16) ? static_cast<as_color*>(fn.this_ptr) : nullptr;
}

void set_colour_transform(character* target, const cxform& cx)
{
    target->m_cxform = cx;
    // Must accompany each store, or a world transform worked out earlier would go on showing the
    // old colours.
    target->m_world_cxform_dirty = true;
}

} // namespace

as_color::as_color(player* p, character* target) : as_object(p), m_target(target)
{
    if (target)
        m_base = target->m_cxform;
    builtin_member("getRGB", as_value(as_color_getRGB));
    builtin_member("setRGB", as_value(as_color_setRGB));
    builtin_member("getTransform", as_value(as_color_gettransform));
    builtin_member("setTransform", as_value(as_color_settransform));
    set_ctor(as_value(as_global_color_ctor));
}

as_color::~as_color() {}

std::uint32_t color_channel_byte(float multiplier)
{
    // The plain conversion has no defined result for NaN or values out of
    // the 32-bit range; saturating keeps the low-byte rule where it has one.
    // In float, as the multiplier is stored: the float nearest to x/255 times
    // 255 rounds back to x, where the exact product can lie just above it.
    const float scaled = std::ceil(255.0f * multiplier);
    // Written as a negated test so that NaN, which fails every comparison, ends here together with
    // zero and the negatives.
    if (!(scaled > 0))
        return 0;
    // From 2^32 on the conversion to 32 bits is undefined; 255 is the low byte of the saturated
    // value.
    if (scaled >= 4294967296.0f)
        return 255;
    // 0.5 gives 127.5, rounded up to 128; 1.01 gives 258, of which the low byte 2 remains.
    return static_cast<std::uint32_t>(scaled) & 255;
}

std::uint32_t color_word(const as_value& v)
{
    return static_cast<std::uint32_t>(v.to_int());
}

void as_global_color_ctor(const fn_call& fn)
{
    if (fn.nargs != 1)
        return;
    as_object* obj = native_arg(fn, 0).to_object();
    if (!obj || !obj->is(1))
        return;
    const smart_ptr<as_color> made = new as_color(fn.get_player(), static_cast<character*>(obj));
    if (fn.result)
        fn.result->set_as_object(made.get_ptr());
}

void as_color_getRGB(const fn_call& fn)
{
    as_color* color = this_color(fn);
    character* target = color ? color->get_target() : nullptr;
    if (!target)
        return;
    const cxform& cx = target->m_cxform;
    // Multipliers 1, 0.5 and 0 read as bytes 255, 128 and 0, together 0xFF8000.
    const std::uint32_t rgb = color_channel_byte(cx.m_[0][0]) << 16 | color_channel_byte(cx.m_[1][0]) << 8 |
                              color_channel_byte(cx.m_[2][0]);
    if (fn.result)
        fn.result->set_double(static_cast<double>(rgb));
}

void as_color_setRGB(const fn_call& fn)
{
    as_color* color = this_color(fn);
    character* target = color ? color->get_target() : nullptr;
    if (!target || fn.nargs < 1)
        return;
    const std::uint32_t v = color_word(native_arg(fn, 0));
    cxform cx = target->m_cxform;
    cx.m_[0][0] = static_cast<float>((v >> 16) & 255) / 255.0f;
    cx.m_[1][0] = static_cast<float>((v >> 8) & 255) / 255.0f;
    cx.m_[2][0] = static_cast<float>(v & 255) / 255.0f;
    set_colour_transform(target, cx);
}

void as_color_gettransform(const fn_call& fn)
{
    as_color* color = this_color(fn);
    character* target = color ? color->get_target() : nullptr;
    if (!target)
        return;
    static const char* const names[4][2] = {{"ra", "rb"}, {"ga", "gb"}, {"ba", "bb"}, {"aa", "ab"}};
    const smart_ptr<as_object> made = new as_object(fn.get_player());
    for (int ch = 0; ch < 4; ++ch)
    {
        const std::uint32_t byte = color_channel_byte(target->m_cxform.m_[ch][0]);
        // The percentage comes from the byte, not from the multiplier, so 0.5 reads as 128 / 255,
        // about 50.2, and 2 as 254 / 255, about 99.6.
        made->set_member(names[ch][0], as_value(static_cast<float>(byte) / 255.0f * 100.0f));
        made->set_member(names[ch][1], as_value(static_cast<int>(byte)));
    }
    if (fn.result)
        fn.result->set_as_object(made.get_ptr());
}

void as_color_settransform(const fn_call& fn)
{
    as_color* color = this_color(fn);
    character* target = color ? color->get_target() : nullptr;
    if (!target || fn.nargs < 1)
        return;
    as_object* settings = native_arg(fn, 0).to_object();
    if (!settings)
        return;
    static const char* const names[4][2] = {{"ra", "rb"}, {"ga", "gb"}, {"ba", "bb"}, {"aa", "ab"}};
    cxform cx = color->get_base();
    for (int ch = 0; ch < 4; ++ch)
    {
        // With a base of 0.5, "ra" 50 gives 0.25, while "rb" 51 gives 0.2 whatever the base; with
        // neither, 0.5 stays.
        const float base = color->get_base().m_[ch][0];
        float multiplier = base;
        as_value v;
        if (settings->get_member(names[ch][0], &v))
            multiplier = static_cast<float>(v.to_number() / 100.0 * base);
        else if (settings->get_member(names[ch][1], &v))
            multiplier = static_cast<float>(v.to_number() / 255.0);
        // Tested after narrowing to float, so a number that became infinite there is caught along
        // with NaN.
        if (!std::isfinite(multiplier))
            multiplier = 0;
        cx.m_[ch][0] = multiplier;
    }
    set_colour_transform(target, cx);
}

} // namespace swf

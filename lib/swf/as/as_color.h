// The script class Color: bound weakly to one clip, it reads the clip's
// colour multipliers as a 24-bit colour or as percentages and writes them
// back. Offsets are never reported, and setTransform takes them from the
// clip's colour transform as it was when the Color was made.
#pragma once

#include "as/as_object.h"
#include "base/geometry.h"
#include "base/smart_ptr.h"

#include <cstdint>

namespace swf
{

class character;
class player;
struct fn_call;

class as_color : public as_object
{
public:
    // Built-in members getRGB, setRGB, getTransform and setTransform; the
    // base transform is a copy of the target's colour transform now.
    as_color(player* p, character* target);
    ~as_color() override;

    bool is(int class_id) const override { return class_id == 16 || as_object::is(class_id); }

    // Null once the clip is gone.
    character* get_target() { return m_target.get_ptr(); }
    const cxform& get_base() const { return m_base; }

private:
    weak_ptr<character> m_target;
    cxform m_base;
};

// The channel byte a multiplier reads as: ceil(255 m), of which only the
// low 8 bits count (2 reads 254). Not a number and values below 0 give 0,
// values beyond 32 bits saturate before the low byte is taken.
std::uint32_t color_channel_byte(float multiplier);
// A script number as a 24-bit colour word: truncated to 32 bits with
// saturation, not a number giving 0.
std::uint32_t color_word(const as_value& v);

// Color(clip): exactly one argument, a character; otherwise no result.
void as_global_color_ctor(const fn_call& fn);
// getRGB(): R << 16 | G << 8 | B of the clip's multipliers.
void as_color_getRGB(const fn_call& fn);
// setRGB(colour): the three colour multipliers become the colour's bytes
// over 255; offsets and alpha stay.
void as_color_setRGB(const fn_call& fn);
// getTransform(): a new object with ra, ga, ba, aa (percent) and rb, gb,
// bb, ab (bytes), all describing the multipliers.
void as_color_gettransform(const fn_call& fn);
// setTransform(object): per channel, "ra" (percent of the base multiplier)
// before "rb" (byte) before the base multiplier; the offsets are the
// base's.
void as_color_settransform(const fn_call& fn);

} // namespace swf

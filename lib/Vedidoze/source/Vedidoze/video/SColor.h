// Colour values of the engine.
//
// SColor is one 32-bit word laid out for the GL: red in bits 0-7, green in
// 8-15, blue in 16-23 and alpha in 24-31, so that in memory its bytes are
// red, green, blue, alpha and an array of colours goes to the GL unchanged.
// Images keep their 32-bit pixels in another word, the A8R8G8B8 form
// (alpha << 24 | red << 16 | green << 8 | blue); the conversions below are the
// only place where the two meet (see video/README.md).
#pragma once

#include "core/duzTypes.h"

namespace duz
{
namespace video
{

struct SColor
{
    SColor() = default;

    // A colour from its alpha, red, green and blue channels (0-255 each).
    SColor(u32 a, u32 r, u32 g, u32 b)
        : color(((a & 0xFF) << 24) | ((b & 0xFF) << 16) | ((g & 0xFF) << 8) | (r & 0xFF))
    {
    }

    // A colour from its word (red in the low byte).
    SColor(u32 word) : color(word) {}

    u32 getAlpha() const { return color >> 24; }
    u32 getRed() const { return color & 0xFF; }
    u32 getGreen() const { return (color >> 8) & 0xFF; }
    u32 getBlue() const { return (color >> 16) & 0xFF; }

    void setAlpha(u32 a) { color = ((a & 0xFF) << 24) | (color & 0x00FFFFFF); }
    void setRed(u32 r) { color = (r & 0xFF) | (color & 0xFFFFFF00); }
    void setGreen(u32 g) { color = ((g & 0xFF) << 8) | (color & 0xFFFF00FF); }
    void setBlue(u32 b) { color = ((b & 0xFF) << 16) | (color & 0xFF00FFFF); }

    void set(u32 a, u32 r, u32 g, u32 b) { *this = SColor(a, r, g, b); }
    void set(u32 word) { color = word; }

    // The image code's 32-bit pixel word: alpha << 24 | red << 16 | green << 8 | blue.
    u32 toA8R8G8B8() const
    {
        return (getAlpha() << 24) | (getRed() << 16) | (getGreen() << 8) | getBlue();
    }
    // The 16-bit pixel with a one-bit alpha (set from alpha 128 up).
    u16 toA1R5G5B5() const
    {
        return static_cast<u16>(((getAlpha() >> 7) << 15) | ((getRed() >> 3) << 10) |
                                ((getGreen() >> 3) << 5) | (getBlue() >> 3));
    }
    // The 16-bit pixel without alpha.
    u16 toR5G6B5() const
    {
        return static_cast<u16>(((getRed() >> 3) << 11) | ((getGreen() >> 2) << 5) | (getBlue() >> 3));
    }
    // The colour of an image word in A8R8G8B8 form.
    static SColor fromA8R8G8B8(u32 argb)
    {
        return SColor(argb >> 24, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    }

    // Per channel this + d * (other - this), with d clamped to [0, 1]; each
    // result is cut to 0-255 and truncated toward zero.
    SColor getInterpolated(const SColor& other, f32 d) const
    {
        if (d < 0.0f)
            d = 0.0f;
        if (d > 1.0f)
            d = 1.0f;
        u32 result = 0;
        for (u32 shift = 0; shift < 32; shift += 8)
        {
            const f32 a = static_cast<f32>((color >> shift) & 0xFF);
            const f32 b = static_cast<f32>((other.color >> shift) & 0xFF);
            const f32 v = a + d * (b - a);
            u32 c;
            if (v < 0.0f)
                c = 0;
            else if (v >= 255.0f)
                c = 255;
            else
                c = static_cast<u32>(v);
            result |= c << shift;
        }
        return SColor(result);
    }

    bool operator==(const SColor& other) const { return color == other.color; }
    bool operator!=(const SColor& other) const { return color != other.color; }
    bool operator<(const SColor& other) const { return color < other.color; }

    u32 color = 0;
};

static_assert(sizeof(SColor) == 4, "a colour is one 32-bit word");

// Four floats red, green, blue, alpha, handed to the GL in that order.
struct SColorf
{
    SColorf() = default;
    SColorf(f32 red, f32 green, f32 blue, f32 alpha = 1.0f) : r(red), g(green), b(blue), a(alpha) {}
    // Each channel divided by 255.
    SColorf(SColor c)
        : r(c.getRed() / 255.0f), g(c.getGreen() / 255.0f), b(c.getBlue() / 255.0f),
          a(c.getAlpha() / 255.0f)
    {
    }

    // Each channel times 255, made unsigned and kept in one byte.
    SColor toSColor() const
    {
        return SColor(toByte(a), toByte(r), toByte(g), toByte(b));
    }

    void set(f32 red, f32 green, f32 blue, f32 alpha = 1.0f)
    {
        r = red;
        g = green;
        b = blue;
        a = alpha;
    }

    f32 getRed() const { return r; }
    f32 getGreen() const { return g; }
    f32 getBlue() const { return b; }
    f32 getAlpha() const { return a; }

    bool operator==(const SColorf& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const SColorf& o) const { return !(*this == o); }

    f32 r = 0.0f;
    f32 g = 0.0f;
    f32 b = 0.0f;
    f32 a = 1.0f;

private:
    static u32 toByte(f32 v)
    {
        // Out-of-range channels would be undefined as an unsigned conversion;
        // cut them to the byte's range first.
        const f32 x = v * 255.0f;
        if (!(x > 0.0f))
            return 0;
        if (x >= 255.0f)
            return 255;
        return static_cast<u32>(x) & 0xFF;
    }
};

} // namespace video
} // namespace duz

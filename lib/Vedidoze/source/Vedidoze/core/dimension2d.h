// Width and height of screens, textures, images and text.
#pragma once

#include "core/duzMath.h"

namespace duz
{
namespace core
{

// Holds a width and height pair of one numeric type, does arithmetic on the two sides
// independently, and derives rounded, squared or capped sizes from them. Both sides are public,
// and no method rejects a zero or negative one. The compound operators change the object and
// return it so that calls chain; their plain counterparts build a new size.
template <class T>
class dimension2d
{
public:
    dimension2d() : Width(0), Height(0) {}
    dimension2d(const T& width, const T& height) : Width(width), Height(height) {}

    // Converting between element types must be spelled out here, while the assignment below
    // converts without a cast. Either way a fractional side loses its fraction in an integer size:
    // 2.9 becomes 2.
    template <class U>
    explicit dimension2d(const dimension2d<U>& other) : Width((T)other.Width), Height((T)other.Height) {}

    template <class U>
    dimension2d<T>& operator=(const dimension2d<U>& other)
    {
        Width = (T)other.Width;
        Height = (T)other.Height;
        return *this;
    }

    // f32 sides match within ROUNDING_ERROR_f32, s32 sides only when identical.
    bool operator==(const dimension2d<T>& o) const { return core::equals(Width, o.Width) && core::equals(Height, o.Height); }
    bool operator!=(const dimension2d<T>& o) const { return !(*this == o); }

    dimension2d<T>& set(const T& width, const T& height) { Width = width; Height = height; return *this; }

    dimension2d<T>& operator/=(const T& scale) { Width /= scale; Height /= scale; return *this; }
    dimension2d<T> operator/(const T& scale) const { return dimension2d<T>(Width / scale, Height / scale); }
    dimension2d<T>& operator*=(const T& scale) { Width *= scale; Height *= scale; return *this; }
    dimension2d<T> operator*(const T& scale) const { return dimension2d<T>(Width * scale, Height * scale); }
    dimension2d<T>& operator+=(const dimension2d<T>& o) { Width += o.Width; Height += o.Height; return *this; }
    dimension2d<T> operator+(const dimension2d<T>& o) const { return dimension2d<T>(Width + o.Width, Height + o.Height); }
    dimension2d<T>& operator-=(const dimension2d<T>& o) { Width -= o.Width; Height -= o.Height; return *this; }
    dimension2d<T> operator-(const dimension2d<T>& o) const { return dimension2d<T>(Width - o.Width, Height - o.Height); }

    T getArea() const { return Width * Height; }

    //! Smallest size that fits this one, optionally with power-of-two and square sides,
    //! capped by the larger edge (0: no cap); smaller sizes may grow when larger is true.
    dimension2d<T> getOptimalSize(bool requirePowerOfTwo = true, bool requireSquare = false, bool larger = true,
                                  u32 maxValue = 0) const
    {
        u32 i = 1;
        u32 j = 1;
        if (requirePowerOfTwo)
        {
            // Doubling from 1 stops at the first power of two not below the side, so 100 gives 128
            // and 64 stays 64.
            while (i < (u32)Width)
                i <<= 1;
            // Rounding down halves the result, 128 to 64 for a side of 100, but leaves exact
            // powers alone; the test against 1 keeps a side from becoming 0.
            if (!larger && i != 1 && i != (u32)Width)
                i >>= 1;
            while (j < (u32)Height)
                j <<= 1;
            if (!larger && j != 1 && j != (u32)Height)
                j >>= 1;
        }
        else
        {
            i = (u32)Width;
            j = (u32)Height;
        }
        if (requireSquare)
        {
            // The square takes the longer side when growing is allowed and the shorter one
            // otherwise: 128 x 64 becomes 128 x 128 or 64 x 64.
            if ((larger && i > j) || (!larger && i < j))
                j = i;
            else
                i = j;
        }
        // The cap comes after rounding, so a clipped side equals maxValue and is a power of two
        // only if maxValue is.
        if (maxValue > 0 && i > maxValue)
            i = maxValue;
        if (maxValue > 0 && j > maxValue)
            j = maxValue;
        return dimension2d<T>((T)i, (T)j);
    }

    //! other at d = 0, this at d = 1.
    dimension2d<T> getInterpolated(const dimension2d<T>& other, f32 d) const
    {
        const f32 inv = 1.0f - d;
        // d is not clamped, and integer sides truncate: from 10 to 20 at d = 0.25 is 12.5, stored
        // as 12.
        return dimension2d<T>((T)(other.Width * inv + Width * d), (T)(other.Height * inv + Height * d));
    }

    T Width;
    T Height;
};

typedef dimension2d<f32> dimension2df;
typedef dimension2d<s32> dimension2di;
typedef dimension2d<u32> dimension2du;

} // namespace core
} // namespace duz

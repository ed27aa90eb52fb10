// Axis-aligned 2D rectangle given by its upper-left and lower-right corners.
// The lower-right corner is exclusive for sizes: width = right - left.
#pragma once

#include "core/dimension2d.h"
#include "core/position2d.h"

namespace duz
{
namespace core
{

template <class T>
class rect
{
public:
    rect() : UpperLeftCorner(0, 0), LowerRightCorner(0, 0) {}
    rect(T x, T y, T x2, T y2) : UpperLeftCorner(x, y), LowerRightCorner(x2, y2) {}
    rect(const position2d<T>& upperLeft, const position2d<T>& lowerRight)
        : UpperLeftCorner(upperLeft), LowerRightCorner(lowerRight) {}
    rect(const position2d<T>& pos, const dimension2d<T>& size)
        : UpperLeftCorner(pos), LowerRightCorner(pos.X + size.Width, pos.Y + size.Height) {}

    rect<T> operator+(const position2d<T>& pos) const { rect<T> r(*this); return r += pos; }
    rect<T>& operator+=(const position2d<T>& pos) { UpperLeftCorner += pos; LowerRightCorner += pos; return *this; }
    rect<T> operator-(const position2d<T>& pos) const { rect<T> r(*this); return r -= pos; }
    rect<T>& operator-=(const position2d<T>& pos) { UpperLeftCorner -= pos; LowerRightCorner -= pos; return *this; }

    bool operator==(const rect<T>& o) const { return UpperLeftCorner == o.UpperLeftCorner && LowerRightCorner == o.LowerRightCorner; }
    bool operator!=(const rect<T>& o) const { return !(*this == o); }
    //! Orders by area.
    bool operator<(const rect<T>& o) const { return getArea() < o.getArea(); }

    T getArea() const { return getWidth() * getHeight(); }
    T getWidth() const { return LowerRightCorner.X - UpperLeftCorner.X; }
    T getHeight() const { return LowerRightCorner.Y - UpperLeftCorner.Y; }
    dimension2d<T> getSize() const { return dimension2d<T>(getWidth(), getHeight()); }
    position2d<T> getCenter() const
    {
        return position2d<T>((UpperLeftCorner.X + LowerRightCorner.X) / 2, (UpperLeftCorner.Y + LowerRightCorner.Y) / 2);
    }

    //! Both borders count as inside.
    bool isPointInside(const position2d<T>& pos) const
    {
        return UpperLeftCorner.X <= pos.X && UpperLeftCorner.Y <= pos.Y && LowerRightCorner.X >= pos.X &&
               LowerRightCorner.Y >= pos.Y;
    }

    //! True when the two rectangles overlap by more than a shared border.
    bool isRectCollided(const rect<T>& o) const
    {
        return LowerRightCorner.Y > o.UpperLeftCorner.Y && UpperLeftCorner.Y < o.LowerRightCorner.Y &&
               LowerRightCorner.X > o.UpperLeftCorner.X && UpperLeftCorner.X < o.LowerRightCorner.X;
    }

    //! Cuts this rectangle down to its part inside other; with no overlap it becomes empty
    //! (both corners on the nearest border of other).
    void clipAgainst(const rect<T>& other)
    {
        if (other.LowerRightCorner.X < LowerRightCorner.X)
            LowerRightCorner.X = other.LowerRightCorner.X;
        if (other.LowerRightCorner.Y < LowerRightCorner.Y)
            LowerRightCorner.Y = other.LowerRightCorner.Y;
        if (other.UpperLeftCorner.X > UpperLeftCorner.X)
            UpperLeftCorner.X = other.UpperLeftCorner.X;
        if (other.UpperLeftCorner.Y > UpperLeftCorner.Y)
            UpperLeftCorner.Y = other.UpperLeftCorner.Y;

        if (UpperLeftCorner.Y > LowerRightCorner.Y)
            UpperLeftCorner.Y = LowerRightCorner.Y;
        if (UpperLeftCorner.X > LowerRightCorner.X)
            UpperLeftCorner.X = LowerRightCorner.X;
    }

    //! Moves this rectangle inside other without changing its size; false when it is too big.
    bool constrainTo(const rect<T>& other)
    {
        if (other.getWidth() < getWidth() || other.getHeight() < getHeight())
            return false;

        T diff = other.LowerRightCorner.X - LowerRightCorner.X;
        if (diff < 0)
        {
            LowerRightCorner.X += diff;
            UpperLeftCorner.X += diff;
        }
        diff = other.LowerRightCorner.Y - LowerRightCorner.Y;
        if (diff < 0)
        {
            LowerRightCorner.Y += diff;
            UpperLeftCorner.Y += diff;
        }
        diff = UpperLeftCorner.X - other.UpperLeftCorner.X;
        if (diff < 0)
        {
            UpperLeftCorner.X -= diff;
            LowerRightCorner.X -= diff;
        }
        diff = UpperLeftCorner.Y - other.UpperLeftCorner.Y;
        if (diff < 0)
        {
            UpperLeftCorner.Y -= diff;
            LowerRightCorner.Y -= diff;
        }
        return true;
    }

    //! Swaps corners so that the upper-left one is the smaller on both axes.
    void repair()
    {
        if (LowerRightCorner.X < UpperLeftCorner.X)
            core::swap(LowerRightCorner.X, UpperLeftCorner.X);
        if (LowerRightCorner.Y < UpperLeftCorner.Y)
            core::swap(LowerRightCorner.Y, UpperLeftCorner.Y);
    }

    //! False when the corners are the wrong way round.
    bool isValid() const
    {
        return LowerRightCorner.X >= UpperLeftCorner.X && LowerRightCorner.Y >= UpperLeftCorner.Y;
    }

    //! Grows the rectangle to take in the point.
    void addInternalPoint(const position2d<T>& p) { addInternalPoint(p.X, p.Y); }
    void addInternalPoint(T x, T y)
    {
        if (x > LowerRightCorner.X)
            LowerRightCorner.X = x;
        if (y > LowerRightCorner.Y)
            LowerRightCorner.Y = y;
        if (x < UpperLeftCorner.X)
            UpperLeftCorner.X = x;
        if (y < UpperLeftCorner.Y)
            UpperLeftCorner.Y = y;
    }

    position2d<T> UpperLeftCorner;
    position2d<T> LowerRightCorner;
};

typedef rect<f32> rectf;
typedef rect<s32> recti;

} // namespace core
} // namespace duz

// The game's own small geometry: a point and a rectangle given by its four
// edges.
#pragma once

template <class T>
struct Point2D
{
    Point2D() : x(0), y(0) {}
    Point2D(T x, T y) : x(x), y(y) {}
    bool operator==(const Point2D& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Point2D& o) const { return !(*this == o); }

    T x;
    T y;
};

template <class T>
struct Rct
{
    Rct() : left(0), right(0), top(0), bottom(0) {}
    Rct(T left, T right, T top, T bottom) : left(left), right(right), top(top), bottom(bottom) {}
    bool operator==(const Rct& o) const
    {
        return left == o.left && right == o.right && top == o.top && bottom == o.bottom;
    }

    T left;
    T right;
    T top;
    T bottom;
};

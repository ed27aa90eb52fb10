// Segment in 3D from start to end.
#pragma once

#include "core/vector3d.h"

namespace duz
{
namespace core
{

// Models a 3D segment by its two public end points, with shifting, measuring, nearest-point and
// sphere queries computed afresh from them on each call. The nearest-point query stays within the
// two ends, whereas the sphere query treats the segment as a line running on past them.
template <class T>
class line3d
{
public:
    line3d() : start(0, 0, 0), end(1, 1, 1) {}
    line3d(T xa, T ya, T za, T xb, T yb, T zb) : start(xa, ya, za), end(xb, yb, zb) {}
    line3d(const vector3d<T>& s, const vector3d<T>& e) : start(s), end(e) {}

    line3d<T> operator+(const vector3d<T>& p) const { return line3d<T>(start + p, end + p); }
    line3d<T>& operator+=(const vector3d<T>& p) { start += p; end += p; return *this; }
    line3d<T> operator-(const vector3d<T>& p) const { return line3d<T>(start - p, end - p); }
    line3d<T>& operator-=(const vector3d<T>& p) { start -= p; end -= p; return *this; }

    bool operator==(const line3d<T>& o) const
    {
        // Swapped ends compare equal, so equality says nothing about direction.
        return (start == o.start && end == o.end) || (end == o.start && start == o.end);
    }
    bool operator!=(const line3d<T>& o) const { return !(*this == o); }

    void setLine(const T& xa, const T& ya, const T& za, const T& xb, const T& yb, const T& zb)
    {
        start.set(xa, ya, za);
        end.set(xb, yb, zb);
    }
    void setLine(const vector3d<T>& s, const vector3d<T>& e) { start.set(s); end.set(e); }

    T getLength() const { return start.getDistanceFrom(end); }
    T getLengthSQ() const { return start.getDistanceFromSQ(end); }
    vector3d<T> getMiddle() const { return (start + end) / (T)2; }
    vector3d<T> getVector() const { return end - start; }

    bool isPointBetweenStartAndEnd(const vector3d<T>& point) const { return point.isBetweenPoints(start, end); }

    //! Nearest point of the segment to point.
    vector3d<T> getClosestPoint(const vector3d<T>& point) const
    {
        vector3d<T> c = point - start;
        vector3d<T> v = end - start;
        const T d = (T)v.getLength();
        // Coinciding ends have no direction to divide by; start is then the nearest point.
        if (d == 0)
            return start;
        v /= d;
        // t is the distance from start to the point's projection; outside 0 to d the projection
        // misses the segment and an end is returned instead.
        const T t = v.dotProduct(c);
        if (t < (T)0.0)
            return start;
        if (t > d)
            return end;
        v *= t;
        return start + v;
    }

    //! Where the line meets a sphere: outdistance is the distance from start along the line.
    bool getIntersectionWithSphere(vector3d<T> sorigin, T sradius, f64& outdistance) const
    {
        const vector3d<T> q = sorigin - start;
        T c = q.getLength();
        T v = q.dotProduct(vector3d<T>(getVector()).normalize());
        // c is the distance to the centre and v its part along the line, so d is the squared half
        // chord, negative on a miss. From the origin along X, a sphere at (5,0,0) with radius 2
        // gives d = 4.
        T d = sradius * sradius - (c * c - v * v);
        if (d < 0.0)
            return false;
        // Subtracting the half chord picks the nearer crossing, 5 - 2 = 3 in that example. The
        // result may exceed the segment's length, or be negative when the crossing lies behind
        // start.
        outdistance = v - core::squareroot(d);
        return true;
    }

    vector3d<T> start;
    vector3d<T> end;
};

typedef line3d<f32> line3df;
typedef line3d<s32> line3di;

} // namespace core
} // namespace duz

// Segment in 2D from start to end.
#pragma once

#include "core/vector2d.h"

namespace duz
{
namespace core
{

// Models a 2D segment by its two end points and answers geometric questions about it: where it
// crosses another, how a point lies relative to it, and what angle it makes. The ends are public,
// nothing derived is cached, and so they may be changed between calls. Most of the geometry starts
// from the difference end - start, which is zero when both ends coincide; methods that divide by
// its length differ in whether they test for that.
template <class T>
class line2d
{
public:
    line2d() : start(0, 0), end(1, 1) {}
    line2d(T xa, T ya, T xb, T yb) : start(xa, ya), end(xb, yb) {}
    line2d(const vector2d<T>& s, const vector2d<T>& e) : start(s), end(e) {}

    line2d<T> operator+(const vector2d<T>& p) const { return line2d<T>(start + p, end + p); }
    line2d<T>& operator+=(const vector2d<T>& p) { start += p; end += p; return *this; }
    line2d<T> operator-(const vector2d<T>& p) const { return line2d<T>(start - p, end - p); }
    line2d<T>& operator-=(const vector2d<T>& p) { start -= p; end -= p; return *this; }

    bool operator==(const line2d<T>& o) const
    {
        // Direction does not matter: a segment equals the same one with its ends swapped, although
        // getVector then gives opposite results.
        return (start == o.start && end == o.end) || (end == o.start && start == o.end);
    }
    bool operator!=(const line2d<T>& o) const { return !(*this == o); }

    void setLine(const T& xa, const T& ya, const T& xb, const T& yb) { start.set(xa, ya); end.set(xb, yb); }
    void setLine(const vector2d<T>& s, const vector2d<T>& e) { start = s; end = e; }

    T getLength() const { return start.getDistanceFrom(end); }
    T getLengthSQ() const { return start.getDistanceFromSQ(end); }
    vector2d<T> getMiddle() const { return (start + end) / (T)2; }
    vector2d<T> getVector() const { return vector2d<T>(end.X - start.X, end.Y - start.Y); }

    //! Intersection point of the two segments; false when they are parallel or miss each other.
    bool intersectWith(const line2d<T>& l, vector2d<T>& out) const
    {
        // Both segments are written as start + u * (end - start) and solved for the two u values
        // by cross products. The products are taken in f64. For (0,0)-(4,4) against (0,4)-(4,0)
        // the denominator is -32 and both numerators are -16, so both u are 0.5 and the point is
        // (2,2).
        const f64 commonDenominator = (f64)(l.end.Y - l.start.Y) * (end.X - start.X) -
                                      (f64)(l.end.X - l.start.X) * (end.Y - start.Y);
        const f64 numeratorA = (f64)(l.end.X - l.start.X) * (start.Y - l.start.Y) -
                               (f64)(l.end.Y - l.start.Y) * (start.X - l.start.X);
        const f64 numeratorB = (f64)(end.X - start.X) * (start.Y - l.start.Y) -
                               (f64)(end.Y - start.Y) * (start.X - l.start.X);

        // A zero denominator means parallel directions, or a segment of zero length; dividing by
        // it below would give no usable u.
        if (commonDenominator == 0.0)
        {
            // Parallel. Collinear overlapping segments report the middle of the overlap.
            if (numeratorA == 0.0 && numeratorB == 0.0)
            {
                // Both numerators are needed here: a zero-length l makes numeratorA zero wherever
                // it lies, and numeratorB then tells whether it is on this line. On a shared line,
                // segments overlap exactly when their bounding boxes do.
                const vector2d<T> maxp(max_(start.X, end.X), max_(start.Y, end.Y));
                const vector2d<T> minp(min_(start.X, end.X), min_(start.Y, end.Y));
                const vector2d<T> lmaxp(max_(l.start.X, l.end.X), max_(l.start.Y, l.end.Y));
                const vector2d<T> lminp(min_(l.start.X, l.end.X), min_(l.start.Y, l.end.Y));
                if (lminp.X > maxp.X || lminp.Y > maxp.Y || lmaxp.X < minp.X || lmaxp.Y < minp.Y)
                    return false;
                // The overlap runs from the larger minimum to the smaller maximum: (0,0)-(4,0) and
                // (2,0)-(6,0) share x from 2 to 4, so out becomes (3,0).
                const vector2d<T> lo(max_(minp.X, lminp.X), max_(minp.Y, lminp.Y));
                const vector2d<T> hi(min_(maxp.X, lmaxp.X), min_(maxp.Y, lmaxp.Y));
                out = vector2d<T>((lo.X + hi.X) / 2, (lo.Y + hi.Y) / 2);
                return true;
            }
            return false;
        }

        const f64 uA = numeratorA / commonDenominator;
        const f64 uB = numeratorB / commonDenominator;
        // A u within 0 to 1 lies on its segment, and the limits count, so segments that touch at
        // an end intersect. On a miss out keeps its former value.
        if (uA < 0.0 || uA > 1.0 || uB < 0.0 || uB > 1.0)
            return false;

        out.X = (T)(start.X + uA * (end.X - start.X));
        out.Y = (T)(start.Y + uA * (end.Y - start.Y));
        return true;
    }

    vector2d<T> getUnitVector() const
    {
        // For line2df the ends must differ, because the length is divided by without a test.
        const T len = (T)(1.0 / getLength());
        return vector2d<T>((end.X - start.X) * len, (end.Y - start.Y) * len);
    }

    //! Angle between the directions of the two lines in degrees, [0, 180].
    f64 getAngleWith(const line2d<T>& l) const
    {
        vector2d<T> a = getVector();
        vector2d<T> b = l.getVector();
        const f64 la = a.getLength();
        const f64 lb = b.getLength();
        if (la == 0.0 || lb == 0.0)
            return 0.0;
        f64 c = (f64)a.dotProduct(b) / (la * lb);
        // Rounding can push the cosine of nearly parallel lines just past 1 or -1, where acos
        // yields NaN.
        c = clamp(c, -1.0, 1.0);
        return std::acos(c) * RADTODEG64;
    }

    //! > 0: point left of the line (start to end), < 0: right, 0: on it.
    T getPointOrientation(const vector2d<T>& point) const
    {
        // This is the cross product of the line's direction and the offset to the point. For
        // (0,0)-(4,0) and the point (1,2) it is 4 * 2 - 1 * 0 = 8, so the point is on the left.
        return ((end.X - start.X) * (point.Y - start.Y) - (point.X - start.X) * (end.Y - start.Y));
    }

    bool isPointOnLine(const vector2d<T>& point) const
    {
        const T d = getPointOrientation(point);
        // The cross product is compared with exactly 0, without a tolerance, so an f32 point that
        // is off by rounding is rejected.
        return d == 0 && point.isBetweenPoints(start, end);
    }

    bool isPointBetweenStartAndEnd(const vector2d<T>& point) const { return point.isBetweenPoints(start, end); }

    //! Nearest point of the segment to point.
    vector2d<T> getClosestPoint(const vector2d<T>& point) const
    {
        // Working in f64 keeps the unit direction fractional even when T is an integer type; only
        // the final point is converted back.
        vector2d<f64> c((f64)(point.X - start.X), (f64)(point.Y - start.Y));
        vector2d<f64> v((f64)(end.X - start.X), (f64)(end.Y - start.Y));
        const f64 d = v.getLength();
        if (d == 0.0)
            return start;
        v /= d;
        // With v scaled to length 1, t is the distance along the segment to the foot of the
        // perpendicular. For (0,0)-(10,0) and the point (3,5) t is 3, giving (3,0); a t below 0 or
        // above d falls back to the nearer end.
        const f64 t = v.dotProduct(c);
        if (t < 0.0)
            return start;
        if (t > d)
            return end;
        v *= t;
        return vector2d<T>((T)(start.X + v.X), (T)(start.Y + v.Y));
    }

    vector2d<T> start;
    vector2d<T> end;
};

typedef line2d<f32> line2df;
typedef line2d<s32> line2di;

} // namespace core
} // namespace duz

// Plane holding the points p with Normal . p + D = 0.
#pragma once

#include "core/vector3d.h"

namespace duz
{
namespace core
{

//! Where a point or box lies relative to a plane.
enum EIntersectionRelation3D
{
    ISREL3D_FRONT = 0,
    ISREL3D_BACK,
    ISREL3D_PLANAR,
    ISREL3D_SPANNING,
    ISREL3D_CLIPPED
};

template <class T>
class plane3d
{
public:
    plane3d() : Normal(0, 1, 0) { recalculateD(vector3d<T>(0, 0, 0)); }
    plane3d(const vector3d<T>& memberPoint, const vector3d<T>& normal) : Normal(normal) { recalculateD(memberPoint); }
    plane3d(T px, T py, T pz, T nx, T ny, T nz) : Normal(nx, ny, nz) { recalculateD(vector3d<T>(px, py, pz)); }
    plane3d(const vector3d<T>& point1, const vector3d<T>& point2, const vector3d<T>& point3)
    {
        setPlane(point1, point2, point3);
    }
    plane3d(const vector3d<T>& normal, const T d) : Normal(normal), D(d) {}

    bool operator==(const plane3d<T>& o) const { return core::equals(D, o.D) && Normal == o.Normal; }
    bool operator!=(const plane3d<T>& o) const { return !(*this == o); }

    void setPlane(const vector3d<T>& point, const vector3d<T>& nvector)
    {
        Normal = nvector;
        recalculateD(point);
    }
    void setPlane(const vector3d<T>& nvect, T d)
    {
        Normal = nvect;
        D = d;
    }
    //! Plane through three points; the normal follows (p2 - p1) x (p3 - p1), normalised.
    void setPlane(const vector3d<T>& point1, const vector3d<T>& point2, const vector3d<T>& point3)
    {
        Normal = (point2 - point1).crossProduct(point3 - point1);
        Normal.normalize();
        recalculateD(point1);
    }

    //! Where the line through linePoint along lineVect meets the plane; false when parallel.
    bool getIntersectionWithLine(const vector3d<T>& linePoint, const vector3d<T>& lineVect,
                                 vector3d<T>& outIntersection) const
    {
        const T t2 = Normal.dotProduct(lineVect);
        if (t2 == 0)
            return false;
        const T t = -(Normal.dotProduct(linePoint) + D) / t2;
        outIntersection = linePoint + (lineVect * t);
        return true;
    }

    //! Fraction along the segment from linePoint1 to linePoint2 at which it meets the plane.
    f32 getKnownIntersectionWithLine(const vector3d<T>& linePoint1, const vector3d<T>& linePoint2) const
    {
        const vector3d<T> vect = linePoint2 - linePoint1;
        const T t2 = (f32)Normal.dotProduct(vect);
        return (f32) - ((Normal.dotProduct(linePoint1) + D) / t2);
    }

    //! Where the segment meets the plane; false when parallel or the crossing is outside the segment.
    bool getIntersectionWithLimitedLine(const vector3d<T>& linePoint1, const vector3d<T>& linePoint2,
                                        vector3d<T>& outIntersection) const
    {
        return getIntersectionWithLine(linePoint1, linePoint2 - linePoint1, outIntersection) &&
               outIntersection.isBetweenPoints(linePoint1, linePoint2);
    }

    //! Front is the side the normal points to; within the tolerance of the plane a point is planar.
    EIntersectionRelation3D classifyPointRelation(const vector3d<T>& point) const
    {
        const T d = Normal.dotProduct(point) + D;
        if (d < -ROUNDING_ERROR_f32)
            return ISREL3D_BACK;
        if (d > ROUNDING_ERROR_f32)
            return ISREL3D_FRONT;
        return ISREL3D_PLANAR;
    }

    void recalculateD(const vector3d<T>& memberPoint) { D = -memberPoint.dotProduct(Normal); }

    //! The point of the plane nearest the origin.
    vector3d<T> getMemberPoint() const { return Normal * -D; }

    //! True when the two planes meet (are not parallel).
    bool existsIntersection(const plane3d<T>& other) const
    {
        const vector3d<T> cross = other.Normal.crossProduct(Normal);
        return cross.getLength() > ROUNDING_ERROR_f32;
    }

    //! Line common to two planes as a point and direction; false when parallel.
    bool getIntersectionWithPlane(const plane3d<T>& other, vector3d<T>& outLinePoint,
                                  vector3d<T>& outLineVect) const
    {
        // The line point is a mix c0 * n + c1 * o.n satisfying both plane equations,
        // which takes the squared lengths of the normals.
        const T fn00 = Normal.getLengthSQ();
        const T fn01 = Normal.dotProduct(other.Normal);
        const T fn11 = other.Normal.getLengthSQ();
        const f64 det = (f64)(fn00 * fn11 - fn01 * fn01);

        if (std::fabs(det) < ROUNDING_ERROR_f64)
            return false;

        const f64 invdet = 1.0 / det;
        const f64 fc0 = (fn11 * -D + fn01 * other.D) * invdet;
        const f64 fc1 = (fn00 * -other.D + fn01 * D) * invdet;

        outLineVect = Normal.crossProduct(other.Normal);
        outLinePoint = Normal * (T)fc0 + other.Normal * (T)fc1;
        return true;
    }

    //! The point common to this plane and two others; false when they share no single point.
    bool getIntersectionWithPlanes(const plane3d<T>& o1, const plane3d<T>& o2, vector3d<T>& outPoint) const
    {
        vector3d<T> linePoint, lineVect;
        if (getIntersectionWithPlane(o1, linePoint, lineVect))
            return o2.getIntersectionWithLine(linePoint, lineVect, outPoint);
        return false;
    }

    //! True when the plane faces away from lookDirection (normal and direction opposed).
    bool isFrontFacing(const vector3d<T>& lookDirection) const
    {
        const f32 d = Normal.dotProduct(lookDirection);
        return d <= 0.0f;
    }

    //! Signed distance of the point from the plane, for a normalised normal.
    T getDistanceTo(const vector3d<T>& point) const { return point.dotProduct(Normal) + D; }

    vector3d<T> Normal;
    T D;
};

typedef plane3d<f32> plane3df;

} // namespace core
} // namespace duz

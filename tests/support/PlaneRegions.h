// Reference areas for the polygon clipper's tests and benchmark, computed in
// doubles by means of their own: the intersection of two triangles by
// cutting one with each edge of the other, and the area of a Boolean
// combination of two sets of contours (even-odd rule) by slabs between all
// vertex and crossing heights, inside which the covered width is linear.
#pragma once

#include <array>
#include <vector>

namespace testsupport
{

struct PlanePoint
{
    double x;
    double y;
};

typedef std::vector<PlanePoint> PlaneContour;

// Signed area by the shoelace formula (positive counter-clockwise with y up).
double planeSignedArea(const PlaneContour& contour);

// The part of a polygon inside a convex one (either winding); empty when
// the convex polygon has no area.
PlaneContour planeConvexClip(const PlaneContour& subject, const PlaneContour& convex);

// Area of the intersection of two triangles.
double planeTriangleIntersectionArea(const PlaneContour& a, const PlaneContour& b);

enum PlaneBooleanOp
{
    PLANE_DIFF = 0, // subject minus clip
    PLANE_INT = 1,
    PLANE_XOR = 2,
    PLANE_UNION = 3
};

// Area of subject op clip, each read by the even-odd rule over all its
// contours (closed implicitly).
double planeBooleanArea(PlaneBooleanOp op, const std::vector<PlaneContour>& subject,
                        const std::vector<PlaneContour>& clip);
// The four at once, by operation.
std::array<double, 4> planeBooleanAreas(const std::vector<PlaneContour>& subject,
                                        const std::vector<PlaneContour>& clip);

} // namespace testsupport

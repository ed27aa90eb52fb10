// The camera's view volume: six planes with outward normals, their
// bounding box and the camera's matrices. A point p lies outside a plane
// when normal . p + distance > 0.
#pragma once

#include "core/CMatrix4.h"
#include "core/aabbox3d.h"
#include "core/plane3d.h"
#include "core/vector3d.h"
#include "video/ETransformationState.h"

namespace duz
{
namespace scene
{

struct SViewFrustum
{
    enum VFPLANES
    {
        VF_FAR_PLANE = 0,
        VF_NEAR_PLANE,
        VF_LEFT_PLANE,
        VF_RIGHT_PLANE,
        VF_BOTTOM_PLANE,
        VF_TOP_PLANE,
        VF_PLANE_COUNT
    };

    // Matrix slots: 0 to 2 are the driver's transformation states.
    enum E_MATRIX_SLOT
    {
        ETS_VIEW_SLOT = 0,
        ETS_WORLD_SLOT = 1,
        ETS_PROJECTION_SLOT = 2,
        ETS_VIEW_PROJECTION = 3,
        ETS_VIEW_INVERSE = 4,
        ETS_CURRENT = 5,
        ETS_MATRIX_COUNT = 6
    };

    // Recomputes the matrices derived from the given slot: the view gives the
    // view-projection and the inverse view, the world the current matrix.
    void setTransformState(video::E_TRANSFORMATION_STATE state);

    // False when the box is wholly outside the frustum's box or wholly
    // outside one of the planes; true when it may be inside.
    bool intersects(const core::aabbox3d<f32>& box) const;

    // Carries the frustum into another space: the camera position and the
    // six planes move by the matrix and the box is rebuilt around them.
    void transform(const core::matrix4& mat);

    // The box of the camera position and the four far corners (the far
    // plane met by one of the top and bottom and one of the left and right
    // planes).
    void recalculateBoundingBox();

    // Whether the box lies wholly outside the plane: its corner nearest the
    // inside is outside.
    static bool isBoxOutsidePlane(const core::aabbox3d<f32>& box, const core::plane3d<f32>& plane)
    {
        const core::vector3df corner(plane.Normal.X >= 0 ? box.MinEdge.X : box.MaxEdge.X,
                                     plane.Normal.Y >= 0 ? box.MinEdge.Y : box.MaxEdge.Y,
                                     plane.Normal.Z >= 0 ? box.MinEdge.Z : box.MaxEdge.Z);
        return plane.Normal.dotProduct(corner) + plane.D > 0;
    }

    // Whether two boxes overlap or touch on every axis.
    static bool boxesOverlap(const core::aabbox3d<f32>& a, const core::aabbox3d<f32>& b)
    {
        return !(a.MaxEdge.X < b.MinEdge.X || a.MaxEdge.Y < b.MinEdge.Y || a.MaxEdge.Z < b.MinEdge.Z ||
                 a.MinEdge.X > b.MaxEdge.X || a.MinEdge.Y > b.MaxEdge.Y || a.MinEdge.Z > b.MaxEdge.Z);
    }

    core::vector3df cameraPosition;
    core::plane3d<f32> planes[VF_PLANE_COUNT];
    core::aabbox3d<f32> boundingBox;
    core::matrix4 Matrices[ETS_MATRIX_COUNT];
};

} // namespace scene
} // namespace duz

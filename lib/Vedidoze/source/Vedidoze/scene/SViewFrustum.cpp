/*
 * Keeps a camera's derived matrices and bounding box in step with their sources, and rejects boxes
 * wholly outside the view volume. Callers write a matrix slot first and then report it; the
 * projection has no step of its own, so it enters the view-projection at the next view update,
 * which makes projection, view, world the working order. Moving the frustum changes the planes and
 * the camera position but leaves the matrices alone.
 */
#include "scene/SViewFrustum.h"

namespace duz
{
namespace scene
{

void SViewFrustum::setTransformState(video::E_TRANSFORMATION_STATE state)
{
    switch (static_cast<int>(state))
    {
    case ETS_VIEW_SLOT:
        Matrices[ETS_VIEW_PROJECTION].setbyproduct_nocheck(Matrices[ETS_PROJECTION_SLOT], Matrices[ETS_VIEW_SLOT]);
        Matrices[ETS_VIEW_INVERSE] = Matrices[ETS_VIEW_SLOT];
        // An uninvertible view leaves the plain copy.
        if (!Matrices[ETS_VIEW_INVERSE].getDefinitelyIdentityMatrix())
            Matrices[ETS_VIEW_INVERSE].makeInverse();
        break;
    case ETS_WORLD_SLOT:
        Matrices[ETS_CURRENT].setbyproduct(Matrices[ETS_VIEW_PROJECTION], Matrices[ETS_WORLD_SLOT]);
        break;
    default:
        break;
    }
}

bool SViewFrustum::intersects(const core::aabbox3d<f32>& box) const
{
    if (!boxesOverlap(box, boundingBox))
        return false;
    for (u32 i = 0; i < VF_PLANE_COUNT; ++i)
        if (isBoxOutsidePlane(box, planes[i]))
            return false;
    return true;
}

void SViewFrustum::transform(const core::matrix4& mat)
{
    for (u32 i = 0; i < VF_PLANE_COUNT; ++i)
        mat.transformPlane(planes[i]);
    mat.transformVect(cameraPosition);
    // The rebuild reads the camera position and the planes, so it has to come after both have
    // moved.
    recalculateBoundingBox();
}

void SViewFrustum::recalculateBoundingBox()
{
    boundingBox.reset(cameraPosition);
    const u32 corners[4][2] = {{VF_TOP_PLANE, VF_LEFT_PLANE},
                               {VF_TOP_PLANE, VF_RIGHT_PLANE},
                               {VF_BOTTOM_PLANE, VF_LEFT_PLANE},
                               {VF_BOTTOM_PLANE, VF_RIGHT_PLANE}};
    for (const auto& c : corners)
    {
        core::vector3df corner(0, 0, 0);
        if (!planes[VF_FAR_PLANE].getIntersectionWithPlanes(planes[c[0]], planes[c[1]], corner))
            corner.set(0, 0, 0);
        boundingBox.addInternalPoint(corner);
    }
}

} // namespace scene
} // namespace duz

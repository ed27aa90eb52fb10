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

} // namespace scene
} // namespace duz

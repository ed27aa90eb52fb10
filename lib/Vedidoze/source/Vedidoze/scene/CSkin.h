// A skin description for the source-mesh skinner: the bind-shape matrix,
// one inverse bind matrix and one name per joint, a weight table, and per
// source vertex a count of (joint index, weight index) influences.
#pragma once

#include "core/CMatrix4.h"
#include "core/IReferenceCounted.h"
#include "core/array.h"
#include "core/string.h"

namespace duz
{
namespace scene
{

class CSkin : public virtual IReferenceCounted
{
public:
    core::matrix4 BindShapeMatrix;
    core::array<core::matrix4> InverseBindMatrices;
    core::array<f32> Weights;
    //! Influences of each source vertex.
    core::array<u8> InfluenceCounts;
    //! (joint index, weight index) pairs, all vertices' one after the other.
    core::array<u8> Influences;
    //! One per joint: the scope id of the joint's node under the skeleton.
    core::array<core::stringc> JointNames;
};

} // namespace scene
} // namespace duz

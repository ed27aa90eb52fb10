// Hands out the triangles of a piece of scene geometry in world space, for
// collision and picking.
#pragma once

#include "core/CMatrix4.h"
#include "core/IReferenceCounted.h"
#include "core/aabbox3d.h"
#include "core/line3d.h"
#include "core/triangle3d.h"

namespace duz
{
namespace scene
{

class ITriangleSelector : public virtual IReferenceCounted
{
public:
    // The most triangles a query can deliver; callers size their arrays by it.
    virtual s32 getTriangleCount() const = 0;

    // Each query writes at most arraySize triangles from triangles[0] on and
    // sets outTriangleCount to the number written. The points are moved by
    // the selector node's absolute transformation and then by transform when
    // one is given.
    virtual void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                              const core::matrix4* transform = nullptr) const = 0;
    // May answer more than the triangles near the box; callers test each one.
    virtual void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                              const core::aabbox3d<f32>& box, const core::matrix4* transform = nullptr) const = 0;
    // May answer more than the triangles near the line; callers test each one.
    virtual void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                              const core::line3d<f32>& line, const core::matrix4* transform = nullptr) const = 0;
};

} // namespace scene
} // namespace duz

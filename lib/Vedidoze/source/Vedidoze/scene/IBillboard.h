// A rectangle that faces the camera, with one colour for its top edge and
// one for its bottom edge; shared by the billboard node and the billboard
// text node.
#pragma once

#include "core/dimension2d.h"
#include "video/SColor.h"

namespace duz
{
namespace scene
{

class IBillboard
{
public:
    virtual ~IBillboard() = default;

    // A zero width or height becomes 1.
    virtual void setSize(const core::dimension2d<f32>& size) = 0;
    virtual const core::dimension2d<f32>& getSize() const = 0;
    virtual void setColor(const video::SColor& overallColor) = 0;
    virtual void setColor(const video::SColor& topColor, const video::SColor& bottomColor) = 0;
    virtual void getColor(video::SColor& topColor, video::SColor& bottomColor) const = 0;
};

} // namespace scene
} // namespace duz

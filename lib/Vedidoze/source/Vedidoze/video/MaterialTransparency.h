// Whether a driver draws a material type in the transparent pass: the
// question every node asks when it sorts its buffers into the solid and
// transparent passes.
#pragma once

#include "video/IMaterialRenderer.h"
#include "video/IVideoDriver.h"

namespace duz
{
namespace video
{

// A type without a renderer, or no driver, counts as opaque.
inline bool isTransparentMaterialType(IVideoDriver* driver, u32 materialType)
{
    IMaterialRenderer* renderer = driver ? driver->getMaterialRenderer(materialType) : nullptr;
    return renderer && renderer->isTransparent();
}

} // namespace video
} // namespace duz

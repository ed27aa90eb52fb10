// The renderer the null driver registers for every built-in material type:
// it sets no state and asks for no vertex component.
#pragma once

#include "video/IMaterialRenderer.h"

namespace duz
{
namespace video
{

class CNullMaterialRenderer : public IMaterialRenderer
{
public:
    u32 getVertexAttributeMask() const override { return 0; }
};

} // namespace video
} // namespace duz

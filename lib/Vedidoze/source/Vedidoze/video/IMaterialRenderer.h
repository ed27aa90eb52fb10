// Turns a material type into render state. The driver keeps one renderer per
// material type number, calls onUnsetMaterial on the old and onSetMaterial on
// the new one when the material changes, and asks which vertex components a
// draw must supply.
#pragma once

#include "core/IReferenceCounted.h"
#include "video/EVertexTypes.h"

namespace duz
{
namespace video
{

class SMaterial;
class IMaterialRendererServices;

class IMaterialRenderer : public virtual IReferenceCounted
{
public:
    virtual void onSetMaterial(const SMaterial& /*material*/, const SMaterial& /*lastMaterial*/,
                               bool /*resetAllRenderstates*/, IMaterialRendererServices* /*services*/)
    {
    }

    // False would ask the driver not to draw.
    virtual bool onRender(IMaterialRendererServices* /*service*/, E_VERTEX_TYPE /*vtxtype*/) { return true; }

    virtual void onUnsetMaterial() {}

    virtual bool isTransparent() const { return false; }

    // Which vertex components a draw must supply: 0x1 position, 0x2 normal,
    // 0x4 colour, 0x10 and 0x20 the two texture-coordinate sets.
    virtual u32 getVertexAttributeMask() const = 0;

    // 0 when the renderer can render on this hardware.
    virtual s32 getRenderCapability() const { return 0; }

    ~IMaterialRenderer() override = default;
};

} // namespace video
} // namespace duz

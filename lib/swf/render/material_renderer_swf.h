// The engine material renderer of the blend modes the engine's own
// materials cannot draw: multiply (3), screen (4) and overlay (13). The
// render handler registers it with the driver under the name
// "MaterialRenderer_SWF" and selects it with the mode in the material's
// first parameter; every other mode is drawn with a built-in material.
//
// Unit 0 modulates the texture by the vertex colour; unit 1 multiplies that
// colour by its own alpha (so the blend functions below see premultiplied
// colour) and passes the alpha on. All texture-environment state goes
// through the driver's cache.
#pragma once

#include "video/CCommonGLMaterialRenderer.h"

namespace duz
{
namespace video
{
class IVideoDriver;
}
} // namespace duz

namespace swf
{

class MaterialRenderer_SWF : public duz::video::CCommonGLMaterialRenderer
{
public:
    // The driver's GL half, or null for a driver that draws nothing (the
    // renderer then sets nothing).
    explicit MaterialRenderer_SWF(duz::video::IVideoDriver* driver);

    void onSetMaterial(const duz::video::SMaterial& material, const duz::video::SMaterial& lastMaterial,
                       bool resetAllRenderstates, duz::video::IMaterialRendererServices* services) override;
    void onUnsetMaterial() override;
    // Position, colour and the first texture coordinates.
    duz::u32 getVertexAttributeMask() const override { return 21; }
};

} // namespace swf

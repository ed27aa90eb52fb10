// The city's vertex-colour-alpha material: the first texture laid over the
// vertex colour by the texture's own alpha (fixed-function decal), keeping
// the vertex colour's alpha. It is opaque, so the scene manager files its
// nodes with the solid ones. The application makes one for the device's
// driver at start-up; the in-game load registers it with the driver.
#pragma once

#include "video/CCommonGLMaterialRenderer.h"

class CCustomMaterialRenderer_VERTEX_COLOR_ALPHA : public duz::video::CCommonGLMaterialRenderer
{
public:
    explicit CCustomMaterialRenderer_VERTEX_COLOR_ALPHA(duz::video::CCommonGLDriver* driver);

    void onSetMaterial(const duz::video::SMaterial& material, const duz::video::SMaterial& lastMaterial,
                       bool resetAllRenderstates, duz::video::IMaterialRendererServices* services) override;
    //! Puts the active unit's texture environment back to modulate.
    void onUnsetMaterial() override;
    bool isTransparent() const override { return false; }
    //! Positions, colours and the first texture coordinates.
    duz::u32 getVertexAttributeMask() const override { return 0x15; }
};

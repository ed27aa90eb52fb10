/*
 * Draws three blend modes with fixed-function OpenGL: onSetMaterial binds the texture, sets up the
 * texture units and picks a blend function, and onUnsetMaterial puts the units back to plain
 * modulation and turns blending off. The two work as a pair, since setup can leave unit 1 active
 * and only the unset step selects unit 0 again.
 */
#include "render/material_renderer_swf.h"

#include "render/render_handler.h"
#include "video/CCommonGLDriver.h"
#include "video/EDriverFeatures.h"
#include "video/SMaterial.h"

namespace swf
{

namespace
{

// Unit 1 active, when there is a unit 1.
void activate_unit_1(duz::video::CCommonGLDriver* driver)
{
    if (driver->MultiTextureExtension)
        driver->setActiveTexture(GL_TEXTURE1);
}

} // namespace

MaterialRenderer_SWF::MaterialRenderer_SWF(duz::video::IVideoDriver* driver)
    : CCommonGLMaterialRenderer(dynamic_cast<duz::video::CCommonGLDriver*>(driver))
{
}

void MaterialRenderer_SWF::onSetMaterial(const duz::video::SMaterial& material,
                                         const duz::video::SMaterial& lastMaterial, bool resetAllRenderstates,
                                         duz::video::IMaterialRendererServices*)
{
    if (!Driver)
        return;
    Driver->disableTextures(2);
    Driver->setTexture(0, material.getTexture(0));
    // Unit 1's combiner reads only the previous unit's result, but a fixed-function unit takes
    // part only with a texture enabled, so the same one is bound again.
    Driver->setTexture(1, material.getTexture(0));
    Driver->setBasicRenderStates(material, lastMaterial, resetAllRenderstates);

    const int mode = static_cast<int>(material.getParam(0));
    if (mode == blend_mode::MULTIPLY || mode == blend_mode::SCREEN || mode == blend_mode::OVERLAY)
    {
        Driver->setTexEnvMode(GL_MODULATE);
        activate_unit_1(Driver);
        Driver->setTexEnvMode(GL_COMBINE);
        Driver->setCombineAlpha(GL_REPLACE);
        Driver->setSourceAlpha(0, GL_PREVIOUS);
        Driver->setOperandAlpha(0, GL_SRC_ALPHA);
        Driver->setCombineRGB(GL_MODULATE);
        Driver->setSourceRGB(0, GL_PREVIOUS);
        Driver->setSourceRGB(1, GL_PREVIOUS);
        // Operand 0 is the incoming alpha and operand 1 the incoming colour: colour 0.8 at alpha
        // 0.5 leaves as 0.4.
        Driver->setOperandRGB(0, GL_SRC_ALPHA);
        Driver->setOperandRGB(1, GL_SRC_COLOR);
    }
    Driver->setRGBScale(1.0f);

    const duz::video::SGLFunctions& g = duz::video::gl();
    // With that 0.4 at alpha 0.5 over 0.6, multiply gives 0.24 + 0.30 = 0.54, screen 0.4 + 0.36 =
    // 0.76 and overlay 0.24 + 0.6 = 0.84.
    switch (mode)
    {
    case blend_mode::MULTIPLY:
        g.glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case blend_mode::SCREEN:
        g.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
        break;
    case blend_mode::OVERLAY:
        g.glBlendFunc(GL_DST_COLOR, GL_ONE);
        break;
    // Any other mode keeps the blend function already set.
    default:
        break;
    }
    g.glEnable(GL_BLEND);
}

void MaterialRenderer_SWF::onUnsetMaterial()
{
    if (!Driver)
        return;
    if (Driver->queryFeature(duz::video::EVDF_MULTITEXTURE))
    {
        activate_unit_1(Driver);
        Driver->setTexEnvMode(GL_MODULATE);
        Driver->setOperandRGB(2, GL_SRC_COLOR);
        if (Driver->MultiTextureExtension)
            Driver->setActiveTexture(GL_TEXTURE0);
    }
    Driver->setTexEnvMode(GL_MODULATE);
    Driver->setRGBScale(1.0f);
    Driver->setSourceRGB(1, GL_PREVIOUS);
    duz::video::gl().glDisable(GL_BLEND);
}

} // namespace swf

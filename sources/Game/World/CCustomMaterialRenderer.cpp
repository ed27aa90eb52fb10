/*
 * Sets up the fixed-function state for a decal-textured material and undoes the texture
 * environment afterwards, so onSetMaterial and onUnsetMaterial must run as a pair around the
 * draws.
 */
#include "World/CCustomMaterialRenderer.h"

#include "video/CCommonGLDriver.h"
#include "video/SMaterial.h"

using namespace duz;
using namespace duz::video;

CCustomMaterialRenderer_VERTEX_COLOR_ALPHA::CCustomMaterialRenderer_VERTEX_COLOR_ALPHA(CCommonGLDriver* driver)
    : CCommonGLMaterialRenderer(driver)
{
}

void CCustomMaterialRenderer_VERTEX_COLOR_ALPHA::onSetMaterial(const SMaterial& material,
                                                               const SMaterial& lastMaterial,
                                                               bool resetAllRenderstates, IMaterialRendererServices*)
{
    if (!Driver)
        return;
    Driver->setTexture(0, material.getTexture(0));
    Driver->setBasicRenderStates(material, lastMaterial, resetAllRenderstates);
    // The driver's shadow of the mode skips the call when nothing changes.
    Driver->setTexEnvMode(GL_DECAL);
}

// The decal mode is driver state that outlasts this material; left in place, it would also apply
// to later draws that expect modulate.
void CCustomMaterialRenderer_VERTEX_COLOR_ALPHA::onUnsetMaterial()
{
    if (Driver)
        Driver->setTexEnvMode(GL_MODULATE);
}

// Fixed-function material renderers of the GL driver.
//
// Each renderer turns one or more material types into texture-unit bindings,
// texture-environment combiners, blending and alpha test. All the state they
// set lives in the GL and in the driver's shadow of it: texture environments
// and the active unit go through the driver's cached setters, so a renderer
// applied twice in a row sends nothing the second time. Blending and the
// alpha test have no shadow and are set directly.
//
// Apart from ONETEXTURE_BLEND and 2D_ALPHA, a renderer applies its own state
// only when the material type changes or a reset is asked for; the renderer
// that comes next undoes what it needs through the onUnsetMaterial /
// onSetMaterial pair.
#pragma once

#include "video/IMaterialRenderer.h"
#include "video/SGLFunctions.h"

namespace duz
{
namespace video
{

class CCommonGLDriver;

//! Base of the GL driver's material renderers; holds the driver (not
//! reference counted: the driver owns its renderers).
class CCommonGLMaterialRenderer : public IMaterialRenderer
{
public:
    explicit CCommonGLMaterialRenderer(CCommonGLDriver* driver) : Driver(driver) {}

protected:
    CCommonGLDriver* Driver;
};

//! One texture, modulated by the vertex colour.
class CCommonGLMaterialRenderer_SOLID : public CCommonGLMaterialRenderer
{
public:
    using CCommonGLMaterialRenderer::CCommonGLMaterialRenderer;
    void onSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderstates,
                       IMaterialRendererServices* services) override;
    u32 getVertexAttributeMask() const override { return 0x15; }
};

//! Two textures blended by the vertex alpha.
class CCommonGLMaterialRenderer_SOLID_2_LAYER : public CCommonGLMaterialRenderer
{
public:
    using CCommonGLMaterialRenderer::CCommonGLMaterialRenderer;
    void onSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderstates,
                       IMaterialRendererServices* services) override;
    void onUnsetMaterial() override;
    u32 getVertexAttributeMask() const override { return 0x35; }
};

//! Second texture as a decal over the first, by its own alpha.
class CCommonGLMaterialRenderer_SOLID_2_LAYER_DECAL : public CCommonGLMaterialRenderer
{
public:
    using CCommonGLMaterialRenderer::CCommonGLMaterialRenderer;
    void onSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderstates,
                       IMaterialRendererServices* services) override;
    void onUnsetMaterial() override;
    u32 getVertexAttributeMask() const override { return 0x35; }
};

//! Light maps in all seven variants (types 3 to 9): the variant is read from
//! the material type.
class CCommonGLMaterialRenderer_LIGHTMAP : public CCommonGLMaterialRenderer
{
public:
    using CCommonGLMaterialRenderer::CCommonGLMaterialRenderer;
    void onSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderstates,
                       IMaterialRendererServices* services) override;
    void onUnsetMaterial() override;
    u32 getVertexAttributeMask() const override { return 0x35; }
};

//! Detail texture added signed onto the base texture.
class CCommonGLMaterialRenderer_DETAIL_MAP : public CCommonGLMaterialRenderer
{
public:
    using CCommonGLMaterialRenderer::CCommonGLMaterialRenderer;
    void onSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderstates,
                       IMaterialRendererServices* services) override;
    void onUnsetMaterial() override;
    u32 getVertexAttributeMask() const override { return 0x35; }
};

//! One texture addressed by software sphere-map coordinates.
class CCommonGLMaterialRenderer_SPHERE_MAP : public CCommonGLMaterialRenderer
{
public:
    using CCommonGLMaterialRenderer::CCommonGLMaterialRenderer;
    void onSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderstates,
                       IMaterialRendererServices* services) override;
    void onUnsetMaterial() override;
    u32 getVertexAttributeMask() const override { return 0x17; }
};

//! Base texture plus a sphere-mapped reflection on unit 1.
class CCommonGLMaterialRenderer_REFLECTION_2_LAYER : public CCommonGLMaterialRenderer
{
public:
    using CCommonGLMaterialRenderer::CCommonGLMaterialRenderer;
    void onSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderstates,
                       IMaterialRendererServices* services) override;
    void onUnsetMaterial() override;
    u32 getVertexAttributeMask() const override { return 0x37; }
};

//! Additive transparency.
class CCommonGLMaterialRenderer_TRANSPARENT_ADD_COLOR : public CCommonGLMaterialRenderer
{
public:
    using CCommonGLMaterialRenderer::CCommonGLMaterialRenderer;
    void onSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderstates,
                       IMaterialRendererServices* services) override;
    void onUnsetMaterial() override;
    bool isTransparent() const override { return true; }
    u32 getVertexAttributeMask() const override { return 0x15; }
};

//! Transparency from the texture's alpha channel, blended.
class CCommonGLMaterialRenderer_TRANSPARENT_ALPHA_CHANNEL : public CCommonGLMaterialRenderer
{
public:
    using CCommonGLMaterialRenderer::CCommonGLMaterialRenderer;
    void onSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderstates,
                       IMaterialRendererServices* services) override;
    void onUnsetMaterial() override;
    bool isTransparent() const override { return true; }
    u32 getVertexAttributeMask() const override { return 0x15; }
};

//! Cut-outs from the texture's alpha channel by the alpha test; not
//! transparent (it writes depth and needs no sorting).
class CCommonGLMaterialRenderer_TRANSPARENT_ALPHA_CHANNEL_REF : public CCommonGLMaterialRenderer
{
public:
    using CCommonGLMaterialRenderer::CCommonGLMaterialRenderer;
    void onSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderstates,
                       IMaterialRendererServices* services) override;
    void onUnsetMaterial() override;
    u32 getVertexAttributeMask() const override { return 0x15; }
};

//! Transparency from the vertex alpha (premultiplied blend).
class CCommonGLMaterialRenderer_TRANSPARENT_VERTEX_ALPHA : public CCommonGLMaterialRenderer
{
public:
    using CCommonGLMaterialRenderer::CCommonGLMaterialRenderer;
    void onSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderstates,
                       IMaterialRendererServices* services) override;
    void onUnsetMaterial() override;
    bool isTransparent() const override { return true; }
    u32 getVertexAttributeMask() const override { return 0x15; }
};

//! The reflection of REFLECTION_2_LAYER, blended over the frame.
class CCommonGLMaterialRenderer_TRANSPARENT_REFLECTION_2_LAYER : public CCommonGLMaterialRenderer
{
public:
    using CCommonGLMaterialRenderer::CCommonGLMaterialRenderer;
    void onSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderstates,
                       IMaterialRendererServices* services) override;
    void onUnsetMaterial() override;
    bool isTransparent() const override { return true; }
    u32 getVertexAttributeMask() const override { return 0x37; }
};

//! One texture with a blend function and colour scale packed into the
//! material's first parameter (see packBlendParameter).
class CCommonGLMaterialRenderer_ONETEXTURE_BLEND : public CCommonGLMaterialRenderer
{
public:
    using CCommonGLMaterialRenderer::CCommonGLMaterialRenderer;
    void onSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderstates,
                       IMaterialRendererServices* services) override;
    void onUnsetMaterial() override;
    u32 getVertexAttributeMask() const override { return 0x15; }

    //! The three fields packed into the parameter.
    struct SBlendParameter
    {
        u32 SourceCode = 0;
        u32 DestinationCode = 0;
        u32 Modulation = 0;
    };

    //! Unpacks a parameter: bits 0-7 the destination factor code, 8-15 the
    //! source factor code, 16-23 the modulation. The float is truncated to an
    //! unsigned integer; negative values and NaN give 0, values beyond the
    //! 32-bit range the largest one.
    static SBlendParameter unpackBlendParameter(f32 parameter);

    //! The parameter that unpacks into these fields (each kept to 8 bits).
    static f32 packBlendParameter(u32 sourceCode, u32 destinationCode, u32 modulation);

    //! The GL blend factor of a factor code: 0 GL_ZERO, 1 GL_ONE,
    //! 2 GL_DST_COLOR, 3 GL_ONE_MINUS_DST_COLOR, 4 GL_SRC_COLOR,
    //! 5 GL_ONE_MINUS_SRC_COLOR, 6 GL_SRC_ALPHA, 7 GL_ONE_MINUS_SRC_ALPHA,
    //! 8 GL_DST_ALPHA, 9 GL_ONE_MINUS_DST_ALPHA, 10 GL_SRC_ALPHA_SATURATE;
    //! any other code GL_ZERO.
    static GLenum getGLBlendFactor(u32 code);

    //! Whether a factor code reads alpha (codes 6 to 10).
    static bool readsAlpha(u32 code) { return code >= 6 && code <= 10; }
};

//! Texture modulated by the vertex colour, blended by its alpha.
class CCommonGLMaterialRenderer_TRANSPARENT_TEXTURE_VERTEX_ALPHA : public CCommonGLMaterialRenderer
{
public:
    using CCommonGLMaterialRenderer::CCommonGLMaterialRenderer;
    void onSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderstates,
                       IMaterialRendererServices* services) override;
    void onUnsetMaterial() override;
    bool isTransparent() const override { return true; }
    u32 getVertexAttributeMask() const override { return 0x15; }
};

//! 2D drawing: always blended; the alpha comes from the texture, from the
//! vertex colours or from both, by the material's 2D flags.
class CCommonGLMaterialRenderer_2D_ALPHA : public CCommonGLMaterialRenderer
{
public:
    using CCommonGLMaterialRenderer::CCommonGLMaterialRenderer;
    void onSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderstates,
                       IMaterialRendererServices* services) override;
    void onUnsetMaterial() override;
    bool isTransparent() const override { return true; }
    u32 getVertexAttributeMask() const override { return 0x15; }
};

//! Stand-in for the normal-map and parallax-map types, which the fixed
//! pipeline cannot draw: warns each time it is set and sets no state.
class CCommonGLMaterialRenderer_UNSUPPORTED : public CCommonGLMaterialRenderer
{
public:
    using CCommonGLMaterialRenderer::CCommonGLMaterialRenderer;
    void onSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderstates,
                       IMaterialRendererServices* services) override;
    u32 getVertexAttributeMask() const override { return 0; }
    s32 getRenderCapability() const override { return 1; }
};

} // namespace video
} // namespace duz

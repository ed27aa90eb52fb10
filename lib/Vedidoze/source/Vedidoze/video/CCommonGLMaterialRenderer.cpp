/*
 * Turns material types into fixed-function GL state. A renderer's onSetMaterial normally binds its
 * textures and sends the basic states first, then sets combiners, blending or alpha test if the
 * type changed or a reset was asked for; onUnsetMaterial later takes back state that would disturb
 * the next material. Texture environments go through the driver's shadow, which works per active
 * unit, so selecting the unit comes before the setters that depend on it. Blend and alpha-test
 * calls go straight to the GL. Work on unit 1 depends on the multitexture feature, and renderers
 * that touched it return to unit 0 when unset.
 */
#include "video/CCommonGLMaterialRenderer.h"

#include "os/os.h"
#include "video/CCommonGLDriver.h"
#include "video/EDriverFeatures.h"
#include "video/SMaterial.h"

namespace duz
{
namespace video
{

namespace
{

// Texture-environment access through the driver's shadow: every setter
// compares with the shadow of the active unit and calls the GL only on a
// change, and the active unit is switched only when it is another one.
class TexEnv
{
public:
    explicit TexEnv(CCommonGLDriver* driver) : D(driver) {}

    // Belongs at the head of a chain: the setters after it act on whichever unit is active. The
    // argument is an index, so unit(1) selects GL_TEXTURE0 + 1. A chain without it continues on
    // the unit selected last.
    TexEnv& unit(u32 u)
    {
        D->setActiveTexture(GL_TEXTURE0 + u);
        return *this;
    }
    TexEnv& mode(GLint v)
    {
        D->setTexEnvMode(v);
        return *this;
    }
    TexEnv& combineRGB(GLint v)
    {
        D->setCombineRGB(v);
        return *this;
    }
    TexEnv& combineAlpha(GLint v)
    {
        D->setCombineAlpha(v);
        return *this;
    }
    TexEnv& sourceRGB(u32 i, GLint v)
    {
        D->setSourceRGB(i, v);
        return *this;
    }
    TexEnv& sourceAlpha(u32 i, GLint v)
    {
        D->setSourceAlpha(i, v);
        return *this;
    }
    TexEnv& operandRGB(u32 i, GLint v)
    {
        D->setOperandRGB(i, v);
        return *this;
    }
    TexEnv& rgbScale(f32 v)
    {
        D->setRGBScale(v);
        return *this;
    }

private:
    CCommonGLDriver* D;
};

// Compares the types alone. Two materials of one type with different textures give false, which is
// why callers bind textures and send basic states before they ask.
bool materialChanged(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderstates)
{
    return resetAllRenderstates || material.getMaterialType() != lastMaterial.getMaterialType();
}

// Guards the unit 1 work in both the set and the unset paths, so that the two stay symmetrical:
// what was never set up is not undone either.
bool hasMultitexture(CCommonGLDriver* driver)
{
    return driver->queryFeature(EVDF_MULTITEXTURE);
}

// Steps shared by the renderers with one texture: units from 1 up off,
// layer 0 bound, basic states sent (unit 0 active afterwards).
void setOneTexture(CCommonGLDriver* driver, const SMaterial& material, const SMaterial& lastMaterial,
                   bool resetAllRenderstates)
{
    // Callers run these steps on every set, outside their materialChanged test, because textures
    // and basic states can differ between materials of one type. Units left on by a two-texture
    // material would otherwise still colour this one.
    driver->disableTextures(1);
    driver->setTexture(0, material.getTexture(0));
    driver->setBasicRenderStates(material, lastMaterial, resetAllRenderstates);
}

// The same for two textures, the higher unit bound first.
void setTwoTextures(CCommonGLDriver* driver, const SMaterial& material, const SMaterial& lastMaterial,
                    bool resetAllRenderstates)
{
    driver->disableTextures(2);
    driver->setTexture(1, material.getTexture(1));
    driver->setTexture(0, material.getTexture(0));
    driver->setBasicRenderStates(material, lastMaterial, resetAllRenderstates);
}

// Unit 1 adds the reflection texture, whose coordinates the driver makes
// from the normals in software. Leaves unit 1 active.
void setReflectionLayer(CCommonGLDriver* driver)
{
    // GL_ADD sums the result of unit 0 and the reflection texel per channel and clamps at 1: 0.7 +
    // 0.5 gives 1, while a black reflection texel leaves the base colour as it was.
    TexEnv(driver).unit(1).mode(GL_COMBINE).combineRGB(GL_ADD).sourceRGB(0, GL_PREVIOUS).sourceRGB(1, GL_TEXTURE);
    driver->setTexGen(1, 2);
}

// Undoes setReflectionLayer. GL_MODULATE makes the GL ignore the combiner sources, which can
// therefore stay as they are. The coordinate generation has to be ended explicitly, or the next
// material with a second texture would get reflection coordinates for it.
void unsetReflectionLayer(CCommonGLDriver* driver)
{
    if (hasMultitexture(driver))
    {
        TexEnv(driver).unit(1).mode(GL_MODULATE);
        driver->setTexGen(1, 0);
    }
    TexEnv(driver).unit(0);
}

// Unit 1 back to plain modulation after the two-layer blends.
void unsetTwoLayer(CCommonGLDriver* driver)
{
    // Both SOLID_2_LAYER renderers switch operand 2 to alpha, and it is changed back here together
    // with the mode. Their setup ends with unit 1 active, so the return to unit 0 below matters to
    // code that goes on without selecting a unit.
    if (hasMultitexture(driver))
        TexEnv(driver).unit(1).mode(GL_MODULATE).operandRGB(2, GL_SRC_COLOR);
    TexEnv(driver).unit(0);
}

// Sets the factors as well as the switch, because disableBlend leaves the last factors in the GL.
// A renderer that only enabled blending would inherit those of an earlier material.
void setBlend(GLenum source, GLenum destination)
{
    gl().glBlendFunc(source, destination);
    gl().glEnable(GL_BLEND);
}

void disableBlend()
{
    gl().glDisable(GL_BLEND);
}

} // namespace

// ---- SOLID ----

void CCommonGLMaterialRenderer_SOLID::onSetMaterial(const SMaterial& material, const SMaterial& lastMaterial,
                                                    bool resetAllRenderstates, IMaterialRendererServices*)
{
    // The result is texture times vertex colour, for example 0.5 x 0.5 = 0.25. This renderer
    // changes nothing beyond the plain modulation that others return to, so it needs no
    // onUnsetMaterial.
    setOneTexture(Driver, material, lastMaterial, resetAllRenderstates);
    if (materialChanged(material, lastMaterial, resetAllRenderstates))
        TexEnv(Driver).unit(0).mode(GL_MODULATE);
}

// ---- SOLID_2_LAYER ----

void CCommonGLMaterialRenderer_SOLID_2_LAYER::onSetMaterial(const SMaterial& material, const SMaterial& lastMaterial,
                                                            bool resetAllRenderstates, IMaterialRendererServices*)
{
    setTwoTextures(Driver, material, lastMaterial, resetAllRenderstates);
    if (materialChanged(material, lastMaterial, resetAllRenderstates) && hasMultitexture(Driver))
    {
        // GL_INTERPOLATE computes source 0 x source 2 + source 1 x (1 - source 2). Source 2 is the
        // vertex alpha, so an alpha of 0.25 shows a quarter of the first layer and three quarters
        // of the second; 1 shows the first layer alone. The outgoing alpha is the vertex alpha.
        TexEnv(Driver)
            .unit(1)
            .mode(GL_COMBINE)
            .combineRGB(GL_INTERPOLATE)
            .sourceRGB(0, GL_PREVIOUS)
            .sourceRGB(1, GL_TEXTURE)
            .sourceRGB(2, GL_PRIMARY_COLOR)
            .operandRGB(2, GL_SRC_ALPHA)
            .combineAlpha(GL_REPLACE)
            .sourceAlpha(0, GL_PRIMARY_COLOR);
    }
}

void CCommonGLMaterialRenderer_SOLID_2_LAYER::onUnsetMaterial()
{
    unsetTwoLayer(Driver);
}

// ---- SOLID_2_LAYER_DECAL ----

void CCommonGLMaterialRenderer_SOLID_2_LAYER_DECAL::onSetMaterial(const SMaterial& material,
                                                                  const SMaterial& lastMaterial,
                                                                  bool resetAllRenderstates, IMaterialRendererServices*)
{
    setTwoTextures(Driver, material, lastMaterial, resetAllRenderstates);
    if (materialChanged(material, lastMaterial, resetAllRenderstates) && hasMultitexture(Driver))
    {
        // The same interpolation as in SOLID_2_LAYER with the layers swapped and the second
        // texture's own alpha as the weight. A decal texel with alpha 0.25 covers a quarter of the
        // base colour, and one with alpha 0 leaves the base untouched. The vertex alpha is just
        // passed on as the outgoing alpha.
        TexEnv(Driver)
            .unit(1)
            .mode(GL_COMBINE)
            .combineRGB(GL_INTERPOLATE)
            .sourceRGB(0, GL_TEXTURE)
            .sourceRGB(1, GL_PREVIOUS)
            .sourceRGB(2, GL_TEXTURE)
            .operandRGB(2, GL_SRC_ALPHA)
            .combineAlpha(GL_REPLACE)
            .sourceAlpha(0, GL_PRIMARY_COLOR);
    }
}

void CCommonGLMaterialRenderer_SOLID_2_LAYER_DECAL::onUnsetMaterial()
{
    unsetTwoLayer(Driver);
}

// ---- LIGHTMAP ----

void CCommonGLMaterialRenderer_LIGHTMAP::onSetMaterial(const SMaterial& material, const SMaterial& lastMaterial,
                                                       bool resetAllRenderstates, IMaterialRendererServices*)
{
    setTwoTextures(Driver, material, lastMaterial, resetAllRenderstates);
    if (!materialChanged(material, lastMaterial, resetAllRenderstates))
        return;

    const u32 type = material.getMaterialType();
    // The "light" variants let dynamic lighting colour the base texture;
    // the others take it as it is.
    const bool lit = type == EMT_LIGHTMAP_LIGHTING || type == EMT_LIGHTMAP_LIGHTING_M2 ||
                     type == EMT_LIGHTMAP_LIGHTING_M4;
    // GL_REPLACE drops the vertex colour, and with it the lighting result, from unit 0. This runs
    // before the multitexture check, so the base texture is treated the same way when no second
    // unit can be used.
    TexEnv(Driver).unit(0).mode(lit ? GL_MODULATE : GL_REPLACE);

    if (!hasMultitexture(Driver))
        return;

    // The scale multiplies the combined colour before the GL clamps it to 1. With base 0.6 and
    // light 0.5, the plain variant gives 0.3, M2 gives 0.6 and M4 reaches 1.2, clamped to 1. Types
    // matching neither test, the additive one among them, keep 1.
    f32 scale = 1.0f;
    if (type == EMT_LIGHTMAP_M2 || type == EMT_LIGHTMAP_LIGHTING_M2)
        scale = 2.0f;
    else if (type == EMT_LIGHTMAP_M4 || type == EMT_LIGHTMAP_LIGHTING_M4)
        scale = 4.0f;

    // GL_ADD_SIGNED computes base + light - 0.5, so 0.6 and 0.7 give 0.8 and a light value of 0.5
    // changes nothing. GL_MODULATE can only darken before the scale is applied.
    TexEnv(Driver)
        .unit(1)
        .mode(GL_COMBINE)
        .combineRGB(type == EMT_LIGHTMAP_ADD ? GL_ADD_SIGNED : GL_MODULATE)
        .sourceRGB(0, GL_PREVIOUS)
        .sourceRGB(1, GL_TEXTURE)
        .combineAlpha(GL_MODULATE)
        .sourceAlpha(0, GL_PREVIOUS)
        .sourceAlpha(1, GL_PREVIOUS)
        .rgbScale(scale);
}

void CCommonGLMaterialRenderer_LIGHTMAP::onUnsetMaterial()
{
    // The other renderers that combine on unit 1 do not set its scale, so a 2 or 4 left here would
    // brighten them as well.
    if (hasMultitexture(Driver))
        TexEnv(Driver).unit(1).rgbScale(1.0f).mode(GL_MODULATE);
    // The variants without lighting left unit 0 in GL_REPLACE, which would strip the vertex colour
    // from a following material that does not set the mode of unit 0 itself.
    TexEnv(Driver).unit(0).mode(GL_MODULATE);
}

// ---- DETAIL_MAP ----

void CCommonGLMaterialRenderer_DETAIL_MAP::onSetMaterial(const SMaterial& material, const SMaterial& lastMaterial,
                                                         bool resetAllRenderstates, IMaterialRendererServices*)
{
    setTwoTextures(Driver, material, lastMaterial, resetAllRenderstates);
    if (materialChanged(material, lastMaterial, resetAllRenderstates) && hasMultitexture(Driver))
    {
        // The result is base + detail - 0.5 per channel, clamped to 0..1: a detail value of 0.5 is
        // neutral, 0.7 brightens by 0.2 and 0.3 darkens by 0.2. The chain ends on unit 0, so that
        // unit is active again while this material is in use.
        TexEnv(Driver)
            .unit(1)
            .mode(GL_COMBINE)
            .combineRGB(GL_ADD_SIGNED)
            .sourceRGB(0, GL_PREVIOUS)
            .sourceRGB(1, GL_TEXTURE)
            .unit(0);
    }
}

void CCommonGLMaterialRenderer_DETAIL_MAP::onUnsetMaterial()
{
    if (hasMultitexture(Driver))
        TexEnv(Driver).unit(1).mode(GL_MODULATE);
    TexEnv(Driver).unit(0);
}

// ---- SPHERE_MAP ----

void CCommonGLMaterialRenderer_SPHERE_MAP::onSetMaterial(const SMaterial& material, const SMaterial& lastMaterial,
                                                         bool resetAllRenderstates, IMaterialRendererServices*)
{
    setOneTexture(Driver, material, lastMaterial, resetAllRenderstates);
    // The generation mode stays on between materials of this type and is sent again only on a
    // change or a reset. It is the mode setReflectionLayer uses for unit 1.
    if (materialChanged(material, lastMaterial, resetAllRenderstates))
        Driver->setTexGen(0, 2);
}

void CCommonGLMaterialRenderer_SPHERE_MAP::onUnsetMaterial()
{
    // Without this the next material would have its first texture addressed by the generated
    // coordinates instead of those of its vertices.
    Driver->setTexGen(0, 0);
}

// ---- REFLECTION_2_LAYER ----

void CCommonGLMaterialRenderer_REFLECTION_2_LAYER::onSetMaterial(const SMaterial& material,
                                                                 const SMaterial& lastMaterial,
                                                                 bool resetAllRenderstates, IMaterialRendererServices*)
{
    setTwoTextures(Driver, material, lastMaterial, resetAllRenderstates);
    // Without multitexture the reflection is left out and the base texture is drawn alone.
    if (materialChanged(material, lastMaterial, resetAllRenderstates) && hasMultitexture(Driver))
        setReflectionLayer(Driver);
}

void CCommonGLMaterialRenderer_REFLECTION_2_LAYER::onUnsetMaterial()
{
    unsetReflectionLayer(Driver);
}

// ---- TRANSPARENT_ADD_COLOR ----

void CCommonGLMaterialRenderer_TRANSPARENT_ADD_COLOR::onSetMaterial(const SMaterial& material,
                                                                    const SMaterial& lastMaterial,
                                                                    bool resetAllRenderstates,
                                                                    IMaterialRendererServices*)
{
    setOneTexture(Driver, material, lastMaterial, resetAllRenderstates);
    if (materialChanged(material, lastMaterial, resetAllRenderstates))
    {
        // The frame receives source x alpha on top of what it holds: a source of 0.8 with alpha
        // 0.5 over 0.3 gives 0.7. The frame is never darkened, and alpha 0 adds nothing.
        gl().glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        TexEnv(Driver).unit(0).mode(GL_MODULATE);
        gl().glEnable(GL_BLEND);
    }
}

void CCommonGLMaterialRenderer_TRANSPARENT_ADD_COLOR::onUnsetMaterial()
{
    disableBlend();
}

// ---- TRANSPARENT_ALPHA_CHANNEL ----

namespace
{
// Colour: texture times what came before; alpha: the texture's own.
void setTextureAlphaCombiner(CCommonGLDriver* driver)
{
    // On unit 0 GL_PREVIOUS is the vertex colour, so the colour is texture times vertex colour.
    // The vertex alpha is not used at all; fading an object through it needs
    // TRANSPARENT_TEXTURE_VERTEX_ALPHA instead. Shared by the blended and the alpha-tested
    // renderer.
    TexEnv(driver)
        .unit(0)
        .mode(GL_COMBINE)
        .combineRGB(GL_MODULATE)
        .sourceRGB(0, GL_TEXTURE)
        .sourceRGB(1, GL_PREVIOUS)
        .combineAlpha(GL_REPLACE)
        .sourceAlpha(0, GL_TEXTURE);
}
} // namespace

void CCommonGLMaterialRenderer_TRANSPARENT_ALPHA_CHANNEL::onSetMaterial(const SMaterial& material,
                                                                        const SMaterial& lastMaterial,
                                                                        bool resetAllRenderstates,
                                                                        IMaterialRendererServices*)
{
    setOneTexture(Driver, material, lastMaterial, resetAllRenderstates);
    if (materialChanged(material, lastMaterial, resetAllRenderstates))
    {
        setTextureAlphaCombiner(Driver);
        // A texel with alpha 0.25 contributes a quarter of its colour and keeps three quarters of
        // the frame. The factors work on the alpha that the combiner above takes from the texture.
        setBlend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
}

void CCommonGLMaterialRenderer_TRANSPARENT_ALPHA_CHANNEL::onUnsetMaterial()
{
    disableBlend();
}

// ---- TRANSPARENT_ALPHA_CHANNEL_REF ----

void CCommonGLMaterialRenderer_TRANSPARENT_ALPHA_CHANNEL_REF::onSetMaterial(const SMaterial& material,
                                                                            const SMaterial& lastMaterial,
                                                                            bool resetAllRenderstates,
                                                                            IMaterialRendererServices*)
{
    setOneTexture(Driver, material, lastMaterial, resetAllRenderstates);
    if (materialChanged(material, lastMaterial, resetAllRenderstates))
    {
        setTextureAlphaCombiner(Driver);
        // Fragments pass only above 0.5, so exactly 0.5 is discarded; with 8-bit alpha, 127
        // (0.498) fails and 128 (0.502) passes. Blending is not switched on here: a fragment that
        // passes is not mixed by its alpha.
        gl().glEnable(GL_ALPHA_TEST);
        gl().glAlphaFunc(GL_GREATER, 0.5f);
    }
}

void CCommonGLMaterialRenderer_TRANSPARENT_ALPHA_CHANNEL_REF::onUnsetMaterial()
{
    // The test would otherwise go on discarding low-alpha fragments of later materials. The
    // function and its threshold can stay, since they have no effect while the test is off.
    gl().glDisable(GL_ALPHA_TEST);
}

// ---- TRANSPARENT_VERTEX_ALPHA ----

void CCommonGLMaterialRenderer_TRANSPARENT_VERTEX_ALPHA::onSetMaterial(const SMaterial& material,
                                                                       const SMaterial& lastMaterial,
                                                                       bool resetAllRenderstates,
                                                                       IMaterialRendererServices*)
{
    setOneTexture(Driver, material, lastMaterial, resetAllRenderstates);
    if (materialChanged(material, lastMaterial, resetAllRenderstates))
    {
        // The colour is vertex colour times texture, and the alpha is the vertex alpha alone, so
        // the texture's alpha channel has no influence.
        TexEnv(Driver)
            .unit(0)
            .mode(GL_COMBINE)
            .combineRGB(GL_MODULATE)
            .sourceRGB(0, GL_PRIMARY_COLOR)
            .sourceRGB(1, GL_TEXTURE)
            .combineAlpha(GL_REPLACE)
            .sourceAlpha(0, GL_PRIMARY_COLOR);
        // The source is added in full and only the frame is weakened: with vertex alpha 0.25 the
        // result is source + 0.75 x frame. The colours must therefore already carry their alpha,
        // or the result comes out too bright.
        setBlend(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
}

void CCommonGLMaterialRenderer_TRANSPARENT_VERTEX_ALPHA::onUnsetMaterial()
{
    // Besides the mode, this puts the sources and functions back to the GL's initial values. They
    // are dormant under GL_MODULATE but take effect again as soon as a later material selects
    // GL_COMBINE on unit 0 without setting each of them.
    TexEnv(Driver)
        .unit(0)
        .mode(GL_MODULATE)
        .combineRGB(GL_MODULATE)
        .sourceRGB(0, GL_TEXTURE)
        .sourceRGB(1, GL_PREVIOUS)
        .combineAlpha(GL_MODULATE)
        .sourceAlpha(0, GL_TEXTURE)
        .sourceAlpha(1, GL_PREVIOUS);
    disableBlend();
}

// ---- TRANSPARENT_REFLECTION_2_LAYER ----

void CCommonGLMaterialRenderer_TRANSPARENT_REFLECTION_2_LAYER::onSetMaterial(const SMaterial& material,
                                                                             const SMaterial& lastMaterial,
                                                                             bool resetAllRenderstates,
                                                                             IMaterialRendererServices*)
{
    setTwoTextures(Driver, material, lastMaterial, resetAllRenderstates);
    if (materialChanged(material, lastMaterial, resetAllRenderstates))
    {
        if (hasMultitexture(Driver))
            setReflectionLayer(Driver);
        // Per channel this is source + frame x (1 - source): 0.5 over 0.4 gives 0.7. The sum
        // cannot exceed 1, and black parts leave the frame as it is. Blending is set even without
        // multitexture, where the base texture alone is blended.
        setBlend(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
    }
}

void CCommonGLMaterialRenderer_TRANSPARENT_REFLECTION_2_LAYER::onUnsetMaterial()
{
    unsetReflectionLayer(Driver);
    disableBlend();
}

// ---- ONETEXTURE_BLEND ----

CCommonGLMaterialRenderer_ONETEXTURE_BLEND::SBlendParameter
CCommonGLMaterialRenderer_ONETEXTURE_BLEND::unpackBlendParameter(f32 parameter)
{
    u32 word = 0;
    // Negative values and NaN fail the test and stay 0; the float-to-integer
    // conversion is only defined inside the target's range.
    if (parameter >= 4294967296.0f)
        word = 0xFFFFFFFFu;
    else if (parameter > 0.0f)
        word = static_cast<u32>(parameter);

    // For example 67079 is 1 x 65536 + 6 x 256 + 7, which gives modulation 1, source code 6 and
    // destination code 7. Bits 24 to 31 are ignored. A parameter of 0 gives code 0 twice, and
    // GL_ZERO for both factors draws black.
    SBlendParameter p;
    p.DestinationCode = word & 0xFF;
    p.SourceCode = (word >> 8) & 0xFF;
    p.Modulation = (word >> 16) & 0xFF;
    return p;
}

f32 CCommonGLMaterialRenderer_ONETEXTURE_BLEND::packBlendParameter(u32 sourceCode, u32 destinationCode,
                                                                   u32 modulation)
{
    // The masks keep an oversized field from spilling into its neighbour: a source code of 256
    // becomes 0 instead of raising the modulation by one.
    const u32 word = ((modulation & 0xFF) << 16) | ((sourceCode & 0xFF) << 8) | (destinationCode & 0xFF);
    // 24 bits: exact in a float.
    return static_cast<f32>(word);
}

GLenum CCommonGLMaterialRenderer_ONETEXTURE_BLEND::getGLBlendFactor(u32 code)
{
    // The position in this table is the code stored in packed parameters, so reordering entries
    // changes the meaning of existing materials. readsAlpha relies on the alpha factors filling
    // positions 6 to 10.
    static const GLenum factors[] = {GL_ZERO,
                                     GL_ONE,
                                     GL_DST_COLOR,
                                     GL_ONE_MINUS_DST_COLOR,
                                     GL_SRC_COLOR,
                                     GL_ONE_MINUS_SRC_COLOR,
                                     GL_SRC_ALPHA,
                                     GL_ONE_MINUS_SRC_ALPHA,
                                     GL_DST_ALPHA,
                                     GL_ONE_MINUS_DST_ALPHA,
                                     GL_SRC_ALPHA_SATURATE};
    return code < sizeof(factors) / sizeof(factors[0]) ? factors[code] : GL_ZERO;
}

void CCommonGLMaterialRenderer_ONETEXTURE_BLEND::onSetMaterial(const SMaterial& material,
                                                               const SMaterial& lastMaterial,
                                                               bool resetAllRenderstates, IMaterialRendererServices*)
{
    setOneTexture(Driver, material, lastMaterial, resetAllRenderstates);

    // The parameter may change between two materials of this type, so the
    // state is applied every time; the shadow keeps repeats off the GL.
    const SBlendParameter p = unpackBlendParameter(material.getParam(0));

    // The modulation becomes the colour scale of the combiner, for which the GL accepts only 1, 2
    // and 4. The value is passed on unchecked, so whoever packs the parameter has to keep to
    // these.
    TexEnv(Driver)
        .unit(0)
        .mode(GL_COMBINE)
        .combineRGB(GL_MODULATE)
        .sourceRGB(0, GL_TEXTURE)
        .rgbScale(static_cast<f32>(p.Modulation));

    setBlend(getGLBlendFactor(p.SourceCode), getGLBlendFactor(p.DestinationCode));

    // These chains name no unit because unit 0 is still active from the one above. When a factor
    // reads alpha, the fragment alpha has to come from the texture; otherwise the alpha combiner
    // is left alone, as the blend does not depend on it. On unit 0 GL_PRIMARY_COLOR and
    // GL_PREVIOUS are the same vertex colour, so both branches give the same RGB.
    if (readsAlpha(p.SourceCode) || readsAlpha(p.DestinationCode))
        TexEnv(Driver).combineAlpha(GL_REPLACE).sourceAlpha(0, GL_TEXTURE).sourceRGB(1, GL_PRIMARY_COLOR);
    else
        TexEnv(Driver).sourceRGB(1, GL_PREVIOUS);
}

void CCommonGLMaterialRenderer_ONETEXTURE_BLEND::onUnsetMaterial()
{
    // The scale must return to 1 because the other renderers that combine on unit 0 do not set it;
    // a modulation of 2 would double their colours too.
    TexEnv(Driver).unit(0).mode(GL_MODULATE).rgbScale(1.0f).sourceRGB(1, GL_PREVIOUS);
    disableBlend();
}

// ---- TRANSPARENT_TEXTURE_VERTEX_ALPHA ----

void CCommonGLMaterialRenderer_TRANSPARENT_TEXTURE_VERTEX_ALPHA::onSetMaterial(const SMaterial& material,
                                                                               const SMaterial& lastMaterial,
                                                                               bool resetAllRenderstates,
                                                                               IMaterialRendererServices*)
{
    setOneTexture(Driver, material, lastMaterial, resetAllRenderstates);
    if (materialChanged(material, lastMaterial, resetAllRenderstates))
    {
        // Plain modulation multiplies the alphas as well as the colours: texture alpha 0.5 and
        // vertex alpha 0.5 give 0.25, which the blend below uses as the share of the source.
        TexEnv(Driver).unit(0).mode(GL_MODULATE);
        setBlend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
}

void CCommonGLMaterialRenderer_TRANSPARENT_TEXTURE_VERTEX_ALPHA::onUnsetMaterial()
{
    disableBlend();
}

// ---- 2D_ALPHA ----

void CCommonGLMaterialRenderer_2D_ALPHA::onSetMaterial(const SMaterial& material, const SMaterial& lastMaterial,
                                                       bool resetAllRenderstates, IMaterialRendererServices*)
{
    // There is no materialChanged test here, since the 2D flags read below can differ between two
    // materials of the same type. The blend calls therefore reach the GL on every set.
    gl().glEnable(GL_BLEND);
    gl().glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Driver->setTexture(0, material.getTexture(0));
    Driver->setBasicRenderStates(material, lastMaterial, resetAllRenderstates);

    // The flags choose only where the alpha comes from; in each case the colour is texture times
    // vertex colour. With neither flag set the last branch runs, just as with both, and blending
    // stays on.
    const bool textureAlpha = (material.getFlags() & EMF_2D_USE_TEXTURE_ALPHA) != 0;
    const bool vertexAlpha = (material.getFlags() & EMF_2D_USE_VERTEX_ALPHA) != 0;
    TexEnv env(Driver);
    env.unit(0);
    if (textureAlpha && !vertexAlpha)
    {
        env.mode(GL_COMBINE)
            .combineAlpha(GL_REPLACE)
            .sourceAlpha(0, GL_TEXTURE)
            .combineRGB(GL_MODULATE)
            .sourceRGB(0, GL_TEXTURE)
            .sourceRGB(1, GL_PRIMARY_COLOR);
    }
    else if (vertexAlpha && !textureAlpha)
    {
        env.mode(GL_COMBINE)
            .combineAlpha(GL_REPLACE)
            .sourceAlpha(0, GL_PRIMARY_COLOR)
            .combineRGB(GL_MODULATE)
            .sourceRGB(0, GL_TEXTURE)
            .sourceRGB(1, GL_PRIMARY_COLOR);
    }
    else
    {
        // Both: plain modulation multiplies texture alpha and vertex alpha.
        env.mode(GL_MODULATE);
    }
}

void CCommonGLMaterialRenderer_2D_ALPHA::onUnsetMaterial()
{
    disableBlend();
    // Two of the three cases leave unit 0 in GL_COMBINE with one alpha source ignored, so the mode
    // goes back to plain modulation for the material that follows.
    TexEnv(Driver).unit(0).mode(GL_MODULATE);
}

// ---- UNSUPPORTED ----

void CCommonGLMaterialRenderer_UNSUPPORTED::onSetMaterial(const SMaterial&, const SMaterial&, bool,
                                                          IMaterialRendererServices*)
{
    // No texture is bound and no state changes, so anything drawn with such a material uses
    // whatever the GL already holds.
    os::Printer::log("Unsupported material renderer", ELL_WARNING);
}

} // namespace video
} // namespace duz

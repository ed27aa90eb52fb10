// What the GL in use offers, learnt once when the driver starts: its version,
// which of the known extensions its extension string names, and its limits
// (texture units, lights, anisotropy, matrix palette). The GL driver derives
// from this class, answers its feature questions here, and keeps here the
// shadow of the active and client-active texture units, which every part of
// the driver consults before switching units.
#pragma once

#include "core/duzTypes.h"
#include "video/EDriverFeatures.h"
#include "video/SGLFunctions.h"

namespace duz
{
namespace video
{

class CCommonGLExtensionHandler
{
public:
    //! Number of extension names the handler knows; a feature bit per name.
    static constexpr u32 FEATURE_COUNT = 357;

    //! The known extension names; the index is the feature-bit number.
    static const c8* const OpenGLFeatureStrings[FEATURE_COUNT];

    //! Feature bits the system asks about.
    enum E_OPENGL_FEATURE
    {
        EOGLF_ARB_multisample = 29,
        EOGLF_ARB_point_sprite = 34,
        EOGLF_ARB_texture_non_power_of_two = 50,
        EOGLF_EXT_framebuffer_object = 100,
        EOGLF_EXT_texture_filter_anisotropic = 143,
        EOGLF_OES_framebuffer_object = 312,
        EOGLF_OES_matrix_palette = 314,
        EOGLF_OES_point_sprite = 316,
        EOGLF_OES_element_index_uint = 326,
        EOGLF_OES_texture_npot = 339,
        EOGLF_OES_depth_texture = 344
    };

    //! Every GL ES 1.1 has more than one texture unit to switch between.
    static constexpr bool MultiTextureExtension = true;
    static constexpr bool TextureCompressionExtension = false;

    //! The GL's own active-unit state, so that unit switches are sent only
    //! when the unit changes.
    struct SExtensionShadowState
    {
        GLenum ActiveTexture = GL_TEXTURE0;
        GLenum ClientActiveTexture = GL_TEXTURE0;
    };

    //! Touches no GL state.
    CCommonGLExtensionHandler();

    //! Reads the version, the extension string and the limits of the current
    //! context and keeps the stencil-buffer request.
    void initExtensions(bool stencilBuffer);

    //! The driver's answer to queryFeature.
    bool queryFeature(E_VIDEO_DRIVER_FEATURE feature) const;

    //! Whether the extension string named OpenGLFeatureStrings[feature].
    bool queryOpenGLFeature(u32 feature) const
    {
        return feature < FEATURE_COUNT && (FeatureBits[feature >> 5] & (1u << (feature & 31))) != 0;
    }

    //! Logs every known name with " true" or " false".
    void dump() const;

    //! 100 x major + first minor digit, as read from GL_VERSION.
    s32 getVersion() const { return Version; }
    bool hasStencilBuffer() const { return StencilBuffer; }
    bool hasMultisampleExtension() const { return MultisampleExtension; }
    bool hasAnisotropicFilterExtension() const { return AnisotropicFilterExtension; }
    u32 getMaxTextureUnits() const { return MaxTextureUnits; }
    u32 getMaxLights() const { return MaxLights; }
    u32 getMaxIndices() const { return MaxIndices; }
    f32 getMaxAnisotropy() const { return MaxAnisotropy; }
    u32 getMaxUserClipPlanes() const { return MaxUserClipPlanes; }
    s32 getMaxPaletteMatrices() const { return MaxPaletteMatrices; }
    s32 getMaxVertexUnits() const { return MaxVertexUnits; }

    //! glActiveTexture(unit) when the GL's active unit is another.
    void setActiveTexture(GLenum unit)
    {
        if (ExtensionShadowState.ActiveTexture != unit)
        {
            gl().glActiveTexture(unit);
            ExtensionShadowState.ActiveTexture = unit;
        }
    }

    //! glClientActiveTexture(unit) when the GL's client-active unit is another.
    void setClientActiveTexture(GLenum unit)
    {
        if (ExtensionShadowState.ClientActiveTexture != unit)
        {
            gl().glClientActiveTexture(unit);
            ExtensionShadowState.ClientActiveTexture = unit;
        }
    }

    const SExtensionShadowState& getExtensionShadowState() const { return ExtensionShadowState; }

protected:
    //! Parses the version text of a GL_VERSION string (null counts as empty).
    static s32 parseVersion(const c8* versionString);

    bool StencilBuffer;
    bool MultisampleExtension;
    bool AnisotropicFilterExtension;
    u32 MaxTextureUnits;
    u32 MaxLights;
    u32 MaxIndices;
    f32 MaxAnisotropy;
    // No user clip planes are offered: nothing ever sets this.
    u32 MaxUserClipPlanes;
    s32 MaxPaletteMatrices;
    s32 MaxVertexUnits;
    s32 Version;
    SExtensionShadowState ExtensionShadowState;
    u32 FeatureBits[(FEATURE_COUNT + 31) / 32];
};

} // namespace video
} // namespace duz

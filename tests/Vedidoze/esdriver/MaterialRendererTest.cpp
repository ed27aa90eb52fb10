// The fixed-function material renderers on a recording GL: which state each
// material type sends, how little a change between related types sends, the
// one-texture-blend parameter decode, the 2D alpha flags, the warning of the
// unsupported types and the per-type answers.
#include "ESDriverTestSupport.h"

#include "video/CCommonGLMaterialRenderer.h"
#include "video/EDriverTypes.h"
#include "video/EMaterialTypes.h"
#include "video/SMaterial.h"

#include <cmath>
#include <limits>

using namespace duz;
using namespace duz::video;
using esdrivertest::RecordingDriverTest;
using test::RecordingGL;

namespace
{

// Uses the recorder's own formatter, so an expected call and a recorded one are spelled alike and
// can be compared as text.
std::string envi(GLenum pname, GLint value)
{
    return RecordingGL::format("glTexEnvi", GL_TEXTURE_ENV, pname, value);
}

std::string envf(GLenum pname, GLfloat value)
{
    return RecordingGL::format("glTexEnvf", GL_TEXTURE_ENV, pname, value);
}

// Units are offsets from GL_TEXTURE0, so unit 1 gives GL_TEXTURE1.
std::string active(u32 unit)
{
    return RecordingGL::format("glActiveTexture", GL_TEXTURE0 + unit);
}

// All but the type stays at its default, so what a renderer sends follows from the type alone.
SMaterial materialOfType(u32 type)
{
    SMaterial m;
    m.setMaterialType(type);
    return m;
}

} // namespace

// ---- the table of renderers ----

TEST_F(RecordingDriverTest, InstallsTwentySevenRenderersWithSharedLightmapAndUnsupportedObjects)
{
    ASSERT_EQ(driver->getMaterialRendererCount(), 27u);
    EXPECT_EQ(driver->getDriverType(), EDT_OPENGL_ES1);

    for (u32 i = 0; i < 27; ++i)
    {
        ASSERT_NE(driver->getMaterialRenderer(i), nullptr) << i;
        EXPECT_STREQ(driver->getMaterialRendererName(i), sBuiltInMaterialTypeNames[i]) << i;
    }
    EXPECT_STREQ(driver->getMaterialRendererName(26), "2d_alpha");
    // One past the last slot: null, not a fallback renderer.
    EXPECT_EQ(driver->getMaterialRenderer(27), nullptr);

    // Which slots share an object: 3-9 and 18-23, every other slot its own.
    auto group = [](u32 i) -> u32 {
        // Each shared range is represented by its first slot, so two slots have the same group
        // number exactly when they should share an object.
        if (i >= 3 && i <= 9)
            return 3;
        if (i >= 18 && i <= 23)
            return 18;
        return i;
    };
    // All 27 * 27 pairs are compared, which catches an object shared by mistake as well as a range
    // split into several objects.
    for (u32 i = 0; i < 27; ++i)
        for (u32 j = 0; j < 27; ++j)
            EXPECT_EQ(driver->getMaterialRenderer(i) == driver->getMaterialRenderer(j), group(i) == group(j))
                << i << " " << j;

    // One slot from the middle of each shared range and the last slot are enough here, as the
    // pairwise check has settled which slots hold the same object.
    EXPECT_NE(dynamic_cast<CCommonGLMaterialRenderer_LIGHTMAP*>(driver->getMaterialRenderer(6)), nullptr);
    EXPECT_NE(dynamic_cast<CCommonGLMaterialRenderer_UNSUPPORTED*>(driver->getMaterialRenderer(21)), nullptr);
    EXPECT_NE(dynamic_cast<CCommonGLMaterialRenderer_2D_ALPHA*>(driver->getMaterialRenderer(26)), nullptr);

    // The table holds one reference per registration, the creator's is gone.
    EXPECT_EQ(driver->getMaterialRenderer(3)->getReferenceCount(), 7);
    // Slots 18 to 23 are six registrations of one object, and slots 3 to 9 above are seven of
    // another.
    EXPECT_EQ(driver->getMaterialRenderer(18)->getReferenceCount(), 6);
    EXPECT_EQ(driver->getMaterialRenderer(0)->getReferenceCount(), 1);
}

TEST_F(RecordingDriverTest, RendererAnswersPerType)
{
    struct Row
    {
        u32 type;
        bool transparent;
        u32 mask;
        s32 capability;
    };
    // Types 18 to 23 report capability 1 and an empty attribute mask. The remaining types report 0
    // and a mask with some bits set.
    const Row rows[] = {
        {0, false, 0x15, 0},  {1, false, 0x35, 0},  {2, false, 0x35, 0},  {3, false, 0x35, 0},
        {4, false, 0x35, 0},  {5, false, 0x35, 0},  {6, false, 0x35, 0},  {7, false, 0x35, 0},
        {8, false, 0x35, 0},  {9, false, 0x35, 0},  {10, false, 0x35, 0}, {11, false, 0x17, 0},
        {12, false, 0x37, 0}, {13, true, 0x15, 0},  {14, true, 0x15, 0},  {15, false, 0x15, 0},
        {16, true, 0x15, 0},  {17, true, 0x37, 0},  {18, false, 0, 1},    {19, false, 0, 1},
        {20, false, 0, 1},    {21, false, 0, 1},    {22, false, 0, 1},    {23, false, 0, 1},
        {24, false, 0x15, 0}, {25, true, 0x15, 0},  {26, true, 0x15, 0},
    };
    for (const Row& row : rows)
    {
        IMaterialRenderer* r = driver->getMaterialRenderer(row.type);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->isTransparent(), row.transparent) << row.type;
        EXPECT_EQ(r->getVertexAttributeMask(), row.mask) << row.type;
        EXPECT_EQ(r->getRenderCapability(), row.capability) << row.type;
        // Holds for the unsupported types as well: they still let the draw go on, and a null
        // service is accepted.
        EXPECT_TRUE(r->onRender(nullptr, EVT_STANDARD)) << row.type;
    }
}

// ---- what each renderer sends ----

TEST_F(RecordingDriverTest, LightmapVariantsSetUnitZeroModeAndUnitOneCombinerAndScale)
{
    struct Row
    {
        u32 type;
        GLint unit0Mode;
        GLint combineRGB;
        GLfloat scale;
    };
    // Types 3 to 6 replace on unit 0, so the first texture is taken as it is. Types 7 to 9
    // modulate, which multiplies the vertex colour into it and so lets lighting through. Within
    // each group the types differ in the combiner or the scale of unit 1.
    const Row rows[] = {
        {3, GL_REPLACE, GL_MODULATE, 1.0f},  {4, GL_REPLACE, GL_ADD_SIGNED, 1.0f}, {5, GL_REPLACE, GL_MODULATE, 2.0f},
        {6, GL_REPLACE, GL_MODULATE, 4.0f},  {7, GL_MODULATE, GL_MODULATE, 1.0f}, {8, GL_MODULATE, GL_MODULATE, 2.0f},
        {9, GL_MODULATE, GL_MODULATE, 4.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.type);
        // The driver remembers the texture environment it has sent. Without a fresh one, values
        // left by the row before would be held back and the expected lists would be too long.
        resetDriver();
        const SMaterial m = materialOfType(row.type);
        driver->getMaterialRenderer(row.type)->onSetMaterial(m, SMaterial(), true, nullptr);

        // Unit 0 starts at GL_MODULATE: only a change reaches the GL.
        std::vector<std::string> expected;
        if (row.unit0Mode != GL_MODULATE)
            expected.push_back(envi(GL_TEXTURE_ENV_MODE, row.unit0Mode));
        // The calls for unit 1 can only follow once that unit is active, and the lists are
        // compared in order.
        expected.push_back(active(1));
        expected.push_back(envi(GL_TEXTURE_ENV_MODE, GL_COMBINE));
        if (row.combineRGB != GL_MODULATE)
            expected.push_back(envi(GL_COMBINE_RGB, row.combineRGB));
        // Sources already at their defaults (P, T for RGB; P for alpha 1)
        // stay off the GL; alpha source 0 moves from T to P.
        expected.push_back(envi(GL_SRC0_RGB, GL_PREVIOUS));
        expected.push_back(envi(GL_SRC1_RGB, GL_TEXTURE));
        expected.push_back(envi(GL_SRC0_ALPHA, GL_PREVIOUS));
        // A scale of 1 is already the default and is not sent.
        if (row.scale != 1.0f)
            expected.push_back(envf(GL_RGB_SCALE, row.scale));
        // Type 5 gives seven calls: replace on unit 0, the switch to unit 1, combine mode, three
        // sources and the scale 2. Type 7 gives five, since unit 0, the combiner and the scale all
        // keep their defaults.
        EXPECT_EQ(texEnvTraffic(), expected);
    }
}

TEST_F(RecordingDriverTest, SwitchingBetweenRelatedLightmapTypesSendsOnlyWhatDiffers)
{
    IMaterialRenderer* lightmap = driver->getMaterialRenderer(EMT_LIGHTMAP);

    // lightmap_m2 -> lightmap_m4: the RGB scale of unit 1, nothing else.
    SMaterial m2 = materialOfType(EMT_LIGHTMAP_M2);
    SMaterial m4 = materialOfType(EMT_LIGHTMAP_M4);
    lightmap->onSetMaterial(m2, SMaterial(), true, nullptr);
    // Empties the call list but not what the driver remembers of the two units, and the next
    // material is measured against that memory.
    rec.clear();
    // No reset is asked for, so the change of type alone makes the renderer apply its state.
    lightmap->onSetMaterial(m4, m2, false, nullptr);
    EXPECT_EQ(rec.texts("glTexEnvf"), (std::vector<std::string>{envf(GL_RGB_SCALE, 4.0f)}));
    EXPECT_EQ(rec.count("glTexEnvi"), 0u);

    // lightmap -> lightmap_add: the RGB combiner of unit 1; unit 0 stays GL_REPLACE.
    resetDriver();
    // The earlier pointer belonged to the driver that was just dropped, so the renderer is fetched
    // again.
    lightmap = driver->getMaterialRenderer(EMT_LIGHTMAP);
    SMaterial plain = materialOfType(EMT_LIGHTMAP);
    SMaterial add = materialOfType(EMT_LIGHTMAP_ADD);
    lightmap->onSetMaterial(plain, SMaterial(), true, nullptr);
    rec.clear();
    lightmap->onSetMaterial(add, plain, false, nullptr);
    EXPECT_EQ(rec.texts("glTexEnvi"), (std::vector<std::string>{envi(GL_COMBINE_RGB, GL_ADD_SIGNED)}));
    EXPECT_EQ(rec.count("glTexEnvf"), 0u);
}

TEST_F(RecordingDriverTest, SameMaterialTwiceSendsNoTextureEnvironment)
{
    // Every built-in type but the unsupported ones, applied twice: the second
    // time nothing reaches the texture environment, even for the two
    // renderers that apply their state on every call.
    for (u32 type = 0; type < 27; ++type)
    {
        // These types set nothing and log a warning at each call; they have a test of their own at
        // the end.
        if (type >= 18 && type <= 23)
            continue;
        SCOPED_TRACE(type);
        resetDriver();
        SMaterial m = materialOfType(type);
        // The parameter matters to ONETEXTURE_BLEND and the flag to 2D_ALPHA. Setting both on
        // every type gives those two renderers an environment away from the defaults, so the
        // second application has something it could wrongly repeat.
        m.setParam(0, CCommonGLMaterialRenderer_ONETEXTURE_BLEND::packBlendParameter(6, 7, 2));
        m.setFlag(EMF_2D_USE_VERTEX_ALPHA, true);
        IMaterialRenderer* r = driver->getMaterialRenderer(type);
        r->onSetMaterial(m, SMaterial(), true, nullptr);
        rec.clear();
        // The same material as current and last, without a reset. Renderers that do apply their
        // state again are stopped by the driver's remembered environment, which lets through
        // changed values only.
        r->onSetMaterial(m, m, false, nullptr);
        EXPECT_EQ(rec.count("glTexEnvi"), 0u);
        EXPECT_EQ(rec.count("glTexEnvf"), 0u);
    }

    // With the reset flag SOLID sends its mode only when the shadow differs.
    resetDriver();
    IMaterialRenderer* solid = driver->getMaterialRenderer(EMT_SOLID);
    const SMaterial m = materialOfType(EMT_SOLID);
    // A reset makes the renderer set its mode, but a new driver already has unit 0 at GL_MODULATE,
    // so nothing goes out.
    solid->onSetMaterial(m, m, true, nullptr);
    EXPECT_EQ(rec.count("glTexEnvi"), 0u);
    // This moves unit 0 to GL_REPLACE. The unset that follows has to undo it, or the solid
    // renderer would need a call of its own further down.
    driver->getMaterialRenderer(EMT_LIGHTMAP)->onSetMaterial(materialOfType(EMT_LIGHTMAP), m, true, nullptr);
    driver->getMaterialRenderer(EMT_LIGHTMAP)->onUnsetMaterial();
    rec.clear();
    solid->onSetMaterial(m, m, true, nullptr);
    EXPECT_EQ(rec.count("glTexEnvi"), 0u) << "the lightmap's unset already put unit 0 back to GL_MODULATE";
}

TEST_F(RecordingDriverTest, RenderersApplyTheirOwnStateOnlyOnATypeChangeOrReset)
{
    // TRANSPARENT_ADD_COLOR: its blend function is sent when the type changes,
    // not when the same type comes again.
    IMaterialRenderer* add = driver->getMaterialRenderer(EMT_TRANSPARENT_ADD_COLOR);
    const SMaterial m = materialOfType(EMT_TRANSPARENT_ADD_COLOR);
    // The reset flag is off, so the state is sent because the default material has another type.
    add->onSetMaterial(m, SMaterial(), false, nullptr);
    EXPECT_EQ(rec.texts("glBlendFunc"), (std::vector<std::string>{RecordingGL::format("glBlendFunc", GL_SRC_ALPHA, GL_ONE)}));
    EXPECT_TRUE(rec.isEnabled(GL_BLEND));
    rec.clear();
    add->onSetMaterial(m, m, false, nullptr);
    EXPECT_EQ(rec.count("glBlendFunc"), 0u);
    EXPECT_EQ(rec.count("glEnable"), 0u);
    // Same type again, but the reset flag forces the state out once more, as needed after
    // something else has changed the GL behind the renderer's back.
    add->onSetMaterial(m, m, true, nullptr);
    EXPECT_EQ(rec.count("glBlendFunc"), 1u);
    add->onUnsetMaterial();
    EXPECT_FALSE(rec.isEnabled(GL_BLEND));
}

TEST_F(RecordingDriverTest, BlendAndAlphaTestPerType)
{
    struct Row
    {
        u32 type;
        bool blend;
        GLenum src, dst;
        bool alphaTest;
    };
    // Where blend is false, src and dst are placeholders and are not compared.
    const Row rows[] = {
        {EMT_TRANSPARENT_ADD_COLOR, true, GL_SRC_ALPHA, GL_ONE, false},
        {EMT_TRANSPARENT_ALPHA_CHANNEL, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false},
        {EMT_TRANSPARENT_ALPHA_CHANNEL_REF, false, 0, 0, true},
        {EMT_TRANSPARENT_VERTEX_ALPHA, true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, false},
        {EMT_TRANSPARENT_REFLECTION_2_LAYER, true, GL_ONE, GL_ONE_MINUS_SRC_COLOR, false},
        {EMT_TRANSPARENT_TEXTURE_VERTEX_ALPHA, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false},
        {EMT_2D_ALPHA, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false},
        {EMT_SOLID, false, 0, 0, false},
        {EMT_LIGHTMAP_M4, false, 0, 0, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.type);
        resetDriver();
        IMaterialRenderer* r = driver->getMaterialRenderer(row.type);
        r->onSetMaterial(materialOfType(row.type), SMaterial(), true, nullptr);
        EXPECT_EQ(rec.isEnabled(GL_BLEND), row.blend);
        EXPECT_EQ(rec.isEnabled(GL_ALPHA_TEST), row.alphaTest);
        if (row.blend)
        {
            EXPECT_EQ(rec.texts("glBlendFunc"),
                      (std::vector<std::string>{RecordingGL::format("glBlendFunc", row.src, row.dst)}));
        }
        else
        {
            EXPECT_EQ(rec.count("glBlendFunc"), 0u);
        }
        if (row.alphaTest)
        {
            // GL_GREATER is strict: a fragment with alpha 0.5 is rejected and anything above it is
            // kept.
            EXPECT_EQ(rec.texts("glAlphaFunc"),
                      (std::vector<std::string>{RecordingGL::format("glAlphaFunc", GL_GREATER, 0.5f)}));
        }

        // Whatever the type switched on has to be off afterwards, because a renderer such as the
        // alpha-test one does not touch blending and would inherit it.
        r->onUnsetMaterial();
        EXPECT_FALSE(rec.isEnabled(GL_BLEND));
        EXPECT_FALSE(rec.isEnabled(GL_ALPHA_TEST));
    }
}

TEST_F(RecordingDriverTest, AlphaChannelRefLeavesBlendingAsThePreviousRendererLeftIt)
{
    // The additive renderer is not unset on purpose, so its blending is still on when the next
    // renderer takes over.
    driver->getMaterialRenderer(EMT_TRANSPARENT_ADD_COLOR)
        ->onSetMaterial(materialOfType(EMT_TRANSPARENT_ADD_COLOR), SMaterial(), true, nullptr);
    rec.clear();
    driver->getMaterialRenderer(EMT_TRANSPARENT_ALPHA_CHANNEL_REF)
        ->onSetMaterial(materialOfType(EMT_TRANSPARENT_ALPHA_CHANNEL_REF), materialOfType(EMT_TRANSPARENT_ADD_COLOR),
                        false, nullptr);
    // The alpha-test renderer neither disables blending nor sends a function, so the additive one
    // stays in force until someone unsets it.
    EXPECT_TRUE(rec.isEnabled(GL_BLEND));
    EXPECT_EQ(rec.count("glBlendFunc"), 0u);
    EXPECT_FALSE(driver->getMaterialRenderer(EMT_TRANSPARENT_ALPHA_CHANNEL_REF)->isTransparent());
}

TEST_F(RecordingDriverTest, VertexAlphaUnsetPutsUnitZeroCombinersBack)
{
    IMaterialRenderer* r = driver->getMaterialRenderer(EMT_TRANSPARENT_VERTEX_ALPHA);
    r->onSetMaterial(materialOfType(EMT_TRANSPARENT_VERTEX_ALPHA), SMaterial(), true, nullptr);
    // GL_COMBINE_RGB is missing because its default, GL_MODULATE, is what is wanted: RGB is the
    // vertex colour times the texture. Alpha is replaced by that of the vertex colour, so the
    // texture's alpha has no influence.
    EXPECT_EQ(texEnvTraffic(), (std::vector<std::string>{
                                   envi(GL_TEXTURE_ENV_MODE, GL_COMBINE),
                                   envi(GL_SRC0_RGB, GL_PRIMARY_COLOR),
                                   envi(GL_SRC1_RGB, GL_TEXTURE),
                                   envi(GL_COMBINE_ALPHA, GL_REPLACE),
                                   envi(GL_SRC0_ALPHA, GL_PRIMARY_COLOR),
                               }));
    rec.clear();
    r->onUnsetMaterial();
    // All five settings return to their defaults, in the order they were made. Other renderers
    // build on these defaults for unit 0 and would otherwise combine with the wrong sources.
    EXPECT_EQ(texEnvTraffic(), (std::vector<std::string>{
                                   envi(GL_TEXTURE_ENV_MODE, GL_MODULATE),
                                   envi(GL_SRC0_RGB, GL_TEXTURE),
                                   envi(GL_SRC1_RGB, GL_PREVIOUS),
                                   envi(GL_COMBINE_ALPHA, GL_MODULATE),
                                   envi(GL_SRC0_ALPHA, GL_TEXTURE),
                               }));
}

TEST_F(RecordingDriverTest, TwoLayerRenderersSetUnitOneAndUnsetReturnsToUnitZero)
{
    IMaterialRenderer* r = driver->getMaterialRenderer(EMT_SOLID_2_LAYER);
    r->onSetMaterial(materialOfType(EMT_SOLID_2_LAYER), SMaterial(), true, nullptr);
    // GL_INTERPOLATE gives source0 * f + source1 * (1 - f). The factor comes from the vertex
    // colour, and with operand 2 at the GL default GL_SRC_ALPHA it is the vertex alpha: 1 shows
    // the first layer, 0 the second, 0.5 an even mix.
    EXPECT_EQ(texEnvTraffic(), (std::vector<std::string>{
                                   active(1),
                                   envi(GL_TEXTURE_ENV_MODE, GL_COMBINE),
                                   envi(GL_COMBINE_RGB, GL_INTERPOLATE),
                                   envi(GL_SRC0_RGB, GL_PREVIOUS),
                                   envi(GL_SRC1_RGB, GL_TEXTURE),
                                   envi(GL_SRC2_RGB, GL_PRIMARY_COLOR),
                                   envi(GL_COMBINE_ALPHA, GL_REPLACE),
                                   envi(GL_SRC0_ALPHA, GL_PRIMARY_COLOR),
                               }));
    rec.clear();
    r->onUnsetMaterial();
    // Unit 1 is still active from the set, so no switch comes first. The switch back to unit 0
    // must be last, or the two settings before it would land on the wrong unit.
    EXPECT_EQ(texEnvTraffic(), (std::vector<std::string>{
                                   envi(GL_TEXTURE_ENV_MODE, GL_MODULATE),
                                   envi(GL_OPERAND2_RGB, GL_SRC_COLOR),
                                   active(0),
                               }));

    // The detail map goes back to unit 0 itself, and leaves unit 0's mode alone.
    resetDriver();
    r = driver->getMaterialRenderer(EMT_DETAIL_MAP);
    r->onSetMaterial(materialOfType(EMT_DETAIL_MAP), SMaterial(), true, nullptr);
    // GL_ADD_SIGNED computes previous + texture - 0.5. A detail texel of 0.5 leaves the base
    // colour as it is, while 0.7 brightens it by 0.2 and 0.3 darkens it by the same amount.
    EXPECT_EQ(texEnvTraffic(), (std::vector<std::string>{
                                   active(1),
                                   envi(GL_TEXTURE_ENV_MODE, GL_COMBINE),
                                   envi(GL_COMBINE_RGB, GL_ADD_SIGNED),
                                   envi(GL_SRC0_RGB, GL_PREVIOUS),
                                   envi(GL_SRC1_RGB, GL_TEXTURE),
                                   active(0),
                               }));
}

TEST_F(RecordingDriverTest, SphereAndReflectionMapsSwitchSoftwareTextureGeneration)
{
    IMaterialRenderer* sphere = driver->getMaterialRenderer(EMT_SPHERE_MAP);
    sphere->onSetMaterial(materialOfType(EMT_SPHERE_MAP), SMaterial(), true, nullptr);
    // One bit per texture unit: unit 0 gives 1 here, and the reflection types below use unit 1 and
    // so give 2.
    EXPECT_EQ(texGenMask(), 1u);
    EXPECT_EQ(texGenMode(0), 2u);
    // The sphere map changes just where the texture coordinates come from; unit 0 keeps its plain
    // modulation.
    EXPECT_TRUE(texEnvTraffic().empty());
    sphere->onUnsetMaterial();
    EXPECT_EQ(texGenMask(), 0u);
    EXPECT_EQ(texGenMode(0), 0u);

    for (u32 type : {EMT_REFLECTION_2_LAYER, EMT_TRANSPARENT_REFLECTION_2_LAYER})
    {
        SCOPED_TRACE(type);
        resetDriver();
        IMaterialRenderer* r = driver->getMaterialRenderer(type);
        r->onSetMaterial(materialOfType(type), SMaterial(), true, nullptr);
        EXPECT_EQ(texGenMask(), 2u);
        EXPECT_EQ(texGenMode(1), 2u);
        EXPECT_EQ(texEnvTraffic(), (std::vector<std::string>{
                                       active(1),
                                       envi(GL_TEXTURE_ENV_MODE, GL_COMBINE),
                                       envi(GL_COMBINE_RGB, GL_ADD),
                                       envi(GL_SRC0_RGB, GL_PREVIOUS),
                                       envi(GL_SRC1_RGB, GL_TEXTURE),
                                   }));
        rec.clear();
        r->onUnsetMaterial();
        EXPECT_EQ(texGenMask(), 0u);
        EXPECT_EQ(texGenMode(1), 0u);
        // The mode alone is put back. The combiner and its sources may stay, since the GL ignores
        // them while the unit is not in combine mode, and the driver remembers their values for
        // the next renderer that uses them.
        EXPECT_EQ(texEnvTraffic(), (std::vector<std::string>{envi(GL_TEXTURE_ENV_MODE, GL_MODULATE), active(0)}));
    }
}

// ---- ONETEXTURE_BLEND ----

TEST(OneTextureBlendParameter, FactorCodesMapThroughOneTable)
{
    using R = CCommonGLMaterialRenderer_ONETEXTURE_BLEND;
    // The position in this list is the factor code, so the order is part of what is tested.
    const GLenum expected[] = {GL_ZERO,      GL_ONE,           GL_DST_COLOR,           GL_ONE_MINUS_DST_COLOR,
                               GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,     GL_ONE_MINUS_SRC_ALPHA,
                               GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE};
    for (u32 code = 0; code < 11; ++code)
    {
        EXPECT_EQ(R::getGLBlendFactor(code), expected[code]) << code;
        // From code 6 on, the factors all involve an alpha value, including GL_SRC_ALPHA_SATURATE
        // at code 10.
        EXPECT_EQ(R::readsAlpha(code), code >= 6) << code;
    }
    // Code 11 is the first past the table, and the largest value guards against a bounds check
    // that wraps or treats the code as signed. An unknown code becomes GL_ZERO and does not count
    // as reading alpha.
    for (u32 code : {11u, 12u, 255u, 0xFFFFFFFFu})
    {
        EXPECT_EQ(R::getGLBlendFactor(code), static_cast<GLenum>(GL_ZERO)) << code;
        EXPECT_FALSE(R::readsAlpha(code)) << code;
    }
}

TEST(OneTextureBlendParameter, UnpacksTruncatedParameterAndToleratesOddFloats)
{
    using R = CCommonGLMaterialRenderer_ONETEXTURE_BLEND;
    struct Row
    {
        f32 parameter;
        u32 src, dst, mod;
    };
    // The number is modulation * 65536 + source * 256 + destination, so (6, 7, 1) packs to 65536 +
    // 1536 + 7 = 67079. With 0.99 added, rounding would turn destination 7 into 8. Negative values
    // and NaN become 0, and values too large end up with all bits set, so each field reads 255.
    // Such cases need handling before the conversion, as casting an out-of-range float to an
    // integer is undefined. The last row is 05 01 02 00 in bytes: the 05 is dropped, leaving
    // modulation 1, source 2, destination 0.
    const Row rows[] = {
        {R::packBlendParameter(6, 7, 1), 6, 7, 1},
        {R::packBlendParameter(2, 1, 4), 2, 1, 4},
        {65536.0f + 6 * 256 + 7 + 0.99f, 6, 7, 1}, // truncated, not rounded
        {0.0f, 0, 0, 0},
        {-5.0f, 0, 0, 0},
        {-1.0e30f, 0, 0, 0},
        {std::numeric_limits<f32>::quiet_NaN(), 0, 0, 0},
        {std::numeric_limits<f32>::infinity(), 255, 255, 255},
        {1.0e20f, 255, 255, 255},
        {static_cast<f32>(0x05010200u), 2, 0, 1}, // bits above 23 ignored
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.parameter);
        const R::SBlendParameter p = R::unpackBlendParameter(row.parameter);
        EXPECT_EQ(p.SourceCode, row.src);
        EXPECT_EQ(p.DestinationCode, row.dst);
        EXPECT_EQ(p.Modulation, row.mod);
    }
    EXPECT_EQ(R::packBlendParameter(6, 7, 1), 65536.0f + 6 * 256 + 7);
}

TEST_F(RecordingDriverTest, OneTextureBlendFromItsParameter)
{
    using R = CCommonGLMaterialRenderer_ONETEXTURE_BLEND;
    struct Row
    {
        f32 parameter;
        GLenum src, dst;
        GLfloat scale;
        bool alphaFromTexture;
    };
    // One factor that reads alpha is enough: in the third row the source is GL_ONE and the
    // destination code 10 alone makes alphaFromTexture true. The fourth row uses colour factors on
    // both sides and stays false.
    const Row rows[] = {
        {R::packBlendParameter(6, 7, 1), GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 1.0f, true},
        {R::packBlendParameter(2, 1, 1), GL_DST_COLOR, GL_ONE, 1.0f, false},
        {R::packBlendParameter(1, 10, 2), GL_ONE, GL_SRC_ALPHA_SATURATE, 2.0f, true},
        {R::packBlendParameter(4, 5, 4), GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, 4.0f, false},
        {0.0f, GL_ZERO, GL_ZERO, 0.0f, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.parameter);
        resetDriver();
        SMaterial m = materialOfType(EMT_ONETEXTURE_BLEND);
        m.setParam(0, row.parameter);
        driver->getMaterialRenderer(EMT_ONETEXTURE_BLEND)->onSetMaterial(m, SMaterial(), false, nullptr);

        EXPECT_EQ(rec.texts("glBlendFunc"), (std::vector<std::string>{RecordingGL::format("glBlendFunc", row.src, row.dst)}));
        EXPECT_TRUE(rec.isEnabled(GL_BLEND));

        std::vector<std::string> expected{envi(GL_TEXTURE_ENV_MODE, GL_COMBINE)};
        // The modulation field goes out as the RGB scale, unless it equals the default of 1.
        if (row.scale != 1.0f)
            expected.push_back(envf(GL_RGB_SCALE, row.scale));
        if (row.alphaFromTexture)
        {
            // Replace takes the alpha from its source 0, which is still the texture by default, so
            // the blend factors see the texture's alpha unchanged. RGB becomes texture times
            // vertex colour.
            expected.push_back(envi(GL_COMBINE_ALPHA, GL_REPLACE));
            expected.push_back(envi(GL_SRC1_RGB, GL_PRIMARY_COLOR));
        }
        // Otherwise RGB source 1 stays GL_PREVIOUS (its default) and the
        // alpha combiner is not touched.
        EXPECT_EQ(texEnvTraffic(), expected);
    }
}

TEST_F(RecordingDriverTest, OneTextureBlendFollowsItsParameterWithinTheSameType)
{
    using R = CCommonGLMaterialRenderer_ONETEXTURE_BLEND;
    IMaterialRenderer* r = driver->getMaterialRenderer(EMT_ONETEXTURE_BLEND);
    SMaterial a = materialOfType(EMT_ONETEXTURE_BLEND);
    a.setParam(0, R::packBlendParameter(6, 7, 1));
    SMaterial b = a;
    b.setParam(0, R::packBlendParameter(2, 1, 2));
    r->onSetMaterial(a, SMaterial(), true, nullptr);
    rec.clear();
    // Same type and no reset, so a renderer that looked at the type alone would keep the blend
    // function of a. The parameter has to be read on each call.
    r->onSetMaterial(b, a, false, nullptr);
    EXPECT_EQ(rec.texts("glBlendFunc"), (std::vector<std::string>{RecordingGL::format("glBlendFunc", GL_DST_COLOR, GL_ONE)}));
    // The modulation goes from 1 to 2, which sends the scale. Codes 2 and 1 read no alpha where 6
    // and 7 did, so RGB source 1 returns from the vertex colour to GL_PREVIOUS.
    EXPECT_EQ(texEnvTraffic(), (std::vector<std::string>{envf(GL_RGB_SCALE, 2.0f), envi(GL_SRC1_RGB, GL_PREVIOUS)}));

    rec.clear();
    r->onUnsetMaterial();
    // The scale is put back along with the mode, so the doubling does not carry over to the next
    // material that combines on unit 0.
    EXPECT_EQ(texEnvTraffic(), (std::vector<std::string>{envi(GL_TEXTURE_ENV_MODE, GL_MODULATE), envf(GL_RGB_SCALE, 1.0f)}));
    EXPECT_FALSE(rec.isEnabled(GL_BLEND));
}

// ---- 2D_ALPHA ----

TEST_F(RecordingDriverTest, TwoDAlphaFlagCombinations)
{
    struct Row
    {
        bool vertexAlpha, textureAlpha;
        std::vector<std::string> env;
    };
    const Row rows[] = {
        {false, false, {}},
        {true, true, {}}, // plain modulation: texture alpha times vertex alpha
        {false,
         true,
         {envi(GL_TEXTURE_ENV_MODE, GL_COMBINE), envi(GL_COMBINE_ALPHA, GL_REPLACE), envi(GL_SRC1_RGB, GL_PRIMARY_COLOR)}},
        {true,
         false,
         {envi(GL_TEXTURE_ENV_MODE, GL_COMBINE), envi(GL_COMBINE_ALPHA, GL_REPLACE), envi(GL_SRC0_ALPHA, GL_PRIMARY_COLOR),
          envi(GL_SRC1_RGB, GL_PRIMARY_COLOR)}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << "vertex " << row.vertexAlpha << " texture " << row.textureAlpha);
        resetDriver();
        SMaterial m = materialOfType(EMT_2D_ALPHA);
        m.setFlag(EMF_2D_USE_VERTEX_ALPHA, row.vertexAlpha);
        m.setFlag(EMF_2D_USE_TEXTURE_ALPHA, row.textureAlpha);
        IMaterialRenderer* r = driver->getMaterialRenderer(EMT_2D_ALPHA);
        r->onSetMaterial(m, m, false, nullptr); // applied even when nothing changed
        EXPECT_EQ(texEnvTraffic(), row.env);
        // Blending is on for all four combinations. The flags choose where alpha comes from, not
        // whether it is used.
        EXPECT_TRUE(rec.isEnabled(GL_BLEND));
        EXPECT_EQ(rec.texts("glBlendFunc"),
                  (std::vector<std::string>{RecordingGL::format("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)}));

        rec.clear();
        r->onUnsetMaterial();
        EXPECT_FALSE(rec.isEnabled(GL_BLEND));
        // A row without environment calls never left GL_MODULATE, so there is nothing to undo. For
        // the others the mode alone goes back.
        EXPECT_EQ(texEnvTraffic(), row.env.empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{envi(GL_TEXTURE_ENV_MODE, GL_MODULATE)});
    }
}

// ---- UNSUPPORTED ----

TEST_F(RecordingDriverTest, UnsupportedTypesWarnEveryTimeAndSetNothing)
{
    for (u32 type = 18; type <= 23; ++type)
    {
        // Cleared for each type, so the count of two belongs to this type's two calls.
        logger.clear();
        rec.clear();
        const SMaterial m = materialOfType(type);
        IMaterialRenderer* r = driver->getMaterialRenderer(type);
        r->onSetMaterial(m, SMaterial(), true, nullptr);
        // The second call has an unchanged type and no reset, the case in which other renderers
        // stay quiet; the warning is logged all the same.
        r->onSetMaterial(m, m, false, nullptr);
        EXPECT_EQ(logger.count("Unsupported material renderer"), 2u) << type;
        EXPECT_TRUE(logger.contains("Unsupported material renderer", ELL_WARNING));
        // Looks at the whole call list, not just the texture environment: the state of the
        // previous material stays as it was.
        EXPECT_TRUE(rec.calls().empty()) << type;
        r->onUnsetMaterial();
        EXPECT_TRUE(rec.calls().empty()) << type;
    }
}

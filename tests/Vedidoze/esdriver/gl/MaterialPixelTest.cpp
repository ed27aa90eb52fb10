// The OpenGL ES driver on Mesa: one textured quad per built-in material type
// over a known background, the blended colour read back and compared with
// the fixed-function equations; and the stencil shadow passes darkening
// exactly the shadowed pixels.
#include "support/GLTestSupport.h"

#include "device/CDuzFactory.h"
#include "device/SVedidozeCreationParameters.h"
#include "os/os.h"
#include "scene/EPrimitiveTypes.h"
#include "video/CCommonGLMaterialRenderer.h"
#include "video/CEGLContext.h"
#include "video/CImage.h"
#include "video/COpenGLESDriver.h"
#include "video/S3DVertex.h"
#include "video/SGLFunctions.h"
#include "video/SMaterial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace duz;
using namespace duz::video;

namespace
{

struct RGBA
{
    f32 r, g, b, a;
};

const int kSize = 32;

class MaterialPixelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetGLFunctions();
        CDuzFactory::reset();
        ASSERT_TRUE(testsupport::holdGLDriver());
        SEGLContextParameters p;
        p.Width = kSize;
        p.Height = kSize;
        p.Bits = 32;
        p.WithAlphaChannel = true;
        p.Stencilbuffer = true;
        ASSERT_TRUE(context.createOffscreen(p));
        ASSERT_GE(context.getConfigSizes().Stencil, 1);

        SVedidozeCreationParameters params;
        params.DriverType = EDT_OPENGL_ES;
        params.WindowSize = core::dimension2d<s32>(kSize, kSize);
        params.Bits = 32;
        params.Stencilbuffer = true;
        driver = static_cast<COpenGLESDriver*>(createOpenGLDriver(params, nullptr));
        ASSERT_NE(driver, nullptr);
        // Identity transforms: the quads span the surface in clip space.
        const core::matrix4 identity;
        driver->setTransform(ETS_PROJECTION, identity);
        driver->setTransform(ETS_VIEW, identity);
        driver->setTransform(ETS_WORLD, identity);
        ASSERT_TRUE(driver->beginScene());
    }

    void TearDown() override
    {
        // The driver owns the textures and deletes them with itself.
        if (driver)
        {
            driver->endScene();
            driver->drop();
        }
        context.destroy();
        CDuzFactory::reset();
        resetGLFunctions();
    }

    // A 4 x 4 texture of one colour, in the A8R8G8B8 image word.
    ITexture* solidTexture(const RGBA& c)
    {
        const u32 word = static_cast<u32>(toByte(c.a)) << 24 | static_cast<u32>(toByte(c.r)) << 16 |
                         static_cast<u32>(toByte(c.g)) << 8 | toByte(c.b);
        std::vector<u32> bytes(16, word);
        CImage* image = DUZ_NEW CImage(ECF_A8R8G8B8, core::dimension2d<s32>(4, 4), bytes.data(), false, false);
        const std::string name = "solid" + std::to_string(textures.size());
        ITexture* texture = driver->addTexture(name.c_str(), image);
        image->drop();
        if (texture)
            textures.push_back(texture);
        return texture;
    }

    // What the 3D drawing of the scene would set: lighting, depth and
    // culling off, so only the renderer's own state shapes the colour.
    static SMaterial material(u32 type)
    {
        SMaterial m;
        m.setMaterialType(type);
        m.setFlag(EMF_LIGHTING, false);
        m.setFlag(EMF_ZBUFFER, false);
        m.setFlag(EMF_ZWRITE_ENABLE, false);
        m.setFlag(EMF_BACK_FACE_CULLING, false);
        return m;
    }

    void clearTo(const RGBA& c)
    {
        gl().glClearColor(c.r, c.g, c.b, c.a);
        gl().glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    // Draws a quad over the whole surface through the driver, with one
    // vertex colour and texture coordinates for both layers.
    void drawQuad(const SMaterial& m, const RGBA& vertexColour)
    {
        const SColor c(toByte(vertexColour.a), toByte(vertexColour.r), toByte(vertexColour.g), toByte(vertexColour.b));
        const S3DVertex2TCoords quad[4] = {S3DVertex2TCoords(-1, -1, 0, 0, 0, 1, c, 0, 0, 0, 0),
                                           S3DVertex2TCoords(1, -1, 0, 0, 0, 1, c, 1, 0, 1, 0),
                                           S3DVertex2TCoords(-1, 1, 0, 0, 0, 1, c, 0, 1, 0, 1),
                                           S3DVertex2TCoords(1, 1, 0, 0, 0, 1, c, 1, 1, 1, 1)};
        const u16 indices[6] = {0, 1, 2, 2, 1, 3};
        driver->setMaterial(m);
        driver->drawVertexPrimitiveList(quad, indices, 0, 4, 2, EVT_2TCOORDS, scene::EPT_TRIANGLES, EIT_16BIT,
                                        nullptr);
    }

    RGBA readPixel(int x, int y)
    {
        u8 p[4] = {0, 0, 0, 0};
        gl().glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl().glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }

    static u8 toByte(f32 v) { return static_cast<u8>(std::lround(std::min(1.0f, std::max(0.0f, v)) * 255.0f)); }

    static void expectColour(const RGBA& got, const RGBA& want, const std::string& what)
    {
        // Three steps of 8 bits: texture and vertex colours are bytes, and
        // the GL rounds each stage.
        const f32 tolerance = 3.5f / 255.0f;
        EXPECT_NEAR(got.r, want.r, tolerance) << what << " red";
        EXPECT_NEAR(got.g, want.g, tolerance) << what << " green";
        EXPECT_NEAR(got.b, want.b, tolerance) << what << " blue";
    }

    CEGLContext context;
    COpenGLESDriver* driver = nullptr;
    std::vector<ITexture*> textures;
};

f32 clamp1(f32 v)
{
    return std::min(1.0f, std::max(0.0f, v));
}

} // namespace

TEST_F(MaterialPixelTest, EachBuiltInMaterialTypeBlendsAsItsEquationSays)
{
    using OTB = CCommonGLMaterialRenderer_ONETEXTURE_BLEND;
    struct Case
    {
        const char* what;
        u32 type;
        RGBA texture0;
        RGBA texture1;
        RGBA vertex;
        RGBA background;
        RGBA expected;
        f32 parameter = 0.0f;
        u32 flags2D = 0;
    };
    const RGBA none{0, 0, 0, 0};
    const RGBA white{1, 1, 1, 1};
    const Case cases[] = {
        // texture times vertex colour, opaque
        {"solid", EMT_SOLID, {0.8f, 0.4f, 0.2f, 1}, none, {0.5f, 1, 1, 1}, {0, 0, 1, 1}, {0.4f, 0.4f, 0.2f, 1}},
        // colour from the texture (times the vertex colour), alpha from the texture
        {"trans_alphach", EMT_TRANSPARENT_ALPHA_CHANNEL, {1, 0, 0, 0.5f}, none, white, {0, 0, 1, 1},
         {0.5f, 0, 0.5f, 1}},
        // alpha test at 0.5: a texel of alpha 0.25 leaves the background ...
        {"trans_alphach_ref low", EMT_TRANSPARENT_ALPHA_CHANNEL_REF, {1, 0, 0, 0.25f}, none, white, {0, 0, 1, 1},
         {0, 0, 1, 1}},
        // ... one of 0.75 is drawn unblended
        {"trans_alphach_ref high", EMT_TRANSPARENT_ALPHA_CHANNEL_REF, {1, 0, 0, 0.75f}, none, white, {0, 0, 1, 1},
         {1, 0, 0, 1}},
        // premultiplied: vertex times texture plus background times (1 - vertex alpha)
        {"trans_vertex_alpha", EMT_TRANSPARENT_VERTEX_ALPHA, {0.8f, 0.8f, 0, 1}, none, {1, 0.5f, 1, 0.25f},
         {0, 0, 0.8f, 1}, {0.8f, 0.4f, 0.6f, 1}},
        // additive, weighted by the source alpha
        {"trans_add", EMT_TRANSPARENT_ADD_COLOR, {0.4f, 0.2f, 0, 1}, none, {1, 1, 1, 0.5f}, {0.2f, 0.2f, 0.2f, 1},
         {0.4f, 0.3f, 0.2f, 1}},
        // light maps: base texture replaced (vertex colour ignored), times the light map
        {"lightmap", EMT_LIGHTMAP, {0.8f, 0.8f, 0.8f, 1}, {0.5f, 1, 0.25f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1},
         {0.4f, 0.8f, 0.2f, 1}},
        {"lightmap_add", EMT_LIGHTMAP_ADD, {0.4f, 0.4f, 0.4f, 1}, {0.6f, 0.5f, 0.7f, 1}, white, {0, 0, 0, 1},
         {0.5f, 0.4f, 0.6f, 1}},
        {"lightmap_m2", EMT_LIGHTMAP_M2, {0.4f, 0.6f, 0.8f, 1}, {0.5f, 0.5f, 0.5f, 1}, white, {0, 0, 0, 1},
         {0.4f, 0.6f, 0.8f, 1}},
        {"lightmap_m4", EMT_LIGHTMAP_M4, {0.4f, 0.4f, 0.4f, 1}, {0.25f, 0.5f, 0.125f, 1}, white, {0, 0, 0, 1},
         {0.4f, 0.8f, 0.2f, 1}},
        // the "light" variants keep the vertex (lighting) colour on the base texture
        {"lightmap_light", EMT_LIGHTMAP_LIGHTING, {0.8f, 0.8f, 0.8f, 1}, {0.5f, 0.5f, 1, 1}, {0.5f, 1, 1, 1},
         {0, 0, 0, 1}, {0.2f, 0.4f, 0.8f, 1}},
        {"lightmap_light_m2", EMT_LIGHTMAP_LIGHTING_M2, {0.8f, 0.8f, 0.8f, 1}, {0.5f, 0.5f, 1, 1}, {0.5f, 1, 1, 1},
         {0, 0, 0, 1}, {0.4f, 0.8f, 1, 1}},
        {"lightmap_light_m4", EMT_LIGHTMAP_LIGHTING_M4, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.25f, 1, 1}, {0.5f, 1, 1, 1},
         {0, 0, 0, 1}, {0.5f, 0.5f, 1, 1}},
        // two layers mixed by the vertex alpha (texture 0 weighted by it)
        {"solid_2layer", EMT_SOLID_2_LAYER, {1, 0, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 0.25f}, {0, 1, 0, 1},
         {0.25f, 0, 0.75f, 1}},
        // the second layer as a decal by its own alpha
        {"solid_2layer_decal", EMT_SOLID_2_LAYER_DECAL, {1, 0, 0, 1}, {0, 0, 1, 0.75f}, white, {0, 1, 0, 1},
         {0.25f, 0, 0.75f, 1}},
        // the detail texture added signed
        {"detail_map", EMT_DETAIL_MAP, {0.6f, 0.6f, 0.6f, 1}, {0.7f, 0.5f, 0.3f, 1}, white, {0, 0, 0, 1},
         {0.8f, 0.6f, 0.4f, 1}},
        // texture times vertex colour, blended by their product alpha
        {"trans_texture_vertex_alpha", EMT_TRANSPARENT_TEXTURE_VERTEX_ALPHA, {1, 0, 0, 0.5f}, none,
         {1, 1, 1, 0.5f}, {0, 0, 1, 1}, {0.25f, 0, 0.75f, 1}},
        // one-texture blend: source alpha over, colour from texture and vertex, alpha from the texture
        {"onetexture_blend alpha", EMT_ONETEXTURE_BLEND, {1, 0, 0, 0.5f}, none, {0.5f, 1, 1, 0.25f}, {0, 0, 1, 1},
         {0.25f, 0, 0.5f, 1}, OTB::packBlendParameter(6, 7, 1)},
        // one-texture blend: additive, colour scaled by 2
        {"onetexture_blend add x2", EMT_ONETEXTURE_BLEND, {0.2f, 0.1f, 0, 1}, none, white, {0.2f, 0.2f, 0.2f, 1},
         {0.6f, 0.4f, 0.2f, 1}, OTB::packBlendParameter(1, 1, 2)},
        // 2D: alpha from the texture (0.5), the vertex (0.25), or both multiplied
        {"2d_alpha texture", EMT_2D_ALPHA, {1, 0.5f, 0, 0.5f}, none, {1, 1, 1, 0.25f}, {0, 0, 1, 1},
         {0.5f, 0.25f, 0.5f, 1}, 0, EMF_2D_USE_TEXTURE_ALPHA},
        {"2d_alpha vertex", EMT_2D_ALPHA, {1, 0.5f, 0, 0.5f}, none, {1, 1, 1, 0.25f}, {0, 0, 1, 1},
         {0.25f, 0.125f, 0.75f, 1}, 0, EMF_2D_USE_VERTEX_ALPHA},
        {"2d_alpha both", EMT_2D_ALPHA, {1, 0.5f, 0, 0.5f}, none, {1, 1, 1, 0.25f}, {0, 0, 1, 1},
         {0.125f, 0.0625f, 0.875f, 1}, 0, EMF_2D_USE_TEXTURE_ALPHA | EMF_2D_USE_VERTEX_ALPHA},
        {"2d_alpha neither", EMT_2D_ALPHA, {1, 0.5f, 0, 0.5f}, none, {1, 1, 1, 0.25f}, {0, 0, 1, 1},
         {0.125f, 0.0625f, 0.875f, 1}},
    };

    // Each case runs after the one before, as materials follow each other in
    // a frame: the renderers' unset and set pairs must leave no stale state.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SMaterial m = material(c.type);
        m.setTexture(0, solidTexture(c.texture0));
        if (c.texture1.a > 0)
            m.setTexture(1, solidTexture(c.texture1));
        m.setParam(0, c.parameter);
        m.setFlag(EMF_2D_USE_TEXTURE_ALPHA, (c.flags2D & EMF_2D_USE_TEXTURE_ALPHA) != 0);
        m.setFlag(EMF_2D_USE_VERTEX_ALPHA, (c.flags2D & EMF_2D_USE_VERTEX_ALPHA) != 0);

        clearTo(c.background);
        drawQuad(m, c.vertex);
        const RGBA want{clamp1(c.expected.r), clamp1(c.expected.g), clamp1(c.expected.b), 1};
        expectColour(readPixel(kSize / 2, kSize / 2), want, c.what);
        expectColour(readPixel(1, 1), want, c.what);
    }
}

TEST_F(MaterialPixelTest, StencilShadowDarkensOnlyTheShadowedPixels)
{
    // Clockwise in window coordinates (the driver's front face), covering
    // the lower-left half of the surface.
    const core::vector3d<f32> triangle[3] = {core::vector3d<f32>(-1, -1, 0), core::vector3d<f32>(-1, 1, 0),
                                             core::vector3d<f32>(1, -1, 0)};
    const RGBA background{0.8f, 0.8f, 0.8f, 1};
    const SColor shadow(128, 0, 0, 0); // half-transparent black

    for (bool zfail : {false, true})
    {
        SCOPED_TRACE(zfail ? "z-fail" : "z-pass");
        SMaterial m = material(EMT_SOLID);
        clearTo(background);
        driver->setMaterial(m);
        driver->setRenderStates3DMode();
        gl().glMatrixMode(GL_PROJECTION);
        gl().glLoadIdentity();
        gl().glMatrixMode(GL_MODELVIEW);
        gl().glLoadIdentity();

        if (zfail)
        {
            // z-fail counts the back faces that fail the depth test: a depth
            // buffer cleared to the near plane puts the whole volume behind
            // the scene, and the triangle turned round shows its back.
            const core::vector3d<f32> back[3] = {triangle[0], triangle[2], triangle[1]};
            gl().glDepthMask(GL_TRUE);
            gl().glClearDepthf(0.0f);
            gl().glClear(GL_DEPTH_BUFFER_BIT);
            gl().glClearDepthf(1.0f);
            gl().glDepthMask(GL_FALSE);
            gl().glEnable(GL_DEPTH_TEST);
            driver->drawStencilShadowVolume(back, 3, true);
            gl().glDisable(GL_DEPTH_TEST);
        }
        else
        {
            driver->drawStencilShadowVolume(triangle, 3, false);
        }
        // The volume pass writes no colour.
        expectColour(readPixel(4, 4), background, "after the volume");

        driver->drawStencilShadow(true, shadow, shadow, shadow, shadow);
        const RGBA darkened{0.4f, 0.4f, 0.4f, 1};
        expectColour(readPixel(4, 4), darkened, "inside");
        expectColour(readPixel(kSize - 4, kSize - 4), background, "outside");

        // The stencil was cleared: a second overlay changes nothing.
        driver->drawStencilShadow(false, shadow, shadow, shadow, shadow);
        expectColour(readPixel(4, 4), darkened, "inside, second overlay");
        expectColour(readPixel(kSize - 4, kSize - 4), background, "outside, second overlay");
    }
}

// The OpenGL ES driver on a recording GL: creation and its failures, the
// driver type, its textures, the buffer swap and the two stencil-shadow
// operations.
#include "ESDriverTestSupport.h"

#include "support/TexFileBuilder.h"

#include "core/DuzAlloc.h"
#include "core/vector3d.h"
#include "io/CMemoryReadFile.h"
#include "video/ITexture.h"
#include "video/EMaterialTypes.h"
#include "video/SMaterial.h"

#include <map>

using namespace duz;
using namespace duz::video;
using esdrivertest::RecordingDriverTest;
using esdrivertest::TestESDriver;
using test::RecordingGL;

// ---- creation ----

TEST(CreateOpenGLDriver, MakesAnESDriverOnACurrentContext)
{
    // Has to exist before the context is made current, since that call goes through gl() and is
    // answered by this recorder.
    RecordingGL rec;
    testsupport::CapturingLogger logger;
    esdrivertest::makeFakeContextCurrent();
    SVedidozeCreationParameters params;
    params.DriverType = EDT_OPENGL_ES;
    params.WindowSize = core::dimension2d<s32>(480, 320);

    // Both creation functions get the same parameters and must give the same kind of driver.
    for (auto create : {&createOpenGLDriver, &createOpenGLES1Driver})
    {
        IVideoDriver* driver = create(params, nullptr);
        ASSERT_NE(driver, nullptr);
        // The caller owns the single reference, so the drop below destroys the driver before the
        // next round creates another.
        EXPECT_EQ(driver->getReferenceCount(), 1);
        // Asked for as type 9, reports 10.
        EXPECT_EQ(driver->getDriverType(), EDT_OPENGL_ES1);
        // The renderers are installed as part of creation; no further call is needed before
        // materials can be set.
        EXPECT_EQ(driver->getMaterialRendererCount(), 27u);
        driver->drop();
    }
}

TEST(CreateOpenGLDriver, FailsCleanlyWithoutAUsableGL)
{
    SVedidozeCreationParameters params;
    params.WindowSize = core::dimension2d<s32>(480, 320);

    {
        // No context current: nothing is made and no GL call goes out.
        RecordingGL rec;
        testsupport::CapturingLogger logger;
        // Leaving out makeFakeContextCurrent is the whole setup: a new recorder starts with no
        // context current, and each block has a recorder of its own.
        EXPECT_EQ(createOpenGLDriver(params, nullptr), nullptr);
        EXPECT_TRUE(rec.glTexts().empty());
        EXPECT_TRUE(logger.contains("no GL context", ELL_ERROR));
    }
    {
        // A context whose GL names no version.
        RecordingGL rec;
        testsupport::CapturingLogger logger;
        esdrivertest::makeFakeContextCurrent();
        // The context now passes the first check and creation stops at the version string, which
        // the different error text confirms.
        rec.removeString(GL_VERSION);
        EXPECT_EQ(createOpenGLES1Driver(params, nullptr), nullptr);
        EXPECT_TRUE(logger.contains("no version", ELL_ERROR));
    }
}

TEST_F(RecordingDriverTest, SwapBuffersClearsOnlyWhenAsked)
{
    rec.clear();
    EXPECT_TRUE(driver->swapBuffers(0));
    EXPECT_EQ(rec.count("eglSwapBuffers"), 1u);
    EXPECT_EQ(rec.count("glClear"), 0u);

    rec.clear();
    EXPECT_TRUE(driver->swapBuffers(1));
    ASSERT_EQ(rec.count("glClear"), 1u);
    // Swap first, then clear.
    std::vector<std::string> names;
    // Other calls are filtered out, so the test fixes just the order of these two. A clear sent
    // before the swap would wipe the finished frame instead of preparing the next one.
    for (const test::GLCall& c : rec.calls())
        if (c.name == "eglSwapBuffers" || c.name == "glClear")
            names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"eglSwapBuffers", "glClear"}));
}

// ---- stencil shadows ----

namespace
{

// Three vertices of three 4-byte floats, tightly packed, which gives the stride of 12 expected
// below. The array's address is compared too, so the driver has to draw from the caller's memory.
const core::vector3d<f32> kTriangle[3] = {
    core::vector3d<f32>(0, 0, 1), core::vector3d<f32>(1, 0, 1), core::vector3d<f32>(0, 1, 1)};

// A GL state before a shadow pass that differs from everything the pass sets.
void configureOddState(RecordingGL& rec)
{
    // These are the values the driver reads back when it saves the state. If one of them matched
    // what the pass sets, a forgotten restore would go unnoticed.
    rec.setIntegers(GL_DEPTH_FUNC, {GL_GREATER});
    rec.setIntegers(GL_STENCIL_FUNC, {GL_EQUAL});
    rec.setIntegers(GL_STENCIL_REF, {5});
    rec.setIntegers(GL_STENCIL_VALUE_MASK, {0x0F});
    // Differs from the value mask 0x0F, so a restore that mixes up the two stencil masks is
    // caught.
    rec.setIntegers(GL_STENCIL_WRITEMASK, {0x3C});
    // The three operations all differ, so a restore that swaps the arguments of glStencilOp shows
    // up.
    rec.setIntegers(GL_STENCIL_FAIL, {GL_ZERO});
    rec.setIntegers(GL_STENCIL_PASS_DEPTH_FAIL, {GL_INVERT});
    rec.setIntegers(GL_STENCIL_PASS_DEPTH_PASS, {GL_REPLACE});
    rec.setIntegers(GL_CULL_FACE_MODE, {GL_FRONT_AND_BACK});
    rec.setIntegers(GL_SHADE_MODEL, {GL_SMOOTH});
    rec.setIntegers(GL_FRONT_FACE, {GL_CCW});
    rec.setIntegers(GL_BLEND_SRC, {GL_DST_COLOR});
    rec.setIntegers(GL_BLEND_DST, {GL_SRC_COLOR});
    rec.setIntegers(GL_DEPTH_WRITEMASK, {GL_TRUE});
    // Alternating values reveal an exchange of neighbouring channels, which four equal ones would
    // hide.
    rec.setIntegers(GL_COLOR_WRITEMASK, {GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE});
    rec.setFloats(GL_POLYGON_OFFSET_FACTOR, {3.0f});
    rec.setFloats(GL_POLYGON_OFFSET_UNITS, {7.0f});
    // Enables: lighting and fog on, stencil test, culling, blending and the
    // polygon offset off.
    gl().glEnable(GL_LIGHTING);
    gl().glEnable(GL_FOG);
    gl().glDisable(GL_STENCIL_TEST);
    gl().glDisable(GL_CULL_FACE);
    gl().glDisable(GL_BLEND);
    gl().glDisable(GL_POLYGON_OFFSET_FILL);
    // Removes the setup calls from the list. The enable flags survive a clear, so the state just
    // built stays in force.
    rec.clear();
}

// The last call of a function, or "" when it was not called.
std::string last(const RecordingGL& rec, const std::string& name)
{
    // When the call never went out, the comparison with a formatted call fails as well, so a
    // missing restore is caught like a wrong one.
    const std::vector<std::string> t = rec.texts(name);
    return t.empty() ? std::string() : t.back();
}

// Expects the values of configureOddState, so that function must have run before the draw. Enables
// are read from the recorder's current flags, the rest from the last call sent. Cull face, polygon
// offset, shade model, front face and blend function are left to the test whose operation changes
// them.
void expectStateRestored(const RecordingGL& rec)
{
    EXPECT_TRUE(rec.isEnabled(GL_LIGHTING));
    EXPECT_TRUE(rec.isEnabled(GL_FOG));
    EXPECT_FALSE(rec.isEnabled(GL_STENCIL_TEST));
    EXPECT_FALSE(rec.isEnabled(GL_CULL_FACE));
    EXPECT_FALSE(rec.isEnabled(GL_BLEND));
    EXPECT_FALSE(rec.isEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_EQ(last(rec, "glDepthFunc"), RecordingGL::format("glDepthFunc", GL_GREATER));
    EXPECT_EQ(last(rec, "glDepthMask"), RecordingGL::format("glDepthMask", GL_TRUE));
    EXPECT_EQ(last(rec, "glColorMask"), RecordingGL::format("glColorMask", GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE));
    EXPECT_EQ(last(rec, "glStencilFunc"), RecordingGL::format("glStencilFunc", GL_EQUAL, 5, 0x0Fu));
    EXPECT_EQ(last(rec, "glStencilMask"), RecordingGL::format("glStencilMask", 0x3Cu));
    EXPECT_EQ(last(rec, "glStencilOp"), RecordingGL::format("glStencilOp", GL_ZERO, GL_INVERT, GL_REPLACE));
}

} // namespace

TEST_F(RecordingDriverTest, StencilShadowsDoNothingWithoutAStencilBuffer)
{
    // The fixture's driver was initialised from these parameters. Should the default ever change,
    // the test stops here instead of failing further down for an unclear reason.
    ASSERT_FALSE(params.Stencilbuffer);
    const u32 before = driver->drawCalls();
    rec.clear();
    driver->drawStencilShadowVolume(kTriangle, 3, true);
    driver->drawStencilShadowVolume(kTriangle, 3, false);
    driver->drawStencilShadow(true);
    EXPECT_TRUE(rec.calls().empty());
    // The statistics stay untouched too: a call that returns early is not counted as a draw.
    EXPECT_EQ(driver->drawCalls(), before);
}

TEST_F(RecordingDriverTest, StencilShadowVolumeWithNoTrianglesSendsNothing)
{
    params.Stencilbuffer = true;
    // The stencil request is read by initDriver, so changing params has no effect until a new
    // driver is made.
    resetDriver();
    driver->drawStencilShadowVolume(kTriangle, 0, true);
    // A null array with a non-zero count: either condition alone is enough for an early return.
    driver->drawStencilShadowVolume(nullptr, 3, true);
    EXPECT_TRUE(rec.calls().empty());
}

TEST_F(RecordingDriverTest, StencilShadowVolumePassesAndRestoresEverySavedState)
{
    params.Stencilbuffer = true;
    for (bool zfail : {true, false})
    {
        SCOPED_TRACE(zfail ? "z-fail" : "z-pass");
        resetDriver();
        // Applied after the new driver exists, so that nothing done by its initialisation can
        // replace these values.
        configureOddState(rec);
        const u32 before = driver->drawCalls();

        driver->drawStencilShadowVolume(kTriangle, 3, zfail);

        // Two glDrawArrays go out, but the volume counts as one draw.
        EXPECT_EQ(driver->drawCalls(), before + 1);
        // The pointer is set once and serves both passes.
        EXPECT_EQ(rec.texts("glVertexPointer"),
                  (std::vector<std::string>{RecordingGL::format("glVertexPointer", 3, GL_FLOAT, 12, kTriangle)}));

        // The two passes, in order: stencil operation, culled face, draw.
        std::vector<std::string> passes;
        for (const test::GLCall& c : rec.calls())
            if (c.name == "glStencilOp" || c.name == "glCullFace" || c.name == "glDrawArrays")
                passes.push_back(c.text());
        const std::string draw = RecordingGL::format("glDrawArrays", GL_TRIANGLES, 0, 3);
        std::vector<std::string> expected;
        // With z-fail, back faces add one where the depth test fails, then front faces take one
        // away. For a surface inside the volume the back face lies behind it and fails (+1), while
        // the front face passes and changes nothing, so the count ends at 1. With z-pass, front
        // faces that pass add one and back faces that pass take one away: the same surface gets +1
        // and no -1. The two variants also set operation and cull face in opposite order, which
        // the comparison fixes.
        if (zfail)
            expected = {RecordingGL::format("glStencilOp", GL_KEEP, GL_INCR, GL_KEEP),
                        RecordingGL::format("glCullFace", GL_FRONT), draw,
                        RecordingGL::format("glStencilOp", GL_KEEP, GL_DECR, GL_KEEP),
                        RecordingGL::format("glCullFace", GL_BACK), draw};
        else
            expected = {RecordingGL::format("glCullFace", GL_BACK),
                        RecordingGL::format("glStencilOp", GL_KEEP, GL_KEEP, GL_INCR), draw,
                        RecordingGL::format("glCullFace", GL_FRONT),
                        RecordingGL::format("glStencilOp", GL_KEEP, GL_KEEP, GL_DECR), draw};
        // Then the restore of the operations and the cull mode.
        expected.push_back(RecordingGL::format("glStencilOp", GL_ZERO, GL_INVERT, GL_REPLACE));
        expected.push_back(RecordingGL::format("glCullFace", GL_FRONT_AND_BACK));
        EXPECT_EQ(passes, expected);

        expectStateRestored(rec);
        EXPECT_EQ(last(rec, "glCullFace"), RecordingGL::format("glCullFace", GL_FRONT_AND_BACK));
        EXPECT_EQ(last(rec, "glPolygonOffset"), RecordingGL::format("glPolygonOffset", 3.0f, 7.0f));
    }
}

TEST_F(RecordingDriverTest, StencilShadowVolumeUnsetsTheCurrentRendererAndForcesAFullMaterialReset)
{
    params.Stencilbuffer = true;
    resetDriver();
    SMaterial m;
    m.setMaterialType(EMT_TRANSPARENT_ADD_COLOR);
    driver->setMaterial(m);
    driver->setRenderStates3DMode();
    // Shows that the material has really been applied, so there is a current renderer for the
    // shadow pass to unset.
    ASSERT_TRUE(rec.isEnabled(GL_BLEND));
    configureOddState(rec);
    // configureOddState switched blending off. Without switching it on again, the check after the
    // pass would hold already and prove nothing.
    gl().glEnable(GL_BLEND);

    driver->drawStencilShadowVolume(kTriangle, 3, true);

    // The add-colour renderer's unset switched blending off, and the next
    // application of the same material sends it whole again.
    EXPECT_FALSE(rec.isEnabled(GL_BLEND));
    rec.clear();
    // The material is the same as before. A driver that still took it for applied would send
    // nothing, so the one glBlendFunc shows that the pass made it forget.
    driver->setRenderStates3DMode();
    EXPECT_TRUE(rec.isEnabled(GL_BLEND));
    EXPECT_EQ(rec.count("glBlendFunc"), 1u);
}

TEST_F(RecordingDriverTest, StencilShadowOverlayDrawsTheQuadAndRestoresEverySavedState)
{
    params.Stencilbuffer = true;
    for (bool clear : {false, true})
    {
        SCOPED_TRACE(clear ? "clearing" : "keeping");
        resetDriver();
        configureOddState(rec);
        const u32 before = driver->drawCalls();

        // Filled by the hook, since the recorder keeps the pointers but not the data behind them.
        // The arrays are copied at the moment of the draw, when they must be valid; after the
        // function returns they may be gone.
        const GLfloat* positions = nullptr;
        std::vector<u8> colourBytes;
        std::vector<GLfloat> seenPositions;
        const u8* colours = nullptr;
        // Argument 3 is the pointer in both calls, after size, type and stride.
        rec.setHook([&](const test::GLCall& c) {
            if (c.name == "glVertexPointer")
                positions = static_cast<const GLfloat*>(c.args[3].pointer);
            else if (c.name == "glColorPointer")
                colours = static_cast<const u8*>(c.args[3].pointer);
            else if (c.name == "glDrawArrays")
            {
                // Four vertices of three floats here, and four colours of four bytes below.
                seenPositions.assign(positions, positions + 12);
                colourBytes.assign(colours, colours + 16);
            }
        });

        driver->drawStencilShadow(clear, SColor(0x80, 1, 2, 3), SColor(0x81, 4, 5, 6), SColor(0x82, 7, 8, 9),
                                  SColor(0x83, 10, 11, 12));
        // The hook refers to locals of this round, while rec lives on into the next one, so it is
        // removed before they go out of scope.
        rec.setHook(nullptr);

        EXPECT_EQ(driver->drawCalls(), before + 1);
        EXPECT_EQ(rec.texts("glDrawArrays"),
                  (std::vector<std::string>{RecordingGL::format("glDrawArrays", GL_TRIANGLE_STRIP, 0, 4)}));
        // Left-up, left-down, right-up, right-down.
        EXPECT_EQ(seenPositions, (std::vector<GLfloat>{-1.1f, 1.1f, 0.9f, -1.1f, -1.1f, 0.9f, 1.1f, 1.1f, 0.9f, 1.1f,
                                                       -1.1f, 0.9f}));
        // Colours as their bytes red, green, blue, alpha.
        EXPECT_EQ(colourBytes, (std::vector<u8>{1, 2, 3, 0x80, 7, 8, 9, 0x82, 4, 5, 6, 0x81, 10, 11, 12, 0x83}));

        // The quad is drawn through the stencil, blended, with the matrix
        // pushed around it.
        const std::vector<std::string> all = rec.texts();
        // Gives the position of the first matching call, or -1 when there is none, which the
        // keeping case below relies on.
        auto at = [&](const std::string& text) {
            for (std::size_t i = 0; i < all.size(); ++i)
                if (all[i] == text)
                    return static_cast<long>(i);
            return -1L;
        };
        const long drawAt = at(RecordingGL::format("glDrawArrays", GL_TRIANGLE_STRIP, 0, 4));
        // Passes where the count left by the volume passes is not zero, which limits the overlay
        // to pixels in shadow.
        EXPECT_LT(at(RecordingGL::format("glStencilFunc", GL_NOTEQUAL, 0, 0xFFFFFFFFu)), drawAt);
        EXPECT_LT(at(RecordingGL::format("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)), drawAt);
        EXPECT_LT(at("glPushMatrix()"), drawAt);
        EXPECT_LT(at("glLoadIdentity()"), drawAt);
        EXPECT_GT(at("glPopMatrix()"), drawAt);

        const long clearAt = at(RecordingGL::format("glClear", GL_STENCIL_BUFFER_BIT));
        if (clear)
        {
            // The quad is tested against the stencil counts, so clearing them any earlier would
            // remove the shadow itself.
            EXPECT_GT(clearAt, drawAt);
        }
        else
        {
            EXPECT_EQ(clearAt, -1L);
        }

        expectStateRestored(rec);
        EXPECT_EQ(last(rec, "glShadeModel"), RecordingGL::format("glShadeModel", GL_SMOOTH));
        EXPECT_EQ(last(rec, "glFrontFace"), RecordingGL::format("glFrontFace", GL_CCW));
        EXPECT_EQ(last(rec, "glBlendFunc"), RecordingGL::format("glBlendFunc", GL_DST_COLOR, GL_SRC_COLOR));
        // The colour array is off again, as the driver's array cache says.
        EXPECT_EQ(last(rec, "glDisableClientState"), RecordingGL::format("glDisableClientState", GL_COLOR_ARRAY));
    }
}

// ---- textures ----

TEST_F(RecordingDriverTest, TexturesAreESTexturesAndAnInvalidRawFileGivesNull)
{
    // A valid raw texture file: a texture of this driver's type, count 1.
    std::string bytes = testsupport::TexFileBuilder(testsupport::TexFileBuilder::RGBA8888, 2, 2).build();
    io::CMemoryReadFile* file =
        DUZ_NEW io::CMemoryReadFile(bytes.data(), static_cast<s32>(bytes.size()), "good.tex", false);
    ITexture* texture = driver->createDeviceDependentNativeTextureFromFile(file, "good.tex", false);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getReferenceCount(), 1);
    EXPECT_EQ(texture->getDriverType(), EDT_OPENGL_ES1);
    texture->drop();
    // The file was made over the buffer of bytes, so it is dropped before bytes gets new content.
    file->drop();

    // A file cut short: null, and the half-made texture is gone (the leak
    // checker would see it otherwise).
    bytes = testsupport::TexFileBuilder(testsupport::TexFileBuilder::RGBA8888, 4, 4).truncate(20).build();
    file = DUZ_NEW io::CMemoryReadFile(bytes.data(), static_cast<s32>(bytes.size()), "cut.tex", false);
    EXPECT_EQ(driver->createDeviceDependentNativeTextureFromFile(file, "cut.tex", false), nullptr);
    file->drop();

    // Render targets: a texture of this driver's type with one reference.
    ITexture* target = driver->createDeviceDependentRTTexture(core::dimension2d<s32>(16, 16), "rt", true, true);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getReferenceCount(), 1);
    EXPECT_EQ(target->getDriverType(), EDT_OPENGL_ES1);
    target->drop();
}

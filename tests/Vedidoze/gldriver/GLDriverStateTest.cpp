// The common GL driver's state cache and render modes, on the recording GL:
// initialisation, materials through their renderers, the basic states and
// their shadows, texture binding, the texture-environment shadow, 2D mode
// and the options.
#include "support/GLDriverTestSupport.h"

#include <algorithm>
#include <cstring>

using namespace gldrivertest;

namespace
{

// Adds nothing to its base and only gives these tests a common name. After start() the recorded GL
// calls and the driver's journal are empty, so tests can compare whole lists with what they caused
// themselves.
class GLDriverState : public GLDriverFixture
{
};

// Building a driver must work without a current GL; all GL work waits for initDriver. The second
// check after drop() makes sure that taking down a driver that was never initialised sends nothing
// either.
TEST_F(GLDriverState, ConstructionTouchesNoGL)
{
    SVedidozeCreationParameters params;
    TestGLDriver* d = new TestGLDriver(params);
    EXPECT_TRUE(rec.calls().empty());
    EXPECT_EQ(d->getRenderMode(), CCommonGLDriver::ERM_NONE);
    EXPECT_EQ(d->getOrthoOrientation(), EOO_270);
    EXPECT_EQ(d->getOrientation3D(), EOO_0);
    // Starts on, so that the first material sends every state instead of trusting shadows that
    // were never matched to the GL.
    EXPECT_TRUE(d->getResetRenderStates());
    EXPECT_EQ(d->getDriverType(), EDT_OPENGL_COMMON);
    EXPECT_EQ(d->getMaximalPrimitiveCount(), 65535u);
    EXPECT_EQ(d->getColorFormat(), ECF_R8G8B8);
    d->drop();
    EXPECT_TRUE(rec.calls().empty());
}

TEST_F(GLDriverState, InitialisationSetsTheGLUp)
{
    SVedidozeCreationParameters params;
    params.WindowSize = core::dimension2d<s32>(480, 320);
    // Built by hand instead of through start(), because the calls made during initDriver are what
    // is checked here and have to stay in the recording.
    driver = new TestGLDriver(params);
    EXPECT_TRUE(driver->initDriver(params.WindowSize, true, true));

    EXPECT_STREQ(driver->getName(), L"OpenGL ES-CM 1.1 Test");
    EXPECT_EQ(driver->getVendorInfo(), core::stringc("Test vendor"));
    EXPECT_TRUE(log.contains("Using renderer: OpenGL ES-CM 1.1 Test"));
    EXPECT_TRUE(log.contains("Test renderer: Test vendor"));
    EXPECT_TRUE(driver->hasStencilBuffer());
    EXPECT_EQ(driver->getVersion(), 102);
    EXPECT_EQ(driver->getMaterialRendererCount(), 27u);
    EXPECT_EQ(driver->getRenderMode(), CCommonGLDriver::ERM_3D);
    EXPECT_EQ(driver->getMaximalDynamicLightAmount(), 8u);
    EXPECT_EQ(driver->getClearColor().color, 0u);
    EXPECT_EQ(driver->getClearDepth(), 1.0f);
    // The solid renderer was set with every state sent.
    EXPECT_EQ(driver->Journal, (std::vector<std::string>{"set 0 reset", "render 0"}));

    // The fixed steps, in order, among the others.
    const std::vector<std::string> expectedInOrder = {
        f("glViewport", 0, 0, 480, 320),
        f("glHint", GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST),
        f("glDepthFunc", GL_LEQUAL),
        f("glFrontFace", GL_CW),
        f("glDisable", GL_BLEND),
        f("glBlendFunc", GL_ONE, GL_ONE_MINUS_SRC_COLOR),
        f("glShadeModel", GL_SMOOTH),
        f("glEnable", GL_LIGHTING),
        f("glEnable", GL_DEPTH_TEST),
        f("glDepthMask", 1),
        f("glCullFace", GL_BACK),
        f("glEnable", GL_CULL_FACE),
        f("glAlphaFunc", GL_GREATER, 0.0f),
        f("glFogf", GL_FOG_MODE, static_cast<GLfloat>(GL_LINEAR)),
        f("glEnableClientState", GL_VERTEX_ARRAY),
        f("glMatrixMode", GL_MODELVIEW),
        f("glClearColor", 0.0f, 0.0f, 0.0f, 0.0f),
        f("glClear", GL_COLOR_BUFFER_BIT),
    };
    const std::vector<std::string> all = gl();
    // Searches for each expected call from the place where the one before was found, so other
    // calls may lie in between. The position does not move on after a match, so an entry listed
    // twice in a row would be satisfied by a single call; the entries here all differ.
    size_t at = 0;
    for (const std::string& expected : expectedInOrder)
    {
        while (at < all.size() && all[at] != expected)
            ++at;
        ASSERT_LT(at, all.size()) << "missing or out of order: " << expected;
    }
    // Ambient light black and transparent, sent once.
    EXPECT_EQ(calls("glLightModelfv"),
              (std::vector<std::string>{"glLightModelfv(0x0B53, {0, 0, 0, 0})"}));
    // The vertex arrays switched on in the GL are those the dynamic batch uses, so the first batch
    // can be drawn without switching any.
    EXPECT_EQ(driver->getCurrentVertexArrayMask(), driver->getDynamicBatch()->getComponentFlags());
}

TEST_F(GLDriverState, AMaterialEqualToTheLastOneOnlyRenders)
{
    start();
    SMaterial m;
    m.setDiffuseColor(SColor(0xFF336699));
    driver->setMaterial(m);
    driver->setRenderStates3DMode();
    // No "unset 0" here: start() left a material of type 0 as the last one, so the renderer stays
    // and is only set again for the new colour.
    EXPECT_EQ(driver->Journal, (std::vector<std::string>{"set 0", "render 0"}));

    rec.clear();
    driver->Journal.clear();
    // A copy at another address: materials are compared by their contents, not by identity.
    SMaterial same(m);
    driver->setMaterial(same);
    driver->setRenderStates3DMode();
    EXPECT_EQ(driver->Journal, (std::vector<std::string>{"render 0"}));
    // Not even the depth mask is sent, although setBasicRenderStates sends it on each call. With
    // an equal material that function is not reached.
    EXPECT_TRUE(gl().empty());
}

TEST_F(GLDriverState, RenderersAreSwitchedOnTypeChangesAndResets)
{
    start();
    SMaterial m;
    m.setMaterialType(EMT_TRANSPARENT_ADD_COLOR);
    driver->setMaterial(m);
    driver->setRenderStates3DMode();
    // The last material after start() is solid, type 0. Its renderer has to clean up before the
    // one for type 13 sets its own states.
    EXPECT_EQ(driver->Journal, (std::vector<std::string>{"unset 0", "set 13", "render 13"}));

    // Same type, another state: set again, not unset.
    driver->Journal.clear();
    // The shininess is what makes this material differ. The last one had no texture matrix, so the
    // new matrix alone would still have counted as equal.
    m.setShininess(10.0f);
    core::matrix4 shift;
    shift[8] = 0.5f;
    m.setTextureMatrix(0, shift);
    driver->setMaterial(m);
    driver->setRenderStates3DMode();
    EXPECT_EQ(driver->Journal, (std::vector<std::string>{"set 13", "render 13"}));

    // Another texture matrix alone also counts, once both layers have one
    // (a layer without a matrix matches any).
    driver->Journal.clear();
    shift[8] = 0.75f;
    m.setTextureMatrix(0, shift);
    driver->setMaterial(m);
    driver->setRenderStates3DMode();
    EXPECT_EQ(driver->Journal, (std::vector<std::string>{"set 13", "render 13"}));

    // Leaving 2D resets everything: the same material is set again with the flag.
    driver->beginScene2D();
    driver->endScene2D();
    // Drops what the 2D material wrote to the journal on the way in and out.
    driver->Journal.clear();
    driver->setMaterial(m);
    driver->setRenderStates3DMode();
    EXPECT_EQ(driver->Journal, (std::vector<std::string>{"set 13 reset", "render 13"}));
    // The request to send everything is used up by one material; the next one is compared with its
    // predecessor again.
    EXPECT_FALSE(driver->getResetRenderStates());

    // A type without a renderer: no renderer call, but it becomes the last material.
    driver->Journal.clear();
    // Only 27 renderers are registered, so 40 lies beyond them. The old renderer is still unset,
    // which leaves the GL without its special states.
    m.setMaterialType(40);
    driver->setMaterial(m);
    driver->setRenderStates3DMode();
    EXPECT_EQ(driver->Journal, (std::vector<std::string>{"unset 13"}));
    EXPECT_EQ(driver->getLastMaterial().getMaterialType(), 40u);
}

TEST_F(GLDriverState, DepthWritesOfTransparentTypes)
{
    start();
    struct Case
    {
        u32 type;
        bool zwrite;
        bool option64;
        int mask;
    };
    // Depth is written if the material asks for it and is either not transparent or the option
    // allows it. The option never turns writing on by itself: the last case has it set, yet the
    // material's own flag is off and the mask is 0. The alpha-reference type counts as opaque
    // here, since it writes depth without the option.
    const Case cases[] = {
        {EMT_SOLID, true, false, 1},
        {EMT_SOLID, false, false, 0},
        {EMT_TRANSPARENT_ADD_COLOR, true, false, 0},
        {EMT_TRANSPARENT_ADD_COLOR, true, true, 1},
        {EMT_TRANSPARENT_ALPHA_CHANNEL, true, false, 0},
        {EMT_TRANSPARENT_ALPHA_CHANNEL_REF, true, false, 1},
        {EMT_TRANSPARENT_VERTEX_ALPHA, true, false, 0},
        {EMT_TRANSPARENT_REFLECTION_2_LAYER, true, false, 0},
        {EMT_TRANSPARENT_TEXTURE_VERTEX_ALPHA, true, false, 0},
        {EMT_2D_ALPHA, true, false, 0},
        {EMT_2D_ALPHA, true, true, 1},
        {EMT_2D_ALPHA, false, true, 0},
    };
    for (const Case& c : cases)
    {
        // Set in both directions for each case, because the option stays in the driver from one
        // case to the next.
        driver->setOption(EVDO_ZWRITE_ON_TRANSPARENT, c.option64);
        SMaterial m;
        m.setMaterialType(c.type);
        m.setFlag(EMF_ZWRITE_ENABLE, c.zwrite);
        rec.clear();
        driver->setBasicRenderStates(m, driver->getLastMaterial(), false);
        // Sent every time, changed or not.
        EXPECT_EQ(calls("glDepthMask"), (std::vector<std::string>{f("glDepthMask", c.mask)}))
            << c.type << " " << c.zwrite << " " << c.option64;
    }
}

TEST_F(GLDriverState, BasicStatesAreSentOnlyWhenTheyChange)
{
    start();
    // A copy serves as the fixed point of comparison for all cases, whatever the driver regards as
    // its last material.
    SMaterial last = driver->getLastMaterial();
    SMaterial m(last);
    rec.clear();
    driver->setBasicRenderStates(m, last, false);
    // Nothing differs: only the depth mask, which is always sent.
    EXPECT_EQ(gl(), (std::vector<std::string>{f("glDepthMask", 1)}));

    struct Case
    {
        const char* what;
        u32 flag;
        bool on;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"flat shading", EMF_GOURAUD_SHADING, false, {f("glShadeModel", GL_FLAT)}},
        {"lighting off", EMF_LIGHTING, false, {f("glDisable", GL_LIGHTING)}},
        {"depth test off", EMF_ZBUFFER, false, {f("glDisable", GL_DEPTH_TEST)}},
        {"fog on", EMF_FOG_ENABLE, true, {f("glEnable", GL_FOG)}},
        {"normalise on", EMF_NORMALIZE_NORMALS, true, {f("glEnable", GL_NORMALIZE)}},
        {"no culling", EMF_BACK_FACE_CULLING, false, {f("glDisable", GL_CULL_FACE)}},
        {"front and back culling", EMF_FRONT_FACE_CULLING, true,
         {f("glCullFace", GL_FRONT_AND_BACK), f("glEnable", GL_CULL_FACE)}},
    };
    for (const Case& c : cases)
    {
        // Each case differs from the starting material in one flag only. The GL is not brought
        // back in between: after "lighting off" it stays off, yet the next case sends nothing for
        // it, because these states are compared with the material passed as the last one.
        SMaterial changed(last);
        changed.setFlag(c.flag, c.on);
        rec.clear();
        driver->setBasicRenderStates(changed, last, false);
        std::vector<std::string> got;
        // Leaves out the depth mask, which comes with each call, and the material colours, which
        // have a shadow and a test of their own. The search with rfind at position 0 asks whether
        // the text starts with the given name.
        for (const std::string& s : gl())
            if (s.rfind("glDepthMask", 0) != 0 && s.rfind("glMaterial", 0) != 0)
                got.push_back(s);
        EXPECT_EQ(got, c.expected) << c.what;
    }

    // Front culling alone, then depth function and thickness.
    SMaterial front(last);
    front.setFlag(EMF_BACK_FACE_CULLING, false);
    front.setFlag(EMF_FRONT_FACE_CULLING, true);
    // Function 7 of the material becomes GL_ALWAYS. The thickness goes to points and lines alike,
    // since the material has just one value for both.
    front.setZBufferFunc(7);
    front.setThickness(3.0f);
    rec.clear();
    driver->setBasicRenderStates(front, last, false);
    EXPECT_EQ(calls("glCullFace"), (std::vector<std::string>{f("glCullFace", GL_FRONT)}));
    EXPECT_EQ(calls("glDepthFunc"), (std::vector<std::string>{f("glDepthFunc", GL_ALWAYS)}));
    EXPECT_EQ(calls("glPointSize"), (std::vector<std::string>{f("glPointSize", 3.0f)}));
    EXPECT_EQ(calls("glLineWidth"), (std::vector<std::string>{f("glLineWidth", 3.0f)}));
}

TEST_F(GLDriverState, MaterialColoursGoThroughTheirShadow)
{
    start();
    // Initialisation left the GL with white ambient, diffuse from vertex
    // colours (the default material is batchable) and no shininess.
    EXPECT_TRUE(driver->getShadowState().ColorMaterial);

    SMaterial lit;
    lit.setFlag(EMF_DIFFUSE_FROM_VERTEX, false);
    lit.setAmbientColor(SColor(0xFF000000));
    lit.setDiffuseColor(SColor(255, 255, 0, 0));
    lit.setEmissiveColor(SColor(255, 0, 0, 51));
    // The calls expected below occur only for a material whose diffuse colour cannot come from the
    // vertices, so the test stops here if that does not hold.
    ASSERT_FALSE(lit.isDiffuseBatchable());
    rec.clear();
    driver->setBasicRenderStates(lit, driver->getLastMaterial(), false);
    // Colours are sent as floats in the order red, green, blue, alpha: the blue of 51 becomes 51 /
    // 255 = 0.2. While GL_COLOR_MATERIAL is on, the current vertex colour overwrites the
    // material's ambient and diffuse values. What was sent before it is switched off may be lost,
    // so both have to follow once more.
    EXPECT_EQ(calls("glMaterialfv"), (std::vector<std::string>{
                                         "glMaterialfv(0x0408, 0x1200, {0, 0, 0, 1})", // ambient
                                         "glMaterialfv(0x0408, 0x1201, {1, 0, 0, 1})", // diffuse
                                         // leaving colour-material mode sends both again
                                         "glMaterialfv(0x0408, 0x1200, {0, 0, 0, 1})",
                                         "glMaterialfv(0x0408, 0x1201, {1, 0, 0, 1})",
                                         "glMaterialfv(0x0408, 0x1600, {0, 0, 0.2, 1})", // emission
                                     }));
    EXPECT_EQ(calls("glDisable"), (std::vector<std::string>{f("glDisable", GL_COLOR_MATERIAL)}));
    EXPECT_FALSE(driver->getShadowState().ColorMaterial);

    // The same colours again: nothing; specular only once shininess is on.
    rec.clear();
    lit.setSpecularColor(SColor(255, 255, 255, 255));
    // The same material is passed as new and as last. The colours are compared with the driver's
    // shadow instead, which is why the shininess and specular colour set further down are sent
    // although the two arguments are equal.
    driver->setBasicRenderStates(lit, lit, false);
    EXPECT_TRUE(calls("glMaterialfv").empty());
    lit.setShininess(20.0f);
    rec.clear();
    driver->setBasicRenderStates(lit, lit, false);
    EXPECT_EQ(calls("glMaterialf"), (std::vector<std::string>{f("glMaterialf", GL_FRONT_AND_BACK, GL_SHININESS, 20.0f)}));
    EXPECT_EQ(calls("glMaterialfv"), (std::vector<std::string>{"glMaterialfv(0x0408, 0x1202, {1, 1, 1, 1})"}));

    // Unlit materials leave the colours alone, unless every state is reset.
    SMaterial unlit(lit);
    unlit.setFlag(EMF_LIGHTING, false);
    unlit.setShininess(0.0f);
    rec.clear();
    // The shininess falls from 20 to 0 here, but without lighting the GL does not use it, so the
    // call is saved.
    driver->setBasicRenderStates(unlit, lit, false);
    EXPECT_TRUE(calls("glMaterialf").empty());
    EXPECT_TRUE(calls("glEnable").empty());

    // Batchable again: colour-material mode on, the diffuse colour not sent.
    SMaterial batchable(lit);
    batchable.setFlag(EMF_DIFFUSE_FROM_VERTEX, true);
    batchable.setDiffuseColor(SColor(255, 0, 255, 0));
    ASSERT_TRUE(batchable.isDiffuseBatchable());
    rec.clear();
    driver->setBasicRenderStates(batchable, lit, false);
    EXPECT_EQ(calls("glEnable"), (std::vector<std::string>{f("glEnable", GL_COLOR_MATERIAL)}));
    EXPECT_TRUE(calls("glMaterialfv").empty());
    // The shadow takes the new green although no glMaterialfv was sent, so it can differ from what
    // was last sent while the colours come from the vertices.
    EXPECT_EQ(driver->getShadowState().Material.Diffuse[1], 255);
}

TEST_F(GLDriverState, BasicStatesLeaveUnitZeroActive)
{
    start();
    // Texture calls act on the active unit. Code that runs after the basic states may count on
    // unit 0, whichever unit was used last.
    driver->setActiveTexture(GL_TEXTURE2);
    rec.clear();
    driver->setBasicRenderStates(driver->getLastMaterial(), driver->getLastMaterial(), false);
    EXPECT_EQ(calls("glActiveTexture"), (std::vector<std::string>{f("glActiveTexture", GL_TEXTURE0)}));
}

TEST_F(GLDriverState, TexturesAreBoundOnceAndForeignOnesRefused)
{
    start();
    TestGLTexture* t = new TestGLTexture(driver, 42);
    ForeignTexture* foreign = new ForeignTexture;

    EXPECT_TRUE(driver->setTexture(0, t));
    // There is no glActiveTexture in front, because unit 0 is already active after start(). The
    // texture unit is enabled before the bind.
    EXPECT_EQ(gl(), (std::vector<std::string>{
                        f("glEnable", GL_TEXTURE_2D),
                        f("glBindTexture", GL_TEXTURE_2D, 42),
                        // a new texture carries all its sampling state as dirty
                        f("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR),
                        f("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR),
                        f("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT),
                        f("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT),
                    }));
    EXPECT_EQ(t->getDirtyBits(), 0u);

    // The same texture again: nothing, unless its sampling state changed.
    rec.clear();
    EXPECT_TRUE(driver->setTexture(0, t));
    EXPECT_TRUE(gl().empty());
    // The setter only marks the wrap mode as changed. The next setTexture sends that one
    // parameter, without binding again.
    t->setWrapS(ETW_CLAMP);
    EXPECT_TRUE(driver->setTexture(0, t));
    EXPECT_EQ(gl(), (std::vector<std::string>{f("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE)}));

    // Unit 4 of four: refused, nothing sent.
    rec.clear();
    // Valid units are 0 to 3, as the handler keeps no more than four.
    EXPECT_FALSE(driver->setTexture(4, t));
    EXPECT_TRUE(gl().empty());

    // Another driver's texture: refused, and the unit is left off.
    EXPECT_TRUE(driver->setTexture(1, t));
    rec.clear();
    EXPECT_FALSE(driver->setTexture(1, foreign));
    EXPECT_EQ(gl(), (std::vector<std::string>{f("glDisable", GL_TEXTURE_2D)}));
    EXPECT_EQ(driver->getCurrentTexture(1), nullptr);
    EXPECT_TRUE(log.contains("Fatal Error: Tried to set a texture not owned by this driver.", ELL_ERROR));

    // Units are switched only when needed.
    rec.clear();
    EXPECT_TRUE(driver->setTexture(0, nullptr));
    EXPECT_EQ(gl(), (std::vector<std::string>{f("glActiveTexture", GL_TEXTURE0), f("glDisable", GL_TEXTURE_2D)}));

    // Both units were emptied before, so the driver no longer refers to the textures when the test
    // gives them up.
    foreign->drop();
    t->drop();
}

TEST_F(GLDriverState, TextureBindsAreCountedPerFrame)
{
    start();
    TestGLTexture* a = new TestGLTexture(driver, 1);
    TestGLTexture* b = new TestGLTexture(driver, 2);
    driver->beginScene();
    // Four calls but three binds: the repeated one on unit 0 costs nothing. The same texture on
    // unit 1 counts again, since each unit has its own binding.
    driver->setTexture(0, a);
    driver->setTexture(0, a);
    driver->setTexture(0, b);
    driver->setTexture(1, a);
    driver->endScene();
    EXPECT_EQ(driver->getTextureBindingCount(), 3u);
    a->drop();
    b->drop();
}

TEST_F(GLDriverState, DisablingTexturesFromAUnit)
{
    start();
    TestGLTexture* t = new TestGLTexture(driver, 9);
    for (u32 u = 0; u < 4; ++u)
        driver->setTexture(u, t);
    rec.clear();
    // Takes the first unit to switch off and goes up to the last. Units 0 and 1 keep their
    // textures; the loop above left unit 3 active, so the switch to unit 2 has to be sent.
    EXPECT_TRUE(driver->disableTextures(2));
    EXPECT_EQ(gl(), (std::vector<std::string>{f("glActiveTexture", GL_TEXTURE2), f("glDisable", GL_TEXTURE_2D),
                                             f("glActiveTexture", GL_TEXTURE3), f("glDisable", GL_TEXTURE_2D)}));
    EXPECT_EQ(driver->getCurrentTexture(1), t);
    EXPECT_EQ(driver->getCurrentTexture(2), nullptr);
    t->drop();
}

// Each unit has its own shadow of the environment, starting at GL's documented defaults. A value
// equal to the shadow sends nothing, so a shadow that started differently would swallow calls that
// are needed.
TEST_F(GLDriverState, TextureEnvironmentIsShadowedPerUnit)
{
    start();
    driver->setActiveTexture(GL_TEXTURE0);
    rec.clear();
    driver->setTexEnvMode(GL_MODULATE); // the GL's default
    driver->setTexEnvMode(GL_COMBINE);
    driver->setTexEnvMode(GL_COMBINE);
    driver->setCombineRGB(GL_ADD);
    driver->setSourceRGB(1, GL_PREVIOUS); // default of argument 1
    driver->setSourceRGB(1, GL_PRIMARY_COLOR);
    driver->setOperandAlpha(2, GL_SRC_ALPHA); // default
    driver->setRGBScale(1.0f);
    driver->setRGBScale(2.0f);
    // A combiner has three arguments, numbered 0 to 2. Number 3 is ignored and must not reach the
    // shadow of another value.
    driver->setSourceRGB(3, GL_TEXTURE); // no such argument
    // Unit 1 keeps its own defaults.
    driver->setActiveTexture(GL_TEXTURE1);
    // Sent although unit 0 already has this mode. Back on unit 0 the same call sends nothing,
    // because that unit's shadow survived the change.
    driver->setTexEnvMode(GL_COMBINE);
    driver->setActiveTexture(GL_TEXTURE0);
    driver->setTexEnvMode(GL_COMBINE);
    EXPECT_EQ(gl(), (std::vector<std::string>{
                        f("glTexEnvi", GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE),
                        f("glTexEnvi", GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD),
                        f("glTexEnvi", GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PRIMARY_COLOR),
                        f("glTexEnvf", GL_TEXTURE_ENV, GL_RGB_SCALE, 2.0f),
                        f("glActiveTexture", GL_TEXTURE1),
                        f("glTexEnvi", GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE),
                        f("glActiveTexture", GL_TEXTURE0),
                    }));
}

// Two materials may share a batch if one set of GL states serves both. A lit material whose
// diffuse colour is not taken from the vertices keeps it in the GL's material state, which holds
// for a whole draw call, so a different colour needs another batch. Without lighting that colour
// has no effect.
TEST_F(GLDriverState, WhichMaterialsShareABatch)
{
    struct Case
    {
        const char* what;
        bool lit;
        bool sameDiffuse;
        bool compatible;
    };
    const Case cases[] = {
        {"unlit, different diffuse", false, false, true},
        {"lit, diffuse unlike ambient, key bit clear, different diffuse", true, false, false},
        {"lit, same diffuse", true, true, true},
    };
    for (const Case& c : cases)
    {
        SMaterial a;
        a.setFlag(EMF_DIFFUSE_FROM_VERTEX, false);
        a.setFlag(EMF_LIGHTING, c.lit);
        a.setAmbientColor(SColor(0xFF101010));
        a.setDiffuseColor(SColor(0xFF0000FF));
        // A copy, so that the diffuse colour is the only thing that can differ between the two.
        SMaterial b(a);
        if (!c.sameDiffuse)
            b.setDiffuseColor(SColor(0xFF00FF00));
        EXPECT_EQ(TestGLDriver::isBatchCompatible(a, b), c.compatible) << c.what;
    }

    // Texture matrices are not compared; textures are.
    SMaterial a;
    SMaterial b(a);
    core::matrix4 shift;
    shift[8] = 0.25f;
    b.setTextureMatrix(0, shift);
    EXPECT_TRUE(TestGLDriver::isBatchCompatible(a, b));
    ForeignTexture* t = new ForeignTexture;
    b.setTexture(2, t);
    EXPECT_FALSE(TestGLDriver::isBatchCompatible(a, b));
    // Taken out again so that the parameter set next is the only difference that counts; the
    // texture matrix from above stays and does no harm.
    b.setTexture(2, nullptr);
    b.setParam(3, 1.0f);
    EXPECT_FALSE(TestGLDriver::isBatchCompatible(a, b));
    t->drop();
}

// Setting a material chooses the vertex layout at once. The renderer names the components it
// wants, and the driver takes away those the material cannot use.
TEST_F(GLDriverState, CurrentMaterialSetsTheBatchLayoutAndTextureMatrices)
{
    start();
    TestGLTexture* t = new TestGLTexture(driver, 3);
    SMaterial m;
    m.setMaterialType(EMT_SOLID_2_LAYER); // renderer asks for 0x35
    m.setFlag(EMF_LIGHTING, false);
    m.setTexture(0, t);
    driver->setMaterial(m);
    // No texture in layer 1: its coordinates are dropped.
    EXPECT_EQ(driver->getDynamicBatch()->getComponentFlags(), 0x15u);
    EXPECT_EQ(driver->getMaxBatchedVertexCount(), 256u);

    // Lit and not batchable: normals instead of colours.
    m.setFlag(EMF_DIFFUSE_FROM_VERTEX, false);
    m.setFlag(EMF_LIGHTING, true);
    m.setAmbientColor(SColor(0xFF000000));
    driver->setMaterial(m);
    // Compared with 0x15, bit 0x04 for colours has gone and bit 0x02 for normals has come.
    EXPECT_EQ(driver->getDynamicBatch()->getComponentFlags(), 0x13u);

    // A layer's texture matrix reaches the driver's texture matrix; without
    // one the driver's goes back to the identity.
    core::matrix4 shift;
    shift[8] = 0.5f;
    m.setTextureMatrix(0, shift);
    driver->setMaterial(m);
    EXPECT_EQ(driver->getTransform(ETS_TEXTURE_0)[8], 0.5f);
    EXPECT_FALSE(driver->getTransform(ETS_TEXTURE_0).getDefinitelyIdentityMatrix());
    // Has no texture matrix at all. If the driver kept the old one, the shift of the previous
    // material would move this one's texture as well.
    SMaterial plain;
    plain.setTexture(0, t);
    driver->setMaterial(plain);
    EXPECT_TRUE(driver->getTransform(ETS_TEXTURE_0).getDefinitelyIdentityMatrix());

    // A bigger vertex: fewer fit in the batch storage.
    driver->setMaxBatchSegmentSize(100000);
    driver->setDynamicBatchCapatity(4400, 100);
    SMaterial reflective;
    reflective.setMaterialType(EMT_REFLECTION_2_LAYER);
    reflective.setTexture(0, t);
    reflective.setTexture(1, t);
    driver->setMaterial(reflective);
    EXPECT_EQ(driver->getDynamicBatch()->getVertexStride(), 44u);
    EXPECT_EQ(driver->getMaxBatchedVertexCount(), 100u);
    t->drop();
}

TEST_F(GLDriverState, TwoDMaterialsLoseLightingDepthAndCulling)
{
    start();
    // Only the vertex-alpha flag: left as it is, type included.
    SMaterial alphaOnly;
    alphaOnly.setFlag(EMF_LIGHTING, false);
    alphaOnly.setFlag(EMF_ZBUFFER, false);
    alphaOnly.setFlag(EMF_ZWRITE_ENABLE, false);
    alphaOnly.setFlag(EMF_BACK_FACE_CULLING, false);
    alphaOnly.setFlag(EMF_2D_USE_VERTEX_ALPHA, true);
    alphaOnly.setMaterialType(EMT_LIGHTMAP);
    // The material is passed by reference and changed in place, so callers see the 2D version of
    // it afterwards. This one already has all four states off and passes through unchanged.
    driver->set2DMaterial(alphaOnly);
    EXPECT_EQ(alphaOnly.getMaterialType(), static_cast<u32>(EMT_LIGHTMAP));
    EXPECT_EQ(driver->getCurrentMaterial().getMaterialType(), static_cast<u32>(EMT_LIGHTMAP));

    struct Case
    {
        u32 alphaFlags;
        u32 type;
    };
    // Without an alpha flag the type becomes solid, with either one 2D alpha. The sphere map type
    // set below is replaced in all three cases.
    for (const Case& c : {Case{0, EMT_SOLID}, Case{EMF_2D_USE_VERTEX_ALPHA, EMT_2D_ALPHA},
                          Case{EMF_2D_USE_TEXTURE_ALPHA, EMT_2D_ALPHA}})
    {
        SMaterial m; // lit, depth test and writes, back-face culling
        // Makes the lit material one that cannot take its diffuse colour from the vertices. Losing
        // its lighting in 2D is what makes it batchable again.
        m.setFlag(EMF_DIFFUSE_FROM_VERTEX, false);
        m.setAmbientColor(SColor(0xFF000000));
        m.setMaterialType(EMT_SPHERE_MAP);
        if (c.alphaFlags)
            m.setFlag(c.alphaFlags, true);
        m.getHashValue();
        m.clearDirtyBits(0xF8);
        driver->set2DMaterial(m);
        EXPECT_EQ(m.getMaterialType(), c.type);
        EXPECT_EQ(m.getFlags() & (EMF_LIGHTING | EMF_ZBUFFER | EMF_ZWRITE_ENABLE | EMF_BACK_FACE_CULLING), 0u);
        EXPECT_TRUE(m.isDiffuseBatchable());
        EXPECT_EQ(driver->getCurrentMaterial().getMaterialType(), c.type);
    }
}

TEST_F(GLDriverState, TwoDTextureAndVertexAlphaPickTheType)
{
    start();
    TestGLTexture* t = new TestGLTexture(driver, 5);
    // Counted before the texture is set, so that the checks below measure only the reference the
    // current material takes and gives back.
    const s32 refs = t->getReferenceCount();
    driver->set2DTexture(t, false);
    EXPECT_EQ(driver->getCurrentMaterial().getTexture(0), t);
    EXPECT_EQ(t->getReferenceCount(), refs + 1);
    EXPECT_EQ(driver->getCurrentMaterial().getMaterialType(), static_cast<u32>(EMT_SOLID));
    // Vertex alpha and texture alpha are two separate switches. Either of them is enough for the
    // 2D alpha type, and only with both off does it return to solid.
    driver->set2DUseVertexAlpha(true);
    EXPECT_EQ(driver->getCurrentMaterial().getMaterialType(), static_cast<u32>(EMT_2D_ALPHA));
    driver->set2DTexture(t, true);
    driver->set2DUseVertexAlpha(false);
    // Texture alpha still on: stays 2D alpha.
    EXPECT_EQ(driver->getCurrentMaterial().getMaterialType(), static_cast<u32>(EMT_2D_ALPHA));
    driver->set2DTexture(nullptr, false);
    EXPECT_EQ(driver->getCurrentMaterial().getMaterialType(), static_cast<u32>(EMT_SOLID));
    EXPECT_EQ(t->getReferenceCount(), refs);
    // Without a texture the layout drops the coordinates.
    EXPECT_EQ(driver->getDynamicBatch()->getComponentFlags() & 0x10u, 0u);
    t->drop();
}

TEST_F(GLDriverState, TwoDModeSavesAndRestoresMatricesAndBatching)
{
    start();
    // Three different matrices, none of them the identity, so that a swapped or forgotten one
    // shows after the return to 3D.
    core::matrix4 view, world, projection;
    view.setTranslation(core::vector3df(1, 2, 3));
    world.setRotationDegrees(core::vector3df(0, 45, 0));
    projection.buildProjectionMatrixPerspectiveFovLH(1.0f, 1.5f, 1.0f, 100.0f);
    driver->setTransform(ETS_VIEW, view);
    driver->setTransform(ETS_WORLD, world);
    driver->setTransform(ETS_PROJECTION, projection);

    // Tried with batching off and on before, because 2D mode always turns it on. With only one of
    // the two, leaving 2D could set a fixed value and still pass.
    for (bool batchingBefore : {false, true})
    {
        driver->setOption(EVDO_BATCHING, batchingBefore);
        EXPECT_TRUE(driver->beginScene2D());
        EXPECT_EQ(driver->getRenderMode(), CCommonGLDriver::ERM_2D);
        EXPECT_TRUE(driver->getOption(EVDO_BATCHING));
        EXPECT_TRUE(driver->getTransform(ETS_VIEW).getDefinitelyIdentityMatrix());
        EXPECT_TRUE(driver->getTransform(ETS_WORLD).getDefinitelyIdentityMatrix());
        EXPECT_TRUE(driver->getTransform(ETS_TEXTURE_1).getDefinitelyIdentityMatrix());
        // The 2D material: no lighting, depth or culling; Gouraud shading.
        const SMaterial& m = driver->getCurrentMaterial();
        // Looks at the low ten flags together, so any further flag among them that is left on
        // fails as well.
        EXPECT_EQ(m.getFlags() & 0x3FF, static_cast<u32>(EMF_GOURAUD_SHADING | EMF_DIFFUSE_FROM_VERTEX));
        const core::matrix4& p = driver->getTransform(ETS_PROJECTION);
        // Pixel edges: 0 to w and 0 to h onto the whole target.
        EXPECT_FLOAT_EQ(p[0], 2.0f / 320.0f);
        EXPECT_FLOAT_EQ(p[5], -2.0f / 480.0f);
        EXPECT_FLOAT_EQ(p[10], 0.5f);
        EXPECT_FLOAT_EQ(p[12], -1.0f);
        EXPECT_FLOAT_EQ(p[13], 1.0f);
        EXPECT_FLOAT_EQ(p[14], 0.5f);
        EXPECT_FLOAT_EQ(p[15], 1.0f);
        EXPECT_EQ(p[1], 0.0f);

        EXPECT_TRUE(driver->endScene2D());
        EXPECT_EQ(driver->getRenderMode(), CCommonGLDriver::ERM_3D);
        EXPECT_EQ(driver->getOption(EVDO_BATCHING), batchingBefore);
        EXPECT_TRUE(driver->getResetRenderStates());
        // Compared exactly, not within a tolerance: the matrices have to come back as they were
        // saved, without being worked out again.
        EXPECT_EQ(driver->getTransform(ETS_VIEW), view);
        EXPECT_EQ(driver->getTransform(ETS_WORLD), world);
        EXPECT_EQ(driver->getTransform(ETS_PROJECTION), projection);
    }
}

TEST_F(GLDriverState, TwoDStatesAreSentWithEveryStateReset)
{
    start();
    rec.clear();
    // Fog and normalising were already off in 3D, so comparing with the last material would send
    // nothing for them. Finding both calls shows that the reset was in force.
    driver->beginScene2D();
    // The basic states of the 2D material, all of them.
    const std::vector<std::string> all = gl();
    // Only asks whether each call is there. Their order and any calls around them are left open.
    for (const std::string& s : {f("glShadeModel", GL_SMOOTH), f("glDisable", GL_LIGHTING),
                                 f("glDisable", GL_DEPTH_TEST), f("glDepthMask", 0), f("glDisable", GL_CULL_FACE),
                                 f("glDisable", GL_FOG), f("glDisable", GL_NORMALIZE)})
        EXPECT_NE(std::find(all.begin(), all.end(), s), all.end()) << s;
    driver->endScene2D();
}

TEST_F(GLDriverState, BatchingStaysOnWhileCompiling)
{
    start();
    driver->setOption(EVDO_BATCHING, true);
    // The driver only has to see that some compile data is set, so the smallest class that can be
    // created is enough.
    struct AnyCompile : IVideoDriver::ICompileData
    {
        s32 getType() const override { return 0; }
    } compile;
    driver->CompileData = &compile;
    driver->setOption(EVDO_BATCHING, false);
    EXPECT_TRUE(driver->getOption(EVDO_BATCHING));
    // The compile data is a local object, so the driver must let go of it before the test ends.
    // From here on the option can be turned off again.
    driver->CompileData = nullptr;
    driver->setOption(EVDO_BATCHING, false);
    EXPECT_FALSE(driver->getOption(EVDO_BATCHING));
    // Other options go to the base as they are.
    driver->setOption(EVDO_ALWAYS_16_BIT, true);
    // The 16-bit option is checked through its counterpart: asking for 16-bit textures must leave
    // the 32-bit option off.
    EXPECT_FALSE(driver->getOption(EVDO_ALWAYS_32_BIT));
}

// The shader interface exists but each call fails in a way the caller can notice, with null, -1 or
// false, and leaves a message in the log.
TEST_F(GLDriverState, ShaderProgrammingIsRefused)
{
    start();
    EXPECT_EQ(driver->getGPUProgrammingServices(), nullptr);
    EXPECT_TRUE(log.contains("Error: CCommonGLDriver::getGPUProgrammingServices() not supported."));
    // No material type is added: never the number of an existing one.
    EXPECT_EQ(driver->addShaderMaterial("v", "p"), -1);
    EXPECT_TRUE(log.contains("Error: CCommonGLDriver::addShaderMaterial() not supported."));
    EXPECT_EQ(driver->addHighLevelShaderMaterial("v", "main", EVST_VS_1_1, "p", "main", EPST_PS_1_1), -1);
    EXPECT_TRUE(log.contains("Error: CCommonGLDriver::addHighLevelShaderMaterial() not supported."));
    const f32 value = 1.0f;
    EXPECT_FALSE(driver->setVertexShaderConstant("c", &value, 1));
    // This overload has no result to check, so only the log tells of the refusal. Both overloads
    // write the same text, which makes the count 2.
    driver->setVertexShaderConstant(&value, 0, 1);
    EXPECT_EQ(log.count("Error: CCommonGLDriver::setVertexShaderConstant() not supported."), 2u);
    EXPECT_FALSE(driver->setPixelShaderConstant("c", &value, 1));
    driver->setPixelShaderConstant(&value, 0, 1);
    EXPECT_EQ(log.count("Error: CCommonGLDriver::setPixelShaderConstant() not supported."), 2u);
    EXPECT_EQ(driver->getMaterialRendererCount(), 27u);
    EXPECT_EQ(driver->getVideoDriver(), driver);
    EXPECT_FALSE(driver->testGLError());
}

TEST_F(GLDriverState, DynamicBatchStorageForAFrameAndForCompiling)
{
    start();
    // The storage of the batch comes out of the process buffer heap. The free amount from before
    // the frame must be reached again exactly, or each frame would use up some of the heap.
    const s32 before = getProcessBufferHeapAvailableMemory();
    driver->beginScene();
    // A frame gets 131072 bytes for vertices and room for 8192 indices. Both are given back by
    // endScene.
    EXPECT_EQ(driver->getDynamicBatch()->getVertexCapacityBytes(), 0x20000u);
    EXPECT_EQ(driver->getDynamicBatch()->getIndexCapacity(), 0x2000u);
    EXPECT_LT(getProcessBufferHeapAvailableMemory(), before);
    driver->endScene();
    EXPECT_EQ(getProcessBufferHeapAvailableMemory(), before);
    EXPECT_EQ(driver->getDynamicBatch()->getVertexCapacityBytes(), 0u);

    // Capped to what 16-bit indices address; no index storage asked for.
    driver->allocateDynamicBatch(3000000, 0, false);
    // The cap is 65535 vertices of 44 bytes: 65535 * 44 = 2883540, a little less than the 3000000
    // asked for.
    EXPECT_EQ(driver->getDynamicBatch()->getVertexCapacityBytes(), 2883540u);
    EXPECT_EQ(driver->getDynamicBatch()->getIndexCapacity(), 0u);
    // The index size starts at 1, so that the 0 expected below must have been written by the call.
    u32 vertexBytes = 0, indexBytes = 1;
    driver->releaseDynamicBatch(&vertexBytes, &indexBytes);
    EXPECT_EQ(vertexBytes, 2883540u);
    EXPECT_EQ(indexBytes, 0u);
}

} // namespace

TEST_F(GLDriverState, ATextureMadeWhereABoundOneDiedIsStillBound)
{
    start();
    // Two textures at one address, one after the other, as the heap hands
    // out a freed block again.
    alignas(TestGLTexture) unsigned char storage[sizeof(TestGLTexture)];
    TestGLTexture* first = new (storage) TestGLTexture(driver, 7);
    EXPECT_TRUE(driver->setTexture(0, first));
    // Destroyed by hand, since the memory does not come from new and drop() must not free it. The
    // texture dies while it is still set on unit 0, the situation this test is about.
    first->~TestGLTexture();

    TestGLTexture* second = new (storage) TestGLTexture(driver, 8);
    // Without the same address the test would pass for the wrong reason. If the driver merely
    // compared pointers with one left from the dead texture, it would take the second for already
    // bound, and unit 0 would go on using name 7 instead of 8.
    ASSERT_EQ(static_cast<void*>(first), static_cast<void*>(second));
    rec.clear();
    EXPECT_TRUE(driver->setTexture(0, second));
    const std::vector<std::string> binds = calls("glBindTexture");
    EXPECT_EQ(binds, (std::vector<std::string>{f("glBindTexture", GL_TEXTURE_2D, 8)}));
    // Unbound first, because both the texture and the storage it lies in are gone when the test
    // ends.
    EXPECT_TRUE(driver->setTexture(0, nullptr));
    second->~TestGLTexture();
}

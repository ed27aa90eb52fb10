// The common GL driver's matrices and frame state, on the recording GL:
// lazily sent matrices, the rotated 2D projection, texture matrices and the
// render-target flip, the batch-drawing form of the matrices, lights, fog,
// view port, scissor box, clip planes, render targets and clearing.
#include "support/GLDriverTestSupport.h"

#include <cmath>

using namespace gldrivertest;

namespace
{

// Tests read the matrix traffic from here: the hook notes each glLoadMatrixf or glLoadIdentity in
// call order, together with the matrix stack it went to. The usual pattern is to start the driver,
// install the hook, clear the list, change the driver and then look at what the next
// applyMatricesChanges sent.
class GLDriverTransforms : public GLDriverFixture
{
protected:
    // Captures the matrices loaded, with the matrix mode they went to.
    void captureMatrices()
    {
        // GL's load calls do not say which stack they write to, so the hook follows glMatrixMode
        // and stamps the latest mode on each load.
        rec.setHook([this](const test::GLCall& call) {
            if (call.name == "glMatrixMode")
                mode = static_cast<GLenum>(call.args[0].integer);
            else if (call.name == "glLoadMatrixf")
            {
                // The sixteen floats are copied while the call is running, since the caller's
                // pointer need not stay valid after it.
                const GLfloat* m = static_cast<const GLfloat*>(call.args[0].pointer);
                loaded.push_back({mode, std::vector<f32>(m, m + 16)});
            }
            else if (call.name == "glLoadIdentity")
                loaded.push_back({mode, identity()});
        });
    }
    // A glLoadIdentity is stored as these same sixteen numbers, so a test can compare contents
    // without caring which of the two calls was used.
    static std::vector<f32> identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
    static std::vector<f32> elements(const core::matrix4& m) { return std::vector<f32>(m.pointer(), m.pointer() + 16); }

    struct Loaded
    {
        GLenum mode;
        std::vector<f32> m;
    };
    // Starts at GL's own initial mode, so a load that comes before the first captured glMatrixMode
    // counts as model-view. A hook installed while another mode was current would label such loads
    // wrongly.
    GLenum mode = GL_MODELVIEW;
    std::vector<Loaded> loaded;
};

// The offsets land in elements 12, 13 and 14, the column-major layout that glLoadMatrixf takes, so
// the tests can compare elements directly.
core::matrix4 translation(f32 x, f32 y, f32 z)
{
    core::matrix4 m;
    m.setTranslation(core::vector3df(x, y, z));
    return m;
}

// Walks one driver through a combined model-view load, a pass with nothing to do, the two identity
// shortcuts and a projection change. Each step relies on the matrices the previous one left
// behind.
TEST_F(GLDriverTransforms, MatricesAreStoredNowAndSentAtTheNextDraw)
{
    start();
    captureMatrices();
    driver->applyMatricesChanges(false); // nothing pending after initialisation's first draw state
    loaded.clear();
    rec.clear();

    const core::matrix4 view = translation(0, 0, 10);
    const core::matrix4 world = translation(1, 2, 3);
    driver->setTransform(ETS_WORLD, world);
    driver->setTransform(ETS_VIEW, view);
    EXPECT_TRUE(calls("glLoadMatrixf").empty());
    EXPECT_EQ(driver->getTransform(ETS_WORLD), world); // the view left the world alone

    driver->applyMatricesChanges(false);
    // Two changed matrices give a single load, because GL keeps view and world multiplied
    // together. Here translations (0, 0, 10) and (1, 2, 3) combine to (1, 2, 13).
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].mode, static_cast<GLenum>(GL_MODELVIEW));
    EXPECT_EQ(loaded[0].m, elements(view * world));
    // The mask looks at the low seven dirty bits alone; higher bits may hold anything without
    // failing the test.
    EXPECT_EQ(driver->getMatrixDirtyBits() & 0x7F, 0);

    // Nothing dirty: nothing sent.
    rec.clear();
    driver->applyMatricesChanges(false);
    EXPECT_TRUE(gl().empty());

    // Identity shortcuts: the view alone, or the world alone.
    loaded.clear();
    // Each of the two applies below has to produce exactly one load. First the world is the
    // identity and the product is the view; then the view is the identity and the product is the
    // world.
    driver->setTransform(ETS_WORLD, core::matrix4());
    driver->applyMatricesChanges(false);
    driver->setTransform(ETS_VIEW, core::matrix4());
    driver->setTransform(ETS_WORLD, world);
    driver->applyMatricesChanges(false);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].m, elements(view));
    EXPECT_EQ(loaded[1].m, elements(world));

    // The projection goes to the projection stack, and the mode comes back.
    rec.clear();
    loaded.clear();
    core::matrix4 projection;
    projection.buildProjectionMatrixPerspectiveFovLH(1.0f, 1.5f, 1.0f, 100.0f);
    driver->setTransform(ETS_PROJECTION, projection);
    driver->applyMatricesChanges(false);
    // The pointer's text cannot be known in advance, so it is taken from the recorded call itself.
    // This comparison therefore proves the order of the calls, and the matrix contents are checked
    // separately below.
    EXPECT_EQ(gl(), (std::vector<std::string>{f("glMatrixMode", GL_PROJECTION),
                                             "glLoadMatrixf(" + rec.calls()[1].args[0].text + ")",
                                             f("glMatrixMode", GL_MODELVIEW)}));
    EXPECT_EQ(loaded[0].m, elements(projection));

    // States beyond the texture matrices are ignored.
    driver->setTransform(static_cast<E_TRANSFORMATION_STATE>(7), world);
    // State 7 must not leave a dirty bit among the low seven, or the next apply would send a
    // matrix nobody changed.
    EXPECT_EQ(driver->getMatrixDirtyBits() & 0x7F, 0);
}

// Passing true sends everything whether or not it is dirty. The order is checked too: model-view
// first, then projection, then the texture stacks.
TEST_F(GLDriverTransforms, ResettingSendsEveryMatrix)
{
    start();
    captureMatrices();
    driver->applyMatricesChanges(true);
    // Model-view, projection and the four texture matrices.
    ASSERT_EQ(loaded.size(), 6u);
    EXPECT_EQ(loaded[0].mode, static_cast<GLenum>(GL_MODELVIEW));
    EXPECT_EQ(loaded[1].mode, static_cast<GLenum>(GL_PROJECTION));
    for (u32 i = 2; i < 6; ++i)
        EXPECT_EQ(loaded[i].mode, static_cast<GLenum>(GL_TEXTURE)) << i;
}

TEST_F(GLDriverTransforms, WorldChangesInTwoDDoNotReachTheGL)
{
    start();
    driver->beginScene2D();
    // Sends whatever entering 2D made dirty, so that a load recorded later could come from the
    // world change alone.
    driver->applyMatricesChanges(false);
    rec.clear();
    driver->setTransform(ETS_WORLD, translation(5, 5, 5));
    // The world's dirty bit stays clear from the start, so the change is dropped when it is set
    // and not merely skipped when matrices are applied.
    EXPECT_EQ(driver->getMatrixDirtyBits() & CCommonGLDriver::EMDB_WORLD, 0);
    driver->applyMatricesChanges(false);
    EXPECT_TRUE(calls("glLoadMatrixf").empty());
    driver->endScene2D();
}

TEST_F(GLDriverTransforms, TextureMatricesAreIdentityWithinTolerance)
{
    start();
    driver->applyMatricesChanges(false);
    // An identity whose flag is clear, a little off: stored as the identity.
    core::matrix4 almost(core::matrix4::EM4CONST_NOTHING);
    // Elements 0 and 8 are each about 0.0000005 away from the identity, which has to fall within
    // the driver's tolerance.
    almost[0] = 1.0000005f;
    almost[5] = 1.0f;
    almost[10] = 1.0f;
    almost[15] = 1.0f;
    almost[8] = 0.0000005f;
    // With the flag already set the driver could take the matrix as identity without looking at
    // it, and the tolerance would go untested.
    ASSERT_FALSE(almost.getDefinitelyIdentityMatrix());
    driver->setTransform(ETS_TEXTURE_0, almost);
    EXPECT_TRUE(driver->getTransform(ETS_TEXTURE_0).getDefinitelyIdentityMatrix());
    // Being rounded to the identity does not cancel the update: the matrix is still marked dirty,
    // because GL may hold a different one.
    EXPECT_NE(driver->getMatrixDirtyBits() & CCommonGLDriver::EMDB_TEXTURE_0, 0);

    captureMatrices();
    rec.clear();
    driver->applyMatricesChanges(false);
    // Unit 0 is already the active one, so no glActiveTexture appears, and the identity goes out
    // as glLoadIdentity instead of sixteen floats. The mode must return to model-view, which later
    // loads count on.
    EXPECT_EQ(gl(), (std::vector<std::string>{f("glMatrixMode", GL_TEXTURE), f("glLoadIdentity"),
                                             f("glMatrixMode", GL_MODELVIEW)}));

    // Further off: a real texture matrix, sent in the GL's 2D form.
    core::matrix4 scroll;
    scroll[0] = 2.0f;
    scroll[8] = 0.25f; // u moved
    scroll[9] = 0.5f;  // v moved
    driver->setTransform(ETS_TEXTURE_1, scroll);
    EXPECT_FALSE(driver->getTransform(ETS_TEXTURE_1).getDefinitelyIdentityMatrix());
    loaded.clear();
    rec.clear();
    driver->applyMatricesChanges(false);
    EXPECT_EQ(calls("glActiveTexture"), (std::vector<std::string>{f("glActiveTexture", GL_TEXTURE1)}));
    ASSERT_EQ(loaded.size(), 1u);
    // The offsets move from elements 8 and 9 to 12 and 13. GL extends a 2D coordinate to (u, v, 0,
    // 1), so the third column would be multiplied by 0 and the shift lost. With this matrix (0.5,
    // 0.5) becomes (2 * 0.5 + 0.25, 0.5 + 0.5) = (1.25, 1).
    EXPECT_EQ(loaded[0].m, (std::vector<f32>{2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.25f, 0.5f, 0, 1}));
}

// The identity flag works as a shortcut that skips the flip, so it must be clear whenever the
// texture in that stage is a render target. The two halves reach this from either side: setting
// the transform under such a material, and setting such a material over a flagged transform.
TEST_F(GLDriverTransforms, RenderTargetTexturesGetTheFlip)
{
    start();
    TestGLTexture* rt = new TestGLTexture(driver, 11);
    rt->setIsRenderTarget(true);
    SMaterial m;
    m.setTexture(0, rt);
    // The material goes in before the transform, since setTransform looks at the texture then in
    // use to decide about the flag.
    driver->setMaterial(m);

    // The identity over a render target is not marked identity: the flip
    // still has to be applied.
    driver->setTransform(ETS_TEXTURE_0, core::matrix4());
    EXPECT_FALSE(driver->getTransform(ETS_TEXTURE_0).getDefinitelyIdentityMatrix());
    captureMatrices();
    driver->applyMatricesChanges(false);
    ASSERT_FALSE(loaded.empty());
    EXPECT_EQ(loaded.back().mode, static_cast<GLenum>(GL_TEXTURE));
    // The -1 in element 5 negates v: 0.25 becomes -0.25, which on a repeating texture is the same
    // row as 0.75.
    EXPECT_EQ(loaded.back().m, (std::vector<f32>{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

    // Making the material current again re-applies the flip even when the
    // driver's matrix is flagged identity.
    SMaterial plain;
    // With no render target in stage 0 the identity keeps its flag, which is the starting point
    // the second half needs.
    driver->setMaterial(plain);
    driver->setTransform(ETS_TEXTURE_0, core::matrix4());
    ASSERT_TRUE(driver->getTransform(ETS_TEXTURE_0).getDefinitelyIdentityMatrix());
    driver->setMaterial(m);
    EXPECT_FALSE(driver->getTransform(ETS_TEXTURE_0).getDefinitelyIdentityMatrix());
    rt->drop();
}

// Switching Flushing by hand stands in for a batch draw. Entering and leaving it must each reload
// the model-view and all four texture matrices, although no setTransform took place at the switch.
TEST_F(GLDriverTransforms, DrawingTheBatchUsesTheViewAloneAndIdentityTextures)
{
    start();
    captureMatrices();
    const core::matrix4 view = translation(0, 0, 10);
    const core::matrix4 world = translation(1, 2, 3);
    core::matrix4 scroll;
    scroll[8] = 0.5f;
    driver->setTransform(ETS_VIEW, view);
    driver->setTransform(ETS_WORLD, world);
    driver->setTransform(ETS_TEXTURE_0, scroll);
    // Brings GL up to date with the ordinary matrices first, so the loads counted next come from
    // the switch to batch drawing.
    driver->applyMatricesChanges(false);
    loaded.clear();

    // The batch holds world-space vertices with final texture coordinates.
    driver->Flushing = true;
    driver->applyMatricesChanges(false);
    // One model-view load plus four texture loads.
    ASSERT_EQ(loaded.size(), 5u);
    EXPECT_EQ(loaded[0].m, elements(view));
    for (u32 i = 1; i < 5; ++i)
    {
        EXPECT_EQ(loaded[i].mode, static_cast<GLenum>(GL_TEXTURE));
        EXPECT_EQ(loaded[i].m, identity());
    }
    // A second batch draw sends nothing more, even with a new world matrix.
    loaded.clear();
    // The batch's vertices are already in world space, so this matrix must wait. It is kept by the
    // driver and turns up in the first load after the batch.
    driver->setTransform(ETS_WORLD, translation(9, 9, 9));
    driver->applyMatricesChanges(false);
    EXPECT_TRUE(loaded.empty());

    // After the batch: view x world and the real texture matrices again.
    driver->Flushing = false;
    driver->applyMatricesChanges(false);
    ASSERT_EQ(loaded.size(), 5u);
    // The views's (0, 0, 10) and the world set during the batch, (9, 9, 9), give a translation of
    // (9, 9, 19).
    EXPECT_EQ(loaded[0].m, elements(view * translation(9, 9, 9)));
    EXPECT_EQ(loaded[1].m, (std::vector<f32>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1}));
    EXPECT_EQ(loaded[2].m, identity());
}

// With an identity world, view x world equals the view the batch used, so a model-view load on
// leaving would repeat what GL already holds.
TEST_F(GLDriverTransforms, LeavingTheBatchWithAnIdentityWorldReloadsNothingBeyondTheView)
{
    start();
    captureMatrices();
    driver->Flushing = true;
    driver->applyMatricesChanges(false);
    driver->Flushing = false;
    loaded.clear();
    driver->applyMatricesChanges(false);
    // The world is the identity: the model-view is already right, but the
    // texture matrices come back.
    for (const Loaded& l : loaded)
        EXPECT_EQ(l.mode, static_cast<GLenum>(GL_TEXTURE));
    EXPECT_EQ(loaded.size(), 4u);
}

// Where the sent 2D projection puts a point of the rotated frame, as a pixel
// of a w x h target counted from the top left.
std::pair<s32, s32> pixelOf(const std::vector<f32>& p, f32 x, f32 y, s32 w, s32 h)
{
    // The point has z 0 and w 1, so the third column drops out and column four is added unscaled.
    // No division by w follows, as the projection is orthographic.
    const f32 cx = p[0] * x + p[4] * y + p[12];
    const f32 cy = p[1] * x + p[5] * y + p[13];
    // Maps clip space -1 to 1 onto 0 to w. Unrotated at 320 wide, x 100.5 gives -0.371875 in clip
    // space and comes back as 100.5, pixel 100.
    const f32 wx = (cx + 1.0f) * 0.5f * w;
    const f32 wy = (cy + 1.0f) * 0.5f * h;
    // GL window rows grow upwards, hence h - wy. Unrotated at 480 high, y 50.5 gives wy 429.5, and
    // 480 - 429.5 = 50.5 falls in row 50.
    return {static_cast<s32>(std::floor(wx)), static_cast<s32>(std::floor(h - wy))};
}

// The target is portrait, 320 x 480, which is the shape where the orientation takes effect. The
// loop checks where one pixel lands, and the last part compares a whole matrix with one built by
// hand.
TEST_F(GLDriverTransforms, TwoDProjectionUnderEachOrientation)
{
    start(320, 480);
    struct Case
    {
        E_ORTHO_ORIENTATION orientation;
        std::pair<s32, s32> pixel; // of the centre of the 2D pixel (100, 50)
    };
    // 3: (w - y, x); 1: (y, h - x); 2: (w - x, h - y), each of the pixel's
    // centre; unrotated, the pixel stays where it is.
    const Case cases[] = {{EOO_270, {269, 100}}, {EOO_90, {50, 379}}, {EOO_180, {219, 429}}, {EOO_0, {100, 50}}};
    captureMatrices();
    for (const Case& c : cases)
    {
        driver->setOrthoOrientation(c.orientation);
        driver->beginScene2D();
        // Cleared after entering 2D, so the projection examined is one sent by the apply below.
        loaded.clear();
        driver->applyMatricesChanges(false);
        std::vector<f32> projection;
        for (const Loaded& l : loaded)
            if (l.mode == GL_PROJECTION)
                projection = l.m;
        // An empty vector means that no projection was sent; stopping here also keeps pixelOf from
        // indexing into nothing.
        ASSERT_EQ(projection.size(), 16u) << c.orientation;
        // The pixel's centre is used because a corner would land exactly on a pixel boundary,
        // where rounding could tip the floor either way. For EOO_270 the centre gives (320 - 50.5,
        // 100.5) = (269.5, 100.5), which is pixel (269, 100).
        EXPECT_EQ(pixelOf(projection, 100.5f, 50.5f, 320, 480), c.pixel) << c.orientation;
        driver->endScene2D();
    }

    // Orientation 3: the 2D orthographic matrix with translation (-1, 1, 0),
    // times a quarter turn about z with translation (320, 0, 0).
    driver->setOrthoOrientation(EOO_270);
    driver->beginScene2D();
    loaded.clear();
    driver->applyMatricesChanges(false);
    core::matrix4 ortho(core::matrix4::EM4CONST_NOTHING);
    ortho[0] = 2.0f / 320.0f;
    ortho[5] = -2.0f / 480.0f;
    ortho[10] = 0.5f;
    ortho[12] = -1.0f;
    ortho[13] = 1.0f;
    ortho[15] = 1.0f;
    // The turn acts first and takes (x, y) to (320 - y, x); the orthographic matrix then scales
    // the result to clip space. That is why it stands on the right of the product.
    core::matrix4 turn;
    turn.setTranslation(core::vector3df(320, 0, 0));
    turn.setRotationDegrees(core::vector3df(0, 0, 90));
    const core::matrix4 expected = ortho * turn;
    std::vector<f32> projection;
    for (const Loaded& l : loaded)
        if (l.mode == GL_PROJECTION)
            projection = l.m;
    ASSERT_EQ(projection.size(), 16u);
    // Compared with a tolerance, since the sine and cosine of the quarter turn are not exact in
    // floating point.
    for (u32 i = 0; i < 16; ++i)
        EXPECT_NEAR(projection[i], expected[i], 1e-6f) << i;
    driver->endScene2D();
}

// Counterpart of the portrait test: the same calls with width and height exchanged must leave
// pixel (100, 50) in place under all four orientations.
TEST_F(GLDriverTransforms, TwoDProjectionStaysUnturnedOnALandscapeTarget)
{
    // The desktop's window is already landscape: no orientation turns it.
    start(480, 320);
    captureMatrices();
    for (E_ORTHO_ORIENTATION orientation : {EOO_270, EOO_90, EOO_180, EOO_0})
    {
        driver->setOrthoOrientation(orientation);
        driver->beginScene2D();
        loaded.clear();
        driver->applyMatricesChanges(false);
        std::vector<f32> projection;
        for (const Loaded& l : loaded)
            if (l.mode == GL_PROJECTION)
                projection = l.m;
        ASSERT_EQ(projection.size(), 16u) << orientation;
        EXPECT_EQ(pixelOf(projection, 100.5f, 50.5f, 480, 320), (std::pair<s32, s32>(100, 50))) << orientation;
        driver->endScene2D();
    }
}

// The scissor box follows the 3D orientation, set by setOrientation3D, and not the 2D one used by
// the projection tests.
TEST_F(GLDriverTransforms, ScissorBoxFollowsTheOrientation)
{
    start(320, 480);
    const core::rect<s32> r(10, 20, 40, 60); // x 10, y 20, w 30, h 40
    struct Case
    {
        E_ORTHO_ORIENTATION orientation;
        std::string box;
    };
    // glScissor takes the lower left corner, so the unrotated box starts at row 480 - 20 - 40 =
    // 420. A quarter turn swaps width and height: EOO_270 gives x 320 - 20 - 40 = 260, y 480 - 10
    // - 30 = 440 and a size of 40 x 30.
    const Case cases[] = {
        {EOO_0, f("glScissor", 10, 480 - 20 - 40, 30, 40)},
        {EOO_90, f("glScissor", 20, 10, 40, 30)},
        {EOO_180, f("glScissor", 320 - 10 - 30, 20, 30, 40)},
        {EOO_270, f("glScissor", 320 - 20 - 40, 480 - 10 - 30, 40, 30)},
    };
    for (const Case& c : cases)
    {
        driver->setOrientation3D(c.orientation);
        rec.clear();
        driver->setScissor(r);
        // The enable is sent with every box, even though the test is already on from the second
        // case onwards.
        EXPECT_EQ(gl(), (std::vector<std::string>{f("glEnable", GL_SCISSOR_TEST), c.box})) << c.orientation;
    }
    rec.clear();
    driver->resetScissor();
    driver->setColorMask(true, false, true, false);
    driver->setDepthRange(0.25f, 0.75f);
    EXPECT_EQ(gl(), (std::vector<std::string>{f("glDisable", GL_SCISSOR_TEST), f("glColorMask", 1, 0, 1, 0),
                                             f("glDepthRangef", 0.25f, 0.75f)}));
}

// The stored rectangle is the clipped one in top-left coordinates, while GL gets its lower left
// corner and size. For rows 20 to 70 on a target 480 high, that corner is at 480 - 70 = 410.
TEST_F(GLDriverTransforms, ViewPortIsClippedToTheTarget)
{
    start(320, 480);
    struct Case
    {
        core::rect<s32> area;
        core::rect<s32> stored;
        std::vector<std::string> sent;
    };
    // In the last two cases the left edge is pulled back to the right one: 400 to 500 is cut to
    // 320 to 320, and the reversed 50 to 40 becomes 40 to 40. Zero width then means GL keeps its
    // former view port.
    const Case cases[] = {
        {core::rect<s32>(0, 0, 320, 480), core::rect<s32>(0, 0, 320, 480), {f("glViewport", 0, 0, 320, 480)}},
        // Rows counted from the bottom.
        {core::rect<s32>(10, 20, 110, 70), core::rect<s32>(10, 20, 110, 70), {f("glViewport", 10, 410, 100, 50)}},
        {core::rect<s32>(-50, -10, 500, 600), core::rect<s32>(0, 0, 320, 480), {f("glViewport", 0, 0, 320, 480)}},
        // Wholly outside: nothing sent, the empty rectangle kept.
        {core::rect<s32>(400, 10, 500, 20), core::rect<s32>(320, 10, 320, 20), {}},
        {core::rect<s32>(50, 50, 40, 60), core::rect<s32>(40, 50, 40, 60), {}},
    };
    for (const Case& c : cases)
    {
        rec.clear();
        driver->setViewPort(c.area);
        EXPECT_EQ(gl(), c.sent);
        EXPECT_EQ(driver->getViewPort(), c.stored);
    }
}

// With no render target set, a resize moves screen size, target size and view port together; the
// single glViewport shows that the old port is not kept.
TEST_F(GLDriverTransforms, ResizingSetsTheWholeView)
{
    start(320, 480);
    rec.clear();
    driver->OnResize(core::dimension2d<s32>(480, 320));
    EXPECT_EQ(gl(), (std::vector<std::string>{f("glViewport", 0, 0, 480, 320)}));
    EXPECT_EQ(driver->getScreenSize(), core::dimension2d<s32>(480, 320));
    EXPECT_EQ(driver->getCurrentRenderTargetSize(), core::dimension2d<s32>(480, 320));
    EXPECT_EQ(driver->getViewPort(), core::rect<s32>(0, 0, 480, 320));
}

// glClear leaves the depth buffer untouched while depth writes are masked off, so the driver has
// to switch them on. It must record that in its last material as well, or the next material would
// be compared with a state GL no longer has.
TEST_F(GLDriverTransforms, ClearingTurnsDepthWritesOnForTheNextMaterial)
{
    start();
    SMaterial noDepthWrites;
    noDepthWrites.setFlag(EMF_ZWRITE_ENABLE, false);
    driver->setMaterial(noDepthWrites);
    driver->setRenderStates3DMode();
    ASSERT_FALSE(driver->getLastMaterial().getFlags() & EMF_ZWRITE_ENABLE);

    // The arguments are alpha, red, green, blue, so blue 51 reaches GL as 51 / 255 = 0.2.
    driver->setClearColor(SColor(255, 255, 0, 51));
    driver->setClearDepth(0.5f);
    rec.clear();
    driver->clearBuffers(2);
    EXPECT_EQ(gl(), (std::vector<std::string>{f("glDepthMask", 1), f("glClearDepthf", 0.5f),
                                             f("glClear", GL_DEPTH_BUFFER_BIT)}));
    EXPECT_TRUE(driver->getLastMaterial().getFlags() & EMF_ZWRITE_ENABLE);
    // The dirty bit makes the next application compare states at all; the changed flag is the
    // difference it then finds.
    EXPECT_TRUE(driver->getLastMaterial().getDirtyBits() & EMDB_STATE);

    // The next application sees the difference and sends its states.
    driver->Journal.clear();
    driver->setRenderStates3DMode();
    EXPECT_EQ(driver->Journal, (std::vector<std::string>{"set 0", "render 0"}));

    rec.clear();
    // Bit 1 clears colour and bit 2 depth. Bit 4 adds nothing to the mask, and on its own, below,
    // it makes no GL call.
    driver->clearBuffers(1 | 2 | 4);
    EXPECT_EQ(gl(), (std::vector<std::string>{f("glClearColor", 1.0f, 0.0f, 0.2f, 1.0f), f("glDepthMask", 1),
                                             f("glClearDepthf", 0.5f),
                                             f("glClear", GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)}));
    rec.clear();
    driver->clearBuffers(4);
    driver->swapBuffers(0);
    EXPECT_TRUE(gl().empty());
    // The argument works as a clear mask here too: 0 clears nothing and 1 clears the colour
    // buffer.
    driver->swapBuffers(1);
    EXPECT_EQ(calls("glClear"), (std::vector<std::string>{f("glClear", GL_COLOR_BUFFER_BIT)}));
}

TEST_F(GLDriverTransforms, LightsUpToTheGLsLimit)
{
    // Has to come before start(), as the driver takes the limit over while it is being set up. Two
    // lights are enough to reach the full state quickly.
    rec.setIntegers(GL_MAX_LIGHTS, {2});
    start();
    EXPECT_EQ(driver->getMaximalDynamicLightAmount(), 2u);
    driver->setTransform(ETS_WORLD, translation(1, 1, 1));

    SLight point;
    point.Position = core::vector3df(1, 2, 3);
    point.DiffuseColor = SColorf(1.0f, 0.5f, 0.25f, 1.0f);
    point.Attenuation = core::vector3df(1.0f, 0.5f, 0.125f);
    rec.clear();
    // GL transforms a light's position by the model-view current at the call. With the world still
    // at (1, 1, 1) the light would be shifted by it, so the driver drops to the view alone.
    driver->addDynamicLight(point);
    // Taken in view space: the world matrix becomes the identity first.
    EXPECT_TRUE(driver->getTransform(ETS_WORLD).getDefinitelyIdentityMatrix());
    std::vector<std::string> lightCalls;
    // Keeps the calls starting with glLight or glEnable, so that matrix traffic caused by the
    // world reset does not enter the comparison.
    for (const std::string& s : gl())
        if (s.rfind("glLight", 0) == 0 || s.rfind("glEnable", 0) == 0)
            lightCalls.push_back(s);
    // A position with fourth component 1 is a point in space. Cutoff 180 is GL's value for a light
    // that shines in all directions, and exponent 0 spreads it evenly.
    EXPECT_EQ(lightCalls, (std::vector<std::string>{
                              "glLightfv(0x4000, 0x1203, {1, 2, 3, 1})",
                              f("glLightf", GL_LIGHT0, GL_SPOT_EXPONENT, 0.0f),
                              f("glLightf", GL_LIGHT0, GL_SPOT_CUTOFF, 180.0f),
                              "glLightfv(0x4000, 0x1201, {1, 0.5, 0.25, 1})",
                              "glLightfv(0x4000, 0x1202, {1, 1, 1, 1})",
                              "glLightfv(0x4000, 0x1200, {0, 0, 0, 1})",
                              f("glLightf", GL_LIGHT0, GL_CONSTANT_ATTENUATION, 1.0f),
                              f("glLightf", GL_LIGHT0, GL_LINEAR_ATTENUATION, 0.5f),
                              f("glLightf", GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0.125f),
                              f("glEnable", GL_LIGHT0),
                          }));

    SLight spot;
    spot.Type = ELT_SPOT;
    spot.Direction = core::vector3df(0, -1, 0);
    spot.CutOff = 30.0f;
    spot.Falloff = 4.0f;
    rec.clear();
    driver->addDynamicLight(spot);
    EXPECT_EQ(calls("glLightfv")[0], "glLightfv(0x4001, 0x1204, {0, -1, 0})");
    EXPECT_EQ(calls("glLightf")[0], f("glLightf", GL_LIGHT1, GL_SPOT_EXPONENT, 4.0f));
    EXPECT_EQ(calls("glLightf")[1], f("glLightf", GL_LIGHT1, GL_SPOT_CUTOFF, 30.0f));
    EXPECT_EQ(driver->getDynamicLightCount(), 2u);

    // Every GL light in use: the next one changes nothing.
    driver->setTransform(ETS_WORLD, translation(5, 5, 5));
    rec.clear();
    driver->addDynamicLight(point);
    EXPECT_TRUE(rec.calls().empty());
    EXPECT_EQ(driver->getDynamicLightCount(), 2u);
    EXPECT_FALSE(driver->getTransform(ETS_WORLD).getDefinitelyIdentityMatrix());

    rec.clear();
    driver->deleteAllDynamicLights();
    EXPECT_EQ(gl(), (std::vector<std::string>{f("glDisable", GL_LIGHT0), f("glDisable", GL_LIGHT1)}));
    EXPECT_EQ(driver->getDynamicLightCount(), 0u);

    SLight sun;
    sun.Type = ELT_DIRECTIONAL;
    sun.Direction = core::vector3df(0, 0, -1);
    rec.clear();
    driver->addDynamicLight(sun);
    // After deleting, numbering starts again at the first light. A directional light goes out
    // through the position call with fourth component 0, which GL reads as a direction.
    EXPECT_EQ(calls("glLightfv")[0], "glLightfv(0x4000, 0x1203, {0, 0, -1, 0})");
}

// The two fog calls take opposite branches. Linear fog sends start and end without a density;
// exponential fog sends the density without start and end. The sixth argument picks the hint, and
// the last one changes from false to true without a GL call of its own.
TEST_F(GLDriverTransforms, AmbientLightAndFog)
{
    start();
    rec.clear();
    driver->setAmbientLight(SColorf(0.5f, 0.25f, 0.0f, 1.0f));
    EXPECT_EQ(gl(), (std::vector<std::string>{"glLightModelfv(0x0B53, {0.5, 0.25, 0, 1})"}));
    EXPECT_EQ(driver->getAmbientLight().g, 0.25f);

    rec.clear();
    driver->setFog(SColor(255, 255, 0, 0), true, 10.0f, 20.0f, 0.5f, true, false);
    EXPECT_EQ(gl(), (std::vector<std::string>{f("glFogf", GL_FOG_MODE, static_cast<GLfloat>(GL_LINEAR)),
                                             f("glFogf", GL_FOG_START, 10.0f), f("glFogf", GL_FOG_END, 20.0f),
                                             f("glHint", GL_FOG_HINT, GL_NICEST),
                                             "glFogfv(0x0B66, {1, 0, 0, 1})"}));
    rec.clear();
    driver->setFog(SColor(0, 0, 0, 255), false, 10.0f, 20.0f, 0.5f, false, true);
    EXPECT_EQ(gl(), (std::vector<std::string>{f("glFogf", GL_FOG_MODE, static_cast<GLfloat>(GL_EXP)),
                                             f("glFogf", GL_FOG_DENSITY, 0.5f), f("glHint", GL_FOG_HINT, GL_FASTEST),
                                             "glFogfv(0x0B66, {0, 0, 1, 0})"}));
}

// The refusal is reported by setClipPlane alone; enabling or uploading a plane afterwards is
// silently without effect.
TEST_F(GLDriverTransforms, NoUserClipPlanesAreOffered)
{
    start();
    rec.clear();
    EXPECT_FALSE(driver->setClipPlane(0, core::plane3df(core::vector3df(0, 0, 1), 2.0f), true));
    driver->enableClipPlane(0, true);
    driver->uploadClipPlane(0);
    EXPECT_TRUE(gl().empty());
}

// Goes from screen to texture, through a refused foreign texture, and back to the screen. The
// refusal is tested while a target is active, so that keeping the old one can be seen.
TEST_F(GLDriverTransforms, RenderTargetsAndBackToTheScreen)
{
    start(320, 480);
    TestGLTexture* rt = new TestGLTexture(driver, 21, 128, 64, 7);
    TestGLTexture* t = new TestGLTexture(driver, 22);
    // Gives the driver a bound texture, so that the glDisable expected from the switch has
    // something to turn off.
    driver->setTexture(0, t);

    rec.clear();
    EXPECT_TRUE(driver->setRenderTarget(rt, 0));
    EXPECT_EQ(gl(), (std::vector<std::string>{f("glDisable", GL_TEXTURE_2D), f("glViewport", 0, 0, 128, 64),
                                             f("glBindFramebufferOES", GL_FRAMEBUFFER_OES, 7)}));
    EXPECT_TRUE(rt->isRenderTarget());
    EXPECT_EQ(driver->getCurrentRenderTargetSize(), core::dimension2d<s32>(128, 64));
    // Switching targets requests a full resend of the render states rather than trusting the
    // remembered ones.
    EXPECT_TRUE(driver->getResetRenderStates());
    EXPECT_EQ(driver->getRenderTarget(), rt);

    // Another driver's texture: refused, nothing changed.
    ForeignTexture* foreign = new ForeignTexture;
    rec.clear();
    // Clear flags are passed on purpose: the refusal has to come before any clearing, which would
    // otherwise hit the current target.
    EXPECT_FALSE(driver->setRenderTarget(foreign, 3));
    EXPECT_TRUE(gl().empty());
    EXPECT_TRUE(log.contains("Fatal Error: Tried to set a texture not owned by this driver.", ELL_ERROR));
    EXPECT_EQ(driver->getRenderTarget(), rt);

    rec.clear();
    EXPECT_TRUE(driver->setRenderTarget(nullptr, 1));
    // Framebuffer 0 is bound before the clear, so the clear hits the screen and not the texture.
    // Flag 1 clears colour alone, and the view port returns to 320 x 480.
    EXPECT_EQ(gl(), (std::vector<std::string>{f("glBindFramebufferOES", GL_FRAMEBUFFER_OES, 0),
                                             f("glViewport", 0, 0, 320, 480), f("glClearColor", 0.0f, 0.0f, 0.0f, 0.0f),
                                             f("glClear", GL_COLOR_BUFFER_BIT)}));
    EXPECT_EQ(driver->getCurrentRenderTargetSize(), core::dimension2d<s32>(320, 480));
    EXPECT_EQ(driver->getRenderTarget(), nullptr);

    foreign->drop();
    t->drop();
    rt->drop();
}

// The mipmap option is switched on beforehand to show that making a render target leaves the
// caller's setting as it was.
TEST_F(GLDriverTransforms, RenderTargetTexturesAreMadeWithoutMipmaps)
{
    start();
    ASSERT_TRUE(driver->queryFeature(EVDF_FRAMEBUFFER_OBJECT));
    driver->setOption(EVDO_CREATE_MIP_MAPS, true);
    // The count is compared with this starting value, so textures the driver already holds do not
    // matter.
    const u32 textures = driver->getTextureCount();
    ITexture* rt = driver->addRenderTargetTexture(core::dimension2d<s32>(64, 32));
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(driver->Journal, (std::vector<std::string>{"create render target"}));
    EXPECT_EQ(driver->getTextureCount(), textures + 1);
    EXPECT_EQ(rt->getName(), core::stringc("rt"));
    // The driver's list holds the only reference.
    EXPECT_EQ(rt->getReferenceCount(), 1);
    EXPECT_TRUE(driver->getOption(EVDO_CREATE_MIP_MAPS));
}

// The recording GL supplies no pixel data, so only format, size and the calls are checked, not the
// image's contents.
TEST_F(GLDriverTransforms, ScreenshotWithoutPixelsFromTheGLIsStillTheScreenSize)
{
    start(5, 3);
    IImage* shot = driver->createScreenShot();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->getColorFormat(), ECF_R8G8B8);
    EXPECT_EQ(shot->getDimension(), core::dimension2d<s32>(5, 3));
    // Rows of 15 bytes: the GL is told not to pad them, and back afterwards.
    EXPECT_EQ(gl(), (std::vector<std::string>{f("glPixelStorei", GL_PACK_ALIGNMENT, 1),
                                             "glReadPixels(0, 0, 5, 3, 0x1907, 0x1401, ptr)",
                                             f("glPixelStorei", GL_PACK_ALIGNMENT, 4)}));
    // The caller owns the screenshot and has to release it.
    shot->drop();
}

} // namespace

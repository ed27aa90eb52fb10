// The render handler and its blend-mode renderer over the common GL driver
// on the recording GL table: the frame's transforms, viewport, depth clear
// and driver option, restored exactly at the end; the turn on portrait
// targets; the combiner and blend functions of multiply, screen and
// overlay, sent only where the driver's cache differs.
#include "render/render_handler_vedidoze.h"
#include "support/GLDriverTestSupport.h"

#include <memory>

namespace
{

using namespace gldrivertest;

class SwfRenderGLState : public GLDriverFixture
{
protected:
    // A strip of one triangle drawn and flushed, so the material reaches the
    // driver's renderers.
    void drawTriangle(swf::render_handler_vedidoze& h)
    {
        const std::int16_t tri[6] = {0, 0, 400, 0, 0, 400};
        h.fill_style_color(0, swf::rgba(255, 0, 0, 255));
        h.draw_mesh_strip(tri, 3);
        h.flush();
    }
};

TEST_F(SwfRenderGLState, AFrameSetsItsOwnTransformsAndEndsWithTheDriversAgain)
{
    start(480, 320);
    core::matrix4 view, world, projection;
    view.setTranslation(core::vector3df(1, 2, 3));
    world.setRotationDegrees(core::vector3df(0, 45, 0));
    projection.buildProjectionMatrixPerspectiveFovLH(1.0f, 1.5f, 1.0f, 100.0f);
    driver->setTransform(ETS_VIEW, view);
    driver->setTransform(ETS_WORLD, world);
    driver->setTransform(ETS_PROJECTION, projection);
    for (bool batching : {true, false})
    {
        driver->setOption(EVDO_BATCHING, batching);
        swf::render_handler_vedidoze h(driver);
        rec.clear();
        h.begin_display(swf::rgba(), 10, 20, 240, 160, -200.0f, 4600.0f, 100.0f, 3300.0f);
        EXPECT_FALSE(driver->getOption(EVDO_BATCHING));
        EXPECT_EQ(driver->getViewPort(), core::rect<s32>(10, 20, 250, 180));
        // The depth buffer alone is cleared.
        EXPECT_EQ(calls("glClear"), (std::vector<std::string>{f("glClear", GL_DEPTH_BUFFER_BIT)}));

        const core::matrix4& p = driver->getTransform(ETS_PROJECTION);
        const float expectedProjection[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 1};
        const core::matrix4& v = driver->getTransform(ETS_VIEW);
        const float expectedView[16] = {2.0f / 4800,     0, 0, 0, 0, 2.0f / 3200, 0, 0, 0, 0, -1, 0, -4400.0f / 4800,
                                        -3400.0f / 3200, 0, 1};
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_FLOAT_EQ(expectedProjection[i], p[i]) << i;
            EXPECT_FLOAT_EQ(expectedView[i], v[i]) << i;
        }
        EXPECT_TRUE(driver->getTransform(ETS_WORLD).isIdentity());
        // The movie's corners land on the viewport's: (x0, y0) top left.
        core::vector3df corner(-200.0f, 100.0f, 0.0f), far(4600.0f, 3300.0f, 0.0f);
        v.transformVect(corner);
        p.transformVect(corner);
        v.transformVect(far);
        p.transformVect(far);
        EXPECT_FLOAT_EQ(-1.0f, corner.X);
        EXPECT_FLOAT_EQ(1.0f, corner.Y);
        EXPECT_FLOAT_EQ(1.0f, far.X);
        EXPECT_FLOAT_EQ(-1.0f, far.Y);

        drawTriangle(h);
        h.end_display();
        EXPECT_EQ(driver->getTransform(ETS_VIEW), view);
        EXPECT_EQ(driver->getTransform(ETS_WORLD), world);
        EXPECT_EQ(driver->getTransform(ETS_PROJECTION), projection);
        EXPECT_EQ(batching, driver->getOption(EVDO_BATCHING));
    }
}

TEST_F(SwfRenderGLState, OnlyAPortraitTargetIsTurned)
{
    for (int orientation = 0; orientation < 4; ++orientation)
    {
        for (bool portrait : {false, true})
        {
            start(portrait ? 320 : 480, portrait ? 480 : 320);
            driver->setOrthoOrientation(static_cast<E_ORTHO_ORIENTATION>(orientation));
            swf::render_handler_vedidoze h(driver);
            h.begin_display(swf::rgba(), 0, 0, 480, 320, 0.0f, 9600.0f, 0.0f, 6400.0f);
            const int turn = portrait ? orientation : 0;
            EXPECT_EQ(turn, h.get_orientation());
            // The flip, then the turn: -90, 180 or +90 degrees about z.
            core::matrix4 expected;
            expected[5] = -1.0f;
            expected[10] = 0.5f;
            expected[14] = 0.5f;
            if (turn != 0)
            {
                const float angles[4] = {0, -90, 180, 90};
                core::matrix4 rotation;
                rotation.setRotationDegrees(core::vector3df(0, 0, angles[turn]));
                expected *= rotation;
            }
            const core::matrix4& p = driver->getTransform(ETS_PROJECTION);
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(expected[i], p[i], 1e-6f) << orientation << " " << portrait << " " << i;
            // The movie's top-left corner goes to a corner of the target.
            core::vector3df corner(0, 0, 0);
            driver->getTransform(ETS_VIEW).transformVect(corner);
            p.transformVect(corner);
            EXPECT_NEAR(1.0f, std::fabs(corner.X), 1e-5f);
            EXPECT_NEAR(1.0f, std::fabs(corner.Y), 1e-5f);
            h.end_display();
            driver->drop();
            driver = nullptr;
        }
    }
}

TEST_F(SwfRenderGLState, OutsideDrawingIsBracketedAndTheFrameBufferReachable)
{
    start(480, 320);
    swf::render_handler_vedidoze h(driver);
    h.begin_display(swf::rgba(), 0, 0, 480, 320, 0.0f, 9600.0f, 0.0f, 6400.0f);
    const std::int16_t tri[6] = {0, 0, 400, 0, 0, 400};
    h.fill_style_color(0, swf::rgba(255, 0, 0, 255));
    h.draw_mesh_strip(tri, 3);
    rec.clear();
    // What is queued goes out before the outside code draws...
    h.begin_display_callback();
    EXPECT_EQ(1u, rec.count("glDrawElements") + rec.count("glDrawArrays"));
    core::matrix4 other;
    other.setTranslation(core::vector3df(5, 6, 7));
    driver->setTransform(ETS_PROJECTION, other);
    driver->setTransform(ETS_VIEW, other);
    // ...and the handler's transforms come back after it.
    h.end_display_callback();
    EXPECT_EQ(driver->getTransform(ETS_PROJECTION), h.get_projection());
    EXPECT_EQ(driver->getTransform(ETS_VIEW), h.get_view());

    rec.clear();
    h.clear_frame_buffer();
    unsigned char pixels[4 * 6] = {};
    h.read_frame_buffer(1, 2, 3, 2, pixels);
    EXPECT_EQ(gl(), (std::vector<std::string>{f("glClearColor", 0.0f, 0.0f, 0.0f, 0.0f),
                                              f("glClear", GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT),
                                              f("glReadPixels", 1, 2, 3, 2, GL_RGBA, GL_UNSIGNED_BYTE, "ptr")}));

    // Wire frames: the batch's material turns to outlines for good.
    h.set_wire_frame(true);
    h.draw_mesh_strip(tri, 3);
    h.flush();
    EXPECT_TRUE(h.get_batch().m_material.getFlag(EMF_WIREFRAME));
    EXPECT_EQ(0u, h.get_batch().m_material.getMaterialType());
    EXPECT_FALSE(h.get_batch().m_material.getFlag(EMF_ZBUFFER));
    h.set_wire_frame(false);
    h.end_display();

    // A movie unloaded: the driver gets a default material.
    h.reset();
    EXPECT_TRUE(driver->getCurrentMaterial() == SMaterial());
}

TEST_F(SwfRenderGLState, MasksWriteDepthWithoutColourThenTestItForEquality)
{
    start(480, 320);
    swf::render_handler_vedidoze h(driver);
    h.begin_display(swf::rgba(), 0, 0, 480, 320, 0.0f, 9600.0f, 0.0f, 6400.0f);
    drawTriangle(h);
    auto maskState = [this]()
    {
        std::vector<std::string> out;
        for (const std::string& c : gl())
            if (c.rfind("glColorMask", 0) == 0 || c.rfind("glDepthFunc", 0) == 0 || c.rfind("glDepthMask", 0) == 0 ||
                c == f("glEnable", GL_DEPTH_TEST) || c == f("glDisable", GL_DEPTH_TEST) ||
                c.rfind("glDrawElements", 0) == 0)
                out.push_back(c.substr(0, c.find('(')) == "glDrawElements" ? "draw" : c);
        return out;
    };
    rec.clear();
    h.begin_submit_mask();
    drawTriangle(h);
    // Less-or-equal is the driver's standing depth function: its cache
    // sends nothing for it.
    EXPECT_EQ(maskState(), (std::vector<std::string>{f("glColorMask", GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE),
                                                     f("glEnable", GL_DEPTH_TEST), f("glDepthMask", GL_TRUE), "draw"}));
    EXPECT_EQ(3u, h.get_batch().m_material.getZBufferFunc());
    rec.clear();
    h.end_submit_mask();
    drawTriangle(h);
    EXPECT_EQ(maskState(), (std::vector<std::string>{f("glColorMask", GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE),
                                                     f("glDepthFunc", GL_EQUAL), f("glDepthMask", GL_FALSE), "draw"}));
    rec.clear();
    h.disable_mask();
    drawTriangle(h);
    EXPECT_EQ(maskState(),
              (std::vector<std::string>{f("glColorMask", GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE),
                                        f("glDisable", GL_DEPTH_TEST), f("glDepthMask", GL_FALSE), "draw"}));
    // One more disable than masks: nothing.
    const float depth = h.get_mask_depth();
    h.disable_mask();
    EXPECT_EQ(0, h.get_mask_level());
    EXPECT_EQ(depth, h.get_mask_depth());
    h.end_display();
}

TEST_F(SwfRenderGLState, TargetBitmapsAreDrawnIntoAndGoBackWithTheirBitmap)
{
    start(480, 320);
    swf::render_handler_vedidoze h(driver);
    const u32 textures = driver->getTextureCount();
    swf::bitmap_info* target = h.create_bitmap_info_target(64, 32);
    target->add_ref();
    ASSERT_NE(nullptr, target->get_texture());
    EXPECT_EQ(64, target->get_width());
    EXPECT_EQ(32, target->get_height());
    EXPECT_EQ(textures + 1, driver->getTextureCount());
    h.set_target(target);
    EXPECT_EQ(target->get_texture(), driver->getRenderTarget());
    h.set_target(nullptr);
    EXPECT_EQ(nullptr, driver->getRenderTarget());
    target->drop_ref();
    EXPECT_EQ(textures, driver->getTextureCount());
}

TEST_F(SwfRenderGLState, BlendModesSetTheirCombinerAndBlendOnceEach)
{
    start(480, 320);
    swf::render_handler_vedidoze h(driver);
    h.begin_display(swf::rgba(), 0, 0, 480, 320, 0.0f, 9600.0f, 0.0f, 6400.0f);
    drawTriangle(h);
    rec.clear();
    h.set_blend_mode(3);
    drawTriangle(h);
    const std::vector<std::string> combiner = {
        f("glTexEnvi", GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE),
        f("glTexEnvi", GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE),
        f("glTexEnvi", GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PREVIOUS),
        f("glTexEnvi", GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PREVIOUS),
        f("glTexEnvi", GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_ALPHA),
    };
    std::vector<std::string> texEnv;
    for (const std::string& c : gl())
        if (c.rfind("glTexEnv", 0) == 0)
            texEnv.push_back(c);
    // On unit 1; values equal to the GL's defaults (operand 0 alpha, combine
    // RGB, source 1 and operand 1 RGB, unit 0's modulate, the scale) are not
    // sent.
    EXPECT_EQ(texEnv, combiner);
    EXPECT_EQ(calls("glBlendFunc"), (std::vector<std::string>{f("glBlendFunc", GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA)}));
    EXPECT_TRUE(rec.isEnabled(GL_BLEND));

    // Screen, then overlay: the combiner is in place already, only the
    // blend function changes.
    const std::pair<int, std::string> next[] = {{4, f("glBlendFunc", GL_ONE, GL_ONE_MINUS_SRC_COLOR)},
                                                {13, f("glBlendFunc", GL_DST_COLOR, GL_ONE)}};
    for (const auto& n : next)
    {
        rec.clear();
        h.set_blend_mode(n.first);
        drawTriangle(h);
        EXPECT_EQ(calls("glBlendFunc"), (std::vector<std::string>{n.second}));
        EXPECT_TRUE(calls("glTexEnvi").empty());
    }

    // Back to the normal mode: unit 1 modulates again, blending goes off
    // and the next renderer takes over.
    rec.clear();
    driver->Journal.clear();
    h.set_blend_mode(0);
    drawTriangle(h);
    std::vector<std::string> back;
    for (const std::string& c : gl())
        if (c.rfind("glTexEnv", 0) == 0)
            back.push_back(c);
    EXPECT_EQ(back, (std::vector<std::string>{
                        f("glTexEnvi", GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE),
                        f("glTexEnvi", GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_COLOR),
                    }));
    EXPECT_FALSE(rec.isEnabled(GL_BLEND));
    ASSERT_FALSE(driver->Journal.empty());
    EXPECT_EQ("set 25", driver->Journal[0]);
    h.end_display();
}

} // namespace

// The registry of the one render handler and its forwarders: without a
// handler nothing is drawn, every rectangle is visible and the creators hand
// out empty placeholders; a handler that gives only the operations it must
// keeps the base answers of the others.
#include "base/geometry.h"
#include "base/image.h"
#include "base/membuf.h"
#include "base/smart_ptr.h"
#include "render/render_handler.h"
#include "support/NoDrawingRenderHandler.h"
#include "support/RecordingRenderHandler.h"

#include <gtest/gtest.h>

namespace
{

using namespace swf;

class RenderDispatch : public ::testing::Test
{
protected:
    void SetUp() override { set_render_handler(nullptr); }
    void TearDown() override { set_render_handler(nullptr); }
};

TEST_F(RenderDispatch, WithoutAHandlerForwardersDoNothingAndCreatorsGivePlaceholders)
{
    const std::int16_t coords[6] = {0, 0, 20, 0, 0, 20};
    render::set_matrix(matrix());
    render::set_cxform(cxform());
    render::fill_style_disable(0);
    render::fill_style_color(0, rgba(1, 2, 3, 4));
    render::line_style_disable();
    render::line_style_color(rgba());
    render::line_style_width(20.0f);
    render::draw_mesh_strip(coords, 3);
    render::draw_triangle_list(coords, 3);
    render::draw_line_strip(coords, 3);
    render::begin_submit_mask();
    render::end_submit_mask();
    render::disable_mask();
    render::begin_display(rgba(), 0, 0, 480, 320, 0, 9600, 0, 6400);
    render::end_display();
    render::set_context(nullptr);
    render::set_cursor(1);
    EXPECT_EQ(nullptr, render::create_video_handler());
    EXPECT_TRUE(render::is_visible(rect(-1e9f, -1e9f + 1, 5, 6)));
    EXPECT_TRUE(render::is_visible(rect()));

    unsigned char pixels[4] = {1, 2, 3, 4};
    image_rgba* rgbaImage = create_rgba(2, 2);
    image_rgb* rgbImage = create_rgb(2, 2);
    bitmap_info* made[] = {
        render::create_bitmap_info_empty(),          render::create_bitmap_info_alpha(2, 2, pixels),
        render::create_bitmap_info_rgb(rgbImage),    render::create_bitmap_info_rgba(rgbaImage),
        render::create_bitmap_info_texture(nullptr), render::create_bitmap_info_native(2, 2, new membuf(pixels, 4))};
    delete rgbaImage;
    delete rgbImage;
    for (bitmap_info* bi : made)
    {
        ASSERT_NE(nullptr, bi);
        EXPECT_EQ(0, bi->get_ref_count());
        EXPECT_EQ(0, bi->get_width());
        EXPECT_EQ(0, bi->get_height());
        EXPECT_EQ(nullptr, bi->lock());
        EXPECT_EQ(nullptr, bi->get_texture());
        // Freed at the last drop: the weak reference sees it go.
        weak_ptr<bitmap_info> watch(bi);
        {
            smart_ptr<bitmap_info> hold(bi);
            EXPECT_EQ(1, bi->get_ref_count());
            EXPECT_TRUE(watch.get_ptr() != nullptr);
        }
        EXPECT_EQ(nullptr, watch.get_ptr());
    }
}

// Only what a handler must give; everything else is the base's.
class BareHandler : public testsupport::NoDrawingRenderHandler
{
};

TEST_F(RenderDispatch, AHandlerOfThePureOperationsKeepsTheBaseAnswers)
{
    BareHandler bare;
    render_handler& h = bare;
    h.flush();
    h.set_cursor(render_handler::ACTIVE_CURSOR);
    h.reset();
    h.set_orientation(3);
    EXPECT_EQ(0, h.get_orientation());
    h.begin_display_callback();
    h.end_display_callback();

    // Installed, its creations come through; null installed afterwards
    // leaves every forwarder safe for late calls.
    set_render_handler(&bare);
    smart_ptr<bitmap_info> made(render::create_bitmap_info_empty());
    EXPECT_NE(nullptr, made.get_ptr());
    set_render_handler(nullptr);
    render::draw_mesh_strip(nullptr, 0);
    EXPECT_TRUE(render::is_visible(rect(0, 1, 0, 1)));
}

TEST_F(RenderDispatch, ForwardersReachTheInstalledHandler)
{
    testsupport::RecordingRenderHandler recorder;
    set_render_handler(&recorder);
    render::fill_style_disable(1);
    render::line_style_disable();
    const std::int16_t coords[4] = {0, 0, 20, 20};
    render::draw_line_strip(coords, 2);
    EXPECT_EQ(recorder.ops(),
              (std::vector<std::string>{"fill_style_disable", "line_style_disable", "draw_line_strip"}));
    EXPECT_EQ(1, recorder.calls[0].index);
}

TEST_F(RenderDispatch, TheMaskBoundIsKeptForWhoeverAsks)
{
    render::set_mask_bound(rect(1, 2, 3, 4));
    const rect* r = render::get_mask_bound();
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(1.0f, r->x_min);
    EXPECT_EQ(2.0f, r->x_max);
    EXPECT_EQ(3.0f, r->y_min);
    EXPECT_EQ(4.0f, r->y_max);
    EXPECT_EQ(r, render::get_mask_bound());
}

} // namespace

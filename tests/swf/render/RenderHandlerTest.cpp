// The render handler over a driver that records what it is asked to draw:
// vertices, colours and texture coordinates as the batch holds them, the
// material each fill picks, bitmaps snapped to whole pixels, lines, the
// visible rectangle, blend modes, and the batch's joins and flushes.
#include "base/geometry.h"
#include "base/image.h"
#include "render/bitmap_info_ogl.h"
#include "render/buffered_renderer.h"
#include "render/render_handler_vedidoze.h"
#include "support/FakeVideoDriver.h"
#include "video/CNullMaterialRenderer.h"
#include "video/EMaterialTypes.h"
#include "video/ITexture.h"
#include "video/S3DVertexComponentArrays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

using namespace swf;
using duz::scene::EPT_TRIANGLE_STRIP;
using duz::scene::EPT_TRIANGLES;

// Material type the blend-mode test expects for the modes that don't use the handler's own
// renderer, which means each mode from 0 to 16 except 3, 4 and 13.
const int kTransparentTextureVertexAlpha = 25;

// Runs each test inside an open frame of 480 x 320 pixels showing 9600 x 6400 twips. That is 9600
// / 480 = 20 twips a pixel, the figure behind the snapping and line-width numbers below.
class RenderHandlerOnFakeDriver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine's built-in types come first, as on every real driver.
        for (duz::u32 i = 0; i < duz::video::EMT_BUILT_IN_COUNT; ++i)
        {
            // The driver keeps the renderer after registration, and the drop gives up the
            // reference that came with new.
            auto* r = new duz::video::CNullMaterialRenderer();
            driver.addMaterialRenderer(r, duz::video::sBuiltInMaterialTypeNames[i]);
            r->drop();
        }
        driver.makeTexturesFromImages(true);
        // Must follow the loop above: the handler registers its own material renderer, and the
        // blend-mode test expects its type number to lie past the built-in ones.
        handler.reset(new render_handler_vedidoze(&driver));
        handler->begin_display(rgba(), 0, 0, 480, 320, 0.0f, 9600.0f, 0.0f, 6400.0f);
        // Forgets whatever setup drew, so that a test counts its own draws from zero.
        driver.clearDraws();
    }
    // Destroys the handler while the driver it points to still exists.
    void TearDown() override { handler.reset(); }

    // The batch the handler itself fills, so a test can read queued vertices before a flush sends
    // them.
    BufferedRenderer& batch() { return handler->get_batch(); }
    std::vector<const testsupport::FakeVideoDriver::DrawRecord*> drawCalls() const
    {
        // The pointers lead into the driver's own records, so take a fresh list after further
        // draws or a clearDraws().
        std::vector<const testsupport::FakeVideoDriver::DrawRecord*> out;
        for (const auto& d : driver.draws())
            if (d.call == "drawVertexPrimitiveList")
                out.push_back(&d);
        return out;
    }

    // Declared before the handler, so it is also destroyed after it.
    testsupport::FakeVideoDriver driver;
    std::unique_ptr<render_handler_vedidoze> handler;
};

// Snapping behaves like adding half a pixel (10 twips) and cutting toward zero to a multiple of
// 20. So 9 + 10 = 19 gives 0, 10 + 10 = 20 gives 20, and -15 + 10 = -5 gives 0, where rounding to
// the nearest pixel would give -20.
TEST_F(RenderHandlerOnFakeDriver, BitmapsSnapToWholePixelsAndAlphaZeroQueuesNothing)
{
    // Corners at 9 twips snap to 0, at 10 to 20, at -15 to 0, at 30 to 40.
    handler->draw_bitmap(matrix(), nullptr, rect(9.0f, 10.0f, -15.0f, 30.0f), rect(0.25f, 0.75f, 0.0f, 1.0f),
                         rgba(10, 20, 30, 40));
    ASSERT_EQ(5, batch().m_count); // a strip, its last vertex repeated for the next
    // Strip order: top left, top right, bottom left, bottom right. The rectangles take x_min,
    // x_max, y_min, y_max, so the texture corners pair u 0.25 and 0.75 with v 0 and 1 in the same
    // order.
    const float expected[4][2] = {{0, 0}, {20, 0}, {0, 40}, {20, 40}};
    const float uv[4][2] = {{0.25f, 0}, {0.75f, 0}, {0.25f, 1}, {0.75f, 1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expected[i][0], batch().m_positions[i].X) << i;
        EXPECT_EQ(expected[i][1], batch().m_positions[i].Y) << i;
        EXPECT_EQ(0.0f, batch().m_positions[i].Z);
        EXPECT_EQ(uv[i][0], batch().m_texcoords[i].X);
        EXPECT_EQ(uv[i][1], batch().m_texcoords[i].Y);
        const duz::video::SColor c = batch().m_colors[i];
        EXPECT_EQ(10u, c.getRed());
        EXPECT_EQ(20u, c.getGreen());
        EXPECT_EQ(30u, c.getBlue());
        EXPECT_EQ(40u, c.getAlpha());
    }

    // The colour transform is not applied to bitmaps; alpha 0 draws nothing.
    cxform half;
    half.m_[0][0] = 0.5f;
    handler->set_cxform(half);
    handler->draw_bitmap(matrix(), nullptr, rect(0, 200, 0, 200), rect(0, 1, 0, 1), rgba(255, 255, 255, 0));
    // Still the five vertices of the first bitmap: the transparent one adds neither corners nor a
    // strip join.
    EXPECT_EQ(5, batch().m_count);
}

TEST_F(RenderHandlerOnFakeDriver, FillsTakeTheColourTransformAndBitmapsTheirTexelPlaces)
{
    // Each row of the transform is a channel (red, green, blue, alpha), with the factor in column
    // 0 and the addend in column 1. The fill below therefore becomes 200 * 0.5 = 100, 100 + 10 =
    // 110, 50 unchanged and 100 * 2 = 200.
    cxform cx;
    cx.m_[0][0] = 0.5f;  // red halved
    cx.m_[1][1] = 10.0f; // green plus 10
    cx.m_[3][0] = 2.0f;  // alpha doubled (clamped for bitmaps)
    handler->set_cxform(cx);
    handler->fill_style_color(0, rgba(200, 100, 50, 100));
    const std::int16_t tri[6] = {0, 0, 400, 0, 0, 200};
    handler->draw_mesh_strip(tri, 3);
    ASSERT_EQ(4, batch().m_count); // the strip's last vertex repeated
    EXPECT_EQ(100u, batch().m_colors[0].getRed());
    EXPECT_EQ(110u, batch().m_colors[0].getGreen());
    EXPECT_EQ(50u, batch().m_colors[0].getBlue());
    EXPECT_EQ(200u, batch().m_colors[0].getAlpha());
    EXPECT_EQ(nullptr, render_handler_vedidoze::shared_material().getTexture(0));

    // A 4 x 2 bitmap placed by a matrix from shape twips to its pixels.
    unsigned char texels[8] = {};
    bitmap_info* bi = handler->create_bitmap_info_alpha(4, 2, texels);
    // The test becomes an owner here, which keeps the bitmap alive across the style changes below
    // until the matching drop_ref() at the end.
    bi->add_ref();
    // Maps a shape position to a bitmap pixel. Dividing by the bitmap's size then gives the
    // texture coordinate, here u = (x * 0.01 + 1) / 4 and v = y * 0.01 / 2.
    matrix toPixels;
    toPixels.m_[0][0] = 0.01f; // 100 twips a pixel
    toPixels.m_[1][1] = 0.01f;
    toPixels.m_[0][2] = 1.0f;
    handler->fill_style_bitmap(0, bi, toPixels, render_handler::WRAP_REPEAT);
    // A bitmap fill starts from white and takes the transform when the style is set: red 255 * 0.5
    // = 127.5 is cut to 127, while green 265 and alpha 510 are clamped to 255.
    EXPECT_EQ(rgba(127, 255, 255, 255), handler->get_style(0).m_color);
    handler->draw_triangle_list(tri, 3);
    ASSERT_EQ(1u, drawCalls().size()); // the solid strip went first
    ASSERT_EQ(3, batch().m_count);
    ASSERT_NE(nullptr, bi->get_texture());
    EXPECT_EQ(bi->get_texture(), render_handler_vedidoze::shared_material().getTexture(0));
    EXPECT_EQ(duz::video::ETW_REPEAT, bi->get_texture()->getWrapS());
    // (0, 0) -> pixel (1, 0); (400, 0) -> (5, 0); (0, 200) -> (1, 2).
    EXPECT_FLOAT_EQ(0.25f, batch().m_texcoords[0].X);
    // Pixel 5 of a bitmap 4 wide gives 5 / 4 = 1.25. The coordinate is passed on unclamped, and
    // the texture's wrap mode decides what shows past the edge.
    EXPECT_FLOAT_EQ(1.25f, batch().m_texcoords[1].X);
    EXPECT_FLOAT_EQ(1.0f, batch().m_texcoords[2].Y);
    EXPECT_EQ(127u, batch().m_colors[0].getRed());

    // The same bitmap with the other wrap mode: the mode belongs to the style, and drawing has to
    // bring the shared texture into line with it.
    handler->fill_style_bitmap(0, bi, toPixels, render_handler::WRAP_CLAMP);
    handler->draw_triangle_list(tri, 3);
    EXPECT_EQ(duz::video::ETW_CLAMP_TO_EDGE, bi->get_texture()->getWrapT());

    // A bitmap of no size: texture coordinates (0, 0), never NaN.
    bitmap_info* empty = handler->create_bitmap_info_empty();
    // Width and height are 0, so the division that yields texture coordinates has to be avoided
    // for this bitmap.
    empty->add_ref();
    handler->fill_style_bitmap(0, empty, toPixels, render_handler::WRAP_CLAMP);
    // Empties the batch so that the next three vertices land at index 0, where the loop reads
    // them, whether or not the change of material would have flushed.
    batch().flush();
    handler->draw_triangle_list(tri, 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(0.0f, batch().m_texcoords[i].X);
        EXPECT_EQ(0.0f, batch().m_texcoords[i].Y);
    }
    // Sends the queued triangles before the references go, as the batch's material may still name
    // the bitmaps' textures.
    handler->flush();
    empty->drop_ref();
    bi->drop_ref();
}

TEST_F(RenderHandlerOnFakeDriver, AStyleKeepsItsBitmapWhileItIsInForce)
{
    // A shape whose bitmap is missing sets no style of its own and draws
    // with the one before, whose bitmap its owner may have let go.
    unsigned char texels[4] = {};
    bitmap_info* bi = handler->create_bitmap_info_alpha(2, 2, texels);
    bi->add_ref();
    handler->fill_style_bitmap(0, bi, matrix(), render_handler::WRAP_CLAMP);
    // Gives up the test's reference while the style is in force. From here the style's own
    // reference has to keep the texture alive through the draw and the flush.
    bi->drop_ref();
    const std::int16_t tri[6] = {0, 0, 400, 0, 0, 200};
    handler->draw_mesh_strip(tri, 3);
    handler->flush();
    EXPECT_EQ(1u, drawCalls().size());
    // A new style lets it go.
    handler->fill_style_color(0, rgba(1, 2, 3, 255));
    // A null bitmap directly after a plain colour. Nothing is asserted from here on: the draw just
    // has to run with no bitmap to fall back on.
    handler->fill_style_bitmap(0, nullptr, matrix(), render_handler::WRAP_CLAMP);
    handler->draw_mesh_strip(tri, 3);
}

TEST_F(RenderHandlerOnFakeDriver, ShapesAreMovedByTheCurrentMatrix)
{
    // Gives x' = 2x + y + 100 and y' = y - 20.
    matrix m;
    m.m_[0][0] = 2.0f;
    m.m_[0][1] = 1.0f;
    m.m_[0][2] = 100.0f;
    m.m_[1][2] = -20.0f;
    handler->set_matrix(m);
    handler->fill_style_color(0, rgba(1, 2, 3, 255));
    // The middle point takes the extremes of the 16-bit range. Its x becomes -65536 + 32767 + 100
    // = -32669 and its y 32747, so the sums must be made in floating point, where the intermediate
    // -65536 fits.
    const std::int16_t pts[6] = {10, 20, -32768, 32767, 0, 0};
    handler->draw_triangle_list(pts, 3);
    EXPECT_EQ(140.0f, batch().m_positions[0].X); // 2*10 + 20 + 100
    EXPECT_EQ(0.0f, batch().m_positions[0].Y);
    EXPECT_EQ(2.0f * -32768 + 32767 + 100, batch().m_positions[1].X);
    EXPECT_EQ(32747.0f, batch().m_positions[1].Y);
}

// Lines bypass the batch and go straight to the driver. The queued fill must therefore be flushed
// first, or the line would end up beneath a shape drawn before it.
TEST_F(RenderHandlerOnFakeDriver, LinesFlushTheBatchAndAreAtLeastOnePixelThick)
{
    handler->fill_style_color(0, rgba(255, 0, 0, 255));
    const std::int16_t tri[6] = {0, 0, 400, 0, 0, 200};
    handler->draw_mesh_strip(tri, 3);
    handler->line_style_color(rgba(0, 255, 0, 255));
    handler->line_style_width(0.0f);
    handler->draw_line_strip(tri, 3);
    std::vector<const testsupport::FakeVideoDriver::DrawRecord*> calls = drawCalls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(static_cast<duz::u32>(EPT_TRIANGLE_STRIP), calls[0]->primitiveType);
    EXPECT_EQ(1u, calls[1]->primitiveType);
    // Three points joined in a strip make two segments.
    EXPECT_EQ(2u, calls[1]->primitiveCount);
    EXPECT_EQ(3u, calls[1]->vertexCount);
    // Width 0 still comes out as a line one pixel thick.
    EXPECT_EQ(1.0f, render_handler_vedidoze::shared_material().getThickness());

    // Width 40 twips under a scale of 2: (2 + 2) * 40 / 2 / 20 = 4 pixels.
    matrix twice;
    // The y scale is negative to show that the thickness uses the size of each scale and not its
    // sign: a plain average of 2 and -2 would be 0.
    twice.m_[0][0] = 2.0f;
    twice.m_[1][1] = -2.0f;
    handler->set_matrix(twice);
    handler->line_style_width(40.0f);
    handler->draw_line_strip(tri, 2);
    EXPECT_EQ(4.0f, render_handler_vedidoze::shared_material().getThickness());
    EXPECT_EQ(nullptr, render_handler_vedidoze::shared_material().getTexture(0));

    // A strip of fewer than two points has no segment: no driver call, no
    // negative primitive count.
    driver.clearDraws();
    handler->draw_line_strip(tri, 1);
    handler->draw_line_strip(tri, 0);
    EXPECT_TRUE(drawCalls().empty());
}

// The display spans 0 to 9600 and 0 to 6400 with its edges included: a rectangle starting at 9600
// or ending at 0 touches it and counts, one starting at 9601 or ending at -1 does not. The last
// case covers the whole display with no corner inside, which a test of corners alone would miss.
TEST_F(RenderHandlerOnFakeDriver, VisibilityCountsTheEdgesOfTheDisplay)
{
    struct Case
    {
        rect r;
        bool visible;
    } cases[] = {
        {rect(100, 200, 100, 200), true},  {rect(9600, 9700, 0, 10), true},        {rect(9601, 9700, 0, 10), false},
        {rect(-100, 0, -100, 0), true},    {rect(-100, -1, 10, 20), false},        {rect(10, 20, 6400, 6500), true},
        {rect(10, 20, 6401, 6500), false}, {rect(-1e6f, 1e6f, -1e6f, 1e6f), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.visible, handler->is_visible(c.r)) << c.r.x_min << " " << c.r.y_min;
}

TEST_F(RenderHandlerOnFakeDriver, BlendModesPickTheirRendererAndMasksKeepTheirs)
{
    const int swfType = handler->get_material_renderer_type();
    ASSERT_GE(swfType, static_cast<int>(duz::video::EMT_BUILT_IN_COUNT));
    EXPECT_STREQ("MaterialRenderer_SWF", driver.getMaterialRendererName(static_cast<duz::u32>(swfType)));
    // A reference to the material the handlers share, so each read below shows the state left by
    // the latest call.
    duz::video::SMaterial& m = render_handler_vedidoze::shared_material();
    for (int mode = 0; mode <= 16; ++mode)
    {
        handler->set_blend_mode(mode);
        const bool own = mode == 3 || mode == 4 || mode == 13;
        EXPECT_EQ(own ? swfType : kTransparentTextureVertexAlpha, static_cast<int>(m.getMaterialType())) << mode;
        if (own)
        {
            // The mode travels in the material's parameter 0, which lets one registered renderer
            // tell multiply, screen and overlay apart.
            EXPECT_EQ(static_cast<float>(mode), m.getParam(0));
        }
    }
    // While a mask is submitted the blend mode changes nothing.
    handler->begin_submit_mask();
    handler->set_blend_mode(3);
    // Submitting a mask put type 0 in the material, and the blend mode set meanwhile must not
    // replace it.
    EXPECT_EQ(0u, m.getMaterialType());
    // Ends the mask in the order the handler expects, submit, end, disable, before the second
    // handler is made.
    handler->end_submit_mask();
    handler->disable_mask();

    // A second handler for the driver finds the renderer by its name.
    const duz::u32 renderers = driver.getMaterialRendererCount();
    render_handler_vedidoze second(&driver);
    EXPECT_EQ(swfType, second.get_material_renderer_type());
    // An unchanged count shows that the second handler reused the registered renderer instead of
    // adding another of the same name.
    EXPECT_EQ(renderers, driver.getMaterialRendererCount());
}

TEST_F(RenderHandlerOnFakeDriver, AnEmptyMovieRectangleDrawsNothing)
{
    // Closes the frame opened in SetUp() before another begins.
    handler->end_display();
    // Both x bounds are 100, so the movie is 0 wide and a view scale of 2 / width would divide by
    // zero. An infinity or NaN there would spread to each transformed vertex.
    handler->begin_display(rgba(), 0, 0, 480, 320, 100.0f, 100.0f, 0.0f, 6400.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(handler->get_view()[i])) << i;
    handler->fill_style_color(0, rgba(255, 0, 0, 255));
    const std::int16_t tri[6] = {0, 0, 400, 0, 0, 200};
    handler->draw_mesh_strip(tri, 3);
    handler->draw_bitmap(matrix(), nullptr, rect(0, 20, 0, 20), rect(0, 1, 0, 1), rgba(255, 255, 255, 255));
    handler->draw_line_strip(tri, 3);
    handler->end_display();
    // Checked after end_display(), so that vertices left in the batch would have had their chance
    // to be drawn.
    EXPECT_TRUE(drawCalls().empty());
}

TEST_F(RenderHandlerOnFakeDriver, EmptyRunsQueueNothingAndKeepTheBatchsType)
{
    handler->fill_style_color(0, rgba(255, 0, 0, 255));
    const std::int16_t quad[8] = {0, 0, 20, 0, 0, 20, 20, 20};
    handler->draw_mesh_strip(quad, 4);
    // A list of another primitive type would normally flush the strip. Being empty, it must return
    // before the type is compared, or the two quads would need two draws.
    handler->draw_triangle_list(quad, 0); // the shapes' lists arrive empty
    handler->draw_mesh_strip(quad, 4);
    EXPECT_EQ(EPT_TRIANGLE_STRIP, batch().m_primitive_type);
    // The first quad takes 4 + 1 places, its last vertex repeated. The second takes 1 + 4 + 1, its
    // first vertex repeated as well: 5 + 6 = 11.
    EXPECT_EQ(11, batch().m_count);
    handler->flush();
    ASSERT_EQ(1u, drawCalls().size());

    // Strips of one and two vertices never ask for a negative count.
    driver.clearDraws();
    handler->draw_mesh_strip(quad, 1);
    handler->flush();
    handler->draw_mesh_strip(quad, 2);
    handler->flush();
    for (const auto* d : drawCalls())
        EXPECT_GT(d->primitiveCount, 0u);
}

// A 16-bit index reaches 65,536 vertices, numbers 0 to 65535, so a longer run has to be split over
// several draws.
TEST_F(RenderHandlerOnFakeDriver, RunsLongerThanSixteenBitIndicesReachGoInPieces)
{
    handler->fill_style_color(0, rgba(255, 0, 0, 255));
    std::vector<std::int16_t> coords;
    for (int i = 0; i < 70002; ++i)
    {
        // Lays the points out in rows of 300. Both coordinates stay small, y ending at 70001 / 300
        // = 233, and fit 16 bits.
        coords.push_back(static_cast<std::int16_t>(i % 300));
        coords.push_back(static_cast<std::int16_t>(i / 300));
    }
    struct Case
    {
        bool strip;
        int vertices;
        // A list has 70002 / 3 = 23334 triangles, a strip 70000 - 2 = 69998.
        duz::u32 triangles; // at least, for strips (their joins add some)
    } cases[] = {{false, 70002, 23334}, {true, 70000, 69998}};
    for (const Case& c : cases)
    {
        driver.clearDraws();
        if (c.strip)
            handler->draw_mesh_strip(coords.data(), c.vertices);
        else
            handler->draw_triangle_list(coords.data(), c.vertices);
        handler->flush();
        duz::u32 primitives = 0;
        for (const auto* d : drawCalls())
        {
            EXPECT_LE(d->vertexCount, 65536u);
            primitives += d->primitiveCount;
        }
        // Both runs exceed one draw's reach. The exact count for the list shows that no triangle
        // is cut at a split. A strip's pieces must share two vertices at each split, or the
        // triangles spanning it would be lost.
        EXPECT_GE(drawCalls().size(), 2u);
        if (c.strip)
            EXPECT_GE(primitives, c.triangles);
        else
            EXPECT_EQ(primitives, c.triangles);
    }
    // Small runs after a large one never share a draw past 65,536 vertices.
    driver.clearDraws();
    const std::int16_t tri[6] = {0, 0, 20, 0, 0, 20};
    // 65,532 is a multiple of three just under the limit. One more triangle makes 65,535 and still
    // fits, a second would make 65,538, so the batch must flush among the ten small runs.
    handler->draw_triangle_list(coords.data(), 65532);
    for (int i = 0; i < 10; ++i)
        handler->draw_triangle_list(tri, 3);
    handler->flush();
    for (const auto* d : drawCalls())
        EXPECT_LE(d->vertexCount, 65536u);
}

// ---- the batch on its own ----

struct VertexRun
{
    // These vectors own the memory that arrays points into. The run has to outlive the
    // queueBuffer() call, and a copy's arrays would still point at the original's vectors.
    std::vector<duz::core::vector3df> positions;
    std::vector<duz::core::vector2df> uvs;
    std::vector<duz::video::SColor> colors;
    duz::video::S3DVertexComponentArrays arrays;

    // Vertex i gets x = x0 + i, so a test can tell from the x alone which run and which vertex a
    // batch entry came from.
    explicit VertexRun(int n, float x0 = 0)
    {
        for (int i = 0; i < n; ++i)
        {
            positions.push_back(duz::core::vector3df(x0 + static_cast<float>(i), 0, 0));
            uvs.push_back(duz::core::vector2df(0, 0));
            colors.push_back(duz::video::SColor(255, 255, 255, 255));
        }
        // The addresses are taken after the loop, since push_back() may move a vector's storage.
        // The strides are the element sizes: three floats make 12 bytes, two make 8 and a packed
        // colour 4.
        arrays.Position.Data = positions.data();
        arrays.Position.Stride = 12;
        arrays.TexCoord[0].Stream.Data = uvs.data();
        arrays.TexCoord[0].Stream.Stride = 8;
        arrays.Color0.Type = duz::video::S3DVertexComponentArrays::ECT_UNSIGNED_BYTE;
        arrays.Color0.Data = colors.data();
        arrays.Color0.Stride = 4;
    }
};

// Drives the batch without a handler, so the tests set its driver, material and mode directly.
class BatchOnFakeDriver : public ::testing::Test
{
protected:
    void SetUp() override { batch.m_driver = &driver; }
    std::vector<const testsupport::FakeVideoDriver::DrawRecord*> drawCalls() const
    {
        std::vector<const testsupport::FakeVideoDriver::DrawRecord*> out;
        for (const auto& d : driver.draws())
            if (d.call == "drawVertexPrimitiveList")
                out.push_back(&d);
        return out;
    }
    // Outlives the batch, which holds a plain pointer to it.
    testsupport::FakeVideoDriver driver;
    BufferedRenderer batch;
};

TEST_F(BatchOnFakeDriver, TwoStripsJoinIntoOneDrawWithDegenerateTriangles)
{
    VertexRun a(4, 0), b(4, 10);
    batch.queueBuffer(a.arrays, 4, 2, EPT_TRIANGLE_STRIP);
    batch.queueBuffer(b.arrays, 4, 2, EPT_TRIANGLE_STRIP);
    ASSERT_EQ(11, batch.m_count);
    // a0 a1 a2 a3 a3 b0 b0 b1 b2 b3 b3
    const float xs[11] = {0, 1, 2, 3, 3, 10, 10, 11, 12, 13, 13};
    for (int i = 0; i < 11; ++i)
    {
        EXPECT_EQ(xs[i], batch.m_positions[i].X) << i;
        // The join repeats whole vertices rather than indices, so the indices simply count up from
        // 0.
        EXPECT_EQ(i, batch.m_indices[i]);
    }
    batch.flush();
    const auto calls = drawCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(11u, calls[0]->vertexCount);
    // 11 - 2 = 9 triangles. Four are real, two from each strip; the other five repeat a vertex,
    // have no area and draw nothing.
    EXPECT_EQ(9u, calls[0]->primitiveCount);
    EXPECT_EQ(3u, calls[0]->vertexType);
    EXPECT_EQ(0, batch.m_count);
}

TEST_F(BatchOnFakeDriver, AChangeOfPrimitiveTypeOrOfMaterialFlushes)
{
    duz::video::SMaterial plain;
    batch.setMaterial(plain);
    VertexRun a(4), t(6);
    batch.queueBuffer(a.arrays, 4, 2, EPT_TRIANGLE_STRIP);
    batch.queueBuffer(t.arrays, 6, 2, EPT_TRIANGLES);
    ASSERT_EQ(1u, drawCalls().size());
    // Lists need no join, so the six vertices are queued without repeats.
    EXPECT_EQ(6, batch.m_count);
    EXPECT_EQ(EPT_TRIANGLES, batch.m_primitive_type);

    // A texture matrix absent on one side counts as equal: no flush.
    duz::video::SMaterial withMatrix;
    withMatrix.setTextureMatrix(0, duz::core::CMatrix4<float>());
    // Tried in both directions, the matrix appearing and then disappearing, since the comparison
    // must hold whichever side lacks it.
    batch.setMaterial(withMatrix);
    batch.setMaterial(plain);
    EXPECT_EQ(1u, drawCalls().size());
    EXPECT_EQ(6, batch.m_count);
    // Any other difference does.
    duz::video::SMaterial thick;
    thick.setThickness(3.0f);
    batch.setMaterial(thick);
    EXPECT_EQ(2u, drawCalls().size());
    // The six waiting vertices go out as two triangles under the old material, before the thick
    // one takes its place.
    EXPECT_EQ(2u, drawCalls()[1]->primitiveCount);
    // Culling never survives into the batch.
    thick.setFlag(duz::video::EMF_BACK_FACE_CULLING, true);
    batch.setMaterial(thick);
    // Movie matrices can mirror a shape, which reverses its winding, and culling would then make
    // it vanish.
    EXPECT_FALSE(batch.m_material.getFlag(duz::video::EMF_BACK_FACE_CULLING));
}

// In this mode a flush moves m_start up to m_count instead of emptying the batch. Drawn vertices
// stay in place, and m_count - m_start is what still waits to be drawn.
TEST_F(BatchOnFakeDriver, KeepingModeAppendsAfterWhatItDrewWithIndicesFromTheNewStart)
{
    batch.m_mode = render_handler::BUFFER_KEEP;
    VertexRun a(6), b(3, 50);
    batch.queueBuffer(a.arrays, 6, 2, EPT_TRIANGLES);
    batch.flush();
    EXPECT_EQ(6, batch.m_start);
    EXPECT_EQ(6, batch.m_count);
    batch.queueBuffer(b.arrays, 3, 1, EPT_TRIANGLES);
    EXPECT_EQ(9, batch.m_count);
    // Indices count from m_start, not from the front of the arrays: the vertex stored at place 6
    // is number 0 of the second draw.
    EXPECT_EQ(0, batch.m_indices[6]);
    EXPECT_EQ(2, batch.m_indices[8]);
    EXPECT_EQ(50.0f, batch.m_positions[6].X);
    batch.flush();
    ASSERT_EQ(2u, drawCalls().size());
    EXPECT_EQ(3u, drawCalls()[1]->vertexCount);
    EXPECT_EQ(1u, drawCalls()[1]->primitiveCount);

    // An empty flush draws nothing: start becomes count here, count 0 in
    // the emptying mode.
    batch.flush();
    EXPECT_EQ(9, batch.m_start);
    EXPECT_EQ(2u, drawCalls().size());
    batch.m_mode = render_handler::BUFFER_EMPTY_ON_FLUSH;
    // Assigning m_mode does not touch the counters, so the positions left by the keeping mode are
    // cleared by hand.
    batch.m_start = 0;
    batch.m_count = 0;
    batch.flush();
    EXPECT_EQ(0, batch.m_count);
    EXPECT_EQ(2u, drawCalls().size());
}

// The 1000 vertices fit, but 30 more would not, so the batch sends what it holds and starts again
// at the front. The primitive count passed is 0 throughout, yet the runs are queued in full: the
// vertex count decides.
TEST_F(BatchOnFakeDriver, AFullBatchFlushesBeforeItGrows)
{
    VertexRun big(1000), more(30, 2000);
    batch.queueBuffer(big.arrays, 1000, 0, EPT_TRIANGLES);
    batch.queueBuffer(more.arrays, 30, 0, EPT_TRIANGLES);
    ASSERT_EQ(1u, drawCalls().size());
    EXPECT_EQ(1000u, drawCalls()[0]->vertexCount);
    EXPECT_EQ(30, batch.m_count);
    EXPECT_EQ(2000.0f, batch.m_positions[0].X);
    // A run larger than the batch grows it.
    VertexRun huge(3000);
    batch.queueBuffer(huge.arrays, 3000, 0, EPT_TRIANGLES);
    // Room for the run plus the two repeated vertices that joining a strip can add: 3000 + 2.
    EXPECT_GE(batch.m_capacity, 3002);
    EXPECT_EQ(3000, batch.m_count);
}

} // namespace

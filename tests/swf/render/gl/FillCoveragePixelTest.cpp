// Filled shapes through the player on Mesa leave no pixel of their inside
// unpainted: seeded random movies of star-shaped outlines, cut into pieces
// of several solid fills and placed turned and scaled over a contrasting
// background, show a fill colour of the topmost shape at every pixel well
// inside it; masked content shows in every pixel well inside its mask
// (and in the intersection of nested masks) and nowhere well outside.
// Before the triangles of a shape met corner to corner, a few pixels in a
// few of these movies showed what lay behind.
#include "base/smart_ptr.h"
#include "display/player.h"
#include "display/root.h"
#include "render/render_handler.h"
#include "render/render_handler_vedidoze.h"
#include "support/GLTestSupport.h"
#include "support/StarShapes.h"
#include "support/SwfWriter.h"
#include "support/TimelineBuilder.h"
#include "video/CEGLContext.h"
#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

using testsupport::SwfWriter;

const int kStageWidth = 480;
const int kStageHeight = 320;

struct Colour
{
    int r, g, b;
    bool near(int rr, int gg, int bb) const
    {
        return std::abs(r - rr) <= 2 && std::abs(g - gg) <= 2 && std::abs(b - bb) <= 2;
    }
};

// Pixels this far inside an outline are the shape's whatever the edges'
// anti-aliasing, rounding to twips and curve tolerance do.
const double kMargin = 1.5;

// A placement, turned, scaled and moved (twips), as the movie holds it and
// as the test's own geometry applies it.
struct Placed
{
    double a, b, c, d, tx, ty; // x' = a x + c y + tx, y' = b x + d y + ty
    double radius;             // the placed shape's reach from (tx, ty)
};

// A random turn and scale, moved so that the shape lies on the stage
// where it fits.
Placed randomPlacement(std::mt19937& random, double radius)
{
    const double angle = testsupport::uniformIn(random, 0, 2 * M_PI);
    const double scale = testsupport::uniformIn(random, 0.6, 1.3);
    const double reach = radius * scale;
    Placed p;
    // The matrix holds 16.16 values: the test's own geometry uses the same.
    const auto fixed = [](double v) { return static_cast<double>(std::lround(v * 65536)) / 65536; };
    p.a = fixed(scale * std::cos(angle));
    p.b = fixed(scale * std::sin(angle));
    p.c = -p.b;
    p.d = p.a;
    p.tx = std::lround(testsupport::uniformIn(random, reach, 9600 - reach));
    p.ty = std::lround(testsupport::uniformIn(random, reach, 6400 - reach));
    p.radius = reach;
    if (9600 < 2 * reach)
        p.tx = 4800;
    if (6400 < 2 * reach)
        p.ty = 3200;
    return p;
}

SwfWriter::Matrix placementMatrix(const Placed& p)
{
    SwfWriter::Matrix m;
    m.hasScale = true;
    m.scaleX = static_cast<std::int32_t>(std::lround(p.a * 65536));
    m.scaleY = static_cast<std::int32_t>(std::lround(p.d * 65536));
    m.hasRotate = true;
    m.rotate0 = static_cast<std::int32_t>(std::lround(p.b * 65536));
    m.rotate1 = static_cast<std::int32_t>(std::lround(p.c * 65536));
    m.translateX = static_cast<std::int32_t>(p.tx);
    m.translateY = static_cast<std::int32_t>(p.ty);
    return m;
}

// The signed distance in pixels from the pixel centre (px, py) to the
// outline as placed: positive inside.
double insideBy(const testsupport::Star& s, const Placed& p, double px, double py)
{
    // Beyond the star's reach the outline is at least that far.
    const double reach = p.radius / 20;
    const double away = std::hypot(px - p.tx / 20, py - p.ty / 20) - reach;
    if (away > 2 * kMargin)
        return -away;
    // The placement's inverse takes the pixel back to the star's twips,
    // where distances shrink by the scale.
    const double det = p.a * p.d - p.b * p.c;
    const double x = px * 20 - p.tx, y = py * 20 - p.ty;
    const double sx = (p.d * x - p.c * y) / det, sy = (-p.b * x + p.a * y) / det;
    return s.insideBy(sx, sy) * std::sqrt(std::fabs(det)) / 20;
}

class FillCoverage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::holdGLDriver());
        ASSERT_NO_FATAL_FAILURE(testsupport::openOffscreenGLDriver(m_gl, kStageWidth, kStageHeight, m_driver));
        m_handler.reset(new swf::render_handler_vedidoze(m_driver));
        swf::set_render_handler(m_handler.get());
        testsupport::MemoryMovieFiles::clear();
        swf::register_file_opener_callback(testsupport::MemoryMovieFiles::open);
    }
    void TearDown() override
    {
        swf::register_file_opener_callback(nullptr);
        testsupport::MemoryMovieFiles::clear();
        swf::set_render_handler(nullptr);
        m_handler.reset();
        testsupport::closeOffscreenGLDriver(m_gl, m_driver);
    }

    // Loads the movie and draws its first frame over its background.
    void draw(const std::vector<std::uint8_t>& movie)
    {
        testsupport::MemoryMovieFiles::add("fills.swf", movie);
        swf::smart_ptr<swf::player> player = new swf::player(nullptr);
        swf::smart_ptr<swf::root> root = player->load_file("fills.swf");
        ASSERT_TRUE(root);
        root->set_display_viewport(0, 0, kStageWidth, kStageHeight);
        const swf::rgba bg = root->get_background_color();
        m_driver->setClearColor(duz::video::SColor(255, bg.r, bg.g, bg.b));
        m_driver->beginScene();
        m_driver->clearBuffers(3);
        root->display();
        m_driver->endScene();
        m_pixels = testsupport::readOffscreenPixels(kStageWidth, kStageHeight);
        root = nullptr;
        player = nullptr;
        testsupport::MemoryMovieFiles::clear();
    }
    Colour at(int x, int y) const
    {
        const std::size_t i = static_cast<std::size_t>(((kStageHeight - 1 - y) * kStageWidth + x) * 4);
        return Colour{m_pixels[i], m_pixels[i + 1], m_pixels[i + 2]};
    }

    duz::video::CEGLContext m_gl;
    duz::video::IVideoDriver* m_driver = nullptr;
    std::unique_ptr<swf::render_handler_vedidoze> m_handler;
    std::vector<duz::u8> m_pixels;
};

SwfWriter::Movie stageHeader()
{
    SwfWriter::Movie header;
    header.frameRect[1] = kStageWidth * 20;
    header.frameRect[3] = kStageHeight * 20;
    return header;
}

TEST_F(FillCoverage, NoPixelWellInsideAFillShowsWhatIsBehindIt)
{
    std::mt19937 random(145014);
    int checked = 0;
    for (int movie = 0; movie < 40; ++movie)
    {
        SCOPED_TRACE("movie " + std::to_string(movie));
        // Three shapes, one over another, each in colours of its own; the
        // background is blue and no fill has any blue.
        const int shapes = 3;
        std::vector<testsupport::Star> stars;
        std::vector<Placed> placed;
        std::vector<std::vector<SwfWriter::FillStyle>> fills;
        testsupport::TimelineBuilder t;
        testsupport::TimelineBuilder::Frame f;
        f.background(0, 0, 255);
        for (int k = 0; k < shapes; ++k)
        {
            stars.push_back(testsupport::randomStar(random, 3));
            placed.push_back(randomPlacement(random, stars.back().radius()));
            fills.push_back({SwfWriter::FillStyle::solid(static_cast<std::uint8_t>(60 + 80 * k), 40, 0),
                             SwfWriter::FillStyle::solid(static_cast<std::uint8_t>(60 + 80 * k), 120, 0),
                             SwfWriter::FillStyle::solid(static_cast<std::uint8_t>(60 + 80 * k), 200, 0)});
            SwfWriter shape;
            const std::int32_t bounds[4] = {-3000, 3000, -3000, 3000};
            shape.defineShape(22, static_cast<std::uint16_t>(k + 1), bounds,
                              testsupport::starShapeBody(stars.back(), fills.back(), 22));
            t.raw(shape.bytes());
            SwfWriter::Placement p;
            p.depth = static_cast<std::uint16_t>(k + 1);
            p.characterId = static_cast<std::uint16_t>(k + 1);
            p.matrix = placementMatrix(placed.back());
            f.raw(SwfWriter().placeObject(p).bytes());
        }
        ASSERT_NO_FATAL_FAILURE(draw(t.movie({f}, stageHeader())));
        int holes = 0;
        for (int y = 0; y < kStageHeight; ++y)
            for (int x = 0; x < kStageWidth; ++x)
            {
                const double px = x + 0.5, py = y + 0.5;
                // The topmost shape well inside which this pixel lies, when
                // no shape above comes near it.
                int owner = -1;
                for (int k = shapes - 1; k >= 0; --k)
                {
                    const double d = insideBy(stars[k], placed[k], px, py);
                    if (d >= kMargin)
                    {
                        owner = k;
                        break;
                    }
                    if (d > -kMargin)
                        break;
                }
                if (owner < 0)
                    continue;
                ++checked;
                const Colour c = at(x, y);
                bool ok = false;
                for (const SwfWriter::FillStyle& s : fills[owner])
                    ok = ok || c.near(s.r, s.g, s.b);
                if (!ok && ++holes <= 4)
                    ADD_FAILURE() << "pixel " << x << ", " << y << " inside shape " << owner << " shows " << c.r
                                  << ", " << c.g << ", " << c.b;
            }
        EXPECT_EQ(0, holes);
    }
    EXPECT_GT(checked, 40 * 20000);
}

// Masked content shows in every pixel well inside its masks and in none
// well outside them: a stage-wide green square under one random star mask,
// or under two nested ones (the inner cut to the outer by the handler).
TEST_F(FillCoverage, MaskedContentShowsInsideItsMasksOnly)
{
    std::mt19937 random(145015);
    int inside = 0, outside = 0;
    for (int movie = 0; movie < 120; ++movie)
    {
        SCOPED_TRACE("movie " + std::to_string(movie));
        const int masks = 1 + movie % 2;
        std::vector<testsupport::Star> stars;
        std::vector<Placed> placed;
        testsupport::TimelineBuilder t;
        t.square(10, 9600, 0, 255, 0);
        testsupport::TimelineBuilder::Frame f;
        f.background(0, 0, 255);
        const std::vector<SwfWriter::FillStyle> fills = {SwfWriter::FillStyle::solid(255, 0, 0),
                                                         SwfWriter::FillStyle::solid(255, 255, 0)};
        for (int k = 0; k < masks; ++k)
        {
            stars.push_back(testsupport::randomStar(random, 2));
            placed.push_back(randomPlacement(random, stars.back().radius()));
            SwfWriter shape;
            const std::int32_t bounds[4] = {-3000, 3000, -3000, 3000};
            shape.defineShape(22, static_cast<std::uint16_t>(k + 1), bounds,
                              testsupport::starShapeBody(stars.back(), fills, 22));
            t.raw(shape.bytes());
            SwfWriter::Placement p;
            p.depth = static_cast<std::uint16_t>(k + 1);
            p.characterId = static_cast<std::uint16_t>(k + 1);
            p.matrix = placementMatrix(placed.back());
            p.clipDepth = 3;
            f.raw(SwfWriter().placeObject(p).bytes());
        }
        f.place(3, 10);
        ASSERT_NO_FATAL_FAILURE(draw(t.movie({f}, stageHeader())));
        int wrong = 0;
        for (int y = 0; y < kStageHeight; ++y)
            for (int x = 0; x < kStageWidth; ++x)
            {
                double least = 1e30;
                for (int k = 0; k < masks; ++k)
                    least = std::min(least, insideBy(stars[k], placed[k], x + 0.5, y + 0.5));
                const Colour c = at(x, y);
                if (least >= kMargin)
                {
                    ++inside;
                    if (!c.near(0, 255, 0) && ++wrong <= 4)
                        ADD_FAILURE() << "pixel " << x << ", " << y << " inside the mask shows " << c.r << ", "
                                      << c.g << ", " << c.b;
                }
                else if (least <= -kMargin)
                {
                    ++outside;
                    if (!c.near(0, 0, 255) && ++wrong <= 4)
                        ADD_FAILURE() << "pixel " << x << ", " << y << " outside the mask shows " << c.r << ", "
                                      << c.g << ", " << c.b;
                }
            }
        EXPECT_EQ(0, wrong);
    }
    EXPECT_GT(inside, 120 * 5000);
    EXPECT_GT(outside, 120 * 50000);
}

} // namespace

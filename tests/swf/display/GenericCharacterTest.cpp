// Generic characters: the instance a definition makes by default, its
// hidden state and hit test, and shapes, morphs and bitmaps drawn with the
// instance's world values and its parent's pixel scale.
#include "DisplayTestSupport.h"

#include "base/ev_file.h"
#include "display/generic_character.h"
#include "movie/mesh_set.h"
#include "movie/morph2.h"
#include "movie/movie_def_impl.h"
#include "movie/shape.h"
#include "movie/tag_loader.h"
#include "support/SwfWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

using displaytest::BoxDef;
using displaytest::DisplayTest;
using displaytest::TestClip;
using displaytest::trace;
using testsupport::SwfWriter;

typedef std::vector<std::string> Lines;

TEST_F(DisplayTest, AnInstanceHoldsItsDefinitionWhileItLives)
{
    swf::smart_ptr<swf::character_def> def = new BoxDef(m_player.get_ptr(), swf::rect(0, 100, 0, 100));
    const int before = def->get_ref_count();
    swf::character* instance = def->create_character_instance(nullptr, 7);
    EXPECT_EQ(def->get_ref_count(), before + 1);
    EXPECT_EQ(instance->get_character_def(), def.get_ptr());
    EXPECT_EQ(instance->get_id(), 7);
    EXPECT_EQ(instance->get_player(), m_player.get_ptr());
    EXPECT_TRUE(instance->is(1));
    EXPECT_FALSE(instance->is(2));

    // Only the heap holds it now: the next pass frees it.
    m_player->set_as_garbage();
    m_player->clear_garbage();
    EXPECT_EQ(def->get_ref_count(), before);

    // A definition whose player is gone makes instances of no player.
    swf::smart_ptr<swf::character_def> orphan = new BoxDef(nullptr, swf::rect());
    swf::smart_ptr<swf::character> lone = orphan->create_character_instance(nullptr, 1);
    EXPECT_EQ(lone->get_player(), nullptr);
    EXPECT_EQ(orphan->get_ref_count(), 2);
    lone = nullptr;
    EXPECT_EQ(orphan->get_ref_count(), 1);
}

int s_hookCalls = 0;
void countingHook(swf::render_state&, void*)
{
    ++s_hookCalls;
}

TEST_F(DisplayTest, AHiddenInstanceDrawsNothingButStillAnswersHitTests)
{
    swf::smart_ptr<TestClip> clip = new TestClip(m_player.get_ptr(), nullptr, "clip");
    swf::smart_ptr<swf::character_def> def = new BoxDef(m_player.get_ptr(), swf::rect(0, 2000, 0, 1000));
    swf::smart_ptr<swf::character> box = def->create_character_instance(clip.get_ptr(), 1);
    swf::matrix at;
    at.m_[0][2] = 400;
    clip->list.add_display_object(box.get_ptr(), 1, false, swf::cxform(), at, swf::effect(), 0, 0);
    box->set_display_callback(countingHook, nullptr);
    s_hookCalls = 0;

    clip->list.display();
    EXPECT_EQ(trace(), (Lines{"box drawn at 400"}));
    EXPECT_EQ(s_hookCalls, 1);

    box->set_visible(false);
    trace().clear();
    clip->list.display();
    box->display();
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ(s_hookCalls, 1);

    // Points in the parent's space, taken back through the local matrix.
    EXPECT_EQ(box->get_topmost_mouse_entity(400, 0), box.get_ptr());
    EXPECT_EQ(box->get_topmost_mouse_entity(2400, 1000), box.get_ptr());
    EXPECT_EQ(box->get_topmost_mouse_entity(399, 500), nullptr);
    EXPECT_EQ(box->get_topmost_mouse_entity(2401, 500), nullptr);
}

const std::int32_t kSquare[4] = {0, 1000, 0, 1000};
const std::int32_t kBigSquare[4] = {0, 3000, 0, 3000};

// A closed square of the given side from the origin, fill 1 on the given
// side, as shape records.
std::vector<std::uint8_t> squareRecords(int side, bool fillOnRight, int lineStyle)
{
    SwfWriter w;
    w.shapeBitWidths(1, 1);
    SwfWriter::StyleChange c;
    c.moveTo = std::make_pair(0, 0);
    if (fillOnRight)
        c.fill1 = 1;
    else
        c.fill0 = 1;
    if (lineStyle)
        c.line = static_cast<std::uint32_t>(lineStyle);
    w.shapeStyleChange(c, 1, 1);
    w.shapeStraightEdge(side, 0).shapeStraightEdge(0, side).shapeStraightEdge(-side, 0).shapeStraightEdge(0, -side);
    return w.shapeEnd().bytes();
}

// A movie whose dictionary holds a red square shape (1) and a morph from a
// green square of 1000 to one of 3000 twips (2).
class DrawnInstances : public DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        swf::clears_tag_loaders();
        swf::ensure_loaders_registered();
        swf::set_curve_max_pixel_error(1.0f);

        SwfWriter shapeBody;
        shapeBody.styleArrays({SwfWriter::FillStyle::solid(255, 0, 0)}, {}, 2).raw(squareRecords(1000, false, 0));
        SwfWriter::MorphFill green;
        green.startColor = {0, 0, 200, 0, 255};
        green.endColor = {0, 0, 100, 0, 255};
        SwfWriter w;
        w.defineShape(2, 1, kSquare, shapeBody.bytes())
            .defineMorphShape(46, 2, kSquare, kBigSquare, {green}, {SwfWriter::MorphLine()},
                              squareRecords(1000, true, 1), squareRecords(3000, true, 1))
            .showFrame()
            .end();
        m_bytes = SwfWriter::movie(w.bytes());
        m_movie = new swf::movie_def_impl(m_player.get_ptr(), swf::DO_LOAD_BITMAPS, swf::DO_LOAD_FONT_SHAPES);
        m_movie->read(new swf::ev_file(swf::ev_file::memory_buffer, static_cast<int>(m_bytes.size()), m_bytes.data()));

        // The parent moved 10 pixels right, red replaced by 10, alpha less
        // 55, drawn at twice the movie's pixel size.
        m_clip = new TestClip(m_player.get_ptr(), nullptr, "clip");
        m_clip->pixelScale = 2.0f;
        m_clip->set_member("_x", swf::as_value(10));
        m_clip->m_cxform.m_[0][0] = 0;
        m_clip->m_cxform.m_[0][1] = 10;
        m_clip->m_cxform.m_[3][1] = -55;
        m_clip->m_world_cxform_dirty = true;
    }
    void TearDown() override
    {
        m_clip = nullptr;
        m_movie = nullptr;
        swf::clears_tag_loaders();
        DisplayTest::TearDown();
    }

    // An instance of the definition placed in the clip, 5 pixels down.
    swf::character* place(swf::character_def* def, float ratio)
    {
        swf::character* ch = def->create_character_instance(m_clip.get_ptr(), def->get_id());
        swf::matrix at;
        at.m_[1][2] = 100;
        m_clip->list.add_display_object(ch, 1, true, swf::cxform(), at, swf::effect(), ratio, 0);
        return ch;
    }

    void expectWorldTransform(size_t callIndex)
    {
        ASSERT_GT(m_renderer.calls.size(), callIndex + 1);
        const testsupport::RenderCall& m = m_renderer.calls[callIndex];
        ASSERT_EQ(m.op, "set_matrix");
        EXPECT_FLOAT_EQ(m.matrix.m_[0][2], 200.0f);
        EXPECT_FLOAT_EQ(m.matrix.m_[1][2], 100.0f);
        const testsupport::RenderCall& cx = m_renderer.calls[callIndex + 1];
        ASSERT_EQ(cx.op, "set_cxform");
        EXPECT_EQ(cx.cxform, m_clip->m_cxform);
    }

    std::vector<std::uint8_t> m_bytes;
    swf::smart_ptr<swf::movie_def_impl> m_movie;
    swf::smart_ptr<TestClip> m_clip;
};

TEST_F(DrawnInstances, AShapeWithWorldValuesAtItsParentsPixelScale)
{
    swf::shape_character_def* shape = dynamic_cast<swf::shape_character_def*>(m_movie->get_character_def(1));
    ASSERT_NE(shape, nullptr);
    place(shape, 0);
    m_clip->list.display();
    expectWorldTransform(0);
    EXPECT_EQ(m_renderer.ops(), (Lines{"set_matrix", "set_cxform", "fill_style_color", "draw_mesh_strip"}));
    EXPECT_EQ(m_renderer.calls[2].color, swf::rgba(255, 0, 0, 255));
    // 20 twips a pixel, at twice the size: a tolerance of 10 wanted, a set
    // built at three quarters of it.
    ASSERT_EQ(shape->get_cached_meshes().size(), 1);
    EXPECT_FLOAT_EQ(shape->get_cached_meshes()[0]->get_error_tolerance(), 7.5f);

    // A vanishing scale draws nothing and builds nothing.
    m_renderer.calls.clear();
    m_clip->set_member("_xscale", swf::as_value(0));
    m_clip->set_member("_yscale", swf::as_value(0));
    m_clip->list.display();
    EXPECT_TRUE(m_renderer.calls.empty());
    EXPECT_EQ(shape->get_cached_meshes().size(), 1);
}

TEST_F(DrawnInstances, AMorphAtItsInstancesRatio)
{
    swf::morph2_character_def* morph = dynamic_cast<swf::morph2_character_def*>(m_movie->get_character_def(2));
    ASSERT_NE(morph, nullptr);
    place(morph, 0.5f);
    m_clip->list.display();
    expectWorldTransform(0);
    EXPECT_FLOAT_EQ(morph->get_last_ratio(), 0.5f);
    ASSERT_NE(morph->get_mesh(), nullptr);
    EXPECT_FLOAT_EQ(morph->get_mesh()->get_error_tolerance(), 7.5f);
    swf::rect bound;
    morph->get_bound(&bound);
    EXPECT_FLOAT_EQ(bound.x_max, 2000.0f);
    bool filled = false;
    for (const testsupport::RenderCall& c : m_renderer.calls)
    {
        if (c.op == "fill_style_color")
        {
            EXPECT_EQ(c.color, swf::rgba(0, 150, 0, 255));
            filled = true;
        }
    }
    EXPECT_TRUE(filled);
    // The outline between the two squares: 2000 twips a side.
    swf::smart_ptr<swf::character> shown = m_clip->list.get_character_at_depth(1);
    EXPECT_EQ(shown->get_width(), 2000.0f);
}

TEST_F(DrawnInstances, ABitmapOverItsBoundsTintedByTheWorldColourTransform)
{
    swf::smart_ptr<swf::bitmap_character> bitmap =
        new swf::bitmap_character(m_player.get_ptr(), new swf::bitmap_info(16, 8));
    place(bitmap.get_ptr(), 0);
    m_clip->list.display();
    ASSERT_EQ(m_renderer.ops(), (Lines{"draw_bitmap"}));
    const testsupport::RenderCall& c = m_renderer.calls[0];
    EXPECT_EQ(c.bitmap, bitmap->get_bitmap_info());
    EXPECT_FLOAT_EQ(c.matrix.m_[0][2], 200.0f);
    EXPECT_FLOAT_EQ(c.matrix.m_[1][2], 100.0f);
    EXPECT_EQ(c.rect.x_max, 320.0f);
    EXPECT_EQ(c.rect.y_max, 160.0f);
    EXPECT_EQ(c.uv.x_min, 0.0f);
    EXPECT_EQ(c.uv.x_max, 1.0f);
    EXPECT_EQ(c.uv.y_max, 1.0f);
    EXPECT_EQ(c.color, swf::rgba(10, 255, 255, 200));

    // Without a bitmap (no render handler made one) nothing is drawn and
    // nothing is hit.
    m_renderer.calls.clear();
    swf::smart_ptr<swf::bitmap_character> empty = new swf::bitmap_character(m_player.get_ptr(), nullptr);
    swf::character* ch = place(empty.get_ptr(), 0);
    m_clip->list.display();
    EXPECT_TRUE(m_renderer.calls.empty());
    EXPECT_EQ(ch->get_topmost_mouse_entity(0, 100), nullptr);
}

} // namespace

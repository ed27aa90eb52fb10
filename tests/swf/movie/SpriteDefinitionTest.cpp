// DefineSprite records: the sprite's own timeline, what it refuses, and
// what it asks of its movie.
#include "MovieTestSupport.h"

#include "movie/place_object.h"
#include "movie/sprite_definition.h"
#include "support/SwfWriter.h"

using movietest::countLogLines;
using testsupport::SwfWriter;

namespace
{

// Loads movies that hold a sprite definition and checks which records the sprite keeps in its own
// frames, which it refuses with a log line, and which questions it passes to the movie. The
// fixture holds one movie reference for each test and drops it at the end; the sprite pointers
// used in the tests belong to that movie and are good only while it lives. Two tests build a
// sprite with no movie at all, to check its answers in that state. The last tests cover records
// that claim more frames, bytes or nesting than they deliver.
typedef std::vector<std::uint8_t> SpriteBytes;

class SpriteDefinitions : public movietest::MovieLoadingTest
{
protected:
    void SetUp() override
    {
        movietest::MovieLoadingTest::SetUp();
        swf::ensure_loaders_registered();
        // Some tests never load a movie; the null tells TearDown that there is nothing to drop.
        m_movie = nullptr;
    }
    void TearDown() override
    {
        // The movie is released before the base class tears down what it was loaded under.
        if (m_movie)
            m_movie->drop_ref();
        movietest::MovieLoadingTest::TearDown();
    }

    // Wraps the records in a sprite, puts it in a one-frame movie and looks it up by id. Returns
    // null if the id isn't a sprite. It overwrites m_movie without releasing it, so a second call
    // in one test must come after a drop_ref.
    swf::sprite_definition* loadSprite(std::uint16_t frameCount, const SpriteBytes& records, int id = 5)
    {
        SwfWriter w;
        w.defineSprite(static_cast<std::uint16_t>(id), frameCount, records).showFrame().end();
        m_movie = load(SwfWriter::movie(w.bytes()));
        return dynamic_cast<swf::sprite_definition*>(m_movie->get_character_def(id));
    }

    swf::movie_def_impl* m_movie;
};

TEST_F(SpriteDefinitions, FrameCountZeroIsOneFrame)
{
    // A claimed count of 0 is raised to 1, so frame 0 has a playlist and frame 1 is the first
    // without one.
    swf::sprite_definition* s = loadSprite(0, SwfWriter().showFrame().end().bytes());
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(1, s->get_frame_count());
    EXPECT_TRUE(s->is(10) && s->is(8) && s->is(9));
    EXPECT_FALSE(s->is(7));
    // This only checks that frame 0 has a playlist: the expression gives s when the list is there
    // and null when it isn't.
    EXPECT_EQ(s, s->get_playlist(0) ? s : nullptr);
    EXPECT_EQ(nullptr, s->get_playlist(1));
    EXPECT_EQ(nullptr, s->get_init_actions(0));
}

TEST_F(SpriteDefinitions, ControlRecordsLandInTheSpritesFrames)
{
    // Character 2 is never defined; the placement is still stored, since the tag is only kept here
    // and not executed.
    SwfWriter::Placement p;
    p.depth = 1;
    p.characterId = 2;
    swf::sprite_definition* s =
        loadSprite(2, SwfWriter().placeObject(p).showFrame().removeObject2(1).showFrame().end().bytes());
    ASSERT_NE(nullptr, s);
    ASSERT_EQ(2, s->get_frame_count());
    ASSERT_EQ(1, s->get_playlist(0)->size());
    ASSERT_EQ(1, s->get_playlist(1)->size());
    EXPECT_NE(nullptr, dynamic_cast<swf::place_object_2*>((*s->get_playlist(0))[0]));
    EXPECT_TRUE((*s->get_playlist(1))[0]->is_remove_tag());
    // The movie's own frame got none of them.
    EXPECT_EQ(0, m_movie->get_playlist(0)->size());
}

TEST_F(SpriteDefinitions, DefinitionsInsideAreRefusedAndFreed)
{
    // A DefineBits (an empty bitmap) inside the sprite: refused, logged, and
    // (held through a counted pointer) freed; the leak checker watches.
    swf::sprite_definition* s =
        loadSprite(1, SwfWriter().record(6, {9, 0}).showFrame().end().bytes());
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(1, countLogLines("add_bc appears in sprite tags!"));
    // The refused bitmap isn't handed on to the movie either, so neither dictionary knows id 9.
    EXPECT_EQ(nullptr, m_movie->get_bitmap_character(9));
    EXPECT_EQ(nullptr, s->get_bitmap_character(9));

    // A sprite inside a sprite likewise.
    m_movie->drop_ref();
    SpriteBytes inner = SwfWriter().defineSprite(8, 1, SwfWriter().showFrame().end().bytes()).bytes();
    // The line above gave up the first movie, so s is no longer usable and m_movie can be
    // overwritten without losing a reference.
    loadSprite(1, SwfWriter().raw(inner).showFrame().end().bytes());
    EXPECT_EQ(1, countLogLines("add_character tag appears in sprite tags!"));
    EXPECT_EQ(nullptr, m_movie->get_character_def(8));
}

TEST_F(SpriteDefinitions, RefusalsLogTheirTexts)
{
    swf::sprite_definition s(nullptr, nullptr);
    s.add_font(1, nullptr);
    s.add_sound_sample(1, nullptr);
    // The test keeps no pointer to this tag, so releasing it is left to the method that refuses
    // it.
    s.add_init_action(1, new swf::execute_tag());
    s.export_resource("x", nullptr);
    EXPECT_EQ(1, countLogLines("add_font tag appears in sprite tags!\n"));
    EXPECT_EQ(1, countLogLines("add sam appears in sprite tags!\n"));
    EXPECT_EQ(1, countLogLines("sprite_definition::add_init_action called!  Ignored.\n"));
    EXPECT_EQ(1, countLogLines("can't export from sprite\n"));
}

TEST_F(SpriteDefinitions, RepeatedLabelOverridesWithItsLogLine)
{
    // The first label falls in frame 0 and the second, after two more shown frames, in frame 2.
    // The names differ only in case and still collide.
    swf::sprite_definition* s = loadSprite(
        3, SwfWriter().frameLabel("Intro").showFrame().showFrame().frameLabel("intro").showFrame().end().bytes());
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(1, countLogLines("add_frame_name(2, 'intro') -- frame name already assigned to frame 0; overriding\n"));
    int frame = -1;
    EXPECT_TRUE(s->get_labeled_frame("INTRO", &frame));
    EXPECT_EQ(2, frame);
    // The frame pointer is optional: null asks only whether the label exists.
    EXPECT_TRUE(s->get_labeled_frame("intro", nullptr));
    EXPECT_FALSE(s->get_labeled_frame("outro", &frame));
    // A sprite's labels stay in the sprite and are not found through its movie.
    EXPECT_FALSE(m_movie->get_labeled_frame("intro", &frame));
}

TEST_F(SpriteDefinitions, DictionaryQuestionsGoToTheMovie)
{
    SwfWriter w;
    w.record(6, {3, 0}).defineSprite(5, 1, SwfWriter().showFrame().end().bytes()).showFrame().end();
    SwfWriter::Movie header;
    header.version = 8;
    // The rate is 8.8 fixed point: 0x18 in the high byte is 24 frames per second.
    header.frameRate = 0x1800;
    m_movie = load(SwfWriter::movie(w.bytes(), header));
    swf::sprite_definition* s = dynamic_cast<swf::sprite_definition*>(m_movie->get_character_def(5));
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(8, s->get_version());
    EXPECT_FLOAT_EQ(24.0f, s->get_frame_rate());
    EXPECT_EQ(m_movie->get_bitmap_character(3), s->get_bitmap_character(3));
    // The equality above would also hold for two nulls, so this line shows that a bitmap was
    // really found.
    EXPECT_NE(nullptr, s->get_bitmap_character(3));
    EXPECT_EQ(s, s->get_character_def(5));
    EXPECT_FLOAT_EQ(1.0f, s->get_width_pixels());
    EXPECT_EQ(0, s->get_bitmap_info_count());
}

TEST_F(SpriteDefinitions, ScriptSpriteIsCompleteAtOnce)
{
    // With neither a movie nor a stream there is nothing to read, so the sprite starts with its
    // single frame already loaded.
    swf::sprite_definition s(nullptr, nullptr);
    EXPECT_EQ(1, s.get_frame_count());
    EXPECT_EQ(1, s.get_loading_frame());
    ASSERT_NE(nullptr, s.get_playlist(0));
    ASSERT_EQ(1, s.get_playlist(0)->size());
    // The one tag in the frame neither places nor replaces anything, which -1 stands for.
    EXPECT_EQ(-1, (*s.get_playlist(0))[0]->get_depth_id_of_replace_or_add_tag());
    // With no movie to ask, the sprite answers with zeros and nulls.
    EXPECT_EQ(0, s.get_version());
    EXPECT_FLOAT_EQ(0.0f, s.get_frame_rate());
    EXPECT_EQ(nullptr, s.get_character_def(1));
    EXPECT_EQ(nullptr, s.get_exported_resource("a"));
}

TEST_F(SpriteDefinitions, RecordsAfterTheLastFrameAreDroppedWithOneLine)
{
    SwfWriter::Placement p;
    p.depth = 1;
    p.characterId = 2;
    swf::sprite_definition* s = loadSprite(
        1, SwfWriter().placeObject(p).showFrame().placeObject(p).removeObject2(1).frameLabel("late").end().bytes());
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(1, s->get_playlist(0)->size());
    // Three records follow the last frame, a placement, a removal and a label, yet only one line
    // is logged for the sprite.
    EXPECT_EQ(1, countLogLines("records after the last of its 1 frames are dropped"));
    EXPECT_FALSE(s->get_labeled_frame("late", nullptr));
}

TEST_F(SpriteDefinitions, TruncatedSpriteEndsTheLoop)
{
    // The DefineSprite claims 4000 bytes; the data stops after a few.
    SwfWriter w;
    // The record claims two frames but shows one before the data stops. The sprite is still
    // registered and keeps its claimed count.
    w.recordHeader(39, 4000, true).u16(5).u16(2).showFrame();
    std::vector<std::uint8_t> movie = SwfWriter::movie(w.bytes());
    m_movie = load(movie);
    swf::sprite_definition* s = dynamic_cast<swf::sprite_definition*>(m_movie->get_character_def(5));
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(2, s->get_frame_count());
}

TEST_F(SpriteDefinitions, ClaimedFramesCostOnlyWhatTheRecordCanReach)
{
    swf::sprite_definition* s = loadSprite(65535, SwfWriter().showFrame().removeObject2(1).end().bytes());
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(65535, s->get_frame_count());
    // The removal after the only shown frame lands in frame 1, the furthest frame these records
    // reach.
    ASSERT_NE(nullptr, s->get_playlist(1));
    EXPECT_EQ(1, s->get_playlist(1)->size());
    // A frame within the claimed count that no record reached gives an empty list, not null; null
    // starts at the count itself, 65535.
    ASSERT_NE(nullptr, s->get_playlist(65534));
    EXPECT_EQ(0, s->get_playlist(65534)->size());
    EXPECT_EQ(nullptr, s->get_playlist(65535));
}

TEST_F(SpriteDefinitions, DeepNestingIsCut)
{
    SpriteBytes records = SwfWriter().showFrame().bytes();
    // Each pass wraps the previous bytes in one more sprite, so id 100 is the innermost and 139
    // the outermost, the only one placed directly in the movie.
    for (int i = 0; i < 40; ++i)
        records = SwfWriter().defineSprite(static_cast<std::uint16_t>(100 + i), 1, records).bytes();
    m_movie = load(SwfWriter::movie(SwfWriter().raw(records).showFrame().end().bytes()));
    EXPECT_NE(nullptr, m_movie->get_character_def(139));
    // One line for 40 levels: reading stops at the limit, so the levels below it add no lines of
    // their own.
    EXPECT_EQ(1, countLogLines("nested more than 8 deep"));
}

} // namespace

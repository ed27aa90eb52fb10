// What a movie definition keeps: characters, fonts, bitmaps, sounds,
// exports, imports and labels, and what it releases when it dies.
#include "MovieTestSupport.h"

#include "base/smart_ptr.h"

#include <algorithm>
#include "display/player.h"
#include "movie/sound_sample.h"
#include "render/bitmap_info.h"
#include "text/font.h"

using movietest::countLogLines;
using movietest::logLines;

namespace
{

// A definition that counts its own destruction.
class CountedDefinition : public swf::character_def
{
public:
    CountedDefinition() : swf::character_def(nullptr) { ++live(); }
    ~CountedDefinition() override { --live(); }
    // One counter serves all tests in the program, which is why SetUp sets it back to zero. A
    // definition leaked by one test would otherwise shift the numbers of the next.
    static int& live()
    {
        static int n = 0;
        return n;
    }
};

class MovieDictionaries : public movietest::MovieLoadingTest
{
protected:
    void SetUp() override
    {
        movietest::MovieLoadingTest::SetUp();
        CountedDefinition::live() = 0;
        // The movie is built directly and reads no file, so its dictionaries hold just what a test
        // adds. It has no player either.
        m_movie = new swf::movie_def_impl(nullptr, swf::DO_LOAD_BITMAPS, swf::DO_LOAD_FONT_SHAPES);
    }

    // This is the only lasting reference to the movie, so assigning null to it destroys the movie
    // in the middle of a test.
    swf::smart_ptr<swf::movie_def_impl> m_movie;
};

class RecordingImportVisitor : public swf::movie_definition::import_visitor
{
public:
    // The address is copied into a string, so the list does not depend on how long the movie keeps
    // the text behind the pointer.
    void visit(const char* source_url) override { urls.push_back(source_url); }
    std::vector<std::string> urls;
};

TEST_F(MovieDictionaries, ExportsIgnoreCaseAndALaterExportReplaces)
{
    // Each local pointer accounts for one reference. A count of 1 therefore means that only the
    // test holds the definition, and 2 means that the movie holds it as well.
    swf::smart_ptr<CountedDefinition> first = new CountedDefinition();
    swf::smart_ptr<CountedDefinition> second = new CountedDefinition();
    m_movie->export_resource("Button_Play", first.get_ptr());
    EXPECT_EQ(first.get_ptr(), m_movie->get_exported_resource("button_play"));
    EXPECT_EQ(first.get_ptr(), m_movie->get_exported_resource("BUTTON_PLAY"));
    m_movie->export_resource("BUTTON_play", second.get_ptr());
    EXPECT_EQ(second.get_ptr(), m_movie->get_exported_resource("Button_Play"));
    // The replaced definition is no longer held by the movie.
    EXPECT_EQ(1, first->get_ref_count());
    EXPECT_EQ(2, second->get_ref_count());
    EXPECT_EQ(nullptr, m_movie->get_exported_resource("Button_Stop"));
    EXPECT_EQ(nullptr, m_movie->get_exported_resource(""));
}

TEST_F(MovieDictionaries, DictionariesAnswerByIdAndOnlyWaitingImportsLog)
{
    swf::smart_ptr<CountedDefinition> shape = new CountedDefinition();
    swf::smart_ptr<swf::font> f = new swf::font(nullptr);
    swf::smart_ptr<swf::sound_sample> sound = new swf::sound_sample(nullptr);
    // Each kind gets an id of its own, so asking one dictionary for another's id has to give null.
    // Character 5 is no bitmap, and get_bitmap_character says so with null as well.
    m_movie->add_character(5, shape.get_ptr());
    m_movie->add_font(6, f.get_ptr());
    m_movie->add_sound_sample(7, sound.get_ptr());
    EXPECT_EQ(shape.get_ptr(), m_movie->get_character_def(5));
    EXPECT_EQ(f.get_ptr(), m_movie->get_font(6));
    EXPECT_EQ(sound.get_ptr(), m_movie->get_sound_sample(7));
    EXPECT_EQ(nullptr, m_movie->get_character_def(6));
    EXPECT_EQ(nullptr, m_movie->get_font(5));
    EXPECT_EQ(nullptr, m_movie->get_sound_sample(5));
    EXPECT_EQ(nullptr, m_movie->get_bitmap_character(5));
    // A lookup that finds nothing is silent. Only an id still waiting in the import table gives a
    // log line.
    EXPECT_TRUE(logLines().empty());

    m_movie->add_import("lib.swf", 9, "Shared");
    EXPECT_TRUE(m_movie->in_import_table(9));
    EXPECT_FALSE(m_movie->in_import_table(5));
    EXPECT_EQ(nullptr, m_movie->get_character_def(9));
    EXPECT_EQ(nullptr, m_movie->get_font(9));
    EXPECT_EQ(1, countLogLines("E:get_character_def(): character_id 9 is still waiting to be imported\n"));
    EXPECT_EQ(1, countLogLines("E:get_font(): font_id 9 is still waiting to be imported\n"));
    // Two lines in total, one for each failed lookup of id 9. Neither add_import nor
    // in_import_table wrote anything.
    EXPECT_EQ(2u, logLines().size());
}

TEST_F(MovieDictionaries, OwnedFontsComeSortedWithoutImportedOnes)
{
    swf::smart_ptr<swf::movie_def_impl> other =
        new swf::movie_def_impl(nullptr, swf::DO_LOAD_BITMAPS, swf::DO_LOAD_FONT_SHAPES);
    std::vector<swf::smart_ptr<swf::font>> fonts;
    // The ids are out of order on purpose. Sorted, the three owned ones are 3, 7 and 12, which are
    // fonts[1], fonts[2] and fonts[0].
    for (int id : {12, 3, 7, 5})
    {
        swf::font* f = new swf::font(nullptr);
        fonts.push_back(f);
        // Font 5 was read by another movie and imported here.
        f->read(nullptr, 48, id == 5 ? other.get_ptr() : m_movie.get_ptr());
        m_movie->add_font(id, f);
    }
    swf::array<swf::font*> owned;
    // Font 5 makes a telling leftover, since it must not be in the result: without the emptying
    // the array would hold four entries.
    owned.push_back(fonts[3].get_ptr()); // emptied first
    m_movie->get_owned_fonts(&owned);
    ASSERT_EQ(3, owned.size());
    EXPECT_EQ(fonts[1].get_ptr(), owned[0]);
    EXPECT_EQ(fonts[2].get_ptr(), owned[1]);
    EXPECT_EQ(fonts[0].get_ptr(), owned[2]);
    // Font 5 was read by this movie but never added to its dictionary. A font is listed only where
    // both hold.
    other->get_owned_fonts(&owned);
    EXPECT_EQ(0, owned.size());
}

TEST_F(MovieDictionaries, ImportedMoviesAreVisitedOncePerUrlInFirstSpelling)
{
    // Ids 1, 3 and 4 name the same movie in three spellings, and 2 and 5 share another. Five
    // imports give two visits, in the order in which each address first appeared.
    m_movie->add_import("Shared/Lib.swf", 1, "a");
    m_movie->add_import("other.swf", 2, "b");
    m_movie->add_import("shared/lib.swf", 3, "c");
    m_movie->add_import("SHARED/LIB.SWF", 4, "d");
    m_movie->add_import("other.swf", 5, "e");
    RecordingImportVisitor visitor;
    m_movie->visit_imported_movies(&visitor);
    EXPECT_EQ((std::vector<std::string>{"Shared/Lib.swf", "other.swf"}), visitor.urls);
}

TEST_F(MovieDictionaries, BitmapCharactersAlsoJoinTheBitmapInfos)
{
    swf::smart_ptr<swf::bitmap_info> image = new swf::bitmap_info(16, 8);
    swf::smart_ptr<swf::bitmap_character> withImage = new swf::bitmap_character(nullptr, image.get_ptr());
    swf::smart_ptr<swf::bitmap_character> withoutImage = new swf::bitmap_character(nullptr, nullptr);
    m_movie->add_bitmap_character(3, withImage.get_ptr());
    m_movie->add_bitmap_character(4, withoutImage.get_ptr());
    EXPECT_EQ(withImage.get_ptr(), m_movie->get_bitmap_character(3));
    EXPECT_EQ(withoutImage.get_ptr(), m_movie->get_bitmap_character(4));
    // A character without a bitmap adds no null entry to the list.
    ASSERT_EQ(1, m_movie->get_bitmap_info_count());
    EXPECT_EQ(image.get_ptr(), m_movie->get_bitmap_info(0));
    // With one entry, index 1 is the first past the end. Both it and -1 give null.
    EXPECT_EQ(nullptr, m_movie->get_bitmap_info(1));
    EXPECT_EQ(nullptr, m_movie->get_bitmap_info(-1));
    EXPECT_EQ(3, image->get_ref_count()); // ours, the character's, the list's
}

TEST_F(MovieDictionaries, DestroyingTheMovieReleasesEveryDefinitionOnce)
{
    {
        swf::smart_ptr<CountedDefinition> held = new CountedDefinition();
        // The same definition under two ids and an export name, plus
        // definitions only the movie holds.
        m_movie->add_character(1, held.get_ptr());
        m_movie->add_character(2, held.get_ptr());
        m_movie->export_resource("held", held.get_ptr());
        m_movie->add_character(3, new CountedDefinition());
        m_movie->export_resource("only", new CountedDefinition());
        swf::font* f = new swf::font(nullptr);
        m_movie->add_font(4, f);
        swf::smart_ptr<swf::bitmap_info> image = new swf::bitmap_info(2, 2);
        m_movie->add_bitmap_character(5, new swf::bitmap_character(nullptr, image.get_ptr()));
        // Three are alive: the held one, character 3 and the one exported as "only". The held one
        // has four references, from the local pointer, two ids and an export name.
        EXPECT_EQ(3, CountedDefinition::live());
        EXPECT_EQ(4, held->get_ref_count());

        // Destroying the movie must give back one reference for each place that held it, so the
        // held definition drops from 4 to 1, and the two that only the movie held are deleted.
        m_movie = nullptr;
        EXPECT_EQ(1, CountedDefinition::live());
        EXPECT_EQ(1, held->get_ref_count());
        EXPECT_EQ(1, image->get_ref_count());
    }
    // The local pointer went with the block. Zero shows that each definition was destroyed exactly
    // once, as a leak would leave the count above zero and a second destruction would push it
    // below.
    EXPECT_EQ(0, CountedDefinition::live());
}

TEST_F(MovieDictionaries, ClassTestsOfTheDefinitions)
{
    struct ClassCase
    {
        const char* name;
        swf::smart_ptr<swf::character_def> def;
        // The complete list of class ids the definition answers to. Id 9 is in each list because
        // all these classes derive from character_def.
        std::vector<int> ids;
    };
    const ClassCase cases[] = {
        {"character_def", new CountedDefinition(), {9}},
        {"movie_def_impl", m_movie.get_ptr(), {7, 8, 9}},
        {"font", new swf::font(nullptr), {18, 9}},
        {"bitmap_character", new swf::bitmap_character(nullptr, nullptr), {31, 9}},
        {"sound_sample", new swf::sound_sample(nullptr), {12, 9}},
    };
    for (const ClassCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The range reaches past both ends of the ids in use, the largest being 31, so a class
        // that claims an id it should not have fails here too.
        for (int id = -1; id <= 40; ++id)
        {
            const bool expected = std::find(c.ids.begin(), c.ids.end(), id) != c.ids.end();
            EXPECT_EQ(expected, c.def->is(id)) << "class id " << id;
        }
    }
}

TEST_F(MovieDictionaries, DefinitionsHoldTheirPlayerWeakly)
{
    swf::smart_ptr<swf::player> p = new swf::player(nullptr);
    swf::smart_ptr<swf::movie_def_impl> movie =
        new swf::movie_def_impl(p.get_ptr(), swf::DO_LOAD_BITMAPS, swf::DO_LOAD_FONT_SHAPES);
    EXPECT_EQ(p.get_ptr(), movie->get_player());
    // Still only the local reference, although the movie now knows the player.
    EXPECT_EQ(1, p->get_ref_count());
    p = nullptr;
    // After the player is gone the movie answers null and not the old address.
    EXPECT_EQ(nullptr, movie->get_player());
}

} // namespace

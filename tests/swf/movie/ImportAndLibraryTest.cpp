// Reading movies by name through the player: the file opener, the library
// and imports from other movies.
#include "MovieTestSupport.h"

#include "base/smart_ptr.h"
#include "display/player.h"
#include "movie/stream.h"
#include "support/SwfWriter.h"
#include "support/TempDir.h"
#include "text/font.h"

#include <cstdio>
#include <map>

using movietest::countLogLines;
using movietest::logLines;
using testsupport::SwfWriter;

namespace
{

// Keyed by the exact path string, so two spellings of one file are counted apart. Reading a
// missing key with [] gives 0 but also adds it, which matters where the size of the map is
// checked.
std::map<std::string, int> g_openedMoviePaths;

// Counts the request before trying to open the file, so failed attempts are counted too.
swf::ev_file* countingOpener(const char* path)
{
    ++g_openedMoviePaths[path];
    FILE* f = std::fopen(path, "rb");
    return f ? new swf::ev_file(f, true) : nullptr;
}

const int kFontTagType = 1003; // body: font id

// The id has to be read first, since font::read carries on from the stream's current position.
void testFontLoader(swf::stream* in, int tag_type, swf::movie_definition_sub* m)
{
    const int id = in->read_u16();
    swf::font* f = new swf::font(m->get_player());
    f->read(in, tag_type, m);
    m->add_font(id, f);
}

class MovieLibrary : public movietest::MovieLoadingTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, around everything added here.
        movietest::MovieLoadingTest::SetUp();
        swf::ensure_loaders_registered();
        swf::register_tag_loader(kFontTagType, testFontLoader);
        swf::register_file_opener_callback(countingOpener);
        g_openedMoviePaths.clear();
        m_player = new swf::player(nullptr);
        m_player->set_workdir((m_dir.path() + "/").c_str());

        // lib.swf: a bitmap exported as "pic", a font exported as "F".
        SwfWriter lib;
        lib.record(6, {1, 0}).record(kFontTagType, {2, 0});
        // The export record: a count of 2, then pairs of character id and public name.
        lib.record(56, SwfWriter().u16(2).u16(1).stringz("pic").u16(2).stringz("F").bytes());
        lib.showFrame().end();
        m_dir.write("lib.swf", SwfWriter::movie(lib.bytes()));
    }
    void TearDown() override
    {
        // Lets go of the player, and with it the library, while the opener and the log are still
        // in place.
        m_player = nullptr;
        swf::register_file_opener_callback(nullptr);
        movietest::MovieLoadingTest::TearDown();
    }

    std::string writeImporter(const std::string& name, const std::string& url)
    {
        SwfWriter body;
        // Three imports, each the id the importer will use and the name to look for. "PIC" and "f"
        // differ in case from the exported "pic" and "F", and "missing" is not exported at all.
        body.stringz(url).u16(3).u16(10).stringz("PIC").u16(11).stringz("f").u16(12).stringz("missing");
        return m_dir.write(name, SwfWriter::movie(SwfWriter().record(57, body.bytes()).showFrame().end().bytes()));
    }

    testsupport::TempDir m_dir;
    swf::smart_ptr<swf::player> m_player;
};

TEST_F(MovieLibrary, ImportAddsExportsUnderTheImportersIds)
{
    swf::movie_def_impl* main = m_player->create_movie(writeImporter("main.swf", "lib.swf").c_str());
    ASSERT_NE(nullptr, main);
    swf::movie_def_impl* lib = m_player->create_movie(m_dir.file("lib.swf").c_str());
    ASSERT_NE(nullptr, lib);
    // The same objects, not copies: the importer's ids 10 and 11 lead to the library movie's own
    // bitmap 1 and font 2.
    EXPECT_EQ(lib->get_bitmap_character(1), main->get_character_def(10));
    EXPECT_EQ(lib->get_font(2), main->get_font(11));
    // Id 11 is a font and is found only through get_font; id 12 named no export, so nothing was
    // added.
    EXPECT_EQ(nullptr, main->get_character_def(11));
    EXPECT_EQ(nullptr, main->get_character_def(12));
    swf::array<swf::font*> owned;
    main->get_owned_fonts(&owned);
    // An imported font still belongs to the movie that defined it and must not be listed as the
    // importer's own.
    EXPECT_EQ(0, owned.size());
    // Found through the working directory, read once.
    EXPECT_EQ(1, g_openedMoviePaths[m_dir.file("lib.swf")]);
    EXPECT_EQ(0, countLogLines("can't import"));
}

TEST_F(MovieLibrary, ImportsThatCannotBeLoadedAreLoggedOnce)
{
    struct ImportCase
    {
        const char* url;
        bool opened; // whether the opener is asked at all
    };
    const ImportCase cases[] = {
        {"nothere.swf", true}, {"main.swf", true}, // the movie itself, still being read
        {"/etc/passwd", false}, {"../lib.swf", false}, {"sub/../../lib.swf", false}, {"C:\\lib.swf", false},
    };
    for (const ImportCase& c : cases)
    {
        SCOPED_TRACE(c.url);
        logLines().clear();
        g_openedMoviePaths.clear();
        const std::string path = writeImporter("main.swf", c.url);
        // Each case rewrites main.swf under the same path. A shared player would return the movie
        // it had read for the previous case, so each gets a new one.
        swf::smart_ptr<swf::player> p = new swf::player(nullptr);
        p->set_workdir((m_dir.path() + "/").c_str());
        swf::movie_def_impl* main = p->create_movie(path.c_str());
        ASSERT_NE(nullptr, main);
        EXPECT_EQ(nullptr, main->get_character_def(10));
        EXPECT_EQ(1, countLogLines(std::string("E:can't import movie from url ") + c.url + "\n"));
        EXPECT_EQ(1, g_openedMoviePaths[path]);
        // main.swf accounts for one key. A second one means the opener was asked for the import as
        // well, which must not happen for absolute paths, drive letters or paths that climb out of
        // the directory.
        EXPECT_EQ(c.opened, g_openedMoviePaths.size() > 1);
    }
}

TEST_F(MovieLibrary, CreateMovieReadsEachNameOnce)
{
    const std::string path = m_dir.file("lib.swf");
    std::string shouted = path;
    // The last seven characters are "lib.swf", so only the file name changes case and not the
    // directory.
    for (std::size_t i = path.size() - 7; i < path.size(); ++i)
        shouted[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(shouted[i])));
    swf::movie_def_impl* first = m_player->create_movie(path.c_str());
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, m_player->create_movie(shouted.c_str()));
    EXPECT_EQ(1, g_openedMoviePaths[path]);
    // The library matched the name without regard to case, so the opener was not asked for this
    // spelling.
    EXPECT_EQ(0, g_openedMoviePaths[shouted]);
    EXPECT_EQ(1, first->get_ref_count()); // the library's only
}

TEST_F(MovieLibrary, FilesThatAreNoMoviesGiveNull)
{
    const std::string bad = m_dir.write("bad.swf", std::vector<std::uint8_t>{'G', 'I', 'F', '8', '9', 'a', 0, 0});
    EXPECT_EQ(nullptr, m_player->create_movie(bad.c_str()));
    EXPECT_EQ(nullptr, m_player->create_movie(bad.c_str()));
    // Nothing kept: the second call read the file again.
    EXPECT_EQ(2, g_openedMoviePaths[bad]);
    EXPECT_EQ(2, countLogLines("file does not start with a SWF header"));

    EXPECT_EQ(nullptr, m_player->create_movie(m_dir.file("absent.swf").c_str()));
    EXPECT_EQ(1, countLogLines("E:failed to open '" + m_dir.file("absent.swf") + "'; can't create movie.\n"));

    // This player has not read lib.swf yet, so the library cannot answer and the missing opener is
    // noticed.
    swf::register_file_opener_callback(nullptr);
    EXPECT_EQ(nullptr, m_player->create_movie(m_dir.file("lib.swf").c_str()));
    EXPECT_EQ(1, countLogLines("E:error: no file opener function; can't create movie.\tSee "
                               "swf::register_file_opener_callback\n"));
}

} // namespace

// Reading whole movies: the header, plain and deflated bodies, the tag loop
// and hostile files.
#include "MovieTestSupport.h"

#include "base/smart_ptr.h"
#include "support/SwfWriter.h"

#include <random>

using movietest::countLogLines;
using movietest::kInitMarkerTagType;
using movietest::kLabelTagType;
using movietest::kMarkerTagType;
using movietest::logLines;
using movietest::MarkerTag;
using testsupport::SwfWriter;

namespace
{

typedef std::vector<std::uint8_t> MovieBytes;

// The payload is a single byte, so a marker must lie between 0 and 255 to come back unchanged.
MovieBytes markerRecord(int marker)
{
    return SwfWriter().record(kMarkerTagType, {static_cast<std::uint8_t>(marker)}).bytes();
}

// Marker 1 and label "intro" in frame 0, marker 2 in frame 1, init marker 3
// in frame 1, End.
MovieBytes twoFrameRecords()
{
    SwfWriter w;
    w.raw(markerRecord(1));
    // The length counts the closing zero: five letters and one more byte make 6.
    w.recordHeader(kLabelTagType, 6).stringz("intro");
    w.showFrame();
    w.raw(markerRecord(2));
    w.record(kInitMarkerTagType, {3});
    w.showFrame();
    w.end();
    return w.bytes();
}

// Gives the marker numbers in list order, and an empty vector for a null list. Entries are cast
// without a check, so it may be used only on movies whose frames hold nothing but marker tags.
std::vector<int> markersOf(swf::execute_tag_list* tags)
{
    std::vector<int> out;
    if (!tags)
        return out;
    for (int i = 0; i < tags->size(); ++i)
        out.push_back(static_cast<MarkerTag*>((*tags)[i])->m_marker);
    return out;
}

class MovieReading : public movietest::MovieLoadingTest
{
};

struct HeaderCase
{
    const char* name;
    SwfWriter::Movie header;
    int expectedFileBytes; // -1: the file's own size
    float frameRate;
    int frameCount;
    float width, height;
};

// Starts from the writer's default header and lets the caller alter single fields. The parameter
// is a plain function pointer, so a lambda passed here cannot capture anything.
SwfWriter::Movie headerWith(void (*change)(SwfWriter::Movie&))
{
    SwfWriter::Movie h;
    change(h);
    return h;
}

TEST_F(MovieReading, HeaderFieldsOfPlainAndDeflatedFiles)
{
    // The frame rate is a fixed-point number with eight fraction bits: 0x0C00 is 12, and 0x1880 is
    // 24 + 128 / 256 = 24.5.
    const HeaderCase cases[] = {
        {"plain", SwfWriter::Movie(), -1, 24.0f, 1, 550.0f, 400.0f},
        {"deflated", headerWith([](SwfWriter::Movie& h) { h.signature = "CWS"; }), -1, 24.0f, 1, 550.0f, 400.0f},
        {"deflated declaring 5000 bytes",
         headerWith([](SwfWriter::Movie& h) {
             h.signature = "CWS";
             // The length in the header counts the uncompressed file with its first 8 bytes, while
             // positions in a deflated body start after them, so 5000 is reported as 4992.
             h.declaredLength = 5000;
         }),
         4992, 24.0f, 1, 550.0f, 400.0f},
        {"twelve frames a second", headerWith([](SwfWriter::Movie& h) { h.frameRate = 0x0C00; }), -1, 12.0f, 1,
         550.0f, 400.0f},
        {"half a frame more", headerWith([](SwfWriter::Movie& h) { h.frameRate = 0x1880; }), -1, 24.5f, 1, 550.0f,
         400.0f},
        {"frame count 0 is one frame", headerWith([](SwfWriter::Movie& h) { h.frameCount = 0; }), -1, 24.0f, 1,
         550.0f, 400.0f},
        {"three frames", headerWith([](SwfWriter::Movie& h) { h.frameCount = 3; }), -1, 24.0f, 3, 550.0f, 400.0f},
        {"a twip wider is a pixel wider",
         headerWith([](SwfWriter::Movie& h) {
             // Twenty twips make a pixel and a part of a pixel counts as a whole one: 11001 / 20 =
             // 550.05 becomes 551, and 7999 / 20 = 399.95 becomes 400.
             h.frameRect[1] = 11001;
             h.frameRect[3] = 7999;
         }),
         -1, 24.0f, 1, 551.0f, 400.0f},
        {"offset rectangle",
         headerWith([](SwfWriter::Movie& h) {
             // The size is the distance between the edges, wherever the rectangle lies: (400 -
             // 200) / 20 = 10 pixels wide and (0 + 40) / 20 = 2 high.
             h.frameRect[0] = 200;
             h.frameRect[1] = 400;
             h.frameRect[2] = -40;
             h.frameRect[3] = 0;
         }),
         -1, 24.0f, 1, 10.0f, 2.0f},
    };
    for (const HeaderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        registerTestLoaders();
        MovieBytes records = SwfWriter().showFrame().end().bytes();
        MovieBytes bytes = SwfWriter::movie(records, c.header);
        swf::movie_def_impl* m = load(bytes);
        // A deflated movie reports the size of its inflated body. That is worked out from the
        // plain twin less 8 bytes, since the packed size says nothing about it.
        const int fileBytes = c.expectedFileBytes >= 0
                                  ? c.expectedFileBytes
                                  : static_cast<int>(c.header.signature == "CWS"
                                                         ? SwfWriter::movie(records).size() - 8
                                                         : bytes.size());
        EXPECT_EQ(fileBytes, m->get_file_bytes());
        EXPECT_EQ(6, m->get_version());
        EXPECT_FLOAT_EQ(c.frameRate, m->get_frame_rate());
        EXPECT_EQ(c.frameCount, m->get_frame_count());
        EXPECT_FLOAT_EQ(c.width, m->get_width_pixels());
        EXPECT_FLOAT_EQ(c.height, m->get_height_pixels());
        if (c.expectedFileBytes < 0)
        {
            EXPECT_EQ(m->get_file_bytes(), m->get_loaded_bytes());
            EXPECT_EQ(0, countLogLines("warning"));
        }
        else
        {
            // The body ends before the length the header gives.
            EXPECT_EQ(1, countLogLines("hit stream-end tag, but not at the end of the file yet"));
        }
        // The playlists match the announced frames exactly: the last frame has one and the index
        // after it gives null. For the header with frame count 0 this shows that frame 0 exists.
        EXPECT_NE(nullptr, m->get_playlist(c.frameCount - 1));
        EXPECT_EQ(nullptr, m->get_playlist(c.frameCount));
        m->drop_ref();
        // The warning counts above are per case, so the log must be empty before the next file is
        // loaded.
        logLines().clear();
    }
}

TEST_F(MovieReading, PlainFileOfDeclaredLengthHundredEndsThere)
{
    registerTestLoaders();
    // Pad with an unknown record so the file is exactly 100 bytes.
    const std::size_t bare = SwfWriter::movie(SwfWriter().recordHeader(900, 0, true).end().bytes()).size();
    MovieBytes bytes = SwfWriter::movie(
        SwfWriter().recordHeader(900, 100 - bare, true).raw(std::vector<std::uint8_t>(100 - bare, 0)).end().bytes());
    ASSERT_EQ(100u, bytes.size());
    swf::movie_def_impl* m = load(bytes);
    EXPECT_EQ(100, m->get_file_bytes());
    EXPECT_EQ(100, m->get_loaded_bytes());
    m->drop_ref();
}

TEST_F(MovieReading, BadSignaturesLeaveAnEmptyDefinition)
{
    registerTestLoaders();
    // The check covers the first letter, the last letter and the case of the letters: "fws" is
    // refused although "FWS" is good.
    for (const char* signature : {"FWX", "XWS", "fws", "CWs"})
    {
        SCOPED_TRACE(signature);
        logLines().clear();
        SwfWriter::Movie h;
        h.signature = signature;
        // The header announces two frames, yet the result has none, because nothing behind a bad
        // signature is read.
        h.frameCount = 2;
        swf::movie_def_impl* m = load(SwfWriter::movie(twoFrameRecords(), h));
        EXPECT_EQ(1, countLogLines("E:swf::movie_def_impl::read() -- file does not start with a SWF header!\n"));
        EXPECT_EQ(0, m->get_frame_count());
        EXPECT_EQ(nullptr, m->get_playlist(0));
        EXPECT_EQ(0, MarkerTag::liveCount());
        m->drop_ref();
    }
}

TEST_F(MovieReading, DeflatedMovieEqualsItsPlainTwin)
{
    registerTestLoaders();
    SwfWriter::Movie plain;
    plain.frameCount = 2;
    // The twins share their records and header fields and differ only in the signature, so any
    // difference in the result comes from the inflating.
    SwfWriter::Movie packed = plain;
    packed.signature = "CWS";
    swf::movie_def_impl* a = load(SwfWriter::movie(twoFrameRecords(), plain));
    swf::movie_def_impl* b = load(SwfWriter::movie(twoFrameRecords(), packed));
    for (swf::movie_def_impl* m : {a, b})
    {
        EXPECT_EQ(2, m->get_frame_count());
        EXPECT_EQ(m->get_file_bytes(), m->get_loaded_bytes());
        int frame = -1;
        EXPECT_TRUE(m->get_labeled_frame("INTRO", &frame));
        EXPECT_EQ(0, frame);
    }
    // Inflated positions count from the body, after the 8 header bytes.
    EXPECT_EQ(a->get_file_bytes() - 8, b->get_file_bytes());
    for (int f = 0; f < 2; ++f)
    {
        EXPECT_EQ(markersOf(a->get_playlist(f)), markersOf(b->get_playlist(f)));
        EXPECT_EQ(markersOf(a->get_init_actions(f)), markersOf(b->get_init_actions(f)));
    }
    // The twins would also agree if both had lost their tags, so the expected markers are checked
    // by value as well.
    EXPECT_EQ(std::vector<int>{2}, markersOf(b->get_playlist(1)));
    EXPECT_EQ(std::vector<int>{3}, markersOf(b->get_init_actions(1)));
    EXPECT_EQ(0, countLogLines(""));
    a->drop_ref();
    b->drop_ref();
    EXPECT_EQ(0, MarkerTag::liveCount());
}

TEST_F(MovieReading, RecordsLandInTheFrameShowFrameCountingGives)
{
    registerTestLoaders();
    SwfWriter w;
    // A record belongs to the frame whose ShowFrame comes after it. The label and markers written
    // here are in frame 0, and the label "second" behind the first ShowFrame is in frame 1.
    w.recordHeader(kLabelTagType, 6).stringz("first");
    w.raw(markerRecord(10)).raw(markerRecord(11));
    w.showFrame();
    w.recordHeader(kLabelTagType, 7).stringz("second");
    w.showFrame();
    w.raw(markerRecord(30)).record(kInitMarkerTagType, {31}).record(kInitMarkerTagType, {32});
    w.showFrame().end();
    SwfWriter::Movie h;
    h.frameCount = 3;
    swf::movie_def_impl* m = load(SwfWriter::movie(w.bytes(), h));
    EXPECT_EQ((std::vector<int>{10, 11}), markersOf(m->get_playlist(0)));
    EXPECT_EQ(std::vector<int>{}, markersOf(m->get_playlist(1)));
    EXPECT_EQ(std::vector<int>{30}, markersOf(m->get_playlist(2)));
    // Init markers go to a list of their own and do not show up in the playlist of the same frame,
    // which holds only 30.
    EXPECT_EQ((std::vector<int>{31, 32}), markersOf(m->get_init_actions(2)));
    EXPECT_EQ(std::vector<int>{}, markersOf(m->get_init_actions(0)));
    int frame = -1;
    EXPECT_TRUE(m->get_labeled_frame("First", &frame));
    EXPECT_EQ(0, frame);
    EXPECT_TRUE(m->get_labeled_frame("SECOND", &frame));
    EXPECT_EQ(1, frame);
    // A value no lookup here would give. It must still be there afterwards, as a failed lookup
    // does not touch the output.
    frame = 77;
    EXPECT_FALSE(m->get_labeled_frame("third", &frame));
    EXPECT_EQ(77, frame);
    EXPECT_FALSE(m->get_labeled_frame(nullptr, &frame));
    EXPECT_EQ(nullptr, m->get_playlist(-1));
    EXPECT_EQ(nullptr, m->get_init_actions(3));
    m->drop_ref();
    EXPECT_EQ(0, MarkerTag::liveCount());
}

TEST_F(MovieReading, TypeWithoutLoaderIsLoggedAndSkipped)
{
    registerTestLoaders();
    SwfWriter w;
    // One record with a payload and one without. If the four bytes of the first were not stepped
    // over exactly, they would be read as the next record header and markers 5 and 6 would be
    // lost.
    w.record(3, {1, 2, 3, 4}).raw(markerRecord(5)).record(16, {}).raw(markerRecord(6)).showFrame().end();
    swf::movie_def_impl* m = load(SwfWriter::movie(w.bytes()));
    EXPECT_EQ((std::vector<int>{5, 6}), markersOf(m->get_playlist(0)));
    EXPECT_EQ(1, countLogLines("M:*** no tag loader for type 3\n"));
    EXPECT_EQ(1, countLogLines("M:*** no tag loader for type 16\n"));
    // Skipped records count as loaded, so the movie still reaches its full size.
    EXPECT_EQ(m->get_file_bytes(), m->get_loaded_bytes());
    m->drop_ref();
}

TEST_F(MovieReading, WithoutRegisteredLoadersEveryRecordButShowFrameIsLogged)
{
    // Nothing registered at all: End too has no loader, yet ends the loop.
    SwfWriter w;
    w.raw(markerRecord(1)).showFrame().end();
    swf::movie_def_impl* m = load(SwfWriter::movie(w.bytes()));
    EXPECT_EQ(1, countLogLines("*** no tag loader for type 1000\n"));
    EXPECT_EQ(1, countLogLines("*** no tag loader for type 0\n"));
    // ShowFrame is type 1 and is handled by the tag loop itself, without a loader. The line break
    // in the pattern matters, since "type 1" alone would also match the line for type 1000.
    EXPECT_EQ(0, countLogLines("type 1\n"));
    EXPECT_EQ(m->get_file_bytes(), m->get_loaded_bytes());
    m->drop_ref();
}

TEST_F(MovieReading, EndBeforeTheEndWarnsAndStops)
{
    registerTestLoaders();
    SwfWriter w;
    w.raw(markerRecord(1)).showFrame().end();
    // Measured before more records are appended, so this is the position just behind the first End
    // in the longer file too.
    const std::size_t afterEnd = SwfWriter::movie(w.bytes()).size();
    w.raw(markerRecord(2)).showFrame().end();
    SwfWriter::Movie h;
    // Two frames are announced so that frame 1 exists and can be seen to stay empty. Marker 2
    // stands behind the first End and is never read.
    h.frameCount = 2;
    swf::movie_def_impl* m = load(SwfWriter::movie(w.bytes(), h));
    EXPECT_EQ(1, countLogLines("M:warning: hit stream-end tag, but not at the end of the file yet; stopping for "
                               "safety\n"));
    EXPECT_EQ(std::vector<int>{1}, markersOf(m->get_playlist(0)));
    EXPECT_EQ(std::vector<int>{}, markersOf(m->get_playlist(1)));
    // The End record itself is not counted as loaded.
    EXPECT_EQ(static_cast<int>(afterEnd) - 2, m->get_loaded_bytes());
    m->drop_ref();
}

TEST_F(MovieReading, NegativeLongLengthEndsLoading)
{
    registerTestLoaders();
    SwfWriter w;
    w.raw(markerRecord(1));
    // A long record header takes 6 bytes, 2 for type and short length and 4 for the long length. A
    // length of -6 added to the position behind it leads back to the start of the same record, and
    // a loop that followed it would read this record forever.
    w.recordHeader(kMarkerTagType, -6, true).u8(2);
    w.showFrame().end();
    swf::movie_def_impl* m = load(SwfWriter::movie(w.bytes()));
    EXPECT_LE(m->get_loaded_bytes(), m->get_file_bytes());
    // Marker 1 came before the damaged record and is kept.
    EXPECT_EQ(1, markersOf(m->get_playlist(0)).front());
    m->drop_ref();
}

TEST_F(MovieReading, ShowFramesBeyondTheAnnouncedFramesDropTheirRecords)
{
    registerTestLoaders();
    SwfWriter w;
    w.raw(markerRecord(1)).showFrame();
    // Four frames too many, each with a marker, an init marker and a label, so all three ways of
    // filing a record under a frame are tried beyond the last one.
    for (int i = 0; i < 4; ++i)
        w.raw(markerRecord(2)).record(kInitMarkerTagType, {3}).recordHeader(kLabelTagType, 2).stringz("x").showFrame();
    w.end();
    SwfWriter::Movie h;
    h.frameCount = 1;
    swf::movie_def_impl* m = load(SwfWriter::movie(w.bytes(), h));
    EXPECT_EQ(1, m->get_frame_count());
    EXPECT_EQ(std::vector<int>{1}, markersOf(m->get_playlist(0)));
    EXPECT_EQ(nullptr, m->get_playlist(1));
    EXPECT_EQ(nullptr, m->get_init_actions(1));
    // The label was dropped with its frame. The output pointer may be null here.
    EXPECT_FALSE(m->get_labeled_frame("x", nullptr));
    // Twelve records are dropped, but the warning is written once per movie.
    EXPECT_EQ(1, countLogLines("beyond the 1 frames the header announces are dropped"));
    // Only marker 1 is alive while the movie still exists, so the dropped tags were released
    // during loading and did not wait for the movie to go.
    EXPECT_EQ(1, MarkerTag::liveCount());
    m->drop_ref();
    EXPECT_EQ(0, MarkerTag::liveCount());
}

// Mixes short and long record headers, a string, single-byte payloads and a record with no payload
// at all. The prefix and damage tests can then cut or alter each of these forms in a file small
// enough to try hundreds of times.
MovieBytes smallMovie(const char* signature)
{
    SwfWriter w;
    w.raw(markerRecord(1));
    w.recordHeader(kLabelTagType, 6).stringz("intro");
    // One byte would fit the short form. The long form is chosen to put a four-byte length field
    // into the file.
    w.recordHeader(kMarkerTagType, 1, true).u8(9);
    w.showFrame();
    w.record(kInitMarkerTagType, {3});
    w.record(24, {});
    w.showFrame().end();
    SwfWriter::Movie h;
    h.signature = signature;
    h.frameCount = 2;
    return SwfWriter::movie(w.bytes(), h);
}

// What must hold for any input, however broken. The asserts inside leave only this function, not
// the test that called it, so the caller goes on and still drops its movie.
void expectSane(swf::movie_def_impl* m)
{
    // The frame count is a 16-bit field in the header, so no damage can announce more than this.
    EXPECT_LE(m->get_frame_count(), 65535);
    EXPECT_GE(m->get_loaded_bytes(), 0);
    for (int f = 0; f < m->get_frame_count(); ++f)
    {
        // Each frame the movie reports has both lists, even if reading stopped long before that
        // frame. Callers may then use any index below the frame count.
        ASSERT_NE(nullptr, m->get_playlist(f));
        ASSERT_NE(nullptr, m->get_init_actions(f));
    }
    EXPECT_EQ(nullptr, m->get_playlist(m->get_frame_count()));
}

TEST_F(MovieReading, EveryTruncatedPrefixLoadsWithoutHarm)
{
    registerTestLoaders();
    for (const char* signature : {"FWS", "CWS"})
    {
        const MovieBytes whole = smallMovie(signature);
        // Each length from nothing to one byte short of the whole file is tried. The whole file
        // itself is left out.
        for (std::size_t n = 0; n < whole.size(); ++n)
        {
            SCOPED_TRACE(std::string(signature) + " prefix " + std::to_string(n));
            logLines().clear();
            swf::movie_def_impl* m = load(MovieBytes(whole.begin(), whole.begin() + n));
            expectSane(m);
            // The signature, version and length take 8 bytes. With fewer the header cannot be
            // read, and the result is the same empty definition that a bad signature gives.
            if (n < 8)
            {
                EXPECT_EQ(1, countLogLines("file does not start with a SWF header"));
                EXPECT_EQ(0, m->get_frame_count());
            }
            else if (std::string(signature) == "FWS" || n + 6 < whole.size())
            {
                // A short file never reads as complete (a deflated body
                // that lost only its last code bits and check value has
                // delivered every byte).
                EXPECT_LT(m->get_loaded_bytes(), m->get_file_bytes());
                // Stopping early must leave a trace in the log, which was emptied at the start of
                // this pass.
                EXPECT_FALSE(logLines().empty());
            }
            m->drop_ref();
        }
    }
    // Checked once for all prefixes, so a tag leaked by any one of the loads shows here.
    EXPECT_EQ(0, MarkerTag::liveCount());
}

TEST_F(MovieReading, DamagedCopiesLoadWithoutHarm)
{
    registerTestLoaders();
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a copy that
    // fails will come up again on the next run.
    std::mt19937 random(1234);
    for (const char* signature : {"FWS", "CWS"})
    {
        const MovieBytes whole = smallMovie(signature);
        for (int copy = 0; copy < 400; ++copy)
        {
            MovieBytes damaged = whole;
            // One to four bytes are replaced. The same place may be hit twice or get back its old
            // value, so now and then a copy has fewer changes or none.
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int c = 0; c < changes; ++c)
                damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
            swf::movie_def_impl* m = load(damaged);
            // What a damaged file contains cannot be predicted, so only the general rules are
            // checked, along with getting through the load at all.
            expectSane(m);
            m->drop_ref();
        }
    }
    EXPECT_EQ(0, MarkerTag::liveCount());
}

TEST_F(MovieReading, MovieLoaderEntryPointRunsTheTagLoopOnce)
{
    // Without a read in progress the loop has nothing to do.
    swf::movie_def_impl m(nullptr, swf::DO_NOT_LOAD_BITMAPS, swf::DO_NOT_LOAD_FONT_SHAPES);
    // The movie lives on the stack and must never be deleted by its reference count. With this
    // reference held, a matching add_ref and drop_ref during the call cannot bring the count down
    // to zero.
    m.add_ref();
    EXPECT_EQ(0, swf::movie_def_loader(&m));
    EXPECT_EQ(0, m.get_loaded_bytes());
    // The rate a definition has before any header is read.
    EXPECT_FLOAT_EQ(30.0f, m.get_frame_rate());
    EXPECT_EQ(swf::DO_NOT_LOAD_BITMAPS, m.get_create_bitmaps());
    EXPECT_EQ(swf::DO_NOT_LOAD_FONT_SHAPES, m.get_create_font_shapes());
    EXPECT_FALSE(m.is_multithread());
    m.set_frame_rate(500.0f);
    // The value is stored as given, with no upper limit applied.
    EXPECT_FLOAT_EQ(500.0f, m.get_frame_rate());
}

} // namespace

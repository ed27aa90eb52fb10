// The SWF rewriting tool: process_swf copying movies record by record,
// placeholders for images, and the swf_rewrite program around it.
#include "MovieTestSupport.h"

#include "base/ev_file.h"
#include "base/membuf.h"
#include "movie/processor.h"
#include "movie/shape.h"
#include "movie/sprite_definition.h"
#include "support/SwfWriter.h"
#include "support/TempDir.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdio>

using movietest::countLogLines;
using testsupport::SwfWriter;

namespace
{

typedef std::vector<std::uint8_t> RewriteBytes;

// The tests call process_swf() on files in memory and compare the bytes written; the last one runs
// the separate program instead.
class RewritingTool : public movietest::MovieLoadingTest
{
protected:
    void SetUp() override
    {
        movietest::MovieLoadingTest::SetUp();
        swf::ensure_loaders_registered();
    }

    // Returns the tool's own result, 0 for success and 1 for failure. The input is taken by value
    // because the memory file wants a pointer to writable bytes.
    static int rewrite(RewriteBytes input, RewriteBytes* output, bool removeImages = false, bool zip = false)
    {
        swf::ev_file in(swf::ev_file::memory_buffer, static_cast<int>(input.size()), input.data());
        swf::ev_file out(swf::ev_file::memory_buffer);
        swf::tools::process_options options;
        options.m_remove_image_data = removeImages;
        options.m_zip_whole_file = zip;
        const int result = swf::tools::process_swf(&out, &in, options);
        const swf::membuf* b = out.get_memory_buffer();
        // Copied on failure as well, so a test can look at what had been written when the tool
        // gave up.
        output->assign(b->data(), b->data() + b->size());
        return result;
    }
};

// Type and whole bytes of each record after the movie header.
std::vector<std::pair<int, RewriteBytes>> recordsOf(const RewriteBytes& movie)
{
    std::vector<std::pair<int, RewriteBytes>> out;
    // Signature, version and length take 8 bytes. The movie must be uncompressed and complete: the
    // walk reads its fields in place and trusts the record lengths.
    std::size_t at = 8;
    // The top five bits of the rectangle give the width of its four fields. With a width of 15
    // that is 5 + 60 = 65 bits, rounded up to 9 bytes; the 4 added next are the frame rate and
    // frame count.
    const int rectBits = 5 + 4 * (movie[at] >> 3);
    at += static_cast<std::size_t>((rectBits + 7) / 8 + 4);
    while (at + 2 <= movie.size())
    {
        // The low six bits are the length and the rest the type: the bytes 0x3F 0x05 make 0x053F,
        // type 20 with length 63. That length is no real size but says that a 32-bit length
        // follows.
        const int code = movie[at] | (movie[at + 1] << 8);
        std::size_t length = static_cast<std::size_t>(code & 0x3F);
        std::size_t headerSize = 2;
        if (length == 0x3F)
        {
            length = movie[at + 2] | (movie[at + 3] << 8) | (movie[at + 4] << 16) |
                     (static_cast<std::size_t>(movie[at + 5]) << 24);
            headerSize = 6;
        }
        // The header bytes are kept with the body, so a test can also check which header form was
        // written.
        out.push_back({code >> 6, RewriteBytes(movie.begin() + static_cast<long>(at),
                                               movie.begin() + static_cast<long>(at + headerSize + length))});
        at += headerSize + length;
    }
    return out;
}

// Reads the little-endian length in bytes 4 to 7 of the movie header. The top byte is widened to
// unsigned before the shift, since a value of 128 or more shifted by 24 does not fit in an int.
std::uint32_t lengthField(const RewriteBytes& movie)
{
    return movie[4] | (movie[5] << 8) | (movie[6] << 16) | (static_cast<std::uint32_t>(movie[7]) << 24);
}

// Apart from the signature nothing may change: the output must equal, byte for byte, what the
// writer produces for the same records uncompressed. The length counts the whole plain file,
// header included.
TEST_F(RewritingTool, CompressedMovieComesOutPlainKeepingItsVersion)
{
    const RewriteBytes records = SwfWriter().setBackgroundColor(1, 2, 3).frameLabel("a").showFrame().end().bytes();
    SwfWriter::Movie packed;
    packed.signature = "CWS";
    packed.version = 8;
    RewriteBytes out;
    EXPECT_EQ(0, rewrite(SwfWriter::movie(records, packed), &out));
    SwfWriter::Movie plain = packed;
    plain.signature = "FWS";
    EXPECT_EQ(SwfWriter::movie(records, plain), out);
    EXPECT_EQ('F', out[0]);
    EXPECT_EQ(8, out[3]);
    EXPECT_EQ(out.size(), lengthField(out));
}

// Seven records go in and six come out. The type 8 record disappears, while types 6, 20 and 36
// each become a type 20 placeholder that keeps its character id; the label, ShowFrame and End pass
// through.
TEST_F(RewritingTool, ImagesBecomePlaceholders)
{
    SwfWriter w;
    w.record(8, {0xFF, 0xD8, 0xFF, 0xD9});
    w.record(6, {1, 0, 0xFF, 0xD8});
    w.record(20, {2, 0, 3, 1, 0, 1, 0, 0, 0x78, 0x9C});
    // With 100 bytes this record needs the long header, so the tool has to get past that form too.
    std::vector<std::uint8_t> lossless2(100, 0);
    lossless2[0] = 3;
    w.record(36, lossless2).frameLabel("kept").showFrame().end();
    RewriteBytes out;
    EXPECT_EQ(0, rewrite(SwfWriter::movie(w.bytes()), &out, true));
    const std::vector<std::pair<int, RewriteBytes>> records = recordsOf(out);
    ASSERT_EQ(6u, records.size());
    const RewriteBytes placeholderTail = {0x04, 0x02, 0x00, 0x01, 0x00, 0x78, 0x9C, 0x63, 0x60,
                                          0x60, 0x60, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(20, records[static_cast<std::size_t>(i)].first);
        const RewriteBytes& r = records[static_cast<std::size_t>(i)].second;
        ASSERT_EQ(25u, r.size());
        // The long header is expected although a body of 19 bytes would fit the short one: 6
        // header bytes and 19 of body give the 25 above. The id follows, 1 to 3 in input order.
        RewriteBytes head = {0x3F, 0x05, 19, 0, 0, 0, static_cast<std::uint8_t>(i + 1), 0};
        EXPECT_EQ(head, RewriteBytes(r.begin(), r.begin() + 8));
        EXPECT_EQ(placeholderTail, RewriteBytes(r.begin() + 8, r.end()));
    }
    EXPECT_EQ(43, records[3].first);
    EXPECT_EQ(out.size(), lengthField(out));
    // The placeholder's pixels are four zero bytes.
    std::uint8_t pixels[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // In and out for uncompress(): it goes in as the room available, 8, and comes back as the
    // bytes produced, which must be 4. The buffer starts out as nines so that untouched bytes
    // cannot pass for zeros.
    uLongf size = sizeof pixels;
    // The tail has 5 bytes of image header before the compressed data, which leaves 17 - 5 = 12.
    ASSERT_EQ(Z_OK, uncompress(pixels, &size, placeholderTail.data() + 5, 12));
    EXPECT_EQ(4u, size);
    EXPECT_EQ(0, pixels[0] | pixels[1] | pixels[2] | pixels[3]);
    // The result still loads: three bitmaps of 2 x 1.
    swf::movie_def_impl* m = load(out);
    EXPECT_NE(nullptr, m->get_bitmap_character(1));
    EXPECT_NE(nullptr, m->get_bitmap_character(3));
    m->drop_ref();
}

// Data after End is not a failure: the result is still 0, and the output equals a movie that never
// had the late label, length field included. Asking for zipping only adds a log line and leaves
// the output plain.
TEST_F(RewritingTool, BytesAfterEndAreLeftOutWithTheWarning)
{
    const RewriteBytes records = SwfWriter().showFrame().end().frameLabel("late").bytes();
    RewriteBytes out;
    EXPECT_EQ(0, rewrite(SwfWriter::movie(records), &out, false, true));
    EXPECT_EQ(SwfWriter::movie(SwfWriter().showFrame().end().bytes()), out);
    EXPECT_EQ(1, countLogLines("warning: process_swf() hit stream-end tag, but not at the end of the file yet; "
                               "stopping for safety\n"));
    EXPECT_EQ(1, countLogLines("options.m_zip_whole_file is not implemented!  Output will not be zipped.\n"));
}

// Three inputs fail at different stages: at the signature, inside a record and inside the header.
// Each gives 1 with its own message.
TEST_F(RewritingTool, FailuresReturnOne)
{
    RewriteBytes out;
    EXPECT_EQ(1, rewrite({'X', 'W', 'S', 6, 20, 0, 0, 0}, &out));
    EXPECT_EQ(1, countLogLines("file does not start with a SWF header!"));
    // A record claiming more bytes than there are.
    RewriteBytes cut = SwfWriter::movie(SwfWriter().recordHeader(43, 40).stringz("abc").bytes());
    EXPECT_EQ(1, rewrite(cut, &out));
    EXPECT_EQ(1, countLogLines("swf::tools::process_swf() -- error copying tag!\n"));
    // The record claims 40 bytes and has 4. The header had been written by then, but with a length
    // of 0, so a broken-off output can be told from a finished one.
    EXPECT_EQ(0u, lengthField(out));
    // A header cut inside its frame rectangle.
    EXPECT_EQ(1, rewrite({'F', 'W', 'S', 6, 10, 0, 0, 0, 0xFF}, &out));
    // The single rectangle byte 0xFF announces fields of 31 bits, 129 bits or 17 bytes in all, and
    // nothing follows it.
    EXPECT_EQ(1, countLogLines("unable to copy header data!"));
}

// Builds a path in the directory of the running test program, found through Linux's /proc. An
// empty result means the link could not be read; the caller's access() check then fails and the
// test is skipped.
std::string toolBeside(const char* name)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "";
    // readlink() does not terminate the string, which is why one byte of the buffer was held back.
    self[n] = 0;
    std::string tool(self);
    return tool.substr(0, tool.rfind('/')) + "/" + name;
}

TEST_F(RewritingTool, ProgramOutputLoadsToTheSameDefinition)
{
    const std::string tool = toolBeside("swf_rewrite");
    if (access(tool.c_str(), X_OK) != 0)
        GTEST_SKIP() << "swf_rewrite is not built beside the tests";
    SwfWriter body;
    // One fill style and no line styles, so 1 bit for fill indexes and 0 for line indexes. The
    // style change below has to be given the same two widths, or its bits would be read out of
    // step.
    body.styleArrays({SwfWriter::FillStyle::solid(1, 2, 3)}, {}, 22).shapeBitWidths(1, 0);
    SwfWriter::StyleChange c;
    c.moveTo = std::make_pair(0, 0);
    c.fill0 = 1;
    body.shapeStyleChange(c, 1, 0).shapeStraightEdge(500, 0).shapeCurvedEdge(0, 500, -500, 0).shapeEnd();
    const std::int32_t bounds[4] = {0, 500, 0, 500};
    SwfWriter::Placement p;
    p.characterId = 7;
    p.depth = 1;
    SwfWriter w;
    w.defineShape(22, 7, bounds, body.bytes());
    // The sprite places the shape in its first frame and removes it in the second, so both of its
    // frames hold a tag to compare.
    w.defineSprite(8, 2, SwfWriter().placeObject(p).showFrame().removeObject2(1).showFrame().end().bytes());
    w.placeObject(p).showFrame().end();
    SwfWriter::Movie header;
    header.signature = "CWS";
    header.version = 7;
    const RewriteBytes input = SwfWriter::movie(w.bytes(), header);
    testsupport::TempDir dir;
    const std::string in = dir.write("in.swf", input);
    const std::string out = dir.file("out.swf");
    // The paths are quoted for the shell, so a temporary directory with spaces in its name still
    // works.
    FILE* pipe = popen(("'" + tool + "' '" + in + "' '" + out + "' 2>&1").c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    // pclose() waits for the program to finish, so the output file must not be opened before this
    // point.
    EXPECT_EQ(0, WEXITSTATUS(pclose(pipe)));

    FILE* f = std::fopen(out.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    RewriteBytes written;
    // An int, not a char, so that a 0xFF byte stays different from EOF.
    int ch;
    while ((ch = std::fgetc(f)) != EOF)
        written.push_back(static_cast<std::uint8_t>(ch));
    std::fclose(f);

    // Input and output differ in their bytes, one being compressed, so they are compared through
    // the definitions they load to.
    swf::movie_def_impl* a = load(input);
    swf::movie_def_impl* b = load(written);
    EXPECT_EQ(a->get_version(), b->get_version());
    EXPECT_EQ(a->get_frame_count(), b->get_frame_count());
    EXPECT_FLOAT_EQ(a->get_width_pixels(), b->get_width_pixels());
    EXPECT_EQ(a->get_playlist(0)->size(), b->get_playlist(0)->size());
    swf::shape_character_def* sa = dynamic_cast<swf::shape_character_def*>(a->get_character_def(7));
    swf::shape_character_def* sb = dynamic_cast<swf::shape_character_def*>(b->get_character_def(7));
    ASSERT_TRUE(sa && sb);
    // The counts are asserted first because the loop below indexes both shapes with the size of
    // one.
    ASSERT_EQ(sa->get_paths().size(), sb->get_paths().size());
    ASSERT_EQ(sa->get_paths()[0].m_edges.size(), sb->get_paths()[0].m_edges.size());
    for (int i = 0; i < sa->get_paths()[0].m_edges.size(); ++i)
        EXPECT_FLOAT_EQ(sa->get_paths()[0].m_edges[i].m_cy, sb->get_paths()[0].m_edges[i].m_cy);
    swf::sprite_definition* pa = dynamic_cast<swf::sprite_definition*>(a->get_character_def(8));
    swf::sprite_definition* pb = dynamic_cast<swf::sprite_definition*>(b->get_character_def(8));
    ASSERT_TRUE(pa && pb);
    EXPECT_EQ(pa->get_frame_count(), pb->get_frame_count());
    EXPECT_EQ(pa->get_playlist(1)->size(), pb->get_playlist(1)->size());
    // Each load() handed over a reference, and these movies are not in the fixture's care.
    a->drop_ref();
    b->drop_ref();

    pipe = popen(("'" + tool + "' only-one-argument 2>/dev/null").c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    // A wrong number of arguments must give exit code 2, distinct from the 0 of a successful run.
    EXPECT_EQ(2, WEXITSTATUS(pclose(pipe)));
}

} // namespace

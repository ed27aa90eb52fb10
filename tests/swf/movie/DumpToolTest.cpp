// The SWF dump tool: its outline of a small movie with every record it
// prints, and the program that prints it.
#include "MovieTestSupport.h"

#include "movie/parser.h"
#include "support/SwfWriter.h"
#include "support/TempDir.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using testsupport::SwfWriter;

namespace
{

// Static for the same reason as any text filled by a bare callback: recordDumpLine has no other
// way to reach the running test.
std::string& dumpText()
{
    static std::string text;
    return text;
}

// The indent is added as each message arrives, while the parser's nesting at that moment still
// applies. It goes in front of the message only, not after newlines inside it, so "\nSWF version"
// becomes "\t\nSWF version".
void recordDumpLine(bool, const char* message)
{
    dumpText() += swf::parser::indented_line(message);
}

// The parser keeps its indent and frame number in static state. It is therefore reset before each
// test and again afterwards, so a dump that stopped half way cannot shift the output of the next
// test.
class DumpTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        swf::reset_log();
        swf::parser::reset();
        swf::register_log_callback(recordDumpLine);
        dumpText().clear();
    }
    void TearDown() override
    {
        swf::parser::reset();
        swf::reset_log();
    }

    // Takes the bytes by value: ev_file gets a writable pointer into this copy, which outlives it,
    // and the caller's vector stays untouched for later size checks.
    bool dump(std::vector<std::uint8_t> bytes)
    {
        swf::ev_file file(swf::ev_file::memory_buffer, static_cast<int>(bytes.size()), bytes.data());
        return swf::parser::parse_swf(&file);
    }
};

// Builds the movie that kEveryRecordDump describes line by line, so the two must be changed
// together. Only the signature varies, which lets the plain and the compressed file share one
// expected text.
std::vector<std::uint8_t> everyRecordMovie(const std::string& signature = "FWS")
{
    SwfWriter w;
    w.setBackgroundColor(10, 20, 30);
    w.record(8, {1, 2});
    // Bodies begin with a 16-bit character id, low byte first, so {3, 0} is id 3. The dump prints
    // the id and does not decode the rest, which is why the fillers here and in the next record
    // need not be real images or shapes.
    w.record(6, {3, 0, 0xFF, 0xD8});
    w.record(2, {4, 0, 9, 9});
    w.record(46, {5, 0});
    w.frameLabel("start");
    SwfWriter::Placement p4;
    // The older placement record, written twice: first with a matrix alone, then with a colour
    // transform added.
    p4.tagType = 4;
    p4.characterId = 4;
    p4.depth = 1;
    // Given in twips, 20 to the pixel: 40 and -20 are printed as 2.0000 and -1.0000.
    p4.matrix = SwfWriter::Matrix::translation(40, -20);
    w.placeObject(p4);
    SwfWriter::Cxform c;
    c.hasMult = true;
    // Factors are printed divided by 255: 255 gives 1.0000, 0 gives 0.0000 and 51 gives 0.2000.
    // Added amounts are printed as they are, so the 10 below stays 10.0000.
    c.mult[0] = 255;
    c.mult[1] = 0;
    c.mult[2] = 51;
    c.hasAdd = true;
    c.add[0] = 10;
    p4.cxform = c;
    // The colour transform of the older record has no alpha part. That is why the last row of its
    // dump differs from that of the newer record, although both use the same values.
    w.placeObject(p4);
    SwfWriter::Placement p26;
    p26.depth = 2;
    p26.characterId = 4;
    SwfWriter::Matrix scaled;
    // Scale and rotation are 16.16 fixed point: 0x20000 is 2.0, 0x8000 is 0.5 and 0x4000 is 0.25.
    // rotate0 is printed in the second row and rotate1 in the first, which gives the rows 2.0
    // -0.25 and 0.25 0.5.
    scaled.hasScale = true;
    scaled.scaleX = 0x20000;
    scaled.scaleY = 0x8000;
    scaled.hasRotate = true;
    scaled.rotate0 = 0x4000;
    scaled.rotate1 = -0x4000;
    p26.matrix = scaled;
    p26.cxform = c;
    p26.ratio = 7;
    p26.name = "door";
    p26.clipDepth = 9;
    w.placeObject(p26);
    w.doAction({0x07, 0x00});
    w.showFrame();
    // A depth and the move flag without a character id mean that the object already at that depth
    // is changed. The dump says "moving".
    SwfWriter::Placement move;
    move.depth = 2;
    move.move = true;
    SwfWriter sprite;
    sprite.placeObject(move).showFrame().removeObject2(2).showFrame().end();
    w.defineSprite(6, 2, sprite.bytes());
    // The same record with a character id added swaps the character at that depth, and the dump
    // says "replacing". A character without the move flag, as in p26, is a first placement.
    SwfWriter::Placement replace = move;
    replace.characterId = 6;
    w.placeObject(replace);
    // Type 88 has no loader in the dump. It costs one warning line, and the records after it are
    // still read.
    w.removeObject(4, 1).record(88, {1}).showFrame().end();
    SwfWriter::Movie header;
    header.signature = signature;
    header.frameCount = 2;
    // Entries 1 and 3 are the right and bottom edges in twips: 9600 / 20 = 480 and 6400 / 20 = 320
    // pixels.
    header.frameRect[1] = 9600;
    header.frameRect[3] = 6400;
    return SwfWriter::movie(w.bytes(), header);
}

// The file length is left as @LEN@ for expectedDump to fill in. In the newer placement "color
// transform:" is logged without a newline, so the indent of the next message appears in the middle
// of that line. Frames are numbered per timeline: the sprite starts again at 0 and reaches 2,
// after which the main movie goes on from 1 to 2.
const char* const kEveryRecordDump = "\t\nSWF version 6, file length = @LEN@ bytes\n"
                                     "\tviewport:\n"
                                     "\t\tx_min: 0, x_max: 9600,\twidth: 9600 twips,  480 pixels\n"
                                     "\t\ty_min: 0, y_max: 6400, height: 6400 twips,  320 pixels\n"
                                     "\tframe rate = 24.000000, number of frames = 2\n"
                                     "\t\n"
                                     "\tstarting frame 0\n\n"
                                     "\t\tset background color to:\n"
                                     "\t\t\trgb: 10 20 30 \n"
                                     "\t\tdefine jpeg table\n\n"
                                     "\t\tdefine jpeg bits\n"
                                     "\t\t\tcharacter ID: 3\n"
                                     "\t\tdefine_shape:\n"
                                     "\t\t\tcharacter ID: 4\n"
                                     "\t\tdefine_shape_morph\n"
                                     "\t\t\tcharacter ID: 5\n"
                                     "\t\tcurrent framelabel:\n"
                                     "\t\t\tstart\n"
                                     "\t\tplace_object:\n"
                                     "\t\t\tcharacter ID: 4\n"
                                     "\t\t\tdepth: 1\n"
                                     "\t\t\tmatrix:\n"
                                     "\t\t\t\thas_scale = 0, has_rotate = 0\n"
                                     "\t\t\t\t| 1.0000 0.0000 2.0000 |\n"
                                     "\t\t\t\t| 0.0000 1.0000 -1.0000 |\n"
                                     "\t\tplace_object:\n"
                                     "\t\t\tcharacter ID: 4\n"
                                     "\t\t\tdepth: 1\n"
                                     "\t\t\tmatrix:\n"
                                     "\t\t\t\thas_scale = 0, has_rotate = 0\n"
                                     "\t\t\t\t| 1.0000 0.0000 2.0000 |\n"
                                     "\t\t\t\t| 0.0000 1.0000 -1.0000 |\n"
                                     "\t\t\tcolor transform:\n"
                                     "\t\t\t\tcxform:\n"
                                     "\t\t\t\thas_add = 1, has_mult = 1\n"
                                     "\t\t\t\t| 1.0000 10.0000 |\n"
                                     "\t\t\t\t| 0.0000 0.0000 |\n"
                                     "\t\t\t\t| 0.2000 0.0000 |\n"
                                     "\t\t\t\t| 1.0000 1.0000 |\n"
                                     "\t\tplace_object2:\n"
                                     "\t\t\tdepth: 2\n"
                                     "\t\t\tcharacter ID: 4\n"
                                     "\t\t\tmatrix:\n"
                                     "\t\t\t\thas_scale = 1, has_rotate = 1\n"
                                     "\t\t\t\t| 2.0000 -0.2500 0.0000 |\n"
                                     "\t\t\t\t| 0.2500 0.5000 0.0000 |\n"
                                     "\t\t\tcolor transform:\t\t\t\tcxform:\n"
                                     "\t\t\t\thas_add = 1, has_mult = 1\n"
                                     "\t\t\t\t| 1.0000 10.0000 |\n"
                                     "\t\t\t\t| 0.0000 0.0000 |\n"
                                     "\t\t\t\t| 0.2000 0.0000 |\n"
                                     "\t\t\t\t| 1.0039 0.0000 |\n"
                                     "\t\t\tratio: 7\n"
                                     "\t\t\tname: door\n"
                                     "\t\t\tclipdepth: 9\n"
                                     "\t\t\thas_actions: to be implemented\n"
                                     "\t\t\tplacing a character first time at this depth\n"
                                     "\t\tdo action:\n"
                                     "\t\t\tto be implemented\n"
                                     "\t\n"
                                     "\tshow frame 1\n\n"
                                     "\t\tdefine a swfnew sprite:\n"
                                     "\t\t\tcharacter ID: 6\n"
                                     "\t\t\tframe count of sprite: 2\n"
                                     "\t\t\t\t\n"
                                     "\t\t\t\tstarting frame 0\n\n"
                                     "\t\t\t\t\tplace_object2:\n"
                                     "\t\t\t\t\t\tdepth: 2\n"
                                     "\t\t\t\t\t\tmoving a character previously at this depth\n"
                                     "\t\t\t\t\n"
                                     "\t\t\t\tshow frame 1\n\n"
                                     "\t\t\t\t\tremove_object_2\n"
                                     "\t\t\t\t\t\tdepth: 2\n"
                                     "\t\t\t\t\n"
                                     "\t\t\t\tshow frame 2\n\n"
                                     "\t\tend of sprite definition\n\n"
                                     "\t\tplace_object2:\n"
                                     "\t\t\tdepth: 2\n"
                                     "\t\t\tcharacter ID: 6\n"
                                     "\t\t\treplacing a character previously at this depth\n"
                                     "\t\tremove_object\n"
                                     "\t\t\tcharacter ID: 4\n"
                                     "\t\t\tdepth: 1\n"
                                     "\t\twarning: no tag loader for tag_type 88\n"
                                     "\t\n"
                                     "\tshow frame 2\n\n"
                                     "\t\n"
                                     "\tMovie ended\n\n";

std::string expectedDump(std::size_t length)
{
    std::string text = kEveryRecordDump;
    // The 5 is the length of the mark "@LEN@", which occurs once in the text.
    text.replace(text.find("@LEN@"), 5, std::to_string(length));
    return text;
}

// Compares the whole outline at once, so an added or missing tab anywhere makes it fail. The frame
// number checked at the end counts the main timeline's two frames.
TEST_F(DumpTool, GoldenOutline)
{
    const std::vector<std::uint8_t> movie = everyRecordMovie();
    EXPECT_TRUE(dump(movie));
    EXPECT_EQ(expectedDump(movie.size()), dumpText());
    // The frame number was restored after the sprite.
    EXPECT_EQ(2, swf::parser::get_current_frame());
}

TEST_F(DumpTool, CompressedMovieSaysSo)
{
    const std::vector<std::uint8_t> movie = everyRecordMovie("CWS");
    EXPECT_TRUE(dump(movie));
    const std::vector<std::uint8_t> plain = everyRecordMovie();
    // The header of a compressed file gives the length after unpacking, so the expected number is
    // the size of the plain movie and not that of the file being read.
    std::string expected = expectedDump(plain.size());
    // The extra line belongs between the version line and the viewport; apart from it the dumps
    // are identical.
    expected.insert(expected.find("\tviewport"), "\tfile is compressed.\n");
    EXPECT_EQ(expected, dumpText());
}

TEST_F(DumpTool, BadSignatureAndEarlyEnd)
{
    // Exactly eight bytes, the size of the fixed header, so the only thing wrong is the first
    // letter of the signature.
    EXPECT_FALSE(dump({'G', 'W', 'S', 6, 8, 0, 0, 0}));
    EXPECT_EQ("\t\nNo valid SWF file, header is incorrect!\n", dumpText());

    dumpText().clear();
    // An end record placed first, with more records after it. The dump warns and stops there,
    // which still counts as success, and the frame behind it is not printed.
    std::vector<std::uint8_t> movie = SwfWriter::movie(SwfWriter().end().showFrame().end().bytes());
    EXPECT_TRUE(dump(movie));
    EXPECT_NE(std::string::npos,
              dumpText().find("warning: end of file tag found, while not at the end of the file, aborting\n"));
    EXPECT_EQ(std::string::npos, dumpText().find("show frame"));
}

TEST_F(DumpTool, HostileFilesEnd)
{
    // A sprite claiming more than the data holds, and a file length far
    // beyond the data.
    SwfWriter w;
    // The sprite header claims 5000 bytes, but only its id, its frame count and one showFrame
    // follow, and there is no end record at all. The dump has to stop at the real end of the data.
    w.recordHeader(39, 5000, true).u16(1).u16(1).showFrame();
    SwfWriter::Movie header;
    header.declaredLength = 100000;
    EXPECT_TRUE(dump(SwfWriter::movie(w.bytes(), header)));
    std::vector<std::uint8_t> nested = SwfWriter().showFrame().bytes();
    // Wraps one showFrame in thirty sprites, each holding the previous one. The dump does not
    // follow them all the way down: it says that the inner ones are not printed and still
    // succeeds.
    for (int i = 0; i < 30; ++i)
        nested = SwfWriter().defineSprite(static_cast<std::uint16_t>(i), 1, nested).bytes();
    EXPECT_TRUE(dump(SwfWriter::movie(SwfWriter().raw(nested).end().bytes())));
    EXPECT_NE(std::string::npos, dumpText().find("not printed"));
}

TEST_F(DumpTool, LongMessagesAreNotCut)
{
    swf::register_log_callback(nullptr);
    std::string label(2000, 'x');
    // A message longer than the player's log buffer reaches the printer
    // whole once it is given directly.
    const std::string line = swf::parser::indented_line(label.c_str());
    // Equal sizes prove two things: nothing was cut, and after the reset in SetUp the indent is
    // empty, since a single tab would make the line longer.
    EXPECT_EQ(label.size(), line.size());
}

TEST_F(DumpTool, ProgramPrintsTheSameAndEndsWithZero)
{
    char self[4096];
    // readlink does not write a terminating zero. One byte of the buffer is held back for it, and
    // it is set by hand once the length is known to be positive.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    std::string tool(self);
    // Replaces the test binary's own file name, so the tool is looked for in the same directory
    // whatever the current directory is.
    tool = tool.substr(0, tool.rfind('/')) + "/swf_dump";
    if (access(tool.c_str(), X_OK) != 0)
        GTEST_SKIP() << "swf_dump is not built beside the tests";
    testsupport::TempDir dir;
    const std::vector<std::uint8_t> movie = everyRecordMovie();
    const std::string path = dir.write("every.swf", movie);
    // The command goes through a shell; the single quotes keep paths with spaces in one piece.
    FILE* pipe = popen(("'" + tool + "' '" + path + "'").c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    std::string out;
    char buffer[4096];
    std::size_t got;
    // Reads until the pipe is closed. If pclose came before the output was drained, the tool could
    // fail on a closed pipe and its exit code would mean nothing.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    // pclose returns a wait status and not the exit code itself, so WEXITSTATUS has to extract it.
    const int status = pclose(pipe);
    EXPECT_EQ(0, WEXITSTATUS(status));
    // The program must print exactly what the callback collects in GoldenOutline, indents
    // included.
    EXPECT_EQ(expectedDump(movie.size()), out);

    // Seven bytes of text, shorter than a header and without a signature, must end the program
    // with 1. Its message is discarded because only the exit code matters here.
    pipe = popen(("'" + tool + "' '" + dir.write("bad.swf", std::string("nothing")) + "' >/dev/null").c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    EXPECT_EQ(1, WEXITSTATUS(pclose(pipe)));
}

} // namespace

// Movies checked by a reader that is not ours. A misreading that our writer
// and our reader share passes every other test, so here the movies that
// SwfWriter makes are also listed by a maintained SWF parser (Debian's
// python3-yaswfp), and a movie that an outside writer made (ffmpeg's SWF
// output, generated here) is loaded by our player: both readers must see the
// same records, definition ids, frame counts and shape bounds. Without the
// packages (scripts/install-deps.sh installs them) the tests say so and skip.
#include "MovieTestSupport.h"

#include "base/geometry.h"
#include "base/zlib_adapter.h"
#include "movie/sprite_definition.h"
#include "movie/stream.h"
#include "support/SwfWriter.h"
#include "support/TempDir.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>

using testsupport::SwfWriter;

namespace
{

// Debian's interpreter: the parser is installed for it, not for any other
// python3 on the PATH.
const char* const kPython = "/usr/bin/python3";

// Lists a movie as the second reader sees it: a header line, then a line a
// record, depth first, with the id of a definition, a shape's bounds and a
// sprite's frame count where the parser decoded them ("-" where not). The
// parser lists no End records.
const char* const kListingScript = R"(import sys
from yaswfp import swfparser

CODES = {name: code for code, name in swfparser.TAG_NAMES.items()}
DEFINITIONS = {2, 6, 14, 20, 21, 22, 32, 35, 36, 39, 46, 83, 84}
ID_FIELDS = ('ShapeId', 'CharacterID', 'CharacterId', 'SpriteID', 'SpriteId', 'BitmapId', 'BitmapID')
UNNAMED = 'UnspecifiedObject(tag='

def code_of(tag):
    if tag.name.startswith(UNNAMED):
        return int(tag.name[len(UNNAMED):-1])
    return CODES[tag.name]

def field(tag, names):
    present = getattr(tag, '_attribs', None) or ()
    for n in names:
        if n in present:
            return getattr(tag, n)
    return None

def text(value):
    if value is None:
        return '-'
    if isinstance(value, (tuple, list)):
        return ','.join(str(v) for v in value)
    return str(value)

def walk(tags, depth):
    for tag in tags:
        code = code_of(tag)
        ident = field(tag, ID_FIELDS) if code in DEFINITIONS else None
        print('R', depth, code, text(ident), text(field(tag, ('ShapeBounds',))), text(field(tag, ('FrameCount',))))
        walk(field(tag, ('ControlTags',)) or (), depth + 1)

parsed = swfparser.parsefile(sys.argv[1])
h = parsed.header
print('H', h.Signature, h.Version, h.FileLength, text(h.FrameSize), h.FrameRate, h.FrameCount)
walk(parsed.tags, 0)
)";

// Record types that define a character: their body starts with its id.
const std::set<int> kDefinitionTypes = {2, 6, 14, 20, 21, 22, 32, 35, 36, 39, 46, 83, 84};
const std::set<int> kShapeTypes = {2, 22, 32, 83};

// Runs a shell command; its standard output, and whether it exited with 0.
bool run(const std::string& command, std::string* out = nullptr)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        if (out)
            out->append(buffer, got);
    const int status = pclose(pipe);
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool secondReaderInstalled()
{
    return run(std::string(kPython) + " -c 'import yaswfp' 2>/dev/null");
}

bool outsideWriterInstalled()
{
    return run("ffmpeg -hide_banner -version >/dev/null 2>&1");
}

const char* const kNoSecondReader =
    "python3-yaswfp is not installed (scripts/install-deps.sh installs it): no second reader to compare with";

// One record as a reader saw it; -1 where the reader gave no value.
struct Record
{
    int depth = 0;
    int type = 0;
    int id = -1;
    std::vector<int> bounds; // x min, x max, y min, y max (twips); empty: none
    int frames = -1;
};

struct Listing
{
    std::string signature;
    int version = -1;
    long fileLength = -1;
    std::vector<int> frameSize;
    int frameRate = -1; // 8.8 fixed point as stored
    int frameCount = -1;
    std::vector<Record> records;
};

std::vector<int> numbersOf(const std::string& field)
{
    std::vector<int> values;
    if (field == "-")
        return values;
    std::stringstream in(field);
    std::string item;
    while (std::getline(in, item, ','))
        values.push_back(std::atoi(item.c_str()));
    return values;
}

int numberOrNone(const std::string& field)
{
    return field == "-" ? -1 : std::atoi(field.c_str());
}

// The second reader's listing of the movie at `path`; false (with the
// parser's output) when it failed.
bool secondReaderListing(const testsupport::TempDir& dir, const std::string& path, Listing* listing,
                         std::string* failure)
{
    const std::string script = dir.write("listing.py", std::string(kListingScript));
    std::string out;
    if (!run(std::string(kPython) + " '" + script + "' '" + path + "' 2>&1", &out))
    {
        *failure = out;
        return false;
    }
    std::stringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
    {
        std::stringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "H")
        {
            std::string size;
            fields >> listing->signature >> listing->version >> listing->fileLength >> size >> listing->frameRate >>
                listing->frameCount;
            listing->frameSize = numbersOf(size);
        }
        else if (kind == "R")
        {
            Record r;
            std::string id, bounds, frames;
            fields >> r.depth >> r.type >> id >> bounds >> frames;
            r.id = numberOrNone(id);
            r.bounds = numbersOf(bounds);
            r.frames = numberOrNone(frames);
            listing->records.push_back(r);
        }
    }
    return true;
}

// Our stream's walk over the records, as the movie loader walks them: type,
// nesting and, for a definition, the id its body starts with. End records
// are left out, as the second reader leaves them out.
void walkRecords(swf::stream* in, int end, int depth, std::vector<Record>* out)
{
    while (in->get_position() < end)
    {
        Record r;
        r.depth = depth;
        r.type = in->open_tag();
        if (kDefinitionTypes.count(r.type))
            r.id = in->read_u16();
        if (r.type != 0)
            out->push_back(r);
        if (r.type == 39)
        {
            in->read_u16();
            walkRecords(in, in->get_tag_end_position(), depth + 1, out);
        }
        in->close_tag();
        if (r.type == 0)
            break;
    }
}

std::vector<Record> ourRecords(std::vector<std::uint8_t> bytes)
{
    std::vector<Record> records;
    if (bytes.size() < 8)
        return records;
    const std::uint32_t length = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (std::uint32_t(bytes[7]) << 24);
    swf::ev_file file(swf::ev_file::memory_buffer, static_cast<int>(bytes.size()), bytes.data());
    file.set_position(8);
    std::unique_ptr<swf::ev_file> inflater;
    swf::ev_file* body = &file;
    int end = static_cast<int>(length);
    if (bytes[0] == 'C')
    {
        inflater.reset(swf::zlib_adapter::make_inflater(&file));
        body = inflater.get();
        end -= 8;
    }
    {
        swf::stream in(body);
        swf::rect frame;
        frame.read(&in);
        in.read_u16();
        in.read_u16();
        walkRecords(&in, end, 0, &records);
    }
    if (inflater)
        inflater->close();
    return records;
}

// The second reader takes the signed fields of a RECT for unsigned ones: a
// negative field of n bits comes out 2^n larger, the same bits read the
// other way. Anything else is a disagreement.
bool sameRectField(int theirs, int ours)
{
    if (theirs == ours)
        return true;
    const long long span = static_cast<long long>(theirs) - ours;
    const bool powerOfTwo = ours < 0 && span > 0 && (span & (span - 1)) == 0;
    return powerOfTwo && -ours <= span / 2 && theirs >= span / 2;
}

std::string describe(const std::vector<Record>& records)
{
    std::string text;
    for (const Record& r : records)
        text += std::string(r.depth * 2, ' ') + std::to_string(r.type) + "\n";
    return text;
}

class SecondReader : public movietest::MovieLoadingTest
{
protected:
    void SetUp() override
    {
        movietest::MovieLoadingTest::SetUp();
        swf::ensure_loaders_registered();
    }

    // What both readers must agree on, for a movie made by any writer.
    void compareWithSecondReader(const std::vector<std::uint8_t>& bytes, const std::string& name)
    {
        SCOPED_TRACE(name);
        const std::string path = m_dir.write(name + ".swf", bytes);
        Listing theirs;
        std::string failure;
        ASSERT_TRUE(secondReaderListing(m_dir, path, &theirs, &failure)) << failure;

        swf::movie_def_impl* m = load(bytes);
        EXPECT_EQ(theirs.signature, std::string(bytes.begin(), bytes.begin() + 3));
        EXPECT_EQ(theirs.version, m->get_version());
        const swf::rect& size = m->get_frame_size();
        const float ourSize[4] = {size.x_min, size.x_max, size.y_min, size.y_max};
        ASSERT_EQ(4u, theirs.frameSize.size());
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_TRUE(sameRectField(theirs.frameSize[k], static_cast<int>(ourSize[k])))
                << "frame size field " << k << ": theirs " << theirs.frameSize[k] << ", ours " << ourSize[k];
        }
        EXPECT_EQ(theirs.frameRate, static_cast<int>(m->get_frame_rate() * 256.0f + 0.5f));
        // A header of no frames is a movie of one.
        EXPECT_EQ(theirs.frameCount > 0 ? theirs.frameCount : 1, m->get_frame_count());

        // The same records in the same nesting.
        const std::vector<Record> ours = ourRecords(bytes);
        ASSERT_EQ(describe(theirs.records), describe(ours));

        int shownFrames = 0;
        for (std::size_t i = 0; i < ours.size(); ++i)
        {
            const Record& t = theirs.records[i];
            SCOPED_TRACE("record " + std::to_string(i) + " of type " + std::to_string(t.type));
            if (t.type == 1 && t.depth == 0)
                ++shownFrames;
            if (t.id < 0)
                continue;
            // The same id, and our dictionary holds a definition under it.
            EXPECT_EQ(t.id, ours[i].id);
            if (t.depth != 0)
                continue;
            swf::character_def* def = m->get_character_def(t.id);
            if (t.type == 6 || t.type == 21 || t.type == 35 || t.type == 20 || t.type == 36)
            {
                EXPECT_NE(nullptr, m->get_bitmap_character(t.id));
                continue;
            }
            ASSERT_NE(nullptr, def);
            if (kShapeTypes.count(t.type) && t.bounds.size() == 4)
            {
                swf::rect bound;
                def->get_bound(&bound);
                const float ourBounds[4] = {bound.x_min, bound.x_max, bound.y_min, bound.y_max};
                for (int k = 0; k < 4; ++k)
                {
                    EXPECT_TRUE(sameRectField(t.bounds[k], static_cast<int>(ourBounds[k])))
                        << "field " << k << ": theirs " << t.bounds[k] << ", ours " << ourBounds[k];
                }
            }
            if (t.type == 39 && t.frames >= 0)
            {
                EXPECT_EQ(t.frames > 0 ? t.frames : 1, static_cast<swf::sprite_definition*>(def)->get_frame_count());
            }
        }
        EXPECT_EQ(shownFrames, m->get_loading_frame());
        m->drop_ref();
    }

    testsupport::TempDir m_dir;
};

typedef SwfWriter::FillStyle Fill;
typedef SwfWriter::LineStyle Line;

// A shape record of the given type: one fill (and a line from DefineShape2
// on) and a closed outline of `steps` from (x, y).
std::vector<std::uint8_t> outlineShape(int type, std::uint16_t id, const std::int32_t bounds[4], int x, int y,
                                       const std::vector<std::pair<int, int>>& steps)
{
    SwfWriter body;
    const std::vector<Line> lines = type == 2 ? std::vector<Line>{} : std::vector<Line>{Line()};
    body.styleArrays({Fill::solid(200, 30, 30, 128)}, lines, type).shapeBitWidths(4, 4);
    SwfWriter::StyleChange start;
    start.moveTo = std::make_pair(x, y);
    start.fill0 = 1;
    if (!lines.empty())
        start.line = 1;
    body.shapeStyleChange(start, 4, 4);
    for (const auto& s : steps)
        body.shapeStraightEdge(s.first, s.second);
    body.shapeCurvedEdge(40, 40, -40, 40);
    body.shapeEnd();
    return SwfWriter().defineShape(type, id, bounds, body.bytes(), type == 83 ? 1 : 0).bytes();
}

SwfWriter::Placement placing(int tagType, std::uint16_t depth, std::optional<std::uint16_t> id, bool move = false)
{
    SwfWriter::Placement p;
    p.tagType = tagType;
    p.depth = depth;
    p.characterId = id;
    p.move = move;
    p.matrix = SwfWriter::Matrix::translation(100 * depth, -60);
    return p;
}

// Every shape version side by side, each kind of placement and removal,
// over two frames.
std::vector<std::uint8_t> shapesMovie(const std::string& signature)
{
    const std::int32_t b1[4] = {0, 2000, 0, 1000};
    const std::int32_t b2[4] = {-500, 1500, -300, 700};
    const std::int32_t b3[4] = {-20, 4020, -20, 2020};
    const std::int32_t b4[4] = {100, 300, 200, 400};
    const std::vector<std::pair<int, int>> rectangle = {{2000, 0}, {0, 1000}, {-2000, 0}, {0, -1000}};
    SwfWriter w;
    w.setBackgroundColor(10, 20, 30);
    w.raw(outlineShape(2, 1, b1, 0, 0, rectangle));
    w.raw(outlineShape(22, 2, b2, -500, -300, rectangle));
    w.raw(outlineShape(32, 3, b3, 0, 0, {{4000, 0}, {0, 2000}, {-4000, -2000}}));
    w.raw(outlineShape(83, 4, b4, 100, 200, {{200, 0}, {0, 200}, {-200, -200}}));
    SwfWriter::Placement p4 = placing(4, 1, 1);
    w.placeObject(p4).placeObject(placing(26, 2, 2));
    SwfWriter::Placement p3 = placing(70, 3, 3);
    p3.name = "third";
    w.placeObject(p3).frameLabel("first").showFrame();
    w.removeObject(1, 1).removeObject2(2).placeObject(placing(26, 3, std::nullopt, true));
    w.placeObject(placing(26, 4, 4)).doAction({0x07, 0x00}).showFrame().end();
    SwfWriter::Movie header;
    header.signature = signature;
    header.version = 8;
    header.frameCount = 2;
    header.frameRect[1] = 9600;
    header.frameRect[3] = 6400;
    header.frameRate = 0x0C80; // 12.5
    return SwfWriter::movie(w.bytes(), header);
}

// A sprite of three frames around a shape whose record needs the long
// header form (many edges), placed from the main timeline, with a header
// that announces one frame more than the movie shows.
std::vector<std::uint8_t> spriteMovie(const std::string& signature)
{
    std::vector<std::pair<int, int>> zigzag;
    for (int i = 0; i < 40; ++i)
        zigzag.push_back({i % 2 ? 300 : -280, 25});
    zigzag.push_back({-400, -1000});
    const std::int32_t bounds[4] = {-400, 300, 0, 1000};
    SwfWriter w;
    const std::vector<std::uint8_t> shape = outlineShape(22, 10, bounds, 0, 0, zigzag);
    w.raw(shape);
    SwfWriter sprite;
    sprite.placeObject(placing(26, 1, 10)).showFrame();
    sprite.placeObject(placing(26, 1, std::nullopt, true)).showFrame();
    sprite.removeObject2(1).showFrame().end();
    w.defineSprite(11, 3, sprite.bytes());
    w.placeObject(placing(26, 1, 11)).showFrame();
    w.frameLabel("second").showFrame().end();
    SwfWriter::Movie header;
    header.signature = signature;
    header.frameCount = 3;
    std::vector<std::uint8_t> movie = SwfWriter::movie(w.bytes(), header);
    // The shape record must really have the long form for this movie to
    // cover it: its short header's length field reads 63.
    EXPECT_EQ(63, shape[0] & 0x3F);
    return movie;
}

TEST_F(SecondReader, AgreesOnOurWritersMovies)
{
    if (!secondReaderInstalled())
        GTEST_SKIP() << kNoSecondReader;
    ASSERT_FALSE(m_dir.path().empty());
    for (const char* signature : {"FWS", "CWS"})
    {
        compareWithSecondReader(shapesMovie(signature), std::string("shapes-") + signature);
        compareWithSecondReader(spriteMovie(signature), std::string("sprite-") + signature);
    }
}

// The edges of each DefineShape4 as the second reader decodes them: a line
// for each shape with its bit widths, then one per edge with its end point
// (move-tos and deltas added up from the shape's origin).
const char* const kShapeEdgesScript = R"(import sys
from yaswfp import swfparser

for tag in swfparser.parsefile(sys.argv[1]).tags:
    if tag.name != 'DefineShape4':
        continue
    shape = tag.Shapes
    print('S', shape.NumFillBits, shape.NumlineBits)
    x = y = 0
    for r in shape.ShapeRecords:
        if r.TypeFlag == 0:
            if r.StateMoveTo:
                x, y = r.MoveDeltaX, r.MoveDeltaY
            continue
        if r.StraightFlag:
            x += getattr(r, 'DeltaX', 0) or 0
            y += getattr(r, 'DeltaY', 0) or 0
        else:
            x += r.ControlDeltaX + r.AnchorDeltaX
            y += r.ControlDeltaY + r.AnchorDeltaY
        print('E', x, y)
)";

// A DefineShape4 whose last line style has a bitmap fill: the fill's matrix
// ends inside a byte, and the bit widths start on the next. Both readers
// find the same edges.
TEST_F(SecondReader, AgreesOnAShapeWithABitmapFilledLine)
{
    if (!secondReaderInstalled())
        GTEST_SKIP() << kNoSecondReader;
    ASSERT_FALSE(m_dir.path().empty());
    Line line;
    line.hasFill = true;
    line.fill.type = 0x41;
    line.fill.bitmapId = 7;
    SwfWriter body;
    body.styleArrays({Fill::solid(10, 20, 30)}, {line}, 83).shapeBitWidths(1, 1);
    SwfWriter::StyleChange start;
    start.moveTo = std::make_pair(40, 60);
    start.fill0 = 1;
    start.line = 1;
    body.shapeStyleChange(start, 1, 1);
    body.shapeStraightEdge(500, 0).shapeStraightEdge(0, 500).shapeCurvedEdge(-100, -100, -400, -400);
    body.shapeEnd();
    const std::int32_t bounds[4] = {0, 2000, 0, 1000};
    SwfWriter w;
    w.defineShape(83, 1, bounds, body.bytes()).showFrame().end();
    const std::vector<std::uint8_t> bytes = SwfWriter::movie(w.bytes());
    const std::string path = m_dir.write("bitmap-line.swf", bytes);
    const std::string script = m_dir.write("edges.py", std::string(kShapeEdgesScript));
    std::string out;
    ASSERT_TRUE(run(std::string(kPython) + " '" + script + "' '" + path + "' 2>&1", &out)) << out;

    swf::movie_def_impl* m = load(bytes);
    const swf::shape_character_def* shape = dynamic_cast<swf::shape_character_def*>(m->get_character_def(1));
    ASSERT_NE(nullptr, shape);
    std::string ours = "S 1 1\n";
    for (int i = 0; i < shape->get_paths().size(); ++i)
        for (int e = 0; e < shape->get_paths()[i].m_edges.size(); ++e)
        {
            const swf::edge& edge = shape->get_paths()[i].m_edges[e];
            ours += "E " + std::to_string(static_cast<int>(edge.m_ax)) + " " +
                    std::to_string(static_cast<int>(edge.m_ay)) + "\n";
        }
    EXPECT_EQ(out, ours);
    EXPECT_EQ("S 1 1\nE 540 60\nE 540 560\nE 40 60\n", out);
    m->drop_ref();
}

// A movie from an outside writer: three frames of a 64 × 48 test picture at
// 10 frames a second, each a JPEG bitmap on a shape, with an MP3 sound
// stream. Whatever that writer chooses, our player reads the header as
// asked for, every record without a fault, and (with the second reader
// present) what the second reader sees.
TEST_F(SecondReader, LoadsAnOutsideWritersMovie)
{
    if (!outsideWriterInstalled())
        GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh installs it): no movie of an outside writer "
                        "to load";
    ASSERT_FALSE(m_dir.path().empty());
    const std::string path = m_dir.file("outside.swf");
    std::string output;
    ASSERT_TRUE(run("ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc=size=64x48:rate=10 "
                    "-f lavfi -i sine=frequency=440:sample_rate=22050 -frames:v 3 -t 0.3 "
                    "-c:v mjpeg -c:a libmp3lame -ar 22050 -f swf -y '" +
                        path + "' 2>&1",
                    &output))
        << output;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(testsupport::readFile(path, bytes));

    swf::movie_def_impl* m = load(bytes);
    // The player decodes no JPEG data (it says so for each bitmap), and this
    // writer announces no frames in its header: read as one, whose records
    // the player keeps, dropping the later frames' with one error line.
    // Nothing else may be an error.
    std::string errors;
    for (const std::string& line : movietest::logLines())
        if (line.rfind("E:", 0) == 0 && line.find("not linked to jpeglib") == std::string::npos &&
            line != "E:swf::movie_def_impl: records of frame 2 beyond the 1 frames the header announces are "
                    "dropped\n")
            errors += line;
    EXPECT_EQ("", errors);
    const swf::rect& size = m->get_frame_size();
    EXPECT_EQ(0, size.x_min);
    EXPECT_EQ(64 * 20, size.x_max);
    EXPECT_EQ(0, size.y_min);
    EXPECT_EQ(48 * 20, size.y_max);
    EXPECT_FLOAT_EQ(10.0f, m->get_frame_rate());
    EXPECT_EQ(3, m->get_loading_frame());

    // Each frame brings a JPEG bitmap, a placement and a block of sound.
    const std::vector<Record> records = ourRecords(bytes);
    int bitmaps = 0, placements = 0, soundBlocks = 0, soundHeads = 0;
    for (const Record& r : records)
    {
        bitmaps += r.type == 21;
        placements += r.type == 4 || r.type == 26;
        soundBlocks += r.type == 19;
        soundHeads += r.type == 18 || r.type == 45;
    }
    EXPECT_EQ(3, bitmaps);
    EXPECT_EQ(3, placements);
    EXPECT_EQ(1, soundHeads);
    EXPECT_GE(soundBlocks, 1);
    m->drop_ref();

    if (!secondReaderInstalled())
        GTEST_SKIP() << kNoSecondReader;
    compareWithSecondReader(bytes, "outside");
}

} // namespace

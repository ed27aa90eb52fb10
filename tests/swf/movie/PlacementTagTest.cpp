// Placement, removal and background-colour records read into the control
// tags of a movie's frames, filter lists included.
#include "MovieTestSupport.h"

#include "base/ev_string.h"
#include "display/effect.h"
#include "movie/place_object.h"
#include "movie/stream.h"
#include "support/SwfWriter.h"

#include <cmath>

using movietest::countLogLines;
using testsupport::SwfWriter;

namespace
{

typedef std::vector<std::uint8_t> PlacementBytes;
typedef SwfWriter::Placement Placement;

// The fixture holds at most one loaded movie. m_movie carries the reference taken in load(), and
// loadFrame() overwrites the pointer without dropping it, so a test that loads twice has to call
// drop_ref() on the first movie itself.
class PlacementTags : public movietest::MovieLoadingTest
{
protected:
    void SetUp() override
    {
        movietest::MovieLoadingTest::SetUp();
        swf::ensure_loaders_registered();
        m_movie = nullptr;
    }
    void TearDown() override
    {
        // A test that dropped its movie and loaded no other must have set m_movie to null, or the
        // reference would be dropped twice here.
        if (m_movie)
            m_movie->drop_ref();
        movietest::MovieLoadingTest::TearDown();
    }

    // The records as frame 0 of a one-frame movie.
    void loadFrame(const PlacementBytes& records, int frames = 1)
    {
        SwfWriter::Movie header;
        header.frameCount = static_cast<std::uint16_t>(frames);
        // The helper adds the closing ShowFrame and End, so the records passed in must leave out
        // the last ShowFrame. With frames = 4, for example, they bring three of their own and this
        // one completes the fourth frame.
        m_movie = load(SwfWriter::movie(SwfWriter().raw(records).showFrame().end().bytes(), header));
    }

    // Gives null both for a frame without a playlist and for an index past its end, so a record
    // that produced no tag fails an assertion instead of reading outside the list. A negative
    // index is not checked.
    swf::execute_tag* tagAt(int frame, int i)
    {
        swf::execute_tag_list* tags = m_movie->get_playlist(frame);
        if (!tags || i >= tags->size())
            return nullptr;
        return (*tags)[i];
    }
    // The dynamic_cast passes null through and also gives null for a tag of another class, so one
    // ASSERT_NE on the result covers a missing tag and a wrong one.
    swf::place_object_2* placementAt(int i) { return dynamic_cast<swf::place_object_2*>(tagAt(0, i)); }

    swf::movie_def_impl* m_movie;
};

PlacementBytes placement(const Placement& p)
{
    return SwfWriter().placeObject(p).bytes();
}

Placement withCharacter(int tagType, std::uint16_t depth, std::uint16_t id)
{
    Placement p;
    p.tagType = tagType;
    p.depth = depth;
    p.characterId = id;
    return p;
}

// One combination of record type and flags, with the answers the tag read from it must give.
struct PlaceCase
{
    const char* name;
    Placement record;
    swf::place_object_2::place_type type;
    bool replaceIfOccupied;
    // Expected get_depth_id_of_replace_or_add_tag(): the depth in the upper 16 bits with either
    // the character id or 0xFFFF in the lower 16, or -1 when the tag only moves.
    int depthId;
};

TEST_F(PlacementTags, FlagsGivePlaceMoveAndReplace)
{
    Placement place4 = withCharacter(4, 5, 12);
    Placement place26 = withCharacter(26, 5, 12);
    Placement move26;
    move26.depth = 5;
    move26.move = true;
    Placement replace26 = withCharacter(26, 5, 12);
    replace26.move = true;
    Placement place70 = withCharacter(70, 5, 12);
    Placement empty26;
    empty26.depth = 5;
    // All six records use depth 5, and 5 << 16 is 327680. PlaceObject adds its character, 327680 +
    // 12 = 327692. The later record types put 0xFFFF there instead, 327680 + 65535 = 393215,
    // whether or not a character is given. A record with neither flag still counts as PLACE.
    const PlaceCase cases[] = {
        {"PlaceObject", place4, swf::place_object_2::PLACE, false, 327692},
        {"PlaceObject2 with character", place26, swf::place_object_2::PLACE, true, 393215},
        {"PlaceObject2 move only", move26, swf::place_object_2::MOVE, true, -1},
        {"PlaceObject2 character and move", replace26, swf::place_object_2::REPLACE, true, 393215},
        {"PlaceObject3 with character", place70, swf::place_object_2::PLACE, true, 393215},
        {"PlaceObject2 neither", empty26, swf::place_object_2::PLACE, true, 393215},
    };
    for (const PlaceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        loadFrame(placement(c.record));
        swf::place_object_2* t = placementAt(0);
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(c.record.tagType, t->get_tag_type());
        EXPECT_EQ(c.type, t->get_place_type());
        EXPECT_EQ(c.replaceIfOccupied, t->get_replace_if_occupied());
        EXPECT_EQ(c.depthId, t->get_depth_id_of_replace_or_add_tag());
        EXPECT_EQ(5, t->get_depth());
        // The record without a character must report id 0, which value_or(0) supplies on the
        // expected side.
        EXPECT_EQ(c.record.characterId.value_or(0), t->get_character_id());
        EXPECT_FALSE(t->is_remove_tag());
        m_movie->drop_ref();
        // Cleared because the movie is already released: after the last case TearDown() would
        // otherwise drop it again.
        m_movie = nullptr;
    }
}

// Two PlaceObject records share depth 3 and differ only in the colour transform at the end, which
// the record may leave out. The first must fall back to identity rather than to no transform at
// all, unlike the later record types, where a missing transform gives null.
TEST_F(PlacementTags, PlaceObjectEndingAfterItsMatrixHasTheIdentityColourTransform)
{
    Placement p = withCharacter(4, 3, 7);
    p.matrix = SwfWriter::Matrix::translation(40, -60);
    SwfWriter::Cxform redHalf;
    redHalf.hasMult = true;
    // Multipliers are in 256ths, so 128 is the 0.5 expected at [0][0] below.
    redHalf.mult[0] = 128;
    Placement q = p;
    q.cxform = redHalf;
    PlacementBytes both = placement(p);
    const PlacementBytes second = placement(q);
    // The bare record has to come first: it shows an empty memory for the depth, and the second
    // one then shows what the first left there.
    both.insert(both.end(), second.begin(), second.end());
    loadFrame(both);
    swf::place_object_2* bare = placementAt(0);
    swf::place_object_2* coloured = placementAt(1);
    ASSERT_NE(nullptr, bare);
    ASSERT_NE(nullptr, coloured);
    ASSERT_NE(nullptr, bare->get_cxform());
    EXPECT_TRUE(*bare->get_cxform() == swf::cxform::identity);
    ASSERT_NE(nullptr, bare->get_matrix());
    EXPECT_FLOAT_EQ(40.0f, bare->get_matrix()->m_[0][2]);
    EXPECT_FLOAT_EQ(-60.0f, bare->get_matrix()->m_[1][2]);
    EXPECT_NEAR(0.5f, coloured->get_cxform()->m_[0][0], 1e-6);
    EXPECT_EQ(nullptr, bare->get_name());
    EXPECT_EQ(nullptr, bare->get_effect());
    EXPECT_EQ(nullptr, bare->get_event_handlers());
    // Each tag's memory of its depth: the second saw the first's values.
    EXPECT_EQ(nullptr, bare->get_previous_matrix());
    // Addresses are compared, not values: the second tag points at the matrix and transform held
    // by the first, so the earlier tag has to live as long as the later one uses them.
    EXPECT_EQ(bare->get_matrix(), coloured->get_previous_matrix());
    EXPECT_EQ(bare->get_cxform(), coloured->get_previous_cxform());
}

// The optional fields follow one another without markers, only the flags telling which are
// present. Skipping or misreading one would shift those after it; the clip depth comes behind the
// variable-length name, so it is right only if the name is consumed together with its terminator.
TEST_F(PlacementTags, OptionalFieldsAreReadInOrder)
{
    Placement p = withCharacter(26, 9, 300);
    p.matrix = SwfWriter::Matrix::translation(100, 200);
    SwfWriter::Cxform c;
    c.hasAdd = true;
    // Index 3 is alpha, after red, green and blue. The negative value also shows that added terms
    // are read as signed, and it is expected in column 1, the multipliers being in column 0.
    c.add[3] = -20;
    p.cxform = c;
    // The ratio is scaled by 65535, not 65536, so 0x8000 comes out slightly above one half: 32768
    // / 65535 is about 0.500008.
    p.ratio = 0x8000;
    p.name = "door";
    p.clipDepth = 12;
    loadFrame(placement(p));
    swf::place_object_2* t = placementAt(0);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(300, t->get_character_id());
    EXPECT_FLOAT_EQ(100.0f, t->get_matrix()->m_[0][2]);
    EXPECT_FLOAT_EQ(-20.0f, t->get_cxform()->m_[3][1]);
    EXPECT_FLOAT_EQ(32768.0f / 65535.0f, t->get_ratio());
    ASSERT_NE(nullptr, t->get_name());
    EXPECT_STREQ("door", t->get_name()->c_str());
    EXPECT_EQ(12, t->get_clip_depth());
    EXPECT_EQ(nullptr, t->get_effect());
}

// Compares a tag that only moves with one that has a matrix, transform, name and blend mode. The
// absent parts must read as null and also take no room, so the first block has to be the smaller.
TEST_F(PlacementTags, BlockHoldsOnlyThePartsPresent)
{
    Placement bare;
    bare.depth = 2;
    bare.move = true;
    Placement full = withCharacter(70, 2, 1);
    full.matrix = SwfWriter::Matrix();
    full.cxform = SwfWriter::Cxform();
    full.name = "n";
    full.blendMode = 3;
    PlacementBytes both = placement(bare);
    const PlacementBytes second = placement(full);
    both.insert(both.end(), second.begin(), second.end());
    loadFrame(both);
    ASSERT_NE(nullptr, placementAt(0));
    ASSERT_NE(nullptr, placementAt(1));
    EXPECT_LT(placementAt(0)->get_block_size(), placementAt(1)->get_block_size());
    EXPECT_EQ(nullptr, placementAt(0)->get_matrix());
    EXPECT_EQ(nullptr, placementAt(0)->get_cxform());
    // The parts live inside the tag's own block.
    const char* block = reinterpret_cast<const char*>(placementAt(1));
    const char* name = reinterpret_cast<const char*>(placementAt(1)->get_name());
    // The name's address must lie strictly between the start of the tag and the start plus
    // get_block_size(). A name allocated on its own would fall outside that range.
    EXPECT_GT(name, block);
    EXPECT_LT(name, block + placementAt(1)->get_block_size());
}

// The class name and the instance name are both strings in the same record. Reading back "inst"
// shows that the class name was consumed in its own place and not mistaken for the instance name.
TEST_F(PlacementTags, PlaceObject3ClassNameIsDiscarded)
{
    Placement p = withCharacter(70, 4, 77);
    p.className = "com.example.Door";
    p.name = "inst";
    p.cacheAsBitmap = 1;
    loadFrame(placement(p));
    swf::place_object_2* t = placementAt(0);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(77, t->get_character_id());
    EXPECT_STREQ("inst", t->get_name()->c_str());

    // With has image and has character, a class name is read too.
    Placement q = withCharacter(70, 4, 78);
    q.hasImage = true;
    q.name = "x";
    // The body is spelled out byte by byte to fix where the class name stands: after the depth and
    // before the character. A reader that did not expect it would take the letters "Cl" as the id,
    // 0x6C43 = 27715, instead of 78.
    PlacementBytes body = SwfWriter()
                              .ubits(0b00100010, 8) // has name, has character
                              .ubits(0b00010000, 8) // has image
                              .u16(4)
                              .stringz("Cls")
                              .u16(78)
                              .stringz("x")
                              .bytes();
    // Released by hand because loadFrame() replaces the pointer. No null is needed, as the new
    // movie takes its place at once.
    m_movie->drop_ref();
    loadFrame(SwfWriter().record(70, body).bytes());
    ASSERT_NE(nullptr, placementAt(0));
    EXPECT_EQ(78, placementAt(0)->get_character_id());
    EXPECT_STREQ("x", placementAt(0)->get_name()->c_str());
}

// A bevel entry of 28 bytes: 1 for the kind, 8 for two colours, 16 for four 16.16 numbers, 2 for
// the strength and 1 for the flags. The reader has to pass over exactly that many, as the entry
// stores no length.
PlacementBytes bevelFilter()
{
    SwfWriter w;
    w.u8(3).rgba(1, 2, 3, 4).rgba(5, 6, 7, 8);
    w.fixed16_16(4).fixed16_16(4).fixed16_16(0.5).fixed16_16(2).fixed8_8(1).u8(0xF1);
    return w.bytes();
}

// A glow entry of 16 bytes. The last one is packed from the high bit down: inner 1, two zero bits,
// then 2 passes in five bits, giving 0b10000010.
PlacementBytes glowFilter()
{
    SwfWriter w;
    w.u8(2).rgba(0x11, 0x22, 0x33, 0x44).fixed16_16(6).fixed16_16(3).fixed8_8(1.5).ubits(1, 1).ubits(0, 2).ubits(2, 5);
    return w.bytes();
}

TEST_F(PlacementTags, FilterListsAndBlendMode)
{
    // Count 0: an effect without filters.
    Placement empty = withCharacter(70, 1, 1);
    empty.filterList = PlacementBytes{0};
    empty.blendMode = 2;
    loadFrame(placement(empty));
    ASSERT_NE(nullptr, placementAt(0));
    ASSERT_NE(nullptr, placementAt(0)->get_effect());
    EXPECT_EQ(0, placementAt(0)->get_effect()->m_filters.size());
    EXPECT_EQ(2, placementAt(0)->get_effect()->m_blend_mode);
    m_movie->drop_ref();

    // A bevel is stepped over, the glow kept, and the blend mode read right
    // after the list.
    PlacementBytes list{2};
    // The bevel goes before the glow on purpose: an error in its length would make the glow start
    // at the wrong byte and spoil every field checked below.
    const PlacementBytes bevel = bevelFilter(), glow = glowFilter();
    EXPECT_EQ(28u, bevel.size());
    list.insert(list.end(), bevel.begin(), bevel.end());
    list.insert(list.end(), glow.begin(), glow.end());
    Placement p = withCharacter(70, 1, 1);
    p.filterList = list;
    p.blendMode = 12;
    loadFrame(placement(p));
    const swf::effect* e = placementAt(0)->get_effect();
    ASSERT_NE(nullptr, e);
    // The list announces two entries but only one is kept, so the count byte in the record is no
    // guide to the size of m_filters.
    ASSERT_EQ(1, e->m_filters.size());
    const swf::filter& f = e->m_filters[0];
    EXPECT_EQ(swf::filter::GLOW, f.m_kind);
    // The record gives red, green, blue, alpha as 0x11, 0x22, 0x33, 0x44, while m_color holds blue
    // first and red third; alpha stays last.
    EXPECT_EQ(0x33, f.m_color[0]);
    EXPECT_EQ(0x22, f.m_color[1]);
    EXPECT_EQ(0x11, f.m_color[2]);
    EXPECT_EQ(0x44, f.m_color[3]);
    EXPECT_FLOAT_EQ(6.0f, f.m_blur_x);
    EXPECT_FLOAT_EQ(3.0f, f.m_blur_y);
    EXPECT_FLOAT_EQ(1.5f, f.m_strength);
    EXPECT_EQ(1, f.m_inner);
    EXPECT_EQ(2, f.m_passes);
    EXPECT_EQ(1, f.m_blur_passes);
    // The blend mode follows the list directly, so 12 comes out only if both entries were consumed
    // to the byte.
    EXPECT_EQ(12, e->m_blend_mode);
}

// Seven entries are announced, three of which (the drop shadow and two blurs) are stored. No entry
// carries its length, so the last blur and the byte after it come out right only when every entry
// before them was measured correctly.
TEST_F(PlacementTags, FilterReaderStepsOverEveryKind)
{
    // Drop shadow, blur, gradient glow (2 colours), convolution 2 x 1,
    // colour matrix, kind 9 (only its byte), then a blur that must land.
    SwfWriter w;
    w.u8(7);
    // The strength is written as the two bytes 0 and 1, low byte first: 0x0100 in 8.8 form is 256
    // / 256 = 1.0, the value checked below.
    w.u8(0).rgba(1, 2, 3, 4).fixed16_16(1).fixed16_16(2).fixed16_16(0.25).fixed16_16(3).u8(0).u8(1).u8(0x21);
    w.u8(1).fixed16_16(2).fixed16_16(2).ubits(1, 5).ubits(0, 3);
    // The size depends on the colour count: each colour takes 4 bytes plus 1 for its ratio, so two
    // colours take 10 before the fixed-size fields.
    w.u8(4).u8(2).rgba(0, 0, 0, 0).rgba(0, 0, 0, 0).u8(0).u8(255);
    for (int i = 0; i < 4; ++i)
        w.fixed16_16(1);
    w.fixed8_8(1).u8(0);
    // The size depends on the matrix: 2 x 1 means two floats after the divisor and bias, then a
    // colour and a flags byte, 24 bytes in all with the kind and the two dimensions.
    w.u8(5).u8(2).u8(1).f32(1).f32(0).f32(1).f32(2).rgba(0, 0, 0, 0).u8(0);
    w.u8(6);
    // Twenty floats, 80 bytes, with no count in front.
    for (int i = 0; i < 20; ++i)
        w.f32(0.5f);
    w.u8(9);
    w.u8(1).fixed16_16(7).fixed16_16(8).ubits(3, 5).ubits(0, 3);
    w.u8(0xAB); // a trailing byte the list must not eat
    const PlacementBytes body = w.bytes();

    PlacementBytes record = SwfWriter().record(70, body).bytes();
    std::vector<std::uint8_t> copy(record);
    swf::ev_file file(swf::ev_file::memory_buffer, static_cast<int>(copy.size()), copy.data());
    swf::stream in(&file);
    // The list is read directly, without a loader, so the record has to be opened first to put the
    // stream at the body and give it an end position.
    in.open_tag();
    swf::effect e;
    swf::read_filter_list(&in, &e);
    ASSERT_EQ(3, e.m_filters.size());
    EXPECT_EQ(swf::filter::DROP_SHADOW, e.m_filters[0].m_kind);
    EXPECT_FLOAT_EQ(1.0f, e.m_filters[0].m_strength);
    EXPECT_FLOAT_EQ(0.25f, e.m_filters[0].m_angle);
    EXPECT_EQ(swf::filter::BLUR, e.m_filters[1].m_kind);
    EXPECT_EQ(swf::filter::BLUR, e.m_filters[2].m_kind);
    EXPECT_FLOAT_EQ(7.0f, e.m_filters[2].m_blur_x);
    EXPECT_EQ(3, e.m_filters[2].m_blur_passes);
    // The next byte must be the marker: a reader one byte short or long would return something
    // else.
    EXPECT_EQ(0xAB, in.read_u8());
}

// The entry claims 255 * 255 = 65025 floats, 260100 bytes, but two bytes are left in the record.
// Nothing may be stored, and the two further entries the count of 3 promises must not be looked
// for past the end.
TEST_F(PlacementTags, FilterListClaimingMoreThanTheRecordStopsAtItsEnd)
{
    // A convolution of 255 x 255 in a record of a few bytes.
    PlacementBytes record = SwfWriter().record(70, {3, 5, 255, 255, 1, 2}).bytes();
    // One byte beyond the record, so that the file does not end where the record does and an
    // overrun would have something to consume.
    record.push_back(0x77);
    std::vector<std::uint8_t> copy(record);
    swf::ev_file file(swf::ev_file::memory_buffer, static_cast<int>(copy.size()), copy.data());
    swf::stream in(&file);
    in.open_tag();
    swf::effect e;
    swf::read_filter_list(&in, &e);
    EXPECT_EQ(0, e.m_filters.size());
    // The position must be exactly the end of the record, neither before it nor in the byte that
    // follows.
    EXPECT_EQ(in.get_tag_end_position(), in.get_position());
}

// At depth 3 four tags in successive frames give a matrix, a transform, another matrix and
// nothing. Matrix and transform are remembered separately: the last tag sees the matrix of the
// third but the transform of the second.
TEST_F(PlacementTags, PreviousValuesAreTheLastGivenAtTheirDepth)
{
    SwfWriter w;
    Placement a = withCharacter(26, 3, 1);
    a.matrix = SwfWriter::Matrix::translation(20, 0);
    Placement other = withCharacter(26, 4, 1);
    // Placed at depth 4 after the first tag, this is the most recent matrix overall. It would turn
    // up as the second tag's previous matrix if the memory were not kept per depth.
    other.matrix = SwfWriter::Matrix::translation(999, 0);
    Placement b;
    b.depth = 3;
    b.move = true;
    SwfWriter::Cxform c;
    c.hasAdd = true;
    c.add[0] = 5;
    b.cxform = c;
    Placement d;
    d.depth = 3;
    d.move = true;
    d.matrix = SwfWriter::Matrix::translation(60, 0);
    Placement e;
    e.depth = 3;
    e.move = true;
    // Three ShowFrames are written here and loadFrame() adds the fourth, which puts the tags of
    // depth 3 in frames 0 to 3.
    w.placeObject(a).placeObject(other).showFrame().placeObject(b).showFrame().placeObject(d).showFrame().placeObject(
        e);
    loadFrame(w.bytes(), 4);
    swf::place_object_2* ta = dynamic_cast<swf::place_object_2*>(tagAt(0, 0));
    swf::place_object_2* tb = dynamic_cast<swf::place_object_2*>(tagAt(1, 0));
    swf::place_object_2* td = dynamic_cast<swf::place_object_2*>(tagAt(2, 0));
    swf::place_object_2* te = dynamic_cast<swf::place_object_2*>(tagAt(3, 0));
    ASSERT_TRUE(ta && tb && td && te);
    EXPECT_EQ(nullptr, ta->get_previous_matrix());
    EXPECT_EQ(ta->get_matrix(), tb->get_previous_matrix());
    EXPECT_EQ(nullptr, tb->get_previous_cxform());
    // The second tag gave no matrix, so it left the remembered one alone, and the third still sees
    // the first's.
    EXPECT_EQ(ta->get_matrix(), td->get_previous_matrix());
    EXPECT_EQ(tb->get_cxform(), td->get_previous_cxform());
    EXPECT_EQ(td->get_matrix(), te->get_previous_matrix());
    EXPECT_EQ(tb->get_cxform(), te->get_previous_cxform());
}

TEST_F(PlacementTags, RecordsBeyondTheFramesAreDroppedWithoutDanglingMemory)
{
    // One announced frame; the second placement at depth 3 is dropped, so
    // the third (in the same frame as the second) still remembers the first.
    SwfWriter w;
    Placement a = withCharacter(26, 3, 1);
    a.matrix = SwfWriter::Matrix::translation(20, 0);
    w.placeObject(a).showFrame().placeObject(a).placeObject(a).removeObject2(3).setBackgroundColor(1, 2, 3);
    SwfWriter::Movie header;
    header.frameCount = 1;
    // Calls load() directly because loadFrame() would add another ShowFrame after the surplus
    // records.
    m_movie = load(SwfWriter::movie(w.end().bytes(), header));
    EXPECT_EQ(1, m_movie->get_playlist(0)->size());
    // Four records come after the only announced frame, yet the log holds a single line about
    // them.
    EXPECT_EQ(1, countLogLines("beyond the 1 frames"));
}

// The older removal record names a character and a depth, the newer one a depth alone, so its id
// must be -1. Depth 65535 is the largest 16-bit value and would come out as -1 if read as signed.
// The background record has no alpha, which is filled in as 255.
TEST_F(PlacementTags, RemovalAndBackgroundRecords)
{
    SwfWriter w;
    w.removeObject(12, 7).removeObject2(65535).setBackgroundColor(10, 20, 30);
    loadFrame(w.bytes());
    swf::remove_object_2* r1 = dynamic_cast<swf::remove_object_2*>(tagAt(0, 0));
    swf::remove_object_2* r2 = dynamic_cast<swf::remove_object_2*>(tagAt(0, 1));
    swf::set_background_color* bg = dynamic_cast<swf::set_background_color*>(tagAt(0, 2));
    ASSERT_TRUE(r1 && r2 && bg);
    EXPECT_EQ(12, r1->m_id);
    EXPECT_EQ(7, r1->m_depth);
    EXPECT_TRUE(r1->is_remove_tag());
    EXPECT_EQ(-1, r2->m_id);
    EXPECT_EQ(65535, r2->m_depth);
    EXPECT_EQ(-1, r2->get_depth_id_of_replace_or_add_tag());
    EXPECT_TRUE(bg->m_color == swf::rgba(10, 20, 30, 255));
}

// Calls the reader itself with type 27, since no loader is involved in this check. The definition
// is kept in a local with its own add_ref() and drop_ref(), so TearDown() has nothing to release.
TEST_F(PlacementTags, ReadRefusesOtherRecordTypes)
{
    std::vector<std::uint8_t> bytes{0, 0, 0, 0};
    swf::ev_file file(swf::ev_file::memory_buffer, 4, bytes.data());
    swf::stream in(&file);
    swf::movie_def_impl* m = new swf::movie_def_impl(nullptr, swf::DO_LOAD_BITMAPS, swf::DO_LOAD_FONT_SHAPES);
    m->add_ref();
    EXPECT_EQ(nullptr, swf::place_object_2::read(nullptr, &in, 27, 6, m));
    m->drop_ref();
}

} // namespace

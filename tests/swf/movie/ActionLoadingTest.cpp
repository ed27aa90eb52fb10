// Action records loaded with a movie: DoAction and DoInitAction tags, the
// buffers they read (never past their record), the tag handing its buffer
// to the clip, and the clip actions of placements as script functions.
#include "MovieTestSupport.h"

#include "as/action_buffer.h"
#include "as/as_function.h"
#include "display/character.h"
#include "movie/place_object.h"
#include "support/ActionAssembler.h"
#include "support/SwfWriter.h"

#include <gtest/gtest.h>

#include <vector>

using movietest::countLogLines;
using testsupport::ActionAssembler;
using testsupport::SwfWriter;
namespace act = testsupport::act;

namespace
{

// A clip that keeps the buffers handed to it.
class BufferTakingClip : public swf::character
{
public:
    BufferTakingClip() : swf::character(nullptr, nullptr, 1) {}
    // Keeps the pointer as given, without copying, so a test can check by address which buffer was
    // handed over. The pointers are borrowed and are good only while the tag that holds the buffer
    // lives.
    void add_action_buffer(swf::action_buffer* a) override { m_taken.push_back(a); }
    std::vector<swf::action_buffer*> m_taken;
};

class ActionLoading : public movietest::MovieLoadingTest
{
protected:
    void SetUp() override
    {
        movietest::MovieLoadingTest::SetUp();
        swf::ensure_loaders_registered();
    }
    // Lets go of the last movie loaded before the base fixture is torn down; m_movie is still null
    // if nothing was loaded.
    void TearDown() override
    {
        if (m_movie)
            m_movie->drop_ref();
        movietest::MovieLoadingTest::TearDown();
    }

    // Puts the records into frame 0 by closing them with a ShowFrame and an end tag. The old
    // m_movie is overwritten, not released, so a test that loads again must drop its reference
    // first. The version matters because clip actions are laid out differently before version 6.
    void loadRecords(const std::vector<std::uint8_t>& records, int version = 6)
    {
        SwfWriter::Movie header;
        header.version = version;
        m_movie = load(SwfWriter::movie(SwfWriter().raw(records).showFrame().end().bytes(), header));
    }

    // Tag i of frame 0, from the playlist or from the separate list of init actions. A missing
    // list or an index past the end gives null, which dynamic_cast passes on, so callers need only
    // one null check.
    swf::execute_tag* tagAt(int i, bool init = false)
    {
        swf::execute_tag_list* tags = init ? m_movie->get_init_actions(0) : m_movie->get_playlist(0);
        return tags && i < tags->size() ? (*tags)[i] : nullptr;
    }

    static std::vector<std::uint8_t> bytesOf(const swf::action_buffer& b)
    {
        return std::vector<std::uint8_t>(b.data(), b.data() + b.get_length());
    }

    // Holds one reference, dropped in TearDown or before the next load.
    swf::movie_def_impl* m_movie = nullptr;
};

TEST_F(ActionLoading, DoActionOfOneEndActionAndDoInitActionForASprite)
{
    SwfWriter w;
    w.doAction({0x00});
    // The sprite id 5 precedes the actions in the record and must not show up in the buffer, which
    // is expected to hold just the two action bytes.
    w.doInitAction(5, ActionAssembler().op(act::Play).end().bytes());
    loadRecords(w.bytes());
    swf::do_action* action = dynamic_cast<swf::do_action*>(tagAt(0));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->is_action_tag());
    EXPECT_EQ(bytesOf(action->m_buf), (std::vector<std::uint8_t>{0x00}));
    // Its one action ends the run at once.
    swf::as_environment env(nullptr);
    action->m_buf.execute(&env);
    EXPECT_EQ(env.get_stack_size(), 0);

    swf::do_action* init = dynamic_cast<swf::do_action*>(tagAt(0, true));
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(bytesOf(init->m_buf), (std::vector<std::uint8_t>{act::Play, 0x00}));
    // The playlist has only the DoAction: the init action went to its own list and does not run
    // with the frame.
    EXPECT_EQ(tagAt(1), nullptr);

    // The tag hands its buffer to the clip that runs the frame.
    BufferTakingClip clip;
    action->execute(&clip);
    ASSERT_EQ(clip.m_taken.size(), 1u);
    // The same address, so the clip receives the tag's own buffer and not a copy.
    EXPECT_EQ(clip.m_taken[0], &action->m_buf);
}

TEST_F(ActionLoading, BuffersStopAtTheirRecordsEnd)
{
    // Each row gives a record's body and the bytes the buffer should hold. Reading ends at the
    // first end action or at the record's end, and in the latter case a 0x00 is added. The second
    // row's Push claims 10 bytes but has one, so its five bytes are kept and closed with 0x00. In
    // the fourth row the zeros of the length field must not be taken for an end action.
    const struct
    {
        const char* label;
        std::vector<std::uint8_t> body;
        std::vector<std::uint8_t> read;
    } rows[] = {
        {"no end action", {act::Stop, act::Play}, {act::Stop, act::Play, 0x00}},
        {"a long action cut by the record", {act::Push, 10, 0, 0, 'a'}, {act::Push, 10, 0, 0, 'a', 0x00}},
        {"a length cut in half", {act::Push, 10}, {act::Push, 10, 0x00}},
        {"a long action of length 0", {act::Push, 0, 0, 0x00}, {act::Push, 0, 0, 0x00}},
        {"bytes after the end action", {act::Stop, 0x00, act::Play}, {act::Stop, 0x00}},
        {"an empty record", {}, {0x00}},
    };
    // Needed for the marker records below to load as MarkerTag.
    registerTestLoaders();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.label);
        // A marker record follows: its bytes must not join the buffer.
        SwfWriter w;
        w.doAction(row.body).record(movietest::kMarkerTagType, {0x77});
        // Releases the previous row's movie, as loadRecords only replaces the pointer.
        if (m_movie)
            m_movie->drop_ref();
        loadRecords(w.bytes());
        swf::do_action* action = dynamic_cast<swf::do_action*>(tagAt(0));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(bytesOf(action->m_buf), row.read);
        EXPECT_EQ(action->m_buf.get_bytes_ref_count(), 1);
        // The marker still loads with its own value, which shows that reading resumed at the next
        // record even where the buffer stopped early.
        ASSERT_NE(dynamic_cast<movietest::MarkerTag*>(tagAt(1)), nullptr);
        EXPECT_EQ(dynamic_cast<movietest::MarkerTag*>(tagAt(1))->m_marker, 0x77);
    }
}

TEST_F(ActionLoading, BuffersStopAtTheDatasEnd)
{
    // The movie's data ends inside a DoAction record claiming 1,000 bytes,
    // in an action claiming 65,535: what the data holds is read, and no
    // zeros stand in for the rest.
    SwfWriter body;
    body.recordHeader(12, 1000).u8(act::Push).u16(0xFFFF).u8('a');
    // Built without loadRecords, whose ShowFrame and end tag would add bytes that the cut record
    // could swallow.
    m_movie = load(SwfWriter::movie(body.bytes(), SwfWriter::Movie()));
    ASSERT_NE(m_movie, nullptr);
    swf::do_action* action = dynamic_cast<swf::do_action*>(tagAt(0));
    ASSERT_NE(action, nullptr);
    // The four bytes present, the 0xFFFF length among them, and the closing 0x00.
    EXPECT_EQ(bytesOf(action->m_buf), (std::vector<std::uint8_t>{act::Push, 0xFF, 0xFF, 'a', 0x00}));
}

TEST_F(ActionLoading, OneClipActionRecordGivesAnEventPerFlag)
{
    for (int version : {5, 6})
    {
        SCOPED_TRACE(version);
        const std::vector<std::uint8_t> actions = ActionAssembler().push({"clip event"}).op(act::Trace).end().bytes();
        SwfWriter::ClipAction record;
        // Version 5 stores these flags in 16 bits and version 6 in 32. 0x0001 is load in both; the
        // second event is press (0x0400) in version 5 and key press (0x20000) in version 6, a bit
        // that would not fit in the older field.
        record.flags = version < 6 ? 0x0001 | 0x0400 : 0x20001;
        record.keyCode = 13;
        record.actions = actions;
        SwfWriter::Placement p;
        p.characterId = 1;
        p.clipActions = SwfWriter::clipActions(version, {record});
        if (m_movie)
            m_movie->drop_ref();
        loadRecords(SwfWriter().placeObject(p).bytes(), version);
        swf::place_object_2* tag = dynamic_cast<swf::place_object_2*>(tagAt(0));
        ASSERT_NE(tag, nullptr);
        const swf::array<swf::swf_event*>* events = tag->get_event_handlers();
        ASSERT_NE(events, nullptr);
        ASSERT_EQ(events->size(), 2);
        const swf::swf_event* first = (*events)[0];
        const swf::swf_event* second = (*events)[1];
        EXPECT_EQ(first->m_event.m_id, swf::event_id::LOAD);
        EXPECT_EQ(second->m_event.m_id, version < 6 ? swf::event_id::PRESS : swf::event_id::KEY_PRESS);
        // The key code 13 belongs to the key press alone; load and press events keep 0.
        EXPECT_EQ(second->m_event.m_key_code, version < 6 ? 0 : 13);
        EXPECT_EQ(first->m_event.m_key_code, 0);

        // Two functions over one buffer, the whole of it.
        swf::as_object* f1 = first->m_method.to_object();
        swf::as_object* f2 = second->m_method.to_object();
        // Both type checks must pass before the static_casts below, which verify nothing
        // themselves.
        ASSERT_TRUE(f1 && f1->is(5) && f2 && f2->is(5));
        EXPECT_NE(f1, f2);
        const swf::as_s_function* s1 = static_cast<swf::as_s_function*>(f1);
        const swf::as_s_function* s2 = static_cast<swf::as_s_function*>(f2);
        // The bytes are shared, not copied per event, and each function starts at 0 and spans the
        // whole action list.
        EXPECT_TRUE(s1->get_action_buffer().shares_bytes_with(s2->get_action_buffer()));
        EXPECT_EQ(s1->get_start_pc(), 0);
        EXPECT_EQ(s1->get_length(), static_cast<int>(actions.size()));

        // Emptied so that the count covers this version's call only.
        movietest::logLines().clear();
        swf::as_environment env(nullptr);
        // Only the first handler is called, so the message must appear exactly once.
        swf::call_method(first->m_method, &env, swf::as_value(), 0, 0);
        EXPECT_EQ(countLogLines("M:clip event\n"), 1);
    }
}

TEST_F(ActionLoading, ClipActionsThatLieAboutTheirLength)
{
    const std::vector<std::uint8_t> actions = ActionAssembler().op(act::Play).end().bytes();
    SwfWriter::ClipAction good;
    good.flags = 0x2; // enter frame
    good.actions = actions;
    SwfWriter::ClipAction lying;
    lying.flags = 0x4; // unload
    lying.actions = actions;
    // The actions are two bytes long, so the record declares three, the numbers expected in the
    // log message.
    lying.declaredLength = static_cast<std::int64_t>(actions.size()) + 1;
    SwfWriter::ClipAction unknown;
    unknown.flags = 0x100000 | 0x8; // an unknown bit and mouse move
    unknown.actions = actions;

    // The lying record gives no event and ends the reading: the good one after it is lost too,
    // which leaves a single ENTER_FRAME. An unknown bit is only logged, as 0x100000 | 0x8 =
    // 0x100008, and the known bit beside it still gives its event.
    const struct
    {
        const char* label;
        std::vector<SwfWriter::ClipAction> records;
        std::vector<int> events;
        const char* logged;
    } rows[] = {
        {"one byte more than the actions read", {good, lying, good}, {swf::event_id::ENTER_FRAME},
         "swf_event::read(), event_length = 3, but read 2"},
        {"an unknown event bit", {unknown}, {swf::event_id::MOUSE_MOVE},
         "swf_event::read() -- unknown event type received, flags = 0x100008"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.label);
        movietest::logLines().clear();
        SwfWriter::Placement p;
        p.characterId = 9;
        p.clipActions = SwfWriter::clipActions(6, row.records);
        if (m_movie)
            m_movie->drop_ref();
        loadRecords(SwfWriter().placeObject(p).bytes());
        swf::place_object_2* tag = dynamic_cast<swf::place_object_2*>(tagAt(0));
        ASSERT_NE(tag, nullptr);
        // The placement itself stands.
        EXPECT_EQ(tag->get_character_id(), 9);
        ASSERT_NE(tag->get_event_handlers(), nullptr);
        std::vector<int> ids;
        for (int i = 0; i < tag->get_event_handlers()->size(); ++i)
            ids.push_back((*tag->get_event_handlers())[i]->m_event.m_id);
        EXPECT_EQ(ids, row.events);
        // Logged once per load, not once for each remaining record.
        EXPECT_EQ(countLogLines(row.logged), 1);
    }

    // A record that ends inside its clip actions: they end with it.
    SwfWriter::Placement cut;
    cut.characterId = 4;
    std::vector<std::uint8_t> clip = SwfWriter::clipActions(6, {good, good});
    // In the version 6 layout the last six bytes are the four-byte end mark and the second
    // record's two action bytes, so that record keeps its flags and length but has no actions
    // left.
    clip.resize(clip.size() - 6);
    cut.clipActions = clip;
    m_movie->drop_ref();
    loadRecords(SwfWriter().placeObject(cut).bytes());
    swf::place_object_2* tag = dynamic_cast<swf::place_object_2*>(tagAt(0));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->get_character_id(), 4);
    ASSERT_NE(tag->get_event_handlers(), nullptr);
    // Only the first, complete record gives an event, and the placement keeps its character id.
    EXPECT_EQ(tag->get_event_handlers()->size(), 1);
}

} // namespace

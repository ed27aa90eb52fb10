// The display list: its operations as (depth, id, name) listings and event
// traces, the walks that script handlers change under them, masks by clip
// depth, and the printed listing.
#include "DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{

using displaytest::DisplayTest;
using displaytest::displayLog;
using displaytest::TestClip;
using displaytest::TraceNode;
using displaytest::trace;

// Drives one display list through table rows and through handlers that act in the middle of its
// work, then compares text listings and recorded events. Each table row starts from a fresh clip,
// places its characters, runs one step and compares the result exactly, so an extra event fails as
// surely as a missing one. Handlers hung on trace nodes change the list while it is being
// advanced, emptied or drawn, which pins the order of those walks. The trace, the log and the
// renderer's calls outlive a single row, so they have to be cleared before the part that is
// measured.
typedef std::vector<std::string> Lines;

// "depth/id/name" of every entry, in list order.
std::string listing(const swf::display_list& list)
{
    std::string out;
    for (int i = 0; i < list.size(); ++i)
    {
        const swf::character* ch = list.get_character(i);
        if (!out.empty())
            out += " ";
        // Entries are not sorted here, so two at one depth show in the order the list holds them:
        // "3/2/b 3/1/a" means b stands before a.
        out += std::to_string(ch->m_depth) + "/" + std::to_string(ch->m_id) + "/" + ch->m_name.c_str();
    }
    return out;
}

// The x offset sits in row 0, column 2, the same cell the rows read back from a character's
// m_matrix.
swf::matrix translation(float x)
{
    swf::matrix m;
    m.m_[0][2] = x;
    return m;
}

class DisplayLists : public DisplayTest
{
public:
    void SetUp() override
    {
        DisplayTest::SetUp();
        clip = new TestClip(m_player.get_ptr(), nullptr, "clip");
    }
    void TearDown() override
    {
        // The fixture's references go before the base teardown runs, the reverse of the order in
        // SetUp.
        nodes.clear();
        clip = nullptr;
        DisplayTest::TearDown();
    }

    // An empty clip, nothing traced, logged or drawn yet.
    void fresh()
    {
        nodes.clear();
        clip = new TestClip(m_player.get_ptr(), nullptr, "clip");
        // The records are emptied after the old nodes and clip are let go, so whatever letting
        // them go may have recorded is dropped too.
        trace().clear();
        displayLog().clear();
        m_renderer.calls.clear();
    }

    // A leaf of the clip, remembered by name.
    TraceNode* leaf(const std::string& name, int id)
    {
        // The node gets the clip as its parent but is not on its list yet; the caller places it. A
        // second leaf of the same name takes over the entry in nodes.
        TraceNode* n = new TraceNode(m_player.get_ptr(), clip.get_ptr(), name, id);
        nodes[name] = n;
        return n;
    }
    TestClip* subclip(const std::string& name)
    {
        TestClip* n = new TestClip(m_player.get_ptr(), clip.get_ptr(), name);
        nodes[name] = n;
        return n;
    }
    swf::display_list& list() { return clip->list; }

    swf::smart_ptr<TestClip> clip;
    // Keeps characters readable after they have left the list, as when a row prints the depth of a
    // replaced one. Tests that need the fixture to hold nothing clear it first.
    std::map<std::string, swf::smart_ptr<TraceNode>> nodes;
};

// One character to place before a row's step. The name "p" is special: it builds a clip with two
// children instead of a leaf.
struct Placed
{
    int depth;
    int id;
    const char* name;
};

struct OperationRow
{
    const char* label;
    // In placing order, not list order: a later one at the same depth goes in front, so {3, 6,
    // "b"}, {3, 5, "a"} lists as "3/5/a 3/6/b".
    std::vector<Placed> before;
    std::function<void(DisplayLists&)> operation;
    const char* after;
    // Log lines come after the whole trace whatever their real order, so a row cannot tell whether
    // an error was logged before or after an event.
    Lines events; // the trace, then the log lines as "log:" and their text
};

TEST_F(DisplayLists, OperationsAsListingsAndTraces)
{
    const swf::effect noEffect;
    const OperationRow rows[] = {
        {"a taken depth without replace: the new one first",
         {{3, 1, "a"}},
         [](DisplayLists& t) {
             // With replace off, a stays listed and gets no unload. The lookup by depth then finds
             // b, the first of the two at depth 3.
             t.list().add_display_object(t.leaf("b", 2), 3, false, swf::cxform(), swf::matrix(), swf::effect(), 0, 0);
             trace().push_back(std::string("at 3: ") + t.list().get_character_at_depth(3)->m_name.c_str());
         },
         "3/2/b 3/1/a",
         {"b.frame0", "at 3: b"}},
        {"a taken depth with replace: the old one unloads and loses its depth",
         {{3, 1, "a"}, {4, 3, "c"}},
         [](DisplayLists& t) {
             t.list().add_display_object(t.leaf("b", 2), 3, true, swf::cxform(), translation(40), swf::effect(), 0.25f,
                                         0);
             const swf::character* b = t.nodes["b"].get_ptr();
             // a is off the list by now and readable only because nodes holds it. std::to_string
             // prints floats with six decimals, hence "0.250000".
             trace().push_back("a depth " + std::to_string(t.nodes["a"]->m_depth) + ", b x " +
                               std::to_string(static_cast<int>(b->m_matrix.m_[0][2])) + " ratio " +
                               std::to_string(b->m_ratio));
         },
         "3/2/b 4/3/c",
         {"a.onKillFocus", "a.onUnload", "b.frame0", "a depth 0, b x 40 ratio 0.250000"}},
        {"a clip's children unload before the clip",
         {{1, 0, "p"}, {2, 4, "z"}},
         [](DisplayLists& t) { t.list().remove_display_object(1, -1); },
         "2/4/z",
         {"x.onKillFocus", "x.onUnload", "y.onKillFocus", "y.onUnload", "p.onKillFocus", "p.onUnload"}},
        {"remove (3, 7) over ids 5 and 7",
         {{3, 7, "b"}, {3, 5, "a"}},
         [](DisplayLists& t) { t.list().remove_display_object(3, 7); },
         "3/5/a",
         {"b.onKillFocus", "b.onUnload"}},
        {"remove (3, 7) over ids 5 and 6",
         {{3, 6, "b"}, {3, 5, "a"}},
         [](DisplayLists& t) { t.list().remove_display_object(3, 7); },
         "3/5/a 3/6/b",
         {"log:E:remove_display_object: no character at depth 3 with id 7\n"}},
        {"remove at an empty depth is silent",
         {{3, 5, "a"}},
         [](DisplayLists& t) {
             // An id of -1 takes whatever is at the depth, while any other id has to match. Both
             // are quiet at an empty depth; a wrong id at a taken depth is logged, as the row
             // above shows.
             t.list().remove_display_object(4, -1);
             t.list().remove_display_object(4, 5);
         },
         "3/5/a",
         {}},
        {"move on an empty list",
         {},
         [](DisplayLists& t) {
             t.list().move_display_object(1, true, swf::cxform(), true, swf::matrix(), false, swf::effect(), 0, 0);
         },
         "",
         {"log:E:error: move_display_object() -- no objects on display list\n"}},
        {"move at a depth with nothing",
         {{3, 5, "a"}},
         [](DisplayLists& t) {
             t.list().move_display_object(2, true, swf::cxform(), true, swf::matrix(), false, swf::effect(), 0, 0);
         },
         "3/5/a",
         {"log:E:error: move_display_object() -- no object at depth 2\n"}},
        {"move applies what its flags say, the ratio always, never the clip depth",
         {{3, 5, "a"}},
         [](DisplayLists& t) {
             swf::character* a = t.nodes["a"].get_ptr();
             // Asks for the world matrix before the move, so that the "dirty 1" printed afterwards
             // can be put down to the new matrix.
             a->get_world_matrix();
             swf::effect blend;
             blend.m_blend_mode = 3;
             // The colour flag is off, matrix and effect are on. The ratio has no flag and becomes
             // 0.5, while the clip depth of 9 is ignored and a keeps 0.
             t.list().move_display_object(3, false, swf::cxform(), true, translation(60), true, blend, 0.5f, 9);
             trace().push_back("x " + std::to_string(static_cast<int>(a->m_matrix.m_[0][2])) + " dirty " +
                               std::to_string(a->m_world_matrix_dirty) + " blend " +
                               std::to_string(a->m_effect.m_blend_mode) + " ratio " + std::to_string(a->m_ratio) +
                               " clip " + std::to_string(a->m_clip_depth));
         },
         "3/5/a",
         {"x 60 dirty 1 blend 3 ratio 0.500000 clip 0"}},
        {"replace at an empty depth places with the given values, flags off",
         {{3, 5, "a"}},
         [](DisplayLists& t) {
             // With nothing at depth 4 there is no old placement to keep, so x 100 and clip depth
             // 7 are taken although all three flags are off.
             t.list().replace_display_object(t.leaf("b", 6), 4, false, swf::cxform(), false, translation(100), false,
                                             swf::effect(), 0.5f, 7);
             const swf::character* b = t.nodes["b"].get_ptr();
             trace().push_back("x " + std::to_string(static_cast<int>(b->m_matrix.m_[0][2])) + " clip " +
                               std::to_string(b->m_clip_depth));
         },
         "3/5/a 4/6/b",
         {"b.frame0", "x 100 clip 7"}},
        {"replace keeps the old placement where the flags are off",
         {{3, 5, "a"}},
         [](DisplayLists& t) {
             swf::character* a = t.nodes["a"].get_ptr();
             a->m_matrix = translation(80);
             a->m_cxform.m_[0][0] = 0.5f;
             a->m_effect.m_blend_mode = 6;
             swf::cxform given;
             given.m_[0][0] = 0.25f;
             // Only the colour flag is on: red comes from the given 0.25, not the old 0.5, while x
             // 80 and blend mode 6 carry over from a instead of the given x 1 and default effect.
             t.list().replace_display_object(t.leaf("b", 6), 3, true, given, false, translation(1), false,
                                             swf::effect(), 0, 0);
             const swf::character* b = t.nodes["b"].get_ptr();
             trace().push_back("x " + std::to_string(static_cast<int>(b->m_matrix.m_[0][2])) + " red " +
                               std::to_string(b->m_cxform.m_[0][0]) + " blend " +
                               std::to_string(b->m_effect.m_blend_mode));
         },
         "3/6/b",
         {"a.onKillFocus", "a.onUnload", "b.frame0", "x 80 red 0.250000 blend 6"}},
        {"swap after the caller swapped the depths",
         {{1, 1, "a"}, {2, 2, "b"}, {3, 3, "c"}},
         [](DisplayLists& t) {
             swf::character* a = t.nodes["a"].get_ptr();
             swf::character* c = t.nodes["c"].get_ptr();
             // swap_characters exchanges places in the list and leaves the depths as the caller
             // set them. Without these two lines the list would end up out of depth order.
             a->m_depth = 3;
             c->m_depth = 1;
             t.list().swap_characters(a, c);
             // Nothing unless both are listed.
             swf::smart_ptr<TraceNode> stranger = new TraceNode(nullptr, nullptr, "s");
             t.list().swap_characters(a, stranger.get_ptr());
         },
         "1/3/c 2/2/b 3/1/a",
         {}},
        {"change depth goes before a character already there, without events",
         {{1, 1, "a"}, {2, 2, "b"}, {3, 3, "c"}},
         [](DisplayLists& t) { t.list().change_character_depth(t.nodes["c"].get_ptr(), 2); },
         "1/1/a 2/3/c 2/2/b",
         {}},
        {"clear unloads lowest first",
         {{1, 1, "a"}, {2, 2, "b"}},
         [](DisplayLists& t) { t.list().clear(); },
         "",
         {"a.onKillFocus", "a.onUnload", "b.onKillFocus", "b.onUnload"}},
        {"clear_unaffected keeps the listed depths in place",
         {{1, 1, "a"}, {2, 2, "b"}, {3, 3, "c"}},
         [](DisplayLists& t) {
             swf::array<int> keep;
             keep.push_back(2);
             t.list().clear_unaffected(keep);
         },
         "2/2/b",
         {"a.onKillFocus", "a.onUnload", "c.onKillFocus", "c.onUnload"}},
        {"find by name: exact, then ignoring case",
         {{1, 1, "Menu"}, {2, 2, "menu"}},
         [](DisplayLists& t) {
             // In order: the exact match has id 2; ignoring case, the first in the list wins, id
             // 1; no exact "MENU" gives null, printed as 1; depth 2 is at index 1; depth 9 lies
             // past the end and gives 2, the list's size.
             trace().push_back(std::to_string(t.list().get_character_by_name("menu")->m_id) + " " +
                               std::to_string(t.list().get_character_by_name_i("MENU")->m_id) + " " +
                               std::to_string(t.list().get_character_by_name("MENU") == nullptr) + " " +
                               std::to_string(t.list().find_display_index(2)) + " " +
                               std::to_string(t.list().find_display_index(9)));
         },
         "1/1/Menu 2/2/menu",
         {"2 1 1 1 2"}},
    };
    for (const OperationRow& row : rows)
    {
        SCOPED_TRACE(row.label);
        fresh();
        for (const Placed& p : row.before)
        {
            swf::character* ch;
            if (std::string(p.name) == "p")
            {
                TestClip* sub = subclip("p");
                // The children go on the list of p itself, not the clip's, so they stay out of the
                // listing and show only through their unload events.
                sub->place(new TraceNode(m_player.get_ptr(), sub, "x", 8), 1);
                sub->place(new TraceNode(m_player.get_ptr(), sub, "y", 9), 2);
                ch = sub;
            }
            else
            {
                ch = leaf(p.name, p.id);
            }
            // Needed for the clip, which is made without an id; a leaf already has this one.
            ch->m_id = p.id;
            clip->place(ch, p.depth);
        }
        // Placing records events of its own, such as frame0. The log is left alone, so an error
        // logged while placing still fails the row.
        trace().clear();
        row.operation(*this);
        Lines events = trace();
        for (const std::string& line : displayLog())
            events.push_back("log:" + line);
        EXPECT_EQ(listing(list()), row.after);
        EXPECT_EQ(events, row.events);
    }
}

// The answer is one above the highest depth in use, but not below 16384: depth 5 leaves it at
// 16384, depth 16390 makes it 16391.
TEST_F(DisplayLists, HighestDepthStartsAtTheScriptRange)
{
    EXPECT_EQ(list().get_highest_depth(), 16384);
    clip->place(leaf("a", 1), 5);
    EXPECT_EQ(list().get_highest_depth(), 16384);
    clip->place(leaf("b", 2), 16390);
    EXPECT_EQ(list().get_highest_depth(), 16391);
}

// The walk goes over the entries present at its start. b is still advanced after a's handler
// removed it, and d, placed during the walk, waits for the next one.
TEST_F(DisplayLists, AdvanceWalksTheListAsItWasWhenItStarted)
{
    TraceNode* a = leaf("a", 1);
    clip->place(a, 1);
    clip->place(leaf("b", 2), 2);
    clip->place(leaf("c", 3), 3);
    // a advances in the second walk too; without this flag its handler would place another d
    // there.
    bool once = true;
    a->onAdvance = [this, &once] {
        if (!once)
            return;
        once = false;
        list().remove_display_object(2, -1);
        clip->place(leaf("d", 4), 4);
    };
    trace().clear();
    list().advance(0.1f);
    EXPECT_EQ(trace(), (Lines{"a.advance", "b.onKillFocus", "b.onUnload", "d.frame0", "b.advance", "c.advance"}));
    EXPECT_EQ(listing(list()), "1/1/a 3/3/c 4/4/d");

    trace().clear();
    list().advance(0.1f);
    EXPECT_EQ(trace(), (Lines{"a.advance", "c.advance", "d.advance"}));
}

// The steps share one list, each starting from what the last one left, so their order matters.
TEST_F(DisplayLists, HandlersThatChangeTheListDuringARemoval)
{
    // A handler removing a sibling below: the character whose removal runs
    // is still the one that leaves.
    TraceNode* a = leaf("a", 1);
    TraceNode* b = leaf("b", 2);
    TraceNode* c = leaf("c", 3);
    clip->place(a, 1);
    clip->place(b, 2);
    clip->place(c, 3);
    // Removing a moves b from index 1 to 0 in the middle of b's own removal. Erasing by the index
    // found at the start would take c instead.
    b->onEvent = [this](const swf::event_id& id) {
        if (id.m_id == swf::event_id::UNLOAD)
            list().remove_display_object(1, -1);
    };
    list().remove_display_object(2, -1);
    EXPECT_EQ(listing(list()), "3/3/c");

    // A handler adding siblings at the front: the same.
    c->onEvent = [this](const swf::event_id& id) {
        // Kill focus comes before unload, so c moves from index 0 to 2 while its removal is still
        // under way. f lists before e because the later one at a taken depth goes in front.
        if (id.m_id == swf::event_id::KILLFOCUS)
        {
            clip->place(leaf("e", 5), 0);
            clip->place(leaf("f", 6), 0);
        }
    };
    list().remove_display_object(3, -1);
    EXPECT_EQ(listing(list()), "0/6/f 0/5/e");

    // A handler removing its own character again: one removal, one set of
    // events.
    TraceNode* g = leaf("g", 7);
    clip->place(g, 9);
    // The inner removal runs while the outer one is still sending events, and must neither send
    // them again nor take another entry.
    g->onEvent = [this, g](const swf::event_id& id) {
        if (id.m_id == swf::event_id::UNLOAD)
            list().remove_display_object(g);
    };
    trace().clear();
    list().remove_display_object(9, -1);
    EXPECT_EQ(trace(), (Lines{"g.onKillFocus", "g.onUnload"}));
    EXPECT_EQ(listing(list()), "0/6/f 0/5/e");

    // A clear whose handlers keep adding ends: what they add stays.
    int added = 0;
    // f stands first and unloads first, adding n0 at depth 20; e then adds n1 at 21. Clearing
    // until the list is empty would take these as well.
    for (const char* name : {"e", "f"})
    {
        nodes[name]->onEvent = [this, &added](const swf::event_id& id) {
            if (id.m_id == swf::event_id::UNLOAD)
            {
                clip->place(leaf("n" + std::to_string(added), 10 + added), 20 + added);
                ++added;
            }
        };
    }
    list().clear();
    EXPECT_EQ(listing(list()), "20/10/n0 21/11/n1");
}

TEST_F(DisplayLists, CharactersAreHeldWhileTheyAreDrawn)
{
    TraceNode* a = leaf("a", 1);
    clip->place(a, 1);
    clip->place(leaf("b", 2), 2);
    // From here the fixture no longer holds a or b, so it is not what keeps a alive through its
    // own drawing.
    nodes.clear();
    a->renderer = &m_renderer;
    swf::character* b = list().get_character(1);
    static_cast<TraceNode*>(b)->renderer = &m_renderer;
    // a's drawing removes a: it finishes its call, and b still draws.
    a->onDisplay = [this, a] {
        // This moves b from index 1 to 0 during the walk; stepping on by index over the live list
        // would skip it.
        list().remove_display_object(a);
        trace().push_back(std::string("still ") + a->m_name.c_str());
    };
    list().display();
    EXPECT_EQ(m_renderer.ops(), (Lines{"draw a", "draw b"}));
    EXPECT_EQ(trace().back(), "still a");
    EXPECT_EQ(listing(list()), "2/2/b");
}

struct MaskRow
{
    const char* label;
    // Depth first, then clip depth, where 0 means the character is no mask. The depth serves as
    // the id as well.
    std::vector<std::pair<int, int>> depths_and_clips; // named n<depth>
    std::vector<int> hidden;
    Lines ops;
};

// A mask covers the characters above it up to and including its clip depth: 2 clipping to 5 covers
// 3 and 5, and is turned off before 6 is drawn. In the nested rows 5 lies under both masks, 7 is
// past the inner limit of 6, and 9 is past the outer limit of 8. Masks still on when the list ends
// are turned off there, one disable_mask for each.
TEST_F(DisplayLists, MasksByClipDepth)
{
    const MaskRow rows[] = {
        {"2 clipping to 5 over 3, 5, 6",
         {{2, 5}, {3, 0}, {5, 0}, {6, 0}},
         {},
         {"begin_submit_mask", "draw n2", "end_submit_mask", "draw n3", "draw n5", "disable_mask", "draw n6"}},
        {"a mask still on at the end",
         {{2, 5}, {3, 0}},
         {},
         {"begin_submit_mask", "draw n2", "end_submit_mask", "draw n3", "disable_mask"}},
        {"an invisible mask masks nothing",
         {{2, 5}, {3, 0}, {6, 0}},
         {2},
         {"draw n3", "draw n6"}},
        {"a hidden masked character is skipped",
         {{2, 5}, {3, 0}, {4, 0}},
         {3},
         {"begin_submit_mask", "draw n2", "end_submit_mask", "draw n4", "disable_mask"}},
        {"a second mask after the first ended",
         {{2, 3}, {3, 0}, {4, 6}, {5, 0}},
         {},
         {"begin_submit_mask", "draw n2", "end_submit_mask", "draw n3", "disable_mask", "begin_submit_mask",
          "draw n4", "end_submit_mask", "draw n5", "disable_mask"}},
        {"nested masks end innermost first, each once",
         {{2, 8}, {3, 0}, {4, 6}, {5, 0}, {7, 0}, {9, 0}},
         {},
         {"begin_submit_mask", "draw n2", "end_submit_mask", "draw n3", "begin_submit_mask", "draw n4",
          "end_submit_mask", "draw n5", "disable_mask", "draw n7", "disable_mask", "draw n9"}},
        {"nested masks still on at the end",
         {{2, 8}, {4, 6}, {5, 0}},
         {},
         {"begin_submit_mask", "draw n2", "end_submit_mask", "begin_submit_mask", "draw n4", "end_submit_mask",
          "draw n5", "disable_mask", "disable_mask"}},
    };
    for (const MaskRow& row : rows)
    {
        SCOPED_TRACE(row.label);
        fresh();
        for (const auto& dc : row.depths_and_clips)
        {
            TraceNode* n = leaf("n" + std::to_string(dc.first), dc.first);
            n->renderer = &m_renderer;
            // Added directly rather than through place, which is given no clip depth.
            list().add_display_object(n, dc.first, false, swf::cxform(), swf::matrix(), swf::effect(), 0,
                                      static_cast<std::uint16_t>(dc.second));
        }
        // Hiding waits until all are placed, since the characters are looked up by depth in the
        // list.
        for (int depth : row.hidden)
            list().get_character_at_depth(depth)->set_visible(false);
        list().display();
        EXPECT_EQ(m_renderer.ops(), row.ops);
    }
}

TEST_F(DisplayLists, DumpPrintsNamesUnderAnIndentedHeader)
{
    clip->place(leaf("menu", 1), 1);
    clip->place(leaf("", 2), 2);
    swf::ev_string indent("> ");
    testing::internal::CaptureStdout();
    // Header and names are printed two spaces deeper than the given indent, and an empty name as
    // <noname>. The caller's indent has to come back unchanged, which the last check covers.
    list().dump(indent);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ">   *** displaylist ***\n>   menu\n>   <noname>\n");
    EXPECT_STREQ(indent.c_str(), "> ");
}

TEST_F(DisplayLists, DestroyingAListSendsNoEvents)
{
    TestClip* sub = subclip("sub");
    sub->place(leaf("a", 1), 1);
    sub->list.advance(0);
    clip->place(sub, 1);
    // Drops what placing and advancing recorded, so that anything in the trace afterwards comes
    // from the teardown.
    trace().clear();
    nodes.clear();
    clip = nullptr;
    // The collector still holds them; the player frees them with its heap.
    m_player = nullptr;
    // Unlike remove or clear, which send kill focus and unload, letting the lists go with their
    // owners is expected to record nothing.
    EXPECT_EQ(trace(), (Lines{}));
}

} // namespace

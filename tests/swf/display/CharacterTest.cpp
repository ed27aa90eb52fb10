// The display-tree node: standard members and their conversions, path
// texts, the lazily repaired world caches, the effective blend mode and
// the display callback.
#include "DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>

namespace
{

using displaytest::BoxDef;
using displaytest::DisplayTest;
using displaytest::TestClip;
using displaytest::TraceNode;
using swf::as_value;

// Gives a value as the text that the table of expected results compares with. Strings come out in
// single quotes, so the string 0 and the number 0 cannot pass for each other, and null, undefined
// and object stay three different answers.
std::string shownMember(const as_value& v)
{
    switch (v.get_type())
    {
    case as_value::UNDEFINED:
        return "undefined";
    case as_value::BOOLEAN:
        return v.to_bool() ? "true" : "false";
    case as_value::NUMBER:
    {
        char text[32];
        // Six significant digits hide the rounding of values that went through float matrices:
        // 100.000001 prints as 100, while 12.5 stays 12.5.
        std::snprintf(text, sizeof text, "%.6g", v.to_number());
        return text;
    }
    case as_value::STRING:
        return std::string("'") + v.to_string() + "'";
    default:
        return v.is_null() ? "null" : "object";
    }
}

class CharacterMembers : public DisplayTest
{
protected:
    // An instance of a box definition (twips), placed nowhere.
    swf::smart_ptr<swf::character> box(const swf::rect& bound)
    {
        swf::smart_ptr<swf::character_def> def = new BoxDef(m_player.get_ptr(), bound);
        return def->create_character_instance(nullptr, 1);
    }
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
// 100 x 50 pixels.
const swf::rect kBox(0, 2000, 0, 1000);

// Each row gets a character of its own: build it, let prepare change it, write set_name if there
// is one, then read get_name. A row may write one member and read another to catch side effects:
// _width 50 on the 100-pixel box must read as _xscale 50 and leave _height at 50.
TEST_F(CharacterMembers, GetAndSetCases)
{
    const double quarter_turn = 3.14159265358979 / 2;
    const struct
    {
        const char* label;
        swf::rect bound;
        std::function<void(swf::character*)> prepare;
        const char* set_name; // null: read only
        as_value set_value;
        const char* get_name;
        const char* expected;
    } rows[] = {
        {"default _x", kBox, nullptr, nullptr, as_value(), "_X", "0"},
        {"default _xscale", kBox, nullptr, nullptr, as_value(), "_xscale", "100"},
        {"default _alpha", kBox, nullptr, nullptr, as_value(), "_alpha", "100"},
        {"default _visible", kBox, nullptr, nullptr, as_value(), "_visible", "true"},
        {"default _rotation", kBox, nullptr, nullptr, as_value(), "_rotation", "0"},
        {"default _name", kBox, nullptr, nullptr, as_value(), "_name", "''"},
        {"default _width", kBox, nullptr, nullptr, as_value(), "_width", "100"},
        {"_currentframe is a plain member", kBox, nullptr, nullptr, as_value(), "_currentframe", "undefined"},
        {"_x in pixels", kBox, nullptr, "_x", as_value(12.5), "_x", "12.5"},
        {"_x beyond the float range", kBox, nullptr, "_x", as_value(1e40), "_x", "0"},
        {"_x not a number", kBox, nullptr, "_x", as_value(kNaN), "_x", "0"},
        {"_y below the float range", kBox, nullptr, "_y", as_value(-1e40), "_y", "0"},
        {"_alpha not a number", kBox, nullptr, "_alpha", as_value(kNaN), "_alpha", "0"},
        {"_alpha infinite", kBox, nullptr, "_alpha", as_value(kInf), "_alpha", "0"},
        {"_alpha 30", kBox, nullptr, "_alpha", as_value(30), "_alpha", "30"},
        {"_width 0 changes nothing", kBox, nullptr, "_width", as_value(0), "_width", "100"},
        {"_width -5 changes nothing", kBox, nullptr, "_width", as_value(-5), "_xscale", "100"},
        {"_width scales x", kBox, nullptr, "_width", as_value(50), "_xscale", "50"},
        {"_width scales x only", kBox, nullptr, "_width", as_value(50), "_height", "50"},
        {"_height scales y", kBox, nullptr, "_height", as_value(100), "_yscale", "200"},
        {"30.5-pixel bound reads 30", swf::rect(0, 610, 0, 610), nullptr, nullptr, as_value(), "_width", "30"},
        {"empty bound reads 0", swf::rect(), nullptr, nullptr, as_value(), "_height", "0"},
        {"_rotation 90 round trip", kBox, nullptr, "_rotation", as_value(90), "_rotation", "90"},
        {"_rotation keeps the scales", kBox, nullptr, "_rotation", as_value(90), "_xscale", "100"},
        {"negative _xscale", kBox, nullptr, "_xscale", as_value(-50), "_xscale", "-50"},
        {"negative _xscale keeps y", kBox, nullptr, "_xscale", as_value(-50), "_yscale", "100"},
        // The scales read the rows of the matrix: for a quarter-turned clip
        // scaled 2 along x the rows' lengths are 1 and 2.
        {"_xscale of a quarter turn", kBox,
         [quarter_turn](swf::character* ch) { ch->m_matrix.set_scale_rotation(2, 1, static_cast<float>(quarter_turn)); },
         nullptr, as_value(), "_xscale", "100"},
        {"_yscale of a quarter turn", kBox,
         [quarter_turn](swf::character* ch) { ch->m_matrix.set_scale_rotation(2, 1, static_cast<float>(quarter_turn)); },
         nullptr, as_value(), "_yscale", "200"},
        {"_visible", kBox, nullptr, "_visible", as_value(false), "_visible", "false"},
        {"_name", kBox, nullptr, "_NAME", as_value("menu"), "_name", "'menu'"},
        {"_highquality ignored", kBox, nullptr, "_highquality", as_value(false), "_highquality", "true"},
        {"_url fixed", kBox, nullptr, "_url", as_value("x"), "_url", "'swfplayer'"},
        {"_droptarget fixed", kBox, nullptr, nullptr, as_value(), "_droptarget", "'/_root'"},
        {"_focusrect", kBox, nullptr, nullptr, as_value(), "_focusrect", "false"},
        {"_soundbuftime", kBox, nullptr, "_soundbuftime", as_value(9), "_soundbuftime", "0"},
        {"_parent of the top", kBox, nullptr, nullptr, as_value(), "_parent", "null"},
        {"other names are members", kBox, nullptr, "score", as_value(3), "SCORE", "3"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.label);
        swf::smart_ptr<swf::character> ch = box(row.bound);
        if (row.prepare)
            row.prepare(ch.get_ptr());
        ch->m_world_matrix_dirty = false;
        if (row.set_name)
        {
            // A true answer means that the name was accepted, not that something changed: writes
            // of _width 0 or _url answer true and then read back unchanged.
            EXPECT_TRUE(ch->set_member(row.set_name, row.set_value));
        }
        // A name without a value answers false and leaves v undefined.
        as_value v;
        // The answer must be false exactly for rows expecting undefined, so that a missing member
        // can be told from one holding null, as _parent does here.
        EXPECT_EQ(ch->get_member(row.get_name, &v), std::string(row.expected) != "undefined");
        EXPECT_EQ(shownMember(v), row.expected);
    }
}

TEST_F(CharacterMembers, WidthOfAZeroWidthShapeZeroesTheXColumn)
{
    // The scale asked for is infinite; the matrix stores what is not finite
    // as 0, the y column untouched.
    swf::smart_ptr<swf::character> ch = box(swf::rect(0, 0, 0, 400));
    EXPECT_TRUE(ch->set_member("_width", as_value(10)));
    // Indices go row first, then column: m_[0][0] and m_[1][0] form the x column that a width
    // change scales, m_[1][1] is the y scale, and column 2 holds the translation in twips.
    EXPECT_EQ(ch->m_matrix.m_[0][0], 0.0f);
    EXPECT_EQ(ch->m_matrix.m_[1][0], 0.0f);
    EXPECT_EQ(ch->m_matrix.m_[1][1], 1.0f);
    EXPECT_TRUE(ch->m_world_matrix_dirty);
}

TEST_F(CharacterMembers, WritesMarkTheirCacheStale)
{
    swf::smart_ptr<swf::character> ch = box(kBox);
    ch->get_world_matrix();
    ch->get_world_cxform();
    ch->set_member("_alpha", as_value(50));
    EXPECT_FALSE(ch->m_world_matrix_dirty);
    EXPECT_TRUE(ch->m_world_cxform_dirty);
    // Row 3 is alpha and column 0 its multiplier. The member is in percent, the transform in
    // fractions: 50 / 100 = 0.5.
    EXPECT_FLOAT_EQ(ch->get_world_cxform().m_[3][0], 0.5f);
    ch->set_member("_y", as_value(2));
    EXPECT_TRUE(ch->m_world_matrix_dirty);
    // 2 pixels at 20 twips each are 40. The query itself repairs the cache, so no update call is
    // needed after a write.
    EXPECT_FLOAT_EQ(ch->get_world_matrix().m_[1][2], 40.0f);
}

TEST_F(DisplayTest, PathsAndRelativesOfNestedCharacters)
{
    swf::smart_ptr<TestClip> top = new TestClip(m_player.get_ptr(), nullptr, "");
    swf::smart_ptr<TestClip> b = new TestClip(m_player.get_ptr(), top.get_ptr(), "b");
    swf::smart_ptr<TraceNode> a = new TraceNode(m_player.get_ptr(), b.get_ptr(), "a");
    swf::smart_ptr<TraceNode> unnamed = new TraceNode(m_player.get_ptr(), top.get_ptr(), "");
    top->place(b.get_ptr(), 1);
    b->place(a.get_ptr(), 1);
    top->place(unnamed.get_ptr(), 2);

    EXPECT_STREQ(member(top.get_ptr(), "_target").to_string(), "/");
    EXPECT_STREQ(member(unnamed.get_ptr(), "_target").to_string(), "/noname");
    // A path lists the names from below the top down to the node; the top adds only the leading
    // slash, not a name. Member names match in any case, hence _TARGET.
    EXPECT_STREQ(member(a.get_ptr(), "_TARGET").to_string(), "/b/a");

    EXPECT_TRUE(member(top.get_ptr(), "_parent").is_null());
    EXPECT_EQ(member(a.get_ptr(), "_parent").to_object(), b.get_ptr());
    EXPECT_EQ(member(a.get_ptr(), "..").to_object(), b.get_ptr());
    EXPECT_EQ(member(a.get_ptr(), ".").to_object(), a.get_ptr());
    EXPECT_EQ(member(a.get_ptr(), "_this").to_object(), a.get_ptr());
    EXPECT_EQ(member(a.get_ptr(), "_global").to_object(), m_player->get_global());
    // Plain characters ask their parent for the root movie; the top has none.
    EXPECT_TRUE(member(a.get_ptr(), "_root").is_null());
}

TEST_F(DisplayTest, MousePositionInTheCharactersOwnSpace)
{
    swf::smart_ptr<TestClip> clip = new TestClip(m_player.get_ptr(), nullptr, "clip");
    swf::smart_ptr<TraceNode> child = new TraceNode(m_player.get_ptr(), clip.get_ptr(), "child");
    clip->place(child.get_ptr(), 1);
    clip->mouseX = 30;
    clip->mouseY = 11;
    child->set_member("_x", as_value(10));
    child->set_member("_xscale", as_value(200));
    child->set_member("_yscale", as_value(400));
    // The parent's position is taken back through the child's matrix, offset first and scale
    // second: (30 - 10) / 2 = 10 and (11 - 0) / 4 = 2.75. Scaling first would give 30 / 2 - 10 = 5
    // for x.
    EXPECT_DOUBLE_EQ(member(child.get_ptr(), "_xmouse").to_number(), 10.0);
    EXPECT_DOUBLE_EQ(member(child.get_ptr(), "_ymouse").to_number(), 2.75);
    // Without a parent the position stays at 0.
    swf::smart_ptr<TraceNode> alone = new TraceNode(m_player.get_ptr(), nullptr, "alone");
    EXPECT_EQ(member(alone.get_ptr(), "_xmouse").to_number(), 0.0);
}

// root -> { g -> p -> c, s -> s1 }, each world value queried once.
class WorldCaches : public DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        root = new TestClip(m_player.get_ptr(), nullptr, "root");
        g = new TestClip(m_player.get_ptr(), root.get_ptr(), "g");
        p = new TestClip(m_player.get_ptr(), g.get_ptr(), "p");
        c = new TraceNode(m_player.get_ptr(), p.get_ptr(), "c");
        s = new TestClip(m_player.get_ptr(), root.get_ptr(), "s");
        s1 = new TraceNode(m_player.get_ptr(), s.get_ptr(), "s1");
        root->place(g.get_ptr(), 1);
        root->place(s.get_ptr(), 2);
        g->place(p.get_ptr(), 1);
        p->place(c.get_ptr(), 1);
        s->place(s1.get_ptr(), 1);
        for (TraceNode* n : nodes())
        {
            n->get_world_matrix();
            n->get_world_cxform();
        }
        // The counters are zeroed in a second loop, after the last query, because repairing one
        // node also counts on the nodes below it.
        for (TraceNode* n : nodes())
            n->matrixUpdates = n->cxformUpdates = 0;
    }

    std::vector<TraceNode*> nodes() { return {root.get_ptr(), g.get_ptr(), p.get_ptr(), c.get_ptr(), s.get_ptr(), s1.get_ptr()}; }
    // One digit per node in the order of nodes(), so the work on a whole tree compares as one
    // text: 122211 says that g, p and c were computed twice, the others once. The digits line up
    // only while each count stays below 10.
    std::string matrixUpdates()
    {
        std::string out;
        for (TraceNode* n : nodes())
            out += std::to_string(n->matrixUpdates);
        return out;
    }

    swf::smart_ptr<TestClip> root, g, p, s;
    swf::smart_ptr<TraceNode> c, s1;
};

// A write only marks its node as stale. The computing happens at a query, which starts at the
// outermost stale node on the way up and works down from there.
TEST_F(WorldCaches, AGrandparentsMoveRepairsTheGrandchildAtItsNextQuery)
{
    // Nothing moved: queries compute nothing.
    c->get_world_matrix();
    s1->get_world_matrix();
    EXPECT_EQ(matrixUpdates(), "000000");

    root->set_member("_x", as_value(1));
    g->set_member("_x", as_value(2));
    p->set_member("_y", as_value(3));
    c->set_member("_x", as_value(4));
    // Asking g repairs the whole tree, because root above it is stale and its repair takes in p, c
    // and the s branch as well. The query of s1 then finds nothing left to do.
    g->get_world_matrix();
    s1->get_world_matrix();
    // From the outermost stale node down, once each: the root's repair
    // covers every branch.
    EXPECT_EQ(matrixUpdates(), "111111");
    EXPECT_FLOAT_EQ(c->get_world_matrix().m_[0][2], 20.0f * (1 + 2 + 4));
    EXPECT_FLOAT_EQ(c->get_world_matrix().m_[1][2], 20.0f * 3);

    // Only g moves: g's subtree is repaired, the sibling branch is not.
    g->set_member("_xscale", as_value(50));
    // The scale of g acts on what lies below it, not on its own offset: the 60 twips of root and g
    // stay whole, the 80 of c shrink to 40, giving 100.
    EXPECT_FLOAT_EQ(c->get_world_matrix().m_[0][2], 20.0f * (1 + 2) + 0.5f * 20.0f * 4);
    EXPECT_EQ(matrixUpdates(), "122211");
    s1->get_world_matrix();
    s->get_world_matrix();
    EXPECT_EQ(matrixUpdates(), "122211");

    // The colour transform follows the same rules.
    g->set_member("_alpha", as_value(50));
    c->set_member("_alpha", as_value(50));
    EXPECT_FLOAT_EQ(c->get_world_cxform().m_[3][0], 0.25f);
    // Both g and c were stale, yet c is computed once, as the repair starting at g covers c's own
    // change too. Half of half gives the 0.25.
    EXPECT_EQ(c->cxformUpdates, 1);
    EXPECT_EQ(s1->cxformUpdates, 0);
}

TEST_F(WorldCaches, QueryingTheRootChangeFindsTheOutermostStaleNode)
{
    EXPECT_EQ(c->get_world_matrix_root_change(), nullptr);
    p->set_member("_x", as_value(1));
    c->set_member("_x", as_value(1));
    // Both p and c are stale; the answer is the one nearer the top, since a repair started at c
    // would build on an outdated p.
    EXPECT_EQ(c->get_world_matrix_root_change(), p.get_ptr());
    g->set_member("_alpha", as_value(1));
    // Matrix and colour are tracked apart: for the same node c the stale matrix starts at p, the
    // stale colour at g.
    EXPECT_EQ(c->get_world_cxform_root_change(), g.get_ptr());
    EXPECT_EQ(s1->get_world_cxform_root_change(), nullptr);
}

TEST_F(DisplayTest, ADeadParentLinkIsClearedAndTheChildStandsAlone)
{
    // Made for no player, so nothing but these pointers holds them.
    swf::smart_ptr<TestClip> parent = new TestClip(nullptr, nullptr, "parent");
    swf::smart_ptr<TraceNode> child = new TraceNode(nullptr, parent.get_ptr(), "child");
    parent->place(child.get_ptr(), 1);
    parent->set_member("_x", as_value(5));
    child->set_member("_x", as_value(1));
    parent->m_effect.m_blend_mode = 4;
    EXPECT_FLOAT_EQ(child->get_world_matrix().m_[0][2], 120.0f);
    EXPECT_EQ(child->get_blend_mode(), 4);

    // This drops the last pointer that holds the parent, which dies at once: the child's link
    // upwards does not keep it alive.
    parent = nullptr;
    // The write makes the child's matrix stale, so the next query computes it afresh: 2 pixels are
    // 40 twips, where a living parent would have made it 5 + 2 = 7 pixels, or 140.
    child->set_member("_x", as_value(2));
    EXPECT_EQ(child->get_parent(), nullptr);
    EXPECT_FLOAT_EQ(child->get_world_matrix().m_[0][2], 40.0f);
    EXPECT_EQ(child->get_blend_mode(), 0);
    // Having no parent, the child is now the top of its own tree, and its name drops out of its
    // path.
    EXPECT_STREQ(member(child.get_ptr(), "_target").to_string(), "/");
}

// The outermost mode that is not 0 wins; 0 means that a node sets none. So 0, 3, 5 gives 3, and
// the leaf's 5 counts only when both clips above it have 0.
TEST_F(DisplayTest, AnAncestorsBlendModeOverridesItsDescendants)
{
    const struct
    {
        int top, middle, leaf, expected;
    } rows[] = {{0, 3, 5, 3}, {0, 0, 5, 5}, {7, 3, 5, 7}, {0, 0, 0, 0}, {2, 0, 0, 2}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.top) + " " + std::to_string(row.middle) + " " + std::to_string(row.leaf));
        swf::smart_ptr<TestClip> top = new TestClip(m_player.get_ptr(), nullptr, "top");
        swf::smart_ptr<TestClip> middle = new TestClip(m_player.get_ptr(), top.get_ptr(), "middle");
        swf::smart_ptr<TraceNode> leaf = new TraceNode(m_player.get_ptr(), middle.get_ptr(), "leaf");
        top->m_effect.m_blend_mode = row.top;
        middle->m_effect.m_blend_mode = row.middle;
        leaf->m_effect.m_blend_mode = row.leaf;
        EXPECT_EQ(leaf->get_blend_mode(), row.expected);
    }
}

// What the hook saw during its last call. Matrix and colour transform are copied out of the render
// state so that they can be compared after the call has returned; with a null renderer the hook
// leaves no note.
struct HookRecord
{
    testsupport::RecordingRenderHandler* renderer = nullptr;
    swf::character* seen = nullptr;
    swf::matrix matrix;
    swf::cxform cxform;
};

void recordingHook(swf::render_state& state, void* data)
{
    HookRecord* record = static_cast<HookRecord*>(data);
    if (record->renderer)
        record->renderer->note("hook");
    record->seen = state.m_character;
    record->matrix = state.m_matrix;
    record->cxform = state.m_cxform;
}

TEST_F(DisplayTest, DisplayCallbackSeesWorldValuesBetweenTheBrackets)
{
    swf::smart_ptr<TestClip> clip = new TestClip(m_player.get_ptr(), nullptr, "clip");
    swf::smart_ptr<TraceNode> child = new TraceNode(m_player.get_ptr(), clip.get_ptr(), "child");
    clip->place(child.get_ptr(), 1);
    clip->set_member("_x", as_value(10));
    clip->set_member("_alpha", as_value(50));
    child->set_member("_y", as_value(2));

    // Without a hook nothing happens.
    child->do_display_callback();
    EXPECT_TRUE(m_renderer.calls.empty());

    HookRecord record;
    record.renderer = &m_renderer;
    child->set_display_callback(recordingHook, &record);
    child->do_display_callback();
    EXPECT_EQ(m_renderer.ops(), (std::vector<std::string>{"begin_display_callback", "hook", "end_display_callback"}));
    EXPECT_EQ(record.seen, child.get_ptr());
    // The child itself was only moved by 2 pixels in y. The 200 twips in x (10 pixels) and the
    // alpha of 0.5 come from its parent, so the hook is given world values, not the child's own.
    EXPECT_FLOAT_EQ(record.matrix.m_[0][2], 200.0f);
    EXPECT_FLOAT_EQ(record.matrix.m_[1][2], 40.0f);
    EXPECT_FLOAT_EQ(record.cxform.m_[3][0], 0.5f);

    // Without a render handler the hook still runs.
    swf::set_render_handler(nullptr);
    // Without this the hook would add a note of its own, and the count of calls below could not
    // stay at the 3 from the first display.
    record.renderer = nullptr;
    record.seen = nullptr;
    child->do_display_callback();
    EXPECT_EQ(record.seen, child.get_ptr());
    EXPECT_EQ(m_renderer.calls.size(), 3u);
}

} // namespace

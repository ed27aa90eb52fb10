// ZevezeRO: the player layer's start and stop, loading, finding characters
// by dotted path, frames, texts, appearance and script members.
#include "FxTestSupport.h"

#include "as/as_environment.h"
#include "render/filter.h"
#include "support/RecordingRenderHandler.h"
#include "support/TempDir.h"
#include "text/edit_text.h"

#include <cmath>
#include <cstring>
#include <regex>
#include <zlib.h>

namespace
{

using namespace fxtest;
using testsupport::ActionAssembler;
using testsupport::TimelineBuilder;
namespace act = testsupport::act;
using Frame = testsupport::TimelineBuilder::Frame;

// Root: "Texts" > unnamed > unnamed > field "txtTimer"; "outer" holding an
// "item" one level down (x 200) and another two levels down (x 100), and
// two "twin"s side by side (x 300, 400); "menu" holding "inner" (x 500);
// "onlyroot" (x 600). A second frame sends an FS command.
std::vector<std::uint8_t> findMovie()
{
    // Sprites are defined innermost first, since a placed id has to be defined already: 12 before
    // 11 before 10, and 15 before 14 before 13. Sprite 15 is reused under every clip name except
    // the containers, so a test can't tell the instances apart by definition. The x passed to
    // place() is what identifies them.
    TimelineBuilder t;
    t.square(1, 400);
    testsupport::SwfWriter::EditText e;
    e.id = 20;
    e.text = "00:00";
    t.raw(testsupport::SwfWriter().defineEditText(e).bytes());
    t.sprite(15, {Frame().place(1, 1)});
    t.sprite(12, {Frame().place(1, 20, "txtTimer")});
    t.sprite(11, {Frame().place(1, 12)});
    t.sprite(10, {Frame().place(1, 11)});
    t.sprite(14, {Frame().place(1, 15, "item", 100)});
    t.sprite(13, {Frame().place(1, 14).place(2, 15, "item", 200).place(3, 15, "twin", 300).place(4, 15, "twin", 400)});
    t.sprite(16, {Frame().place(1, 15, "inner", 500)});
    ActionAssembler fs;
    // Stop follows the command so that the root stays on this frame once it gets there. Without it
    // the two-frame root would loop and send the command again on each pass.
    fs.getUrl("FSCommand:quit", "now").op(act::Stop).end();
    Frame root;
    root.place(1, 10, "Texts").place(2, 13, "outer").place(3, 16, "menu").place(4, 15, "onlyroot", 600);
    return t.movie({root, Frame().action(fs.bytes())});
}

// The test framework builds a new fixture for each test, so the movie, context and listener held
// by one z don't carry over to the next. As a member, z is constructed after the FxTest base and
// destroyed before it.
class ZevezeROTest : public FxTest
{
protected:
    // Looks the clip up again on every call, relative to the current context, so it needs a loaded
    // movie and gives null when no "menu" can be found.
    swf::character* menu() { return z.Find("menu"); }

    ZevezeRO z;
};

TEST_F(ZevezeROTest, FindWalksDottedPaths)
{
    // load() makes fatal assertions of its own, and those return from the helper alone. The
    // wrapper ends this test too, so the lines below don't run on a movie that failed to load.
    ASSERT_NO_FATAL_FAILURE(load(z, findMovie()));
    struct Case
    {
        const char* context; // null: the root movie
        const char* path;
        int x;               // the found clip's x (twips), -1 for the text field, -2 for none
    };
    // In "outer", sprite 14 sits at depth 1 and holds the item at x 100, while the item at x 200
    // is a direct child at depth 2. A search going depth first in display order would return 100,
    // so expecting 200 pins a level-by-level search. The twins share a level, so the lower depth,
    // x 300, wins. "outer.inner" finds nothing because "inner" lies under "menu", and an empty
    // component is accepted at the end of a path but not at its start.
    const Case cases[] = {
        {nullptr, "Texts.txtTimer", -1},   // unnamed levels between
        {nullptr, "txtTimer", -1},
        {nullptr, "outer.item", 200},      // the nearer of two
        {nullptr, "item", 200},
        {nullptr, "outer.twin", 300},      // the first on a tie
        {nullptr, "outer.item.", 200},     // a trailing '.'
        {"menu", "menu.inner", 500},       // starting with the context's own name
        {"menu", "inner", 500},
        {"menu", "onlyroot", 600},         // through the root movie
        {"menu", "_root.onlyroot", 600},   // through the script target path
        {nullptr, "", -2},
        {nullptr, "nothing", -2},
        {nullptr, "outer.inner", -2},
        {nullptr, ".item", -2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Every row sets the context again because SetContext lasts until the next call. In the
        // later "menu" rows, Find("menu") itself runs with "menu" as the context and still has to
        // return that clip.
        z.SetContext(c.context ? z.Find(c.context) : z.GetFlashRoot());
        swf::character* found = z.Find(c.path);
        if (c.x == -2)
        {
            EXPECT_EQ(nullptr, found);
            continue;
        }
        ASSERT_NE(nullptr, found);
        // The text field is placed without an x of its own, so it is recognised by its name
        // instead of its position.
        if (c.x == -1)
        {
            EXPECT_TRUE(found->is(30));
            EXPECT_STREQ("txtTimer", found->get_name().c_str());
        }
        else
        {
            // Column 2 of the first matrix row is the horizontal translation in twips, the same
            // unit that place() was given, so the values compare without conversion.
            EXPECT_EQ(c.x, static_cast<int>(found->m_matrix.m_[0][2]));
        }
    }
    EXPECT_EQ(nullptr, z.Find(nullptr));
    // Components of any length are compared whole.
    const std::string longPath = "outer." + std::string(400, 'x');
    EXPECT_EQ(nullptr, z.Find(longPath.c_str()));
}

TEST_F(ZevezeROTest, FindCharactersFlags)
{
    // "btnA"; "btnHidden" (hidden at run time); "group" (disabled) holding
    // "btnInGroup"; an unnamed clip holding "btnDeep".
    TimelineBuilder t;
    t.square(1, 400);
    t.sprite(2, {Frame().place(1, 1)});
    t.sprite(3, {Frame().place(1, 2, "btnInGroup")});
    t.sprite(4, {Frame().place(1, 2, "btnDeep")});
    // This tree holds eleven characters, the total expected further down: the root, btnA and its
    // shape (3), btnHidden and its shape (5), group with btnInGroup and its shape (8), and the
    // unnamed clip with btnDeep and its shape (11).
    ASSERT_NO_FATAL_FAILURE(load(z, t.movie({Frame()
                                                 .place(1, 2, "btnA")
                                                 .place(2, 2, "btnHidden")
                                                 .place(3, 3, "group")
                                                 .place(4, 4)})));
    z.Find("btnHidden")->set_visible(false);
    // The flag is cleared on the group alone and btnInGroup keeps its own. When flag 2 then drops
    // btnInGroup, that shows a disabled parent removing its whole subtree.
    sprite(z.Find("group"))->m_enabled = false;
    auto names = [&](const char* pattern, int flags) {
        std::vector<std::string> out;
        // The list comes back by reference and isn't owned here. Copying the names out lets each
        // expectation compare plain strings, whatever the next FindCharacters call does to the
        // list.
        ZevezeRO::CharacterIterator& list = z.FindCharacters(z.GetFlashRoot(), pattern, flags);
        for (int i = 0; i < list.size(); ++i)
            out.push_back(list[i]->get_name().c_str());
        return out;
    };
    using V = std::vector<std::string>;
    // The flags combine as bits: 1 leaves out hidden characters, 2 leaves out disabled ones, and 3
    // does both, so only btnA and btnDeep remain. The order matters in these comparisons too:
    // siblings come by depth, as placed.
    EXPECT_EQ((V{"btnA", "btnHidden", "btnInGroup", "btnDeep"}), names("btn", 0));
    EXPECT_EQ((V{"btnA", "btnInGroup", "btnDeep"}), names("btn", 1));
    EXPECT_EQ((V{"btnA", "btnHidden", "btnDeep"}), names("btn", 2));
    EXPECT_EQ((V{"btnA", "btnDeep"}), names("btn", 3));
    // Only named ones, the unnamed clip's child included.
    EXPECT_EQ((V{"btnA", "btnHidden", "group", "btnInGroup", "btnDeep"}), names(nullptr, 4));
    // Without flags every character, the start and the shapes included.
    EXPECT_EQ(11u, names(nullptr, 0).size());
    // The left side runs first and fills a result with four names. The null start must then give
    // an empty list, not the matches left from that search.
    EXPECT_TRUE(names("btn", 0).size() == 4 && z.FindCharacters(nullptr, "btn", 0).size() == 0);
}

TEST_F(ZevezeROTest, FramesByLabelAndNumber)
{
    // "anim": four frames, labels "a" (1) and "b" (2); "one": a single frame.
    TimelineBuilder t;
    t.square(1, 400);
    // Frames count from 0, so label "a" is frame 1, "b" is frame 2 and the last frame is 3. The
    // stop code in frame 0 keeps the clip from playing on by itself.
    t.sprite(2, {Frame().place(1, 1).action(stopCode()), Frame().label("a"), Frame().label("b"), Frame()});
    t.sprite(3, {Frame().place(1, 1)});
    ASSERT_NO_FATAL_FAILURE(load(z, t.movie({Frame().place(1, 2, "anim").place(2, 3, "one")})));
    swf::sprite_instance* anim = sprite(z.Find("anim"));
    ASSERT_NE(nullptr, anim);

    // The last argument selects the play state after the jump: false leaves the clip stopped on
    // the frame, true lets it play on from there.
    EXPECT_TRUE(z.GotoFrame(anim, "b", false));
    EXPECT_EQ(2, anim->get_current_frame());
    EXPECT_EQ(swf::character::STOP, anim->get_play_state());
    EXPECT_TRUE(z.GotoFrame("anim", "a", true));
    EXPECT_EQ(1, anim->get_current_frame());
    EXPECT_EQ(swf::character::PLAY, anim->get_play_state());
    // A missing label changes nothing, playing or stopped.
    EXPECT_FALSE(z.GotoFrame(anim, "missing", false));
    // The clip was playing on frame 1, and the failed call passed false, which would have stopped
    // it on a label that exists. Both the frame and the play state must survive.
    EXPECT_EQ(1, anim->get_current_frame());
    EXPECT_EQ(swf::character::PLAY, anim->get_play_state());
    // The opposite starting state: a PlayAnim that fails must not set a stopped clip going.
    anim->set_play_state(swf::character::STOP);
    EXPECT_FALSE(z.PlayAnim(anim, "missing", 0));
    EXPECT_EQ(swf::character::STOP, anim->get_play_state());

    z.GotoFrame(anim, 3, true);
    EXPECT_EQ(3, anim->get_current_frame());
    EXPECT_EQ(swf::character::PLAY, anim->get_play_state());
    // Being over depends on the position, not the play state: the clip is still in PLAY, but frame
    // 3 is the last of four.
    EXPECT_TRUE(z.IsAnimOver(anim));
    z.GotoFrame("anim", 0, false);
    EXPECT_EQ(0, anim->get_current_frame());
    EXPECT_FALSE(z.IsAnimOver("anim"));
    EXPECT_EQ(4, z.GetFrameCount(anim));

    // With a single frame, frame 0 is also the last one, so such a clip counts as over from the
    // start.
    EXPECT_TRUE(z.IsAnimOver("one"));
    EXPECT_EQ(1, z.GetFrameCount("one"));
    // Not sprites.
    swf::character* shape = anim->get_display_list().get_character(0);
    EXPECT_FALSE(z.GotoFrame(shape, "a", true));
    EXPECT_FALSE(z.IsAnimOver(shape));
    EXPECT_EQ(0, z.GetFrameCount(shape));
    // The cast picks the character overload. A bare nullptr would fit the path overload equally
    // well and the call would be ambiguous.
    EXPECT_FALSE(z.GotoFrame(static_cast<swf::character*>(nullptr), "a", true));
    EXPECT_FALSE(z.GotoFrame("nothing", "a", true));
}

TEST_F(ZevezeROTest, TextsAreSetAndFormattedWithinTheBuffer)
{
    ASSERT_NO_FATAL_FAILURE(load(z, findMovie()));
    swf::character* field = z.Find("Texts.txtTimer");
    ASSERT_NE(nullptr, field);
    EXPECT_STREQ("00:00", z.GetText(field));
    z.SetText("txtTimer", "12:34", false);
    EXPECT_STREQ("12:34", z.GetText("txtTimer"));
    z.FormatText(field, "%s-%d", "lap", 3);
    EXPECT_STREQ("lap-3", z.GetText(field));
    // The HTML flag belongs to the field and follows the latest call: FormatText leaves it off and
    // FormatHTML turns it on, whether the field is given by pointer or by path.
    EXPECT_FALSE(static_cast<swf::edit_text_character*>(field)->m_text_is_html);
    z.FormatHTML("txtTimer", "<b>%d</b>", 7);
    EXPECT_TRUE(static_cast<swf::edit_text_character*>(field)->m_text_is_html);
    // A text longer than the shared buffer is cut, not written past it.
    const std::string longText(20000, 'x');
    z.FormatText(field, "%s", longText.c_str());
    // One byte of the buffer goes to the terminating zero. The check needs a text of at least
    // kStringBufferSize - 1 characters, so a buffer raised well beyond 20000 needs a longer
    // longText as well.
    EXPECT_EQ(static_cast<std::size_t>(ZevezeRO::kStringBufferSize - 1), std::strlen(z.GetText(field)));
    // Other characters are left alone.
    z.SetText("menu", "no", false);
    EXPECT_EQ(nullptr, z.GetText("menu"));
    EXPECT_EQ(nullptr, z.GetText("nothing"));
}

TEST_F(ZevezeROTest, ColourTransformAndFilterByteOrders)
{
    ASSERT_NO_FATAL_FAILURE(load(z, findMovie()));
    swf::character* ch = menu();
    // Cleared by hand so that the true seen below can only come from SetColorTransform. Without a
    // dirty mark, a cached world transform would go on showing the old colours.
    ch->m_world_cxform_dirty = false;
    z.SetColorTransform(ch, 0x80FF3300u, 0x10203040u);
    EXPECT_TRUE(ch->m_world_cxform_dirty);
    // Rows run red, green, blue, alpha, while the arguments are 0xAARRGGBB. 0x80FF3300 therefore
    // gives red 0xFF / 255 = 1, green 0x33 / 255 = 0.2, blue 0 and alpha 0x80 / 255, about 0.5.
    // The additive part is not divided: 0x10203040 gives red 32, green 48, blue 64 and alpha 16.
    const float mult[4] = {1.0f, 0x33 / 255.0f, 0.0f, 0x80 / 255.0f};
    const float add[4] = {0x20, 0x30, 0x40, 0x10};
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_FLOAT_EQ(mult[c], ch->m_cxform.m_[c][0]) << c;
        EXPECT_FLOAT_EQ(add[c], ch->m_cxform.m_[c][1]) << c;
    }

    z.SetAlpha("menu", 0.25f);
    EXPECT_FLOAT_EQ(0.25f, z.GetAlpha("menu"));
    EXPECT_FLOAT_EQ(1.0f, ch->m_cxform.m_[0][0]);
    // SetAlpha replaces the whole transform instead of its alpha row alone: the red offset of 32
    // set above is back to 0.
    EXPECT_FLOAT_EQ(0.0f, ch->m_cxform.m_[0][1]);
    // NaN is turned into 0 on the way in. Stored as it is, it would spread through every colour
    // computed from this transform.
    z.SetAlpha(ch, std::nanf(""));
    EXPECT_EQ(0.0f, z.GetAlpha(ch));
    EXPECT_EQ(0.0f, z.GetAlpha(static_cast<swf::character*>(nullptr)));

    // Drop shadow, blur, glow: the colour goes in as 0xAARRGGBB and is kept
    // blue, green, red, alpha; a blur and indices outside the list stay.
    for (int kind : {0, 1, 2})
    {
        swf::filter f;
        f.m_kind = kind;
        ch->m_effect.m_filters.push_back(f);
    }
    // The list has indices 0 to 2, so -1 and 3 try one step past either end. The blur at index 1
    // is checked through its first colour byte, which relies on a new filter starting with a zero
    // colour.
    for (int i = -1; i <= 3; ++i)
        z.SetColorFilter(ch, i, 0x11223344u);
    const unsigned char bgra[4] = {0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(0, std::memcmp(bgra, ch->m_effect.m_filters[0].m_color, 4));
    EXPECT_EQ(0, ch->m_effect.m_filters[1].m_color[0]);
    EXPECT_EQ(0, std::memcmp(bgra, ch->m_effect.m_filters[2].m_color, 4));
}

TEST_F(ZevezeROTest, SetPositionKeepsScaleRotationAndMirror)
{
    ASSERT_NO_FATAL_FAILURE(load(z, findMovie()));
    swf::character* ch = menu();
    struct Case
    {
        float m00, m01, m10, m11;
    };
    // These matrices catch a position change that rebuilds the matrix carelessly. The first has
    // determinant -2 * 3 = -6, so a scale taken as a plain length would lose the mirroring. The
    // last has zeros on its diagonal, so a scale read from there would come out as 0 instead of 2.
    const Case cases[] = {{-2.0f, 0.0f, 0.0f, 3.0f}, // mirrored
                          {1.0f, 0.0f, 0.0f, 1.0f},
                          {0.0f, -2.0f, 2.0f, 0.0f}}; // a quarter turn, scale 2
    for (const Case& c : cases)
    {
        ch->m_matrix.m_[0][0] = c.m00;
        ch->m_matrix.m_[0][1] = c.m01;
        ch->m_matrix.m_[1][0] = c.m10;
        ch->m_matrix.m_[1][1] = c.m11;
        ch->m_world_matrix_dirty = false;
        z.SetPosition(ch, 10.0f, 5.5f);
        EXPECT_TRUE(ch->m_world_matrix_dirty);
        // Positions go in as pixels and are stored as twips, 20 to the pixel: 10 becomes 200 and
        // 5.5 becomes 110.
        EXPECT_FLOAT_EQ(200.0f, ch->m_matrix.m_[0][2]);
        EXPECT_FLOAT_EQ(110.0f, ch->m_matrix.m_[1][2]);
        // The tolerance leaves room for rounding in case the scale and rotation parts are
        // recomputed instead of left untouched.
        EXPECT_NEAR(c.m00, ch->m_matrix.m_[0][0], 1e-5);
        EXPECT_NEAR(c.m01, ch->m_matrix.m_[0][1], 1e-5);
        EXPECT_NEAR(c.m10, ch->m_matrix.m_[1][0], 1e-5);
        EXPECT_NEAR(c.m11, ch->m_matrix.m_[1][1], 1e-5);
    }
}

TEST_F(ZevezeROTest, ScriptMembersCallbacksAndFsCommands)
{
    // menu.greet traces "greet " and the name of `this`.
    ActionAssembler body;
    // The stack holds "greet " while `this` is resolved and its _name read, so StringAdd joins the
    // two in that order. Reading the name at call time lets one function report whichever object
    // it runs on.
    body.push({"t:greet "}).push({"this"}).op(act::GetVariable).push({"_name"}).op(act::GetMember).op(act::StringAdd)
        .op(act::Trace);
    ActionAssembler quit;
    quit.getUrl("FSCommand:quit", "now");
    ActionAssembler setup;
    // SetMember takes the object, the member name and the value from the stack. An anonymous
    // function is left on the stack by its definition, which makes it the value here.
    setup.push({"menu"}).op(act::GetVariable).push({"greet"}).defineFunction("", {}, body).op(act::SetMember);
    setup.push({"menu"}).op(act::GetVariable).push({"quit"}).defineFunction("", {}, quit).op(act::SetMember);
    setup.op(act::Stop).end();
    TimelineBuilder t;
    t.square(1, 400);
    testsupport::SwfWriter::EditText e;
    e.id = 20;
    t.raw(testsupport::SwfWriter().defineEditText(e).bytes());
    t.sprite(15, {Frame().place(1, 1)});
    t.sprite(16, {Frame().place(1, 15, "inner").place(2, 20, "label")});
    RecordingListener listener;
    z.SetEventListener(&listener);
    ASSERT_NO_FATAL_FAILURE(load(z, t.movie({Frame().place(1, 16, "menu").action(setup.bytes())})));
    z.Update(50, false);
    // Traces gathered so far are thrown away, so the comparison below sees only what its own
    // callback wrote. The setup action must have run by now, since it is what attaches greet and
    // quit to the clip.
    takeTraces();

    EXPECT_TRUE(z.InvokeASCallback("menu", "greet"));
    EXPECT_EQ(std::vector<std::string>{"greet menu"}, takeTraces());
    // A field runs in its parent clip's environment, with itself as `this`.
    swf::character* label = z.Find("menu.label");
    swf::as_value greet;
    // The very function stored on the menu is copied to the field. The trace then differs only
    // through `this`, giving "greet label" instead of "greet menu".
    ASSERT_TRUE(menu()->get_member("greet", &greet));
    label->set_member("greet", greet);
    EXPECT_TRUE(z.InvokeASCallback(label, "greet"));
    EXPECT_EQ(std::vector<std::string>{"greet label"}, takeTraces());
    EXPECT_FALSE(z.InvokeASCallback("menu", "missing"));
    EXPECT_FALSE(z.InvokeASCallback("nothing", "greet"));

    z.SetMember("menu", "score", 5);
    z.SetMember("_root.menu.inner", "title", "hello");
    swf::as_value v;
    ASSERT_TRUE(menu()->get_member("score", &v));
    // Script numbers are doubles, so the integer 5 is read back as 5.0.
    EXPECT_EQ(5.0, v.to_number());
    ASSERT_TRUE(z.Find("inner")->get_member("title", &v));
    EXPECT_STREQ("hello", v.to_string());
    swf::as_value three(3.0);
    z.SetLocalVariable("menu", "lives", three);
    swf::as_environment* env = menu()->get_environment();
    const int slot = env->find_local("lives", true);
    // find_local gives a slot index, and a negative one means there is no such variable. Slot 0 is
    // valid, hence the comparison with 0 and not a test for non-zero.
    ASSERT_GE(slot, 0);
    z.SetLocalVariable("menu.label", "nope", three); // not a clip: nothing
    EXPECT_LT(env->find_local("nope", true), 0);

    // A script's GetURL reaches the listener; FSCommand goes there too.
    EXPECT_TRUE(z.InvokeASCallback("menu", "quit"));
    z.FSCommand("back", "");
    // The "FSCommand:" prefix is stripped from the URL, leaving "quit" as the command and the
    // target "now" as its argument. An empty argument still leaves the separating space in "fs
    // back ".
    EXPECT_EQ((std::vector<std::string>{"fs quit now", "fs back "}), listener.take());
}

TEST_F(ZevezeROTest, InitializeOnceFinalizeClearsEverything)
{
    swf::player_context* context = ZevezeRO::GetDefaultContext();
    ASSERT_NE(nullptr, context);
    swf::render_handler* handler = swf::get_render_handler();
    ASSERT_NE(nullptr, handler);
    EXPECT_NE(nullptr, context->m_glyph_provider);
    EXPECT_NE(nullptr, context->m_bitmap_glyph_provider);
    ZevezeRO::InitializationParameters p;
    p.videoDriver = &m_driver;
    // The layer is already running here, so a second Initialize must keep the existing context and
    // handler. Replacing them would leave movies and callers holding stale pointers.
    ZevezeRO::Initialize(p);
    EXPECT_EQ(context, ZevezeRO::GetDefaultContext());
    EXPECT_EQ(handler, swf::get_render_handler());
    ZevezeRO::Finalize();
    EXPECT_EQ(nullptr, ZevezeRO::GetDefaultContext());
    EXPECT_EQ(nullptr, swf::get_render_handler());
    // The deprecated form logs and starts the layer as well.
    swf::register_log_callback(recordFxLog);
    ZevezeRO::Initialize(&m_driver);
    EXPECT_NE(nullptr, ZevezeRO::GetDefaultContext());
    ASSERT_FALSE(fxLog().empty());
    EXPECT_NE(std::string::npos, fxLog()[0].find("deprecated"));
}

TEST_F(ZevezeROTest, LoadSetsTheWorkingDirectory)
{
    const std::vector<std::uint8_t> bytes = findMovie();
    struct Case
    {
        const char* path;
        const char* workdir;
    };
    watch(z);
    // The working directory is everything up to and including the last separator, of either kind.
    // In "a/b\\c.swf" the backslash comes last, giving "a/b\\", and a name without a separator
    // gives an empty string.
    const Case cases[] = {{"./newmenu.swf", "./"}, {"menus\\main.swf", "menus\\"}, {"a/b\\c.swf", "a/b\\"},
                          {"plain.swf", ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        testsupport::MemoryMovieFiles::add(c.path, bytes);
        // There is no Unload between rows, so each Load also has to replace the movie before it
        // and move the context to the new root.
        z.Load(c.path);
        ASSERT_NE(nullptr, z.GetRoot());
        EXPECT_STREQ(c.workdir, z.GetPlayer()->get_workdir());
        EXPECT_EQ(z.GetFlashRoot(), z.GetContext());
        EXPECT_EQ(&z, z.GetPlayer()->get_owner());
    }
    z.Unload();
    EXPECT_EQ(nullptr, z.GetRoot());
    EXPECT_EQ(nullptr, z.GetPlayer());
    EXPECT_EQ(nullptr, z.GetContext());

    // From disk through the player layer's own file opener.
    swf::register_file_opener_callback(file_opener);
    testsupport::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.write("newmenu.swf", bytes);
    z.Load(path.c_str());
    ASSERT_NE(nullptr, z.GetRoot());
    EXPECT_EQ(dir.path() + "/", z.GetPlayer()->get_workdir());
    EXPECT_NE(nullptr, z.Find("txtTimer"));
}

TEST_F(ZevezeROTest, AnUnreadableMovieLeavesEveryOperationANoOp)
{
    RecordingListener listener;
    z.SetEventListener(&listener);
    watch(z);
    // A valid signature and version, but the header breaks off inside the four-byte length field.
    // The file opens, unlike the missing one, and fails later, while its header is read.
    testsupport::MemoryMovieFiles::add("junk.swf", std::vector<std::uint8_t>{'F', 'W', 'S', 6, 1, 0});
    fxLog().clear();
    for (const char* path : {"missing.swf", "junk.swf"})
    {
        SCOPED_TRACE(path);
        z.Load(path);
        EXPECT_EQ(nullptr, z.GetRoot());
        EXPECT_EQ(nullptr, z.GetFlashRoot());
        EXPECT_EQ(nullptr, z.GetContext());
        EXPECT_EQ(nullptr, z.Find("anything"));
        z.Update(50, false);
        z.Render();
        z.BeginDisplay();
        z.EndDisplay();
        z.SetViewport(0, 0, 10, 10);
        ZevezeRO::Cursor cursor;
        cursor.state = 1;
        z.UpdateCursor(cursor, 0);
        z.UpdateInput(ZevezeRO::INPUT_UP, 0);
        z.TraceHierarchy(nullptr, 0, 0);
    }
    EXPECT_TRUE(listener.events.empty());
    int loadLines = 0;
    for (const std::string& line : fxLog())
    {
        // Other messages may be logged on the way, so only lines naming Load are counted: one for
        // each of the two paths, with none added by the calls that follow.
        if (line.find("ZevezeRO::Load") != std::string::npos)
            ++loadLines;
    }
    EXPECT_EQ(2, loadLines);
}

TEST_F(ZevezeROTest, TraceHierarchyPrintsWholeLines)
{
    TimelineBuilder t;
    t.square(1, 400);
    testsupport::SwfWriter::EditText e;
    e.id = 20;
    e.text = "hi";
    t.raw(testsupport::SwfWriter().defineEditText(e).bytes());
    t.sprite(2, {Frame().place(1, 1).place(2, 20, "field")});
    const std::string longName(600, 'n');
    ASSERT_NO_FATAL_FAILURE(load(z, t.movie({Frame().place(1, 2, "clip").place(2, 2, longName)})));
    z.Find("clip")->set_visible(true);
    fxLog().clear();
    z.TraceHierarchy(nullptr, 0, 0);
    std::vector<std::string> lines = fxLog();
    // The heading, the root, and two clips with a shape and a text field each make 1 + 1 + 3 + 3 =
    // 8 lines. Asserting this first keeps the indexing below within the list.
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ("M:Hierarchy:\n", lines[0]);
    // Addresses and the play state vary, so they are matched by pattern. The indentation is exact:
    // one space for the root and three more for each level below it.
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("M: sprite: '' f=0 (PLAY|STOP) @ 0x[0-9a-f]+\n")));
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("M:    sprite: 'clip' f=0 (PLAY|STOP) @ 0x[0-9a-f]+\n")));
    EXPECT_TRUE(std::regex_match(lines[3], std::regex("M:       ch: '' @ 0x[0-9a-f]+\n")));
    EXPECT_TRUE(std::regex_match(lines[4], std::regex("M:       edit: 'field' text='hi' @ 0x[0-9a-f]+\n")));
    // A long name is printed whole.
    EXPECT_NE(std::string::npos, lines[5].find("'" + longName + "'"));
    // Flag 1 skips what is hidden, with its subtree.
    z.Find("clip")->set_visible(false);
    fxLog().clear();
    z.TraceHierarchy(nullptr, 1, 0);
    // The heading, the root, and the long-named clip with its two children. The hidden clip and
    // its two children account for the three lines that are gone.
    EXPECT_EQ(1 + 1 + 3u, fxLog().size());
}

} // namespace

namespace
{

using namespace fxtest;

// data is the pointer given at registration and comes back untyped. It must point to a vector of
// exactly this type that is still alive whenever the movie is rendered.
void noteDisplay(swf::render_state& state, void* data)
{
    static_cast<std::vector<swf::character*>*>(data)->push_back(state.m_character);
}

class ZevezeROTextureTest : public FxTest
{
protected:
    ZevezeRO z;
};

TEST_F(ZevezeROTextureTest, SetTextureReplacesTheClipByTheTexturesBitmap)
{
    ASSERT_NO_FATAL_FAILURE(load(z, findMovie()));
    m_driver.addLoadableName("portrait.png");
    duz::video::ITexture* texture = m_driver.getTexture("portrait.png");
    ASSERT_NE(nullptr, texture);
    swf::character* before = z.Find("inner");
    z.SetTexture("inner", texture);
    swf::character* after = z.Find("inner");
    ASSERT_NE(nullptr, after);
    EXPECT_NE(before, after);
    ASSERT_NE(nullptr, after->get_character_def());
    EXPECT_TRUE(after->get_character_def()->is(31));
    // The replacement takes over the old clip's place: it is found under the same name and keeps
    // its x of 500.
    EXPECT_EQ(500, static_cast<int>(after->m_matrix.m_[0][2]));
    // Nothing for a path that finds nothing or no texture.
    z.SetTexture("nothing", texture);
    z.SetTexture("inner", nullptr);
    EXPECT_EQ(after, z.Find("inner"));

    std::vector<swf::character*> drawn;
    EXPECT_TRUE(z.RegisterDisplayCallback("onlyroot", noteDisplay, &drawn));
    EXPECT_FALSE(z.RegisterDisplayCallback("nothing", noteDisplay, &drawn));
    z.Render();
    // A single entry shows that the callback fires once per render and for the registered clip
    // alone, not for the shape inside it or for other clips.
    EXPECT_EQ(std::vector<swf::character*>{z.Find("onlyroot")}, drawn);
}

} // namespace

namespace
{

using namespace fxtest;

class ZevezeROVramTest : public FxTest
{
protected:
    ZevezeRO z;
};

// Two 1 x 1 lossless bitmaps: each is laid out and, when asked, drawn once
// between the root's display brackets with an empty rectangle, the whole
// texture and white.
TEST_F(ZevezeROVramTest, ForceTexturesToVramDrawsEveryBitmapOnce)
{
    testsupport::RecordingRenderHandler recorder;
    swf::render_handler* installed = swf::get_render_handler();
    swf::set_render_handler(&recorder);
    const unsigned char argb[4] = {255, 10, 20, 30};
    // compressBound gives the largest size the result can have, and compress then writes the real
    // size back into packedSize. The resize below drops the unused tail so that it doesn't end up
    // in the bitmap tag.
    uLongf packedSize = compressBound(sizeof argb);
    std::vector<std::uint8_t> packed(packedSize);
    ASSERT_EQ(Z_OK, compress(packed.data(), &packedSize, argb, sizeof argb));
    packed.resize(packedSize);
    testsupport::TimelineBuilder t;
    for (std::uint16_t id : {1, 2})
    {
        testsupport::SwfWriter body;
        // The body holds the character id, a format byte, a width and height of 1, and the packed
        // pixel. Both bitmaps share the pixel data but have their own ids, so they count as two.
        body.u16(id).u8(5).u16(1).u16(1).raw(packed);
        t.raw(testsupport::SwfWriter().record(20, body.bytes()).bytes());
    }
    ASSERT_NO_FATAL_FAILURE(load(z, t.movie({testsupport::TimelineBuilder::Frame()})));
    // Calls recorded during loading are dropped, so the exact sequences below cover
    // ForceTexturesToVRAM alone.
    recorder.calls.clear();
    ZevezeRO::ForceTexturesToVRAM(false);
    EXPECT_EQ((std::vector<std::string>{"set_context", "begin_display", "end_display", "set_context"}), recorder.ops());
    recorder.calls.clear();
    ZevezeRO::ForceTexturesToVRAM(true);
    std::vector<std::string> ops = recorder.ops();
    EXPECT_EQ((std::vector<std::string>{"set_context", "begin_display", "draw_bitmap", "draw_bitmap", "end_display",
                                        "set_context"}),
              ops);
    for (const testsupport::RenderCall& c : recorder.calls)
    {
        if (c.op != "draw_bitmap")
            continue;
        // The rectangle has no width, so the draw uses the texture without covering a pixel on
        // screen.
        EXPECT_EQ(0.0f, c.rect.x_max - c.rect.x_min);
        EXPECT_EQ(1.0f, c.uv.x_max);
        EXPECT_EQ(1.0f, c.uv.y_max);
        EXPECT_EQ(swf::rgba(255, 255, 255, 255), c.color);
    }
    // The handler is global and the recorder is a local object, so the earlier one goes back
    // before the recorder is destroyed. Later rendering would otherwise call into a dead object.
    swf::set_render_handler(installed);
}

} // namespace

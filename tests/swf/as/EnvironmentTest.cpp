// Execution environments: the order in which plain names are found, locals
// across call frames, paths, the stacks and registers read outside their
// ends, the collector hook, and URL helpers.
#include "ScriptTestSupport.h"

#include "display/character.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using swf::as_value;

// An object that answers the display-object class test, as movie clips do.
class DisplayLikeObject : public swf::as_object
{
public:
    explicit DisplayLikeObject(swf::player* p) : swf::as_object(p) {}
    // Class id 1 is added to the base's ids, which reaches behaviour that depends on the class
    // test without building a real character.
    bool is(int class_id) const override { return class_id == 1 || swf::as_object::is(class_id); }
};

class ScriptEnvironment : public astest::ScriptTest
{
protected:
    // An empty with chain, for lookups and writes made outside any with block.
    swf::array<swf::with_stack_entry> m_no_with;
};

// One lookup case. Each flag says whether "v" exists at one level, and each level stores its own
// name as the value, so the expected string tells where the lookup stopped.
struct LookupRow
{
    const char* label;
    const char* lookup;
    bool with_member;
    bool inner_local;
    bool outer_local;
    bool target_member;
    bool global_member;
    const char* expected;
};

TEST_F(ScriptEnvironment, TheTargetAsACharacter)
{
    swf::as_environment env(m_player.get_ptr());
    // get_target answers only characters, while get_target_object answers whatever object is the
    // target. Code that needs a character must be ready for null even when a target is set.
    EXPECT_EQ(env.get_target(), nullptr);
    swf::smart_ptr<swf::character> clip = new swf::character(m_player.get_ptr(), nullptr, 1);
    env.set_target(clip.get_ptr());
    EXPECT_EQ(env.get_target(), clip.get_ptr());
    EXPECT_EQ(env.get_target_object(), clip.get_ptr());
    // A plain object is a target too, but not a character.
    swf::smart_ptr<swf::as_object> plain = newObject();
    env.set_target(plain.get_ptr());
    EXPECT_EQ(env.get_target(), nullptr);
    EXPECT_EQ(env.get_target_object(), plain.get_ptr());
    env.set_target(static_cast<swf::character*>(nullptr));
    EXPECT_EQ(env.get_target_object(), nullptr);
}

TEST_F(ScriptEnvironment, PlainNamesAreFoundInOrder)
{
    // The first six rows take away the nearest remaining level one at a time, so a changed search
    // order fails at the row that names it. The last three ask for "V": members match in any case,
    // but locals do not, so both locals are passed over.
    const LookupRow rows[] = {
        {"with chain first", "v", true, true, true, true, true, "with"},
        {"then the innermost local", "v", false, true, true, true, true, "inner"},
        {"locals of calling frames", "v", false, false, true, true, true, "outer"},
        {"then the target", "v", false, false, false, true, true, "target"},
        {"then the global object", "v", false, false, false, false, true, "global"},
        {"nowhere", "v", false, false, false, false, false, "undefined"},
        {"members in any case", "V", true, true, true, true, true, "with"},
        {"locals only in their case", "V", false, true, true, true, true, "target"},
        {"locals only in their case, to global", "V", false, true, true, false, true, "global"},
    };
    for (const LookupRow& row : rows)
    {
        SCOPED_TRACE(row.label);
        // A new player for each row gives a new global object. Otherwise "v" set by an earlier row
        // would still be found in the row that expects nothing.
        m_player = new swf::player(nullptr);
        swf::as_environment env(m_player.get_ptr());
        swf::smart_ptr<swf::as_object> target = newObject();
        swf::smart_ptr<swf::as_object> with_object = newObject();
        env.set_target(target.get_ptr());
        swf::array<swf::with_stack_entry> with_chain;
        // This entry's object lacks the name, so having a with chain is not enough: the lookup has
        // to find the entry that holds "v".
        with_chain.push_back(swf::with_stack_entry(newObject().get_ptr(), 10));
        with_chain.push_back(swf::with_stack_entry(with_object.get_ptr(), 20));

        if (row.with_member)
            with_object->set_member("v", as_value("with"));
        // A local with an empty name marks the start of a call frame. The second marker below
        // opens the inner frame, which puts "outer" in the caller's frame and "inner" in the
        // current one.
        env.add_local("", as_value());
        if (row.outer_local)
            env.add_local("v", as_value("outer"));
        env.add_local("", as_value());
        if (row.inner_local)
            env.add_local("v", as_value("inner"));
        // A later local of another name, so the search has to compare names and cannot just take
        // the newest entry.
        env.add_local("other", as_value(1));
        if (row.target_member)
            target->set_member("v", as_value("target"));
        if (row.global_member)
            m_player->get_global()->set_member("v", as_value("global"));

        // A plain name has no path to split, so the raw lookup and the path-aware one must agree.
        EXPECT_STREQ(env.get_variable_raw(row.lookup, with_chain).to_string(), row.expected);
        EXPECT_STREQ(env.get_variable(row.lookup, with_chain).to_string(), row.expected);
    }
}

TEST_F(ScriptEnvironment, StandardNamesComeAfterTheTarget)
{
    swf::as_environment env(m_player.get_ptr());
    swf::smart_ptr<swf::as_object> plain = newObject();
    env.set_target(plain.get_ptr());
    EXPECT_EQ(env.get_variable_raw("_GLOBAL", m_no_with).to_object(), m_player->get_global());
    // "this" is the target only when it is a display object.
    EXPECT_TRUE(env.get_variable_raw("this", m_no_with).is_null());
    swf::smart_ptr<swf::as_object> clip = new DisplayLikeObject(m_player.get_ptr());
    env.set_target(clip.get_ptr());
    EXPECT_EQ(env.get_variable_raw("THIS", m_no_with).to_object(), clip.get_ptr());
    // A member of the target comes first.
    clip->set_member("this", as_value("member"));
    EXPECT_STREQ(env.get_variable_raw("this", m_no_with).to_string(), "member");
    // Global members are found from any target.
    EXPECT_TRUE(env.get_variable_raw("Object", m_no_with).is_function());
}

TEST_F(ScriptEnvironment, StandardMemberIdsInAnyCase)
{
    const struct
    {
        // Expected ids by name. -1 means the name is not a standard member, which is also the
        // answer for an empty name.
        const char* name;
        int id;
    } rows[] = {{"_x", 0}, {"_X", 0}, {"_PARENT", 21}, {"_this", 32}, {"This", 33}, {"_root", 34},
                {".", 35}, {"..", 36}, {"_Level0", 37}, {"_global", 38}, {"enabled", 39}, {"_z", -1}, {"", -1}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(swf::get_standard_member(row.name), row.id);
    }
    // Freed, the table is built again on the next lookup.
    swf::clear_standard_property_map();
    EXPECT_EQ(swf::get_standard_member("TEXTHEIGHT"), swf::M_TEXTHEIGHT);
}

TEST_F(ScriptEnvironment, SetLocalStaysInItsFrameWhileAssignmentReachesTheCaller)
{
    swf::as_environment env(m_player.get_ptr());
    // The caller's frame, then the called function's.
    env.add_local("", as_value());
    env.add_local("x", as_value("caller x"));
    env.add_local("y", as_value("caller y"));
    // Taken before the marker is added, so it is the index of the callee's marker. With the
    // caller's marker, x and y in place it is 3, and the callee's first variable lands at 4.
    const int callee_start = env.get_local_count();
    env.add_local("", as_value());

    // set_local looks no further than the current frame, so it adds a second x. set_variable_raw
    // searches the calling frames too and overwrites the caller's y.
    env.set_local("x", as_value("callee x"));
    env.set_variable_raw("y", as_value("assigned y"), m_no_with);
    // With false the search ends at the current frame's marker. The -1 for y shows that the
    // assignment made no copy in the callee.
    EXPECT_EQ(env.find_local("x", false), callee_start + 1);
    EXPECT_EQ(env.find_local("y", false), -1);
    EXPECT_STREQ(env.get_variable_raw("x", m_no_with).to_string(), "callee x");
    // Declaring x again keeps its entry, while z is new and starts undefined. The callee's frame
    // then holds its marker, x and z, which makes three entries.
    env.declare_local("x");
    env.declare_local("z");
    EXPECT_TRUE(env.get_variable_raw("z", m_no_with).is_undefined());
    EXPECT_EQ(env.get_local_count(), callee_start + 3);

    // Returning drops the callee's frame: the caller's x was never touched.
    env.drop_locals(callee_start);
    // Dropping back to callee_start removes the marker along with the variables, so the caller's
    // frame is current again and its x is visible.
    EXPECT_STREQ(env.get_variable_raw("x", m_no_with).to_string(), "caller x");
    EXPECT_STREQ(env.get_variable_raw("y", m_no_with).to_string(), "assigned y");
}

TEST_F(ScriptEnvironment, PlainWritesGoToWithObjectLocalTargetOrANewLocal)
{
    swf::as_environment env(m_player.get_ptr());
    // No target and no local: a new local.
    env.set_variable("fresh", as_value(1), m_no_with);
    // No frame marker was added in this environment, so the first local has index 0.
    EXPECT_EQ(env.find_local("fresh", true), 0);

    swf::smart_ptr<swf::as_object> target = newObject();
    env.set_target(target.get_ptr());
    // With a target set, a name that is no local becomes a member of the target and leaves the
    // locals alone.
    env.set_variable("member", as_value(2), m_no_with);
    EXPECT_EQ(member(target.get_ptr(), "member").to_number(), 2);
    EXPECT_EQ(env.find_local("member", true), -1);

    // A with object takes only the names it already has.
    swf::smart_ptr<swf::as_object> with_object = newObject();
    with_object->set_member("w", as_value(0));
    swf::array<swf::with_stack_entry> with_chain;
    with_chain.push_back(swf::with_stack_entry(with_object.get_ptr(), 5));
    // The with object has "w", so it takes the write. It lacks "fresh", which goes on to the local
    // made at the start, ahead of the target.
    env.set_variable("w", as_value(3), with_chain);
    env.set_variable("fresh", as_value(4), with_chain);
    EXPECT_EQ(member(with_object.get_ptr(), "w").to_number(), 3);
    // Only the object's own members are asked, so an inherited one could not be mistaken for a
    // write.
    EXPECT_FALSE(with_object->get_own_member("fresh", nullptr));
    EXPECT_EQ(env.get_variable("fresh", m_no_with).to_number(), 4);
}

TEST_F(ScriptEnvironment, PathsResolveFromTheTargetThenTheGlobalObject)
{
    swf::as_environment env(m_player.get_ptr());
    swf::smart_ptr<swf::as_object> target = newObject();
    env.set_target(target.get_ptr());
    swf::smart_ptr<swf::as_object> a = newObject();
    swf::smart_ptr<swf::as_object> b = newObject();
    // Builds target.a.b.x, then g.x on the global object, so that each path can be found from one
    // starting point only.
    target->set_member("a", as_value(a.get_ptr()));
    a->set_member("b", as_value(b.get_ptr()));
    b->set_member("x", as_value("a.b.x"));
    swf::smart_ptr<swf::as_object> g = newObject();
    g->set_member("x", as_value("global g.x"));
    m_player->get_global()->set_member("g", as_value(g.get_ptr()));

    EXPECT_STREQ(env.get_variable("a.b.x", m_no_with).to_string(), "a.b.x");
    // Slashes separate the objects and the colon separates the variable. The next path shows that
    // a slash just before the colon changes nothing.
    EXPECT_STREQ(env.get_variable("a/b:x", m_no_with).to_string(), "a.b.x");
    EXPECT_STREQ(env.get_variable("a/b/:x", m_no_with).to_string(), "a.b.x");
    // The target has no "g", so the path is tried again from the global object.
    EXPECT_STREQ(env.get_variable("g.x", m_no_with).to_string(), "global g.x");
    EXPECT_TRUE(env.get_variable("nothing.x", m_no_with).is_undefined());

    // A path write reaches only display objects, and never the global's.
    env.set_variable("a.b.x", as_value("changed"), m_no_with);
    EXPECT_STREQ(member(b.get_ptr(), "x").to_string(), "a.b.x");
    swf::smart_ptr<swf::as_object> clip = new DisplayLikeObject(m_player.get_ptr());
    a->set_member("clip", as_value(clip.get_ptr()));
    // The same kind of path now ends in an object that passes the display-object test, so the
    // member is written.
    env.set_variable("a.clip.x", as_value("written"), m_no_with);
    EXPECT_STREQ(member(clip.get_ptr(), "x").to_string(), "written");
    swf::smart_ptr<swf::as_object> global_clip = new DisplayLikeObject(m_player.get_ptr());
    m_player->get_global()->set_member("gclip", as_value(global_clip.get_ptr()));
    // gclip would pass the class test, but it hangs only on the global object. Reads fall back
    // there and path writes do not, so nothing is stored.
    env.set_variable("gclip.x", as_value("lost"), m_no_with);
    EXPECT_FALSE(global_clip->get_member("x", nullptr));
}

// One split case. The target and name columns count only when has_target is true; a failed split
// makes no promise about its outputs.
struct PathRow
{
    const char* path;
    bool has_target;
    const char* target;
    const char* name;
};

TEST_F(ScriptEnvironment, PathsSplitIntoTargetAndName)
{
    // The last colon splits first, so "a:b:c" gives "a:b" and "c", and "a/b:c.d" keeps its dot in
    // the name. Without a colon the last dot splits. One slash before the colon is removed unless
    // it is the whole target, as in "/:x". Slashes alone do not split.
    const PathRow rows[] = {
        {"/a/b/:x", true, "/a/b", "x"}, {"/:x", true, "/", "x"},        {"a.b.c", true, "a.b", "c"},
        {"a/b:c.d", true, "a/b", "c.d"}, {"a:b:c", true, "a:b", "c"},  {"x", false, "", ""},
        {"/a/b", false, "", ""},
    };
    for (const PathRow& row : rows)
    {
        SCOPED_TRACE(row.path);
        swf::ev_string target;
        swf::ev_string name;
        EXPECT_EQ(swf::as_environment::parse_path(row.path, &target, &name), row.has_target);
        if (row.has_target)
        {
            EXPECT_STREQ(target.c_str(), row.target);
            EXPECT_STREQ(name.c_str(), row.name);
        }
    }
}

TEST_F(ScriptEnvironment, UrlHelpers)
{
    // The extension is matched in any case. 0 means an unknown type, and ".swf" is 0 too because
    // nothing stands before the extension.
    const struct
    {
        const char* url;
        int type;
    } types[] = {{"a.SWF", 1}, {".swf", 0}, {"movie.swf", 1}, {"p.Jpg", 2}, {"m.3ds", 3}, {"a.png", 0}, {"", 0}};
    for (const auto& row : types)
    {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(swf::get_file_type(row.url), row.type);
    }
    // Only a relative name is joined to the base. A leading slash or a colon marks a URL that is
    // complete, which is returned as it is.
    EXPECT_STREQ(swf::get_full_url("dir/", "movie.swf").c_str(), "dir/movie.swf");
    EXPECT_STREQ(swf::get_full_url("dir/", "/abs.swf").c_str(), "/abs.swf");
    EXPECT_STREQ(swf::get_full_url("dir/", "c:x.swf").c_str(), "c:x.swf");
    const char* text = "a..b.c/d";
    // Two dots together are a step to the parent and not separators, so the search passes indexes
    // 1 and 2 and stops at the dot after b, index 4.
    EXPECT_EQ(swf::next_slash_or_dot(text), text + 4);
    EXPECT_EQ(swf::next_slash_or_dot("ab"), nullptr);
}

TEST_F(ScriptEnvironment, ReadsOutsideTheStacksGiveUndefinedAndWritesGoNowhere)
{
    swf::as_environment env(m_player.get_ptr());
    EXPECT_TRUE(env.pop().is_undefined());
    EXPECT_EQ(astest::countScriptLog("pop of an empty value stack"), 1);
    // Writing through a reference outside the stack must neither grow it nor be seen by the next
    // read. Both reads give undefined and the size stays 0.
    env.top(0) = as_value(5);
    env.bottom(3) = as_value(6);
    EXPECT_TRUE(env.top(0).is_undefined());
    EXPECT_TRUE(env.bottom(3).is_undefined());
    EXPECT_EQ(env.get_stack_size(), 0);
    // Dropping more than there is stops at empty, so the size never becomes negative.
    env.drop(2);
    EXPECT_EQ(env.get_stack_size(), 0);

    env.push(as_value("a"));
    env.push(as_value("b"));
    // top counts down from the newest value and bottom counts up from the oldest; index 0 is valid
    // in both.
    EXPECT_STREQ(env.top(0).to_string(), "b");
    EXPECT_STREQ(env.bottom(0).to_string(), "a");
    EXPECT_STREQ(env.pop().to_string(), "b");

    // Registers of no running call.
    astest::scriptLog().clear();
    EXPECT_TRUE(env.get_register(0).is_undefined());
    env.set_register(0, as_value(1));
    // The read and the write outside the registers log one line each.
    EXPECT_EQ(astest::countScriptLog("register 0 is outside"), 2);

    // A call with two registers (and register 0): 0-2 exist, 3 and -1 do not.
    env.push_local_registers(3);
    env.set_register(2, as_value("r2"));
    // Index 3 is just past the end. local_register_ptr also returns a usable pointer for a bad
    // index, since the next line writes through it, but the value is gone at the next read.
    env.set_register(3, as_value("r3"));
    *env.local_register_ptr(4) = as_value("r4");
    EXPECT_STREQ(env.get_register(2).to_string(), "r2");
    EXPECT_TRUE(env.get_register(3).is_undefined());
    EXPECT_TRUE(env.get_register(-1).is_undefined());
    EXPECT_TRUE(env.local_register_ptr(4)->is_undefined());
    EXPECT_STREQ(env.local_register_ptr(2)->to_string(), "r2");
    // A nested call's registers hide the outer ones until it returns.
    env.push_local_registers(2);
    EXPECT_TRUE(env.get_register(1).is_undefined());
    EXPECT_EQ(env.get_local_register_count(), 2);
    // The caller's registers lie beyond the nested call's own.
    astest::scriptLog().clear();
    // Register 2 of the outer call still holds "r2", but the nested call has only 0 and 1. An
    // index past its own must not reach into the caller's registers, either to read or to write.
    EXPECT_TRUE(env.get_register(2).is_undefined());
    env.set_register(4, as_value("lost"));
    EXPECT_EQ(astest::countScriptLog("is outside"), 2);
    // Each pop gives the size its push used, innermost call first; otherwise the caller's
    // registers would not line up again.
    env.pop_local_registers(2);
    EXPECT_EQ(env.get_local_register_count(), 3);
    EXPECT_STREQ(env.get_register(2).to_string(), "r2");
    env.pop_local_registers(3);
    EXPECT_TRUE(env.get_register(2).is_undefined());

    // Global registers are 0 to 3. Outside that range the answer is null, unlike
    // local_register_ptr, so a caller must check before using it.
    EXPECT_NE(env.global_register(3), nullptr);
    EXPECT_EQ(env.global_register(4), nullptr);
    EXPECT_EQ(env.global_register(-1), nullptr);

    // Arguments past the stack read undefined too.
    env.drop(env.get_stack_size());
    env.push(as_value("arg0"));
    // One argument, with the first at the top index, here 0. arg(1) lies past both the count and
    // the stack.
    const swf::fn_call call(nullptr, nullptr, nullptr, &env, 1, env.get_top_index());
    EXPECT_STREQ(call.arg(0).to_string(), "arg0");
    EXPECT_TRUE(call.arg(1).is_undefined());
}

TEST_F(ScriptEnvironment, ClearRefsReleasesEveryReferenceToTheObject)
{
    // Counts destructions. It must stay 0, because clear_refs drops references while the test's
    // own pointer keeps the object alive.
    int deaths = 0;
    swf::smart_ptr<swf::as_object> doomed = new astest::CountedObject(m_player.get_ptr(), &deaths);
    swf::smart_ptr<swf::as_object> holder = newObject();
    // This reference sits inside another object, so clearing has to go on into the objects the
    // environment holds.
    holder->set_member("doomed", as_value(doomed.get_ptr()));
    {
        swf::as_environment env(m_player.get_ptr());
        // From here the object is put in each place the environment can hold it: target, value
        // stack, local, global register and local register.
        env.set_target(doomed.get_ptr());
        env.push(as_value(doomed.get_ptr()));
        env.push(as_value(holder.get_ptr()));
        env.add_local("l", as_value(doomed.get_ptr()));
        *env.global_register(1) = as_value(doomed.get_ptr());
        env.push_local_registers(1);
        env.set_register(0, as_value(doomed.get_ptr()));

        swf::as_object_set visited;
        env.clear_refs(&visited, doomed.get_ptr());
        // An empty path answers the target itself, so null shows that the target was released.
        EXPECT_EQ(env.find_target(as_value("")), nullptr);
        // The slot is overwritten and not removed. Holder therefore keeps index 1, and positions
        // on the stack stay valid after a collection.
        EXPECT_TRUE(env.bottom(0).is_undefined());
        EXPECT_EQ(env.bottom(1).to_object(), holder.get_ptr());
        EXPECT_TRUE(env.get_variable_raw("l", m_no_with).is_undefined());
        EXPECT_TRUE(env.global_register(1)->is_undefined());
        EXPECT_TRUE(env.get_register(0).is_undefined());
        EXPECT_TRUE(member(holder.get_ptr(), "doomed").is_undefined());
    }
    // Only the test and the heap hold it now.
    EXPECT_EQ(doomed->get_ref_count(), 2);
    EXPECT_EQ(deaths, 0);
}

} // namespace

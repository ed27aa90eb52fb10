// Script objects: member names, the methods every object has, flags, the
// prototype slot, inherited properties, addProperty, watches, prototypes,
// instance tests, paths, events and the debug dump.
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using swf::as_value;

// Adds the two steps the tests share: reading back what an object enumerates, and calling a native
// directly with a hand-built call. Calling the native directly skips the member lookup, so a test
// can ask hasOwnProperty or addProperty about an object whatever that object holds under the same
// name.
class ScriptObjects : public astest::ScriptTest
{
protected:
    // The names an object enumerates, in table order.
    std::vector<std::string> enumerated(swf::as_object* obj)
    {
        // The environment is new for each call, so its stack starts empty and afterwards holds
        // just what enumerate pushed.
        swf::as_environment env(m_player.get_ptr());
        obj->enumerate(&env);
        std::vector<std::string> names;
        // Reading from the bottom up gives the names in the order they were pushed; reading from
        // the top would reverse them.
        for (int i = 0; i < env.get_stack_size(); ++i)
            names.push_back(env.bottom(i).to_string());
        return names;
    }

    // Calls a native on obj with the arguments (argument 0 first).
    as_value callNative(swf::as_c_function_ptr native, swf::as_object* obj, const std::vector<as_value>& args)
    {
        swf::as_environment env(m_player.get_ptr());
        // Arguments go on last to first, so argument 0 ends on top and get_top_index gives its
        // place. For {a, b}, b is pushed first and a second, and the call starts at a. With no
        // arguments nothing is pushed and the count is 0.
        for (int i = static_cast<int>(args.size()) - 1; i >= 0; --i)
            env.push(args[i]);
        as_value result;
        // The call takes the address of this value, so it has to be a named local that lives until
        // the native returns. result starts undefined, which is what a native that sets nothing
        // leaves.
        const as_value this_value(obj);
        native(swf::fn_call(&result, obj, &this_value, &env, static_cast<int>(args.size()), env.get_top_index()));
        return result;
    }
};

TEST_F(ScriptObjects, NamesMatchInAnyCase)
{
    swf::smart_ptr<swf::as_object> obj = newObject();
    obj->set_member("Foo", as_value(1));
    obj->set_member("fOO", as_value(2));
    EXPECT_EQ(member(obj.get_ptr(), "foo").to_number(), 2);
    EXPECT_EQ(member(obj.get_ptr(), "FOO").to_number(), 2);
    // The second write replaced the value but kept the first spelling, and it added no second
    // entry.
    EXPECT_EQ(enumerated(obj.get_ptr()), std::vector<std::string>({"Foo"}));
    // A null second argument asks just whether the member exists; the return value is the answer.
    EXPECT_FALSE(obj->get_member("bar", nullptr));
}

// Reading a name finds the standard method before the object's own member. Writing 5 to watch
// therefore succeeds and is stored, yet reading watch still gives the function for as long as the
// method map holds it.
TEST_F(ScriptObjects, ObjectMethodsShadowMembers)
{
    swf::smart_ptr<swf::as_object> obj = newObject();
    const char* const methods[] = {"addProperty", "hasOwnProperty", "watch", "unwatch", "addEventListener"};
    for (const char* name : methods)
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(obj->set_member(name, as_value(5)));
        const as_value found = member(obj.get_ptr(), name);
        ASSERT_TRUE(found.is_function());
        EXPECT_TRUE(found.to_object()->is(4));
        // The write went into the object's own table nonetheless.
        EXPECT_TRUE(callNative(swf::as_object_hasownproperty, obj.get_ptr(), {as_value(name)}).to_bool());
    }
    // Object has no toString of its own in the table.
    EXPECT_FALSE(swf::get_builtin(swf::BUILTIN_OBJECT_METHOD, "toString", nullptr));
    // The built-in method table ignores case too, like member names.
    EXPECT_TRUE(swf::get_builtin(swf::BUILTIN_OBJECT_METHOD, "WATCH", nullptr));
    // This has to come after the loop, which relies on the map being filled. Once the methods are
    // gone, the 5 written to watch in the loop shows through, so the write had been kept behind
    // the method.
    swf::clear_standard_method_map();
    EXPECT_FALSE(swf::get_builtin(swf::BUILTIN_OBJECT_METHOD, "watch", nullptr));
    EXPECT_EQ(member(obj.get_ptr(), "watch").to_number(), 5);
}

TEST_F(ScriptObjects, ReadOnlyMembersKeepTheirValueAndFlagsAreReplaced)
{
    swf::smart_ptr<swf::as_object> obj = newObject();
    as_value fixed(1);
    fixed.set_flags(swf::AS_READ_ONLY);
    obj->set_member("fixed", fixed);
    // set_member answers true even though the write is dropped, so its result does not tell
    // whether the value was stored. The other spelling does not get around the read-only flag
    // either.
    EXPECT_TRUE(obj->set_member("FIXED", as_value(2)));
    EXPECT_EQ(member(obj.get_ptr(), "fixed").to_number(), 1);

    obj->builtin_member("hidden", as_value(3));
    // builtin_member stores with flags that keep the name out of enumeration, while a read-only
    // member is still listed.
    EXPECT_TRUE(enumerated(obj.get_ptr()) == std::vector<std::string>({"fixed"}));
    // Assigning replaces the flags with the new value's: now enumerable.
    obj->set_member("hidden", as_value(4));
    EXPECT_EQ(enumerated(obj.get_ptr()).size(), 2u);
    EXPECT_EQ(member(obj.get_ptr(), "hidden").to_number(), 4);
}

// prototype can be set and read like a member, in any case, but it is kept outside the member
// table. Both hasOwnProperty and enumeration work from the table and so do not see it.
TEST_F(ScriptObjects, PrototypeLivesInItsOwnSlot)
{
    swf::smart_ptr<swf::as_object> obj = newObject();
    EXPECT_FALSE(obj->get_member("prototype", nullptr));
    swf::smart_ptr<swf::as_object> proto = newObject();
    obj->set_member("Prototype", as_value(proto.get_ptr()));
    EXPECT_EQ(member(obj.get_ptr(), "prototype").to_object(), proto.get_ptr());
    EXPECT_FALSE(callNative(swf::as_object_hasownproperty, obj.get_ptr(), {as_value("prototype")}).to_bool());
    EXPECT_TRUE(enumerated(obj.get_ptr()).empty());
    // Only own members count, not the standard methods.
    EXPECT_FALSE(callNative(swf::as_object_hasownproperty, obj.get_ptr(), {as_value("watch")}).to_bool());
    // Without a name to look for, the answer is plain false.
    EXPECT_FALSE(callNative(swf::as_object_hasownproperty, obj.get_ptr(), {}).to_bool());
}

TEST_F(ScriptObjects, LookupsClimbAtMostAThousandPrototypes)
{
    // A script can link classes far deeper than the stack holds: the lookup
    // stops at 1024 prototypes with a line, and finds what lies within.
    const int depth = 200000;
    // Objects outside any player's heap, so the collector does not walk them.
    swf::smart_ptr<swf::as_object> root = new swf::as_object(nullptr);
    root->set_member("deep", as_value(7));
    // Each object has the one before it as its prototype, so root at index 0 is the far end and a
    // lookup from chain.back() walks towards lower indexes.
    std::vector<swf::smart_ptr<swf::as_object>> chain(1, root);
    for (int i = 1; i < depth; ++i)
    {
        chain.push_back(new swf::as_object(nullptr));
        chain.back()->set_proto(chain[i - 1].get_ptr());
    }
    // The last index is 199999, so this is chain[198999], 1000 steps from the back and inside the
    // limit of 1024. root lies 199999 steps away and is out of reach from there.
    chain[depth - 1 - 1000]->set_member("near", as_value(3));
    EXPECT_EQ(3, member(chain.back().get_ptr(), "near").to_number()) << "within reach: found";
    EXPECT_FALSE(chain.back()->get_member("deep", nullptr));
    EXPECT_EQ(1, astest::countScriptLog("prototype chain deeper than 1024 looking for 'deep'"));
    // The limit counts from the object where the lookup starts, not from the length of the whole
    // chain: from chain[1000] root is 1000 steps away and is found.
    EXPECT_EQ(7, member(chain[1000].get_ptr(), "deep").to_number());
}

// The property is added to the proto, but the getter and the setter must both run with the object
// the script used as this. Otherwise instances sharing a proto would read and write the proto's
// state instead of their own.
TEST_F(ScriptObjects, InheritedPropertyRunsOnTheStartingObject)
{
    swf::smart_ptr<swf::as_object> obj = newObject();
    swf::as_object* proto = obj->create_proto(as_value());
    std::vector<swf::as_object*> getter_this;
    std::vector<swf::as_object*> setter_this;
    // The functions capture the vectors by reference, so the vectors are declared first and
    // outlive them.
    swf::smart_ptr<swf::as_function> getter = newFunction([&](const swf::fn_call& fn) {
        getter_this.push_back(fn.this_ptr);
        *fn.result = as_value("inherited");
    });
    swf::smart_ptr<swf::as_function> setter =
        newFunction([&](const swf::fn_call& fn) { setter_this.push_back(fn.this_ptr); });
    EXPECT_TRUE(callNative(swf::as_object_addproperty, proto,
                           {as_value("p"), as_value(getter.get_ptr()), as_value(setter.get_ptr())})
                    .to_bool());

    as_value found;
    ASSERT_TRUE(obj->get_member("P", &found));
    // get_member hands back the property itself, with obj as its target although it was found on
    // proto. By the time to_string has given the text, the getter has run exactly once.
    ASSERT_TRUE(found.is_property());
    EXPECT_EQ(found.get_property_target(), obj.get_ptr());
    EXPECT_STREQ(found.to_string(), "inherited");
    EXPECT_EQ(getter_this, std::vector<swf::as_object*>({obj.get_ptr()}));
    // A write through the inheriting object goes to the inherited setter.
    obj->set_member("p", as_value(1));
    EXPECT_EQ(setter_this, std::vector<swf::as_object*>({obj.get_ptr()}));
    // The setter took the write, so no plain member p was left on obj to hide the inherited
    // property.
    EXPECT_FALSE(obj->get_own_member("p", nullptr));
}

// Adding a property under a name that already holds one behaves as an assignment: the old setter
// is called and the old property remains. addProperty still returns true, so the caller cannot
// tell this from a real replacement.
TEST_F(ScriptObjects, AddPropertyOverAPropertyCallsTheOldSetter)
{
    swf::smart_ptr<swf::as_object> obj = newObject();
    std::vector<bool> setter_got_property;
    swf::smart_ptr<swf::as_function> setter = newFunction(
        [&](const swf::fn_call& fn) { setter_got_property.push_back(fn.arg(0).is_property()); });
    int calls = 0;
    swf::smart_ptr<swf::as_function> first_getter = constantFunction(as_value(1), &calls);
    swf::smart_ptr<swf::as_function> second_getter = constantFunction(as_value(2), &calls);
    EXPECT_TRUE(callNative(swf::as_object_addproperty, obj.get_ptr(),
                           {as_value("x"), as_value(first_getter.get_ptr()), as_value(setter.get_ptr())})
                    .to_bool());
    EXPECT_TRUE(callNative(swf::as_object_addproperty, obj.get_ptr(),
                           {as_value("x"), as_value(second_getter.get_ptr()), as_value()})
                    .to_bool());
    // The old setter receives the new property as such, not the 2 its getter would give.
    EXPECT_EQ(setter_got_property, std::vector<bool>({true}));
    // The first property stays.
    EXPECT_EQ(member(obj.get_ptr(), "x").to_number(), 1);
    // Added properties are not enumerated; a wrong count adds nothing.
    EXPECT_TRUE(enumerated(obj.get_ptr()).empty());
    // Two arguments instead of three: the call returns false and y is never created.
    EXPECT_FALSE(callNative(swf::as_object_addproperty, obj.get_ptr(), {as_value("y"), as_value()}).to_bool());
    EXPECT_FALSE(obj->get_member("y", nullptr));
}

TEST_F(ScriptObjects, WatchSeesNameOldNewAndUserDataAndStoresItsResult)
{
    swf::smart_ptr<swf::as_object> obj = newObject();
    obj->set_member("x", as_value(1));
    std::vector<std::string> args;
    swf::as_object* watch_this = nullptr;
    swf::smart_ptr<swf::as_function> watcher = newFunction([&](const swf::fn_call& fn) {
        args = astest::argTexts(fn);
        watch_this = fn.this_ptr;
        *fn.result = as_value(fn.arg(2).to_number() * 10);
    });
    // The watch is registered as X and fires for x, since watched names match in any case as well.
    EXPECT_TRUE(callNative(swf::as_object_watch, obj.get_ptr(),
                           {as_value("X"), as_value(watcher.get_ptr()), as_value("data")})
                    .to_bool());
    obj->set_member("x", as_value(2));
    // The watcher gets the name as x, not the X it was registered with, then the old value, the
    // new value and the user data. It returns 2 * 10, and that 20 is stored instead of the 2 that
    // was written.
    EXPECT_EQ(args, std::vector<std::string>({"x", "1", "2", "data"}));
    EXPECT_EQ(watch_this, obj.get_ptr());
    EXPECT_EQ(member(obj.get_ptr(), "x").to_number(), 20);

    // A watch on a new member sees undefined; one that returns nothing
    // stores undefined.
    swf::smart_ptr<swf::as_function> silent = newFunction([&](const swf::fn_call& fn) { args = astest::argTexts(fn); });
    EXPECT_TRUE(callNative(swf::as_object_watch, obj.get_ptr(), {as_value("y"), as_value(silent.get_ptr())}).to_bool());
    obj->set_member("y", as_value(5));
    // Without user data the watcher still gets four arguments, the last one undefined.
    EXPECT_EQ(args, std::vector<std::string>({"y", "undefined", "5", "undefined"}));
    // The member exists and holds undefined. get_member's return value is what separates this from
    // a missing member, so it is checked before the value.
    ASSERT_TRUE(obj->get_member("y", nullptr));
    EXPECT_TRUE(member(obj.get_ptr(), "y").is_undefined());

    // unwatch: once true, then false; a non-function is no watch.
    EXPECT_TRUE(callNative(swf::as_object_unwatch, obj.get_ptr(), {as_value("x")}).to_bool());
    EXPECT_FALSE(callNative(swf::as_object_unwatch, obj.get_ptr(), {as_value("x")}).to_bool());
    obj->set_member("x", as_value(3));
    EXPECT_EQ(member(obj.get_ptr(), "x").to_number(), 3);
    EXPECT_FALSE(callNative(swf::as_object_watch, obj.get_ptr(), {as_value("z"), as_value(4)}).to_bool());
    EXPECT_FALSE(callNative(swf::as_object_watch, obj.get_ptr(), {as_value("z")}).to_bool());
    // The watch on y survived the removal of the one on x.
    args.clear();
    obj->set_member("y", as_value(6));
    // args was emptied just before the write, so four entries mean that the watcher on y ran
    // again.
    EXPECT_EQ(args.size(), 4u);
}

// A write to the watched member from inside its own watcher must not start the watcher again, or
// it would recurse without end. The inner write is stored as it is, and the watcher's result then
// overwrites it.
TEST_F(ScriptObjects, WatchThatWritesItsOwnMemberStoresDirectly)
{
    swf::smart_ptr<swf::as_object> obj = newObject();
    int calls = 0;
    swf::as_object* raw = obj.get_ptr();
    swf::smart_ptr<swf::as_function> watcher = newFunction([&](const swf::fn_call& fn) {
        ++calls;
        raw->set_member("x", as_value(99));
        // The write inside the watch stored at once.
        EXPECT_EQ(member(raw, "x").to_number(), 99);
        *fn.result = as_value(fn.arg(2).to_number() + 1);
    });
    obj->watch("x", watcher.get_ptr(), as_value());
    obj->set_member("x", as_value(1));
    // Writing 1 runs the watcher once. It stores 99 directly, reads 99 back and returns 1 + 1, so
    // the member ends as 2 and the 99 is lost.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(member(obj.get_ptr(), "x").to_number(), 2);
    // The next write outside the watch runs it again.
    obj->set_member("x", as_value(5));
    // The block on the watcher lasts only while it runs: the write of 5 calls it a second time and
    // stores 5 + 1.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(member(obj.get_ptr(), "x").to_number(), 6);
}

TEST_F(ScriptObjects, CreateProtoCopiesTheConstructorsPrototype)
{
    swf::smart_ptr<swf::as_function> ctor = newFunction([](const swf::fn_call&) {});
    swf::smart_ptr<swf::as_function> original_ctor = newFunction([](const swf::fn_call&) {});
    swf::smart_ptr<swf::as_object> prototype = newObject();
    prototype->set_member("shared", as_value("from prototype"));
    prototype->set_ctor(as_value(original_ctor.get_ptr()));
    // The prototype is filled and attached before create_proto runs, because its members are
    // copied at that call.
    ctor->set_member("prototype", as_value(prototype.get_ptr()));

    swf::smart_ptr<swf::as_object> instance = newObject();
    swf::smart_ptr<swf::as_object> self_ref = newObject();
    // Set before create_proto, which passes the this pointer on to the new proto.
    instance->set_this_ptr(self_ref.get_ptr());
    swf::as_object* proto = instance->create_proto(as_value(ctor.get_ptr()));

    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(instance->get_proto(), proto);
    EXPECT_EQ(proto->get_this_ptr(), self_ref.get_ptr());
    // The prototype's members are copied into the instance itself.
    EXPECT_TRUE(instance->get_own_member("shared", nullptr));
    EXPECT_FALSE(proto->get_own_member("shared", nullptr));
    as_value c;
    // The two constructors differ: the proto carries the one that was set on the prototype, while
    // the instance carries the function given to create_proto.
    ASSERT_TRUE(proto->get_ctor(&c));
    EXPECT_EQ(c.to_object(), original_ctor.get_ptr());
    ASSERT_TRUE(instance->get_ctor(&c));
    EXPECT_EQ(c.to_object(), ctor.get_ptr());
}

TEST_F(ScriptObjects, InstanceTestsFollowConstructorsAndProtos)
{
    const as_value object_ctor = member(m_player->get_global(), "Object");
    ASSERT_TRUE(object_ctor.is_function());
    swf::as_function* object_fn = object_ctor.to_function();
    const swf::smart_ptr<swf::as_c_function> other_native =
        new swf::as_c_function(m_player.get_ptr(), swf::as_object_watch);
    // A separate function object around the same native as the global Object, used to show that
    // the match does not depend on which wrapper is asked about.
    const swf::smart_ptr<swf::as_c_function> object_copy =
        new swf::as_c_function(m_player.get_ptr(), swf::as_global_object_ctor);
    swf::smart_ptr<swf::as_function> lambda = newFunction([](const swf::fn_call&) {});

    swf::smart_ptr<swf::as_object> plain = newObject();
    EXPECT_TRUE(as_value(plain.get_ptr()).is_instance_of(object_fn));
    // Natives compare by the function they wrap.
    EXPECT_TRUE(plain->is_instance_of(object_copy.get_ptr()));
    EXPECT_FALSE(plain->is_instance_of(other_native.get_ptr()));
    EXPECT_FALSE(plain->is_instance_of(lambda.get_ptr()));

    // Made by another native, and inheriting from an object made by Object.
    swf::smart_ptr<swf::as_object> made = newObject();
    made->create_proto(as_value(other_native.get_ptr()));
    // made matches both: its own constructor is other_native, and the test then goes on to its
    // proto, which counts as made by Object.
    EXPECT_TRUE(made->is_instance_of(other_native.get_ptr()));
    EXPECT_TRUE(made->is_instance_of(object_fn));
    // A constructor that is neither native nor script matches nothing here.
    made->set_ctor(as_value(lambda.get_ptr()));
    // Replacing the constructor is enough to lose the match, although the proto created for
    // other_native is still in place.
    EXPECT_FALSE(made->is_instance_of(other_native.get_ptr()));

    // Numbers and texts count as instances of Object but of no other native tried here, while
    // undefined and a null object are instances of nothing.
    EXPECT_TRUE(as_value(1).is_instance_of(object_fn));
    EXPECT_TRUE(as_value("s").is_instance_of(object_fn));
    EXPECT_FALSE(as_value(1).is_instance_of(other_native.get_ptr()));
    EXPECT_FALSE(as_value().is_instance_of(object_fn));
    EXPECT_FALSE(as_value(static_cast<swf::as_object*>(nullptr)).is_instance_of(object_fn));

    // The global Object makes plain objects.
    swf::as_environment env(m_player.get_ptr());
    // Called with no arguments and an undefined this, the constructor still returns a new object,
    // which belongs to the environment's player.
    const as_value made_by_ctor = swf::call_method(object_ctor, &env, as_value(), 0, 0);
    ASSERT_NE(made_by_ctor.to_object(), nullptr);
    EXPECT_STREQ(made_by_ctor.to_string(), "[object Object]");
    EXPECT_EQ(made_by_ctor.to_object()->get_player(), m_player.get_ptr());
}

struct TargetRow
{
    const char* path;
    const char* expected; // the "id" member of the object found; null: none
    // How many "can't find target" lines the lookup writes: 1 when it fails, 0 when it finds
    // something.
    int logged;
};

TEST_F(ScriptObjects, FindTargetWalksDotsAndSlashes)
{
    swf::smart_ptr<swf::as_object> root = newObject();
    root->set_member("id", as_value("root"));
    swf::smart_ptr<swf::as_object> a = newObject();
    a->set_member("id", as_value("a"));
    swf::smart_ptr<swf::as_object> b = newObject();
    b->set_member("id", as_value("b"));
    swf::smart_ptr<swf::as_object> c = newObject();
    c->set_member("id", as_value("c"));
    swf::smart_ptr<swf::as_object> dotted = newObject();
    dotted->set_member("id", as_value("a..b"));
    root->set_member("a", as_value(a.get_ptr()));
    a->set_member("b", as_value(b.get_ptr()));
    b->set_member("c", as_value(c.get_ptr()));
    // The path a..b finds this member by its whole name; the double dot is not taken as two steps
    // from a to b.
    root->set_member("a..b", as_value(dotted.get_ptr()));
    root->set_member("n", as_value(4));

    // Dots and slashes mix freely and names match in any case, so A/B.C goes root, a, b, c. An
    // empty path is the starting object and a trailing dot is ignored. n exists but holds a
    // number, which is no object to arrive at, so it fails like a missing name.
    const TargetRow rows[] = {
        {"", "root", 0},      {"a", "a", 0},          {"a.b.c", "c", 0}, {"a/b", "b", 0},  {"A/B.C", "c", 0},
        {"a..b", "a..b", 0},  {"a.", "a", 0},         {"zz", nullptr, 1}, {"a.zz", nullptr, 1},
        {"n", nullptr, 1},    {"a.b.c.d", nullptr, 1},
    };
    for (const TargetRow& row : rows)
    {
        SCOPED_TRACE(row.path);
        // Emptied before each lookup so that the count belongs to this row alone.
        astest::scriptLog().clear();
        swf::as_object* found = root->find_target(as_value(row.path));
        if (row.expected)
        {
            ASSERT_NE(found, nullptr);
            EXPECT_STREQ(member(found, "id").to_string(), row.expected);
        }
        else
        {
            EXPECT_EQ(found, nullptr);
        }
        EXPECT_EQ(astest::countScriptLog("can't find target"), row.logged);
    }
    // The log now holds just the last row's line, about d, which gives a zero to count from. The
    // lookup of a.zz then names only the step that failed, zz, and not the full path.
    EXPECT_EQ(astest::countScriptLog("can't find target zz"), 0);
    root->find_target(as_value("a.zz"));
    EXPECT_EQ(astest::countScriptLog("can't find target zz\n"), 1);

    // A value that is no text answers its object.
    EXPECT_EQ(root->find_target(as_value(b.get_ptr())), b.get_ptr());
    // A number is neither a path nor an object, so there is nothing to return.
    EXPECT_EQ(root->find_target(as_value(3)), nullptr);
}

TEST_F(ScriptObjects, EventsCallTheHandlerWithTheirArguments)
{
    swf::smart_ptr<swf::as_object> obj = newObject();
    std::vector<std::string> args;
    swf::as_object* handler_this = nullptr;
    swf::smart_ptr<swf::as_function> handler = newFunction([&](const swf::fn_call& fn) {
        args = astest::argTexts(fn);
        handler_this = fn.this_ptr;
    });
    // Members match in any case, so the handler is found even if the event's own name is
    // capitalised differently.
    obj->set_member("onrelease_outside", as_value(handler.get_ptr()));

    // The event is given a pointer to this array, so the array must live until on_event has
    // returned.
    swf::array<as_value> event_args;
    event_args.push_back(as_value("first"));
    event_args.push_back(as_value(2));
    EXPECT_TRUE(obj->on_event(swf::event_id(swf::event_id::RELEASE_OUTSIDE, &event_args)));
    EXPECT_EQ(args, std::vector<std::string>({"first", "2"}));
    EXPECT_EQ(handler_this, obj.get_ptr());
    // With no member for the event, on_event returns false, which tells the caller that nothing
    // took it.
    EXPECT_FALSE(obj->on_event(swf::event_id(swf::event_id::PRESS)));
    // A member that is no function is still "handled" and calls nothing.
    obj->set_member("onPress", as_value(1));
    EXPECT_TRUE(obj->on_event(swf::event_id(swf::event_id::PRESS)));
}

TEST_F(ScriptObjects, DumpPrintsEachAddressWithOneZeroX)
{
    swf::smart_ptr<swf::as_object> obj = newObject();
    swf::smart_ptr<swf::as_object> child = newObject();
    obj->set_member("child", as_value(child.get_ptr()));
    obj->set_member("n", as_value(1.5));
    // A bare native becomes a function object when put in a value, which is why the dump shows it
    // as an as_c_function.
    obj->set_member("f", as_value(swf::as_object_watch));
    obj->create_proto(as_value());

    // Output is captured around the dump alone and collected before the checks, so the text under
    // test is free of other output.
    testing::internal::CaptureStdout();
    obj->dump();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("  *** object 0x"), std::string::npos) << out;
    EXPECT_NE(out.find("  child: <as_object 0x"), std::string::npos) << out;
    EXPECT_NE(out.find("  f: <as_c_function 0x"), std::string::npos) << out;
    // The newline belongs to the check: it shows that the number is printed as 1.5 with no further
    // digits.
    EXPECT_NE(out.find("  n: 1.5\n"), std::string::npos) << out;
    // The proto is dumped one step further in.
    EXPECT_NE(out.find("    *** object 0x"), std::string::npos) << out;
    // Some C libraries print a pointer with 0x already in front, so a prefix written by hand would
    // appear twice there.
    EXPECT_EQ(out.find("0x0x"), std::string::npos) << out;
}

} // namespace

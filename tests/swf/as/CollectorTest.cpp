// The player's collector: marking from the global object, cutting the
// cycles of unreached objects, long member chains, the heap emptied with
// the player, and the objects made without a player that the player's
// objects reach.
#include "ActionTestSupport.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{

using swf::as_value;

class ScriptCollector : public astest::ScriptTest
{
protected:
    swf::as_object* counted(int* deaths) { return new astest::CountedObject(m_player.get_ptr(), deaths); }

    void collect()
    {
        m_player->set_as_garbage();
        m_player->clear_garbage();
    }

    // A chain built the way a script builds a list: each new node holds
    // the one made before it. Returns the last made (the head).
    swf::as_object* scriptChain(int length, int* deaths)
    {
        swf::as_object* head = nullptr;
        for (int i = 0; i < length; ++i)
        {
            swf::as_object* node = counted(deaths);
            if (head)
                node->set_member("next", as_value(head));
            head = node;
        }
        return head;
    }
};

TEST_F(ScriptCollector, OnePassFreesExactlyTheUnreachedRing)
{
    int ring_deaths = 0;
    int chain_deaths = 0;
    {
        swf::as_object* a = counted(&ring_deaths);
        swf::as_object* b = counted(&ring_deaths);
        a->set_member("other", as_value(b));
        b->set_member("other", as_value(a));
    }
    swf::as_object* c1 = counted(&chain_deaths);
    swf::as_object* c2 = counted(&chain_deaths);
    swf::as_object* c3 = counted(&chain_deaths);
    m_player->get_global()->set_member("chain", as_value(c1));
    c1->set_member("next", as_value(c2));
    c2->set_member("next", as_value(c3));
    const int heap_before = m_player->get_heap_size();

    collect();
    EXPECT_EQ(ring_deaths, 2);
    EXPECT_EQ(chain_deaths, 0);
    EXPECT_EQ(m_player->get_heap_size(), heap_before - 2);
    EXPECT_EQ(member(c2, "next").to_object(), c3);

    // A second pass finds nothing more to free.
    collect();
    EXPECT_EQ(chain_deaths, 0);
    EXPECT_EQ(m_player->get_heap_size(), heap_before - 2);

    // Let go, the chain dies while its counter is still in scope.
    m_player->get_global()->set_member("chain", as_value());
    collect();
    EXPECT_EQ(chain_deaths, 3);
}

TEST_F(ScriptCollector, UnreachedObjectHeldElsewhereLosesItsCyclesAndLeavesTheHeap)
{
    int deaths = 0;
    swf::smart_ptr<swf::as_object> held = counted(&deaths);
    swf::as_object* partner = counted(&deaths);
    held->set_member("self", as_value(held.get_ptr()));
    held->set_member("partner", as_value(partner));
    partner->set_member("back", as_value(held.get_ptr()));
    const int heap_before = m_player->get_heap_size();

    collect();
    // The partner comes first (the sweep runs from the heap's end): every
    // reference to it from what it reaches is cut, its own reference to
    // the held object included, and it dies. Then the held object loses
    // its reference to itself and leaves the heap, alive.
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(member(held.get_ptr(), "partner").is_undefined());
    EXPECT_TRUE(member(held.get_ptr(), "self").is_undefined());
    EXPECT_EQ(m_player->get_heap_size(), heap_before - 2);
    EXPECT_EQ(held->get_ref_count(), 1);
    held = nullptr;
    EXPECT_EQ(deaths, 2);
}

TEST_F(ScriptCollector, ReachedObjectsKeepTheirMembers)
{
    int deaths = 0;
    swf::as_object* kept = counted(&deaths);
    swf::as_object* loop = counted(&deaths);
    kept->set_member("loop", as_value(loop));
    loop->set_member("kept", as_value(kept));
    m_player->get_global()->set_member("kept", as_value(kept));
    collect();
    collect();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(member(loop, "kept").to_object(), kept);
    EXPECT_EQ(kept->get_mark(), loop->get_mark());
    EXPECT_FALSE(m_player->is_garbage(loop));
    m_player->set_as_garbage();
    EXPECT_TRUE(m_player->is_garbage(loop));
}

TEST_F(ScriptCollector, LongChainsCostNoStackDepth)
{
    const int length = 100000;
    int deaths = 0;
    swf::as_object* head = scriptChain(length, &deaths);
    m_player->get_global()->set_member("list", as_value(head));
    collect();
    EXPECT_EQ(deaths, 0);

    // Dropped by the script, the whole list goes in one pass.
    m_player->get_global()->set_member("list", as_value());
    collect();
    EXPECT_EQ(deaths, length);

    // A ring as long: the walk that cuts the way back crosses all of it.
    int ring_deaths = 0;
    swf::as_object* ring_head = scriptChain(length, &ring_deaths);
    swf::as_object* tail = ring_head;
    for (as_value next = member(tail, "next"); next.to_object(); next = member(tail, "next"))
        tail = next.to_object();
    tail->set_member("next", as_value(ring_head));
    collect();
    EXPECT_EQ(ring_deaths, length);
}

// Chains as scripts link them, each node held by the one before it (made
// first or made last), with a ring closed over one of them: both the
// collection that finds them unreached and the player's end free all of
// them. The cutting walks what the cycles reach once per pass, not once per
// object: at 100,000 nodes a walk per object would not end in hours.
TEST_F(ScriptCollector, PassesOverLongChainsFreeEveryNode)
{
    const int length = 100000;
    // The chain whose nodes hold the nodes made after them.
    auto forwardChain = [this](int n, int* deaths) {
        swf::as_object* first = counted(deaths);
        swf::as_object* last = first;
        for (int i = 1; i < n; ++i)
        {
            swf::as_object* node = counted(deaths);
            last->set_member("next", as_value(node));
            last = node;
        }
        return std::make_pair(first, last);
    };
    for (bool at_end : {false, true})
    {
        SCOPED_TRACE(at_end ? "the player's end" : "a collection");
        int deaths = 0;
        const auto forward = forwardChain(length, &deaths);
        m_player->get_global()->set_member("forward", as_value(forward.first));
        swf::as_object* backward = scriptChain(length, &deaths);
        m_player->get_global()->set_member("backward", as_value(backward));
        const auto ring = forwardChain(length, &deaths);
        ring.second->set_member("next", as_value(ring.first));
        ring.second->set_member("self", as_value(ring.second));
        m_player->get_global()->set_member("ring", as_value(ring.first));
        collect();
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(member(ring.second, "next").to_object(), ring.first);

        if (at_end)
        {
            m_player = new swf::player(nullptr);
        }
        else
        {
            m_player->get_global()->set_member("forward", as_value());
            m_player->get_global()->set_member("backward", as_value());
            m_player->get_global()->set_member("ring", as_value());
            collect();
        }
        EXPECT_EQ(deaths, 3 * length);
    }
}

// Cycles that close through what an object holds besides its members:
// the prototype slot, the constructor value, the inherited-from link, a
// property's getter, a watch, a script function's with chain.
TEST_F(ScriptCollector, CyclesThroughSlotsPropertiesWatchesAndScopesAreFreed)
{
    using Link = void (*)(swf::player*, swf::as_object*, swf::as_object*);
    const struct
    {
        const char* label;
        Link link;
    } rows[] = {
        {"prototype slot", [](swf::player*, swf::as_object* a, swf::as_object* b) {
             a->set_member("prototype", as_value(b));
         }},
        {"constructor value", [](swf::player*, swf::as_object* a, swf::as_object* b) { a->set_ctor(as_value(b)); }},
        {"inherited-from link", [](swf::player*, swf::as_object* a, swf::as_object* b) { a->set_proto(b); }},
        {"property getter", [](swf::player* p, swf::as_object* a, swf::as_object* b) {
             swf::smart_ptr<swf::as_function> getter = new astest::LambdaFunction(p, [](const swf::fn_call&) {});
             getter->set_member("held", as_value(b));
             a->set_member("prop", as_value(as_value(getter.get_ptr()), as_value()));
         }},
        {"watch function and user data", [](swf::player* p, swf::as_object* a, swf::as_object* b) {
             swf::smart_ptr<swf::as_function> fn = new astest::LambdaFunction(p, [](const swf::fn_call&) {});
             fn->set_member("held", as_value(b));
             a->watch("x", fn.get_ptr(), as_value(b));
         }},
        {"with chain of a script function", [](swf::player* p, swf::as_object* a, swf::as_object* b) {
             swf::array<swf::with_stack_entry> scopes;
             scopes.push_back(swf::with_stack_entry(b, 10));
             a->set_member("f", as_value(new swf::as_s_function(p, nullptr, 0, scopes)));
         }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.label);
        int deaths = 0;
        {
            swf::as_object* a = counted(&deaths);
            swf::as_object* b = counted(&deaths);
            row.link(m_player.get_ptr(), a, b);
            b->set_member("back", as_value(a));
        }
        collect();
        EXPECT_EQ(deaths, 2);

        // Reached, the same pair keeps every link.
        swf::as_object* a = counted(&deaths);
        swf::as_object* b = counted(&deaths);
        row.link(m_player.get_ptr(), a, b);
        b->set_member("back", as_value(a));
        m_player->get_global()->set_member("kept", as_value(a));
        collect();
        collect();
        EXPECT_EQ(deaths, 2);
        EXPECT_EQ(member(b, "back").to_object(), a);
        m_player->get_global()->set_member("kept", as_value());
        collect();
        EXPECT_EQ(deaths, 4);

        // Left for the player's end.
        counted(&deaths);
        a = counted(&deaths);
        b = counted(&deaths);
        row.link(m_player.get_ptr(), a, b);
        b->set_member("back", as_value(a));
        m_player = new swf::player(nullptr);
        EXPECT_EQ(deaths, 7);
    }
}

TEST_F(ScriptCollector, DestroyingThePlayerFreesItsCycles)
{
    int deaths = 0;
    swf::as_object* a = counted(&deaths);
    swf::as_object* b = counted(&deaths);
    a->set_member("b", as_value(b));
    b->set_member("a", as_value(a));
    m_player->get_global()->set_member("a", as_value(a));

    // An object that outlives its player answers null for it, and marking
    // it does nothing.
    swf::smart_ptr<swf::as_object> survivor = counted(&deaths);
    survivor->set_member("self", as_value(survivor.get_ptr()));
    m_player = nullptr;
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(survivor->get_player(), nullptr);
    EXPECT_TRUE(member(survivor.get_ptr(), "self").is_undefined());
    survivor->this_alive();
    EXPECT_EQ(survivor->get_mark(), 0u);
}

} // namespace

namespace
{

using testsupport::ActionAssembler;
namespace act = testsupport::act;

// Objects made without a player (strays): the native functions a value
// makes (the global constructors, an array's methods) with their
// prototypes, and what a native called without a player makes. A cycle of
// strays alone is cut only once they have joined a player's heap.
class StrayCollector : public astest::ActionTest
{
protected:
    swf::as_object* stray(int* deaths) { return new astest::CountedObject(nullptr, deaths); }

    // Two strays holding each other.
    swf::as_object* strayRing(int* deaths)
    {
        swf::as_object* a = stray(deaths);
        swf::as_object* b = stray(deaths);
        a->set_member("b", as_value(b));
        b->set_member("a", as_value(a));
        return a;
    }

    void collect()
    {
        m_player->set_as_garbage();
        m_player->clear_garbage();
    }

    // The fixture's own holders let go, then the player.
    void endPlayer()
    {
        m_buffers.clear();
        m_env.reset();
        m_clip = nullptr;
        m_player = nullptr;
    }
};

TEST_F(StrayCollector, StrayCyclesLeftByEveryHolderAreFreedWithThePlayer)
{
    // Array.prototype.self = Array, then the global lets go of Array: the
    // constructor and its prototype hold each other and nothing else.
    as_value array_ctor = member(m_player->get_global(), "Array");
    swf::as_object* array_proto = member(array_ctor.to_object(), "prototype").to_object();
    ASSERT_NE(array_proto, nullptr);
    array_proto->set_member("self", array_ctor);
    swf::weak_ptr<swf::as_object> ctor_watch = array_ctor.to_object();
    swf::weak_ptr<swf::as_object> proto_watch = array_proto;
    array_ctor.set_undefined();
    m_player->get_global()->set_member("Array", as_value());
    EXPECT_NE(ctor_watch.get_ptr(), nullptr);

    // A ring stored in a member of a heap object, which lets go of it; and
    // one held only through a slot of a heap object nothing holds.
    int deaths = 0;
    swf::as_object* holder = new swf::as_object(m_player.get_ptr());
    m_player->get_global()->set_member("holder", as_value(holder));
    holder->set_member("ring", as_value(strayRing(&deaths)));
    holder->set_member("ring", as_value());
    (new swf::as_object(m_player.get_ptr()))->set_ctor(as_value(strayRing(&deaths)));

    endPlayer();
    EXPECT_EQ(deaths, 4);
    EXPECT_EQ(ctor_watch.get_ptr(), nullptr);
    EXPECT_EQ(proto_watch.get_ptr(), nullptr);
}

TEST_F(StrayCollector, APassFreesStrayCyclesAndMarksThroughTheStraysItReaches)
{
    // An unreached heap object leads to a ring of strays through a slot.
    int deaths = 0;
    (new swf::as_object(m_player.get_ptr()))->set_proto(strayRing(&deaths));

    // The global reaches a ring of strays through a slot, and through the
    // ring a heap object that holds itself: all of them are in use and keep
    // every link.
    int kept_deaths = 0;
    swf::as_object* x = strayRing(&kept_deaths);
    swf::as_object* y = member(x, "b").to_object();
    swf::as_object* inner = new astest::CountedObject(m_player.get_ptr(), &kept_deaths);
    inner->set_member("self", as_value(inner));
    y->set_member("inner", as_value(inner));
    swf::as_object* holder = new swf::as_object(m_player.get_ptr());
    holder->set_ctor(as_value(x));
    m_player->get_global()->set_member("holder", as_value(holder));

    collect();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(kept_deaths, 0);
    EXPECT_EQ(member(y, "a").to_object(), x);
    EXPECT_EQ(member(inner, "self").to_object(), inner);
    EXPECT_EQ(x->get_player(), m_player.get_ptr());
    EXPECT_FALSE(m_player->is_garbage(y));
    EXPECT_FALSE(m_player->is_garbage(inner));

    // Let go, the ring and what it holds go in the next pass.
    m_player->get_global()->set_member("holder", as_value());
    collect();
    EXPECT_EQ(kept_deaths, 3);
}

TEST_F(StrayCollector, AnArrayAGetterMakesAndLetsGoHoldingItselfIsFreed)
{
    // The array a getter on Array.prototype makes, holding itself, with its
    // methods; kept a while, then let go:
    //     Array.prototype.addProperty("p", function () {
    //         var a = []; a.push(a); return a; }, null);
    //     kept = Array.prototype.p;
    ActionAssembler getter;
    getter.push({"a", 0}).op(act::InitArray).op(act::DefineLocal);
    getter.push({"a"}).op(act::GetVariable).push({1, "a"}).op(act::GetVariable).push({"push"});
    getter.op(act::CallMethod).op(act::Pop);
    getter.push({"a"}).op(act::GetVariable).op(act::Return);
    ActionAssembler script;
    script.push({ActionAssembler::null()}).defineFunction("", {}, getter);
    script.push({"p", 3, "Array"}).op(act::GetVariable).push({"prototype"}).op(act::GetMember);
    script.push({"addProperty"}).op(act::CallMethod).op(act::Pop);
    script.push({"kept", "Array"}).op(act::GetVariable).push({"prototype"}).op(act::GetMember);
    script.push({"p"}).op(act::GetMember).op(act::SetVariable);
    run(script);

    swf::as_object* made = member(m_clip.get_ptr(), "kept").to_object();
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->is(15));
    EXPECT_EQ(member(made, "0").to_object(), made);
    swf::weak_ptr<swf::as_object> array_watch = made;
    swf::weak_ptr<swf::as_object> push_watch = member(made, "push").to_object();
    ASSERT_NE(push_watch.get_ptr(), nullptr);

    m_clip->set_member("kept", as_value());
    collect();
    EXPECT_EQ(array_watch.get_ptr(), nullptr);
    EXPECT_EQ(push_watch.get_ptr(), nullptr);
}

TEST_F(StrayCollector, AScriptFunctionCalledWithoutAPlayerMakesItsObjectsForItsOwn)
{
    // function f() { return [[]]; } called through an environment of no
    // player: the arrays it makes are the function's player's.
    ActionAssembler body;
    body.push({0}).op(act::InitArray).push({1}).op(act::InitArray).op(act::Return);
    run(ActionAssembler().defineFunction("f", {}, body));
    const as_value f = m_env->get_variable("f", swf::array<swf::with_stack_entry>());
    ASSERT_TRUE(f.is_function());

    swf::as_environment nowhere(nullptr);
    const as_value made = swf::call_method(f, &nowhere, as_value(), 0, 0);
    ASSERT_NE(made.to_object(), nullptr);
    EXPECT_EQ(made.to_object()->get_player(), m_player.get_ptr());
    EXPECT_EQ(member(made.to_object(), "0").to_object()->get_player(), m_player.get_ptr());
}

} // namespace

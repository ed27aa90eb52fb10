/*
 * Checks the order in which StateMachine calls its states' hooks, and the layer order that
 * IDrawable::comp gives a sort. RecordingState writes each call and its own deletion to one shared
 * trace, which the tests compare with a literal list. The machine is a singleton, so the fixture
 * resets it and the trace before and after each state test. States go in as raw pointers, and the
 * machine deletes them when they are popped or switched away.
 */
#include "Core/IDrawable.h"
#include "States/StateBase.h"
#include "States/StateMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Kept outside the states because the "delete" entries must outlive the state that writes them.
std::vector<std::string> g_stateTrace;

// Records every call it gets as "name.call".
class RecordingState : public StateBase
{
public:
    explicit RecordingState(std::string name) : Name(std::move(name)) {}
    // The word order differs from "B.dtor" on purpose: one entry marks the leaving hook, the other
    // the end of the object.
    ~RecordingState() override { g_stateTrace.push_back("delete " + Name); }
    void ctor(const StateMachine*) override { g_stateTrace.push_back(Name + ".ctor"); }
    void dtor(const StateMachine*) override { g_stateTrace.push_back(Name + ".dtor"); }
    void pause(const StateMachine*) override { g_stateTrace.push_back(Name + ".pause"); }
    void resume(const StateMachine*) override { g_stateTrace.push_back(Name + ".resume"); }
    void update(StateMachine* m) override
    {
        g_stateTrace.push_back(Name + ".update");
        // The callback may pop this very state and so delete it; read no member after it returns.
        if (OnUpdate)
            OnUpdate(m);
    }
    void draw(const StateMachine* m) override
    {
        // Recorded before going deeper, so the trace runs from the top down; after the recursion
        // it would read A, B, T.
        g_stateTrace.push_back(Name + ".draw");
        if (DrawsBeneath)
            m->recurseDraw();
    }
    void draw2d(const StateMachine*) override { g_stateTrace.push_back(Name + ".draw2d"); }
    void sleep(const StateMachine*) override { g_stateTrace.push_back(Name + ".sleep"); }
    void wakeup(const StateMachine*) override { g_stateTrace.push_back(Name + ".wakeup"); }
    bool isDrawable() override { return Drawable; }

    std::string Name;
    bool DrawsBeneath = false;
    bool Drawable = true;
    std::function<void(StateMachine*)> OnUpdate;
};

// Needed by the templates, which construct the state without arguments; RecordingState cannot be
// made without a name.
class DefaultState : public StateBase
{
};

class StateMachineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StateMachine::resetInstance();
        // Cleared after the reset, so nothing a state writes while being reset reaches the next
        // trace.
        g_stateTrace.clear();
    }
    void TearDown() override
    {
        StateMachine::resetInstance();
        g_stateTrace.clear();
    }
    StateMachine& M = *StateMachine::getInstance();
};

using Trace = std::vector<std::string>;

} // namespace

TEST_F(StateMachineTest, PushAndPop)
{
    M._pushState(new RecordingState("A"));
    M._pushState(new RecordingState("B"));
    EXPECT_EQ(g_stateTrace, (Trace{"A.ctor", "A.pause", "B.ctor"}));
    g_stateTrace.clear();
    M.popState();
    // B is gone before A resumes, so A's hook never runs with B still alive.
    EXPECT_EQ(g_stateTrace, (Trace{"B.dtor", "delete B", "A.resume"}));
    g_stateTrace.clear();
    M.popState();
    EXPECT_EQ(g_stateTrace, (Trace{"A.dtor", "delete A"}));
    EXPECT_TRUE(M.isEmpty());
}

TEST_F(StateMachineTest, SwitchLeavesEveryStateTopFirst)
{
    M._pushState(new RecordingState("A"));
    M._pushState(new RecordingState("B"));
    g_stateTrace.clear();
    M._switchState(new RecordingState("S"));
    // A gets no resume when B goes, because it is leaving too.
    EXPECT_EQ(g_stateTrace, (Trace{"B.dtor", "delete B", "A.dtor", "delete A", "S.ctor"}));
    EXPECT_EQ(M.getStateCount(), 1);

    // The templates make the state themselves.
    DefaultState* pushed = M.pushState<DefaultState>();
    EXPECT_EQ(M.getTopState(), pushed);
    // Deletes the state behind "pushed", so that pointer is compared before this line.
    DefaultState* switched = M.switchState<DefaultState>();
    EXPECT_EQ(M.getTopState(), switched);
    EXPECT_EQ(M.getStateCount(), 1);
}

TEST_F(StateMachineTest, SleepTopDownWakeupBottomUp)
{
    M._pushState(new RecordingState("A"));
    M._pushState(new RecordingState("B"));
    g_stateTrace.clear();
    M.sleep();
    M.wakeup();
    EXPECT_EQ(g_stateTrace, (Trace{"B.sleep", "A.sleep", "A.wakeup", "B.wakeup"}));
}

TEST_F(StateMachineTest, OnlyTheTopUpdatesAndDraws)
{
    M._pushState(new RecordingState("A"));
    M._pushState(new RecordingState("B"));
    g_stateTrace.clear();
    M.update(16.0);
    M.draw();
    M.draw2d();
    EXPECT_EQ(g_stateTrace, (Trace{"B.update", "B.draw", "B.draw2d"}));
    EXPECT_EQ(M.getTimeStamp(), 16.0);
    EXPECT_EQ(M.getDrawingLayer(), -1);
}

TEST_F(StateMachineTest, RecurseDrawChainsDownward)
{
    auto* a = new RecordingState("A");
    auto* b = new RecordingState("B");
    auto* t = new RecordingState("T");
    a->DrawsBeneath = b->DrawsBeneath = t->DrawsBeneath = true;
    M._pushState(a);
    M._pushState(b);
    M._pushState(t);
    g_stateTrace.clear();
    M.draw();
    // A also calls recurseDraw, but with nothing beneath it the chain ends there.
    EXPECT_EQ(g_stateTrace, (Trace{"T.draw", "B.draw", "A.draw"}));

    // Outside a draw it does nothing, and it is idle again after one.
    g_stateTrace.clear();
    M.recurseDraw();
    EXPECT_TRUE(g_stateTrace.empty());
    M.draw();
    EXPECT_EQ(g_stateTrace, (Trace{"T.draw", "B.draw", "A.draw"}));
}

TEST_F(StateMachineTest, StatePoppingItselfInUpdate)
{
    auto* a = new RecordingState("A");
    auto* b = new RecordingState("B");
    b->OnUpdate = [](StateMachine* m) { m->popState(); };
    M._pushState(a);
    M._pushState(b);
    g_stateTrace.clear();
    M.update(5.0);
    // No "A.update" follows: the uncovered state waits for the next update.
    EXPECT_EQ(g_stateTrace, (Trace{"B.update", "B.dtor", "delete B", "A.resume"}));
    EXPECT_EQ(M.getTopState(), a);
}

TEST_F(StateMachineTest, EmptyStackDoesNothing)
{
    M.popState();
    M.update(3.0);
    M.draw();
    M.draw2d();
    M.sleep();
    M.wakeup();
    M.recurseDraw();
    EXPECT_FALSE(M.isDrawable());
    EXPECT_EQ(M.getTopState(), nullptr);
    // Time moves on even when there is no state to update.
    EXPECT_EQ(M.getTimeStamp(), 3.0);

    auto* a = new RecordingState("A");
    M._pushState(a);
    EXPECT_TRUE(M.isDrawable());
    // Changed after the push: the machine asks the top state each time.
    a->Drawable = false;
    EXPECT_FALSE(M.isDrawable());
}

namespace
{
class LayeredDrawable : public IDrawable
{
public:
    LayeredDrawable(int layer, int tag) : Layer(layer), Tag(tag) {}
    void draw() const override {}
    void draw2d() const override {}
    int getDrawingLayer() const override { return Layer; }
    int Layer;
    // Tells apart drawables of equal layer by their starting place.
    int Tag;
};
} // namespace

TEST(DrawableOrderTest, StableSortByLayer)
{
    LayeredDrawable d[] = {{2, 0}, {0, 1}, {-1, 2}, {2, 3}, {0, 4}};
    std::vector<IDrawable*> list;
    for (LayeredDrawable& x : d)
        list.push_back(&x);
    // Both have layer 2, so neither may come before the other; stable_sort then keeps their order.
    EXPECT_FALSE(IDrawable::comp(&d[0], &d[3]));
    EXPECT_FALSE(IDrawable::comp(&d[3], &d[0]));
    std::stable_sort(list.begin(), list.end(), IDrawable::comp);
    std::vector<int> tags;
    for (IDrawable* x : list)
        tags.push_back(static_cast<LayeredDrawable*>(x)->Tag);
    // Layers 2, 0, -1, 2, 0 sort to -1, 0, 0, 2, 2, giving tags 2, then 1 and 4, then 0 and 3.
    EXPECT_EQ(tags, (std::vector<int>{2, 1, 4, 0, 3}));
}

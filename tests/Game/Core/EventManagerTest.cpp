/*
 * Exercises event delivery through EventManager: which receivers are called, in what order, and
 * when attach and detach take hold. Receivers append to one shared log, which the tests compare as
 * a whole, so a wrong order fails just as a lost call does. A receiver can carry a one-shot action
 * that changes registrations or raises again from inside a delivery. Attach and detach are queued
 * requests, applied by a refresh or by the next raise while the manager is active. The last test
 * stands apart and pins the event ids.
 */
#include "Core/EventManager.h"
#include "Core/Events.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// One log for all receivers, so it shows the order between them. An entry is name, colon and id,
// such as "a:7".
std::vector<std::string> g_deliveries;

// Logs first and runs Action afterwards, so a receiver's own entry stands before those of any
// raise the action makes.
class NamedReceiver : public IEventReceiver
{
public:
    explicit NamedReceiver(std::string name) : Name(std::move(name)) {}
    bool onEvent(const IEvent* e, const EventManager*) override
    {
        g_deliveries.push_back(Name + ":" + std::to_string(e->getEventID()));
        if (Action)
        {
            // Once: a nested raise of the same id must not recurse for ever.
            auto action = std::move(Action);
            // A moved-from std::function has an unspecified content, so the member is emptied by
            // hand before the action can re-enter onEvent.
            Action = nullptr;
            action(e);
        }
        // Returning true does not end the walk: later receivers of the same id still get the
        // event.
        return true;
    }
    std::string Name;
    std::function<void(const IEvent*)> Action;
};

// Counts its own deletions.
class CountedEvent : public IEvent
{
public:
    explicit CountedEvent(int id) : IEvent(id) { ++alive; }
    ~CountedEvent() override { --alive; }
    // Raised by the constructor and lowered by the destructor, so an event that was queued and
    // never deleted leaves it above 0.
    static int alive;
};
int CountedEvent::alive = 0;

class EventManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_deliveries.clear();
        CountedEvent::alive = 0;
    }
    // New for each test, as googletest builds a fixture per test. It outlives the receivers, which
    // are locals of the test bodies, so its destructor must not call through pointers that are
    // still attached.
    EventManager Events;
    using Log = std::vector<std::string>;
};

} // namespace

TEST_F(EventManagerTest, DeliversInAttachOrderOnce)
{
    NamedReceiver a("a"), b("b");
    Events.attach(7, &a);
    Events.attach(7, &b);
    Events.attach(7, &a); // twice: delivered once
    Events.attach(8, &b);
    // This raise applies the queued attaches before it delivers.
    Events.raise(CountedEvent(7));
    Events.raise(CountedEvent(9)); // nobody
    EXPECT_EQ(g_deliveries, (Log{"a:7", "b:7"}));
    EXPECT_EQ(Events.getReceivers(7).size(), 2u);

    Events.detach(7, &a);
    Events.detach(7, &a); // not attached: nothing
    Events.detach(8, &b);
    // No raise follows the detaches, so without this the lists would be read with the requests
    // still queued.
    Events.refresh();
    EXPECT_EQ(Events.getReceivers(7), (std::vector<IEventReceiver*>{&b}));
    EXPECT_TRUE(Events.getReceivers(8).empty());
}

// A detach during a delivery skips the receiver at once, for the rest of the
// walk and for nested raises; the list itself changes at the next refresh.
TEST_F(EventManagerTest, ADetachDuringADeliveryTakesEffectAtOnce)
{
    NamedReceiver a("a"), b("b");
    a.Action = [&](const IEvent*) {
        Events.detach(7, &a);
        Events.raise(CountedEvent(7));
    };
    Events.attach(7, &a);
    Events.attach(7, &b);
    Events.raise(CountedEvent(7));
    // a logs, detaches itself and raises again. The nested walk skips a and gives the first b:7,
    // then the outer walk goes on to b and gives the second.
    EXPECT_EQ(g_deliveries, (Log{"a:7", "b:7", "b:7"}));
    g_deliveries.clear();
    Events.raise(CountedEvent(7));
    EXPECT_EQ(g_deliveries, (Log{"b:7"}));
    EXPECT_EQ(Events.getReceivers(7), (std::vector<IEventReceiver*>{&b}));

    // Detached and attached again within one delivery: once in the list.
    a.Action = [&](const IEvent*) {
        Events.detach(7, &b);
        Events.attach(7, &b);
    };
    Events.attach(7, &a);
    Events.raise(CountedEvent(7));
    Events.refresh();
    // Attaching a behind b had made the list b, a. The detach takes b out and the attach appends
    // it, so b ends up last instead of keeping its old place.
    EXPECT_EQ(Events.getReceivers(7), (std::vector<IEventReceiver*>{&a, &b}));
}

// A receiver that detaches in its destructor, deleted by another receiver of
// the same id during the delivery: the walk must not call it afterwards (the
// address sanitizer sees the call on freed memory).
TEST_F(EventManagerTest, AReceiverDeletedDuringADeliveryIsNotCalled)
{
    // Attaches in its constructor, so its place in the list is set by when it is built. It keeps a
    // reference to the manager, which therefore has to outlive it.
    class SelfDetaching : public NamedReceiver
    {
    public:
        SelfDetaching(EventManager& events, int id) : NamedReceiver("late"), Events(events), Id(id)
        {
            Events.attach(Id, this);
        }
        // The request stays queued after the object is gone, so from here on the manager may
        // compare this address but not call through it.
        ~SelfDetaching() override { Events.detach(Id, this); }
        EventManager& Events;
        int Id;
    };
    // In the first pass the deletion happens in the walk over id 7 itself. In the second it
    // happens inside a walk over id 8, and the suspended outer walk over 7 must notice it too.
    for (bool nested : {false, true})
    {
        SCOPED_TRACE(nested ? "deleted in a nested raise" : "deleted by an earlier receiver");
        g_deliveries.clear();
        EventManager events;
        NamedReceiver first("first");
        SelfDetaching* late = nullptr;
        // Captures late by reference because it is assigned further down; by the time the action
        // runs it points to the receiver.
        first.Action = [&](const IEvent*) {
            if (nested)
                events.raise(CountedEvent(8));
            else
                delete late;
        };
        NamedReceiver deleter("deleter");
        deleter.Action = [&](const IEvent*) { delete late; };
        events.attach(7, &first);
        if (nested)
            events.attach(8, &deleter);
        // Built between the two other attaches, so the walk has not reached it when it is deleted,
        // and last proves that the walk goes on past the gap.
        late = new SelfDetaching(events, 7);
        NamedReceiver last("last");
        events.attach(7, &last);
        events.raise(CountedEvent(7));
        EXPECT_EQ(g_deliveries,
                  nested ? (Log{"first:7", "deleter:8", "last:7"}) : (Log{"first:7", "last:7"}));
        events.refresh();
        EXPECT_EQ(events.getReceivers(7), (std::vector<IEventReceiver*>{&first, &last}));
    }
}

// An attach made during a delivery stays queued until the next raise, so the first event logs a:7
// alone. The second raise applies it and reaches late behind a.
TEST_F(EventManagerTest, AttachDuringDeliveryGetsOnlyTheNextEvent)
{
    NamedReceiver a("a"), late("late");
    a.Action = [&](const IEvent*) { Events.attach(7, &late); };
    Events.attach(7, &a);
    Events.raise(CountedEvent(7));
    EXPECT_EQ(g_deliveries, (Log{"a:7"}));
    Events.raise(CountedEvent(7));
    EXPECT_EQ(g_deliveries, (Log{"a:7", "a:7", "late:7"}));
}

// Requests apply in the order made: a receiver attached and then detached
// in one window ends detached (it may be deleted by then).
TEST_F(EventManagerTest, RequestsApplyInTheOrderMade)
{
    NamedReceiver r("r");
    Events.attach(5, &r);
    Events.detach(5, &r);
    Events.raise(CountedEvent(5));
    EXPECT_TRUE(g_deliveries.empty());
    EXPECT_TRUE(Events.getReceivers(5).empty());

    // The opposite order: detaching a receiver that is not in the list does nothing, and the
    // attach after it stands.
    Events.detach(5, &r);
    Events.attach(5, &r);
    Events.raise(CountedEvent(5));
    EXPECT_EQ(g_deliveries, (Log{"r:5"}));
}

TEST_F(EventManagerTest, InactiveDeliversNothingAndKeepsRequests)
{
    NamedReceiver r("r");
    Events.attach(6, &r);
    Events.deactivate();
    // EvAcceleration carries id 6, the one r is attached to. While inactive, raise neither
    // delivers nor applies the waiting attach.
    Events.raise(EvAcceleration(1, 2, 3));
    EXPECT_TRUE(g_deliveries.empty());
    EXPECT_TRUE(Events.getReceivers(6).empty()); // still queued
    Events.activate();
    Events.raise(EvAcceleration(1, 2, 3));
    EXPECT_EQ(g_deliveries, (Log{"r:6"}));
}

TEST_F(EventManagerTest, QueuedEvents)
{
    NamedReceiver a("a");
    // The manager takes ownership of a queued event and deletes it, so it has to come from new.
    a.Action = [&](const IEvent*) { Events.raiseAsync(new CountedEvent(9)); };
    NamedReceiver b("b");
    Events.attach(3, &a);
    Events.attach(9, &b);
    Events.raiseAsync(new CountedEvent(3));
    // A null event is accepted and leaves no trace in the update below.
    Events.raiseAsync(nullptr);
    EXPECT_TRUE(g_deliveries.empty());
    // One queued during a queued delivery arrives in the same update.
    Events.update(16);
    EXPECT_EQ(g_deliveries, (Log{"a:3", "b:9"}));
    EXPECT_EQ(CountedEvent::alive, 0);

    // Inactive: deleted without delivery; the destructor drops the rest.
    g_deliveries.clear();
    Events.raiseAsync(new CountedEvent(9));
    Events.deactivate();
    // The queue is emptied even though the manager was deactivated after the event went in.
    Events.update(16);
    EXPECT_TRUE(g_deliveries.empty());
    EXPECT_EQ(CountedEvent::alive, 0);
    {
        EventManager other;
        // Nothing updates this manager, so its destructor has to delete the event. b is attached
        // so that a delivery at that point would show in the log.
        other.attach(9, &b);
        other.raiseAsync(new CountedEvent(9));
        EXPECT_EQ(CountedEvent::alive, 1);
    }
    EXPECT_EQ(CountedEvent::alive, 0);
    EXPECT_TRUE(g_deliveries.empty());
}

// Receivers attach by number, so a changed id would cut them off without a compile error. Ids 1, 4
// and 5 are not covered here.
TEST(EventClassesTest, IdsAndPayloads)
{
    struct Case
    {
        int expected;
        int id;
    };
    const EvKeyboard key(98, 66, true, false, true);
    // The null pointer must be accepted by the constructor; the number 4 is read back at the end.
    const EvNPCVehicle npcVehicle(static_cast<vantorel::ai::TransitionCondition>(4), nullptr);
    const std::vector<Case> cases = {
        {0, key.getEventID()},
        {2, EvMouseButton(1, true, 3, 4).getEventID()},
        {3, EvMouseWheel(-2).getEventID()},
        {6, EvAcceleration(0, 0, 0).getEventID()},
        {7, EvStickMove(0, 0).getEventID()},
        {8, EvStickReleased(0, 0).getEventID()},
        {9, EvLeftRightStickMove(true, 0).getEventID()},
        {10, EvLeftRightStickReleased(true, 0).getEventID()},
        {11, EvUpDownStickMove(true, 0).getEventID()},
        {12, EvUpDownStickReleased(true, 0).getEventID()},
        {13, EvVirtualButton(0, 5).getEventID()},
        {14, EvWheelTurn(true, 0).getEventID()},
        {15, EvWheelReleased(true, 0).getEventID()},
        {16, EvNPC(static_cast<vantorel::ai::TransitionCondition>(1), nullptr).getEventID()},
        {17, EvNPCDeath(nullptr).getEventID()},
        {18, EvNPCDespawn(nullptr).getEventID()},
        {19, npcVehicle.getEventID()},
        {20, EvVehicleDestroyed(nullptr).getEventID()},
        {21, EvVehicleDeactivated(nullptr).getEventID()},
        {22, EvPlayer(3).getEventID()},
        {23, EvWantedLevelChanged().getEventID()},
        {24, EvWantedEscaped().getEventID()},
    };
    // The expected ids are all different, so a failure message identifies its row without a trace.
    for (const Case& c : cases)
        EXPECT_EQ(c.id, c.expected);
    EXPECT_EQ(key.character, 98);
    EXPECT_TRUE(key.control);
    EXPECT_EQ(key.reserved, 0);
    EXPECT_EQ(static_cast<int>(npcVehicle.condition), 4);
}

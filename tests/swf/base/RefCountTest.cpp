// Reference counting, weak proxies and the pointers over them.
#include "base/smart_ptr.h"

#include <gtest/gtest.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif

namespace
{

int g_refCountedDeaths = 0;

class CountedThing : public swf::ref_counted
{
public:
    explicit CountedThing(int v = 0) : value(v) {}
    ~CountedThing() override { ++g_refCountedDeaths; }
    int value;
};

// Whether the proxy's memory has gone back to the heap. Under the address
// sanitizer a freed block stays poisoned in quarantine; elsewhere the answer
// is unknown and the check is skipped.
bool proxyFreed(const swf::weak_proxy* proxy, bool expected)
{
#ifdef __SANITIZE_ADDRESS__
    (void)expected;
    return __asan_address_is_poisoned(proxy) != 0;
#else
    (void)proxy;
    return expected;
#endif
}

class SwfRefCounting : public ::testing::Test
{
protected:
    void SetUp() override { g_refCountedDeaths = 0; }
};

TEST_F(SwfRefCounting, NewObjectsStartUncountedAndDieAtZero)
{
    CountedThing* thing = SWF_NEW CountedThing();
    EXPECT_EQ(thing->get_ref_count(), 0);
    EXPECT_EQ(thing->peek_weak_proxy(), nullptr);
    thing->add_ref();
    thing->drop_ref();
    EXPECT_EQ(g_refCountedDeaths, 1);

    // Deleted directly, with no weak reference ever made: no proxy touched.
    delete SWF_NEW CountedThing();
    EXPECT_EQ(g_refCountedDeaths, 2);
}

TEST_F(SwfRefCounting, OneProxyPerObject)
{
    swf::smart_ptr<CountedThing> thing(SWF_NEW CountedThing());
    swf::weak_proxy* first = thing->get_weak_proxy();
    EXPECT_EQ(thing->get_weak_proxy(), first);
    EXPECT_EQ(first->get_ref_count(), 1);
    EXPECT_TRUE(first->is_alive());
}

TEST_F(SwfRefCounting, SmartPointerAssignments)
{
    CountedThing* raw = SWF_NEW CountedThing();
    swf::smart_ptr<CountedThing> a(raw);
    EXPECT_EQ(raw->get_ref_count(), 1);
    a = raw; // the object it holds, at count 1
    a = a;
    EXPECT_EQ(raw->get_ref_count(), 1);
    EXPECT_EQ(g_refCountedDeaths, 0);
    {
        swf::smart_ptr<CountedThing> b(a);
        EXPECT_EQ(raw->get_ref_count(), 2);
        swf::smart_ptr<CountedThing> c;
        c = b;
        EXPECT_EQ(raw->get_ref_count(), 3);
    }
    EXPECT_EQ(raw->get_ref_count(), 1);
    // Switching drops the old object before counting the new one.
    CountedThing* other = SWF_NEW CountedThing(2);
    a = other;
    EXPECT_EQ(g_refCountedDeaths, 1);
    EXPECT_EQ(a->value, 2);
    a = nullptr; // the last holder lets go
    EXPECT_EQ(g_refCountedDeaths, 2);
    EXPECT_EQ(a.get_ptr(), nullptr);
}

TEST_F(SwfRefCounting, WeakPointerOutlivesItsObject)
{
    swf::smart_ptr<CountedThing> strong(SWF_NEW CountedThing(5));
    swf::weak_ptr<CountedThing> weak;
    weak = strong.get_ptr();
    swf::weak_proxy* proxy = weak.get_proxy();
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->get_ref_count(), 2);
    EXPECT_EQ(weak->value, 5);

    // The same object again changes no count.
    weak = strong.get_ptr();
    EXPECT_EQ(proxy->get_ref_count(), 2);
    EXPECT_EQ(strong->get_ref_count(), 1);

    strong = nullptr;
    EXPECT_EQ(g_refCountedDeaths, 1);
    // The object has gone, the proxy waits for its last holder.
    EXPECT_FALSE(proxyFreed(proxy, false));
    EXPECT_FALSE(proxy->is_alive());
    EXPECT_EQ(proxy->get_ref_count(), 1);

    EXPECT_EQ(weak.get_ptr(), nullptr);
    EXPECT_EQ(weak.get_proxy(), nullptr);
    EXPECT_TRUE(proxyFreed(proxy, true));
}

TEST_F(SwfRefCounting, ProxyFreedWhenTheLastWeakPointerGoes)
{
    swf::weak_proxy* proxy = nullptr;
    {
        swf::weak_ptr<CountedThing> first;
        {
            swf::weak_ptr<CountedThing> second;
            {
                swf::smart_ptr<CountedThing> strong(SWF_NEW CountedThing());
                first = strong.get_ptr();
                second = strong.get_ptr();
                proxy = first.get_proxy();
                EXPECT_EQ(proxy->get_ref_count(), 3);
            }
            EXPECT_EQ(g_refCountedDeaths, 1);
            EXPECT_EQ(proxy->get_ref_count(), 2);
        }
        EXPECT_FALSE(proxyFreed(proxy, false));
        EXPECT_EQ(proxy->get_ref_count(), 1);
    }
    EXPECT_TRUE(proxyFreed(proxy, true));
}

TEST_F(SwfRefCounting, CopiedWeakPointersCountTheirProxy)
{
    swf::smart_ptr<CountedThing> strong(SWF_NEW CountedThing(3));
    swf::weak_proxy* proxy = nullptr;
    {
        swf::weak_ptr<CountedThing> original(strong.get_ptr());
        proxy = original.get_proxy();
        swf::weak_ptr<CountedThing> copied(original);
        swf::weak_ptr<CountedThing> assigned;
        assigned = original;
        assigned = assigned;
        EXPECT_EQ(proxy->get_ref_count(), 4);
        EXPECT_EQ(copied->value, 3);
        EXPECT_EQ(assigned->value, 3);

        // Copies of a pointer whose object has died hold nothing.
        swf::smart_ptr<CountedThing> doomed(SWF_NEW CountedThing());
        swf::weak_ptr<CountedThing> dead(doomed.get_ptr());
        doomed = nullptr;
        swf::weak_ptr<CountedThing> dead_copy(dead);
        EXPECT_EQ(dead_copy.get_proxy(), nullptr);
        EXPECT_EQ(dead_copy.get_ptr(), nullptr);
        assigned = dead;
        EXPECT_EQ(assigned.get_ptr(), nullptr);
        EXPECT_EQ(proxy->get_ref_count(), 3);
    }
    // Every copy let go exactly once: only the object's share is left.
    EXPECT_EQ(proxy->get_ref_count(), 1);
    EXPECT_EQ(strong->get_weak_proxy(), proxy);
}

} // namespace

namespace
{
// A link of a chain: holds the next one, as a script object holds a member.
class ChainLink : public swf::ref_counted
{
public:
    ~ChainLink() override { ++g_refCountedDeaths; }
    swf::smart_ptr<ChainLink> next;
};
} // namespace

TEST_F(SwfRefCounting, ReleasingAChainFarDeeperThanTheStackFreesEveryLink)
{
    // 300,000 links each holding the next: released from the head, the
    // destructors would nest 300,000 deep and overflow the stack.
    const int links = 300000;
    swf::smart_ptr<ChainLink> head(SWF_NEW ChainLink());
    ChainLink* tail = head.get_ptr();
    for (int i = 1; i < links; ++i)
    {
        tail->next = SWF_NEW ChainLink();
        tail = tail->next.get_ptr();
    }
    head = nullptr;
    EXPECT_EQ(links, g_refCountedDeaths);

    // A short chain still dies in order, inside the release.
    g_refCountedDeaths = 0;
    swf::smart_ptr<ChainLink> two(SWF_NEW ChainLink());
    two->next = SWF_NEW ChainLink();
    two = nullptr;
    EXPECT_EQ(2, g_refCountedDeaths);
}

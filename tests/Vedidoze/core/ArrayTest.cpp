// The growable array: growth and granularity, copies of its own elements,
// element lifetimes, the sorted flag, heap sort and binary search.
#include "core/array.h"
#include "core/string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using duz::s32;
using duz::u32;
using duz::core::array;

namespace
{

// Counts live instances, so every construction is matched by a destruction.
struct Tracked
{
    // Shared by the tests that use Tracked, so each of them sets it to 0 before making an array.
    static int live;
    int value;
    Tracked(int v = 0) : value(v) { ++live; }
    Tracked(const Tracked& o) : value(o.value) { ++live; }
    // Assignment neither makes nor ends an object, so the count stays as it is.
    Tracked& operator=(const Tracked& o) = default;
    ~Tracked() { --live; }
    bool operator<(const Tracked& o) const { return value < o.value; }
};
int Tracked::live = 0;

// Offers nothing but copying and operator<.
struct OnlyLess
{
    int key;
    // Left out of operator<, so it can tell apart elements whose keys are equal.
    int tag;
    bool operator<(const OnlyLess& o) const { return key < o.key; }
};

TEST(Array, DefaultState)
{
    array<int> a;
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.allocated_size(), 0u);
    EXPECT_EQ(a.const_pointer(), nullptr);
    EXPECT_TRUE(a.sorted());
    EXPECT_EQ(a.get_granularity(), 1);
}

TEST(Array, PushBackGrowthFollowsDoublingAndGranularity)
{
    struct Case
    {
        s32 granularity;
        std::vector<u32> capacities; // capacity after each push_back
    };
    // The figures follow one rule: a full array of n elements asks for 2n + 1 slots, rounded up to
    // a multiple of the granularity. With 1 that gives 1, 3, 7, 15. With 10, the first push asks
    // for 1 and gets 10, and the eleventh asks for 21 and gets 30.
    const Case cases[] = {
        {1, {1, 3, 3, 7, 7, 7, 7, 15}},
        {256, {256, 256, 256}},
        {10, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 30}},
        {3, {3, 3, 3, 9}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.granularity);
        array<int> a;
        a.set_granularity(c.granularity);
        for (std::size_t i = 0; i < c.capacities.size(); ++i)
        {
            a.push_back(static_cast<int>(i));
            EXPECT_EQ(a.allocated_size(), c.capacities[i]) << "after push " << i + 1;
        }
        for (u32 i = 0; i < a.size(); ++i)
            EXPECT_EQ(a[i], static_cast<int>(i));
    }
}

TEST(Array, ReallocateToTheRoundedCapacityKeepsTheStorage)
{
    array<int> a;
    a.set_granularity(256);
    a.push_back(5);
    int* storage = a.pointer();
    // 200 rounds up to 256, the capacity already held, so the pointer must not change. 257 below
    // needs a second step of 256 and moves the element to new storage.
    a.reallocate(200);
    EXPECT_EQ(a.pointer(), storage);
    EXPECT_EQ(a.allocated_size(), 256u);
    a.reallocate(257);
    EXPECT_EQ(a.allocated_size(), 512u);
    EXPECT_EQ(a[0], 5);
}

TEST(Array, ReallocateBelowUsedDropsTrailingElements)
{
    Tracked::live = 0;
    {
        array<Tracked> a;
        for (int i = 0; i < 5; ++i)
            a.push_back(Tracked(i));
        // The temporaries passed to push_back are gone at the end of each statement, so only the
        // stored elements count.
        EXPECT_EQ(Tracked::live, 5);
        // Capacity falls from 7 to 3, and the elements 3 and 4 have to be destroyed on the way,
        // not just left behind.
        a.reallocate(3);
        EXPECT_EQ(a.size(), 3u);
        EXPECT_EQ(a.allocated_size(), 3u);
        EXPECT_EQ(Tracked::live, 3);
        EXPECT_EQ(a[2].value, 2);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(Array, PushBackOfItsOwnElementIntoAFullArray)
{
    array<duz::core::stringc> a;
    a.push_back("a text long enough to live on the heap");
    a.push_back("second");
    a.push_back("third");
    // Three pushes fill the capacity of 3 exactly, so the next one must grow. Its argument refers
    // into the old storage, so the value has to be taken before that storage is released.
    ASSERT_EQ(a.size(), a.allocated_size());
    a.push_back(a[0]);
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[3], "a text long enough to live on the heap");
    EXPECT_EQ(a[0], "a text long enough to live on the heap");
}

TEST(Array, InsertGrowsByOneAndShiftsUp)
{
    array<duz::core::stringc> a;
    a.push_back("b");
    a.push_back("d");
    a.push_back("e");
    ASSERT_EQ(a.allocated_size(), 3u);
    // insert asks for just one more slot, 3 to 4, where push_back on the same full array would go
    // to 7.
    a.insert("c", 1);
    EXPECT_EQ(a.allocated_size(), 4u);
    a.insert("a", 0);
    // An index equal to the size is valid and appends.
    a.insert("f", a.size());
    const char* expected[] = {"a", "b", "c", "d", "e", "f"};
    ASSERT_EQ(a.size(), 6u);
    for (u32 i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i], expected[i]);

    // Its own element, whose slot moves during the shift and whose storage
    // goes when the array grows.
    array<duz::core::stringc> b;
    b.push_back("the first element, long enough for the heap");
    // The array holds one element in one slot, so this insert has to grow while its argument lies
    // in the old storage.
    b.insert(b[0], 0);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0], b[1]);
    b.push_back("x");
    // The push before it grew the array to 2 * 2 + 1 = 5 slots, so this insert shifts in place.
    // The slot its argument refers to is among those that move.
    b.insert(b[1], 1);
    EXPECT_EQ(b[1], "the first element, long enough for the heap");
    EXPECT_EQ(b[2], "the first element, long enough for the heap");
    EXPECT_FALSE(b.sorted());
}

TEST(Array, EraseKeepsCapacityAndLifetimes)
{
    Tracked::live = 0;
    {
        array<Tracked> a;
        for (int i = 0; i < 7; ++i)
            a.push_back(Tracked(i));
        // From 0 to 6, erasing index 0 leaves 1 to 6, erasing index 2 then removes the value 3,
        // and erasing the last removes 6. That leaves 1, 2, 4, 5.
        a.erase(0);
        a.erase(2);
        a.erase(a.size() - 1);
        EXPECT_EQ(a.allocated_size(), 7u);
        ASSERT_EQ(a.size(), 4u);
        const int expected[] = {1, 2, 4, 5};
        for (u32 i = 0; i < 4; ++i)
            EXPECT_EQ(a[i].value, expected[i]);
        EXPECT_EQ(Tracked::live, 4);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(Array, SetUsedKeepsStorageAndClearFreesIt)
{
    array<int> a;
    a.set_granularity(4);
    // set_used does not double: 5 rounds up to 8, while the push_back rule would ask for 11 and
    // get 12.
    a.set_used(5);
    EXPECT_EQ(a.size(), 5u);
    EXPECT_EQ(a.allocated_size(), 8u);
    a.push_back(1);
    EXPECT_FALSE(a.sorted());
    // Emptying this way keeps both the storage and the cleared sorted flag; only clear() below
    // brings back the default state.
    a.set_used(0);
    EXPECT_EQ(a.allocated_size(), 8u);
    EXPECT_NE(a.pointer(), nullptr);
    EXPECT_FALSE(a.sorted());
    a.clear();
    EXPECT_EQ(a.allocated_size(), 0u);
    EXPECT_EQ(a.pointer(), nullptr);
    EXPECT_TRUE(a.sorted());
}

TEST(Array, CopiesKeepGranularityAndFlags)
{
    array<int> a;
    a.set_granularity(16);
    a.push_back(3);
    a.push_back(1);

    array<int> copy(a);
    EXPECT_EQ(copy.get_granularity(), 16);
    EXPECT_FALSE(copy.sorted());
    EXPECT_EQ(copy.allocated_size(), 16u);
    EXPECT_NE(copy.pointer(), a.pointer());

    a.sort();
    array<int> assigned;
    // Gives the target contents and a granularity of its own, so the assignment has something to
    // replace.
    assigned.push_back(9);
    assigned = a;
    EXPECT_TRUE(assigned.sorted());
    EXPECT_EQ(assigned.get_granularity(), 16);
    ASSERT_EQ(assigned.size(), 2u);
    EXPECT_EQ(assigned[0], 1);

    // Assigning to itself must not release the storage before the elements have been read from it.
    assigned = assigned;
    EXPECT_EQ(assigned.size(), 2u);
    EXPECT_EQ(assigned[1], 3);

    array<int> empty;
    array<int> emptyCopy(empty);
    EXPECT_EQ(emptyCopy.pointer(), nullptr);
}

TEST(Array, SortedFlagRules)
{
    array<int> one;
    one.push_back(1);
    one.sort();
    EXPECT_FALSE(one.sorted()); // a single element is never sorted

    array<int> empty;
    // A lookup in an empty array gives -1 and allocates nothing.
    EXPECT_EQ(empty.binary_search(4), -1);
    EXPECT_TRUE(empty.sorted());
    EXPECT_EQ(empty.allocated_size(), 0u);
}

TEST(Array, HeapSortUsesOnlyLess)
{
    const std::vector<std::vector<int>> inputs = {
        {2, 1},
        {5, 4, 3, 2, 1},
        {1, 2, 3, 4, 5, 6},
        {3, 3, 1, 3, 2, 2},
        {9, -4, 17, 0, 0, 12, -30, 8, 8, 1, 44, 2, 7},
    };
    for (const std::vector<int>& in : inputs)
    {
        array<OnlyLess> a;
        for (std::size_t i = 0; i < in.size(); ++i)
            a.push_back(OnlyLess{in[i], static_cast<int>(i)});
        a.sort();
        EXPECT_TRUE(a.sorted());
        std::vector<int> expected = in;
        std::sort(expected.begin(), expected.end());
        // Only keys are compared, since heap sort does not keep equal elements in their original
        // order.
        for (u32 i = 0; i < a.size(); ++i)
            EXPECT_EQ(a[i].key, expected[i]);
    }
}

TEST(Array, BinarySearchFindsEqualElements)
{
    array<OnlyLess> a;
    const int keys[] = {40, 10, 30, 20, 30, 30, 50};
    // The keys go in unsorted and sort() is not called here. The first binary_search has to order
    // the array itself, which is why the flag is true at the end.
    for (int k : keys)
        a.push_back(OnlyLess{k, 0});

    struct Case
    {
        int key;
        bool found;
    };
    // 30 is stored three times, and an index to one of them will do, so the check below is on the
    // key. The missing keys lie below, between and above the stored ones.
    const Case cases[] = {{10, true}, {20, true}, {30, true}, {40, true}, {50, true},
        {5, false}, {25, false}, {55, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        const s32 index = a.binary_search(OnlyLess{c.key, 0});
        if (!c.found)
        {
            EXPECT_EQ(index, -1);
        }
        else
        {
            ASSERT_GE(index, 0);
            EXPECT_EQ(a[static_cast<u32>(index)].key, c.key);
        }
    }
    EXPECT_TRUE(a.sorted());
}

// insert_sorted keeps an ordered array in order and flagged so: a lookup
// after it sorts nothing. Equal keys go after the ones already there; an
// array that was not in order is sorted first; room grows as push_back's.
TEST(Array, InsertSortedKeepsOrderAndTheFlag)
{
    struct Case
    {
        std::vector<int> pushed; // appended unsorted first
        std::vector<int> inserted;
    };
    const Case cases[] = {
        {{}, {5}},
        {{}, {3, 1, 2}},
        {{9, 4, 7}, {5, 10, 0}},
        {{2, 2}, {2, 1, 3, 2}},
        {{}, {8, 6, 4, 2, 0, 1, 3, 5, 7, 9, 4, 4}},
    };
    for (const Case& c : cases)
    {
        array<OnlyLess> a;
        // The tag -1 marks elements that were there before. Inserted ones carry their number from
        // 0 up, so the tag check below proves that the returned index is the new element and not
        // an equal older one.
        for (int k : c.pushed)
            a.push_back(OnlyLess{k, -1});
        std::vector<int> expected = c.pushed;
        for (std::size_t i = 0; i < c.inserted.size(); ++i)
        {
            const int k = c.inserted[i];
            const s32 at = a.insert_sorted(OnlyLess{k, static_cast<int>(i)});
            expected.push_back(k);
            std::sort(expected.begin(), expected.end());
            // A negative index would turn into a huge one in the casts to u32 below, so the test
            // stops here instead.
            ASSERT_GE(at, 0);
            EXPECT_EQ(a[static_cast<u32>(at)].key, k);
            EXPECT_EQ(a[static_cast<u32>(at)].tag, static_cast<int>(i));
            // After every element it is not smaller than.
            if (static_cast<u32>(at) + 1 < a.size())
            {
                // Strictly less: an equal element to the right would mean the new one was not
                // placed last among its equals. In the row {2, 2}, the insertions 2, 1, 3, 2 land
                // at 2, 0, 4 and 4.
                EXPECT_LT(k, a[static_cast<u32>(at) + 1].key);
            }
            EXPECT_TRUE(a.sorted());
        }
        ASSERT_EQ(a.size(), expected.size());
        for (u32 i = 0; i < a.size(); ++i)
            EXPECT_EQ(a[i].key, expected[i]);
    }

    // Growth doubles like push_back's and every element lives once.
    Tracked::live = 0;
    {
        array<Tracked> t;
        std::vector<u32> capacities;
        for (int i = 0; i < 20; ++i)
        {
            // 7 and 20 share no factor, so i * 7 % 20 takes each value from 0 to 19 once, out of
            // order: 0, 7, 14, 1 and so on. After the sorted inserts the value at index i is
            // therefore i.
            t.insert_sorted(Tracked((i * 7) % 20));
            if (capacities.empty() || capacities.back() != t.allocated_size())
                capacities.push_back(t.allocated_size());
        }
        EXPECT_EQ(capacities, (std::vector<u32>{1, 3, 7, 15, 31}));
        for (u32 i = 0; i < t.size(); ++i)
            EXPECT_EQ(t[i].value, static_cast<int>(i));
        EXPECT_EQ(t.binary_search(Tracked(13)), 13);
        // Counted after the search, so the temporary key passed to it must be gone too.
        EXPECT_EQ(Tracked::live, 20);
    }
    EXPECT_EQ(Tracked::live, 0);
}

} // namespace

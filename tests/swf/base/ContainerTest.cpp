// The player's array and hash table.
#include "base/container.h"
#include "base/ev_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{

// Growth is counted from the size needed, not from the old capacity: the fourth element needs 4
// and gets 4 + 2 = 6, the seventh gets 7 + 3 = 10, the fortieth gets 40 + 20 = 60.
TEST(SwfArray, GrowsToOneAndAHalfTimesTheNeededSize)
{
    swf::array<int> a;
    std::vector<int> capacities;
    for (int i = 0; i < 60; ++i)
    {
        a.push_back(i);
        // Notes a capacity only when it changes, so the list shows one number per reallocation.
        if (capacities.empty() || capacities.back() != a.capacity())
            capacities.push_back(a.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{1, 3, 6, 10, 16, 25, 39, 60}));
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(a[i], i);
}

TEST(SwfArray, ResizeKeepsTheBufferAndClearFreesIt)
{
    swf::array<int> a;
    a.resize(4);
    // resize rounds up in the same way as push_back: 4 + 2 = 6.
    EXPECT_EQ(a.capacity(), 6);
    EXPECT_EQ(a[3], 0) << "new plain elements are zero";
    const int* buffer = a.data();
    // Shrinking to nothing keeps the memory for reuse; clear below is the call that gives it back.
    a.resize(0);
    EXPECT_EQ(a.size(), 0);
    EXPECT_EQ(a.capacity(), 6);
    EXPECT_EQ(a.data(), buffer);
    a.clear();
    EXPECT_EQ(a.capacity(), 0);
    EXPECT_EQ(a.data(), nullptr);
}

TEST(SwfArray, RemoveShiftsDownAndTheLastOneKeepsTheBuffer)
{
    swf::array<swf::ev_string> a;
    const char* names[] = {"alpha", "a string longer than fourteen", "gamma"};
    for (const char* n : names)
        a.push_back(n);
    // The elements have constructors and destructors of their own, so moving gamma down has to
    // leave two valid strings.
    a.remove(1);
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[0], "alpha");
    EXPECT_EQ(a[1], "gamma");

    swf::array<int> one;
    one.push_back(5);
    // Removing the last element behaves like resize(0) and not like clear: the buffer stays.
    one.remove(0);
    EXPECT_EQ(one.size(), 0);
    EXPECT_NE(one.data(), nullptr);
    EXPECT_EQ(one.capacity(), 1);
}

TEST(SwfArray, AppendCopyAndNestedArrays)
{
    swf::array<swf::array<int>> outer;
    for (int i = 0; i < 10; ++i)
    {
        swf::array<int> inner;
        const int items[] = {i, i * 2, i * 3};
        inner.append(items, 3);
        // Appending no elements changes nothing, so each inner array keeps its three.
        inner.append(items, 0);
        outer.push_back(inner);
    }
    // The copy has to own its inner arrays, since the original is emptied before the copy is read;
    // copy[9][2] is 9 * 3 = 27.
    swf::array<swf::array<int>> copy(outer);
    outer.clear();
    ASSERT_EQ(copy.size(), 10);
    EXPECT_EQ(copy[9].size(), 3);
    EXPECT_EQ(copy[9][2], 27);
    // Pushing an element of the array itself while it grows.
    swf::array<int> self;
    // The capacity is now 1, so the next push reallocates while its argument refers into the
    // buffer being replaced. The value has to be taken before the old buffer goes.
    self.push_back(42);
    for (int i = 0; i < 10; ++i)
        self.push_back(self[0]);
    EXPECT_EQ(self.back(), 42);
}

TEST(SwfArray, StaticBufferIsNeverReallocatedOrFreed)
{
    int storage[4] = {0, 0, 0, 0};
    {
        // An array over borrowed memory starts empty, and the 4 is its fixed capacity.
        swf::array<int> a(storage, 4);
        a.push_back(1);
        a.push_back(2);
        // A request beyond the borrowed memory is ignored, so callers cannot count on reserve
        // having made room.
        a.reserve(100);
        EXPECT_EQ(a.data(), storage);
        EXPECT_EQ(a.capacity(), 4);
        a.clear();
        EXPECT_EQ(a.data(), storage);
    }
    // Read after the array's destructor has run: the storage still belongs to the test and keeps
    // what was pushed.
    EXPECT_EQ(storage[1], 2);
}

TEST(SwfHashFunctors, ExactValues)
{
    // The hash starts at 5381 and, for each byte, multiplies by 65599 and adds the byte. Four zero
    // bytes add nothing, so the four multiplications remain, wrapping at 32 bits.
    std::uint32_t expected = 5381;
    for (int i = 0; i < 4; ++i)
        expected *= 65599u;
    EXPECT_EQ(swf::fixed_size_hash<std::int32_t>()(0), expected);
    EXPECT_EQ(swf::fixed_size_hash<std::uint8_t>()(7), 5381u * 65599u + 7u);
    // The last byte is taken first: the most significant one here.
    EXPECT_EQ(swf::fixed_size_hash<std::uint16_t>()(0x0102), (5381u * 65599u + 1u) * 65599u + 2u);

    // Strings use another step, times 33 and then exclusive or with the character, and they too go
    // from the last character to the first: ab takes b before a.
    EXPECT_EQ(swf::string_hash_functor()(swf::ev_string("a")), (5381u * 33u) ^ 0x61u);
    EXPECT_EQ(swf::string_hash_functor()(swf::ev_string("")), 5381u);
    EXPECT_EQ(swf::string_hash_functor()(swf::ev_string("ab")), (((5381u * 33u) ^ 'b') * 33u) ^ 'a');
    // The version for case-insensitive keys folds capitals to small letters, so keys that compare
    // equal also hash equal.
    EXPECT_EQ(swf::stringi_hash_functor()(swf::ev_stringi("AbC")), swf::string_hash_functor()(swf::ev_string("abc")));

    // This key's raw hash is the reserved value, which no entry may hold.
    const std::uint64_t reserved_key = 0x24006dff28ull;
    EXPECT_EQ(swf::fixed_size_hash<std::uint64_t>()(reserved_key), 0xFFFF7FFFu);
    swf::hash<std::uint64_t, int> h;
    h.add(reserved_key, 3);
    int v = 0;
    EXPECT_TRUE(h.get(reserved_key, &v));
    EXPECT_EQ(v, 3);
}

// Puts each key in the slot it names, so a test can pick collisions.
struct SlotNamingHash
{
    // The low 16 bits alone decide, so two variants of a slot collide at each capacity these tests
    // reach.
    std::uint32_t operator()(int key) const { return static_cast<std::uint32_t>(key) & 0xFFFF; }
};
// Keys with the same slot and different identities: slot in the low 16 bits.
int slotKey(int slot, int variant)
{
    // slotKey(1, 0) is 1 and slotKey(1, 1) is 65537; both have 1 in the low bits and so belong in
    // slot 1.
    return slot | (variant << 16);
}

typedef swf::hash<int, int, SlotNamingHash> SlotHash;

// Expects tables in which each key was added with itself as its value, so a lookup that ends at
// the wrong entry shows in the value.
void expectEveryKeyFound(const SlotHash& h, const std::vector<int>& keys)
{
    for (int k : keys)
    {
        // No key made by slotKey here is negative, so -1 cannot pass for a found value.
        int v = -1;
        ASSERT_TRUE(h.get(k, &v)) << "key " << k;
        EXPECT_EQ(v, k);
    }
}

TEST(SwfHash, GrowsOnTheSeventhEntryOfEight)
{
    SlotHash h;
    // An empty table owns no slots; the first add makes eight.
    EXPECT_EQ(h.capacity(), 0);
    for (int i = 0; i < 6; ++i)
        h.add(i, i);
    EXPECT_EQ(h.capacity(), 8);
    // Before an add the table grows if its entries fill more than two thirds of it. Six of eight
    // is too many, since 6 * 3 = 18 exceeds 8 * 2 = 16, so the seventh entry doubles it.
    h.add(6, 6);
    EXPECT_EQ(h.capacity(), 16);
    EXPECT_EQ(h.size(), 7);
    expectEveryKeyFound(h, {0, 1, 2, 3, 4, 5, 6});
}

TEST(SwfHash, CollisionsMoveOccupantsAndRelinkChains)
{
    SlotHash h;
    std::vector<int> keys;
    const int a = slotKey(1, 0), b = slotKey(1, 1), c = slotKey(2, 0), d = slotKey(1, 2);

    h.add(a, a);
    keys.push_back(a);
    expectEveryKeyFound(h, keys);

    // Same home: the occupant heads the chain, moves aside, the new key heads it.
    h.add(b, b);
    keys.push_back(b);
    expectEveryKeyFound(h, keys);
    EXPECT_EQ(h.entry_at(1).key, b);
    EXPECT_EQ(h.entry_at(1).next_in_chain, 2);
    EXPECT_EQ(h.entry_at(2).key, a);

    // Slot 2 holds a stranger from chain 1: it moves on and its predecessor
    // (slot 1) is relinked to where it went.
    h.add(c, c);
    keys.push_back(c);
    expectEveryKeyFound(h, keys);
    EXPECT_EQ(h.entry_at(2).key, c);
    EXPECT_EQ(h.entry_at(2).next_in_chain, -1);
    EXPECT_EQ(h.entry_at(3).key, a);
    EXPECT_EQ(h.entry_at(1).next_in_chain, 3);

    // Slot 1 holds b, which is at home there, so b moves to the next blank slot, 4, and d takes
    // the head. The chain of home 1 is now d in slot 1, b in 4, a in 3, passing round c in slot 2.
    h.add(d, d);
    keys.push_back(d);
    expectEveryKeyFound(h, keys);
    // This key's home has a chain, which is followed to its end without a match; the next key's
    // home slot is blank.
    EXPECT_EQ(h.find_index(slotKey(1, 9)), -1);
    EXPECT_EQ(h.find_index(slotKey(5, 0)), -1);
}

TEST(SwfHash, AddKeepsDuplicatesAndSetReplaces)
{
    swf::string_hash<int> h;
    h.add("key", 1);
    // add does not look for the key first, so callers that want one entry per key have to use set.
    h.add("key", 2);
    EXPECT_EQ(h.size(), 2);
    int v = 0;
    ASSERT_TRUE(h.get("key", &v));
    // set changes the entry that a lookup finds and leaves the other duplicate alone, so the size
    // stays 2.
    h.set("key", 9);
    ASSERT_TRUE(h.get("key", &v));
    EXPECT_EQ(v, 9);
    EXPECT_EQ(h.size(), 2);
    h.set("other", 4);
    EXPECT_EQ(h.size(), 3);
    // A null output pointer turns get into a plain test for presence.
    EXPECT_TRUE(h.get("other", nullptr));
    EXPECT_FALSE(h.get("absent", &v));

    swf::stringi_hash<int> hi;
    hi.set("Name", 1);
    hi.set("NAME", 2);
    EXPECT_EQ(hi.size(), 1);
    ASSERT_TRUE(hi.get("name", &v));
    EXPECT_EQ(v, 2);
}

TEST(SwfHash, RawCapacityKeepsEveryEntryAndNeverStarvesTheTable)
{
    swf::hash<int, int> h;
    std::vector<int> keys;
    for (int i = 0; i < 40; ++i)
    {
        h.add(i * 7, i);
        keys.push_back(i * 7);
    }
    // The requests are applied one after another to the same table, so growing and shrinking are
    // both covered. A request is rounded up to a power of two, but 40 entries need 64 slots, so
    // asking for 1 or 8 also gives 64.
    const struct
    {
        int request;
        int capacity;
    } cases[] = {{1000, 1024}, {64, 64}, {65, 128}, {1, 64}, {8, 64}};
    for (const auto& c : cases)
    {
        h.set_raw_capacity(c.request);
        EXPECT_EQ(h.capacity(), c.capacity) << c.request;
        ASSERT_EQ(h.size(), 40);
        for (size_t i = 0; i < keys.size(); ++i)
        {
            int v = -1;
            ASSERT_TRUE(h.get(keys[i], &v));
            EXPECT_EQ(v, static_cast<int>(i));
        }
    }
    // Zero is no small request but an order to empty the table: the entries are lost.
    h.set_raw_capacity(0);
    EXPECT_EQ(h.size(), 0);
    EXPECT_EQ(h.capacity(), 0);
}

TEST(SwfHash, StringKeysAreDestroyedWithTheTable)
{
    swf::string_hash<swf::ev_string> h;
    for (int i = 0; i < 50; ++i)
    {
        const swf::ev_string key = swf::string_printf("a fairly long key number %d", i);
        h.add(key, key + " value");
    }
    // The copy must hold its own keys and values, because the original is cleared before the copy
    // is read.
    swf::string_hash<swf::ev_string> copy(h);
    h.clear();
    swf::ev_string v;
    ASSERT_TRUE(copy.get("a fairly long key number 49", &v));
    EXPECT_EQ(v, "a fairly long key number 49 value");
    int visited = 0;
    for (auto it = copy.begin(); it != copy.end(); ++it)
        ++visited;
    EXPECT_EQ(visited, 50);
}

TEST(SwfHash, SeededRandomRunAgainstAStandardMultimap)
{
    // A fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(20261216);
    swf::hash<int, int> h;
    // A multimap, because add keeps duplicate keys.
    std::multimap<int, int> model;
    for (int step = 0; step < 20000; ++step)
    {
        // With 300 keys over 20000 steps most keys come up again and again, which brings
        // duplicates and long chains.
        const int key = static_cast<int>(random() % 300);
        const int value = static_cast<int>(random());
        const int op = static_cast<int>(random() % 3);
        if (op == 0)
        {
            h.add(key, value);
            model.emplace(key, value);
        }
        else if (op == 1)
        {
            // Among duplicates the table may find a different entry than the model would. The
            // value it returns before the change picks the model's entry to change, and entries
            // with equal values are interchangeable.
            int before = 0;
            if (h.get(key, &before))
            {
                // set changes the entry a lookup finds.
                auto range = model.equal_range(key);
                auto it = std::find_if(range.first, range.second, [&](const auto& kv) { return kv.second == before; });
                ASSERT_NE(it, range.second);
                it->second = value;
            }
            else
            {
                model.emplace(key, value);
            }
            h.set(key, value);
            int after = 0;
            ASSERT_TRUE(h.get(key, &after));
            ASSERT_EQ(after, value);
        }
        else
        {
            int got = 0;
            const bool found = h.get(key, &got);
            auto range = model.equal_range(key);
            ASSERT_EQ(found, range.first != range.second);
            if (found)
            {
                // For a key with duplicates the value of either entry is a correct answer, so the
                // test asks only that the model knows it.
                ASSERT_TRUE(std::any_of(range.first, range.second, [&](const auto& kv) { return kv.second == got; }));
            }
        }
        ASSERT_EQ(h.size(), static_cast<int>(model.size()));
    }
    std::multimap<int, int> seen;
    for (auto it = h.begin(); it != h.end(); ++it)
        seen.emplace(it->key, it->value);
    std::vector<std::pair<int, int>> a(seen.begin(), seen.end()), b(model.begin(), model.end());
    // Entries with the same key can come in a different order from the two containers; sorting
    // whole pairs removes that difference.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
}

// The slot layout the table must reach, by the plain walk for a blank slot:
// a model of insertion and growth kept beside the table under test.
class PlainWalkModel
{
public:
    struct Slot
    {
        // -2 marks a blank slot and -1 the end of a chain; other values are the index of the next
        // slot in the chain.
        int next = -2;
        std::uint32_t hash = 0;
        int key = 0;
    };

    void add(int key)
    {
        // Room is made before the insertion and judged by the entries already present, so at least
        // one blank slot is left for insert to find.
        if (slots.empty())
            rebuild(8);
        else if (count * 3 > static_cast<int>(slots.size()) * 2)
            rebuild(static_cast<int>(slots.size()) * 2);
        insert(key, swf::fixed_size_hash<int>()(key));
    }

    std::vector<Slot> slots;

private:
    // Entries go back in slot order with their stored hashes. The order matters: colliding entries
    // end in different slots when inserted differently, and the table is compared slot by slot.
    void rebuild(int capacity)
    {
        std::vector<Slot> old;
        old.swap(slots);
        slots.assign(static_cast<size_t>(capacity), Slot());
        // insert counts each entry again as it goes back in.
        count = 0;
        for (const Slot& e : old)
            if (e.next != -2)
                insert(e.key, e.hash);
    }

    // Needs a capacity that is a power of two, for the mask, and at least one blank slot, or the
    // search below would never end.
    void insert(int key, std::uint32_t h)
    {
        ++count;
        const int mask = static_cast<int>(slots.size()) - 1;
        const int index = static_cast<int>(h & static_cast<std::uint32_t>(mask));
        Slot& natural = slots[static_cast<size_t>(index)];
        if (natural.next != -2)
        {
            int blank = index;
            // Looks upward from the home slot and wraps to 0 behind the last one through the mask.
            do
                blank = (blank + 1) & mask;
            while (slots[static_cast<size_t>(blank)].next != -2);
            const int home = static_cast<int>(natural.hash & static_cast<std::uint32_t>(mask));
            // The occupant is at home here, so both keys share a chain. It moves to the blank slot
            // with its link, and the new key becomes the head pointing to it.
            if (home == index)
            {
                slots[static_cast<size_t>(blank)] = natural;
                natural.next = blank;
            }
            else
            {
                // The occupant belongs to another chain, and as it is away from its home some slot
                // must point to it. The walk from its home finds that predecessor, which is then
                // pointed to the blank slot.
                int prev = home;
                while (slots[static_cast<size_t>(prev)].next != index)
                    prev = slots[static_cast<size_t>(prev)].next;
                slots[static_cast<size_t>(blank)] = natural;
                slots[static_cast<size_t>(prev)].next = blank;
                // The new key is the first of its own home, so its chain starts and ends here.
                natural.next = -1;
            }
        }
        else
        {
            natural.next = -1;
        }
        natural.hash = h;
        natural.key = key;
    }

    int count = 0;
};

TEST(SwfHash, RemovalKeepsChainsWhole)
{
    const int a = slotKey(1, 0), b = slotKey(1, 1), c = slotKey(1, 2), d = slotKey(2, 0);
    const struct
    {
        const char* label;
        // After the four adds c is in slot 1, b in 4, a in 3 and d in 2, so the chain of home 1
        // jumps over d. Each case starts from this layout in a new table.
        int removed;
    } cases[] = {{"head with a successor", c}, {"middle of a chain", b}, {"end of a chain", a},
                 {"head alone in its chain", d}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.label);
        SlotHash h;
        // Chain of home 1: c (slot 1), b, a; d lives in its own home's chain.
        for (int k : {a, b, d, c})
            h.add(k, k);
        ASSERT_TRUE(h.remove(row.removed));
        EXPECT_FALSE(h.get(row.removed, nullptr));
        // A second removal has to report that nothing was there, and the size must not drop again.
        EXPECT_FALSE(h.remove(row.removed));
        EXPECT_EQ(h.size(), 3);
        std::vector<int> rest;
        for (int k : {a, b, c, d})
            if (k != row.removed)
                rest.push_back(k);
        expectEveryKeyFound(h, rest);
        // The iterator has to pass over the freed slot as it does over blank ones.
        int visited = 0;
        for (auto it = h.begin(); it != h.end(); ++it)
            ++visited;
        EXPECT_EQ(visited, 3);
        // The freed slot takes new entries.
        h.add(row.removed, row.removed);
        rest.push_back(row.removed);
        expectEveryKeyFound(h, rest);
    }
}

// Keys added and removed at random, many of them crowding one region: the
// table answers as a standard map does, and finding room never runs round
// the table for ever.
TEST(SwfHash, SeededChurnOfAddsAndRemovalsAgainstAStandardMap)
{
    std::mt19937 random(20261217);
    for (int round = 0; round < 2; ++round)
    {
        SlotHash h;
        std::map<int, int> model;
        for (int step = 0; step < 30000; ++step)
        {
            // Round 0 spreads keys over few slots, round 1 crowds 40 slots.
            const int slot = static_cast<int>(random() % (round == 0 ? 64 : 40));
            const int key = slotKey(slot, static_cast<int>(random() % 4));
            // A key that is present goes to the other branch and is removed, since add would store
            // a duplicate, which the standard map cannot hold.
            if (random() % 2 == 0 && model.find(key) == model.end())
            {
                h.add(key, key);
                model[key] = key;
            }
            else
            {
                // Both sides must agree on whether the key existed, including removals of absent
                // keys.
                ASSERT_EQ(h.remove(key), model.erase(key) == 1);
            }
            ASSERT_EQ(h.size(), static_cast<int>(model.size()));
        }
        // Asks for all 256 possible keys in both rounds, so those that round 1 cannot draw must be
        // reported absent.
        for (int slot = 0; slot < 64; ++slot)
            for (int variant = 0; variant < 4; ++variant)
            {
                const int key = slotKey(slot, variant);
                ASSERT_EQ(h.get(key, nullptr), model.count(key) == 1) << key;
            }
    }
}

// Small ids, as a movie's characters have, crowd their hashes into a few
// thousand home slots. The table finds blank slots without walking the
// crowd, and must still put every entry exactly where the walk would.
TEST(SwfHash, CrowdedIdsTakeTheSlotsThePlainWalkGives)
{
    swf::hash<int, int> h;
    PlainWalkModel model;
    int lastCapacity = 0;
    for (int id = 1; id <= 6000; ++id)
    {
        // The table goes first and the model follows with the same id, so both grow at the same
        // step. The negative value keeps keys and values apart.
        h.add(id, -id);
        model.add(id);
        // Compare right after every growth, now and then, and at the end.
        const bool grew = h.capacity() != lastCapacity;
        lastCapacity = h.capacity();
        // Comparing all slots after each add would be slow; growth is where the layout changes
        // most, and the steps at multiples of 997 sample the time between.
        if (!grew && id % 997 != 0 && id != 6000)
            continue;
        ASSERT_EQ(h.capacity(), static_cast<int>(model.slots.size())) << "after " << id;
        for (int slot = 0; slot < h.capacity(); ++slot)
        {
            const PlainWalkModel::Slot& want = model.slots[static_cast<size_t>(slot)];
            const auto& got = h.entry_at(slot);
            // Checked for blank slots too, where both sides must say -2; the key is compared just
            // for slots in use, since a blank one has no meaningful key.
            ASSERT_EQ(got.next_in_chain, want.next) << "slot " << slot << " after " << id;
            if (want.next != -2)
            {
                ASSERT_EQ(got.key, want.key) << "slot " << slot << " after " << id;
            }
        }
    }
    for (int id = 1; id <= 6000; ++id)
    {
        int v = 0;
        ASSERT_TRUE(h.get(id, &v));
        ASSERT_EQ(v, -id);
    }
    EXPECT_FALSE(h.get(6001, nullptr));
}

// Removal unlinks an entry wherever it sits in its chain (the head's
// successor moves up into the head's slot); a seeded run of sets and
// removals against a standard map, with string keys so that a destroyed
// key shows under the sanitizers, and then a table refilled many times
// over at a fixed size, which must keep finding blank slots.
TEST(SwfHash, RemoveUnlinksChainsAndTheTableRefills)
{
    SlotHash chained;
    const int a = slotKey(1, 0), b = slotKey(1, 1), c = slotKey(1, 2);
    // Each new key becomes the head of the chain, so adding a, b, c gives the order c, b, a.
    chained.add(a, a);
    chained.add(b, b);
    chained.add(c, c);
    EXPECT_TRUE(chained.remove(c)); // the head of chain 1
    expectEveryKeyFound(chained, {a, b});
    EXPECT_TRUE(chained.remove(a)); // its last link
    expectEveryKeyFound(chained, {b});
    EXPECT_FALSE(chained.remove(a));
    EXPECT_EQ(chained.size(), 1);

    std::mt19937 random(108);
    swf::string_hash<int> h;
    std::map<std::string, int> model;
    for (int step = 0; step < 20000; ++step)
    {
        const std::string key = "key number " + std::to_string(random() % 300);
        if (random() % 3 == 0)
        {
            EXPECT_EQ(h.remove(key.c_str()), model.erase(key) == 1);
        }
        else
        {
            // set and the map's assignment both add a missing key and replace an existing value,
            // so the two stay in step with one entry per key.
            h.set(key.c_str(), step);
            model[key] = step;
        }
        ASSERT_EQ(h.size(), static_cast<int>(model.size()));
    }
    for (const auto& entry : model)
    {
        int v = -1;
        ASSERT_TRUE(h.get(entry.first.c_str(), &v));
        EXPECT_EQ(v, entry.second);
    }
    int live = 0;
    for (swf::string_hash<int>::const_iterator it = h.begin(); it != h.end(); ++it)
        ++live;
    EXPECT_EQ(live, static_cast<int>(model.size()));

    swf::hash<int, int> refilled;
    // Ten entries fit 16 slots without growth: the tenth add sees nine present, and 9 * 3 = 27
    // does not exceed 16 * 2 = 32.
    refilled.set_raw_capacity(16);
    for (int round = 0; round < 200; ++round)
    {
        // Each round uses ten new keys, so freed slots must serve keys other than those they held.
        for (int i = 0; i < 10; ++i)
            refilled.add(round * 10 + i, i);
        // A table that still counted removed entries would have grown here, after 2000 adds in
        // all.
        ASSERT_EQ(refilled.capacity(), 16);
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(refilled.remove(round * 10 + i));
        ASSERT_EQ(refilled.size(), 0);
    }
}

} // namespace

// The linked list and the red-black map.
#include "core/list.h"
#include "core/map.h"
#include "core/string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using duz::u32;

namespace
{

// Drives the list and the map through insertion, lookup, traversal, removal and copying, and
// compares what comes out with plain std::vector contents. listValues, parentFirst and parentLast
// flatten a container into a vector, so order and content are checked in one comparison. checkTree
// walks a map recursively from its root, with the balance rules switched on after insertions and
// off after removals. Each test builds its own containers, so no state passes between tests.
typedef duz::core::map<int, int> IntMap;

std::vector<int> listValues(const duz::core::list<int>& l)
{
    std::vector<int> v;
    for (duz::core::list<int>::ConstIterator it = l.begin(); it != l.end(); ++it)
        v.push_back(*it);
    return v;
}

TEST(List, PushBackIterateAndErase)
{
    struct Case
    {
        const char* name;
        int eraseValue;
        std::vector<int> remaining;
    };
    const Case cases[] = {
        {"first", 1, {2, 3, 4}},
        {"middle", 3, {1, 2, 4}},
        {"last", 4, {1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        duz::core::list<int> l;
        for (int i = 1; i <= 4; ++i)
            l.push_back(i);
        duz::core::list<int>::Iterator it = l.begin();
        while (*it != c.eraseValue)
            ++it;
        // erase returns the iterator after the removed node: erasing 3 from 1 2 3 4 gives 4, and
        // erasing the last node gives end().
        duz::core::list<int>::Iterator next = l.erase(it);
        if (c.eraseValue == 4)
        {
            EXPECT_TRUE(next == l.end());
        }
        else
        {
            EXPECT_EQ(*next, c.eraseValue + 1);
        }
        EXPECT_EQ(l.size(), 3u);
        EXPECT_EQ(listValues(l), c.remaining);

        // Backward links stay intact.
        std::vector<int> backwards;
        // Stepping back from the first node has to compare equal to end(), otherwise this loop
        // would not stop.
        for (duz::core::list<int>::Iterator b = l.getLast(); b != l.end(); --b)
            backwards.push_back(*b);
        std::reverse(backwards.begin(), backwards.end());
        EXPECT_EQ(backwards, c.remaining);
    }
}

TEST(List, EraseTheOnlyNodeAndClear)
{
    duz::core::list<duz::core::stringc> l;
    l.push_back("a text long enough to live on the heap");
    EXPECT_TRUE(l.erase(l.begin()) == l.end());
    EXPECT_EQ(l.size(), 0u);
    EXPECT_TRUE(l.begin() == l.end());
    l.push_back("again");
    l.push_back("and again, long enough for the heap");
    // The copy is taken before clear(), so its two strings survive only if it owns nodes of its
    // own.
    duz::core::list<duz::core::stringc> copy(l);
    l.clear();
    EXPECT_EQ(l.size(), 0u);
    EXPECT_TRUE(l.begin() == l.end());
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(*copy.begin(), "again");
}

// Checks the search order and the red-black rules; returns the black height.
int checkTree(const IntMap::Node* n, const IntMap::Node* parent, int lo, int hi, bool balanced)
{
    // A missing child counts as one black node, which also lets an empty map pass with a null
    // root.
    if (!n)
        return 1;
    EXPECT_EQ(n->getParent(), parent);
    // Both bounds are exclusive, so a duplicate key fails as well as a misplaced one. Callers must
    // pass limits outside the key range, such as -1 and 40 for the keys 0 to 39.
    EXPECT_GT(n->getKey(), lo);
    EXPECT_LT(n->getKey(), hi);
    if (balanced && n->isRed() && parent)
    {
        EXPECT_FALSE(parent->isRed()) << "red node " << n->getKey() << " under a red parent";
    }
    const int left = checkTree(n->getLeftChild(), n, lo, n->getKey(), balanced);
    const int right = checkTree(n->getRightChild(), n, n->getKey(), hi, balanced);
    if (balanced)
    {
        EXPECT_EQ(left, right) << "black heights differ under " << n->getKey();
    }
    // A black leaf returns 2 and a red leaf 1. Returning the left height is enough in balanced
    // mode, because a differing right height has already been reported above.
    return left + (n->isBlack() ? 1 : 0);
}

std::vector<int> parentFirst(const IntMap& m)
{
    std::vector<int> v;
    for (IntMap::ParentFirstIterator it = m.getParentFirstIterator(); !it.atEnd(); ++it)
        v.push_back(it->getKey());
    return v;
}

std::vector<int> parentLast(const IntMap& m)
{
    std::vector<int> v;
    for (IntMap::ParentLastIterator it = m.getParentLastIterator(); !it.atEnd(); ++it)
        v.push_back(it->getKey());
    return v;
}

TEST(Map, InsertKeepsRedBlackBalance)
{
    // Ascending and descending keys push all growth to one side, the third order fills the tree
    // level by level, and the last mixes both, so rebalancing is exercised from either direction.
    const std::vector<std::vector<int>> orders = {
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
        {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
        {8, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15},
        {5, 1, 9, 3, 7, 2, 8, 4, 6, 10, 30, 20, 25, 22, 21},
    };
    for (const std::vector<int>& order : orders)
    {
        IntMap m;
        for (int k : order)
            EXPECT_TRUE(m.insert(k, k * 10));
        EXPECT_EQ(m.size(), order.size());
        ASSERT_NE(m.getRoot(), nullptr);
        EXPECT_TRUE(m.getRoot()->isBlack());
        checkTree(m.getRoot(), nullptr, -1000, 1000, true);
        for (int k : order)
        {
            const IntMap::Node* n = m.find(k);
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(n->getValue(), k * 10);
        }
        EXPECT_EQ(m.find(999), nullptr);
    }
}

TEST(Map, InsertOfAnExistingKeyVersusAssignment)
{
    duz::core::map<duz::core::stringc, u32> m;
    EXPECT_TRUE(m.insert("speed", 1));
    // A second insert of the same key returns false and leaves the first value in place; replacing
    // a value goes through operator[].
    EXPECT_FALSE(m.insert("speed", 2));
    EXPECT_EQ(m.find("speed")->getValue(), 1u);
    EXPECT_EQ(m.size(), 1u);

    m["speed"] = 3;
    EXPECT_EQ(m.find("speed")->getValue(), 3u);
    EXPECT_EQ(m.size(), 1u);

    m["gear"] = 4;
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(static_cast<u32>(m["gear"]), 4u);
    // A key that is absent reads as the default value and is not added.
    EXPECT_EQ(static_cast<u32>(m["absent"]), 0u);
    EXPECT_EQ(m.size(), 2u);
}

TEST(Map, Traversals)
{
    IntMap m;
    for (int k : {4, 2, 6, 1, 3, 5, 7})
        m.insert(k, 0);
    // These keys arrive level by level, so 4 stays the root with 2 and 6 below it. Parent-first
    // then gives 4, the left subtree 2 1 3 and the right subtree 6 5 7.
    EXPECT_EQ(parentFirst(m), (std::vector<int>{4, 2, 1, 3, 6, 5, 7}));
    EXPECT_EQ(parentLast(m), (std::vector<int>{1, 3, 2, 5, 7, 6, 4}));

    IntMap lopsided; // a root with only a right child, which has a left child
    lopsided.insert(1, 0);
    lopsided.insert(3, 0);
    EXPECT_EQ(parentFirst(lopsided), (std::vector<int>{1, 3}));
    EXPECT_EQ(parentLast(lopsided), (std::vector<int>{3, 1}));

    IntMap empty;
    EXPECT_TRUE(parentFirst(empty).empty());
    EXPECT_TRUE(parentLast(empty).empty());
}

TEST(Map, RemoveCases)
{
    struct Case
    {
        const char* name;
        std::vector<int> keys;
        int removed;
        int rootAfter; // 0: empty
    };
    const Case cases[] = {
        // Root without a right child: its left child becomes the root.
        {"root with only a left child", {2, 1}, 2, 1},
        {"root alone", {5}, 5, 0},
        {"leaf", {4, 2, 6, 1, 3, 5, 7}, 7, 4},
        {"inner node with two children", {4, 2, 6, 1, 3, 5, 7}, 2, 4},
        {"root with two children", {4, 2, 6, 1, 3, 5, 7}, 4, 6},
        {"node with only a right child", {2, 1, 3, 4}, 3, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        IntMap m;
        for (int k : c.keys)
            m.insert(k, k);
        EXPECT_TRUE(m.remove(c.removed));
        // The second removal must report false, which shows that the first one really unlinked the
        // key.
        EXPECT_FALSE(m.remove(c.removed));
        EXPECT_EQ(m.size(), c.keys.size() - 1);
        if (c.rootAfter == 0)
        {
            EXPECT_EQ(m.getRoot(), nullptr);
        }
        else
        {
            ASSERT_NE(m.getRoot(), nullptr);
            // Removing 4 from the seven-key tree must bring up its right child 6, not the next
            // larger key 5.
            EXPECT_EQ(m.getRoot()->getKey(), c.rootAfter);
            EXPECT_EQ(m.getRoot()->getParent(), nullptr);
        }
        // Passing false leaves out the colour and black-height checks, so after a removal the tree
        // is held to key order and parent links alone.
        checkTree(m.getRoot(), nullptr, -1000, 1000, false);
        for (int k : c.keys)
            if (k != c.removed)
            {
                ASSERT_NE(m.find(k), nullptr) << k;
                EXPECT_EQ(m.find(k)->getValue(), k);
            }
        EXPECT_EQ(m.find(c.removed), nullptr);
    }
}

TEST(Map, RemovingEverythingInAnyOrderLeavesASearchTree)
{
    IntMap m;
    std::vector<int> keys;
    // 17 and 40 share no factor, so the keys are 0 to 39, each once, starting 0, 17, 34, 11.
    for (int i = 0; i < 40; ++i)
        keys.push_back((i * 17) % 40);
    for (int k : keys)
        m.insert(k, k);
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        // Stepping by 7 also reaches each index once. The removed keys run 0, 39, 38 and on down
        // to 1, since 7 * 17 = 119 is one short of a multiple of 40.
        const int k = keys[(i * 7) % keys.size()];
        ASSERT_TRUE(m.remove(k));
        checkTree(m.getRoot(), nullptr, -1, 40, false);
    }
    EXPECT_EQ(m.size(), 0u);
    EXPECT_EQ(m.getRoot(), nullptr);
}

TEST(Map, CopyAndClear)
{
    duz::core::map<duz::core::stringc, duz::core::stringc> m;
    m.insert("one", "a value long enough to live on the heap");
    m.insert("two", "2");
    duz::core::map<duz::core::stringc, duz::core::stringc> copy(m);
    m.clear();
    EXPECT_EQ(m.size(), 0u);
    EXPECT_EQ(m.getRoot(), nullptr);
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy.find("one")->getValue(), "a value long enough to live on the heap");
}

} // namespace

// The intrusive object list as the world objects use it: appending,
// removing the only object, the head and the tail (what Remove answers),
// removing and deleting, clearing, which deletes what the list holds, and
// moving an object from one list to another.
#include "World/GameObjectList.h"
#include "World/LevelObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// An object that reports its deletion.
class ListCountedObject : public LevelObject
{
public:
    explicit ListCountedObject(int* deleted) : Deleted(deleted) {}
    ~ListCountedObject() override { ++*Deleted; }
    int* Deleted;
};

std::vector<LevelObject*> listOrder(const GameObjectList& list)
{
    std::vector<LevelObject*> out;
    for (LevelObject* o = list.GetFirst(); o; o = o->getNext())
        out.push_back(o);
    return out;
}

TEST(GameObjectListBase, AnObjectAddedToAnotherListLeavesItsFormerOne)
{
    // A pickup's load once put it into list 1 and the loader then into list
    // 0 as well: each list deleted it when cleared.
    int deleted = 0;
    GameObjectList first, second;
    auto* a = new ListCountedObject(&deleted);
    auto* b = new ListCountedObject(&deleted);
    first.Add(a);
    first.Add(b);
    second.Add(a);
    EXPECT_EQ((std::vector<LevelObject*>{b}), listOrder(first));
    EXPECT_EQ((std::vector<LevelObject*>{a}), listOrder(second));
    EXPECT_EQ(&second, a->getList());
    first.Clear();
    second.Clear();
    EXPECT_EQ(2, deleted) << "each deleted once";
}

TEST(GameObjectListBase, RemovingTheOnlyTheHeadAndTheTail)
{
    int deleted = 0;
    GameObjectList list;
    auto* a = new ListCountedObject(&deleted);
    list.Add(a);
    EXPECT_EQ(&list, a->getList());
    EXPECT_EQ(nullptr, list.Remove(a)) << "the only object: nothing follows";
    EXPECT_EQ(nullptr, list.GetFirst());
    EXPECT_EQ(nullptr, list.GetLast());
    EXPECT_EQ(nullptr, a->getList());

    auto* b = new ListCountedObject(&deleted);
    auto* c = new ListCountedObject(&deleted);
    list.Add(a);
    list.Add(b);
    list.Add(c);
    EXPECT_EQ(3, list.Size());
    EXPECT_EQ(b, list.Remove(a)) << "the head: the second follows";
    EXPECT_EQ(b, list.GetFirst());
    EXPECT_EQ(nullptr, b->getPrevious());
    list.Add(a);
    EXPECT_EQ((std::vector<LevelObject*>{b, c, a}), listOrder(list));
    EXPECT_EQ(nullptr, list.Remove(a)) << "the tail";
    EXPECT_EQ(c, list.GetLast());
    EXPECT_EQ(nullptr, a->getNext());
    EXPECT_EQ(nullptr, a->getPrevious());
    // An object that is in no list unlinks nothing.
    EXPECT_EQ(nullptr, list.Remove(a));
    EXPECT_EQ((std::vector<LevelObject*>{b, c}), listOrder(list));

    list.Add(a);
    EXPECT_EQ(a, list.RemoveAndDestroy(c));
    EXPECT_EQ(1, deleted);
    EXPECT_EQ((std::vector<LevelObject*>{b, a}), listOrder(list));
    list.Clear();
    EXPECT_EQ(3, deleted);
    EXPECT_EQ(0, list.Size());
    {
        GameObjectList owner;
        owner.Add(new ListCountedObject(&deleted));
    }
    EXPECT_EQ(4, deleted) << "a list deletes its objects with itself";
}

} // namespace

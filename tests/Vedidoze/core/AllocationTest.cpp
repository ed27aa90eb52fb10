// The allocation doors and the reference-counting base.
#include "base/ev_types.h"
#include "core/DuzAlloc.h"
#include "core/IReferenceCounted.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace
{

// Exercises the allocation functions and hinted operators first, then the reference count that
// ends in a delete. The allocation tests cover zero sizes, null releases, matching pairs and
// requests too large to serve, with static counters showing whether a constructor ran. The
// reference-counting tests use a class with two interface bases that writes its destruction steps
// to a shared log. Tests that read the counters or the log reset them first, since both outlive a
// single test.
TEST(AllocationDoors, ZeroBytesGiveNull)
{
    EXPECT_EQ(DuzAlloc(0, duz::MEM_HINT_DEFAULT), nullptr);
    EXPECT_EQ(DuzAlloc(0, duz::MEM_HINT_DEFAULT, 7, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(SwfAlloc(0, swf::MEM_HINT_DEFAULT), nullptr);
    EXPECT_EQ(SwfAlloc(0, swf::MEM_HINT_DEFAULT, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(CustomAlloc(0), nullptr);
    EXPECT_EQ(duz_malloc(0), nullptr);
}

TEST(AllocationDoors, NullIsIgnoredByEveryRelease)
{
    DuzFree(nullptr);
    SwfFree(nullptr);
    CustomFree(nullptr);
    EXPECT_EQ(duz_free(nullptr), 0);
    operator delete(nullptr, duz::MEM_HINT_DEFAULT);
    operator delete[](nullptr, duz::MEM_HINT_DEFAULT);
}

// Every door takes back what it gave: the C-style doors through their own
// frees (all the C library's heap), the hinted operators through the delete
// of the same form as their new.
TEST(AllocationDoors, EachDoorTakesBackItsOwnBlocks)
{
    // Lambdas without captures convert to these plain pointers, so doors with different parameter
    // lists fit in one table.
    typedef void* (*AllocFn)(unsigned int);
    typedef void (*FreeFn)(void*);
    const struct
    {
        const char* door;
        AllocFn alloc;
        FreeFn release;
    } doors[] = {
        {"DuzAlloc", [](unsigned int n) { return DuzAlloc(n, duz::MEM_HINT_DEFAULT); }, [](void* p) { DuzFree(p); }},
        {"DuzAlloc at", [](unsigned int n) { return DuzAlloc(n, duz::MEM_HINT_DEFAULT, 0, "f", 1); },
         [](void* p) { DuzFree(p); }},
        {"SwfAlloc", [](unsigned int n) { return SwfAlloc(n, swf::MEM_HINT_DEFAULT); }, [](void* p) { SwfFree(p); }},
        {"SwfAlloc at", [](unsigned int n) { return SwfAlloc(n, swf::MEM_HINT_DEFAULT, "f", 1); },
         [](void* p) { SwfFree(p); }},
        {"CustomAlloc", [](unsigned int n) { return CustomAlloc(n); }, [](void* p) { CustomFree(p); }},
        {"duz_malloc", [](unsigned int n) { return duz_malloc(n); }, [](void* p) { duz_free(p); }},
        {"C-style across", [](unsigned int n) { return DuzAlloc(n, duz::MEM_HINT_DEFAULT); },
         [](void* p) { SwfFree(p); }},
        {"hinted new", [](unsigned int n) { return operator new(n, duz::MEM_HINT_DEFAULT); },
         [](void* p) { ::operator delete(p); }},
        {"hinted new[]", [](unsigned int n) { return operator new[](n, duz::MEM_HINT_DEFAULT, 0, "f", 1); },
         [](void* p) { ::operator delete[](p); }},
        {"hinted new, hinted delete", [](unsigned int n) { return operator new(n, duz::MEM_HINT_DEFAULT); },
         [](void* p) { operator delete(p, duz::MEM_HINT_DEFAULT); }},
        {"hinted new[], hinted delete[]", [](unsigned int n) { return operator new[](n, duz::MEM_HINT_DEFAULT); },
         [](void* p) { operator delete[](p, duz::MEM_HINT_DEFAULT, 0, "f", 1); }},
        {"player's new", [](unsigned int n) { return operator new(n, swf::MEM_HINT_DEFAULT); },
         [](void* p) { ::operator delete(p); }},
        {"player's new[]", [](unsigned int n) { return operator new[](n, swf::MEM_HINT_DEFAULT, "f", 1); },
         [](void* p) { ::operator delete[](p, std::size_t{24}); }},
    };
    for (const auto& d : doors)
    {
        // The size is tied to the last row of the table, whose sized delete[] passes 24 too;
        // change both together.
        char* p = static_cast<char*>(d.alloc(24));
        ASSERT_NE(p, nullptr) << d.door;
        p[0] = 1;
        // Writing the first and the last byte, 0 and 23, touches both ends of the block, so a
        // block that is too short can show up under a memory checker.
        p[23] = 2;
        d.release(p);
    }
}

#if defined(__SANITIZE_ADDRESS__)
// The mismatches below are the point: the compiler's own warning of them is
// off here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// The sanitizer sees the real pairs: a block given back through another
// door than its own is reported (the program once replaced the global
// operators with the C library's heap, and no mismatch could be seen).
TEST(AllocationDoorsDeathTest, AMismatchedReleaseIsReported)
{
    const struct
    {
        const char* pair;
        // Allocation and release sit in one function, so both happen inside the process that is
        // expected to die.
        void (*run)();
    } mismatches[] = {
        {"new[] freed by delete",
         [] { ::operator delete(operator new[](24, duz::MEM_HINT_DEFAULT)); }},
        {"new freed by delete[]",
         [] { ::operator delete[](operator new(24, swf::MEM_HINT_DEFAULT)); }},
        {"malloc freed by delete", [] { ::operator delete(DuzAlloc(24, duz::MEM_HINT_DEFAULT)); }},
        {"new freed by free", [] { SwfFree(operator new(24, swf::MEM_HINT_DEFAULT)); }},
    };
    // EXPECT_DEATH runs the call in a child process and matches the child's error output. The
    // abort ends only that child, so the loop goes on to the next pair.
    for (const auto& m : mismatches)
        EXPECT_DEATH(m.run(), "alloc-dealloc-mismatch") << m.pair;
}
#pragma GCC diagnostic pop
#endif

struct Probe
{
    Probe() { ++constructed; }
    static int constructed;
    // Static members take no room in the object, so this makes a Probe 16 bytes, the figure behind
    // the 8 GiB below.
    char pad[16];
};
int Probe::constructed = 0;

// Larger than any request the 32-bit door can carry.
struct Enormous
{
    Enormous() { ++constructed; }
    static int constructed;
    // This is 2^32 + 16 bytes. Cut to 32 bits it would be a request for 16, which could succeed
    // and let the constructor run on a far too small block.
    char bytes[0x100000010ull];
};
int Enormous::constructed = 0;

TEST(AllocationDoors, HintedNewThatFailsConstructsNothing)
{
    Probe::constructed = 0;
    Enormous::constructed = 0;

    // A new expression tests for null before constructing only when its operator new is declared
    // not to throw. The counter staying at 0 shows that the constructor was skipped.
    Enormous* one = DUZ_NEW Enormous;
    EXPECT_EQ(one, nullptr);
    EXPECT_EQ(Enormous::constructed, 0);

    // volatile hides the value from the compiler, so the size is worked out at run time.
    // 0x20000000 * 16 is 2^33, which cut to 32 bits would be 0.
    volatile std::size_t count = 0x20000000; // 8 GiB of probes
    Probe* many = DUZ_NEW Probe[count];
    EXPECT_EQ(many, nullptr);
    EXPECT_EQ(Probe::constructed, 0);

    // A zero-sized request still gets its own address.
    void* a = operator new(0, duz::MEM_HINT_DEFAULT);
    // Both blocks are held at once, as an address could be handed out again after a release. The
    // plain doors differ here: they give null for zero bytes.
    void* b = operator new(0, duz::MEM_HINT_DEFAULT);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    operator delete(a, duz::MEM_HINT_DEFAULT);
    operator delete(b, duz::MEM_HINT_DEFAULT);
}

std::vector<std::string> events;

// Virtual inheritance here and in ISecond gives Both a single IReferenceCounted part. Without it
// there would be two separate counts, and the calls through obj would be ambiguous.
class IFirst : public virtual duz::IReferenceCounted
{
public:
    ~IFirst() override { events.push_back("~IFirst"); }
};

class ISecond : public virtual duz::IReferenceCounted
{
public:
    ~ISecond() override { events.push_back("~ISecond"); }
};

class Both : public IFirst, public ISecond
{
public:
    ~Both() override { events.push_back("~Both"); }
    // Logged ahead of "~Both", so the hook runs while the object is still whole and the virtual
    // call can reach this override.
    void onDelete() override { events.push_back("onDelete"); }
};

TEST(ReferenceCounting, CountsFromOneAndDestroysOnTheLastDrop)
{
    events.clear();
    Both* obj = DUZ_NEW Both;
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->getReferenceCount(), 1);

    // Two interface bases share one count.
    IFirst* first = obj;
    ISecond* second = obj;
    first->grab();
    EXPECT_EQ(second->getReferenceCount(), 2);
    // drop tells whether it destroyed the object: 2 to 1 gives false here, 1 to 0 gives true
    // below.
    EXPECT_FALSE(second->drop());
    EXPECT_EQ(obj->getReferenceCount(), 1);
    EXPECT_TRUE(events.empty());

    EXPECT_TRUE(first->drop());
    // Bases are destroyed in reverse order of declaration, so ISecond goes before IFirst. Dropping
    // through the IFirst pointer still starts at ~Both because the destructor is virtual.
    const std::vector<std::string> expected = {"onDelete", "~Both", "~ISecond", "~IFirst"};
    EXPECT_EQ(events, expected);
}

TEST(ReferenceCounting, PlainNewObjectsDropThroughTheSameDelete)
{
    events.clear();
    Both* obj = new Both;
    EXPECT_TRUE(obj->drop());
    // front() on an empty vector is undefined, so an empty log has to end the test here.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "onDelete");
    EXPECT_EQ(std::count(events.begin(), events.end(), std::string("onDelete")), 1);
}

} // namespace

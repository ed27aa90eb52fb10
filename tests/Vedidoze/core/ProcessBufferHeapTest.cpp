// The process-buffer heap: block tags, merging, lowering of the top, the
// sentinel, resizing and the device count.
#include "core/CProcessBufferHeap.h"
#include "core/array.h"
#include "core/duzProcessBufferAllocator.h"
#include "support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>

using duz::s32;

namespace
{

const s32 Arena = 0x40000;
// Available memory is reported as the free bytes less the two tag words a block would need, so an
// empty arena gives 262144 - 8 = 262136. The sentinel word takes nothing off this figure.
const s32 EmptyAvailable = 262136;

class ProcessBufferHeap : public ::testing::Test
{
protected:
    // The heap behind the free functions is shared by the whole process, so it is reset on both
    // sides of a test. A test that stops early with live blocks then cannot upset the next one.
    void SetUp() override { duz::resetProcessBufferHeap(); }
    void TearDown() override { duz::resetProcessBufferHeap(); }

    // A failed ASSERT in a helper only returns from the helper. The calling test goes on, and its
    // own checks then run without the arena.
    static void makeArena() { ASSERT_EQ(duz::setProcessBufferHeapSize(Arena), 0); }

    static s32 available() { return duz::getProcessBufferHeapAvailableMemory(); }

    // Tags of the block whose payload is p and which spans n words.
    static s32 lowerTag(void* p) { return static_cast<s32*>(p)[-1]; }
    // A block of n words covers p[-1] to p[n - 2], with the two tags at the ends. For n = 4 the
    // payload is p[0] and p[1], and the upper tag is p[2].
    static s32 upperTag(void* p, s32 n) { return static_cast<s32*>(p)[n - 2]; }
};

TEST_F(ProcessBufferHeap, NothingBeforeAnArenaExists)
{
    EXPECT_EQ(duz::allocProcessBuffer(16), nullptr);
    EXPECT_EQ(duz::allocProcessBuffer(0), nullptr);
    // With no arena there are zero free bytes, and the 8 bytes for tags are still taken off. A
    // negative result therefore means that not even an empty block fits.
    EXPECT_EQ(available(), -8);
    EXPECT_EQ(duz::dumpProcessBufferAllocations(nullptr, duz::ELL_ERROR), 0u);
    duz::releaseProcessBuffer(nullptr);
}

TEST_F(ProcessBufferHeap, BlockSizesAndTags)
{
    makeArena();
    EXPECT_EQ(available(), EmptyAvailable);

    struct Case
    {
        s32 bytes;
        s32 words;
    };
    // The word count is the payload rounded up to whole words plus two tags: 13 bytes need 4 + 2 =
    // 6 words, and 0 bytes still need the 2 tags.
    const Case cases[] = {{1, 3}, {0, 2}, {4, 3}, {5, 4}, {8, 4}, {13, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        const s32 before = available();
        void* p = duz::allocProcessBuffer(c.bytes);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 4, 0u);
        // Nothing is released between the cases, so each block lies above the one before. That is
        // why the difference is checked and not an absolute figure.
        EXPECT_EQ(before - available(), c.words * 4);
        EXPECT_EQ(lowerTag(p), c.words);
        EXPECT_EQ(upperTag(p, c.words), c.words);
    }
}

TEST_F(ProcessBufferHeap, WholeArenaFitsExactlyOnce)
{
    makeArena();
    // One byte more rounds up to 65535 payload words, and with the tags that is 65537 words
    // against the 65536 of the arena.
    EXPECT_EQ(duz::allocProcessBuffer(EmptyAvailable + 1), nullptr);
    void* all = duz::allocProcessBuffer(EmptyAvailable);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(available(), -8);
    EXPECT_EQ(duz::allocProcessBuffer(EmptyAvailable), nullptr);
    // Even an empty block needs its two tag words, so a full arena refuses it as well.
    EXPECT_EQ(duz::allocProcessBuffer(0), nullptr);
    duz::releaseProcessBuffer(all);
    EXPECT_EQ(available(), EmptyAvailable);
}

// Rounding up first and testing the size later would be wrong here: (-1 + 3) / 4 + 2 comes to 2
// words, which looks like a valid tiny block. The unchanged available memory shows that nothing
// was taken.
TEST_F(ProcessBufferHeap, NegativeRequestsNeverWrapIntoSmallOnes)
{
    makeArena();
    EXPECT_EQ(duz::allocProcessBuffer(-1), nullptr);
    EXPECT_EQ(duz::allocProcessBuffer(-4), nullptr);
    EXPECT_EQ(available(), EmptyAvailable);
}

TEST_F(ProcessBufferHeap, ReleaseBelowTheTopWaitsForTheBlocksAbove)
{
    makeArena();
    void* b1 = duz::allocProcessBuffer(8);
    const s32 afterFirst = available();
    void* b2 = duz::allocProcessBuffer(8);
    void* b3 = duz::allocProcessBuffer(8);
    const s32 afterThird = available();

    duz::releaseProcessBuffer(b2);
    // Memory only comes back when the top of the used area moves down. With b3 still above it, b2
    // is merely marked free by turning both of its tags negative.
    EXPECT_EQ(available(), afterThird);
    EXPECT_EQ(lowerTag(b2), -4);
    EXPECT_EQ(upperTag(b2, 4), -4);

    duz::releaseProcessBuffer(b3);
    // Releasing b3 lowers the top past b2 too, because b2 was already free. Both blocks come back
    // at once, and only b1 still counts.
    EXPECT_EQ(available(), afterFirst);

    duz::releaseProcessBuffer(b1);
    EXPECT_EQ(available(), EmptyAvailable);
}

// Released neighbours become one block, whichever of the two goes first.
TEST_F(ProcessBufferHeap, ReleasedNeighboursMerge)
{
    const bool lowerFirst[] = {true, false};
    for (bool lower : lowerFirst)
    {
        SCOPED_TRACE(lower ? "lower neighbour first" : "upper neighbour first");
        // Each round needs the same layout from an empty arena, or the tags and sizes of the
        // previous round would show through.
        duz::resetProcessBufferHeap();
        makeArena();
        void* b1 = duz::allocProcessBuffer(8);
        const s32 afterFirst = available();
        void* b2 = duz::allocProcessBuffer(8);
        void* b3 = duz::allocProcessBuffer(12);
        void* b4 = duz::allocProcessBuffer(8);
        const s32 afterFourth = available();

        duz::releaseProcessBuffer(lower ? b2 : b3);
        duz::releaseProcessBuffer(lower ? b3 : b2);
        // Merging alone gives nothing back, since b4 still lies above the merged block and holds
        // the top in place.
        EXPECT_EQ(available(), afterFourth);
        // One pair of negative tags spanning both blocks (4 + 5 words).
        EXPECT_EQ(lowerTag(b2), -9);
        EXPECT_EQ(upperTag(b3, 5), -9);

        duz::releaseProcessBuffer(b4);
        EXPECT_EQ(available(), afterFirst);
        duz::releaseProcessBuffer(b1);
        EXPECT_EQ(available(), EmptyAvailable);
    }
}

// A free block between two allocated ones merges both ways at once.
TEST_F(ProcessBufferHeap, ReleaseMergesWithBothNeighbours)
{
    makeArena();
    void* b1 = duz::allocProcessBuffer(4);
    void* b2 = duz::allocProcessBuffer(4);
    void* b3 = duz::allocProcessBuffer(4);
    void* b4 = duz::allocProcessBuffer(4);
    // The outer blocks go first, so that releasing b2 finds negative tags on both sides. Three
    // blocks of 3 words then become one of 9, while b4 keeps the top from dropping and wiping out
    // the case.
    duz::releaseProcessBuffer(b1);
    duz::releaseProcessBuffer(b3);
    duz::releaseProcessBuffer(b2);
    EXPECT_EQ(lowerTag(b1), -9);
    EXPECT_EQ(upperTag(b3, 3), -9);
    duz::releaseProcessBuffer(b4);
    EXPECT_EQ(available(), EmptyAvailable);
}

// The sentinel sits where the upper tag of a block below the first one would be. Its value 0 is
// not negative, so it does not read as a free neighbour, and merging or lowering the top stops
// there.
TEST_F(ProcessBufferHeap, FirstBlockNeverMergesIntoTheSentinel)
{
    makeArena();
    void* b1 = duz::allocProcessBuffer(4);
    void* b2 = duz::allocProcessBuffer(4);
    const s32 afterSecond = available();
    duz::releaseProcessBuffer(b1);
    EXPECT_EQ(static_cast<s32*>(b1)[-2], 0); // the sentinel
    EXPECT_EQ(lowerTag(b1), -3);
    EXPECT_EQ(available(), afterSecond);
    duz::releaseProcessBuffer(b2);
    EXPECT_EQ(available(), EmptyAvailable);
    EXPECT_EQ(static_cast<s32*>(b1)[-2], 0);
}

TEST_F(ProcessBufferHeap, ResizeIsRefusedWhileBlocksLive)
{
    makeArena();
    s32* block = static_cast<s32*>(duz::allocProcessBuffer(8));
    ASSERT_NE(block, nullptr);
    block[0] = 11;
    block[1] = 22;

    EXPECT_EQ(duz::setProcessBufferHeapSize(Arena), 0);
    // The size is compared in words after rounding up: 262141 bytes give 65536 words, as 262144
    // do. Asking for the size already in place succeeds even with live blocks.
    EXPECT_EQ(duz::setProcessBufferHeapSize(Arena - 3), 0); // the same number of words
    // Status 1 is the refusal to change the size while a block lives. The arena, the block's
    // contents and its tags must come through it untouched, because callers still hold pointers
    // into it.
    EXPECT_EQ(duz::setProcessBufferHeapSize(1024), 1);
    EXPECT_EQ(duz::setProcessBufferHeapSize(0), 1);
    EXPECT_EQ(block[0], 11);
    EXPECT_EQ(block[1], 22);
    EXPECT_EQ(lowerTag(block), 4);

    duz::releaseProcessBuffer(block);
    EXPECT_EQ(duz::setProcessBufferHeapSize(1024), 0);
    EXPECT_EQ(available(), 1024 - 8);
    // Size 0 frees the arena and counts as success. Afterwards the heap answers as it did before
    // an arena was made.
    EXPECT_EQ(duz::setProcessBufferHeapSize(0), 0);
    EXPECT_EQ(available(), -8);
    EXPECT_EQ(duz::allocProcessBuffer(4), nullptr);
}

TEST_F(ProcessBufferHeap, ArenaThatCannotBeAllocatedGivesStatusTwo)
{
    // Past the 32-bit allocation door: no arena is made.
    EXPECT_EQ(duz::setProcessBufferHeapSize(-1), 2);
    EXPECT_EQ(available(), -8);
}

TEST_F(ProcessBufferHeap, DumpListsAllocatedBlocksOnly)
{
    makeArena();
    void* b1 = duz::allocProcessBuffer(5);
    void* b2 = duz::allocProcessBuffer(100);
    void* b3 = duz::allocProcessBuffer(0);
    // b2 lies below b3, so it stays in the arena as a free block. The dump has to step over it to
    // reach b3.
    duz::releaseProcessBuffer(b2);

    testsupport::CapturingLogger logger;
    EXPECT_EQ(duz::dumpProcessBufferAllocations(&logger, duz::ELL_WARNING), 2u);
    ASSERT_EQ(logger.lines().size(), 2u);
    char expected[64];
    // The size listed is the payload in whole words, not the bytes asked for: 5 bytes are shown as
    // 8.
    std::snprintf(expected, sizeof(expected), "0x%08" PRIxPTR ":        8", reinterpret_cast<std::uintptr_t>(b1));
    EXPECT_EQ(logger.lines()[0].text, expected);
    EXPECT_EQ(logger.lines()[0].level, duz::ELL_WARNING);
    std::snprintf(expected, sizeof(expected), "0x%08" PRIxPTR ":        0", reinterpret_cast<std::uintptr_t>(b3));
    EXPECT_EQ(logger.lines()[1].text, expected);

    // Without a logger the blocks are still counted, so the return value can be used on its own.
    EXPECT_EQ(duz::dumpProcessBufferAllocations(nullptr, duz::ELL_ERROR), 2u);
    duz::releaseProcessBuffer(b3);
    duz::releaseProcessBuffer(b1);
}

TEST_F(ProcessBufferHeap, DevicesMakeAndFreeTheArena)
{
    testsupport::CapturingLogger logger;
    // The first device makes an arena of the default size. The second only raises the count, so
    // removing one of the two leaves the arena in place.
    duz::addProcessBufferHeapDevice();
    EXPECT_EQ(available(), EmptyAvailable);
    duz::addProcessBufferHeapDevice();
    duz::removeProcessBufferHeapDevice();
    EXPECT_EQ(available(), EmptyAvailable);

    // The last device goes while a block lives: the arena stays and the
    // block is reported.
    void* block = duz::allocProcessBuffer(12);
    duz::removeProcessBufferHeapDevice();
    // 12 bytes take 3 payload words and 2 tags, which makes 20 bytes.
    EXPECT_EQ(available(), EmptyAvailable - 20);
    EXPECT_TRUE(logger.contains("Failed to free process buffer heap due to the following allocated blocks:",
        duz::ELL_ERROR));
    ASSERT_EQ(logger.lines().size(), 2u);
    EXPECT_NE(logger.lines()[1].text.find("      12"), std::string::npos);
    EXPECT_EQ(logger.lines()[1].level, duz::ELL_ERROR);
    duz::releaseProcessBuffer(block);

    // A device made afterwards finds an arena of the right size in place.
    duz::addProcessBufferHeapDevice();
    duz::removeProcessBufferHeapDevice();
    EXPECT_EQ(available(), -8);
    // Still two lines: the final removal found no live block and had nothing to report.
    EXPECT_EQ(logger.lines().size(), 2u);
}

TEST_F(ProcessBufferHeap, OwnInstanceMakesItsDefaultArenaAndReportsLeftoversWhenDestroyed)
{
    testsupport::CapturingLogger logger;
    {
        duz::CProcessBufferHeap heap(64);
        // The constructor only notes the size. The arena is made by the first alloc, so until then
        // the heap reports no room.
        EXPECT_EQ(heap.getAvailableMemory(), -8);
        void* p = heap.alloc(4);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(heap.getAvailableMemory(), 64 - 12 - 8);
        // 64 bytes need 16 + 2 words, or 72 bytes, which is more than the whole arena of this
        // heap.
        EXPECT_EQ(heap.alloc(64), nullptr);
    }
    // The inner scope has ended, so the destructor has already run and written a heading and one
    // line for the leftover block.
    ASSERT_EQ(logger.lines().size(), 2u);
    EXPECT_EQ(logger.lines()[0].text, "Destroying process buffer heap with allocated blocks:");
    EXPECT_EQ(logger.lines()[0].level, duz::ELL_ERROR);
    EXPECT_NE(logger.lines()[1].text.find(":        4"), std::string::npos);

    logger.clear();
    {
        duz::CProcessBufferHeap heap(64);
        heap.release(heap.alloc(4));
    }
    EXPECT_TRUE(logger.lines().empty());
}

TEST_F(ProcessBufferHeap, ArraysOnTheScratchAllocatorUseTheArena)
{
    makeArena();
    {
        duz::core::array<duz::u16, duz::duzProcessBufferAllocator<duz::u16>> indices;
        for (duz::u16 i = 0; i < 100; ++i)
            indices.push_back(i);
        EXPECT_EQ(indices.size(), 100u);
        EXPECT_EQ(indices[99], 99);
        // Only a bound is checked, as the exact amount depends on how the array grows and on old
        // blocks left free below the newest one.
        EXPECT_LT(available(), EmptyAvailable);
        indices.clear();
        EXPECT_EQ(available(), EmptyAvailable);

        // Without room the array stays as it was.
        void* hog = duz::allocProcessBuffer(EmptyAvailable);
        indices.push_back(1);
        // A failed allocation drops the element without any error, so a caller can only notice it
        // by the size.
        EXPECT_EQ(indices.size(), 0u);
        duz::releaseProcessBuffer(hog);
    }
    EXPECT_EQ(available(), EmptyAvailable);
}

} // namespace

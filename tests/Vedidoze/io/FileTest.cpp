/*
 * Pins down how disk files, memory files and windows onto another file seek, read, report their
 * size and share ownership. A table runs the same moves over the same ten bytes in all three kinds
 * and states where they differ; the other tests take up one kind or one rule at a time. A window
 * takes its start from the inner file's position at the moment it is created, so the tests seek
 * the inner file first. Files made by the create functions are released with drop().
 */
#include "IoTestFixtures.h"

#include "core/DuzAlloc.h"
#include "io/CLimitReadFile.h"
#include "io/CMemoryReadFile.h"
#include "io/CReadFile.h"
#include "io/CWriteFile.h"
#include "io/IReadFile.h"
#include "io/IWriteFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

using namespace duz;
using namespace duz::io;

namespace
{

using FileTest = iotest::ScratchFolderTest;

// Each digit equals its own offset, so the bytes read show where the read began.
const std::string TEN = "0123456789";

// The order must match KIND_NAMES and the three columns of Row::expect, which are indexed by these
// values; KINDS is their count.
enum Kind
{
    DISK,
    MEMORY,
    WINDOW,
    KINDS
};
const char* const KIND_NAMES[KINDS] = {"disk", "memory", "window"};

enum Op
{
    SEEK_ABS,
    SEEK_REL,
    READ
};

struct Expect
{
    s32 result; // bool for seeks, byte count for reads
    s32 pos;
};

// One operation from one starting position, with the outcome for each kind of file.
struct Row
{
    const char* what;
    s32 startPos;
    Op op;
    // Wider than 32 bits because 0x80000000 does not fit a signed 32-bit value; the test narrows
    // it to what the call takes.
    s64 arg; // seek target, or read count (taken as unsigned 32-bit)
    Expect expect[KINDS];
};

// One table for the three kinds of file over the same ten bytes. The disk
// file follows the C library (moves past the end are allowed); memory files
// and windows are bounded at both ends, and a relative move of a window
// stops at its end.
const Row ROWS[] = {
    {"absolute seek to the end", 3, SEEK_ABS, 10, {{1, 10}, {1, 10}, {1, 10}}},
    {"absolute seek past the end", 3, SEEK_ABS, 11, {{1, 11}, {0, 3}, {0, 3}}},
    {"absolute seek before the start", 3, SEEK_ABS, -1, {{0, 3}, {0, 3}, {0, 3}}},
    {"relative seek past the end", 6, SEEK_REL, 5, {{1, 11}, {0, 6}, {1, 10}}},
    {"relative seek onto the end", 6, SEEK_REL, 4, {{1, 10}, {1, 10}, {1, 10}}},
    {"relative seek before the start", 3, SEEK_REL, -4, {{0, 3}, {0, 3}, {0, 3}}},
    {"relative seek onto the start", 3, SEEK_REL, -3, {{1, 0}, {1, 0}, {1, 0}}},
    {"read across the end", 8, READ, 5, {{2, 10}, {2, 10}, {2, 10}}},
    {"read at the end", 10, READ, 5, {{0, 10}, {0, 10}, {0, 10}}},
    {"read inside", 2, READ, 3, {{3, 5}, {3, 5}, {3, 5}}},
    {"read of a count negative as signed", 0, READ, 0x80000000LL, {{10, 10}, {0, 0}, {10, 10}}},
};

TEST_F(FileTest, SeekAndReadLimitsOfDiskMemoryAndWindowFiles)
{
    put("ten.bin", TEN);

    for (const Row& row : ROWS)
    {
        for (int k = 0; k < KINDS; ++k)
        {
            SCOPED_TRACE(std::string(row.what) + " / " + KIND_NAMES[k]);

            // Both strings are new for each combination and outlive the file, which reads from
            // them without owning them.
            std::string memory = TEN;
            std::string outer = "abcdefghij" + TEN + "ABCDEFGHIJ";
            IReadFile* inner = nullptr;
            IReadFile* file = nullptr;
            if (k == DISK)
                file = createReadFile("ten.bin");
            else if (k == MEMORY)
                file = createMemoryReadFile(&memory[0], 10, "mem", false);
            else
            {
                inner = createMemoryReadFile(&outer[0], 30, "outer", false);
                // Places the window over bytes 10 to 19 of the 30. The letters on both sides would
                // show up in a read that strayed outside.
                ASSERT_TRUE(inner->seek(10));
                file = createLimitReadFile("win", inner, 10);
            }
            ASSERT_NE(file, nullptr);
            ASSERT_TRUE(file->seek(row.startPos));
            ASSERT_EQ(file->getPos(), row.startPos);

            // Sixteen bytes are enough even for the row that asks for 0x80000000, since the file
            // has ten to give. In that row the memory file gives nothing, while the other two
            // deliver all ten.
            char buf[16];
            std::memset(buf, '.', sizeof(buf));
            s32 result = 0;
            if (row.op == SEEK_ABS)
                result = file->seek(static_cast<s32>(row.arg)) ? 1 : 0;
            else if (row.op == SEEK_REL)
                result = file->seek(static_cast<s32>(row.arg), true) ? 1 : 0;
            else
                result = file->read(buf, static_cast<u32>(row.arg));

            EXPECT_EQ(result, row.expect[k].result);
            // The position is checked after failures too: a refused seek must leave it at
            // startPos.
            EXPECT_EQ(file->getPos(), row.expect[k].pos);
            EXPECT_EQ(file->getSize(), 10);
            if (row.op == READ && result > 0)
            {
                // For example, a read of 5 from position 8 delivers 2 bytes, which must be "89".
                EXPECT_EQ(std::string(buf, static_cast<std::size_t>(result)), TEN.substr(row.startPos, result));
            }

            file->drop();
            if (inner)
                inner->drop();
        }
    }
}

TEST_F(FileTest, OnlyMemoryFilesOfferTheirBlock)
{
    char block[10] = {};
    IReadFile* mem = createMemoryReadFile(block, 10, "mem", false);
    ASSERT_TRUE(mem->seek(7));
    // A value no position can have, so that a write to it, or the lack of one, can be seen.
    s32 pos = -1;
    EXPECT_EQ(mem->getBuffer(&pos), block);
    EXPECT_EQ(pos, 7);
    EXPECT_EQ(mem->getBuffer(nullptr), block);
    EXPECT_TRUE(mem->isAllInMemory());
    EXPECT_EQ(mem->getExternalBuffer("x", &pos), nullptr);

    put("f.bin", TEN);
    IReadFile* disk = createReadFile("f.bin");
    // The window lies over a memory file, yet must not offer that file's block as its own.
    IReadFile* window = createLimitReadFile("w", mem, 2);
    for (IReadFile* f : {disk, window})
    {
        pos = -1;
        EXPECT_EQ(f->getBuffer(&pos), nullptr);
        // Still -1: a file without a block leaves the caller's variable alone.
        EXPECT_EQ(pos, -1);
        EXPECT_FALSE(f->isAllInMemory());
    }
    disk->drop();
    window->drop();
    mem->drop();
}

TEST_F(FileTest, WindowStartsAtTheInnerPositionAndCutsReadsAtItsEnd)
{
    // Each byte holds its own offset, so a value read from the window tells its place in the inner
    // file.
    std::string bytes(200, '\0');
    for (int i = 0; i < 200; ++i)
        bytes[i] = static_cast<char>(i);
    IReadFile* inner = createMemoryReadFile(&bytes[0], 200, "inner", false);
    ASSERT_TRUE(inner->seek(50));
    // Covers the inner bytes 50 to 149.
    IReadFile* window = createLimitReadFile("window", inner, 100);

    EXPECT_EQ(window->getPos(), 0);
    EXPECT_EQ(window->getSize(), 100);
    EXPECT_STREQ(window->getFileName(), "window");
    EXPECT_TRUE(window->seek(100));
    EXPECT_FALSE(window->seek(101));
    // The refused seek to 101 has not moved the position.
    EXPECT_EQ(window->getPos(), 100);

    ASSERT_TRUE(window->seek(40));
    // 40 + 500 would be far outside, but a relative move stops at the end, 100.
    EXPECT_TRUE(window->seek(500, true));
    EXPECT_EQ(window->getPos(), 100);

    ASSERT_TRUE(window->seek(90));
    char buf[30];
    // From 90 there are ten bytes left of the 30 asked for, and the first is inner byte 50 + 90 =
    // 140.
    ASSERT_EQ(window->read(buf, 30), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(static_cast<unsigned char>(buf[i]), 140 + i);
    EXPECT_EQ(window->read(buf, 30), 0);

    // The window keeps the inner file alive.
    inner->drop();
    ASSERT_TRUE(window->seek(0));
    ASSERT_EQ(window->read(buf, 1), 1);
    EXPECT_EQ(static_cast<unsigned char>(buf[0]), 50);
    window->drop();
}

// Windows over one file used to share the file's position, so reading two
// members in turn returned bytes of the wrong one.
TEST_F(FileTest, WindowsOverOneFileKeepPositionsOfTheirOwn)
{
    put("archive.bin", "AAAAAAAAAABBBBBBBBBB0123456789");
    IReadFile* inner = createReadFile("archive.bin");
    ASSERT_NE(inner, nullptr);
    // The inner file stands at 0 here, so this window covers the A bytes; the seek to 10 that
    // follows gives the next one the B bytes.
    IReadFile* a = createLimitReadFile("a", inner, 10);
    ASSERT_TRUE(inner->seek(10));
    IReadFile* b = createLimitReadFile("b", inner, 10);
    ASSERT_TRUE(inner->seek(20));

    std::string fromA, fromB;
    char c;
    for (int i = 0; i < 10; ++i)
    {
        // Reading single bytes in turn makes the two windows compete for the inner file at every
        // step.
        ASSERT_EQ(a->read(&c, 1), 1);
        fromA += c;
        ASSERT_EQ(b->read(&c, 1), 1);
        fromB += c;
        // Other users of the inner file do not disturb the windows either.
        ASSERT_TRUE(inner->seek(25));
    }
    EXPECT_EQ(fromA, std::string(10, 'A'));
    EXPECT_EQ(fromB, std::string(10, 'B'));
    EXPECT_EQ(a->getPos(), 10);
    EXPECT_EQ(b->getPos(), 10);

    ASSERT_TRUE(a->seek(3));
    // From 10 back to 6, which leaves four bytes to read; the other window stands at 3 and has
    // seven left.
    ASSERT_TRUE(b->seek(-4, true));
    EXPECT_EQ(iotest::readRest(a), std::string(7, 'A'));
    EXPECT_EQ(iotest::readRest(b), std::string(4, 'B'));

    a->drop();
    b->drop();
    inner->drop();
}

TEST_F(FileTest, MemoryFileDefaultsSetAndOwnership)
{
    // Lives on the stack, so it is not dropped. Until set() gives it a block it is invalid, has no
    // size and reads nothing.
    CMemoryReadFile empty;
    EXPECT_STREQ(empty.getFileName(), "0");
    EXPECT_FALSE(empty.isValid());
    EXPECT_EQ(empty.getSize(), 0);
    char buf[4];
    EXPECT_EQ(empty.read(buf, 4), 0);

    char block[] = "xyz";
    // A null name is accepted and becomes an empty one, replacing the default "0".
    empty.set(block, 3, nullptr);
    EXPECT_STREQ(empty.getFileName(), "");
    EXPECT_TRUE(empty.isValid());
    EXPECT_EQ(empty.read(buf, 4), 3);
    EXPECT_EQ(std::string(buf, 3), "xyz");

    // An owned block is freed with the file (the leak checker watches).
    u8* owned = DUZ_NEW u8[64];
    std::memset(owned, 7, 64);
    // The last argument hands the block over, so the test must not free it as well.
    IReadFile* file = createMemoryReadFile(owned, 64, "owned", true);
    EXPECT_EQ(file->getSize(), 64);
    file->drop();
}

TEST_F(FileTest, DiskFilesThatCannotOpenGiveNull)
{
    EXPECT_EQ(createReadFile(""), nullptr);
    EXPECT_EQ(createReadFile(nullptr), nullptr);
    EXPECT_EQ(createReadFile("missing.bin"), nullptr);
    EXPECT_EQ(createWriteFile("", false), nullptr);
    EXPECT_EQ(createWriteFile("no/such/folder/out.bin", false), nullptr);
    // Appending creates no missing folders either.
    EXPECT_EQ(createWriteFile("no/such/folder/out.bin", true), nullptr);
    // A folder is no file to read: its end offset is no size.
    std::filesystem::create_directory(Folder + "/sub");
    EXPECT_EQ(createReadFile("sub"), nullptr);
}

TEST_F(FileTest, ReadFileKeepsTheSizeMeasuredAtOpening)
{
    put("grow.bin", TEN);
    IReadFile* file = createReadFile("grow.bin");
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->getFileName(), "grow.bin");
    // The file on the disk now has 30 bytes, while the open one must go on reporting 10.
    put("grow.bin", TEN + TEN + TEN);
    EXPECT_EQ(file->getSize(), 10);
    file->drop();
}

TEST_F(FileTest, WriteFileTruncatesOrAppends)
{
    put("log.bin", std::string(20, 'x'));

    IWriteFile* app = createWriteFile("log.bin", true);
    ASSERT_NE(app, nullptr);
    // The position starts at 0 although 20 bytes are there already; the write still lands behind
    // them.
    EXPECT_EQ(app->getPos(), 0);
    EXPECT_STREQ(app->getFileName(), "log.bin");
    EXPECT_EQ(app->write("hello", 5), 5);
    app->drop();
    EXPECT_EQ(testsupport::readFile("log.bin"), std::string(20, 'x') + "hello");

    IWriteFile* trunc = createWriteFile("log.bin", false);
    ASSERT_NE(trunc, nullptr);
    EXPECT_EQ(trunc->write("abcdef", 6), 6);
    // Moving back to 2 makes the next write replace "c" instead of adding to the end.
    EXPECT_TRUE(trunc->seek(2));
    EXPECT_EQ(trunc->write("Z", 1), 1);
    // Writing "Z" moved the position to 3, so one step back gives 2.
    EXPECT_TRUE(trunc->seek(-1, true));
    EXPECT_EQ(trunc->getPos(), 2);
    trunc->drop();
    EXPECT_EQ(testsupport::readFile("log.bin"), "abZdef");
}

} // namespace

// The helpers every other test builds on: the byte writer's orders and
// patches, and temporary folders that clean up after themselves.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

using testsupport::ByteWriter;
using testsupport::TempDir;

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Compares the writer's whole output with byte lists written out by hand, so width, order and
// padding are checked together, and tries the temporary folder on the real file system. The folder
// test asks stat through exists() because its last check comes after the TempDir itself is gone.
// Each test makes its own writers or folders, so no state passes between them.
bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TEST(ByteWriterTest, NumbersComeOutInTheAskedOrder)
{
    ByteWriter le;
    le.u8(0xAB).u16(0x1234).u32(0x89ABCDEF).s16(-2).u64(0x0102030405060708ull);
    EXPECT_EQ(le.data(), (Bytes{0xAB, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0xFE, 0xFF, 8, 7, 6, 5, 4, 3, 2, 1}));

    ByteWriter be(ByteWriter::BigEndian);
    be.u16(0x1234).u32(0x89ABCDEF).s32(-2).u64(0x0102030405060708ull);
    EXPECT_EQ(be.data(), (Bytes{0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF, 0xFF, 0xFF, 0xFF, 0xFE, 1, 2, 3, 4, 5, 6, 7, 8}));

    // Explicit orders ignore the writer's.
    ByteWriter mixed(ByteWriter::BigEndian);
    mixed.u16le(0x1234).u32le(1).u16be(0x1234);
    EXPECT_EQ(mixed.data(), (Bytes{0x34, 0x12, 1, 0, 0, 0, 0x12, 0x34}));

    ByteWriter floats;
    // 1.0f is 0x3F800000, low byte first here; -2.0f is 0xC0000000, high byte first by request;
    // 0.5 as a double is 0x3FE0000000000000, low byte first again.
    floats.f32(1.0f).f32be(-2.0f).f64(0.5);
    EXPECT_EQ(floats.data(), (Bytes{0, 0, 0x80, 0x3F, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}));
}

TEST(ByteWriterTest, TextFillAlignmentAndPatches)
{
    ByteWriter w(ByteWriter::BigEndian);
    const size_t length = w.size();
    // 4 + 3 + 2 bytes make 9, so alignTo(4) adds three 0xEE to reach 12; the fill makes 14 and
    // alignTo(1) adds nothing. The patched length is 14 - 4 = 10.
    w.u32(0).textz("ab").text("cd").alignTo(4, 0xEE).fill(2, 0x55).alignTo(1);
    w.patchU32(length, static_cast<std::uint32_t>(w.size() - 4));
    EXPECT_EQ(w.data(), (Bytes{0, 0, 0, 10, 'a', 'b', 0, 'c', 'd', 0xEE, 0xEE, 0xEE, 0x55, 0x55}));
    EXPECT_EQ(w.str().size(), 14u);

    w.setOrder(ByteWriter::LittleEndian);
    // A patch follows the order set at the time of the call, not the one the bytes were written
    // in: 0x0102 now lands as 2, 1.
    w.patchU16(12, 0x0102);
    w.patchU8(0, 9);
    EXPECT_EQ(w.data()[0], 9);
    EXPECT_EQ(w.data()[12], 2);
    EXPECT_EQ(w.data()[13], 1);

    const Bytes taken = w.take();
    EXPECT_EQ(taken.size(), 14u);
    EXPECT_EQ(w.size(), 0u);
}

TEST(ByteWriterDeathTest, PatchBeyondTheEndIsCaught)
{
    ByteWriter w;
    w.u16(0);
    // Four bytes at offset 0 do not fit in the two written; below, offset 2 is the first one past
    // the end.
    EXPECT_DEATH(w.patchU32(0, 1), "beyond the 2 bytes written");
    EXPECT_DEATH(w.patchU8(2, 1), "beyond");
}

TEST(TempDirTest, FilesRoundTripAndTheFolderGoesAway)
{
    std::string folder;
    {
        TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        folder = dir.path();
        EXPECT_EQ(folder.rfind("/tmp/rookmere-test-", 0), 0u);
        EXPECT_TRUE(exists(folder));

        const Bytes binary = {0, 1, 0xFF, 0, '\n', '\r'};
        const std::string path = dir.write("deep/er/data.bin", binary);
        EXPECT_EQ(path, folder + "/deep/er/data.bin");
        Bytes back;
        ASSERT_TRUE(testsupport::readFile(path, back));
        EXPECT_EQ(back, binary);

        EXPECT_FALSE(dir.write("empty.txt", std::string()).empty());
        // Starts out filled, so the check below shows that reading an empty file clears the
        // string.
        std::string text = "not empty";
        ASSERT_TRUE(testsupport::readFile(dir.file("empty.txt"), text));
        EXPECT_TRUE(text.empty());

        EXPECT_EQ(dir.makeDir("a/b"), folder + "/a/b");
        EXPECT_TRUE(exists(folder + "/a/b"));
        EXPECT_FALSE(testsupport::readFile(dir.file("missing"), text));
        // Unlike dir.write above, which made deep/er itself, writeFile does not create missing
        // folders.
        EXPECT_FALSE(testsupport::writeFile(dir.file("no/such/folder/f"), std::string("x")));

        TempDir other;
        EXPECT_NE(other.path(), folder);
    }
    EXPECT_FALSE(exists(folder));
}

} // namespace

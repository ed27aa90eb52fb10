// The loaders' bounded reader over a file on disk (read in blocks) and over
// a file in memory (read in place): fields across block boundaries, seeks,
// long reads, a file moved under the reader, reads past the end, a file
// shorter than its size says, and where the file stands afterwards.
#include "core/DuzAlloc.h"
#include "io/IReadFile.h"
#include "scene/loaders/CBoundedReader.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace duz;
using duz::scene::CBoundedReader;

namespace
{

// 200,000 bytes: byte i is i * 7 + (i >> 8), so every offset reads apart.
std::vector<u8> boundedPattern()
{
    std::vector<u8> bytes(200000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<u8>(i * 7 + (i >> 8));
    return bytes;
}

u32 patternLe32(const std::vector<u8>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<u32>(b[at + 3]) << 24;
}

// A file whose size claims more bytes than it holds.
class LyingSizeFile : public io::IReadFile
{
public:
    LyingSizeFile(io::IReadFile* inner, s32 claimed) : Inner(inner), Claimed(claimed) {}
    ~LyingSizeFile() override { Inner->drop(); }
    s32 read(void* buffer, u32 size) override { return Inner->read(buffer, size); }
    bool seek(s32 pos, bool relative) override { return Inner->seek(pos, relative); }
    s32 getSize() const override { return Claimed; }
    s32 getPos() const override { return Inner->getPos(); }
    const c8* getFileName() const override { return "lying"; }

private:
    io::IReadFile* Inner;
    s32 Claimed;
};

class BoundedReading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Pattern = boundedPattern();
        ASSERT_FALSE(Dir.path().empty());
        Path = Dir.write("pattern.bin", Pattern);
    }

    //! Both kinds of file over the pattern: 0 on disk, 1 in memory.
    io::IReadFile* open(int kind)
    {
        if (kind == 0)
            return io::createReadFile(Path.c_str());
        u8* copy = DUZ_NEW u8[Pattern.size()];
        std::memcpy(copy, Pattern.data(), Pattern.size());
        return io::createMemoryReadFile(copy, static_cast<s32>(Pattern.size()), "pattern", true);
    }

    std::vector<u8> Pattern;
    testsupport::TempDir Dir;
    std::string Path;
};

TEST_F(BoundedReading, FieldsAcrossBlocksSeeksAndLongReads)
{
    for (int kind = 0; kind < 2; ++kind)
    {
        SCOPED_TRACE(kind ? "in memory" : "on disk");
        io::IReadFile* file = open(kind);
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(file->seek(3));
        {
            CBoundedReader in(file);
            EXPECT_EQ(in.tell(), 3);
            EXPECT_EQ(in.size(), 200000);

            // 4-byte fields from offset 3 up to a block's end and over it.
            for (s64 at = 3; at + 4 <= 65536 + 40; at += 4)
            {
                u32 v = 0;
                ASSERT_TRUE(in.readU32(v)) << at;
                ASSERT_EQ(v, patternLe32(Pattern, static_cast<size_t>(at))) << at;
            }

            // Other code moves the file; the reader reads on from its own place.
            const s64 here = in.tell();
            file->seek(0);
            u8 b = 0;
            ASSERT_TRUE(in.readU8(b));
            EXPECT_EQ(b, Pattern[static_cast<size_t>(here)]);

            // Backwards, then a read longer than a block, then forwards.
            ASSERT_TRUE(in.seek(65530));
            std::vector<u8> longRead(70000);
            ASSERT_TRUE(in.readBytes(longRead.data(), 70000));
            EXPECT_TRUE(std::equal(longRead.begin(), longRead.end(), Pattern.begin() + 65530));
            ASSERT_TRUE(in.skip(1000));
            u16 h = 0;
            in.setBigEndian(true);
            ASSERT_TRUE(in.readU16(h));
            EXPECT_EQ(h, Pattern[136530] << 8 | Pattern[136531]);

            // Up to the end exactly, then nothing more; the target is kept.
            ASSERT_TRUE(in.seek(199996));
            u32 last = 0;
            ASSERT_TRUE(in.readU32(last));
            EXPECT_TRUE(in.atEnd());
            u32 kept = 77;
            EXPECT_FALSE(in.readU32(kept));
            EXPECT_EQ(kept, 77u);
            EXPECT_TRUE(in.failed());
            EXPECT_FALSE(in.readU8(b)); // stays failed
        }
        file->drop();
    }
}

TEST_F(BoundedReading, TheFileStandsWhereReadingStopped)
{
    for (int kind = 0; kind < 2; ++kind)
    {
        SCOPED_TRACE(kind ? "in memory" : "on disk");
        io::IReadFile* file = open(kind);
        {
            CBoundedReader in(file);
            u32 v = 0;
            ASSERT_TRUE(in.seek(1000) && in.readU32(v));
        }
        EXPECT_EQ(file->getPos(), 1004);
        file->drop();
    }
}

TEST_F(BoundedReading, AFileShorterThanItsSizeFailsAtTheFirstMissingByte)
{
    // The file holds 200,000 bytes and claims 300,000: every read of bytes
    // that are there succeeds, the first that needs one more fails.
    LyingSizeFile file(io::createReadFile(Path.c_str()), 300000);
    CBoundedReader in(&file);
    EXPECT_TRUE(in.canRead(300000));
    ASSERT_TRUE(in.seek(199990));
    u8 tail[10];
    ASSERT_TRUE(in.readBytes(tail, 10));
    EXPECT_EQ(tail[9], Pattern[199999]);
    u8 b = 0;
    EXPECT_FALSE(in.readU8(b));
    EXPECT_TRUE(in.failed());
}

} // namespace

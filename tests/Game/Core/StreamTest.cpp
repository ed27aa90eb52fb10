/*
 * Checks the byte streams: BufferStream over memory, FileStream and ResStream over disk files, and
 * DataStream, which reads and writes numbers and strings through another stream in a chosen byte
 * order. The tests prepare known bytes, pass them through a stream and compare the values, the
 * returned counts and the position reached. Reading and writing share one position, so a
 * BufferStream just written to needs a seek to the start before it is read back. Where an error
 * may be logged, standard output is captured, and the file tests work in a scratch folder.
 */
#include "Core/BufferStream.h"
#include "Core/DataStream.h"
#include "Core/FileStream.h"
#include "core/DuzAlloc.h"
#include "support/DataTableWriter.h"
#include "support/ScratchFolderTest.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using testsupport::DataTableWriter;

namespace
{

// A caller-supplied stream over a copy of bytes, read through a DataStream.
struct StreamOverBytes
{
    StreamOverBytes(const std::string& bytes, DataStream::endian e)
        : storage(bytes.begin(), bytes.end()), buffer(0, static_cast<int>(storage.size()), storage.data()),
          data(buffer, e)
    {
    }
    // The order of these members matters: buffer points into storage and data reads through
    // buffer, and members are initialised in the order they are declared.
    std::vector<char> storage;
    BufferStream buffer;
    DataStream data;
};

std::string bufferStreamContents(BufferStream& s)
{
    // The position is noted here and restored at the end, so a test can look at the bytes without
    // disturbing later reads or writes.
    const int at = s.Tell();
    s.Seek(0, 0);
    std::string out(static_cast<size_t>(s.Length()), '\0');
    s.Read(&out[0], s.Length());
    s.Seek(at, 0);
    return out;
}

} // namespace

TEST(DataStreamTest, ReadsNumbersInEitherOrder)
{
    // The length is given because the bytes begin with zeros, where a plain C string would end.
    // Big-endian they make 1 × 256 + 2 = 258, little-endian 0x02010000 = 33619968.
    const std::string bytes("\x00\x00\x01\x02", 4);
    EXPECT_EQ(StreamOverBytes(bytes, DataStream::BIG).data.ReadInt(), 258);
    EXPECT_EQ(StreamOverBytes(bytes, DataStream::LITTLE).data.ReadInt(), 33619968);

    // Sign extension of the 16-bit and 8-bit reads, zero extension of the
    // unsigned ones.
    StreamOverBytes s(std::string("\xFF\xFE\xFF\xFE\x80\x80\x02", 7), DataStream::BIG);
    EXPECT_EQ(s.data.ReadShort(), -2);
    EXPECT_EQ(s.data.ReadUnsignedShort(), 65534);
    EXPECT_EQ(s.data.ReadByte(), -128);
    EXPECT_EQ(s.data.ReadUnsignedByte(), 128);
    EXPECT_TRUE(s.data.ReadBoolean());
    // Past the end: zeros.
    EXPECT_EQ(s.data.ReadInt(), 0);
    EXPECT_FALSE(s.data.ReadBoolean());
}

TEST(DataStreamTest, FloatsAreSwappedAsOneWord)
{
    DataTableWriter t;
    // 1e-3f has no exact binary form, but the comparison can still be exact because the four bytes
    // are only reordered, never converted.
    t.f32(-1.5f).f32(1e-3f);
    StreamOverBytes big(t.str(), DataStream::BIG);
    EXPECT_EQ(big.data.ReadFloat(), -1.5f);
    EXPECT_EQ(big.data.ReadFloat(), 1e-3f);

    testsupport::ByteWriter le(testsupport::ByteWriter::LittleEndian);
    le.f32(3.25f);
    EXPECT_EQ(StreamOverBytes(le.str(), DataStream::LITTLE).data.ReadFloat(), 3.25f);
}

TEST(DataStreamTest, WritesReadBackInBothOrders)
{
    for (DataStream::endian e : {DataStream::BIG, DataStream::LITTLE})
    {
        BufferStream buffer(0, 0, nullptr);
        DataStream out(buffer, e);
        out.WriteInt(-123456);
        // Too wide for 16 bits: only the low part, 0x2345, is stored, and the 1 above it is lost.
        out.WriteShort(0x12345);
        out.WriteFloat(0.75f);
        out.WriteByte(-3);
        out.WriteBoolean(true);
        out.WriteUTF("hello");
        // The last two terms are WriteUTF's 16-bit length and the five characters; no terminator
        // is stored.
        EXPECT_EQ(buffer.Length(), 4 + 2 + 4 + 1 + 1 + 2 + 5);

        buffer.Seek(0, 0);
        DataStream in(buffer, e);
        EXPECT_EQ(in.ReadInt(), -123456);
        EXPECT_EQ(in.ReadUnsignedShort(), 0x2345);
        EXPECT_EQ(in.ReadFloat(), 0.75f);
        EXPECT_EQ(in.ReadByte(), -3);
        EXPECT_TRUE(in.ReadBoolean());
        char text[16];
        EXPECT_TRUE(in.ReadUTF(text, sizeof text));
        EXPECT_STREQ(text, "hello");
    }
    // Big-endian puts the high byte first.
    BufferStream buffer(0, 0, nullptr);
    DataStream out(buffer, DataStream::BIG);
    out.WriteInt(0x01020304);
    EXPECT_EQ(bufferStreamContents(buffer), std::string("\x01\x02\x03\x04", 4));
}

TEST(DataStreamTest, PeeksDoNotMove)
{
    StreamOverBytes s(std::string("\x81\x02\x03\x04", 4), DataStream::BIG);
    // The shorter peeks are not sign-extended: 0x81 comes back as 129, not -127. Peek4 fills the
    // whole int, so there the high bit makes the value negative.
    EXPECT_EQ(s.data.Peek1(), 0x81);
    EXPECT_EQ(s.data.Peek2(), 0x8102);
    EXPECT_EQ(s.data.Peek4(), static_cast<int>(0x81020304u));
    EXPECT_EQ(s.data.Tell(), 0);
}

TEST(DataStreamTest, AllocatedStrings)
{
    DataTableWriter t;
    // The two-argument str stores a length that need not match the bytes after it: -1 with none,
    // then 1000 with three.
    t.str("").str("abc").str(-1, "").str(1000, "xyz");
    StreamOverBytes s(t.str(), DataStream::BIG);

    char* empty = s.data.ReadAndAllocateString();
    // An empty string is still a real allocation, so null is left to mean refusal. The caller owns
    // the result and releases it with CustomFree.
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    CustomFree(empty);

    char* abc = s.data.ReadAndAllocateString();
    ASSERT_NE(abc, nullptr);
    EXPECT_STREQ(abc, "abc");
    CustomFree(abc);

    // A negative length and one beyond the bytes that follow are refused.
    testing::internal::CaptureStdout();
    EXPECT_EQ(s.data.ReadAndAllocateString(), nullptr);
    EXPECT_EQ(s.data.ReadAndAllocateString(), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR: "), std::string::npos);
}

// ReadString and ReadUTF keep what fits (capacity - 1 characters), skip the
// rest, and refuse lengths the data cannot hold.
TEST(DataStreamTest, BoundedStrings)
{
    struct Case
    {
        const char* name;
        int storedLength;
        std::string bytes;
        int capacity;
        bool fits;
        const char* text;
        int nextInt; // the int after the string, to show where reading went on
    };
    // For capacity 8 the ten characters are cut to seven and the other three skipped, so the next
    // read finds 77. With capacity 1 only the terminator fits.
    const std::vector<Case> cases = {
        {"fits", 3, "abc", 8, true, "abc", 77},
        {"exactly capacity - 1", 7, "abcdefg", 8, true, "abcdefg", 77},
        {"cut", 10, "abcdefghij", 8, false, "abcdefg", 77},
        {"capacity 1", 3, "abc", 1, false, "", 77},
        {"negative", -5, "", 8, false, "", 77},
    };
    for (const Case& c : cases)
    {
        for (bool utf : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (utf ? " (UTF)" : ""));
            DataTableWriter t;
            if (utf)
                t.i16(static_cast<int16_t>(c.storedLength)).raw(c.bytes);
            else
                t.str(c.storedLength, c.bytes);
            t.i32(77);
            StreamOverBytes s(t.str(), DataStream::BIG);
            char buffer[8];
            // Filled with a letter and no terminator, so text that was not written or not ended
            // would fail the string comparison.
            std::memset(buffer, 'Z', sizeof buffer);
            testing::internal::CaptureStdout();
            const bool fits = utf ? s.data.ReadUTF(buffer, c.capacity) : s.data.ReadString(buffer, c.capacity);
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(fits, c.fits);
            EXPECT_STREQ(buffer, c.text);
            EXPECT_EQ(s.data.ReadInt(), c.nextInt);
        }
    }

    // A length past the end: nothing copied, nothing beyond the data read.
    DataTableWriter t;
    t.str(1 << 30, "abc");
    StreamOverBytes s(t.str(), DataStream::BIG);
    char buffer[8] = "old";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(s.data.ReadString(buffer, sizeof buffer));
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(buffer, "");
}

TEST(BufferStreamTest, OwnedStorageGrowsAndKeepsBytes)
{
    BufferStream s(0, 0, nullptr);
    EXPECT_TRUE(s.IsOpen());
    EXPECT_EQ(s.Capacity(), 1024);
    std::string first(1000, 'a');
    EXPECT_EQ(s.Write(first.data(), 1000), 1000);
    EXPECT_EQ(s.Capacity(), 1024);

    // 1000 + 100 > 1024: twice what is needed.
    std::string second(100, 'b');
    EXPECT_EQ(s.Write(second.data(), 100), 100);
    EXPECT_EQ(s.Capacity(), 2200);
    EXPECT_EQ(s.Length(), 1100);
    EXPECT_EQ(bufferStreamContents(s), first + second);

    // Growth from the inline buffer to at least 1024.
    BufferStream small(0, 10, nullptr);
    // Reserving doubles the request, 1030 × 2 = 2060, but leaves the length at 10: capacity is
    // room, not valid data.
    EXPECT_TRUE(small.ReserveBuffer(1030));
    EXPECT_EQ(small.Capacity(), 2060);
    EXPECT_EQ(small.Length(), 10);

    // Close returns to the empty inline buffer.
    s.Close();
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(s.Capacity(), 1024);
}

TEST(BufferStreamTest, SuppliedBytesAreNeverWrittenPast)
{
    // Ten digits, the literal's terminator at index 10 and a marker at 11. The stream is told of
    // ten bytes, so the last two must stay as they are.
    char storage[12] = "0123456789";
    storage[11] = '!';
    BufferStream s(0, 10, storage);
    EXPECT_FALSE(s.Owns());
    s.Seek(6, 0);
    // From position 6 there is room for four of the six, and Write returns what it stored. A
    // further write at the end stores nothing and returns 0.
    EXPECT_EQ(s.Write("abcdef", 6), 4);
    EXPECT_EQ(std::string(storage, 12), std::string("012345abcd\0!", 12));
    EXPECT_EQ(s.Write("x", 1), 0);

    // Copying from another stream is held to the same bound.
    char source[] = "ABCDEFGH";
    BufferStream from(0, 8, source);
    s.Seek(8, 0);
    EXPECT_EQ(s.Write(from, 8), 2);
    EXPECT_EQ(std::string(storage, 12), std::string("012345abAB\0!", 12));
}

TEST(BufferStreamTest, Seeks)
{
    struct Case
    {
        const char* name;
        bool owned;
        int mode;
        int offset;
        int whence;
        int expected;
    };
    // Each starts at position 4 of 10 valid bytes.
    const std::vector<Case> cases = {
        {"from start", true, 0, 7, 0, 7},
        {"from position", true, 0, -3, 1, 1},
        {"from end", true, 0, -2, 2, 8},
        {"before the start", true, 0, -50, 1, 0},
        {"to the length", false, 0, 10, 0, 10},
        {"past supplied bytes", false, 2, 11, 0, 4},
        {"past owned bytes, mode 0", true, 0, 11, 0, 4},
        {"past owned bytes, mode 2", true, 2, 5000, 0, 10},
        {"unknown whence", true, 0, 1, 7, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        char storage[10] = {};
        BufferStream s(c.mode, 10, c.owned ? nullptr : storage);
        s.Seek(4, 0);
        s.Seek(c.offset, c.whence);
        EXPECT_EQ(s.Tell(), c.expected);
        if (c.owned && c.mode == 2 && c.offset > 10)
        {
            EXPECT_GE(s.Capacity(), c.offset);
        }
    }
}

TEST(BufferStreamTest, OneByteLengthStrings)
{
    // The literals are split because a, b and c are hex digits and would be taken into the escape
    // before them.
    std::string bytes = std::string("\x03" "abc", 4) + std::string("\x00", 1) + std::string("\x05" "ab", 3) ;
    BufferStream s(0, static_cast<int>(bytes.size()), &bytes[0]);
    char* text = nullptr;
    // The result counts the length byte too: 1 + 3 = 4, and 1 for an empty string, which leaves 0
    // to mean failure.
    EXPECT_EQ(s.ReadString(&text), 4);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "abc");
    CustomFree(text);
    EXPECT_EQ(s.ReadString(&text), 1);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    CustomFree(text);
    // Five promised, two there.
    testing::internal::CaptureStdout();
    EXPECT_EQ(s.ReadString(&text), 0);
    testing::internal::GetCapturedStdout();
    // Until this read, text still held the pointer freed above, so a failed read has to overwrite
    // it with null.
    EXPECT_EQ(text, nullptr);

    // 0x90 is -112 as a signed byte; taken as 144 it would also promise more than the three bytes
    // there.
    std::string negative("\x90" "abc", 4);
    BufferStream n(0, 4, &negative[0]);
    testing::internal::CaptureStdout();
    EXPECT_EQ(n.ReadString(&text), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(text, nullptr);
}

// Tables of records longer or shorter than their reader: a reader that
// notes where the record ends lands on the next one either way.
TEST(DataStreamTest, GmapRecordsAreSkippedToTheirEnd)
{
    DataTableWriter t;
    t.count(3);
    t.beginRecord().i32(1).str("one").i32(999).str("extra").endRecord();
    t.beginRecord().i32(2).endRecord(); // shorter: no name
    t.beginRecord().i32(3).str("three").endRecord();
    StreamOverBytes s(t.str(), DataStream::BIG);

    std::vector<std::string> names;
    std::vector<int> ids;
    const int count = s.data.ReadInt();
    for (int i = 0; i < count; ++i)
    {
        const int length = s.data.ReadInt();
        // The length counts the bytes after itself, so it must be read before the end is worked
        // out.
        const int end = s.data.Tell() + length;
        ids.push_back(s.data.ReadInt());
        char name[16];
        // In the short second record, a name read here would take the next record's length for its
        // own.
        if (s.data.Tell() < end)
            s.data.ReadString(name, sizeof name);
        else
            name[0] = 0;
        names.push_back(name);
        // Jumps over the 999 and the extra text of the first record, which this reader does not
        // know.
        if (s.data.Tell() != end)
            s.data.Seek(end, 0);
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(names, (std::vector<std::string>{"one", "", "three"}));
}

class FileStreamTest : public testsupport::ScratchFolderTest
{
};

TEST_F(FileStreamTest, OpenModes)
{
    struct Case
    {
        int mode;
        bool existingOpens;   // opens a file that exists
        bool missingOpens;    // opens (creates) a file that does not
        bool truncates;
        bool writesAppend;
    };
    // Modes 0 to 3 need an existing file, and 0 and 1 refuse writes. 8 and 10 add at the end; 16,
    // 32 and 33 empty the file first; these five also create a missing one. 4 and 64 open nothing.
    const std::vector<Case> cases = {
        {0, true, false, false, false},  {1, true, false, false, false},  {2, true, false, false, false},
        {3, true, false, false, false},  {8, true, true, false, true},     {10, true, true, false, true},
        {16, true, true, true, false},   {32, true, true, true, false},   {33, true, true, true, false},
        {4, false, false, false, false}, {64, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        put("existing.bin", "abcd");
        // Creating modes leave this file behind, so it has to go before the next one is tried.
        // Often there is none, and the result is ignored.
        std::remove("missing.bin");
        FileStream existing("existing.bin", c.mode);
        EXPECT_EQ(existing.IsValid(), c.existingOpens);
        EXPECT_EQ(existing.IsOpen(), c.existingOpens);
        if (c.existingOpens)
        {
            EXPECT_EQ(existing.Size(), c.truncates ? 0 : 4);
            const bool writable = c.mode != 0 && c.mode != 1;
            EXPECT_EQ(existing.Write("XY", 2), writable ? 2 : 0);
            // Closed first, so that the bytes are in the file before it is read back. In modes 2
            // and 3 they replace the first two, giving XYcd.
            existing.Close();
            const std::string expected =
                !writable ? "abcd" : c.truncates ? "XY" : c.writesAppend ? "abcdXY" : "XYcd";
            EXPECT_EQ(testsupport::readFile("existing.bin"), expected);
        }
        FileStream missing("missing.bin", c.mode);
        EXPECT_EQ(missing.IsValid(), c.missingOpens);
    }
}

TEST_F(FileStreamTest, WholeFileHelpers)
{
    put("data.bin", "hello");
    int size = -1;
    void* bytes = FileStream::Load("data.bin", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(std::string(static_cast<char*>(bytes), 5), "hello");
    FileStream::Unload(bytes);

    EXPECT_EQ(FileStream::Load("nope.bin", &size), nullptr);
    // A failed load also sets the size, so the 5 from the load above does not linger.
    EXPECT_EQ(size, 0);

    EXPECT_TRUE(FileStream::Exist("data.bin"));
    EXPECT_FALSE(FileStream::Exist("nope.bin"));
    FileStream f;
    EXPECT_TRUE(f.Create("made.bin"));
    EXPECT_FALSE(f.IsOpen());
    EXPECT_TRUE(FileStream::Exist("made.bin"));
    EXPECT_TRUE(FileStream::Delete("made.bin"));
    EXPECT_FALSE(FileStream::Exist("made.bin"));
    EXPECT_FALSE(FileStream::Delete("made.bin"));
    // A name that does not fit the path buffer is refused, not cut.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(FileStream::Delete(std::string(300, 'n').c_str()));
    testing::internal::GetCapturedStdout();

    // A stream over a loaded file, and over a missing one.
    ResStream res("data.bin", 1);
    EXPECT_TRUE(res.IsOpen());
    EXPECT_EQ(res.Length(), 5);
    char text[6] = {};
    // Ten are asked for and five are there; the zeroed sixth byte of text then ends the string.
    EXPECT_EQ(res.Read(text, 10), 5);
    EXPECT_STREQ(text, "hello");
    ResStream none("nope.bin", 1);
    EXPECT_FALSE(none.IsOpen());
    EXPECT_EQ(DataStream(none, DataStream::BIG).ReadInt(), 0);
}

TEST_F(FileStreamTest, CopiesBetweenStreamsInChunks)
{
    std::string big;
    // The 26-letter cycle would show a dropped or repeated piece, unless its length were a
    // multiple of 26.
    for (int i = 0; i < 5000; ++i)
        big.push_back(static_cast<char>('a' + i % 26));
    BufferStream source(0, static_cast<int>(big.size()), &big[0]);
    {
        // The inner block destroys this stream, so the file is complete before it is read back.
        FileStream out("copy.bin", 32);
        EXPECT_EQ(out.Write(source, 5000), 5000);
    }
    EXPECT_EQ(testsupport::readFile("copy.bin"), big);

    FileStream in("copy.bin", 1);
    char peeked[3] = {};
    // 26 is one full cycle, so the next letters are a and b again.
    in.Seek(26, 0);
    EXPECT_EQ(in.Peek(peeked, 2), 2);
    EXPECT_EQ(std::string(peeked), "ab");
    EXPECT_EQ(in.Tell(), 26);
}

// Byte streams over memory and over files opened by path, and byte buffers.
#include "base/ev_file.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// Drives swf::ev_file over a caller's bytes, growing buffers, files opened by path, stdio handles
// and a null SDL handle, then the swf::membuf storage by itself. Results, positions and end marks
// are checked step by step, and most steps start where the one before left the stream, so their
// order matters.
TEST(SwfMemoryStream, SeekTable)
{
    unsigned char bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    swf::ev_file f(swf::ev_file::memory_buffer, 10, bytes);
    // The rows run in order on one stream. A target outside the data returns 4 and still moves to
    // the nearer end: 11 lands on 10 and -1 on 0. Standing at the end is enough for the end mark,
    // with no read needed.
    const struct
    {
        int target;
        int result;
        int position;
        bool eof;
    } cases[] = {{4, 0, 4, false}, {10, 0, 10, true}, {11, 4, 10, true}, {-1, 4, 0, false}, {0, 0, 0, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(f.set_position(c.target), c.result) << c.target;
        EXPECT_EQ(f.tell(), c.position) << c.target;
        EXPECT_EQ(f.get_eof(), c.eof) << c.target;
    }
    EXPECT_EQ(f.go_to_end(), 0);
    EXPECT_EQ(f.tell(), 10);
}

TEST(SwfMemoryStream, FixedSizeRefusesToGrowAndGrowingGrows)
{
    unsigned char bytes[4] = {1, 2, 3, 4};
    {
        swf::ev_file fixed(swf::ev_file::memory_buffer, 4, bytes);
        fixed.set_position(2);
        // The low byte goes first, so AA lands in bytes[2] and BB in bytes[3]. The result is the
        // number of bytes written.
        EXPECT_EQ(fixed.write_le16(0xBBAA), 2);
        EXPECT_EQ(fixed.write_byte(9), 0) << "past the end";
        EXPECT_EQ(fixed.tell(), 4);
        EXPECT_EQ(fixed.get_memory_buffer()->data(), bytes) << "the caller's bytes, not a copy";
    }
    // Read after the stream has gone, from the caller's own array.
    EXPECT_EQ(bytes[2], 0xAA);
    EXPECT_EQ(bytes[3], 0xBB);

    swf::ev_file growing(swf::ev_file::memory_buffer);
    EXPECT_EQ(growing.write_le32(0x04030201), 4);
    // The terminating zero is written too: 4 + 2 + 1 = 7.
    growing.write_string("ab");
    EXPECT_EQ(growing.tell(), 7);
    growing.set_position(0);
    EXPECT_EQ(growing.read_le32(), 0x04030201u);
    // 'a' is 0x61 and 'b' is 0x62, low byte first.
    EXPECT_EQ(growing.read_le16(), 0x6261u);
    EXPECT_EQ(growing.read_byte(), 0);
    // A short read: the missing bytes read as zero.
    growing.set_position(6);
    EXPECT_EQ(growing.read_le32(), 0u);
    // Reading past the end does not grow the buffer.
    EXPECT_EQ(growing.get_memory_buffer()->size(), 7);
}

TEST(SwfMemoryStream, ReadStringAndCopies)
{
    const char text[] = "name=value;rest";
    // Leaves out the literal's terminating zero, so the stream holds 15 bytes.
    swf::ev_file f(swf::ev_file::memory_buffer, static_cast<int>(sizeof text - 1),
                   const_cast<char*>(text));
    char buffer[32];
    // The delimiter is consumed but neither stored nor counted, so the next read starts at
    // "value".
    EXPECT_EQ(f.read_string(buffer, 32, '='), 4);
    EXPECT_STREQ(buffer, "name");
    EXPECT_EQ(f.read_string(buffer, 4, ';'), -1) << "four bytes without the delimiter";
    EXPECT_STREQ(buffer, "val");
    // Offset 11 is the first letter of "rest".
    f.set_position(11);
    // The data runs out before the delimiter.
    EXPECT_EQ(f.read_string(buffer, 32, ';'), -1);
    EXPECT_STREQ(buffer, "rest");

    f.set_position(5);
    swf::membuf tail;
    // Copies from the current position, not from the start.
    f.copy_to(&tail);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tail.data()), static_cast<size_t>(tail.size())),
              "value;rest");

    f.set_position(0);
    swf::ev_file sink(swf::ev_file::memory_buffer);
    sink.copy_from(&f);
    EXPECT_EQ(sink.tell(), static_cast<int>(sizeof text - 1)) << "no stale byte after the last read";
}

TEST(SwfMemoryStream, PlaceholderBackEndEndsCopies)
{
    swf::ev_file sdl(static_cast<SDL_RWops*>(nullptr), true);
    // The end mark stays false here, so a copy that waited for it alone would never finish; it has
    // to stop when a read brings nothing.
    EXPECT_FALSE(sdl.get_eof());
    swf::membuf out;
    sdl.copy_to(&out); // must come back though the end never comes
    EXPECT_EQ(out.size(), 0);
    swf::ev_file sink(swf::ev_file::memory_buffer);
    sink.copy_from(&sdl);
    EXPECT_EQ(sink.tell(), 0);
    char buffer[8];
    EXPECT_EQ(sdl.read_string(buffer, 8, '\n'), -1);
}

class SwfPathStream : public ::testing::Test
{
protected:
    // googletest builds a new fixture for each test, so tests do not share a directory.
    testsupport::TempDir dir;
};

TEST_F(SwfPathStream, FailedOpenHasNoCallbacks)
{
    swf::ev_file f(dir.file("missing.swf").c_str(), "rb");
    EXPECT_EQ(f.get_error(), 1);
    EXPECT_FALSE(f.has_callbacks());
    EXPECT_EQ(f.get_app_data(), nullptr);
    EXPECT_EQ(f.get_open_func(), &fs_open_func) << "only the opener is recorded";
    char byte;
    EXPECT_EQ(f.read_bytes(&byte, 1), 0);
}

TEST_F(SwfPathStream, ReadingWritingAndCopying)
{
    const std::string path = dir.write("data.bin", std::string("0123456789abcdefghij"));
    swf::ev_file f(path.c_str(), "rb");
    ASSERT_EQ(f.get_error(), 0);

    swf::membuf whole;
    whole.resize(20);
    // Without a count, the buffer's own size says how much to read.
    EXPECT_EQ(f.read_fully(&whole), 20);
    EXPECT_EQ(whole[19], 'j');
    char byte;
    // The end mark is checked only after a read that finds nothing, not straight after the last
    // byte.
    EXPECT_EQ(f.read_bytes(&byte, 1), 0);
    EXPECT_TRUE(f.get_eof());
    // A seek clears the end mark.
    EXPECT_EQ(f.set_position(15), 0);
    EXPECT_FALSE(f.get_eof());
    swf::membuf more;
    more.resize(100);
    // From 15 in a file of 20 bytes only 5 are left of the 100 asked for.
    EXPECT_EQ(f.read_fully(&more, 100), 5) << "stops at the end of the file";
    EXPECT_EQ(f.read_fully(&more, 100), 0) << "nothing at the end";

    f.set_position(4);
    const std::string copy_path = dir.file("copy.bin");
    {
        // The inner scope ends the output stream before the file is read back.
        swf::ev_file out(copy_path.c_str(), "wb");
        ASSERT_EQ(out.get_error(), 0);
        // Starting at 4, this takes six bytes up to 10; the next call gets the ten that remain.
        EXPECT_EQ(out.copy_bytes(&f, 6), 6);
        EXPECT_EQ(out.copy_bytes(&f, 5000), 10) << "a short copy returns what was copied";
        const std::string long_text(1500, 'w');
        // The full text would be 1502 characters; printf cuts it to 999, so the closing bracket is
        // lost.
        EXPECT_EQ(out.printf("<%s>", long_text.c_str()), 999);
    }
    const std::string copied = testsupport::readFile(copy_path);
    ASSERT_EQ(copied.size(), 16u + 999u);
    EXPECT_EQ(copied.substr(0, 16), "456789abcdefghij");
    EXPECT_EQ(copied.substr(16, 2), "<w");

    // copy_from writes what the file holds and not one byte more.
    f.set_position(0);
    swf::ev_file sink(swf::ev_file::memory_buffer);
    sink.copy_from(&f);
    EXPECT_EQ(sink.tell(), 20);
}

TEST_F(SwfPathStream, StdioHandles)
{
    const std::string path = dir.write("h.txt", std::string("line one\nline two\n"));
    FILE* handle = std::fopen(path.c_str(), "rb");
    ASSERT_NE(handle, nullptr);
    {
        swf::ev_file f(handle, false);
        char buffer[64];
        EXPECT_EQ(f.read_string(buffer, 64, '\n'), 8);
        EXPECT_STREQ(buffer, "line one");
        // A seek before the start fails with 4, as it does on memory.
        EXPECT_EQ(f.set_position(-5), 4);
        EXPECT_EQ(f.go_to_end(), 0);
        EXPECT_EQ(f.tell(), 18);
    }
    // Not closed by the stream.
    EXPECT_EQ(std::fseek(handle, 0, SEEK_SET), 0);
    // Passing true hands the handle over, so the test does not close it itself.
    swf::ev_file owner(handle, true);
    EXPECT_EQ(owner.read_byte(), 'l');
}

TEST(SwfMembuf, CapacityStepsAndComparison)
{
    swf::membuf b;
    EXPECT_EQ(b.capacity(), 0);
    // Capacity moves in steps of 256: 300 bytes need 512, and shrinking to 10 gives back all but
    // 256. Going down to size 0 still keeps one step.
    b.resize(300);
    EXPECT_EQ(b.capacity(), 512);
    b[299] = 7;
    b.resize(10);
    EXPECT_EQ(b.capacity(), 256);
    b.resize(300);
    b.resize(0);
    EXPECT_EQ(b.capacity(), 256);
    const unsigned char* kept = b.data();
    b.resize(0);
    EXPECT_EQ(b.data(), kept) << "the same size changes nothing";

    const swf::membuf abc("abc", 3);
    EXPECT_EQ(abc.capacity(), 256);
    swf::membuf abcd(abc);
    abcd.append('d');
    EXPECT_TRUE(abc != abcd);
    EXPECT_FALSE(abc == abcd);
    swf::membuf again("abc", 3);
    EXPECT_TRUE(again == abc);
    again.append(swf::ev_string("xyz"));
    again.append(abc);
    // Three characters each from the start, the string and abc; shrink then cuts the capacity to
    // exactly that.
    EXPECT_EQ(again.size(), 9);
    again.shrink();
    EXPECT_EQ(again.capacity(), 9);
    EXPECT_EQ(again[8], 'c');

    unsigned char outside[3] = {1, 2, 3};
    // A read-only view ignores resize and append, and keeps pointing at the caller's bytes.
    swf::membuf view(swf::membuf::READ_ONLY, outside, 3);
    view.resize(100);
    view.append('x');
    EXPECT_EQ(view.size(), 3);
    EXPECT_EQ(view.data(), outside);
    swf::membuf owned;
    // Assignment from a view copies the bytes into storage of its own: the pointers differ but the
    // contents compare equal.
    owned = view;
    EXPECT_NE(owned.data(), outside);
    EXPECT_TRUE(owned == view);
    EXPECT_EQ(swf::membuf(nullptr, 0).capacity(), 0);
}

} // namespace

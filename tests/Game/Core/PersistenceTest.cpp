/*
 * Checks the tagged-block format in both directions: blocks written by Persistence are compared
 * with bytes from TaggedBlockWriter, and bytes from there are read back. A block is a 32-bit type,
 * a 32-bit payload length and the payload, little-endian here. Whole files are read by one loop
 * that peeks, then reads or skips. The stream has to be set first; without one, writing, reading,
 * peeking and seeking all answer false.
 */
#include "Core/BufferStream.h"
#include "Core/DataStream.h"
#include "Core/FileStream.h"
#include "Core/Persistence.h"
#include "support/ScratchFolderTest.h"
#include "support/TaggedBlockWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using testsupport::TaggedBlockWriter;

namespace
{

// Tagged blocks over a copy of some bytes, ready for reading.
struct PersistenceBlockReader
{
    // Members are initialised in declaration order, and that order matters: buffer takes its
    // pointer from storage and data is built on buffer, so storage must stay declared first and
    // must not be resized afterwards.
    explicit PersistenceBlockReader(const std::string& bytes)
        : storage(bytes.begin(), bytes.end()), buffer(0, static_cast<int>(storage.size()), storage.data()),
          data(buffer, DataStream::LITTLE)
    {
        blocks.SetDataStream(&data);
    }
    std::vector<char> storage;
    BufferStream buffer;
    DataStream data;
    Persistence blocks;
};

// Starts from an empty buffer, lets the write extend it, then rewinds and copies out Length()
// bytes, so the result holds just the block's own bytes.
std::string persistenceWritten(const Persistence::Block& block)
{
    BufferStream buffer(0, 0, nullptr);
    DataStream data(buffer, DataStream::LITTLE);
    Persistence p;
    p.SetDataStream(&data);
    EXPECT_TRUE(p.WriteBlock(block));
    std::string out(static_cast<size_t>(buffer.Length()), '\0');
    buffer.Seek(0, 0);
    buffer.Read(&out[0], buffer.Length());
    return out;
}

// The whole-file reading pattern of the saved game and the preferences:
// peek, read the known types, skip the others. Returns the int values by
// type, or false when a block failed.
bool persistenceReadAll(Persistence& p, std::map<int, int>& ints, std::map<int, std::string>& texts)
{
    Persistence::Block header;
    // PeekBlock leaves the position at the header, so the ReadBlock or SkipBlock below starts from
    // the same 8 bytes. The loop also ends, with true, on a header cut short.
    while (p.PeekBlock(header))
    {
        if (header.type == -1 || header.type == 3)
        {
            Persistence::BlockInt b;
            if (!p.ReadBlock(b))
                return false;
            ints[b.type] = b.value;
        }
        else if (header.type == 5)
        {
            Persistence::BlockString b;
            if (!p.ReadBlock(b))
                return false;
            texts[b.type] = b.getText();
        }
        else if (!p.SkipBlock(header))
            return false;
    }
    return true;
}

} // namespace

TEST(PersistenceTest, BlockBytes)
{
    EXPECT_EQ(persistenceWritten(Persistence::BlockInt(3, 7)), std::string("\x03\0\0\0\x04\0\0\0\x07\0\0\0", 12));
    const std::string abc = persistenceWritten(Persistence::BlockString(9, "abc"));
    EXPECT_EQ(abc.size(), 15u);
    EXPECT_EQ(abc, TaggedBlockWriter().blockString(9, "abc").str());
    // Low byte of the length field: 4 bytes for the text's own length plus 3 characters, the
    // header not counted.
    EXPECT_EQ(abc[4], 7);
    EXPECT_EQ(persistenceWritten(Persistence::BlockIntPair(2, -1, 5)), TaggedBlockWriter().blockIntPair(2, -1, 5).str());
    EXPECT_EQ(persistenceWritten(Persistence::BlockString(4, "")), TaggedBlockWriter().blockString(4, "").str());
    EXPECT_EQ(persistenceWritten(Persistence::BlockInt(Persistence::VERSION_TYPE, Persistence::VERSION)),
              TaggedBlockWriter().version().str());
}

TEST(PersistenceTest, WholeFilePatternSkipsUnknownTypes)
{
    TaggedBlockWriter w;
    w.version().blockInt(3, 7).block(42, "unknown payload").blockString(5, "name").block(43, "");
    PersistenceBlockReader r(w.str());
    std::map<int, int> ints;
    std::map<int, std::string> texts;
    EXPECT_TRUE(persistenceReadAll(r.blocks, ints, texts));
    EXPECT_EQ(ints, (std::map<int, int>{{-1, 0x10105}, {3, 7}}));
    EXPECT_EQ(texts, (std::map<int, std::string>{{5, "name"}}));
}

TEST(PersistenceTest, PeekAndSeek)
{
    TaggedBlockWriter w;
    w.version().blockIntPair(8, 1, 2).blockInt(3, 7);
    PersistenceBlockReader r(w.str());

    // Seeking the current block's type does not move.
    EXPECT_TRUE(r.blocks.SeekBlock(-1));
    EXPECT_EQ(r.data.Tell(), 0);
    EXPECT_TRUE(r.blocks.SeekBlock(3));
    // 28 is the 12-byte version block plus the 16-byte pair: the seek stops at the header of type
    // 3, not past it.
    EXPECT_EQ(r.data.Tell(), 28);
    Persistence::Block header;
    EXPECT_TRUE(r.blocks.PeekBlock(header));
    EXPECT_EQ(header.type, 3);
    EXPECT_EQ(header.length, 4);
    EXPECT_EQ(r.data.Tell(), 28);

    // A missing type: false at the end of the data.
    EXPECT_FALSE(r.blocks.SeekBlock(99));
    // A failed search does not come back to where it began: it ends at 12 + 16 + 12 = 40, hence
    // the Reset below.
    EXPECT_EQ(r.data.Tell(), static_cast<int>(w.size()));
    EXPECT_FALSE(r.blocks.PeekBlock(header));
    EXPECT_EQ(r.data.Tell(), static_cast<int>(w.size()));

    EXPECT_TRUE(r.blocks.Reset());
    EXPECT_EQ(r.data.Tell(), 0);
}

TEST(PersistenceTest, NoOpenStreamDoesNothing)
{
    Persistence p;
    Persistence::BlockInt b(1, 2);
    EXPECT_FALSE(p.WriteBlock(b));
    EXPECT_FALSE(p.ReadBlock(b));
    EXPECT_FALSE(p.PeekBlock(b));
    EXPECT_FALSE(p.Reset());
    EXPECT_FALSE(p.SeekBlock(1));

    BufferStream buffer(0, 0, nullptr);
    DataStream data(buffer, DataStream::LITTLE);
    // Closed before it is handed over: a stream that is set but not open must be refused like no
    // stream, with nothing reaching the buffer.
    data.Close();
    p.SetDataStream(&data);
    EXPECT_FALSE(p.WriteBlock(b));
    EXPECT_EQ(buffer.Length(), 0);
}

// Hostile files: lengths that lie, blocks cut short, every prefix. Each
// ends in false, never a loop or a read out of bounds.
TEST(PersistenceTest, HostileFilesFailCleanly)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // A stated length of -8 would cancel the 8 header bytes and bring a skip back to the same
    // block for ever. 0x7FFFFFFF - 12 is the largest text length at which adding the 8 header
    // bytes and the 4 of the text's length still fits a signed 32-bit int.
    const std::vector<Case> cases = {
        {"negative length of an unknown block", TaggedBlockWriter().version().block(42, "abcd", -8).str()},
        {"unknown block running past the end", TaggedBlockWriter().block(42, "abcd", 1000).str()},
        {"huge length", TaggedBlockWriter().block(42, "", 0x7FFFFFFF).str()},
        {"int block cut short", TaggedBlockWriter().blockInt(3, 7).cut(10)},
        {"text longer than the file", TaggedBlockWriter().block(5, TaggedBlockWriter::ints({1000}) + "abc").str()},
        {"negative text length", TaggedBlockWriter().block(5, TaggedBlockWriter::ints({-3}) + "abc").str()},
        // The refused length stays the block's: its size must not wrap.
        {"largest text length", TaggedBlockWriter().block(5, TaggedBlockWriter::ints({0x7FFFFFFF}) + "abc").str()},
        {"text length just short of wrapping",
         TaggedBlockWriter().block(5, TaggedBlockWriter::ints({0x7FFFFFFF - 12}) + "abc").str()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PersistenceBlockReader r(c.bytes);
        std::map<int, int> ints;
        std::map<int, std::string> texts;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(persistenceReadAll(r.blocks, ints, texts));
        r.blocks.Reset();
        EXPECT_FALSE(r.blocks.SeekBlock(77));
        testing::internal::GetCapturedStdout();
    }

    // Every prefix of a good file: the pattern always ends. A cut header
    // ends the file as the end of the data does; a whole header over a cut
    // payload fails.
    TaggedBlockWriter w;
    w.version().blockInt(3, 7).blockString(5, "hello").block(42, "zz");
    const std::string whole = w.str();
    // Offsets of the four blocks: 12 bytes for the version, 12 for the int, 8 + 4 + 5 = 17 for the
    // text, 8 + 2 = 10 for the unknown block, 51 in all.
    const size_t starts[] = {0, 12, 24, 41};
    const size_t ends[] = {12, 24, 41, 51};
    ASSERT_EQ(whole.size(), 51u);
    for (size_t n = 0; n <= whole.size(); ++n)
    {
        PersistenceBlockReader r(whole.substr(0, n));
        std::map<int, int> ints;
        std::map<int, std::string> texts;
        testing::internal::CaptureStdout();
        const bool ok = persistenceReadAll(r.blocks, ints, texts);
        testing::internal::GetCapturedStdout();
        // True when the cut falls after a whole header but inside its payload. With n = 10 the
        // version block has its header and 2 of 4 payload bytes, so reading fails; with n = 5 the
        // header itself is cut and the loop ends with true.
        bool payloadCut = false;
        for (int b = 0; b < 4; ++b)
            payloadCut = payloadCut || (n >= starts[b] + 8 && n < ends[b]);
        EXPECT_EQ(ok, !payloadCut) << n;
        if (n >= 41)
        {
            EXPECT_EQ(texts[5], "hello") << n;
        }
    }
}

class PersistenceFileTest : public testsupport::ScratchFolderTest
{
};

TEST_F(PersistenceFileTest, WritesAndReadsAFile)
{
    {
        // The inner scope destroys the writing stream before the same file is opened again for
        // reading.
        FileStream file("prefs.bin", 32);
        DataStream data(file, DataStream::LITTLE);
        Persistence p;
        p.SetDataStream(&data);
        EXPECT_TRUE(p.WriteBlock(Persistence::BlockInt(Persistence::VERSION_TYPE, Persistence::VERSION)));
        EXPECT_TRUE(p.WriteBlock(Persistence::BlockString(5, "player one")));
        EXPECT_TRUE(p.WriteBlock(Persistence::BlockInt(3, -40)));
        p.SetDataStream(nullptr);
    }
    FileStream file("prefs.bin", 1);
    DataStream data(file, DataStream::LITTLE);
    Persistence p;
    p.SetDataStream(&data);
    std::map<int, int> ints;
    std::map<int, std::string> texts;
    EXPECT_TRUE(persistenceReadAll(p, ints, texts));
    EXPECT_EQ(ints[3], -40);
    EXPECT_EQ(texts[5], "player one");
}

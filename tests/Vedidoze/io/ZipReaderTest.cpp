/*
 * Runs CZipReader over archives from ZipBuilder and over archives written by Python and the zip
 * command, and CUnZipReader over a plain folder. The reader finds members by walking the local
 * headers from the front, so many tests put a good member before or after a damaged one to show
 * where the walk stops or that it goes on. Damage to a header's lengths shows in the file count,
 * while damage to a member's content shows only when it is opened. Opened members and readers are
 * reference counted and dropped by the test. A CapturingLogger, where used, exists before the
 * reader, so messages from the walk are caught.
 */
#include "IoTestFixtures.h"

#include "io/CZipReader.h"
#include "io/IReadFile.h"
#include "support/CapturingLogger.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace duz;
using namespace duz::io;
using testsupport::ZipBuilder;

namespace
{

using iotest::contentOf;
using iotest::LookupCase;

using ZipTest = iotest::ScratchFolderTest;

CZipReader* zipReaderOver(std::string& bytes, bool ignoreCase, bool ignorePaths)
{
    return iotest::archiveOver<CZipReader>(bytes, "test.zip", ignoreCase, ignorePaths);
}

// Pseudo-random bytes (a fixed sequence), which deflate cannot shrink much.
std::string noise(std::size_t n, unsigned seed)
{
    std::string out(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
    {
        // Unsigned arithmetic wraps by definition, so a seed gives the same bytes on each run and
        // a failure can be repeated.
        seed = seed * 1103515245u + 12345u;
        // The high bits are used because the low bits of such a generator repeat after a short
        // cycle.
        out[i] = static_cast<char>(seed >> 23);
    }
    return out;
}

TEST_F(ZipTest, LookupUnderTheIgnoreCaseAndIgnorePathsMatrix)
{
    // One member is stored and one deflated, so a lookup leads into both ways of opening.
    std::string bytes = ZipBuilder().addStored("Data/Tex.PNG", "first").addDeflated("readme", "second").build();

    // With paths ignored the name is cut after its last slash or backslash, so "data\tex.png"
    // becomes "tex.png" and matches. With paths kept the name is compared as given: "./" is not
    // removed and a backslash is not a slash, so both of those rows miss. "tex.pn" guards against
    // accepting a mere beginning of a name.
    const LookupCase cases[] = {
        {true, true, "./tex.png", "first"},
        {true, true, "TEX.png", "first"},
        {true, true, "other/dir/Tex.PNG", "first"},
        {true, true, "data\\tex.png", "first"},
        {true, true, "Data/Tex.PNG", "first"},
        {true, true, "readme", "second"},
        {true, true, "README", "second"},
        {true, true, "tex.pn", "<null>"},
        {true, false, "data/tex.png", "first"},
        {true, false, "DATA/TEX.PNG", "first"},
        {true, false, "Data/Tex.PNG", "first"},
        {true, false, "tex.png", "<null>"},
        {true, false, "./data/tex.png", "<null>"},
        {true, false, "data\\tex.png", "<null>"},
        {false, false, "Data/Tex.PNG", "first"},
        {false, false, "data/tex.png", "<null>"},
        {false, false, "Tex.PNG", "<null>"},
        {false, false, "readme", "second"},
        {false, true, "Tex.PNG", "first"},
        {false, true, "x/y\\Tex.PNG", "first"},
        {false, true, "tex.png", "<null>"},
        {false, true, "README", "<null>"},
    };
    iotest::expectLookups<CZipReader>(bytes, "test.zip", cases);
}

TEST_F(ZipTest, StoredMembersOpenAsWindowsAndDeflatedOnesAsMemoryFiles)
{
    // The run of 300 equal letters makes sure deflate really shrinks the text, so packed and
    // unpacked sizes differ.
    const std::string text = "The quick brown fox jumps over the lazy dog. " + std::string(300, 'z');
    // The same text goes in both stored and deflated, so any difference between the two opened
    // files comes from the method alone.
    std::string bytes = ZipBuilder()
                            .addStored("Dir/Stored.txt", text)
                            .addDeflated("Dir/Packed.txt", text)
                            .addStored("Dir/", "")
                            .addStored("empty", "")
                            .build();
    CZipReader* reader = zipReaderOver(bytes, true, true);
    // The directory member "Dir/" counts as an entry of its own.
    ASSERT_EQ(reader->getFileCount(), 4);

    IReadFile* stored = reader->openFile("stored.txt");
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->isAllInMemory());
    EXPECT_STREQ(stored->getFileName(), "stored.txt");
    EXPECT_EQ(stored->getSize(), static_cast<s32>(text.size()));
    EXPECT_TRUE(iotest::sameBytes(iotest::readRest(stored), text));
    char c;
    // The window must end with its member: a further read gives 0 bytes, not the start of the next
    // header.
    EXPECT_EQ(stored->read(&c, 1), 0);

    IReadFile* packed = reader->openFile("packed.txt");
    ASSERT_NE(packed, nullptr);
    EXPECT_TRUE(packed->isAllInMemory());
    // An unpacked member is named by its full entry name, folder included, while the stored one
    // above has the lookup name. Code that uses getFileName must expect both forms.
    EXPECT_STREQ(packed->getFileName(), "dir/packed.txt");
    EXPECT_TRUE(iotest::sameBytes(iotest::readRest(packed), text));

    // The directory member has the empty lookup name once paths are cut.
    IReadFile* dir = reader->openFile("");
    // Cutting "Dir/" after its last slash leaves nothing, so the empty string is a valid key here
    // and opens an empty file rather than null.
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(dir->getSize(), 0);
    IReadFile* empty = reader->openFile("empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getSize(), 0);
    EXPECT_EQ(empty->read(&c, 1), 0);

    const SZipFileEntry* info = reader->getFileInfo(reader->findFile("packed.txt"));
    EXPECT_EQ(std::string(info->zipFileName.c_str()), "dir/packed.txt");
    EXPECT_EQ(std::string(info->path.c_str()), "dir/");
    // 8 is the zip method number for deflate; 0 means stored.
    EXPECT_EQ(info->header.CompressionMethod, 8);

    for (IReadFile* f : {stored, packed, dir, empty})
        f->drop();
    reader->drop();
}

// Stored members share the archive file; each must still read its own bytes
// when members are read in turn.
TEST_F(ZipTest, StoredMembersReadInTurnGiveTheirOwnBytes)
{
    // The two members differ in seed and length, so bytes taken from the wrong one, or a stop at
    // the wrong end, show up in the comparison.
    const std::string a = noise(5000, 1);
    const std::string b = noise(7000, 2);
    std::string bytes = ZipBuilder().addStored("a.bin", a).addStored("b.bin", b).build();
    CZipReader* reader = zipReaderOver(bytes, true, true);

    IReadFile* fa = reader->openFile("a.bin");
    IReadFile* fb = reader->openFile("b.bin");
    ASSERT_NE(fa, nullptr);
    ASSERT_NE(fb, nullptr);
    std::string ra, rb;
    // 333 divides neither length, so both members end in a short read: 5000 = 15 * 333 + 5 and
    // 7000 = 21 * 333 + 7.
    char buf[333];
    for (;;)
    {
        const s32 ga = fa->read(buf, sizeof(buf));
        // A negative result is turned into 0 here, since append would take it as an enormous
        // count.
        ra.append(buf, ga > 0 ? ga : 0);
        // Opening a third member moves the archive file too.
        IReadFile* again = reader->openFile("a.bin");
        again->drop();
        const s32 gb = fb->read(buf, sizeof(buf));
        rb.append(buf, gb > 0 ? gb : 0);
        // The shorter member runs dry first and keeps giving 0 while the other goes on, so the
        // loop ends only when both are finished.
        if (ga <= 0 && gb <= 0)
            break;
    }
    EXPECT_TRUE(iotest::sameBytes(ra, a));
    EXPECT_TRUE(iotest::sameBytes(rb, b));
    fa->drop();
    fb->drop();
    reader->drop();
}

TEST_F(ZipTest, UnsupportedMethodIsRefusedWhileOtherMembersOpen)
{
    testsupport::CapturingLogger log;
    ZipBuilder::Member odd;
    odd.name = "odd.bin";
    odd.data = "bzip-ish";
    // Method 12 is neither stored nor deflated, the two kinds the other tests open.
    odd.method = 12;
    std::string bytes = ZipBuilder().addStored("a.txt", "aaa").add(odd).addDeflated("b.txt", "bbb").build();
    CZipReader* reader = zipReaderOver(bytes, true, true);

    // The member is listed even though its method is unknown; the refusal comes from openFile. A
    // found index is therefore no promise that the member opens.
    EXPECT_NE(reader->findFile("odd.bin"), -1);
    EXPECT_EQ(contentOf(reader, "odd.bin"), "<null>");
    EXPECT_TRUE(log.contains("file has unsupported compression method.", ELL_ERROR));
    EXPECT_TRUE(log.contains("odd.bin"));
    EXPECT_EQ(contentOf(reader, "a.txt"), "aaa");
    EXPECT_EQ(contentOf(reader, "b.txt"), "bbb");
    reader->drop();
}

// One damaged member, with the label that names it in a failure trace.
struct CorruptCase
{
    const char* what;
    ZipBuilder::Member member;
};

// Starts each corrupt case from a sound deflated member called "bad.bin". The case then overrides
// a single field, so the refusal can be put down to that field.
ZipBuilder::Member deflated(const std::string& data)
{
    ZipBuilder::Member m;
    m.name = "bad.bin";
    m.data = data;
    m.method = 8;
    return m;
}

// A deflated member opens only as a complete stream of exactly the stated
// size with the stated CRC; anything else is logged and refused, and the
// other members stay readable.
TEST_F(ZipTest, CorruptDeflatedMembersAreRefused)
{
    // 40 bytes of text and 2000 of noise make 2040. The noise hardly shrinks, so the packed stream
    // is long enough for half of it to be a real loss.
    const std::string data = "hello hello hello hello, deflated world " + noise(2000, 9);
    // Packed here only for its bytes and length, which the garbage and cut cases need. Zip members
    // hold raw deflate data without a zlib header.
    const std::string packed = testsupport::rawDeflate(data);

    std::vector<CorruptCase> cases;
    {
        ZipBuilder::Member m = deflated(data);
        // The garbage is as long as the real stream, so its length gives nothing away and only the
        // content is wrong.
        m.payload = noise(packed.size(), 77);
        cases.push_back({"garbage data", m});
    }
    {
        ZipBuilder::Member m = deflated(data);
        m.payload = packed.substr(0, packed.size() / 2);
        cases.push_back({"stream cut in half", m});
    }
    {
        ZipBuilder::Member m = deflated(data);
        // Off by one on the low side: 2039 is stated and the stream gives 2040, so filling the
        // buffer must not pass for success.
        m.uncompressedSize = static_cast<u32>(data.size() - 1);
        cases.push_back({"stream longer than the stated size", m});
    }
    {
        ZipBuilder::Member m = deflated(data);
        // Off by one on the high side: 2041 is stated, and the stream ends one byte early.
        m.uncompressedSize = static_cast<u32>(data.size() + 1);
        cases.push_back({"stream shorter than the stated size", m});
    }
    {
        ZipBuilder::Member m = deflated(data);
        // Flipping one bit guarantees a value that differs from the true CRC, while data and sizes
        // stay right.
        m.crc = testsupport::zipCrc32(data) ^ 1u;
        cases.push_back({"wrong CRC", m});
    }
    {
        ZipBuilder::Member m = deflated(data);
        // Still positive as a signed number, so a test for negative sizes does not catch it.
        // Deflate expands by about 1032 to 1 at most, so a stream of some 2 KB can give roughly 2
        // MB, nowhere near 2 GB.
        m.uncompressedSize = 0x7FFFFFF0u;
        cases.push_back({"size no deflate stream of this length can give", m});
    }
    {
        ZipBuilder::Member m = deflated(data);
        // File sizes are s32 here, and this value would turn into -1.
        m.uncompressedSize = 0xFFFFFFFFu;
        cases.push_back({"size beyond what a file can hold", m});
    }
    {
        // Even empty content needs a deflate stream, two bytes holding one final empty block.
        // Having no stream at all is therefore damage, unlike the empty member that
        // EmptyDeflatedMemberOpensAsAnEmptyFile accepts.
        ZipBuilder::Member m = deflated("");
        m.payload = "";
        cases.push_back({"empty member without any stream", m});
    }

    for (const CorruptCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::CapturingLogger log;
        std::string bytes = ZipBuilder().addDeflated("good.txt", "fine").add(c.member).build();
        CZipReader* reader = zipReaderOver(bytes, true, true);
        // Both members are listed, because content is checked only on opening.
        ASSERT_EQ(reader->getFileCount(), 2);
        EXPECT_EQ(contentOf(reader, "bad.bin"), "<null>");
        EXPECT_TRUE(log.contains("Error decompressing", ELL_ERROR));
        // Opened after the failure, to show that a refused member does not spoil the archive file
        // for the next one.
        EXPECT_EQ(contentOf(reader, "good.txt"), "fine");
        reader->drop();
    }
}

TEST_F(ZipTest, EmptyDeflatedMemberOpensAsAnEmptyFile)
{
    testsupport::CapturingLogger log;
    std::string bytes = ZipBuilder().addDeflated("nothing", "").build();
    CZipReader* reader = zipReaderOver(bytes, true, true);
    IReadFile* file = reader->openFile("nothing");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getSize(), 0);
    EXPECT_TRUE(file->isAllInMemory());
    char c;
    EXPECT_EQ(file->read(&c, 1), 0);
    // An empty member is normal, so it must not leave even a harmless line in the log.
    EXPECT_TRUE(log.lines().empty());
    file->drop();
    reader->drop();
}

TEST_F(ZipTest, StoredMemberWhoseSizesDisagreeIsRefused)
{
    testsupport::CapturingLogger log;
    ZipBuilder::Member m;
    m.name = "lies.txt";
    m.data = "short";
    // A stored member has equal packed and unpacked sizes. Here 5 bytes are stored and 50 are
    // claimed; a window of 50 would run into the header of "next.txt".
    m.uncompressedSize = 50;
    std::string bytes = ZipBuilder().add(m).addStored("next.txt", "next").build();
    CZipReader* reader = zipReaderOver(bytes, true, true);
    EXPECT_EQ(contentOf(reader, "lies.txt"), "<null>");
    EXPECT_TRUE(log.contains("lies.txt", ELL_ERROR));
    // The walk steps over the 5 bytes really stored, so the next header is still found.
    EXPECT_EQ(contentOf(reader, "next.txt"), "next");
    reader->drop();
}

TEST_F(ZipTest, LongNamesAreReadWhole)
{
    const std::string longName = "deep/" + std::string(1019, 'n');          // 1024 bytes
    const std::string longer = std::string(3000, 'm') + "/" + "leaf.txt"; // well past 1024
    std::string bytes = ZipBuilder().addStored(longName, "one").addStored(longer, "two").addStored("x", "three").build();
    // Case and paths both count here, so a lookup succeeds only if the whole long name was read
    // and kept.
    CZipReader* reader = zipReaderOver(bytes, false, false);
    ASSERT_EQ(reader->getFileCount(), 3);
    EXPECT_EQ(contentOf(reader, longName.c_str()), "one");
    EXPECT_EQ(contentOf(reader, longer.c_str()), "two");
    // The short member comes last: it is found only if the walk passed both long names by their
    // exact lengths.
    EXPECT_EQ(contentOf(reader, "x"), "three");
    reader->drop();
}

// A member whose header lies, or whose bytes are partly cut away, with the label for the failure
// trace.
struct HostileCase
{
    const char* what;
    ZipBuilder::Member member;
    // Bytes cut from the end of the archive (built without its central
    // directory, so the cut lands in the hostile member).
    std::size_t cut;
};

// Headers that lie about lengths end the walk with a log line; the members
// before them stay, and the walk always ends.
TEST_F(ZipTest, LyingHeadersEndTheWalk)
{
    std::vector<HostileCase> cases;
    // The name has 11 bytes and the data 10, which fixes where the cuts below land.
    ZipBuilder::Member base;
    base.name = "hostile.bin";
    base.data = "0123456789";
    {
        ZipBuilder::Member m = base;
        m.compressedSize = 0xFFFFFFFFu;
        cases.push_back({"compressed size -1 as signed", m, 0});
    }
    {
        ZipBuilder::Member m = base;
        // Added as a signed number, this would move the walk 16 bytes back, where it could meet
        // the same headers again and never finish.
        m.compressedSize = 0xFFFFFFF0u;
        cases.push_back({"compressed size -16 as signed", m, 0});
    }
    {
        ZipBuilder::Member m = base;
        // The largest signed 32-bit value: adding it to a position overflows unless the sum is
        // made in a wider type or the size is first compared with the bytes left.
        m.compressedSize = 0x7FFFFFFFu;
        cases.push_back({"compressed size past the end", m, 0});
    }
    {
        ZipBuilder::Member m = base;
        // The name length is a 16-bit field, so this is 65535 read as unsigned and -1 read as
        // signed.
        m.nameLength = 0xFFFF;
        cases.push_back({"name length -1 as signed", m, 0});
    }
    {
        ZipBuilder::Member m = base;
        m.nameLength = 0x8000;
        cases.push_back({"name length past the end", m, 0});
    }
    {
        ZipBuilder::Member m = base;
        cases.push_back({"archive cut inside the data", m, 5});
    }
    {
        ZipBuilder::Member m = base;
        // 15 bytes remove the 10 of data and the last 5 of the name.
        cases.push_back({"archive cut inside the name", m, 15});
    }
    {
        ZipBuilder::Member m = base;
        // 30 bytes remove the data, the whole name and the last 9 bytes of the 30-byte local
        // header.
        cases.push_back({"archive cut inside the header", m, 30});
    }
    {
        ZipBuilder::Member m = base;
        // A streamed member leaves its sizes to the descriptor behind the data. Without a
        // signature there is no mark to search for, so the walk cannot tell where the member ends.
        m.streamed = true;
        m.descriptorSignature = false;
        cases.push_back({"streamed member with no findable descriptor", m, 0});
    }

    for (const HostileCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::CapturingLogger log;
        std::string bytes = ZipBuilder().addStored("before.txt", "kept").add(c.member).build(false);
        bytes.resize(bytes.size() - c.cut);
        CZipReader* reader = zipReaderOver(bytes, true, true);
        // Only "before.txt" is left: the hostile member is not listed at all, unlike corrupt
        // content, which is listed and then refused.
        EXPECT_EQ(reader->getFileCount(), 1);
        EXPECT_EQ(reader->findFile("hostile.bin"), -1);
        EXPECT_EQ(contentOf(reader, "before.txt"), "kept");
        EXPECT_FALSE(log.lines().empty());
        reader->drop();
    }
}

TEST_F(ZipTest, FilesThatAreNoArchivesGiveEmptyTables)
{
    // The strings are taken by value because the memory file is given a pointer to a modifiable
    // buffer.
    for (std::string bytes : {std::string("just some text, no archive"), std::string()})
    {
        IReadFile* file = createMemoryReadFile(bytes.empty() ? nullptr : &bytes[0], static_cast<s32>(bytes.size()),
                                               "plain", false);
        CZipReader* reader = new CZipReader(file, true, true);
        file->drop();
        EXPECT_EQ(reader->getFileCount(), 0);
        EXPECT_EQ(reader->findFile("anything"), -1);
        // With an empty table, lookups must come back as plain misses.
        EXPECT_EQ(reader->openFile("anything"), nullptr);
        reader->drop();
    }
}

// Members written as streams carry their CRC and sizes in a descriptor after
// the data; the walk finds it and goes on to the next member.
TEST_F(ZipTest, StreamedMembersAreFound)
{
    // The data ends in a run of 'P', the first byte of the descriptor signature "PK". A search
    // that drops a byte after a false start would step over the real signature right behind the
    // run.
    const std::string big = noise(20000, 5) + std::string(5000, 'P');
    ZipBuilder builder;
    for (int method : {0, 8})
    {
        ZipBuilder::Member m;
        m.method = static_cast<u16>(method);
        m.streamed = true;
        m.name = method ? "deflated.bin" : "stored.bin";
        m.data = big;
        builder.add(m);
        // The same member settings again with no content, so the walk must also cope with a
        // descriptor that follows at once or after a tiny stream.
        m.name = method ? "deflated-empty" : "stored-empty";
        m.data = "";
        builder.add(m);
    }
    // Bit 3 set with the real sizes in the local header as well.
    ZipBuilder::Member known;
    known.name = "known.txt";
    known.data = "known sizes";
    known.streamed = true;
    known.crc = testsupport::zipCrc32(known.data);
    known.compressedSize = static_cast<u32>(known.data.size());
    known.uncompressedSize = static_cast<u32>(known.data.size());
    builder.add(known);
    // An ordinary member at the end is reached only if the walk resumed at the right byte after
    // each descriptor.
    builder.addStored("last.txt", "last");

    std::string bytes = builder.build();
    CZipReader* reader = zipReaderOver(bytes, true, true);
    // Two methods with a full and an empty member each make 4, and "known.txt" and "last.txt" make
    // 6.
    EXPECT_EQ(reader->getFileCount(), 6);
    EXPECT_TRUE(iotest::sameBytes(contentOf(reader, "stored.bin"), big));
    EXPECT_TRUE(iotest::sameBytes(contentOf(reader, "deflated.bin"), big));
    EXPECT_EQ(contentOf(reader, "stored-empty"), "");
    EXPECT_EQ(contentOf(reader, "deflated-empty"), "");
    EXPECT_EQ(contentOf(reader, "known.txt"), "known sizes");
    EXPECT_EQ(contentOf(reader, "last.txt"), "last");
    reader->drop();
}

// ---- archives made by independent tools ----

class IndependentToolTest : public iotest::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        // The base class comes first, since the files below are written into the scratch folder it
        // prepares.
        iotest::ScratchFolderTest::SetUp();
        // Long runs that pack well, noise that does not, a nested path with capitals, and an empty
        // file: each asks something different of the reader.
        Members = {
            {"text.txt", std::string(4000, 'a') + "tail of the text\n"},
            {"noise.bin", noise(70000, 3)},
            {"sub/dir/Mixed.Case", "mixed case member"},
            {"empty.dat", ""},
        };
        for (const auto& m : Members)
            put("src/" + m.first, m.second);
    }

    // Opens one archive and compares each member with the content written by SetUp. Case and paths
    // count, so the names must come back exactly as the tool stored them.
    void expectMembers(const char* archive)
    {
        std::string bytes = testsupport::readFile(archive);
        ASSERT_FALSE(bytes.empty()) << archive;
        CZipReader* reader = zipReaderOver(bytes, false, false);
        // The tools are given file names, not folders, so "sub/dir/" must not show up as an extra
        // entry.
        EXPECT_EQ(reader->getFileCount(), static_cast<s32>(Members.size()));
        for (const auto& m : Members)
            EXPECT_TRUE(iotest::sameBytes(contentOf(reader, m.first.c_str()), m.second)) << archive << ": " << m.first;
        reader->drop();
    }

    // Pairs of member name and content. The names are repeated in the Python script and in the zip
    // commands, so a change here has to be made there too.
    std::vector<std::pair<std::string, std::string>> Members;
};

TEST_F(IndependentToolTest, PythonZipfileArchivesReadByteForByte)
{
    // Files at odd places in the list are stored and the others deflated, so both methods appear
    // in each archive. Pipe reports that it cannot seek, so zipfile cannot go back to fill in a
    // header and writes data descriptors instead.
    put("make.py", R"PY(
import io, sys, zipfile
names = ["text.txt", "noise.bin", "sub/dir/Mixed.Case", "empty.dat"]
def fill(z):
    for i, n in enumerate(names):
        method = zipfile.ZIP_STORED if i % 2 else zipfile.ZIP_DEFLATED
        z.write("src/" + n, n, compress_type=method)
with zipfile.ZipFile("seekable.zip", "w") as z:
    fill(z)
class Pipe(io.RawIOBase):
    def __init__(self, f): self.f = f
    def writable(self): return True
    def seekable(self): return False
    def write(self, b): return self.f.write(b)
with open("streamed.zip", "wb") as out:
    with zipfile.ZipFile(Pipe(out), "w") as z:
        fill(z)
)PY");
    // Runs in the scratch folder and needs python3 on the path; without it the test fails rather
    // than being skipped.
    ASSERT_EQ(std::system("python3 make.py"), 0);
    expectMembers("seekable.zip");
    expectMembers("streamed.zip");
}

TEST_F(IndependentToolTest, InfoZipArchivesReadByteForByte)
{
    // To a file, and to a pipe (which makes the tool stream its members
    // with data descriptors).
    ASSERT_EQ(std::system("cd src && zip -q -X ../plain.zip text.txt noise.bin sub/dir/Mixed.Case empty.dat"), 0);
    // -0 stores without packing, and -X leaves out extra file attributes.
    ASSERT_EQ(std::system("cd src && zip -q -X -0 ../stored.zip text.txt noise.bin sub/dir/Mixed.Case empty.dat"), 0);
    // Going through cat gives zip a real pipe, where a plain redirection would give it a file it
    // can seek in. The pipeline's exit status is that of cat, so a failure of zip itself shows up
    // in expectMembers.
    ASSERT_EQ(std::system("cd src && zip -q -X - text.txt noise.bin sub/dir/Mixed.Case empty.dat | cat > ../piped.zip"),
              0);
    expectMembers("plain.zip");
    expectMembers("stored.zip");
    expectMembers("piped.zip");
}

// ---- folder archives ----

TEST_F(ZipTest, FolderArchiveOpensFilesBelowItsFolder)
{
    put("res/sub/a.txt", "in the folder");
    // The folder must work with and without its closing slash.
    for (const char* base : {"res", "res/"})
    {
        SCOPED_TRACE(base);
        CUnZipReader* folder = new CUnZipReader(nullptr, base, true, true);
        // A folder has no table of members, so the count is 0 even though files in it open.
        EXPECT_EQ(folder->getFileCount(), 0);
        IReadFile* file = folder->openFile("sub/a.txt");
        ASSERT_NE(file, nullptr);
        EXPECT_STREQ(file->getFileName(), "sub/a.txt");
        EXPECT_EQ(iotest::readRest(file), "in the folder");
        file->drop();
        // The count is 0, so this 1 only says that the file exists; it is no index to pass on.
        EXPECT_EQ(folder->findFile("sub/a.txt"), 1);
        // The flags do nothing for a folder: names are used as given.
        EXPECT_EQ(folder->openFile("SUB/A.TXT"), nullptr);
        // The file lies in "sub", and ignorePaths does not make the reader look there.
        EXPECT_EQ(folder->openFile("a.txt"), nullptr);
        EXPECT_EQ(folder->findFile("a.txt"), -1);
        folder->drop();
    }
}

} // namespace

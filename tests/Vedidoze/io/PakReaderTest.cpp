/*
 * Runs CPakReader over pak archives that PakBuilder assembles as byte strings, covering name
 * lookup, reading members, directory lengths that are not a whole number of entries, and damaged
 * headers and entries. The archive string is a local in each test and outlives the reader built
 * over it. Readers and opened members are reference counted, so a test drops what it opened and
 * then the reader. Where log lines are checked, the CapturingLogger is created before the reader,
 * so it also hears what the constructor reports.
 */
#include "IoTestFixtures.h"

#include "io/CPakReader.h"
#include "io/IReadFile.h"
#include "support/CapturingLogger.h"
#include "support/PakBuilder.h"

#include <gtest/gtest.h>

#include <string>

using namespace duz;
using namespace duz::io;
using testsupport::PakBuilder;

namespace
{

using iotest::contentOf;
using iotest::LookupCase;

CPakReader* pakReaderOver(std::string& bytes, bool ignoreCase, bool ignorePaths)
{
    return iotest::archiveOver<CPakReader>(bytes, "test.pak", ignoreCase, ignorePaths);
}

TEST(PakReaderTest, LookupUnderTheIgnoreCaseAndIgnorePathsMatrix)
{
    // One member has a folder and mixed case and the other has neither, so each option has a name
    // it changes and a name it leaves alone.
    std::string bytes = PakBuilder().add("maps/Level1.dat", "level one").add("readme", "read me").build();
    // With both options on, "other\level1.dat" is cut after its last slash or backslash to
    // "level1.dat" and matches "maps/Level1.dat" whatever folder was asked for. With paths kept,
    // the bare "level1.dat" must miss, because the folder is then part of the name.
    const LookupCase cases[] = {
        {true, true, "level1.dat", "level one"},
        {true, true, "./LEVEL1.DAT", "level one"},
        {true, true, "other\\level1.dat", "level one"},
        {true, true, "README", "read me"},
        {false, true, "Level1.dat", "level one"},
        {false, true, "level1.dat", "<null>"},
        {false, true, "x/y\\Level1.dat", "level one"},
        {true, false, "MAPS/LEVEL1.DAT", "level one"},
        {true, false, "level1.dat", "<null>"},
        {false, false, "maps/Level1.dat", "level one"},
        {false, false, "maps/level1.dat", "<null>"},
        {false, false, "readme", "read me"},
    };
    iotest::expectLookups<CPakReader>(bytes, "test.pak", cases);
}

TEST(PakReaderTest, MembersOpenAsWindowsNamedByTheirLookupName)
{
    std::string bytes = PakBuilder().add("maps/Level1.dat", "level one").add("b.txt", "bee").build();
    CPakReader* reader = pakReaderOver(bytes, true, true);
    ASSERT_EQ(reader->getFileCount(), 2);

    IReadFile* a = reader->openFile("level1.dat");
    IReadFile* b = reader->openFile("b.txt");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The file carries the name used for lookup, without the "maps/" that the table entry still
    // has.
    EXPECT_STREQ(a->getFileName(), "level1.dat");
    EXPECT_EQ(a->getSize(), 9);
    // The window reads through the archive file, so it does not count as in memory even though
    // this archive is a memory file.
    EXPECT_FALSE(a->isAllInMemory());
    // Read in turn, each window gives its own bytes.
    char c;
    std::string ra, rb;
    // The longer member drives the loop: a gives 9 bytes, while b gives 3 and then reads 0 for the
    // other six rounds, which must add nothing to rb.
    while (a->read(&c, 1) == 1)
    {
        ra += c;
        if (b->read(&c, 1) == 1)
            rb += c;
    }
    EXPECT_EQ(ra, "level one");
    EXPECT_EQ(rb, "bee");

    const SPakFileEntry* info = reader->getFileInfo(reader->findFile("level1.dat"));
    // Ignoring case lowers the stored name itself, so "Level1" comes back as "level1". The folder
    // stays in the entry although lookups skip it.
    EXPECT_EQ(std::string(info->pakFileName.c_str()), "maps/level1.dat");
    EXPECT_EQ(std::string(info->path.c_str()), "maps/");
    EXPECT_EQ(info->length, 9u);
    a->drop();
    b->drop();
    reader->drop();
}

TEST(PakReaderTest, DirectoryLayout)
{
    // 130 bytes of directory hold two whole entries; the rest is ignored.
    std::string bytes = PakBuilder().add("one", "1").add("two", "22").directoryLength(130).trailer("xy").build();
    // An entry takes 64 bytes and 130 = 2 * 64 + 2, so the two bytes left over must not become a
    // third entry.
    CPakReader* reader = pakReaderOver(bytes, true, true);
    EXPECT_EQ(reader->getFileCount(), 2);
    EXPECT_EQ(contentOf(reader, "two"), "22");
    reader->drop();

    // A name filling its 56 bytes has no terminator and keeps all of them.
    const std::string full(56, 'n');
    std::string bytes2 = PakBuilder().add(full, "full").build();
    CPakReader* reader2 = pakReaderOver(bytes2, false, false);
    ASSERT_EQ(reader2->getFileCount(), 1);
    // The length has to come from the field's size: a search for a terminator would run on into
    // the offset stored after the name.
    EXPECT_EQ(reader2->getFileInfo(0)->pakFileName.size(), 56u);
    EXPECT_EQ(contentOf(reader2, full.c_str()), "full");
    reader2->drop();

    // Fewer than 64 bytes of directory: no entries.
    std::string bytes3 = PakBuilder().add("one", "1").directoryLength(63).build();
    CPakReader* reader3 = pakReaderOver(bytes3, true, true);
    // 63 / 64 rounds down to 0, which gives an empty table.
    EXPECT_EQ(reader3->getFileCount(), 0);
    reader3->drop();
}

struct RefusedCase
{
    const char* what;
    std::string bytes;
};

// Only a whole "PACK" tag and a directory inside the file are accepted; the
// reader then has an empty table, and says why.
TEST(PakReaderTest, RefusedHeadersGiveAnEmptyTable)
{
    // The first three tags each share letters with "PACK", so a check that looks at only some of
    // the four would let one through. The short header stops after 7 of its 12 bytes, and the
    // length of 128 claims two entries where the archive has one.
    const RefusedCase cases[] = {
        {"tag P X Y Z", PakBuilder().add("a", "a").tag("PXYZ").build()},
        {"tag Q A X K", PakBuilder().add("a", "a").tag("QAXK").build()},
        {"tag PACX", PakBuilder().add("a", "a").tag("PACX").build()},
        {"no tag at all", PakBuilder().add("a", "a").tag("ZIP!").build()},
        {"header cut short", std::string("PACK\x0c\0\0", 7)},
        {"empty file", std::string()},
        {"directory past the end", PakBuilder().add("a", "a").directoryLength(128).build()},
        {"directory offset past the end", PakBuilder().add("a", "a").directoryOffset(0x7FFFFFF0u).build()},
        {"directory wrapping 32 bits", PakBuilder().add("a", "a").directoryOffset(13).directoryLength(0xFFFFFFC0u).build()},
    };
    for (const RefusedCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::CapturingLogger log;
        std::string bytes = c.bytes;
        // The empty file is passed as a null buffer of length 0.
        IReadFile* file = createMemoryReadFile(bytes.empty() ? nullptr : &bytes[0], static_cast<s32>(bytes.size()),
                                               "bad.pak", false);
        CPakReader* reader = new CPakReader(file, true, true);
        file->drop();
        EXPECT_EQ(reader->getFileCount(), 0);
        EXPECT_EQ(reader->openFile("a"), nullptr);
        EXPECT_TRUE(log.contains("bad.pak", ELL_ERROR));
        reader->drop();
    }
}

TEST(PakReaderTest, MemberOutsideTheArchiveIsRefused)
{
    testsupport::CapturingLogger log;
    PakBuilder::Member past;
    past.name = "past.bin";
    past.data = "xx";
    // Offset 1000 lies far beyond the end of this small archive.
    past.offset = 1000;
    PakBuilder::Member longer;
    longer.name = "longer.bin";
    longer.data = "yy";
    // As a signed 32-bit number this length is -16, so a signed comparison with the archive size
    // would accept it.
    longer.length = 0xFFFFFFF0u;
    std::string bytes = PakBuilder().add(past).add(longer).add("fine.bin", "fine").build();
    CPakReader* reader = pakReaderOver(bytes, true, true);
    // Bad entries keep their place in the table. They are refused when opened, which is why
    // "fine.bin" after them still works.
    EXPECT_EQ(reader->getFileCount(), 3);
    EXPECT_EQ(contentOf(reader, "past.bin"), "<null>");
    EXPECT_EQ(contentOf(reader, "longer.bin"), "<null>");
    EXPECT_TRUE(log.contains("past.bin", ELL_ERROR));
    EXPECT_TRUE(log.contains("longer.bin", ELL_ERROR));
    EXPECT_EQ(contentOf(reader, "fine.bin"), "fine");
    reader->drop();
}

} // namespace

/*
 * Checks who owns what when an XML reader is made from an engine file, a file name, an open FILE
 * or a callback. Each source is handed to a factory, the source's reference count, descriptor
 * count or destruction count is compared, and the reader is then walked node by node. Several
 * tests release the source before walking, which works only because the text is taken in while the
 * reader is being made. Missing or null sources must give null, whereas an empty engine file gives
 * a reader with no nodes.
 */
#include "XmlTestUtil.h"

#include "io/IDuzXMLReader.h"
#include "io/IReadFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <string>
#include <unistd.h>

using namespace duz;
using namespace duz::io;
using namespace xmltest;

namespace
{

// Open descriptors of the process: a factory that opens a file by name must
// leave this count as it found it.
int openDescriptors()
{
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    if (!d)
        return -1;
    // The count includes the two dot entries and the descriptor of this directory itself. They are
    // there on each call, so comparing two counts cancels them.
    while (readdir(d))
        ++n;
    closedir(d);
    return n;
}

class XMLFactories : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(Dir.empty()); }
    std::string writeFile(const std::string& name, const Bytes& bytes) { return Tmp.write(name, bytes); }

    // Must stay above Dir, which is initialised from it; members are built in order of
    // declaration.
    testsupport::TempDir Tmp;
    std::string Dir = Tmp.path();
};

IReadFile* memoryFile(const std::string& text)
{
    // The extra byte keeps the block non-empty for empty text; it is not counted in the size
    // passed on.
    u8* block = DUZ_NEW u8[text.size() + 1];
    std::memcpy(block, text.data(), text.size());
    return createMemoryReadFile(block, static_cast<s32>(text.size()), "mem.xml", true);
}

// A read file that cannot tell its size and delivers nothing.
class UnmeasurableFile : public IReadFile
{
public:
    s32 read(void*, u32) override { return 0; }
    bool seek(s32, bool) override { return false; }
    s32 getSize() const override { return -1; }
    s32 getPos() const override { return 0; }
    const c8* getFileName() const override { return "unmeasurable"; }
};

TEST_F(XMLFactories, EngineFileReadersLeaveTheFilesCountUnchanged)
{
    IReadFile* file = memoryFile("<a x='1'>t</a>");
    ASSERT_EQ(file->getReferenceCount(), 1);

    IXMLReader* wide = createIXMLReader(file);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(file->getReferenceCount(), 1);
    EXPECT_EQ(wide->getReferenceCount(), 1);

    // Making the first reader consumed the file, so it is rewound before the second one is made.
    ASSERT_EQ(file->seek(0), true);
    IXMLReaderUTF8* narrow = createIXMLReaderUTF8(file);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(file->getReferenceCount(), 1);

    // The file goes first; the readers hold their own text.
    EXPECT_TRUE(file->drop());
    // Each string is one node: E: an element with its attributes, T: text, /: an end tag.
    EXPECT_EQ(nodes(*wide), (std::vector<std::string>{"E:a[x=1]", "T:t", "/:a"}));
    EXPECT_EQ(nodes(*narrow), (std::vector<std::string>{"E:a[x=1]", "T:t", "/:a"}));
    EXPECT_TRUE(wide->drop());
    EXPECT_TRUE(narrow->drop());
}

TEST_F(XMLFactories, EngineFileReadersNullEmptyAndUnreadable)
{
    EXPECT_EQ(createIXMLReader(nullptr), nullptr);
    EXPECT_EQ(createIXMLReaderUTF8(nullptr), nullptr);

    IReadFile* empty = memoryFile("");
    IXMLReader* r = createIXMLReader(empty);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->read());
    r->drop();
    IXMLReaderUTF8* r8 = createIXMLReaderUTF8(empty);
    ASSERT_NE(r8, nullptr);
    EXPECT_FALSE(r8->read());
    r8->drop();
    empty->drop();

    // No size test for engine files: a reader without text.
    UnmeasurableFile* odd = new UnmeasurableFile;
    // A size of -1 is tolerated here, unlike with a callback, where the same answer gives null.
    IXMLReader* r2 = createIXMLReader(odd);
    ASSERT_NE(r2, nullptr);
    EXPECT_FALSE(r2->read());
    EXPECT_EQ(odd->getReferenceCount(), 1);
    r2->drop();
    odd->drop();
}

TEST_F(XMLFactories, ReadersByNameCloseWhatTheyOpen)
{
    const std::string path = writeFile("a.xml", encode(U"<a v='1'/>", Layout::Bytes8));
    const int before = openDescriptors();

    std::unique_ptr<DuzXMLReader> r(createDuzXMLReader(path.c_str()));
    ASSERT_NE(r, nullptr);
    // The count is back before the first node is read, so the file is not held open for parsing.
    EXPECT_EQ(openDescriptors(), before);
    // E/: marks an element closed in its own tag; the reader still reports a separate end node for
    // it.
    EXPECT_EQ(nodes(*r), (std::vector<std::string>{"E/:a[v=1]", "/:a"}));

    const std::string missing = Dir + "/missing.xml";
    EXPECT_EQ(createDuzXMLReader(missing.c_str()), nullptr);
    EXPECT_EQ(createDuzXMLReaderUTF16(missing.c_str()), nullptr);
    EXPECT_EQ(createDuzXMLReaderUTF32(missing.c_str()), nullptr);
    // The cast chooses the overload, since a bare nullptr would fit the file name, FILE and
    // callback versions alike.
    EXPECT_EQ(createDuzXMLReader(static_cast<const c8*>(nullptr)), nullptr);
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(XMLFactories, ReadersByNameOfEveryWidth)
{
    const std::u32string doc = U"<a v='" + std::u32string{0x20AC} + U"'/>";
    const std::string path = writeFile("b.xml", encode(doc, Layout::Utf16BE));

    std::unique_ptr<DuzXMLReaderUTF16> r16(createDuzXMLReaderUTF16(path.c_str()));
    ASSERT_NE(r16, nullptr);
    // The source format describes the file, the parser format the text in memory: big-endian input
    // is converted to little-endian units.
    EXPECT_EQ(r16->getSourceFormat(), EXTE_UTF16_BE);
    EXPECT_EQ(r16->getParserFormat(), EXTE_UTF16_LE);
    ASSERT_TRUE(r16->read());
    EXPECT_EQ(units(r16->getAttributeValue(0)), std::u32string{0x20AC});

    std::unique_ptr<DuzXMLReaderUTF32> r32(createDuzXMLReaderUTF32(path.c_str()));
    ASSERT_NE(r32, nullptr);
    EXPECT_EQ(r32->getParserFormat(), EXTE_UTF32_LE);
    ASSERT_TRUE(r32->read());
    EXPECT_EQ(units(r32->getAttributeValue(0)), std::u32string{0x20AC});
}

TEST_F(XMLFactories, OpenFileIsReadFromItsStartAndStaysOpen)
{
    const std::string path = writeFile("c.xml", encode(U"<a/><b/>", Layout::Bytes8));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Offset 5 is the b of the second element, so seeing a first proves that the factory rewinds.
    std::fseek(f, 5, SEEK_SET);

    std::unique_ptr<DuzXMLReader> r(createDuzXMLReader(f));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(nodes(*r), (std::vector<std::string>{"E/:a", "/:a", "E/:b", "/:b"}));

    // Still open and usable: the factory did not close it.
    std::rewind(f);
    EXPECT_EQ(std::fgetc(f), '<');
    std::fclose(f);

    EXPECT_EQ(createDuzXMLReader(static_cast<FILE*>(nullptr)), nullptr);
    EXPECT_EQ(createDuzXMLReaderUTF32(static_cast<FILE*>(nullptr)), nullptr);
}

TEST_F(XMLFactories, CallbackStaysTheCallersAndIsUsedOnlyDuringTheCall)
{
    int destroyed = 0;
    std::unique_ptr<DuzXMLReaderUTF32> r;
    {
        MemoryCallBack cb(encode(U"<a/>", Layout::Utf32LE), &destroyed);
        r.reset(createDuzXMLReaderUTF32(&cb));
        ASSERT_NE(r, nullptr);
        // Still 0, so the factory did not delete the callback; the 1 after the block comes from
        // the scope ending.
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(nodes(*r), (std::vector<std::string>{"E/:a", "/:a"}));

    // A callback that has no source gives null and is left alone.
    MemoryCallBack none(encode(U"<a/>", Layout::Bytes8), &destroyed);
    none.ReportedSize = -1;
    EXPECT_EQ(createDuzXMLReaderUTF16(&none), nullptr);
    EXPECT_EQ(createDuzXMLReader(&none), nullptr);
    // The size is asked for before anything else, so a negative one ends the call without a single
    // read.
    EXPECT_EQ(none.Reads, 0);
    EXPECT_EQ(destroyed, 1);

    EXPECT_EQ(createDuzXMLReader(static_cast<IFileReadCallBack*>(nullptr)), nullptr);
}

} // namespace

// The file system's XML readers, XML writers and empty attribute containers:
// by name through the archive search (and a derived file system's
// replacements), over open files, and with nothing to open.
#include "AttributeTestUtil.h"

#include "io/CFileSystem.h"
#include "io/IXMLWriter.h"
#include "support/FakeVideoDriver.h"
#include "support/ScratchFolderTest.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace duz;
using namespace attrtest;

namespace
{

// Each test runs in a fresh scratch folder of its own.
class FileSystemXml : public testsupport::ScratchFolderTest
{
protected:
    // The base class prepares the scratch folder before the file system exists, and TearDown
    // undoes the two in the opposite order. Code added here that touches files belongs after the
    // base call.
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        fs = io::createFileSystem();
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp ended early, so the pointer can still be null
        // at this point.
        if (fs)
            fs->drop();
        ScratchFolderTest::TearDown();
    }

    // The fixture owns this one reference. Tests borrow the pointer and must not drop it, but they
    // drop whatever they create through it.
    io::IFileSystem* fs = nullptr;
};

// Counts the opens and creations that reach the derived file system.
struct CountingFileSystem : public io::CFileSystem
{
    // The count goes up before the real work is passed on, so a failed open is counted too and the
    // base behaviour stays the same.
    io::IReadFile* createAndOpenFile(const c8* filename) override
    {
        ++Opens;
        return CFileSystem::createAndOpenFile(filename);
    }
    io::IWriteFile* createAndWriteFile(const c8* filename, bool append) override
    {
        ++Creates;
        return CFileSystem::createAndWriteFile(filename, append);
    }
    // Declaring this one overload hides the base class's other createXMLReader functions. The
    // using-declaration below brings them back, so that a call with a file name still compiles on
    // this type.
    io::IXMLReader* createXMLReader(io::IReadFile* file) override
    {
        ++ReadersOverFiles;
        return CFileSystem::createXMLReader(file);
    }
    using CFileSystem::createXMLReader;
    int Opens = 0;
    int Creates = 0;
    int ReadersOverFiles = 0;
};

} // namespace

// The write half and the read half share nothing but the name "scene.xml", so the values checked
// at the end must have come from the file.
TEST_F(FileSystemXml, AttributesWrittenByNameReadBackByName)
{
    io::IAttributes* out = fs->createEmptyAttributes();
    out->addInt("Id", 7);
    out->addString("Name", "crate");
    io::IXMLWriter* writer = fs->createXMLWriter("scene.xml");
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(out->write(writer, true));
    // The writer is let go before the same name is opened for reading, so that no output is still
    // waiting in an open file.
    writer->drop();
    out->drop();

    io::IXMLReader* reader = fs->createXMLReader("scene.xml");
    ASSERT_NE(reader, nullptr);
    io::IAttributes* in = fs->createEmptyAttributes(nullptr);
    EXPECT_TRUE(in->read(reader));
    reader->drop();
    EXPECT_EQ(in->getAttributeAsInt("Id"), 7);
    EXPECT_STREQ(in->getAttributeAsString("Name").c_str(), "crate");
    in->drop();
}

// The entry is stored as "ui/skin.xml" but asked for as "skin.xml" and then as "SKIN.XML". With
// both flags of addZipFileArchive set to true, neither the folder part nor the letter case stops
// the match.
TEST_F(FileSystemXml, ReadersFindNamesInArchives)
{
    ASSERT_TRUE(testsupport::writeFile(
        "pack.zip", testsupport::ZipBuilder().addStored("ui/skin.xml", "<skin colour=\"red\"/>").build()));
    ASSERT_TRUE(fs->addZipFileArchive("pack.zip", true, true));

    io::IXMLReaderUTF8* narrow = fs->createXMLReaderUTF8("skin.xml");
    ASSERT_NE(narrow, nullptr);
    // A new reader stands on no node, so one read() is needed before the node's name and
    // attributes can be asked for.
    ASSERT_TRUE(narrow->read());
    EXPECT_STREQ(narrow->getNodeName(), "skin");
    EXPECT_STREQ(narrow->getAttributeValue("colour"), "red");
    narrow->drop();

    io::IXMLReader* wide = fs->createXMLReader("SKIN.XML");
    ASSERT_NE(wide, nullptr);
    ASSERT_TRUE(wide->read());
    EXPECT_EQ(std::wstring(wide->getNodeName()), L"skin");
    wide->drop();
}

TEST_F(FileSystemXml, NothingToOpenOrCreateGivesNull)
{
    EXPECT_EQ(fs->createXMLReader("missing.xml"), nullptr);
    EXPECT_EQ(fs->createXMLReaderUTF8("missing.xml"), nullptr);
    // The casts choose between the by-name and the over-a-file overloads, since a bare nullptr
    // would fit both.
    EXPECT_EQ(fs->createXMLReader(static_cast<const c8*>(nullptr)), nullptr);
    EXPECT_EQ(fs->createXMLReader(static_cast<io::IReadFile*>(nullptr)), nullptr);
    EXPECT_EQ(fs->createXMLReaderUTF8(static_cast<io::IReadFile*>(nullptr)), nullptr);
    EXPECT_EQ(fs->createXMLWriter("no/such/folder/out.xml"), nullptr);
    // The failed creation must not leave part of its path behind: not even the first missing
    // folder is made.
    EXPECT_FALSE(std::filesystem::exists("no"));

    // A writer over no file takes every call and writes nothing.
    io::IXMLWriter* writer = fs->createXMLWriter(static_cast<io::IWriteFile*>(nullptr));
    ASSERT_NE(writer, nullptr);
    writer->writeXMLHeader();
    writer->writeElement(L"a", false, L"k", L"v");
    writer->writeText(L"text");
    writer->writeClosingTag(L"a");
    writer->writeLineBreak();
    writer->drop();
}

TEST_F(FileSystemXml, ReadersAndWritersOverOpenFiles)
{
    std::string text = "<root><child/></root>";
    // The size leaves out the string's terminator. The text variable stays alive until both the
    // reader and the file over it are dropped.
    io::IReadFile* file = fs->createMemoryReadFile(&text[0], static_cast<s32>(text.size()), "mem.xml");
    io::IXMLReader* reader = fs->createXMLReader(file);
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(reader->read());
    EXPECT_EQ(std::wstring(reader->getNodeName()), L"root");
    reader->drop();
    // Creating a reader does not use up the caller's reference to the file, so the test drops the
    // file itself after the reader.
    file->drop();

    MemoryWriteFile* sink = DUZ_NEW MemoryWriteFile();
    io::IXMLWriter* writer = fs->createXMLWriter(sink);
    // One reference belongs to the test and one to the writer. Dropping the writer brings the
    // count back to 1, which keeps the sink alive for the text check.
    EXPECT_EQ(sink->getReferenceCount(), 2);
    writer->writeElement(L"x", true);
    writer->drop();
    EXPECT_EQ(sink->getReferenceCount(), 1);
    EXPECT_EQ(sink->text(), L"<x />");
    sink->drop();
}

// Opening by name has to use the virtual functions: first the file is opened, then a reader is
// made over it. A derived file system that replaces either step would be bypassed if the base
// class opened files directly.
TEST_F(FileSystemXml, ByNameGoesThroughADerivedFileSystem)
{
    CountingFileSystem* counting = DUZ_NEW CountingFileSystem();
    ASSERT_TRUE(testsupport::writeFile("a.xml", "<a/>"));

    io::IXMLReader* reader = counting->createXMLReader("a.xml");
    ASSERT_NE(reader, nullptr);
    reader->drop();
    EXPECT_EQ(counting->Opens, 1);
    EXPECT_EQ(counting->ReadersOverFiles, 1);

    io::IXMLReaderUTF8* narrow = counting->createXMLReaderUTF8("a.xml");
    ASSERT_NE(narrow, nullptr);
    narrow->drop();
    // The narrow reader opens its file through the same virtual function, raising the count from 1
    // to 2. ReadersOverFiles is not checked again because the narrow overload over a file is not
    // replaced here.
    EXPECT_EQ(counting->Opens, 2);

    io::IXMLWriter* writer = counting->createXMLWriter("b.xml");
    ASSERT_NE(writer, nullptr);
    writer->writeElement(L"b", true);
    writer->drop();
    EXPECT_EQ(counting->Creates, 1);
    // Four bytes per character, no byte-order mark without a header.
    EXPECT_EQ(testsupport::readFile("b.xml").size(), 5u * 4u);
    counting->drop();
}

TEST_F(FileSystemXml, EmptyAttributesHoldTheDriver)
{
    testsupport::FakeVideoDriver* driver = DUZ_NEW testsupport::FakeVideoDriver();
    driver->addLoadableName("t.tex");
    io::IAttributes* attributes = fs->createEmptyAttributes(driver);
    EXPECT_EQ(attributes->getAttributeCount(), 0u);
    EXPECT_EQ(driver->getReferenceCount(), 2);
    // Adding a null texture fixes the attribute's type. The text set by name on the next line is
    // then taken as a texture to load through the driver.
    attributes->addTexture("t", nullptr);
    attributes->setAttribute("t", "t.tex");
    EXPECT_NE(attributes->getAttributeAsTexture("t"), nullptr);
    attributes->clear();
    // Clearing removes the attributes with any references they hold, but the container keeps its
    // own: the test's 1 plus the container's 1 gives 2. That last one goes when the container is
    // dropped.
    EXPECT_EQ(driver->getReferenceCount(), 2);
    attributes->drop();
    EXPECT_EQ(driver->getReferenceCount(), 1);
    driver->drop();
}

/*
 * Checks opening, reading, writing and closing files through FileSystemWin32, and the
 * length-prefixed strings that StreamReader keeps in such streams. Tests put files in a folder,
 * open them by name and compare what comes back, or what is on disk once the handle is closed.
 * Resources open read-only, while save files open emptied for both reading and writing. A refused
 * open gives null, and a short or refused string read gives false.
 */
#include "Core/FileSystemWin32.h"
#include "Core/StreamReader.h"
#include "support/ByteWriter.h"
#include "support/ScratchFolderTest.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <string>

namespace
{

// Open descriptors of this process, to show a failed open leaves none.
int fileLayerOpenDescriptors()
{
    // The total includes the descriptor opendir holds and the entries "." and "..". These are the
    // same on each call, so only the difference between two calls means something.
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd"))
    {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

// Rewinds first, so the result does not depend on the current position, and leaves the position
// behind the last byte read. h must not be null.
std::string fileLayerReadAll(IFileStream* h)
{
    std::string out(static_cast<size_t>(h->size()), '\0');
    h->seek(0);
    // Cut to the count really read, so a short read shows as a shorter string.
    out.resize(static_cast<size_t>(h->read(reinterpret_cast<unsigned char*>(&out[0]), h->size())));
    return out;
}

class FileLayerTest : public testsupport::ScratchFolderTest
{
protected:
    FileSystemWin32 Files;
};

} // namespace

TEST_F(FileLayerTest, FoldersAreTheWorkingDirectory)
{
    // The slash at the end belongs to the value, as names are put straight behind it: "res.bin"
    // becomes "./res.bin".
    EXPECT_STREQ(Files.getRootPath(), "./");
    EXPECT_STREQ(Files.getResourcesPath(), "./");
    EXPECT_STREQ(Files.getSaveFilesPath(), "./");
    EXPECT_FALSE(Files.isFileNewerThan("a", "b"));
    EXPECT_FALSE(Files._getFileInfo("./", "a", nullptr));
}

TEST_F(FileLayerTest, ResourcesReadButDoNotWrite)
{
    put("res.bin", "resource bytes");
    IFileStream* h = Files.openResource("res.bin");
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->canRead());
    EXPECT_FALSE(h->canWrite());
    EXPECT_EQ(h->size(), 14);
    unsigned char buf[8] = {};
    EXPECT_EQ(h->read(buf, 8), 8);
    EXPECT_EQ(h->tell(), 8);
    // A refused write reports 0 bytes; the file is read again after closing to show it is
    // unchanged.
    EXPECT_EQ(h->write(reinterpret_cast<const unsigned char*>("XX"), 2), 0);
    EXPECT_EQ(h->seek(0), 0);
    EXPECT_EQ(fileLayerReadAll(h), "resource bytes");
    Files.closeFile(h);
    // closeFile takes the pointer by reference and clears it, so a closed handle cannot be used by
    // accident.
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(testsupport::readFile("res.bin"), "resource bytes");

    IFileStream* none = nullptr;
    Files.closeFile(none);
    EXPECT_EQ(none, nullptr);

    put("root.bin", "r");
    IFileStream* root = Files.openFile("root.bin");
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->canWrite());
    Files.closeFile(root);
}

TEST_F(FileLayerTest, MissingAndOverlongNamesGiveNullAndNoOpenFile)
{
    const int before = fileLayerOpenDescriptors();
    EXPECT_EQ(Files.openResource("missing.bin"), nullptr);
    EXPECT_EQ(Files.openFile("missing.bin"), nullptr);
    EXPECT_EQ(Files.openResource(nullptr), nullptr);
    // "./" and 254 characters do not fit in 255: refused rather than cut to
    // the name of another file.
    const std::string longName(254, 'n');
    // With "./" this name has 255 characters and fits. It exists so that an open which cut the
    // long name would succeed and be noticed.
    put(longName.substr(0, 253), "cut name");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Files.openResource(longName.c_str()), nullptr);
    // Cutting the name would be worse here, since opening a save file empties it.
    EXPECT_EQ(Files.openSavefile(longName.c_str()), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR: "), std::string::npos);
    EXPECT_EQ(fileLayerOpenDescriptors(), before);
}

TEST_F(FileLayerTest, SavefilesAreTruncatedAndReadWrite)
{
    put("game.sav", "old contents that are long");
    IFileStream* h = Files.openSavefile("game.sav");
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->canRead());
    EXPECT_TRUE(h->canWrite());
    // The old contents go at the open itself, before anything is written.
    EXPECT_EQ(h->size(), 0);
    EXPECT_EQ(h->write(reinterpret_cast<const unsigned char*>("new"), 3), 3);
    // The write left the position at 3, so the helper's rewind is needed to see the text.
    EXPECT_EQ(fileLayerReadAll(h), "new");
    Files.closeFile(h);
    EXPECT_EQ(testsupport::readFile("game.sav"), "new");
}

TEST_F(FileLayerTest, LengthPrefixedStrings)
{
    {
        IFileStream* out = Files.openSavefile("strings.bin");
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(StreamReader::writeString(out, "hello", 5));
        EXPECT_TRUE(StreamReader::writeString(out, "0123456789", 10));
        EXPECT_TRUE(StreamReader::writeString(out, "", 0));
        Files.closeFile(out);
    }
    // The format is a 4-byte little-endian length and then the characters without a terminator:
    // "hello" takes 9 bytes, the empty string 4.
    testsupport::ByteWriter expected(testsupport::ByteWriter::LittleEndian);
    expected.u32(5).text("hello").u32(10).text("0123456789").u32(0);
    EXPECT_EQ(testsupport::readFile("strings.bin"), expected.str());

    IFileStream* in = Files.openResource("strings.bin");
    ASSERT_NE(in, nullptr);
    char buffer[8];
    EXPECT_TRUE(StreamReader::readString(in, buffer, 8));
    EXPECT_STREQ(buffer, "hello");
    // Capacity 8 over 10: cut to 7, the other 3 left in the stream.
    EXPECT_FALSE(StreamReader::readString(in, buffer, 8));
    EXPECT_STREQ(buffer, "0123456");
    // Takes exactly 3 characters with no length before them. This uses up the rest of the cut
    // string, so the next readString starts on a length again.
    EXPECT_TRUE(StreamReader::readStringEx(in, buffer, 3));
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_TRUE(StreamReader::readString(in, buffer, 8));
    EXPECT_STREQ(buffer, "");
    // At the end: nothing arrives.
    EXPECT_FALSE(StreamReader::readString(in, buffer, 8));
    EXPECT_FALSE(StreamReader::readStringEx(in, buffer, 1));
    // A read-only handle refuses to write.
    EXPECT_FALSE(StreamReader::writeString(in, "x", 1));
    Files.closeFile(in);

    // A lying length: what is there arrives, and the read says it failed;
    // a negative one is refused.
    testsupport::ByteWriter lies(testsupport::ByteWriter::LittleEndian);
    // Announces 6 characters with 3 present.
    lies.u32(6).text("abc");
    put("short.bin", lies.str());
    lies.clear();
    lies.s32(-2).text("abc");
    put("negative.bin", lies.str());
    for (const char* name : {"short.bin", "negative.bin"})
    {
        SCOPED_TRACE(name);
        IFileStream* h = Files.openResource(name);
        ASSERT_NE(h, nullptr);
        EXPECT_FALSE(StreamReader::readString(h, buffer, 8));
        // The buffer is terminated even when the read fails. In the second pass it still holds
        // "abc" from the first, so the empty result shows that a refusal clears it.
        EXPECT_EQ(std::string(buffer), std::string(name) == "short.bin" ? "abc" : "");
        Files.closeFile(h);
    }
}

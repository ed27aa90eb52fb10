/*
 * Exercises the file system as a whole: searching names through archives, folders and the disk,
 * splitting and resolving paths, changing the working directory and listing it. Tests write files
 * into a scratch folder that is also the working directory, add archives by relative name, and
 * then open members through the same search that opens plain files. Since archives are themselves
 * opened by that search, the order of the add calls matters when one archive lies inside another.
 * The entry ordering behind the listings is also tested by itself, without a disk.
 */
#include "IoTestFixtures.h"

#include "core/DuzAlloc.h"
#include "io/CFileList.h"
#include "io/CFileSystem.h"
#include "support/PakBuilder.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace duz;
using namespace duz::io;
using testsupport::PakBuilder;
using testsupport::ZipBuilder;

namespace
{

// Holds one file system for each test. It is created after the base class has prepared the scratch
// folder and dropped before the base class cleans up.
class FileSystemTest : public iotest::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        iotest::ScratchFolderTest::SetUp();
        Fs = createFileSystem();
    }
    void TearDown() override
    {
        Fs->drop();
        iotest::ScratchFolderTest::TearDown();
    }

    // Opens the name through the search and reads it to the end. A failed open gives "<null>", so
    // that a missing file cannot be mistaken for an empty one.
    std::string contentOf(const char* name)
    {
        IReadFile* file = Fs->createAndOpenFile(name);
        if (!file)
            return "<null>";
        std::string out = iotest::readRest(file);
        file->drop();
        return out;
    }

    IFileSystem* Fs = nullptr;
};

// Each name is held by the places listed; the search takes ZIP archives,
// then PAK archives, then folders, then the disk, whatever the order in
// which the archives were added.
TEST_F(FileSystemTest, SearchOrderIsZipPakFolderDisk)
{
    // The content of a member names the place that holds it, so a failed comparison shows at once
    // which place answered.
    put("first.zip", ZipBuilder().addStored("all.txt", "zip1").addStored("zip-both.txt", "zip1").build());
    put("second.zip", ZipBuilder().addStored("zip-both.txt", "zip2").addStored("zip2.txt", "zip2").build());
    put("game.pak", PakBuilder().add("all.txt", "pak").add("pak-folder-disk.txt", "pak").build());
    put("folder/all.txt", "folder");
    put("folder/pak-folder-disk.txt", "folder");
    put("folder/folder-disk.txt", "folder");
    put("all.txt", "disk");
    put("pak-folder-disk.txt", "disk");
    put("folder-disk.txt", "disk");
    put("disk.txt", "disk");

    // Added in the reverse of the search order.
    EXPECT_TRUE(Fs->addFolderFileArchive("folder"));
    EXPECT_TRUE(Fs->addPakFileArchive("game.pak"));
    EXPECT_TRUE(Fs->addZipFileArchive("first.zip"));
    EXPECT_TRUE(Fs->addZipFileArchive("second.zip"));

    // The names peel the search off layer by layer: all.txt is held everywhere except in
    // second.zip, disk.txt on the disk alone.
    const std::pair<const char*, const char*> cases[] = {
        {"all.txt", "zip1"},
        {"zip-both.txt", "zip1"}, // the earlier ZIP archive wins
        {"zip2.txt", "zip2"},
        {"pak-folder-disk.txt", "pak"},
        {"folder-disk.txt", "folder"},
        {"disk.txt", "disk"},
        {"./disk.txt", "disk"},
        {"nowhere.txt", "<null>"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(contentOf(c.first), c.second) << c.first;
        // The existence test must agree with opening, for names found in any of the places as well
        // as for the missing one.
        EXPECT_EQ(Fs->existFile(c.first), std::string(c.second) != "<null>") << c.first;
    }
}

TEST_F(FileSystemTest, ExistFileSeesArchiveMembersWhileTheListingDoesNot)
{
    put("data.zip", ZipBuilder().addDeflated("inside.txt", "zipped").build());
    put("data.pak", PakBuilder().add("packed.txt", "packed").build());
    put("on-disk.txt", "disk");
    ASSERT_TRUE(Fs->addZipFileArchive("data.zip"));
    ASSERT_TRUE(Fs->addPakFileArchive("data.pak"));

    EXPECT_TRUE(Fs->existFile("inside.txt"));
    EXPECT_TRUE(Fs->existFile(core::stringc("packed.txt")));
    EXPECT_TRUE(Fs->existFile("on-disk.txt"));
    EXPECT_FALSE(Fs->existFile("missing.txt"));
    EXPECT_FALSE(Fs->existFile(nullptr));

    IFileList* list = Fs->createFileList();
    std::vector<std::string> names;
    for (u32 i = 0; i < list->getFileCount(); ++i)
        names.push_back(list->getFileName(i));
    list->drop();
    // The archives appear as the ordinary files they are on the disk, but inside.txt and
    // packed.txt do not appear. The order is the list's own sorting, with the parent entry first.
    EXPECT_EQ(names, (std::vector<std::string>{"..", "data.pak", "data.zip", "on-disk.txt"}));
}

TEST_F(FileSystemTest, AddingArchives)
{
    put("plain.txt", "no archive here");
    put("real.zip", ZipBuilder().addStored("member.txt", "member").build());

    // A missing archive adds nothing.
    EXPECT_FALSE(Fs->addZipFileArchive("missing.zip"));
    EXPECT_FALSE(Fs->addPakFileArchive("missing.pak"));
    EXPECT_FALSE(Fs->addZipFileArchive(nullptr));

    // A file that holds no archive is still added, and finds nothing.
    EXPECT_TRUE(Fs->addZipFileArchive("plain.txt"));
    EXPECT_TRUE(Fs->addPakFileArchive("plain.txt"));
    EXPECT_FALSE(Fs->existFile("member.txt"));

    // A folder is added whether or not it exists.
    EXPECT_TRUE(Fs->addFolderFileArchive("no-such-folder"));
    EXPECT_EQ(contentOf("anything"), "<null>");

    // The two archives without members and the absent folder are still in the search here; they
    // must not keep a later archive from being asked.
    EXPECT_TRUE(Fs->addZipFileArchive("real.zip"));
    EXPECT_EQ(contentOf("member.txt"), "member");
}

// An archive is opened through the search, so it may lie in another archive,
// stored (a window) or deflated (a memory file).
TEST_F(FileSystemTest, ArchivesInsideArchives)
{
    // The inner archives are built first because their finished bytes become members of the outer
    // one.
    const std::string innerZip = ZipBuilder().addStored("a.txt", "inner stored").addDeflated("b.txt", "inner deflated").build();
    const std::string innerPak = PakBuilder().add("c.txt", "inner pak").build();
    put("outer.zip", ZipBuilder()
                         .addStored("junk.bin", std::string(1000, 'j'))
                         .addStored("stored.zip", innerZip)
                         .addDeflated("deflated.pak", innerPak)
                         .build());
    // The outer archive must come first: stored.zip and deflated.pak exist nowhere on the disk and
    // can be found only through it.
    ASSERT_TRUE(Fs->addZipFileArchive("outer.zip"));
    ASSERT_TRUE(Fs->addZipFileArchive("stored.zip"));
    ASSERT_TRUE(Fs->addPakFileArchive("deflated.pak"));

    // Members of the outer archive read in between do not disturb the inner
    // ones.
    IReadFile* a = Fs->createAndOpenFile("a.txt");
    ASSERT_NE(a, nullptr);
    // Reads elsewhere in outer.zip while a.txt is open. The 1000 bytes of junk also put stored.zip
    // at an offset other than the start, so a window that ignored its start would fail.
    EXPECT_EQ(contentOf("junk.bin"), std::string(1000, 'j'));
    EXPECT_EQ(iotest::readRest(a), "inner stored");
    a->drop();
    EXPECT_EQ(contentOf("b.txt"), "inner deflated");
    EXPECT_EQ(contentOf("c.txt"), "inner pak");
}

// The file system reaches a derived file system's replacements when it opens
// archives and when it tests a name given as a string.
TEST_F(FileSystemTest, ReplacementsInADerivedFileSystemAreUsed)
{
    // Serves virtual.zip from a string and counts existence tests by plain text. The using
    // declaration is needed because overriding one existFile hides the overload that takes a
    // string object.
    struct Derived : public CFileSystem
    {
        std::string Zip = ZipBuilder().addStored("virtual.txt", "from nowhere").build();
        // Mutable because the counting happens in a const method.
        mutable int TextTests = 0;

        IReadFile* createAndOpenFile(const c8* filename) override
        {
            // The file reads straight from Zip, which this object keeps owning; false stops the
            // file from freeing it.
            if (std::string(filename) == "virtual.zip")
                return createMemoryReadFile(&Zip[0], static_cast<s32>(Zip.size()), filename, false);
            return CFileSystem::createAndOpenFile(filename);
        }
        bool existFile(const c8* filename) const override
        {
            ++TextTests;
            return CFileSystem::existFile(filename);
        }
        using CFileSystem::existFile;
    };
    // Allocated on the heap because the closing drop() gives up the reference that keeps the
    // object alive.
    Derived* fs = DUZ_NEW Derived();
    EXPECT_TRUE(fs->addZipFileArchive("virtual.zip"));
    IFileSystem* base = fs;
    EXPECT_TRUE(base->existFile(core::stringc("virtual.txt")));
    // The call went through the string overload of the base interface, yet must arrive exactly
    // once in the replacement that takes plain text.
    EXPECT_EQ(fs->TextTests, 1);
    fs->drop();
}

TEST_F(FileSystemTest, MemoryAndWriteFilesFromTheFileSystem)
{
    // A null block is refused although the size given is 10.
    EXPECT_EQ(Fs->createMemoryReadFile(nullptr, 10, "none", false), nullptr);
    char block[] = "abc";
    // The array has four bytes with its terminator; a size of 3 leaves that out. The block lives
    // on the stack, so the file must not take ownership.
    IReadFile* mem = Fs->createMemoryReadFile(block, 3, "mem", false);
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(iotest::readRest(mem), "abc");
    mem->drop();

    IWriteFile* out = Fs->createAndWriteFile("out.txt");
    ASSERT_NE(out, nullptr);
    out->write("12", 2);
    out->drop();
    // The second argument asks for appending; with it the earlier "12" stays and "34" follows.
    out = Fs->createAndWriteFile("out.txt", true);
    out->write("34", 2);
    out->drop();
    EXPECT_EQ(testsupport::readFile("out.txt"), "1234");
    // Missing folders are not created on the way to a new file.
    EXPECT_EQ(Fs->createAndWriteFile("no/dir/out.txt"), nullptr);
}

TEST_F(FileSystemTest, FileDirAndBasename)
{
    // The last separator of either kind ends the directory: "a/b\\c" is cut at the backslash and
    // gives "a/b". Without a separator the answer is ".", while a file directly under the root
    // gives an empty text.
    const std::pair<const char*, const char*> dirs[] = {
        {"a/b/c.txt", "a/b"}, {"a\\b\\c", "a\\b"}, {"a/b\\c", "a/b"}, {"a\\b/c", "a\\b"},
        {"c.txt", "."},       {"/c.txt", ""},      {"a/", "a"},       {"", "."},
    };
    for (const auto& d : dirs)
        EXPECT_EQ(std::string(Fs->getFileDir(d.first).c_str()), d.second) << d.first;

    struct Base
    {
        const char* name;
        const char* kept;
        const char* cut;
    };
    // With true the name after the last separator is kept whole, with false it is cut at its last
    // dot. So "x.tar.gz" becomes "x.tar" and ".hidden" becomes empty, while the dot in "a.b/c"
    // belongs to the directory and cuts nothing.
    const Base bases[] = {
        {"a/b/c.txt", "c.txt", "c"},
        {"plain", "plain", "plain"},
        {"dir/", "", ""},
        {".hidden", ".hidden", ""},
        {"a.b/c", "c", "c"},
        {"x.tar.gz", "x.tar.gz", "x.tar"},
        {"a\\b\\c.d", "c.d", "c"},
        {"", "", ""},
    };
    for (const Base& b : bases)
    {
        EXPECT_EQ(std::string(Fs->getFileBasename(b.name, true).c_str()), b.kept) << b.name;
        EXPECT_EQ(std::string(Fs->getFileBasename(b.name, false).c_str()), b.cut) << b.name;
    }
}

TEST_F(FileSystemTest, WorkingDirectoryAndAbsolutePaths)
{
    char real[PATH_MAX];
    // The scratch folder may be reached through a symbolic link, while the working directory is
    // reported with links resolved; comparing with Folder itself could then fail.
    ASSERT_NE(realpath(Folder.c_str(), real), nullptr);
    EXPECT_STREQ(Fs->getWorkingDirectory(), real);

    put("sub/f.txt", "f");
    EXPECT_EQ(std::string(Fs->getAbsolutePath("sub/../sub/./f.txt").c_str()), std::string(real) + "/sub/f.txt");
    // A path that cannot be resolved comes back as it was given.
    EXPECT_EQ(std::string(Fs->getAbsolutePath("no/such.txt").c_str()), "no/such.txt");

    EXPECT_TRUE(Fs->changeWorkingDirectoryTo("sub"));
    EXPECT_STREQ(Fs->getWorkingDirectory(), (std::string(real) + "/sub").c_str());
    EXPECT_TRUE(Fs->existFile("f.txt"));
    EXPECT_FALSE(Fs->changeWorkingDirectoryTo("missing"));
    EXPECT_FALSE(Fs->changeWorkingDirectoryTo(nullptr));
}

// When the current directory can no longer be named, the answer is empty,
// never the text of an earlier answer; a listing then holds ".." alone.
TEST_F(FileSystemTest, VanishedWorkingDirectory)
{
    // Asks once while the directory still has a name, so that there is an earlier answer which
    // could wrongly reappear below.
    EXPECT_NE(std::string(Fs->getWorkingDirectory()), "");
    std::filesystem::create_directory(Folder + "/gone");
    ASSERT_TRUE(Fs->changeWorkingDirectoryTo("gone"));
    // Removes the directory while the process stands in it; from then on the system cannot give
    // its path.
    ASSERT_EQ(rmdir((Folder + "/gone").c_str()), 0);

    EXPECT_STREQ(Fs->getWorkingDirectory(), "");
    // The cast reaches getPath(), which is checked on the concrete list class.
    CFileList* list = static_cast<CFileList*>(Fs->createFileList());
    EXPECT_EQ(list->getFileCount(), 1u);
    EXPECT_STREQ(list->getFileName(0), "..");
    // With no directory to put in front, the full name is the bare name, without a leading
    // separator.
    EXPECT_STREQ(list->getFullFileName(0), "..");
    EXPECT_STREQ(list->getPath(), "");
    list->drop();
}

TEST_F(FileSystemTest, FileListOrderAndEntries)
{
    for (const char* d : {"Bz", "ay", "_u", "9d"})
        std::filesystem::create_directory(Folder + "/" + d);
    // Names of mixed case show the folding: Dx comes after bw because it is compared as "dx",
    // although "D" itself is a smaller byte than "b".
    put("Dx", "12345");
    put("bw", "");
    put("b", "1");
    put("B~", "12");

    IFileList* list = Fs->createFileList();
    struct Entry
    {
        const char* name;
        bool dir;
    };
    // Directories first; names fold "A"-"Z" only and compare as signed
    // bytes: ".." before digits, "_" before letters, "~" after them.
    const Entry expected[] = {{"..", true}, {"9d", true}, {"_u", true}, {"ay", true}, {"Bz", true},
                              {"b", false}, {"bw", false}, {"B~", false}, {"Dx", false}};
    ASSERT_EQ(list->getFileCount(), sizeof(expected) / sizeof(expected[0]));
    for (u32 i = 0; i < list->getFileCount(); ++i)
    {
        EXPECT_STREQ(list->getFileName(i), expected[i].name) << i;
        EXPECT_EQ(list->isDirectory(i), expected[i].dir) << i;
    }
    // An index equal to the count is the first one out of range; it must give null or false
    // instead of reading past the entries.
    const u32 n = list->getFileCount();
    EXPECT_EQ(list->getFileName(n), nullptr);
    EXPECT_EQ(list->getFullFileName(n), nullptr);
    EXPECT_FALSE(list->isDirectory(n));

    char real[PATH_MAX];
    ASSERT_NE(realpath(Folder.c_str(), real), nullptr);
    // Index 8 is the last of the nine entries, Dx.
    EXPECT_EQ(std::string(list->getFullFileName(8)), std::string(real) + "/Dx");
    // Built once and kept.
    EXPECT_EQ(list->getFullFileName(8), list->getFullFileName(8));
    list->drop();

    // A directory without entries still lists its parent, so the count is 1 and not 0.
    std::filesystem::create_directory(Folder + "/empty");
    ASSERT_TRUE(Fs->changeWorkingDirectoryTo("empty"));
    list = Fs->createFileList();
    ASSERT_EQ(list->getFileCount(), 1u);
    EXPECT_STREQ(list->getFileName(0), "..");
    EXPECT_TRUE(list->isDirectory(0));
    list->drop();
}

TEST(FileListEntryOrder, ComparesFoldedSignedBytesDirectoriesFirst)
{
    // Builds a bare entry, setting just the two fields that the cases vary.
    auto entry = [](const char* name, bool dir) {
        CFileList::FileEntry e;
        e.Name = name;
        e.isDirectory = dir;
        return e;
    };
    struct Case
    {
        const char* a;
        bool aDir;
        const char* b;
        bool bDir;
        bool less;
    };
    // Byte 0xE9 is -23 as a signed value and so comes before "a" (97). "[" is 91, between "Z" (90)
    // and "a": it sorts before both, which holds only if "Z" is folded down to "z" (122). Names
    // that differ in case alone are equal, so neither is less.
    const Case cases[] = {
        {"zz", true, "aa", false, true},     {"aa", false, "zz", true, false}, {"ab", false, "AC", false, true},
        {"AB", false, "ab", false, false},   {"ab", false, "abc", false, true}, {"abc", false, "AB", false, false},
        {"..", true, "0", true, true},       {"\xE9", false, "a", false, true}, {"[", false, "a", false, true},
        {"Z", false, "[", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(entry(c.a, c.aDir) < entry(c.b, c.bDir), c.less) << c.a << " < " << c.b;
}

// The full name joins the directory and the name with one separator, for a
// directory of any length; the root already ends with one.
TEST_F(FileSystemTest, FullNamesAtTheRootAndInShortDirectories)
{
    ASSERT_TRUE(Fs->changeWorkingDirectoryTo("/"));
    IFileList* list = Fs->createFileList();
    // Guards against a loop that never meets the entry and therefore checks nothing.
    bool sawEtc = false;
    for (u32 i = 0; i < list->getFileCount(); ++i)
        if (std::string(list->getFileName(i)) == "etc")
        {
            EXPECT_STREQ(list->getFullFileName(i), "/etc");
            sawEtc = true;
        }
    EXPECT_TRUE(sawEtc);
    list->drop();

    // A directory whose path has three characters, made at the root when
    // this user may do so.
    std::string shortDir;
    // mkdir succeeds only when it creates the directory, so one that already exists is passed over
    // and can never be deleted by the clean-up below.
    for (const char* candidate : {"/dq", "/dr", "/ds", "/dt"})
        if (mkdir(candidate, 0700) == 0)
        {
            shortDir = candidate;
            break;
        }
    if (shortDir.empty())
        GTEST_SKIP() << "no short directory can be made at the root";
    {
        std::FILE* f = std::fopen((shortDir + "/etc").c_str(), "wb");
        if (f)
            std::fclose(f);
    }
    const bool changed = Fs->changeWorkingDirectoryTo(shortDir.c_str());
    IFileList* shortList = changed ? Fs->createFileList() : nullptr;
    // Leaves the directory before deleting it. The clean-up also comes ahead of the assertions,
    // since a failing ASSERT returns at once and would leave the directory behind at the root.
    Fs->changeWorkingDirectoryTo("/");
    std::error_code ec;
    std::filesystem::remove_all(shortDir, ec);
    ASSERT_NE(shortList, nullptr);
    ASSERT_EQ(shortList->getFileCount(), 2u);
    // Entry 0 is the parent, so the file is entry 1. The list still answers although the directory
    // has been removed.
    EXPECT_EQ(std::string(shortList->getFullFileName(1)), shortDir + "/etc");
    shortList->drop();
}

} // namespace

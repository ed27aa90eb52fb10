/*
 * Checks that a save through AtomicFileWriter either replaces the target whole or leaves the
 * previous bytes untouched. atomicWriteWhole runs a full save, from opening to Commit, and folds
 * the outcome into one bool; the tests then compare the target's bytes and the folder's listing
 * with what should be there. Faults enter through hooks shared by the whole process, or through a
 * forked child that is limited or killed. Hooks must therefore be cleared before the next save
 * that is meant to succeed.
 */
#include "AtomicSaveSupport.h"

#include "Core/AtomicFileWriter.h"
#include "support/ScratchFolderTest.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using atomicsave::folderEntries;

namespace
{

// More than the writer's 4096-byte buffer, so that the file reaches the
// disk in more than one write.
std::string atomicContent(std::size_t n = 5000)
{
    std::string s(n, '\0');
    // The period of 26 does not divide 4096 (4096 % 26 is 14), so a buffer lost or written twice
    // shifts the letters and the comparison fails.
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + i % 26);
    return s;
}

bool atomicWriteWhole(const std::string& path, const std::string& bytes)
{
    AtomicFileWriter out(path);
    if (!out.IsOpen())
        return false;
    // In pieces of 7 bytes, as blocks are written.
    for (std::size_t at = 0; at < bytes.size(); at += 7)
    {
        // For 5000 bytes the last piece has 2. The piece starting at 4095 straddles the 4096-byte
        // boundary, so a Write split across two buffers is covered too.
        const int n = static_cast<int>(std::min<std::size_t>(7, bytes.size() - at));
        if (out.Write(bytes.data() + at, n) != n)
            return false;
    }
    // Commit runs only when the count is right; otherwise the writer is destroyed uncommitted and
    // the target must stay as it was.
    return out.Tell() == static_cast<int>(bytes.size()) && out.Commit();
}

class AtomicFileWriterTest : public testsupport::ScratchFolderTest
{
protected:
    void TearDown() override
    {
        // The tests pass the address of Hooks objects local to their bodies, which are gone by
        // now. This also runs after an ASSERT has left a test early.
        AtomicFileWriter::setHooks(nullptr);
        ScratchFolderTest::TearDown();
    }
    const std::string Old = "the previous save";
};

} // namespace

TEST_F(AtomicFileWriterTest, replacesTheFileWholeAndLeavesNoTemporary)
{
    put("game.sav", Old);
    // A temporary left by a writer killed between naming and renaming.
    put("game.sav.tmp", "stale");
    const std::string content = atomicContent();
    ASSERT_TRUE(atomicWriteWhole("./game.sav", content));
    EXPECT_EQ(testsupport::readFile("game.sav"), content);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"game.sav"});

    // A new file, and one in a folder given by a longer path.
    ASSERT_TRUE(atomicWriteWhole("fresh.sav", "x"));
    EXPECT_EQ(testsupport::readFile("fresh.sav"), "x");
    // Three names of 200 characters add 603 to the path, while each stays under the usual limit of
    // 255 for a single name.
    std::string deep = Folder;
    for (char c : {'d', 'e', 'f'})
    {
        deep += "/" + std::string(200, c);
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    }
    ASSERT_TRUE(atomicWriteWhole(deep + "/game.sav", content));
    EXPECT_EQ(testsupport::readFile(deep + "/game.sav"), content);
    EXPECT_EQ(folderEntries(deep), std::vector<std::string>{"game.sav"});

    // Nothing committed: the target stays, nothing is left.
    {
        // The inner scope destroys the writer before the checks below, since dropping it without
        // Commit is what is tested.
        AtomicFileWriter dropped("game.sav");
        dropped.Write("partial", 7);
    }
    EXPECT_EQ(testsupport::readFile("game.sav"), content);
    // A folder that does not exist: nothing opens.
    AtomicFileWriter nowhere("missing/game.sav");
    EXPECT_FALSE(nowhere.IsOpen());
    EXPECT_EQ(nowhere.Write("x", 1), 0);
    EXPECT_FALSE(nowhere.Commit());
}

TEST_F(AtomicFileWriterTest, shortWritesAreCarriedOn)
{
    AtomicFileWriter::Hooks hooks;
    hooks.write = [](int fd, const void* data, std::size_t count) -> long {
        // Only even counts are cut: of 4096 bytes 3 are taken, and the 4093 left over, an odd
        // count, go through whole. The writer must resume at the right offset.
        if (count > 3 && (count % 2) == 0)
            count = 3;
        return static_cast<long>(::write(fd, data, count));
    };
    AtomicFileWriter::setHooks(&hooks);
    const std::string content = atomicContent();
    ASSERT_TRUE(atomicWriteWhole("game.sav", content));
    EXPECT_EQ(testsupport::readFile("game.sav"), content);
}

TEST_F(AtomicFileWriterTest, aWriteFailingAtEachByteLeavesThePreviousFile)
{
    put("game.sav", Old);
    const std::string content = atomicContent();
    for (std::size_t at = 0; at < content.size(); ++at)
    {
        // Made afresh for each offset, so its byte count restarts at 0, and its destructor clears
        // the hooks. The last offset, 4999, lacks just one byte.
        atomicsave::WritesFailingFrom failing(at);
        ASSERT_FALSE(atomicWriteWhole("game.sav", content)) << at;
        ASSERT_EQ(testsupport::readFile("game.sav"), Old) << at;
        ASSERT_EQ(folderEntries(), std::vector<std::string>{"game.sav"}) << at;
    }
    // A write that takes nothing without an error is a full disk too.
    AtomicFileWriter::Hooks hooks;
    // A writer that simply retried after 0 would loop here forever.
    hooks.write = [](int, const void*, std::size_t) -> long { return 0; };
    AtomicFileWriter::setHooks(&hooks);
    EXPECT_FALSE(atomicWriteWhole("game.sav", content));
    EXPECT_EQ(testsupport::readFile("game.sav"), Old);
}

TEST_F(AtomicFileWriterTest, eachLaterStepFailingLeavesThePreviousFile)
{
    put("game.sav", Old);
    const struct
    {
        const char* step;
        // The slots are write, fsync, close and rename, in that order; an empty one leaves the
        // real call in place. The close case does close the descriptor, then sets errno, which the
        // real call could have changed.
        AtomicFileWriter::Hooks hooks;
    } cases[] = {
        {"the flush to the disk", {nullptr, [](int) { return errno = EIO, -1; }, nullptr, nullptr}},
        {"the close", {nullptr, nullptr, [](int fd) { return ::close(fd), errno = EIO, -1; }, nullptr}},
        {"the rename", {nullptr, nullptr, nullptr, [](const char*, const char*) { return errno = EXDEV, -1; }}},
    };
    for (const auto& c : cases)
    {
        AtomicFileWriter::setHooks(&c.hooks);
        EXPECT_FALSE(atomicWriteWhole("game.sav", atomicContent())) << c.step;
        EXPECT_EQ(testsupport::readFile("game.sav"), Old) << c.step;
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"game.sav"}) << c.step;
    }
    // The folder's flush failing comes after the rename: the new file is in
    // place and the previous one gone, so the save happened; the failure is
    // said.
    AtomicFileWriter::Hooks folderFails;
    int fsyncs = 0;
    // The first fsync is the file's and goes through; the second is the folder's and fails.
    folderFails.fsync = [&fsyncs](int fd) { return ++fsyncs == 2 ? (errno = EIO, -1) : ::fsync(fd); };
    AtomicFileWriter::setHooks(&folderFails);
    testing::internal::CaptureStdout();
    // Kept in a variable and checked after the capture ends, so that a failed expectation is not
    // swallowed with the captured output.
    const bool saved = atomicWriteWhole("game.sav", "new");
    std::fflush(stdout);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(saved);
    EXPECT_EQ(fsyncs, 2);
    EXPECT_EQ(testsupport::readFile("game.sav"), "new");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"game.sav"});
    EXPECT_NE(std::string::npos, said.find("cannot flush the folder of")) << said;
}

TEST_F(AtomicFileWriterTest, aFullDiskLeavesThePreviousFile)
{
    put("game.sav", Old);
    const std::string content = atomicContent(20000);
    for (rlim_t limit : {rlim_t(0), rlim_t(1), rlim_t(4096), rlim_t(19999)})
    {
        // 0 means the save itself reported failure; a child that crashed would give -1. The limits
        // run from no room at all to one byte short of 20000.
        EXPECT_EQ(atomicsave::saveUnderFileSizeLimit([&] { return atomicWriteWhole("game.sav", content); }, limit),
                  0)
            << limit;
        EXPECT_EQ(testsupport::readFile("game.sav"), Old) << limit;
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"game.sav"}) << limit;
    }
    // The same save under a limit it just fits must succeed, which shows that the failures above
    // came from the missing room.
    EXPECT_EQ(atomicsave::saveUnderFileSizeLimit([&] { return atomicWriteWhole("game.sav", content); }, 20000), 1);
    EXPECT_EQ(testsupport::readFile("game.sav"), content);
}

TEST_F(AtomicFileWriterTest, aWriterKilledMidWayLeavesThePreviousFileAndNothingElse)
{
    put("game.sav", Old);
    const std::string content = atomicContent(20000);
    for (std::size_t at : {std::size_t(1), std::size_t(4096), std::size_t(12000)})
    {
        ASSERT_TRUE(atomicsave::saveKilledAfter([&] { return atomicWriteWhole("game.sav", content); }, at)) << at;
        EXPECT_EQ(testsupport::readFile("game.sav"), Old) << at;
        // SIGKILL lets no destructor run, so this holds only if the unfinished file has no name in
        // the folder yet.
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"game.sav"}) << at;
    }
    // The killing hook was set in the child's memory only, so this save in the parent runs without
    // it.
    ASSERT_TRUE(atomicWriteWhole("game.sav", content));
    EXPECT_EQ(testsupport::readFile("game.sav"), content);
}

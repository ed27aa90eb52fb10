/*
 * Drives DataReloaderManager::checkFiles through a file layer that calls every file newer and
 * notes what is opened, and through a reloader that keeps what it was handed. The fixture installs
 * that layer in the Application singleton, so the manager under test reaches it without being
 * passed it. A check asks whether the source is newer, opens the data file, then gives the stream
 * to the entry's reloader. The last test swaps in the plain Win32 layer to see its own answer to
 * the same question.
 */
#include "Core/Application.h"
#include "Core/DataReloaderManager.h"
#include "Core/FileSystemWin32.h"
#include "Core/IStreamBase.h"
#include "Core/Platform.h"
#include "support/ScratchFolderTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A file layer that calls every file newer and counts what is asked of it.
class EverythingNewerFiles : public FileSystemWin32
{
public:
    bool isFileNewerThan(const char*, const char*) const override
    {
        ++newerChecks;
        return true;
    }
    IFileStream* openResource(const char* name) override
    {
        // The name is noted before the open is tried, so a file that is missing still shows up in
        // the list.
        opened.push_back(name);
        return FileSystemWin32::openResource(name);
    }
    mutable int newerChecks = 0;
    std::vector<std::string> opened;
};

class RecordingReloader : public IDataReloader
{
public:
    void reload(IFileStream* handle, const char* dataFile) override
    {
        unsigned char buf[16] = {};
        const int64_t n = handle->read(buf, sizeof buf);
        // The length comes from read, because the buffer carries no terminator of its own. At most
        // 16 bytes are kept: a file holding CARS gives "cars.gmap=CARS".
        reloads.push_back(std::string(dataFile) + "=" + std::string(reinterpret_cast<char*>(buf), n));
    }
    std::vector<std::string> reloads;
};

// Entries as a build that watches files would register them.
class WatchingReloaderManager : public DataReloaderManager
{
public:
    void watch(const char* source, const char* data, IDataReloader* r) { addEntry(source, data, r); }
};

class DataReloaderTest : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        testsupport::ScratchFolderTest::SetUp();
        // The raw pointer is kept to read the counters; the test never deletes it.
        Files = new EverythingNewerFiles();
        Application::GetInstance()->setFileSystem(Files);
    }
    void TearDown() override
    {
        Application::ResetInstance();
        testsupport::ScratchFolderTest::TearDown();
    }
    EverythingNewerFiles* Files = nullptr;
};

} // namespace

TEST_F(DataReloaderTest, RegistrationKeepsNothingSoNothingRuns)
{
    DataReloaderManager manager;
    RecordingReloader reloader;
    put("cars.gmap", "data");
    manager.monitorFiles("cars.xls", "cars.gmap", &reloader);
    manager.checkFiles();
    // Zero comparisons shows that monitorFiles left no entry to look at, not merely that nothing
    // had changed.
    EXPECT_EQ(Files->newerChecks, 0);
    EXPECT_TRUE(Files->opened.empty());
    EXPECT_TRUE(reloader.reloads.empty());
    EXPECT_EQ(ExecCommand("anything"), -1);
}

TEST_F(DataReloaderTest, ChangedDataIsHandedBackAndMissingDataWaits)
{
    WatchingReloaderManager manager;
    RecordingReloader reloader;
    put("cars.gmap", "CARS");
    manager.watch("cars.xls", "cars.gmap", &reloader);
    manager.watch("peds.xls", "peds.gmap", &reloader);

    testing::internal::CaptureStdout();
    manager.checkFiles();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(reloader.reloads, (std::vector<std::string>{"cars.gmap=CARS"}));
    EXPECT_EQ(log, "ERROR: Can't open file for reloading the data:\nERROR: peds.gmap\n");

    // The missing one is tried again once it exists.
    put("peds.gmap", "PEDS");
    // Both names are already in the list from the first check, so it is emptied to show the second
    // pass alone.
    Files->opened.clear();
    manager.checkFiles();
    EXPECT_EQ(Files->opened, (std::vector<std::string>{"cars.gmap", "peds.gmap"}));
    // Only the last reload is looked at, since cars.gmap still counts as newer and is opened again
    // ahead of peds.gmap.
    EXPECT_EQ(reloader.reloads.back(), "peds.gmap=PEDS");
}

TEST(DataReloaderPlainFilesTest, NeverTriggersOnThisPlatform)
{
    Application::GetInstance()->setFileSystem(new FileSystemWin32());
    WatchingReloaderManager manager;
    RecordingReloader reloader;
    manager.watch("a", "b", &reloader);
    manager.checkFiles();
    EXPECT_TRUE(reloader.reloads.empty());
    Application::ResetInstance();
}

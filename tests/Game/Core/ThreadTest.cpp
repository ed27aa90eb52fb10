// The worker-thread wrapper and the one-shot sound thread. Nothing waits on
// the clock: threads are joined.
#include "Core/CSound.h"
#include "Core/FileManager.h"
#include "Core/Platform.h"
#include "Core/SoundManager.h"
#include "Core/Thread.h"

#include "support/DataTableWriter.h"
#include "support/ScratchFolderTest.h"
#include "support/WavWriter.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Notes from inside Run what the thread sees of its own flags. The fields are atomic because the
// worker writes them and the test's thread reads them.
class ThreadTestCounter : public Thread
{
public:
    // The join has to happen in this class: once the base destructor runs, the counters and this
    // Run are gone, and a live thread could still be using them.
    ~ThreadTestCounter() override { Join(); }
    void Run() override
    {
        runs += 1;
        sawCancel = IsCancelRequested();
        wasRunning = IsRunning();
    }
    std::atomic<int> runs{0};
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> wasRunning{false};
};

TEST(ThreadTest, AThreadNeverStartedJoinsCancelsAndDiesQuietly)
{
    {
        ThreadTestCounter idle;
        idle.Join();
        // Without a thread the request leaves no mark, so the flag below stays false.
        idle.TryToCancel();
        EXPECT_FALSE(idle.IsCancelRequested());
        EXPECT_FALSE(idle.IsRunning());
        // The call fails for want of a thread, yet the priority asked for is kept: 0.5 reads back
        // as 15.
        EXPECT_EQ(idle.SetPriority(0.5f), ESRCH);
        EXPECT_EQ(idle.GetRequestedPriority(), 15);
    }
    // Reached only when the destructor of the idle thread has returned.
    SUCCEED();
}

TEST(ThreadTest, StartedThreadsRunOnceAndAreJoinedEvenWhenTheyEndedByThemselves)
{
    ThreadTestCounter thread;
    ASSERT_EQ(thread.Start(), 0);
    const int priority = thread.SetPriority(0.5f);
    EXPECT_EQ(thread.GetRequestedPriority(), 15);
    // The thread may have ended already (ESRCH), or the user may not be allowed to change
    // priorities (EPERM); which one comes depends on the machine and the timing.
    EXPECT_TRUE(priority == 0 || priority == EPERM || priority == ESRCH) << priority;
    thread.Join();
    EXPECT_EQ(thread.runs, 1);
    EXPECT_TRUE(thread.wasRunning);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsCancelRequested());

    // Started again without a Join in between: the ended thread is joined
    // first (an unjoined one would end the process).
    ASSERT_EQ(thread.Start(), 0);
    ASSERT_EQ(thread.Start(), 0);
    thread.Join();
    // One run from the first Start and two from the pair above.
    EXPECT_EQ(thread.runs, 3);

    // Destroyed with its thread perhaps still running: joined.
    auto later = std::make_unique<ThreadTestCounter>();
    ASSERT_EQ(later->Start(), 0);
    later.reset();

    // BaseRun on the caller's thread clears the flags the same way.
    ThreadTestCounter inline_;
    inline_.BaseRun();
    EXPECT_EQ(inline_.runs, 1);
    EXPECT_FALSE(inline_.IsRunning());
    Thread::YieldThread();
    Thread::SleepThread(0);
}

class SoundThreadTest : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        // SDL reads this when its audio starts, so it must be set before the manager's init. The
        // dummy driver needs no sound device.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ResPath = Folder + "/";
        // Points into ResPath's own buffer, so the string is a member and must stay unchanged
        // until TearDown clears the pointer.
        _DUZ_REAL_RES_PATH_ = &ResPath[0];
        std::vector<std::pair<std::string, std::string>> entries;
        // The index names 81 sounds, s0 to s80, but just s73.wav is put in the folder.
        for (int id = 0; id <= 80; ++id)
            entries.push_back({"s" + std::to_string(id) + ".wav", "s" + std::to_string(id) + "_wav"});
        put("Res.array", testsupport::DataTableWriter::resourceIndex(entries));
        put("s73.wav", testsupport::WavWriter::pcm16(2, 22050, testsupport::WavWriter::testSignal(22050, 2, 3)));
        // Comes last, once the resource path and the index are in place.
        FileManager::Init();
    }

    void TearDown() override
    {
        // Sounds go first, while the file manager and the SDL audio they were made with still
        // exist.
        SoundManager::clear();
        FileManager::Destroy();
        _DUZ_REAL_RES_PATH_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        CSound::ResetStatics();
        ScratchFolderTest::TearDown();
    }

    std::string ResPath;
};

TEST_F(SoundThreadTest, MakesItsOneCallAndIsJoinedBeforeTheManagerIsUsedAgain)
{
    SoundManager* manager = SoundManager::getInstance();
    testing::internal::CaptureStderr();
    manager->init();
    testing::internal::GetCapturedStderr();
    {
        SoundThread ambient(73);
        ASSERT_EQ(ambient.Start(), 0);
        ambient.Join();
        EXPECT_FALSE(ambient.IsRunning());
    }
    // Join has returned, so what the worker did to the manager is visible here and no other thread
    // is changing it.
    ASSERT_NE(manager->getLoadedSound(73), nullptr);
    EXPECT_EQ(manager->getLoadedSound(73)->GetStatus(), CSound::PLAYING);
    EXPECT_TRUE(manager->getLoadedSound(73)->GetLoop());

    // Any other id is a radio track: with the radio off it does not start.
    {
        // The index lists s40.wav, but the message below names s40.ogg: a track is looked for
        // under the other extension.
        SoundThread track(40);
        testing::internal::CaptureStderr();
        ASSERT_EQ(track.Start(), 0);
        track.Join();
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed, "Sound missing: " + ResPath + "s40.ogg \n");
    }
    EXPECT_EQ(manager->getLowFpsMusic(), nullptr);
}

} // namespace

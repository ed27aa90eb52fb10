// Fixed-capacity pools: objects made at construction or on first use, handed
// out in slot order, kept for reuse when released; strangers and overfilled
// constructions change nothing outside the tables.
#include "Core/SoundPools.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// With a capacity of 4 and 2 filled, the first two gets reuse what the constructor made, the next
// two make objects in slots 2 and 3, and the fifth returns null.
TEST(SoundPoolTest, FilledSlotsFirstThenMadeOnFirstUseUntilTheCapacity)
{
    CStaticSoundsPool pool(4, 2);
    // State 0 is a made object that is free and -1 a slot with no object yet; an object handed out
    // shows as 1 in the tests below.
    EXPECT_EQ(pool.slots().state(0), 0);
    EXPECT_EQ(pool.slots().state(1), 0);
    EXPECT_EQ(pool.slots().state(2), -1);
    EXPECT_EQ(pool.slots().object(2), nullptr);
    // Read before the first get, so the comparison below shows that the get returned the object
    // already in slot 0 and did not make another.
    StaticSound* const filled0 = pool.slots().object(0);

    StaticSound* a = pool.GetStaticSound(nullptr);
    StaticSound* b = pool.GetStaticSound(nullptr);
    EXPECT_EQ(a, filled0);
    StaticSound* c = pool.GetStaticSound(nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(pool.slots().object(2), c) << "the third get makes slot 2's object";
    StaticSound* d = pool.GetStaticSound(nullptr);
    EXPECT_NE(d, nullptr);
    EXPECT_EQ(pool.GetStaticSound(nullptr), nullptr) << "the fifth get finds the pool exhausted";
    EXPECT_EQ(pool.slots().highestInUse(), 3);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetStatus(), CSound::STOPPED);
}

TEST(SoundPoolTest, ReleasedObjectsAreHandedOutAgainLowestSlotFirst)
{
    CSoundBuffers buffers(3, 0, 64);
    char* first = buffers.GetSoundBuffer();
    char* second = buffers.GetSoundBuffer();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first[63] = 'x'; // a buffer of the pool's size
    buffers.ReleaseSoundBuffer(first);
    EXPECT_EQ(buffers.slots().nextFree(), 0);
    // Slot 1 is still held, so only the next free slot moves; the highest slot in use stays at 1.
    EXPECT_EQ(buffers.slots().highestInUse(), 1);
    EXPECT_EQ(buffers.GetSoundBuffer(), first);
    EXPECT_EQ(buffers.slots().nextFree(), 2) << "moved past every slot in use";

    // Releasing the highest lowers it to the nearest slot still in use.
    char* third = buffers.GetSoundBuffer();
    // Slot 1 lies below slot 2, which is still in use, so the highest stays 2. When slot 2 goes
    // next, the search down must pass the freed slot 1 and stop at 0.
    buffers.ReleaseSoundBuffer(second);
    EXPECT_EQ(buffers.slots().highestInUse(), 2);
    buffers.ReleaseSoundBuffer(third);
    EXPECT_EQ(buffers.slots().highestInUse(), 0);
    buffers.ReleaseSoundBuffer(first);
    EXPECT_EQ(buffers.slots().highestInUse(), -1);
    EXPECT_EQ(buffers.slots().nextFree(), 0);
}

TEST(SoundPoolTest, StrangersNullAndDoubleReleasesChangeNothing)
{
    CPcmPool pool(3, 1);
    CSoundDecoderPCM* held = pool.GetPCMDecoder(nullptr, nullptr, nullptr);
    ASSERT_NE(held, nullptr);
    // Lives on the stack and never came from the pool, so a release that kept it would later hand
    // out memory the pool does not own.
    CSoundDecoderPCM stranger;
    struct Release
    {
        const char* what;
        CSoundDecoderPCM* object;
    };
    const Release releases[] = {{"a stranger", &stranger}, {"null", nullptr}};
    for (const Release& r : releases)
    {
        pool.ReleasePCMDecoder(r.object);
        EXPECT_EQ(pool.slots().state(0), 1) << r.what;
        EXPECT_EQ(pool.slots().nextFree(), 1) << r.what;
        EXPECT_EQ(pool.slots().highestInUse(), 0) << r.what;
    }
    CSoundDecoderPCM* next = pool.GetPCMDecoder(nullptr, nullptr, nullptr);
    pool.ReleasePCMDecoder(held);
    // The second release must leave what the first one left: slot 0 free, and slot 1 still in use
    // by the other decoder.
    pool.ReleasePCMDecoder(held);
    EXPECT_EQ(pool.slots().nextFree(), 0);
    EXPECT_EQ(pool.slots().highestInUse(), 1);
    EXPECT_EQ(pool.slots().state(1), 1);
    EXPECT_EQ(pool.GetPCMDecoder(nullptr, nullptr, nullptr), held);
    EXPECT_NE(next, held);
    // An empty decoder decodes nothing.
    short out[8];
    EXPECT_EQ(held->Decode(out, 4, true), 0);
}

TEST(SoundPoolTest, OverfilledOrNegativeSizesStayInsideTheTables)
{
    struct Case
    {
        int capacity;
        int filled;
        int gets;
    };
    // A fill of 5 into 2 slots is held to 2, a capacity of 0 or -4 gives nothing, and a fill of -1
    // counts as none, so all 3 objects are made on demand.
    const Case cases[] = {{2, 5, 2}, {0, 3, 0}, {-4, 2, 0}, {3, -1, 3}};
    for (const Case& c : cases)
    {
        CMSAdpcmPool pool(c.capacity, c.filled);
        int got = 0;
        // Six gets exceed every capacity listed, so the count shows the pool's limit and not the
        // loop's.
        for (int i = 0; i < 6; ++i)
            got += pool.GetMSADPCMDecoder(nullptr, nullptr, nullptr) != nullptr;
        EXPECT_EQ(got, c.gets) << c.capacity << "/" << c.filled;
    }
}

TEST(SoundPoolTest, StreamingShellsAndSounds)
{
    CStreamingPool pool(2, 1);
    StreamingSound* sound = pool.GetStreamingSound(nullptr);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetBufferSize(), 32656);
    EXPECT_TRUE(sound->UpdateDecoding());
    sound->Play(true, 1.0f, 0);
    EXPECT_EQ(sound->GetStatus(), CSound::STOPPED);
    pool.ReleaseStreamingSound(sound);
    EXPECT_EQ(pool.GetStreamingSound(nullptr), sound);

    // Even with four of four slots asked for, these two pools hand out nothing: 0 and null are
    // their empty answers.
    ALSourcesPool sources(4, 4);
    EXPECT_EQ(sources.GetALSource(), 0u);
    CSoundDataPool data(4, 4);
    EXPECT_EQ(data.GetSoundData(0, 0, 0, 0, nullptr, 0), nullptr);
    CSound::InitStaticParameters(&sources);
    EXPECT_EQ(CSound::s_pALSourcesPool, &sources);
    // The static pointer refers to a local pool, so it is cleared before that pool goes out of
    // scope and cannot dangle into later tests.
    CSound::InitStaticParameters(nullptr);
}

} // namespace

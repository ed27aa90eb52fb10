// Sound objects against the real mixer under the dummy audio driver: mixer
// volumes, the play/pause/resume/stop cycle with the channel tables, ends
// reported by the mixer, a full set of channels, music, the pitch state and
// the pitch effect over synthetic chunks, and a stress run beside the audio
// thread.
#include "Core/CSound.h"
#include "Core/SoundManager.h"

#include "support/ScratchFolderTest.h"
#include "support/WavWriter.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using testsupport::WavWriter;

namespace
{

// A chunk the mixer loads from an in-memory WAV at the output format.
Mix_Chunk* loadSoundTestChunk(int frames, unsigned seed)
{
    // SDL_RWFromConstMem does not copy, so the string must outlive the load. The loader makes its
    // own sample buffer and, with the final 1, closes the stream itself. The mixer must already be
    // open, because the loader converts to its output format.
    const std::string wav = WavWriter::pcm16(2, 22050, WavWriter::testSignal(frames, 2, seed));
    return Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
}

// Each test gets a freshly opened mixer at 22050 Hz, 16-bit stereo, with 512 frames asked for per
// block. CSound's statics are reset before opening and after closing, so no test sees the state of
// the one before.
class SoundTest : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        // The last argument 0 keeps a driver already chosen in the environment. It has to be set
        // before the audio is opened, as SDL picks the driver then.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        CSound::ResetStatics();
        ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 512), 0) << SDL_GetError();
    }

    void TearDown() override
    {
        // Channels and music are halted first, while the sounds that the finished callbacks may
        // reach still exist. The sounds are then deleted with the mixer still open, and only after
        // that is it closed.
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        Sounds.clear();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        CSound::ResetStatics();
        ScratchFolderTest::TearDown();
    }

    // A sound over a long chunk (it does not end by itself during a test).
    CSound* newChunkSound(int frames = 22050 * 30)
    {
        // The seed is the number of sounds so far, so each sound added in a test gets its own
        // signal. The default length is 30 seconds.
        Mix_Chunk* chunk = loadSoundTestChunk(frames, static_cast<unsigned>(Sounds.size()));
        EXPECT_NE(chunk, nullptr) << Mix_GetError();
        Sounds.emplace_back(new CSound(new CSoundData(2, 40, 0, 0, nullptr, 0, true, chunk, nullptr)));
        // The pointer stays good when the vector grows, since only the owning pointers move; it
        // ends when its entry is removed or reset.
        return Sounds.back().get();
    }

    std::vector<std::unique_ptr<CSound>> Sounds;
};

TEST_F(SoundTest, MixerVolumeIsTheVolumeTimes128HeldTo125)
{
    struct Case
    {
        float volume;
        int mixer;
    };
    // Full volume would be 128 but is held to 125, while 0.9 gives 115.2 and so 115. Infinity
    // lands on the upper limit and negative values on 0. NaN fails every comparison, so a plain
    // clamp might let it through; it must come out as 0.
    const Case cases[] = {{1.0f, 125}, {0.5f, 64}, {0.0f, 0}, {-0.3f, 0}, {0.9f, 115}, {0.01f, 1},
                          {3.0f, 125}, {std::numeric_limits<float>::infinity(), 125},
                          {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CSound::MixerVolume(c.volume), c.mixer) << c.volume;
}

TEST_F(SoundTest, PlayPauseResumeStopDriveTheChannelAndItsTables)
{
    CSound* sound = newChunkSound();
    EXPECT_EQ(sound->GetStatus(), CSound::STOPPED);
    EXPECT_EQ(sound->GetChannel(), -1);
    EXPECT_FLOAT_EQ(sound->GetVolume(), 1.0f);

    sound->Play(true, 0.5f, 0);
    const int channel = sound->GetChannel();
    ASSERT_GE(channel, 0);
    EXPECT_EQ(sound->GetStatus(), CSound::PLAYING);
    // A busy channel holds its own number in one table and its sound in the other; a free one
    // holds -1 and null. The two are entered and cleared together.
    EXPECT_EQ(SoundManager::s_Channels[channel], channel);
    EXPECT_EQ(SoundManager::s_sounds[channel], sound);
    EXPECT_TRUE(Mix_Playing(channel));
    // Passing -1 asks for the volume without changing it; 0.5 times 128 is 64.
    EXPECT_EQ(Mix_Volume(channel, -1), 64);

    // Playing again only stores volume and loop.
    sound->Play(false, 1.0f, 0);
    EXPECT_EQ(sound->GetChannel(), channel);
    EXPECT_FALSE(sound->GetLoop());
    EXPECT_FLOAT_EQ(sound->GetVolume(), 1.0f);
    // The stored volume is now 1.0, yet the channel keeps 64: playing again does not reach the
    // mixer, whereas SetVolume below does so at once.
    EXPECT_EQ(Mix_Volume(channel, -1), 64);

    sound->SetVolume(0.25f);
    EXPECT_EQ(Mix_Volume(channel, -1), 32);
    EXPECT_FLOAT_EQ(sound->GetAbsoluteVolume(), 0.25f);

    sound->Pause();
    EXPECT_EQ(sound->GetStatus(), CSound::PAUSED);
    EXPECT_TRUE(Mix_Paused(channel));
    sound->Pause();
    EXPECT_EQ(sound->GetStatus(), CSound::PAUSED);
    sound->Play(true, 0.8f, 0);
    EXPECT_EQ(sound->GetStatus(), CSound::PAUSED) << "a paused sound is not restarted";
    sound->Resume();
    EXPECT_EQ(sound->GetStatus(), CSound::PLAYING);
    EXPECT_FALSE(Mix_Paused(channel));

    sound->Stop(0);
    EXPECT_EQ(sound->GetStatus(), CSound::STOPPED);
    EXPECT_EQ(sound->GetChannel(), -1);
    EXPECT_EQ(SoundManager::s_Channels[channel], -1);
    EXPECT_EQ(SoundManager::s_sounds[channel], nullptr);
    EXPECT_FALSE(Mix_Playing(channel));
    // Resume acts on a paused sound only, so it cannot bring back a stopped one, and a second Stop
    // without a channel changes nothing.
    sound->Resume();
    EXPECT_EQ(sound->GetStatus(), CSound::STOPPED);
    sound->Stop(0);
    EXPECT_EQ(sound->GetStatus(), CSound::STOPPED);
}

TEST_F(SoundTest, PlayAgainReplaysAtTheNextUpdateWithTheStoredLoopAndVolume)
{
    CSound* sound = newChunkSound();
    sound->Play(false, 0.5f, 0);
    sound->Stop(0);
    sound->Update(16);
    EXPECT_EQ(sound->GetStatus(), CSound::STOPPED) << "only a waiting sound replays";

    // PlayAgain only marks the sound as waiting and takes no channel. The next Update starts it,
    // with the 0.5 given to the earlier Play, which Stop did not erase; hence the mixer volume of
    // 64 below.
    sound->PlayAgain();
    EXPECT_EQ(sound->GetStatus(), CSound::WAITING);
    EXPECT_EQ(sound->GetChannel(), -1);
    sound->Update(16);
    EXPECT_EQ(sound->GetStatus(), CSound::PLAYING);
    const int channel = sound->GetChannel();
    ASSERT_GE(channel, 0);
    EXPECT_EQ(Mix_Volume(channel, -1), 64);
    EXPECT_EQ(SoundManager::s_sounds[channel], sound);

    // Asked again while it still plays: it gives its channel up first, so
    // it is never on two.
    sound->PlayAgain();
    sound->Update(16);
    const int again = sound->GetChannel();
    ASSERT_GE(again, 0);
    // The whole table is counted, not just the new channel, so an entry left behind on the old
    // channel would show as 2. The mixer's own count of playing channels must agree.
    int tableEntries = 0;
    for (int c = 0; c < SoundManager::kChannelTableSize; ++c)
        tableEntries += SoundManager::s_sounds[c] == sound;
    EXPECT_EQ(tableEntries, 1);
    EXPECT_EQ(Mix_Playing(-1), 1);
}

TEST_F(SoundTest, AChannelEndedByTheMixerStopsItsSound)
{
    CSound* sound = newChunkSound();
    sound->Play(true, 1.0f, 0);
    const int channel = sound->GetChannel();
    ASSERT_GE(channel, 0);
    Mix_HaltChannel(channel); // raises the finished callback at once
    // No Update is needed: the callback has already cleared both tables and the sound's own
    // channel by the time the halt returns.
    EXPECT_EQ(SoundManager::s_Channels[channel], -1);
    EXPECT_EQ(SoundManager::s_sounds[channel], nullptr);
    EXPECT_EQ(sound->GetStatus(), CSound::STOPPED);
    EXPECT_EQ(sound->GetChannel(), -1);

    // An end reported for a channel nobody entered changes nothing.
    CSound* other = newChunkSound();
    other->Play(true, 1.0f, 0);
    const int otherChannel = other->GetChannel();
    // The three ends are for a free channel among the mixer's eight, a negative number and one far
    // beyond them. None may index outside the tables or stop the sound that is playing.
    soundDone((otherChannel + 1) % 8);
    soundDone(-1);
    soundDone(1000);
    EXPECT_EQ(other->GetStatus(), CSound::PLAYING);

    // A sound deleted while it plays leaves no table entry behind.
    Sounds.pop_back();
    EXPECT_EQ(SoundManager::s_sounds[otherChannel], nullptr);
    EXPECT_EQ(SoundManager::s_Channels[otherChannel], -1);
    EXPECT_FALSE(Mix_Playing(otherChannel));
}

TEST_F(SoundTest, WithEveryChannelBusyTheNextSoundStaysStopped)
{
    // Passing -1 only asks for the count. The test relies on the mixer's default of 8: with more
    // channels, the ninth sound would find one free.
    ASSERT_EQ(Mix_AllocateChannels(-1), 8);
    for (int i = 0; i < 8; ++i)
    {
        // One second of sound is enough because it loops; no channel frees itself before the ninth
        // sound tries.
        CSound* sound = newChunkSound(22050);
        sound->Play(true, 1.0f, 0);
        EXPECT_EQ(sound->GetStatus(), CSound::PLAYING) << i;
    }
    CSound* ninth = newChunkSound(22050);
    ninth->Play(true, 1.0f, 0);
    EXPECT_EQ(ninth->GetStatus(), CSound::STOPPED);
    EXPECT_EQ(ninth->GetChannel(), -1);

    // One ends; the waiting sound finds its channel.
    const int freed = Sounds[3]->GetChannel();
    Sounds[3]->Stop(0);
    ninth->Play(true, 1.0f, 0);
    EXPECT_EQ(ninth->GetChannel(), freed);
}

TEST_F(SoundTest, MusicPlaysOnTheMusicStreamAndEndsThroughItsCallback)
{
    put("tune.wav", WavWriter::pcm16(2, 22050, WavWriter::testSignal(22050 * 20, 2, 8)));
    SDL_RWops* rw = SDL_RWFromFile("tune.wav", "rb");
    ASSERT_NE(rw, nullptr);
    // The mixer goes on reading from this stream while the music plays and does not close it. The
    // stream is therefore closed at the end, after the inner block has destroyed the sound.
    Mix_Music* music = Mix_LoadMUS_RW(rw);
    ASSERT_NE(music, nullptr) << Mix_GetError();
    {
        CSound sound(new CSoundData(0x400002, 17, 0, 0, nullptr, 0, true, nullptr, music));
        EXPECT_EQ(sound.GetShifter().chunk, nullptr);
        sound.Play(true, 0.5f, 0);
        EXPECT_EQ(sound.GetStatus(), CSound::PLAYING);
        // Music takes no mixer channel: the one static pointer names the sound that holds the
        // music stream, and the sound's channel stays -1.
        EXPECT_EQ(CSound::m_music, &sound);
        EXPECT_TRUE(Mix_PlayingMusic());
        EXPECT_EQ(Mix_VolumeMusic(-1), 64);
        EXPECT_EQ(sound.GetChannel(), -1);

        sound.SetVolume(1.0f);
        EXPECT_EQ(Mix_VolumeMusic(-1), 125);
        sound.Pause();
        EXPECT_TRUE(Mix_PausedMusic());
        sound.Resume();
        EXPECT_FALSE(Mix_PausedMusic());

        // Called by hand while the mixer is still playing, to show that the callback alone
        // releases the music pointer and stops the sound. The Play below can then claim the stream
        // again.
        musicDone();
        EXPECT_EQ(CSound::m_music, nullptr);
        EXPECT_EQ(sound.GetStatus(), CSound::STOPPED);

        sound.Play(false, 1.0f, 0);
        EXPECT_EQ(CSound::m_music, &sound);
        sound.Stop(0);
        EXPECT_EQ(CSound::m_music, nullptr);
        EXPECT_FALSE(Mix_PlayingMusic());
        // Stop also turns the music volume down to 0, so a later Play has to set it again.
        EXPECT_EQ(Mix_VolumeMusic(-1), 0);
    }
    SDL_RWclose(rw);
}

TEST_F(SoundTest, PitchRatiosAsDenominatorStepAndFraction)
{
    struct Case
    {
        float pitch;
        int den, step, frac;
    };
    // The denominator is 22050 divided by the pitch, cut to a whole number; step and fraction are
    // the quotient and remainder of 22050 by it. For 1.5 that is 14700, then 1 with 7350 left
    // over. For 16 it is 1378, then 16 with 2 left over, because 1378.125 was cut.
    const Case cases[] = {
        {1.0f, 22050, 1, 0},
        {2.0f, 11025, 2, 0},
        {1.5f, 14700, 1, 7350},
        {0.5f, 44100, 0, 22050},
        // Out of range: held to 1/16 .. 16, and no number plays as recorded.
        {0.0f, 352800, 0, 22050},
        {-2.0f, 352800, 0, 22050},
        {1e-9f, 352800, 0, 22050},
        {16.0f, 1378, 16, 2},
        {30000.0f, 1378, 16, 2},
        {std::numeric_limits<float>::infinity(), 1378, 16, 2},
        {std::numeric_limits<float>::quiet_NaN(), 22050, 1, 0},
    };
    CSound* sound = newChunkSound(100);
    for (const Case& c : cases)
    {
        sound->SetPitch(c.pitch);
        EXPECT_EQ(sound->GetShifter().den, c.den) << c.pitch;
        EXPECT_EQ(sound->GetShifter().step, c.step) << c.pitch;
        EXPECT_EQ(sound->GetShifter().frac, c.frac) << c.pitch;
        // The denominator can shrink between calls, here from 352800 to 1378 as the pitch goes
        // from 1e-9 to 16. The carried fraction must still be below the new one.
        EXPECT_LT(sound->GetShifter().acc, c.den) << c.pitch;

        // A bare shifter without a chunk must reach the same numbers, so the ratio depends on
        // neither the sound nor its samples.
        pitch_shifter plain;
        shifter_init(&plain, nullptr);
        shifter_set_ratio(&plain, c.pitch, 22050);
        EXPECT_EQ(plain.den, c.den) << c.pitch;
        EXPECT_EQ(plain.step, c.step) << c.pitch;
        EXPECT_EQ(plain.frac, c.frac) << c.pitch;
        EXPECT_EQ(plain.changes, 1);
    }
    // Each call counts as a change, even where clamping gives the same ratio as before, as with
    // 0.0 followed by -2.0.
    EXPECT_EQ(sound->GetShifter().changes, static_cast<int>(sizeof(cases) / sizeof(cases[0])));
}

// A chunk whose frame i holds the value i in both samples, plus extra bytes
// of a partial last frame.
struct PitchNumberedChunk
{
    PitchNumberedChunk(int frames, int extraBytes)
    {
        // A frame is 4 bytes, two 16-bit samples. The extra bytes keep 0x7F, so a read into the
        // partial frame would give 32639, which no test chunk has as a frame number.
        bytes.assign(static_cast<size_t>(frames) * 4 + extraBytes, 0x7F);
        for (int i = 0; i < frames; ++i)
        {
            const std::int16_t v = static_cast<std::int16_t>(i);
            std::memcpy(&bytes[static_cast<size_t>(i) * 4], &v, 2);
            std::memcpy(&bytes[static_cast<size_t>(i) * 4 + 2], &v, 2);
        }
        // Tells the mixer that the sample memory is not its own to free; the vector owns it. The
        // chunk points into that vector, so the vector must not be resized afterwards.
        chunk.allocated = 0;
        chunk.abuf = bytes.data();
        chunk.alen = static_cast<Uint32>(bytes.size());
        chunk.volume = 128;
    }
    std::vector<Uint8> bytes;
    Mix_Chunk chunk;
};

// The frame numbers the effect wrote into a block of frames.
std::vector<int> pitchedFrames(pitch_shifter& shifter, int frames)
{
    // Filled with -1, which is no frame number, so frames the effect leaves alone can be told from
    // those it writes.
    std::vector<std::int16_t> block(static_cast<size_t>(frames) * 2, -1);
    // The callback takes the block length in bytes, hence 4 per frame. The shifter is passed by
    // reference throughout, so its position carries over to the next call.
    setSoundPitchCallback(0, block.data(), frames * 4, &shifter);
    std::vector<int> numbers;
    for (int i = 0; i < frames; ++i)
    {
        EXPECT_EQ(block[i * 2], block[i * 2 + 1]) << i;
        numbers.push_back(block[i * 2]);
    }
    return numbers;
}

// Calls the effect directly with a hand-made chunk, so it needs neither the fixture nor an open
// audio device.
TEST(SoundPitchEffectTest, ResamplesByNearestFrameAndWraps)
{
    struct Case
    {
        float pitch;
        std::vector<int> frames;
    };
    // At 1.5 each output frame moves on by 1 and carries half a frame, so every second move is 2:
    // 0, 1, 3, 4, 6, 7. The next position, 9, wraps in the 8-frame chunk to 1, not 0; the
    // overshoot must be kept. At 0.5 the step is 0 and each frame comes out twice.
    const Case cases[] = {
        {1.0f, {0, 1, 2, 3, 4, 5, 6, 7, 0, 1}},
        {2.0f, {0, 2, 4, 6, 0, 2, 4, 6, 0, 2}},
        {1.5f, {0, 1, 3, 4, 6, 7, 1, 2, 4, 5}},
        {0.5f, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4}},
        {3.0f, {0, 3, 6, 1, 4, 7, 2, 5, 0, 3}},
    };
    for (const Case& c : cases)
    {
        PitchNumberedChunk numbered(8, 0);
        pitch_shifter shifter;
        shifter_init(&shifter, &numbered.chunk);
        shifter_set_ratio(&shifter, c.pitch, 22050);
        EXPECT_EQ(pitchedFrames(shifter, 10), c.frames) << c.pitch;
    }

    // Blocks continue where the last one stopped.
    PitchNumberedChunk numbered(8, 0);
    pitch_shifter shifter;
    shifter_init(&shifter, &numbered.chunk);
    shifter_set_ratio(&shifter, 2.0f, 22050);
    EXPECT_EQ(pitchedFrames(shifter, 3), (std::vector<int>{0, 2, 4}));
    // The first call ended on 4, so this one starts at 6; the next position, 8, wraps to 0.
    EXPECT_EQ(pitchedFrames(shifter, 3), (std::vector<int>{6, 0, 2}));
}

TEST(SoundPitchEffectTest, ShortAndRaggedChunksAreReadOnlyInWholeFrames)
{
    struct Case
    {
        const char* what;
        int frames;
        int extra;
        float pitch;
        std::vector<int> expected; // -1: the block left as it was
    };
    // Wrapping has to cope with a step longer than the chunk: 16 frames on in a chunk of 3 is the
    // same as 1 on, giving 0, 1, 2, 0. With 3 frames and 3 extra bytes, the wrap comes at byte 12
    // and not 15. Below one whole frame there is nothing to read, so the block stays at -1.
    const Case cases[] = {
        {"a chunk shorter than one step", 1, 2, 16.0f, {0, 0, 0, 0}},
        {"a partial last frame", 3, 3, 1.0f, {0, 1, 2, 0}},
        {"steps many times the chunk", 3, 0, 16.0f, {0, 1, 2, 0}},
        {"less than a frame", 0, 3, 1.0f, {-1, -1, -1, -1}},
        {"no bytes", 0, 0, 2.0f, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases)
    {
        PitchNumberedChunk numbered(c.frames, c.extra);
        pitch_shifter shifter;
        shifter_init(&shifter, &numbered.chunk);
        shifter_set_ratio(&shifter, c.pitch, 22050);
        EXPECT_EQ(pitchedFrames(shifter, 4), c.expected) << c.what;
    }

    // Without a chunk the block is left unchanged; so is a runt block.
    pitch_shifter empty;
    shifter_init(&empty, nullptr);
    shifter_set_ratio(&empty, 1.0f, 22050);
    EXPECT_EQ(pitchedFrames(empty, 3), (std::vector<int>{-1, -1, -1}));
    PitchNumberedChunk numbered(4, 0);
    // Initialising again gives the used shifter a chunk and a fresh start, so the ratio is set
    // once more after it.
    shifter_init(&empty, &numbered.chunk);
    shifter_set_ratio(&empty, 1.0f, 22050);
    std::int16_t runt[1] = {-7};
    // Two bytes are half a frame. Rounding up to a whole one would write past this one-element
    // array.
    setSoundPitchCallback(0, runt, 2, &empty);
    EXPECT_EQ(runt[0], -7);

    // The plain-function form fills packed frames the same way.
    int frames[5] = {};
    // The length here is in frames, not bytes, with one int for both samples; the check reads the
    // low 16 bits. Starting at frame 0 also shows that the runt block did not move the position.
    shifter_mix_buffer(&empty, frames, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(frames[i] & 0xFFFF, i % 4) << i;
}

TEST_F(SoundTest, PlayingChunksArePitchedByTheEffectOnTheAudioThread)
{
    CSound* sound = newChunkSound(22050);
    sound->SetPitch(2.0f);
    sound->Play(true, 1.0f, 0);
    ASSERT_EQ(sound->GetStatus(), CSound::PLAYING);
    // Whatever the audio thread has read by now, the shifter's position is
    // a whole frame inside the chunk.
    SDL_LockAudio();
    // The position counts bytes, so it moves in fours and the chunk ends at 88200. The lock keeps
    // the audio callback from running during the read.
    const int pos = sound->GetShifter().pos;
    SDL_UnlockAudio();
    EXPECT_EQ(pos % 4, 0);
    EXPECT_GE(pos, 0);
    EXPECT_LT(pos, 22050 * 4);
}

TEST_F(SoundTest, ManyShortChunksStartedRestartedAndStoppedBesideTheAudioThread)
{
    // 24 sounds compete for the mixer's channels, so many Play calls find none free. The chunks
    // are 64 to 432 frames, less than the 512-frame block asked for, so ends reported by the mixer
    // keep crossing the calls made here.
    const int count = 24;
    for (int i = 0; i < count; ++i)
        newChunkSound(64 + i * 16);
    // A fixed seed repeats the same sequence of calls in each run; only the timing against the
    // audio thread differs. Unsigned overflow wraps, so the generator is well defined.
    unsigned r = 12345;
    for (int step = 0; step < 20000; ++step)
    {
        r = r * 1103515245u + 12345u;
        CSound* sound = Sounds[(r >> 8) % count].get();
        switch ((r >> 20) % 7)
        {
        case 0:
        case 1:
            sound->Play((r >> 4) & 1, 0.7f, 0);
            break;
        case 2:
            sound->PlayAgain();
            sound->Update(16);
            break;
        case 3:
            sound->Stop(0);
            break;
        case 4:
            // Gives pitches from 0.5 to 2.25 in quarter steps, often while the effect is reading
            // the same shifter.
            sound->SetPitch(0.5f + static_cast<float>((r >> 12) % 8) * 0.25f);
            break;
        case 5:
            sound->GetStatus();
            break;
        default:
        {
            // The same index as chosen above, so the reset deletes the object that the local sound
            // pointer names; that pointer must not be used after this. The deleted sound may still
            // be playing and has to leave its channel first.
            const size_t at = (r >> 8) % count;
            Sounds[at].reset();
            Mix_Chunk* chunk = loadSoundTestChunk(64 + static_cast<int>(at) * 16, static_cast<unsigned>(step));
            Sounds[at].reset(new CSound(new CSoundData(2, 40, 0, 0, nullptr, 0, true, chunk, nullptr)));
            break;
        }
        }
        // Every sound the tables name claims that channel (read while the
        // audio thread cannot report an end).
        SDL_LockAudio();
        for (int c = 0; c < SoundManager::kChannelTableSize; ++c)
        {
            // The check is one way: a table entry must match its sound's channel. An entry left
            // behind by a deleted sound would be followed here into freed memory, so this also
            // tests that deletion clears the tables.
            if (CSound* s = SoundManager::s_sounds[c])
            {
                EXPECT_EQ(s->GetChannel(), c);
            }
        }
        SDL_UnlockAudio();
    }
}

} // namespace

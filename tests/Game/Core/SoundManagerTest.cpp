// The sound manager against the real mixer under the dummy driver: kinds
// from the resource index, the play rules, the music slot, the radio,
// cut-scenes, the per-frame update and the car-sound callbacks, read back
// from the mixer. Sounds end by halting or stopping, never by waiting.
#include "Core/CSound.h"
#include "Core/CarSoundSettings.h"
#include "Core/FileManager.h"
#include "Core/Platform.h"
#include "Core/SoundManager.h"

#include "os/os.h"
#include "support/DataTableWriter.h"
#include "support/OggWriter.h"
#include "support/ScratchFolderTest.h"
#include "support/WavWriter.h"

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

using testsupport::DataTableWriter;
using testsupport::OggWriter;
using testsupport::WavWriter;

namespace
{

// The index starts with three entries that are not sounds, so the first sound sits at position 3.
// writeIndex relies on this: an entry's position in the index is its resource id, and changing
// this number alone would shift each id away from its name.
const int kSoundTestFirstId = 3;
const int kSoundTestLastId = 220;

// Ten seconds of effect and of music: nothing ends by itself during a test.
const std::string& soundTestWav()
{
    // Built at the first call and then shared by the tests. The static also keeps the returned
    // reference valid after the call. At 22050 frames a second, 22050 * 10 frames give the ten
    // seconds.
    static const std::string wav = WavWriter::pcm16(2, 22050, WavWriter::testSignal(22050 * 10, 2, 11));
    return wav;
}

const std::string& soundTestOgg()
{
    static const std::string ogg = OggWriter::vorbis(2, 22050, WavWriter::testSignal(22050 * 10, 2, 12));
    return ogg;
}

class SoundManagerTest : public testsupport::ScratchFolderTest
{
protected:
    // The base class goes first because it provides Folder, from which the resource path is built.
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        // SDL reads this variable when its audio subsystem starts, so it has to be set before a
        // test calls init().
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        duz::os::Randomizer::reset();
        // This counter is static and outlives a manager. The cut-scene test expects an exact
        // value, so each test starts from zero.
        SoundManager::s_soundsPlaying = 0;
        ResPath = Folder + "/";
        // The global points straight into ResPath's buffer. Changing the string after this point
        // could move the buffer and leave the global dangling.
        _DUZ_REAL_RES_PATH_ = &ResPath[0];
        _DUZ_REAL_RES_SIZE_ = static_cast<int>(ResPath.size());
    }

    // The managers go before the path they were set up with, and the path pointer is cleared while
    // ResPath still exists. Closing the audio subsystem makes the next test's init() choose its
    // driver from the environment again.
    void TearDown() override
    {
        SoundManager::clear();
        FileManager::Destroy();
        _DUZ_REAL_RES_PATH_ = nullptr;
        _DUZ_REAL_RES_SIZE_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        CSound::ResetStatics();
        ScratchFolderTest::TearDown();
    }

    // Three entries in a folder, then root entries kSoundTestFirstId ..
    // last, each "s<id>.wav" ("s<id>_wav") unless named otherwise.
    void writeIndex(const std::map<int, std::pair<std::string, std::string>>& named = {},
                    int last = kSoundTestLastId)
    {
        // Each pair is a file path and a short name. These three fill positions 0 to 2, just below
        // the first sound id.
        std::vector<std::pair<std::string, std::string>> entries = {
            {"data/a.bin", "a_bin"}, {"data/b.bin", "b_bin"}, {"/data/c.bin", "c_bin"}};
        for (int id = kSoundTestFirstId; id <= last; ++id)
        {
            // The loop runs from the first id to last, so a named id outside that range is
            // silently left out. A test that names ids above 220 must pass a higher last.
            const auto it = named.find(id);
            const std::string base = "s" + std::to_string(id);
            entries.push_back(it != named.end() ? it->second : std::make_pair(base + ".wav", base + "_wav"));
        }
        // Names keeps the paths by id so that effect() and music() can put files where the index
        // says they are.
        Names.clear();
        for (size_t i = 0; i < entries.size(); ++i)
            Names[static_cast<int>(i)] = entries[i].first;
        put("Res.array", DataTableWriter::resourceIndex(entries));
    }

    // With open set, this also consumes and checks the line init() prints to stderr. googletest
    // allows one capture per stream at a time, so do not call it that way while a test is
    // capturing stderr.
    SoundManager& manager(bool open = true)
    {
        // One test starts the FileManager itself beforehand. The check keeps it from being started
        // a second time, but it also means an index has to be written before the first call here.
        if (!FileManager::s_mgr)
            FileManager::Init();
        SoundManager* m = SoundManager::getInstance();
        if (open)
        {
            testing::internal::CaptureStderr();
            m->init();
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "Sound initialized!\n");
        }
        return *m;
    }

    // Names.at throws for an id that writeIndex did not enter, so a mistyped id fails the test at
    // once instead of creating a stray file.
    void effect(int id) { put(Names.at(id), soundTestWav()); }
    void music(int id)
    {
        // Keeps the path up to and including its first dot and adds "ogg": "m_city.wav" becomes
        // "m_city.ogg". Without a dot, find gives npos, npos + 1 wraps to 0, and the whole name
        // becomes just "ogg".
        std::string name = Names.at(id);
        name = name.substr(0, name.find('.') + 1) + "ogg";
        put(name, soundTestOgg());
    }

    // The mixer volume of the channel an id's sound plays on; -1 if none.
    int channelVolume(SoundManager& m, int id)
    {
        CSound* sound = m.getLoadedSound(id);
        if (!sound || sound->GetChannel() < 0)
            return -1;
        // A volume of -1 asks the mixer for the current value without changing it.
        return Mix_Volume(sound->GetChannel(), -1);
    }

    // Gives -1 when the id has no loaded sound, so a status check also fails cleanly after an
    // unload instead of following a null pointer.
    int statusOf(SoundManager& m, int id)
    {
        CSound* sound = m.getLoadedSound(id);
        return sound ? sound->GetStatus() : -1;
    }

    std::string ResPath;
    std::map<int, std::string> Names;
};

// Shows that the kind depends on the start of the short name and, for some ids, on the id itself.
// The device stays closed because classification needs only the index.
TEST_F(SoundManagerTest, KindWordsComeFromShortNamesAndTheResidentList)
{
    writeIndex({{20, {"mem_voice.wav", "mem_voice_wav"}},
                {21, {"m_city.wav", "m_city_wav"}},
                {75, {"horn.wav", "horn_wav"}},
                {76, {"bell.wav", "bell_wav"}},
                {78, {"plain", "plain"}},
                {79, {"engine.wavy", "engine_wavy"}},
                {81, {"mem_resident.wav", "mem_resident_wav"}}});
    SoundManager& m = manager(false);
    EXPECT_EQ(m.getFirstResId(), kSoundTestFirstId);
    // Sound ids count from the first resource id: 220 - 3 + 1 = 218 sounds, and resource id 20 is
    // sound 20 - 3 = 17.
    EXPECT_EQ(m.getSoundCount(), kSoundTestLastId - kSoundTestFirstId + 1);
    EXPECT_EQ(m._getSoundId(20), 17);
    EXPECT_EQ(m._getResId(17), 20);
    struct Case
    {
        int id;
        int kind;
    };
    // A name starting with "mem_" gives 0x100001 and one starting with "m_" gives 0x400002. Ids 75
    // and 85 gain the 0x100000 bit though their names have neither prefix, while 76 with a similar
    // name does not. A missing or odd suffix (78, 79) still gives the plain 0x2.
    const Case cases[] = {{20, 0x100001}, {21, 0x400002}, {22, 0x2},      {75, 0x100002}, {76, 0x2},
                          {78, 0x2},      {79, 0x2},      {81, 0x100001}, {85, 0x100002}, {kSoundTestFirstId, 0x2}};
    for (const Case& c : cases)
        EXPECT_EQ(m._getSoundType(m._getSoundId(c.id)), c.kind) << c.id;
    // Valid sound ids run from 0 to the count minus one. The values just outside both ends give
    // kind 0.
    EXPECT_EQ(m._getSoundType(-1), 0);
    EXPECT_EQ(m._getSoundType(m.getSoundCount()), 0);
    EXPECT_FALSE(m.isInitialised());
    EXPECT_EQ(m.getNumRadioStations(), 0);
}

TEST_F(SoundManagerTest, MoreThan512SoundsAreCutTo512WithAWarning)
{
    // Ids 3 to 602 make 600 sounds, 88 more than are kept. Sound 511 is then the last valid one
    // and 512 is already out of range.
    writeIndex({}, kSoundTestFirstId + 599);
    // Started before the capture, so the text searched for the warning comes from building the
    // sound manager alone.
    FileManager::Init();
    testing::internal::CaptureStdout();
    SoundManager& m = manager(false);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("WARNING: "), std::string::npos);
    EXPECT_EQ(m.getSoundCount(), 512);
    EXPECT_EQ(m._getSoundType(511), 0x2);
    EXPECT_EQ(m._getSoundType(512), 0);
}

// Follows several sounds through one manager, so later checks depend on earlier ones: 74 is still
// the playing ambient sound when the counts at the end are taken.
TEST_F(SoundManagerTest, PlayRulesForRefusedAmbientAndReloadedSounds)
{
    writeIndex();
    for (int id : {18, 30, 31, 73, 74})
        effect(id);
    SoundManager& m = manager();

    // The file for 18 exists, so the refusal is a rule about the id and not a failed load. The
    // same id plays through playDirectSound further down.
    EXPECT_EQ(m.play(18, false, 0, false), -1);
    EXPECT_EQ(m.getLoadedSound(18), nullptr);

    // Ambient: recorded, started looped by the update at the effects volume.
    EXPECT_EQ(m.play(73, false, 0, false), 0);
    EXPECT_EQ(m.getAmbientSound(), 73);
    EXPECT_EQ(m.getLoadedSound(73), nullptr);
    m.update(16);
    ASSERT_NE(m.getLoadedSound(73), nullptr);
    EXPECT_EQ(statusOf(m, 73), CSound::PLAYING);
    EXPECT_TRUE(m.getLoadedSound(73)->GetLoop());
    // The sound's own volume is full, so what remains is the effects volume of 0.8 that a new
    // manager starts with.
    EXPECT_EQ(channelVolume(m, 73), CSound::MixerVolume(0.8f));
    EXPECT_EQ(m.play(74, false, 0, false), 0);
    EXPECT_EQ(m.getAmbientSound(), 74);
    m.update(16);
    EXPECT_EQ(statusOf(m, 74), CSound::PLAYING);
    EXPECT_EQ(statusOf(m, 73), CSound::PLAYING) << "the old ambient plays until someone stops it";
    // 73 is no longer the current ambient sound, so the update may unload it once it has stopped.
    // 74 below is stopped in the same way but stays loaded because it is the current one.
    m.stop(73);
    m.update(16);
    EXPECT_EQ(m.getLoadedSound(73), nullptr) << "once stopped, it is unloaded";
    // The current ambient sound stays loaded when stopped, and asking for it
    // again replays it.
    m.stop(74);
    m.update(16);
    ASSERT_NE(m.getLoadedSound(74), nullptr);
    EXPECT_EQ(m.play(74, false, 0, false), 0);
    EXPECT_EQ(statusOf(m, 74), CSound::WAITING);
    m.update(16);
    EXPECT_EQ(statusOf(m, 74), CSound::PLAYING);

    // A loaded file sound restarts with its own loop and volume.
    EXPECT_EQ(m.playEx(30, nullptr, true, 0.5f, 0, false, 1.0f, nullptr), 0);
    // The requested 0.5 is scaled by the effects volume: 0.5 * 0.8 = 0.4.
    EXPECT_EQ(channelVolume(m, 30), CSound::MixerVolume(0.4f));
    // This call asks for no loop, full volume and double pitch, yet only restarts the sound. Loop,
    // the 0.4 volume and pitch step 1 all remain from the first call.
    EXPECT_EQ(m.playEx(30, nullptr, false, 1.0f, 0, false, 2.0f, nullptr), 0);
    EXPECT_EQ(statusOf(m, 30), CSound::WAITING);
    m.update(16);
    EXPECT_EQ(statusOf(m, 30), CSound::PLAYING);
    EXPECT_TRUE(m.getLoadedSound(30)->GetLoop());
    EXPECT_EQ(channelVolume(m, 30), CSound::MixerVolume(0.4f));
    EXPECT_EQ(m.getLoadedSound(30)->GetShifter().step, 1) << "the new pitch is not applied";

    // Id 18 loads only directly; pausing everything stops it.
    EXPECT_EQ(m.playDirectSound(18), 0);
    // 18 is stopped rather than paused, so resuming everything brings back 30 but not 18.
    m.pauseAllSounds();
    EXPECT_EQ(statusOf(m, 18), CSound::STOPPED);
    EXPECT_EQ(statusOf(m, 30), CSound::PAUSED);
    m.resumeAllSounds();
    EXPECT_EQ(statusOf(m, 30), CSound::PLAYING);
    // 74 and 30 play. 18 still counts as allocated because no update has run since it stopped,
    // which makes three; 73 was unloaded earlier.
    EXPECT_EQ(m.getNumberOfPlayingSounds(), 2) << "18 is stopped";
    EXPECT_EQ(m.getNumberOfAllocatedSounds(), 3);
}

// An effects volume of zero makes play() return -1 before anything is loaded, for music as well as
// effects. Both files exist, so the refusals cannot come from missing ones.
TEST_F(SoundManagerTest, NoEffectsVolumeRefusesEveryPlay)
{
    writeIndex({{21, {"m_city.wav", "m_city_wav"}}});
    effect(30);
    music(21);
    SoundManager& m = manager();
    // Volumes are clamped to 0 through 1: -2 becomes 0 here and 7 becomes 1 below.
    m.setSfxVolume(-2.0f);
    EXPECT_FLOAT_EQ(m.m_sfxVolume, 0.0f);
    EXPECT_EQ(m.play(30, false, 0, false), -1);
    EXPECT_EQ(m.play(21, false, 0, false), -1);
    EXPECT_EQ(m.getLowFpsMusic(), nullptr);
    m.setSfxVolume(7.0f);
    EXPECT_FLOAT_EQ(m.m_sfxVolume, 1.0f);
    EXPECT_EQ(m.play(30, false, 0, false), 0);
    // Full volume comes to 125 on the mixer's scale, which ends at 128. Setting 0.5 afterwards
    // reaches the sound already on its channel and gives 64.
    EXPECT_EQ(channelVolume(m, 30), 125);
    m.setSfxVolume(0.5f);
    EXPECT_EQ(channelVolume(m, 30), 64);
}

TEST_F(SoundManagerTest, MusicKindSoundsGoToTheMusicSlotUnlessDisabled)
{
    writeIndex({{21, {"m_city.wav", "m_city_wav"}}, {22, {"m_beach.wav", "m_beach_wav"}}});
    music(21);
    music(22);
    // Sound 22 gets both forms: the music slot loads the ogg file, while playDirectSound loads the
    // wav file onto a channel.
    put("m_beach.wav", soundTestWav());
    SoundManager& m = manager();

    EXPECT_EQ(m.play(21, false, 0, false), 0);
    ASSERT_NE(m.getLowFpsMusic(), nullptr);
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_EQ(Mix_VolumeMusic(-1), CSound::MixerVolume(0.8f));
    EXPECT_TRUE(m.isSoundPlaying(21));
    EXPECT_TRUE(m.isLowFpsMusicPlaying());
    m.setMusicVolume(0.5f);
    EXPECT_EQ(Mix_VolumeMusic(-1), 64);

    // Another music request replaces the slot's sound.
    EXPECT_EQ(m.play(22, false, 0, false), 0);
    EXPECT_EQ(m.getLowFpsMusic()->GetSoundData()->GetId(), 22);

    m.disableMusic();
    // Disabling music refuses new requests at once, but the sound already in the slot is paused
    // only by the next update.
    EXPECT_EQ(m.play(21, false, 0, false), -1);
    EXPECT_EQ(m.playRadioTrack(21), 0);
    m.update(16);
    EXPECT_EQ(m.getLowFpsMusic()->GetStatus(), CSound::PAUSED);
    EXPECT_TRUE(Mix_PausedMusic());

    // A music-kind sound loaded as a chunk is stopped by resuming.
    m._cleanupLowFpsMusic();
    EXPECT_EQ(m.playDirectSound(22), 0);
    EXPECT_EQ(statusOf(m, 22), CSound::PLAYING);
    m.pauseAllSounds();
    m.resumeAllSounds();
    EXPECT_EQ(statusOf(m, 22), CSound::STOPPED);
    m.enableMusic();
    EXPECT_EQ(m.playRadioTrack(21), 1);
}

// Covers loads that fail one by one and then a manager whose device cannot be opened. A failed
// load leaves no sound allocated.
TEST_F(SoundManagerTest, MissingFilesAndAClosedDevice)
{
    writeIndex({{21, {"m_city.wav", "m_city_wav"}}});
    SoundManager& m = manager();
    struct Case
    {
        const char* what;
        int result;
        int expected;
        std::string printed;
    };
    // The return values differ for the same failure: play() and playRadioTrack give 0 and
    // playDirectSound gives -1. Callers therefore cannot take a 0 from play() as proof that a
    // sound was loaded.
    std::vector<Case> cases;
    testing::internal::CaptureStderr();
    const int played = m.play(30, false, 0, false);
    cases.push_back({"play", played, 0, testing::internal::GetCapturedStderr()});
    testing::internal::CaptureStderr();
    const int direct = m.playDirectSound(31);
    cases.push_back({"playDirectSound", direct, -1, testing::internal::GetCapturedStderr()});
    testing::internal::CaptureStderr();
    const int track = m.playRadioTrack(21);
    cases.push_back({"playRadioTrack", track, 0, testing::internal::GetCapturedStderr()});
    // Kept in the same order as the cases above, since the loop pairs them by index. The music
    // path ends in ogg although the index names a wav file.
    const std::string paths[] = {ResPath + "s30.wav", ResPath + "s31.wav", ResPath + "m_city.ogg"};
    for (size_t i = 0; i < cases.size(); ++i)
    {
        EXPECT_EQ(cases[i].result, cases[i].expected) << cases[i].what;
        EXPECT_EQ(cases[i].printed, "Sound missing: " + paths[i] + " \n") << cases[i].what;
    }
    EXPECT_EQ(m.getNumberOfAllocatedSounds(), 0);

    // Music by an id the index does not hold plays nothing, though a file
    // named by the bare suffix lies in the resource folder.
    put("ogg", soundTestOgg());
    for (int unknown : {kSoundTestLastId + 100, -1})
    {
        const std::string line = "Sound missing: no resource entry for id " + std::to_string(unknown) + " \n";
        testing::internal::CaptureStderr();
        EXPECT_EQ(m.playRadioTrack(unknown), 0) << unknown;
        m.playLowFpsMusic(unknown, true);
        // Two identical lines are expected, one from playRadioTrack and one from playLowFpsMusic.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), line + line);
        EXPECT_EQ(m.getLowFpsMusic(), nullptr) << unknown;
        EXPECT_FALSE(Mix_PlayingMusic()) << unknown;
    }

    // A file that is no WAV.
    put("s32.wav", "not a sound");
    testing::internal::CaptureStdout();
    EXPECT_EQ(m.play(32, false, 0, false), 0);
    // rfind with a start position of 0 can match only at the beginning, so this checks the prefix
    // and leaves the library's own error text open.
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Error Loading " + ResPath + "s32.wav: ", 0), 0u);

    // The old manager has the dummy device open, so it must go before a new one can be made to
    // fail with the unknown driver.
    SoundManager::clear();
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // With the file in place, the -1 results below come from the closed device and not from a
    // missing sound.
    effect(30);
    SoundManager& silent = manager(false);
    testing::internal::CaptureStderr();
    silent.init();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to open audio!\n");
    EXPECT_FALSE(silent.isInitialised());
    EXPECT_EQ(silent.play(30, false, 0, false), -1);
    EXPECT_EQ(silent.playDirectSound(30), -1);
    silent.update(16);
    EXPECT_EQ(silent.getNumberOfAllocatedSounds(), 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST_F(SoundManagerTest, TheMusicSlotLoadsOggAndEmptiesWhenStopped)
{
    // The path and the short name of 17 differ on purpose. The short name's "m_" prefix marks it
    // as music, while the file is found by the path, as Menu.ogg.
    writeIndex({{17, {"Menu.wav", "m_menu_wav"}}, {21, {"m_city.wav", "m_city_wav"}}});
    music(17);
    music(21);
    SoundManager& m = manager();
    m.playLowFpsMusic(17, true);
    CSound* menu = m.getLowFpsMusic();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->GetLoop());
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_TRUE(m.isSoundPlaying(17));

    testing::internal::CaptureStderr();
    // A radio track does not push out the sound in the slot: the call returns 0, prints a message
    // and leaves the same object there.
    EXPECT_EQ(m.playRadioTrack(21), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot load new music [prev. music unloaded yet]\n");
    EXPECT_EQ(m.getLowFpsMusic(), menu);

    // The menu music asked for again replaces the sound in the slot (the
    // leak checker sees the old one freed).
    m.playLowFpsMusic(17, true);
    ASSERT_NE(m.getLowFpsMusic(), nullptr);
    // The replacement frees the old sound, so the pointer has to be fetched again before it is
    // used.
    menu = m.getLowFpsMusic();
    EXPECT_EQ(menu->GetStatus(), CSound::PLAYING);

    m.pauseLowFpsMusic();
    EXPECT_TRUE(m.isLowFpsMusicPlaying());
    // The paused status is read after an update has run, while resuming is checked straight away
    // and needs none.
    m.update(16);
    EXPECT_EQ(menu->GetStatus(), CSound::PAUSED);
    m.resumeLowFpsMusic();
    EXPECT_EQ(menu->GetStatus(), CSound::PLAYING);

    Mix_HaltMusic();
    musicDone(); // what the mixer reports when the music ends
    // The mixer's report does not empty the slot by itself as far as callers should rely on; the
    // update that follows is what they wait for before finding it null.
    m.update(16);
    EXPECT_EQ(m.getLowFpsMusic(), nullptr);
    EXPECT_FALSE(m.isLowFpsMusicPlaying());
}

// A station file: per station jingles 300 + s, songs 100 + s and 110 + s.
std::string soundTestStations(int stations)
{
    DataTableWriter t;
    t.count(stations);
    for (int s = 0; s < stations; ++s)
        t.beginRecord().count(1).i32(300 + s).count(2).i32(100 + s).i32(110 + s).i32(0).endRecord();
    return t.str();
}

// Turns a track id back into the code the radio bag uses: 0 for a song, 1 for an advertisement, 2
// for a jingle. The hundreds tell them apart, which holds only for the ids these tests write.
int soundTestKindOf(int id)
{
    return id >= 300 ? 2 : (id >= 200 ? 1 : (id >= 100 ? 0 : -1));
}

// Sets the bag by hand so that each rule can be checked although the draw is random. Drawing needs
// the station tables but no open device.
TEST_F(SoundManagerTest, RadioBagDrawsKindsWithTheJingleRule)
{
    writeIndex();
    put("RadioStation.gmap", soundTestStations(1));
    put("RadioAds.array", DataTableWriter::intArray({200}));
    SoundManager& m = manager(false);
    ASSERT_EQ(m.getNumRadioStations(), 1);

    // A fresh bag: three songs, an advertisement, two jingles.
    EXPECT_EQ(m.getRadioBagLeft(), 6);
    EXPECT_EQ(std::vector<int>(m.getRadioBag(), m.getRadioBag() + 6), (std::vector<int>{0, 0, 0, 1, 2, 2}));

    struct Case
    {
        const char* what;
        std::vector<int> bag;
        bool lastWasJingle;
        int kind;       // -1: either a song or a jingle
        int left;       // entries left afterwards
        bool jingleAfter;
    };
    // The bags are chosen so that the outcome does not depend on which entry is drawn. With {2, 0}
    // after a jingle, drawing the song gives the song, and drawing the jingle gives its neighbour,
    // again the song.
    const Case cases[] = {
        {"a first jingle is kept and remembered", {2}, false, 2, 0, true},
        {"a second jingle gives way to its neighbour", {2, 0}, true, 0, 1, false},
        {"the neighbour taken even when the draw was the song", {0, 2}, true, 0, 1, false},
        {"a neighbour that is the other jingle is taken", {2, 2}, true, 2, 1, false},
        {"a song leaves the flag alone", {0}, true, 0, 0, true},
        {"an advertisement too", {1}, false, 1, 0, false},
        {"a jingle as the last entry refills first", {2}, true, -1, 5, false},
    };
    for (const Case& c : cases)
    {
        m.setRadioBagState(c.bag.data(), static_cast<int>(c.bag.size()), c.lastWasJingle);
        const int kind = soundTestKindOf(m._getRadioTrack(0));
        if (c.kind >= 0)
        {
            EXPECT_EQ(kind, c.kind) << c.what;
        }
        else
        {
            EXPECT_GE(kind, 0) << c.what;
        }
        EXPECT_EQ(m.getRadioBagLeft(), c.left) << c.what;
        EXPECT_EQ(m.getLastPickWasJingle(), c.jingleAfter) << c.what;
    }

    // An empty bag refills, and draws from refilled bags bring every kind.
    m._resetFrequencies();
    // The count of 0 marks the bag as empty, so the entries behind the pointer do not matter.
    m.setRadioBagState(m.getRadioBag(), 0, false);
    int kinds[3] = {0, 0, 0};
    for (int i = 0; i < 60; ++i)
        kinds[soundTestKindOf(m._getRadioTrack(0))]++;
    // Sixty draws from full bags of six would give 30 songs, 10 advertisements and 20 jingles. The
    // limits are lower to leave room for the jingle rule and for a run that ends inside a bag.
    EXPECT_GE(kinds[0], 25);
    EXPECT_GE(kinds[1], 8);
    EXPECT_GE(kinds[2], 1);
}

TEST_F(SoundManagerTest, StationChangesWaitForTheTuningSound)
{
    std::map<int, std::pair<std::string, std::string>> named;
    // These are the tracks of all three stations and the one advertisement. The "m_" names make
    // them music, and the index has to reach 310 to include them.
    for (int id : {100, 101, 102, 110, 111, 112, 200, 300, 301, 302})
        named[id] = {"m_radio" + std::to_string(id) + ".wav", "m_radio" + std::to_string(id) + "_wav"};
    writeIndex(named, 310);
    for (const auto& entry : named)
        music(entry.first);
    effect(97);
    put("RadioStation.gmap", soundTestStations(3));
    put("RadioAds.array", DataTableWriter::intArray({200}));
    SoundManager& m = manager();

    m.changeRadioStation(1);
    EXPECT_EQ(m.m_radioStation, 0) << "ignored while the radio is off";
    m.nextRadioStation();
    EXPECT_EQ(m.m_radioStation, 0);

    // Turning the radio on starts a track at once, without the tuning sound 97 that later station
    // changes play first.
    m.playRadio(2);
    EXPECT_EQ(m.getFlags() & SoundManager::FLAG_RADIO_ON, static_cast<unsigned>(SoundManager::FLAG_RADIO_ON));
    EXPECT_EQ(m.m_radioStation, 2);
    ASSERT_NE(m.getLowFpsMusic(), nullptr);
    const int first = m.getRadioTrack();
    // The draw is random, so the check accepts whatever station 2 can give: its two songs, its
    // jingle or the shared advertisement.
    EXPECT_TRUE(first == 102 || first == 112 || first == 200 || first == 302) << first;
    EXPECT_EQ(m.getLowFpsMusic()->GetSoundData()->GetId(), first);

    m.nextRadioStation(); // wraps past the last station
    EXPECT_EQ(m.m_radioStation, 0);
    // While tuning, the current track is reported as 97. The new station's track is picked only
    // after that sound has stopped.
    EXPECT_EQ(m.getRadioTrack(), 97);
    EXPECT_TRUE(m.isSoundPlaying(97));
    m.changeRadioStation(1);
    EXPECT_EQ(m.m_radioStation, 0) << "ignored while 97 plays";

    // The stopped track leaves the slot, and nothing starts while 97 plays.
    m.update(16);
    EXPECT_EQ(m.getLowFpsMusic(), nullptr);
    m.update(16);
    EXPECT_EQ(m.getLowFpsMusic(), nullptr);
    m.stop(97);
    m.update(16);
    ASSERT_NE(m.getLowFpsMusic(), nullptr);
    const int next = m.getRadioTrack();
    EXPECT_TRUE(next == 100 || next == 110 || next == 200 || next == 300) << next;

    // Station changes are ignored while 97 plays, so it must not be playing here. Stopping it when
    // it is no longer loaded does nothing.
    m.stop(97);
    m.lastRadioStation(); // wraps below 0
    EXPECT_EQ(m.m_radioStation, 2);

    // Sets the cut-scene, pause and music-off states so that the cleanup has something to reset.
    // Afterwards only the initialised flag may be left.
    m.beginCutscene();
    m.pauseAllSounds();
    m.disableMusic();
    testing::internal::CaptureStdout();
    m.cleanupMediaPlayer();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m.getFlags(), static_cast<unsigned>(SoundManager::FLAG_INITIALISED));
    EXPECT_EQ(m.getCurRadioSource(), 0);
    m.stopRadio();
}

TEST_F(SoundManagerTest, CutscenesMuteMusicAndRestrictedSounds)
{
    writeIndex({{21, {"m_city.wav", "m_city_wav"}}, {22, {"m_loop.wav", "m_loop_wav"}}});
    for (int id : {22, 30, 76, 215})
        effect(id);
    music(21);
    SoundManager& m = manager();
    // play() would send this music-kind sound to the music slot. Loading it directly puts it on a
    // channel, where muting can be read from the channel volume.
    m.playDirectSound(22); // a music-kind sound on a channel
    m.play(30, true, 0, false);
    m.play(76, true, 0, false);
    m.play(215, true, 0, false);
    m.play(21, false, 0, false);
    ASSERT_NE(m.getLowFpsMusic(), nullptr);

    testing::internal::CaptureStdout();
    m.beginCutscene();
    m.beginCutscene();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a player's console hears nothing of it";
    // Each beginCutscene adds one, even when a cut-scene is already running, and endCutscene takes
    // nothing away.
    EXPECT_EQ(SoundManager::s_soundsPlaying, 2);
    EXPECT_EQ(m.getLowFpsMusic()->GetStatus(), CSound::STOPPED);
    EXPECT_EQ(channelVolume(m, 22), 0);
    EXPECT_EQ(channelVolume(m, 76), 0);
    EXPECT_EQ(channelVolume(m, 215), 0);
    EXPECT_EQ(channelVolume(m, 30), CSound::MixerVolume(0.8f));

    // Changed while the sounds are muted, to show that ending the cut-scene applies the current
    // volumes: 22 follows the new music volume of 0.5, giving 64, and 76 returns to the effects
    // volume of 0.8.
    m.setMusicVolume(0.5f);
    testing::internal::CaptureStdout();
    m.endCutscene();
    m.endCutscene();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a player's console hears nothing of it";
    EXPECT_EQ(channelVolume(m, 22), 64);
    EXPECT_EQ(channelVolume(m, 76), CSound::MixerVolume(0.8f));
    EXPECT_EQ(SoundManager::s_soundsPlaying, 2) << "it only counts up";

    // The priority sound's hook ends the cut-scene.
    m.beginCutscene();
    testing::internal::CaptureStdout();
    soundEndCallback();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m.getFlags() & SoundManager::FLAG_CUTSCENE, 0u);
    EXPECT_TRUE(m.isRestrictedSfx(130));
    EXPECT_FALSE(m.isRestrictedSfx(147));
    EXPECT_FALSE(desableSounds(215));
}

TEST_F(SoundManagerTest, UpdateUnloadsStoppedSoundsButResidentOnes)
{
    writeIndex({{20, {"mem_voice.wav", "mem_voice_wav"}}});
    for (int id : {20, 30, 75, 96})
        effect(id);
    SoundManager& m = manager();
    // Loads resident sounds such as 75 and 96 ahead of time in the stopped state. Updates then
    // keep them although they are not playing.
    m.allocBuffers();
    EXPECT_NE(m.getLoadedSound(75), nullptr);
    EXPECT_NE(m.getLoadedSound(96), nullptr);
    EXPECT_EQ(m.getLoadedSound(20), nullptr) << "memory sounds are not readied";
    EXPECT_EQ(statusOf(m, 75), CSound::STOPPED);
    EXPECT_FALSE(m.getLoadedSound(75)->GetFlag());

    EXPECT_EQ(m.play(20, false, 0, false), 0);
    EXPECT_EQ(m.getLoadedSound(20), nullptr) << "a memory sound sounds only when played directly";
    // 30 is not loaded yet, so it is loaded and started by this call. 75 is already loaded and
    // therefore only waits for the update.
    m.play(30, false, 0, false);
    m.play(75, false, 0, false); // a resident sound is replayed at the next update
    EXPECT_EQ(statusOf(m, 75), CSound::WAITING);
    m.update(16);
    EXPECT_EQ(statusOf(m, 75), CSound::PLAYING);
    m.stop(30);
    m.stop(75);
    m.update(16);
    EXPECT_EQ(m.getLoadedSound(30), nullptr);
    EXPECT_NE(m.getLoadedSound(75), nullptr);
    EXPECT_NE(m.getLoadedSound(96), nullptr);

    // A channel the mixer ends: the sound is unloaded at the next update.
    m.play(30, false, 0, false);
    const int channel = m.getLoadedSound(30)->GetChannel();
    ASSERT_GE(channel, 0);
    // Ends the channel without telling the manager, which has to notice by itself that the sound
    // is over.
    Mix_HaltChannel(channel);
    m.update(16);
    EXPECT_EQ(m.getLoadedSound(30), nullptr);

    // Unlike an update, this frees the resident sounds too.
    m.unInit();
    EXPECT_EQ(m.getNumberOfAllocatedSounds(), 0);
    EXPECT_FALSE(m.isInitialised());
    m.toggleSound();
    EXPECT_TRUE(m.isInitialised());
    // The device was opened twice; the manager closes it as often.
    SoundManager::clear();
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    // Mix_QuerySpec returns how many times the device is still open, so 0 means that each opening
    // was matched by a close.
    EXPECT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 0);
}

// Checks the static callbacks, which reach the manager without being given it. The effects volume
// is set to 1 so that the factors seen below belong to the sounds themselves.
TEST_F(SoundManagerTest, CarCallbacksScaleByEffectsVolumeAndIgnoreBadHandles)
{
    writeIndex({{21, {"m_city.wav", "m_city_wav"}}});
    for (int id : {30, 167})
        effect(id);
    SoundManager& m = manager();
    m.setSfxVolume(1.0f);

    // The five plug into the car-engine model's table, in its order.
    CarSoundCallbacks table;
    table.IsSoundPlaying = SoundManager::isSoundPlayingCallback;
    table.Play = SoundManager::playSoundCallback;
    table.Stop = SoundManager::stopSoundCallback;
    table.SetPitch = SoundManager::setPitchCallback;
    table.SetVolume = SoundManager::setVolumeCallback;

    EXPECT_EQ(table.Play(30, true, 100.0f, 0.0f), 0);
    EXPECT_EQ(table.Play(167, true, 100.0f, 1.0f), 0);
    EXPECT_TRUE(m.getLoadedSound(167)->GetFlag());
    // At 100 percent, 30 plays at 0.8 and 167 at 0.7, so the scale depends on the id.
    EXPECT_EQ(channelVolume(m, 30), CSound::MixerVolume(0.8f));
    EXPECT_EQ(channelVolume(m, 167), CSound::MixerVolume(0.7f));
    EXPECT_TRUE(SoundManager::isSoundPlayingCallback(30, 0));

    struct Case
    {
        int id;
        float percent;
        float volume;
    };
    // The expected volume is the percentage times the sound's factor: 50 percent of 0.8 is 0.4,
    // and 200 percent of 0.7 is 1.4. Values above 1 are left to MixerVolume, which the check uses
    // as well.
    const Case cases[] = {{30, 50.0f, 0.4f}, {167, 50.0f, 0.35f}, {30, 10.0f, 0.08f}, {167, 200.0f, 1.4f}};
    for (const Case& c : cases)
    {
        SoundManager::setVolumeCallback(c.id, 0, c.percent);
        EXPECT_EQ(channelVolume(m, c.id), CSound::MixerVolume(c.volume)) << c.id << " at " << c.percent;
    }
    SoundManager::setVolumeCallback(30, -1, 100.0f);
    EXPECT_EQ(channelVolume(m, 30), CSound::MixerVolume(0.08f)) << "a negative handle is ignored";
    SoundManager::setPitchCallback(30, 0, 2.0f);
    EXPECT_EQ(m.getLoadedSound(30)->GetShifter().step, 2);
    SoundManager::setPitchCallback(30, -3, 1.0f);
    EXPECT_EQ(m.getLoadedSound(30)->GetShifter().step, 2);

    SoundManager::stopSoundCallback(30, -1);
    EXPECT_EQ(statusOf(m, 30), CSound::PLAYING);
    SoundManager::stopSoundCallback(30, 0);
    EXPECT_EQ(statusOf(m, 30), CSound::STOPPED);
    EXPECT_FALSE(SoundManager::isSoundPlayingCallback(30, 0));

    // Ids that are no sound act as not loaded, wherever they arrive.
    for (int id : {-50, 0, 2, kSoundTestLastId + 1, 100000})
    {
        // Taken and dropped, as a sound whose file will not load.
        EXPECT_EQ(SoundManager::playSoundCallback(id, false, 100.0f, 1.0f), 0) << id;
        SoundManager::setVolumeCallback(id, 0, 50.0f);
        SoundManager::setPitchCallback(id, 0, 2.0f);
        SoundManager::stopSoundCallback(id, 0);
        EXPECT_FALSE(SoundManager::isSoundPlayingCallback(id, 0));
        m.stop(id);
        m.pause(id);
        m.resume(id);
        m.setVolume(id, 0, 1.0f);
        m.setPitch(id, 0, 1.0f);
        EXPECT_FALSE(m.isSoundPlaying(id));
        EXPECT_EQ(m.playDirectSound(id), -1);
    }
    // Only 30 and 167 remain. 30 has stopped but is still loaded because this test runs no update.
    EXPECT_EQ(m.getNumberOfAllocatedSounds(), 2);
}

} // namespace

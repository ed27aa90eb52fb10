// The sounds tools/citygen writes: the resource index gives every id the
// game plays a file that SDL and SDL_mixer read (effects as WAV, music as
// Ogg Vorbis), the radio's stations read back through the game's reader and
// name music that exists, and the sound manager started on the folder plays
// a menu click, the menu music and the radio without a missing sound.
#include "Core/CSound.h"
#include "Core/CarSoundSettings.h"
#include "Core/FileManager.h"
#include "Core/Platform.h"
#include "Core/RadioStationController.h"
#include "Core/SoundManager.h"
#include "Gameplay/Mission.h"
#include "Gameplay/Race.h"
#include "Gameplay/Rocket.h"
#include "Gameplay/Weapon.h"
#include "States/MenuManager.h"
#include "World/Vehicle.h"
#include "citygen/CitySounds.h"
#include "support/TempDir.h"

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

namespace
{

// The sounds are made once for the suite, in a folder every test works in.
class CitySounds : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder.reset(new testsupport::TempDir());
        s_written = !s_folder->path().empty() && citygen::writeCitySounds(s_folder->path());
    }
    static void TearDownTestSuite() { s_folder.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_written);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        char* cwd = getcwd(nullptr, 0);
        ASSERT_NE(cwd, nullptr);
        m_oldCwd = cwd;
        std::free(cwd);
        ASSERT_EQ(chdir(s_folder->path().c_str()), 0);
        m_resPath = s_folder->path() + "/";
        _DUZ_REAL_RES_PATH_ = &m_resPath[0];
        _DUZ_REAL_RES_SIZE_ = static_cast<int>(m_resPath.size());
        FileManager::Init();
    }

    void TearDown() override
    {
        SoundManager::clear();
        FileManager::Destroy();
        _DUZ_REAL_RES_PATH_ = nullptr;
        _DUZ_REAL_RES_SIZE_ = 0;
        if (m_mixerOpen)
            Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        CSound::ResetStatics();
        ASSERT_EQ(chdir(m_oldCwd.c_str()), 0);
    }

    void openMixer()
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 512), 0) << Mix_GetError();
        m_mixerOpen = true;
    }

    // The Ogg file the sound manager opens for a music id.
    static std::string musicFile(int id)
    {
        std::string dvd = FileManager::s_mgr->_GetDvdName(id);
        return dvd.substr(0, dvd.find('.') + 1) + "ogg";
    }

    static std::string path(const std::string& file) { return s_folder->path() + "/" + file; }

    static std::unique_ptr<testsupport::TempDir> s_folder;
    static bool s_written;
    std::string m_oldCwd;
    std::string m_resPath;
    bool m_mixerOpen = false;
};

std::unique_ptr<testsupport::TempDir> CitySounds::s_folder;
bool CitySounds::s_written = false;

bool isLoop(citygen::CitySoundKind kind)
{
    using namespace citygen;
    return kind == SOUND_ENGINE || kind == SOUND_SIREN || kind == SOUND_SQUEAL || kind == SOUND_FIRE ||
           kind == SOUND_AMBIENT;
}

} // namespace

TEST_F(CitySounds, TheIndexNamesAReadableSoundForEveryIdInItsOrder)
{
    const FileManager& files = *FileManager::s_mgr;
    ASSERT_EQ(citygen::CITY_SOUND_ID_COUNT, files._GetNumMappings());
    // Every entry at the top of the folder, from entry 0: an entry's index
    // is the sound id the game plays it by.
    std::vector<int> roots(512, -1);
    ASSERT_EQ(citygen::CITY_SOUND_ID_COUNT, files._GetResIdsFromDvdFolder("", roots.data(), 512));
    for (int i = 0; i < citygen::CITY_SOUND_ID_COUNT; ++i)
        ASSERT_EQ(i, roots[static_cast<size_t>(i)]);

    openMixer();
    std::uintmax_t total = 0;
    for (int id = 0; id < citygen::CITY_SOUND_ID_COUNT; ++id)
    {
        const citygen::CitySound* sound = citygen::citySound(id);
        const std::string dvd = files._GetDvdName(id);
        const std::string name = files._GetName(id);
        std::string expected = dvd;
        std::replace(expected.begin(), expected.end(), '.', '_');
        EXPECT_EQ(expected, name) << id;
        if (!sound)
        {
            EXPECT_EQ(citygen::citySilenceFile(), dvd) << "an id nothing plays: " << id;
            continue;
        }
        EXPECT_EQ(sound->file, dvd) << id;
        if (sound->kind == citygen::SOUND_MUSIC)
        {
            EXPECT_EQ(0u, name.find("m_")) << "music by its prefix: " << id;
            total += std::filesystem::file_size(path(musicFile(id)));
            Mix_Music* music = Mix_LoadMUS(path(musicFile(id)).c_str());
            EXPECT_NE(nullptr, music) << dvd << ": " << Mix_GetError();
            if (music)
            {
                EXPECT_EQ(MUS_OGG, Mix_GetMusicType(music)) << dvd;
                Mix_FreeMusic(music);
            }
            continue;
        }
        EXPECT_NE(0u, name.find("m_")) << id;
        EXPECT_NE(0u, name.find("mem_")) << id;
        EXPECT_EQ(name.size() - 4, name.rfind("_wav")) << id;
        total += std::filesystem::file_size(path(dvd));

        // SDL's own reader: mono, 22,050 Hz, 16-bit, of a length fit for its
        // kind, and not silent.
        SDL_AudioSpec wavFormat;
        Uint8* bytes = nullptr;
        Uint32 length = 0;
        ASSERT_NE(nullptr, SDL_LoadWAV(path(dvd).c_str(), &wavFormat, &bytes, &length)) << dvd << ": " << SDL_GetError();
        EXPECT_EQ(1, wavFormat.channels) << dvd;
        EXPECT_EQ(22050, wavFormat.freq) << dvd;
        EXPECT_EQ(AUDIO_S16LSB, wavFormat.format) << dvd;
        const double seconds = length / 2.0 / 22050.0;
        const bool shortKind = sound->kind == citygen::SOUND_CLICK || sound->kind == citygen::SOUND_GUNSHOT ||
                               sound->kind == citygen::SOUND_MECHANISM || sound->kind == citygen::SOUND_THUMP ||
                               sound->kind == citygen::SOUND_WHOOSH;
        EXPECT_LE(seconds, shortKind ? 0.6 : isLoop(sound->kind) ? 2.5 : 3.5) << dvd;
        EXPECT_GE(seconds, isLoop(sound->kind) ? 0.3 : 0.05) << dvd;
        const Sint16* samples = reinterpret_cast<const Sint16*>(bytes);
        const size_t count = length / 2;
        int peak = 0, step = 0;
        for (size_t i = 0; i < count; ++i)
        {
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
            if (i > 0)
                step = std::max(step, std::abs(samples[i] - samples[i - 1]));
        }
        EXPECT_GT(peak, 3000) << "audible: " << dvd;
        // A loop's end runs into its start no harder than any step within it.
        if (isLoop(sound->kind) && count > 1)
        {
            EXPECT_LE(std::abs(samples[count - 1] - samples[0]), step) << "seamless: " << dvd;
        }
        SDL_FreeWAV(bytes);

        // And the mixer loads it as a chunk, as the game does.
        Mix_Chunk* chunk = Mix_LoadWAV(path(dvd).c_str());
        EXPECT_NE(nullptr, chunk) << dvd << ": " << Mix_GetError();
        if (chunk)
            Mix_FreeChunk(chunk);
    }
    EXPECT_LT(total, 6u * 1024 * 1024) << "the whole sound set stays small";
}

TEST_F(CitySounds, EveryIdTheGamePlaysHasASoundOfItsKind)
{
    using namespace citygen;
    struct Case
    {
        int id;
        CitySoundKind kind;
    };
    // The ids as the game's code names them, with the kind each stands for.
    const Case cases[] = {
        {SoundManager::ID_MENU_MUSIC, SOUND_MUSIC},
        {SoundManager::ID_AMBIENT_A, SOUND_AMBIENT},
        {SoundManager::ID_AMBIENT_B, SOUND_AMBIENT},
        {SoundManager::ID_TUNING, SOUND_TUNING},
        {MenuManager::SOUND_MENU_OPEN, SOUND_CLICK},
        {MenuManager::SOUND_MENU_OVER, SOUND_CLICK},
        {MenuManager::SOUND_MENU_CLOSE, SOUND_CLICK},
        {MenuManager::SOUND_CHEATS_UNLOCKED, SOUND_REWARD},
        {Race::CHECKPOINT_SOUND, SOUND_REWARD},
        {Mission::SOUND_MESSAGE, SOUND_CONFIRM},
        {Mission::SOUND_MISSION_MUSIC, SOUND_STINGER},
        {Mission::SOUND_AFTER_MISSION, SOUND_STINGER},
        {Weapon::kDrySound, SOUND_MECHANISM},
        {Rocket::kExplosionSound, SOUND_EXPLOSION},
        {83, SOUND_EXPLOSION},   // a car blows up
        {92, SOUND_FIRE},        // a burning car
        {215, SOUND_SIREN},
        {96, SOUND_SQUEAL},      // skid
        {79, SOUND_SQUEAL},      // brakes
        {86, SOUND_THUMP},       // doors
        {95, SOUND_THUMP},
        {187, SOUND_CONFIRM},    // accept
        {192, SOUND_REFUSE},     // refuse
        {188, SOUND_REFUSE},     // not available
        {193, SOUND_CLICK},
        {183, SOUND_CLICK},
        {186, SOUND_CLICK},
        {116, SOUND_REWARD},     // bought
        {120, SOUND_REWARD},     // rented, cash
        {103, SOUND_REWARD},     // pickups
        {123, SOUND_REWARD},
        {129, SOUND_REWARD},
        {194, SOUND_BEEP},       // race countdown and start
        {197, SOUND_BEEP},
        {10, SOUND_STINGER},     // wasted, busted
        {12, SOUND_STINGER},     // mission failed
        {243, SOUND_GUNSHOT},    // pistol, rifle, submachine gun, shotgun, launcher, sniper rifle
        {222, SOUND_GUNSHOT},
        {241, SOUND_GUNSHOT},
        {226, SOUND_GUNSHOT},
        {238, SOUND_GUNSHOT},
        {221, SOUND_GUNSHOT},
        {242, SOUND_GUNSHOT},
        {229, SOUND_GUNSHOT},
        {232, SOUND_MECHANISM},  // the camera
        {199, SOUND_HORN},
        {213, SOUND_HORN},
        {203, SOUND_HORN},
        {205, SOUND_HORN},
    };
    for (const Case& c : cases)
    {
        const CitySound* sound = citySound(c.id);
        ASSERT_NE(nullptr, sound) << c.id;
        EXPECT_EQ(c.kind, sound->kind) << c.id;
    }
    EXPECT_EQ(nullptr, citySound(SoundManager::ID_REFUSED)) << "the manager refuses it: no file for it";

    // The car impacts and every engine recording and start-up of the
    // vehicles' engine profiles, the recordings at their own RPM.
    for (const int* set : {Vehicle::s_smallImpactSounds, Vehicle::s_mediumImpactSounds, Vehicle::s_hardImpactSounds})
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(citySound(set[i]) && citySound(set[i])->kind == SOUND_THUMP) << set[i];
    for (int engine = 0; engine < 4; ++engine)
    {
        CarSoundSettings s;
        ASSERT_TRUE(Vehicle::engineSoundSettings(engine, 1, s));
        for (int i = 0; i < s.onCount + s.offCount; ++i)
        {
            const int id = i < s.onCount ? s.onIds[i] : s.offIds[i - s.onCount];
            const int rpm = i < s.onCount ? s.onRpms[i] : s.offRpms[i - s.onCount];
            const CitySound* sound = citySound(id);
            ASSERT_TRUE(sound && sound->kind == SOUND_ENGINE) << "engine " << engine << ": " << id;
            EXPECT_EQ(rpm, sound->rpm) << "recorded at its own RPM: " << id;
        }
        EXPECT_TRUE(citySound(s.startupId) && citySound(s.startupId)->kind == SOUND_ENGINE_START) << s.startupId;
    }

    // The residents the manager preloads are effects with the "_wav" suffix.
    for (int id = 0; id < CITY_SOUND_ID_COUNT; ++id)
        if (isPreload(id))
        {
            const CitySound* sound = citySound(id);
            ASSERT_NE(nullptr, sound) << id;
            EXPECT_NE(SOUND_MUSIC, sound->kind) << id;
        }
}

TEST_F(CitySounds, TheRadioStationsReadBackWithMusicThatExists)
{
    RadioStationController radio;
    ASSERT_EQ(citygen::CITY_RADIO_STATIONS, radio.getNumStations());
    openMixer();
    std::set<int> seen;
    auto checkTrack = [&](int id, const char* what) {
        ASSERT_GE(id, 0) << what;
        ASSERT_LT(id, citygen::CITY_SOUND_ID_COUNT) << what;
        const citygen::CitySound* sound = citygen::citySound(id);
        ASSERT_TRUE(sound && sound->kind == citygen::SOUND_MUSIC) << what << " " << id;
        EXPECT_TRUE(seen.insert(id).second) << "one track, one place: " << id;
        Mix_Music* music = Mix_LoadMUS(path(musicFile(id)).c_str());
        EXPECT_NE(nullptr, music) << musicFile(id) << ": " << Mix_GetError();
        if (music)
            Mix_FreeMusic(music);
    };
    for (int s = 0; s < radio.getNumStations(); ++s)
    {
        const RadioStationController::Station* station = radio.getStation(s);
        ASSERT_NE(nullptr, station);
        EXPECT_GE(station->songs.size(), 2u) << s;
        EXPECT_GE(station->jingles.size(), 1u) << s;
        for (int id : station->songs)
            checkTrack(id, "song");
        for (int id : station->jingles)
            checkTrack(id, "jingle");
    }
    // The advertisements all stations share: every one drawn once before
    // any again.
    std::set<int> ads;
    for (size_t i = 0; i < citygen::cityRadioAds().size(); ++i)
        ads.insert(radio.selectRandomAd());
    EXPECT_EQ(std::set<int>(citygen::cityRadioAds().begin(), citygen::cityRadioAds().end()), ads);
    for (int id : ads)
        checkTrack(id, "advertisement");
}

TEST_F(CitySounds, TheSoundManagerPlaysAClickTheMenuMusicAndTheRadio)
{
    SoundManager& m = *SoundManager::getInstance();
    ASSERT_EQ(citygen::CITY_SOUND_ID_COUNT, m.getSoundCount());
    ASSERT_EQ(0, m.getFirstResId());
    testing::internal::CaptureStderr();
    m.init();
    ASSERT_TRUE(m.isInitialised());

    EXPECT_EQ(0, m.play(MenuManager::SOUND_MENU_OPEN, false, 0, false));
    CSound* click = m.getLoadedSound(MenuManager::SOUND_MENU_OPEN);
    ASSERT_NE(nullptr, click);
    EXPECT_EQ(CSound::PLAYING, click->GetStatus());

    m.playLowFpsMusic(SoundManager::ID_MENU_MUSIC, true);
    EXPECT_TRUE(m.isLowFpsMusicPlaying());
    m.stopLowFpsMusic();
    m.update(16.0);
    EXPECT_EQ(nullptr, m.getLowFpsMusic());

    // The residents load up front; the siren loops.
    m.allocBuffers();
    for (int id = 0; id < citygen::CITY_SOUND_ID_COUNT; ++id)
        if (isPreload(id))
        {
            EXPECT_NE(nullptr, m.getLoadedSound(id)) << id;
        }
    EXPECT_EQ(0, m.play(215, true, 0, true));
    EXPECT_TRUE(m.isSoundPlaying(215));

    // In a car the radio starts a track of its station.
    m.playRadio(1);
    ASSERT_NE(nullptr, m.getLowFpsMusic());
    const int track = m.getRadioTrack();
    const RadioStationController::Station* station = m.getRadio().getStation(1);
    const auto& ads = citygen::cityRadioAds();
    EXPECT_TRUE(std::count(station->songs.begin(), station->songs.end(), track) ||
                std::count(station->jingles.begin(), station->jingles.end(), track) ||
                std::count(ads.begin(), ads.end(), track))
        << track;
    EXPECT_TRUE(m.isLowFpsMusicPlaying());
    m.stopRadio();
    m.unInit();

    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string::npos, err.find("Sound missing")) << err;
    EXPECT_EQ(std::string::npos, err.find("Error Loading")) << err;
}

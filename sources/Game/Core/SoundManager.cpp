/*
 * Plays the game's effects, ambient sound, music and radio through SDL_mixer. Each resource has an
 * index into two parallel tables, one of kind flags and one of loaded sounds, while music and
 * radio tracks share one separate slot. Effects go from playEx through _getReadySound, which loads
 * or restarts the slot, and music goes through playRadioTrack. update() must run regularly: it
 * advances the sounds, frees finished ones, starts the next radio track and starts a requested
 * ambient sound. init() has to succeed before effects play, and most control calls do nothing
 * without it.
 */
#include "Core/SoundManager.h"

#include "Core/CSound.h"
#include "Core/FileManager.h"
#include "Core/Logs.h"
#include "Core/Platform.h"
#include "os/os.h"

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <cstdio>
#include <cstring>

SoundManager* SoundManager::s_soundManager = nullptr;
int SoundManager::s_soundsPlaying = 0;
int SoundManager::s_Channels[SoundManager::kChannelTableSize] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                                 -1, -1, -1, -1, -1, -1, -1, -1};
CSound* SoundManager::s_sounds[SoundManager::kChannelTableSize] = {};
const int SoundManager::s_playFreqs[3] = {3, 1, 2};

namespace
{

// One round of radio picks: three songs (0), one ad (1) and two jingles (2). _getRadioTrack draws
// entries without putting them back, so these counts set the mix over a round.
const int kSoundManagerFreshBag[SoundManager::kRadioBagSize] = {0, 0, 0, 1, 2, 2};

bool soundIdIn(int id, const int* ids, int count)
{
    for (int i = 0; i < count; ++i)
        if (ids[i] == id)
            return true;
    return false;
}

bool soundIdInRanges(int id, int first, int last)
{
    return id >= first && id <= last;
}

// A paused sound counts as active, so callers treat it as still occupying its slot rather than as
// finished.
bool soundIsActive(CSound* sound)
{
    if (!sound)
        return false;
    const int status = sound->GetStatus();
    return status == CSound::PLAYING || status == CSound::PAUSED;
}

const char* soundResourceFolder()
{
    return _DUZ_REAL_RES_PATH_ ? _DUZ_REAL_RES_PATH_ : "";
}

} // namespace

// ---- free functions ----

bool isPreload(int id)
{
    // These ids become resident when their resource name also ends in "_wav"; the constructor
    // checks both.
    static const int ids[] = {75, 78, 79, 81, 82, 85, 86, 88, 90, 91, 94, 95, 96};
    return soundIdIn(id, ids, static_cast<int>(sizeof(ids) / sizeof(ids[0])));
}

bool desableSounds(int id)
{
    // Id 147 lies between the two ranges and is not matched. isRestrictedSfx builds on this set,
    // so an id added here is also muted during cut-scenes.
    static const int ids[] = {171, 172, 173, 175, 176, 178, 179, 181, 182};
    return soundIdInRanges(id, 130, 146) || soundIdInRanges(id, 148, 168) ||
           soundIdIn(id, ids, static_cast<int>(sizeof(ids) / sizeof(ids[0])));
}

bool decreaseSounds(int id)
{
    // Ids listed here get the lower factor, 0.7 instead of 0.8, in carSoundGain.
    static const int ids[] = {167, 168, 171, 172, 173, 176, 178, 179, 181, 182};
    return soundIdIn(id, ids, static_cast<int>(sizeof(ids) / sizeof(ids[0])));
}

// Finish hook given to sounds started by playPriorityAudio. It ends the cut-scene only if
// beginCutscene has been counted at least once.
void soundEndCallback()
{
    if (SoundManager::s_soundsPlaying >= 1)
        SoundManager::getInstance()->endCutscene();
}

// ---- statics ----

SoundManager* SoundManager::getInstance()
{
    // Created on first use, also after clear(). The constructor does not open the audio device, so
    // a new instance still needs init().
    if (!s_soundManager)
        s_soundManager = new SoundManager();
    return s_soundManager;
}

void SoundManager::clear()
{
    delete s_soundManager;
    s_soundManager = nullptr;
}

// Reads the pointer directly instead of calling getInstance(), so asking for the volume never
// creates the manager; without one the answer is full volume.
float SoundManager::GetMasterVolume()
{
    return s_soundManager ? s_soundManager->m_masterVolume : 1.0f;
}

void SoundManager::ResetChannelTables()
{
    for (int c = 0; c < kChannelTableSize; ++c)
    {
        s_Channels[c] = -1;
        s_sounds[c] = nullptr;
    }
}

duz::core::vector3d<float> SoundManager::convertVisual3DToSound3D(const duz::core::vector3d<float>& v)
{
    // World units become sound units at 100 to 1: (250, -100, 40) becomes (2.5, -1, 0.4).
    return duz::core::vector3d<float>(v.X * 0.01f, v.Y * 0.01f, v.Z * 0.01f);
}

// ---- lifecycle ----

SoundManager::SoundManager()
{
    _resetFrequencies();
    const FileManager* files = FileManager::s_mgr;
    // The first query passes no buffer and only yields the count; the second, below, fills the
    // ids. The count is clamped between the two, so the tables never exceed kMaxSounds.
    int count = files ? files->_GetResIdsFromDvdFolder("", nullptr, 0) : 0;
    if (count > kMaxSounds)
    {
        Logs::warning("more than 512 sounds in the resource index: the first 512 are used");
        count = kMaxSounds;
    }
    if (count < 0)
        count = 0;
    std::vector<int> ids(kMaxSounds, 0);
    if (files && count > 0)
        files->_GetResIdsFromDvdFolder("", ids.data(), kMaxSounds);
    m_soundCount = count;
    m_firstResId = count > 0 ? ids[0] : 0;
    m_soundSlots.assign(static_cast<size_t>(count), nullptr);
    m_soundTypes.assign(static_cast<size_t>(count), 0);
    for (int index = 0; index < count; ++index)
    {
        const int id = _getResId(index);
        const char* name = files->_GetName(id);
        if (!name)
            name = "";
        // The kind comes from the resource name's prefix. "mem_" gives a resident memory sound,
        // "m_" gives music, and anything else is a plain file sound, as is an entry without a
        // name.
        int kind;
        if (std::strncmp(name, "mem_", 4) == 0)
            kind = KIND_MEMORY | KIND_RESIDENT;
        else if (std::strncmp(name, "m_", 2) == 0)
            kind = KIND_FILE | KIND_MUSIC;
        else
            kind = KIND_FILE;
        // The last underscore starts the suffix that stands for the extension. A resource
        // "horn_wav" with id 75 becomes KIND_FILE | KIND_RESIDENT, while with id 76, which
        // isPreload does not list, it stays KIND_FILE. Resident sounds are kept by update() after
        // they end.
        const char* suffix = std::strrchr(name, '_');
        if (suffix && std::strcmp(suffix, "_wav") == 0 && isPreload(id))
            kind |= KIND_RESIDENT;
        m_soundTypes[static_cast<size_t>(index)] = kind;
    }
    CSound::ResetStatics();
}

SoundManager::~SoundManager()
{
    unInit();
    m_soundSlots.clear();
    m_soundTypes.clear();
    // unInit() leaves the device open, so each later init() opens it once more. SDL_mixer needs
    // one close for each successful open, which m_opens counts.
    for (; m_opens > 0; --m_opens)
        Mix_CloseAudio();
    if (s_soundManager == this)
        s_soundManager = nullptr;
}

void SoundManager::init()
{
    if (isInitialised())
        return;
    // 22050 Hz, signed 16-bit little-endian, stereo. A chunk of 512 samples lasts about 23 ms (512
    // / 22050), which bounds how finely playback reacts.
    m_frequency = 22050;
    m_format = AUDIO_S16LSB;
    m_channels = 2;
    m_chunkSize = 512;
    if (Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 512) != 0)
    {
        // The initialised flag is not set on failure, so the game runs on without sound and a
        // later init() tries again.
        std::fprintf(stderr, "Unable to open audio!\n");
        return;
    }
    ++m_opens;
    // On standard error, as the sound system has always said it; only when
    // the whole log is asked for.
    if (Logs::verbose())
        std::fprintf(stderr, "Sound initialized!\n");
    m_flags |= FLAG_INITIALISED;
}

void SoundManager::toggleSound()
{
    if (isInitialised())
        unInit();
    else
        init();
}

void SoundManager::unInit()
{
    if (!isInitialised())
        return;
    // Sounds are stopped and all channels halted before anything is deleted, so the mixer is not
    // still playing data that is being released. The slot table keeps its size, with null entries,
    // so init() can be followed by play again.
    for (CSound* sound : m_soundSlots)
        if (sound)
            sound->Stop(0);
    Mix_Volume(-1, 0);
    Mix_HaltChannel(-1);
    m_nonRadioMusic = 1.0f;
    for (CSound*& sound : m_soundSlots)
    {
        delete sound;
        sound = nullptr;
    }
    m_ambientSound = -1;
    if (m_lowFpsMusic)
    {
        m_lowFpsMusic->Stop(0);
        delete m_lowFpsMusic;
    }
    m_lowFpsMusic = nullptr;
    // The data pointer is only dropped here, not deleted; the same holds in _cleanupLowFpsMusic.
    // Code that keeps a copy of it must not use it after this point.
    m_lowFpsMusicData = nullptr;
    m_flags &= ~FLAG_INITIALISED;
}

// ---- loading ----

int SoundManager::_getSoundType(int index) const
{
    return validIndex(index) ? m_soundTypes[static_cast<size_t>(index)] : 0;
}

CSound* SoundManager::slot(int id, int handle) const
{
    // Each id has a single slot, so 0 is the only handle that finds a sound. Any other handle, or
    // an id outside the table, gives null, which callers take as nothing to do.
    const int index = _getSoundId(id);
    if (!validIndex(index) || handle != 0)
        return nullptr;
    return m_soundSlots[static_cast<size_t>(index)];
}

CSound* SoundManager::getLoadedSound(int id) const
{
    return slot(id, 0);
}

std::string SoundManager::effectPath(int id) const
{
    const FileManager* files = FileManager::s_mgr;
    const char* dvd = files ? files->_GetDvdName(id) : nullptr;
    return std::string(soundResourceFolder()) + (dvd ? dvd : "");
}

std::string SoundManager::musicPath(int id) const
{
    const FileManager* files = FileManager::s_mgr;
    const char* name = files ? files->_GetDvdName(id) : nullptr;
    // Without an entry there is no music: the bare suffix would name a file
    // "ogg" in the resource folder.
    if (!name || !*name)
        return std::string();
    std::string dvd = name;
    // Everything after the first dot is replaced: "theme.v2.wav" becomes "theme.ogg".
    const size_t dot = dvd.find('.');
    if (dot != std::string::npos)
        dvd.resize(dot + 1);
    return std::string(soundResourceFolder()) + dvd + "ogg";
}

CSoundData* SoundManager::loadEffect(int id)
{
    const std::string path = effectPath(id);
    // Opened only to report a missing file by its path; the real load goes through SDL's own
    // reader below.
    FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe)
    {
        std::fprintf(stderr, "Sound missing: %s \n", path.c_str());
        return nullptr;
    }
    std::fclose(probe);
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw)
        return nullptr;
    // The 1 hands the reader to SDL_mixer, which closes it whether or not the load succeeds, so
    // neither path frees it here.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
    if (!chunk)
    {
        std::printf("Error Loading %s: %s\n", path.c_str(), SDL_GetError());
        return nullptr;
    }
    return new CSoundData(_getSoundType(_getSoundId(id)), id, 0, 0, nullptr, 0, true, chunk, nullptr);
}

CSoundData* SoundManager::_getSoundData(int index)
{
    if (!validIndex(index))
        return nullptr;
    return loadEffect(_getResId(index));
}

// Returns 0 when the slot holds a stopped or freshly loaded sound that the caller must set up and
// start. It returns -1 when there is nothing left for the caller to do: the index is bad, the load
// failed, or a file sound was restarted here.
int SoundManager::_getReadySound(int index)
{
    if (!validIndex(index))
        return -1;
    CSound*& sound = m_soundSlots[static_cast<size_t>(index)];
    const int kind = m_soundTypes[static_cast<size_t>(index)];
    if (sound)
    {
        sound->Stop(0);
        if (kind & KIND_FILE)
        {
            // Restarts at the next update with its own loop flag and volume.
            sound->PlayAgain();
            return -1;
        }
        if (kind & KIND_MEMORY)
            return 0;
        return -1;
    }
    // Only file kinds are loaded into an empty slot here; a pure memory kind yields -1 until
    // something else has filled its slot.
    if (!(kind & KIND_FILE))
        return -1;
    CSoundData* data = _getSoundData(index);
    if (!data)
        return -1;
    sound = new CSound();
    sound->Init(data);
    return 0;
}

// ---- playing ----

int SoundManager::play(int id, bool loop, int n, bool flag)
{
    // With effects at zero volume nothing is started, and that includes music ids passed through
    // here. play3D has no such check.
    if (m_sfxVolume == 0.0f)
        return -1;
    m_updateLocked = true;
    const int result = playEx(id, nullptr, loop, 1.0f, n, flag, 1.0f, nullptr);
    m_updateLocked = false;
    return result;
}

int SoundManager::play3D(int id, const duz::core::vector3d<float>& position, bool loop, int b)
{
    m_updateLocked = true;
    const int result = playEx(id, &position, loop, 1.0f, b, false, 1.0f, nullptr);
    m_updateLocked = false;
    return result;
}

// Common path of play, play3D, playPriorityAudio and the car callback. A result of -1 means
// refused; 0 means accepted, and is also the handle the other calls expect. It does not prove that
// a sound started, since a failed load also returns 0.
int SoundManager::playEx(int id, const duz::core::vector3d<float>* position, bool loop, float volume, int n,
                         bool flag, float pitch, FinishHook finished)
{
    if (id == ID_REFUSED)
        return -1;
    if (id == ID_AMBIENT_A || id == ID_AMBIENT_B)
    {
        // A new ambient id is only remembered here; update() loads and loops it once its slot is
        // empty. Asking again for the current one restarts it if it is loaded but has ended. If it
        // is already active, or not loaded, the request goes on as an ordinary play.
        if (id != m_ambientSound)
        {
            m_ambientSound = id;
            return 0;
        }
        CSound* ambient = slot(id, 0);
        if (ambient && !soundIsActive(ambient))
        {
            ambient->PlayAgain();
            return 0;
        }
    }
    if (isMusicKind(id))
    {
        if (m_flags & FLAG_MUSIC_DISABLED)
            return -1;
        // Both steps are needed before playRadioTrack: it refuses while the music slot is
        // occupied, and it skips the request when m_nonRadioMusic is 0 with the radio off.
        m_nonRadioMusic = 1.0f;
        _cleanupLowFpsMusic();
        playRadioTrack(id);
        return 0;
    }
    if (!isInitialised())
        return -1;
    const int index = _getSoundId(id);
    // A file sound that was already loaded has been restarted with its old settings, so this
    // call's position, pitch, volume and hook are not applied to it.
    if (_getReadySound(index) == -1)
        return 0;
    CSound* sound = m_soundSlots[static_cast<size_t>(index)];
    sound->SetFlag(flag);
    if (position)
        sound->SetPosition(convertVisual3DToSound3D(*position));
    sound->SetPitch(pitch);
    sound->SetFinishHook(finished);
    sound->Play(loop, volume * m_sfxVolume, n);
    return 0;
}

// Plays a sound whose end also ends the cut-scene, through the finish hook.
int SoundManager::playPriorityAudio(int id, bool loop)
{
    return getInstance()->playEx(id, nullptr, loop, 1.0f, 0, true, 1.0f, soundEndCallback);
}

// Starts an ambient sound without playEx's tests for refused, ambient and music ids. A newly
// loaded one always loops at the effects volume; one already in its slot is simply played again.
int SoundManager::playDirectSound(int id)
{
    if (!isInitialised())
        return -1;
    const int index = _getSoundId(id);
    if (!validIndex(index))
        return -1;
    CSound*& sound = m_soundSlots[static_cast<size_t>(index)];
    if (sound)
    {
        sound->PlayAgain();
        return 0;
    }
    CSoundData* data = loadEffect(id);
    if (!data)
        return -1;
    sound = new CSound(data);
    sound->SetFlag(false);
    sound->SetPitch(1.0f);
    sound->SetFinishHook(nullptr);
    sound->Play(true, m_sfxVolume, 0);
    return 0;
}

// Loads a track into the music slot and plays it once, so its end can lead to the next one. It
// returns 1 only when the track was started. The slot must be empty, so callers run
// _cleanupLowFpsMusic first.
int SoundManager::playRadioTrack(int id)
{
    if (m_flags & FLAG_MUSIC_DISABLED)
        return 0;
    if (m_lowFpsMusic)
    {
        std::fprintf(stderr, "cannot load new music [prev. music unloaded yet]\n");
        return 0;
    }
    // A zero here is left by startRadioTrack. If the radio has since been switched off, this one
    // request is swallowed and the marker reset, so the next request gets through.
    if (m_nonRadioMusic == 0.0f && !(m_flags & FLAG_RADIO_ON))
    {
        m_nonRadioMusic = 1.0f;
        return 0;
    }
    const std::string path = musicPath(id);
    if (path.empty())
    {
        std::fprintf(stderr, "Sound missing: no resource entry for id %d \n", id);
        return 0;
    }
    FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe)
    {
        std::fprintf(stderr, "Sound missing: %s \n", path.c_str());
        return 0;
    }
    std::fclose(probe);
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw)
        return 0;
    // The music owns its reader and closes it when freed.
    Mix_Music* music = Mix_LoadMUSType_RW(rw, MUS_NONE, 1);
    if (!music)
        return 0;
    m_lowFpsMusicData = new CSoundData(_getSoundType(_getSoundId(id)), id, 0, 0, nullptr, 0, true, nullptr, music);
    m_lowFpsMusic = new CSound(m_lowFpsMusicData);
    m_lowFpsMusic->Play(false, m_musicVolume, 0);
    return 1;
}

// Unlike playRadioTrack, this honours the loop flag and replaces whatever is in the slot. The old
// music is freed before the new path is checked, so a missing file leaves the slot empty.
void SoundManager::playLowFpsMusic(int id, bool loop)
{
    if (!isInitialised())
        return;
    if (m_lowFpsMusic)
    {
        // The slot holds one sound; the one there is replaced, not leaked.
        _cleanupLowFpsMusic();
    }
    const std::string path = musicPath(id);
    if (path.empty())
    {
        std::fprintf(stderr, "Sound missing: no resource entry for id %d \n", id);
        return;
    }
    FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe)
    {
        std::fprintf(stderr, "Sound missing: %s \n", path.c_str());
        return;
    }
    std::fclose(probe);
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw)
        return;
    Mix_Music* music = Mix_LoadMUSType_RW(rw, MUS_NONE, 1);
    if (!music)
    {
        std::fprintf(stderr, "Error Loading %s: %s\n", path.c_str(), SDL_GetError());
        return;
    }
    m_lowFpsMusicData = new CSoundData(_getSoundType(_getSoundId(id)), id, 0, 0, nullptr, 0, true, nullptr, music);
    m_lowFpsMusic = new CSound(m_lowFpsMusicData);
    m_lowFpsMusic->Play(loop, m_musicVolume, 0);
}

// ---- per-sound control ----

void SoundManager::stop(int id, int, int)
{
    if (!isInitialised() || !validIndex(_getSoundId(id)))
        return;
    if (isMusicKind(id))
        stopLowFpsMusic();
    if (CSound* sound = slot(id, 0))
        sound->Stop(0);
}

void SoundManager::pause(int id)
{
    if (CSound* sound = slot(id, 0))
        sound->Pause();
}

void SoundManager::resume(int id)
{
    CSound* sound = slot(id, 0);
    if (sound && sound->GetStatus() == CSound::PAUSED)
        sound->Resume();
}

bool SoundManager::isSoundPlaying(int id)
{
    // For a music id the answer is about the music slot as a whole, not about that particular
    // track. The overload with a handle looks only in the effect slots.
    if (isMusicKind(id))
        return soundIsActive(m_lowFpsMusic);
    return soundIsActive(slot(id, 0));
}

bool SoundManager::isSoundPlaying(int id, int)
{
    return soundIsActive(slot(id, 0));
}

// The volume is passed on as given, without clamping or scaling by the effects or music volume.
// For music ids the handle is ignored.
void SoundManager::setVolume(int id, int handle, float volume)
{
    if (isMusicKind(id))
    {
        if (m_lowFpsMusic)
            m_lowFpsMusic->SetVolume(volume);
        return;
    }
    if (CSound* sound = slot(id, handle))
        sound->SetVolume(volume);
}

void SoundManager::setPitch(int id, int handle, float pitch)
{
    if (CSound* sound = slot(id, handle))
        sound->SetPitch(pitch);
}

int SoundManager::getNumberOfPlayingSounds()
{
    int count = 0;
    for (CSound* sound : m_soundSlots)
        if (sound && sound->GetStatus() != CSound::STOPPED)
            ++count;
    return count;
}

int SoundManager::getNumberOfAllocatedSounds() const
{
    int count = 0;
    for (CSound* sound : m_soundSlots)
        count += sound != nullptr;
    return count;
}

// Prepares resident sounds ahead of their first play: they are loaded and given neutral settings,
// but not started.
void SoundManager::allocBuffers()
{
    for (int index = 0; index < m_soundCount; ++index)
    {
        if (!(m_soundTypes[static_cast<size_t>(index)] & KIND_RESIDENT))
            continue;
        if (_getReadySound(index) == -1)
            continue;
        CSound* sound = m_soundSlots[static_cast<size_t>(index)];
        sound->SetFlag(false);
        sound->SetPitch(1.0f);
        sound->SetFinishHook(nullptr);
    }
}

// ---- the music slot ----

void SoundManager::pauseLowFpsMusic()
{
    if (isInitialised() && m_lowFpsMusic)
        m_lowFpsMusic->Pause();
}

void SoundManager::stopLowFpsMusic()
{
    if (isInitialised() && m_lowFpsMusic)
        m_lowFpsMusic->Stop(0);
}

void SoundManager::resumeLowFpsMusic()
{
    if (isInitialised() && m_lowFpsMusic && m_lowFpsMusic->GetStatus() == CSound::PAUSED)
        m_lowFpsMusic->Resume();
}

bool SoundManager::isLowFpsMusicPlaying() const
{
    return soundIsActive(m_lowFpsMusic);
}

void SoundManager::setLowFpsMusicVolume(float volume)
{
    if (isInitialised() && m_lowFpsMusic)
        m_lowFpsMusic->SetVolume(volume);
}

void SoundManager::_cleanupLowFpsMusic()
{
    if (!m_lowFpsMusic)
        return;
    m_lowFpsMusic->Stop(0);
    delete m_lowFpsMusic;
    m_lowFpsMusic = nullptr;
    m_lowFpsMusicData = nullptr;
}

// ---- everything at once ----

void SoundManager::stopAllSounds()
{
    if (!isInitialised())
        return;
    for (CSound* sound : m_soundSlots)
        if (sound)
            sound->Stop(0);
    // Muting channel -1 means all channels, and the zero volume stays on them until it is set
    // again.
    Mix_Volume(-1, 0);
    Mix_HaltChannel(-1);
}

void SoundManager::stopAllMusic()
{
    if (isInitialised() && m_lowFpsMusic)
        m_lowFpsMusic->Stop(0);
    // Channel ends go unreported until the next play registers the callback.
    Mix_ChannelFinished(nullptr);
}

void SoundManager::pauseAllSounds()
{
    if (!isInitialised())
        return;
    // The flag also keeps update() from resuming the radio or starting a new track while
    // everything is paused.
    m_flags |= FLAG_ALL_PAUSED;
    if (m_lowFpsMusic)
        m_lowFpsMusic->Pause();
    for (int index = 0; index < m_soundCount; ++index)
    {
        CSound* sound = m_soundSlots[static_cast<size_t>(index)];
        if (!sound)
            continue;
        // This id is stopped rather than paused, so resumeAllSounds, which only resumes paused
        // sounds, does not bring it back.
        if (_getResId(index) == ID_REFUSED)
            sound->Stop(0);
        else
            sound->Pause();
    }
}

void SoundManager::resumeAllSounds()
{
    if (!isInitialised())
        return;
    m_flags &= ~FLAG_ALL_PAUSED;
    if (m_lowFpsMusic && m_lowFpsMusic->GetStatus() == CSound::PAUSED)
        m_lowFpsMusic->Resume();
    for (int index = 0; index < m_soundCount; ++index)
    {
        CSound* sound = m_soundSlots[static_cast<size_t>(index)];
        if (!sound)
            continue;
        // Music that was disabled during the pause is stopped instead of resumed.
        if ((m_soundTypes[static_cast<size_t>(index)] & KIND_MUSIC) && (m_flags & FLAG_MUSIC_DISABLED))
            sound->Stop(0);
        else if (sound->GetStatus() == CSound::PAUSED)
            sound->Resume();
    }
}

void SoundManager::setSfxVolume(float volume)
{
    m_sfxVolume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
    if (!isInitialised())
        return;
    // Each loaded effect gets the plain effects volume, which replaces any individual volume set
    // earlier, such as a car sound's gain.
    for (int index = 0; index < m_soundCount; ++index)
    {
        CSound* sound = m_soundSlots[static_cast<size_t>(index)];
        if (sound && !(m_soundTypes[static_cast<size_t>(index)] & KIND_MUSIC))
            sound->SetVolume(m_sfxVolume);
    }
}

void SoundManager::setMusicVolume(float volume)
{
    m_musicVolume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
    if (isInitialised() && m_lowFpsMusic)
        m_lowFpsMusic->SetVolume(m_musicVolume);
}

// ---- cut-scenes ----

bool SoundManager::isRestrictedSfx(int id) const
{
    static const int ids[] = {76, 79, 84, 92, 96, 215};
    return desableSounds(id) || soundIdIn(id, ids, static_cast<int>(sizeof(ids) / sizeof(ids[0])));
}

void SoundManager::beginCutscene()
{
    // Nested calls are counted, but only the first one mutes anything. A single endCutscene clears
    // the flag however many calls came before.
    s_soundsPlaying += 1;
    Logs::debug("BeginCutScene");
    if (m_flags & FLAG_CUTSCENE)
        return;
    m_flags |= FLAG_CUTSCENE;
    if (m_lowFpsMusic)
        m_lowFpsMusic->Stop(0);
    for (int index = 0; index < m_soundCount; ++index)
    {
        CSound* sound = m_soundSlots[static_cast<size_t>(index)];
        // Restricted effects keep running at zero volume, so endCutscene can bring them back by
        // volume alone. Other effects stay audible.
        if (sound && ((m_soundTypes[static_cast<size_t>(index)] & KIND_MUSIC) || isRestrictedSfx(_getResId(index))))
            sound->SetVolume(0.0f);
    }
}

void SoundManager::endCutscene()
{
    Logs::debug("EndCutScene");
    if (!(m_flags & FLAG_CUTSCENE))
        return;
    m_flags &= ~FLAG_CUTSCENE;
    const bool musicEnabled = !(m_flags & FLAG_MUSIC_DISABLED);
    if (musicEnabled && m_lowFpsMusic)
    {
        // Music continues after a cut-scene only as part of the radio; otherwise it is stopped and
        // update() frees it.
        if (m_flags & FLAG_RADIO_ON)
            m_lowFpsMusic->SetVolume(m_musicVolume);
        else
            m_lowFpsMusic->Stop(0);
    }
    for (int index = 0; index < m_soundCount; ++index)
    {
        CSound* sound = m_soundSlots[static_cast<size_t>(index)];
        if (!sound)
            continue;
        if (m_soundTypes[static_cast<size_t>(index)] & KIND_MUSIC)
        {
            if (musicEnabled)
                sound->SetVolume(m_musicVolume);
        }
        else if (isRestrictedSfx(_getResId(index)))
        {
            // Restored to the general effects volume, not to the value the sound had before the
            // cut-scene.
            sound->SetVolume(m_sfxVolume);
        }
    }
}

// ---- per-frame update ----

void SoundManager::update(double elapsedMs)
{
    const int elapsed = static_cast<int>(elapsedMs);
    if (isInitialised() && m_lowFpsMusic)
    {
        const int status = m_lowFpsMusic->GetStatus();
        if (m_flags & FLAG_MUSIC_DISABLED)
        {
            if (status == CSound::PLAYING)
                m_lowFpsMusic->Pause();
        }
        else if (status == CSound::STOPPED)
        {
            _cleanupLowFpsMusic();
        }
        else
        {
            m_lowFpsMusic->Update(elapsed);
        }
    }

    // While the tuning sound plays the radio waits; when it ends, the empty slot makes
    // startRadioTrack pick from the station chosen meanwhile.
    if (isInitialised() && (m_flags & FLAG_RADIO_ON) && !(m_flags & (FLAG_ALL_PAUSED | FLAG_CUTSCENE)) &&
        !isSoundPlaying(ID_TUNING))
    {
        if (!m_lowFpsMusic)
            startRadioTrack();
        else if (m_lowFpsMusic->GetStatus() == CSound::PAUSED)
            m_lowFpsMusic->Resume();
    }

    if (isInitialised())
    {
        for (int index = 0; index < m_soundCount; ++index)
        {
            CSound*& sound = m_soundSlots[static_cast<size_t>(index)];
            if (!sound)
                continue;
            sound->Update(elapsed);
            if (sound->GetStatus() != CSound::STOPPED)
                continue;
            const bool resident = (m_soundTypes[static_cast<size_t>(index)] & KIND_RESIDENT) != 0;
            // Resident sounds and the current ambient one stay loaded after they stop. A former
            // ambient sound loses this protection once another id is remembered, and is freed when
            // it ends.
            if (resident || _getResId(index) == m_ambientSound)
                continue;
            sound->Stop(0);
            delete sound;
            sound = nullptr;
        }
    }

    // Starts the ambient sound that playEx remembered. If loading fails the slot stays empty, so
    // the next update tries again.
    if (m_ambientSound != -1 && !(m_flags & FLAG_CUTSCENE) && validIndex(_getSoundId(m_ambientSound)) &&
        !slot(m_ambientSound, 0))
    {
        m_nonRadioMusic = 1.0f;
        playDirectSound(m_ambientSound);
    }
}

// ---- the radio ----

void SoundManager::startRadioTrack()
{
    const int track = _getRadioTrack(m_radioStation);
    m_nonRadioMusic = 0.0f;
    m_radioTrack = track;
    // Without this, playRadioTrack would refuse the new track because the slot is still occupied.
    _cleanupLowFpsMusic();
    playRadioTrack(track);
}

void SoundManager::playRadio(int station)
{
    if (m_flags & FLAG_RADIO_ON)
        return;
    // Station -1 means keep the last one.
    if (station != -1)
        m_radioStation = station;
    // Must be set before startRadioTrack: that sets m_nonRadioMusic to 0, and playRadioTrack drops
    // a request made with 0 while the radio is off.
    m_flags |= FLAG_RADIO_ON;
    startRadioTrack();
}

void SoundManager::stopRadio()
{
    if (!(m_flags & FLAG_RADIO_ON))
        return;
    if (m_lowFpsMusic)
        m_lowFpsMusic->Stop(0);
    m_flags &= ~FLAG_RADIO_ON;
}

void SoundManager::_resetFrequencies()
{
    std::memcpy(m_radioBag, kSoundManagerFreshBag, sizeof(m_radioBag));
    m_radioBagLeft = m_radioBagSize;
}

void SoundManager::setRadioBagState(const int* kinds, int left, bool lastPickWasJingle)
{
    // The count is clamped to the bag's size, and only that many entries are read, so kinds must
    // hold at least as many. With 0 left the next draw refills the bag.
    m_radioBagLeft = left < 0 ? 0 : (left > kRadioBagSize ? kRadioBagSize : left);
    for (int i = 0; i < m_radioBagLeft; ++i)
        m_radioBag[i] = kinds[i];
    m_lastPickWasJingle = lastPickWasJingle;
}

int SoundManager::_getRadioTrack(int station)
{
    // Refilling first also keeps the modulo below from dividing by zero. The cast to unsigned
    // keeps the index in range even for a negative random number.
    if (m_radioBagLeft <= 0)
        _resetFrequencies();
    int i = static_cast<int>(static_cast<unsigned>(duz::os::Randomizer::rand()) % static_cast<unsigned>(m_radioBagLeft));
    int kind = m_radioBag[i];
    if (kind == 2)
    {
        // The flag changes only when a jingle is drawn; songs and ads leave it alone. The first
        // jingle is played and sets it, and the next one drawn is passed over for another entry
        // and clears it.
        if (!m_lastPickWasJingle)
        {
            m_lastPickWasJingle = true;
        }
        else
        {
            // A jingle that is the last entry has no neighbour to give way to, so the bag is
            // refilled and drawn from again.
            if (m_radioBagLeft == 1)
            {
                _resetFrequencies();
                i = static_cast<int>(static_cast<unsigned>(duz::os::Randomizer::rand()) %
                                     static_cast<unsigned>(m_radioBagLeft));
                kind = m_radioBag[i];
            }
            if (kind == 2)
            {
                // Takes the following entry, wrapping at the end: in a full bag, index 5 gives way
                // to index 0, a song. The jingle passed over stays in the bag.
                i = i + 1 >= m_radioBagLeft ? 0 : i + 1;
                kind = m_radioBag[i];
            }
            m_lastPickWasJingle = false;
        }
    }
    // Closes the gap left by the drawn entry: drawing index 3 from {0, 0, 0, 1, 2, 2} leaves {0,
    // 0, 0, 2, 2} and five entries.
    for (int k = i; k + 1 < m_radioBagLeft; ++k)
        m_radioBag[k] = m_radioBag[k + 1];
    m_radioBagLeft -= 1;

    switch (kind)
    {
    case 0:
        return m_radio.selectRandomSong(station);
    case 1:
        return m_radio.selectRandomAd();
    default:
        return m_radio.selectRandomJingle(station);
    }
}

void SoundManager::changeRadioStation(int station)
{
    // A change already under way is left to finish, so repeated key presses during the tuning
    // sound are ignored.
    if (isInitialised() && isSoundPlaying(ID_TUNING))
        return;
    if (!(m_flags & FLAG_RADIO_ON))
        return;
    if (m_lowFpsMusic)
        m_lowFpsMusic->Stop(0);
    m_radioTrack = ID_TUNING;
    // No track is started here. update() holds the radio back while this sound plays and then
    // starts one from the new station.
    play(ID_TUNING, false, 2000, true);
    m_radioStation = station;
}

void SoundManager::nextRadioStation()
{
    if (!(m_flags & FLAG_RADIO_ON))
        return;
    const int next = m_radioStation + 1;
    // Wraps in both directions: with three stations, next goes from 2 to 0 and lastRadioStation
    // from 0 to 2.
    changeRadioStation(next >= getNumRadioStations() ? 0 : next);
}

void SoundManager::lastRadioStation()
{
    if (!(m_flags & FLAG_RADIO_ON))
        return;
    const int last = m_radioStation - 1;
    changeRadioStation(last < 0 ? getNumRadioStations() - 1 : last);
}

// ---- the car-engine sound model's callbacks ----

namespace
{

float carSoundGain(int id, float volumePercent, float sfxVolume)
{
    // At 50 percent with full effects volume, id 171 gets 0.5 * 0.7 = 0.35 and an id outside
    // decreaseSounds gets 0.4.
    const double g = decreaseSounds(id) ? 0.7 : 0.8;
    return static_cast<float>(static_cast<double>(volumePercent * 0.01f * sfxVolume) * g);
}

} // namespace

bool SoundManager::isSoundPlayingCallback(int id, int)
{
    SoundManager* m = getInstance();
    return m->isInitialised() && soundIsActive(m->slot(id, 0));
}

int SoundManager::playSoundCallback(int id, bool loop, float volumePercent, float startPitch)
{
    SoundManager* m = getInstance();
    // The start pitch serves only as a switch: any nonzero value sets the sound's flag, while the
    // pitch itself begins at 1.
    return m->playEx(id, nullptr, loop, carSoundGain(id, volumePercent, m->m_sfxVolume), 0, startPitch != 0.0f, 1.0f,
                     nullptr);
}

void SoundManager::stopSoundCallback(int id, int handle)
{
    SoundManager* m = getInstance();
    // playEx returns -1 for a refused sound, so a caller may pass that result straight back and
    // nothing happens.
    if (handle < 0 || !m->isInitialised())
        return;
    if (m->isMusicKind(id))
    {
        if (m->m_lowFpsMusic)
            m->m_lowFpsMusic->SetVolume(0.0f);
    }
    else if (CSound* sound = m->slot(id, handle))
    {
        sound->SetVolume(0.0f);
    }
    // stop() works by id alone, so the sound is stopped even for a positive handle, for which
    // slot() found nothing to silence.
    m->stop(id);
}

void SoundManager::setPitchCallback(int id, int handle, float pitch)
{
    SoundManager* m = getInstance();
    if (handle < 0 || !m->isInitialised())
        return;
    if (CSound* sound = m->slot(id, handle))
        sound->SetPitch(pitch);
}

void SoundManager::setVolumeCallback(int id, int handle, float volumePercent)
{
    SoundManager* m = getInstance();
    if (handle < 0 || !m->isInitialised())
        return;
    const float volume = carSoundGain(id, volumePercent, m->m_sfxVolume);
    // A music id sets the volume of whatever is in the music slot, here with the car sound's gain
    // instead of the music volume.
    if (m->isMusicKind(id))
    {
        if (m->m_lowFpsMusic)
            m->m_lowFpsMusic->SetVolume(volume);
    }
    else if (CSound* sound = m->slot(id, handle))
    {
        sound->SetVolume(volume);
    }
}

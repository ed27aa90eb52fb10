// The one place through which the game makes sound. It opens the mixer,
// knows every sound by its id (its entry among the root-folder entries of
// the resource index), loads effects on demand as chunks and music as Ogg
// music into one music slot, applies the effects and music volumes, runs the
// in-car radio, mutes and restores around cut-scenes, and offers the five
// callbacks through which the car-engine sound model plays.
//
// The mixer's channel tables live here: entry c of s_Channels holds c while
// mixer channel c plays a sound started by CSound::Play (else -1), and
// s_sounds[c] that sound.
//
// Everything runs on the main thread; the mixer's audio thread only reports
// ends, which the sounds apply on the main thread.
#pragma once

#include "Core/IUpdatable.h"
#include "Core/RadioStationController.h"
#include "core/vector3d.h"

#include <string>
#include <vector>

class CSound;
class CSoundData;

class SoundManager : public IUpdatable
{
public:
    typedef void (*FinishHook)();

    static const int kChannelTableSize = 16;
    static const int kMaxSounds = 512;
    static const int kRadioBagSize = 6;

    // Kind words.
    enum
    {
        KIND_MEMORY = 0x1,
        KIND_FILE = 0x2,
        KIND_RESIDENT = 0x100000,
        KIND_MUSIC = 0x400000
    };

    // State flags.
    enum
    {
        FLAG_RADIO_ON = 0x1,
        FLAG_INITIALISED = 0x2,
        FLAG_CUTSCENE = 0x10,
        FLAG_MEDIA_PLAYER_RADIO = 0x20,
        FLAG_ALL_PAUSED = 0x80,
        FLAG_MUSIC_DISABLED = 0x100
    };

    // Sound ids the manager treats apart.
    enum
    {
        ID_REFUSED = 18,
        ID_AMBIENT_A = 73,
        ID_AMBIENT_B = 74,
        ID_TUNING = 97,
        ID_MENU_MUSIC = 17
    };

    //! The instance, made on first use (the resource index must be loaded).
    static SoundManager* getInstance();
    //! Deletes the instance (closing the device it opened).
    static void clear();

    SoundManager();
    ~SoundManager() override;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    void init();
    void toggleSound();
    void unInit();
    void update(double elapsedMs) override;
    bool isSoundUpdateLocked() const { return m_updateLocked; }

    // Playing by id: 0 when taken, -1 when refused.
    int play(int id, bool loop, int n, bool flag);
    int play3D(int id, const duz::core::vector3d<float>& position, bool loop, int b);
    int playEx(int id, const duz::core::vector3d<float>* position, bool loop, float volume, int n, bool flag,
               float pitch, FinishHook finished);
    static int playPriorityAudio(int id, bool loop);
    int playDirectSound(int id);
    //! 1 when the track started, else 0.
    int playRadioTrack(int id);
    void playLowFpsMusic(int id, bool loop);

    // Per-sound control; the handle is the slot within the id's row (0).
    void stop(int id, int a = 0, int b = 0);
    void pause(int id);
    void resume(int id);
    bool isSoundPlaying(int id);
    bool isSoundPlaying(int id, int handle);
    void setVolume(int id, int handle, float volume);
    void setPitch(int id, int handle, float pitch);
    int getNumberOfPlayingSounds();
    int getNumberOfAllocatedSounds() const;
    void allocBuffers();

    // The music slot.
    void pauseLowFpsMusic();
    void stopLowFpsMusic();
    void resumeLowFpsMusic();
    bool isLowFpsMusicPlaying() const;
    void setLowFpsMusicVolume(float volume);
    void _cleanupLowFpsMusic();

    // Everything at once.
    void stopAllSounds();
    void stopAllMusic();
    void pauseAllSounds();
    void resumeAllSounds();

    void setSfxVolume(float volume);
    void setMusicVolume(float volume);
    //! 0 to 1 (0.8 until set); the preferences keep them.
    float getSfxVolume() const { return m_sfxVolume; }
    float getMusicVolume() const { return m_musicVolume; }
    void disableMusic() { m_flags |= FLAG_MUSIC_DISABLED; }
    void enableMusic() { m_flags &= ~FLAG_MUSIC_DISABLED; }

    void beginCutscene();
    void endCutscene();
    bool isRestrictedSfx(int id) const;

    // The radio.
    void playRadio(int station);
    void stopRadio();
    void changeRadioStation(int station);
    void nextRadioStation();
    void lastRadioStation();
    int getNumRadioStations() const { return m_radio.getNumStations(); }
    //! The station the radio plays (or last played).
    int getRadioStation() const { return m_radioStation; }
    int getCurRadioSource() const { return (m_flags & FLAG_MEDIA_PLAYER_RADIO) ? 1 : 0; }
    int _getRadioTrack(int station);
    void _resetFrequencies();
    int _getSoundRadioTrackData(int) { return 0; }

    int _getSoundId(int id) const { return id - m_firstResId; }
    int _getResId(int index) const { return index + m_firstResId; }
    //! The kind word; 0 for an index that is no sound.
    int _getSoundType(int index) const;
    int _getReadySound(int index);
    CSoundData* _getSoundData(int index);
    static duz::core::vector3d<float> convertVisual3DToSound3D(const duz::core::vector3d<float>& v);
    void setListenerPos(const duz::core::vector3d<float>&, const duz::core::vector3d<float>&,
                        const duz::core::vector3d<float>&)
    {
    }
    void setSourcePos(int, int, const duz::core::vector3d<float>&) {}

    // The phone's media-player radio: not on this platform.
    void useMediaPlayerRadio() {}
    void initMediaPlayer() {}
    void setPlaylist(int) {}
    void getPlaylistName(int, char*) const {}
    void useBuiltInRadio() { m_flags &= ~FLAG_MEDIA_PLAYER_RADIO; }
    bool canUseMediaPlayer() const { return false; }
    bool mediaPlayerIsInitialized() const { return false; }
    int getPlaylistCount() const { return -1; }
    int getCurPlaylist() const { return -1; }
    int getPlaylistIndexFromString(const char*) const { return -1; }
    void cleanupMediaPlayer() { m_flags = FLAG_INITIALISED; }

    // The car-engine sound model's callback table.
    static bool isSoundPlayingCallback(int id, int handle);
    static int playSoundCallback(int id, bool loop, float volumePercent, float startPitch);
    static void stopSoundCallback(int id, int handle);
    static void setPitchCallback(int id, int handle, float pitch);
    static void setVolumeCallback(int id, int handle, float volumePercent);

    //! The factor of every CSound::SetVolume: 1.0 unless an instance holds
    //! another.
    static float GetMasterVolume();
    //! Both channel tables empty.
    static void ResetChannelTables();

    // What the game reads directly.
    bool isInitialised() const { return (m_flags & FLAG_INITIALISED) != 0; }
    unsigned getFlags() const { return m_flags; }
    int getSoundCount() const { return m_soundCount; }
    int getFirstResId() const { return m_firstResId; }
    int getAmbientSound() const { return m_ambientSound; }
    int getRadioTrack() const { return m_radioTrack; }
    //! The sound loaded for an id (slot 0 of its row), or null.
    CSound* getLoadedSound(int id) const;
    CSound* getLowFpsMusic() const { return m_lowFpsMusic; }
    int getRadioBagLeft() const { return m_radioBagLeft; }
    const int* getRadioBag() const { return m_radioBag; }
    bool getLastPickWasJingle() const { return m_lastPickWasJingle; }
    //! Sets the radio's pick bag (left entries of kinds) and the jingle
    //! flag, for tests of the draw.
    void setRadioBagState(const int* kinds, int left, bool lastPickWasJingle);
    const RadioStationController& getRadio() const { return m_radio; }

    static SoundManager* s_soundManager;
    static int s_soundsPlaying;
    static int s_Channels[kChannelTableSize];
    static CSound* s_sounds[kChannelTableSize];
    static const int s_playFreqs[3];

    int m_frequency = 0;
    unsigned short m_format = 0;
    int m_channels = 0;
    int m_chunkSize = 0;
    int m_radioStation = 0;
    float m_masterVolume = 1.0f;
    float m_musicVolume = 0.8f;
    float m_sfxVolume = 0.8f;

private:
    bool validIndex(int index) const { return index >= 0 && index < m_soundCount; }
    bool isMusicKind(int id) const { return (_getSoundType(_getSoundId(id)) & KIND_MUSIC) != 0; }
    CSound* slot(int id, int handle) const;
    std::string effectPath(int id) const;
    // The Ogg file of the id's music; empty when the index has no entry for it.
    std::string musicPath(int id) const;
    // A chunk for the id with the messages of a failed load; null on failure.
    CSoundData* loadEffect(int id);
    void startRadioTrack();

    std::vector<CSound*> m_soundSlots;
    CSound* m_lowFpsMusic = nullptr;
    CSoundData* m_lowFpsMusicData = nullptr;
    int m_radioTrack = -1;
    unsigned m_flags = 0;
    float m_nonRadioMusic = 1.0f;
    int m_radioBagSize = kRadioBagSize;
    int m_radioBagLeft = kRadioBagSize;
    int m_radioBag[kRadioBagSize] = {0, 0, 0, 1, 2, 2};
    bool m_lastPickWasJingle = false;
    std::vector<int> m_soundTypes;
    int m_soundCount = 0;
    int m_firstResId = 0;
    RadioStationController m_radio;
    bool m_updateLocked = false;
    int m_ambientSound = -1;
    // Successful opens of the mixer, each closed again with the manager.
    int m_opens = 0;
};

//! The resident ids.
bool isPreload(int id);
//! The restricted ids without 76, 79, 84, 92, 96 and 215; nothing calls it.
bool desableSounds(int id);
//! The ids the car callbacks play at 0.7 instead of 0.8.
bool decreaseSounds(int id);
//! The finish hook of priority sounds: ends a cut-scene that began.
void soundEndCallback();

// One playable sound: an SDL_mixer chunk played on a mixer channel, or
// SDL_mixer music on the mixer's single music stream. The sound owns the
// data that holds the loaded chunk or music, remembers its loop flag, volume
// and status, and carries a pitch shifter that a per-channel mixer effect
// reads to play a chunk faster or slower than recorded.
//
// The mixer's finished callbacks run on its audio thread while the main
// thread may be restarting or deleting the very sound that ended, so they
// only record the end (under the audio lock); the main thread applies the
// recorded ends before it reads a status, plays or deletes.
#pragma once

#include "core/vector3d.h"

#include <SDL/SDL_mixer.h>

class ALSourcesPool;

//! One loaded sound: the chunk or the music the mixer plays.
class CSoundData
{
public:
    CSoundData();
    CSoundData(int type, int id, int a, int b, unsigned char* data, int size, bool flag, Mix_Chunk* chunk,
               Mix_Music* music);
    virtual ~CSoundData();
    CSoundData(const CSoundData&) = delete;
    CSoundData& operator=(const CSoundData&) = delete;

    void Init(int type, int id, int a, int b, unsigned char* data, int size, Mix_Chunk* chunk, Mix_Music* music);
    //! Frees the music, the chunk and the raw buffer.
    void UnInit();
    void UploadBufferData(int, int, void*, int, int) {}

    int GetType() const { return m_type; }
    int GetId() const { return m_id; }
    Mix_Chunk* GetChunk() const { return m_chunk; }
    Mix_Music* GetMusic() const { return m_music; }

private:
    int m_type = 0;
    int m_id = 0;
    int m_a = 0;
    int m_b = 0;
    unsigned char* m_data = nullptr;
    Mix_Chunk* m_chunk = nullptr;
    Mix_Music* m_music = nullptr;
    int m_counter = 0;
};

//! The state the pitch effect reads: a chunk resampled by nearest frame at
//! the ratio rate / den (step whole frames plus frac / den of a frame).
struct pitch_shifter
{
    int frac;
    int den;
    int acc;
    int step;
    Mix_Chunk* chunk;
    int pos;
    int changes;
};

void shifter_init(pitch_shifter* shifter, Mix_Chunk* chunk);
//! Pitches are held to 1/16 .. 16 (a bad one plays as recorded), so the
//! denominator never reaches 0.
void shifter_set_ratio(pitch_shifter* shifter, float ratio, int rate);
//! Fills count stereo frames (packed 16-bit pairs) from the chunk.
void shifter_mix_buffer(pitch_shifter* shifter, int* frames, int count);

//! The mixer effect: overwrites a channel's block with the shifted chunk.
void setSoundPitchCallback(int channel, void* stream, int length, void* shifter);
//! The mixer's finished callbacks: they record the end for the main thread.
void soundDone(int channel);
void musicDone();

class CSound
{
public:
    typedef void (*FinishHook)();

    enum Status
    {
        PLAYING = 0,
        PAUSED = 1,
        WAITING = 3,
        STOPPED = 4
    };

    //! The output rate the pitch ratio is relative to.
    static const int kOutputRate = 22050;
    //! The mixer volume of a volume of 1.0.
    static const int kMaxMixerVolume = 125;

    CSound();
    explicit CSound(CSoundData* data);
    //! Clears the sound's channel-table entries (and its effect) and deletes
    //! the data, which frees the chunk or music; it does not stop the sound
    //! otherwise.
    virtual ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    virtual void Play(bool loop, float volume, int n);
    virtual void Stop(int n);
    virtual void Pause();
    virtual void Resume();
    virtual void SetPosition(const duz::core::vector3d<float>&) {}
    virtual void Update(int elapsed);
    virtual void PlayAgain();
    virtual void SetVolume(float volume);
    virtual void SetPitch(float pitch);

    void Init(CSoundData* data);
    void UnInit() {}
    void InitALSource() {}
    void _performFade(int) {}
    void QueueStreamBuffer(char*, int, int) {}
    int GetProcessedBuffer() { return 0; }

    //! The status, after the ends the mixer reported have been applied.
    int GetStatus();
    CSoundData* GetSoundData() const { return m_soundData; }
    float GetAbsoluteVolume() const;
    int GetChannel();
    bool GetLoop() const { return m_loop; }
    float GetVolume() const { return m_volume; }
    bool GetFlag() const { return m_flag; }
    void SetFlag(bool flag) { m_flag = flag; }
    FinishHook GetFinishHook() const { return m_finishHook; }
    void SetFinishHook(FinishHook hook) { m_finishHook = hook; }
    const pitch_shifter& GetShifter() const { return m_shifter; }

    static void InitStaticParameters(ALSourcesPool* pool) { s_pALSourcesPool = pool; }
    //! Trunc(v × 128), held to 0 .. 125.
    static int MixerVolume(float volume);
    //! Applies the channel and music ends the mixer reported: each ended
    //! sound is stopped (status 4, no channel). Main thread only.
    static void ApplyFinished();
    //! The mixer's callbacks and the channel tables back to their start.
    static void ResetStatics();

    static CSound* m_music;
    static ALSourcesPool* s_pALSourcesPool;

protected:
    pitch_shifter m_shifter;
    CSoundData* m_soundData = nullptr;
    bool m_loop = false;
    bool m_flag = true;
    float m_volume = 1.0f;
    int m_status = STOPPED;
    int m_channel = -1;
    FinishHook m_finishHook = nullptr;

private:
    bool isMusic() const;
    //! Status and channel of an ended sound, without touching the mixer.
    void markEnded();
    void forgetTableEntries();

    friend void soundDone(int channel);
    friend void musicDone();
};

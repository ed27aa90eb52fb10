#include "Core/CSound.h"

#include "Core/SoundManager.h"
#include "core/DuzAlloc.h"

#include <SDL/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>

CSound* CSound::m_music = nullptr;
ALSourcesPool* CSound::s_pALSourcesPool = nullptr;

namespace
{

// Ends the mixer reported and the main thread has not applied yet: the sound
// whose channel (or music) ended.
CSound* s_soundEndedOnChannel[SoundManager::kChannelTableSize] = {};
CSound* s_soundEndedAsMusic = nullptr;

// The mixer's own lock: the audio thread holds it while it mixes and calls
// the finished callbacks, and it nests on the main thread.
struct SoundAudioLock
{
    SoundAudioLock() { SDL_LockAudio(); }
    ~SoundAudioLock() { SDL_UnlockAudio(); }
    SoundAudioLock(const SoundAudioLock&) = delete;
    SoundAudioLock& operator=(const SoundAudioLock&) = delete;
};

bool soundChannelInTable(int channel)
{
    return channel >= 0 && channel < SoundManager::kChannelTableSize;
}

// Nearest-frame resampling of the shifter's chunk into frameCount 4-byte
// frames. Only whole frames of the chunk are read: a trailing partial frame
// is never touched, and the position wraps by modulo, so no step size reads
// past the chunk.
void pitchShifterFill(pitch_shifter* s, unsigned char* out, int frameCount)
{
    if (!s || !s->chunk || !s->chunk->abuf || s->den <= 0)
        return;
    const long long usable = static_cast<long long>(s->chunk->alen / 4) * 4;
    if (usable <= 0 || usable > 0x7fffffffLL)
        return;
    const int length = static_cast<int>(usable);
    const unsigned char* source = s->chunk->abuf;
    int pos = s->pos;
    if (pos < 0)
        pos = 0;
    for (int i = 0; i < frameCount; ++i)
    {
        if (pos >= length)
            pos %= length;
        std::memcpy(out + static_cast<size_t>(i) * 4, source + pos, 4);
        s->acc += s->frac;
        pos += s->step * 4;
        if (s->acc >= s->den)
        {
            s->acc -= s->den;
            pos += 4;
        }
        if (pos >= length)
            pos %= length;
    }
    s->pos = pos;
}

} // namespace

// ---- CSoundData ----

CSoundData::CSoundData() = default;

CSoundData::CSoundData(int type, int id, int a, int b, unsigned char* data, int size, bool, Mix_Chunk* chunk,
                       Mix_Music* music)
{
    Init(type, id, a, b, data, size, chunk, music);
}

CSoundData::~CSoundData()
{
    UnInit();
}

void CSoundData::Init(int type, int id, int a, int b, unsigned char* data, int, Mix_Chunk* chunk, Mix_Music* music)
{
    m_type = type;
    m_id = id;
    m_a = a;
    m_b = b;
    m_data = data;
    m_chunk = chunk;
    m_music = music;
    m_counter = 0;
}

void CSoundData::UnInit()
{
    if (m_music)
        Mix_FreeMusic(m_music);
    if (m_chunk)
        Mix_FreeChunk(m_chunk);
    if (m_data)
        CustomFree(m_data);
    m_music = nullptr;
    m_chunk = nullptr;
    m_data = nullptr;
}

// ---- the shifter as plain functions ----

void shifter_init(pitch_shifter* shifter, Mix_Chunk* chunk)
{
    if (!shifter)
        return;
    std::memset(shifter, 0, sizeof(*shifter));
    shifter->chunk = chunk;
}

void shifter_set_ratio(pitch_shifter* shifter, float ratio, int rate)
{
    if (!shifter || rate <= 0)
        return;
    // Outside 1/16 .. 16 the denominator would reach 0 or go negative; a
    // ratio that is no number plays as recorded.
    if (std::isnan(ratio))
        ratio = 1.0f;
    if (ratio < 1.0f / 16.0f)
        ratio = 1.0f / 16.0f;
    if (ratio > 16.0f)
        ratio = 16.0f;
    int den = static_cast<int>(static_cast<float>(rate) / ratio);
    if (den < 1)
        den = 1;
    shifter->den = den;
    shifter->step = rate / den;
    shifter->frac = rate % den;
    shifter->acc = shifter->acc >= 0 ? shifter->acc % den : 0;
    shifter->changes += 1;
}

void shifter_mix_buffer(pitch_shifter* shifter, int* frames, int count)
{
    if (!frames || count <= 0)
        return;
    pitchShifterFill(shifter, reinterpret_cast<unsigned char*>(frames), count);
}

// ---- the mixer's callbacks (audio thread) ----

void setSoundPitchCallback(int, void* stream, int length, void* shifter)
{
    if (!stream || length < 4)
        return;
    pitchShifterFill(static_cast<pitch_shifter*>(shifter), static_cast<unsigned char*>(stream), length / 4);
}

void soundDone(int channel)
{
    SoundAudioLock lock;
    if (!soundChannelInTable(channel) || SoundManager::s_Channels[channel] == -1)
        return;
    SoundManager::s_Channels[channel] = -1;
    if (CSound* sound = SoundManager::s_sounds[channel])
    {
        s_soundEndedOnChannel[channel] = sound;
        SoundManager::s_sounds[channel] = nullptr;
    }
}

void musicDone()
{
    SoundAudioLock lock;
    if (CSound::m_music)
        s_soundEndedAsMusic = CSound::m_music;
    CSound::m_music = nullptr;
}

// ---- CSound ----

CSound::CSound()
{
    shifter_init(&m_shifter, nullptr);
}

CSound::CSound(CSoundData* data) : m_soundData(data)
{
    shifter_init(&m_shifter, data ? data->GetChunk() : nullptr);
}

CSound::~CSound()
{
    ApplyFinished();
    forgetTableEntries();
    m_shifter.chunk = nullptr;
    delete m_soundData;
}

void CSound::Init(CSoundData* data)
{
    ApplyFinished();
    if (m_soundData && m_soundData != data)
    {
        // The sound owns its data: a replaced one would otherwise leak.
        forgetTableEntries();
        m_channel = -1;
        m_shifter.chunk = nullptr;
        delete m_soundData;
    }
    m_soundData = data;
    m_status = STOPPED;
    m_loop = false;
    m_finishHook = nullptr;
    if (data && data->GetChunk())
        shifter_init(&m_shifter, data->GetChunk());
}

bool CSound::isMusic() const
{
    return m_soundData && m_soundData->GetMusic();
}

int CSound::MixerVolume(float volume)
{
    const float scaled = volume * 100.0f * 128.0f / 100.0f;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= static_cast<float>(kMaxMixerVolume))
        return kMaxMixerVolume;
    return static_cast<int>(scaled);
}

void CSound::Play(bool loop, float volume, int)
{
    ApplyFinished();
    m_volume = volume;
    const int mixerVolume = MixerVolume(volume);
    m_loop = loop;
    if (m_status == PLAYING || m_status == PAUSED)
        return;
    if (!m_soundData)
        return;

    if (isMusic())
    {
        {
            SoundAudioLock lock;
            m_music = this;
        }
        m_status = PLAYING;
        Mix_VolumeMusic(mixerVolume);
        Mix_PlayMusic(m_soundData->GetMusic(), loop ? -1 : 0);
        Mix_HookMusicFinished(musicDone);
        return;
    }

    Mix_Chunk* chunk = m_soundData->GetChunk();
    if (!chunk)
        return;
    if (m_channel != -1)
    {
        // Still holding a channel from an earlier play: give it up first, so
        // the sound is never on two channels.
        forgetTableEntries();
        Mix_HaltChannel(m_channel);
        m_channel = -1;
    }
    const int channel = Mix_GroupAvailable(-1);
    if (!soundChannelInTable(channel))
        return; // no free channel: not heard, stays stopped

    {
        // Started and entered in the tables at once, so an end the audio
        // thread reports finds this sound.
        SoundAudioLock lock;
        if (Mix_PlayChannelTimed(channel, chunk, loop ? -1 : 0, -1) != channel)
            return;
        if (!Mix_RegisterEffect(channel, setSoundPitchCallback, nullptr, &m_shifter))
            std::fprintf(stderr, "Mix_RegisterDataReplacementEffect: %s\n", SDL_GetError());
        m_channel = channel;
        SoundManager::s_Channels[channel] = channel;
        SoundManager::s_sounds[channel] = this;
        m_status = PLAYING;
    }
    Mix_Volume(channel, mixerVolume);
    Mix_ChannelFinished(soundDone);
}

void CSound::Stop(int)
{
    ApplyFinished();
    if (isMusic())
    {
        Mix_VolumeMusic(0);
        Mix_HaltMusic();
        SoundAudioLock lock;
        m_music = nullptr;
        if (s_soundEndedAsMusic == this)
            s_soundEndedAsMusic = nullptr;
        m_status = STOPPED;
        return;
    }
    if (m_channel != -1)
    {
        const int channel = m_channel;
        Mix_Volume(channel, 0);
        {
            SoundAudioLock lock;
            SoundManager::s_Channels[channel] = -1;
            SoundManager::s_sounds[channel] = nullptr;
        }
        // The finished callback the halt raises finds -1 and does nothing.
        Mix_HaltChannel(channel);
    }
    m_channel = -1;
    m_status = STOPPED;
}

void CSound::Pause()
{
    ApplyFinished();
    if (m_status != PLAYING)
        return;
    if (isMusic())
        Mix_PauseMusic();
    else if (m_channel != -1)
        Mix_Pause(m_channel);
    m_status = PAUSED;
}

void CSound::Resume()
{
    ApplyFinished();
    if (m_status != PAUSED)
        return;
    if (isMusic())
        Mix_ResumeMusic();
    else if (m_channel != -1)
        Mix_Resume(m_channel);
    m_status = PLAYING;
}

void CSound::Update(int)
{
    if (GetStatus() == WAITING)
        Play(m_loop, m_volume, 0);
}

void CSound::PlayAgain()
{
    m_status = WAITING;
}

void CSound::SetVolume(float volume)
{
    ApplyFinished();
    m_volume = volume * SoundManager::GetMasterVolume();
    const int mixerVolume = MixerVolume(m_volume);
    if (isMusic())
        Mix_VolumeMusic(mixerVolume);
    else if (m_channel != -1)
        Mix_Volume(m_channel, mixerVolume);
}

void CSound::SetPitch(float pitch)
{
    // The effect reads the ratio on the audio thread: never half changed.
    SoundAudioLock lock;
    shifter_set_ratio(&m_shifter, pitch, kOutputRate);
}

int CSound::GetStatus()
{
    ApplyFinished();
    return m_status;
}

int CSound::GetChannel()
{
    ApplyFinished();
    return m_channel;
}

float CSound::GetAbsoluteVolume() const
{
    return m_volume * SoundManager::GetMasterVolume();
}

void CSound::markEnded()
{
    m_status = STOPPED;
    m_channel = -1;
}

void CSound::forgetTableEntries()
{
    SoundAudioLock lock;
    if (soundChannelInTable(m_channel) && SoundManager::s_sounds[m_channel] == this)
    {
        SoundManager::s_Channels[m_channel] = -1;
        SoundManager::s_sounds[m_channel] = nullptr;
        // The effect points at this sound's shifter; freeing the chunk does
        // not remove it from the channel.
        int frequency = 0;
        Uint16 format = 0;
        int channels = 0;
        if (Mix_QuerySpec(&frequency, &format, &channels))
            Mix_UnregisterEffect(m_channel, setSoundPitchCallback);
    }
    for (int c = 0; c < SoundManager::kChannelTableSize; ++c)
    {
        if (SoundManager::s_sounds[c] == this)
        {
            SoundManager::s_sounds[c] = nullptr;
            SoundManager::s_Channels[c] = -1;
        }
        if (s_soundEndedOnChannel[c] == this)
            s_soundEndedOnChannel[c] = nullptr;
    }
    if (m_music == this)
        m_music = nullptr;
    if (s_soundEndedAsMusic == this)
        s_soundEndedAsMusic = nullptr;
}

void CSound::ApplyFinished()
{
    SoundAudioLock lock;
    for (int c = 0; c < SoundManager::kChannelTableSize; ++c)
    {
        if (CSound* sound = s_soundEndedOnChannel[c])
        {
            s_soundEndedOnChannel[c] = nullptr;
            sound->markEnded();
        }
    }
    if (CSound* sound = s_soundEndedAsMusic)
    {
        s_soundEndedAsMusic = nullptr;
        sound->markEnded();
    }
}

void CSound::ResetStatics()
{
    SoundAudioLock lock;
    SoundManager::ResetChannelTables();
    for (CSound*& sound : s_soundEndedOnChannel)
        sound = nullptr;
    s_soundEndedAsMusic = nullptr;
    m_music = nullptr;
}

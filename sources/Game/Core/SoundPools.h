// Fixed-capacity pools for a streaming sound path: raw buffers, decoders
// and sound objects, and the two sound kinds such a path hands out. Objects
// stay allocated when released and are handed out again.
#pragma once

#include "Core/CSound.h"
#include "Core/CSoundDecoderMSADPCM.h"
#include "Core/CSoundDecoderMSWAV.h"
#include "Core/CSoundDecoderPCM.h"

#include <cstdio>

//! The slots of one pool: objects made on first use and kept for reuse.
//! Slot states: -1 never filled, 0 free, 1 in use.
template <class T>
class SoundPoolSlots
{
public:
    typedef T* (*MakeFunction)(int argument);
    typedef void (*DestroyFunction)(T* object);

    SoundPoolSlots(int capacity, int filled, MakeFunction make, DestroyFunction destroy, int argument = 0)
        : m_make(make), m_destroy(destroy), m_argument(argument)
    {
        m_capacity = capacity > 0 ? capacity : 0;
        // More filled slots than the tables hold would write past them.
        m_filled = filled < 0 ? 0 : (filled > m_capacity ? m_capacity : filled);
        m_objects = new T*[static_cast<size_t>(m_capacity) + 1]();
        m_states = new int[static_cast<size_t>(m_capacity) + 1];
        for (int i = 0; i < m_capacity; ++i)
        {
            m_objects[i] = i < m_filled ? m_make(m_argument) : nullptr;
            m_states[i] = i < m_filled ? 0 : -1;
        }
    }
    ~SoundPoolSlots()
    {
        for (int i = 0; i < m_capacity; ++i)
            if (m_objects[i])
                m_destroy(m_objects[i]);
        delete[] m_objects;
        delete[] m_states;
    }
    SoundPoolSlots(const SoundPoolSlots&) = delete;
    SoundPoolSlots& operator=(const SoundPoolSlots&) = delete;

    //! The next free object, marked in use; null when the pool is exhausted.
    T* take()
    {
        if (m_nextFree >= m_capacity)
            return nullptr;
        const int slot = m_nextFree;
        if (m_states[slot] == -1)
            m_objects[slot] = m_make(m_argument);
        m_states[slot] = 1;
        if (m_highestInUse < slot)
            m_highestInUse = slot;
        while (m_nextFree < m_capacity && m_states[m_nextFree] == 1)
            ++m_nextFree;
        return m_objects[slot];
    }

    //! Marks an object of the pool free; false (nothing changed) for null or
    //! an object the pool does not hold in use.
    bool give(T* object)
    {
        if (!object)
            return false;
        for (int slot = 0; slot <= m_highestInUse; ++slot)
        {
            if (m_objects[slot] != object || m_states[slot] != 1)
                continue;
            if (m_nextFree > slot)
                m_nextFree = slot;
            if (slot == m_highestInUse)
            {
                int lower = slot - 1;
                while (lower >= 0 && m_states[lower] != 1)
                    --lower;
                m_highestInUse = lower;
            }
            m_states[slot] = 0;
            return true;
        }
        return false;
    }

    int capacity() const { return m_capacity; }
    int filled() const { return m_filled; }
    int nextFree() const { return m_nextFree; }
    int highestInUse() const { return m_highestInUse; }
    int state(int slot) const { return slot >= 0 && slot < m_capacity ? m_states[slot] : -1; }
    T* object(int slot) const { return slot >= 0 && slot < m_capacity ? m_objects[slot] : nullptr; }

private:
    T** m_objects = nullptr;
    int m_capacity = 0;
    int m_filled = 0;
    int m_nextFree = 0;
    int m_highestInUse = -1;
    int* m_states = nullptr;
    MakeFunction m_make;
    DestroyFunction m_destroy;
    int m_argument;
};

class CSoundBuffers
{
public:
    CSoundBuffers(int capacity, int filled, int bufferSize);
    char* GetSoundBuffer() { return m_slots.take(); }
    void ReleaseSoundBuffer(char* buffer) { m_slots.give(buffer); }
    const SoundPoolSlots<char>& slots() const { return m_slots; }

private:
    SoundPoolSlots<char> m_slots;
};

class CPcmPool
{
public:
    CPcmPool(int capacity, int filled);
    //! A decoder over the file and headers, at the start of its data.
    CSoundDecoderPCM* GetPCMDecoder(FILE* file, RiffHeader* riff, FormatHeader* format);
    void ReleasePCMDecoder(CSoundDecoderPCM* decoder) { m_slots.give(decoder); }
    const SoundPoolSlots<CSoundDecoderPCM>& slots() const { return m_slots; }

private:
    SoundPoolSlots<CSoundDecoderPCM> m_slots;
};

class CMSAdpcmPool
{
public:
    CMSAdpcmPool(int capacity, int filled);
    CSoundDecoderMSADPCM* GetMSADPCMDecoder(FILE* file, RiffHeader* riff, FormatHeader* format);
    void ReleaseMSADPCMDecoder(CSoundDecoderMSADPCM* decoder) { m_slots.give(decoder); }
    const SoundPoolSlots<CSoundDecoderMSADPCM>& slots() const { return m_slots; }

private:
    SoundPoolSlots<CSoundDecoderMSADPCM> m_slots;
};

class CMSWavPool
{
public:
    CMSWavPool(int capacity, int filled);
    //! A WAV decoder opened on the path (it may have no inner decoder).
    CSoundDecoderMSWAV* GetMSWAVDecoder(const char* path);
    //! Gives its inner decoder back and closes its file, then frees it.
    void ReleaseMSWAVDecoder(CSoundDecoderMSWAV* decoder);
    const SoundPoolSlots<CSoundDecoderMSWAV>& slots() const { return m_slots; }

private:
    SoundPoolSlots<CSoundDecoderMSWAV> m_slots;
};

//! A sound played from a whole chunk: a CSound with nothing added.
class StaticSound : public CSound
{
public:
    StaticSound() = default;
    void Stop(int n) override { CSound::Stop(n); }
    void Init(CSoundData* data) { CSound::Init(data); }
    void UnInit() { CSound::UnInit(); }
};

//! The streamed sound kind, an empty shell: the path that would feed it
//! does not exist.
class StreamingSound : public CSound
{
public:
    explicit StreamingSound(int bufferSize);

    void Init(CSoundData*) {}
    static void InitStaticParameters(CSoundBuffers*, CMSWavPool*) {}
    void UnInit() {}
    void Play(bool, float, int) override {}
    void Flush(int) {}
    void SaturateBuffersAndFlush() {}
    void _SaturateAndFlushLite() {}
    void Update(int) override {}
    //! Whether the decoded count has reached the target.
    bool UpdateDecoding() const { return m_decoded >= m_target; }

    int GetBufferSize() const { return m_bufferSize; }

private:
    int m_bufferSize;
    int m_decoded = 0;
    int m_target = 0;
};

class CStaticSoundsPool
{
public:
    CStaticSoundsPool(int capacity, int filled);
    StaticSound* GetStaticSound(CSoundData* data);
    void ReleaseStaticSound(StaticSound* sound);
    const SoundPoolSlots<StaticSound>& slots() const { return m_slots; }

private:
    SoundPoolSlots<StaticSound> m_slots;
};

class CStreamingPool
{
public:
    static const int kStreamingBufferSize = 32656;

    CStreamingPool(int capacity, int filled);
    StreamingSound* GetStreamingSound(CSoundData*) { return m_slots.take(); }
    void ReleaseStreamingSound(StreamingSound* sound) { m_slots.give(sound); }
    const SoundPoolSlots<StreamingSound>& slots() const { return m_slots; }

private:
    SoundPoolSlots<StreamingSound> m_slots;
};

// Empty shells of the streaming path.
class ALSourcesPool
{
public:
    ALSourcesPool(int, int) {}
    ~ALSourcesPool() = default;
    unsigned GetALSource() { return 0; }
    void ReleaseALSource(unsigned) {}
};

class CSoundDataPool
{
public:
    CSoundDataPool(int, int) {}
    ~CSoundDataPool() = default;
    CSoundData* GetSoundData(int, int, int, int, char*, int) { return nullptr; }
    void ReleaseSoundData(CSoundData*) {}
};

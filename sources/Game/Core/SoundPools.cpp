/*
 * Supplies the functions with which the pools make and destroy their objects, and the take and
 * release steps that do more than mark a slot. The getters here take a slot first and set the
 * object up only if one was left, so an exhausted pool answers null. Setup runs on every take
 * because a released object stays allocated with its last user's state.
 */
#include "Core/SoundPools.h"

namespace
{

// The unused int is there only to match the slots' MakeFunction signature.
template <class T>
T* makeDefaultPoolObject(int)
{
    return new T();
}

template <class T>
void destroyPoolObject(T* object)
{
    delete object;
}

char* makePoolBuffer(int size)
{
    // The extra byte keeps a zero or negative size a valid allocation. The zero fill happens once,
    // when the buffer is made: a reused buffer still holds its old bytes.
    return new char[static_cast<size_t>(size > 0 ? size : 0) + 1]();
}

void destroyPoolBuffer(char* buffer)
{
    delete[] buffer;
}

StreamingSound* makePoolStreamingSound(int)
{
    // The size is fixed here, so the slots' argument is ignored.
    return new StreamingSound(CStreamingPool::kStreamingBufferSize);
}

} // namespace

CSoundBuffers::CSoundBuffers(int capacity, int filled, int bufferSize)
    : m_slots(capacity, filled, makePoolBuffer, destroyPoolBuffer, bufferSize)
{
}

CPcmPool::CPcmPool(int capacity, int filled)
    : m_slots(capacity, filled, makeDefaultPoolObject<CSoundDecoderPCM>, destroyPoolObject<CSoundDecoderPCM>)
{
}

CSoundDecoderPCM* CPcmPool::GetPCMDecoder(FILE* file, RiffHeader* riff, FormatHeader* format)
{
    CSoundDecoderPCM* decoder = m_slots.take();
    if (decoder)
        decoder->Init(file, riff, format);
    return decoder;
}

CMSAdpcmPool::CMSAdpcmPool(int capacity, int filled)
    : m_slots(capacity, filled, makeDefaultPoolObject<CSoundDecoderMSADPCM>,
              destroyPoolObject<CSoundDecoderMSADPCM>)
{
}

CSoundDecoderMSADPCM* CMSAdpcmPool::GetMSADPCMDecoder(FILE* file, RiffHeader* riff, FormatHeader* format)
{
    CSoundDecoderMSADPCM* decoder = m_slots.take();
    if (decoder)
        decoder->Init(file, riff, format);
    return decoder;
}

CMSWavPool::CMSWavPool(int capacity, int filled)
    : m_slots(capacity, filled, makeDefaultPoolObject<CSoundDecoderMSWAV>, destroyPoolObject<CSoundDecoderMSWAV>)
{
}

CSoundDecoderMSWAV* CMSWavPool::GetMSWAVDecoder(const char* path)
{
    CSoundDecoderMSWAV* decoder = m_slots.take();
    if (decoder)
        decoder->Init(path);
    return decoder;
}

void CMSWavPool::ReleaseMSWAVDecoder(CSoundDecoderMSWAV* decoder)
{
    // Only an object that was in use is torn down, so a null or repeated release does not reach
    // UnInit.
    if (m_slots.give(decoder))
        decoder->UnInit();
}

StreamingSound::StreamingSound(int bufferSize) : m_bufferSize(bufferSize) {}

CStaticSoundsPool::CStaticSoundsPool(int capacity, int filled)
    : m_slots(capacity, filled, makeDefaultPoolObject<StaticSound>, destroyPoolObject<StaticSound>)
{
}

StaticSound* CStaticSoundsPool::GetStaticSound(CSoundData* data)
{
    StaticSound* sound = m_slots.take();
    if (sound)
        sound->Init(data);
    return sound;
}

void CStaticSoundsPool::ReleaseStaticSound(StaticSound* sound)
{
    if (m_slots.give(sound))
        sound->UnInit();
}

CStreamingPool::CStreamingPool(int capacity, int filled)
    : m_slots(capacity, filled, makePoolStreamingSound, destroyPoolObject<StreamingSound>)
{
}

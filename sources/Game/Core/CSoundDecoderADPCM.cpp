/*
 * Expands 4-bit codes into 16-bit stereo frames, reading through one FILE whether the source is a
 * path or memory. Both constructors end in start, which leaves the stream at the stored state. The
 * first Decode loads that state and later calls carry it on, until GoTo drops it.
 */
#include "Core/CSoundDecoderADPCM.h"

#include <cstring>

CSoundDecoderADPCM::CSoundDecoderADPCM(const char* path) : m_buffer(new unsigned char[kBufferSize])
{
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        std::printf("CSoundDecoderADPCM: cannot open %s\n", path ? path : "(no name)");
    start(file);
}

CSoundDecoderADPCM::CSoundDecoderADPCM(const void* bytes, size_t size) : m_buffer(new unsigned char[kBufferSize])
{
    FILE* file = nullptr;
    if (bytes && size > 0)
    {
        // The stream reads from this block for as long as it is open, so the copy lives until the
        // destructor.
        m_memory = new unsigned char[size];
        std::memcpy(m_memory, bytes, size);
        file = fmemopen(m_memory, size, "rb");
    }
    if (!file)
        std::printf("CSoundDecoderADPCM: no sound in memory to decode\n");
    start(file);
}

void CSoundDecoderADPCM::start(FILE* file)
{
    m_file = file;
    // A memory stream shorter than its prefix cannot seek past it (a file
    // can, and then reads nothing): either way there is nothing to decode.
    if (m_file && std::fseek(m_file, kPrefixSize, SEEK_SET) != 0)
    {
        std::printf("CSoundDecoderADPCM: stream shorter than its prefix\n");
        std::fclose(m_file);
        m_file = nullptr;
    }
}

CSoundDecoderADPCM::~CSoundDecoderADPCM()
{
    // Closed before m_memory is freed, because a memory stream still refers to it.
    if (m_file)
        std::fclose(m_file);
    delete[] m_memory;
    delete[] m_buffer;
    delete m_state;
}

int CSoundDecoderADPCM::Decode(short* out, int samples, bool loop)
{
    if (!m_file || !out || samples <= 0)
        return 0;
    if (!m_state)
    {
        unsigned char stored[4];
        if (std::fread(stored, 1, 4, m_file) != 4)
            return 0;
        m_state = new AdpcmState;
        AdpcmDecoder::LoadState(*m_state, stored);
    }
    // One byte holds two codes, so 1000 samples ask for 500 bytes and yield 1000 frames, 2000
    // values in out.
    int want = samples / 2;
    if (want > m_bufferSize)
        want = m_bufferSize;
    const int got = want > 0 ? static_cast<int>(std::fread(m_buffer, 1, static_cast<size_t>(want), m_file)) : 0;
    for (int i = 0; i < got; ++i)
    {
        const short first = AdpcmDecoder::DecodeNibble(*m_state, m_buffer[i] & 15);
        const short second = AdpcmDecoder::DecodeNibble(*m_state, m_buffer[i] >> 4);
        out[i * 4] = first;
        out[i * 4 + 1] = first;
        out[i * 4 + 2] = second;
        out[i * 4 + 3] = second;
    }
    if (loop && got * 2 < samples)
        GoTo(0);
    return got * 2;
}

void CSoundDecoderADPCM::GoTo(int)
{
    if (!m_file)
        return;
    std::fseek(m_file, kPrefixSize, SEEK_SET);
    // A null state is what tells Decode to read the 4 stored bytes again; kept, those bytes would
    // be decoded as codes.
    delete m_state;
    m_state = nullptr;
}

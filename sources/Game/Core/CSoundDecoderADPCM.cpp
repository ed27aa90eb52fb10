#include "Core/CSoundDecoderADPCM.h"

CSoundDecoderADPCM::CSoundDecoderADPCM(const char* path)
    : m_file(path ? std::fopen(path, "rb") : nullptr), m_buffer(new unsigned char[kBufferSize])
{
    if (m_file)
        std::fseek(m_file, kPrefixSize, SEEK_SET);
}

CSoundDecoderADPCM::~CSoundDecoderADPCM()
{
    if (m_file)
        std::fclose(m_file);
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
    delete m_state;
    m_state = nullptr;
}

/*
 * Reads PCM frames straight from a WAV stream into 16-bit buffers. Init must find the stream just
 * past the first 16 bytes of the format chunk; it checks the headers and notes where the data
 * begins. Decode and GoTo then keep m_position, counted in bytes, in step with the stream. The
 * file and the format header belong to the caller and must outlive the decoder's use.
 */
#include "Core/CSoundDecoderPCM.h"

CSoundDecoderPCM::CSoundDecoderPCM(FILE* file, RiffHeader* riff, FormatHeader* format)
{
    Init(file, riff, format);
}

bool CSoundDecoderPCM::Init(FILE* file, RiffHeader* riff, FormatHeader* format)
{
    m_file = file;
    m_riff = riff;
    m_format = format;
    m_position = 0;
    m_data = ChunkHeader{{0, 0, 0, 0}, 0};
    m_ready = false;
    m_refusal = nullptr;
    if (!file || !format)
        return refuse("no format header");
    // The seek below steps over chunkSize - 16 bytes, so a smaller size would move backwards; a
    // size of 18 skips 2.
    if (format->chunkSize < 16)
        return refuse("format chunk under 16 bytes");
    if (format->channels < 1 || format->channels > 2)
        return refuse("not 1 or 2 channels");
    // Decode writes into a buffer of 16-bit values, samples × channels.
    if (format->blockAlign != format->channels * 2)
        return refuse("samples not 16-bit");
    // The data chunk follows the format chunk; a longer format chunk is
    // stepped over by its own size.
    if (format->chunkSize > 16 && std::fseek(file, format->chunkSize - 16, SEEK_CUR) != 0)
        return refuse("format chunk cut short");
    if (!ReadChunkHeader(file, m_data))
        return refuse("no data chunk");
    m_dataStart = std::ftell(file);
    const long fileSize = SoundFileSize(file);
    // Compared by subtraction, so a huge size cannot overflow a sum.
    if (m_data.size < 0 || m_dataStart < 0 || fileSize < 0 || m_data.size > fileSize - m_dataStart)
        return refuse("data chunk past the end of the file");
    m_ready = true;
    return true;
}

bool CSoundDecoderPCM::refuse(const char* reason)
{
    m_refusal = reason;
    return false;
}

int CSoundDecoderPCM::Decode(short* out, int samples, bool loop)
{
    if (!m_ready || !out || samples <= 0)
        return 0;
    const int blockAlign = m_format->blockAlign;
    // In stereo, with 50 samples asked and 100 bytes left, want falls from 200 to 100 and 25
    // frames are returned.
    long long want = static_cast<long long>(samples) * blockAlign;
    const long long left = m_data.size - m_position;
    if (want > left)
        want = left;
    const size_t got = want > 0 ? std::fread(out, 1, static_cast<size_t>(want), m_file) : 0;
    m_position += static_cast<int>(got);
    // The rewind does not fill the rest of out; the next call starts at the first sample.
    if (loop && m_position >= m_data.size)
        GoTo(0);
    return static_cast<int>(got) / blockAlign;
}

void CSoundDecoderPCM::GoTo(int)
{
    if (!m_file)
        return;
    std::fseek(m_file, m_dataStart, SEEK_SET);
    m_position = 0;
}

int CSoundDecoderPCM::GetSamplingRate() const
{
    return m_format ? static_cast<int>(m_format->sampleRate) : -1;
}

int CSoundDecoderPCM::GetChannel() const
{
    return m_format ? m_format->channels : -1;
}

int CSoundDecoderPCM::GetTotalSamples() const
{
    return m_ready ? m_data.size / m_format->blockAlign : -1;
}

// Linear 16-bit PCM from a WAV file whose format chunk has been read.
#pragma once

#include "Core/ISoundDecoder.h"

class CSoundDecoderPCM : public ISoundDecoder
{
public:
    //! Empty: no file or headers, position 0.
    CSoundDecoderPCM() = default;
    CSoundDecoderPCM(FILE* file, RiffHeader* riff, FormatHeader* format);

    //! Keeps the file (not owned) and headers and reads the data chunk's
    //! header. False, and nothing to decode, when the samples are not
    //! 16-bit or the data chunk runs past the file.
    bool Init(FILE* file, RiffHeader* riff, FormatHeader* format);
    bool IsReady() const { return m_ready; }
    //! Why the last Init refused the sound; null after a success.
    const char* GetRefusal() const { return m_refusal; }

    int Decode(short* out, int samples, bool loop) override;
    //! Back to the first sample.
    void GoTo(int position) override;
    int GetSamplingRate() const override;
    int GetChannel() const override;
    int GetPCMSize() const override { return m_ready ? m_data.size : -1; }
    int GetNbEffectiveSamples() const override { return GetTotalSamples(); }
    int GetTotalSamples() const override;
    bool HasMoreData() const override { return m_ready && m_position < m_data.size; }

private:
    bool refuse(const char* reason);

    FILE* m_file = nullptr;
    RiffHeader* m_riff = nullptr;
    FormatHeader* m_format = nullptr;
    ChunkHeader m_data = {{0, 0, 0, 0}, 0};
    int m_position = 0;
    long m_dataStart = 44;
    bool m_ready = false;
    const char* m_refusal = nullptr;
};

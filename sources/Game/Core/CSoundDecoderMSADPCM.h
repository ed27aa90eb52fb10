// IMA ADPCM in WAV blocks, mono or stereo: each block starts with a 4-byte
// state per channel whose predictor is the block's first sample; mono data
// bytes hold two samples each (low nibble first), stereo data comes in
// groups of 4 bytes of the left channel and 4 of the right.
#pragma once

#include "Core/ISoundDecoder.h"

class CSoundDecoderMSADPCM : public ISoundDecoder
{
public:
    static const int kReadSize = 4096;

    //! Its read buffer and cleared counters, nothing to decode.
    CSoundDecoderMSADPCM();
    CSoundDecoderMSADPCM(FILE* file, RiffHeader* riff, FormatHeader* format);
    ~CSoundDecoderMSADPCM() override;
    CSoundDecoderMSADPCM(const CSoundDecoderMSADPCM&) = delete;
    CSoundDecoderMSADPCM& operator=(const CSoundDecoderMSADPCM&) = delete;

    //! Reads the fact chunk and the data chunk's header after the format
    //! chunk. False, and nothing to decode, for a channel count other than 1
    //! or 2, a block too small for its headers (or, in stereo, not whole
    //! groups of 8 bytes), or a data chunk past the end of the file.
    bool Init(FILE* file, RiffHeader* riff, FormatHeader* format);
    bool IsReady() const { return m_ready; }
    //! Why the last Init refused the sound; null after a success.
    const char* GetRefusal() const { return m_refusal; }
    void UnInit() {}

    int Decode(short* out, int samples, bool loop) override;
    //! Back to the first block.
    void GoTo(int position) override;
    //! n rounded up to whole blocks.
    int GetNumSamplesPerDecode(int n) override;
    int GetSamplingRate() const override;
    int GetChannel() const override;
    int GetPCMSize() const override { return m_ready ? m_pcmSize : -1; }
    int GetNbEffectiveSamples() const override { return m_ready ? m_totalSamples : -1; }
    int GetTotalSamples() const override { return m_ready ? m_totalSamples : -1; }
    bool HasMoreData() const override { return m_ready && !m_endReached; }

    int GetSamplesPerBlock() const { return m_samplesPerBlock; }

private:
    void clearCounters();
    bool refuse(const char* reason);
    // One byte of the stream; frames counts the frames completed in out.
    void decodeByte(unsigned char byte, short* out, int capacity, int& frames);

    AdpcmState m_left;
    AdpcmState m_right;
    unsigned char* m_buffer = nullptr;
    int m_readSize = kReadSize;
    int m_groupByte = 0;
    int m_blockByte = 0;
    FILE* m_file = nullptr;
    RiffHeader* m_riff = nullptr;
    FormatHeader* m_format = nullptr;
    FactChunk m_fact = {{0, 0, 0, 0}, 0, 0};
    ChunkHeader m_data = {{0, 0, 0, 0}, 0};
    int m_samplesPerBlock = 0;
    int m_headerBytesPerBlock = 0;
    int m_consumed = 0;
    bool m_endReached = false;
    bool m_atBlockStart = true;

    bool m_ready = false;
    long m_firstBlock = 0;
    int m_totalSamples = 0;
    int m_pcmSize = 0;
    // The frame of out where the current block started (decodeByte).
    int m_blockFrame = 0;
    unsigned char m_header[8] = {};
    const char* m_refusal = nullptr;
};

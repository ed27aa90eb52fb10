// Pull decoders that turn a sound file into 16-bit PCM on request, and what
// they share: the WAV headers as read, the IMA ADPCM state and its tables.
#pragma once

#include <cstdint>
#include <cstdio>

class ISoundDecoder
{
public:
    virtual ~ISoundDecoder() = default;
    //! Up to samples frames into out (samples × channels 16-bit values);
    //! returns the frames written.
    virtual int Decode(short* out, int samples, bool loop) = 0;
    virtual void GoTo(int position) = 0;
    //! A request size the decoder can serve whole.
    virtual int GetNumSamplesPerDecode(int n) { return n; }
    virtual int GetSamplingRate() const { return -1; }
    virtual int GetChannel() const { return -1; }
    virtual int GetPCMSize() const { return -1; }
    virtual int GetNbEffectiveSamples() const { return -1; }
    virtual int GetTotalSamples() const { return -1; }
    virtual bool HasMoreData() const { return false; }
};

//! The first 12 bytes of a WAV file.
struct RiffHeader
{
    char riff[4];
    int32_t size;
    char wave[4];
};

//! The format chunk's header and its 16 bytes of fields.
struct FormatHeader
{
    char id[4];
    int32_t chunkSize;
    uint16_t formatTag;
    uint16_t channels;
    uint32_t sampleRate;
    uint32_t byteRate;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
};

struct ChunkHeader
{
    char id[4];
    int32_t size;
};

struct FactChunk
{
    char id[4];
    int32_t size;
    int32_t sampleCount;
};

//! An IMA ADPCM channel state as stored: predictor, step index, reserved.
struct AdpcmState
{
    AdpcmState() : predictor(-1), index(static_cast<int8_t>(-1)), reserved(0) {}
    int16_t predictor;
    int8_t index;
    uint8_t reserved;
};

struct AdpcmDecoder
{
    static const int cAdpcmIndexTable[16];
    static const int cAdpcmStepSizeTable[89];

    //! Loads a state from its 4 stored bytes; the step index is held to
    //! 0 .. 88 (files are not trusted to keep it there).
    static void LoadState(AdpcmState& state, const unsigned char* bytes);
    //! The next sample of a channel from one 4-bit code.
    static short DecodeNibble(AdpcmState& state, int nibble);
};

//! Little-endian fields of WAV headers read from a file; false on a short
//! read.
bool ReadRiffHeader(FILE* file, RiffHeader& out);
bool ReadFormatHeader(FILE* file, FormatHeader& out);
bool ReadChunkHeader(FILE* file, ChunkHeader& out);
bool ReadFactChunk(FILE* file, FactChunk& out);
//! The file's size in bytes, the position left where it was; -1 on error.
long SoundFileSize(FILE* file);

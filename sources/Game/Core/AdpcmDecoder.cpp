/*
 * Decodes 4-bit IMA ADPCM samples and reads the RIFF chunk headers of a sound file. LoadState
 * seeds a predictor and step index from four bytes, then each DecodeNibble call adjusts both, so
 * nibbles must be decoded in stream order with the same state. The header readers each take a
 * fixed number of bytes from the current file position and assemble little-endian fields from
 * them.
 */
#include "Core/ISoundDecoder.h"

#include <cstring>

const int AdpcmDecoder::cAdpcmIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

const int AdpcmDecoder::cAdpcmStepSizeTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

void AdpcmDecoder::LoadState(AdpcmState& state, const unsigned char* bytes)
{
    state.predictor = static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
    const int index = bytes[2];
    // The step table ends at index 88, so a larger seed byte is cut to it.
    state.index = static_cast<int8_t>(index > 88 ? 88 : index);
    state.reserved = bytes[3];
}

// With predictor 0 and index 0 the step is 7, so nibble 7 gives 0 + 7 + 3 + 1 = 11 and moves the
// index to 8; nibble 15 gives -11 and the same index.
short AdpcmDecoder::DecodeNibble(AdpcmState& state, int nibble)
{
    int index = state.index;
    if (index < 0)
        index = 0;
    if (index > 88)
        index = 88;
    const int step = cAdpcmStepSizeTable[index];
    // This eighth of a step stays when the three magnitude bits are zero, so nibble 0 still moves
    // the sample once the step is 8 or more.
    int delta = step >> 3;
    if (nibble & 4)
        delta += step;
    if (nibble & 2)
        delta += step >> 1;
    if (nibble & 1)
        delta += step >> 2;
    if (nibble & 8)
        delta = -delta;
    int sample = state.predictor + delta;
    if (sample > 32767)
        sample = 32767;
    if (sample < -32768)
        sample = -32768;
    // The low three bits pick the change: below 4 the index drops by 1, from 4 up it grows by 2 to
    // 8.
    index += cAdpcmIndexTable[nibble & 15];
    if (index < 0)
        index = 0;
    if (index > 88)
        index = 88;
    state.predictor = static_cast<int16_t>(sample);
    state.index = static_cast<int8_t>(index);
    return static_cast<short>(sample);
}

namespace
{

bool readSoundFileBytes(FILE* file, unsigned char* out, size_t count)
{
    return file && std::fread(out, 1, count, file) == count;
}

int32_t soundLe32(const unsigned char* p)
{
    // Widened to unsigned first: a top byte of 128 or more shifted by 24 would not fit a signed
    // int.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

uint16_t soundLe16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

bool ReadRiffHeader(FILE* file, RiffHeader& out)
{
    unsigned char b[12];
    if (!readSoundFileBytes(file, b, sizeof(b)))
        return false;
    std::memcpy(out.riff, b, 4);
    out.size = soundLe32(b + 4);
    std::memcpy(out.wave, b + 8, 4);
    return true;
}

bool ReadFormatHeader(FILE* file, FormatHeader& out)
{
    unsigned char b[24];
    if (!readSoundFileBytes(file, b, sizeof(b)))
        return false;
    std::memcpy(out.id, b, 4);
    out.chunkSize = soundLe32(b + 4);
    out.formatTag = soundLe16(b + 8);
    out.channels = soundLe16(b + 10);
    out.sampleRate = static_cast<uint32_t>(soundLe32(b + 12));
    out.byteRate = static_cast<uint32_t>(soundLe32(b + 16));
    out.blockAlign = soundLe16(b + 20);
    out.bitsPerSample = soundLe16(b + 22);
    return true;
}

bool ReadChunkHeader(FILE* file, ChunkHeader& out)
{
    unsigned char b[8];
    if (!readSoundFileBytes(file, b, sizeof(b)))
        return false;
    std::memcpy(out.id, b, 4);
    out.size = soundLe32(b + 4);
    return true;
}

bool ReadFactChunk(FILE* file, FactChunk& out)
{
    unsigned char b[12];
    if (!readSoundFileBytes(file, b, sizeof(b)))
        return false;
    std::memcpy(out.id, b, 4);
    out.size = soundLe32(b + 4);
    out.sampleCount = soundLe32(b + 8);
    return true;
}

long SoundFileSize(FILE* file)
{
    if (!file)
        return -1;
    const long at = std::ftell(file);
    if (at < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long size = std::ftell(file);
    // Puts the position back, so a caller can ask in the middle of reading.
    std::fseek(file, at, SEEK_SET);
    return size;
}

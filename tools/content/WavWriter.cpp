/*
 * Builds sound files in memory as byte strings: plain PCM, block-based IMA ADPCM and a headerless
 * ADPCM form, plus a synthetic signal to feed them. Both WAV forms open a RIFF header with a zero
 * size, append their chunks and patch the size last. The ADPCM path pads the samples to whole
 * blocks and runs one encoder state per channel over them. It gathers the blocks in a separate
 * writer, because the header needs figures known only once they are laid out.
 */
#include "content/WavWriter.h"

#include "content/ByteWriter.h"

#include <cmath>

namespace content
{

namespace
{

// Indexed by the 4-bit code. Bit 8 is only the sign, so the second half repeats the first:
// magnitudes 0-3 shrink the step slowly, 4-7 grow it fast.
const int kWavWriterIndexSteps[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

const int kWavWriterStepSizes[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// One channel's running state. It must change exactly as a decoder's does, or the two drift apart.
// From predictor 0 and index 0 (step 7), sample 100 gives code 7, predictor 11 and index 8, so the
// next step is 16.
struct WavWriterImaChannel
{
    int predictor = 0;
    int index = 0;

    // The code that brings the predictor nearest to sample, and the
    // predictor a decoder reaches with it.
    std::uint8_t encode(int sample)
    {
        int step = kWavWriterStepSizes[index];
        int diff = sample - predictor;
        std::uint8_t code = 0;
        if (diff < 0)
        {
            code = 8;
            diff = -diff;
        }
        // The eighth of a step is added whatever the code, as a decoder does; it puts the result
        // near the middle of the range the code covers.
        int change = step >> 3;
        if (diff >= step)
        {
            code |= 4;
            diff -= step;
            change += step;
        }
        if (diff >= step >> 1)
        {
            code |= 2;
            diff -= step >> 1;
            change += step >> 1;
        }
        if (diff >= step >> 2)
        {
            code |= 1;
            change += step >> 2;
        }
        // Moves by the quantised change, not to the sample itself, so the coding error enters the
        // next difference instead of piling up.
        predictor += (code & 8) ? -change : change;
        if (predictor > 32767)
            predictor = 32767;
        if (predictor < -32768)
            predictor = -32768;
        index += kWavWriterIndexSteps[code];
        if (index < 0)
            index = 0;
        if (index > 88)
            index = 88;
        return code;
    }
};

void wavWriterRiffStart(ByteWriter& w)
{
    w.text("RIFF");
    w.u32(0); // patched
    w.text("WAVE");
}

std::string wavWriterFinish(ByteWriter& w)
{
    // The size at offset 4 leaves out the tag and the size field itself: a PCM file of 52 bytes
    // stores 44.
    w.patchU32(4, static_cast<std::uint32_t>(w.size() - 8));
    return w.str();
}

} // namespace

std::string WavWriter::pcm16(int channels, int rate, const std::vector<std::int16_t>& samples)
{
    ByteWriter w(ByteWriter::LittleEndian);
    wavWriterRiffStart(w);
    w.text("fmt ").u32(16).u16(1).u16(static_cast<std::uint16_t>(channels)).u32(static_cast<std::uint32_t>(rate));
    w.u32(static_cast<std::uint32_t>(rate * channels * 2)).u16(static_cast<std::uint16_t>(channels * 2)).u16(16);
    w.text("data").u32(static_cast<std::uint32_t>(samples.size() * 2));
    for (std::int16_t s : samples)
        w.s16(s);
    return wavWriterFinish(w);
}

int WavWriter::imaSamplesPerBlock(int channels, int blockAlign)
{
    // Each channel's 4-byte block header carries one whole sample, the other bytes two codes each.
    // Stereo blocks of 512 bytes give 504 * 2 / 2 + 1 = 505 frames.
    return channels == 1 ? (blockAlign - 4) * 2 + 1 : (blockAlign - 4 * channels) * 2 / channels + 1;
}

std::string WavWriter::imaAdpcm(int channels, int rate, int blockAlign, const std::vector<std::int16_t>& samples)
{
    const int perBlock = imaSamplesPerBlock(channels, blockAlign);
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    // Rounds up: 1000 frames at 505 a block make 2 blocks, padded to 1010 frames.
    const size_t blocks = (frames + perBlock - 1) / perBlock;
    std::vector<std::int16_t> padded(samples);
    padded.resize(blocks * perBlock * channels, 0);

    ByteWriter data(ByteWriter::LittleEndian);
    std::vector<WavWriterImaChannel> state(static_cast<size_t>(channels));
    for (size_t b = 0; b < blocks; ++b)
    {
        const size_t first = b * perBlock;
        for (int c = 0; c < channels; ++c)
        {
            // Each block restarts from its exact first sample, which is why the loops below begin
            // at frame 1. The step index carries over from the block before.
            state[c].predictor = padded[first * channels + c];
            data.s16(static_cast<std::int16_t>(state[c].predictor)).u8(static_cast<std::uint8_t>(state[c].index)).u8(0);
        }
        if (channels == 1)
        {
            for (int i = 1; i < perBlock; i += 2)
            {
                const std::uint8_t low = state[0].encode(padded[first + i]);
                const std::uint8_t high = state[0].encode(padded[first + i + 1]);
                data.u8(static_cast<std::uint8_t>(low | (high << 4)));
            }
        }
        else
        {
            // Channels alternate in runs of 4 bytes, 8 samples each, earlier sample in the low
            // half. The frames after the first must therefore divide by 8, as 504 do.
            for (int g = 1; g < perBlock; g += 8)
            {
                for (int c = 0; c < channels; ++c)
                {
                    for (int k = 0; k < 8; k += 2)
                    {
                        const std::uint8_t low = state[c].encode(padded[(first + g + k) * channels + c]);
                        const std::uint8_t high = state[c].encode(padded[(first + g + k + 1) * channels + c]);
                        data.u8(static_cast<std::uint8_t>(low | (high << 4)));
                    }
                }
            }
        }
    }

    ByteWriter w(ByteWriter::LittleEndian);
    wavWriterRiffStart(w);
    w.text("fmt ").u32(20).u16(17).u16(static_cast<std::uint16_t>(channels)).u32(static_cast<std::uint32_t>(rate));
    // Widened before multiplying, since rate times block size can pass 32 bits.
    w.u32(static_cast<std::uint32_t>(static_cast<long long>(rate) * blockAlign / perBlock));
    w.u16(static_cast<std::uint16_t>(blockAlign)).u16(4);
    w.u16(2).u16(static_cast<std::uint16_t>(perBlock));
    // The frame count before padding, so a reader can tell the silence at the end from sound.
    w.text("fact").u32(4).u32(static_cast<std::uint32_t>(frames));
    w.text("data").u32(static_cast<std::uint32_t>(data.size()));
    w.bytes(data.str().data(), data.size());
    return wavWriterFinish(w);
}

std::string WavWriter::headerlessAdpcm(std::int16_t predictor, std::uint8_t index, const std::vector<std::uint8_t>& codes)
{
    ByteWriter w(ByteWriter::LittleEndian);
    for (int i = 0; i < 40; ++i)
        w.u8(static_cast<std::uint8_t>(0xA0 + i % 16));
    w.s16(predictor).u8(index).u8(0);
    w.bytes(codes);
    return w.str();
}

std::vector<std::int16_t> WavWriter::testSignal(int frames, int channels, unsigned seed)
{
    std::vector<std::int16_t> out;
    out.reserve(static_cast<size_t>(frames) * channels);
    unsigned noise = seed * 2654435761u + 1;
    for (int i = 0; i < frames; ++i)
    {
        for (int c = 0; c < channels; ++c)
        {
            // Advances for each sample of each channel, so the channels get different noise. The
            // jitter takes the high bits, as the low bits of such a generator repeat quickly.
            noise = noise * 1103515245u + 12345u;
            const double tone = std::sin(i * (0.03 + 0.02 * c)) * 26000.0 + std::sin(i * 0.41) * 9000.0;
            const double jitter = static_cast<double>((noise >> 16) % 4001) - 2000.0;
            // The peaks can add up to 26000 + 9000 + 2000 = 37000, so the clamps below are needed
            // before the cast.
            double v = tone + jitter;
            if (v > 32767.0)
                v = 32767.0;
            if (v < -32768.0)
                v = -32768.0;
            out.push_back(static_cast<std::int16_t>(v));
        }
    }
    return out;
}

} // namespace content

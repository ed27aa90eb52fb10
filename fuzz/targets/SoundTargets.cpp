// The game's sound decoders through their memory entries: a WAV (PCM or IMA
// ADPCM blocks) and the headerless IMA ADPCM stream, each decoded past its
// end, around the loop and from the start again, into buffers of exactly
// the frames asked for (a write past them is caught).
#include "FuzzTargets.h"

#include "Core/CSoundDecoderADPCM.h"
#include "Core/CSoundDecoderMSWAV.h"

#include <memory>

namespace rookfuzz
{

namespace
{

// An output buffer of exactly the values asked for, left unfilled: filling
// a vector value by value in the instrumented build took half of each run,
// and only the values the decoder claims to have written are read back.
class FuzzSoundBuffer
{
public:
    explicit FuzzSoundBuffer(size_t values) : Values(new short[values]) {}
    short* get() const { return Values.get(); }
    short& operator[](size_t i) const { return Values[i]; }

private:
    std::unique_ptr<short[]> Values;
};

// Frames per request: small, odd and one over a whole number of blocks.
const int kFuzzSoundRequests[] = {1, 7, 505, 1024, 4097};

void decodeFuzzedSound(ISoundDecoder& decoder, int channels)
{
    unsigned sum = 0;
    for (int round = 0; round < 2; ++round)
    {
        for (int request : kFuzzSoundRequests)
        {
            const int frames = decoder.GetNumSamplesPerDecode(request);
            if (frames <= 0 || frames > 65536)
                continue;
            FuzzSoundBuffer out(static_cast<size_t>(frames) * static_cast<size_t>(channels));
            const int got = decoder.Decode(out.get(), frames, round == 1);
            if (got < 0 || got > frames)
                __builtin_trap(); // more frames than asked for were claimed
            for (int i = 0; i < got * channels; ++i)
                sum += static_cast<unsigned short>(out[static_cast<size_t>(i)]);
        }
        decoder.GoTo(0);
    }
    (void)sum;
}

} // namespace

int fuzzSoundWav(const std::uint8_t* data, std::size_t size)
{
    CSoundDecoderMSWAV wav(data, size);
    if (!wav.GetInnerDecoder())
        return 0;
    const int channels = wav.GetChannel();
    if (channels < 1 || channels > 2)
        __builtin_trap(); // the decoders write one or two values a frame
    (void)wav.GetTotalSamples();
    (void)wav.GetPCMSize();
    (void)wav.HasMoreData();
    decodeFuzzedSound(wav, channels);
    return 0;
}

int fuzzSoundAdpcm(const std::uint8_t* data, std::size_t size)
{
    CSoundDecoderADPCM stream(data, size);
    // Always two values a frame (the one channel played on both), and the
    // decoder writes two frames a byte: requests are even.
    unsigned sum = 0;
    for (int round = 0; round < 3; ++round)
    {
        for (int request : {2, 8, 10000})
        {
            FuzzSoundBuffer out(static_cast<size_t>(request) * 2);
            const int got = stream.Decode(out.get(), request, round > 0);
            if (got < 0 || got > request)
                __builtin_trap();
            for (int i = 0; i < got * 2; ++i)
                sum += static_cast<unsigned short>(out[static_cast<size_t>(i)]);
        }
    }
    (void)sum;
    return 0;
}

} // namespace rookfuzz

// Writes sound files:
//
//   16-bit PCM WAV (format 1);
//   IMA ADPCM WAV (format 17), mono or stereo, through its own encoder,
//   with the 20-byte format chunk (samples per block), a fact chunk and
//   whole blocks;
//   the headerless IMA ADPCM form: a 40-byte prefix, a 4-byte state, codes.
//
//     const auto pcm = WavWriter::testSignal(1000, 2, 7);
//     put("a.wav", WavWriter::imaAdpcm(2, 22050, 512, pcm));
//
// Samples are interleaved frames (left, right for stereo). It shares no code
// with the decoders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content
{

class WavWriter
{
public:
    static std::string pcm16(int channels, int rate, const std::vector<std::int16_t>& samples);

    //! The frames are padded (with silence) to whole blocks.
    static std::string imaAdpcm(int channels, int rate, int blockAlign, const std::vector<std::int16_t>& samples);
    //! Frames in one block of an IMA ADPCM WAV.
    static int imaSamplesPerBlock(int channels, int blockAlign);

    //! The 40-byte prefix, the state (predictor, step index, 0) and the
    //! code bytes as given.
    static std::string headerlessAdpcm(std::int16_t predictor, std::uint8_t index,
                                       const std::vector<std::uint8_t>& codes);

    //! A deterministic signal: tones and noise, loud enough to reach the
    //! 16-bit limits now and then.
    static std::vector<std::int16_t> testSignal(int frames, int channels, unsigned seed);
};

} // namespace content

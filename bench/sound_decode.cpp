// The sound paths that run per block or per file: IMA ADPCM WAV decoding by
// the game's pull decoder against SDL's own WAV loader on the same file,
// and the pitch effect over one mixer block against a plain copy of it.
#include "Core/CSound.h"
#include "Core/CSoundDecoderMSWAV.h"

#include "support/TempDir.h"
#include "support/WavWriter.h"

#include <SDL/SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

const int kBenchFrames = 22050 * 30;

const std::string& benchImaFile()
{
    static testsupport::TempDir dir;
    static const std::string path = dir.write(
        "music.wav", testsupport::WavWriter::imaAdpcm(2, 22050, 2048,
                                                      testsupport::WavWriter::testSignal(kBenchFrames, 2, 1)));
    return path;
}

void BM_ImaDecodeGame(benchmark::State& state)
{
    const std::string& path = benchImaFile();
    std::vector<short> out;
    for (auto _ : state)
    {
        CSoundDecoderMSWAV wav(path.c_str());
        const int request = wav.GetNumSamplesPerDecode(4096);
        out.resize(static_cast<size_t>(request) * 2);
        long total = 0;
        int got;
        while ((got = wav.Decode(out.data(), request, false)) > 0)
            total += got;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kBenchFrames);
}
BENCHMARK(BM_ImaDecodeGame)->Unit(benchmark::kMillisecond);

// The reference: SDL decodes the same file whole.
void BM_ImaDecodeSdl(benchmark::State& state)
{
    const std::string& path = benchImaFile();
    for (auto _ : state)
    {
        SDL_AudioSpec format;
        Uint8* buffer = nullptr;
        Uint32 length = 0;
        if (SDL_LoadWAV(path.c_str(), &format, &buffer, &length))
            SDL_FreeWAV(buffer);
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * kBenchFrames);
}
BENCHMARK(BM_ImaDecodeSdl)->Unit(benchmark::kMillisecond);

// One 512-frame block shifted at 1.5 from a one-second chunk.
void BM_PitchEffectBlock(benchmark::State& state)
{
    std::vector<Uint8> samples(22050 * 4, 0x11);
    Mix_Chunk chunk{0, samples.data(), static_cast<Uint32>(samples.size()), 128};
    pitch_shifter shifter;
    shifter_init(&shifter, &chunk);
    shifter_set_ratio(&shifter, 1.5f, 22050);
    std::vector<Uint8> block(512 * 4);
    for (auto _ : state)
    {
        setSoundPitchCallback(0, block.data(), static_cast<int>(block.size()), &shifter);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_PitchEffectBlock);

// The reference: copying the block unshifted.
void BM_PitchEffectCopyReference(benchmark::State& state)
{
    std::vector<Uint8> samples(22050 * 4, 0x11);
    std::vector<Uint8> block(512 * 4);
    size_t at = 0;
    for (auto _ : state)
    {
        std::memcpy(block.data(), samples.data() + at, block.size());
        at = (at + block.size()) % (samples.size() - block.size());
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_PitchEffectCopyReference);

} // namespace

BENCHMARK_MAIN();

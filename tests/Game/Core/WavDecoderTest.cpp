// The pull decoders against SDL's own WAV loader (which decodes IMA ADPCM
// too): the same 16-bit samples, one for one, over many blocks and around
// the loop; the headerless form; and files whose headers lie.
#include "Core/CSoundDecoderADPCM.h"
#include "Core/CSoundDecoderMSADPCM.h"
#include "Core/CSoundDecoderMSWAV.h"
#include "Core/CSoundDecoderPCM.h"
#include "Core/SoundPools.h"

#include "support/ByteWriter.h"
#include "support/ScratchFolderTest.h"
#include "support/WavWriter.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using testsupport::WavWriter;

namespace
{

// What SDL makes of a WAV file: interleaved 16-bit samples.
std::vector<std::int16_t> sdlDecodedWav(const std::string& path)
{
    // Answers an empty list when SDL can't load the file, so callers check the size before they
    // compare.
    SDL_AudioSpec format;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &format, &buffer, &length))
        return {};
    // SDL's length is in bytes and a sample takes two.
    std::vector<std::int16_t> samples(length / 2);
    std::memcpy(samples.data(), buffer, samples.size() * 2);
    // The buffer belongs to SDL and is freed by its own call, after the samples have been copied.
    SDL_FreeWAV(buffer);
    return samples;
}

// Decodes passes × the file's frames through the decoder, looping, in
// requests of the decoder's preferred size; answers the frames in order.
std::vector<std::int16_t> decodeWavLooping(ISoundDecoder& decoder, int channels, int request, int frames)
{
    // frames is the total wanted over all passes. The list isn't trimmed, so a last request that
    // runs over shows up in its size.
    std::vector<std::int16_t> all;
    std::vector<std::int16_t> out(static_cast<size_t>(request) * channels);
    // A limit on the calls, so a decoder that never delivers enough fails the test instead of
    // hanging it.
    int guard = 0;
    while (static_cast<int>(all.size()) < frames * channels && guard++ < 10000)
    {
        const int got = decoder.Decode(out.data(), request, true);
        if (got <= 0)
            break;
        // Decode answers frames, and one frame holds a sample for each channel, hence the
        // multiplication.
        all.insert(all.end(), out.begin(), out.begin() + static_cast<long>(got) * channels);
    }
    return all;
}

class WavDecoderTest : public testsupport::ScratchFolderTest
{
protected:
    void TearDown() override
    {
        // The pools are locals of the tests that use them, and the static pointers would otherwise
        // outlive them.
        CSoundDecoderMSWAV::InitStaticParameters(nullptr, nullptr);
        ScratchFolderTest::TearDown();
    }
};

TEST_F(WavDecoderTest, BlockSizesFollowTheBlockAlign)
{
    struct Case
    {
        int channels;
        int blockAlign;
        int perBlock;
    };
    // An IMA block opens with 4 bytes per channel that hold its first sample, and each byte after
    // that holds two codes. Mono 256: 252 × 2 + 1 = 505. Stereo 512: 504 × 2 / 2 + 1 = 505. Stereo
    // 16: 8 × 2 / 2 + 1 = 9.
    const Case cases[] = {{1, 256, 505}, {2, 512, 505}, {1, 1024, 2041}, {2, 2048, 2041}, {2, 16, 9}};
    for (const Case& c : cases)
    {
        put("blocks.wav", WavWriter::imaAdpcm(c.channels, 22050, c.blockAlign, WavWriter::testSignal(3000, c.channels, 1)));
        CSoundDecoderMSWAV wav("blocks.wav");
        // The cast gives null both for no inner decoder and for one of another kind.
        auto* inner = dynamic_cast<CSoundDecoderMSADPCM*>(wav.GetInnerDecoder());
        ASSERT_NE(inner, nullptr) << c.channels << "/" << c.blockAlign;
        EXPECT_EQ(inner->GetSamplesPerBlock(), c.perBlock) << c.channels << "/" << c.blockAlign;
        // 3000 is no whole number of blocks in these cases (six blocks of 505 hold 3030), so the
        // total isn't just blocks times block size.
        EXPECT_EQ(wav.GetTotalSamples(), 3000);
        EXPECT_EQ(wav.GetChannel(), c.channels);
        EXPECT_EQ(wav.GetSamplingRate(), 22050);
    }
    put("mono.wav", WavWriter::imaAdpcm(1, 22050, 256, WavWriter::testSignal(600, 1, 2)));
    CSoundDecoderMSWAV mono("mono.wav");
    // The request is rounded up to whole blocks: 1000 needs two blocks of 505. A request that
    // already fits is left as it is.
    EXPECT_EQ(mono.GetNumSamplesPerDecode(1000), 1010);
    EXPECT_EQ(mono.GetNumSamplesPerDecode(505), 505);
}

TEST_F(WavDecoderTest, ImaAdpcmMatchesSdlOverManyBlocksAndAroundTheLoop)
{
    struct Case
    {
        int channels;
        int blockAlign;
        int frames;
    };
    // Whole blocks, and a last block the fact chunk cuts short.
    const Case cases[] = {{1, 256, 505 * 24}, {2, 512, 505 * 20}, {2, 2048, 2041 * 5 - 300}, {1, 1024, 2041 * 6}};
    for (const Case& c : cases)
    {
        const std::string path = put("ima.wav", WavWriter::imaAdpcm(c.channels, 22050, c.blockAlign,
                                                                    WavWriter::testSignal(c.frames, c.channels, 3)));
        const std::vector<std::int16_t> expected = sdlDecodedWav(path);
        // At least, not exactly: SDL may also give the frames that fill up the last block, past
        // the count in the fact chunk.
        ASSERT_GE(expected.size(), static_cast<size_t>(c.frames) * c.channels);

        CSoundDecoderMSWAV wav(path.c_str());
        ASSERT_NE(wav.GetInnerDecoder(), nullptr);
        // A buffer of this size takes whole blocks, so no frames of a block are lost between
        // calls.
        const int request = wav.GetNumSamplesPerDecode(1000);
        const std::vector<std::int16_t> decoded = decodeWavLooping(wav, c.channels, request, c.frames * 2);
        // The exact size shows that a call stops at the end of the data and doesn't run on into
        // the next pass. For 2041 × 5 - 300 frames the last block gives 1741.
        ASSERT_EQ(decoded.size(), static_cast<size_t>(c.frames) * 2 * c.channels) << c.channels << "/" << c.blockAlign;
        const size_t pass = static_cast<size_t>(c.frames) * c.channels;
        for (size_t i = 0; i < pass; ++i)
        {
            ASSERT_EQ(decoded[i], expected[i]) << "sample " << i << " of " << c.channels << "/" << c.blockAlign;
            // The second pass is equal only if the rewind also restores the decoding state, since
            // each ADPCM sample builds on the one before.
            ASSERT_EQ(decoded[pass + i], expected[i]) << "second pass, sample " << i;
        }
    }
}

TEST_F(WavDecoderTest, PcmMatchesSdlAndLoops)
{
    for (int channels = 1; channels <= 2; ++channels)
    {
        // No multiple of the 1000 frames asked for, so each pass ends in a short call.
        const int frames = 4321;
        const std::string path = put("pcm.wav", WavWriter::pcm16(channels, 11025, WavWriter::testSignal(frames, channels, 5)));
        const std::vector<std::int16_t> expected = sdlDecodedWav(path);
        ASSERT_EQ(expected.size(), static_cast<size_t>(frames) * channels);

        CSoundDecoderMSWAV wav(path.c_str());
        ASSERT_NE(dynamic_cast<CSoundDecoderPCM*>(wav.GetInnerDecoder()), nullptr);
        EXPECT_EQ(wav.GetTotalSamples(), frames);
        // In bytes: for stereo 4321 × 2 × 2 = 17284.
        EXPECT_EQ(wav.GetPCMSize(), frames * channels * 2);
        EXPECT_EQ(wav.GetSamplingRate(), 11025);
        const std::vector<std::int16_t> decoded = decodeWavLooping(wav, channels, 1000, frames * 2);
        // Each pass is four calls of 1000 frames and one of 321. Had calls run across the loop,
        // nine of them would have given 9000 frames and not 8642.
        ASSERT_EQ(decoded.size(), static_cast<size_t>(frames) * 2 * channels);
        for (size_t i = 0; i < expected.size(); ++i)
        {
            ASSERT_EQ(decoded[i], expected[i]) << i;
            ASSERT_EQ(decoded[expected.size() + i], expected[i]) << i;
        }
    }
}

TEST_F(WavDecoderTest, WithoutLoopTheDataEnds)
{
    put("once.wav", WavWriter::imaAdpcm(2, 22050, 512, WavWriter::testSignal(505 * 3, 2, 9)));
    CSoundDecoderMSWAV wav("once.wav");
    // Room for two blocks of 505 stereo frames. The file has three, so the calls give 1010, then
    // 505, then 0.
    std::vector<std::int16_t> out(1010 * 2);
    EXPECT_TRUE(wav.HasMoreData());
    EXPECT_EQ(wav.Decode(out.data(), 1010, false), 1010);
    EXPECT_EQ(wav.Decode(out.data(), 1010, false), 505);
    EXPECT_FALSE(wav.HasMoreData());
    EXPECT_EQ(wav.Decode(out.data(), 1010, false), 0);
    // Going back to the start makes a decoder that has run out usable again.
    wav.GoTo(0);
    EXPECT_TRUE(wav.HasMoreData());
    // Takes exactly the first block, which leaves the decoder at the start of the second for the
    // check below.
    EXPECT_EQ(wav.Decode(out.data(), 505, false), 505);

    // Fewer frames than a block asked for: a block is decoded and the
    // request filled from it, so a caller looping until the data ends gets
    // there, one block a call.
    const std::vector<std::int16_t> whole = sdlDecodedWav(Folder + "/once.wav");
    ASSERT_EQ(whole.size(), 505u * 3 * 2);
    // The filler would show up in the comparison if some of the 100 frames were not written.
    std::vector<std::int16_t> small(100 * 2, 0x5555);
    ASSERT_EQ(wav.Decode(small.data(), 100, false), 100);
    // The first block holds 505 × 2 samples, so the second begins at that index.
    for (size_t i = 0; i < small.size(); ++i)
        ASSERT_EQ(small[i], whole[505 * 2 + i]) << i;
    // The call above counts as the first and has used up the second block; its other 405 frames
    // are dropped. The third block takes one more call, and the total is 2.
    int calls = 1;
    while (wav.HasMoreData() && calls < 10)
    {
        EXPECT_EQ(wav.Decode(small.data(), 100, false), 100);
        ++calls;
    }
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(wav.Decode(small.data(), 100, false), 0);
}

TEST_F(WavDecoderTest, HeaderlessStreamWritesEachSampleToBothChannels)
{
    // Codes 7, 0, 0, 8, 0, 0 from predictor 100 at index 0 (step 7):
    // 7 adds 7/8 + 7 + 7/2 + 7/4 = 11 and moves to index 8 (step 16); each 0
    // adds step/8 and steps one index down (16, 14, 13 ...); 8 subtracts
    // 13/8 = 1.
    put("voice.raw", WavWriter::headerlessAdpcm(100, 0, {0x07, 0x80, 0x00}));
    CSoundDecoderADPCM decoder("voice.raw");
    std::vector<std::int16_t> out(64 * 2, 0x5555);
    // Three bytes hold six codes, the low half of each byte first: 0x07 is 7 then 0, 0x80 is 0
    // then 8. The end of the data cuts the request of 64 short.
    ASSERT_EQ(decoder.Decode(out.data(), 64, false), 6);
    // 100 + 11 = 111, then 16/8 adds 2, 14/8 adds 1, and code 8 takes 13/8 = 1 away. The last two
    // zeros each add 1, from steps 12 and 11.
    const std::int16_t expected[6] = {111, 113, 114, 113, 114, 115};
    for (int f = 0; f < 6; ++f)
    {
        EXPECT_EQ(out[f * 2], expected[f]) << f;
        EXPECT_EQ(out[f * 2 + 1], expected[f]) << f;
    }
    // Six frames of two channels fill indexes 0 to 11, so 12 is the first sample that must stay
    // untouched.
    EXPECT_EQ(out[12], 0x5555) << "nothing past the frames decoded";

    // Looping rewinds when the data runs out, and the state is read again.
    EXPECT_EQ(decoder.Decode(out.data(), 64, true), 0);
    // A looping caller meets one 0 at the end of the data before the next pass starts, so for this
    // decoder 0 doesn't mean that the sound is over.
    ASSERT_EQ(decoder.Decode(out.data(), 64, true), 6);
    // The first sample comes out as 111 again only when both the predictor and the index have been
    // set back.
    EXPECT_EQ(out[0], 111);
}

TEST_F(WavDecoderTest, HeaderlessRequestBeyondTheBufferDecodesOneBuffer)
{
    // 10000 bytes of codes are 20000 frames, as many as the request below asks for at once.
    put("long.raw", WavWriter::headerlessAdpcm(0, 10, std::vector<std::uint8_t>(10000, 0x3B)));
    CSoundDecoderADPCM decoder("long.raw");
    const int request = 20000;
    std::vector<std::int16_t> out(static_cast<size_t>(request) * 2);
    // One call reads at most kBufferSize bytes, and each byte gives two frames. A caller has to go
    // by the count returned and ask again; the third call gets what is left.
    EXPECT_EQ(decoder.Decode(out.data(), request, false), 2 * CSoundDecoderADPCM::kBufferSize);
    EXPECT_EQ(decoder.Decode(out.data(), request, false), 2 * CSoundDecoderADPCM::kBufferSize);
    EXPECT_EQ(decoder.Decode(out.data(), request, false), 2 * (10000 - 2 * CSoundDecoderADPCM::kBufferSize));

    CSoundDecoderADPCM missing("no-such-file.raw");
    EXPECT_FALSE(missing.IsOpen());
    // Looping on a stream that never opened must answer 0 and not try to rewind forever.
    EXPECT_EQ(missing.Decode(out.data(), 100, true), 0);
}

// A canonical header with chosen fields, then the data bytes.
std::string handMadeWav(int chunkSize, int tag, int channels, int blockAlign, int dataSize, int bytesPresent)
{
    // WAV numbers are little-endian. The fields are written just as they are passed in, so a
    // header can contradict the bytes that follow it.
    testsupport::ByteWriter w(testsupport::ByteWriter::LittleEndian);
    w.text("RIFF").u32(36 + static_cast<std::uint32_t>(bytesPresent)).text("WAVE");
    w.text("fmt ").s32(chunkSize).u16(static_cast<std::uint16_t>(tag)).u16(static_cast<std::uint16_t>(channels));
    w.u32(22050).u32(22050 * 4).u16(static_cast<std::uint16_t>(blockAlign)).u16(16);
    // Sixteen bytes of format are written already, and a longer chunk is filled up with zeros. A
    // chunkSize under 16 changes the stated size alone, not the bytes written.
    if (chunkSize > 16)
        for (int i = 16; i < chunkSize && i < 64; ++i)
            w.u8(0);
    // Tag 17 is IMA ADPCM, which states its number of frames, here 1000, in a fact chunk.
    if (tag == 17)
        w.text("fact").u32(4).u32(1000);
    // The stated size and the bytes present are separate arguments, so a case can promise more
    // data than it holds.
    w.text("data").s32(dataSize);
    for (int i = 0; i < bytesPresent; ++i)
        w.u8(static_cast<std::uint8_t>(i * 37));
    return w.str();
}

TEST_F(WavDecoderTest, LyingHeadersLeaveNoInnerDecoder)
{
    // Each case breaks one rule and keeps the others where it can: three channels come with a
    // block of 3 × 2 = 6 bytes. An IMA block of 4 bytes in mono or 8 in stereo is all header, and
    // a stereo block of 12 leaves 4 bytes after the headers, half a group. A null printed stands
    // for the unknown-format line.
    struct Case
    {
        const char* what;
        int chunkSize, tag, channels, blockAlign, dataSize, bytesPresent;
        const char* printed;
    };
    // Formats the decoder knows are refused for what their header says;
    // only another format tag is unknown.
    const Case cases[] = {
        {"format chunk under 16 bytes", 12, 1, 2, 4, 400, 400, "refused PCM sound: format chunk under 16 bytes"},
        {"no channels", 16, 1, 0, 4, 400, 400, "refused PCM sound: not 1 or 2 channels"},
        {"three channels", 16, 1, 3, 6, 600, 600, "refused PCM sound: not 1 or 2 channels"},
        {"8-bit PCM", 16, 1, 2, 2, 400, 400, "refused PCM sound: samples not 16-bit"},
        {"PCM wider than 16 bits", 16, 1, 2, 8, 400, 400, "refused PCM sound: samples not 16-bit"},
        {"PCM data past the file", 16, 1, 2, 4, 4000, 400, "refused PCM sound: data chunk past the end of the file"},
        {"PCM negative data size", 16, 1, 2, 4, -8, 400, "refused PCM sound: data chunk past the end of the file"},
        {"IMA mono block of only a header", 20, 17, 1, 4, 256, 256,
         "refused IMA ADPCM sound: blocks too small for their headers"},
        {"IMA stereo block of only headers", 20, 17, 2, 8, 256, 256,
         "refused IMA ADPCM sound: blocks too small for their headers"},
        {"IMA stereo block not whole groups", 20, 17, 2, 12, 256, 256,
         "refused IMA ADPCM sound: stereo blocks not whole groups of 8 bytes"},
        {"IMA data past the file", 20, 17, 1, 256, 2560, 256,
         "refused IMA ADPCM sound: data chunk past the end of the file"},
        {"IMA no block align", 20, 17, 1, 0, 256, 256, "refused IMA ADPCM sound: blocks too small for their headers"},
        {"unknown format", 16, 2, 2, 4, 400, 400, nullptr},
    };
    for (const Case& c : cases)
    {
        put("lie.wav", handMadeWav(c.chunkSize, c.tag, c.channels, c.blockAlign, c.dataSize, c.bytesPresent));
        testing::internal::CaptureStdout();
        CSoundDecoderMSWAV wav("lie.wav");
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(wav.GetInnerDecoder(), nullptr) << c.what;
        // The whole output is compared, so a refusal prints exactly one line and a second message
        // would fail the case.
        if (c.printed)
            EXPECT_EQ(printed, std::string("CSoundDecoderMSWAV: ") + c.printed + "\n") << c.what;
        else
            EXPECT_EQ(printed, "CSoundDecoderMSWAV::CSoundDecoderMSWAV: asked to decompess unknown format: " +
                                   std::to_string(c.tag) + "\n")
                << c.what;
        std::vector<std::int16_t> out(4096);
        // Without an inner decoder each call answers zero or false, even with looping on, so a
        // caller needs no check of its own before decoding.
        EXPECT_EQ(wav.Decode(out.data(), 1000, true), 0) << c.what;
        EXPECT_EQ(wav.GetTotalSamples(), 0) << c.what;
        EXPECT_EQ(wav.GetNumSamplesPerDecode(1000), 0) << c.what;
        EXPECT_FALSE(wav.HasMoreData()) << c.what;
        // Must simply return when there is no inner decoder to rewind.
        wav.GoTo(0);
    }
}

// Every prefix of a good file: either no inner decoder, or one that decodes
// what is there; never a read outside the file's bytes or the caller's
// buffer (the sanitizers watch).
TEST_F(WavDecoderTest, EveryTruncatedPrefixIsRefusedOrDecodedSafely)
{
    // Both ADPCM files have 57 frames to a block: (64 - 8) × 2 / 2 + 1 for stereo and (32 - 4) × 2
    // + 1 for mono. Files this small keep the run over each length short.
    const std::string files[] = {
        WavWriter::imaAdpcm(2, 22050, 64, WavWriter::testSignal(57 * 3, 2, 4)),
        WavWriter::imaAdpcm(1, 22050, 32, WavWriter::testSignal(57 * 3, 1, 4)),
        WavWriter::pcm16(2, 22050, WavWriter::testSignal(40, 2, 4)),
    };
    for (const std::string& whole : files)
    {
        // n stops one short of the full size, so even a file that lacks just its last byte is
        // tried.
        for (size_t n = 0; n < whole.size(); ++n)
        {
            put("cut.wav", whole.substr(0, n));
            testing::internal::CaptureStdout();
            CSoundDecoderMSWAV wav("cut.wav");
            testing::internal::GetCapturedStdout();
            // Only a file cut in no chunk's middle keeps a decoder: the
            // data chunk's stated size must be there.
            EXPECT_EQ(wav.GetInnerDecoder() != nullptr, false) << n;
            // Room for 1200 stereo frames, also when the file is mono or its header is cut before
            // the channel count.
            std::vector<std::int16_t> out(2 * 1200, 0);
            for (int i = 0; i < 4; ++i)
                wav.Decode(out.data(), 1200, true);
        }
        // The uncut file must be accepted; otherwise a decoder that refuses everything would pass
        // the loop above.
        put("whole.wav", whole);
        CSoundDecoderMSWAV wav("whole.wav");
        EXPECT_NE(wav.GetInnerDecoder(), nullptr);
    }
}

TEST_F(WavDecoderTest, PooledDecodersComeFromAndReturnToTheirPools)
{
    CPcmPool pcmPool(2, 1);
    CMSAdpcmPool adpcmPool(2, 1);
    // The decoders take their inner decoders from these pools through static pointers, so the
    // pools must live as long as any decoder that holds one of their objects.
    CSoundDecoderMSWAV::InitStaticParameters(&pcmPool, &adpcmPool);
    CMSWavPool wavPool(2, 2);
    put("p.wav", WavWriter::pcm16(1, 22050, WavWriter::testSignal(100, 1, 1)));
    put("a.wav", WavWriter::imaAdpcm(1, 22050, 256, WavWriter::testSignal(505, 1, 1)));

    CSoundDecoderMSWAV* pcm = wavPool.GetMSWAVDecoder("p.wav");
    CSoundDecoderMSWAV* adpcm = wavPool.GetMSWAVDecoder("a.wav");
    ASSERT_NE(pcm, nullptr);
    ASSERT_NE(adpcm, nullptr);
    EXPECT_EQ(wavPool.GetMSWAVDecoder("p.wav"), nullptr) << "capacity 2";
    // Each pool hands out its first free slot, so both inner decoders are object 0 of their own
    // pool.
    EXPECT_EQ(pcm->GetInnerDecoder(), pcmPool.slots().object(0));
    EXPECT_EQ(adpcm->GetInnerDecoder(), adpcmPool.slots().object(0));
    // State 1 is a slot in use and 0 a free one.
    EXPECT_EQ(pcmPool.slots().state(0), 1);
    std::vector<std::int16_t> out(505);
    EXPECT_EQ(adpcm->Decode(out.data(), 505, false), 505);

    // Releasing the WAV decoder also gives its inner decoder back. The object itself stays in the
    // pool, which is why it can still be asked for its inner decoder below.
    wavPool.ReleaseMSWAVDecoder(pcm);
    wavPool.ReleaseMSWAVDecoder(adpcm);
    EXPECT_EQ(pcmPool.slots().state(0), 0);
    EXPECT_EQ(adpcmPool.slots().state(0), 0);
    EXPECT_EQ(pcm->GetInnerDecoder(), nullptr);
    EXPECT_EQ(wavPool.GetMSWAVDecoder("a.wav"), pcm) << "the released object is handed out again";
    // The reused object played PCM before and now holds an ADPCM decoder: the kind is chosen anew
    // from each file.
    EXPECT_EQ(pcm->GetInnerDecoder(), adpcmPool.slots().object(0));
    wavPool.ReleaseMSWAVDecoder(pcm);

    // A pool with nothing left: the WAV decoder has no inner decoder.
    CSoundDecoderMSWAV::InitStaticParameters(nullptr, nullptr);
    // Made without a path and filled by Init, which takes the inner decoder from a pool. The
    // decoders built from a path in the tests above got theirs with no pool set.
    CSoundDecoderMSWAV lonely;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(lonely.Init("p.wav"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "CSoundDecoderMSWAV: no PCM decoder free to take the sound\n");
    EXPECT_EQ(lonely.GetInnerDecoder(), nullptr);
}

// The memory entries share the path entries' reading: the same frames from
// the same bytes, and a clear failure with a line for bytes that are none.
TEST_F(WavDecoderTest, MemoryEntriesDecodeAsTheFilesDo)
{
    // The same bytes go in once as a file and once as memory. Two IMA blocks of 505 frames make
    // the decoder cross a block border in each pass.
    const struct
    {
        const char* what;
        std::string bytes;
        int channels;
    } cases[] = {
        {"PCM stereo", WavWriter::pcm16(2, 11025, WavWriter::testSignal(777, 2, 3)), 2},
        {"IMA mono", WavWriter::imaAdpcm(1, 22050, 256, WavWriter::testSignal(505 * 2, 1, 6)), 1},
        {"IMA stereo", WavWriter::imaAdpcm(2, 22050, 512, WavWriter::testSignal(505 * 2, 2, 7)), 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = put("same.wav", c.bytes);
        CSoundDecoderMSWAV fromFile(path.c_str());
        // A copy the test may overwrite, while c.bytes stays as it was.
        std::string copy = c.bytes;
        CSoundDecoderMSWAV fromMemory(copy.data(), copy.size());
        // The decoder keeps its own copy.
        std::fill(copy.begin(), copy.end(), '\0');
        ASSERT_NE(fromMemory.GetInnerDecoder(), nullptr);
        EXPECT_EQ(fromMemory.GetTotalSamples(), fromFile.GetTotalSamples());
        const int frames = fromFile.GetTotalSamples();
        // Both decoders get the same request size, so their calls end at the same frames.
        const int request = fromFile.GetNumSamplesPerDecode(500);
        // Two passes, so the rewind is compared as well. Each decoder keeps its own position.
        EXPECT_EQ(decodeWavLooping(fromMemory, c.channels, request, frames * 2),
                  decodeWavLooping(fromFile, c.channels, request, frames * 2));
    }

    CPcmPool pcmPool(1, 1);
    CMSAdpcmPool adpcmPool(1, 1);
    CSoundDecoderMSWAV::InitStaticParameters(&pcmPool, &adpcmPool);
    const std::string pcm = WavWriter::pcm16(1, 22050, WavWriter::testSignal(100, 1, 1));
    CSoundDecoderMSWAV pooled;
    // Like Init, this takes the inner decoder from the pool set above.
    EXPECT_TRUE(pooled.InitFromMemory(pcm.data(), pcm.size()));
    EXPECT_EQ(pooled.GetInnerDecoder(), pcmPool.slots().object(0));
    EXPECT_EQ(pooled.GetTotalSamples(), 100);
    // Gives the inner decoder back while the outer object lives on; the pool's only slot is free
    // again.
    pooled.UnInit();
    EXPECT_EQ(pcmPool.slots().state(0), 0);

    // No bytes at all, and a start that is right but ends before the size field.
    for (const std::string& nothing : {std::string(), std::string("RIFF")})
    {
        testing::internal::CaptureStdout();
        CSoundDecoderMSWAV wav(nothing.data(), nothing.size());
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(wav.GetInnerDecoder(), nullptr) << nothing.size();
        EXPECT_FALSE(printed.empty()) << nothing.size();
        std::vector<std::int16_t> out(64);
        EXPECT_EQ(wav.Decode(out.data(), 32, true), 0);
    }
}

TEST_F(WavDecoderTest, HeaderlessMemoryStreamDecodesAsTheFileDoes)
{
    // Four bytes of codes after the prefix, which make eight frames.
    const std::string raw = WavWriter::headerlessAdpcm(100, 0, {0x07, 0x80, 0x00, 0x3B});
    const std::string path = put("voice.raw", raw);
    CSoundDecoderADPCM fromFile(path.c_str());
    CSoundDecoderADPCM fromMemory(raw.data(), raw.size());
    ASSERT_TRUE(fromMemory.IsOpen());
    // The three calls give the eight frames, then 0 at the end of the data where looping rewinds,
    // then the eight frames again.
    for (bool loop : {false, true, true})
    {
        // Both buffers start with the same filler, so comparing them whole also shows that neither
        // decoder wrote past its frames.
        std::vector<std::int16_t> a(64 * 2, 7), b(64 * 2, 7);
        EXPECT_EQ(fromMemory.Decode(a.data(), 64, loop), fromFile.Decode(b.data(), 64, loop));
        EXPECT_EQ(a, b);
    }

    // Shorter than the prefix: a file reads nothing past it, a memory
    // stream cannot even get there; both decode nothing.
    for (size_t n : {size_t(0), size_t(12), size_t(CSoundDecoderADPCM::kPrefixSize - 1)})
    {
        testing::internal::CaptureStdout();
        // The last length is one byte short of the prefix, the closest a stream can come without
        // being opened.
        CSoundDecoderADPCM shortStream(raw.data(), n);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(shortStream.IsOpen()) << n;
        EXPECT_NE(printed.find("CSoundDecoderADPCM"), std::string::npos) << n;
        std::vector<std::int16_t> out(64 * 2);
        // Looping is on, so a rewind that found no data and tried again without end would hang
        // here.
        EXPECT_EQ(shortStream.Decode(out.data(), 64, true), 0) << n;
    }
}

} // namespace


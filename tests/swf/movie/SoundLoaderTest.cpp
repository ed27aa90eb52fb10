// Sound records through a recording back end: definitions, ADPCM decoding,
// start-sound tags and stream blocks; and silence without a back end.
#include "MovieTestSupport.h"

#include "movie/sound.h"
#include "movie/sound_sample.h"
#include "support/RecordingSoundHandler.h"
#include "support/SwfWriter.h"

using movietest::countLogLines;
using movietest::logLines;
using testsupport::RecordingSoundHandler;
using testsupport::SwfWriter;

namespace
{

// Builds small movies byte by byte, loads them with a recording sound handler installed, and
// compares what reached the handler with hand-worked samples, format codes, rates and handles. The
// fixture installs its handler through a global setter before each test and takes it out
// afterwards, so the loaders find it without being passed it. The tests then read the recorded
// sounds and calls, the tags in the movie's playlist and the log. A loaded movie comes with a
// reference that the test gives back with drop_ref, and that release reaches the handler too, as
// delete calls.
typedef std::vector<std::uint8_t> SoundBytes;

class SoundLoaders : public movietest::MovieLoadingTest
{
protected:
    void SetUp() override
    {
        movietest::MovieLoadingTest::SetUp();
        swf::ensure_loaders_registered();
        // This has to precede any load, because the loaders make nothing while no handler is set.
        swf::set_sound_handler(&m_sounds);
    }
    void TearDown() override
    {
        // The global pointer refers to a member of this fixture, so it is cleared before the
        // fixture is destroyed.
        swf::set_sound_handler(nullptr);
        movietest::MovieLoadingTest::TearDown();
    }

    // Joins each byte pair low byte first and casts to 16 bits to bring back the sign: F6 FF
    // becomes 0xFFF6, which is -10. The division leaves out an odd last byte.
    static std::vector<std::int16_t> samplesOf(const RecordingSoundHandler::Sound& s)
    {
        std::vector<std::int16_t> out(s.data.size() / 2);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<std::int16_t>(s.data[2 * i] | (s.data[2 * i + 1] << 8));
        return out;
    }

    RecordingSoundHandler m_sounds;
};

// DefineSound header: id, format, rate, sample size, stereo, sample count.
SwfWriter defineSoundHeader(int id, int format, int rate, bool sixteenBit, bool stereo, std::uint32_t count)
{
    SwfWriter w;
    // The four bit fields fill exactly one byte (4 + 2 + 1 + 1), so the count starts on a byte
    // boundary and the header is 7 bytes long. Format 3 at rate 0 with both flags off gives 0x30.
    w.u16(static_cast<std::uint16_t>(id)).ubits(format, 4).ubits(rate, 2).flag(sixteenBit).flag(stereo).u32(count);
    return w;
}

TEST_F(SoundLoaders, AdpcmCodesStepTheSampleAndTheIndex)
{
    SwfWriter body = defineSoundHeader(1, 1, 0, true, false, 3);
    // 2-bit codes; sample 100 at index 0; code 3 (sign, magnitude 1): -10
    // and index 2; code 1 at step 9: +13.
    body.ubits(0, 2).sbits(100, 16).ubits(0, 6).ubits(3, 2).ubits(1, 2);
    swf::movie_def_impl* m = load(SwfWriter::movie(SwfWriter().record(14, body.bytes()).showFrame().end().bytes()));
    ASSERT_EQ(1u, m_sounds.sounds.size());
    // The first value is the packet's own 16-bit start. Then 100 - (7 + 3) = 90 at step 7, and 90
    // + (9 + 4) = 103 at step 9.
    EXPECT_EQ((std::vector<std::int16_t>{100, 90, 103}), samplesOf(m_sounds.sounds[0]));
    // ADPCM goes in as format 1 and reaches the handler decoded, under the code also used for
    // 16-bit format 3.
    EXPECT_EQ(7, m_sounds.sounds[0].format);
    EXPECT_EQ(5512, m_sounds.sounds[0].sampleRate);
    ASSERT_NE(nullptr, m->get_sound_sample(1));
    // Handle 0 is a valid handle, the first one given out, so it can't be used to mean "no sound".
    EXPECT_EQ(0, m->get_sound_sample(1)->m_sound_handler_id);
    m->drop_ref();
}

// A record claiming far more bytes than the file holds keeps what there
// is: its samples are read to the file's end, and the reading ends there.
TEST_F(SoundLoaders, RawSamplesStopAtTheEndOfTheFile)
{
    SwfWriter w;
    w.recordHeader(14, 0x7FFFFFF0, true);
    w.raw(defineSoundHeader(1, 0, 0, false, false, 3).bytes()).u8(1).u8(2).u8(3);
    swf::movie_def_impl* m = load(SwfWriter::movie(w.bytes()));
    ASSERT_EQ(1u, m_sounds.sounds.size());
    EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 3}), m_sounds.sounds[0].data);
    m->drop_ref();

    // ADPCM: the sample count is held to what the bytes present can code,
    // not what the record claims (100 million samples here).
    SwfWriter adpcm;
    adpcm.recordHeader(14, 0x7FFFFFF0, true);
    adpcm.raw(defineSoundHeader(2, 1, 0, true, false, 100000000).bytes()).u8(0).u8(100).u8(0);
    m = load(SwfWriter::movie(adpcm.bytes()));
    // The fixture's handler still holds the first movie's sound, so this one lands at index 1.
    ASSERT_EQ(2u, m_sounds.sounds.size());
    // Three bytes are 24 bits, at most 12 codes of the smallest size (2 bits), plus one for the
    // start sample: 13.
    EXPECT_EQ(3 * 8 / 2 + 1, m_sounds.sounds[1].sampleCount);
    m->drop_ref();
}

TEST_F(SoundLoaders, AdpcmPacketsHold4096Samples)
{
    SwfWriter body = defineSoundHeader(1, 1, 3, true, false, 4097);
    body.ubits(0, 2).sbits(0, 16).ubits(0, 6);
    // The start sample counts as the first of the 4096, so only 4095 codes follow it before the
    // next packet header.
    for (int i = 1; i < 4096; ++i)
        body.ubits(0, 2); // +3 each, the index held at 0
    body.sbits(-5, 16).ubits(10, 6); // a packet that is only its header
    swf::movie_def_impl* m = load(SwfWriter::movie(SwfWriter().record(14, body.bytes()).showFrame().end().bytes()));
    ASSERT_EQ(1u, m_sounds.sounds.size());
    const std::vector<std::int16_t> samples = samplesOf(m_sounds.sounds[0]);
    ASSERT_EQ(4097u, samples.size());
    EXPECT_EQ(3, samples[1]);
    // Step 7 halved is 3, added 4095 times from 0, which makes 12285 and stays within 16 bits.
    EXPECT_EQ(4095 * 3, samples[4095]);
    EXPECT_EQ(-5, samples[4096]);
    EXPECT_EQ(44100, m_sounds.sounds[0].sampleRate);
    m->drop_ref();
}

TEST_F(SoundLoaders, AdpcmCountBeyondTheRecordIsBounded)
{
    SwfWriter body = defineSoundHeader(1, 1, 0, false, true, 0xFFFFFFF0u);
    // In stereo each channel has its own start sample and index, so the two headers and the code
    // size take 46 bits and no code follows.
    body.ubits(0, 2).sbits(1, 16).ubits(0, 6).sbits(2, 16).ubits(0, 6);
    swf::movie_def_impl* m = load(SwfWriter::movie(SwfWriter().record(14, body.bytes()).showFrame().end().bytes()));
    ASSERT_EQ(1u, m_sounds.sounds.size());
    EXPECT_LT(m_sounds.sounds[0].data.size(), 100u);
    // The count is printed unsigned; as a signed number 0xFFFFFFF0 would show as -16.
    EXPECT_EQ(1, countLogLines("define_sound_loader: sound 1 claims 4294967280 samples"));
    m->drop_ref();
}

TEST_F(SoundLoaders, FormatCodesPassedOn)
{
    struct FormatCase
    {
        int format;
        bool sixteenBit;
        int passed;
    };
    // The 16-bit flag turns format 3 into 7 but leaves 0 and 2 as they are. ADPCM comes out as 7
    // because it is decoded to 16 bits.
    const FormatCase cases[] = {{3, true, 7}, {3, false, 3}, {0, true, 0}, {2, true, 2}, {1, true, 7}};
    SwfWriter records;
    int id = 1;
    for (const FormatCase& c : cases)
    {
        // Ids rise with the table, so the sound at index i belongs to case i. The ADPCM case
        // claims 0 samples to reach the empty path.
        SwfWriter body = defineSoundHeader(id++, c.format, 2, c.sixteenBit, false, c.format == 1 ? 0 : 2);
        body.raw(SoundBytes{1, 2, 3, 4});
        records.record(14, body.bytes());
    }
    swf::movie_def_impl* m = load(SwfWriter::movie(records.showFrame().end().bytes()));
    ASSERT_EQ(5u, m_sounds.sounds.size());
    for (std::size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(cases[i].passed, m_sounds.sounds[i].format) << "case " << i;
        EXPECT_EQ(22050, m_sounds.sounds[i].sampleRate);
    }
    EXPECT_EQ((SoundBytes{1, 2, 3, 4}), m_sounds.sounds[0].data);
    // ADPCM with no samples reads the code size and hands an empty buffer.
    EXPECT_TRUE(m_sounds.sounds[4].data.empty());
    m->drop_ref();
}

TEST_F(SoundLoaders, StartSoundTagsPlayOrStopTheWholeHandle)
{
    // A handle above 65535 shows any narrowing to 16 bits on the way: 70000 would come back as
    // 4464.
    m_sounds.firstHandle = 70000;
    SwfWriter w;
    w.record(14, defineSoundHeader(4, 3, 0, false, false, 1).u8(9).bytes());
    // Play with 3 loops and an envelope, then stop, then an undefined id.
    w.record(15, SwfWriter().u16(4).ubits(0, 2).flag(false).flag(false).flag(true).flag(true).flag(false).flag(false)
                     .u16(3).u8(1).u32(10).u16(1).u16(2).bytes());
    // The bit after the two zero bits is the stop flag; with it set, the tag stops the handle
    // instead of playing it.
    w.record(15, SwfWriter().u16(4).ubits(0, 2).flag(true).ubits(0, 5).bytes());
    w.record(15, SwfWriter().u16(5).u8(0).bytes());
    w.showFrame().end();
    swf::movie_def_impl* m = load(SwfWriter::movie(w.bytes()));
    swf::execute_tag_list* tags = m->get_playlist(0);
    // The start-sound record for id 5 leaves a log line and no tag, so two of the three records
    // remain.
    ASSERT_EQ(2, tags->size());
    const swf::start_sound_tag* play = static_cast<swf::start_sound_tag*>((*tags)[0]);
    EXPECT_EQ(1, play->m_envelopes.size());
    EXPECT_EQ(10u, play->m_envelopes[0].m_mark44);
    // Cleared so that the comparison below holds only what executing the tags causes.
    m_sounds.calls.clear();
    for (int i = 0; i < tags->size(); ++i)
        (*tags)[i]->execute(nullptr);
    EXPECT_EQ((std::vector<std::string>{"play 70000 3", "stop 70000"}), m_sounds.calls);
    EXPECT_EQ(1, countLogLines("E:start_sound_loader: sound_id 5 is not defined\n"));

    m_sounds.calls.clear();
    m->drop_ref();
    // The samples go first, then the timeline's stream sound (none: -1).
    EXPECT_EQ((std::vector<std::string>{"delete 70000", "delete -1"}), m_sounds.calls);
}

TEST_F(SoundLoaders, StreamBlocksAreAppended)
{
    SwfWriter w;
    // An empty first frame puts the stream in frame 1, so the start frame checked below differs
    // from a zero default.
    w.showFrame();
    w.record(18, SwfWriter().u8(0).ubits(3, 4).ubits(1, 2).flag(true).flag(true).u16(10).bytes());
    w.record(19, {1, 2, 3});
    w.showFrame();
    w.record(19, {4, 5});
    // An empty block adds no bytes and doesn't disturb what was appended before it.
    w.record(19, {});
    w.showFrame().end();
    SwfWriter::Movie h;
    h.frameCount = 3;
    swf::movie_def_impl* m = load(SwfWriter::movie(w.bytes(), h));
    ASSERT_EQ(1u, m_sounds.sounds.size());
    EXPECT_EQ((SoundBytes{1, 2, 3, 4, 5}), m_sounds.sounds[0].data);
    EXPECT_EQ(11025, m_sounds.sounds[0].sampleRate);
    EXPECT_TRUE(m_sounds.sounds[0].stereo);
    EXPECT_EQ(0, m->m_ss_id);
    // The movie keeps the format code as written, 3, even with the 16-bit flag set.
    EXPECT_EQ(3, m->m_ss_format);
    EXPECT_EQ(1, m->m_ss_start);
    m->drop_ref();
}

TEST_F(SoundLoaders, WithoutHandlerNothingIsMadeAndNothingLogged)
{
    swf::set_sound_handler(nullptr);
    SwfWriter w;
    w.record(14, defineSoundHeader(4, 3, 0, false, false, 1).u8(9).bytes());
    w.record(15, SwfWriter().u16(4).u8(0).bytes());
    w.record(18, SwfWriter().u8(0).ubits(3, 4).ubits(1, 2).flag(true).flag(true).u16(10).bytes());
    w.record(19, {1, 2, 3});
    w.showFrame().end();
    swf::movie_def_impl* m = load(SwfWriter::movie(w.bytes()));
    EXPECT_EQ(nullptr, m->get_sound_sample(4));
    // The start-sound record is dropped too, and without the "not defined" line that an unknown id
    // gets when a handler is present.
    EXPECT_EQ(0, m->get_playlist(0)->size());
    EXPECT_TRUE(logLines().empty());
    m->drop_ref();
}

TEST_F(SoundLoaders, ClosedHandlerIsNotHandedOut)
{
    EXPECT_EQ(&m_sounds, swf::get_sound_handler());
    m_sounds.open = false;
    // The usual getter hides a handler that isn't open, while the stored getter below still
    // returns it.
    EXPECT_EQ(nullptr, swf::get_sound_handler());
    EXPECT_EQ(&m_sounds, swf::get_stored_sound_handler());
    EXPECT_EQ(5512, swf::get_sample_rate(0));
}

} // namespace

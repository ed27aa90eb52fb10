/*
 * Turns a movie's sound records into calls on the one installed sound handler, the pointer all of
 * this code shares. A defined sound has its bytes gathered, is decoded here if it is ADPCM, and
 * goes to the handler, whose handle is kept in a sample registered under the sound's id. A start
 * record looks that sample up and leaves a tag that plays or stops the handle when executed, so
 * the definition has to be loaded first. Streamed sound takes another path: the head creates an
 * empty sound and later blocks append to it.
 */
#include "movie/sound.h"

#include "base/ev_file.h"
#include "movie/log.h"
#include "movie/movie_definition.h"
#include "movie/sound_sample.h"
#include "movie/stream.h"

#include <vector>

namespace swf
{

namespace
{

// Null means no sound. The pointer is only stored, never deleted here, so whoever installs a
// handler keeps ownership and must take it out before destroying it.
sound_handler* s_sound_handler = nullptr;

const int s_sample_rate_table[4] = {5512, 11025, 22050, 44100};

// Step sizes by step index; the 89 entries are why the decoder holds its index within 0 to 88.
const int s_adpcm_step_table[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Step index changes by code magnitude, the sign bit left out, so each table has half as many
// entries as its code width has codes. Small magnitudes shrink the step, large ones grow it.
const int s_adpcm_index_2[2] = {-1, 2};
const int s_adpcm_index_3[4] = {-1, -1, 2, 4};
const int s_adpcm_index_4[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
const int s_adpcm_index_5[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
const int* const s_adpcm_index_tables[4] = {s_adpcm_index_2, s_adpcm_index_3, s_adpcm_index_4, s_adpcm_index_5};

// Decodes `sample_count` samples per channel into `out` (interleaved).
void adpcm_decode(stream* in, int sample_count, bool stereo, std::int16_t* out)
{
    // The width is 2 to 5 bits and is read once, ahead of the first packet; it holds for all
    // packets.
    const int code_bits = in->read_uint(2) + 2;
    const int* index_table = s_adpcm_index_tables[code_bits - 2];
    const int sign_bit = 1 << (code_bits - 1);
    const int channels = stereo ? 2 : 1;
    int remaining = sample_count;
    while (remaining > 0)
    {
        // A packet covers up to 4096 samples per channel and restarts the predictor from its own
        // header. 5000 samples come as packets of 4096 and 904.
        const int packet = remaining < 4096 ? remaining : 4096;
        int sample[2] = {0, 0};
        int index[2] = {0, 0};
        for (int c = 0; c < channels; ++c)
        {
            sample[c] = in->read_sint(16);
            index[c] = in->read_uint(6);
            if (index[c] > 88)
                index[c] = 88;
            *out++ = static_cast<std::int16_t>(sample[c]);
        }
        // Starts at 1 because the header's sample was already written as the packet's first.
        // Channels alternate code by code, which gives the interleaved output directly.
        for (int i = 1; i < packet; ++i)
        {
            for (int c = 0; c < channels; ++c)
            {
                const int code = in->read_uint(code_bits);
                const int step = s_adpcm_step_table[index[c]];
                const int magnitude = code & (sign_bit - 1);
                // With 4-bit codes, step 7 and code 5, this is (11 * 7) >> 3 = 9, and the index
                // then rises by 4, to a step of 11 if it was 0. The sign is applied after the
                // shift, so code 13 gives exactly -9.
                int delta = ((2 * magnitude + 1) * step) >> (code_bits - 1);
                if (code & sign_bit)
                    delta = -delta;
                sample[c] += delta;
                if (sample[c] < -32768)
                    sample[c] = -32768;
                else if (sample[c] > 32767)
                    sample[c] = 32767;
                *out++ = static_cast<std::int16_t>(sample[c]);
                index[c] += index_table[magnitude];
                if (index[c] < 0)
                    index[c] = 0;
                else if (index[c] > 88)
                    index[c] = 88;
            }
        }
        remaining -= packet;
    }
}

} // namespace

void set_sound_handler(sound_handler* handler)
{
    s_sound_handler = handler;
}

sound_handler* get_sound_handler()
{
    // A handler that is installed but not open is reported as none. The loaders here test the
    // stored pointer instead, so sounds are still handed to a handler that is not open.
    return s_sound_handler && s_sound_handler->is_open() ? s_sound_handler : nullptr;
}

sound_handler* get_stored_sound_handler()
{
    return s_sound_handler;
}

int get_sample_rate(int index)
{
    // The mask keeps any index inside the table: 5 reads entry 1, 11025.
    return s_sample_rate_table[index & 3];
}

sound_sample::~sound_sample()
{
    if (s_sound_handler)
        s_sound_handler->delete_sound(m_sound_handler_id);
}

void define_sound_loader(stream* in, int, movie_definition_sub* m)
{
    const int id = in->read_u16();
    const int format = in->read_uint(4);
    const int rate = in->read_uint(2);
    const bool sixteen_bit = in->read_uint(1) != 0;
    const bool stereo = in->read_uint(1) != 0;
    // Without a handler the sound is not registered at all, which is why a start record that finds
    // no sample logs an error only when a handler is installed.
    std::uint32_t sample_count = static_cast<std::uint32_t>(in->read_u32());
    if (!s_sound_handler)
        return;

    // The record's bytes, read in pieces up to its end, or the file's when
    // the record claims more than the file holds (the position stops there:
    // byte by byte this would never end, and sizes taken from the claim
    // would ask for memory the file cannot fill).
    in->align();
    const std::int64_t record_bytes = static_cast<std::int64_t>(in->get_tag_end_position()) - in->get_position();
    std::vector<std::uint8_t> bytes;
    ev_file* input = in->get_input();
    std::int64_t left = record_bytes;
    std::uint8_t chunk[4096];
    while (left > 0)
    {
        const int want =
            left < static_cast<std::int64_t>(sizeof chunk) ? static_cast<int>(left) : static_cast<int>(sizeof chunk);
        const int got = input->read_bytes(chunk, want);
        if (got <= 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + got);
        left -= got;
        if (got < want)
            break;
    }

    std::vector<std::uint8_t> data;
    int passed_format = format;
    if (format == 1)
    {
        // The count comes from the file: no more samples than the record's
        // bits can code (a header sample per packet, then 2 bits or more).
        const int channels = stereo ? 2 : 1;
        // For 100 bytes this allows 800 / 2 + 1 = 401 mono samples, or 800 / 4 + 1 = 201 per
        // channel in stereo.
        const std::int64_t most = static_cast<std::int64_t>(bytes.size()) * 8 / (2 * channels) + 1;
        if (static_cast<std::int64_t>(sample_count) > most)
        {
            log_error("define_sound_loader: sound %d claims %u samples; kept to %lld\n", id, sample_count,
                      static_cast<long long>(most));
            sample_count = static_cast<std::uint32_t>(most);
        }
        // Sized in bytes, two for each 16-bit sample of each channel; the decoder writes exactly
        // this much and does no bounds check of its own.
        data.resize(static_cast<std::size_t>(sample_count) * 2 * channels);
        ev_file held(ev_file::memory_buffer, static_cast<int>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
        stream packets(&held);
        adpcm_decode(&packets, static_cast<int>(sample_count), stereo, reinterpret_cast<std::int16_t*>(data.data()));
        passed_format = 7;
    }
    else
    {
        // Other formats are passed on undecoded. Only 16-bit format 3 is relabelled, to the same 7
        // that decoded ADPCM gets; 8-bit data stays 3.
        data.swap(bytes);
        if (format == 3 && sixteen_bit)
            passed_format = 7;
    }
    const int handle = s_sound_handler->create_sound(data.empty() ? nullptr : data.data(), static_cast<int>(data.size()),
                                                     static_cast<int>(sample_count), passed_format,
                                                     get_sample_rate(rate), stereo);
    // Held while offered: a sprite refuses it, and then it is freed here.
    smart_ptr<sound_sample> sample = new sound_sample(m->get_player(), handle);
    m->add_sound_sample(id, sample.get_ptr());
}

void start_sound_tag::read(stream* in)
{
    in->read_uint(2);
    m_stop_playback = in->read_uint(1) != 0;
    in->read_uint(1); // no multiple
    const bool has_envelope = in->read_uint(1) != 0;
    const bool has_loops = in->read_uint(1) != 0;
    const bool has_out_point = in->read_uint(1) != 0;
    const bool has_in_point = in->read_uint(1) != 0;
    // The optional fields follow in the reverse order of their flags. The in and out points are
    // read only to be dropped, since skipping the reads would shift the loop count and envelope.
    if (has_in_point)
        in->read_u32();
    if (has_out_point)
        in->read_u32();
    if (has_loops)
        m_loop_count = in->read_u16();
    if (has_envelope)
    {
        const int count = in->read_u8();
        for (int i = 0; i < count && in->get_position() < in->get_tag_end_position(); ++i)
        {
            sound_envelope e;
            e.m_mark44 = static_cast<std::uint32_t>(in->read_u32());
            e.m_level0 = static_cast<std::uint16_t>(in->read_u16());
            e.m_level1 = static_cast<std::uint16_t>(in->read_u16());
            m_envelopes.push_back(e);
        }
    }
}

void start_sound_tag::execute(character*)
{
    // The handler is looked up at playback, not remembered from loading, so it may have been
    // removed since.
    if (!s_sound_handler)
        return;
    if (m_stop_playback)
        s_sound_handler->stop_sound(m_handler_id);
    else
        s_sound_handler->play_sound(m_handler_id, m_loop_count);
}

void start_sound_loader(stream* in, int, movie_definition_sub* m)
{
    const int id = in->read_u16();
    sound_sample* sample = m->get_sound_sample(id);
    if (!sample)
    {
        if (s_sound_handler)
            log_error("start_sound_loader: sound_id %d is not defined\n", id);
        return;
    }
    start_sound_tag* tag = new start_sound_tag();
    tag->read(in);
    // The whole handle: a back end's handles need not fit 16 bits.
    tag->m_handler_id = sample->m_sound_handler_id;
    m->add_execute_tag(tag);
}

void sound_stream_head_loader(stream* in, int, movie_definition_sub* m)
{
    in->read_u8(); // playback settings
    const int format = in->read_uint(4);
    const int rate = in->read_uint(2);
    in->read_uint(1); // 16-bit samples
    const bool stereo = in->read_uint(1) != 0;
    const int sample_count = in->read_u16();
    if (format == 2)
        in->read_s16(); // latency seek
    if (s_sound_handler)
    {
        // Created with no data; the block loader fills it through m_ss_id and uses the stored
        // format to know what precedes the data in each block.
        m->m_ss_id = s_sound_handler->create_sound(nullptr, 0, sample_count, format, get_sample_rate(rate), stereo);
        m->m_ss_format = format;
    }
}

void sound_stream_block_loader(stream* in, int, movie_definition_sub* m)
{
    if (m->m_ss_id < 0)
        return;
    // Only the first block sets the start frame; -1 marks that none has come yet.
    if (m->m_ss_start == -1)
        m->m_ss_start = m->get_loading_frame();
    if (m->m_ss_format == 2)
    {
        // Format 2 blocks open with these four bytes, which are taken off so that the handler
        // receives only the sound data.
        in->read_u16(); // samples in the block
        in->read_s16(); // seek
    }
    // Up to the block's end or the file's, whichever comes first: a block
    // claiming more than the file holds would otherwise be read byte by
    // byte at the end of the file for ever.
    in->align();
    std::vector<std::uint8_t> data;
    ev_file* input = in->get_input();
    std::int64_t left = static_cast<std::int64_t>(in->get_tag_end_position()) - in->get_position();
    std::uint8_t chunk[4096];
    while (input && left > 0)
    {
        const int want =
            left < static_cast<std::int64_t>(sizeof chunk) ? static_cast<int>(left) : static_cast<int>(sizeof chunk);
        const int got = input->read_bytes(chunk, want);
        if (got <= 0)
            break;
        data.insert(data.end(), chunk, chunk + got);
        left -= got;
    }
    if (s_sound_handler)
        s_sound_handler->append_sound(m->m_ss_id, data.empty() ? nullptr : data.data(), static_cast<int>(data.size()));
}

} // namespace swf

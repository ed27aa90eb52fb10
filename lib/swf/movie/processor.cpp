/*
 * Plays a movie through to its last frame without a viewer, and rewrites a SWF file uncompressed,
 * optionally without its image data. Playing advances in small steps and pushes the movie on when
 * it stops or jumps back; the precompute step does this on a new instance with the global render
 * and sound handlers switched off. Rewriting reads the input once, forwards, copying record by
 * record, and fills in lengths afterwards, so the output must allow its position to be set.
 */
#include "movie/processor.h"

#include "base/ev_file.h"
#include "base/smart_ptr.h"
#include "base/zlib_adapter.h"
#include "display/root.h"
#include "movie/log.h"
#include "movie/movie_def_impl.h"
#include "movie/sound.h"
#include "render/render_handler.h"

#include <cstdint>
#include <memory>

namespace swf
{

namespace
{

// Steps of 0.01 seconds on one frame, playing, before the movie counts as
// stuck: a minute of movie time.
const int k_max_steps_on_a_frame = 6000;

// Reports loops and stuck frames to the log; kicks and stalls keep the behaviour of the base
// class.
class logging_listener : public play_through_listener
{
public:
    void looped_back(int frame) override { log_error("loop back; jumping to frame %d\n", frame); }
    void stuck(int frame) override
    {
        log_error("movie does not leave frame %d; giving up on playing it through\n", frame);
    }
};

} // namespace

// Returns once the last frame is reached, after eleven kicks without a normal step between them,
// or after too many steps on one frame. With no listener given, a plain base one takes the calls.
void play_through(root* r, play_through_listener* listener)
{
    if (!r)
        return;
    // Keeps the root alive until the return, even if playing it drops the other references.
    const smart_ptr<root> hold(r);
    play_through_listener quiet;
    if (!listener)
        listener = &quiet;
    movie_definition* def = r->get_movie_definition();
    // Frames count from 0. Without a definition the movie counts as one frame, so the loop ends
    // after its first step.
    const int last_frame = (def ? def->get_frame_count() : 1) - 1;
    int kicks = 0;
    int steps_here = 0;
    for (;;)
    {
        const int last = r->get_current_frame();
        r->advance(0.01f, false);
        r->display();
        const int now = r->get_current_frame();
        if (now >= last_frame)
            return;
        // A stopped movie is sent to the frame after the one it was on before this step and set
        // playing again. The listener hears 0 for the first kick and 10 for the eleventh, which is
        // followed by the stall.
        if (r->get_play_state() == character::STOP)
        {
            listener->kicked(kicks);
            r->goto_frame(last + 1);
            r->set_play_state(character::PLAY);
            ++kicks;
            if (kicks > 10)
            {
                listener->stalled();
                return;
            }
            steps_here = 0;
        }
        else if (now < last)
        {
            // A jump back, say from frame 12 to 3, is overruled by going on to frame 13, so that
            // later frames get their turn.
            listener->looped_back(last);
            r->goto_frame(last + 1);
            steps_here = 0;
        }
        else
        {
            // A normal step ends a run of kicks, so stops spread over a long movie don't add up to
            // a stall. The step count grows only while the frame stays the same.
            kicks = 0;
            steps_here = now == last ? steps_here + 1 : 0;
            if (steps_here >= k_max_steps_on_a_frame)
            {
                listener->stuck(now);
                return;
            }
        }
    }
}

void precompute_cached_data(movie_definition* movie)
{
    // Both handlers are global, so they are saved here and put back at the end on success and
    // failure alike. An early return added in between would leave the program without them.
    render_handler* saved_renderer = get_render_handler();
    sound_handler* saved_sounds = get_stored_sound_handler();
    set_render_handler(nullptr);
    set_sound_handler(nullptr);
    // The cast is unchecked, so the null test and is(7) must come before it.
    root* r = movie && movie->is(7) ? static_cast<movie_def_impl*>(movie)->create_instance() : nullptr;
    if (!r)
    {
        log_error("error: precompute_cached_data can't create instance of movie\n");
    }
    else
    {
        logging_listener listener;
        play_through(r, &listener);
        // create_instance's reference.
        r->drop_ref();
    }
    set_render_handler(saved_renderer);
    set_sound_handler(saved_sounds);
}

namespace tools
{

namespace
{

// Reads exactly n bytes from `in` and writes them to `out` (null: drops
// them) in pieces; false when the input ends first. Nothing is sought: a
// compressed input is read forward only, once.
bool processor_copy_forward(ev_file* out, ev_file* in, long long n)
{
    // A count of 40000 is copied as 16384, 16384 and 7232 bytes. A count of 0 succeeds without
    // reading.
    unsigned char chunk[16384];
    while (n > 0)
    {
        const int want = n < static_cast<long long>(sizeof chunk) ? static_cast<int>(n) : static_cast<int>(sizeof chunk);
        const int got = in->read_bytes(chunk, want);
        // The bytes of a short read are still written before the failure is returned, so the
        // output may end with part of a record.
        if (got > 0 && out)
            out->write_bytes(chunk, got);
        if (got != want)
            return false;
        n -= got;
    }
    return true;
}

// Goes back to the old position afterwards, so that the next write appends instead of overwriting
// what follows the patched field.
void processor_write_le32_at(ev_file* out, int position, std::uint32_t value)
{
    const int end = out->tell();
    out->set_position(position);
    out->write_le32(value);
    out->set_position(end);
}

} // namespace

void write_placeholder_bitmap(ev_file* out, unsigned short character_id)
{
    // A length field of 0x3F announces the long form, with a 32-bit length after it. That length
    // is patched last and doesn't count itself: 2 + 1 + 2 + 2 + 12 = 19 bytes. The character id is
    // kept, so records that refer to the image still find a character.
    out->write_le16((20 << 6) | 0x3F);
    const int length_at = out->tell();
    out->write_le32(0);
    out->write_le16(character_id);
    out->write_byte(4);
    out->write_le16(2);
    out->write_le16(1);
    // Four zero bytes deflated: one row of two 15-bit pixels, padded to 32 bits.
    const unsigned char pixels[12] = {0x78, 0x9C, 0x63, 0x60, 0x60, 0x60, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01};
    out->write_bytes(pixels, sizeof pixels);
    processor_write_le32_at(out, length_at, static_cast<std::uint32_t>(out->tell() - length_at - 4));
}

// Returns 0 on success and 1 on failure. After a failure past the header, the output holds what
// was copied so far, with its file length still 0.
int process_swf(ev_file* out, ev_file* in, const process_options& options)
{
    const int start = in->tell();
    const std::uint32_t header = in->read_le32();
    const std::uint32_t file_length = in->read_le32();
    // Read as little-endian, the three signature letters are the low bytes and the version is the
    // top one.
    const std::uint32_t signature = header & 0x00FFFFFF;
    const std::uint32_t plain = 'F' | ('W' << 8) | ('S' << 16);
    const std::uint32_t compressed = 'C' | ('W' << 8) | ('S' << 16);
    if (signature != plain && signature != compressed)
    {
        log_error("swf::movie_def_impl::read() -- file does not start with a SWF header!\n");
        return 1;
    }

    std::unique_ptr<ev_file> inflater;
    ev_file* reader = in;
    long long end = static_cast<long long>(start) + file_length;
    if (signature == compressed)
    {
        inflater.reset(zlib_adapter::make_inflater(in));
        reader = inflater.get();
        // The announced length counts the 8 bytes already read, but positions in the inflated data
        // start after them. A length of 1000 thus ends at 992 here, and at start + 1000 in a plain
        // file.
        end = static_cast<long long>(file_length) - 8;
    }
    if (options.m_zip_whole_file)
        log_error("swf::tools::process_swf(): options.m_zip_whole_file is not implemented!  Output will not be "
                  "zipped.\n");

    // The output keeps the input's version: records such as clip actions
    // are read by rules that depend on it.
    const int out_start = out->tell();
    const unsigned char out_header[4] = {'F', 'W', 'S', static_cast<unsigned char>(header >> 24)};
    out->write_bytes(out_header, 4);
    const int length_at = out->tell();
    out->write_le32(0);

    // Movie header: the frame rectangle (5 + 4 n bits, n in its first five
    // bits), then the frame rate and count.
    unsigned char movie_header[17 + 4];
    if (reader->read_bytes(movie_header, 1) != 1)
    {
        log_error("swf::tools::process_swf() -- unable to copy header data!\n");
        return 1;
    }
    const int rect_bits = 5 + 4 * (movie_header[0] >> 3);
    const int header_bytes = (rect_bits + 7) / 8 + 4;
    if (reader->read_bytes(movie_header + 1, header_bytes - 1) != header_bytes - 1)
    {
        out->write_bytes(movie_header, 1);
        log_error("swf::tools::process_swf() -- unable to copy header data!\n");
        return 1;
    }
    out->write_bytes(movie_header, header_bytes);

    while (reader->tell() < end)
    {
        // The record header as the input has it (short or long form).
        unsigned char record_header[6];
        if (reader->read_bytes(record_header, 2) != 2)
        {
            log_error("swf::tools::process_swf() -- error copying tag!\n");
            return 1;
        }
        // The type is in the upper ten bits and the length in the lower six: bytes 0x43 0x02 make
        // 0x0243, type 9 with 3 bytes of content.
        const int code = record_header[0] | (record_header[1] << 8);
        const int tag_type = code >> 6;
        long long length = code & 0x3F;
        int record_header_size = 2;
        if (length == 0x3F)
        {
            if (reader->read_bytes(record_header + 2, 4) != 4)
            {
                log_error("swf::tools::process_swf() -- error copying tag!\n");
                return 1;
            }
            length = static_cast<std::int32_t>(record_header[2] | (record_header[3] << 8) | (record_header[4] << 16) |
                                               (static_cast<std::uint32_t>(record_header[5]) << 24));
            record_header_size = 6;
        }
        // A negative length is an empty record, as for the player's reader.
        if (length < 0)
            length = 0;

        const bool image = tag_type == 6 || tag_type == 20 || tag_type == 21 || tag_type == 35 || tag_type == 36;
        // A record of type 8 vanishes entirely, while an image is replaced under its own id. An
        // image too short to hold an id gets a placeholder with id 0.
        if (options.m_remove_image_data && (tag_type == 8 || image))
        {
            // Read through (dropped); an image leaves its placeholder.
            unsigned char id_bytes[2] = {0, 0};
            long long skipped = 0;
            if (length >= 2)
            {
                skipped = reader->read_bytes(id_bytes, 2);
            }
            const bool whole =
                skipped == (length >= 2 ? 2 : 0) && processor_copy_forward(nullptr, reader, length - skipped);
            if (!whole)
            {
                log_error("swf::tools::process_swf() -- error copying tag!\n");
                return 1;
            }
            if (image)
                write_placeholder_bitmap(out, static_cast<unsigned short>(id_bytes[0] | (id_bytes[1] << 8)));
        }
        else
        {
            // The header is written back byte for byte, so a record keeps its long form even where
            // the short one would do.
            out->write_bytes(record_header, record_header_size);
            if (!processor_copy_forward(out, reader, length))
            {
                log_error("swf::tools::process_swf() -- error copying tag!\n");
                return 1;
            }
        }

        // An End record before the announced end stops the copy and drops the rest. The result
        // still counts as a success, and the length below is patched as usual.
        if (tag_type == 0 && reader->tell() != end)
        {
            log_msg("warning: process_swf() hit stream-end tag, but not at the end of the file yet; stopping for "
                    "safety\n");
            break;
        }
    }

    // The length is measured from where this output began, so it includes the 8 header bytes and
    // is right even if the stream already held other data.
    processor_write_le32_at(out, length_at, static_cast<std::uint32_t>(out->tell() - out_start));
    return 0;
}

} // namespace tools
} // namespace swf

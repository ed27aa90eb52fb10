#include "base/zlib_adapter.h"

#include <zlib.h>

#include <cstring>

namespace swf
{
namespace zlib_adapter
{

namespace
{
const int kInflaterInputSize = 4096;

struct inflater_state
{
    ev_file* source;
    z_stream zstream;
    int start_position;
    int position;
    bool at_end;
    unsigned char input_buffer[kInflaterInputSize];
    int error;
    // Inflated bytes not yet delivered: reads smaller than a block are
    // served from here, so the SWF reader's 1- to 4-byte reads do not each
    // pay for a call of inflate.
    unsigned char output_buffer[kInflaterInputSize];
    int output_begin;
    int output_end;
};

// Inflates up to bytes into dst; the bytes produced (the logical position
// is the caller's to advance).
int inflateRaw(inflater_state* s, void* dst, int bytes)
{
    if (s->error || s->at_end || bytes <= 0)
        return 0;
    s->zstream.next_out = static_cast<Bytef*>(dst);
    s->zstream.avail_out = static_cast<uInt>(bytes);
    for (;;)
    {
        if (s->zstream.avail_in == 0)
        {
            const int got = s->source->read_bytes(s->input_buffer, kInflaterInputSize);
            if (got <= 0)
            {
                // The source ended before the deflated data did.
                s->error = 1;
                break;
            }
            s->zstream.next_in = s->input_buffer;
            s->zstream.avail_in = static_cast<uInt>(got);
        }
        const int result = inflate(&s->zstream, Z_SYNC_FLUSH);
        if (result == Z_STREAM_END)
        {
            s->at_end = true;
            break;
        }
        if (result != Z_OK)
        {
            s->error = 1;
            break;
        }
        if (s->zstream.avail_out == 0)
            break;
    }
    return bytes - static_cast<int>(s->zstream.avail_out);
}

// Delivers up to bytes: first what is buffered, then large remainders
// straight into the caller's memory and small ones through the buffer.
int inflateIntoCaller(inflater_state* s, void* dst, int bytes)
{
    unsigned char* out = static_cast<unsigned char*>(dst);
    int delivered = 0;
    while (delivered < bytes)
    {
        const int buffered = s->output_end - s->output_begin;
        if (buffered > 0)
        {
            const int n = buffered < bytes - delivered ? buffered : bytes - delivered;
            std::memcpy(out + delivered, s->output_buffer + s->output_begin, static_cast<size_t>(n));
            s->output_begin += n;
            delivered += n;
            continue;
        }
        const int wanted = bytes - delivered;
        if (wanted >= kInflaterInputSize)
        {
            const int produced = inflateRaw(s, out + delivered, wanted);
            delivered += produced;
            break;
        }
        s->output_begin = 0;
        s->output_end = inflateRaw(s, s->output_buffer, kInflaterInputSize);
        if (s->output_end == 0)
            break;
    }
    s->position += delivered;
    return delivered;
}

int inflate_read(void* dst, int bytes, void* appdata)
{
    return inflateIntoCaller(static_cast<inflater_state*>(appdata), dst, bytes);
}

int inflate_write(const void*, int, void*)
{
    return 0;
}

void restartInflation(inflater_state* s)
{
    s->output_begin = 0;
    s->output_end = 0;
    s->at_end = false;
    s->error = 0;
    if (inflateReset(&s->zstream) != Z_OK)
        s->error = 1;
    s->zstream.next_in = nullptr;
    s->zstream.avail_in = 0;
    s->zstream.next_out = nullptr;
    s->zstream.avail_out = 0;
    s->source->set_position(s->start_position);
    s->position = 0;
}

int inflate_seek(int target, void* appdata)
{
    inflater_state* s = static_cast<inflater_state*>(appdata);
    if (target < s->position)
        restartInflation(s);
    unsigned char scratch[kInflaterInputSize];
    while (s->position < target)
    {
        int ask = target - s->position;
        if (ask > kInflaterInputSize)
            ask = kInflaterInputSize;
        if (inflateIntoCaller(s, scratch, ask) == 0)
            break;
    }
    return s->position == target ? 0 : ev_file::SEEK_ERROR;
}

int inflate_seek_to_end(void* appdata)
{
    inflater_state* s = static_cast<inflater_state*>(appdata);
    unsigned char scratch[kInflaterInputSize];
    while (inflateIntoCaller(s, scratch, kInflaterInputSize) > 0)
    {
    }
    return s->error ? ev_file::SEEK_ERROR : 0;
}

int inflate_tell(const void* appdata)
{
    return static_cast<const inflater_state*>(appdata)->position;
}

bool inflate_get_eof(void* appdata)
{
    // The end of the data is reached once zlib has ended the stream and
    // every byte it produced has been delivered.
    const inflater_state* s = static_cast<inflater_state*>(appdata);
    return s->at_end && s->output_begin == s->output_end;
}

int inflate_close(void* appdata)
{
    inflater_state* s = static_cast<inflater_state*>(appdata);
    if (s->zstream.avail_in > 0)
        s->source->set_position(s->source->tell() - static_cast<int>(s->zstream.avail_in));
    const int result = inflateEnd(&s->zstream) == Z_OK ? 0 : ev_file::CLOSE_ERROR;
    SwfFree(s);
    return result;
}
} // namespace

ev_file* make_inflater(ev_file* source)
{
    inflater_state* s = static_cast<inflater_state*>(SwfAlloc(sizeof(inflater_state), MEM_HINT_DEFAULT));
    std::memset(s, 0, sizeof *s);
    s->source = source;
    s->start_position = source->tell();
    if (inflateInit(&s->zstream) != Z_OK)
        s->error = 1;
    return SWF_NEW ev_file(s, inflate_read, inflate_write, inflate_seek, inflate_seek_to_end, inflate_tell,
                           inflate_get_eof, inflate_close);
}

int inflater_error(ev_file* inflater)
{
    if (inflater->get_read_func() != inflate_read || !inflater->get_app_data())
        return -1;
    return static_cast<inflater_state*>(inflater->get_app_data())->error;
}

} // namespace zlib_adapter
} // namespace swf

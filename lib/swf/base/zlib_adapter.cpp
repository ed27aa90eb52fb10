#include "base/zlib_adapter.h"

#include "base/zlib_data.h"

#include <zlib.h>

#include <cstring>
#include <new>

namespace swf
{
namespace zlib_adapter
{

namespace
{
// Deflated bytes read from the source at a time: zlib decodes the last
// few bytes of every piece of input on its slow path, so pieces are large.
const int kInflaterInputSize = 32768;
// Inflated bytes kept for small reads; reads of kInflaterDirectSize or
// more are inflated straight into the caller's memory.
const int kInflaterOutputSize = 32768;
const int kInflaterDirectSize = 4096;

struct inflater_state
{
    ev_file* source;
    zlib_data_inflater zlib;
    int start_position;
    // Inflated bytes produced so far: delivered ones and those still
    // waiting in the output buffer. The logical position is this less what
    // the window still holds.
    int position;
    bool at_end;
    unsigned char input_buffer[kInflaterInputSize];
    int error;
    // Inflated bytes not yet delivered, shown to the stream as its read
    // window (which the stream holds): reads smaller than what is buffered
    // are copied from here by the stream itself, so the SWF reader's 1- to
    // 4-byte reads pay neither a call of inflate nor a call through the
    // back end.
    unsigned char output_buffer[kInflaterOutputSize];
    ev_file::read_window* window;
};

int buffered(const inflater_state* s)
{
    return static_cast<int>(s->window->end - s->window->next);
}

int logical_position(const inflater_state* s)
{
    return s->position - buffered(s);
}

// Inflates up to bytes into dst; the bytes produced (the caller counts them).
int inflateRaw(inflater_state* s, void* dst, int bytes)
{
    if (s->error || s->at_end || bytes <= 0)
        return 0;
    s->zlib.stream.next_out = static_cast<Bytef*>(dst);
    s->zlib.stream.avail_out = static_cast<uInt>(bytes);
    for (;;)
    {
        if (s->zlib.stream.avail_in == 0)
        {
            const int got = s->source->read_bytes(s->input_buffer, kInflaterInputSize);
            if (got <= 0)
            {
                // The source ended before the deflated data did.
                s->error = 1;
                break;
            }
            s->zlib.stream.next_in = s->input_buffer;
            s->zlib.stream.avail_in = static_cast<uInt>(got);
        }
        const int result = s->zlib.inflate(Z_SYNC_FLUSH);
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
        if (s->zlib.stream.avail_out == 0)
            break;
    }
    return bytes - static_cast<int>(s->zlib.stream.avail_out);
}

// Delivers up to bytes: first what is buffered, then large remainders
// straight into the caller's memory and small ones through the buffer.
int inflateIntoCaller(inflater_state* s, void* dst, int bytes)
{
    unsigned char* out = static_cast<unsigned char*>(dst);
    int delivered = 0;
    while (delivered < bytes)
    {
        const int waiting = buffered(s);
        if (waiting > 0)
        {
            const int n = waiting < bytes - delivered ? waiting : bytes - delivered;
            std::memcpy(out + delivered, s->window->next, static_cast<size_t>(n));
            s->window->next += n;
            delivered += n;
            continue;
        }
        const int wanted = bytes - delivered;
        if (wanted >= kInflaterDirectSize)
        {
            const int produced = inflateRaw(s, out + delivered, wanted);
            s->position += produced;
            delivered += produced;
            break;
        }
        const int produced = inflateRaw(s, s->output_buffer, kInflaterOutputSize);
        s->window->next = s->output_buffer;
        s->window->end = s->output_buffer + produced;
        s->position += produced;
        if (produced == 0)
            break;
    }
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
    s->window->next = s->output_buffer;
    s->window->end = s->output_buffer;
    s->at_end = false;
    s->error = 0;
    if (s->zlib.reset() != Z_OK)
        s->error = 1;
    s->zlib.stream.next_in = nullptr;
    s->zlib.stream.avail_in = 0;
    s->zlib.stream.next_out = nullptr;
    s->zlib.stream.avail_out = 0;
    s->source->set_position(s->start_position);
    s->position = 0;
}

int inflate_seek(int target, void* appdata)
{
    inflater_state* s = static_cast<inflater_state*>(appdata);
    if (target < logical_position(s))
        restartInflation(s);
    unsigned char scratch[kInflaterDirectSize];
    while (logical_position(s) < target)
    {
        int ask = target - logical_position(s);
        if (ask > kInflaterDirectSize)
            ask = kInflaterDirectSize;
        if (inflateIntoCaller(s, scratch, ask) == 0)
            break;
    }
    return logical_position(s) == target ? 0 : ev_file::SEEK_ERROR;
}

int inflate_seek_to_end(void* appdata)
{
    inflater_state* s = static_cast<inflater_state*>(appdata);
    unsigned char scratch[kInflaterDirectSize];
    while (inflateIntoCaller(s, scratch, kInflaterDirectSize) > 0)
    {
    }
    return s->error ? ev_file::SEEK_ERROR : 0;
}

int inflate_tell(const void* appdata)
{
    return logical_position(static_cast<const inflater_state*>(appdata));
}

bool inflate_get_eof(void* appdata)
{
    // The end of the data is reached once zlib has ended the stream and
    // every byte it produced has been delivered.
    const inflater_state* s = static_cast<inflater_state*>(appdata);
    return s->at_end && buffered(s) == 0;
}

int inflate_close(void* appdata)
{
    inflater_state* s = static_cast<inflater_state*>(appdata);
    if (s->zlib.stream.avail_in > 0)
        s->source->set_position(s->source->tell() - static_cast<int>(s->zlib.stream.avail_in));
    const int result = s->zlib.init_result() == Z_OK ? 0 : ev_file::CLOSE_ERROR;
    s->~inflater_state();
    SwfFree(s);
    return result;
}
} // namespace

ev_file* make_inflater(ev_file* source)
{
    inflater_state* s = new (SwfAlloc(sizeof(inflater_state), MEM_HINT_DEFAULT)) inflater_state();
    s->source = source;
    s->start_position = source->tell();
    if (s->zlib.init_result() != Z_OK)
        s->error = 1;
    ev_file* inflater = SWF_NEW ev_file(s, inflate_read, inflate_write, inflate_seek, inflate_seek_to_end,
                                        inflate_tell, inflate_get_eof, inflate_close);
    s->window = inflater->get_read_window();
    s->window->next = s->output_buffer;
    s->window->end = s->output_buffer;
    return inflater;
}

int inflater_error(ev_file* inflater)
{
    if (inflater->get_read_func() != inflate_read || !inflater->get_app_data())
        return -1;
    return static_cast<inflater_state*>(inflater->get_app_data())->error;
}

} // namespace zlib_adapter
} // namespace swf

/*
 * Gives one stream interface over several kinds of byte source. Each constructor installs
 * callbacks and the m_appdata state they work on; the methods forward to them, or return a fixed
 * answer where a callback is null. The copying, string and number helpers build on read_bytes and
 * write_bytes and so do not depend on the back end. close clears the callbacks, after which the
 * object answers like a stream that failed to open.
 */
#include "base/ev_file.h"

#include <cstdarg>
#include <cstring>

namespace swf
{

// ---- stdio back end ----

static int std_read_func(void* dst, int bytes, void* appdata)
{
    // The element size of 1 makes the result a byte count, which is short at the end of the file
    // or on an error.
    return static_cast<int>(std::fread(dst, 1, static_cast<size_t>(bytes), static_cast<FILE*>(appdata)));
}

static int std_write_func(const void* src, int bytes, void* appdata)
{
    return static_cast<int>(std::fwrite(src, 1, static_cast<size_t>(bytes), static_cast<FILE*>(appdata)));
}

static int std_seek_func(int position, void* appdata)
{
    FILE* f = static_cast<FILE*>(appdata);
    // fseek does not clear the error flag, and clears the end-of-file flag only when it succeeds.
    std::clearerr(f);
    return std::fseek(f, position, SEEK_SET) == 0 ? 0 : ev_file::SEEK_ERROR;
}

static int std_seek_to_end_func(void* appdata)
{
    return std::fseek(static_cast<FILE*>(appdata), 0, SEEK_END) == 0 ? 0 : ev_file::SEEK_ERROR;
}

static int std_tell_func(const void* appdata)
{
    return static_cast<int>(std::ftell(static_cast<FILE*>(const_cast<void*>(appdata))));
}

static bool std_get_eof_func(void* appdata)
{
    // feof turns true only after a read has run into the end, whereas the memory back end reports
    // its end as soon as position gets there.
    return std::feof(static_cast<FILE*>(appdata)) != 0;
}

static int std_close_func(void* appdata)
{
    return std::fclose(static_cast<FILE*>(appdata)) == 0 ? 0 : ev_file::CLOSE_ERROR;
}

// ---- memory back end ----

struct mem_file_state
{
    membuf buffer;
    int position;
    bool fixed_size;
};

static int mem_read_func(void* dst, int bytes, void* appdata)
{
    mem_file_state* s = static_cast<mem_file_state*>(appdata);
    // With 10 bytes and position 8, a request for 5 gets 2. The difference can be negative if the
    // buffer was shrunk through get_memory_buffer, hence the test below.
    int n = s->buffer.size() - s->position;
    if (bytes < n)
        n = bytes;
    if (n <= 0)
        return 0;
    std::memcpy(dst, s->buffer.data() + s->position, static_cast<size_t>(n));
    s->position += n;
    return n;
}

static int mem_write_func(const void* src, int bytes, void* appdata)
{
    mem_file_state* s = static_cast<mem_file_state*>(appdata);
    if (bytes <= 0)
        return 0;
    if (s->position + bytes > s->buffer.size())
    {
        // A write that does not fit a fixed buffer is refused whole, not cut short. Otherwise the
        // buffer grows just enough: 5 bytes at position 8 make it 13 long.
        if (s->fixed_size)
            return 0;
        s->buffer.resize(s->position + bytes);
    }
    std::memcpy(s->buffer.data() + s->position, src, static_cast<size_t>(bytes));
    s->position += bytes;
    return bytes;
}

// A failed seek still moves: a negative position goes to the start, one past the end goes to the
// end. With 10 bytes, a seek to 12 leaves position at 10 and returns SEEK_ERROR.
static int mem_seek_func(int position, void* appdata)
{
    mem_file_state* s = static_cast<mem_file_state*>(appdata);
    if (position < 0)
    {
        s->position = 0;
        return ev_file::SEEK_ERROR;
    }
    if (position <= s->buffer.size())
    {
        s->position = position;
        return 0;
    }
    s->position = s->buffer.size();
    return ev_file::SEEK_ERROR;
}

static int mem_seek_to_end_func(void* appdata)
{
    mem_file_state* s = static_cast<mem_file_state*>(appdata);
    s->position = s->buffer.size();
    return 0;
}

static int mem_tell_func(const void* appdata)
{
    return static_cast<const mem_file_state*>(appdata)->position;
}

static bool mem_get_eof_func(void* appdata)
{
    mem_file_state* s = static_cast<mem_file_state*>(appdata);
    return s->position >= s->buffer.size();
}

static int mem_close_func(void* appdata)
{
    mem_file_state* s = static_cast<mem_file_state*>(appdata);
    // The state lives in a SwfAlloc block, so it is destroyed by hand before the block is given
    // back.
    s->~mem_file_state();
    SwfFree(s);
    return 0;
}

// ---- SDL back end: a placeholder that moves nothing ----

static int sdl_read_func(void*, int, void*)
{
    return 0;
}
static int sdl_write_func(const void*, int, void*)
{
    return 0;
}
static int sdl_seek_func(int, void*)
{
    return 0;
}
static int sdl_seek_to_end_func(void*)
{
    return 0;
}
static int sdl_tell_func(const void*)
{
    return 0;
}
// The end is never reported, so loops on get_eof must also stop on an empty read.
static bool sdl_get_eof_func(void*)
{
    return false;
}
static int sdl_close_func(void*)
{
    return 0;
}

// ---- ev_file ----

ev_file::ev_file(void* appdata, read_func_t read, write_func_t write, seek_func_t seek,
                 seek_to_end_func_t seek_to_end, tell_func_t tell, get_eof_func_t get_eof, close_func_t close)
    : m_appdata(appdata), m_open_func(nullptr), m_read_func(read), m_write_func(write), m_seek_func(seek),
      m_seek_to_end_func(seek_to_end), m_tell_func(tell), m_get_eof_func(get_eof), m_close_func(close),
      m_error(NO_ERROR)
{
}

// The callbacks stay null until the open has worked, so after a failure close has nothing to call.
ev_file::ev_file(const char* path, const char* mode)
    : ev_file(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)
{
    m_open_func = fs_open_func;
    m_appdata = fs_open_func(path, mode);
    if (!m_appdata)
    {
        m_error = OPEN_ERROR;
        return;
    }
    m_read_func = fs_read_func;
    m_write_func = fs_write_func;
    m_seek_func = fs_seek_func;
    m_seek_to_end_func = fs_seek_to_end_func;
    m_tell_func = fs_tell_func;
    m_get_eof_func = fs_get_eof_func;
    m_close_func = fs_close_func;
}

// Without autoclose the close callback is null: close forgets the handle and the caller still has
// to close it.
ev_file::ev_file(FILE* handle, bool autoclose)
    : ev_file(handle, std_read_func, std_write_func, std_seek_func, std_seek_to_end_func, std_tell_func,
              std_get_eof_func, autoclose ? std_close_func : nullptr)
{
}

ev_file::ev_file(SDL_RWops* handle, bool autoclose)
    : ev_file(handle, sdl_read_func, sdl_write_func, sdl_seek_func, sdl_seek_to_end_func, sdl_tell_func,
              sdl_get_eof_func, autoclose ? sdl_close_func : nullptr)
{
}

ev_file::ev_file(memory_buffer_enum)
    : ev_file(nullptr, mem_read_func, mem_write_func, mem_seek_func, mem_seek_to_end_func, mem_tell_func,
              mem_get_eof_func, mem_close_func)
{
    mem_file_state* s = new (SwfAlloc(sizeof(mem_file_state), MEM_HINT_DEFAULT)) mem_file_state();
    s->position = 0;
    s->fixed_size = false;
    m_appdata = s;
}

ev_file::ev_file(memory_buffer_enum, int bytes, void* data)
    : ev_file(nullptr, mem_read_func, mem_write_func, mem_seek_func, mem_seek_to_end_func, mem_tell_func,
              mem_get_eof_func, mem_close_func)
{
    void* block = SwfAlloc(sizeof(mem_file_state), MEM_HINT_DEFAULT);
    mem_file_state* s = static_cast<mem_file_state*>(block);
    // Only the buffer is constructed in the raw block, because it takes arguments; the plain
    // fields are assigned. A negative size counts as 0.
    new (&s->buffer) membuf(membuf::READ_ONLY, data, bytes < 0 ? 0 : bytes);
    s->position = 0;
    s->fixed_size = true;
    m_appdata = s;
}

ev_file::~ev_file()
{
    close();
}

void ev_file::close()
{
    // The callback is cleared below, so a second close, such as the destructor's, does nothing
    // here.
    if (m_close_func)
        m_close_func(m_appdata);
    m_appdata = nullptr;
    m_window.next = nullptr;
    m_window.end = nullptr;
    m_close_func = nullptr;
    m_read_func = nullptr;
    m_write_func = nullptr;
    m_seek_func = nullptr;
    m_seek_to_end_func = nullptr;
    m_tell_func = nullptr;
    m_get_eof_func = nullptr;
}

// A stream without callbacks (a failed open, a closed stream) moves nothing
// and reports its end, rather than calling through null.
int ev_file::read_through_back_end(void* dst, int bytes)
{
    // The test on bytes also keeps a negative count from becoming a huge size_t in fread.
    return m_read_func && bytes > 0 ? m_read_func(dst, bytes, m_appdata) : 0;
}

int ev_file::write_bytes(const void* src, int bytes)
{
    return m_write_func && bytes > 0 ? m_write_func(src, bytes, m_appdata) : 0;
}

int ev_file::tell() const
{
    return m_tell_func ? m_tell_func(m_appdata) : 0;
}

int ev_file::set_position(int position)
{
    return m_seek_func ? m_seek_func(position, m_appdata) : SEEK_ERROR;
}

int ev_file::go_to_end()
{
    return m_seek_to_end_func ? m_seek_to_end_func(m_appdata) : SEEK_ERROR;
}

bool ev_file::get_eof()
{
    return m_get_eof_func ? m_get_eof_func(m_appdata) : true;
}

membuf* ev_file::get_memory_buffer()
{
    // The read callback identifies a memory stream. The returned pointer leads into the state that
    // close frees, so it is valid only until then.
    if (m_read_func != mem_read_func || !m_appdata)
        return nullptr;
    return &static_cast<mem_file_state*>(m_appdata)->buffer;
}

int ev_file::write_le32(std::uint32_t v)
{
    // Shifting puts the low byte first whatever the host's byte order: 0x11223344 is written as 44
    // 33 22 11.
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    return write_bytes(b, 4);
}

int ev_file::write_le16(std::uint16_t v)
{
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    return write_bytes(b, 2);
}

int ev_file::write_byte(std::uint8_t v)
{
    return write_bytes(&v, 1);
}

// Fills buffer without growing it: -1 asks for its whole size, and larger counts are cut to that.
// Short reads are repeated until count, the end, an error or an empty read, and the bytes stored
// are returned.
int ev_file::read_fully(membuf* buffer, int count)
{
    if (count == -1)
        count = buffer->size();
    if (count > buffer->size())
        count = buffer->size();
    if (get_eof())
        return 0;
    int done = 0;
    while (done < count)
    {
        if (m_error != NO_ERROR)
            break;
        const int got = read_bytes(buffer->data() + done, count - done);
        if (got <= 0)
            break;
        done += got;
        if (get_eof())
            break;
    }
    return done;
}

void ev_file::copy_to(membuf* buffer)
{
    const int step = 4096;
    while (!get_eof() && m_error == NO_ERROR)
    {
        const int old = buffer->size();
        // Makes room for a full step, then trims to what arrived: 100 bytes grow to 4196 and,
        // after a read of 30, shrink to 130.
        buffer->resize(old + step);
        const int got = read_bytes(buffer->data() + old, step);
        const int kept = got > 0 ? got : 0;
        buffer->resize(old + kept);
        // A back end whose end never comes delivers nothing instead.
        if (kept == 0)
            break;
    }
}

void ev_file::copy_from(ev_file* source)
{
    while (!source->get_eof())
    {
        unsigned char byte;
        const int got = source->read_bytes(&byte, 1);
        if (source->get_error() != NO_ERROR || got <= 0)
            break;
        write_bytes(&byte, 1);
    }
}

int ev_file::copy_bytes(ev_file* source, int count)
{
    unsigned char chunk[4096];
    int copied = 0;
    while (copied < count)
    {
        int ask = count - copied;
        if (ask > static_cast<int>(sizeof chunk))
            ask = static_cast<int>(sizeof chunk);
        const int got = source->read_bytes(chunk, ask);
        const int written = write_bytes(chunk, got);
        copied += written;
        // A short read or a short write ends the copy. For 10000 bytes the requests are 4096, 4096
        // and 1808. After a short write, source has advanced further than the returned count.
        if (written < ask)
            return copied;
    }
    return count;
}

// The terminator is written too, as the test follows the write: "ab" takes 3 bytes.
void ev_file::write_string(const char* text)
{
    for (const char* p = text;; ++p)
    {
        write_bytes(p, 1);
        if (*p == 0)
            break;
    }
}

// Returns the length before the delimiter, which is consumed but not stored, or -1 when the data
// or the room runs out. max must be at least 1. With max 4, abcdef leaves abc in the buffer and
// four bytes consumed.
int ev_file::read_string(char* buffer, int max, char delimiter)
{
    for (int i = 0; i < max; ++i)
    {
        char c;
        if (read_bytes(&c, 1) <= 0)
        {
            // The data ran out before the delimiter.
            buffer[i] = 0;
            return -1;
        }
        if (c == delimiter)
        {
            buffer[i] = 0;
            return i;
        }
        buffer[i] = c;
    }
    buffer[max - 1] = 0;
    return -1;
}

int ev_file::printf(const char* format, ...)
{
    char buffer[1000];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 999 characters. vsnprintf would return the uncut length, so strlen
    // measures what is really there.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return write_bytes(buffer, static_cast<int>(std::strlen(buffer)));
}

} // namespace swf

// The player's one byte-stream type: an opaque state pointer and a table of
// callbacks, so that files, memory and inflated data all look alike.
#pragma once

#include "base/membuf.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

struct SDL_RWops;

// The game's file functions, which the path constructor calls. The player
// only declares them; the game defines them beside its menu manager.
void* fs_open_func(const char* path, const char* mode);
int fs_read_func(void* dst, int bytes, void* appdata);
int fs_write_func(const void* src, int bytes, void* appdata);
int fs_seek_func(int position, void* appdata);
int fs_seek_to_end_func(void* appdata);
int fs_tell_func(const void* appdata);
bool fs_get_eof_func(void* appdata);
int fs_close_func(void* appdata);

namespace swf
{

class ev_file
{
public:
    typedef void* (*open_func_t)(const char* path, const char* mode);
    typedef int (*read_func_t)(void* dst, int bytes, void* appdata);
    typedef int (*write_func_t)(const void* src, int bytes, void* appdata);
    typedef int (*seek_func_t)(int position, void* appdata);
    typedef int (*seek_to_end_func_t)(void* appdata);
    typedef int (*tell_func_t)(const void* appdata);
    typedef bool (*get_eof_func_t)(void* appdata);
    typedef int (*close_func_t)(void* appdata);

    enum error_code
    {
        NO_ERROR = 0,
        OPEN_ERROR = 1,
        SEEK_ERROR = 4,
        CLOSE_ERROR = 5
    };

    enum memory_buffer_enum
    {
        memory_buffer
    };

    ev_file(void* appdata, read_func_t read, write_func_t write, seek_func_t seek, seek_to_end_func_t seek_to_end,
            tell_func_t tell, get_eof_func_t get_eof, close_func_t close);
    // Through the game's file functions; a file that cannot be opened leaves
    // error 1 and no callbacks.
    ev_file(const char* path, const char* mode);
    // A C library handle, closed by the stream when autoclose is set.
    ev_file(FILE* handle, bool autoclose);
    // A placeholder back end: every callback moves nothing.
    ev_file(SDL_RWops* handle, bool autoclose);
    // A growing memory stream, empty.
    explicit ev_file(memory_buffer_enum);
    // A fixed-size memory stream over bytes that are neither copied nor freed.
    ev_file(memory_buffer_enum, int bytes, void* data);
    ~ev_file();

    void close();

    // Bytes a back end has already decoded into a buffer of its own, shown
    // to the stream so that the small reads of the SWF reader are copied
    // from there inline, without a call through the back end. The window
    // lives in the stream itself, at a fixed place beside its callbacks, so
    // that a loop of small reads keeps addressing it through the one stream
    // pointer; the back end that asks for it keeps it up to date over its
    // own buffer, and the stream only advances `next`. An empty window
    // (next == end, both null for back ends without one) sends every read
    // to the back end.
    struct read_window
    {
        const unsigned char* next;
        const unsigned char* end;
    };
    read_window* get_read_window() { return &m_window; }

    int read_bytes(void* dst, int bytes)
    {
        const unsigned char* next = m_window.next;
        // Single bytes, most of the SWF reader's reads, checked and copied
        // with the fewest instructions.
        if (__builtin_expect(bytes == 1, 1))
        {
            if (next != m_window.end)
            {
                *static_cast<unsigned char*>(dst) = *next;
                m_window.next = next + 1;
                return 1;
            }
        }
        else if (bytes > 1 && bytes <= m_window.end - next)
        {
            // Its 2- and 4-byte reads copied without a call of memcpy.
            if (bytes == 2)
                std::memcpy(dst, next, 2);
            else if (bytes == 4)
                std::memcpy(dst, next, 4);
            else
                std::memcpy(dst, next, static_cast<size_t>(bytes));
            m_window.next = next + bytes;
            return bytes;
        }
        return read_through_back_end(dst, bytes);
    }
    // A caller's cursor over the stream's read window, for loops of small
    // reads. A read through the stream stores the window's position into
    // the stream and the next read loads it back: a round trip through
    // memory for every byte, which no compiler removes (the byte written to
    // the caller may alias the stream, and the back end's call may move the
    // window). The cursor keeps the position in the caller's own locals,
    // which stay in registers, and hands it back to the stream only around
    // the back end's call and when it ends. While a cursor lives, its stream
    // is read only through it (no seek, tell or read of the stream itself);
    // what it reads is what the stream's own reads would give.
    class window_cursor
    {
    public:
        explicit window_cursor(ev_file* file)
            : m_file(file), m_next(file->m_window.next), m_end(file->m_window.end)
        {
        }
        ~window_cursor() { m_file->m_window.next = m_next; }

        int read_bytes(void* dst, int bytes)
        {
            if (__builtin_expect(bytes == 1, 1))
            {
                if (m_next != m_end)
                {
                    *static_cast<unsigned char*>(dst) = *m_next++;
                    return 1;
                }
            }
            else if (bytes > 1 && bytes <= m_end - m_next)
            {
                if (bytes == 2)
                    std::memcpy(dst, m_next, 2);
                else if (bytes == 4)
                    std::memcpy(dst, m_next, 4);
                else
                    std::memcpy(dst, m_next, static_cast<size_t>(bytes));
                m_next += bytes;
                return bytes;
            }
            return read_through_back_end(dst, bytes);
        }

    private:
        window_cursor(const window_cursor&) = delete;
        window_cursor& operator=(const window_cursor&) = delete;

        // The window empty or too short: the stream's own read, the
        // position handed over before it and taken back after it (the back
        // end refills or moves the window).
        int read_through_back_end(void* dst, int bytes)
        {
            m_file->m_window.next = m_next;
            const int got = m_file->read_through_back_end(dst, bytes);
            m_next = m_file->m_window.next;
            m_end = m_file->m_window.end;
            return got;
        }

        ev_file* m_file;
        const unsigned char* m_next;
        const unsigned char* m_end;
    };

    int write_bytes(const void* src, int bytes);
    int tell() const;
    int set_position(int position);
    int go_to_end();
    bool get_eof();
    int get_error() const { return m_error; }
    void* get_app_data() const { return m_appdata; }
    open_func_t get_open_func() const { return m_open_func; }
    bool has_callbacks() const { return m_read_func != nullptr; }
    read_func_t get_read_func() const { return m_read_func; }
    // The bytes of a memory stream; null for every other back end.
    membuf* get_memory_buffer();

    // Little-endian integers; missing bytes of a short read read as zero.
    std::uint32_t read_le32()
    {
        unsigned char b[4] = {0, 0, 0, 0};
        read_bytes(b, 4);
        return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
               (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }
    std::uint16_t read_le16()
    {
        unsigned char b[2] = {0, 0};
        read_bytes(b, 2);
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }
    std::uint8_t read_byte()
    {
        unsigned char b = 0;
        read_bytes(&b, 1);
        return b;
    }
    std::int32_t read_le32_signed() { return static_cast<std::int32_t>(read_le32()); }
    std::int16_t read_le16_signed() { return static_cast<std::int16_t>(read_le16()); }
    int write_le32(std::uint32_t v);
    int write_le16(std::uint16_t v);
    int write_byte(std::uint8_t v);

    // Reads count bytes (the buffer's size for -1) into the buffer from its
    // start; returns the bytes read.
    int read_fully(membuf* buffer, int count = -1);
    // Appends the rest of the stream to the buffer.
    void copy_to(membuf* buffer);
    // Writes the rest of source to this stream.
    void copy_from(ev_file* source);
    int copy_bytes(ev_file* source, int count);
    // The text and its terminating zero.
    void write_string(const char* text);
    // Reads up to the delimiter (replaced by a zero) and returns the bytes
    // before it; -1 when max bytes or the data ran out first.
    int read_string(char* buffer, int max, char delimiter);
    // At most 999 characters.
    int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    ev_file(const ev_file&) = delete;
    ev_file& operator=(const ev_file&) = delete;

    int read_through_back_end(void* dst, int bytes);

    void* m_appdata;
    open_func_t m_open_func;
    read_func_t m_read_func;
    write_func_t m_write_func;
    seek_func_t m_seek_func;
    seek_to_end_func_t m_seek_to_end_func;
    tell_func_t m_tell_func;
    get_eof_func_t m_get_eof_func;
    close_func_t m_close_func;
    int m_error;
    read_window m_window = {nullptr, nullptr};
};

} // namespace swf

// The player's strings: up to 14 characters live inside the object, longer
// texts in a heap block of a multiple of 16 bytes that grows by half its
// size at least (appends cost in proportion to what they add). Texts are
// always zero-terminated and hold no zero byte; they carry UTF-8.
#pragma once

#include "base/container.h"

#include <cstdint>

namespace swf
{

class ev_string
{
public:
    ev_string() { set_empty(); }
    ev_string(const char* text);
    ev_string(const ev_string& other);
    ~ev_string();

    ev_string& operator=(const char* text);
    ev_string& operator=(const ev_string& other);
    ev_string& operator+=(const char* text);
    ev_string& operator+=(const ev_string& other) { return *this += other.c_str(); }
    ev_string& operator+=(char c);
    ev_string operator+(const char* text) const;
    ev_string operator+(const ev_string& other) const { return *this + other.c_str(); }

    bool operator==(const char* text) const;
    bool operator==(const ev_string& other) const { return *this == other.c_str(); }
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator!=(const ev_string& other) const { return !(*this == other); }
    bool operator<(const ev_string& other) const;

    int length() const { return is_heap() ? m_heap.size - 1 : m_local[0] - 1; }
    int size() const { return length(); }
    const char* c_str() const { return is_heap() ? m_heap.buffer : m_local + 1; }
    char& operator[](int i) { return writable()[i]; }
    char operator[](int i) const { return c_str()[i]; }

    // Sets the length to n, keeping the first characters; characters beyond
    // the old length are for the caller to write.
    void resize(int n);
    void erase(int pos, int count);

    // Bytes of the heap block (0 in the inline form).
    int heap_capacity() const { return is_heap() ? m_heap.capacity : 0; }
    bool is_heap() const { return static_cast<unsigned char>(m_local[0]) == 0xFF; }

    static int stricmp(const char* a, const char* b);

    // Bytes copied into texts too long for the inline form (copies, joins
    // and the moves of growing blocks), a running total over the process:
    // the script interpreter charges its scripts for the copies their
    // actions make. The player runs on one thread.
    static long long heap_bytes_copied() { return s_heap_bytes_copied; }

    // UTF-8.
    static int utf8_char_count(const char* data, int byte_count);
    int utf8_length() const { return utf8_char_count(c_str(), length()); }
    std::uint32_t utf8_char_at(int index) const;
    ev_string utf8_substring(int start, int end) const;
    ev_string utf8_to_lower() const;
    ev_string utf8_to_upper() const;
    void append_wide_char(std::uint32_t code_point);
    void append_wide_char(std::uint16_t code_point) { append_wide_char(static_cast<std::uint32_t>(code_point)); }
    static void encode_utf8_from_wchar(ev_string* out, const std::uint16_t* text);
    static void encode_utf8_from_wchar(ev_string* out, const std::uint32_t* text);

private:
    char* writable() { return is_heap() ? m_heap.buffer : m_local + 1; }
    void set_empty()
    {
        m_local[0] = 1;
        m_local[1] = 0;
    }
    void assign_text(const char* text, int len);

    static inline long long s_heap_bytes_copied = 0;

    union
    {
        // Byte 0: length + 1 (1 to 15) inline, 0xFF for the heap form.
        char m_local[16];
        struct
        {
            char flag;
            int size; // length + 1
            int capacity; // bytes of the block, a multiple of 16
            char* buffer;
        } m_heap;
    };
};

// A string whose equality and hash ignore case: names of members, exports
// and library entries.
class ev_stringi : public ev_string
{
public:
    ev_stringi() {}
    ev_stringi(const char* text) : ev_string(text) {}
    ev_stringi(const ev_string& text) : ev_string(text) {}

    bool operator==(const char* text) const { return stricmp(c_str(), text) == 0; }
    bool operator==(const ev_stringi& other) const { return stricmp(c_str(), other.c_str()) == 0; }
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator!=(const ev_stringi& other) const { return !(*this == other); }
};

// Formats into 500 bytes (at most 499 characters), numbers as the "C"
// locale writes them whatever the process locale.
ev_string string_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The C library's strtod in the "C" locale, whatever the process locale.
double ev_strtod(const char* text, char** end);

// The next code point of zero-terminated UTF-8; 0 at the end of the text,
// 0xFFFD for a malformed sequence.
std::uint32_t decode_next_unicode_character(const char** cursor);
// Writes 1 to 6 bytes at buffer[*index] and advances *index; nothing for
// code points from 0x80000000.
void encode_unicode_character(char* buffer, int* index, std::uint32_t code_point);

struct string_hash_functor
{
    std::uint32_t operator()(const ev_string& key) const;
};

struct stringi_hash_functor
{
    std::uint32_t operator()(const ev_string& key) const;
};

template <class V>
using string_hash = hash<ev_string, V, string_hash_functor>;
template <class V>
using stringi_hash = hash<ev_stringi, V, stringi_hash_functor>;

} // namespace swf

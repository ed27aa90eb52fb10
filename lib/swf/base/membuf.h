// A growable byte buffer. Its allocation grows and shrinks in steps of 256
// bytes; a read-only buffer wraps bytes that belong to someone else and is
// never resized, appended to or freed.
#pragma once

#include "base/ev_string.h"

namespace swf
{

class membuf
{
public:
    enum read_only_enum
    {
        READ_ONLY
    };

    membuf();
    membuf(const void* data, int size);
    explicit membuf(const ev_string& text);
    membuf(const membuf& other);
    membuf(read_only_enum, const void* data, int size);
    ~membuf();

    membuf& operator=(const membuf& other);
    bool operator==(const membuf& other) const;
    bool operator!=(const membuf& other) const { return !(*this == other); }

    int size() const { return m_size; }
    int capacity() const { return m_capacity; }
    bool is_read_only() const { return m_read_only; }
    unsigned char* data() { return m_data; }
    const unsigned char* data() const { return m_data; }
    unsigned char& operator[](int i) { return m_data[i]; }
    unsigned char operator[](int i) const { return m_data[i]; }

    // Keeps the first bytes; new bytes are for the caller to write.
    void resize(int new_size);
    void append(unsigned char byte) { append(&byte, 1); }
    void append(const void* data, int count);
    void append(const ev_string& text) { append(text.c_str(), text.length()); }
    void append(const membuf& other) { append(other.m_data, other.m_size); }
    // Reallocates to exactly the bytes in use.
    void shrink();

private:
    int m_size;
    int m_capacity;
    unsigned char* m_data;
    bool m_read_only;
};

} // namespace swf

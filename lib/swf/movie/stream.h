// Reads the primitive values of a SWF file from an ev_file: bit fields,
// integers, fixed and floating point numbers, strings, and the nesting of
// tagged records. Files are hostile: a read past the end gives zero bytes,
// and a record never ends before its body starts or after the record that
// holds it.
#pragma once

#include "base/container.h"
#include "base/ev_string.h"

namespace swf
{

class ev_file;

class stream
{
public:
    explicit stream(ev_file* input);
    ~stream();

    int read_uint(int bits);
    int read_sint(int bits);
    bool read_bool() { return read_uint(1) != 0; }
    float read_fixed();
    float read_float16();
    float read_float();
    double read_double();
    void align() { m_unused_bits = 0; }

    int read_u8();
    int read_s8();
    int read_u16();
    int read_s16();
    int read_u32();
    int read_s32();
    int read_vu32();

    void read_string(ev_string* out);
    void read_string_with_length(ev_string* out);
    void read_string_with_length(int length, ev_string* out);

    int get_position();
    void set_position(int position);

    int open_tag();
    void close_tag();
    int get_tag_end_position();
    // Open records (for the tag loops and tests).
    int get_tag_depth() const { return m_tag_stack.size(); }

    ev_file* get_input() const { return m_input; }

private:
    stream(const stream&) = delete;
    stream& operator=(const stream&) = delete;

    // Reads n bytes aligned; what the input does not deliver reads as 0.
    void read_aligned(void* dst, int n);

    ev_file* m_input;
    unsigned char m_current_byte;
    unsigned char m_unused_bits;
    array<int> m_tag_stack;
    bool m_logged_bad_length;
};

} // namespace swf

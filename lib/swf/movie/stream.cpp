/*
 * Turns file bytes into values along two paths that share one input position. Bit reads take whole
 * bytes from the input and keep the unused bits in m_current_byte and m_unused_bits; byte reads go
 * through read_aligned, which drops those bits and starts at the next whole byte. open_tag pushes
 * a record's end on m_tag_stack, and close_tag pops it and seeks there, so the two must be paired.
 * Strings take the top of that stack as their limit.
 */
#include "movie/stream.h"

#include "base/ev_file.h"
#include "movie/log.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace swf
{

stream::stream(ev_file* input)
    : m_input(input), m_current_byte(0), m_unused_bits(0), m_logged_bad_length(false)
{
}

stream::~stream()
{
}

void stream::read_aligned(void* dst, int n)
{
    // The input already stands after the byte the bit reads were using, so forgetting the leftover
    // bits is all that alignment takes.
    m_unused_bits = 0;
    int got = m_input->read_bytes(dst, n);
    if (got < 0)
        got = 0;
    // Stale bytes in the destination must not drive parsing.
    if (got < n)
        std::memset(static_cast<unsigned char*>(dst) + got, 0, static_cast<size_t>(n - got));
}

// Takes bits from the high end of each byte, at most 32 per call. With the byte 0xB4 (10110100),
// read_uint(3) gives 5 and leaves 20 in five bits; a following read_uint(7) gives 20 << 2 plus the
// top two bits of the next byte.
int stream::read_uint(int bits)
{
    if (bits <= 0)
        return 0;
    std::uint32_t value = 0;
    int needed = bits;
    while (needed > 0)
    {
        if (m_unused_bits == 0)
        {
            // Past the end a zero byte still counts as eight bits, so the loop finishes.
            unsigned char byte = 0;
            if (m_input->read_bytes(&byte, 1) != 1)
                byte = 0;
            m_current_byte = byte;
            m_unused_bits = 8;
        }
        if (needed >= m_unused_bits)
        {
            value |= static_cast<std::uint32_t>(m_current_byte) << (needed - m_unused_bits);
            needed -= m_unused_bits;
            m_current_byte = 0;
            m_unused_bits = 0;
        }
        else
        {
            value |= static_cast<std::uint32_t>(m_current_byte >> (m_unused_bits - needed));
            m_current_byte &= static_cast<unsigned char>((1 << (m_unused_bits - needed)) - 1);
            m_unused_bits = static_cast<unsigned char>(m_unused_bits - needed);
            needed = 0;
        }
    }
    return static_cast<int>(value);
}

int stream::read_sint(int bits)
{
    if (bits <= 0)
        return 0;
    // Five bits 11101 read as 29; the top one is set, so ones fill the bits above and the result
    // is -3. A width of 32 has nothing to fill, and shifting by 32 would be undefined.
    std::uint32_t value = static_cast<std::uint32_t>(read_uint(bits));
    if (bits < 32 && (value & (1u << (bits - 1))))
        value |= ~0u << bits;
    return static_cast<int>(value);
}

float stream::read_fixed()
{
    return static_cast<float>(read_s32() / 65536.0);
}

// Adds 111 to the five-bit exponent to get that of a 32-bit float: 0x4000 has exponent 16, which
// becomes 127, so it reads as 1.0. An exponent of 0 is left alone, which keeps zero at zero.
float stream::read_float16()
{
    const std::uint32_t h = static_cast<std::uint32_t>(read_u16());
    const std::uint32_t sign = (h >> 15) & 1;
    const std::uint32_t e = (h >> 10) & 0x1F;
    const std::uint32_t m = h & 0x3FF;
    std::uint32_t bits = sign << 31;
    if (e != 0)
        bits |= (e + 111) << 23;
    bits |= m << 13;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

float stream::read_float()
{
    const std::uint32_t bits = static_cast<std::uint32_t>(read_u32());
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

double stream::read_double()
{
    unsigned char b[8];
    read_aligned(b, 8);
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | b[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

int stream::read_u8()
{
    unsigned char b;
    read_aligned(&b, 1);
    return b;
}

int stream::read_s8()
{
    return static_cast<signed char>(read_u8());
}

int stream::read_u16()
{
    unsigned char b[2];
    read_aligned(b, 2);
    return b[0] | (b[1] << 8);
}

int stream::read_s16()
{
    return static_cast<std::int16_t>(read_u16());
}

// Values from 0x80000000 up come back negative, so read_float casts before using the bits. Each
// byte is widened first because b[3] << 24 could overflow an int.
int stream::read_u32()
{
    unsigned char b[4];
    read_aligned(b, 4);
    return static_cast<int>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                            (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
}

int stream::read_s32()
{
    return read_u32();
}

// Seven bits per byte, lowest group first; the high bit says another byte follows. It is tested
// after the shift, hence 0x4000 for the second byte, and masked off before the next group joins.
// 0xAC 0x02 gives 0x2C + (2 << 7) = 300. A fifth byte ends the value whatever its high bit.
int stream::read_vu32()
{
    std::uint32_t v = static_cast<std::uint32_t>(read_u8());
    if (!(v & 0x80))
        return static_cast<int>(v);
    v = (v & 0x7F) | (static_cast<std::uint32_t>(read_u8()) << 7);
    if (!(v & 0x4000))
        return static_cast<int>(v);
    v = (v & 0x3FFF) | (static_cast<std::uint32_t>(read_u8()) << 14);
    if (!(v & 0x200000))
        return static_cast<int>(v);
    v = (v & 0x1FFFFF) | (static_cast<std::uint32_t>(read_u8()) << 21);
    if (!(v & 0x10000000))
        return static_cast<int>(v);
    v = (v & 0xFFFFFFF) | (static_cast<std::uint32_t>(read_u8()) << 28);
    return static_cast<int>(v);
}

void stream::read_string(ev_string* out)
{
    align();
    // The end of the data, or of the record being read, ends the string as
    // a zero would: a string that runs on does not take the following
    // records' bytes. The characters gather in a buffer that grows by half
    // and become the text once, so a long string costs its length.
    const int end = get_tag_depth() > 0 ? get_tag_end_position() : INT_MAX;
    array<char> text;
    const int start = get_position();
    {
        // The bytes read through a cursor, which keeps the read position
        // in this loop's locals rather than in the stream byte by byte.
        ev_file::window_cursor cursor(m_input);
        for (int at = start; at < end; ++at)
        {
            char c;
            if (cursor.read_bytes(&c, 1) != 1 || c == 0)
                break;
            text.push_back(c);
        }
    }
    text.push_back(0);
    *out = text.data();
}

void stream::read_string_with_length(ev_string* out)
{
    align();
    read_string_with_length(read_u8(), out);
}

// Zero bytes are left out of the text but count towards the length, so the next field is found in
// its place.
void stream::read_string_with_length(int length, ev_string* out)
{
    align();
    *out = "";
    for (int i = 0; i < length; ++i)
    {
        const int c = read_u8();
        if (c != 0)
            *out += static_cast<char>(c);
    }
}

int stream::get_position()
{
    return m_input->tell();
}

void stream::set_position(int position)
{
    align();
    m_input->set_position(position);
}

int stream::open_tag()
{
    align();
    // The type is in the upper ten bits and the length in the lower six: 0x45 is type 1 with 5
    // bytes. A length of 0x3F means that a 32-bit one follows.
    const int header = read_u16();
    const int tag_type = header >> 6;
    std::int64_t length = header & 0x3F;
    if (length == 0x3F)
        length = read_s32();
    const std::int64_t body = get_position();
    std::int64_t end = body + length;

    // A record ends neither before its body nor past the record holding it;
    // otherwise closing it would seek backwards and tag loops would read
    // the same records for ever.
    const std::int64_t outer_end = m_tag_stack.size() > 0 ? m_tag_stack.back() : INT_MAX;
    // With a body at 100 and the outer end at 120, a claim of 50 bytes ends at 120 and a claim of
    // -1 ends at 100.
    std::int64_t limited = end;
    if (limited > outer_end)
        limited = outer_end;
    if (limited < body)
        limited = body;
    if (limited != end)
    {
        if (!m_logged_bad_length)
        {
            log_error("swf stream: record of type %d at %d claims %lld bytes; kept within %lld\n", tag_type,
                      static_cast<int>(body), static_cast<long long>(length), static_cast<long long>(limited - body));
            m_logged_bad_length = true;
        }
        end = limited;
    }
    m_tag_stack.push_back(static_cast<int>(end));
    return tag_type;
}

// Seeks to the recorded end wherever the loader stopped, so one that read too little or too much
// does not shift the next record.
void stream::close_tag()
{
    if (m_tag_stack.size() == 0)
        return;
    const int end = m_tag_stack.back();
    m_tag_stack.resize(m_tag_stack.size() - 1);
    m_input->set_position(end);
    m_unused_bits = 0;
}

// 0 also stands for no open record, so read_string checks the depth before using this as a limit.
int stream::get_tag_end_position()
{
    return m_tag_stack.size() > 0 ? m_tag_stack.back() : 0;
}

} // namespace swf

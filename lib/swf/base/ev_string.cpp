/*
 * Stores zero-terminated UTF-8 texts either inside the string object or in a heap block, and
 * converts between bytes and code points. Once an object holds a valid empty text, assignment,
 * append and erase change its length through resize, which alone picks the form, keeps the old
 * characters and writes the new terminator. The UTF-8 methods are built on one decoder and one
 * encoder; a decoded 0 means the end of the text, so loops stop on it. Copies into heap texts are
 * added to a process-wide counter as they happen.
 */
#include "base/ev_string.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <locale.h>
#include <strings.h>

namespace swf
{

namespace
{
// The player's texts of numbers always use a point, whatever locale the
// process has set (a comma locale would turn 0.5 into "0,5" for scripts).
locale_t c_numeric_locale()
{
    // Built on the first call and kept for the life of the process, so formatting and parsing
    // share one locale object.
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c_locale;
}
} // namespace

ev_string::ev_string(const char* text)
{
    // Assignment reads the current length and form, so the object must be a valid empty text
    // first. A null text then leaves it empty, since assigning null changes nothing.
    set_empty();
    *this = text;
}

ev_string::ev_string(const ev_string& other)
{
    set_empty();
    *this = other;
}

ev_string::~ev_string()
{
    if (is_heap())
        SwfFree(m_heap.buffer);
}

namespace
{
// The heap block for a text of n bytes: the smallest multiple of 16 above n.
int block_for_length(int n)
{
    // The sum is made in 64 bits so that a length near INT_MAX cannot overflow. There is always
    // room for the terminator: 15 gives 16, while 16 gives 32.
    const long long c = (static_cast<long long>(n) + 16) & ~15LL;
    return c > INT_MAX ? (INT_MAX & ~15) : static_cast<int>(c);
}

// The block a heap text of `capacity` bytes moves to when it needs `needed`:
// half as large again at least, so that a text grown by small appends is
// copied a bounded number of times over (each byte moves about three times
// in all), where growing to the exact need copied the whole text again
// every 16 bytes.
int grown_block(int capacity, int needed)
{
    // A block of 32 becomes 48 and one of 48 becomes 80 (72 rounded up), so the result stays a
    // multiple of 16.
    const long long half_again = (static_cast<long long>(capacity) * 3 / 2 + 15) & ~15LL;
    if (half_again <= needed)
        return needed;
    return half_again > INT_MAX ? (INT_MAX & ~15) : static_cast<int>(half_again);
}
} // namespace

// Switches between the two forms at 14 characters. Pointers from c_str() or writable() may be
// stale afterwards, so callers fetch them again.
void ev_string::resize(int n)
{
    if (n == length())
        return;
    const int c = block_for_length(n);
    if (is_heap())
    {
        if (n < 15)
        {
            // The inline bytes share their storage with m_heap, so the block's address is saved
            // before the copy overwrites it. Fifteen bytes can always be read, as a block has at
            // least 16.
            char* block = m_heap.buffer;
            std::memcpy(m_local + 1, block, 15);
            m_local[0] = static_cast<char>(n + 1);
            m_local[n + 1] = 0;
            SwfFree(block);
        }
        else
        {
            // Grows by half at least; gives back a block less than half
            // used, down to what the text needs (so a text alternating
            // around one length does not move each time).
            int block = m_heap.capacity;
            // With a block of 64, a length of 32 needs 48 and stays where it is, while a length of
            // 31 needs 32, which is half, and moves to a block of 32.
            if (c > block)
                block = grown_block(block, c);
            else if (c <= block / 2)
                block = c;
            if (block != m_heap.capacity)
            {
                const int old = m_heap.capacity;
                m_heap.buffer = static_cast<char*>(SwfRealloc(m_heap.buffer, static_cast<unsigned int>(block),
                                                              static_cast<unsigned int>(old), MEM_HINT_DEFAULT));
                m_heap.capacity = block;
                // The move copies the old block: work a script pays for.
                s_heap_bytes_copied += old < block ? old : block;
            }
            m_heap.size = n + 1;
            m_heap.buffer[n] = 0;
        }
    }
    else if (n > 14)
    {
        char* block = static_cast<char*>(SwfAlloc(static_cast<unsigned int>(c), MEM_HINT_DEFAULT));
        std::memset(block, 0, static_cast<std::size_t>(c));
        // m_local[0] is the length plus one, so the terminator is copied too. This must come
        // before the m_heap fields are set, because they overwrite the inline text. The cleared
        // block already supplies the zero at position n.
        std::memcpy(block, m_local + 1, static_cast<std::size_t>(m_local[0]));
        m_heap.flag = static_cast<char>(0xFF);
        m_heap.size = n + 1;
        m_heap.capacity = c;
        m_heap.buffer = block;
    }
    else
    {
        m_local[0] = static_cast<char>(n + 1);
        m_local[n + 1] = 0;
    }
}

void ev_string::assign_text(const char* text, int len)
{
    // The text may lie inside this string's own storage, which resize may
    // move or free: copy it aside first.
    const char* own = c_str();
    if (text >= own && text <= own + length())
    {
        // The copy has storage of its own, so the nested call does not take this branch again.
        ev_string copy;
        copy.resize(len);
        std::memcpy(copy.writable(), text, static_cast<std::size_t>(len));
        assign_text(copy.c_str(), len);
        return;
    }
    resize(len);
    std::memcpy(writable(), text, static_cast<std::size_t>(len));
    if (is_heap())
        s_heap_bytes_copied += len;
}

ev_string& ev_string::operator=(const char* text)
{
    // A null text leaves the string as it was; it does not empty it.
    if (text)
        assign_text(text, static_cast<int>(std::strlen(text)));
    return *this;
}

ev_string& ev_string::operator=(const ev_string& other)
{
    if (this != &other)
        assign_text(other.c_str(), other.length());
    return *this;
}

ev_string& ev_string::operator+=(const char* text)
{
    if (!text)
        return *this;
    const int add = static_cast<int>(std::strlen(text));
    const char* own = c_str();
    // Appending a string to itself, or a tail of itself, would read from storage that resize may
    // free or move, so the tail is copied out first.
    if (text >= own && text <= own + length())
    {
        ev_string copy(text);
        return *this += copy.c_str();
    }
    const int old = length();
    resize(old + add);
    std::memcpy(writable() + old, text, static_cast<std::size_t>(add));
    if (is_heap())
        s_heap_bytes_copied += add;
    return *this;
}

ev_string& ev_string::operator+=(char c)
{
    // Appending a zero character adds nothing, because the text built here is then empty.
    const char text[2] = {c, 0};
    return *this += text;
}

ev_string ev_string::operator+(const char* text) const
{
    ev_string result(*this);
    result += text;
    return result;
}

bool ev_string::operator==(const char* text) const
{
    // Null equals no string, not even an empty one.
    return text && std::strcmp(c_str(), text) == 0;
}

bool ev_string::operator<(const ev_string& other) const
{
    // Compares bytes as unsigned values, which for well-formed UTF-8 is also the order of the code
    // points.
    return std::strcmp(c_str(), other.c_str()) < 0;
}

// Closes the gap, then shortens the text. The range must lie inside the text, as nothing is
// clamped: erase(1, 2) on "abcdef" moves the 3 bytes "def" to position 1 and cuts the length to 4,
// giving "adef". The move comes first because resize may drop the tail or change the storage.
void ev_string::erase(int pos, int count)
{
    const int len = length();
    char* text = writable();
    std::memmove(text + pos, text + pos + count, static_cast<std::size_t>(len - pos - count));
    resize(len - count);
}

int ev_string::stricmp(const char* a, const char* b)
{
    return strcasecmp(a, b);
}

ev_string string_printf(const char* format, ...)
{
    char buffer[500];
    va_list args;
    va_start(args, format);
    // uselocale changes the locale of the calling thread only, and the previous one is put back
    // before returning.
    const locale_t previous = uselocale(c_numeric_locale());
    std::vsnprintf(buffer, sizeof buffer, format, args);
    uselocale(previous);
    va_end(args);
    return ev_string(buffer);
}

double ev_strtod(const char* text, char** end)
{
    return strtod_l(text, end, c_numeric_locale());
}

std::uint32_t decode_next_unicode_character(const char** cursor)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
    const unsigned int first = p[0];
    // The cursor stays on the terminator, so further calls at the end keep returning 0.
    if (first == 0)
        return 0;
    ++p;
    *cursor = reinterpret_cast<const char*>(p);
    if (first < 0x80)
        return first;

    // The lead byte gives the number of continuation bytes, its own payload bits and the smallest
    // value that needs this length. E2 82 AC starts with 2, becomes 0x82 and ends as 0x20AC.
    int extra;
    std::uint32_t value;
    std::uint32_t minimum;
    if ((first & 0xE0) == 0xC0)
    {
        extra = 1;
        value = first & 0x1F;
        minimum = 0x80;
    }
    else if ((first & 0xF0) == 0xE0)
    {
        extra = 2;
        value = first & 0x0F;
        minimum = 0x800;
    }
    else if ((first & 0xF8) == 0xF0)
    {
        extra = 3;
        value = first & 0x07;
        minimum = 0x10000;
    }
    else if ((first & 0xFC) == 0xF8)
    {
        extra = 4;
        value = first & 0x03;
        minimum = 0x200000;
    }
    else if ((first & 0xFE) == 0xFC)
    {
        extra = 5;
        value = first & 0x01;
        minimum = 0x4000000;
    }
    else
    {
        // A stray continuation byte, or FE or FF, is used up alone, so a decoding loop still moves
        // on.
        return 0xFFFD;
    }

    for (int i = 0; i < extra; ++i)
    {
        const unsigned int byte = *p;
        if (byte == 0)
        {
            *cursor = reinterpret_cast<const char*>(p);
            return 0;
        }
        // The cursor is left on the byte that broke the sequence, which the next call decodes as a
        // fresh start. A terminator met above is likewise never stepped over.
        if ((byte & 0xC0) != 0x80)
        {
            *cursor = reinterpret_cast<const char*>(p);
            return 0xFFFD;
        }
        value = (value << 6) | (byte & 0x3F);
        ++p;
    }
    *cursor = reinterpret_cast<const char*>(p);

    // Rejects overlong forms. C0 80 would otherwise decode to 0 and look like the end of the text
    // to callers.
    if (value < minimum)
        return 0xFFFD;
    // Longer encodings of these values already failed the minimum test, so checking the three-byte
    // form is enough.
    if (extra == 2 && ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF))
        return 0xFFFD;
    return value;
}

void encode_unicode_character(char* buffer, int* index, std::uint32_t cp)
{
    int extra;
    unsigned int lead;
    if (cp < 0x80)
    {
        buffer[(*index)++] = static_cast<char>(cp);
        return;
    }
    if (cp < 0x800)
    {
        extra = 1;
        lead = 0xC0;
    }
    else if (cp < 0x10000)
    {
        extra = 2;
        lead = 0xE0;
    }
    else if (cp < 0x200000)
    {
        extra = 3;
        lead = 0xF0;
    }
    else if (cp < 0x4000000)
    {
        extra = 4;
        lead = 0xF8;
    }
    else if (cp < 0x80000000u)
    {
        extra = 5;
        lead = 0xFC;
    }
    else
    {
        return;
    }
    // The lead byte takes the topmost bits and each following byte six more: 0x20AC gives E2, 82,
    // AC. No terminator is added, but a code point of 0 is itself written as one zero byte.
    buffer[(*index)++] = static_cast<char>(lead | (cp >> (6 * extra)));
    for (int i = extra - 1; i >= 0; --i)
        buffer[(*index)++] = static_cast<char>(0x80 | ((cp >> (6 * i)) & 0x3F));
}

// Counts a malformed sequence as one character. The limit is tested only before each character, so
// one that begins inside byte_count counts even if it ends beyond it.
int ev_string::utf8_char_count(const char* data, int byte_count)
{
    if (byte_count <= 0)
        return 0;
    const char* p = data;
    int count = 0;
    while (p - data < byte_count)
    {
        if (decode_next_unicode_character(&p) == 0)
            break;
        ++count;
    }
    return count;
}

std::uint32_t ev_string::utf8_char_at(int index) const
{
    const char* p = c_str();
    std::uint32_t cp = 0;
    // Characters vary in width, so each lookup decodes from the start of the text; an index past
    // the end, or a negative one, gives 0.
    for (int i = 0; i <= index; ++i)
    {
        cp = decode_next_unicode_character(&p);
        if (cp == 0)
            return 0;
    }
    return cp;
}

// Takes code point positions, with end excluded: (1, 2) of "a€b" copies the 3 bytes of the euro
// sign. An end past the text, or a negative one, runs to the end of the text; a start that is
// never reached gives an empty string.
ev_string ev_string::utf8_substring(int start, int end) const
{
    const char* p = c_str();
    const char* from = nullptr;
    int i = 0;
    for (;;)
    {
        if (i == start)
            from = p;
        if (i == end)
            break;
        const char* before = p;
        if (decode_next_unicode_character(&p) == 0)
        {
            // A sequence cut short by the terminator has moved the cursor, so stepping back leaves
            // its bytes out of the result.
            p = before;
            break;
        }
        ++i;
    }
    ev_string result;
    if (!from)
        return result;
    result.assign_text(from, static_cast<int>(p - from));
    return result;
}

static ev_string utf8MapCase(const char* text, int (*map)(int))
{
    // Built in a buffer reserved for the usual size, then copied once.
    std::string mapped;
    mapped.reserve(std::strlen(text));
    const char* p = text;
    for (;;)
    {
        std::uint32_t cp = decode_next_unicode_character(&p);
        if (cp == 0)
            break;
        // The C library's mappings take byte values only.
        if (cp < 256)
            cp = static_cast<std::uint32_t>(map(static_cast<int>(cp)));
        char buffer[8];
        int n = 0;
        encode_unicode_character(buffer, &n, cp);
        // A zero code point would end the text: it adds nothing.
        if (n > 0 && buffer[0] != 0)
            mapped.append(buffer, static_cast<std::size_t>(n));
    }
    return ev_string(mapped.c_str());
}

ev_string ev_string::utf8_to_lower() const
{
    return utf8MapCase(c_str(), std::tolower);
}

ev_string ev_string::utf8_to_upper() const
{
    return utf8MapCase(c_str(), std::toupper);
}

void ev_string::append_wide_char(std::uint32_t code_point)
{
    // Room for the longest encoding, 6 bytes, and a terminator.
    char buffer[8];
    int n = 0;
    encode_unicode_character(buffer, &n, code_point);
    buffer[n] = 0;
    // A zero code point would end the text: it adds nothing.
    if (n > 0 && buffer[0] != 0)
        *this += buffer;
}

template <class Unit>
static void utf8EncodeWide(ev_string* out, const Unit* text)
{
    // The first pass only measures, so the string is sized once. For 'A', 0x20AC and 0 the total
    // is 1 + 3 + 1 = 5 and the length 4; the second pass then writes all 5 bytes, its last zero
    // landing on the terminator.
    char scratch[8];
    int total = 0;
    for (const Unit* p = text;; ++p)
    {
        int n = 0;
        encode_unicode_character(scratch, &n, static_cast<std::uint32_t>(*p));
        total += n;
        if (*p == 0)
            break;
    }
    // The sum counts the terminator's byte.
    out->resize(total - 1);
    char* buffer = &(*out)[0];
    int index = 0;
    for (const Unit* p = text;; ++p)
    {
        encode_unicode_character(buffer, &index, static_cast<std::uint32_t>(*p));
        if (*p == 0)
            break;
    }
}

void ev_string::encode_utf8_from_wchar(ev_string* out, const std::uint16_t* text)
{
    utf8EncodeWide(out, text);
}

void ev_string::encode_utf8_from_wchar(ev_string* out, const std::uint32_t* text)
{
    utf8EncodeWide(out, text);
}

std::uint32_t string_hash_functor::operator()(const ev_string& key) const
{
    const unsigned char* text = reinterpret_cast<const unsigned char*>(key.c_str());
    std::uint32_t h = 5381;
    for (int i = key.length() - 1; i >= 0; --i)
        h = (h * 33u) ^ text[i];
    return hash_avoid_reserved(h);
}

std::uint32_t stringi_hash_functor::operator()(const ev_string& key) const
{
    const unsigned char* text = reinterpret_cast<const unsigned char*>(key.c_str());
    std::uint32_t h = 5381;
    // Folds each byte as the case-blind comparison does, since keys that compare equal must hash
    // alike or lookups would miss them.
    for (int i = key.length() - 1; i >= 0; --i)
        h = (h * 33u) ^ static_cast<unsigned char>(std::tolower(text[i]));
    return hash_avoid_reserved(h);
}

} // namespace swf

#include "as/as_string.h"

#include "as/action_buffer.h"
#include "as/as_array.h"
#include "as/as_native.h"
#include "base/ev_string.h"
#include "movie/log.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace swf
{

bool string_to_number(double* out, const char* text)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    const double v = ev_strtod(text, &end);
    if (end == text || *end != 0)
        return false;
    *out = v;
    return true;
}

bool string_to_number(int* out, const char* text)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != 0)
        return false;
    // strtol answers in 64 bits here: a value beyond the 32-bit range (or
    // beyond its own) stops at the nearest limit rather than wrapping.
    if (v > INT_MAX)
        *out = INT_MAX;
    else if (v < INT_MIN)
        *out = INT_MIN;
    else
        *out = static_cast<int>(v);
    return true;
}

namespace
{

void string_result(const fn_call& fn, const ev_string& text)
{
    if (fn.result)
        fn.result->set_ev_string(text);
}

void string_number_result(const fn_call& fn, double v)
{
    if (fn.result)
        fn.result->set_double(v);
}

int string_clamp(int v, int low, int high)
{
    return v < low ? low : (v > high ? high : v);
}

// Where the search of indexOf and lastIndexOf starts: the second argument in
// bytes, kept within the text so that no byte outside it is read.
int string_search_start(const fn_call& fn, int byte_length)
{
    return fn.nargs >= 2 ? string_clamp(native_int_arg(fn, 1), 0, byte_length) : 0;
}

// The receiver's text for a method that walks it: the walk is charged
// against the scripts' allowance like a joined text of its size.
const ev_string& string_walked_receiver(const fn_call& fn)
{
    const ev_string& text = native_this(fn).to_ev_string();
    charge_script_text(text.length());
    return text;
}

// A text a native made, cut at the scripts' text limit and charged against
// their allowance like a joined text.
void string_limited_result(const fn_call& fn, ev_string* text)
{
    limit_script_text(text);
    charge_script_text(text->length());
    string_result(fn, *text);
}

} // namespace

void as_global_string_ctor(const fn_call& fn)
{
    if (fn.nargs == 1)
        string_result(fn, native_arg(fn, 0).to_ev_string());
    else
        string_result(fn, ev_string());
}

void string_to_string(const fn_call& fn)
{
    string_result(fn, native_this(fn).to_ev_string());
}

void string_from_char_code(const fn_call& fn)
{
    // Built in a standard string, then copied once.
    std::string built;
    for (int i = 0; i < fn.nargs; ++i)
    {
        const double v = native_arg(fn, i).to_number();
        std::uint32_t code = 0;
        if (v >= 4294967295.0)
            code = 0xFFFFFFFFu;
        else if (v > 0)
            code = static_cast<std::uint32_t>(v);
        char encoded[8];
        int n = 0;
        encode_unicode_character(encoded, &n, code);
        // A zero code point would end the text: it adds nothing.
        if (n > 0 && encoded[0] != 0)
            built.append(encoded, static_cast<std::size_t>(n));
    }
    ev_string text(built.c_str());
    string_limited_result(fn, &text);
}

void string_char_code_at(const fn_call& fn)
{
    const ev_string& text = string_walked_receiver(fn);
    const int i = native_int_arg(fn, 0);
    if (i >= 0 && i < text.utf8_length())
        string_number_result(fn, text.utf8_char_at(i));
    else
        string_number_result(fn, NAN);
}

void string_char_at(const fn_call& fn)
{
    const ev_string& text = string_walked_receiver(fn);
    const int i = native_int_arg(fn, 0);
    if (i >= 0 && i < text.utf8_length())
        string_result(fn, text.utf8_substring(i, i + 1));
}

void string_concat(const fn_call& fn)
{
    ev_string text = native_this(fn).to_ev_string();
    const int most = get_script_limits().max_text_length;
    for (int i = 0; i < fn.nargs && text.length() <= most; ++i)
        text += native_arg(fn, i).to_ev_string();
    string_limited_result(fn, &text);
}

void string_index_of(const fn_call& fn)
{
    if (fn.nargs < 1)
    {
        string_number_result(fn, -1);
        return;
    }
    const ev_string& text = string_walked_receiver(fn);
    const ev_string& wanted = native_arg(fn, 0).to_ev_string();
    const int start = string_search_start(fn, text.length());
    const char* found = std::strstr(text.c_str() + start, wanted.c_str());
    if (!found)
    {
        string_number_result(fn, -1);
        return;
    }
    string_number_result(fn, ev_string::utf8_char_count(text.c_str(), static_cast<int>(found - text.c_str())));
}

void string_last_index_of(const fn_call& fn)
{
    if (fn.nargs < 1)
    {
        string_number_result(fn, -1);
        return;
    }
    const ev_string& text = string_walked_receiver(fn);
    const ev_string& wanted = native_arg(fn, 0).to_ev_string();
    const int start = string_search_start(fn, text.length());
    // Searching forward again one byte behind each occurrence ends at the
    // last occurrence at or after the start: the same as searching backward
    // from the end down to the start.
    const int n = wanted.length();
    if (n == 0)
    {
        string_number_result(fn, text.utf8_length());
        return;
    }
    const char* data = text.c_str();
    long long compared = 0;
    int found = -1;
    for (int at = text.length() - n; at >= start; --at)
    {
        if (data[at] != wanted[0])
            continue;
        compared += n;
        if (std::memcmp(data + at, wanted.c_str(), static_cast<size_t>(n)) == 0)
        {
            found = at;
            break;
        }
    }
    // Texts of many near matches cost a comparison at every byte.
    charge_script_text(compared);
    string_number_result(fn, found < 0 ? -1 : ev_string::utf8_char_count(data, found));
}

void string_substring(const fn_call& fn)
{
    const ev_string& text = string_walked_receiver(fn);
    const int n = text.utf8_length();
    const int a = fn.nargs >= 1 ? string_clamp(native_int_arg(fn, 0), 0, n) : 0;
    const int b = fn.nargs >= 2 ? string_clamp(native_int_arg(fn, 1), 0, n) : n;
    string_result(fn, text.utf8_substring(a < b ? a : b, a < b ? b : a));
}

void string_slice(const fn_call& fn)
{
    const ev_string& text = string_walked_receiver(fn);
    const int n = text.utf8_length();
    // In 64 bits: a negative position plus n stays exact.
    long long a = fn.nargs >= 1 ? native_int_arg(fn, 0) : 0;
    long long b = fn.nargs >= 2 ? native_int_arg(fn, 1) : n;
    if (a < 0)
        a += n;
    if (b < 0)
        b += n;
    a = a < 0 ? 0 : (a > n ? n : a);
    if (b > n)
        b = n;
    if (b <= a)
        string_result(fn, ev_string());
    else
        string_result(fn, text.utf8_substring(static_cast<int>(a), static_cast<int>(b)));
}

void string_substr(const fn_call& fn)
{
    if (fn.nargs < 1)
        return;
    const ev_string& text = string_walked_receiver(fn);
    const int n = text.utf8_length();
    const int a = string_clamp(native_int_arg(fn, 0), 0, n);
    const int count = fn.nargs >= 2 ? string_clamp(native_int_arg(fn, 1), 0, n) : n;
    const int end = count > n - a ? n : a + count;
    if (a < end)
        string_result(fn, text.utf8_substring(a, end));
}

void string_to_lowercase(const fn_call& fn)
{
    ev_string text = native_this(fn).to_ev_string().utf8_to_lower();
    string_limited_result(fn, &text);
}

void string_to_uppercase(const fn_call& fn)
{
    ev_string text = native_this(fn).to_ev_string().utf8_to_upper();
    string_limited_result(fn, &text);
}

void string_length(const fn_call& fn)
{
    string_number_result(fn, native_this(fn).to_ev_string().length());
}

void string_split(const fn_call& fn)
{
    const smart_ptr<as_array> pieces = new as_array(fn.get_player());
    if (fn.result)
        fn.result->set_as_object(pieces.get_ptr());

    const ev_string& text = string_walked_receiver(fn);
    const ev_string separator = fn.nargs >= 1 ? native_arg(fn, 0).to_ev_string() : ev_string();
    int limit = fn.nargs >= 2 ? native_int_arg(fn, 1) : text.utf8_length();
    const int most = get_script_limits().max_array_length;
    if (limit > most)
        limit = most;
    if (limit <= 0)
        return;

    const char* data = text.c_str();
    const int length = text.length();
    // The pieces to come, counted first, so that the array's member table
    // is sized once instead of growing as they go in.
    int expected = 1;
    if (separator.length() == 0)
    {
        expected = text.utf8_length();
    }
    else
    {
        for (const char* at = std::strstr(data, separator.c_str()); at && expected < limit;
             at = std::strstr(at + separator.length(), separator.c_str()))
            ++expected;
    }
    if (expected > limit)
        expected = limit;
    if (expected > 16)
        pieces->set_member_capacity(expected + expected / 2 + 8);
    int count = 0;
    const auto store = [&](const char* from, const char* to) {
        ev_string piece;
        piece.resize(static_cast<int>(to - from));
        if (to > from)
            std::memcpy(&piece[0], from, static_cast<size_t>(to - from));
        pieces->set_member(array_index_name(count), as_value(piece.c_str()));
        ++count;
    };

    if (separator.length() == 0)
    {
        // One piece per character.
        const char* cursor = data;
        while (count < limit)
        {
            const char* from = cursor;
            if (decode_next_unicode_character(&cursor) == 0)
                break;
            store(from, cursor);
        }
    }
    else
    {
        const char* sep = separator.c_str();
        const int sep_length = separator.length();
        const char* end = data + length;
        const char* begin = data;
        const char* cursor = data;
        long long compared = 0;
        while (count < limit)
        {
            if (cursor >= end)
            {
                store(begin, end);
                break;
            }
            const bool candidate = *cursor == sep[0] && end - cursor >= sep_length;
            if (candidate)
                compared += sep_length;
            if (candidate && std::memcmp(cursor, sep, static_cast<size_t>(sep_length)) == 0)
            {
                store(begin, cursor);
                cursor += sep_length;
                begin = cursor;
                // A separator that ends the text leaves no empty piece.
                if (cursor >= end)
                    break;
                continue;
            }
            const char* before = cursor;
            if (decode_next_unicode_character(&cursor) == 0 || cursor > end)
                cursor = before + 1;
        }
        charge_script_text(compared);
    }
    charge_script_work(count);
}

} // namespace swf

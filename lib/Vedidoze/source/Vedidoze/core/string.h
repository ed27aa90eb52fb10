// The engine's string template. Texts of up to 14 elements (15 with the
// terminator) live inside the object, so names, keys and small numbers never
// touch the heap; longer texts take a heap block of exactly the size needed,
// except that a text on the heap that is appended to grows its block by half
// again, so that text built a piece at a time costs linear time.
// Narrow text widens into wider element types with sign extension (plain
// char is signed); wide text narrows by keeping each element's low 8 bits.
#pragma once

#include "core/duzAllocator.h"
#include "core/duzTypes.h"

#include <cstdio>

namespace duz
{
namespace core
{

template <typename T, typename TAlloc = duzAllocator<T>>
class string
{
public:
    // Elements held inside the object; a capacity up to InlineLimit uses them.
    static const u32 InlineSize = 16;
    static const u32 InlineLimit = 15;

    string()
    {
        Inline[0] = 0;
    }

    string(const string<T, TAlloc>& other)
    {
        Inline[0] = 0;
        *this = other;
    }

    template <class B, class A>
    string(const string<B, A>& other)
    {
        Inline[0] = 0;
        *this = other.c_str();
    }

    // Exactly the first length elements, zeros included, then a terminator.
    template <class B>
    string(const B* const c, u32 length)
    {
        Inline[0] = 0;
        if (!c)
            return;
        T* fresh = acquire(length + 1);
        if (!fresh)
            return;
        Array = fresh;
        allocated = used = length + 1;
        for (u32 i = 0; i < length; ++i)
            Array[i] = static_cast<T>(c[i]);
        Array[length] = 0;
    }

    template <class B>
    string(const B* const c)
    {
        Inline[0] = 0;
        *this = c;
    }

    explicit string(int number)
    {
        Inline[0] = 0;
        assignUnsigned(number < 0 ? 0u - static_cast<u32>(number) : static_cast<u32>(number), number < 0);
    }

    explicit string(unsigned int number)
    {
        Inline[0] = 0;
        assignUnsigned(number, false);
    }

    explicit string(float number)
    {
        Inline[0] = 0;
        c8 tmp[255];
        std::snprintf(tmp, sizeof(tmp), "%0.6f", static_cast<double>(number));
        *this = tmp;
    }

    ~string()
    {
        if (!KeepBuffer)
            releaseBuffer(Array);
    }

    string<T, TAlloc>& operator=(const string<T, TAlloc>& other)
    {
        if (this == &other)
            return *this;
        T* old = Array;
        T* fresh = acquire(other.used);
        if (!fresh)
            return *this;
        Array = fresh;
        allocated = used = other.used;
        for (u32 i = 0; i < used; ++i)
            Array[i] = other.Array[i];
        releaseBuffer(old);
        return *this;
    }

    template <class B, class A>
    string<T, TAlloc>& operator=(const string<B, A>& other)
    {
        *this = other.c_str();
        return *this;
    }

    // A null pointer gives the empty text; the string's own buffer is kept as
    // it is.
    template <class B>
    string<T, TAlloc>& operator=(const B* const c)
    {
        if (!c)
        {
            Array[0] = 0;
            used = 1;
            return *this;
        }
        if (static_cast<const void*>(c) == static_cast<const void*>(Array))
            return *this;

        u32 len = 0;
        while (c[len])
            ++len;
        ++len;

        T* old = Array;
        T* fresh = acquire(len);
        if (!fresh)
            return *this;
        Array = fresh;
        allocated = used = len;
        // Ascending copy: safe when c lies further up the inline buffer.
        for (u32 i = 0; i < len; ++i)
            Array[i] = static_cast<T>(c[i]);
        if (old != fresh)
            releaseBuffer(old);
        return *this;
    }

    string<T, TAlloc> operator+(const string<T, TAlloc>& other) const
    {
        string<T, TAlloc> s(*this);
        s.append(other);
        return s;
    }

    template <class B>
    string<T, TAlloc> operator+(const B* const c) const
    {
        string<T, TAlloc> s(*this);
        s.append(c);
        return s;
    }

    T& operator[](const u32 index) { return Array[index]; }
    const T& operator[](const u32 index) const { return Array[index]; }

    // False for a null pointer.
    bool operator==(const T* const str) const
    {
        if (!str)
            return false;
        u32 i;
        for (i = 0; Array[i] && str[i]; ++i)
            if (Array[i] != str[i])
                return false;
        return !Array[i] && !str[i];
    }

    bool operator==(const string<T, TAlloc>& other) const
    {
        for (u32 i = 0; Array[i] && other.Array[i]; ++i)
            if (Array[i] != other.Array[i])
                return false;
        return used == other.used;
    }

    bool operator!=(const T* const str) const { return !(*this == str); }
    bool operator!=(const string<T, TAlloc>& other) const { return !(*this == other); }

    // Element by element (signed for char), then the shorter text first.
    bool operator<(const string<T, TAlloc>& other) const
    {
        for (u32 i = 0; Array[i] && other.Array[i]; ++i)
            if (Array[i] != other.Array[i])
                return Array[i] < other.Array[i];
        return used < other.used;
    }

    u32 size() const { return used - 1; }
    const T* c_str() const { return Array; }

    // Maps 'A'..'Z' onto 'a'..'z'; nothing else changes.
    void make_lower()
    {
        for (u32 i = 0; i < used; ++i)
            Array[i] = lower(Array[i]);
    }

    bool equals_ignore_case(const string<T, TAlloc>& other) const
    {
        for (u32 i = 0; Array[i] && other.Array[i]; ++i)
            if (lower(Array[i]) != lower(other.Array[i]))
                return false;
        return used == other.used;
    }

    // Appends one element; a full buffer grows (see appendCapacity).
    void append(T character)
    {
        if (used + 1 > allocated)
        {
            reallocate(appendCapacity(used + 1));
            if (used + 1 > allocated)
                return;
        }
        ++used;
        Array[used - 2] = character;
        Array[used - 1] = 0;
    }

    // A null pointer appends nothing.
    template <class B>
    void append(const B* const other)
    {
        if (!other)
            return;
        u32 len = 0;
        while (other[len])
            ++len;

        // Text taken from this string's own storage must outlive a regrowth.
        const void* raw = static_cast<const void*>(other);
        if (raw >= static_cast<const void*>(Array) && raw < static_cast<const void*>(Array + allocated))
        {
            string<T, TAlloc> copy(other);
            append(copy);
            return;
        }

        if (used + len > allocated)
        {
            reallocate(appendCapacity(used + len));
            if (used + len > allocated)
                return;
        }
        --used;
        for (u32 i = 0; i <= len; ++i)
            Array[used + i] = static_cast<T>(other[i]);
        used += len + 1;
    }

    void append(const string<T, TAlloc>& other)
    {
        if (&other == this)
        {
            string<T, TAlloc> copy(other);
            append(copy);
            return;
        }
        const u32 combined = used - 1 + other.used;
        if (combined > allocated)
        {
            reallocate(appendCapacity(combined));
            if (combined > allocated)
                return;
        }
        --used;
        for (u32 i = 0; i < other.used; ++i)
            Array[used + i] = other.Array[i];
        used += other.used;
    }

    string<T, TAlloc>& operator+=(T c)
    {
        append(c);
        return *this;
    }

    template <class B>
    string<T, TAlloc>& operator+=(const B* const c)
    {
        append(c);
        return *this;
    }

    string<T, TAlloc>& operator+=(const string<T, TAlloc>& other)
    {
        append(other);
        return *this;
    }

    string<T, TAlloc>& operator+=(int i)
    {
        append(string<T, TAlloc>(i));
        return *this;
    }

    string<T, TAlloc>& operator+=(unsigned int i)
    {
        append(string<T, TAlloc>(i));
        return *this;
    }

    string<T, TAlloc>& operator+=(float f)
    {
        append(string<T, TAlloc>(f));
        return *this;
    }

    // Highest index (the terminator's included) holding c, or -1.
    s32 findLast(T c) const
    {
        for (s32 i = static_cast<s32>(used) - 1; i >= 0; --i)
            if (Array[i] == c)
                return i;
        return -1;
    }

    // Every toReplace becomes replaceWith.
    void replace(T toReplace, T replaceWith)
    {
        for (u32 i = 0; i + 1 < used; ++i)
            if (Array[i] == toReplace)
                Array[i] = replaceWith;
    }

    // At most length elements from begin; empty when length is not positive
    // or begin is not inside the text.
    string<T, TAlloc> subString(u32 begin, s32 length) const
    {
        if (length <= 0 || begin >= size())
            return string<T, TAlloc>();
        u32 count = size() - begin;
        if (static_cast<u32>(length) < count)
            count = static_cast<u32>(length);

        string<T, TAlloc> o;
        o.reallocate(count + 1);
        if (o.allocated < count + 1)
            return string<T, TAlloc>();
        for (u32 i = 0; i < count; ++i)
            o.Array[i] = Array[i + begin];
        o.Array[count] = 0;
        o.used = count + 1;
        return o;
    }

    // Removes the element at index; later elements move down.
    void erase(u32 index)
    {
        for (u32 i = index + 1; i < used; ++i)
            Array[i - 1] = Array[i];
        --used;
    }

    // Removes leading and trailing blanks, tabs, line feeds and carriage returns.
    string<T, TAlloc>& trim()
    {
        s32 first = -1;
        for (u32 i = 0; i + 1 < used; ++i)
            if (!isBlank(Array[i]))
            {
                first = static_cast<s32>(i);
                break;
            }
        if (first < 0)
            return (*this = string<T, TAlloc>());

        s32 last = first;
        for (s32 i = static_cast<s32>(used) - 2; i >= first; --i)
            if (!isBlank(Array[i]))
            {
                last = i;
                break;
            }
        return (*this = subString(static_cast<u32>(first), last - first + 1));
    }

    // Capacity becomes exactly new_size elements (inline up to 15).
    void reallocate(u32 new_size)
    {
        T* old = Array;
        T* fresh = acquire(new_size);
        if (!fresh)
            return;
        Array = fresh;
        allocated = new_size;

        const u32 amount = used < new_size ? used : new_size;
        if (fresh != old)
            for (u32 i = 0; i < amount; ++i)
                Array[i] = old[i];

        if (allocated < used)
        {
            used = allocated;
            // Keep the text terminated when it is cut.
            if (used)
                Array[used - 1] = 0;
        }

        if (fresh != old)
            releaseBuffer(old);
    }

    u32 allocated_size() const { return allocated; }

    // Whether the text lives in the object itself rather than a heap block.
    bool isInline() const { return Array == Inline; }

private:
    static T lower(T c) { return (c >= T('A') && c <= T('Z')) ? static_cast<T>(c + (T('a') - T('A'))) : c; }

    static bool isBlank(T c) { return c == T(' ') || c == T('\t') || c == T('\n') || c == T('\r'); }

    // The capacity an append that needs `needed` elements asks for: exactly
    // that while the text lives inside the object (the inline buffer costs
    // nothing, and a text leaving it takes a block of its exact size), half
    // as much again as now once it is on the heap.
    u32 appendCapacity(u32 needed) const
    {
        if (Array == Inline)
            return needed;
        const u32 grown = allocated + allocated / 2;
        return grown > needed ? grown : needed;
    }

    // The inline buffer serves capacities up to 15 elements; the block holds
    // n elements otherwise. Null only when the heap is exhausted.
    T* acquire(u32 n)
    {
        if (n <= InlineLimit)
            return Inline;
        return allocator.allocate(n);
    }

    void releaseBuffer(T* p)
    {
        if (p != Inline)
            allocator.deallocate(p);
    }

    // Digits are produced last first into a 16-character buffer.
    void assignUnsigned(u32 magnitude, bool negative)
    {
        c8 tmpbuf[16];
        u32 idx = 15;
        tmpbuf[15] = 0;
        if (!magnitude)
        {
            tmpbuf[14] = '0';
            *this = &tmpbuf[14];
            return;
        }
        while (magnitude && idx)
        {
            --idx;
            tmpbuf[idx] = static_cast<c8>('0' + (magnitude % 10));
            magnitude /= 10;
        }
        if (negative)
        {
            --idx;
            tmpbuf[idx] = '-';
        }
        *this = &tmpbuf[idx];
    }

    T* Array = Inline;
    u32 allocated = 1;
    u32 used = 1;
    TAlloc allocator;
    T Inline[InlineSize];
    bool KeepBuffer = false;
};

typedef string<c8> stringc;
typedef string<wchar_t> stringw;

} // namespace core
} // namespace duz

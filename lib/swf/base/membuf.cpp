/*
 * Keeps a byte array whose size and capacity are tracked apart, so small changes of size need no
 * new block. Copies and appends go through resize, which does the allocating. A read-only buffer
 * has capacity 0 and skips these paths until it is assigned to.
 */
#include "base/membuf.h"

#include <cstring>

namespace swf
{

// 1 to 256 give 256 and 257 gives 512; an empty size still gets 256.
static int membufRoundedCapacity(int size)
{
    return size == 0 ? 256 : (size + 255) & ~255;
}

membuf::membuf() : m_size(0), m_capacity(0), m_data(nullptr), m_read_only(false)
{
}

membuf::membuf(const void* data, int size) : membuf()
{
    append(data, size);
}

membuf::membuf(const ev_string& text) : membuf()
{
    append(text);
}

// Copying a read-only buffer gives one that owns its bytes.
membuf::membuf(const membuf& other) : membuf()
{
    append(other);
}

membuf::membuf(read_only_enum, const void* data, int size)
    : m_size(size), m_capacity(0), m_data(static_cast<unsigned char*>(const_cast<void*>(data))), m_read_only(true)
{
}

membuf::~membuf()
{
    if (!m_read_only && m_capacity > 0)
        SwfFree(m_data);
}

membuf& membuf::operator=(const membuf& other)
{
    if (this == &other)
        return *this;
    // This must precede resize, which refuses read-only buffers. The wrapped bytes are let go, not
    // freed.
    if (m_read_only)
    {
        // The result owns its bytes.
        m_read_only = false;
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }
    resize(other.m_size);
    if (other.m_size > 0)
        std::memcpy(m_data, other.m_data, static_cast<size_t>(other.m_size));
    return *this;
}

bool membuf::operator==(const membuf& other) const
{
    return m_size == other.m_size && (m_size == 0 || std::memcmp(m_data, other.m_data, static_cast<size_t>(m_size)) == 0);
}

void membuf::resize(int new_size)
{
    if (m_read_only || new_size == m_size || new_size < 0)
        return;
    const int new_capacity = membufRoundedCapacity(new_size);
    // Going from 10 to 200 bytes stays within 256 and keeps the block; crossing a step may move
    // it, so pointers from data() must be fetched again.
    if (new_capacity != m_capacity || !m_data)
    {
        if (m_data)
            m_data = static_cast<unsigned char*>(SwfRealloc(m_data, static_cast<unsigned int>(new_capacity),
                                                            static_cast<unsigned int>(m_capacity), MEM_HINT_DEFAULT));
        else
            m_data = static_cast<unsigned char*>(SwfAlloc(static_cast<unsigned int>(new_capacity), MEM_HINT_DEFAULT));
        m_capacity = new_capacity;
    }
    m_size = new_size;
}

void membuf::append(const void* data, int count)
{
    if (m_read_only || count <= 0)
        return;
    // Saved first, because resize overwrites m_size.
    const int old = m_size;
    resize(old + count);
    std::memcpy(m_data + old, data, static_cast<size_t>(count));
}

void membuf::shrink()
{
    if (m_read_only || !m_data || m_capacity == m_size)
        return;
    m_data = static_cast<unsigned char*>(SwfRealloc(m_data, static_cast<unsigned int>(m_size),
                                                    static_cast<unsigned int>(m_capacity), MEM_HINT_DEFAULT));
    // The capacity is now off the 256 steps, so the next change of size usually reallocates.
    m_capacity = m_size;
}

} // namespace swf

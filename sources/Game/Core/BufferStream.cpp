/*
 * Presents a block of memory as a stream with one position for reading and writing. The block is
 * the inline array, a larger malloc block that replaces it, or bytes the caller supplies; m_owns
 * decides whether it may grow and be freed. Both kinds of write ask makeRoom how much fits before
 * touching the storage. ResStream loads a file and reads it as supplied bytes.
 */
#include "Core/BufferStream.h"

#include "Core/FileStream.h"
#include "Core/Logs.h"
#include "core/DuzAlloc.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

BufferStream::BufferStream()
{
    std::memset(m_inline, 0, sizeof m_inline);
}

BufferStream::BufferStream(int mode, int size, void* data) : BufferStream()
{
    Open(mode, size, data);
}

BufferStream::BufferStream(int mode, int size, void* data, bool owns) : BufferStream()
{
    Open(mode, size, data, owns);
}

BufferStream::~BufferStream()
{
    releaseHeap();
}

// The inline array is part of the object and must never reach free; supplied bytes are only
// forgotten.
void BufferStream::releaseHeap()
{
    if (m_owns && m_data != m_inline)
        std::free(m_data);
    m_data = m_inline;
    m_capacity = INLINE_SIZE;
    m_length = 0;
    m_position = 0;
    m_owns = true;
}

void BufferStream::Open(int mode, int size, void* data)
{
    Close();
    if (size < 0)
        size = 0;
    m_mode = mode;
    m_position = 0;
    if (data)
    {
        releaseHeap();
        m_data = static_cast<unsigned char*>(data);
        m_length = size;
        m_capacity = size;
        m_owns = false;
    }
    else
    {
        m_owns = true;
        // If the allocation fails, the stream still opens, but empty.
        if (!ReserveBuffer(size))
            size = 0;
        std::memset(m_data, 0, static_cast<size_t>(size));
        m_length = size;
    }
    m_open = true;
}

// With owns true, the block is later released with std::free, so it must come from malloc.
void BufferStream::Open(int mode, int size, void* data, bool owns)
{
    Open(mode, size, data);
    m_owns = owns;
}

void BufferStream::Close()
{
    if (m_owns)
        releaseHeap();
    m_open = false;
}

bool BufferStream::ReserveBuffer(int n)
{
    if (m_capacity >= n)
        return true;
    if (!m_owns)
        return false;
    // Doubling keeps repeated small writes from reallocating each time. It is done in 64 bits:
    // 1500000000 doubles to 3000000000, which is capped at INT_MAX.
    int64_t grown = 2 * static_cast<int64_t>(n);
    if (grown < INLINE_SIZE)
        grown = INLINE_SIZE;
    if (grown > INT_MAX)
        grown = INT_MAX;
    // The old block is kept until the new one exists, so a failed allocation loses nothing.
    unsigned char* block = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(grown)));
    if (!block)
        return false;
    if (m_length > 0)
        std::memcpy(block, m_data, static_cast<size_t>(m_length));
    if (m_data != m_inline)
        std::free(m_data);
    m_data = block;
    m_capacity = static_cast<int>(grown);
    return true;
}

// Gives what is left when asked for more: at position 7 of 10, a request for 5 returns 3, and the
// next returns 0.
int BufferStream::Read(void* buffer, int count)
{
    if (!buffer || count <= 0)
        return 0;
    const int left = m_length - m_position;
    const int n = count < left ? count : left;
    if (n <= 0)
        return 0;
    std::memcpy(buffer, m_data + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

// Returns how many bytes may be written at the position. With 8 supplied bytes and position 6, a
// request for 5 gives 2. Growth can move m_data, so callers form their pointer afterwards.
int BufferStream::makeRoom(int count)
{
    if (count <= 0)
        return 0;
    int64_t end = static_cast<int64_t>(m_position) + count;
    if (end > INT_MAX)
        end = INT_MAX;
    if (end > m_length && m_owns && end > m_capacity)
        ReserveBuffer(static_cast<int>(end));
    // What does not fit in the storage (supplied bytes, or a failed growth)
    // is cut rather than written past its end.
    if (end > m_capacity)
        end = m_capacity;
    return static_cast<int>(end - m_position);
}

int BufferStream::Write(const void* data, int count)
{
    if (!data)
        return 0;
    const int n = makeRoom(count);
    if (n <= 0)
        return 0;
    std::memcpy(m_data + m_position, data, static_cast<size_t>(n));
    m_position += n;
    if (m_position > m_length)
        m_length = m_position;
    return n;
}

// The position moves by the room taken, but the result is what the source delivered: with room for
// 10 and 6 delivered, 4 zeros follow, the position moves 10 and 6 is returned.
int BufferStream::Write(Stream& source, int count)
{
    const int n = makeRoom(count);
    if (n <= 0)
        return 0;
    const int got = source.Read(m_data + m_position, n);
    // The room taken is kept whole, as with a plain write; bytes the
    // source did not deliver read as zeros rather than as old memory.
    if (got < n)
        std::memset(m_data + m_position + (got > 0 ? got : 0), 0, static_cast<size_t>(n - (got > 0 ? got : 0)));
    m_position += n;
    if (m_position > m_length)
        m_length = m_position;
    return got;
}

// Returns 0 whether or not the position moved. Targets before the start become 0. Past the end, an
// owned stream with mode bit 2 reserves storage and stops at the current length; other streams
// stay where they are.
int BufferStream::Seek(int offset, int whence)
{
    int64_t target;
    if (whence == 0)
        target = offset;
    else if (whence == 1)
        target = static_cast<int64_t>(m_position) + offset;
    else if (whence == 2)
        target = static_cast<int64_t>(m_length) + offset;
    else
        return 0;
    if (target < 0)
        target = 0;
    if (target <= m_length)
        m_position = static_cast<int>(target);
    else if (m_owns && (m_mode & 2))
    {
        if (target > m_capacity && target <= INT_MAX)
            ReserveBuffer(static_cast<int>(target));
        m_position = m_length;
    }
    return 0;
}

// The pointer is taken before the move and refers to the stream's own storage, so growth or
// reopening can invalidate it.
unsigned char* BufferStream::GetBytes(int count)
{
    unsigned char* at = GetPtr();
    Seek(count, 1);
    return at;
}

int BufferStream::ReadString(char** out)
{
    if (!out)
        return 0;
    *out = nullptr;
    const int n = Read();
    // Checked before allocating, so a damaged length can neither request a huge block nor overflow
    // n + 1.
    if (n < 0 || n > m_length - m_position)
    {
        Logs::error("String length beyond the data");
        return 0;
    }
    char* text = static_cast<char*>(CustomAlloc(static_cast<unsigned int>(n + 1)));
    if (!text)
        return 0;
    Read(text, n);
    text[n] = 0;
    *out = text;
    // Counts the terminator: a text of 5 returns 6 and an empty one 1, which leaves 0 to mean
    // failure.
    return n + 1;
}

ResStream::ResStream(const char* path, int mode)
{
    int size = 0;
    m_bytes = FileStream::Load(path, &size);
    if (!m_bytes)
        return;
    // Opened as supplied bytes, so the base class neither grows nor frees them. After a failed
    // load the stream stays unopened.
    Open(mode, size, m_bytes);
    m_loaded = true;
}

ResStream::ResStream(int) {}

ResStream::~ResStream()
{
    // Close and the base destructor leave the loaded bytes alone; Unload is what releases them.
    Close();
    if (m_loaded)
        FileStream::Unload(m_bytes);
}

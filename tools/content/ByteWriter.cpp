/*
 * Appends numbers, raw bytes and text to a growing byte vector, and overwrites bytes already in
 * it. Multi-byte numbers are split by shifting, so the output does not depend on the host's byte
 * order; floats are first turned into their bit pattern and then take the integer path.
 */
#include "content/ByteWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace content
{

// Writes only the low size bytes of v. For 0x1234 in two bytes, big-endian shifts by 8 then 0 and
// gives 12 34; little-endian gives 34 12.
ByteWriter& ByteWriter::put(std::uint64_t v, int size, Order order)
{
    for (int i = 0; i < size; ++i)
    {
        const int shift = order == LittleEndian ? 8 * i : 8 * (size - 1 - i);
        m_data.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    return *this;
}

ByteWriter& ByteWriter::u8(std::uint8_t v)
{
    m_data.push_back(v);
    return *this;
}

ByteWriter& ByteWriter::f32(float v)
{
    std::uint32_t bits;
    // Copies the bits unchanged; a cast would convert the value, turning 1.0f into 1 instead of
    // 0x3F800000.
    std::memcpy(&bits, &v, sizeof bits);
    return u32(bits);
}

ByteWriter& ByteWriter::f64(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return u64(bits);
}

ByteWriter& ByteWriter::f32le(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return u32le(bits);
}

ByteWriter& ByteWriter::f32be(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return u32be(bits);
}

ByteWriter& ByteWriter::bytes(const void* data, std::size_t size)
{
    if (size)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        m_data.insert(m_data.end(), p, p + size);
    }
    return *this;
}

ByteWriter& ByteWriter::textz(const std::string& s)
{
    return text(s).u8(0);
}

ByteWriter& ByteWriter::fill(std::size_t count, std::uint8_t value)
{
    m_data.insert(m_data.end(), count, value);
    return *this;
}

ByteWriter& ByteWriter::alignTo(std::size_t alignment, std::uint8_t value)
{
    // With 10 bytes and alignment 4 the remainder is 2, so 2 bytes are added. A size already
    // aligned gets none.
    if (alignment > 1 && m_data.size() % alignment)
        fill(alignment - m_data.size() % alignment, value);
    return *this;
}

void ByteWriter::patch(std::size_t offset, std::uint64_t v, int size)
{
    // Testing offset first keeps the subtraction from wrapping; offset + size could wrap for a
    // huge offset.
    if (offset > m_data.size() || m_data.size() - offset < static_cast<std::size_t>(size))
    {
        std::fprintf(stderr, "ByteWriter: patch of %d bytes at %zu lies beyond the %zu bytes written\n", size, offset,
                     m_data.size());
        std::abort();
    }
    for (int i = 0; i < size; ++i)
    {
        const int shift = m_order == LittleEndian ? 8 * i : 8 * (size - 1 - i);
        m_data[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> shift);
    }
}

void ByteWriter::patchU8(std::size_t offset, std::uint8_t v)
{
    patch(offset, v, 1);
}

void ByteWriter::patchU16(std::size_t offset, std::uint16_t v)
{
    patch(offset, v, 2);
}

void ByteWriter::patchU32(std::size_t offset, std::uint32_t v)
{
    patch(offset, v, 4);
}

std::vector<std::uint8_t> ByteWriter::take()
{
    std::vector<std::uint8_t> out = std::move(m_data);
    // A moved-from vector has unspecified contents, so this is what guarantees an empty writer.
    m_data.clear();
    return out;
}

} // namespace content

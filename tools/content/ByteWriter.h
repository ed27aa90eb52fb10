// The base of the content writers: bytes appended in little- or big-endian
// order, with back-patching for lengths and offsets known only later.
//
//     ByteWriter w(ByteWriter::BigEndian);        // a data table
//     w.u32(2);                                    // record count
//     const size_t at = w.size();
//     w.u32(0).text("name").u16(7);                // length patched below
//     w.patchU32(at, static_cast<uint32_t>(w.size() - at - 4));
//
// Builders of particular formats wrap a ByteWriter (or derive from it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace content
{

class ByteWriter
{
public:
    enum Order
    {
        LittleEndian,
        BigEndian
    };

    explicit ByteWriter(Order order = LittleEndian) : m_order(order) {}

    Order order() const { return m_order; }
    void setOrder(Order order) { m_order = order; }

    // Numbers in the writer's order.
    ByteWriter& u8(std::uint8_t v);
    ByteWriter& s8(std::int8_t v) { return u8(static_cast<std::uint8_t>(v)); }
    ByteWriter& u16(std::uint16_t v) { return put(v, 2, m_order); }
    ByteWriter& s16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
    ByteWriter& u32(std::uint32_t v) { return put(v, 4, m_order); }
    ByteWriter& s32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    ByteWriter& u64(std::uint64_t v) { return put(v, 8, m_order); }
    ByteWriter& s64(std::int64_t v) { return u64(static_cast<std::uint64_t>(v)); }
    //! IEEE 754 single and double precision.
    ByteWriter& f32(float v);
    ByteWriter& f64(double v);

    // Numbers in a given order, whatever the writer's.
    ByteWriter& u16le(std::uint16_t v) { return put(v, 2, LittleEndian); }
    ByteWriter& u16be(std::uint16_t v) { return put(v, 2, BigEndian); }
    ByteWriter& u32le(std::uint32_t v) { return put(v, 4, LittleEndian); }
    ByteWriter& u32be(std::uint32_t v) { return put(v, 4, BigEndian); }
    ByteWriter& u64le(std::uint64_t v) { return put(v, 8, LittleEndian); }
    ByteWriter& u64be(std::uint64_t v) { return put(v, 8, BigEndian); }
    ByteWriter& f32le(float v);
    ByteWriter& f32be(float v);

    // Raw bytes.
    ByteWriter& bytes(const void* data, std::size_t size);
    ByteWriter& bytes(const std::vector<std::uint8_t>& data) { return bytes(data.data(), data.size()); }
    ByteWriter& bytes(const std::string& data) { return bytes(data.data(), data.size()); }
    //! The characters of `s` without a terminator.
    ByteWriter& text(const std::string& s) { return bytes(s); }
    //! The characters of `s` and a 0 byte.
    ByteWriter& textz(const std::string& s);
    //! `count` bytes of `value`.
    ByteWriter& fill(std::size_t count, std::uint8_t value = 0);
    //! Pads with `value` up to the next multiple of `alignment` (0 and 1: nothing).
    ByteWriter& alignTo(std::size_t alignment, std::uint8_t value = 0);

    // Overwrite bytes already written, in the writer's order. Writing past
    // the end is a fault of the writer's caller: it aborts with a message.
    void patchU8(std::size_t offset, std::uint8_t v);
    void patchU16(std::size_t offset, std::uint16_t v);
    void patchU32(std::size_t offset, std::uint32_t v);

    std::size_t size() const { return m_data.size(); }
    const std::vector<std::uint8_t>& data() const { return m_data; }
    //! The bytes as a string (for file writers and in-memory readers).
    std::string str() const { return std::string(m_data.begin(), m_data.end()); }
    //! Hands the bytes over, leaving the writer empty.
    std::vector<std::uint8_t> take();
    void clear() { m_data.clear(); }

private:
    ByteWriter& put(std::uint64_t v, int size, Order order);
    void patch(std::size_t offset, std::uint64_t v, int size);

    Order m_order;
    std::vector<std::uint8_t> m_data;
};

} // namespace content

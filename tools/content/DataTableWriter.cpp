/*
 * Builds a data table in memory, field by field. The setters append to one byte buffer and return
 * the writer, so calls chain. beginRecord leaves a blank length and stacks its offset; endRecord
 * fills in the length at the latest offset and drops it. A record left open keeps a zero length.
 */
#include "content/DataTableWriter.h"

#include <cstdio>
#include <cstdlib>

namespace content
{

DataTableWriter& DataTableWriter::beginRecord()
{
    m_open.push_back(m_bytes.size());
    m_bytes.u32(0);
    return *this;
}

DataTableWriter& DataTableWriter::endRecord()
{
    if (m_open.empty())
    {
        std::fprintf(stderr, "DataTableWriter: endRecord without beginRecord\n");
        std::abort();
    }
    const std::size_t at = m_open.back();
    // The 4 leaves out the length field itself. With that field at offset 4 and 11 bytes of fields
    // after it, the size is 19 and the stored length 19 - 4 - 4 = 11.
    return endRecord(static_cast<std::int32_t>(m_bytes.size() - at - 4));
}

DataTableWriter& DataTableWriter::endRecord(std::int32_t storedLength)
{
    if (m_open.empty())
    {
        std::fprintf(stderr, "DataTableWriter: endRecord without beginRecord\n");
        std::abort();
    }
    m_bytes.patchU32(m_open.back(), static_cast<std::uint32_t>(storedLength));
    m_open.pop_back();
    return *this;
}

DataTableWriter& DataTableWriter::i32(std::int32_t v)
{
    m_bytes.s32(v);
    return *this;
}

DataTableWriter& DataTableWriter::i16(std::int16_t v)
{
    m_bytes.s16(v);
    return *this;
}

DataTableWriter& DataTableWriter::u8(std::uint8_t v)
{
    m_bytes.u8(v);
    return *this;
}

DataTableWriter& DataTableWriter::f32(float v)
{
    m_bytes.f32(v);
    return *this;
}

DataTableWriter& DataTableWriter::str(const std::string& s)
{
    return str(static_cast<std::int32_t>(s.size()), s);
}

DataTableWriter& DataTableWriter::str(std::int32_t storedLength, const std::string& bytes)
{
    // Nothing compares the two, so a reader that believes storedLength may stop short or run into
    // the next field.
    m_bytes.s32(storedLength).text(bytes);
    return *this;
}

DataTableWriter& DataTableWriter::raw(const std::string& bytes)
{
    m_bytes.bytes(bytes);
    return *this;
}

std::string DataTableWriter::intArray(const std::vector<std::int32_t>& values)
{
    DataTableWriter t;
    t.count(static_cast<std::int32_t>(values.size()));
    for (std::int32_t v : values)
        t.i32(v);
    return t.str();
}

std::string DataTableWriter::stringArray(const std::vector<std::string>& values)
{
    DataTableWriter t;
    t.count(static_cast<std::int32_t>(values.size()));
    for (const std::string& v : values)
        t.str(v);
    return t.str();
}

// The count is of pairs, not strings: two entries store 2, then four strings.
std::string DataTableWriter::resourceIndex(const std::vector<std::pair<std::string, std::string>>& entries)
{
    DataTableWriter t;
    t.count(static_cast<std::int32_t>(entries.size()));
    for (const auto& e : entries)
        t.str(e.first).str(e.second);
    return t.str();
}

} // namespace content

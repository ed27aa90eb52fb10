/*
 * Writes nested chunks by keeping a stack of the positions of unfinished length fields. Each begin
 * call writes an id and a zero length, and end() patches the innermost one from the bytes written
 * since.
 */
#include "support/ChunkWriter.h"

#include <cstdio>
#include <cstdlib>

namespace testsupport
{

ChunkWriter& ChunkWriter::begin3ds(std::uint16_t id)
{
    w.u16(id);
    m_open.push_back({w.size(), 0});
    w.u32(0);
    return *this;
}

ChunkWriter& ChunkWriter::beginIff(const std::string& id)
{
    w.text(id.substr(0, 4));
    m_open.push_back({w.size(), 1});
    w.u32(0);
    return *this;
}

ChunkWriter& ChunkWriter::beginIff16(const std::string& id)
{
    w.text(id.substr(0, 4));
    m_open.push_back({w.size(), 2});
    w.u16(0);
    return *this;
}

ChunkWriter& ChunkWriter::end(bool padOdd)
{
    if (m_open.empty())
    {
        std::fprintf(stderr, "ChunkWriter: end() without an open chunk\n");
        std::abort();
    }
    const Open o = m_open.back();
    m_open.pop_back();
    if (o.kind == 0)
    {
        // The saved position lies just past the 2-byte id, so adding 2 counts the whole chunk:
        // with a 4-byte payload at the start of the file, 10 - 2 + 2 = 10.
        w.patchU32(o.at, static_cast<std::uint32_t>(w.size() - o.at + 2));
        return *this;
    }
    const std::size_t payload = w.size() - o.at - (o.kind == 1 ? 4 : 2);
    if (o.kind == 1)
        w.patchU32(o.at, static_cast<std::uint32_t>(payload));
    else
        w.patchU16(o.at, static_cast<std::uint16_t>(payload));
    // The pad byte follows the patch, so this chunk's length leaves it out while an enclosing
    // chunk's length includes it.
    if (padOdd && (payload & 1))
        w.u8(0);
    return *this;
}

} // namespace testsupport

/*
 * Builds the archive in one pass over the members, filling two buffers side by side: out takes
 * each local header with its data, central the matching directory entry. The directory is appended
 * after the last member, because its entries hold the offsets of the local headers. CRC and sizes
 * are computed first, and the overrides replace them in the local header alone, so directory and
 * local header can disagree about the same member.
 */
#include "support/ZipBuilder.h"

#include "support/ByteWriter.h"

#include <zlib.h>

namespace testsupport
{

std::string rawDeflate(const std::string& data, int level)
{
    // zlib reads null allocator fields as a request for its own allocator, so the stream is zeroed
    // before the init call.
    z_stream s{};
    // Negative window bits are what makes zlib leave out its header and trailer.
    deflateInit2(&s, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Sized for the worst case, so one Z_FINISH call can take the whole input; total_out then
    // trims the buffer.
    std::string out(deflateBound(&s, static_cast<uLong>(data.size())) + 16, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(&out[0]);
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

std::uint32_t zipCrc32(const std::string& data)
{
    // The inner call yields the starting value 0, so empty data has CRC 0.
    return static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

ZipBuilder& ZipBuilder::add(const Member& member)
{
    Members.push_back(member);
    return *this;
}

ZipBuilder& ZipBuilder::addStored(const std::string& name, const std::string& data)
{
    Member m;
    m.name = name;
    m.data = data;
    return add(m);
}

ZipBuilder& ZipBuilder::addDeflated(const std::string& name, const std::string& data)
{
    Member m;
    m.name = name;
    m.data = data;
    m.method = 8;
    return add(m);
}

std::string ZipBuilder::build(bool centralDirectory) const
{
    ByteWriter out;
    ByteWriter central;
    for (const Member& m : Members)
    {
        // A payload wins even for method 8 and is not compressed. csize follows the payload, while
        // crc and usize still describe data.
        const std::string body = m.payload ? *m.payload : (m.method == 8 ? rawDeflate(m.data) : m.data);
        const std::uint32_t crc = zipCrc32(m.data);
        const std::uint32_t csize = static_cast<std::uint32_t>(body.size());
        const std::uint32_t usize = static_cast<std::uint32_t>(m.data.size());
        const std::uint16_t flags = static_cast<std::uint16_t>(m.flags | (m.streamed ? 8 : 0));
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());

        out.u32(0x04034b50);
        out.u16(20);
        out.u16(flags);
        out.u16(m.method);
        out.u16(0);
        out.u16(0x21);
        // An override also beats the zero of a streamed member.
        out.u32(m.crc.value_or(m.streamed ? 0 : crc));
        out.u32(m.compressedSize.value_or(m.streamed ? 0 : csize));
        out.u32(m.uncompressedSize.value_or(m.streamed ? 0 : usize));
        out.u16(m.nameLength.value_or(static_cast<std::uint16_t>(m.name.size())));
        out.u16(static_cast<std::uint32_t>(m.extra.size()));
        out.bytes(m.name).bytes(m.extra).bytes(body);
        if (m.streamed)
        {
            if (m.descriptorSignature)
                out.u32(0x08074b50);
            out.u32(crc);
            out.u32(csize);
            out.u32(usize);
        }

        central.u32(0x02014b50);
        central.u16(20);
        central.u16(20);
        central.u16(flags);
        central.u16(m.method);
        central.u16(0);
        central.u16(0x21);
        central.u32(crc);
        central.u32(csize);
        central.u32(usize);
        central.u16(static_cast<std::uint32_t>(m.name.size()));
        // Extra bytes are written in the local header alone, so the directory gives their length
        // as 0.
        central.u16(0);
        central.u16(0);
        central.u16(0);
        central.u16(0);
        central.u32(0);
        central.u32(offset);
        central.bytes(m.name);
    }

    if (centralDirectory)
    {
        const std::uint32_t centralOffset = static_cast<std::uint32_t>(out.size());
        out.bytes(central.data());
        out.u32(0x06054b50);
        out.u16(0);
        out.u16(0);
        out.u16(static_cast<std::uint32_t>(Members.size()));
        out.u16(static_cast<std::uint32_t>(Members.size()));
        out.u32(static_cast<std::uint32_t>(central.size()));
        out.u32(centralOffset);
        out.u16(0);
    }
    return out.str();
}

} // namespace testsupport

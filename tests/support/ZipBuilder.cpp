#include "support/ZipBuilder.h"

#include <fstream>
#include <iterator>
#include <zlib.h>

namespace testsupport
{

namespace
{

void put16(std::string& out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

} // namespace

std::string rawDeflate(const std::string& data, int level)
{
    z_stream s{};
    deflateInit2(&s, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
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
    std::string out;
    std::string central;
    for (const Member& m : Members)
    {
        const std::string body = m.payload ? *m.payload : (m.method == 8 ? rawDeflate(m.data) : m.data);
        const std::uint32_t crc = zipCrc32(m.data);
        const std::uint32_t csize = static_cast<std::uint32_t>(body.size());
        const std::uint32_t usize = static_cast<std::uint32_t>(m.data.size());
        const std::uint16_t flags = static_cast<std::uint16_t>(m.flags | (m.streamed ? 8 : 0));
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());

        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, flags);
        put16(out, m.method);
        put16(out, 0);
        put16(out, 0x21);
        put32(out, m.crc.value_or(m.streamed ? 0 : crc));
        put32(out, m.compressedSize.value_or(m.streamed ? 0 : csize));
        put32(out, m.uncompressedSize.value_or(m.streamed ? 0 : usize));
        put16(out, m.nameLength.value_or(static_cast<std::uint16_t>(m.name.size())));
        put16(out, static_cast<std::uint32_t>(m.extra.size()));
        out += m.name;
        out += m.extra;
        out += body;
        if (m.streamed)
        {
            if (m.descriptorSignature)
                put32(out, 0x08074b50);
            put32(out, crc);
            put32(out, csize);
            put32(out, usize);
        }

        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 20);
        put16(central, flags);
        put16(central, m.method);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, csize);
        put32(central, usize);
        put16(central, static_cast<std::uint32_t>(m.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central += m.name;
    }

    if (centralDirectory)
    {
        const std::uint32_t centralOffset = static_cast<std::uint32_t>(out.size());
        out += central;
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        put16(out, static_cast<std::uint32_t>(Members.size()));
        put16(out, static_cast<std::uint32_t>(Members.size()));
        put32(out, static_cast<std::uint32_t>(central.size()));
        put32(out, centralOffset);
        put16(out, 0);
    }
    return out;
}

} // namespace testsupport

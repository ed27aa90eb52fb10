#include "support/PakBuilder.h"

namespace testsupport
{

namespace
{

void put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

} // namespace

PakBuilder& PakBuilder::add(const std::string& name, const std::string& data)
{
    Member m;
    m.name = name;
    m.data = data;
    return add(m);
}

PakBuilder& PakBuilder::add(const Member& member)
{
    Members.push_back(member);
    return *this;
}

PakBuilder& PakBuilder::tag(const std::string& fourBytes)
{
    Tag = fourBytes;
    Tag.resize(4, '\0');
    return *this;
}

PakBuilder& PakBuilder::directoryOffset(std::uint32_t offset)
{
    DirOffset = offset;
    return *this;
}

PakBuilder& PakBuilder::directoryLength(std::uint32_t length)
{
    DirLength = length;
    return *this;
}

PakBuilder& PakBuilder::trailer(const std::string& bytes)
{
    Trailer = bytes;
    return *this;
}

std::string PakBuilder::build() const
{
    std::string body;
    std::vector<std::uint32_t> offsets;
    for (const Member& m : Members)
    {
        offsets.push_back(static_cast<std::uint32_t>(12 + body.size()));
        body += m.data;
    }

    std::string dir;
    for (std::size_t i = 0; i < Members.size(); ++i)
    {
        const Member& m = Members[i];
        std::string name = m.name.substr(0, 56);
        name.resize(56, '\0');
        dir += name;
        put32(dir, m.offset.value_or(offsets[i]));
        put32(dir, m.length.value_or(static_cast<std::uint32_t>(m.data.size())));
    }

    std::string out = Tag;
    put32(out, DirOffset.value_or(static_cast<std::uint32_t>(12 + body.size())));
    put32(out, DirLength.value_or(static_cast<std::uint32_t>(dir.size())));
    out += body;
    out += dir;
    out += Trailer;
    return out;
}

} // namespace testsupport

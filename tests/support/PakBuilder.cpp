/*
 * Lays out an archive as header, member data, directory and trailer. The setters only store values
 * and return the builder for chaining; build works out the layout from them and can be called
 * repeatedly. Offsets and lengths are computed from the real data and then replaced where a test
 * has set its own.
 */
#include "support/PakBuilder.h"

#include "support/ByteWriter.h"

namespace testsupport
{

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
    // Keeps the header at 12 bytes: a shorter tag is filled with zero bytes and a longer one cut.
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
        // Data begins after the 12-byte header, so members of 5 and 3 bytes get offsets 12 and 17,
        // and the directory then starts at 20.
        offsets.push_back(static_cast<std::uint32_t>(12 + body.size()));
        body += m.data;
    }

    ByteWriter dir;
    for (std::size_t i = 0; i < Members.size(); ++i)
    {
        const Member& m = Members[i];
        std::string name = m.name.substr(0, 56);
        name.resize(56, '\0');
        dir.bytes(name);
        // An override alters only the directory entry; the member's bytes stay where they are.
        dir.u32(m.offset.value_or(offsets[i]));
        dir.u32(m.length.value_or(static_cast<std::uint32_t>(m.data.size())));
    }

    ByteWriter out;
    out.bytes(Tag);
    out.u32(DirOffset.value_or(static_cast<std::uint32_t>(12 + body.size())));
    // The trailer isn't counted, so two members give 128 however many bytes follow the directory.
    out.u32(DirLength.value_or(static_cast<std::uint32_t>(dir.size())));
    out.bytes(body).bytes(dir.data()).bytes(Trailer);
    return out.str();
}

} // namespace testsupport

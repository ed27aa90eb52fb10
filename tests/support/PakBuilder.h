// Writes PAK archives for tests: the 12-byte header, the members' bytes and
// the directory of 64-byte entries. The header and each entry can lie on
// purpose.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport
{

class PakBuilder
{
public:
    struct Member
    {
        // Written into the 56-byte name field, cut at 56 bytes; a name of
        // 56 bytes leaves no zero byte.
        std::string name;
        std::string data;
        std::optional<std::uint32_t> offset;
        std::optional<std::uint32_t> length;
    };

    PakBuilder& add(const std::string& name, const std::string& data);
    PakBuilder& add(const Member& member);

    // The first four bytes of the file ("PACK" unless set).
    PakBuilder& tag(const std::string& fourBytes);
    PakBuilder& directoryOffset(std::uint32_t offset);
    PakBuilder& directoryLength(std::uint32_t length);
    // Bytes appended after the directory.
    PakBuilder& trailer(const std::string& bytes);

    std::string build() const;

private:
    std::vector<Member> Members;
    std::string Tag = "PACK";
    std::optional<std::uint32_t> DirOffset;
    std::optional<std::uint32_t> DirLength;
    std::string Trailer;
};

} // namespace testsupport

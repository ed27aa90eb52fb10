// Writes ZIP archives byte by byte for tests: local headers, data,
// optional data descriptors, the central directory and the end record.
// Every header field can be overridden, so a test can make an archive lie
// in exactly one way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport
{

// zlib's raw deflate (no header, no trailer) of data.
std::string rawDeflate(const std::string& data, int level = 9);

// CRC-32 of data, as ZIP stores it.
std::uint32_t zipCrc32(const std::string& data);

class ZipBuilder
{
public:
    struct Member
    {
        std::string name;
        // The member's bytes before compression.
        std::string data;
        // 0 stored, 8 deflated (compressed here), anything else stored as
        // given with that method number.
        std::uint16_t method = 0;
        std::uint16_t flags = 0;
        // Written as a stream: flag bit 3, CRC and sizes 0 in the local
        // header, the real ones in a data descriptor after the data.
        bool streamed = false;
        // Whether a streamed member's descriptor carries its signature.
        bool descriptorSignature = true;
        std::string extra;

        // Overrides of what the local header claims.
        std::optional<std::uint32_t> crc;
        std::optional<std::uint32_t> compressedSize;
        std::optional<std::uint32_t> uncompressedSize;
        std::optional<std::uint16_t> nameLength;
        // When set, written as the member's data in place of the compressed
        // form of data.
        std::optional<std::string> payload;
    };

    ZipBuilder& add(const Member& member);
    ZipBuilder& addStored(const std::string& name, const std::string& data);
    ZipBuilder& addDeflated(const std::string& name, const std::string& data);

    // The whole archive. Without the central directory, the archive ends
    // after the last member's data.
    std::string build(bool centralDirectory = true) const;

private:
    std::vector<Member> Members;
};

} // namespace testsupport

// Four-character tags of LightWave chunks and sub-chunks, as the big-endian
// 32-bit words the reader compares, and back as text for the log.
#pragma once

#include "core/duzTypes.h"
#include "core/string.h"

namespace duz
{
namespace scene
{

constexpr u32 lwoTag(const char (&s)[5])
{
    return (static_cast<u32>(static_cast<u8>(s[0])) << 24) | (static_cast<u32>(static_cast<u8>(s[1])) << 16) |
           (static_cast<u32>(static_cast<u8>(s[2])) << 8) | static_cast<u32>(static_cast<u8>(s[3]));
}

inline core::stringc lwoTagText(u32 tag)
{
    const c8 text[5] = {static_cast<c8>(tag >> 24), static_cast<c8>(tag >> 16), static_cast<c8>(tag >> 8),
                        static_cast<c8>(tag), 0};
    return core::stringc(text);
}

// The tag of the specular value and of the specular texture channel.
constexpr u32 kLwoSpecularTag = 0x53504543;

} // namespace scene
} // namespace duz

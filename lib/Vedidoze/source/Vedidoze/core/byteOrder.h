// Numbers read from file bytes in a stated byte order, independent of the
// host's: file formats are read field by field, never by overlaying structs.
#pragma once

#include "core/duzTypes.h"

namespace duz
{
namespace core
{

inline u16 le16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
inline u32 le32(const u8* p)
{
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}
inline u16 be16(const u8* p) { return static_cast<u16>((p[0] << 8) | p[1]); }
inline u32 be32(const u8* p)
{
    return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) | (static_cast<u32>(p[2]) << 8) |
           static_cast<u32>(p[3]);
}

} // namespace core
} // namespace duz

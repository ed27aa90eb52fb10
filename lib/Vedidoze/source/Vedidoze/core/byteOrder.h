// Numbers read from file bytes in a stated byte order, independent of the
// host's: file formats are read field by field, never by overlaying structs.
#pragma once

#include "core/duzTypes.h"

#include <cstddef>
#include <cstring>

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
//! count little-endian 32-bit words from p into out, an array of a 4-byte
//! type (u32, s32 or f32, the bits kept). A little-endian host copies them
//! at once: a mesh's tens of thousands of coordinates are one copy, not a
//! call each.
template <class W>
inline void le32Words(const u8* p, W* out, u32 count)
{
    static_assert(sizeof(W) == 4, "32-bit words only");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (count)
        std::memcpy(out, p, static_cast<size_t>(count) * 4);
#else
    for (u32 i = 0; i < count; ++i)
    {
        const u32 v = le32(p + 4 * static_cast<size_t>(i));
        std::memcpy(out + i, &v, 4);
    }
#endif
}

inline u16 be16(const u8* p) { return static_cast<u16>((p[0] << 8) | p[1]); }
inline u32 be32(const u8* p)
{
    return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) | (static_cast<u32>(p[2]) << 8) |
           static_cast<u32>(p[3]);
}

} // namespace core
} // namespace duz

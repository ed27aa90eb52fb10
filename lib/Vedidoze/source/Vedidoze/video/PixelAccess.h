// Pixel rows start wherever an image's buffer and pitch put them (three-byte
// rows, caller pitches), so pixel words are moved through memcpy rather than
// by dereferencing cast pointers.
#pragma once

#include "core/duzTypes.h"

#include <cstring>

namespace duz
{
namespace video
{
namespace pixel
{

inline u32 load16(const u8* p)
{
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}

inline void store16(u8* p, u32 v)
{
    const u16 w = static_cast<u16>(v);
    std::memcpy(p, &w, 2);
}

inline u32 load32(const u8* p)
{
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void store32(u8* p, u32 v)
{
    std::memcpy(p, &v, 4);
}

} // namespace pixel
} // namespace video
} // namespace duz

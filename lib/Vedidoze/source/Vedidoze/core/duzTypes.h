// Fixed-size numeric types of the engine. The engine was written for a
// 32-bit little-endian target; these names keep every field's width explicit
// on any host.
#pragma once

#include <cstddef>
#include <cstdint>

namespace duz
{

typedef std::uint8_t u8;
typedef std::int8_t s8;
// Plain char is the engine's 8-bit text element; it is signed.
typedef char c8;
typedef std::uint16_t u16;
typedef std::int16_t s16;
typedef std::uint32_t u32;
typedef std::int32_t s32;
typedef std::uint64_t u64;
typedef std::int64_t s64;
typedef float f32;
typedef double f64;

static_assert(sizeof(wchar_t) == 4, "wide text elements are 32-bit");
static_assert(static_cast<char>(0xE9) < 0, "plain char must be signed");

} // namespace duz

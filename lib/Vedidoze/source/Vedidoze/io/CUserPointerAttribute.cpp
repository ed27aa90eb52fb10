/*
 * Turns the stored address into a number or text without reading what it points to.
 */
#include "io/CUserPointerAttribute.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

namespace duz
{
namespace io
{

s32 CUserPointerAttribute::getInt()
{
    // The upper half is cut off: 0x1FFFFFFFF gives -1.
    return static_cast<s32>(static_cast<u32>(reinterpret_cast<std::uintptr_t>(Value)));
}

void CUserPointerAttribute::getString(c8* buffer, s32 bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return;
    std::snprintf(buffer, static_cast<size_t>(bufferSize), "0x%" PRIxPTR, reinterpret_cast<std::uintptr_t>(Value));
}

} // namespace io
} // namespace duz

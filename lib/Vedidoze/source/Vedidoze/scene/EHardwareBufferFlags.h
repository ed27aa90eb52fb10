// How a mesh buffer wants its data kept in hardware buffers, and which of its
// two arrays an operation means.
#pragma once

namespace duz
{
namespace scene
{

enum E_HARDWARE_MAPPING
{
    // Never mapped to a hardware buffer.
    EHM_NEVER = 0,
    EHM_STATIC,
    EHM_DYNAMIC,
    EHM_STREAM
};

enum E_BUFFER_TYPE
{
    EBT_NONE = 0,
    EBT_VERTEX,
    EBT_INDEX,
    EBT_VERTEX_AND_INDEX
};

} // namespace scene
} // namespace duz

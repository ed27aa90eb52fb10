// Lifetime of a process buffer handed out by IVideoDriver::getProcessBuffer.
#pragma once

namespace duz
{
namespace video
{

enum E_PROCESS_BUFFER_TYPE
{
    // A scratch-heap buffer valid until released.
    EPBT_TEMPORARY = 0,
    // Owned by the mesh buffer's binding, or by the batch itself.
    EPBT_PERSISTENT = 1
};

} // namespace video
} // namespace duz

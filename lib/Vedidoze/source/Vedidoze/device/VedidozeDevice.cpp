/*
 * Registers each device with the process buffer heap while it lives.
 */
#include "device/VedidozeDevice.h"

#include "core/CProcessBufferHeap.h"

namespace duz
{

VedidozeDevice::VedidozeDevice()
{
    addProcessBufferHeapDevice();
}

VedidozeDevice::~VedidozeDevice()
{
    removeProcessBufferHeapDevice();
}

} // namespace duz

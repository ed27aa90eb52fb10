/*
 * Packs a short argument list into a full parameter set for createDeviceEx; settings without an
 * argument keep their defaults.
 */
#include "device/SVedidozeCreationParameters.h"
#include "device/VedidozeDevice.h"

namespace duz
{

VedidozeDevice* createDevice(video::E_DRIVER_TYPE deviceType, const core::dimension2d<s32>& windowSize, u32 bits,
                             bool fullscreen, bool stencilbuffer, bool vsync, IEventReceiver* receiver)
{
    SVedidozeCreationParameters p;
    p.DriverType = deviceType;
    p.WindowSize = windowSize;
    // Stored in eight bits, so the depth must stay below 256.
    p.Bits = (u8)bits;
    p.Fullscreen = fullscreen;
    p.Stencilbuffer = stencilbuffer;
    p.Vsync = vsync;
    p.EventReceiver = receiver;

    return createDeviceEx(p);
}

} // namespace duz

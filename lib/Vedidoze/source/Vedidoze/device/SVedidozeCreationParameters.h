// What a device is made with.
#pragma once

#include "core/dimension2d.h"
#include "core/duzTypes.h"
#include "video/EDriverTypes.h"

namespace duz
{
class IEventReceiver;

// The engine's own version text; a caller built against another version is
// warned at device creation.
#define VEDIDOZE_SDK_VERSION "1.4.2"

struct SVedidozeCreationParameters
{
    SVedidozeCreationParameters() = default;

    // A copy always names the engine's own version, whatever the original
    // was built against.
    SVedidozeCreationParameters(const SVedidozeCreationParameters& other) { *this = other; }

    SVedidozeCreationParameters& operator=(const SVedidozeCreationParameters& other)
    {
        DriverType = other.DriverType;
        WindowSize = other.WindowSize;
        Bits = other.Bits;
        ZBufferBits = other.ZBufferBits;
        Fullscreen = other.Fullscreen;
        Stencilbuffer = other.Stencilbuffer;
        Vsync = other.Vsync;
        AntiAlias = other.AntiAlias;
        Reserved0 = other.Reserved0;
        WithAlphaChannel = other.WithAlphaChannel;
        ReservedFlag0 = other.ReservedFlag0;
        ReservedFlag1 = other.ReservedFlag1;
        EventReceiver = other.EventReceiver;
        WindowId = other.WindowId;
        Reserved1 = other.Reserved1;
        Reserved2 = other.Reserved2;
        SDKVersion = VEDIDOZE_SDK_VERSION;
        return *this;
    }

    video::E_DRIVER_TYPE DriverType = video::EDT_NULL;
    core::dimension2d<s32> WindowSize = core::dimension2d<s32>(320, 480);
    u8 Bits = 16;
    // Depth-buffer bits; nothing reads it.
    u8 ZBufferBits = 16;
    bool Fullscreen = false;
    bool Stencilbuffer = false;
    bool Vsync = false;
    bool AntiAlias = false;
    // Settings kept for the creator; nothing reads them.
    s32 Reserved0 = 0;
    // With a colour depth other than 16, ask for 8 alpha bits.
    bool WithAlphaChannel = false;
    bool ReservedFlag0 = false;
    bool ReservedFlag1 = false;
    IEventReceiver* EventReceiver = nullptr;
    // An existing screen surface to use instead of opening a video mode.
    void* WindowId = nullptr;
    s32 Reserved1 = -1;
    s32 Reserved2 = -1;
    // The engine version the caller was built against.
    const c8* SDKVersion = VEDIDOZE_SDK_VERSION;
};

} // namespace duz

// The engine's root object: from a device the program reaches the video
// driver, the file system, the scene manager, the GUI, the timer and the
// event routing.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/dimension2d.h"
#include "video/EDriverTypes.h"
#include "video/EColorFormat.h"

namespace duz
{
struct SEvent;
class IEventReceiver;
class ILogger;
class IOSOperator;
class ITimer;

namespace io
{
class IFileSystem;
}
namespace gui
{
class IGUIEnvironment;
class ICursorControl;
}
namespace scene
{
class ISceneManager;
}
namespace video
{
class IVideoDriver;
class IVideoModeList;
}

class VedidozeDevice : public virtual IReferenceCounted
{
public:
    // Every live device keeps the scratch heap's arena alive: the first one
    // made creates it and the last one gone frees it.
    VedidozeDevice();
    ~VedidozeDevice() override;

    virtual bool run() = 0;
    virtual void yield() = 0;
    virtual void sleep(u32 timeMs, bool pauseTimer = false) = 0;
    virtual video::IVideoDriver* getVideoDriver() = 0;
    virtual io::IFileSystem* getFileSystem() = 0;
    virtual gui::IGUIEnvironment* getGUIEnvironment() = 0;
    virtual scene::ISceneManager* getSceneManager() = 0;
    virtual gui::ICursorControl* getCursorControl() = 0;
    virtual ILogger* getLogger() = 0;
    virtual video::IVideoModeList* getVideoModeList() = 0;
    virtual IOSOperator* getOSOperator() = 0;
    virtual ITimer* getTimer() = 0;
    virtual void setWindowCaption(const wchar_t* text) = 0;
    virtual bool isWindowActive() const = 0;
    virtual bool isWindowFocused() const = 0;
    virtual bool isWindowMinimized() const = 0;
    virtual bool isFullscreen() const = 0;
    virtual video::ECOLOR_FORMAT getColorFormat() const = 0;
    virtual void closeDevice() = 0;
    virtual const c8* getVersion() const = 0;
    virtual void setEventReceiver(IEventReceiver* receiver) = 0;
    virtual IEventReceiver* getEventReceiver() = 0;
    virtual bool postEventFromUser(const SEvent& event) = 0;
    virtual void setInputReceivingSceneManager(scene::ISceneManager* sceneManager) = 0;
    virtual void setResizeAble(bool resize = false) = 0;
    // No device of this system captures the screen.
    virtual void setScreenCapture(bool /*enable*/) {}
};

struct SVedidozeCreationParameters;

// Makes the device with the given driver and window: the new device with one
// reference, or null when the requested video driver could not be made.
VedidozeDevice* createDevice(video::E_DRIVER_TYPE deviceType = video::EDT_OPENGL_ES,
                             const core::dimension2d<s32>& windowSize = core::dimension2d<s32>(320, 480), u32 bits = 16,
                             bool fullscreen = false, bool stencilbuffer = false, bool vsync = false,
                             IEventReceiver* receiver = nullptr);

// The same from a full set of creation parameters.
VedidozeDevice* createDeviceEx(const SVedidozeCreationParameters& parameters);

} // namespace duz

// What every device has in common: the services it makes through the engine
// factory, the event routing and the order of teardown. A concrete device
// makes the window, the operating-system operator, the cursor control and the
// video driver, then calls createGUIAndScene.
#pragma once

#include "device/SVedidozeCreationParameters.h"
#include "device/VedidozeDevice.h"
#include "video/CVideoModeList.h"

namespace duz
{
class CLogger;

namespace collada
{
class CResFileManager;
}

class CDuzDeviceStub : public VedidozeDevice
{
public:
    explicit CDuzDeviceStub(const SVedidozeCreationParameters& params);
    ~CDuzDeviceStub() override;

    video::IVideoDriver* getVideoDriver() override;
    io::IFileSystem* getFileSystem() override;
    gui::IGUIEnvironment* getGUIEnvironment() override;
    scene::ISceneManager* getSceneManager() override;
    gui::ICursorControl* getCursorControl() override;
    ILogger* getLogger() override;
    video::IVideoModeList* getVideoModeList() override;
    IOSOperator* getOSOperator() override;
    ITimer* getTimer() override;
    bool isFullscreen() const override;
    video::ECOLOR_FORMAT getColorFormat() const override;
    const c8* getVersion() const override;
    void setEventReceiver(IEventReceiver* receiver) override;
    IEventReceiver* getEventReceiver() override;
    bool postEventFromUser(const SEvent& event) override;
    void setInputReceivingSceneManager(scene::ISceneManager* sceneManager) override;

    // True when the caller's version text is the engine's; otherwise a
    // warning is logged and the answer is false.
    bool checkVersion(const c8* version);

protected:
    // Makes the GUI environment and the scene manager through the engine
    // factory, then hands the user receiver on.
    void createGUIAndScene();

    collada::CResFileManager* ResFileManager;
    video::IVideoDriver* VideoDriver;
    gui::IGUIEnvironment* GUIEnvironment;
    scene::ISceneManager* SceneManager;
    ITimer* Timer;
    gui::ICursorControl* CursorControl;
    IEventReceiver* UserReceiver;
    CLogger* Logger;
    IOSOperator* Operator;
    io::IFileSystem* FileSystem;
    scene::ISceneManager* InputReceivingSceneManager;
    video::CVideoModeList VideoModeList;
    SVedidozeCreationParameters CreationParams;
};

} // namespace duz

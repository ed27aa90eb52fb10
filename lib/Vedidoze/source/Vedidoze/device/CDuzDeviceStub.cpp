/*
 * Builds the services that concrete devices share, routes input events through them and releases
 * them at the end. The constructor makes the resource file manager, timer and file system and
 * adopts an installed logger, while the driver, operator and cursor control start as null and must
 * be filled in before createGUIAndScene passes them to the factory. A posted event goes to the
 * user receiver, then the GUI environment, then one scene manager, and stops at the first that
 * absorbs it. The user receiver is only borrowed; the services dropped in the destructor are
 * counted references.
 */
#include "device/CDuzDeviceStub.h"

#include "collada/CResFileManager.h"
#include "core/DuzAlloc.h"
#include "core/string.h"
#include "device/CDuzFactory.h"
#include "gui/ICursorControl.h"
#include "gui/IGUIEnvironment.h"
#include "io/IFileSystem.h"
#include "os/CLogger.h"
#include "os/CTimer.h"
#include "device/IEventReceiver.h"
#include "os/IOSOperator.h"
#include "os/os.h"
#include "scene/ISceneManager.h"
#include "video/IVideoDriver.h"

namespace duz
{

CDuzDeviceStub::CDuzDeviceStub(const SVedidozeCreationParameters& params)
    : ResFileManager(nullptr), VideoDriver(nullptr), GUIEnvironment(nullptr), SceneManager(nullptr), Timer(nullptr),
      CursorControl(nullptr), UserReceiver(params.EventReceiver), Logger(nullptr), Operator(nullptr),
      FileSystem(nullptr), InputReceivingSceneManager(nullptr), CreationParams(params)
{
    ResFileManager = DUZ_NEW collada::CResFileManager(this);
    Timer = DUZ_NEW CTimer();

    // A logger installed before the device is adopted and hears the user
    // receiver from now on; without one, engine messages stay dropped.
    if (os::Printer::Logger)
    {
        Logger = dynamic_cast<CLogger*>(os::Printer::Logger);
        if (Logger)
        {
            // The device takes a reference of its own here, which the destructor gives back.
            Logger->grab();
            Logger->setReceiver(UserReceiver);
        }
    }
    // A foreign logger that is no CLogger stays installed untouched.
    if (Logger || !os::Printer::Logger)
        os::Printer::Logger = Logger;

    // A program's own factory has to be registered before the device is made, because the first
    // product is already requested here.
    FileSystem = CDuzFactory::getInstance()->createFileSystem();

    core::string<c8> s = "Vedidoze Engine version ";
    s += getVersion();
    os::Printer::log(s.c_str(), ELL_INFORMATION);

    // Reads the caller's params, not CreationParams: copying the structure replaces SDKVersion
    // with the engine's own text, so the member would match every time. A mismatch does not stop
    // construction.
    checkVersion(params.SDKVersion);
}

CDuzDeviceStub::~CDuzDeviceStub()
{
    if (FileSystem)
        FileSystem->drop();
    if (GUIEnvironment)
        GUIEnvironment->drop();
    if (VideoDriver)
        VideoDriver->drop();
    if (SceneManager)
        SceneManager->drop();
    if (InputReceivingSceneManager)
        InputReceivingSceneManager->drop();
    if (CursorControl)
        CursorControl->drop();
    if (Operator)
        Operator->drop();

    CursorControl = nullptr;
    if (Timer)
        Timer->drop();

    // A true answer from drop means the last reference is gone, so the global pointer is cleared
    // to keep later log calls off a destroyed logger. If someone else still holds it, it stays
    // installed.
    if (Logger && Logger->drop())
        os::Printer::Logger = nullptr;

    if (ResFileManager)
        ResFileManager->drop();
}

void CDuzDeviceStub::createGUIAndScene()
{
    // The GUI environment comes first because the scene manager takes it as an argument.
    GUIEnvironment = CDuzFactory::getInstance()->createGUIEnvironment(FileSystem, VideoDriver, Operator);
    SceneManager =
        CDuzFactory::getInstance()->createSceneManager(VideoDriver, FileSystem, CursorControl, GUIEnvironment);
    // The constructor could hand the receiver only to the logger; now that the GUI environment
    // exists, it gets the receiver too.
    setEventReceiver(UserReceiver);
}

video::IVideoDriver* CDuzDeviceStub::getVideoDriver()
{
    return VideoDriver;
}

io::IFileSystem* CDuzDeviceStub::getFileSystem()
{
    return FileSystem;
}

gui::IGUIEnvironment* CDuzDeviceStub::getGUIEnvironment()
{
    return GUIEnvironment;
}

scene::ISceneManager* CDuzDeviceStub::getSceneManager()
{
    return SceneManager;
}

gui::ICursorControl* CDuzDeviceStub::getCursorControl()
{
    return CursorControl;
}

ILogger* CDuzDeviceStub::getLogger()
{
    return Logger;
}

video::IVideoModeList* CDuzDeviceStub::getVideoModeList()
{
    // The list is a member, so the pointer is good only while the device lives.
    return &VideoModeList;
}

IOSOperator* CDuzDeviceStub::getOSOperator()
{
    return Operator;
}

ITimer* CDuzDeviceStub::getTimer()
{
    return Timer;
}

bool CDuzDeviceStub::isFullscreen() const
{
    return CreationParams.Fullscreen;
}

video::ECOLOR_FORMAT CDuzDeviceStub::getColorFormat() const
{
    // The answer does not depend on the Bits asked for at creation.
    return video::ECF_R5G6B5;
}

const c8* CDuzDeviceStub::getVersion() const
{
    return VEDIDOZE_SDK_VERSION;
}

bool CDuzDeviceStub::checkVersion(const c8* version)
{
    // The texts must match exactly: "1.4" against "1.4.2" already gives the warning.
    if (core::string<c8>(version) == getVersion())
        return true;

    core::string<c8> w = "Warning: The library version of the Vedidoze Engine (";
    w += getVersion();
    w += ") does not match the version the application was compiled with (";
    w += version;
    w += "). This may cause problems.";
    os::Printer::log(w.c_str(), ELL_WARNING);
    return false;
}

void CDuzDeviceStub::setEventReceiver(IEventReceiver* receiver)
{
    // No reference is taken, so the receiver must stay alive until another one, or null, is set
    // here.
    UserReceiver = receiver;
    if (Logger)
        Logger->setReceiver(receiver);
    if (GUIEnvironment)
        GUIEnvironment->setUserEventReceiver(receiver);
}

IEventReceiver* CDuzDeviceStub::getEventReceiver()
{
    return UserReceiver;
}

bool CDuzDeviceStub::postEventFromUser(const SEvent& event)
{
    bool absorbed = false;

    if (UserReceiver)
        absorbed = UserReceiver->OnEvent(event);

    if (!absorbed && GUIEnvironment)
        absorbed = GUIEnvironment->postEventFromUser(event);

    // A manager set through setInputReceivingSceneManager replaces the device's own for input, so
    // an event is never offered to both. Setting null there brings the device's own back.
    scene::ISceneManager* inputReceiver = InputReceivingSceneManager ? InputReceivingSceneManager : SceneManager;
    if (!absorbed && inputReceiver)
        absorbed = inputReceiver->postEventFromUser(event);

    return absorbed;
}

void CDuzDeviceStub::setInputReceivingSceneManager(scene::ISceneManager* sceneManager)
{
    // Grab first: setting the manager already kept must not destroy it.
    if (sceneManager)
        sceneManager->grab();
    if (InputReceivingSceneManager)
        InputReceivingSceneManager->drop();

    InputReceivingSceneManager = sceneManager;
}

} // namespace duz

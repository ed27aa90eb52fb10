#include "gui/CGUIEnvironment.h"

#include "io/IFileSystem.h"
#include "os/IOSOperator.h"
#include "video/IVideoDriver.h"

namespace duz
{
namespace gui
{

CGUIEnvironment::CGUIEnvironment(io::IFileSystem* fs, video::IVideoDriver* driver, IOSOperator* op)
    : Driver(driver), FileSystem(fs), UserReceiver(nullptr), Operator(op)
{
    if (Driver)
        Driver->grab();
    if (FileSystem)
        FileSystem->grab();
    if (Operator)
        Operator->grab();
}

CGUIEnvironment::~CGUIEnvironment()
{
    if (Driver)
        Driver->drop();
    Driver = nullptr;
    if (FileSystem)
        FileSystem->drop();
    FileSystem = nullptr;
    if (Operator)
        Operator->drop();
    Operator = nullptr;
}

video::IVideoDriver* CGUIEnvironment::getVideoDriver() const
{
    return Driver;
}

io::IFileSystem* CGUIEnvironment::getFileSystem() const
{
    return FileSystem;
}

IOSOperator* CGUIEnvironment::getOSOperator() const
{
    return Operator;
}

bool CGUIEnvironment::postEventFromUser(const SEvent& /*event*/)
{
    // Mouse and key input reach the focused or hovered element, and the root
    // alone absorbs nothing; no element can join the tree yet, so no event
    // is used.
    return false;
}

void CGUIEnvironment::setUserEventReceiver(IEventReceiver* receiver)
{
    UserReceiver = receiver;
}

} // namespace gui
} // namespace duz

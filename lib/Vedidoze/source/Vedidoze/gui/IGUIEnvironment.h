// The GUI: the element tree, focus and hover, drawing and the GUI's shared
// resources.
#pragma once

#include "core/IReferenceCounted.h"

namespace duz
{
struct SEvent;
class IEventReceiver;
class IOSOperator;

namespace io
{
class IFileSystem;
}
namespace video
{
class IVideoDriver;
}

namespace gui
{

class IGUIEnvironment : public virtual IReferenceCounted
{
public:
    ~IGUIEnvironment() override = default;

    virtual video::IVideoDriver* getVideoDriver() const = 0;
    virtual io::IFileSystem* getFileSystem() const = 0;
    virtual IOSOperator* getOSOperator() const = 0;

    // Offers a user input event to the GUI; true when the GUI used it.
    virtual bool postEventFromUser(const SEvent& event) = 0;

    // The receiver of GUI events; not grabbed.
    virtual void setUserEventReceiver(IEventReceiver* receiver) = 0;
};

} // namespace gui
} // namespace duz

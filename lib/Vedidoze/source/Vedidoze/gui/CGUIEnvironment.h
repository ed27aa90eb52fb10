// The engine's GUI environment.
#pragma once

#include "gui/IGUIEnvironment.h"

namespace duz
{
namespace gui
{

class CGUIEnvironment : public IGUIEnvironment
{
public:
    // Keeps the three services, grabbing each one that is not null.
    CGUIEnvironment(io::IFileSystem* fs, video::IVideoDriver* driver, IOSOperator* op);
    ~CGUIEnvironment() override;

    video::IVideoDriver* getVideoDriver() const override;
    io::IFileSystem* getFileSystem() const override;
    IOSOperator* getOSOperator() const override;

    bool postEventFromUser(const SEvent& event) override;
    void setUserEventReceiver(IEventReceiver* receiver) override;

    IEventReceiver* getUserEventReceiver() const { return UserReceiver; }

private:
    video::IVideoDriver* Driver;
    io::IFileSystem* FileSystem;
    IEventReceiver* UserReceiver;
    IOSOperator* Operator;
};

} // namespace gui
} // namespace duz

// The HUD widgets' test bench: the application with a window-less device
// over the recording video driver, a touch screen of the test's own fed by
// touch scripts, an event manager whose widget events (ids 7-15) are
// recorded, and a HUD bank written by the HUD bank builder (its texture
// loadable by name). The bank paints without the 120-pixel screen offset,
// and the sprite globals start and end cleared.
#pragma once

#include "Core/ASprite.h"
#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/FileSystemWin32.h"
#include "Core/TouchScreenWin32.h"
#include "Interface/HudElement.h"

#include "core/DuzAlloc.h"
#include "os/os.h"
#include "support/FakeVideoDriver.h"
#include "support/HudBankBuilder.h"
#include "support/ScratchFolderTest.h"
#include "support/TestDevice.h"
#include "support/TouchScript.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace hudtest
{

//! One widget event as raised.
struct Raised
{
    int id;
    //! EvVirtualButton.
    int state = -1;
    int type = -1;
    //! EvStick: the angle; the axis events: their direction.
    float angle = 0;
    bool direction = false;
    //! Magnitude or amount.
    float amount = 0;
};

class WidgetEventLog : public IEventReceiver
{
public:
    bool onEvent(const IEvent* event, const EventManager*) override
    {
        Raised r{event->getEventID()};
        if (auto* b = dynamic_cast<const EvVirtualButton*>(event))
        {
            r.state = b->state;
            r.type = b->buttonType;
        }
        else if (auto* s = dynamic_cast<const EvStick*>(event))
        {
            r.angle = s->angle;
            r.amount = s->amount;
        }
        else if (auto* a = dynamic_cast<const EvAxis*>(event))
        {
            r.direction = a->direction;
            r.amount = a->amount;
        }
        Events.push_back(r);
        return false;
    }

    //! The button phases raised, as "PRESSED HELD RELEASED" (type "/n"
    //! appended when it is not want).
    std::string phases(int wantType = -1) const
    {
        static const char* const names[] = {"PRESSED", "HELD", "RELEASED", "CANCELLED"};
        std::ostringstream out;
        for (const Raised& r : Events)
        {
            if (r.id != EVENT_VIRTUAL_BUTTON)
                continue;
            if (out.tellp() > 0)
                out << ' ';
            out << (r.state >= 0 && r.state < 4 ? names[r.state] : "?");
            if (wantType >= 0 && r.type != wantType)
                out << '/' << r.type;
        }
        return out.str();
    }
    //! The ids raised, in order.
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (const Raised& r : Events)
            out.push_back(r.id);
        return out;
    }

    std::vector<Raised> Events;
};

class HudFixture : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        testsupport::ScratchFolderTest::SetUp();
        Application::ResetInstance();
        duz::os::Timer::reset();
        Driver = DUZ_NEW testsupport::FakeVideoDriver();
        testsupport::DeviceHooks hooks;
        hooks.createGUIAndScene = false;
        hooks.makeDriver = [this](duz::io::IFileSystem*, const duz::core::dimension2d<duz::s32>&) {
            return static_cast<duz::video::IVideoDriver*>(Driver);
        };
        Application* app = Application::GetInstance();
        app->setDevice(DUZ_NEW testsupport::TestDevice(testsupport::nullParams(), hooks));
        app->setFileSystem(new FileSystemWin32());
        Touch = new TouchScreenWin32();
        app->setTouchScreen(Touch);
        app->setEventManager(new EventManager());
        for (int id = EVENT_STICK_MOVE; id <= EVENT_WHEEL_RELEASED; ++id)
            app->getEventManager()->attach(id, &Log);
        ASprite::s_global_transform = duz::core::CMatrix4<float>();
        ASprite::s_global_color = nullptr;
    }
    void TearDown() override
    {
        Bank.reset();
        Application::ResetInstance();
        ASprite::s_global_transform = duz::core::CMatrix4<float>();
        ASprite::s_global_color = nullptr;
        duz::os::Timer::reset();
        testsupport::ScratchFolderTest::TearDown();
    }

    //! Writes the builder's bank as "./huds.bsprite" with its texture and
    //! loads it into Bank, painting without the screen offset.
    ASprite* loadBank(const testsupport::HudBankBuilder& hud)
    {
        put("huds.bsprite", hud.bank());
        Driver->addLoadableName("./huds.png");
        Bank.reset(new ASprite("./huds.bsprite"));
        EXPECT_TRUE(Bank->isLoaded());
        EXPECT_NE(Bank->GetTexture(), nullptr);
        Bank->SetScreenOffset(false);
        return Bank.get();
    }

    //! Plays the script, calling the element's own update after each frame.
    void play(const testsupport::TouchScript& script, HudElement& element)
    {
        script.play(*Touch, [&](int) { element.update(16); });
    }

    //! The paints since the driver's records were last cleared.
    const std::vector<testsupport::FakeVideoDriver::StretchedImage>& paints() const
    {
        return Driver->stretchedImages();
    }

    testsupport::FakeVideoDriver* Driver = nullptr;
    TouchScreenWin32* Touch = nullptr;
    WidgetEventLog Log;
    std::unique_ptr<ASprite> Bank;
};

} // namespace hudtest

// Fixtures of the GUI tests: an environment over the recording null driver
// with the engine timer stopped and set by the test, a receiver recording the
// GUI events that reach the user, and probe elements that write down the
// input and drawing they get and can veto focus changes or act on input.
#pragma once

#include "core/DuzAlloc.h"
#include "gui/CGUIEnvironment.h"
#include "gui/EGUIEventTypes.h"
#include "os/os.h"
#include "support/GUITestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace guitest
{

using namespace duz;
using namespace duz::gui;

class ProbeElement : public IGUIElement
{
public:
    ProbeElement(IGUIEnvironment* environment, IGUIElement* parent, const core::rect<s32>& r, std::string name,
                 std::vector<std::string>* log, s32 id = -1)
        : IGUIElement(EGUIET_ELEMENT, environment, parent, id, r), Name(std::move(name)), Log(log)
    {
    }

    bool OnEvent(const SEvent& event) override
    {
        if (event.EventType == EET_GUI_EVENT)
        {
            if ((event.GUIEvent.EventType == FocusLeaving && VetoLeaving && event.GUIEvent.Caller == this) ||
                (event.GUIEvent.EventType == FocusArriving && VetoArriving && event.GUIEvent.Caller == this))
            {
                Log->push_back(Name + " vetoes " + testsupport::guiEventName(event.GUIEvent.EventType));
                return true;
            }
            return IGUIElement::OnEvent(event);
        }
        if (event.EventType == EET_MOUSE_INPUT_EVENT)
        {
            static const char* const kinds[] = {"press", "rpress", "mpress", "release", "rrelease",
                                                "mrelease", "move", "wheel"};
            Log->push_back(Name + " " + kinds[event.MouseInput.Event]);
        }
        else if (event.EventType == EET_KEY_INPUT_EVENT)
            Log->push_back(Name + " key " + std::to_string(event.KeyInput.Key) +
                           (event.KeyInput.PressedDown ? " down" : " up"));
        if (OnInput)
        {
            // The handler may destroy this element: copy it out first.
            std::function<void()> action = OnInput;
            OnInput = nullptr;
            action();
            // Touches the element after its handler: it must still exist.
            Log->push_back(Name + " handled");
            return true;
        }
        return AbsorbInput;
    }

    void draw() override
    {
        if (!IsVisible)
            return;
        Log->push_back("draw " + Name + " " + testsupport::guiRectText(AbsoluteRect));
        IGUIElement::draw();
    }

    using IGUIElement::AbsoluteClippingRect;
    using IGUIElement::DesiredRect;

    std::string Name;
    std::vector<std::string>* Log;
    bool VetoLeaving = false;
    bool VetoArriving = false;
    bool AbsorbInput = true;
    // Runs once, at the next input event, which it absorbs.
    std::function<void()> OnInput;
};

class GUIEnvironmentTest : public ::testing::Test
{
protected:
    GUIEnvironmentTest() : Recorder(&Log)
    {
        os::Timer::reset();
        os::Timer::stopTimer();
        os::Timer::setTime(0);
        Driver = DUZ_NEW testsupport::Recording2DDriver();
        Env = DUZ_NEW CGUIEnvironment(nullptr, Driver, nullptr);
        Env->setUserEventReceiver(&Recorder);
        Recorder.name(Env->getRootGUIElement(), "root");
    }

    ~GUIEnvironmentTest() override
    {
        Env->drop();
        Driver->drop();
        os::Timer::reset();
    }

    // A probe element named in the log and the recorder; its parent owns it.
    ProbeElement* probe(const std::string& name, const core::rect<s32>& r, IGUIElement* parent = nullptr)
    {
        ProbeElement* e = DUZ_NEW ProbeElement(Env, parent ? parent : Env->getRootGUIElement(), r, name, &Log);
        e->drop();
        Recorder.name(e, name);
        return e;
    }

    bool post(const std::vector<SEvent>& events) { return testsupport::postGUIEvents(Env, events); }
    bool post(const SEvent& event) { return Env->postEventFromUser(event); }

    // The log so far, emptied.
    std::vector<std::string> takeLog()
    {
        std::vector<std::string> got;
        got.swap(Log);
        return got;
    }

    std::vector<std::string> Log;
    testsupport::GUIEventRecorder Recorder;
    testsupport::Recording2DDriver* Driver = nullptr;
    CGUIEnvironment* Env = nullptr;
};

} // namespace guitest

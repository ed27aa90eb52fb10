// Fixtures of the GUI tests: an environment over the recording null driver
// with the engine timer stopped and set by the test, a receiver recording the
// GUI events that reach the user, and probe elements that write down the
// input and drawing they get and can veto focus changes or act on input.
#pragma once

#include "core/DuzAlloc.h"
#include "gui/CGUIEnvironment.h"
#include "gui/EGUIEventTypes.h"
#include "gui/IGUIFont.h"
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

// A font of fixed cells: every character is 6 pixels wide (the hyphen 4),
// one line 10 high. It writes each draw down as
// "text 'ab' (x1,y1)-(x2,y2) 0xAARRGGBB [h] [v]".
class FixedCellFont : public IGUIFont
{
public:
    explicit FixedCellFont(std::vector<std::string>* log = nullptr) : Log(log) {}

    static s32 widthOf(wchar_t c) { return c == L'-' ? 4 : 6; }

    void draw(const wchar_t* text, const core::rect<s32>& position, video::SColor color, bool hcenter, bool vcenter,
              const core::rect<s32>*) override
    {
        if (!Log)
            return;
        std::string narrow;
        for (const wchar_t* p = text; *p; ++p)
            narrow += static_cast<char>(*p);
        Log->push_back("text '" + narrow + "' " + testsupport::guiRectText(position) + " " +
                       testsupport::guiColorText(color) + (hcenter ? " h" : "") + (vcenter ? " v" : ""));
    }
    void draw(const c8*, const core::rect<s32>&, video::SColor, bool, bool, const core::rect<s32>*) override {}
    void drawInTexture(const wchar_t*, video::ITexture*, core::rect<s32>, video::SColor, bool, bool) override {}
    void drawInTexture(const c8*, video::ITexture*, core::rect<s32>, video::SColor, bool, bool) override {}
    core::dimension2d<s32> getDimension(const wchar_t* text) const override
    {
        s32 w = 0;
        for (const wchar_t* p = text; p && *p; ++p)
            w += widthOf(*p);
        return core::dimension2d<s32>(w, 10);
    }
    core::dimension2d<s32> getDimension(const c8*) const override { return core::dimension2d<s32>(0, 0); }
    s32 getCharacterFromPos(const wchar_t*, s32) const override { return -1; }
    void setKerningWidth(s32) override {}
    void setKerningHeight(s32 k) override { KerningHeight = k; }
    void setBorder(u32, video::SColor) override {}
    s32 getKerningWidth(const wchar_t*, const wchar_t*) const override { return 0; }
    s32 getKerningHeight() const override { return KerningHeight; }
    void setTracking(s32 t) override { Tracking = t; }
    s32 getTracking() const override { return Tracking; }

    std::vector<std::string>* Log;
    s32 KerningHeight = 0;
    s32 Tracking = 0;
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

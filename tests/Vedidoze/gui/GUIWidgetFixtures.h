// Fixtures of the widget tests: a skin that writes its panes down beside the
// real skin's colours, sizes and texts, a sprite bank that writes its sprites
// down, a user receiver that can absorb or act on chosen GUI events, and an
// environment fixture that puts them in place with the fixed-cell font.
#pragma once

#include "GUITestFixtures.h"

#include "gui/CGUISkin.h"
#include "gui/IGUISpriteBank.h"

namespace guitest
{

class RecordingSkin : public CGUISkin
{
public:
    RecordingSkin(video::IVideoDriver* driver, std::vector<std::string>* log)
        : CGUISkin(EGST_WINDOWS_CLASSIC, driver), Log(log)
    {
    }

    void draw3DButtonPaneStandard(IGUIElement*, const core::rect<s32>& r, const core::rect<s32>* clip) override
    {
        Log->push_back("pane " + testsupport::guiRectText(r) + clipText(clip));
    }
    void draw3DButtonPanePressed(IGUIElement*, const core::rect<s32>& r, const core::rect<s32>* clip) override
    {
        Log->push_back("pressed pane " + testsupport::guiRectText(r) + clipText(clip));
    }
    core::rect<s32> draw3DWindowBackground(IGUIElement*, bool titleBar, video::SColor titleColor,
                                           const core::rect<s32>& r, const core::rect<s32>* clip) override
    {
        Log->push_back(std::string("window ") + (titleBar ? "titled " : "") + testsupport::guiColorText(titleColor) +
                       " " + testsupport::guiRectText(r) + clipText(clip));
        return core::rect<s32>(r.UpperLeftCorner.X + 2, r.UpperLeftCorner.Y + 2, r.LowerRightCorner.X - 2,
                               r.UpperLeftCorner.Y + 4 + getSize(EGDS_WINDOW_BUTTON_WIDTH));
    }
    void draw2DRectangle(IGUIElement*, const video::SColor& color, const core::rect<s32>& r,
                         const core::rect<s32>* clip) override
    {
        Log->push_back("fill " + testsupport::guiColorText(color) + " " + testsupport::guiRectText(r) +
                       clipText(clip));
    }

private:
    static std::string clipText(const core::rect<s32>* clip)
    {
        return clip ? " clip " + testsupport::guiRectText(*clip) : std::string(" no clip");
    }

    std::vector<std::string>* Log;
};

class RecordingSpriteBank : public IGUISpriteBank
{
public:
    explicit RecordingSpriteBank(std::vector<std::string>* log) : Log(log) {}

    core::array<core::rect<s32>>& getPositions() override { return Positions; }
    core::array<SGUISprite>& getSprites() override { return Sprites; }
    u32 getTextureCount() const override { return 0; }
    video::ITexture* getTexture(u32) const override { return nullptr; }
    void addTexture(video::ITexture*) override {}
    void setTexture(u32, video::ITexture*) override {}
    void draw2DSprite(u32 index, const core::position2d<s32>& pos, const core::rect<s32>*, const video::SColor& color,
                      u32 startTime, u32 currentTime, bool loop, bool center) override
    {
        Log->push_back("sprite " + std::to_string(index) + " (" + std::to_string(pos.X) + "," +
                       std::to_string(pos.Y) + ") " + testsupport::guiColorText(color) + " from " +
                       std::to_string(startTime) + " at " + std::to_string(currentTime) + (loop ? " loop" : "") +
                       (center ? " centred" : ""));
    }

private:
    std::vector<std::string>* Log;
    core::array<core::rect<s32>> Positions;
    core::array<SGUISprite> Sprites;
};

// Records like the GUI event recorder; a GUI event of the chosen type is
// absorbed, and the action (which may remove elements or clear the GUI)
// runs when one arrives.
class ActingReceiver : public testsupport::GUIEventRecorder
{
public:
    explicit ActingReceiver(std::vector<std::string>* log) : GUIEventRecorder(log) {}

    bool OnEvent(const SEvent& event) override
    {
        GUIEventRecorder::OnEvent(event);
        if (event.EventType != EET_GUI_EVENT || event.GUIEvent.EventType != ActOn)
            return false;
        if (Action)
            Action();
        return Absorb;
    }

    s32 ActOn = -1;
    bool Absorb = false;
    std::function<void()> Action;
};

// The environment with the recording skin (its fonts the fixed-cell font,
// its sprites the recording bank) and the acting receiver in place of the
// plain recorder.
class GUIWidgetTest : public GUIEnvironmentTest
{
protected:
    GUIWidgetTest() : Acting(&Log)
    {
        Font = DUZ_NEW FixedCellFont(&Log);
        Bank = DUZ_NEW RecordingSpriteBank(&Log);
        Skin = DUZ_NEW RecordingSkin(Driver, &Log);
        Skin->setFont(Font);
        Skin->setSpriteBank(Bank);
        Env->setSkin(Skin);
        Env->setUserEventReceiver(&Acting);
        Acting.name(Env->getRootGUIElement(), "root");
    }
    ~GUIWidgetTest() override
    {
        Skin->drop();
        Bank->drop();
        Font->drop();
    }

    // A probe element named for the acting receiver too.
    ProbeElement* probe(const std::string& name, const core::rect<s32>& r, IGUIElement* parent = nullptr)
    {
        ProbeElement* e = GUIEnvironmentTest::probe(name, r, parent);
        Acting.name(e, name);
        return e;
    }

    // The root's children in list order.
    std::vector<IGUIElement*> rootChildren()
    {
        std::vector<IGUIElement*> got;
        for (IGUIElement* e : Env->getRootGUIElement()->getChildren())
            got.push_back(e);
        return got;
    }

    static SEvent keyEvent(s32 key, bool down)
    {
        SEvent e;
        e.EventType = EET_KEY_INPUT_EVENT;
        e.KeyInput.Key = key;
        e.KeyInput.Char = 0;
        e.KeyInput.PressedDown = down;
        e.KeyInput.Shift = false;
        e.KeyInput.Control = false;
        return e;
    }

    static SEvent mouseEvent(s32 kind, s32 x, s32 y)
    {
        SEvent e = testsupport::guiMouseMove(x, y);
        e.MouseInput.Event = static_cast<EMOUSE_INPUT_EVENT>(kind);
        return e;
    }

    ActingReceiver Acting;
    FixedCellFont* Font = nullptr;
    RecordingSpriteBank* Bank = nullptr;
    RecordingSkin* Skin = nullptr;
};

} // namespace guitest

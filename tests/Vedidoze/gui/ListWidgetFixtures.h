// Fixtures of the scroll bar, check box, list box and combo box tests: the
// recording skin that also writes down sunken panes and icons, a real-time
// clock the test sets, and helpers to pick lines out of the log.
#pragma once

#include "GUIWidgetFixtures.h"

#include <string>
#include <vector>

namespace guitest
{

class PaneRecordingSkin : public RecordingSkin
{
public:
    PaneRecordingSkin(video::IVideoDriver* driver, std::vector<std::string>* log) : RecordingSkin(driver, log), Out(log)
    {
    }

    void draw3DSunkenPane(IGUIElement*, video::SColor color, bool flat, bool fill, const core::rect<s32>& r,
                          const core::rect<s32>* clip) override
    {
        Out->push_back("sunken " + testsupport::guiColorText(color) + (flat ? " flat" : "") + (fill ? " filled" : "") +
                       " " + testsupport::guiRectText(r) +
                       (clip ? " clip " + testsupport::guiRectText(*clip) : std::string(" no clip")));
    }
    void drawIcon(IGUIElement*, EGUI_DEFAULT_ICON icon, const core::position2d<s32> pos, u32 start, u32 now, bool loop,
                  const core::rect<s32>*) override
    {
        Out->push_back("icon " + std::to_string(icon) + " (" + std::to_string(pos.X) + "," + std::to_string(pos.Y) +
                       ") from " + std::to_string(start) + " at " + std::to_string(now) + (loop ? " loop" : ""));
    }

    void draw3DTabButton(IGUIElement*, bool active, const core::rect<s32>& r, const core::rect<s32>*,
                         EGUI_ALIGNMENT alignment) override
    {
        Out->push_back(std::string("tab ") + (active ? "active " : "") + testsupport::guiRectText(r) +
                       (alignment == EGUIA_UPPERLEFT ? " top" : " bottom"));
    }
    void draw3DTabBody(IGUIElement*, bool border, bool background, const core::rect<s32>& r, const core::rect<s32>*,
                       s32 tabHeight, EGUI_ALIGNMENT) override
    {
        Out->push_back(std::string("body ") + (border ? "border " : "") + (background ? "filled " : "") +
                       testsupport::guiRectText(r) + " " + std::to_string(tabHeight));
    }

private:
    std::vector<std::string>* Out;
};

class ListWidgetTest : public GUIWidgetTest
{
protected:
    ListWidgetTest()
    {
        PaneSkin = DUZ_NEW PaneRecordingSkin(Driver, &Log);
        PaneSkin->setFont(Font);
        PaneSkin->setSpriteBank(Bank);
        Env->setSkin(PaneSkin);
        // The base fixture drops Skin: the pane skin takes its place.
        Skin->drop();
        Skin = PaneSkin;
        RealNow = 0;
        os::Timer::setRealTimeSource(&realNow);
    }
    ~ListWidgetTest() override
    {
        os::Timer::setRealTimeSource(nullptr);
    }

    // The log's lines that start with prefix, the log emptied.
    std::vector<std::string> takeLines(const std::string& prefix)
    {
        std::vector<std::string> got;
        for (const std::string& line : takeLog())
            if (line.compare(0, prefix.size(), prefix) == 0)
                got.push_back(line);
        return got;
    }

    // Posts a wheel turn at (x, y).
    bool wheel(s32 x, s32 y, f32 value)
    {
        SEvent e = mouseEvent(EMIE_MOUSE_WHEEL, x, y);
        e.MouseInput.Wheel = value;
        return post(e);
    }

    static SEvent charKey(s32 key, wchar_t c, bool down)
    {
        SEvent e = keyEvent(key, down);
        e.KeyInput.Char = c;
        return e;
    }

    static u32 realNow() { return RealNow; }
    static inline u32 RealNow = 0;

    PaneRecordingSkin* PaneSkin = nullptr;
};

} // namespace guitest

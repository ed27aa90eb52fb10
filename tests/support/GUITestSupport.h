// Support for GUI tests: input events as the device builds them from SDL, a
// receiver that records the GUI events reaching the user, and a null driver
// that records its 2D drawing calls.
#pragma once

#include "device/IEventReceiver.h"
#include "video/CNullDriver.h"

#include <map>
#include <string>
#include <vector>

namespace testsupport
{

// A mouse move to (x, y).
duz::SEvent guiMouseMove(duz::s32 x, duz::s32 y);
// What the device posts for a press and for a release: a move to the point
// first, then the button event.
std::vector<duz::SEvent> guiMousePress(duz::s32 x, duz::s32 y);
std::vector<duz::SEvent> guiMouseRelease(duz::s32 x, duz::s32 y);
// A press and a release at one point.
std::vector<duz::SEvent> guiClick(duz::s32 x, duz::s32 y);
// A key going down with its character, then up.
std::vector<duz::SEvent> guiKeyStroke(duz::s32 key, wchar_t character, bool shift = false, bool control = false);

// Posts each event through target->postEventFromUser (a device or a GUI
// environment); true when any was used.
template <class Target>
bool postGUIEvents(Target* target, const std::vector<duz::SEvent>& events)
{
    bool used = false;
    for (const duz::SEvent& e : events)
        used = target->postEventFromUser(e) || used;
    return used;
}

// The name of a GUI event type ("FocusLeaving", ...).
std::string guiEventName(duz::s32 type);

// Records every GUI event it receives as "HoverEntered a" or, with a second
// element, "FocusArriving b from a", naming elements by the names a test
// gives them ("?" for others, "null" for none). Other events are ignored and
// none is absorbed.
class GUIEventRecorder : public duz::IEventReceiver
{
public:
    explicit GUIEventRecorder(std::vector<std::string>* log = nullptr) : Log(log ? log : &Own) {}

    void name(const void* element, const std::string& n) { Names[element] = n; }
    std::string nameOf(const void* element) const;

    bool OnEvent(const duz::SEvent& event) override;

    const std::vector<std::string>& events() const { return *Log; }
    void clear() { Log->clear(); }

private:
    std::vector<std::string> Own;
    std::vector<std::string>* Log;
    std::map<const void*, std::string> Names;
};

// The null driver, 480 × 320, with its 2D calls written down one line each:
//   "rect 0xAARRGGBB (x1,y1)-(x2,y2) clip (x1,y1)-(x2,y2)"
//   "gradient 0x.. 0x.. 0x.. 0x.. (x1,y1)-(x2,y2) clip ..."
//   "image T (x,y) src (x1,y1)-(x2,y2) clip ... 0xAARRGGBB alpha"
//   "stretch T (x1,y1)-(x2,y2) src ... clip ..."
// (clip "none" without one; T is the texture's name; colours as
// 0xAARRGGBB words.) The 2D orientation set is the one answered.
class Recording2DDriver : public duz::video::CNullDriver
{
public:
    explicit Recording2DDriver(const duz::core::dimension2d<duz::s32>& size = duz::core::dimension2d<duz::s32>(480, 320),
                               duz::io::IFileSystem* fileSystem = nullptr)
        : CNullDriver(fileSystem, size)
    {
    }

    void draw2DImage(const duz::video::ITexture* texture, const duz::core::position2d<duz::s32>& destPos) override;
    void draw2DImage(const duz::video::ITexture* texture, const duz::core::position2d<duz::s32>& destPos,
                     const duz::core::rect<duz::s32>& sourceRect, const duz::core::rect<duz::s32>* clipRect,
                     duz::video::SColor color, bool useAlphaChannelOfTexture) override;
    void draw2DImage(const duz::video::ITexture* texture, const duz::core::rect<duz::s32>& destRect,
                     const duz::core::rect<duz::s32>& sourceRect, const duz::core::rect<duz::s32>* clipRect,
                     const duz::video::SColor* colors, bool useAlphaChannelOfTexture) override;
    void draw2DRectangle(duz::video::SColor color, const duz::core::rect<duz::s32>& pos,
                         const duz::core::rect<duz::s32>* clip) override;
    void draw2DRectangle(const duz::core::rect<duz::s32>& pos, duz::video::SColor colorLeftUp,
                         duz::video::SColor colorRightUp, duz::video::SColor colorLeftDown,
                         duz::video::SColor colorRightDown, const duz::core::rect<duz::s32>* clip) override;

    // Textures hold a copy of their image, so fonts and skins get real
    // textures whose texels a test can read back.
    duz::video::ITexture* createDeviceDependentTexture(duz::video::IImage* image, const duz::c8* name) override;

    // Kept, unlike the null driver's, so the GUI sees a turned screen.
    void setOrthoOrientation(duz::video::E_ORTHO_ORIENTATION orientation) override { Orientation = orientation; }
    duz::video::E_ORTHO_ORIENTATION getOrthoOrientation() const override { return Orientation; }

    std::vector<std::string> Calls;

private:
    duz::video::E_ORTHO_ORIENTATION Orientation = duz::video::EOO_0;
};

// "(x1,y1)-(x2,y2)".
std::string guiRectText(const duz::core::rect<duz::s32>& r);
// "0xAARRGGBB".
std::string guiColorText(duz::video::SColor c);

} // namespace testsupport

// A GUI environment that does nothing and answers null, false or 0 to
// everything: the base of test doubles that only need a few of the
// environment's operations (the device's and the scene manager's tests), so
// they need no change when the environment's interface grows.
#pragma once

#include "gui/IGUIEnvironment.h"

namespace testsupport
{

// Remembers nothing between calls, so its answers agree with an environment that has no elements,
// fonts, skins or factories, whatever was added or set before. A derived double overrides the
// operations its test depends on, and should override those that belong together, such as a setter
// and its getter, as a group. The other operations can still be called, but a caller must cope
// with the null or false it gets back.
class StubGUIEnvironment : public duz::gui::IGUIEnvironment
{
public:
    void drawAll() override {}
    // Asking for the focus is refused, and getFocus and hasFocus agree with that: no element holds
    // it at any time.
    bool setFocus(duz::gui::IGUIElement*) override { return false; }
    duz::gui::IGUIElement* getFocus() const override { return nullptr; }
    bool removeFocus(duz::gui::IGUIElement*) override { return false; }
    bool hasFocus(duz::gui::IGUIElement*) const override { return false; }
    // Code that reaches the driver, the file system or the operating-system operator through the
    // environment gets null from these three, so a double for such code must override them.
    duz::video::IVideoDriver* getVideoDriver() const override { return nullptr; }
    duz::io::IFileSystem* getFileSystem() const override { return nullptr; }
    duz::IOSOperator* getOSOperator() const override { return nullptr; }
    void clear() override {}
    // The event is dropped: setUserEventReceiver keeps no receiver, so none hears of what is
    // posted here.
    bool postEventFromUser(const duz::SEvent&) override { return false; }
    void setUserEventReceiver(duz::IEventReceiver*) override {}
    // Stays null after setSkin, and createSkin makes none either, so code that reads colours or
    // sizes from the skin needs an override.
    duz::gui::IGUISkin* getSkin() const override { return nullptr; }
    void setSkin(duz::gui::IGUISkin*) override {}
    duz::gui::IGUISkin* createSkin(duz::gui::EGUI_SKIN_TYPE) override { return nullptr; }
    // The built-in font is null too, so code that falls back on it when a named font is missing
    // still ends without a font.
    duz::gui::IGUIFont* getFont(const duz::c8*) override { return nullptr; }
    duz::gui::IGUIFont* getBuiltInFont() const override { return nullptr; }
    duz::gui::IGUITTFont* getTTFont(const duz::c8*, duz::u32) override { return nullptr; }
    duz::gui::IGUITTFont* getTTFont(duz::io::IReadFile*, duz::u32) override { return nullptr; }
    // The removals fit the lookups above: no font was handed out, so there is none to remove.
    bool removeTTFont(const duz::c8*, duz::u32) override { return false; }
    bool removeTTFont(duz::io::IReadFile*, duz::u32) override { return false; }
    bool removeTTFontFace(const duz::c8*) override { return false; }
    bool removeTTFontFace(duz::io::IReadFile*) override { return false; }
    duz::gui::IGUISpriteBank* getSpriteBank(const duz::c8*) override { return nullptr; }
    // Null even for a new name, so a caller cannot fill the bank it asked for.
    duz::gui::IGUISpriteBank* addEmptySpriteBank(const duz::c8*) override { return nullptr; }
    // With no root, code that walks the element tree from the top has nowhere to start and must
    // check for null.
    duz::gui::IGUIElement* getRootGUIElement() override { return nullptr; }
    // From here to addColorSelectDialog the add methods ignore the parent and the id and make no
    // element. Code that uses the returned pointer at once, say to set a text or a colour, needs
    // that method overridden with one that returns a real element.
    duz::gui::IGUIInOutFader* addInOutFader(const duz::core::rect<duz::s32>*, duz::gui::IGUIElement*,
                                            duz::s32) override
    {
        return nullptr;
    }
    duz::gui::IGUIStaticText* addStaticText(const wchar_t*, const duz::core::rect<duz::s32>&, bool, bool,
                                            duz::gui::IGUIElement*, duz::s32, bool) override
    {
        return nullptr;
    }
    duz::gui::IGUIButton* addButton(const duz::core::rect<duz::s32>&, duz::gui::IGUIElement*, duz::s32,
                                    const wchar_t*, const wchar_t*) override
    {
        return nullptr;
    }
    duz::gui::IGUIWindow* addWindow(const duz::core::rect<duz::s32>&, bool, const wchar_t*, duz::gui::IGUIElement*,
                                    duz::s32) override
    {
        return nullptr;
    }
    duz::gui::IGUIElement* addModalScreen(duz::gui::IGUIElement*) override { return nullptr; }
    // No box appears, so no answer from the user can follow; a test of what happens after the
    // answer has to send the event itself.
    duz::gui::IGUIWindow* addMessageBox(const wchar_t*, const wchar_t*, bool, duz::s32, duz::gui::IGUIElement*,
                                        duz::s32) override
    {
        return nullptr;
    }
    duz::gui::IGUIImage* addImage(duz::video::ITexture*, duz::core::position2d<duz::s32>, bool,
                                  duz::gui::IGUIElement*, duz::s32, const wchar_t*) override
    {
        return nullptr;
    }
    // A derived class that overrides just one addImage hides the other from calls made through the
    // derived type; calls through the interface still reach both. The same holds for the other
    // overloaded names here, such as getTTFont and loadGUI.
    duz::gui::IGUIImage* addImage(const duz::core::rect<duz::s32>&, duz::gui::IGUIElement*, duz::s32,
                                  const wchar_t*) override
    {
        return nullptr;
    }
    duz::gui::IGUIEditBox* addEditBox(const wchar_t*, const duz::core::rect<duz::s32>&, bool, duz::gui::IGUIElement*,
                                      duz::s32) override
    {
        return nullptr;
    }
    duz::gui::IGUISpinBox* addSpinBox(const wchar_t*, const duz::core::rect<duz::s32>&, duz::gui::IGUIElement*,
                                      duz::s32) override
    {
        return nullptr;
    }
    duz::gui::IGUIContextMenu* addContextMenu(const duz::core::rect<duz::s32>&, duz::gui::IGUIElement*,
                                              duz::s32) override
    {
        return nullptr;
    }
    duz::gui::IGUIContextMenu* addMenu(duz::gui::IGUIElement*, duz::s32) override { return nullptr; }
    duz::gui::IGUIToolBar* addToolBar(duz::gui::IGUIElement*, duz::s32) override { return nullptr; }
    duz::gui::IGUIScrollBar* addScrollBar(bool, const duz::core::rect<duz::s32>&, duz::gui::IGUIElement*,
                                          duz::s32) override
    {
        return nullptr;
    }
    duz::gui::IGUICheckBox* addCheckBox(bool, const duz::core::rect<duz::s32>&, duz::gui::IGUIElement*, duz::s32,
                                        const wchar_t*) override
    {
        return nullptr;
    }
    duz::gui::IGUIListBox* addListBox(const duz::core::rect<duz::s32>&, duz::gui::IGUIElement*, duz::s32,
                                      bool) override
    {
        return nullptr;
    }
    duz::gui::IGUIComboBox* addComboBox(const duz::core::rect<duz::s32>&, duz::gui::IGUIElement*,
                                        duz::s32) override
    {
        return nullptr;
    }
    duz::gui::IGUITable* addTable(const duz::core::rect<duz::s32>&, duz::gui::IGUIElement*, duz::s32, bool) override
    {
        return nullptr;
    }
    duz::gui::IGUITabControl* addTabControl(const duz::core::rect<duz::s32>&, duz::gui::IGUIElement*, bool, bool,
                                            duz::s32) override
    {
        return nullptr;
    }
    // A tab made here has no link to a tab control, since addTabControl returns null as well.
    duz::gui::IGUITab* addTab(const duz::core::rect<duz::s32>&, duz::gui::IGUIElement*, duz::s32) override
    {
        return nullptr;
    }
    duz::gui::IGUIMeshViewer* addMeshViewer(const duz::core::rect<duz::s32>&, duz::gui::IGUIElement*, duz::s32,
                                            const wchar_t*) override
    {
        return nullptr;
    }
    duz::gui::IGUIFileOpenDialog* addFileOpenDialog(const wchar_t*, bool, duz::gui::IGUIElement*, duz::s32) override
    {
        return nullptr;
    }
    duz::gui::IGUIColorSelectDialog* addColorSelectDialog(const wchar_t*, bool, duz::gui::IGUIElement*,
                                                          duz::s32) override
    {
        return nullptr;
    }
    // Reports failure and leaves the named or given file untouched, so a test of successful saving
    // needs an override.
    bool saveGUI(const duz::c8*, duz::gui::IGUIElement*) override { return false; }
    bool saveGUI(duz::io::IWriteFile*, duz::gui::IGUIElement*) override { return false; }
    // The file is not read, so a reader passed in keeps its position.
    bool loadGUI(const duz::c8*, duz::gui::IGUIElement*) override { return false; }
    bool loadGUI(duz::io::IReadFile*, duz::gui::IGUIElement*) override { return false; }
    // Returns nothing, so a caller cannot tell that no element was written.
    void writeGUIElement(duz::io::IXMLWriter*, duz::gui::IGUIElement*) override {}
    void readGUIElement(duz::io::IXMLReader*, duz::gui::IGUIElement*) override {}
    duz::gui::IGUIElementFactory* getDefaultGUIElementFactory() const override { return nullptr; }
    void registerGUIElementFactory(duz::gui::IGUIElementFactory*) override {}
    // Remains 0 after registerGUIElementFactory, so a loop bounded by this count does not call
    // getGUIElementFactory.
    duz::u32 getRegisteredGUIElementFactoryCount() const override { return 0; }
    duz::gui::IGUIElementFactory* getGUIElementFactory(duz::u32) const override { return nullptr; }
    duz::gui::IGUIElement* addGUIElement(const duz::c8*, duz::gui::IGUIElement*) override { return nullptr; }
    // There is nothing to forget, as this class keeps no pointers to elements.
    void forgetElementsBelow(duz::gui::IGUIElement*) override {}
};

} // namespace testsupport

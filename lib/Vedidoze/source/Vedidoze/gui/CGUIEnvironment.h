// The engine's GUI environment: the root of the element tree (its element
// part), the keeper of focus and hover, the entry of the user's input and the
// owner of the GUI's shared resources.
#pragma once

#include "core/array.h"
#include "core/string.h"
#include "gui/EGUIEventTypes.h"
#include "gui/IGUIElement.h"
#include "gui/IGUIEnvironment.h"

namespace duz
{
namespace gui
{

class CGUITTFace;

class CGUIEnvironment : public IGUIEnvironment, public IGUIElement
{
public:
    // Keeps the three services, grabbing each one that is not null; the
    // root covers the driver's screen.
    CGUIEnvironment(io::IFileSystem* fs, video::IVideoDriver* driver, IOSOperator* op);
    ~CGUIEnvironment() override;

    void drawAll() override;
    bool setFocus(IGUIElement* element) override;
    IGUIElement* getFocus() const override { return Focus; }
    bool removeFocus(IGUIElement* element) override;
    bool hasFocus(IGUIElement* element) const override { return element == Focus; }

    video::IVideoDriver* getVideoDriver() const override;
    io::IFileSystem* getFileSystem() const override;
    IOSOperator* getOSOperator() const override;

    void clear() override;
    bool postEventFromUser(const SEvent& event) override;
    void setUserEventReceiver(IEventReceiver* receiver) override;

    IGUISkin* getSkin() const override { return CurrentSkin; }
    void setSkin(IGUISkin* skin) override;
    IGUISkin* createSkin(EGUI_SKIN_TYPE type) override;
    IGUIFont* getFont(const c8* filename) override;
    IGUIFont* getBuiltInFont() const override { return BuiltInFont; }
    IGUITTFont* getTTFont(const c8* filename, u32 size) override;
    IGUITTFont* getTTFont(io::IReadFile* file, u32 size) override;
    bool removeTTFont(const c8* filename, u32 size) override;
    bool removeTTFont(io::IReadFile* file, u32 size) override;
    bool removeTTFontFace(const c8* filename) override;
    bool removeTTFontFace(io::IReadFile* file) override;
    // Cache sizes, for tests of the TrueType caches.
    u32 getTTFontCount() const { return TTFonts.size(); }
    u32 getTTFaceCount() const { return Faces.size(); }

    IGUISpriteBank* getSpriteBank(const c8* filename) override;
    IGUISpriteBank* addEmptySpriteBank(const c8* name) override;

    IGUIElement* getRootGUIElement() override { return this; }
    IGUIInOutFader* addInOutFader(const core::rect<s32>* rect = nullptr, IGUIElement* parent = nullptr,
                                  s32 id = -1) override;

    IGUIStaticText* addStaticText(const wchar_t* text, const core::rect<s32>& rectangle, bool border = false,
                                  bool wordWrap = true, IGUIElement* parent = nullptr, s32 id = -1,
                                  bool fillBackground = false) override;

    IGUIButton* addButton(const core::rect<s32>& rectangle, IGUIElement* parent = nullptr, s32 id = -1,
                          const wchar_t* text = nullptr, const wchar_t* tooltiptext = nullptr) override;
    IGUIWindow* addWindow(const core::rect<s32>& rectangle, bool modal = false, const wchar_t* text = nullptr,
                          IGUIElement* parent = nullptr, s32 id = -1) override;
    IGUIElement* addModalScreen(IGUIElement* parent) override;
    IGUIWindow* addMessageBox(const wchar_t* caption, const wchar_t* text = nullptr, bool modal = true, s32 flags = 1,
                              IGUIElement* parent = nullptr, s32 id = -1) override;
    IGUIImage* addImage(video::ITexture* image, core::position2d<s32> pos, bool useAlphaChannel = true,
                        IGUIElement* parent = nullptr, s32 id = -1, const wchar_t* text = nullptr) override;
    IGUIImage* addImage(const core::rect<s32>& rectangle, IGUIElement* parent = nullptr, s32 id = -1,
                        const wchar_t* text = nullptr) override;
    IGUIEditBox* addEditBox(const wchar_t* text, const core::rect<s32>& rectangle, bool border = true,
                            IGUIElement* parent = nullptr, s32 id = -1) override;
    IGUISpinBox* addSpinBox(const wchar_t* text, const core::rect<s32>& rectangle, IGUIElement* parent = nullptr,
                            s32 id = -1) override;
    IGUIContextMenu* addContextMenu(const core::rect<s32>& rectangle, IGUIElement* parent = nullptr,
                                    s32 id = -1) override;
    IGUIContextMenu* addMenu(IGUIElement* parent = nullptr, s32 id = -1) override;
    IGUIToolBar* addToolBar(IGUIElement* parent = nullptr, s32 id = -1) override;

    IGUIScrollBar* addScrollBar(bool horizontal, const core::rect<s32>& rectangle, IGUIElement* parent = nullptr,
                                s32 id = -1) override;
    IGUICheckBox* addCheckBox(bool checked, const core::rect<s32>& rectangle, IGUIElement* parent = nullptr,
                              s32 id = -1, const wchar_t* text = nullptr) override;
    IGUIListBox* addListBox(const core::rect<s32>& rectangle, IGUIElement* parent = nullptr, s32 id = -1,
                            bool drawBackground = false) override;
    IGUIComboBox* addComboBox(const core::rect<s32>& rectangle, IGUIElement* parent = nullptr, s32 id = -1) override;

    IGUITable* addTable(const core::rect<s32>& rectangle, IGUIElement* parent = nullptr, s32 id = -1,
                        bool drawBackground = false) override;
    IGUITabControl* addTabControl(const core::rect<s32>& rectangle, IGUIElement* parent = nullptr,
                                  bool fillBackground = false, bool border = true, s32 id = -1) override;
    IGUITab* addTab(const core::rect<s32>& rectangle, IGUIElement* parent = nullptr, s32 id = -1) override;

    IGUIMeshViewer* addMeshViewer(const core::rect<s32>& rectangle, IGUIElement* parent = nullptr, s32 id = -1,
                                  const wchar_t* text = nullptr) override;
    IGUIFileOpenDialog* addFileOpenDialog(const wchar_t* title = nullptr, bool modal = true,
                                          IGUIElement* parent = nullptr, s32 id = -1) override;

    IGUIColorSelectDialog* addColorSelectDialog(const wchar_t* title = nullptr, bool modal = true,
                                                IGUIElement* parent = nullptr, s32 id = -1) override;

    bool saveGUI(const c8* filename, IGUIElement* start = nullptr) override;
    bool saveGUI(io::IWriteFile* file, IGUIElement* start = nullptr) override;
    bool loadGUI(const c8* filename, IGUIElement* parent = nullptr) override;
    bool loadGUI(io::IReadFile* file, IGUIElement* parent = nullptr) override;
    void writeGUIElement(io::IXMLWriter* writer, IGUIElement* element) override;
    void readGUIElement(io::IXMLReader* reader, IGUIElement* parent) override;

    // The environment's own attributes: the skin's type and the skin's
    // attributes. Reading them also sizes the root to the screen.
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    // Elements nested deeper in a GUI file are read one level up.
    static constexpr u32 MaxGUIFileDepth = 128;

    IGUIElementFactory* getDefaultGUIElementFactory() const override { return getGUIElementFactory(0); }
    void registerGUIElementFactory(IGUIElementFactory* factoryToAdd) override;
    u32 getRegisteredGUIElementFactoryCount() const override { return GUIElementFactoryList.size(); }
    IGUIElementFactory* getGUIElementFactory(u32 index) const override;
    IGUIElement* addGUIElement(const c8* elementName, IGUIElement* parent = nullptr) override;

    void forgetElementsBelow(IGUIElement* leaving) override;

    // As the root: passes GUI events of elements and log text to the user's
    // receiver.
    bool OnEvent(const SEvent& event) override;
    // Shows the tool tip when due, then lets the root's children post-render.
    void OnPostRender(u32 timeMs) override;

    // Hover tracking for a mouse position: HoverLeft to the element left,
    // then HoverEntered to the new one.
    void updateHoveredElement(core::position2d<s32> mousePos);
    // The tab stop that tab navigation moves to, or null.
    IGUIElement* getNextElement(bool reverse, bool group);
    using IGUIElement::getNextElement;

    IEventReceiver* getUserEventReceiver() const { return UserReceiver; }
    IGUIElement* getHovered() const { return Hovered; }
    // The tool tip being shown, or null.
    IGUIStaticText* getToolTip() const { return ToolTip.Element; }
    // The start of the tool-tip delay.
    u32 getToolTipEnterTime() const { return ToolTip.EnterTime; }

    // Loads the font carried in the program's data into the cache.
    void loadBuiltInFont();

private:
    struct SToolTip
    {
        IGUIStaticText* Element = nullptr;
        u32 LaunchTime = 1000;
        u32 EnterTime = 0;
    };

    struct SFont
    {
        core::stringc Filename;
        IGUIFont* Font = nullptr;
        bool operator<(const SFont& other) const { return Filename < other.Filename; }
    };

    struct STTFont
    {
        core::stringc Filename;
        u32 Size = 0;
        IGUITTFont* Font = nullptr;
        bool operator<(const STTFont& other) const
        {
            if (Filename != other.Filename)
                return Filename < other.Filename;
            return Size < other.Size;
        }
    };

    struct SFace
    {
        core::stringc Filename;
        CGUITTFace* Face = nullptr;
        bool operator<(const SFace& other) const { return Filename < other.Filename; }
    };

    struct SSpriteBank
    {
        core::stringc Filename;
        IGUISpriteBank* Bank = nullptr;
        bool operator<(const SSpriteBank& other) const { return Filename < other.Filename; }
    };

    // Sends a GUI event about caller to target and answers its answer.
    static bool sendGUIEvent(IGUIElement* target, EGUI_EVENT_TYPE type, IGUIElement* element);
    // Drops the hovered element (never the root) and forgets it.
    void releaseHovered();
    // Takes a bank out of the cache and drops it: a font that failed to
    // load must not keep its name's bank.
    void removeSpriteBank(IGUISpriteBank* bank);
    // The TrueType operations by name and by file share these; file is the
    // source of a face not yet cached (null: load by name).
    IGUITTFont* getTTFontOf(const c8* name, io::IReadFile* file, u32 size);
    bool removeTTFontOf(const c8* name, u32 size);
    bool removeTTFontFaceOf(const c8* name);
    // Reads the element at the reader's node under parent; elements with no
    // enclosing element of their own go under home.
    void readGUIElementInto(io::IXMLReader* reader, IGUIElement* parent, IGUIElement* home, u32 depth);

    SToolTip ToolTip;
    core::array<IGUIElementFactory*> GUIElementFactoryList;
    core::array<SFont> Fonts;
    core::array<STTFont> TTFonts;
    core::array<SFace> Faces;
    core::array<SSpriteBank> Banks;
    // Kept apart from the cache, so no cached name can stand in for it.
    IGUIFont* BuiltInFont;
    video::IVideoDriver* Driver;
    IGUIElement* Hovered;
    IGUIElement* Focus;
    core::position2d<s32> LastHoveredMousePos;
    IGUISkin* CurrentSkin;
    io::IFileSystem* FileSystem;
    IEventReceiver* UserReceiver;
    IOSOperator* Operator;
    // Set while saving when the attribute container's writes failed.
    bool GUIFileWriteFailed = false;
};

// A new environment with one reference for the caller.
IGUIEnvironment* createGUIEnvironment(io::IFileSystem* fs, video::IVideoDriver* driver, IOSOperator* op);

} // namespace gui
} // namespace duz

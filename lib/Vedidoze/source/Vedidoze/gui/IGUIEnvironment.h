// The GUI: the element tree, focus and hover, drawing and the GUI's shared
// resources.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/rect.h"
#include "gui/IGUISkin.h"

namespace duz
{
struct SEvent;
class IEventReceiver;
class IOSOperator;

namespace io
{
class IFileSystem;
class IReadFile;
class IWriteFile;
class IXMLWriter;
template <class char_type, class super_class>
class IDuzXMLReader;
typedef IDuzXMLReader<wchar_t, IReferenceCounted> IXMLReader;
}
namespace video
{
class ITexture;
class IVideoDriver;
}

namespace gui
{

// The names of a GUI file's XML elements: the environment, an element, and
// an element's type attribute.
extern const wchar_t* const DUZ_XML_FORMAT_GUI_ENV;
extern const wchar_t* const DUZ_XML_FORMAT_GUI_ELEMENT;
extern const wchar_t* const DUZ_XML_FORMAT_GUI_ELEMENT_ATTR_TYPE;

class IGUIButton;
class IGUICheckBox;
class IGUIColorSelectDialog;
class IGUIComboBox;
class IGUIContextMenu;
class IGUIEditBox;
class IGUIElement;
class IGUIElementFactory;
class IGUIFileOpenDialog;
class IGUIFont;
class IGUIImage;
class IGUIInOutFader;
class IGUIListBox;
class IGUIMeshViewer;
class IGUIScrollBar;
class IGUISpinBox;
class IGUISpriteBank;
class IGUIStaticText;
class IGUITTFont;
class IGUITab;
class IGUITabControl;
class IGUITable;
class IGUIToolBar;
class IGUIWindow;

class IGUIEnvironment : public virtual IReferenceCounted
{
public:
    ~IGUIEnvironment() override = default;

    // Sizes the root to the screen, draws the tree and shows tool tips.
    virtual void drawAll() = 0;

    // False when the element already has the focus or a veto refused the
    // change; null (or the root) removes the focus.
    virtual bool setFocus(IGUIElement* element) = 0;
    virtual IGUIElement* getFocus() const = 0;
    // Removes the focus from element, which must be the focus; false when it
    // is not, or when it vetoes.
    virtual bool removeFocus(IGUIElement* element) = 0;
    virtual bool hasFocus(IGUIElement* element) const = 0;

    virtual video::IVideoDriver* getVideoDriver() const = 0;
    virtual io::IFileSystem* getFileSystem() const = 0;
    virtual IOSOperator* getOSOperator() const = 0;

    // Empties the tree without focus events; resources stay.
    virtual void clear() = 0;

    // Offers a user input event to the GUI; true when the GUI used it.
    virtual bool postEventFromUser(const SEvent& event) = 0;

    // The receiver of GUI events; not grabbed.
    virtual void setUserEventReceiver(IEventReceiver* receiver) = 0;

    virtual IGUISkin* getSkin() const = 0;
    // Makes the skin current (null allowed), grabbing it.
    virtual void setSkin(IGUISkin* skin) = 0;
    // A new skin with the built-in font and its icons; the caller's.
    virtual IGUISkin* createSkin(EGUI_SKIN_TYPE type) = 0;

    // The cached font of that file, loaded on first use from an image or an
    // XML description; no reference for the caller. Null when it cannot be
    // loaded.
    virtual IGUIFont* getFont(const c8* filename) = 0;
    // The font carried in the program's data.
    virtual IGUIFont* getBuiltInFont() const = 0;

    // The cached TrueType font of the file at the pixel size, made on first
    // use over the file's cached face; no reference for the caller. Null
    // when the file is no font. Names are keys in lower case.
    virtual IGUITTFont* getTTFont(const c8* filename, u32 size) = 0;
    virtual IGUITTFont* getTTFont(io::IReadFile* file, u32 size) = 0;
    // Drops the cached font, then its face when no other size uses it;
    // false when either was not cached.
    virtual bool removeTTFont(const c8* filename, u32 size) = 0;
    virtual bool removeTTFont(io::IReadFile* file, u32 size) = 0;
    // Drops the cached face unless a cached font is named as given; fonts
    // keep their own reference to their face.
    virtual bool removeTTFontFace(const c8* filename) = 0;
    virtual bool removeTTFontFace(io::IReadFile* file) = 0;

    // The cached bank of that name; banks are not loaded from files.
    virtual IGUISpriteBank* getSpriteBank(const c8* filename) = 0;
    // A new empty bank cached under name as given; null when the name is
    // taken. The answer carries no reference for the caller.
    virtual IGUISpriteBank* addEmptySpriteBank(const c8* name) = 0;

    virtual IGUIElement* getRootGUIElement() = 0;

    // A fader over rect, or over the whole screen for null; the parent (the
    // root for null) owns it.
    virtual IGUIInOutFader* addInOutFader(const core::rect<s32>* rect = nullptr, IGUIElement* parent = nullptr,
                                          s32 id = -1) = 0;

    // A static text under parent (the root for null), which owns it.
    virtual IGUIStaticText* addStaticText(const wchar_t* text, const core::rect<s32>& rectangle, bool border = false,
                                          bool wordWrap = true, IGUIElement* parent = nullptr, s32 id = -1,
                                          bool fillBackground = false) = 0;

    // The creators below attach the new element to parent (the root for
    // null), which owns it; the answer carries no reference of the caller's.

    // A button; text and tool tip are set when given.
    virtual IGUIButton* addButton(const core::rect<s32>& rectangle, IGUIElement* parent = nullptr, s32 id = -1,
                                  const wchar_t* text = nullptr, const wchar_t* tooltiptext = nullptr) = 0;
    // A window; a modal one lives in a new modal screen over parent.
    virtual IGUIWindow* addWindow(const core::rect<s32>& rectangle, bool modal = false, const wchar_t* text = nullptr,
                                  IGUIElement* parent = nullptr, s32 id = -1) = 0;
    // An invisible element over parent that makes its children modal.
    virtual IGUIElement* addModalScreen(IGUIElement* parent) = 0;
    // A message box centred in parent with the answer buttons of flags;
    // null without a skin, which it is measured with.
    virtual IGUIWindow* addMessageBox(const wchar_t* caption, const wchar_t* text = nullptr, bool modal = true,
                                      s32 flags = 1, IGUIElement* parent = nullptr, s32 id = -1) = 0;
    // An image of the texture's size at pos.
    virtual IGUIImage* addImage(video::ITexture* image, core::position2d<s32> pos, bool useAlphaChannel = true,
                                IGUIElement* parent = nullptr, s32 id = -1, const wchar_t* text = nullptr) = 0;
    // An empty image over rectangle.
    virtual IGUIImage* addImage(const core::rect<s32>& rectangle, IGUIElement* parent = nullptr, s32 id = -1,
                                const wchar_t* text = nullptr) = 0;
    // An edit box holding text, inside a sunken pane when border is set.
    virtual IGUIEditBox* addEditBox(const wchar_t* text, const core::rect<s32>& rectangle, bool border = true,
                                    IGUIElement* parent = nullptr, s32 id = -1) = 0;
    // A spin box whose edit box shows text as given.
    virtual IGUISpinBox* addSpinBox(const wchar_t* text, const core::rect<s32>& rectangle,
                                    IGUIElement* parent = nullptr, s32 id = -1) = 0;
    // A context menu at rectangle's corner; it takes the focus and closes
    // (leaves the tree) when the focus goes elsewhere.
    virtual IGUIContextMenu* addContextMenu(const core::rect<s32>& rectangle, IGUIElement* parent = nullptr,
                                            s32 id = -1) = 0;
    // A menu bar along the top of parent, as wide as parent.
    virtual IGUIContextMenu* addMenu(IGUIElement* parent = nullptr, s32 id = -1) = 0;
    // A tool bar across parent, below the full-width bars there.
    virtual IGUIToolBar* addToolBar(IGUIElement* parent = nullptr, s32 id = -1) = 0;

    // A scroll bar from 0 to 100, clipped.
    virtual IGUIScrollBar* addScrollBar(bool horizontal, const core::rect<s32>& rectangle,
                                        IGUIElement* parent = nullptr, s32 id = -1) = 0;
    // A check box; its caption is set when given.
    virtual IGUICheckBox* addCheckBox(bool checked, const core::rect<s32>& rectangle, IGUIElement* parent = nullptr,
                                      s32 id = -1, const wchar_t* text = nullptr) = 0;
    // A list box with the skin's icons (else the built-in font's).
    virtual IGUIListBox* addListBox(const core::rect<s32>& rectangle, IGUIElement* parent = nullptr, s32 id = -1,
                                    bool drawBackground = false) = 0;
    virtual IGUIComboBox* addComboBox(const core::rect<s32>& rectangle, IGUIElement* parent = nullptr,
                                      s32 id = -1) = 0;

    // A table with no columns; rows are clipped.
    virtual IGUITable* addTable(const core::rect<s32>& rectangle, IGUIElement* parent = nullptr, s32 id = -1,
                                bool drawBackground = false) = 0;
    virtual IGUITabControl* addTabControl(const core::rect<s32>& rectangle, IGUIElement* parent = nullptr,
                                          bool fillBackground = false, bool border = true, s32 id = -1) = 0;
    // A page not yet placed in a control.
    virtual IGUITab* addTab(const core::rect<s32>& rectangle, IGUIElement* parent = nullptr, s32 id = -1) = 0;

    // A viewer of an animated mesh; its text is set when given.
    virtual IGUIMeshViewer* addMeshViewer(const core::rect<s32>& rectangle, IGUIElement* parent = nullptr,
                                          s32 id = -1, const wchar_t* text = nullptr) = 0;
    // A file open dialog centred in parent; a modal one lives in a new modal
    // screen over parent.
    virtual IGUIFileOpenDialog* addFileOpenDialog(const wchar_t* title = nullptr, bool modal = true,
                                                  IGUIElement* parent = nullptr, s32 id = -1) = 0;

    // A colour select dialog centred in parent; a modal one lives in a new
    // modal screen over parent.
    virtual IGUIColorSelectDialog* addColorSelectDialog(const wchar_t* title = nullptr, bool modal = true,
                                                        IGUIElement* parent = nullptr, s32 id = -1) = 0;

    // Writes the tree from start (the root for null) and the skin as XML;
    // false when the file or the writes failed.
    virtual bool saveGUI(const c8* filename, IGUIElement* start = nullptr) = 0;
    virtual bool saveGUI(io::IWriteFile* file, IGUIElement* start = nullptr) = 0;
    // Reads a GUI file; its top-level elements go under parent (the root for
    // null). False when the file cannot be opened or is no XML.
    virtual bool loadGUI(const c8* filename, IGUIElement* parent = nullptr) = 0;
    virtual bool loadGUI(io::IReadFile* file, IGUIElement* parent = nullptr) = 0;
    virtual void writeGUIElement(io::IXMLWriter* writer, IGUIElement* element) = 0;
    virtual void readGUIElement(io::IXMLReader* reader, IGUIElement* parent) = 0;

    // Factory 0 is the environment's own.
    virtual IGUIElementFactory* getDefaultGUIElementFactory() const = 0;
    // Grabs the factory; null is ignored.
    virtual void registerGUIElementFactory(IGUIElementFactory* factoryToAdd) = 0;
    virtual u32 getRegisteredGUIElementFactoryCount() const = 0;
    virtual IGUIElementFactory* getGUIElementFactory(u32 index) const = 0;
    // Asks the factories in turn for an element of that type name.
    virtual IGUIElement* addGUIElement(const c8* elementName, IGUIElement* parent = nullptr) = 0;

    // Told by an element whose child leaves the tree: a focus or hovered
    // element at or below it is forgotten without events, so input never
    // goes to an element no one sees.
    virtual void forgetElementsBelow(IGUIElement* leaving) = 0;
};

} // namespace gui
} // namespace duz

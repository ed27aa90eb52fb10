// The context menu element, and the base of the menu bar (CGUIMenu), which
// lays the same items out as columns.
#pragma once

#include "core/array.h"
#include "core/string.h"
#include "gui/IGUIContextMenu.h"

namespace duz
{
namespace gui
{

class IGUIFont;

class CGUIContextMenu : public IGUIContextMenu
{
public:
    struct SItem
    {
        core::stringw Text;
        bool IsSeparator = false;
        bool Enabled = true;
        bool Checked = false;
        core::dimension2d<s32> Size = core::dimension2d<s32>(0, 0);
        s32 Offset = 0;
        // Held with a reference.
        CGUIContextMenu* SubMenu = nullptr;
        s32 CommandID = -1;
    };

    // The most items a GUI file may give a menu.
    static constexpr s32 MaxItemsFromFile = 100000;

    CGUIContextMenu(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle,
                    bool takeFocus = true, bool acceptFocus = true);
    ~CGUIContextMenu() override;

    u32 getItemCount() const override { return Items.size(); }
    u32 addItem(const wchar_t* text, s32 commandId = -1, bool enabled = true, bool hasSubMenu = false,
                bool checked = false) override;
    void addSeparator() override;
    const wchar_t* getItemText(u32 index) const override;
    void setItemText(u32 index, const wchar_t* text) override;
    bool isItemEnabled(u32 index) const override;
    void setItemEnabled(u32 index, bool enabled) override;
    void setItemChecked(u32 index, bool checked) override;
    bool isItemChecked(u32 index) const override;
    void removeItem(u32 index) override;
    void removeAllItems() override;
    s32 getSelectedItem() const override { return HighlightedItem; }
    s32 getItemCommandId(u32 index) const override;
    void setItemCommandId(u32 index, s32 id) override;
    IGUIContextMenu* getSubMenu(u32 index) const override;

    // Puts menu (null allowed) in place of the item's sub-menu; the menu is
    // hidden, refuses the focus from now on and is not made a child.
    virtual void setSubMenu(u32 index, CGUIContextMenu* menu);
    // Measures the items and sizes the menu and places its sub-menus.
    virtual void recalculateSize();
    // Highlights the item under p, asking open sub-menus first; true when
    // p lies on an item of this menu or of an open sub-menu.
    virtual bool highlight(const core::position2d<s32>& p, bool canOpenSubMenu);
    // 0: beside every menu or on no item; 1: an item chosen (the parent, or
    // the event parent, was told); 2: an item that cannot be chosen.
    virtual s32 sendClick(const core::position2d<s32>& p);
    // The item's row, and its text area.
    virtual core::rect<s32> getHRect(const SItem& item, const core::rect<s32>& absolute) const;
    virtual core::rect<s32> getRect(const SItem& item, const core::rect<s32>& absolute) const;

    bool OnEvent(const SEvent& event) override;
    void draw() override;
    // Clears the highlight and closes the sub-menus whether shown or hidden.
    void setVisible(bool visible) override;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    bool hasOpenSubMenu() const;
    void closeAllSubMenus();
    // The receiver of choices while the menu has no parent, for this menu
    // and its sub-menus at every depth.
    void setEventParent(IGUIElement* parent);

    const SItem& getItem(u32 index) const { return Items[index]; }
    u32 getHighlightTime() const { return HighlightTime; }
    bool acceptsFocus() const { return AcceptsFocus; }
    IGUIElement* getEventParent() const { return EventParent; }
    const core::position2d<s32>& getPosition() const { return Position; }

protected:
    // Whether element lies below this menu in the tree.
    bool isAncestorOf(const IGUIElement* element) const;
    // Takes the skin's menu font when it is another object than the one
    // the menu was measured with, and lays the menu out again.
    void updateMeasureFont(IGUIFont* font);
    // Takes the item's sub-menu out of the tree when it is this menu's
    // child, hides it otherwise, and gives up the item's reference.
    void detachSubMenu(CGUIContextMenu* subMenu);
    // Appends an item without laying the menu out.
    u32 appendItem(const wchar_t* text, s32 commandId, bool enabled, bool hasSubMenu, bool checked);

    s32 HighlightedItem;
    core::array<SItem> Items;
    core::position2d<s32> Position;
    u32 HighlightTime;
    // Not referenced.
    IGUIElement* EventParent;
    bool AcceptsFocus;
    IGUIFont* MeasureFont;
};

} // namespace gui
} // namespace duz

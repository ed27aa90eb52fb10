// A vertical list of text items with optional icons, at most one selected,
// scrolled by a bar of its own.
#pragma once

#include "gui/IGUIElement.h"
#include "video/SColor.h"

namespace duz
{
namespace gui
{

class IGUISpriteBank;

// The colours an item may override.
enum EGUI_LISTBOX_COLOR
{
    EGUI_LBC_TEXT = 0,
    EGUI_LBC_TEXT_HIGHLIGHT,
    EGUI_LBC_ICON,
    EGUI_LBC_ICON_HIGHLIGHT,
    EGUI_LBC_COUNT
};

class IGUIListBox : public IGUIElement
{
public:
    IGUIListBox(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle)
        : IGUIElement(EGUIET_LIST_BOX, environment, parent, id, rectangle)
    {
    }
    ~IGUIListBox() override = default;

    virtual u32 getItemCount() const = 0;
    // Null out of range.
    virtual const wchar_t* getListItem(u32 index) const = 0;
    virtual u32 addItem(const wchar_t* text) = 0;
    // icon is a sprite of the list's bank; negative for none.
    virtual u32 addItem(const wchar_t* text, s32 icon) = 0;
    virtual void removeItem(u32 index) = 0;
    virtual s32 getIcon(u32 index) const = 0;
    virtual void setSpriteBank(IGUISpriteBank* bank) = 0;
    virtual void clear() = 0;
    virtual s32 getSelected() const = 0;
    // The program's own choice: no event; -1 or an index out of range
    // selects nothing.
    virtual void setSelected(s32 index) = 0;
    virtual void setAutoScrollEnabled(bool scroll) = 0;
    virtual bool isAutoScrollEnabled() const = 0;
    virtual void setItemOverrideColor(u32 index, video::SColor color) = 0;
    virtual void setItemOverrideColor(u32 index, EGUI_LISTBOX_COLOR colorType, video::SColor color) = 0;
    virtual void clearItemOverrideColor(u32 index) = 0;
    virtual void clearItemOverrideColor(u32 index, EGUI_LISTBOX_COLOR colorType) = 0;
    virtual bool hasItemOverrideColor(u32 index, EGUI_LISTBOX_COLOR colorType) const = 0;
    // 0x00000000 for a colour never set and for an index or type out of
    // range.
    virtual video::SColor getItemOverrideColor(u32 index, EGUI_LISTBOX_COLOR colorType) const = 0;
    // The skin's colour for that use.
    virtual video::SColor getItemDefaultColor(EGUI_LISTBOX_COLOR colorType) const = 0;
    virtual void setItem(u32 index, const wchar_t* text, s32 icon) = 0;
    // Beyond the count the item is appended; answers where it went.
    virtual u32 insertItem(u32 index, const wchar_t* text, s32 icon) = 0;
    virtual void swapItems(u32 index1, u32 index2) = 0;
};

} // namespace gui
} // namespace duz

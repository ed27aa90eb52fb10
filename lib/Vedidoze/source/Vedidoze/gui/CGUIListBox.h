// The list box element.
#pragma once

#include "core/array.h"
#include "gui/IGUIListBox.h"

namespace duz
{
namespace gui
{

class IGUIFont;
class IGUIScrollBar;

class CGUIListBox : public IGUIListBox
{
public:
    CGUIListBox(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle,
                bool clip = true, bool drawBack = false, bool moveOverSelect = false);
    ~CGUIListBox() override;

    u32 getItemCount() const override { return Items.size(); }
    const wchar_t* getListItem(u32 index) const override;
    u32 addItem(const wchar_t* text) override;
    u32 addItem(const wchar_t* text, s32 icon) override;
    void removeItem(u32 index) override;
    s32 getIcon(u32 index) const override;
    void setSpriteBank(IGUISpriteBank* bank) override;
    void clear() override;
    s32 getSelected() const override { return Selected; }
    void setSelected(s32 index) override;
    void setAutoScrollEnabled(bool scroll) override { AutoScroll = scroll; }
    bool isAutoScrollEnabled() const override { return AutoScroll; }
    void setItemOverrideColor(u32 index, video::SColor color) override;
    void setItemOverrideColor(u32 index, EGUI_LISTBOX_COLOR colorType, video::SColor color) override;
    void clearItemOverrideColor(u32 index) override;
    void clearItemOverrideColor(u32 index, EGUI_LISTBOX_COLOR colorType) override;
    bool hasItemOverrideColor(u32 index, EGUI_LISTBOX_COLOR colorType) const override;
    video::SColor getItemOverrideColor(u32 index, EGUI_LISTBOX_COLOR colorType) const override;
    video::SColor getItemDefaultColor(EGUI_LISTBOX_COLOR colorType) const override;
    void setItem(u32 index, const wchar_t* text, s32 icon) override;
    u32 insertItem(u32 index, const wchar_t* text, s32 icon) override;
    void swapItems(u32 index1, u32 index2) override;

    bool OnEvent(const SEvent& event) override;
    void updateAbsolutePosition() override;
    void draw() override;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    // The use and colour attribute names of a colour type; false (names
    // untouched) for a type out of range.
    static bool getSerializationLabels(EGUI_LISTBOX_COLOR colorType, core::stringc& useLabel,
                                       core::stringc& colorLabel);

    IGUIScrollBar* getScrollBar() const { return ScrollBar; }
    s32 getItemHeight() const { return ItemHeight; }
    s32 getIconWidth() const { return IconWidth; }
    bool isMoveOverSelect() const { return MoveOverSelect; }
    bool isDrawingBackground() const { return DrawBack; }
    IGUISpriteBank* getSpriteBank() const { return SpriteBank; }

    // Items that a GUI file may add at most.
    static constexpr s32 MaxItemsFromFile = 100000;

private:
    struct ItemColorOverride
    {
        bool Use = false;
        // Never read uninitialised: a colour never set is 0x00000000.
        video::SColor Color = video::SColor(0, 0, 0, 0);
    };

    struct ListItem
    {
        core::stringw Text;
        s32 Icon = -1;
        ItemColorOverride OverrideColors[EGUI_LBC_COUNT];
    };

    void recalculateItemHeight();
    void recalculateItemWidth(s32 icon);
    void recalculateScrollPos();
    // A release compares with the selection and time the press found: the
    // move the device posts before every release has already selected the
    // row silently.
    void selectNew(s32 ypos, bool onlyHover = false, bool release = false);
    // Type-ahead: the typed character extends or restarts the search.
    void searchFor(wchar_t character);
    void sendListEvent(s32 type);
    // The colour of a use for an item: its override when set, else the
    // skin's.
    video::SColor itemColor(u32 index, EGUI_LISTBOX_COLOR colorType) const;
    s32 scrollBarStrip() const;

    core::array<ListItem> Items;
    s32 Selected;
    s32 ItemHeight;
    s32 ContentHeight;
    s32 IconWidth;
    IGUIFont* Font;
    IGUISpriteBank* SpriteBank;
    IGUIScrollBar* ScrollBar;
    bool MouseHeld;
    bool DrawBack;
    bool MoveOverSelect;
    u32 LastSelectTime;
    bool AutoScroll;
    core::stringw SearchText;
    u32 LastSearchKeyTime;
    s32 PressSelected = -1;
    u32 PressSelectTime = 0;
};

} // namespace gui
} // namespace duz

// The combo box element.
#pragma once

#include "core/array.h"
#include "gui/IGUIComboBox.h"

namespace duz
{
namespace gui
{

class IGUIButton;
class IGUIListBox;
class IGUIStaticText;

class CGUIComboBox : public IGUIComboBox
{
public:
    CGUIComboBox(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle);
    ~CGUIComboBox() override = default;

    u32 getItemCount() const override { return Items.size(); }
    const wchar_t* getItem(u32 index) const override;
    u32 addItem(const wchar_t* text) override;
    void removeItem(u32 index) override;
    void clear() override;
    s32 getSelected() const override { return Selected; }
    void setSelected(s32 index) override;
    void setTextAlignment(EGUI_ALIGNMENT horizontal, EGUI_ALIGNMENT vertical) override;

    // The selected item's text; null when nothing is selected.
    const wchar_t* getText() const override;
    bool OnEvent(const SEvent& event) override;
    void draw() override;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    IGUIButton* getDropDownButton() const { return DropDownButton; }
    IGUIStaticText* getSelectionText() const { return SelectionText; }
    // The open list, null while closed.
    IGUIListBox* getDropDownList() const { return DropDownList; }
    bool isFocusHighlighted() const { return FocusHighlight; }

    // Items that a GUI file may add at most.
    static constexpr s32 MaxItemsFromFile = 100000;

private:
    // Opens the list below the box, or closes the open one.
    void openCloseMenu();
    void sendSelectionChangedEvent();
    // True when element lies below ancestor in the tree.
    static bool isDescendantOf(const IGUIElement* element, const IGUIElement* ancestor);

    IGUIButton* DropDownButton;
    IGUIStaticText* SelectionText;
    IGUIListBox* DropDownList;
    core::array<core::stringw> Items;
    s32 Selected;
    bool FocusHighlight;
    IGUIElement* LastSeenFocus;
    EGUI_ALIGNMENT HTextAlign;
    EGUI_ALIGNMENT VTextAlign;
};

} // namespace gui
} // namespace duz

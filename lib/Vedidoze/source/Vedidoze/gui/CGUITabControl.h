// The tab page and the tab control.
#pragma once

#include "core/array.h"
#include "gui/IGUITabControl.h"

namespace duz
{
namespace gui
{

class IGUIButton;

class CGUITab : public IGUITab
{
public:
    CGUITab(s32 number, IGUIEnvironment* environment, IGUIElement* parent, const core::rect<s32>& rectangle, s32 id);

    s32 getNumber() const override { return Number; }
    void setNumber(s32 number) { Number = number; }
    void setDrawBackground(bool draw = true) override { DrawBackground = draw; }
    void setBackgroundColor(video::SColor c) override { BackColor = c; }
    bool isDrawingBackground() const override { return DrawBackground; }
    video::SColor getBackgroundColor() const override { return BackColor; }
    void setTextColor(video::SColor c) override { TextColor = c; }
    video::SColor getTextColor() const override { return TextColor; }

    void draw() override;
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    // A page read in under a tab control registers itself there.
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

private:
    s32 Number;
    bool DrawBackground;
    video::SColor BackColor;
    video::SColor TextColor;
};

class CGUITabControl : public IGUITabControl
{
public:
    CGUITabControl(IGUIEnvironment* environment, IGUIElement* parent, const core::rect<s32>& rectangle,
                   bool fillBackground = true, bool border = true, s32 id = -1);
    ~CGUITabControl() override;

    IGUITab* addTab(const wchar_t* caption, s32 id = -1) override;
    // Registers an existing page at its number (the end for -1); a page
    // holding that number moves to the end.
    void addTab(CGUITab* tab);
    s32 getTabCount() const override { return static_cast<s32>(Tabs.size()); }
    IGUITab* getTab(s32 index) const override;
    bool setActiveTab(s32 index) override;
    bool setActiveTab(IGUIElement* tab) override;
    s32 getActiveTab() const override { return ActiveTab; }
    void setTabHeight(s32 height) override;
    s32 getTabHeight() const override { return TabHeight; }
    void setTabVerticalAlignment(EGUI_ALIGNMENT alignment) override;
    EGUI_ALIGNMENT getTabVerticalAlignment() const override { return TabVerticalAlignment; }
    void setTabExtraWidth(s32 extraWidth) override;
    s32 getTabExtraWidth() const override { return TabExtraWidth; }

    bool OnEvent(const SEvent& event) override;
    void updateAbsolutePosition() override;
    void removeChild(IGUIElement* child) override;
    void draw() override;
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    // Whether the tabs from startIndex on are wider than the room for them.
    bool needScrollControl(s32 startIndex = 0, bool withScrollButtons = false);
    // Activates the tab under the point; false when there is none.
    bool selectTab(core::position2d<s32> p);
    void recalculateScrollBar();
    void scrollLeft();
    void scrollRight();

    IGUIButton* getScrollLeftButton() const { return ScrollLeftButton; }
    IGUIButton* getScrollRightButton() const { return ScrollRightButton; }
    bool areScrollButtonsShown() const { return ScrollButtonsShown; }
    s32 getFirstVisibleTab() const { return FirstVisibleTab; }
    s32 getScrollButtonsWidth() const { return ScrollButtonsWidth; }

    // Pages that a GUI file may number at most.
    static constexpr s32 MaxPagesFromFile = 1000;
    // The highest strip; taller ones are cut to it.
    static constexpr s32 MaxTabHeight = 65536;

private:
    // The caption width of an entry in the skin's default font; 0 without.
    s32 captionWidth(u32 index) const;
    // Shows the active page, hides the others.
    void showActivePage();

    core::array<CGUITab*> Tabs;
    s32 ActiveTab;
    bool Border;
    bool FillBackground;
    bool ScrollButtonsShown;
    s32 TabHeight;
    EGUI_ALIGNMENT TabVerticalAlignment;
    IGUIButton* ScrollLeftButton;
    IGUIButton* ScrollRightButton;
    s32 ScrollButtonsWidth;
    s32 FirstVisibleTab;
    s32 TabExtraWidth;
};

} // namespace gui
} // namespace duz

// A strip of tab buttons over (or under) the page of the active tab; each
// page is a tab element carrying its own children.
#pragma once

#include "gui/IGUIElement.h"
#include "video/SColor.h"

namespace duz
{
namespace gui
{

class IGUITab : public IGUIElement
{
public:
    IGUITab(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle)
        : IGUIElement(EGUIET_TAB, environment, parent, id, rectangle)
    {
    }
    ~IGUITab() override = default;

    // The page's index in its control; -1 while it is not placed.
    virtual s32 getNumber() const = 0;
    virtual void setDrawBackground(bool draw = true) = 0;
    virtual void setBackgroundColor(video::SColor c) = 0;
    virtual bool isDrawingBackground() const = 0;
    virtual video::SColor getBackgroundColor() const = 0;
    // The colour of the caption on the tab button.
    virtual void setTextColor(video::SColor c) = 0;
    virtual video::SColor getTextColor() const = 0;
};

class IGUITabControl : public IGUIElement
{
public:
    IGUITabControl(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle)
        : IGUIElement(EGUIET_TAB_CONTROL, environment, parent, id, rectangle)
    {
    }
    ~IGUITabControl() override = default;

    // A new page at the end; the first becomes active. Null without a skin.
    virtual IGUITab* addTab(const wchar_t* caption, s32 id = -1) = 0;
    // Empty entries count.
    virtual s32 getTabCount() const = 0;
    virtual IGUITab* getTab(s32 index) const = 0;
    // False for an index out of range; tells the parent of a change.
    virtual bool setActiveTab(s32 index) = 0;
    virtual bool setActiveTab(IGUIElement* tab) = 0;
    virtual s32 getActiveTab() const = 0;
    virtual void setTabHeight(s32 height) = 0;
    virtual s32 getTabHeight() const = 0;
    // "upperLeft": the strip along the top; anything else: along the bottom.
    virtual void setTabVerticalAlignment(EGUI_ALIGNMENT alignment) = 0;
    virtual EGUI_ALIGNMENT getTabVerticalAlignment() const = 0;
    // Pixels added to each caption's width.
    virtual void setTabExtraWidth(s32 extraWidth) = 0;
    virtual s32 getTabExtraWidth() const = 0;
};

} // namespace gui
} // namespace duz

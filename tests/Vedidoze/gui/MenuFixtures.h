// Fixtures of the menu and tool bar tests: the widget environment with a
// menu font of 10 × 12 cells, so measures follow the text's length.
#pragma once

#include "GUIWidgetFixtures.h"

#include "gui/CGUIContextMenu.h"

namespace guitest
{

// Every character 10 wide, every text 12 high; draws are written down as
// the fixed-cell font writes them.
class MenuCellFont : public FixedCellFont
{
public:
    using FixedCellFont::FixedCellFont;

    core::dimension2d<s32> getDimension(const wchar_t* text) const override
    {
        s32 w = 0;
        for (const wchar_t* p = text; p && *p; ++p)
            w += 10;
        return core::dimension2d<s32>(w, 12);
    }
};

class MenuEnvironmentTest : public GUIWidgetTest
{
protected:
    MenuEnvironmentTest()
    {
        MenuFont = DUZ_NEW MenuCellFont(&Log);
        Skin->setFont(MenuFont, EGDF_MENU);
    }
    ~MenuEnvironmentTest() override { MenuFont->drop(); }

    static CGUIContextMenu* asMenu(IGUIContextMenu* m) { return static_cast<CGUIContextMenu*>(m); }

    // Whether element is among parent's children.
    static bool isChildOf(const IGUIElement* element, const IGUIElement* parent)
    {
        for (IGUIElement* child : parent->getChildren())
            if (child == element)
                return true;
        return false;
    }

    std::string colour(EGUI_DEFAULT_COLOR c) const { return testsupport::guiColorText(Skin->getColor(c)); }

    MenuCellFont* MenuFont = nullptr;
};

} // namespace guitest

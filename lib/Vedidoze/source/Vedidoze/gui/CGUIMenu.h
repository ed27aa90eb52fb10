// The menu bar: the context menu's items as columns along the top of the
// parent, each opening its drop-down menu below it.
#pragma once

#include "gui/CGUIContextMenu.h"

namespace duz
{
namespace gui
{

class CGUIMenu : public CGUIContextMenu
{
public:
    CGUIMenu(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle);

    bool OnEvent(const SEvent& event) override;
    void updateAbsolutePosition() override;
    void draw() override;
    void recalculateSize() override;
    core::rect<s32> getHRect(const SItem& item, const core::rect<s32>& absolute) const override;
    core::rect<s32> getRect(const SItem& item, const core::rect<s32>& absolute) const override;
};

} // namespace gui
} // namespace duz

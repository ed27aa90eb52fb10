/*
 * Base behaviour of a menu screen, applied to widgets it does not own but finds by slot in the
 * manager's table; a slot may give null, so each lookup is checked. Show records the depth by
 * which Hide later recognises the last screen, GotFocus settles which widgets are seen and
 * enabled, and OnEvent passes input along the screen's own list until something handles it.
 */
#include "States/MenuState.h"

#include "States/MenuManager.h"
#include "States/MenuWidget.h"

#include <cstring>

void MenuState::Show()
{
    m_depth = MenuManager::getInstance()->getDepth();
}

void MenuState::Hide()
{
    MenuManager* manager = MenuManager::getInstance();
    // At depth 1 no screen lies beneath to take the focus and put the widgets aside, so it is done
    // here.
    if (m_depth == 1)
    {
        const bool anims = manager->areAnimsEnabled();
        for (int slot = 0; slot < MenuManager::WIDGET_SLOTS; ++slot)
        {
            MenuWidget* w = manager->getWidget(slot);
            if (w && w->IsVisible() && w->AutoHide())
                w->Hide(anims);
        }
    }
    m_depth = 0;
}

void MenuState::GotFocus()
{
    MenuManager* manager = MenuManager::getInstance();
    const bool anims = manager->areAnimsEnabled();
    for (int slot = 0; slot < MenuManager::WIDGET_SLOTS; ++slot)
    {
        MenuWidget* w = manager->getWidget(slot);
        if (!w || !w->IsVisible())
            continue;
        // Membership is tested before modality, so a modal screen's own widgets stay enabled. The
        // others stay visible but disabled under it, even the auto-hiding ones.
        if (HasWidget(slot))
            w->Enable();
        else if (IsModal())
            w->Disable();
        else if (w->AutoHide())
            w->Hide(anims);
    }
    // The first pass skipped hidden widgets; the screen's own ones among them are shown now.
    for (int i = 0; i < m_widgets.size(); ++i)
    {
        MenuWidget* w = manager->getWidget(m_widgets[i]);
        if (w && !w->IsVisible())
            w->Show();
    }
}

void MenuState::OnEvent(ZevezeRO::Event& event)
{
    MenuManager* manager = MenuManager::getInstance();
    bool movedFocus = false;
    if (event.type == ZevezeRO::EVENT_ROLL_OVER && event.name && std::strncmp(event.name, "btn", 3) == 0)
    {
        if (MenuFX* owner = GetOwner())
            owner->SetFocus(MenuWidget::EventPath(event).c_str(), 0);
        movedFocus = true;
    }
    for (int i = 0; i < m_widgets.size() && !event.handled; ++i)
    {
        MenuWidget* w = manager->getWidget(m_widgets[i]);
        if (w && w->IsVisible())
            w->OnEvent(event);
    }
    if (event.handled)
    {
        manager->consumeCursor();
    }
    else if (movedFocus)
    {
        // A focus move counts as handled even when no widget took the event.
        event.handled = true;
        manager->consumeCursor();
    }
}

void MenuState::UpdateLocalization()
{
    MenuManager* manager = MenuManager::getInstance();
    for (int i = 0; i < m_widgets.size(); ++i)
    {
        if (MenuWidget* w = manager->getWidget(m_widgets[i]))
            w->UpdateLocalization();
    }
}

bool MenuState::Notify(const MenuWidget*, int)
{
    return false;
}

void MenuState::RemoveWidget(int slot)
{
    for (int i = 0; i < m_widgets.size(); ++i)
    {
        if (m_widgets[i] != slot)
            continue;
        // Shifting the tail down keeps the order in which OnEvent offers events.
        for (int j = i; j + 1 < m_widgets.size(); ++j)
            m_widgets[j] = m_widgets[j + 1];
        m_widgets.resize(m_widgets.size() - 1);
        return;
    }
}

bool MenuState::HasWidget(int slot) const
{
    for (int i = 0; i < m_widgets.size(); ++i)
    {
        if (m_widgets[i] == slot)
            return true;
    }
    return false;
}

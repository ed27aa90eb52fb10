#include "States/MenuWidget.h"

#include "States/MenuManager.h"
#include "States/MenuState.h"

MenuWidget::MenuWidget(const char* clipName)
    : m_clip(nullptr), m_menu(MenuManager::getInstance()->getMenuFX()), m_listener(nullptr), m_visible(false),
      m_enabled(true)
{
    if (m_menu && clipName)
        m_clip = m_menu->Find(clipName);
    if (m_clip)
        m_clip->set_visible(false);
}

MenuWidget::~MenuWidget() {}

void MenuWidget::Show()
{
    m_visible = true;
    if (m_clip)
        m_clip->set_visible(true);
    if (m_menu)
        m_menu->PlayAnim(m_clip, "show", 0);
}

void MenuWidget::Hide(bool animated)
{
    m_visible = false;
    if (animated && m_menu && m_clip && m_menu->PlayAnim(m_clip, "hide", 0))
        return;
    if (m_clip)
        m_clip->set_visible(false);
}

void MenuWidget::Enable()
{
    if (m_menu && m_clip)
    {
        ZevezeRO::CharacterIterator& buttons = m_menu->FindCharacters(m_clip, "btn", ZevezeRO::SEARCH_VISIBLE);
        // The search's list is the layer's own: the calls below may reuse it.
        swf::array<swf::character*> found;
        for (int i = 0; i < buttons.size(); ++i)
            found.push_back(buttons[i]);
        for (int i = 0; i < found.size(); ++i)
            m_menu->SetEnabled(found[i], true);
    }
    m_enabled = true;
}

void MenuWidget::Disable()
{
    if (m_menu && m_clip)
    {
        ZevezeRO::CharacterIterator& buttons = m_menu->FindCharacters(m_clip, "btn", ZevezeRO::SEARCH_ENABLED);
        swf::array<swf::character*> found;
        for (int i = 0; i < buttons.size(); ++i)
            found.push_back(buttons[i]);
        for (int i = 0; i < found.size(); ++i)
        {
            if (found[i]->get_visible())
                m_menu->SetEnabled(found[i], false);
        }
    }
    m_enabled = false;
}

void MenuWidget::SetListener(MenuState* screen)
{
    if (m_listener && m_listener != screen)
        m_listener->Notify(this, 0);
    m_listener = screen;
}

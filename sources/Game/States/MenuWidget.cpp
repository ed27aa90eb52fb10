/*
 * Keeps a movie clip, its visible and enabled flags and one listening screen in step. Showing and
 * hiding change the flag first and then play or switch the clip; enabling and disabling work on
 * the "btn" characters that the menu layer finds under it. A clip that is missing or gone leaves
 * the flags working without a picture. Two helpers build the dotted names by which clips and
 * events are matched.
 */
#include "States/MenuWidget.h"

#include "States/MenuManager.h"
#include "States/MenuState.h"

#include <cstdio>
#include <cstring>
#include <vector>

MenuWidget::MenuWidget(const char* clipName)
    : m_clip(nullptr), m_menu(MenuManager::getInstance()->getMenuFX()), m_listener(nullptr), m_visible(false),
      m_enabled(true)
{
    if (m_menu && clipName)
        m_clip = m_menu->Find(clipName);
    if (swf::character* clip = GetClip())
        clip->set_visible(false);
}

MenuWidget::~MenuWidget() {}

void MenuWidget::Show()
{
    m_visible = true;
    swf::character* clip = GetClip();
    if (clip)
        clip->set_visible(true);
    if (m_menu && clip)
        m_menu->PlayAnim(clip, "show", 0);
}

void MenuWidget::Hide(bool animated)
{
    // The flag drops at once, so IsVisible is already false while the clip still plays its "hide".
    m_visible = false;
    swf::character* clip = GetClip();
    if (animated && m_menu && clip && m_menu->PlayAnim(clip, "hide", 0))
        return;
    if (clip)
        clip->set_visible(false);
}

void MenuWidget::Enable()
{
    swf::character* clip = GetClip();
    if (m_menu && clip)
    {
        ZevezeRO::CharacterIterator& buttons = m_menu->FindCharacters(clip, "btn", ZevezeRO::SEARCH_VISIBLE);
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
    swf::character* clip = GetClip();
    if (m_menu && clip)
    {
        // Hidden buttons are passed over below and keep their enabled state.
        ZevezeRO::CharacterIterator& buttons = m_menu->FindCharacters(clip, "btn", ZevezeRO::SEARCH_ENABLED);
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
    // The old listener is told before the field changes, so GetListener still returns it during
    // the call. Setting the same screen again tells nobody.
    if (m_listener && m_listener != screen)
        m_listener->Notify(this, 0);
    m_listener = screen;
}

std::string MenuWidget::NumberedPath(const char* format, int n)
{
    char path[160];
    std::snprintf(path, sizeof path, format, n);
    return path;
}

std::string MenuWidget::EventPath(ZevezeRO::Event& event)
{
    // With the 256-byte field, 254 stored characters count as whole, while 255 may be a cut path
    // and are built again.
    const std::size_t stored = std::strlen(event.path);
    // A stored path shorter than the field is whole; a full one may have
    // been cut and is built again.
    if (stored > 0 && stored + 1 < sizeof event.path)
        return event.path;
    std::vector<const swf::ev_string*> names;
    // get_parent releases a link whose parent died, which ends the walk.
    for (swf::character* ch = event.character; ch; ch = ch->get_parent())
    {
        if (ch->get_name().length() > 0)
            names.push_back(&ch->get_name());
    }
    std::string path;
    // Names were gathered from the character up to the root, so they are joined backwards; unnamed
    // characters leave no empty part.
    for (auto it = names.rbegin(); it != names.rend(); ++it)
    {
        if (!path.empty())
            path += '.';
        path += (*it)->c_str();
    }
    // A path of 300 characters is returned whole but stored as its first 255.
    const std::size_t keep = path.size() < sizeof event.path ? path.size() : sizeof event.path - 1;
    std::memcpy(event.path, path.data(), keep);
    event.path[keep] = 0;
    return path;
}

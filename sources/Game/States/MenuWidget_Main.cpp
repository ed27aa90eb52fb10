/*
 * Turns taps on the movie's menu buttons into state changes and notices to a listener, and writes
 * the words on those buttons in the current language. OnEvent matches a release by instance name,
 * stores what the listener may ask for, such as the pressed button or the page, and then calls
 * Notify, so that order must hold. Text ids, enabled flags and open states live in the widgets
 * because a clip can fall back to the movie's own labels when it changes frame; Show, Enable and
 * UpdateLocalization apply them again.
 */
#include "States/MenuWidget_Main.h"

#include "Core/Application.h"
#include "Core/StringManager.h"
#include "States/MenuManager.h"
#include "States/MenuState.h"
#include "World/PlayerTest.h"
#include "World/ZA3DAdavi.h"

#include "display/root.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace Widgets
{

namespace
{

const char* mainText(int id)
{
    StringManager* strings = Application::GetInstance()->getStringManager();
    return strings ? strings->getString(id) : "";
}

// The button number written after prefix in an instance name ("btnMain2"):
// -1 unless the name holds the prefix followed by a number below count
// (the movie's names are checked, not trusted).
int buttonNumber(const char* name, const char* prefix, int count)
{
    const char* at = name ? std::strstr(name, prefix) : nullptr;
    if (!at)
        return -1;
    // The number must follow the prefix at once and end the name: with a count of 5, "btnMain2"
    // gives 2, while "btnMain", "btnMain2x" and "btnMain7" give -1.
    const char* digits = at + std::strlen(prefix);
    if (*digits < '0' || *digits > '9')
        return -1;
    int n = 0;
    for (; *digits >= '0' && *digits <= '9'; ++digits)
    {
        n = n * 10 + (*digits - '0');
        // Tested at each digit, so n is below count before it is multiplied and a long run of
        // digits cannot overflow it.
        if (n >= count)
            return -1;
    }
    return *digits == 0 ? n : -1;
}

// A null name matches nothing, so OnEvent can hand over event.name untested; nameIs keeps the same
// rule.
bool nameHas(const char* name, const char* part)
{
    return name && std::strstr(name, part) != nullptr;
}

bool nameIs(const char* name, const char* other)
{
    return name && std::strcmp(name, other) == 0;
}

const char* const kMainButton = "widgetMainMenu.btnMain%d";
const char* const kMenuButton = "widgetIGMenu.groupBoutons.btnMenu%d";
const char* const kMenuButtonText = "widgetIGMenu.groupBoutons.btnMenu%d.text";

} // namespace

// ---- MainMenu ----

MainMenu::MainMenu() : MenuWidget("widgetMainMenu")
{
    for (ButtonInfo& b : m_buttons)
    {
        // With -1, UpdateLocalization leaves the label the movie gave the button.
        b.textId = -1;
        b.enabled = true;
    }
    if (m_menu)
    {
        m_menu->SetVisible("widgetMainMenu.btnSocial", false);
        // Nothing stands behind "more games": it shows greyed and takes no
        // touch.
        m_menu->SetEnabled("widgetMainMenu.btnMore", false);
    }
}

void MainMenu::SetButtonInfo(eButton button, int textId, bool enabled, bool visible)
{
    if (button < 0 || button >= BUTTON_COUNT)
        return;
    // Recorded even without a menu, because Enable, IsButtonEnabled and OnEvent read the record.
    // No text is written here: the new words appear at the next UpdateLocalization.
    m_buttons[button].textId = textId;
    m_buttons[button].enabled = enabled;
    if (!m_menu)
        return;
    const std::string path = NumberedPath(kMainButton, button);
    m_menu->SetEnabled(path.c_str(), enabled);
    m_menu->SetVisible(path.c_str(), visible);
}

void MainMenu::Enable()
{
    MenuWidget::Enable();
    if (!m_menu)
        return;
    // Done after the base call so that the disabled state is the last one set, for btnMore and for
    // each button recorded as disabled.
    m_menu->SetEnabled("widgetMainMenu.btnMore", false);
    for (int i = 0; i < BUTTON_COUNT; ++i)
        if (!m_buttons[i].enabled)
            m_menu->SetEnabled(NumberedPath(kMainButton, i).c_str(), false);
}

bool MainMenu::IsButtonEnabled(int button) const
{
    return button >= 0 && button < BUTTON_COUNT && m_buttons[button].enabled;
}

void MainMenu::UpdateLocalization()
{
    if (!m_menu)
        return;
    MenuManager* manager = MenuManager::getInstance();
    for (int i = 0; i < BUTTON_COUNT; ++i)
    {
        if (m_buttons[i].textId != -1)
            manager->setMenuFXText(NumberedPath("widgetMainMenu.btnMain%d.text", i).c_str(),
                                   mainText(m_buttons[i].textId), true, true);
    }
    manager->setMenuFXText("widgetMainMenu.btnMore.text", mainText(TEXT_MORE), true, true);
    manager->setMenuFXText("widgetMainMenu.btnInfo.text", mainText(TEXT_INFO), true, true);
}

void MainMenu::OnEvent(ZevezeRO::Event& event)
{
    if (event.type != ZevezeRO::EVENT_RELEASE)
        return;
    if (nameHas(event.name, "btnMain"))
    {
        const int button = buttonNumber(event.name, "btnMain", BUTTON_COUNT);
        if (button < 0)
            return;
        // Stored before Notify, for the listener to read. A disabled button is stored too, but
        // gets a sound and no notice; either way the event is handled.
        m_pressedButton = button;
        if (m_buttons[button].enabled)
        {
            if (m_listener)
                m_listener->Notify(this, NOTIFY_MAIN);
        }
        else
            MenuManager::getInstance()->playSound(SOUND_DISABLED);
        event.handled = true;
        return;
    }
    int code = 0;
    if (nameIs(event.name, "btnSocial"))
        code = NOTIFY_SOCIAL;
    else if (nameIs(event.name, "btnInfo"))
        code = NOTIFY_INFO;
    else if (nameIs(event.name, "btnMore"))
    {
        // Disabled: a release that still arrives sounds as a disabled
        // button's.
        MenuManager::getInstance()->playSound(SOUND_DISABLED);
        event.handled = true;
        return;
    }
    else
        return;
    if (m_listener)
        m_listener->Notify(this, code);
    event.handled = true;
}

// ---- IGMenu ----

IGMenu::IGMenu() : MenuWidget("widgetIGMenu")
{
    for (ButtonInfo& b : m_buttons)
    {
        b.textId = -1;
        b.enabled = true;
    }
}

IGMenu::~IGMenu() {}

void IGMenu::Show()
{
    MenuWidget::Show();
    ShowButtons();
}

void IGMenu::Disable()
{
    MenuWidget::Disable();
    writeBackText();
}

void IGMenu::writeBackText()
{
    // Without an id the back label is emptied, while a menu button without one keeps the movie's
    // label. Disable and focus changes of btnBack call this as well, so the words are put back
    // after them.
    const char* text = m_backTextId != -1 ? mainText(m_backTextId) : "";
    MenuManager::getInstance()->setMenuFXText("widgetIGMenu.btnBack.text", text, true, true);
}

void IGMenu::UpdateLocalization()
{
    MenuManager* manager = MenuManager::getInstance();
    manager->setMenuFXText("widgetIGMenu.txtTitle.text", m_titleTextId != -1 ? mainText(m_titleTextId) : "", true,
                           true);
    for (int i = 0; i < BUTTON_COUNT; ++i)
    {
        // The current frame may lack this button; its id stays recorded, and GoToFrame writes the
        // label once a frame has the button.
        if (m_buttons[i].textId != -1 && buttonClip(i))
            manager->setMenuFXText(NumberedPath(kMenuButtonText, i).c_str(), mainText(m_buttons[i].textId), true, true);
    }
    writeBackText();
    manager->clearFocus();
}

swf::character* IGMenu::buttonClip(int button) const
{
    // Takes any number and answers null for one out of range, so SetActiveButton can pass
    // m_activeButton unchecked. A clip returned also proves that m_menu is set, which callers rely
    // on when they use it without a test.
    if (!m_menu || button < 0 || button >= BUTTON_COUNT)
        return nullptr;
    // The group's "Show4" frame has no fifth button: it is looked for
    // without the player's lookup of last resort, which logs every miss.
    const std::string path = NumberedPath(kMenuButton, button);
    if (swf::character* found = m_menu->Find(path.c_str(), m_menu->GetContext()))
        return found;
    swf::root* root = m_menu->GetRoot();
    return root ? m_menu->Find(path.c_str(), root->get_root_movie()) : nullptr;
}

void IGMenu::SetButtonInfo(eButton button, int textId, bool enabled)
{
    if (button < 0 || button >= BUTTON_COUNT)
        return;
    // Recorded whether or not the current frame has the button. The label is left to
    // UpdateLocalization and GoToFrame, which read textId.
    m_buttons[button].textId = textId;
    m_buttons[button].enabled = enabled;
    if (swf::character* clip = buttonClip(button))
        m_menu->SetEnabled(clip, enabled);
}

int IGMenu::GetButtonText(int button) const
{
    return button >= 0 && button < BUTTON_COUNT ? m_buttons[button].textId : -1;
}

bool IGMenu::IsButtonEnabled(int button) const
{
    return button >= 0 && button < BUTTON_COUNT && m_buttons[button].enabled;
}

void IGMenu::GoToFrame(const char* label)
{
    if (!m_menu || !label)
        return;
    // The jump comes before the labels: words written earlier could be lost to the new frame's,
    // and buttonClip must look among the new frame's buttons.
    m_menu->GotoFrame("widgetIGMenu.groupBoutons", label, false);
    // The frame may place its buttons anew with the movie's own labels
    // (English): those given a text are labelled again in the language of
    // the moment.
    MenuManager* manager = MenuManager::getInstance();
    for (int i = 0; i < BUTTON_COUNT; ++i)
        if (m_buttons[i].textId != -1 && buttonClip(i))
            manager->setMenuFXText(NumberedPath(kMenuButtonText, i).c_str(), mainText(m_buttons[i].textId), true, true);
}

void IGMenu::HideButtons()
{
    for (int i = 0; i < BUTTON_COUNT; ++i)
        if (swf::character* clip = buttonClip(i))
            m_menu->SetVisible(clip, false);
}

void IGMenu::ShowButtons()
{
    for (int i = 0; i < BUTTON_COUNT; ++i)
        if (swf::character* clip = buttonClip(i))
            m_menu->SetVisible(clip, true);
}

void IGMenu::SetActiveButton(eButton button, bool force)
{
    // force is for reapplying the look of the button already active, as OnEvent does after a focus
    // change or a tap on it.
    if (!force && button == m_activeButton)
        return;
    // A previous number out of range yields no clip, so m_buttons is not read with it. Going from
    // 1 to 3 returns btnMenu1 to "activated" or "disabled", then focuses btnMenu3 and shows it as
    // "selected".
    if (swf::character* previous = buttonClip(m_activeButton))
        m_menu->GotoFrame(previous, m_buttons[m_activeButton].enabled ? "activated" : "disabled", false);
    // Stored before SetFocus, so that a focus event it may raise is compared with the new button
    // in OnEvent. It is stored even when the current frame lacks that button.
    m_activeButton = button;
    swf::character* clip = buttonClip(button);
    if (!clip)
        return;
    m_menu->SetFocus(clip, 0);
    m_menu->GotoFrame(clip, "selected", false);
}

void IGMenu::OnEvent(ZevezeRO::Event& event)
{
    const bool focus = event.type == ZevezeRO::EVENT_FOCUS_IN || event.type == ZevezeRO::EVENT_FOCUS_OUT;
    if (focus)
    {
        if (nameHas(event.name, "btnMenu"))
        {
            const int button = buttonNumber(event.name, "btnMenu", BUTTON_COUNT);
            if (button < 0)
                return;
            // The highlighted button keeps its selected look.
            if (button == m_activeButton)
                SetActiveButton(static_cast<eButton>(m_activeButton), true);
            event.handled = true;
        }
        else if (nameIs(event.name, "btnBack"))
            writeBackText();
        // Focus events end here and do not count as a press; those of btnBack rewrite its label
        // but stay unhandled.
        return;
    }
    if (event.type != ZevezeRO::EVENT_RELEASE)
        return;
    if (nameIs(event.name, "btnBack"))
    {
        if (m_listener)
            m_listener->Notify(this, NOTIFY_BACK);
        event.handled = true;
        return;
    }
    if (!nameHas(event.name, "btnMenu"))
        return;
    const int button = buttonNumber(event.name, "btnMenu", BUTTON_COUNT);
    if (button < 0)
        return;
    // A tap on the active button restores its look and sends no notice. For another button the
    // number is stored and the listener told, but the highlight stays until SetActiveButton is
    // called for the new one.
    if (button == m_activeButton)
        SetActiveButton(static_cast<eButton>(m_activeButton), true);
    else
    {
        m_lastPressedButton = button;
        if (m_listener)
            m_listener->Notify(this, NOTIFY_BUTTON);
    }
    event.handled = true;
}

// ---- Objective ----

void Objective::showState()
{
    if (!m_menu)
        return;
    // The panel, its button and the arrow are three clips with frames of their own and must be
    // moved together; an open panel has its arrow up.
    const char* openLabel = m_open ? "open" : "close";
    if (swf::character* clip = GetClip())
        m_menu->GotoFrame(clip, openLabel, false);
    m_menu->GotoFrame("widgetObjective.btnObjective", openLabel, false);
    m_menu->GotoFrame("widgetObjective.arrow", m_open ? "up" : "down", false);
}

void Objective::Show()
{
    MenuWidget::Show();
    showState();
}

void Objective::UpdateLocalization()
{
    MenuManager* manager = MenuManager::getInstance();
    if (m_textId != -1)
        manager->setMenuFXText("widgetObjective.text", mainText(m_textId), true, true);
    manager->setMenuFXText("widgetObjective.btnObjective.text", mainText(TEXT_BUTTON), true, true);
}

void Objective::OnEvent(ZevezeRO::Event& event)
{
    if (event.type != ZevezeRO::EVENT_RELEASE || !nameIs(event.name, "btnObjective"))
        return;
    MenuManager::getInstance()->playSound(SOUND_TOGGLE);
    m_open = !m_open;
    // The clips jump first and the texts follow, so that the words land in the fields of the new
    // frame.
    showState();
    UpdateLocalization();
    event.handled = true;
}

// ---- MapLegend ----

MapLegend::MapLegend() : MenuWidget("widgetMapLegend")
{
    // The index is the number in "group.txt%d"; group 1 has no text id, so its field is left
    // alone.
    static const int kGroups[GROUP_COUNT] = {4185, -1, 4177, 4179, 4180, 4183, 4182, 4181};
    for (int i = 0; i < GROUP_COUNT; ++i)
        m_groupTexts[i] = kGroups[i];
}

void MapLegend::Show()
{
    MenuWidget::Show();
    if (!m_menu)
        return;
    const char* label = m_open ? "open" : "close";
    if (swf::character* clip = GetClip())
        m_menu->GotoFrame(clip, label, false);
    m_menu->GotoFrame("widgetMapLegend.btnLegend", label, false);
    m_menu->GotoFrame("widgetMapLegend.arrow", m_open ? "down" : "up", false);
    // An open legend's names may be fields the jump has just placed.
    UpdateLocalization();
}

void MapLegend::UpdateLocalization()
{
    MenuManager* manager = MenuManager::getInstance();
    // A closed legend has no names to fill (its clip holds them only open).
    for (int i = 0; m_open && i < GROUP_COUNT; ++i)
    {
        if (m_groupTexts[i] != -1)
            manager->setMenuFXText(NumberedPath("widgetMapLegend.group.txt%d", i).c_str(), mainText(m_groupTexts[i]),
                                   true, true);
    }
    manager->setMenuFXText("widgetMapLegend.btnLegend.text", mainText(TEXT_BUTTON), true, true);
}

void MapLegend::OnEvent(ZevezeRO::Event& event)
{
    if (event.type != ZevezeRO::EVENT_RELEASE || !nameIs(event.name, "btnLegend"))
        return;
    MenuManager::getInstance()->playSound(SOUND_TOGGLE);
    m_open = !m_open;
    if (m_menu)
    {
        const char* label = m_open ? "open" : "close";
        if (swf::character* clip = GetClip())
            m_menu->GotoFrame(clip, label, false);
        m_menu->GotoFrame("widgetMapLegend.btnLegend", label, false);
        // The legend's arrow points the other way from the objective's.
        m_menu->GotoFrame("widgetMapLegend.arrow", m_open ? "down" : "up", false);
        UpdateLocalization();
    }
    event.handled = true;
}

// ---- BlackBox ----

void BlackBox::SetState(eState state)
{
    // A request made while the widget is hidden is dropped, not kept for later, so SetState must
    // come after Show. Asking for the state already held does not replay the clip's animation.
    if (!IsVisible() || state == m_state)
        return;
    m_state = state;
    swf::character* clip = GetClip();
    if (!m_menu || !clip)
        return;
    if (state == STATE_THIN)
        m_menu->GotoFrame(clip, "thin", true);
    else if (state == STATE_WIDE)
        m_menu->GotoFrame(clip, "wide", true);
}

// ---- Title ----

void Title::UpdateLocalization()
{
    if (m_textId != -1)
        MenuManager::getInstance()->setMenuFXText("widgetTitle.text", mainText(m_textId), true, true);
}

void Title::SetIcon(const char* label)
{
    if (!m_menu)
        return;
    if (label)
        m_menu->GotoFrame("widgetTitle.icon", label, false);
    else
        m_menu->GotoFrame("widgetTitle.icon", 0, false);
}

// ---- Arrows ----

void Arrows::SetPageCount(int count, int page, bool force)
{
    const bool changed = count != m_pageCount;
    m_pageCount = count;
    // With an unchanged count and no force, page is ignored. Growing from 3 to 5 with page 2 gives
    // 2, page 7 becomes 0, and force starts at 0 whatever the page; a count of 0 gives page 0 as
    // well.
    if (changed || force)
        m_currentPage = force || page < 0 || page >= count ? 0 : page;
    // Count and page are both set by now, so the listener can read them. The page text is not
    // written here; UpdateLocalization does that.
    if (m_listener && (force || changed))
        m_listener->Notify(this, NOTIFY_PAGES);
    // Directly: the widget stays "visible" for its screen either way.
    if (swf::character* clip = GetClip())
        clip->set_visible(m_pageCount > 1);
}

void Arrows::OnEvent(ZevezeRO::Event& event)
{
    if (event.type != ZevezeRO::EVENT_RELEASE)
        return;
    const bool left = nameIs(event.name, "btnArrowLeft");
    const bool right = nameIs(event.name, "btnArrowRight");
    if (!left && !right)
        return;
    MenuManager::getInstance()->playSound(SOUND_TURN);
    // Both ends wrap: of 3 pages, right from 2 goes to 0 and left from 0 goes to 2. With no pages
    // the page stays, though the sound and the notice still come.
    if (m_pageCount > 0)
    {
        if (left)
            m_currentPage = m_currentPage <= 0 ? m_pageCount - 1 : m_currentPage - 1;
        else
            m_currentPage = m_currentPage >= m_pageCount - 1 ? 0 : m_currentPage + 1;
    }
    event.handled = true;
    UpdateLocalization();
    if (m_listener)
        m_listener->Notify(this, NOTIFY_TURNED);
}

void Arrows::UpdateLocalization()
{
    // Pages count from 0 inside and from 1 on the screen: page 0 of 3 reads "1/3".
    if (m_menu)
        m_menu->FormatText("widgetArrows.text", "%d/%d", m_currentPage + 1, m_pageCount);
}

// ---- Money ----

void Money::UpdateLocalization()
{
    MenuManager* manager = MenuManager::getInstance();
    manager->setMenuFXText("widgetMoney.group.txtMoney", mainText(TEXT_MONEY), true, true);
    StringManager* strings = Application::GetInstance()->getStringManager();
    PlayerTest* player = ZA3DAdavi::playerTest;
    // The cash is read afresh at each call and not kept, so a changed amount needs another
    // UpdateLocalization to appear. Without a player the amount is 0.
    const int cash = player ? player->getCash() : 0;
    manager->setMenuFXText("widgetMoney.group.txtAmount", strings ? strings->formatAmount(cash, true, true) : "", true,
                           true);
}

} // namespace Widgets

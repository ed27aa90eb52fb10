/*
 * Fills the rows of the help and list pages and turns movie steps and finger drags into list
 * positions. In InfoList, Update and Drag move m_top and have UpdateLocalization rewrite a fixed
 * set of rows through RowPosition, so the row clips stay and the texts travel. Statistics and
 * Achievements map positions to manager ids through m_list and stand until dragged, while About
 * maps them straight to text ids and runs by itself. Entries must be collected before rows can
 * show them: Statistics does so in Show, Achievements in SetCategory.
 */
#include "States/MenuWidget_Infos.h"

#include "Core/Application.h"
#include "Core/Logs.h"
#include "Core/StringManager.h"
#include "Gameplay/AchievementManager.h"
#include "States/MenuManager.h"

#include "display/sprite_instance.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Widgets
{

namespace
{

const char* infoText(int id)
{
    // A missing manager and a missing text both end as an empty string, because callers build
    // std::string from the result, which a null pointer would break.
    StringManager* strings = Application::GetInstance()->getStringManager();
    const char* text = strings ? strings->getString(id) : nullptr;
    return text ? text : "";
}

// A coordinate turned into a frame count: truncated toward zero, NaN 0,
// beyond the int range its nearest end.
int infoTruncate(double value)
{
    // Tested first because comparisons with NaN are false: it would reach the cast, and casting
    // NaN or an out-of-range double to int is undefined.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

const char* const kStatisticField = "widgetStatistics.anim.btnScroll.entry%d";
const char* const kAchievementRow = "widgetAchievements.content.anim.btnScroll.entry%d";
// An unlocked achievement's description is yellow.
const char* const kUnlockedOpen = "<font color=\"#FFFF99\">";
const char* const kUnlockedClose = "</font>";

} // namespace

// ---- Help ----

void Help::SetIcon(const char* label)
{
    if (m_menu && label)
        m_menu->GotoFrame("widgetHelp.icon", label, false);
}

void Help::UpdateLocalization()
{
    if (m_textId != -1)
        MenuManager::getInstance()->setMenuFXText("widgetHelp.text", infoText(m_textId), true, true);
}

// ---- InfoList ----

InfoList::InfoList(const char* clipName, const char* animPath, const char* dragButton, int rowFrames)
    : MenuWidget(clipName), m_animPath(animPath), m_dragButton(dragButton), m_rowFrames(rowFrames)
{
}

swf::character* InfoList::GetAnimation() const
{
    // The clip is held weakly and found again by its path once the held one is gone, so callers
    // must take null as a normal answer.
    if (!m_anim.get_ptr() && m_menu)
        m_anim = m_menu->Find(m_animPath.c_str());
    return m_anim.get_ptr();
}

int InfoList::RowPosition(int k) const
{
    const int length = Length();
    if (length <= 0)
        return 0;
    // In 64 bits: a position near the int range plus a row stays exact.
    long long i = (static_cast<long long>(m_top) + k) % length;
    // The remainder keeps the sign of a negative sum: with 241 lines, top -2 and row 0 give -2,
    // brought to 239.
    if (i < 0)
        i += length;
    return static_cast<int>(i);
}

int InfoList::Advanced(int top) const
{
    // A counted list without entries still has a length, that of its gap, so emptiness is tested
    // apart. The last position goes round: 240 of 241 gives 0.
    const int length = Length();
    if (IsEmpty() || length <= 0)
        return 0;
    return static_cast<int>((static_cast<long long>(top) + 1) % length);
}

void InfoList::RestartAnimation()
{
    if (swf::character* anim = GetAnimation(); anim && m_menu)
        m_menu->GotoFrame(anim, 0, ScrollsByItself());
}

void InfoList::Enable()
{
    MenuWidget::Enable();
    m_top = StartTop();
    // No scroll step will refill a list that stands: its rows show the
    // start now.
    if (!ScrollsByItself())
        UpdateLocalization();
    RestartAnimation();
}

void InfoList::Disable()
{
    MenuWidget::Disable();
    swf::character* anim = GetAnimation();
    if (!anim || !m_menu)
        return;
    m_frame = anim->get_current_frame();
    m_menu->GotoFrame(anim, m_frame, false);
}

void InfoList::Update(bool first)
{
    // A list that stands to be read takes no scroll steps (the movie's
    // command still comes as its animation is set on a frame).
    swf::character* anim = GetAnimation();
    if (!ScrollsByItself() || !anim || anim->get_play_state() == swf::character::STOP)
        return;
    // A refill leaves m_top one ahead of the first row shown. From 0, the first step shows rows
    // from 1 and leaves 2; the next shows them from 2 and leaves 3.
    if (first)
        m_top = Advanced(m_top);
    UpdateLocalization();
    m_top = Advanced(m_top);
}

void InfoList::OnEvent(ZevezeRO::Event& event)
{
    // The name must match exactly. m_dragButton is a kept pointer, so the constructor needs a
    // string that outlives the widget; the lists here pass literals.
    if (!event.name || std::strcmp(event.name, m_dragButton) != 0)
        return;
    switch (event.type)
    {
    case ZevezeRO::EVENT_DRAG:
        Drag(event);
        break;
    case ZevezeRO::EVENT_RELEASE:
        // The focus loss this raises ends the drag first.
        MenuManager::getInstance()->clearFocus();
        EndDrag(false);
        break;
    case ZevezeRO::EVENT_FOCUS_OUT:
        EndDrag(true);
        break;
    default:
        break;
    }
    event.handled = true;
}

void InfoList::Drag(ZevezeRO::Event& event)
{
    // The event's point back on the stage, in twips: 20 to a pixel, one
    // animation frame each.
    swf::point stage(event.x, event.y);
    if (event.character)
        event.character->get_world_matrix().transform(&stage, swf::point(event.x, event.y));
    const double y = stage.y / 20.0;
    swf::character* anim = GetAnimation();
    const int current = anim ? anim->get_current_frame() : 0;
    // The first drag event fixes the anchor, finger position plus frame shown, so pos below starts
    // at the current frame and the list does not jump under the finger. At y 200 and frame 8 the
    // anchor is 208.
    if (m_dragStart == -1)
    {
        m_dragStart = infoTruncate(y + current);
        // A scrolling list's position runs a row ahead of its first row;
        // a standing one's is its first row.
        m_dragBase = m_top - (ScrollsByItself() ? 1 : 0);
    }
    // Moving the finger up makes pos grow. With 36 frames a row and an anchor of 208, y 120 gives
    // pos 88: two rows on, frame 16. At y 218 pos is -10: the division gives 0, the extra step
    // makes it row -1, and the frame is 36 - 1 - 10 = 25.
    const int pos = infoTruncate(static_cast<double>(m_dragStart) - y);
    int rows = pos / m_rowFrames;
    if (pos < 0)
        rows -= 1;
    const int length = Length();
    int top = 0;
    if (!IsEmpty() && length > 0)
    {
        // Counted from m_dragBase and not from m_top, so each event measures the whole drag and
        // steps do not add up. A list that keeps negative positions relies on RowPosition to wrap
        // them.
        top = static_cast<int>((static_cast<long long>(m_dragBase) + rows) % length);
        if (top < 0 && WrapsNegative())
            top += length;
    }
    if (top != m_top)
    {
        m_top = top;
        UpdateLocalization();
    }
    m_frame = pos >= 0 ? pos % m_rowFrames : m_rowFrames - 1 - std::abs(pos % m_rowFrames);
    if (anim && m_menu)
        m_menu->GotoFrame(anim, m_frame, false);
}

void InfoList::EndDrag(bool focusOut)
{
    swf::character* anim = GetAnimation();
    // A clip already playing is left alone, so the second call of a release does not send a
    // running list back to m_frame.
    if (anim && m_menu && anim->get_play_state() == swf::character::STOP)
        m_menu->GotoFrame(anim, m_frame, ScrollsByItself());
    // After a drag the first row shows the position itself; the step puts
    // it one row ahead again, as a refill leaves it. Without a drag it
    // already is, and a tap must not skip an entry.
    const bool dragged = m_dragStart != -1;
    // Cleared here so that the second call of a release finds no drag and does not advance again.
    m_dragStart = -1;
    const int length = Length();
    if (IsEmpty() || length <= 0)
        m_top = 0;
    else if (focusOut && dragged && ScrollsByItself())
        m_top = Advanced(m_top);
    else
        m_top %= length;
}

// ---- Statistics ----

Statistics::Statistics() : CountedInfoList("widgetStatistics", "widgetStatistics.anim", "btnScroll", ROW_FRAMES) {}

void Statistics::Show()
{
    MenuWidget::Show();
    m_count = 0;
    const int stats = AchievementManager::getStatCount();
    for (int s = 0; s < stats; ++s)
    {
        const AchievementManager::Stat* stat = AchievementManager::getStatFromID(s);
        if (!stat || !(stat->flags & FLAG_SHOWN))
            continue;
        if (m_count == CAPACITY)
        {
            Logs::error("Statistics: more shown statistics than the list holds; the rest are left out");
            break;
        }
        m_list[m_count++] = s;
    }
    m_top = StartTop();
    UpdateLocalization();
    RestartAnimation();
}

void Statistics::UpdateLocalization()
{
    if (!m_menu)
        return;
    for (int k = 0; k < ROWS; ++k)
    {
        // Two fields a row, name then value: row 3 uses entry6 and entry7.
        const std::string name = NumberedPath(kStatisticField, 2 * k);
        const std::string value = NumberedPath(kStatisticField, 2 * k + 1);
        const int i = RowPosition(k);
        // Positions from m_count up to the length are the gap: with 10 entries, 10 to 13 give
        // blank rows.
        const AchievementManager::Stat* stat =
            i < m_count ? AchievementManager::getStatFromID(m_list[i]) : nullptr;
        if (stat)
        {
            char formatted[64] = "";
            stat->formatString(formatted, sizeof formatted);
            m_menu->SetText(name.c_str(), infoText(stat->labelTextId), true);
            m_menu->SetText(value.c_str(), formatted, true);
        }
        else
        {
            m_menu->SetText(name.c_str(), "", false);
            m_menu->SetText(value.c_str(), "", false);
        }
    }
}

// ---- Achievements ----

Achievements::Achievements()
    : CountedInfoList("widgetAchievements", "widgetAchievements.content.anim", "btnScroll", ROW_FRAMES)
{
}

// Show collects nothing for this list, so until this has run the count is 0 and the rows stay
// blank. Entry i is achievement i, cut off at 24.
void Achievements::SetCategory(int)
{
    int count = AchievementManager::getAchievementCount();
    if (count > CAPACITY)
    {
        Logs::error("Achievements: more achievements than the list holds; the rest are left out");
        count = CAPACITY;
    }
    m_count = count < 0 ? 0 : count;
    for (int i = 0; i < m_count; ++i)
        m_list[i] = i;
    m_top = StartTop();
}

void Achievements::Reset()
{
    m_top = StartTop();
    RestartAnimation();
}

void Achievements::Show()
{
    MenuWidget::Show();
    m_top = StartTop();
    UpdateLocalization();
    RestartAnimation();
}

void Achievements::UpdateLocalization()
{
    if (!m_menu)
        return;
    for (int k = 0; k < ROWS; ++k)
    {
        const std::string row = NumberedPath(kAchievementRow, k);
        const std::string title = row + ".txtTitle";
        const std::string description = row + ".txtDescription";
        const std::string icon = row + ".icon";
        const int i = RowPosition(k);
        const AchievementManager::Achievement* a =
            i < m_count ? AchievementManager::getAchievementFromID(m_list[i]) : nullptr;
        // A row clip is reused by whatever entry comes to it, so a blank row must drop the former
        // texts and icon, and a filled one must show its icon again.
        if (!a)
        {
            m_menu->SetText(title.c_str(), "", false);
            m_menu->SetText(description.c_str(), "", false);
            m_menu->SetVisible(icon.c_str(), false);
            continue;
        }
        const bool unlocked = (a->flags & AchievementManager::ACHIEVEMENT_COMPLETED) != 0;
        m_menu->SetText(title.c_str(), infoText(a->titleTextId), true);
        // Joined without a buffer: a description of any length is whole.
        const std::string text = unlocked ? std::string(kUnlockedOpen) + infoText(a->descriptionTextId) + kUnlockedClose
                                          : std::string(infoText(a->descriptionTextId));
        m_menu->SetText(description.c_str(), text.c_str(), true);
        m_menu->SetVisible(icon.c_str(), true);
        m_menu->GotoFrame(icon.c_str(), unlocked ? "unlock" : "lock", false);
        m_menu->InvokeASCallback(row.c_str(), "updateLayout");
    }
}

// ---- About ----

About::About() : InfoList("widgetAbout", "widgetAbout.anim", "btnTexts", ROW_FRAMES)
{
    // The fields are found once, by names relative to the clip, and held weakly; one that is
    // missing or gone later is skipped in UpdateLocalization and not looked for again.
    swf::character* clip = GetClip();
    for (int k = 0; m_menu && clip && k < ROWS; ++k)
        m_fields[k] = m_menu->Find(NumberedPath("txtAbout%d", k).c_str(), clip);
}

void About::Show()
{
    MenuWidget::Show();
    m_top = 0;
    RestartAnimation();
}

std::string About::WithVersion(const char* text)
{
    std::string line = text ? text : "";
    // The first mark counts and the rest of the line is dropped: "v%v beta" becomes "v1.0.4".
    const std::size_t at = line.find("%v");
    if (at == std::string::npos)
        return line;
    char version[40];
    std::snprintf(version, sizeof version, "%i.%i.%i", VERSION_MAJOR, VERSION_MINOR, VERSION_PATCH);
    return line.substr(0, at) + version;
}

void About::UpdateLocalization()
{
    if (!m_menu)
        return;
    for (int k = 0; k < ROWS; ++k)
    {
        swf::character* field = m_fields[k].get_ptr();
        if (!field)
            continue;
        const std::string line = WithVersion(infoText(FIRST_TEXT + RowPosition(k)));
        m_menu->SetText(field, line.c_str(), true);
    }
}

} // namespace Widgets

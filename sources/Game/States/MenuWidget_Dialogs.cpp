/*
 * Runs the menu's pop-up panels: questions with answer buttons, tutorial texts that scroll by
 * dragging, and the achievement notice. Texts are fetched by id from the string manager and
 * written into the clips by dotted path. A released button is turned into a notification to the
 * listening screen, which decides what follows. The question panel is laid out again after its
 * text changes, because its size depends on the text's height.
 */
#include "States/MenuWidget_Dialogs.h"

#include "Core/Application.h"
#include "Core/StringManager.h"
#include "States/MenuManager.h"
#include "States/MenuState.h"
#include "display/root.h"
#include "display/sprite_instance.h"

#include <cmath>
#include <cstring>

namespace Widgets
{

namespace
{

const int kTextYes = 4134;
const int kTextNo = 4135;
const int kTextOk = 4136;
const int kTextAchievement = 12428;

const char* packText(int id)
{
    StringManager* strings = Application::GetInstance()->getStringManager();
    return strings ? strings->getString(id) : "";
}

bool startsWith(const char* text, const char* prefix)
{
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A clip's member as a script reads it ("_y", "textHeight").
double member(swf::character* ch, const char* name)
{
    swf::as_value value;
    ch->get_member(name, &value);
    return value.to_number();
}

void setMember(swf::character* ch, const char* name, double value)
{
    ch->set_member(name, swf::as_value(value));
}

} // namespace

// ---- Dialog ----

// By code: 0 to 5, 6 to 11, 12 to 17.
const char* const Dialog::s_buttonNames[BUTTON_COUNT] = {
    "btnOk", "btnOpen", "btnSave", "btnCancel", "btnClose", "btnDiscard",
    "btnApply", "btnReset", "btnRestoreDefaults", "btnHelp", "btnSaveAll", "btnYes",
    "btnYesToAll", "btnNo", "btnNoToAll", "btnAbort", "btnRetry", "btnIgnore"};

void Dialog::Show()
{
    MenuWidget::Show();
    // An answer from an earlier showing must not be read as the answer to this one.
    m_pressedButton = -1;
}

void Dialog::OnEvent(ZevezeRO::Event& event)
{
    if (event.type != ZevezeRO::EVENT_RELEASE)
        return;
    swf::character* clip = GetClip();
    if (!clip)
        return;
    // Event paths start at the root, so the clip's own name works as a prefix only for a clip
    // placed directly there. Buttons nested deeper, such as in a group, don't match.
    const std::string prefix = std::string(clip->get_name().c_str()) + ".btn";
    if (MenuWidget::EventPath(event).compare(0, prefix.size(), prefix) != 0)
        return;
    // The index in the table is the button's code: "btnYes" gives 11 and "btnNo" gives 13. The
    // code is stored before the listener is notified, so that the listener can read it.
    for (int code = 0; code < BUTTON_COUNT; ++code)
    {
        if (event.name && std::strcmp(event.name, s_buttonNames[code]) == 0)
            m_pressedButton = code;
    }
    if (m_listener)
        m_listener->Notify(this, NOTIFY_RELEASED);
    event.handled = true;
}

// ---- Confirm ----

void Confirm::Show()
{
    Dialog::Show();
    FitPanel();
}

void Confirm::UpdateLocalization()
{
    swf::character* clip = GetClip();
    if (!m_menu || !clip)
        return;
    const std::string name = clip->get_name().c_str();
    // An id of -1 means no message is set; the field then keeps its text.
    if (m_messageId != -1)
        m_menu->SetText((name + ".txtMessage").c_str(), packText(m_messageId), true);
    m_menu->SetText((name + ".btnYes.text").c_str(), packText(kTextYes), true);
    m_menu->SetText((name + ".btnNo.text").c_str(), packText(kTextNo), true);
    FitPanel();
}

// Sizes the panel to its message and centres the clip in the movie. It reads none of the values it
// writes, so running it again on the same text gives the same layout.
void Confirm::FitPanel()
{
    swf::character* clip = GetClip();
    auto* widget = dynamic_cast<swf::sprite_instance*>(clip);
    if (!m_menu || !widget || !widget->get_root())
        return;
    const std::string name = clip->get_name().c_str();
    swf::character* panel = m_menu->Find((name + ".panel").c_str());
    swf::character* message = m_menu->Find((name + ".txtMessage").c_str());
    swf::character* yes = m_menu->Find((name + ".btnYes").c_str());
    swf::character* no = m_menu->Find((name + ".btnNo").c_str());
    if (!panel || !message || !yes || !no)
        return;
    // In pixels: the message's margin above it, and twice that from its
    // last line's baseline (its text height) to the answers, the first for
    // its descenders; the answers' margin beside them and under them.
    const double margin = member(message, "_y");
    // With a message at 10 and a text height of 40, the answers start at 10 + 40 + 20 = 70.
    const double answersTop = std::round(margin + member(message, "textHeight") + 2 * margin);
    // get_width and get_height are in twips, 20 to a pixel, whereas the members read by name are
    // in pixels.
    const double width = panel->get_width() / 20.0;
    // The gap right of the "no" button is reused below it. A panel 200 wide with the button at 110
    // and 80 wide leaves 10; a button 20 high under a top of 70 then makes the panel 100 high.
    const double answerMargin = width - member(no, "_x") - no->get_width() / 20.0;
    const double height = answersTop + no->get_height() / 20.0 + answerMargin;
    setMember(yes, "_y", answersTop);
    setMember(no, "_y", answersTop);
    setMember(panel, "_height", height);
    swf::root* movie = widget->get_root();
    setMember(clip, "_x", std::round((movie->get_movie_width() - width) / 2));
    setMember(clip, "_y", std::round((movie->get_movie_height() - height) / 2));
}

void ConfirmPayment::UpdateLocalization()
{
    // The base writes the message alone; the same field is then overwritten with the message and
    // amount.
    Confirm::UpdateLocalization();
    if (!m_menu)
        return;
    // Any length: the message and the amount are joined without a buffer.
    std::string text = m_messageId != -1 ? packText(m_messageId) : "";
    StringManager* strings = Application::GetInstance()->getStringManager();
    const char* amount = strings ? strings->formatAmount(m_price, true, true) : "";
    text += " <font color=\"#00CC66\">";
    text += amount;
    text += "</font>";
    m_menu->SetText("widgetConfirm.txtMessage", text.c_str(), true);
    // The amount may have changed the text's height, so the layout made by the base no longer
    // holds.
    FitPanel();
}

// ---- Tutorial ----

Tutorial::Tutorial(const char* clipName) : MenuWidget(clipName), m_name(clipName ? clipName : "") {}

std::string Tutorial::Path(const char* suffix) const
{
    return m_name + suffix;
}

void Tutorial::Show()
{
    MenuWidget::Show();
    // The "show" animation starts a second time, as the panel always has.
    if (swf::character* clip = GetClip(); clip && m_menu)
        m_menu->PlayAnim(clip, "show", 0);
    m_scrollBase = 0;
    // -1 means that no drag is under way; the first drag event sets the real start.
    m_dragStart = -1;
    m_cursorPressed = false;
    m_scrollFrame = 0;
}

void Tutorial::UpdateLocalization()
{
    if (!m_menu)
        return;
    int title = -1, content = -1;
    MenuManager::getInstance()->getTutorialIds(title, content);
    if (title != -1)
        m_menu->SetText(Path(".group.txtTitle").c_str(), packText(title), true);
    // Stays 0 when the text field isn't found.
    m_textHeight = 0;
    if (swf::character* field = m_menu->Find(Path(".group.btnScroll.txtContent").c_str()))
    {
        if (content != -1)
            m_menu->SetText(field, packText(content), true);
        // Read after the new text is set, since the height decides whether the panel scrolls.
        swf::as_value height;
        if (field->get_member("textHeight", &height))
            m_textHeight = static_cast<int>(height.to_number());
    }
    // The close button says what it does.
    m_menu->SetText(Path(".group.btnClose.text").c_str(), packText(kTextOk), true);
    m_menu->GotoFrame(Path(".group.btnScroll").c_str(), 0, false);
    m_menu->SetVisible(Path(".group.arrowUp").c_str(), false);
    m_menu->SetVisible(Path(".group.arrowDown").c_str(), m_textHeight > FITTING_HEIGHT);
}

void Tutorial::OnEvent(ZevezeRO::Event& event)
{
    MenuManager* manager = MenuManager::getInstance();
    switch (event.type)
    {
    case ZevezeRO::EVENT_FOCUS_OUT:
        // Leaving a button ends a running drag, so the next one must begin with a new press.
        if (m_dragStart != -1 && startsWith(event.name, "btn"))
        {
            m_dragStart = -1;
            m_cursorPressed = false;
            manager->consumeCursor();
        }
        event.handled = true;
        break;
    case ZevezeRO::EVENT_PRESS:
        m_cursorPressed = true;
        manager->consumeCursor();
        event.handled = true;
        break;
    case ZevezeRO::EVENT_DRAG:
        if (m_textHeight > FITTING_HEIGHT && m_cursorPressed && event.name && std::strcmp(event.name, "btnScroll") == 0)
        {
            // The event's point back on the stage, in twips.
            swf::point stage(event.x, event.y);
            if (event.character)
                event.character->get_world_matrix().transform(&stage, swf::point(event.x, event.y));
            const float y = stage.y;
            // The first event of a drag fixes the starting point, in pixels, and the frame from
            // which the movement is counted.
            if (m_dragStart == -1)
            {
                m_scrollBase = m_scrollFrame;
                m_dragStart = static_cast<int>(y / 20.0f);
            }
            // Three pixels of movement make one frame, and dragging up moves forward. From frame 4
            // with a start at 200, a point at 185 gives 4 + 15 / 3 = 9 before the limits apply;
            // one or two pixels change nothing.
            int frame = m_scrollBase + static_cast<int>(m_dragStart - y / 20.0f) / 3;
            frame = frame < 0 ? 0 : (frame > LAST_FRAME ? LAST_FRAME : frame);
            // The limited frame is kept, so the next drag goes on from what is on view.
            m_scrollFrame = frame;
            m_menu->GotoFrame(Path(".group.btnScroll").c_str(), frame, false);
            m_menu->SetVisible(Path(".group.arrowUp").c_str(), frame > 0);
            m_menu->SetVisible(Path(".group.arrowDown").c_str(), frame < LAST_FRAME);
            manager->consumeCursor();
        }
        event.handled = true;
        break;
    case ZevezeRO::EVENT_RELEASE:
        if (event.name && std::strcmp(event.name, "btnClose") == 0)
        {
            if (m_listener)
                m_listener->Notify(this, NOTIFY_CLOSE);
            event.handled = true;
            break;
        }
        // A release on something other than "btnClose" ends the drag but isn't marked as handled;
        // BlockingTutorial relies on this to see its own button.
        m_dragStart = -1;
        m_cursorPressed = false;
        manager->consumeCursor();
        break;
    default:
        break;
    }
}

// ---- BlockingTutorial ----

void BlockingTutorial::Show()
{
    // The base shows the panel first, then its close button is taken away, leaving "btnOk" as the
    // way out on view.
    Tutorial::Show();
    if (m_menu)
        m_menu->SetVisible("widgetTutoBlock.group.btnClose", false);
}

void BlockingTutorial::OnEvent(ZevezeRO::Event& event)
{
    // The base goes first and ends a drag on release. It leaves "btnOk" unhandled, and that button
    // then sends the same code as the base's close button, so a listener needs no separate case.
    Tutorial::OnEvent(event);
    if (event.handled || event.type != ZevezeRO::EVENT_RELEASE || !event.name || std::strcmp(event.name, "btnOk") != 0)
        return;
    if (m_listener)
        m_listener->Notify(this, NOTIFY_CLOSE);
    event.handled = true;
}

void BlockingTutorial::UpdateLocalization()
{
    Tutorial::UpdateLocalization();
    if (m_menu)
        m_menu->SetText("widgetTutoBlock.group.btnOk.text", packText(kTextOk), true);
}

// ---- Achievement ----

void Achievement::UpdateLocalization()
{
    if (!m_menu)
        return;
    m_menu->SetText("widgetAchievement.anim.txtAchievement", packText(kTextAchievement), true);
    // Without a title id the name field keeps what it had.
    if (m_titleId != -1)
        m_menu->SetText("widgetAchievement.anim.txtName", packText(m_titleId), true);
}

// Picks the picture by a frame label of the icon clip; a null label leaves the current one.
void Achievement::SetIcon(const char* label)
{
    if (m_menu && label)
        m_menu->GotoFrame("widgetAchievement.anim.icon", label, false);
}

} // namespace Widgets

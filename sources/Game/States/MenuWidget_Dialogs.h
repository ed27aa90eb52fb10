// The widgets of the small screens pushed over whatever is shown: the
// yes/no dialog and its payment variant, the two tutorial panels with their
// dragged text, and the achievement pop-up.
#pragma once

#include "States/MenuWidget.h"

namespace Widgets
{

// A panel of buttons that reports which one was released.
class Dialog : public MenuWidget
{
public:
    //! The codes of the released buttons, by instance name.
    enum Button
    {
        BTN_OK = 0,
        BTN_OPEN,
        BTN_SAVE,
        BTN_CANCEL,
        BTN_CLOSE,
        BTN_DISCARD,
        BTN_APPLY,
        BTN_RESET,
        BTN_RESTORE_DEFAULTS,
        BTN_HELP,
        BTN_SAVE_ALL,
        BTN_YES,
        BTN_YES_TO_ALL,
        BTN_NO,
        BTN_NO_TO_ALL,
        BTN_ABORT,
        BTN_RETRY,
        BTN_IGNORE,
        BUTTON_COUNT
    };
    //! Sent to the listener when one of the dialog's buttons was released.
    static constexpr int NOTIFY_RELEASED = 1;
    static const char* const s_buttonNames[BUTTON_COUNT];

    explicit Dialog(const char* clipName) : MenuWidget(clipName) {}

    //! Shown as any widget; no button released yet.
    void Show() override;
    //! A release under "<clip>.btn" records its button (a name outside the
    //! table leaves the record) and notifies; other events stay unhandled.
    void OnEvent(ZevezeRO::Event& event) override;

    void SetMessage(int textId) { m_messageId = textId; }
    int GetMessage() const { return m_messageId; }
    int GetPressedButton() const { return m_pressedButton; }

protected:
    int m_messageId = -1;
    int m_pressedButton = -1;
};

// The yes/no question on "widgetConfirm".
class Confirm : public Dialog
{
public:
    explicit Confirm(const char* clipName = "widgetConfirm") : Dialog(clipName) {}

    //! Shown as any dialog, its panel fitted to the message it holds.
    void Show() override;
    //! The message (when set) and the two buttons' words; the panel fitted.
    void UpdateLocalization() override;

protected:
    //! The panel ("panel") as high as the message over the answers, the
    //! answers under the message's last line, the whole in the middle of
    //! the screen; the margins those the movie gives round the message and
    //! round the answers.
    void FitPanel();
};

// The same clip with a price after the message.
class ConfirmPayment : public Confirm
{
public:
    ConfirmPayment() : Confirm("widgetConfirm") {}

    //! As the question, then the message followed by the amount in green.
    void UpdateLocalization() override;
    void SetPrice(int price) { m_price = price; }
    int GetPrice() const { return m_price; }

private:
    int m_price = 0;
};

// A text panel whose content is dragged through the 25 frames of its
// scroller, closed by its close button.
class Tutorial : public MenuWidget
{
public:
    static constexpr int NOTIFY_CLOSE = 1;
    //! The last frame of the scroller.
    static constexpr int LAST_FRAME = 24;
    //! Content up to this height fits the panel and does not scroll.
    static constexpr int FITTING_HEIGHT = 75;

    explicit Tutorial(const char* clipName = "widgetTutorial");

    //! Shown again from "show", scrolled to the top, no drag.
    void Show() override;
    //! A press holds the panel, a drag on "btnScroll" scrolls a long text,
    //! a release of "btnClose" notifies.
    void OnEvent(ZevezeRO::Event& event) override;
    //! The manager's tutorial texts, the scroller at the top.
    void UpdateLocalization() override;

    //! A touch is down on the panel.
    bool IsCursorPressed() const { return m_cursorPressed; }
    int GetScrollFrame() const { return m_scrollFrame; }
    int GetTextHeight() const { return m_textHeight; }

protected:
    //! "<clip><suffix>".
    std::string Path(const char* suffix) const;

    std::string m_name;
    int m_dragStart = -1;
    int m_scrollFrame = 0;
    int m_scrollBase = 0;
    bool m_cursorPressed = false;
    int m_textHeight = 0;
};

// The tutorial that holds the game: an OK button instead of the close one.
class BlockingTutorial : public Tutorial
{
public:
    BlockingTutorial() : Tutorial("widgetTutoBlock") {}

    //! As the tutorial, the close button hidden.
    void Show() override;
    //! As the tutorial; a release of "btnOk" notifies too.
    void OnEvent(ZevezeRO::Event& event) override;
    //! As the tutorial, and the OK button's word.
    void UpdateLocalization() override;
};

// The pop-up of a completed achievement; no screen hides it.
class Achievement : public MenuWidget
{
public:
    Achievement() : MenuWidget("widgetAchievement") {}

    bool AutoHide() const override { return false; }
    //! "Achievement" and the achievement's name.
    void UpdateLocalization() override;
    void SetTitle(int textId) { m_titleId = textId; }
    int GetTitle() const { return m_titleId; }
    //! The icon clip stopped at the label.
    void SetIcon(const char* label);

private:
    int m_titleId = -1;
};

} // namespace Widgets

// One part of the menu movie: a named clip (buttons, a text panel, a list,
// a background) with the code that shows, hides, enables and disables it
// and reports to the one screen that listens to it. The menu manager makes
// one of each at menu set-up and keeps it at a fixed slot of its table.
#pragma once

#include "base/smart_ptr.h"
#include "fx/ZevezeRO.h"

#include <string>

class MenuState;

class MenuWidget
{
public:
    //! Finds the clip by its dotted path in the manager's menu layer and
    //! makes it invisible; a missing clip stays null.
    explicit MenuWidget(const char* clipName);
    // Concrete widgets are deleted through this base by the manager.
    virtual ~MenuWidget();
    MenuWidget(const MenuWidget&) = delete;
    MenuWidget& operator=(const MenuWidget&) = delete;

    virtual bool AutoHide() const { return true; }
    //! Visible; the clip shown and played from "show".
    virtual void Show();
    //! Not visible; the clip plays "hide" when animated and has the label
    //! (the manager hides it when the animation has ended), else it goes
    //! at once.
    virtual void Hide(bool animated);
    //! The visible buttons under the clip enabled.
    virtual void Enable();
    //! The visible, still enabled buttons under the clip disabled.
    virtual void Disable();
    virtual void OnEvent(ZevezeRO::Event&) {}
    virtual void UpdateLocalization() {}

    bool IsVisible() const { return m_visible; }
    bool IsEnabled() const { return m_enabled; }
    //! A changed listener first tells the old one, with code 0.
    void SetListener(MenuState* screen);
    MenuState* GetListener() const { return m_listener; }
    //! Null when the movie has no such clip or a script removed it.
    swf::character* GetClip() const { return m_clip.get_ptr(); }

    //! The dotted path of the event's character from the root, built by its
    //! first reader; the event keeps its first 255 characters.
    static std::string EventPath(ZevezeRO::Event& event);
    //! A clip path with its one %d filled: format "…btnItem%d", 3.
    static std::string NumberedPath(const char* format, int n);

protected:
    // Weak: a movie script may remove or replace the clip (removeMovieClip,
    // loadMovie) under the widget.
    mutable swf::weak_ptr<swf::character> m_clip;
    ZevezeRO* m_menu;
    MenuState* m_listener;
    bool m_visible;
    bool m_enabled;
};

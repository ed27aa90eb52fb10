// A game menu screen: a menu-layer state registered under its screen name,
// owning no clips but naming, by slot, the widgets of the manager's table
// that belong to it. Taking the focus brings its widgets forward and puts
// the others aside; a language change re-applies its widgets' texts.
#pragma once

#include "base/container.h"
#include "fx/MenuFX.h"

class MenuWidget;

class MenuState : public MenuFX::State
{
public:
    explicit MenuState(const char* name) : MenuFX::State(name) {}

    //! The menu depth at which the screen was shown.
    void Show() override;
    //! The last screen closing hides every visible auto-hiding widget.
    void Hide() override;
    //! Own widgets enabled (or shown), others disabled under a modal screen
    //! or hidden when they hide by themselves.
    void GotFocus() override;
    //! A roll-over of a "btn..." clip moves the focus; the own widgets are
    //! offered the event in list order until one handles it; a handled
    //! event takes a cursor.
    void OnEvent(ZevezeRO::Event& event) override;
    virtual void UpdateLocalization();
    virtual bool Notify(const MenuWidget* widget, int code);
    virtual bool IsModal() const { return false; }

    int GetDepth() const { return m_depth; }
    const swf::array<int>& GetWidgets() const { return m_widgets; }

protected:
    //! Appends a slot of the manager's widget table.
    void AddWidget(int slot) { m_widgets.push_back(slot); }
    //! Takes out the first entry equal to slot, keeping the others' order.
    void RemoveWidget(int slot);
    bool HasWidget(int slot) const;

    swf::array<int> m_widgets;
    int m_depth = 0;
};

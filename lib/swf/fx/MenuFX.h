// One movie as a stack of menu screens. Each screen is a State registered
// under a clip; pushing, switching and popping screens plays the clips'
// "show", "hide", "focus_in" and "focus_out" labels, calls the states'
// hooks and remembers each covered screen's focus. MenuFX listens to its
// own events and routes each to the screen it concerns.
#pragma once

#include "fx/ZevezeRO.h"

class MenuFX : public ZevezeRO, public ZevezeRO::EventListener
{
public:
    class State
    {
    public:
        enum Status
        {
            STATUS_REGISTERED = 0,
            STATUS_SHOWN = 1,
            STATUS_HIDING = 2,
            STATUS_SHOWN_AGAIN = 3,
            STATUS_COVERED = 4
        };

        // The name is copied, at most 63 characters.
        explicit State(const char* name);
        virtual ~State();
        State(const State&) = delete;
        State& operator=(const State&) = delete;

        virtual void Create() {}
        virtual void Show() {}
        virtual void Hide() {}
        virtual void GotFocus() {}
        virtual void LostFocus() {}
        virtual void Update() {}
        virtual void Update(int /*milliseconds*/) { Update(); }
        virtual void OnEvent(ZevezeRO::Event& /*event*/) {}
        virtual void OnFSCommand(const char* /*command*/, const char* /*arguments*/) {}
        virtual bool CanHandleEvent(ZevezeRO::Event& /*event*/) { return true; }

        const char* GetName() const { return m_name; }
        MenuFX* GetOwner() const { return m_owner; }
        swf::character* GetClip() const { return m_clip.get_ptr(); }
        swf::character* GetLastFocus() const { return m_lastFocus.get_ptr(); }
        int GetStatus() const { return m_status; }

    protected:
        friend class MenuFX;

        MenuFX* m_owner;
        char m_name[64];
        swf::smart_ptr<swf::character> m_clip;
        swf::smart_ptr<swf::character> m_lastFocus;
        int m_status;
    };

    MenuFX();
    ~MenuFX() override;

    void Unload() override;
    void Update(int milliseconds, bool catchUp) override;
    void OnEvent(ZevezeRO::Event& event) override;
    void OnFSCommand(const char* command, const char* arguments) override;
    bool CanHandleEvent(ZevezeRO::Event& event) override;
    virtual void SetFocusDefault();
    virtual void PushMenu(const char* name) { SetMenu(name, true); }
    virtual void SwitchMenu(const char* name) { SetMenu(name, false); }
    virtual void PopMenu();

    // Binds the state to Find(clipName) (its own name when null), hides the
    // clip and lets the state Create itself.
    void RegisterState(State* state, const char* clipName);
    void RegisterStates(State** states, int count);
    State* GetState(const char* name) const;
    State* GetCurrentState() const;
    bool IsStateInStack(State* state) const;
    State* GetStateHandler(swf::character* ch) const;
    void SetMenu(const char* name, bool push);
    void PopAll();
    int GetMenuDepth() const { return m_stack.size(); }

protected:
    swf::array<State*> m_states;
    swf::array<State*> m_stack;
};

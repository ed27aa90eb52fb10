/*
 * Runs a movie's menu screens as a stack. SetMenu and PopMenu tell the top state it loses focus,
 * play a label on its clip, then point m_context at the next screen's clip, so that searches and
 * the default focus stay inside it. A clip that is playing its way out is only marked
 * STATUS_HIDING; Update makes it invisible once its animation has stopped. Events go to the
 * stacked screen that holds their character, FSCommands to the top one. States must be registered
 * before SetMenu can find them by name, and Unload forgets them.
 */
#include "fx/MenuFX.h"

#include "display/root.h"
#include "display/sprite_instance.h"
#include "movie/log.h"

#include <cstdio>
#include <cstring>

using namespace swf;

// ---- State ----

MenuFX::State::State(const char* name) : m_owner(nullptr), m_status(STATUS_REGISTERED)
{
    std::snprintf(m_name, sizeof m_name, "%s", name ? name : "");
}

MenuFX::State::~State()
{
    m_lastFocus = nullptr;
    m_clip = nullptr;
}

// ---- MenuFX ----

MenuFX::MenuFX()
{
    SetEventListener(this);
}

MenuFX::~MenuFX()
{
    // The arrays hold plain pointers: clearing them forgets the states without deleting them, so
    // they stay with whoever created them.
    m_stack.clear();
    m_states.clear();
}

void MenuFX::RegisterState(State* state, const char* clipName)
{
    if (!state)
        return;
    m_states.push_back(state);
    state->m_owner = this;
    const char* name = clipName ? clipName : state->m_name;
    state->m_clip = Find(name);
    if (state->m_clip)
        state->m_clip->set_visible(false);
    else
        log_error("MenuFX::RegisterState: no clip '%s' for the state '%s'; it has none\n", name, state->m_name);
    state->Create();
}

void MenuFX::RegisterStates(State** states, int count)
{
    if (!states)
        return;
    // The whole batch is listed before the first Create runs, so a Create hook can already look up
    // the others with GetState. Null entries are skipped.
    for (int i = 0; i < count; ++i)
    {
        if (!states[i])
            continue;
        m_states.push_back(states[i]);
        states[i]->m_owner = this;
    }
    for (int i = 0; i < count; ++i)
    {
        State* state = states[i];
        if (!state)
            continue;
        character* clip = Find(state->m_name);
        if (!clip)
        {
            if (get_verbose_parse())
            {
                std::printf("menu %s not found", state->m_name);
                std::fflush(stdout);
            }
            continue;
        }
        state->m_clip = clip;
        clip->set_visible(false);
        state->Create();
    }
    // Flags 0 filter nothing out, so buttons inside the clips hidden just above are enabled too.
    CharacterIterator& buttons = FindCharacters(m_context, "btn", 0);
    for (int i = 0; i < buttons.size(); ++i)
    {
        if (buttons[i]->is(2))
            static_cast<sprite_instance*>(buttons[i])->m_enabled = true;
    }
}

MenuFX::State* MenuFX::GetState(const char* name) const
{
    if (!name)
        return nullptr;
    // With duplicate names the state registered first wins.
    for (int i = 0; i < m_states.size(); ++i)
    {
        if (std::strcmp(m_states[i]->m_name, name) == 0)
            return m_states[i];
    }
    return nullptr;
}

MenuFX::State* MenuFX::GetCurrentState() const
{
    return m_stack.size() > 0 ? m_stack.back() : nullptr;
}

bool MenuFX::IsStateInStack(State* state) const
{
    for (int i = 0; i < m_stack.size(); ++i)
    {
        if (m_stack[i] == state)
            return true;
    }
    return false;
}

// Goes through the stack from the top down and climbs from ch through its parents, so a button in
// a covered screen reaches that screen and not the one above it. A null character, or one outside
// the stacked clips, falls back to the top state.
MenuFX::State* MenuFX::GetStateHandler(character* ch) const
{
    if (ch)
    {
        for (int i = m_stack.size() - 1; i >= 0; --i)
        {
            character* clip = m_stack[i]->GetClip();
            if (!clip)
                continue;
            for (character* c = ch; c; c = c->get_parent())
            {
                if (c == clip)
                    return m_stack[i];
            }
        }
    }
    return GetCurrentState();
}

void MenuFX::SetMenu(const char* name, bool push)
{
    State* next = GetState(name);
    if (!next)
        return;
    if (State* top = GetCurrentState())
    {
        top->LostFocus();
        character* clip = top->GetClip();
        if (!push)
        {
            top->Hide();
            if (GotoFrame(clip, "hide", true))
                top->m_status = State::STATUS_HIDING;
        }
        else if (GotoFrame(clip, "focus_out", true))
            top->m_status = State::STATUS_COVERED;
        else if (GotoFrame(clip, "hide", true))
            top->m_status = State::STATUS_HIDING;
        // Has to be read before SetFocusDefault below gives controller 0 a new focus; PopMenu
        // restores the focus from here.
        top->m_lastFocus = m_controllers[0].focus;
        if (!push)
            m_stack.pop_back();
    }
    m_stack.push_back(next);
    if (character* clip = next->GetClip())
    {
        // The clip must be visible and in m_context before SetFocusDefault runs, since that
        // searches from m_context and skips hidden characters.
        clip->set_visible(true);
        m_context = clip;
    }
    else
    {
        // A clipless screen searches from the whole movie.
        m_context = GetFlashRoot();
    }
    GotoFrame(next->GetClip(), "show", true);
    if (m_inputBehavior & BEHAVIOR_KEYBOARD_FOCUS)
        SetFocusDefault();
    next->Show();
    next->GotFocus();
    next->m_status = State::STATUS_SHOWN;
}

void MenuFX::PopMenu()
{
    State* top = GetCurrentState();
    if (!top)
        return;
    top->LostFocus();
    top->Hide();
    GotoFrame(top->GetClip(), "hide", true);
    top->m_status = State::STATUS_HIDING;
    // Stays in force when the stack is now empty or the screen underneath has no clip.
    m_context = GetFlashRoot();
    m_stack.pop_back();
    State* under = GetCurrentState();
    if (!under)
        return;
    if (character* clip = under->GetClip())
    {
        clip->set_visible(true);
        m_context = clip;
    }
    if (!GotoFrame(under->GetClip(), "focus_in", true))
        GotoFrame(under->GetClip(), "show", true);
    if ((m_inputBehavior & BEHAVIOR_KEYBOARD_FOCUS) && under->m_lastFocus)
    {
        ResetFocus(0);
        SetFocus(under->m_lastFocus.get_ptr(), 0);
    }
    under->GotFocus();
    under->m_status = State::STATUS_SHOWN_AGAIN;
}

void MenuFX::PopAll()
{
    while (State* top = GetCurrentState())
    {
        // No label is played here, so each clip vanishes in the next Update that finds it stopped.
        top->Hide();
        top->m_status = State::STATUS_HIDING;
        m_stack.pop_back();
    }
    m_context = GetFlashRoot();
}

void MenuFX::SetFocusDefault()
{
    // The first match in display list order gets the focus, a parent before its children; "btn"
    // may stand anywhere in the name.
    CharacterIterator& buttons = FindCharacters(m_context, "btn", SEARCH_VISIBLE | SEARCH_ENABLED);
    if (buttons.size() > 0)
        SetFocus(buttons[0], 0);
    else
        ResetFocus(0);
}

void MenuFX::OnEvent(ZevezeRO::Event& event)
{
    if (State* state = GetStateHandler(event.character))
        state->OnEvent(event);
}

void MenuFX::OnFSCommand(const char* command, const char* arguments)
{
    if (State* state = GetCurrentState())
        state->OnFSCommand(command, arguments);
}

bool MenuFX::CanHandleEvent(ZevezeRO::Event& event)
{
    State* state = GetStateHandler(event.character);
    // With an empty stack there is no screen to object, so the event is accepted.
    return state ? state->CanHandleEvent(event) : true;
}

void MenuFX::Update(int milliseconds, bool catchUp)
{
    // The movie advances first, so the play states checked below are those of this step.
    ZevezeRO::Update(milliseconds, catchUp);
    if (State* top = GetCurrentState())
        top->Update(milliseconds);
    // A hiding screen's clip goes once its "hide" animation stopped, but not
    // while a click animation is still to be reported.
    if (HasPendingClick())
        return;
    for (int i = 0; i < m_states.size(); ++i)
    {
        State* state = m_states[i];
        character* clip = state->GetClip();
        if (state->m_status == State::STATUS_HIDING && clip && clip->get_visible() &&
            clip->get_play_state() == character::STOP)
            clip->set_visible(false);
    }
}

void MenuFX::Unload()
{
    ZevezeRO::Unload();
    // From here on SetMenu finds no screen until states are registered again.
    m_stack.clear();
    m_states.clear();
}

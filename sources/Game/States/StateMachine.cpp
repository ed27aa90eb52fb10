/*
 * Owns a stack of game states and passes frame, draw and focus calls on to them. States are
 * entered after they are on the stack and left while still on it, so a state sees itself as the
 * top in both ctor and dtor.
 */
#include "States/StateMachine.h"

#include "States/StateBase.h"

#include <cstddef>

StateMachine::~StateMachine()
{
    leaveAll();
}

StateMachine* StateMachine::getInstance()
{
    static StateMachine machine;
    return &machine;
}

void StateMachine::resetInstance()
{
    StateMachine* m = getInstance();
    m->leaveAll();
    m->m_timeStamp = 0;
    m->m_drawIndex = -1;
    m->m_drawing = false;
}

// Lower states are left without a resume, unlike in popState.
void StateMachine::leaveAll()
{
    while (!m_states.empty())
    {
        StateBase* top = m_states.back();
        top->dtor(this);
        delete top;
        m_states.pop_back();
    }
}

void StateMachine::_pushState(StateBase* s)
{
    if (!s)
        return;
    if (!m_states.empty())
        m_states.back()->pause(this);
    m_states.push_back(s);
    s->ctor(this);
}

void StateMachine::_switchState(StateBase* s)
{
    if (!s)
        return;
    leaveAll();
    m_states.push_back(s);
    s->ctor(this);
}

void StateMachine::popState()
{
    if (m_states.empty())
        return;
    StateBase* top = m_states.back();
    top->dtor(this);
    delete top;
    m_states.pop_back();
    // The old top is already deleted and off the stack when the new one resumes.
    if (!m_states.empty())
        m_states.back()->resume(this);
}

void StateMachine::update(double ms)
{
    // Set first, so that a state reads this frame's time from getTimeStamp.
    m_timeStamp = ms;
    if (!m_states.empty())
        m_states.back()->update(this);
}

void StateMachine::draw() const
{
    if (m_states.empty())
        return;
    m_drawing = true;
    m_states.back()->draw(this);
    m_drawing = false;
}

void StateMachine::draw2d() const
{
    if (m_states.empty())
        return;
    m_drawing = true;
    m_states.back()->draw2d(this);
    m_drawing = false;
}

void StateMachine::sleep()
{
    for (auto it = m_states.rbegin(); it != m_states.rend(); ++it)
        (*it)->sleep(this);
}

void StateMachine::wakeup()
{
    for (StateBase* s : m_states)
        s->wakeup(this);
}

bool StateMachine::isDrawable()
{
    return !m_states.empty() && m_states.back()->isDrawable();
}

// With three states, the top's call draws state 1, a call from there draws state 0, and a call
// from state 0 draws nothing. Restoring m_drawIndex lets each level continue where it was.
void StateMachine::recurseDraw() const
{
    if (!m_drawing)
        return;
    const int old = m_drawIndex;
    int index = old == -1 ? static_cast<int>(m_states.size()) - 1 : old;
    if (index > 0 && index <= static_cast<int>(m_states.size()) - 1)
    {
        m_drawIndex = index - 1;
        m_states[static_cast<std::size_t>(index - 1)]->draw(this);
    }
    m_drawIndex = old;
}

// The stack of game states: only the top is updated and drawn; pushing
// pauses the state below, popping resumes it; focus changes reach all.
#pragma once

#include "Core/IDrawable.h"
#include "Core/ISleepable.h"
#include "Core/IUpdatable.h"

#include <vector>

class StateBase;

class StateMachine : public IUpdatable, public IDrawable, public ISleepable
{
public:
    StateMachine() = default;
    ~StateMachine() override;
    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;

    static StateMachine* getInstance();
    //! Leaves and deletes every state of the one machine and clears its
    //! time stamp, as a fresh machine (test fixtures).
    static void resetInstance();

    //! Pauses the top, pushes s (the machine owns it) and enters it.
    void _pushState(StateBase* s);
    //! Leaves and deletes every state, top first, then pushes and enters s.
    void _switchState(StateBase* s);
    //! Leaves and deletes the top, then resumes the new top.
    void popState();

    template <class T>
    T* switchState()
    {
        T* s = new T();
        _switchState(s);
        return s;
    }
    template <class T>
    T* pushState()
    {
        T* s = new T();
        _pushState(s);
        return s;
    }

    void update(double ms) override;
    void draw() const override;
    void draw2d() const override;
    int getDrawingLayer() const override { return -1; }
    void sleep() override;
    void wakeup() override;

    //! The top state's isDrawable(); false on an empty stack.
    bool isDrawable();
    //! From inside a state's draw: draws the state beneath the one being
    //! drawn. Nothing outside a draw.
    void recurseDraw() const;
    double getTimeStamp() const { return m_timeStamp; }

    bool isEmpty() const { return m_states.empty(); }
    int getStateCount() const { return static_cast<int>(m_states.size()); }
    StateBase* getTopState() const { return m_states.empty() ? nullptr : m_states.back(); }

private:
    void leaveAll();

    std::vector<StateBase*> m_states;
    double m_timeStamp = 0;
    mutable int m_drawIndex = -1;
    mutable bool m_drawing = false;
};

// What every game state implements. A state's work happens in ctor and dtor
// (entered, left), which receive the machine, not in the class's constructor
// and destructor. Every operation does nothing by default.
#pragma once

class StateMachine;

class StateBase
{
public:
    virtual ~StateBase() {}
    //! Entered (pushed or switched to).
    virtual void ctor(const StateMachine*) {}
    //! Left (popped or switched away), just before deletion.
    virtual void dtor(const StateMachine*) {}
    //! Another state was pushed over it.
    virtual void pause(const StateMachine*) {}
    //! The state above it was popped.
    virtual void resume(const StateMachine*) {}
    //! One frame, top state only. A state that pops or switches itself
    //! here is deleted inside that call and must return at once.
    virtual void update(StateMachine*) {}
    virtual void draw(const StateMachine*) {}
    virtual void draw2d(const StateMachine*) {}
    virtual void sleep(const StateMachine*) {}
    virtual void wakeup(const StateMachine*) {}
    virtual bool isDrawable() { return true; }
};

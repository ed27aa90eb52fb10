// A rule that must keep holding while a mission runs. The mission owns its
// conditions: it evaluates each once a frame while it runs, draws them, and
// deletes them when it ends, fails, is abandoned or a script clears them;
// a condition's constructor puts up its HUD and its destructor takes it down.
#pragma once

class LevelObject;

class IMissionCondition
{
public:
    virtual ~IMissionCondition() = default;
    //! One frame of ms milliseconds; false fails the running mission.
    virtual bool evaluate(int ms) = 0;
    //! The 2D pass.
    virtual void draw() = 0;
    //! The text id the failure screen shows as the cause, -1 for none.
    virtual int cause() const { return -1; }
    //! The object is leaving the world (it is being deleted): a condition
    //! that watches it forgets it, and fails from then on.
    virtual void objectRemoved(const LevelObject* object) { (void)object; }
};

// An object that takes over a touch by its id and is told when it ends.
#pragma once

class ITouchable
{
public:
    virtual void processTouch(long id) = 0;
    virtual void processTouchRelease() = 0;
    //! Whether it holds a touch now.
    virtual bool isUsed() const = 0;

protected:
    // Never deleted through this interface.
    ~ITouchable() = default;
};

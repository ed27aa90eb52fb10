// Told when the application loses and regains focus.
#pragma once

class ISleepable
{
public:
    virtual ~ISleepable() {}
    virtual void sleep() = 0;
    virtual void wakeup() = 0;
};

// An object updated once per frame from the application's update list.
#pragma once

class IUpdatable
{
public:
    virtual ~IUpdatable() {}
    //! The frame's elapsed milliseconds.
    virtual void update(double ms) = 0;
};

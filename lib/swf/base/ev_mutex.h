// The lock that brackets work on the player's shared state. The player runs
// on one thread only, so taking and releasing it does nothing; code keeps
// the brackets so that its shape does not depend on that.
#pragma once

namespace swf
{

class ev_mutex
{
public:
    void lock() {}
    void unlock() {}
};

} // namespace swf

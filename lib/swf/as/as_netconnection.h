// Network stubs: scripts find the names NetConnection and NetStream, with
// no transport and no video behind them. A NetConnection accepts only the
// null connection; a NetStream is never made.
#pragma once

#include "as/as_object.h"

namespace swf
{

class player;
struct fn_call;

class as_netconnection : public as_object
{
public:
    // "connect" is an ordinary (enumerable) member.
    explicit as_netconnection(player* p);
    ~as_netconnection() override;

    bool is(int class_id) const override { return class_id == 27 || as_object::is(class_id); }
};

// NetConnection(): a new NetConnection; arguments are not read.
void as_global_netconnection_ctor(const fn_call& fn);
// connect(address): true for exactly one argument that is null, false for
// any other call; on any receiver, changing nothing.
void as_netconnection_connect(const fn_call& fn);
// NetStream(...): logged, no object.
void as_global_netstream_ctor(const fn_call& fn);

} // namespace swf

// The native global functions of the player's scripts.
#pragma once

namespace swf
{

struct fn_call;

// trace(v): argument 0 as text and a line end through the player's log
// (log_msg); a missing or undefined argument prints "undefined".
void as_global_trace(const fn_call& fn);

} // namespace swf

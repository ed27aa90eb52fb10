// The native global functions of the player's scripts (getVersion, trace,
// ASSetPropFlags, setInterval, clearInterval) and the package objects that
// group classes under the global "flash": flash.geom (Point, Matrix,
// Transform, ColorTransform) and flash.Events (MouseEvent). Member names
// are case-insensitive, so scripts reach flash.Events as flash.events too.
#pragma once

namespace swf
{

class as_object;
class player;
struct fn_call;

// getVersion(): the player's version text, "LINUX".
void as_global_get_version(const fn_call& fn);
// trace(v): argument 0 as text and a line end through the player's log
// (log_msg); a missing or undefined argument prints "undefined".
void as_global_trace(const fn_call& fn);
// ASSetPropFlags(object, names, set flags [, clear flags]): each own member
// named (all of them unless names is an object) gets its flags
// (flags & ~clear) | set, the flags kept to their low 3 bits. With three
// arguments the clear flags are 7 in an SWF 5 movie and 0 otherwise; with
// both 0 every member gets flag 1. A non-object is logged.
void as_global_assetpropflags(const fn_call& fn);
// setInterval(function, interval, args...) or setInterval(object, method
// name, interval, args...): a timer on the root's advance list, or null with
// two arguments or fewer or without a function. The timers never call their
// function.
void as_global_setinterval(const fn_call& fn);
// clearInterval(timer): takes the timer off the root's list; anything but
// exactly one timer argument does nothing.
void as_global_clearinterval(const fn_call& fn);

// The package objects, new for the player: flash holds "geom" and
// "Events"; flash_init makes the other two.
as_object* flash_init(player* p);
as_object* geom_init(player* p);
as_object* event_init(player* p);

} // namespace swf

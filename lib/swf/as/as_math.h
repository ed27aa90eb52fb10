// The script Math object: one plain object per player, stored in the global
// object as "math" and reached in any letter case, holding the constants
// and the functions as built-in (not enumerable) members. Each function
// takes its arguments' numbers, a missing one NaN, and answers what the C
// library's function of the same meaning gives.
#pragma once

namespace swf
{

class as_object;
class player;
struct fn_call;

// A new Math object of the player.
as_object* math_init(player* p);

// Sign bit cleared: abs(-0) is 0.
void math_fabs(const fn_call& fn);
void math_acos(const fn_call& fn);
void math_asin(const fn_call& fn);
void math_atan(const fn_call& fn);
void math_ceil(const fn_call& fn);
void math_cos(const fn_call& fn);
void math_exp(const fn_call& fn);
void math_floor(const fn_call& fn);
void math_log(const fn_call& fn);
// The player's random generator's next value over 4294967295: 0 and 1 both
// occur.
void math_random(const fn_call& fn);
// floor(x + 0.5): halves go up.
void math_round(const fn_call& fn);
void math_sin(const fn_call& fn);
void math_sqrt(const fn_call& fn);
void math_tan(const fn_call& fn);
// atan2(y, x).
void math_atan2(const fn_call& fn);
// Exactly two arguments: the first when the comparison holds, else the
// second (so NaN in either place gives the second).
void math_max(const fn_call& fn);
void math_min(const fn_call& fn);
void math_pow(const fn_call& fn);

} // namespace swf

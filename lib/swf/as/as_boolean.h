// Script booleans: the methods every boolean value answers through the
// standard method table of booleans, and the global Boolean conversion.
#pragma once

namespace swf
{

struct fn_call;

// "true" or "false" by the receiver's boolean conversion.
void as_boolean_to_string(const fn_call& fn);
// No result.
void as_boolean_valueof(const fn_call& fn);
// Boolean(v): the boolean of its one argument; with none or more, false.
void as_global_boolean_ctor(const fn_call& fn);

} // namespace swf

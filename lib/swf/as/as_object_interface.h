// The counted base of everything a script can see: definitions, display
// characters and script objects answer the class test through it.
#pragma once

#include "base/ref_counted.h"

namespace swf
{

class as_object_interface : public ref_counted
{
public:
    // True for the object's own class id and those of its bases.
    virtual bool is(int class_id) const = 0;
};

} // namespace swf

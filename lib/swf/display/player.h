// One player: the owner of what a loaded movie shares. Definitions hold it
// weakly, so a definition that outlives its player answers null for it.
#pragma once

#include "base/ref_counted.h"

namespace swf
{

class player : public ref_counted
{
public:
    player();
    ~player() override;
};

} // namespace swf

// A sound the movie defines: a definition held in the movie's sound
// dictionary under its character id.
#pragma once

#include "movie/character_def.h"

namespace swf
{

class sound_sample : public character_def
{
public:
    explicit sound_sample(player* p) : character_def(p) {}

    bool is(int class_id) const override { return class_id == 12 || class_id == 9; }
};

} // namespace swf

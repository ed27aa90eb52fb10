// A sound the movie defines: the back end's handle, held in the movie's
// sound dictionary under its character id.
#pragma once

#include "movie/character_def.h"

namespace swf
{

class sound_sample : public character_def
{
public:
    sound_sample(player* p, int sound_handler_id = -1) : character_def(p), m_sound_handler_id(sound_handler_id) {}
    // Asks the installed handler to delete the sound.
    ~sound_sample() override;

    bool is(int class_id) const override { return class_id == 12 || class_id == 9; }

    int m_sound_handler_id;
};

} // namespace swf

// A font of a movie. The movie whose records read it owns it; a font that
// another movie's import added keeps naming its own movie.
#pragma once

#include "movie/character_def.h"

namespace swf
{

class movie_definition_sub;
class stream;

class font : public character_def
{
public:
    explicit font(player* p);
    ~font() override;

    bool is(int class_id) const override { return class_id == 18 || class_id == 9; }

    // Records the movie whose records are being read.
    void read(stream* in, int tag_type, movie_definition_sub* owning_movie);
    movie_definition_sub* get_owning_movie() const { return m_owning_movie; }

private:
    movie_definition_sub* m_owning_movie;
};

} // namespace swf

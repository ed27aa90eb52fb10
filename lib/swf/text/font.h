// A font of a movie. The movie whose records read it owns it; a font that
// another movie's import added keeps naming its own movie.
#pragma once

#include "base/ev_string.h"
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

    const ev_string& get_name() const { return m_name; }
    bool is_bold() const { return m_is_bold; }
    bool is_italic() const { return m_is_italic; }
    // DefineFontName: the name the glyph providers look up, plain style.
    void set_font_name(const ev_string& name);

private:
    ev_string m_name;
    movie_definition_sub* m_owning_movie;
    bool m_is_italic;
    bool m_is_bold;
};

} // namespace swf

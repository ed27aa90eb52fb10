#include "text/font.h"

namespace swf
{

font::font(player* p) : character_def(p), m_owning_movie(nullptr) {}

font::~font() {}

void font::read(stream* /*in*/, int /*tag_type*/, movie_definition_sub* owning_movie)
{
    m_owning_movie = owning_movie;
}

} // namespace swf

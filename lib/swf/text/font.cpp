#include "text/font.h"

namespace swf
{

font::font(player* p)
    : character_def(p), m_name("Times New Roman"), m_owning_movie(nullptr), m_is_italic(false), m_is_bold(false)
{
}

void font::set_font_name(const ev_string& name)
{
    m_name = name;
    m_is_italic = false;
    m_is_bold = false;
}

font::~font() {}

void font::read(stream* /*in*/, int /*tag_type*/, movie_definition_sub* owning_movie)
{
    m_owning_movie = owning_movie;
}

} // namespace swf

/*
 * Gives movies and sprite definitions their shared starting state, with no stream sound yet (id
 * -1), and hands that sound id back to the stored sound handler, if there is one, on destruction.
 */
#include "movie/movie_definition.h"

#include "movie/sound.h"

namespace swf
{

movie_definition_sub::movie_definition_sub(player* p)
    : movie_definition(p), m_ss_id(-1), m_ss_format(0), m_ss_start(-1), m_attributes{false, false, false},
      m_frame_count(0), m_loading_frame(0), m_stop_loading(false)
{
}

movie_definition_sub::~movie_definition_sub()
{
    m_stop_loading = true;
    if (sound_handler* handler = get_stored_sound_handler())
        handler->delete_sound(m_ss_id);
    // The tags that own these values are gone already.
    m_last_cxform_by_depth.clear();
    m_last_matrix_by_depth.clear();
}

} // namespace swf

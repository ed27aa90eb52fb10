#include "display/generic_character.h"

#include "movie/character_def.h"

namespace swf
{

generic_character::generic_character(player* p, character* parent, int id, character_def* def)
    : character(p, parent, id), m_def(def)
{
}

generic_character::~generic_character() {}

character* generic_character::get_topmost_mouse_entity(float x, float y)
{
    if (!m_def)
        return nullptr;
    point local;
    m_matrix.transform_by_inverse(&local, point(x, y));
    return m_def->point_test_local(local.x, local.y) ? this : nullptr;
}

void generic_character::display()
{
    // A hidden instance draws nothing even when drawn directly, as the
    // display list would have skipped it.
    if (!get_visible() || !is_visible() || !m_def)
        return;
    m_def->display(this);
    do_display_callback();
}

} // namespace swf

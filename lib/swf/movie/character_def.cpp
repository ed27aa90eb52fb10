#include "movie/character_def.h"

#include "base/geometry.h"

#include <algorithm>

namespace swf
{

character_def::character_def(player* p) : m_id(-1), m_player(p) {}

character_def::~character_def() {}

bitmap_character::bitmap_character(player* p, bitmap_info* bi) : bitmap_character_def(p), m_bitmap_info(bi) {}

bitmap_character::~bitmap_character() {}

void bitmap_character::get_bound(rect* r)
{
    if (!r)
        return;
    if (!m_bitmap_info)
    {
        *r = rect();
        return;
    }
    r->x_min = 0;
    r->y_min = 0;
    r->x_max = 20.0f * static_cast<float>(m_bitmap_info->get_width());
    r->y_max = 20.0f * static_cast<float>(m_bitmap_info->get_height());
}

bool bitmap_character::point_test_local(float x, float y)
{
    if (!m_bitmap_info)
        return false;
    rect bounds;
    get_bound(&bounds);
    return bounds.point_test(x, y);
}

float fclamp(float v, float lo, float hi)
{
    return static_cast<float>(std::max(static_cast<double>(lo), std::min(static_cast<double>(v), static_cast<double>(hi))));
}

} // namespace swf

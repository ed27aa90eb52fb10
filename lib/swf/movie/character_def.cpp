/*
 * Ties definitions to their script classes and stage instances, and draws and hit-tests bitmap
 * definitions. A class is either registered up front or looked up when an instance first needs it;
 * it is then held weakly, so one that has died is looked up again. For bitmaps, get_bound supplies
 * the rectangle that both hit testing and drawing use, which keeps the two in agreement.
 */
#include "movie/character_def.h"

#include "as/as_environment.h"
#include "as/as_function.h"
#include "as/as_value.h"
#include "base/geometry.h"
#include "display/generic_character.h"
#include "render/render_handler.h"

#include <algorithm>

namespace swf
{

character_def::character_def(player* p) : m_id(-1), m_player(p) {}

character_def::~character_def() {}

void character_def::set_registered_class_constructor(const as_value& v)
{
    m_registered_class = v.to_function();
}

void character_def::instanciate_registered_class(character* ch)
{
    if (!ch)
        return;
    as_function* cls = m_registered_class.get_ptr();
    if (!cls)
    {
        cls = instanciate_class(ch);
        m_registered_class = cls;
        if (!cls)
            return;
    }
    // The constructor runs script that could drop other references, and the member is only weak,
    // so both are held until the call returns.
    const smart_ptr<as_function> hold_class(cls);
    const smart_ptr<character> hold_instance(ch);
    ch->set_this_ptr(ch);
    ch->create_proto(as_value(cls));
    as_environment env(get_player());
    call_method(as_value(cls), &env, as_value(ch), 0, 0);
}

character* character_def::create_character_instance(character* parent, int id)
{
    return new generic_character(get_player(), parent, id, this);
}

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
    // A bitmap 64 pixels wide gives 1280.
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

void bitmap_character::display(character* instance)
{
    if (!m_bitmap_info || !instance)
        return;
    rect coords;
    get_bound(&coords);
    const rect uv(0.0f, 1.0f, 0.0f, 1.0f);
    // Starting from opaque white leaves just the instance's own tint.
    const rgba color = instance->get_world_cxform().transform(rgba(255, 255, 255, 255));
    render::draw_bitmap(instance->get_world_matrix(), m_bitmap_info.get_ptr(), coords, uv, color);
}

float fclamp(float v, float lo, float hi)
{
    // The upper limit applies first, so lo wins when the limits cross: fclamp(5, 3, 1) gives 3.
    return static_cast<float>(std::max(static_cast<double>(lo), std::min(static_cast<double>(v), static_cast<double>(hi))));
}

} // namespace swf

/*
 * Keeps the placement of one display node, derives its world values and bounds from it, and lets
 * scripts read and write it through the standard members. Requests the node cannot answer itself,
 * such as the mouse state, the drag or the root, climb the parent links until an override answers.
 * Writing the local matrix or colour transform only sets a dirty flag; the world getters then look
 * up the tree for the outermost flagged node and recompute from there, so a write without its flag
 * would leave old world values in use. Scripts deal in pixels, percent and degrees, while the
 * fields hold twips and factors.
 */
#include "display/character.h"

#include "as/as_value.h"
#include "display/player.h"
#include "movie/character_def.h"
#include "render/render_handler.h"

#include <cfloat>
#include <cmath>

namespace swf
{

namespace
{

// A script number as a float field of the placement: not a number and
// anything beyond the float range become 0.
float finite_float(double v)
{
    // The test is negated because a NaN fails every comparison and so lands here too; written as a
    // plain greater-than, it would let NaN through.
    if (!(std::fabs(v) <= static_cast<double>(FLT_MAX)))
        return 0.0f;
    return static_cast<float>(v);
}

// A script number handed to the matrix, which stores what is not finite as
// 0: beyond the float range it becomes an infinity rather than an
// undefined conversion.
float saturating_float(double v)
{
    // A NaN fails both tests and reaches the cast unchanged, which is defined; the matrix then
    // stores it as 0 like the infinities.
    if (v > static_cast<double>(FLT_MAX))
        return HUGE_VALF;
    if (v < -static_cast<double>(FLT_MAX))
        return -HUGE_VALF;
    return static_cast<float>(v);
}

// The extent of one axis of a bound, or 0 when it is below the smallest
// normal float or not a number.
float extent(float low, float high)
{
    // An inverted bound gives a negative difference and so counts as 0 as well.
    const float d = high - low;
    return d >= FLT_MIN ? d : 0.0f;
}

} // namespace

// Both world caches start out dirty, so the first read computes them.
character::character(player* p, character* parent, int id)
    : as_object(p), m_id(id), m_depth(0), m_world_cxform_dirty(true), m_world_matrix_dirty(true), m_ratio(0.0f),
      m_clip_depth(0), m_visible(true), m_has_mouse_handler(false), m_display_callback(nullptr),
      m_display_callback_data(nullptr)
{
    if (parent)
        m_parent = parent;
}

character::~character() {}

bool character::alive()
{
    this_alive();
    return true;
}

void character::get_mouse_state(int* x, int* y, int* buttons)
{
    if (character* parent = get_parent())
        parent->get_mouse_state(x, y, buttons);
}

movie_definition* character::get_movie_definition()
{
    character* parent = get_parent();
    return parent ? parent->get_movie_definition() : nullptr;
}

character_def* character::find_exported_resource(const ev_string& symbol)
{
    character* parent = get_parent();
    return parent ? parent->find_exported_resource(symbol) : nullptr;
}

// Forwards to the virtual va_list form, so a subclass that overrides call_method_args serves this
// call as well.
const char* character::call_method(const char* name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const char* result = call_method_args(name, format, args);
    va_end(args);
    return result;
}

void character::get_drag_state(drag_state* st)
{
    if (character* parent = get_parent())
        parent->get_drag_state(st);
}

character* character::get_root_movie()
{
    character* parent = get_parent();
    return parent ? parent->get_root_movie() : nullptr;
}

void character::set_display_callback(display_callback callback, void* data)
{
    m_display_callback = callback;
    m_display_callback_data = data;
}

void character::do_display_callback()
{
    if (!m_display_callback)
        return;
    if (render_handler* handler = get_render_handler())
        handler->begin_display_callback();
    render_state state;
    // The hook gets copies of the world values, so what it writes into the state does not reach
    // the caches.
    state.m_character = this;
    state.m_matrix = get_world_matrix();
    state.m_cxform = get_world_cxform();
    m_display_callback(state, m_display_callback_data);
    // The hook may have installed another handler; the bracket closes on
    // the one in place now.
    if (render_handler* handler = get_render_handler())
        handler->end_display_callback();
}

void character::set_name(const ev_string& name)
{
    // get_name returns a reference to this very member, so a caller may hand the name back to its
    // owner.
    if (&name != &m_name)
        m_name = name;
}

void character::do_mouse_drag()
{
    // A fresh state names no character, so when no ancestor fills it in, the check below ends the
    // call.
    drag_state st;
    get_drag_state(&st);
    if (st.m_character != this)
        return;
    int x = 0;
    int y = 0;
    int buttons = 0;
    if (character* root_movie = get_root_movie())
        root_movie->get_mouse_state(&x, &y, &buttons);
    // The mouse comes in pixels and the stage counts in twips, 20 to a pixel: pixel (50, 30)
    // becomes (1000, 600). Clamping happens in these stage coordinates, before the mapping into
    // the parent's space.
    point m(20.0f * static_cast<float>(x), 20.0f * static_cast<float>(y));
    if (st.m_bound)
    {
        m.x = fclamp(m.x, st.m_bound_x0, st.m_bound_x1);
        m.y = fclamp(m.y, st.m_bound_y0, st.m_bound_y1);
    }
    if (!st.m_lock_center)
        return;
    // The translation of m_matrix is expressed in the parent's space, so the stage point goes
    // through the inverse of the parent's world matrix. With a parent shifted by 200 twips in x,
    // (1000, 600) becomes (800, 600). Only the translation is replaced; scale and rotation stay.
    character* parent = get_parent();
    const matrix parent_world = parent ? parent->get_world_matrix() : matrix();
    point q;
    parent_world.transform_by_inverse(&q, m);
    // A degenerate parent matrix can yield infinities or NaN; both fail this comparison and become
    // 0.
    m_matrix.m_[0][2] = std::fabs(q.x) <= FLT_MAX ? q.x : 0.0f;
    m_matrix.m_[1][2] = std::fabs(q.y) <= FLT_MAX ? q.y : 0.0f;
    m_world_matrix_dirty = true;
}

// World caches.

character* character::get_world_matrix_root_change()
{
    // The walk does not stop at the first dirty node: a later hit lies further out and replaces
    // it. If this node and its grandparent are both dirty, the grandparent is returned, since
    // recomputing from here alone would build on its old value.
    character* stale = nullptr;
    for (character* c = this; c; c = c->get_parent())
    {
        if (c->m_world_matrix_dirty)
            stale = c;
    }
    return stale;
}

character* character::get_world_cxform_root_change()
{
    character* stale = nullptr;
    for (character* c = this; c; c = c->get_parent())
    {
        if (c->m_world_cxform_dirty)
            stale = c;
    }
    return stale;
}

// When the stale node is an ancestor, this node's cache is refreshed through that ancestor's
// update, which in a clip carries on down to its descendants. The reference points at the cache
// itself, so a later recomputation changes it in place; copy it to keep a value.
const matrix& character::get_world_matrix()
{
    if (character* stale = get_world_matrix_root_change())
        stale->update_world_matrix();
    return m_world_matrix;
}

const cxform& character::get_world_cxform()
{
    if (character* stale = get_world_cxform_root_change())
        stale->update_world_cxform();
    return m_world_cxform;
}

void character::update_world_matrix()
{
    if (character* parent = get_parent())
    {
        // The parent's world matrix comes first and the local one is applied inside it. With a
        // parent scaled by 2 and shifted by 200, a local shift of 100 ends up at 2 * 100 + 200 =
        // 400. Asking through the getter brings the parent up to date first.
        m_world_matrix = parent->get_world_matrix();
        m_world_matrix.concatenate(m_matrix);
    }
    else
    {
        m_world_matrix = m_matrix;
    }
    m_world_matrix_dirty = false;
}

void character::update_world_cxform()
{
    if (character* parent = get_parent())
    {
        // Same order as for the matrix: the parent's colour transform, then this node's own within
        // it.
        m_world_cxform = parent->get_world_cxform();
        m_world_cxform.concatenate(m_cxform);
    }
    else
    {
        m_world_cxform = m_cxform;
    }
    m_world_cxform_dirty = false;
}

int character::get_blend_mode() const
{
    // Each non-zero mode found further out overwrites the one before: own mode 3, parent 0 and
    // grandparent 5 give 5.
    int mode = 0;
    for (const character* c = this; c; c = c->get_parent())
    {
        if (c->m_effect.m_blend_mode != 0)
            mode = c->m_effect.m_blend_mode;
    }
    return mode;
}

// Bounds.

void character::get_bound(rect* bound)
{
    character_def* def = get_character_def();
    if (!def || !bound)
        return;
    def->get_bound(bound);
    // The box is mapped after the definition fills it, so width and height include this node's own
    // scale and rotation but none of its ancestors'. A definition 2000 twips wide at x scale 0.5
    // measures 1000.
    m_matrix.transform(bound);
}

float character::get_width()
{
    rect bound;
    get_bound(&bound);
    return extent(bound.x_min, bound.x_max);
}

float character::get_height()
{
    rect bound;
    get_bound(&bound);
    return extent(bound.y_min, bound.y_max);
}

// Standard members.

ev_string character::get_target_path()
{
    character* parent = get_parent();
    if (!parent)
        return ev_string("/");
    // The parent is asked through its virtual get_member, so a subclass that answers "_target"
    // differently also shapes the paths below it.
    as_value parent_path;
    parent->get_member("_target", &parent_path);
    ev_string path(parent_path.to_ev_string());
    // The top's path already ends in a slash, so none is added there: "a" under the top gives
    // "/a", and "b" inside it gives "/a/b".
    if (!(path == "/"))
        path += "/";
    path += m_name.length() > 0 ? m_name.c_str() : "noname";
    return path;
}

bool character::get_member(const ev_stringi& name, as_value* out)
{
    // A caller may pass null just to learn whether the member exists; the value then goes to the
    // scratch variable.
    as_value scratch;
    as_value& v = out ? *out : scratch;
    const as_standard_member id = get_standard_member(name);
    switch (id)
    {
    case M_X:
        v.set_double(static_cast<double>(m_matrix.m_[0][2]) / 20.0);
        return true;
    case M_Y:
        v.set_double(static_cast<double>(m_matrix.m_[1][2]) / 20.0);
        return true;
    case M_XSCALE:
        v.set_double(static_cast<double>(m_matrix.get_x_scale()) * 100.0);
        return true;
    case M_YSCALE:
        v.set_double(static_cast<double>(m_matrix.get_y_scale()) * 100.0);
        return true;
    case M_ALPHA:
        v.set_double(static_cast<double>(m_cxform.m_[3][0]) * 100.0);
        return true;
    case M_VISIBLE:
        v.set_bool(get_visible());
        return true;
    case M_WIDTH:
        // Whole pixels, rounded toward zero: 1010 twips are 50.5 pixels and read as 50. Setting
        // the size works from the untruncated extent instead.
        v.set_double(std::trunc(static_cast<double>(get_width()) / 20.0));
        return true;
    case M_HEIGHT:
        v.set_double(std::trunc(static_cast<double>(get_height()) / 20.0));
        return true;
    case M_ROTATION:
        v.set_double(static_cast<double>(m_matrix.get_rotation()) * 57.2957763671875);
        return true;
    case M_TARGET:
        v.set_ev_string(get_target_path());
        return true;
    case M_NAME:
        v.set_ev_string(m_name);
        return true;
    case M_DROPTARGET:
        v.set_string("/_root");
        return true;
    case M_URL:
        v.set_string("swfplayer");
        return true;
    case M_HIGHQUALITY:
        v.set_bool(true);
        return true;
    case M_FOCUSRECT:
        v.set_bool(false);
        return true;
    case M_SOUNDBUFTIME:
        v.set_double(0.0);
        return true;
    case M_XMOUSE:
    case M_YMOUSE:
    {
        // The mouse is mapped through the inverse world matrix into this character's own space.
        // For a character shifted by 1000 twips on the stage, pixel 70 is 1400 twips, 400 locally,
        // and reads as 20. The zeros stand when no ancestor supplies a mouse state.
        int x = 0;
        int y = 0;
        int buttons = 0;
        get_mouse_state(&x, &y, &buttons);
        point local;
        get_world_matrix().transform_by_inverse(&local, point(20.0f * static_cast<float>(x), 20.0f * static_cast<float>(y)));
        v.set_double(static_cast<double>(id == M_XMOUSE ? local.x : local.y) / 20.0);
        return true;
    }
    case M_PARENT:
    case MDOT2:
        v.set_as_object(get_parent());
        return true;
    case M_THIS:
    case MDOT:
        v.set_as_object(this);
        return true;
    case M_ROOT:
    case M_LEVEL0:
        v.set_as_object(get_root_movie());
        return true;
    case M_GLOBAL:
        v.set_as_object(get_global());
        return true;
    default:
        return as_object::get_member(name, out);
    }
}

bool character::set_member(const ev_stringi& name, const as_value& v)
{
    const as_standard_member id = get_standard_member(name);
    switch (id)
    {
    case M_X:
        // Pixels to twips: 12.5 is stored as 250. The multiplication is done in double, so the
        // range check sees the final value.
        m_matrix.m_[0][2] = finite_float(v.to_number() * 20.0);
        m_world_matrix_dirty = true;
        return true;
    case M_Y:
        m_matrix.m_[1][2] = finite_float(v.to_number() * 20.0);
        m_world_matrix_dirty = true;
        return true;
    case M_XSCALE:
    {
        // set_scale_rotation takes all three values at once, so the two that should stay are read
        // from the matrix before it is overwritten. A value of 150 becomes a scale of 1.5.
        const float y_scale = m_matrix.get_y_scale();
        const float rotation = m_matrix.get_rotation();
        m_matrix.set_scale_rotation(saturating_float(v.to_number() / 100.0), y_scale, rotation);
        m_world_matrix_dirty = true;
        return true;
    }
    case M_YSCALE:
    {
        const float x_scale = m_matrix.get_x_scale();
        const float rotation = m_matrix.get_rotation();
        m_matrix.set_scale_rotation(x_scale, saturating_float(v.to_number() / 100.0), rotation);
        m_world_matrix_dirty = true;
        return true;
    }
    case M_ROTATION:
    {
        const float x_scale = m_matrix.get_x_scale();
        const float y_scale = m_matrix.get_y_scale();
        m_matrix.set_scale_rotation(x_scale, y_scale, saturating_float(v.to_number() * 3.1415927 / 180.0));
        m_world_matrix_dirty = true;
        return true;
    }
    case M_WIDTH:
    case M_HEIGHT:
    {
        // Zero, negative and NaN sizes fail the test below and leave the placement alone, yet the
        // member still counts as handled.
        const double wanted = v.to_number();
        if (wanted > 0)
        {
            const bool width = id == M_WIDTH;
            float x_scale = m_matrix.get_x_scale();
            float y_scale = m_matrix.get_y_scale();
            const float rotation = m_matrix.get_rotation();
            // A character without extent asks for an infinite scale, which
            // the matrix stores as 0.
            const double current = static_cast<double>(width ? get_width() : get_height()) / 20.0;
            // The reference picks the axis to change; the other scale goes back into the matrix as
            // it was read.
            float& scale = width ? x_scale : y_scale;
            // The scale grows by wanted over current: at scale 1.5 and 50 pixels, asking for 100
            // gives 1.5 / (50 / 100) = 3.
            scale = saturating_float(static_cast<double>(scale) / (current / wanted));
            m_matrix.set_scale_rotation(x_scale, y_scale, rotation);
            m_world_matrix_dirty = true;
        }
        return true;
    }
    case M_ALPHA:
        // Percent to factor, without clamping: 50 is stored as 0.5 and 250 as 2.5. This is the
        // colour transform, so it is the other dirty flag that must be set.
        m_cxform.m_[3][0] = finite_float(v.to_number() / 100.0);
        m_world_cxform_dirty = true;
        return true;
    case M_VISIBLE:
        // Goes through the virtual setter, so a subclass that overrides it sees script changes
        // too.
        set_visible(v.to_bool());
        return true;
    case M_NAME:
        // Paths are built on each request, so "_target" here and in the descendants follows the
        // new name at once.
        m_name = v.to_ev_string();
        return true;
    // Accepted and dropped: get_member answers these names with fixed values, so a stored one
    // would not be read back.
    case M_HIGHQUALITY:
    case M_FOCUSRECT:
    case M_SOUNDBUFTIME:
        return true;
    default:
        return as_object::set_member(name, v);
    }
}

} // namespace swf

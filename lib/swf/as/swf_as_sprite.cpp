/*
 * Carries out the calls that scripts make on movie clips: playing and seeking, depth changes,
 * creating and removing clips, dragging, loading and drawing. Apart from the constructor at the
 * end, the handlers find their clip through sprite_getptr and do nothing when there is none.
 * Depths are shifted by list_depth on the way in and by script_depth on the way out, and drawing
 * coordinates are scaled by 20 before they reach the canvas. Answers go into fn.result, which may
 * be null. Handlers that still need the clip after a call that could release it hold a smart_ptr
 * to it.
 */
#include "as/swf_as_sprite.h"

#include "as/as_environment.h"
#include "as/as_function.h"
#include "as/as_native.h"
#include "display/canvas.h"
#include "display/player.h"
#include "display/root.h"
#include "display/sprite_instance.h"
#include "movie/log.h"
#include "movie/sprite_definition.h"
#include "text/edit_text.h"

#include <climits>
#include <cmath>

namespace swf
{

namespace
{

sprite_instance* as_sprite(as_object* obj)
{
    // The type test has to come before the cast, since static_cast checks nothing at run time. A
    // null object gives null.
    return obj && obj->is(2) ? static_cast<sprite_instance*>(obj) : nullptr;
}

// A depth from a script, on the display list's scale; a depth near the
// integer limits saturates rather than wrapping round.
int list_depth(const as_value& v)
{
    const int d = v.to_int();
    // The limit is lowered by the offset instead of adding first and testing afterwards, because
    // the addition itself could overflow, which is undefined for int.
    return d > INT_MAX - k_script_depth_offset ? INT_MAX : d + k_script_depth_offset;
}

// Undoes list_depth, so that a script gets back the number it gave, except where list_depth had to
// saturate.
int script_depth(int d)
{
    return d < INT_MIN + k_script_depth_offset ? INT_MIN : d - k_script_depth_offset;
}

void set_result_object(const fn_call& fn, as_object* obj)
{
    if (fn.result)
        fn.result->set_as_object(obj);
}

void set_result_number(const fn_call& fn, double v)
{
    if (fn.result)
        fn.result->set_double(v);
}

// A number taken as an integer: red in bits 16-23, green 8-15, blue 0-7.
rgba colour_of(int c, unsigned char alpha)
{
    // 0xFF8000 gives red 255, green 128, blue 0. Bits above 23 are masked away, so the alpha comes
    // only from the argument.
    return rgba(static_cast<unsigned char>((c >> 16) & 0xFF), static_cast<unsigned char>((c >> 8) & 0xFF),
                static_cast<unsigned char>(c & 0xFF), alpha);
}

// The frame methods share everything but their message and the state
// they leave the clip in.
void goto_and(const fn_call& fn, const char* message, character::play_state state)
{
    sprite_instance* clip = sprite_getptr(fn);
    if (!clip)
        return;
    if (fn.nargs < 1)
    {
        log_error("%s", message);
        return;
    }
    const as_value& frame = native_arg(fn, 0);
    // Undefined values, objects and other types are ignored without a message, and so is NaN
    // below; the clip then keeps both its frame and its play state.
    if (!frame.is_string() && !frame.is_number())
        return;
    if (frame.is_number() && std::isnan(frame.to_number()))
        return;
    // set_play_state still uses the clip after goto_frame, so the clip must outlive that call.
    const smart_ptr<sprite_instance> hold(clip);
    // Numbers go in as text too, so frame numbers and frame labels share one path. The play state
    // is set afterwards and so has the last word over whatever the jump leaves.
    clip->goto_frame(frame.to_ev_string());
    clip->set_play_state(state);
}

// The clip's parent when it is a live clip.
sprite_instance* parent_clip(sprite_instance* clip)
{
    return as_sprite(clip->get_parent());
}

} // namespace

// The object the method was called on wins; when it is not a clip, the environment's current
// target is used. Null means neither is a clip, and callers must test for it.
sprite_instance* sprite_getptr(const fn_call& fn)
{
    if (sprite_instance* clip = as_sprite(fn.this_ptr))
        return clip;
    return fn.env ? as_sprite(fn.env->get_target()) : nullptr;
}

void sprite_play(const fn_call& fn)
{
    if (sprite_instance* clip = sprite_getptr(fn))
        clip->set_play_state(character::PLAY);
}

void sprite_stop(const fn_call& fn)
{
    if (sprite_instance* clip = sprite_getptr(fn))
        clip->set_play_state(character::STOP);
}

void sprite_goto_and_stop(const fn_call& fn)
{
    goto_and(fn, "error: sprite_goto_and_stop needs one arg\n", character::STOP);
}

void sprite_goto_and_play(const fn_call& fn)
{
    goto_and(fn, "error: sprite_goto_and_play needs one arg\n", character::PLAY);
}

void sprite_next_frame(const fn_call& fn)
{
    sprite_instance* clip = sprite_getptr(fn);
    if (!clip)
        return;
    const smart_ptr<sprite_instance> hold(clip);
    const int current = clip->get_current_frame();
    // Frames are counted from 0: the last one has no next.
    if (current + 1 < clip->get_frame_count())
        clip->goto_frame(current + 1);
    clip->set_play_state(character::STOP);
}

void sprite_prev_frame(const fn_call& fn)
{
    sprite_instance* clip = sprite_getptr(fn);
    if (!clip)
        return;
    const smart_ptr<sprite_instance> hold(clip);
    const int current = clip->get_current_frame();
    if (current > 0)
        clip->goto_frame(current - 1);
    clip->set_play_state(character::STOP);
}

void sprite_get_bytes_loaded(const fn_call& fn)
{
    if (sprite_instance* clip = sprite_getptr(fn))
        set_result_number(fn, clip->get_loaded_bytes());
}

void sprite_get_bytes_total(const fn_call& fn)
{
    if (sprite_instance* clip = sprite_getptr(fn))
        set_result_number(fn, clip->get_file_bytes());
}

// Takes either a depth or another clip. A depth where nothing stands just moves the clip there; a
// taken depth makes its occupant the partner, and from then on both forms share the checks and the
// swap at the end.
void sprite_swap_depths(const fn_call& fn)
{
    sprite_instance* clip = sprite_getptr(fn);
    if (!clip)
        return;
    if (fn.nargs != 1)
    {
        log_error("swapDepths needs one arg\n");
        return;
    }
    const as_value& arg = native_arg(fn, 0);
    sprite_instance* partner = nullptr;
    if (arg.is_number())
    {
        if (std::isnan(arg.to_number()))
        {
            log_error("swapDepths has received invalid arg\n");
            return;
        }
        // A depth only has meaning in the parent's display list, so a clip without a parent clip
        // cannot be moved by number.
        sprite_instance* parent = parent_clip(clip);
        if (!parent)
        {
            log_error("can't do _root.swapDepths\n");
            return;
        }
        const int depth = list_depth(arg);
        character* there = parent->get_display_list().get_character_at_depth(depth);
        if (!there)
        {
            parent->get_display_list().change_character_depth(clip, depth);
            return;
        }
        // An occupant that is not a clip, such as a text field, gives null here and is refused
        // below with nothing changed.
        partner = as_sprite(there);
    }
    else if (arg.is_object())
    {
        partner = as_sprite(arg.to_object());
    }
    else
    {
        log_error("swapDepths has received invalid arg\n");
        return;
    }
    if (!partner)
    {
        log_error("It is impossible to swap NULL character\n");
        return;
    }
    sprite_instance* parent = parent_clip(clip);
    // Both depths must belong to one display list, otherwise exchanging them would put each clip
    // at a depth taken from another list.
    if (!parent || clip->get_parent() != partner->get_parent())
    {
        log_error("MovieClips should have the same parent\n");
        return;
    }
    // With the clip at 5 and its partner at 8, the clip ends at 8 and the partner at 5. The fields
    // are exchanged before the display list is told to swap the two.
    const int depth = clip->m_depth;
    clip->m_depth = partner->m_depth;
    partner->m_depth = depth;
    parent->get_display_list().swap_characters(clip, partner);
}

void sprite_duplicate_movieclip(const fn_call& fn)
{
    sprite_instance* clip = sprite_getptr(fn);
    if (!clip)
        return;
    if (fn.nargs < 2)
    {
        log_error("duplicateMovieClip needs 2 or 3 args\n");
        return;
    }
    const smart_ptr<sprite_instance> hold(clip);
    character* copy = clip->clone_display_object(native_arg(fn, 0).to_ev_string(), list_depth(native_arg(fn, 1)));
    // The initial properties are copied only when there are exactly three arguments; with more,
    // the copy is made without them.
    if (copy && fn.nargs == 3)
    {
        if (as_object* init = native_arg(fn, 2).to_object())
            init->copy_to(copy);
    }
    set_result_object(fn, copy);
}

void sprite_get_depth(const fn_call& fn)
{
    // Returned on the script's scale, so the number can be passed straight back to swapDepths.
    if (sprite_instance* clip = sprite_getptr(fn))
        set_result_number(fn, script_depth(clip->get_depth()));
}

void sprite_create_empty_movieclip(const fn_call& fn)
{
    sprite_instance* clip = sprite_getptr(fn);
    if (!clip)
        return;
    if (fn.nargs != 2)
    {
        log_error("createEmptyMovieClip needs 2 args\n");
        return;
    }
    // Kept in a local because the pointer from c_str() must stay good through the call below.
    const ev_string name = native_arg(fn, 0).to_ev_string();
    set_result_object(fn, clip->add_empty_movieclip(name.c_str(), list_depth(native_arg(fn, 1))));
}

void sprite_remove_movieclip(const fn_call& fn)
{
    sprite_instance* clip = sprite_getptr(fn);
    if (!clip)
        return;
    // The running script may belong to this clip: it outlives the removal.
    const smart_ptr<sprite_instance> hold(clip);
    // A clip whose parent is not a clip, as with the root, is left in place without a message.
    if (sprite_instance* parent = parent_clip(clip))
        parent->remove_display_object(clip);
}

void sprite_hit_test(const fn_call& fn)
{
    sprite_instance* clip = sprite_getptr(fn);
    if (!clip)
        return;
    // Set first, so that each early return below answers false.
    if (fn.result)
        fn.result->set_bool(false);
    if (fn.nargs != 1)
    {
        log_error("hitTest(x,y,flag) is't implemented yet\n");
        return;
    }
    as_object* target = fn.env ? fn.env->find_target(native_arg(fn, 0)) : nullptr;
    // The target may be any object a script can name; this test is what permits the cast to
    // character below.
    if (!target || !target->is(1))
    {
        log_error("hitTest: can't find target\n");
        return;
    }
    if (fn.result)
        fn.result->set_bool(clip->hit_test(static_cast<character*>(target)));
}

void sprite_start_drag(const fn_call& fn)
{
    sprite_instance* clip = sprite_getptr(fn);
    if (clip && clip->get_root())
        clip->get_root()->start_drag(clip);
}

void sprite_stop_drag(const fn_call& fn)
{
    sprite_instance* clip = sprite_getptr(fn);
    if (!clip || !clip->get_root())
        return;
    character::drag_state st;
    clip->get_root()->get_drag_state(&st);
    // Only the clip being dragged can end the drag: a call on another clip leaves it going.
    if (st.m_character == clip)
        clip->get_root()->stop_drag();
}

void sprite_loadmovie(const fn_call& fn)
{
    if (!sprite_getptr(fn) || fn.nargs < 1 || !fn.env)
        return;
    const ev_string url = native_arg(fn, 0).to_ev_string();
    fn.env->load_file(url.c_str(), as_value(fn.this_ptr));
}

void sprite_unloadmovie(const fn_call& fn)
{
    if (sprite_getptr(fn) && fn.env)
        fn.env->load_file("", as_value(fn.this_ptr));
}

void sprite_getnexthighestdepth(const fn_call& fn)
{
    // Converted to the script's scale, as attachMovie and the other creating calls add the offset
    // again.
    if (sprite_instance* clip = sprite_getptr(fn))
        set_result_number(fn, script_depth(clip->get_highest_depth()));
}

void sprite_create_text_field(const fn_call& fn)
{
    sprite_instance* clip = sprite_getptr(fn);
    if (!clip)
        return;
    // The answer starts as a null object, so a call with the wrong number of arguments returns
    // that.
    set_result_object(fn, nullptr);
    if (fn.nargs != 6)
    {
        log_error("createTextField: the number of arguments must be 6\n");
        return;
    }
    const ev_string name = native_arg(fn, 0).to_ev_string();
    set_result_object(fn, clip->create_text_field(name.c_str(), list_depth(native_arg(fn, 1)), native_int_arg(fn, 2),
                                                  native_int_arg(fn, 3), native_int_arg(fn, 4),
                                                  native_int_arg(fn, 5)));
}

void sprite_attach_movie(const fn_call& fn)
{
    sprite_instance* clip = sprite_getptr(fn);
    if (!clip)
        return;
    if (fn.nargs < 3)
    {
        log_error("attachMovie needs 3 or 4 args\n");
        return;
    }
    const ev_string export_name = native_arg(fn, 0).to_ev_string();
    const ev_string new_name = native_arg(fn, 1).to_ev_string();
    sprite_instance* made = clip->attach_movie(export_name, new_name, list_depth(native_arg(fn, 2)));
    // The properties are copied before the new clip is handed back, so the script first sees it
    // with them in place. Arguments beyond the fourth are ignored.
    if (made && fn.nargs >= 4)
    {
        if (as_object* init = native_arg(fn, 3).to_object())
            init->copy_to(made);
    }
    set_result_object(fn, made);
}

void sprite_begin_fill(const fn_call& fn)
{
    sprite_instance* clip = sprite_getptr(fn);
    if (!clip)
        return;
    // A call without a colour fills with 0, which is black. The fill is opaque in any case.
    const int colour = fn.nargs > 0 ? native_int_arg(fn, 0) : 0;
    if (canvas* c = clip->get_canvas())
        c->begin_fill(colour_of(colour, 255));
}

void sprite_end_fill(const fn_call& fn)
{
    sprite_instance* clip = sprite_getptr(fn);
    if (!clip)
        return;
    if (canvas* c = clip->get_canvas())
        c->end_fill();
}

void sprite_line_to(const fn_call& fn)
{
    sprite_instance* clip = sprite_getptr(fn);
    if (!clip || fn.nargs < 2)
        return;
    // Scripts count in pixels and the canvas in twentieths of a pixel: 10.5 becomes 210. The
    // product is taken in double and only then narrowed to float.
    if (canvas* c = clip->get_canvas())
        c->line_to(static_cast<float>(native_arg(fn, 0).to_number() * 20),
                   static_cast<float>(native_arg(fn, 1).to_number() * 20));
}

void sprite_move_to(const fn_call& fn)
{
    sprite_instance* clip = sprite_getptr(fn);
    if (!clip || fn.nargs < 2)
        return;
    if (canvas* c = clip->get_canvas())
        c->move_to(static_cast<float>(native_arg(fn, 0).to_number() * 20),
                   static_cast<float>(native_arg(fn, 1).to_number() * 20));
}

void sprite_curve_to(const fn_call& fn)
{
    sprite_instance* clip = sprite_getptr(fn);
    // A curve needs two points, so fewer than four numbers draw nothing, not even a straight line.
    if (!clip || fn.nargs < 4)
        return;
    if (canvas* c = clip->get_canvas())
        c->curve_to(static_cast<float>(native_arg(fn, 0).to_number() * 20),
                    static_cast<float>(native_arg(fn, 1).to_number() * 20),
                    static_cast<float>(native_arg(fn, 2).to_number() * 20),
                    static_cast<float>(native_arg(fn, 3).to_number() * 20));
}

void sprite_clear(const fn_call& fn)
{
    if (sprite_instance* clip = sprite_getptr(fn))
        clip->clear_canvas();
}

void sprite_line_style(const fn_call& fn)
{
    sprite_instance* clip = sprite_getptr(fn);
    if (!clip)
        return;
    canvas* c = clip->get_canvas();
    if (!c)
        return;
    // Called without arguments, this turns the line off: index 0 stands for no line style, and a
    // new path is begun after the change.
    if (fn.nargs == 0)
    {
        c->m_current_line = 0;
        c->add_path(false);
        return;
    }
    float width = static_cast<float>(native_arg(fn, 0).to_number());
    // NaN fails both tests and so draws no line.
    width = width >= 0.0f ? (width <= 255.0f ? width : 255.0f) : 0.0f;
    // The clamp above keeps this in range: 255 * 20 = 5100 fits an unsigned short, and a width of
    // 0.5 gives 10.
    const unsigned short thickness = static_cast<unsigned short>(width * 20.0f);
    int colour = 0;
    if (fn.nargs >= 2)
        colour = as_value(static_cast<float>(native_arg(fn, 1).to_number())).to_int();
    int alpha = 255;
    if (fn.nargs >= 3)
    {
        float a = static_cast<float>(native_arg(fn, 2).to_number());
        // The percentage is clamped before it is scaled, so the result fits a byte: 50 gives
        // 127.5, cut to 127, and 100 gives 255. NaN becomes 0, fully transparent.
        a = a >= 0.0f ? (a <= 100.0f ? a : 100.0f) : 0.0f;
        alpha = static_cast<int>(a / 100.0f * 255.0f);
    }
    c->set_line_style(thickness, colour_of(colour, static_cast<unsigned char>(alpha)));
}

void sprite_set_fps(const fn_call& fn)
{
    sprite_instance* clip = sprite_getptr(fn);
    if (clip && fn.nargs == 1)
        clip->set_fps(static_cast<float>(native_arg(fn, 0).to_number()));
}

void sprite_add_script(const fn_call& fn)
{
    sprite_instance* clip = sprite_getptr(fn);
    if (clip && fn.nargs == 2)
        clip->add_script(native_int_arg(fn, 0), native_arg(fn, 1).to_function());
}

void as_global_movieclip_ctor(const fn_call& fn)
{
    player* p = fn.get_player();
    root* r = fn.get_root();
    // Both are needed to build the clip; without them the result is left untouched.
    if (!p || !r)
        return;
    const smart_ptr<sprite_definition> def = new sprite_definition(p, nullptr);
    const smart_ptr<sprite_instance> clip = new sprite_instance(p, def.get_ptr(), r, r->get_root_movie(), 0);
    // The result is set while the local smart_ptr still holds the clip. The clip is not added to a
    // display list here.
    set_result_object(fn, clip.get_ptr());
}

} // namespace swf

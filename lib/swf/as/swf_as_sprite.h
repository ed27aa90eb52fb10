// The natives behind movie-clip methods (play, goto, depths, clip
// management, drag, hit tests, drawing, byte counts, frame rate and frame
// scripts), bound by name in the standard method table of clips, and the
// global MovieClip constructor.
#pragma once

namespace swf
{

struct fn_call;
class sprite_instance;

// Scripts see a clip's depth as its display-list depth minus this.
const int k_script_depth_offset = 16384;

// The clip a method acts on: `this` when it is a clip, else the
// environment's target when that is one; null otherwise.
sprite_instance* sprite_getptr(const fn_call& fn);

void sprite_play(const fn_call& fn);
void sprite_stop(const fn_call& fn);
void sprite_goto_and_stop(const fn_call& fn);
void sprite_goto_and_play(const fn_call& fn);
void sprite_next_frame(const fn_call& fn);
void sprite_prev_frame(const fn_call& fn);
void sprite_get_bytes_loaded(const fn_call& fn);
void sprite_get_bytes_total(const fn_call& fn);
void sprite_swap_depths(const fn_call& fn);
void sprite_duplicate_movieclip(const fn_call& fn);
void sprite_get_depth(const fn_call& fn);
void sprite_create_empty_movieclip(const fn_call& fn);
void sprite_remove_movieclip(const fn_call& fn);
void sprite_hit_test(const fn_call& fn);
void sprite_start_drag(const fn_call& fn);
void sprite_stop_drag(const fn_call& fn);
// loadMovie(url) and unloadMovie(): the environment's load_file into this.
void sprite_loadmovie(const fn_call& fn);
void sprite_unloadmovie(const fn_call& fn);
void sprite_getnexthighestdepth(const fn_call& fn);
void sprite_create_text_field(const fn_call& fn);
void sprite_attach_movie(const fn_call& fn);
void sprite_begin_fill(const fn_call& fn);
void sprite_end_fill(const fn_call& fn);
void sprite_line_to(const fn_call& fn);
void sprite_move_to(const fn_call& fn);
void sprite_curve_to(const fn_call& fn);
void sprite_clear(const fn_call& fn);
void sprite_line_style(const fn_call& fn);
void sprite_set_fps(const fn_call& fn);
void sprite_add_script(const fn_call& fn);

// new MovieClip(): a clip of an empty definition under the player's root,
// its parent the root movie, placed in no display list.
void as_global_movieclip_ctor(const fn_call& fn);

} // namespace swf

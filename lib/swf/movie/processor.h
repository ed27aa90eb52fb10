// The SWF developer tools' shared work: playing a movie through once so
// that every shape builds its meshes before a cache file is written (the
// preprocessor, tools/swf_processor), and the rewriting tool that copies a
// movie record by record into a new, uncompressed SWF file, optionally
// putting a tiny placeholder bitmap in place of every image
// (tools/swf_rewrite).
#pragma once

namespace swf
{

class ev_file;
class movie_definition;
class root;

// What playing a movie through meets on its way; the preprocessor prints
// it, precompute_cached_data logs the loop backs.
class play_through_listener
{
public:
    virtual ~play_through_listener() {}
    // A stopped movie set playing again; kicks in a row before this one.
    virtual void kicked(int /*kicks_before*/) {}
    // The eleventh kick in a row: the movie counts as played.
    virtual void stalled() {}
    // The movie went back to an earlier frame; it is sent on from `frame` + 1.
    virtual void looped_back(int /*frame*/) {}
    // The movie stayed on one frame, playing, for a minute of its time (a
    // frame rate of 0 never moves it): it counts as played.
    virtual void stuck(int /*frame*/) {}
};

// Advances the root 0.01 seconds at a time, displaying it after each step,
// until it shows its last frame; a stopped movie is kicked on to the next
// frame and set playing (the eleventh kick in a row gives up), a movie that
// loops back is sent on past the frame it left.
void play_through(root* r, play_through_listener* listener);

// Plays the movie through once with no render handler and no sound handler
// installed (both are put back afterwards), so that its shapes build their
// meshes before output_cached_data writes them. Logged when no instance can
// be made.
void precompute_cached_data(movie_definition* movie);

namespace tools
{

struct process_options
{
    process_options() : m_zip_whole_file(false), m_remove_image_data(false) {}

    // Compressing the output is not supported: asking only logs so.
    bool m_zip_whole_file;
    bool m_remove_image_data;
};

// 0 when the movie was copied, 1 on error (logged; what was written by
// then stays, its length field 0). The output keeps the input's version.
// Neither file is closed or deleted.
int process_swf(ev_file* out, ev_file* in, const process_options& options);

// A 2 x 1 lossless bitmap record (type 20, 25 bytes) for the id.
void write_placeholder_bitmap(ev_file* out, unsigned short character_id);

} // namespace tools
} // namespace swf

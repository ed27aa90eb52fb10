// A DefineSprite record: a movie clip symbol with a timeline of its own.
// The same tag loaders fill it as fill a movie; it keeps only what belongs
// to a timeline (frames, playlists, labels, stream sound) and passes
// dictionary questions on to the movie that contains it.
#pragma once

#include "base/container.h"
#include "base/ev_string.h"
#include "movie/movie_definition.h"

namespace swf
{

class sprite_definition : public movie_definition_sub
{
public:
    // With `movie` null the sprite belongs to no movie (script-made empty
    // clips) and is complete at once: one frame holding one tag that does
    // nothing.
    sprite_definition(player* p, movie_definition_sub* movie);
    ~sprite_definition() override;

    bool is(int class_id) const override { return class_id == 10 || class_id == 8 || class_id == 9; }

    // The sprite's own tag loop, up to the end of the DefineSprite record.
    void read(stream* in);

    // Asked of the containing movie (null or 0 without one).
    int get_version() const override;
    float get_frame_rate() const override;
    character_def* get_character_def(int id) override;
    font* get_font(int id) override;
    bitmap_character_def* get_bitmap_character(int id) override;
    sound_sample* get_sound_sample(int id) override;
    character_def* get_exported_resource(const ev_string& name) override;

    float get_width_pixels() const override { return 1.0f; }
    float get_height_pixels() const override { return 1.0f; }
    create_bitmaps_flag get_create_bitmaps() const override { return DO_LOAD_BITMAPS; }
    create_font_shapes_flag get_create_font_shapes() const override { return DO_LOAD_FONT_SHAPES; }
    int get_bitmap_info_count() const override { return 0; }
    bitmap_info* get_bitmap_info(int) const override { return nullptr; }
    jpeg_input* get_jpeg_loader() override { return nullptr; }
    void set_jpeg_loader(jpeg_input*) override {}
    void add_bitmap_info(bitmap_info*) override {}
    void add_import(const ev_string&, int, const ev_string&) override {}
    void visit_imported_movies(import_visitor*) override {}
    void add_symbol_class(int, const ev_string&) override {}
    void add_abc(const ev_string&, abc_def*) override {}
    // The movie's symbol classes name the sprite's class (none without a
    // movie).
    as_function* instanciate_class(character* instance) const override;
    void add_scene(int, const ev_string&) override {}
    void add_frame_label(int, const ev_string&) override {}

    // Definitions belong to the movie's top level: refused with a log line.
    void add_character(int id, character_def* def) override;
    void add_font(int id, font* f) override;
    void add_bitmap_character(int id, bitmap_character_def* def) override;
    void add_sound_sample(int id, sound_sample* s) override;
    void add_init_action(int sprite_id, execute_tag* t) override;
    void export_resource(const ev_string& name, character_def* def) override;

    // Into the playlist of the loading frame; a record past the last
    // declared frame is dropped (the first such one logged).
    void add_execute_tag(execute_tag* t) override;
    void add_frame_name(const char* name) override;
    // Null outside 0 .. frame count - 1.
    execute_tag_list* get_playlist(int frame) override;
    execute_tag_list* get_init_actions(int) override { return nullptr; }
    // Letter case does not matter.
    bool get_labeled_frame(const char* label, int* frame) override;

    movie_definition_sub* get_movie() const { return m_movie; }
    // A movie clip playing this sprite, in the parent's root.
    character* create_character_instance(character* parent, int id) override;

private:
    bool loading_frame_is_declared();

    movie_definition_sub* m_movie;
    // One list per frame the record can reach (see read()).
    array<execute_tag_list> m_playlist;
    execute_tag_list m_unreachable_playlist;
    stringi_hash<int> m_named_frames;
    bool m_logged_extra_frames;
};

// DefineSprite (39): the id, then the sprite's own records.
void sprite_loader(stream* in, int tag_type, movie_definition_sub* m);

} // namespace swf

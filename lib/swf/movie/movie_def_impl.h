// The definition of one SWF file: its header, the dictionaries its records
// fill and the control tags of every frame. read() takes the whole file in
// one pass on the calling thread.
#pragma once

#include "as/abc_def.h"
#include "base/geometry.h"
#include "movie/movie_definition.h"

namespace swf
{

class ev_file;
class root;

class movie_def_impl : public movie_definition_sub
{
public:
    movie_def_impl(player* p, create_bitmaps_flag cb, create_font_shapes_flag cfs);
    ~movie_def_impl() override;

    bool is(int class_id) const override { return class_id == 7 || class_id == 8 || class_id == 9; }

    // Reads the whole file and takes ownership of `in`; failures are logged
    // and leave what was read so far (nothing at all for a bad header).
    void read(ev_file* in);
    void read_tags();

    int get_version() const override { return m_version; }
    float get_frame_rate() const override { return m_frame_rate; }
    void set_frame_rate(float rate) { m_frame_rate = rate; }
    // Rounded up to whole pixels.
    float get_width_pixels() const override;
    float get_height_pixels() const override;
    const rect& get_frame_size() const { return m_frame_size; }
    int get_file_bytes() const { return m_file_bytes; }
    int get_loaded_bytes() const { return m_loaded_bytes; }

    create_bitmaps_flag get_create_bitmaps() const override { return m_create_bitmaps; }
    create_font_shapes_flag get_create_font_shapes() const override { return m_create_font_shapes; }
    void set_jpeg_loader(jpeg_input* decoder) override;
    jpeg_input* get_jpeg_loader() override { return m_jpeg_in; }

    void add_character(int id, character_def* def) override;
    character_def* get_character_def(int id) override;
    void add_font(int id, font* f) override;
    font* get_font(int id) override;
    void add_bitmap_character(int id, bitmap_character_def* def) override;
    bitmap_character_def* get_bitmap_character(int id) override;
    void add_sound_sample(int id, sound_sample* s) override;
    sound_sample* get_sound_sample(int id) override;
    void add_bitmap_info(bitmap_info* bi) override;
    int get_bitmap_info_count() const override { return m_bitmap_list.size(); }
    // Null outside 0 .. count - 1.
    bitmap_info* get_bitmap_info(int i) const override;

    void export_resource(const ev_string& name, character_def* def) override;
    character_def* get_exported_resource(const ev_string& name) override;
    void add_import(const ev_string& source_url, int id, const ev_string& symbol) override;
    bool in_import_table(int id) const;
    void visit_imported_movies(import_visitor* visitor) override;

    void add_execute_tag(execute_tag* t) override;
    void add_init_action(int sprite_id, execute_tag* t) override;
    void add_frame_name(const char* name) override;
    execute_tag_list* get_playlist(int frame) override;
    execute_tag_list* get_init_actions(int frame) override;
    bool get_labeled_frame(const char* label, int* frame) override;
    void add_frame_label(int frame, const ev_string& label) override;
    void add_scene(int frame, const ev_string& name) override;
    void add_symbol_class(int id, const ev_string& class_name) override;
    void add_abc(const ev_string& name, abc_def* abc) override;
    abc_def* get_abc() const { return m_abc.get_ptr(); }
    const ev_string& get_abc_name() const { return m_abc_name; }
    // The constructor of the class the symbol classes give the character's
    // id (-1, the main timeline, taken as 0), after the class's traits are
    // set on the character as members: slots and constants 0, methods,
    // getters and setters their functions, other kinds undefined. The class
    // is the block's instance record of that name. Null without a class.
    as_function* instanciate_class(character* ch) const override;

    // The cache file of this movie: "gsc", version 6, a record per entry of
    // the characters dictionary (the id, then what the definition writes),
    // 0xFFFF.
    void output_cached_data(ev_file* out, const cache_options& options) override;
    // Hands each record to the definition of its id; stops, logging why, at
    // a bad header, an error, the end of the file or an unknown id. What
    // was taken in by then stays.
    void input_cached_data(ev_file* in) override;

    // A new root whose root movie clip plays this movie (the cached one when
    // cached movie instances are on).
    root* create_root();
    // create_root, then the root movie clip runs frame 0. The root comes
    // with one reference, the caller's.
    root* create_instance();

    // The fonts this movie's own records defined, by ascending id.
    void get_owned_fonts(array<font*>* out);

private:
    // Whether the loading frame is one the header announced; the first
    // record beyond them is logged, every one is dropped.
    bool loading_frame_is_announced();

    // Character ids are 16-bit and a movie numbers its definitions from 1
    // upwards, so the id itself (its upper half folded in, should one ever
    // be set) gives each definition a slot of its own, in id order. The
    // default byte hash packs the ids of a 16,000-character movie into a
    // few thousand slots and its chains grow with the dictionary.
    struct character_id_hash
    {
        std::uint32_t operator()(int id) const
        {
            const std::uint32_t h = static_cast<std::uint32_t>(id);
            return hash_avoid_reserved(h ^ (h >> 16));
        }
    };
    hash<int, smart_ptr<character_def>, character_id_hash> m_characters;
    hash<int, smart_ptr<font>> m_fonts;
    hash<int, smart_ptr<bitmap_character_def>> m_bitmap_characters;
    hash<int, smart_ptr<sound_sample>> m_sound_samples;
    array<execute_tag_list> m_playlist;
    array<execute_tag_list> m_init_action_list;
    // What frames no record reached answer for their tags and init actions.
    execute_tag_list m_unreached_playlist;
    stringi_hash<int> m_named_frames;
    stringi_hash<smart_ptr<character_def>> m_exports;
    array<import_info> m_imports;
    array<smart_ptr<bitmap_info>> m_bitmap_list;

    create_bitmaps_flag m_create_bitmaps;
    create_font_shapes_flag m_create_font_shapes;
    rect m_frame_size;
    float m_frame_rate;
    int m_version;
    int m_loaded_bytes;
    jpeg_input* m_jpeg_in;
    stream* m_str;
    int m_file_bytes;
    ev_file* m_zlib_in;
    ev_file* m_origin_in;
    bool m_logged_extra_frames;

    hash<int, ev_string> m_symbol_classes;
    smart_ptr<abc_def> m_abc;
    ev_string m_abc_name;
    hash<int, ev_string> m_scenes;
    hash<int, ev_string> m_frame_labels;
    smart_ptr<root> m_cached_root;
};

// The tag loop as a thread entry point; nothing starts such a thread.
int movie_def_loader(void* definition);

} // namespace swf

// The two faces of a movie definition: what the display tree reads
// (movie_definition) and what the tag loaders fill (movie_definition_sub).
// Movies and sprite definitions both implement them.
#pragma once

#include "base/container.h"
#include "base/ev_string.h"
#include "movie/character_def.h"

namespace swf
{

class abc_def;
class bitmap_character_def;
class bitmap_info;
class execute_tag;
class font;
class sound_sample;
struct cxform;
struct matrix;

enum create_bitmaps_flag
{
    DO_LOAD_BITMAPS = 0,
    DO_NOT_LOAD_BITMAPS = 1
};

enum create_font_shapes_flag
{
    DO_LOAD_FONT_SHAPES = 0,
    DO_NOT_LOAD_FONT_SHAPES = 1
};

// A decoder the JPEG records of one movie may share.
class jpeg_input
{
public:
    virtual ~jpeg_input() {}
};

struct import_info
{
    import_info() : m_character_id(-1) {}
    import_info(const ev_string& source_url, int character_id, const ev_string& symbol)
        : m_source_url(source_url), m_character_id(character_id), m_symbol(symbol)
    {
    }

    ev_string m_source_url;
    int m_character_id;
    ev_string m_symbol;
};

class movie_definition : public character_def
{
public:
    explicit movie_definition(player* p) : character_def(p) {}

    class import_visitor
    {
    public:
        virtual ~import_visitor() {}
        virtual void visit(const char* source_url) = 0;
    };

    virtual int get_version() const = 0;
    virtual float get_width_pixels() const = 0;
    virtual float get_height_pixels() const = 0;
    virtual int get_frame_count() const = 0;
    virtual float get_frame_rate() const = 0;
    virtual void visit_imported_movies(import_visitor* visitor) = 0;
    virtual int get_bitmap_info_count() const = 0;
    virtual bitmap_info* get_bitmap_info(int i) const = 0;
};

typedef array<execute_tag*> execute_tag_list;

class movie_definition_sub : public movie_definition
{
public:
    explicit movie_definition_sub(player* p);
    ~movie_definition_sub() override;

    bool is(int class_id) const override { return class_id == 8 || class_id == 9; }
    int get_frame_count() const override { return m_frame_count; }

    // Null for a frame outside 0 .. frame count - 1.
    virtual execute_tag_list* get_playlist(int frame) = 0;
    virtual execute_tag_list* get_init_actions(int frame) = 0;
    virtual character_def* get_exported_resource(const ev_string& name) = 0;
    virtual character_def* get_character_def(int id) = 0;
    virtual bool get_labeled_frame(const char* label, int* frame) = 0;
    virtual void add_symbol_class(int id, const ev_string& class_name) = 0;
    // The ActionScript 3 block of a DoABC record and its name; a later
    // block replaces an earlier one.
    virtual void add_abc(const ev_string& name, abc_def* abc) = 0;
    virtual void add_scene(int frame, const ev_string& name) = 0;
    virtual void add_frame_label(int frame, const ev_string& label) = 0;
    virtual void add_character(int id, character_def* def) = 0;
    virtual void add_font(int id, font* f) = 0;
    virtual font* get_font(int id) = 0;
    // The definition owns the tag from the call on, kept or not.
    virtual void add_execute_tag(execute_tag* t) = 0;
    virtual void add_init_action(int sprite_id, execute_tag* t) = 0;
    virtual void add_frame_name(const char* name) = 0;
    virtual void set_jpeg_loader(jpeg_input* decoder) = 0;
    virtual jpeg_input* get_jpeg_loader() = 0;
    virtual bitmap_character_def* get_bitmap_character(int id) = 0;
    virtual void add_bitmap_character(int id, bitmap_character_def* def) = 0;
    virtual sound_sample* get_sound_sample(int id) = 0;
    virtual void add_sound_sample(int id, sound_sample* s) = 0;
    virtual void export_resource(const ev_string& name, character_def* def) = 0;
    virtual void add_import(const ev_string& source_url, int id, const ev_string& symbol) = 0;
    virtual void add_bitmap_info(bitmap_info* bi) = 0;
    virtual create_bitmaps_flag get_create_bitmaps() const = 0;
    virtual create_font_shapes_flag get_create_font_shapes() const = 0;
    virtual bool is_multithread() const { return false; }

    int get_loading_frame() const { return m_loading_frame; }
    bool get_stop_loading() const { return m_stop_loading; }

    // The timeline's stream sound (sound records).
    int m_ss_id;
    int m_ss_format;
    int m_ss_start;
    // FileAttributes flags; nothing reads them.
    bool m_attributes[3];
    // What each depth was last given, for stepping back (placement records).
    hash<int, cxform*> m_last_cxform_by_depth;
    hash<int, matrix*> m_last_matrix_by_depth;

protected:
    int m_frame_count;
    int m_loading_frame;
    bool m_stop_loading;
};

} // namespace swf

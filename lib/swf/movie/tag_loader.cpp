/*
 * Keeps one heap-allocated hash from record type to loader function, reached through a single
 * file-level pointer that is null until something needs it. ensure_loaders_registered() copies the
 * static rows into it, and from then on get_tag_loader() answers lookups from the hash alone.
 * Clearing puts the pointer back to null, so the table can be filled again afterwards.
 */
#include "movie/tag_loader.h"

#include "as/action_buffer.h"
#include "base/container.h"
#include "display/button_character_def.h"
#include "movie/definition_loaders.h"
#include "movie/morph2.h"
#include "movie/place_object.h"
#include "movie/shape.h"
#include "movie/sprite_definition.h"
#include "movie/sound.h"
#include "text/edit_text.h"
#include "text/font.h"
#include "text/text.h"

#include <algorithm>

namespace swf
{

namespace
{

typedef hash<int, tag_loader_function> tag_loader_table;

// Null means no table yet; each function below either tests for that or creates the table, so none
// depends on an earlier call.
tag_loader_table* s_tag_loaders = nullptr;

// Frees the table at process exit.
struct tag_loader_table_owner
{
    // After an earlier explicit clear the pointer is already null, and this call deletes nothing.
    ~tag_loader_table_owner() { clears_tag_loaders(); }
} s_tag_loader_table_owner;

// Several types may share a loader, which tells them apart by the tag type it is passed: 2, 22, 32
// and 83 all reach define_shape_loader.
struct tag_loader_row
{
    int tag_type;
    tag_loader_function loader;
};

// The records whose definitions this player reads; rows of definitions it
// does not build yet stay out, so their records are logged and skipped.
const tag_loader_row s_tag_loader_rows[] = {
    {0, end_loader},
    {2, define_shape_loader},
    {4, place_object_2_loader},
    {5, remove_object_2_loader},
    {6, define_bits_jpeg_loader},
    {7, button_character_loader},
    {8, jpeg_tables_loader},
    {9, set_background_color_loader},
    {10, define_font_loader},
    {11, define_text_loader},
    {12, do_action_loader},
    {13, define_font_info_loader},
    {14, define_sound_loader},
    {15, start_sound_loader},
    {17, button_sound_loader},
    {18, sound_stream_head_loader},
    {19, sound_stream_block_loader},
    {20, define_bits_lossless_2_loader},
    {21, define_bits_jpeg2_loader},
    {22, define_shape_loader},
    {24, null_loader},
    {26, place_object_2_loader},
    {28, remove_object_2_loader},
    {32, define_shape_loader},
    {33, define_text_loader},
    {34, button_character_loader},
    {35, define_bits_jpeg3_loader},
    {36, define_bits_lossless_2_loader},
    {37, define_edit_text_loader},
    {39, sprite_loader},
    {43, frame_label_loader},
    {45, sound_stream_head_loader},
    {46, define_shape_morph_loader},
    {48, define_font_loader},
    {56, export_loader},
    {57, import_loader},
    {58, define_enable_debugger_loader},
    {59, do_init_action_loader},
    {60, define_video_loader},
    {61, video_loader},
    {62, define_font_info_loader},
    {64, define_enable_debugger_loader},
    {66, define_tabindex_loader},
    {69, define_file_attribute_loader},
    {70, place_object_2_loader},
    {73, define_font_alignzones},
    {74, define_csm_textsetting_loader},
    {75, define_font_loader},
    {76, symbol_class_loader},
    {77, define_metadata_loader},
    {82, define_abc_loader},
    {83, define_shape_loader},
    {84, define_shape_morph_loader},
    {86, define_scene_loader},
    {88, define_font_name},
    {200, define_native_image_loader},
};

} // namespace

void register_tag_loader(int tag_type, tag_loader_function lf)
{
    if (!s_tag_loaders)
        s_tag_loaders = new tag_loader_table();
    s_tag_loaders->add(tag_type, lf);
}

bool get_tag_loader(int tag_type, tag_loader_function* lf)
{
    if (!s_tag_loaders)
        return false;
    return s_tag_loaders->get(tag_type, lf);
}

// Does more than ask: it creates the table and reserves room before the rows are added. Up to 96
// entries the request is 96 * 3 / 2 = 144 slots; 100 entries would make it 150.
bool is_tag_loaders_initialized()
{
    if (!s_tag_loaders)
        s_tag_loaders = new tag_loader_table();
    // The container re-hashes only when its slot count changes, so after
    // the first call this request costs nothing.
    s_tag_loaders->set_raw_capacity(std::max(s_tag_loaders->size(), 96) * 3 / 2);
    return s_tag_loaders->size() > 0;
}

void ensure_loaders_registered()
{
    // One entry of any origin counts as filled. This keeps a second call from adding each row
    // again, since registering does not look for duplicates.
    if (is_tag_loaders_initialized())
        return;
    for (const tag_loader_row& row : s_tag_loader_rows)
        register_tag_loader(row.tag_type, row.loader);
}

void clears_tag_loaders()
{
    delete s_tag_loaders;
    // Without this reset the next lookup or the owner's destructor would use the freed table.
    s_tag_loaders = nullptr;
}

int get_tag_loader_count()
{
    return s_tag_loaders ? s_tag_loaders->size() : 0;
}

void end_loader(stream*, int, movie_definition_sub*) {}

// Having an entry makes the lookup succeed, so a type 24 record is passed over without being
// treated as unknown.
void null_loader(stream*, int, movie_definition_sub*) {}

} // namespace swf

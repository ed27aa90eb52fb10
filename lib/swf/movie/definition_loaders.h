// Loaders of the records that define things rather than place them:
// bitmaps, names, classes, scenes, and the records read and dropped.
#pragma once

namespace duz
{
namespace video
{
class ITexture;
}
} // namespace duz

namespace swf
{

class bitmap_character_def;
class ev_file;
class ev_string;
class movie_definition_sub;
class stream;

typedef duz::video::ITexture* (*texture_loader_callback)(const char* name, int width, int height);

// Whether a movie may open the URL: a name inside the movie's folder. An
// empty name, an absolute path, a drive letter, a ".." component or a
// leading backslash names something else.
bool movie_url_is_safe(const char* url);

// The menu layer's textures for exported bitmaps; null: none.
void register_texture_loader_callback(texture_loader_callback cb);
texture_loader_callback get_texture_loader_callback();
// The export loader's texture step for one bitmap.
void substitute_bitmap_character(ev_string& name, bitmap_character_def* def, movie_definition_sub* m);

// Inflates the zlib stream at the input's position into `size` bytes,
// never reading at or past `end_position`: up to that end it feeds zlib a
// chunk at a time (bytes after the zlib data but before the end may be
// consumed); without an end (-1) one byte at a time, so nothing after the
// stream is consumed. Returns the bytes written.
int inflate_wrapper(ev_file* in, void* buffer, int size, int end_position = -1);

void define_bits_jpeg_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_bits_jpeg2_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_bits_jpeg3_loader(stream* in, int tag_type, movie_definition_sub* m);
void jpeg_tables_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_bits_lossless_2_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_native_image_loader(stream* in, int tag_type, movie_definition_sub* m);
void frame_label_loader(stream* in, int tag_type, movie_definition_sub* m);
void export_loader(stream* in, int tag_type, movie_definition_sub* m);
// Reads the other movie through the definition's player; absolute URLs and
// URLs leaving the movie's folder ("..") are refused.
void import_loader(stream* in, int tag_type, movie_definition_sub* m);
void symbol_class_loader(stream* in, int tag_type, movie_definition_sub* m);
// DoABC (82): the flags (unused), the name, then an ActionScript 3 block,
// kept by the movie unless it runs short (logged).
void define_abc_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_scene_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_font_name(stream* in, int tag_type, movie_definition_sub* m);
void define_csm_textsetting_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_enable_debugger_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_metadata_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_tabindex_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_video_loader(stream* in, int tag_type, movie_definition_sub* m);
void video_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_file_attribute_loader(stream* in, int tag_type, movie_definition_sub* m);

} // namespace swf

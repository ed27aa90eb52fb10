// The SWF rewriting tool: copies a movie record by record into a new,
// uncompressed SWF file, optionally putting a tiny placeholder bitmap in
// place of every image.
#pragma once

namespace swf
{

class ev_file;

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

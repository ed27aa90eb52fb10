/*
 * Prints the records of a SWF file as indented text through log_msg. parse_swf reads the header,
 * puts an inflater in front of compressed data and then looks up a printer for each record by its
 * type; parse_define_sprite runs the same lookup over the records inside a sprite. The
 * indentation, the frame count and the last rectangle, colour, matrix and colour transform are
 * static state shared by the printers, so two parses must not run at once. A printer that raises
 * the indentation has to lower it again, or what follows is printed too deep.
 */
#include "movie/parser.h"

#include "base/container.h"
#include "base/ev_file.h"
#include "base/ev_string.h"
#include "base/zlib_adapter.h"
#include "movie/log.h"
#include "movie/stream.h"

#include <cstdio>

namespace swf
{
namespace parser
{

namespace
{

// Null until the first registration, and again after reset(), so lookups test the pointer before
// they use it.
hash<int, loader_function>* tag_loaders = nullptr;
// Tabs put before a message: 1 for the header, 2 for the records of a movie's frames, more inside
// sprites.
int ident = 0;
int current_frame = 0;

// Frees the table at process exit.
struct parser_table_owner
{
    ~parser_table_owner()
    {
        // Cleared after the delete, so that a later lookup finds no table instead of a freed one.
        delete tag_loaders;
        tag_loaders = nullptr;
    }
} s_parser_table_owner;

// Records open around a DefineSprite's body, its own included, beyond
// which nested sprites are not printed (each level costs stack).
const int k_parser_sprite_nesting_limit = 8;

struct parser_row
{
    int tag_type;
    loader_function printer;
};

// Types that share a printer are told apart by the tag_type it is passed. A type without a row
// gets a warning and its body is not printed.
const parser_row s_parser_rows[] = {
    {0, parse_end_movie},
    {1, parse_show_frame},
    {2, parse_define_shape123},
    {4, parse_place_object12},
    {5, parse_remove_object12},
    {6, parse_define_bits},
    {8, parse_jpeg_tables},
    {9, parse_set_background_color},
    {12, parse_do_action},
    {22, parse_define_shape123},
    {26, parse_place_object12},
    {28, parse_remove_object12},
    {32, parse_define_shape123},
    {39, parse_define_sprite},
    {43, parse_set_framelabel},
    {46, parse_define_shape_morph},
};

// Opens the record at the stream's position and hands it to its printer.
// False when the data has run out (the position did not move).
bool parser_print_record(stream* in, int* tag_type)
{
    // Taken before the record is opened, so a record with an empty body, such as a ShowFrame,
    // still counts as progress.
    const int at = in->get_position();
    *tag_type = in->open_tag();
    loader_function lf = nullptr;
    if (tag_loaders && tag_loaders->get(*tag_type, &lf) && lf)
        lf(in, *tag_type);
    else
        log_msg("warning: no tag loader for tag_type %d\n", *tag_type);
    // Many printers read only the first fields or nothing at all; the rest of the body is left to
    // this call.
    in->close_tag();
    return in->get_position() > at;
}

// The colour transform of a placement: has add, has mult, size, then the
// multipliers of `channels` channels (/ 255) and their add terms.
void parser_read_cxform(stream* in, int channels, float missing_alpha_add)
{
    // The flags are bit fields after whole-byte or bit-packed data, so reading starts at a byte
    // boundary.
    in->align();
    cxform::has_add = in->read_bool();
    cxform::has_mult = in->read_bool();
    const int bits = in->read_uint(4);
    // Preset to 1 because the record may hold no multipliers, or only three: with 3 channels the
    // alpha multiplier stays 1.
    for (int i = 0; i < 4; ++i)
        cxform::m_[i][0] = 1.0f;
    if (cxform::has_mult)
    {
        for (int i = 0; i < channels; ++i)
            cxform::m_[i][0] = static_cast<float>(in->read_sint(bits)) / 255.0f;
    }
    if (cxform::has_add)
    {
        for (int i = 0; i < channels; ++i)
            cxform::m_[i][1] = static_cast<float>(in->read_sint(bits));
        // A record of three channels has no alpha term, so the caller's value fills it. With four
        // channels, or without add terms, the argument has no effect.
        if (channels == 3)
            cxform::m_[3][1] = missing_alpha_add;
    }
    else
    {
        for (int i = 0; i < 4; ++i)
            cxform::m_[i][1] = 0.0f;
    }
}

} // namespace

int rect::x_min = 0;
int rect::x_max = 0;
int rect::y_min = 0;
int rect::y_max = 0;
unsigned char rgb::m_r = 0;
unsigned char rgb::m_g = 0;
unsigned char rgb::m_b = 0;
// Starts as the identity. Columns 0 and 1 hold scale on the diagonal and rotation or skew off it;
// column 2 holds the translation in twips.
float matrix::m_[2][3] = {{1, 0, 0}, {0, 1, 0}};
bool matrix::has_scale = false;
bool matrix::has_rotate = false;
// One row per channel, alpha last: the multiplier, then the add term.
float cxform::m_[4][2] = {{1, 0}, {1, 0}, {1, 0}, {1, 0}};
bool cxform::has_add = false;
bool cxform::has_mult = false;

// Creates the table on first use. parse_swf adds the built-in rows only to an empty table, so a
// printer registered before it keeps all of them out.
void register_tag_loader(int tag_type, loader_function lf)
{
    if (!tag_loaders)
        tag_loaders = new hash<int, loader_function>();
    tag_loaders->add(tag_type, lf);
}

// Puts the shared state back to its starting values. parse_swf itself sets only the indentation,
// so without this call the frame count carries on into the next file. With the table gone, the
// next parse_swf registers the built-in rows again.
void reset()
{
    delete tag_loaders;
    tag_loaders = nullptr;
    ident = 0;
    current_frame = 0;
    rect::x_min = rect::x_max = rect::y_min = rect::y_max = 0;
    rgb::m_r = rgb::m_g = rgb::m_b = 0;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            matrix::m_[r][c] = r == c ? 1.0f : 0.0f;
    matrix::has_scale = matrix::has_rotate = false;
    for (int i = 0; i < 4; ++i)
    {
        cxform::m_[i][0] = 1.0f;
        cxform::m_[i][1] = 0.0f;
    }
    cxform::has_add = cxform::has_mult = false;
}

int get_ident()
{
    return ident;
}

int get_current_frame()
{
    return current_frame;
}

// With ident 2 the message "x" becomes two tabs and "x". A null message gives the tabs alone, and
// an ident of 0 or less gives none.
std::string indented_line(const char* message)
{
    std::string line;
    for (int i = 0; i < ident; ++i)
        line += '\t';
    if (message)
        line += message;
    return line;
}

// Adds no line break; the messages bring their own.
void log_callback(bool /*error*/, const char* message)
{
    // Built to the message's length: no line is cut short.
    const std::string line = indented_line(message);
    std::fwrite(line.data(), 1, line.size(), stdout);
}

// False only for a wrong signature. Data that stops early or an end tag in the wrong place ends
// the printing but still returns true.
bool parse_swf(ev_file* in)
{
    if (!tag_loaders || tag_loaders->size() == 0)
    {
        for (const parser_row& row : s_parser_rows)
            register_tag_loader(row.tag_type, row.printer);
    }
    ident = 1;

    const std::uint32_t header = in->read_le32();
    std::uint32_t file_length = in->read_le32();
    // The word is little-endian, so the first byte of the file is the lowest. The bytes 46 57 53
    // 06 (hex) read as 0x06535746: the low three are "FWS" and the top one is version 6.
    const std::uint32_t signature = header & 0x00FFFFFF;
    const std::uint32_t plain = 'F' | ('W' << 8) | ('S' << 16);
    const std::uint32_t compressed = 'C' | ('W' << 8) | ('S' << 16);
    if (signature != plain && signature != compressed)
    {
        log_msg("\nNo valid SWF file, header is incorrect!\n");
        return false;
    }
    log_msg("\nSWF version %i, file length = %i bytes\n", static_cast<int>(header >> 24), static_cast<int>(file_length));

    ev_file* source = in;
    ev_file* inflater = nullptr;
    if (signature == compressed)
    {
        log_msg("file is compressed.\n");
        // The length in the header counts the 8 bytes just read, which the inflated data does not
        // contain: 1000 becomes 992, to match positions counted from the start of that data.
        file_length -= 8;
        inflater = zlib_adapter::make_inflater(in);
        source = inflater;
    }

    {
        // The inner block ends the stream's life before the inflater it reads from is deleted.
        stream str(source);
        str.align();
        // Five bits give the width of each of the four signed fields that follow. They are read in
        // the order x_min, x_max, y_min, y_max.
        const int bits = str.read_uint(5);
        rect::x_min = str.read_sint(bits);
        rect::x_max = str.read_sint(bits);
        rect::y_min = str.read_sint(bits);
        rect::y_max = str.read_sint(bits);
        // An 8.8 fixed-point number: 0x1800 is 6144, and 6144 / 256 gives 24 frames a second.
        const float frame_rate = static_cast<float>(str.read_u16()) / 256.0f;
        const int frame_count = str.read_u16();

        log_msg("viewport:\n");
        ++ident;
        const int width = rect::x_max - rect::x_min;
        const int height = rect::y_max - rect::y_min;
        // A pixel is 20 twips, so a width of 11000 twips prints as 550 pixels.
        log_msg("x_min: %i, x_max: %i,\twidth: %i twips, %4.0f pixels\n", rect::x_min, rect::x_max, width,
                width / 20.0);
        log_msg("y_min: %i, y_max: %i, height: %i twips, %4.0f pixels\n", rect::y_min, rect::y_max, height,
                height / 20.0);
        --ident;
        log_msg("frame rate = %f, number of frames = %d\n", frame_rate, frame_count);
        log_msg("\n");
        log_msg("starting frame 0\n\n");
        ++ident;

        while (static_cast<std::uint32_t>(str.get_position()) < file_length)
        {
            int tag_type = 0;
            const bool moved = parser_print_record(&str, &tag_type);
            // An end tag that finishes exactly at file_length needs no break, since the loop
            // condition fails next. The end tag of a sprite does not reach this test;
            // parse_define_sprite consumes it.
            if (tag_type == 0 && static_cast<std::uint32_t>(str.get_position()) != file_length)
            {
                log_msg("warning: end of file tag found, while not at the end of the file, aborting\n");
                break;
            }
            // Without this, data that runs out before file_length would keep the loop going at the
            // same position.
            if (!moved)
                break;
        }
    }

    if (inflater)
    {
        inflater->close();
        delete inflater;
    }
    return true;
}

// Takes back the level parse_swf added just before its record loop.
void parse_end_movie(stream*, int)
{
    --ident;
    log_msg("\n");
    log_msg("Movie ended\n\n");
}

// The line stands one level further out than the frame's records. Counting comes first because
// parse_swf and parse_define_sprite have already announced frame 0, so the first ShowFrame prints
// 1.
void parse_show_frame(stream*, int)
{
    --ident;
    ++current_frame;
    log_msg("\n");
    log_msg("show frame %i\n\n", current_frame);
    ++ident;
}

// Prints only the character id, the first field of all three forms.
void parse_define_shape123(stream* in, int tag_type)
{
    if (tag_type == 2)
        log_msg("define_shape:\n");
    else if (tag_type == 22)
        log_msg("define_shape2:\n");
    else if (tag_type == 32)
        log_msg("define_shape3:\n");
    ++ident;
    log_msg("character ID: %i\n", in->read_u16());
    --ident;
}

void parse_define_bits(stream* in, int)
{
    log_msg("define jpeg bits\n");
    ++ident;
    log_msg("character ID: %i\n", in->read_u16());
    --ident;
}

void parse_jpeg_tables(stream*, int)
{
    log_msg("define jpeg table\n\n");
}

void parse_set_background_color(stream* in, int)
{
    // The three bytes are read in separate statements, which fixes their order as red, green,
    // blue.
    rgb::m_r = static_cast<unsigned char>(in->read_u8());
    rgb::m_g = static_cast<unsigned char>(in->read_u8());
    rgb::m_b = static_cast<unsigned char>(in->read_u8());
    log_msg("set background color to:\n");
    ++ident;
    log_msg("rgb: %d %d %d \n", rgb::m_r, rgb::m_g, rgb::m_b);
    --ident;
}

void parse_do_action(stream*, int)
{
    log_msg("do action:\n");
    ++ident;
    log_msg("to be implemented\n");
    --ident;
}

void parse_define_shape_morph(stream* in, int)
{
    log_msg("define_shape_morph\n");
    ++ident;
    log_msg("character ID: %i\n", in->read_u16());
    --ident;
}

void parse_set_framelabel(stream* in, int)
{
    log_msg("current framelabel:\n");
    ++ident;
    ev_string label;
    in->read_string(&label);
    log_msg("%s\n", label.c_str());
    --ident;
}

void parse_remove_object12(stream* in, int tag_type)
{
    // The older record names both the character and the depth, in that order; the newer one has
    // only the depth.
    if (tag_type == 5)
    {
        log_msg("remove_object\n");
        ++ident;
        log_msg("character ID: %i\n", in->read_u16());
        log_msg("depth: %i\n", in->read_u16());
        --ident;
    }
    else if (tag_type == 28)
    {
        log_msg("remove_object_2\n");
        ++ident;
        log_msg("depth: %i\n", in->read_u16());
        --ident;
    }
}

void parse_define_sprite(stream* in, int)
{
    log_msg("define a swfnew sprite:\n");
    ++ident;
    // Asked for while the sprite's own record is the innermost one open, before the loop opens
    // others inside it.
    const int end = in->get_tag_end_position();
    const int id = in->read_u16();
    const int frames = in->read_u16();
    log_msg("character ID: %i\n", id);
    log_msg("frame count of sprite: %i\n", frames);
    // A sprite directly in the movie has depth 1, so eight nested levels are printed and a ninth
    // is refused. The return comes before the frame count is touched, with the indentation already
    // restored.
    if (in->get_tag_depth() > k_parser_sprite_nesting_limit)
    {
        log_msg("warning: sprite nested more than %d deep, not printed\n", k_parser_sprite_nesting_limit);
        --ident;
        return;
    }
    ++ident;
    // Records inside the sprite count in the same variable. If the movie is at frame 4, a sprite
    // of 10 frames prints 1 to 10 and the movie then goes on from 4.
    const int saved_frame = current_frame;
    current_frame = 0;
    log_msg("\n");
    log_msg("starting frame 0\n\n");
    ++ident;
    while (in->get_position() < end)
    {
        const int at = in->get_position();
        const int tag_type = in->open_tag();
        if (tag_type == 0)
        {
            // Undoes the three increments above: entered at 2, the sprite's records print at 5 and
            // its end returns to 2.
            ident -= 3;
            log_msg("end of sprite definition\n\n");
        }
        else
        {
            loader_function lf = nullptr;
            // A sprite within the sprite comes back to parse_define_sprite through this call,
            // hence the nesting limit.
            if (tag_loaders && tag_loaders->get(tag_type, &lf) && lf)
                lf(in, tag_type);
            else
                log_msg("warning: no tag loader for tag_type %d\n", tag_type);
        }
        in->close_tag();
        // Data that stops inside the sprite reads no further.
        if (in->get_position() <= at)
            break;
    }
    current_frame = saved_frame;
}

void matrix::parse(stream* in)
{
    in->align();
    // Back to the identity first, because scale, rotation and translation can each be absent and
    // the previous record's values would otherwise show through.
    m_[0][0] = 1.0f;
    m_[0][1] = 0.0f;
    m_[0][2] = 0.0f;
    m_[1][0] = 0.0f;
    m_[1][1] = 1.0f;
    m_[1][2] = 0.0f;
    has_scale = in->read_bool();
    if (has_scale)
    {
        const int bits = in->read_uint(5);
        // 16.16 fixed point: a raw 98304 becomes 1.5.
        m_[0][0] = static_cast<float>(in->read_sint(bits)) / 65536.0f;
        m_[1][1] = static_cast<float>(in->read_sint(bits)) / 65536.0f;
    }
    has_rotate = in->read_bool();
    if (has_rotate)
    {
        const int bits = in->read_uint(5);
        // The first value belongs to row 1, column 0 and the second to row 0, column 1, so these
        // two reads cannot be swapped.
        m_[1][0] = static_cast<float>(in->read_sint(bits)) / 65536.0f;
        m_[0][1] = static_cast<float>(in->read_sint(bits)) / 65536.0f;
    }
    // The translation has no flag of its own; a width of 0 means there is none.
    const int bits = in->read_uint(5);
    if (bits > 0)
    {
        m_[0][2] = static_cast<float>(in->read_sint(bits));
        m_[1][2] = static_cast<float>(in->read_sint(bits));
    }
}

// Shows the translation in pixels, so a stored 200 prints as 10.0000; the stored matrix stays in
// twips.
void matrix::write()
{
    ++ident;
    log_msg("has_scale = %d, has_rotate = %d\n", has_scale ? 1 : 0, has_rotate ? 1 : 0);
    log_msg("| %4.4f %4.4f %4.4f |\n", m_[0][0], m_[0][1], m_[0][2] / 20.0);
    log_msg("| %4.4f %4.4f %4.4f |\n", m_[1][0], m_[1][1], m_[1][2] / 20.0);
    --ident;
}

void cxform::write()
{
    ++ident;
    log_msg("cxform:\n");
    log_msg("has_add = %d, has_mult = %d\n", has_add ? 1 : 0, has_mult ? 1 : 0);
    for (int i = 0; i < 4; ++i)
        log_msg("| %4.4f %4.4f |\n", m_[i][0], m_[i][1]);
    --ident;
}

void parse_place_object12(stream* in, int tag_type)
{
    if (tag_type == 4)
    {
        log_msg("place_object:\n");
        ++ident;
        log_msg("character ID: %i\n", in->read_u16());
        log_msg("depth: %i\n", in->read_u16());
        log_msg("matrix:\n");
        matrix::parse(in);
        matrix::write();
        // This form has no flag for the colour transform. It is there when bytes remain in the
        // record after the matrix.
        if (in->get_position() < in->get_tag_end_position())
        {
            log_msg("color transform:\n");
            // The alpha add term of this form is 1, not 0.
            parser_read_cxform(in, 3, 1.0f);
            cxform::write();
        }
        --ident;
    }
    else if (tag_type == 26)
    {
        in->align();
        log_msg("place_object2:\n");
        ++ident;
        // Read although unused, since the seven flags after it are found only by their place in
        // the byte. A byte of 0x06 sets has_matrix and has_character alone.
        in->read_bool(); // has clip actions
        const bool has_clip_depth = in->read_bool();
        const bool has_name = in->read_bool();
        const bool has_ratio = in->read_bool();
        const bool has_cxform = in->read_bool();
        const bool has_matrix = in->read_bool();
        const bool has_character = in->read_bool();
        const bool move = in->read_bool();
        // The depth is present whatever the flags say. The optional fields must then be read in
        // the order below, as each starts where the one before it ended.
        log_msg("depth: %i\n", in->read_u16());
        if (has_character)
            log_msg("character ID: %i\n", in->read_u16());
        if (has_matrix)
        {
            log_msg("matrix:\n");
            matrix::parse(in);
            matrix::write();
        }
        if (has_cxform)
        {
            log_msg("color transform:");
            parser_read_cxform(in, 4, 0.0f);
            cxform::write();
        }
        if (has_ratio)
            log_msg("ratio: %i\n", in->read_u16());
        if (has_name)
        {
            // Read, so what follows it is read from its own bytes.
            ev_string name;
            in->read_string(&name);
            log_msg("name: %s\n", name.c_str());
        }
        if (has_clip_depth)
        {
            log_msg("clipdepth: %i\n", in->read_u16());
            log_msg("has_actions: to be implemented\n");
        }
        // The two flags together tell what the record does: 0x06 places a new character, 0x07
        // replaces one and 0x05 moves the one already there. With neither set nothing is printed.
        if (has_character && move)
            log_msg("replacing a character previously at this depth\n");
        else if (has_character)
            log_msg("placing a character first time at this depth\n");
        else if (move)
            log_msg("moving a character previously at this depth\n");
        --ident;
    }
}

} // namespace parser
} // namespace swf

// A stand-alone dump of a SWF file: the header and a readable outline of
// its records, indented by nesting, frame by frame, printed through the
// player log. It keeps its own table of the 16 record types it knows,
// apart from the player's loader table; nothing in the game calls it.
#pragma once

#include <string>

namespace swf
{

class ev_file;
class stream;

namespace parser
{

typedef void (*loader_function)(stream* in, int tag_type);

// Dumps the file. False, after its log line, when the file does not start
// with a SWF signature; true when the records were walked to their end (or
// to an End record before it).
bool parse_swf(ev_file* in);

// Adds the pair to the tool's table, creating the table when absent.
void register_tag_loader(int tag_type, loader_function lf);

// The tool's state as at start: no table, indentation 0, frame 0, and the
// remembered header, colour, matrix and colour transform cleared. The
// state otherwise carries over from one dump to the next.
void reset();

int get_ident();
int get_current_frame();

// A log callback printing each message to standard output behind one tab
// per indentation level.
void log_callback(bool error, const char* message);
// The line log_callback prints for a message, at the current indentation.
std::string indented_line(const char* message);

struct rect
{
    static int x_min, x_max, y_min, y_max;
};

struct rgb
{
    static unsigned char m_r, m_g, m_b;
};

struct matrix
{
    // Row 0: scale x, rotate-skew 1, translate x; row 1: rotate-skew 0,
    // scale y, translate y (twips).
    static float m_[2][3];
    static bool has_scale, has_rotate;

    static void parse(stream* in);
    static void write();
};

struct cxform
{
    // For r, g, b, a: multiplier, add term.
    static float m_[4][2];
    static bool has_add, has_mult;

    static void write();
};

void parse_end_movie(stream* in, int tag_type);
void parse_show_frame(stream* in, int tag_type);
void parse_define_shape123(stream* in, int tag_type);
void parse_place_object12(stream* in, int tag_type);
void parse_remove_object12(stream* in, int tag_type);
void parse_define_bits(stream* in, int tag_type);
void parse_jpeg_tables(stream* in, int tag_type);
void parse_set_background_color(stream* in, int tag_type);
void parse_do_action(stream* in, int tag_type);
void parse_define_sprite(stream* in, int tag_type);
void parse_set_framelabel(stream* in, int tag_type);
void parse_define_shape_morph(stream* in, int tag_type);

} // namespace parser
} // namespace swf

// A font of a movie, built by DefineFont, DefineFont2 and DefineFont3 and
// amended by DefineFontInfo(2), DefineFontAlignZones and DefineFontName. It
// answers the text code's one question, the glyph of a code at a pixel size,
// from the context's bitmap fonts first, then its FreeType provider, and
// the outlines embedded in the movie last. The movie whose records read it
// owns it; a font that another movie's import added keeps naming its own
// movie.
#pragma once

#include "base/container.h"
#include "base/ev_string.h"
#include "base/smart_ptr.h"
#include "movie/character_def.h"

#include <cstdint>

namespace swf
{

class movie_definition_sub;
class shape_character_def;
class stream;
struct glyph;

class font : public character_def
{
public:
    struct kerning_pair
    {
        bool operator==(const kerning_pair& other) const
        {
            return m_char0 == other.m_char0 && m_char1 == other.m_char1;
        }
        std::uint16_t m_char0;
        std::uint16_t m_char1;
    };

    // The hash of a code is the code.
    struct simple_code_hash
    {
        std::uint32_t operator()(const std::uint16_t& code) const { return code; }
    };

    struct zone_record
    {
        struct zone_data
        {
            zone_data() : m_alignment_coordinate(0), m_range(0) {}
            float m_alignment_coordinate;
            float m_range;
        };
        zone_record() : m_zone_mask_y(false), m_zone_mask_x(false) {}
        array<zone_data> m_zone_data;
        bool m_zone_mask_y;
        bool m_zone_mask_x;
    };

    explicit font(player* p);
    ~font() override;

    bool is(int class_id) const override { return class_id == 18 || class_id == 9; }
    // Fonts have no records in cache files.
    void output_cached_data(ev_file*, const cache_options&) override {}
    void input_cached_data(ev_file*) override {}

    // DefineFont (10), DefineFont2 (48) or DefineFont3 (75) after the font
    // id; any other type only records the owning movie.
    void read(stream* in, int tag_type, movie_definition_sub* owning_movie);
    // DefineFontInfo (13) or DefineFontInfo2 (62) after the font id.
    void read_font_info(stream* in, int tag_type);
    // DefineFontAlignZones after the font id: one record per glyph slot.
    void read_font_alignzones(stream* in, int tag_type);
    // One code per glyph slot, 16-bit with wide codes, else 8-bit; a code
    // listed again maps to the later glyph.
    void read_code_table(stream* in);

    // Fills the glyph: index -1 and advance 512 first, then the provider's
    // image, else the embedded outline. False when no source has the code.
    // Advances are multiplied by 20 for fonts in the 20,480-unit square
    // (those with align zones, and every DefineFont3).
    bool get_glyph(glyph* g, std::uint16_t code, int pixel_size);
    // Null for an index outside the table.
    shape_character_def* get_glyph_by_index(int index) const;
    // 0 when the pair (truncated to 16 bits each) is absent.
    float get_kerning_adjustment(int last_code, int code) const;
    // 1024 for a bitmap font, else the provider face's units per em; 1
    // without either.
    float get_units_per_em();
    // A bitmap font's height x 20, else the provider face's ascender minus
    // its descender; 0 without either.
    float get_height();
    // Name, the six flags, ascent, descent, leading and table hint; not the
    // glyphs, codes, advances, kerning or zones.
    void copy_from(const font* other);

    movie_definition_sub* get_owning_movie() const { return m_owning_movie; }
    const ev_string& get_name() const { return m_name; }
    bool is_bold() const { return m_is_bold; }
    bool is_italic() const { return m_is_italic; }
    bool is_small_text() const { return m_is_small_text; }
    bool is_shift_jis() const { return m_is_shift_jis; }
    bool is_ansi() const { return m_is_ansi; }
    bool has_wide_codes() const { return m_wide_codes; }
    // DefineFontName: the name the glyph providers look up, plain style.
    void set_font_name(const ev_string& name);
    // The name and the style alone (the HTML reader's faces, bold and italic).
    void set_name(const ev_string& name) { m_name = name; }
    void set_bold(bool on) { m_is_bold = on; }
    void set_italic(bool on) { m_is_italic = on; }
    // Whether glyph units and advances are in the 20,480-unit square.
    bool has_zones() const { return m_zone_table.size() > 0 || m_is_define_font3; }
    bool is_define_font3() const { return m_is_define_font3; }

    int get_glyph_count() const { return m_glyphs.size(); }
    // Code to glyph index.
    const hash<std::uint16_t, int, simple_code_hash>& get_code_table() const { return m_code_table; }
    // The glyph index of a code, or -1.
    int get_glyph_index(std::uint16_t code) const;
    float get_ascent() const { return m_ascent; }
    float get_descent() const { return m_descent; }
    float get_leading() const { return m_leading; }
    const array<float>& get_advance_table() const { return m_advance_table; }
    int get_kerning_count() const { return m_kerning_pairs.size(); }
    int get_table_hint() const { return m_table_hint; }
    const array<zone_record>& get_zone_table() const { return m_zone_table; }

private:
    // Reads glyph i's outline from table base + offset when that lies inside
    // the record and the record's shape budget is not spent.
    void read_glyph_shapes(stream* in, int table_base, const array<std::uint32_t>& offsets, int shape_tag_type);

    array<smart_ptr<shape_character_def>> m_glyphs;
    ev_string m_name;
    movie_definition_sub* m_owning_movie;
    bool m_is_small_text;
    bool m_is_shift_jis;
    bool m_is_ansi;
    bool m_is_italic;
    bool m_is_bold;
    bool m_wide_codes;
    // Read by DefineFont3: its outlines and advances are in the 20,480-unit
    // square, zones or not.
    bool m_is_define_font3;
    hash<std::uint16_t, int, simple_code_hash> m_code_table;
    float m_ascent;
    float m_descent;
    float m_leading;
    array<float> m_advance_table;
    hash<kerning_pair, float> m_kerning_pairs;
    int m_table_hint;
    array<zone_record> m_zone_table;
};

// The loaders of DefineFont (10), DefineFont2 (48), DefineFont3 (75), and of
// the records that amend a font already defined: DefineFontInfo (13),
// DefineFontInfo2 (62) and DefineFontAlignZones (73).
void define_font_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_font_info_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_font_alignzones(stream* in, int tag_type, movie_definition_sub* m);

} // namespace swf

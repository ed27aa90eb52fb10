// What the text-field and layout tests share: a test font of fixed
// advances (embedded squares, a layout table, one kerning pair), movies
// holding it with a text field placed on the root movie clip, loaded
// through the player as the menu layer loads them, and the laid-out
// records written out as text.
#pragma once

#include "TextTestSupport.h"

#include "display/root.h"
#include "display/sprite_instance.h"
#include "support/TextFontBuilder.h"
#include "support/TimelineBuilder.h"
#include "text/edit_text.h"
#include "text/text.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace texttest
{

const std::uint16_t kFixedFontId = testsupport::kFixedWidthFontId;
const char* const kFixedFontName = testsupport::kFixedWidthFontName;

inline testsupport::SwfWriter::Font2 fixedFont()
{
    return testsupport::fixedWidthFont();
}

// One record as "x,y:" and each glyph as its character (a space as '_',
// an image as '#', others above 127 as '?') with its pen x: "0,240:a@0 b@120".
inline std::string describeRecord(const swf::text_glyph_record& r)
{
    char head[64];
    std::snprintf(head, sizeof head, "%g,%g:", static_cast<double>(r.m_x_offset), static_cast<double>(r.m_y_offset));
    std::string out = head;
    float pen = r.m_x_offset;
    for (int i = 0; i < r.m_glyphs.size(); ++i)
    {
        const swf::glyph& g = r.m_glyphs[i];
        char c = g.m_code == 32 ? '_' : (g.m_kind == swf::glyph::KIND_IMAGE ? '#' : (g.m_code < 128 ? static_cast<char>(g.m_code) : '?'));
        char item[48];
        std::snprintf(item, sizeof item, "%s%c@%g", i ? " " : "", c, static_cast<double>(pen));
        out += item;
        pen += g.m_glyph_advance;
    }
    return out;
}

inline std::string describeRecords(const swf::array<swf::text_glyph_record>& records)
{
    std::string out;
    for (int i = 0; i < records.size(); ++i)
        out += (i ? " | " : "") + describeRecord(records[i]);
    return out;
}

// A movie of the fixed font and the fields given, each placed at depth
// 1, 2, ... of the first frame under the name "f1", "f2", ..., at the
// translation given (twips); other definitions and first-frame records
// (placements) may follow.
struct PlacedField
{
    testsupport::SwfWriter::EditText field;
    std::int32_t x = 0, y = 0;
    std::optional<std::vector<std::uint8_t>> filterList = std::nullopt;
};

inline std::vector<std::uint8_t> fieldMovie(const std::vector<PlacedField>& fields,
                                            const std::vector<std::uint8_t>& frameActions = {},
                                            const std::vector<std::uint8_t>& extraDefinitions = {},
                                            const std::vector<std::uint8_t>& extraFrameRecords = {})
{
    testsupport::SwfWriter w;
    w.defineFont2(fixedFont());
    w.raw(extraDefinitions);
    std::uint16_t depth = 1;
    for (const PlacedField& f : fields)
    {
        w.defineEditText(f.field);
        testsupport::SwfWriter::Placement p;
        p.tagType = f.filterList ? 70 : 26;
        p.depth = depth;
        p.characterId = f.field.id;
        p.matrix = testsupport::SwfWriter::Matrix::translation(f.x, f.y);
        p.name = "f" + std::to_string(depth);
        p.filterList = f.filterList;
        w.placeObject(p);
        ++depth;
    }
    w.raw(extraFrameRecords);
    if (!frameActions.empty())
        w.doAction(frameActions);
    w.showFrame().end();
    testsupport::SwfWriter::Movie header;
    header.version = 8;
    return testsupport::SwfWriter::movie(w.bytes(), header);
}

// A field definition of the fixed font at 240 twips in a box of the width.
inline testsupport::SwfWriter::EditText fixedField(std::uint16_t id, std::int32_t width, const std::string& text = "")
{
    testsupport::SwfWriter::EditText e;
    e.id = id;
    e.bounds[1] = width;
    e.bounds[3] = 2000;
    e.font = std::make_pair(kFixedFontId, static_cast<std::uint16_t>(240));
    e.multiline = true;
    if (!text.empty())
        e.text = text;
    return e;
}

// A player over the memory file opener; movies load into m_root.
class FieldTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        swf::reset_missing_glyph_log_count();
        testsupport::MemoryMovieFiles::clear();
        swf::register_file_opener_callback(testsupport::MemoryMovieFiles::open);
        m_player = new swf::player(nullptr);
    }

    void TearDown() override
    {
        m_root = nullptr;
        m_player = nullptr;
        swf::register_file_opener_callback(nullptr);
        testsupport::MemoryMovieFiles::clear();
        swf::reset_missing_glyph_log_count();
        FontTest::TearDown();
    }

    void load(const std::vector<std::uint8_t>& bytes)
    {
        const std::string name = "fields" + std::to_string(++m_loads) + ".swf";
        testsupport::MemoryMovieFiles::add(name, bytes);
        m_root = m_player->load_file(name.c_str());
        ASSERT_TRUE(m_root);
    }

    swf::sprite_instance* clip() { return static_cast<swf::sprite_instance*>(m_root->get_root_movie()); }

    swf::edit_text_character* field(const char* name = "f1")
    {
        swf::character* ch = clip()->get_display_list().get_character_by_name(name);
        return ch && ch->is(30) ? static_cast<swf::edit_text_character*>(ch) : nullptr;
    }

    void advance() { m_root->advance(0.05f, false); }

    static swf::as_value member(swf::as_object* obj, const char* name)
    {
        swf::as_value v;
        obj->get_member(name, &v);
        return v;
    }

    swf::smart_ptr<swf::player> m_player;
    swf::smart_ptr<swf::root> m_root;
    int m_loads = 0;
};

} // namespace texttest

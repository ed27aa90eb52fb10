// SWF text records (DefineText, DefineText2, DefineEditText and
// CSMTextSettings, with the font records they use): the input is a movie's
// records after a plain header the harness writes, of which the harness
// keeps only those records (and End). Its first byte chooses whether font
// outlines are loaded (bit 0 clear) and whether the texts are drawn (bit 1
// set). Every text read is instantiated: static texts drawn into a render
// handler that draws nothing; text fields laid out from their own text, as
// HTML runs and with inline images, their members read, and drawn.
#include "FuzzTargets.h"

#include "base/ev_file.h"
#include "base/smart_ptr.h"
#include "display/generic_character.h"
#include "display/player.h"
#include "movie/log.h"
#include "movie/movie_def_impl.h"
#include "movie/tag_loader.h"
#include "render/render_handler.h"
#include "text/edit_text.h"
#include "text/text.h"

#include "support/NoDrawingRenderHandler.h"

#include <cstring>
#include <vector>

namespace rookfuzz
{

namespace
{

void quietSwfTextLog(bool, const char* text)
{
    while (text && *text)
        ++text;
}

unsigned swfTextFloatBits(float f)
{
    unsigned bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

bool isSwfTextRecord(int type)
{
    switch (type)
    {
    case 0:
    case 10:
    case 11:
    case 13:
    case 33:
    case 37:
    case 48:
    case 62:
    case 73:
    case 74:
    case 75:
    case 88:
        return true;
    default:
        return false;
    }
}

unsigned touchRecords(const swf::array<swf::text_glyph_record>& records)
{
    unsigned sum = 0;
    for (int r = 0; r < records.size(); ++r)
    {
        const swf::text_glyph_record& rec = records[r];
        sum += swfTextFloatBits(rec.m_x_offset + rec.m_y_offset + rec.m_text_height) + rec.m_color.a +
               static_cast<unsigned>(rec.m_font_id);
        for (int g = 0; g < rec.m_glyphs.size(); ++g)
            sum += swfTextFloatBits(rec.m_glyphs[g].m_glyph_advance) +
                   static_cast<unsigned>(rec.m_glyphs[g].m_glyph_index) + rec.m_glyphs[g].m_code;
    }
    return sum;
}

} // namespace

int fuzzSwfText(const std::uint8_t* data, std::size_t size)
{
    static testsupport::NoDrawingRenderHandler s_handler;
    static const bool prepared = [] {
        swf::register_log_callback(quietSwfTextLog);
        swf::ensure_loaders_registered();
        swf::standard_method_map_init();
        return true;
    }();
    (void)prepared;
    if (size < 1 || size > 0x7FFF0000)
        return 0;
    const bool loadShapes = (data[0] & 1) == 0;
    const bool draw = (data[0] & 2) != 0;
    std::vector<int> ids;
    std::vector<SwfRecordAt> found;
    const std::vector<std::uint8_t> records = swfRecordsOf(data + 1, size - 1, isSwfTextRecord, &found);
    for (const SwfRecordAt& r : found)
        if ((r.type == 11 || r.type == 33 || r.type == 37) && r.size >= 2)
            ids.push_back(r.body[0] | (r.body[1] << 8));

    // "FWS", version 8, the length, a 5-bit rectangle of zeros (one byte),
    // frame rate and count; then the records as given.
    const std::uint8_t header[] = {'F', 'W', 'S', 8, 0, 0, 0, 0, 0x00, 0x00, 0x18, 0x01, 0x00};
    const std::size_t total = sizeof header + records.size();
    std::vector<std::uint8_t> movieBytes(total);
    std::memcpy(movieBytes.data(), header, sizeof header);
    if (!records.empty())
        std::memcpy(movieBytes.data() + sizeof header, records.data(), records.size());
    for (int i = 0; i < 4; ++i)
        movieBytes[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(total >> (8 * i));

    swf::set_render_handler(&s_handler);
    unsigned sum = 0;
    {
        swf::smart_ptr<swf::player> p = new swf::player(nullptr);
        swf::movie_def_impl* movie = new swf::movie_def_impl(
            p.get_ptr(), swf::DO_LOAD_BITMAPS, loadShapes ? swf::DO_LOAD_FONT_SHAPES : swf::DO_NOT_LOAD_FONT_SHAPES);
        movie->add_ref();
        movie->read(new swf::ev_file(swf::ev_file::memory_buffer, static_cast<int>(total), movieBytes.data()));

        for (int id : ids)
        {
            swf::character_def* def = movie->get_character_def(id);
            if (!def)
                continue;
            swf::smart_ptr<swf::character> instance = def->create_character_instance(nullptr, id);
            if (!instance)
                continue;
            if (instance->is(30))
            {
                swf::edit_text_character* field = static_cast<swf::edit_text_character*>(instance.get_ptr());
                const swf::ev_string text = field->get_text();
                sum += touchRecords(field->get_records());
                field->set_text(text, true);
                swf::edit_text_character::text_attributes attributes;
                attributes.m_font = field->m_font;
                attributes.m_size = static_cast<int>(field->m_text_height);
                attributes.m_underline = true;
                field->format_text(false);
                field->append_text(text, attributes, true);
                field->append_image(text, 0, 0);
                field->set_cursor_index(text.length() / 2);
                field->format_text(false);
                sum += touchRecords(field->get_records());
                static const char* const members[] = {"text", "htmlText", "textWidth", "textHeight", "textColor",
                                                      "border", "multiline", "wordWrap", "type", "backgroundColor"};
                for (const char* name : members)
                {
                    swf::as_value v;
                    field->get_member(name, &v);
                    sum += static_cast<unsigned>(v.to_int()) + static_cast<unsigned>(v.to_ev_string().length());
                }
                sum += swfTextFloatBits(field->get_cursor_x() + field->get_cursor_y());
            }
            else if (swf::text_character_def* text = dynamic_cast<swf::text_character_def*>(def))
            {
                swf::rect bound;
                text->get_bound(&bound);
                sum += swfTextFloatBits(bound.x_max);
                sum += touchRecords(text->m_text_glyph_records);
            }
            if (draw)
                instance->display();
        }
        movie->drop_ref();
        p = nullptr;
    }
    swf::set_render_handler(nullptr);
    (void)sum;
    return 0;
}

} // namespace rookfuzz

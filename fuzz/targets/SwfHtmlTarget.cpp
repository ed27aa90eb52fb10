// The HTML subset of text fields: the input is a field's HTML text (to its
// first zero byte), laid out in a field of the tests' fixed-width font (a
// player without glyph providers: the font's own outlines), its members
// read, and drawn into a render handler that draws nothing; then set as
// plain text and laid out again.
#include "FuzzTargets.h"

#include "as/as_value.h"
#include "base/ev_file.h"
#include "base/smart_ptr.h"
#include "display/player.h"
#include "movie/log.h"
#include "movie/movie_def_impl.h"
#include "movie/tag_loader.h"
#include "render/render_handler.h"
#include "text/edit_text.h"

#include "support/NoDrawingRenderHandler.h"
#include "support/SwfWriter.h"
#include "support/TextFontBuilder.h"

#include <cstring>
#include <string>
#include <vector>

namespace rookfuzz
{

namespace
{

void quietSwfHtmlLog(bool, const char* text)
{
    while (text && *text)
        ++text;
}

// The font and a field of it, 300 pixels wide, multiline.
const std::vector<std::uint8_t>& htmlFieldMovie()
{
    static const std::vector<std::uint8_t> bytes = [] {
        testsupport::SwfWriter::EditText e;
        e.id = 2;
        e.bounds[1] = 6000;
        e.bounds[3] = 4000;
        e.multiline = true;
        e.html = true;
        e.font = std::make_pair(testsupport::kFixedWidthFontId, static_cast<std::uint16_t>(240));
        testsupport::SwfWriter w;
        w.defineFont2(testsupport::fixedWidthFont()).defineEditText(e).showFrame().end();
        return testsupport::SwfWriter::movie(w.bytes());
    }();
    return bytes;
}

} // namespace

int fuzzSwfHtml(const std::uint8_t* data, std::size_t size)
{
    static testsupport::NoDrawingRenderHandler s_handler;
    static const bool prepared = [] {
        swf::register_log_callback(quietSwfHtmlLog);
        swf::ensure_loaders_registered();
        swf::standard_method_map_init();
        return true;
    }();
    (void)prepared;
    if (size > 1 << 20)
        return 0;
    const std::string html(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));

    swf::set_render_handler(&s_handler);
    {
        swf::smart_ptr<swf::player> p = new swf::player(nullptr);
        const std::vector<std::uint8_t>& bytes = htmlFieldMovie();
        swf::movie_def_impl* movie = new swf::movie_def_impl(p.get_ptr(), swf::DO_LOAD_BITMAPS, swf::DO_LOAD_FONT_SHAPES);
        movie->add_ref();
        movie->read(new swf::ev_file(swf::ev_file::memory_buffer, static_cast<int>(bytes.size()),
                                     const_cast<std::uint8_t*>(bytes.data())));
        swf::character_def* def = movie->get_character_def(2);
        swf::smart_ptr<swf::character> instance = def ? def->create_character_instance(nullptr, 2) : nullptr;
        if (instance && instance->is(30))
        {
            swf::edit_text_character* field = static_cast<swf::edit_text_character*>(instance.get_ptr());
            field->set_member("htmlText", swf::as_value(html.c_str()));
            unsigned sum = 0;
            for (int r = 0; r < field->get_records().size(); ++r)
                sum += static_cast<unsigned>(field->get_records()[r].m_glyphs.size()) +
                       static_cast<unsigned>(field->get_records()[r].m_text_height);
            swf::as_value width;
            field->get_member("textWidth", &width);
            sum += static_cast<unsigned>(width.to_int());
            field->display();
            field->set_text_value(html.c_str(), false);
            field->display();
            (void)sum;
        }
        instance = nullptr;
        movie->drop_ref();
        p = nullptr;
    }
    swf::set_render_handler(nullptr);
    return 0;
}

} // namespace rookfuzz

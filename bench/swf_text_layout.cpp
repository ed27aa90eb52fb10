// A text field's layout: 2,000 characters of the test sans at 16 pixels
// wrapped in a 300-pixel box, laid out again from the start each time
// (glyph metrics cached, as they are after a field's first layout), beside
// the GUI's TrueType font measuring the same text in the same run. The
// ratio is the layout's cost over the GUI font's measuring.
#include "base/ev_file.h"
#include "base/smart_ptr.h"
#include "display/player.h"
#include "gui/CGUIEnvironment.h"
#include "gui/IGUITTFont.h"
#include "io/CFileSystem.h"
#include "movie/movie_def_impl.h"
#include "movie/tag_loader.h"
#include "render/render_handler.h"
#include "support/BenchTimes.h"
#include "support/GUITestSupport.h"
#include "support/NoDrawingRenderHandler.h"
#include "support/SwfWriter.h"
#include "support/TestFontFiles.h"
#include "text/edit_text.h"
#include "text/glyph_provider.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

// The player finds its fonts in the test table.
const testsupport::TestFontFileLookup installed;

// Sets both the text's length and the item count of each benchmark, so their rates are per
// character of the same text.
const int kLayoutCharacters = 2000;

// Words of varied lengths, 2,000 characters.
std::string paragraph()
{
    static const char* const words[] = {"layout", "of", "wrapped", "text", "in", "test", "font", "at",
                                        "sixteen", "pixels", "with", "breaks", "where", "the", "box", "ends"};
    std::string out;
    for (int i = 0; static_cast<int>(out.size()) < kLayoutCharacters; ++i)
    {
        // A space goes before each word but the first, so the text does not open with one.
        if (!out.empty())
            out += ' ';
        out += words[i % 16];
    }
    // The last word can run past the limit and is cut: from 1998 characters, a space and "wrapped"
    // make 2006, trimmed to 2000. The words are plain ASCII, so bytes and characters agree.
    out.resize(kLayoutCharacters);
    return out;
}

void BM_TextFieldLayout(benchmark::State& state)
{
    // Declared outside the block below so that it outlives the player and the field, and unset
    // before it goes out of scope.
    testsupport::NoDrawingRenderHandler handler;
    swf::set_render_handler(&handler);
    swf::ensure_loaders_registered();
    {
        swf::smart_ptr<swf::player_context> context = new swf::player_context();
        context->m_glyph_provider = new swf::glyph_provider(512, 512, true);
        swf::smart_ptr<swf::player> p = new swf::player(context.get_ptr());

        testsupport::SwfWriter::Font2 font;
        // The id is left at its default, which has to be the font 1 that the field refers to.
        font.name = "Test Sans";
        testsupport::SwfWriter::EditText e;
        e.id = 2;
        // In twips: a 300-pixel line to wrap at, and 2,000 pixels of height for the wrapped lines.
        e.bounds[1] = 300 * 20;
        e.bounds[3] = 2000 * 20;
        e.multiline = true;
        e.wordWrap = true;
        e.font = std::make_pair(static_cast<std::uint16_t>(1), static_cast<std::uint16_t>(16 * 20));
        e.text = paragraph();
        testsupport::SwfWriter w;
        w.defineFont2(font).defineEditText(e).showFrame().end();
        const std::vector<std::uint8_t> bytes = testsupport::SwfWriter::movie(w.bytes());
        swf::movie_def_impl* movie = new swf::movie_def_impl(p.get_ptr(), swf::DO_LOAD_BITMAPS, swf::DO_LOAD_FONT_SHAPES);
        // Held until the drop_ref() at the end of the block, because the field is made from a
        // definition the movie supplies.
        movie->add_ref();
        movie->read(new swf::ev_file(swf::ev_file::memory_buffer, static_cast<int>(bytes.size()),
                                     const_cast<std::uint8_t*>(bytes.data())));
        swf::character_def* def = movie->get_character_def(2);
        swf::smart_ptr<swf::character> instance = def ? def->create_character_instance(nullptr, 2) : nullptr;
        // Covers a missing definition, a failed instance and a character of another kind; the
        // static_cast below relies on it.
        if (!instance || !instance->is(30))
        {
            state.SkipWithError("the field did not load");
        }
        else
        {
            swf::edit_text_character* field = static_cast<swf::edit_text_character*>(instance.get_ptr());
            // A text this long should wrap into far more records in this box, so a small number
            // means the font was not found. After the error the timed loop makes no pass, so
            // falling through to it does no work.
            if (field->get_records().size() < 20)
                state.SkipWithError("the test font (scripts/install-deps.sh) is needed");
            float sum = 0;
            for (auto _ : state)
            {
                // Lays out the unchanged text again. The bounds are then read and summed so that
                // the result of each pass is used.
                field->format_text(false);
                sum += field->get_text_bounds().y_max;
            }
            benchmark::DoNotOptimize(sum);
            state.SetItemsProcessed(state.iterations() * kLayoutCharacters);
        }
        // The instance is released before the movie whose definition it came from.
        instance = nullptr;
        movie->drop_ref();
    }
    swf::set_render_handler(nullptr);
}

void BM_GuiTrueTypeMeasure(benchmark::State& state)
{
    // The file system and the driver are passed on to what is made after them, so the three are
    // dropped in reverse order at the end.
    duz::io::CFileSystem* files = new duz::io::CFileSystem();
    testsupport::Recording2DDriver* driver = new testsupport::Recording2DDriver(duz::core::dimension2d<duz::s32>(480, 320), files);
    duz::gui::CGUIEnvironment* env = new duz::gui::CGUIEnvironment(files, driver, nullptr);
    {
        // The font comes from the environment and is not dropped here; it is used only while the
        // environment is alive.
        duz::gui::IGUITTFont* font = env->getTTFont(testsupport::kSansFontFile, 16);
        if (!font)
        {
            state.SkipWithError("the test font (scripts/install-deps.sh) is needed");
        }
        else
        {
            const std::string text = paragraph();
            long sum = 0;
            // No box width is passed, so this is measuring without line breaking, the baseline for
            // the layout's extra work.
            for (auto _ : state)
                sum += font->getDimension(text.c_str()).Width;
            benchmark::DoNotOptimize(sum);
            state.SetItemsProcessed(state.iterations() * kLayoutCharacters);
        }
    }
    env->drop();
    driver->drop();
    files->drop();
}

// The registered names are the ones main() looks up for the ratio.
BENCHMARK(BM_TextFieldLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuiTrueTypeMeasure)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The first benchmark's time is divided by the second's, so a value above 1 means the layout
    // costs more than measuring.
    return testsupport::runWithRatios(argc, argv,
                                      {{"BM_TextFieldLayout", "BM_GuiTrueTypeMeasure",
                                        "text field layout / GUI TrueType font measuring"}});
}

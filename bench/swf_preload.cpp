// Glyph preloading: ZevezeRO::PreloadGlyphs() over a movie of 20 text
// fields of mixed text in the test sans at 12 to 24 pixels, the glyph atlas
// emptied before each pass, beside FreeType rendering the same distinct
// glyphs itself (pixel size set, character loaded and rendered) in the same
// run. The ratio is the preload's cost over FreeType's own.
#include "display/player.h"
#include "fx/ZevezeRO.h"
#include "movie/definition_loaders.h"
#include "support/BenchTimes.h"
#include "support/FakeVideoDriver.h"
#include "support/SwfWriter.h"
#include "support/TestFontFiles.h"
#include "support/TimelineBuilder.h"
#include "text/glyph_provider.h"
#include "text/glyph_texture_cache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

// The player finds its fonts in the test table.
const testsupport::TestFontFileLookup installed;

// The loops over this table use a literal 20, so a text added or removed means changing them too.
// Some texts hold letters beyond ASCII, which is why the glyph count decodes characters instead of
// counting bytes.
const char* const kPreloadTexts[] = {
    "Start game", "Options", "Quit", "Language", "Sound volume", "Music", "Controls", "Map",
    "Weapons & ammo", "Cars for rent: 250$", "Mission complete!", "Wanted level 3", "Pause",
    "Continue?", "Yes / No", "Achievements 12/40", "Héros du quartier", "Straße", "Ünïcødé ÀÉÎ", "0123456789:;",
};

// The 20 fields, field i at 12 + (i mod 7) x 2 pixels.
int preloadSize(int i)
{
    // Field 9 gets 12 + 2 x 2 = 16 pixels. Fields 0, 7 and 14 all get 12, so letters they share
    // count as one glyph.
    return 12 + (i % 7) * 2;
}

std::vector<std::uint8_t> preloadMovie()
{
    testsupport::SwfWriter w;
    testsupport::SwfWriter::Font2 font;
    // The font takes id 1, so the fields' ids start at 2 and run to 21.
    font.id = 1;
    font.name = "Test Sans";
    w.defineFont2(font);
    for (int i = 0; i < 20; ++i)
    {
        testsupport::SwfWriter::EditText e;
        e.id = static_cast<std::uint16_t>(2 + i);
        // Bounds are in twips, 20 to a pixel: 400 pixels wide and 40 high.
        e.bounds[1] = 8000;
        e.bounds[3] = 800;
        // The text height is in twips as well, so a 24-pixel field stores 480.
        e.font = std::make_pair(static_cast<std::uint16_t>(1), static_cast<std::uint16_t>(preloadSize(i) * 20));
        e.text = std::string(kPreloadTexts[i]);
        w.defineEditText(e);
        testsupport::SwfWriter::Placement p;
        // Each field has its own depth, 1 to 20, since a depth holds one character at a time.
        p.depth = static_cast<std::uint16_t>(1 + i);
        p.characterId = e.id;
        p.matrix = testsupport::SwfWriter::Matrix::translation(0, i * 400);
        w.placeObject(p);
    }
    w.showFrame().end();
    return testsupport::SwfWriter::movie(w.bytes());
}

// The distinct (code, size) pairs of the fields.
std::vector<std::pair<std::uint32_t, int>> preloadGlyphSet()
{
    // The set drops repeats within a text and between fields of equal size: the two s of "Mission"
    // at 18 pixels are one entry. Spaces are entries too.
    std::set<std::pair<std::uint32_t, int>> glyphs;
    for (int i = 0; i < 20; ++i)
    {
        const char* cursor = kPreloadTexts[i];
        // The decoder moves the cursor past each character, and the zero it returns at the end of
        // the text stops the loop.
        while (std::uint32_t code = swf::decode_next_unicode_character(&cursor))
            glyphs.insert({code, preloadSize(i)});
    }
    // Sorted by code, then size, so a letter used at several sizes makes the FreeType loop change
    // size from one glyph to the next.
    return {glyphs.begin(), glyphs.end()};
}

void BM_PreloadGlyphs(benchmark::State& state)
{
    // Declared first so that it outlives ZevezeRO, which holds a pointer to it until Finalize().
    testsupport::FakeVideoDriver driver;
    driver.makeTexturesFromImages(true);
    driver.makeLockableTextures(true);
    ZevezeRO::InitializationParameters p;
    p.videoDriver = &driver;
    p.glyphTextureWidth = 1024;
    p.glyphTextureHeight = 1024;
    ZevezeRO::Initialize(p);
    testsupport::MemoryMovieFiles::clear();
    testsupport::MemoryMovieFiles::add("preload.swf", preloadMovie());
    swf::register_file_opener_callback(testsupport::MemoryMovieFiles::open);
    {
        // The inner block destroys the menu before Finalize() runs.
        ZevezeRO menu;
        menu.Load("preload.swf");
        swf::glyph_texture_cache* atlas = ZevezeRO::GetDefaultContext()->m_glyph_provider->get_texture_cache();
        if (!menu.GetRoot() || !atlas)
            state.SkipWithError("the movie did not load");
        else
        {
            for (auto _ : state)
            {
                // Clearing is inside the timed loop, so its cost counts. Without it, passes after
                // the first would find their glyphs already in the atlas.
                ZevezeRO::ClearGlyphTextureCaches();
                menu.PreloadGlyphs();
            }
            const std::size_t distinct = preloadGlyphSet().size();
            // Each pass starts with an empty atlas, so after the loop it holds what the last pass
            // made. A count other than the distinct glyphs means the two benchmarks did not do the
            // same work, and the run is reported as an error.
            if (static_cast<std::size_t>(atlas->get_used().size()) != distinct)
                state.SkipWithError("the test font (scripts/install-deps.sh) is needed, and every glyph must fit");
            state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(distinct));
        }
        menu.Unload();
    }
    // Torn down in reverse: the library first, then the opener callback, then the files it serves.
    ZevezeRO::Finalize();
    swf::register_file_opener_callback(nullptr);
    testsupport::MemoryMovieFiles::clear();
}

void BM_FreeTypeRendersTheSameGlyphs(benchmark::State& state)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face is opened only if the library started, so a failure here can leave a live library,
    // which is released below.
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, testsupport::kSansFontFile, 0, &face) != 0)
    {
        state.SkipWithError("the test font (scripts/install-deps.sh) is needed");
        if (library)
            FT_Done_FreeType(library);
        return;
    }
    const std::vector<std::pair<std::uint32_t, int>> glyphs = preloadGlyphSet();
    long sum = 0;
    for (auto _ : state)
        for (const auto& g : glyphs)
        {
            // A width of 0 means the same as the height. The size is set for every glyph, as the
            // list mixes sizes.
            FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(g.second));
            FT_Load_Char(face, g.first, FT_LOAD_RENDER);
            sum += face->glyph->bitmap.rows;
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(glyphs.size()));
    // The face goes before the library, since FT_Done_FreeType would free it and leave this
    // pointer dangling.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

BENCHMARK(BM_PreloadGlyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeTypeRendersTheSameGlyphs)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Each entry gives the measured benchmark, the one it is divided by and the label; the names
    // must match the registrations.
    return testsupport::runWithRatios(
        argc, argv,
        {{"BM_PreloadGlyphs", "BM_FreeTypeRendersTheSameGlyphs", "PreloadGlyphs() / FreeType's own renders"}});
}

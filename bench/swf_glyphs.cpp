// The glyph atlas filled from empty: the 95 printable ASCII characters of
// the test sans at 12, 16 and 24 pixels rasterised into a 512 x 512 atlas
// held in memory, beside FreeType rendering the same glyphs itself (pixel
// size set, character loaded and rendered) in the same run. The ratio is
// the atlas's cost over FreeType's own.
#include "render/render_handler.h"
#include "support/BenchTimes.h"
#include "support/RecordingRenderHandler.h"
#include "support/TestFontFiles.h"
#include "text/glyph_provider.h"
#include "text/glyph_texture_cache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <benchmark/benchmark.h>

namespace
{

// The player finds its fonts in the test table.
const testsupport::TestFontFileLookup installed;

const int kGlyphSizes[] = {12, 16, 24};

void BM_GlyphAtlasFill(benchmark::State& state)
{
    testsupport::RecordingRenderHandler handler;
    swf::set_render_handler(&handler);
    {
        swf::glyph_provider provider(512, 512, true);
        swf::glyph_texture_cache* atlas = provider.get_texture_cache();
        swf::face_entity* face = provider.get_face_entity("Test Sans", false, false);
        if (!face || !atlas || !atlas->get_bitmap())
        {
            state.SkipWithError("the test font (scripts/install-deps.sh) is needed");
            swf::set_render_handler(nullptr);
            return;
        }
        const swf::glyph_texture_cache::filter_info plain;
        float sum = 0;
        for (auto _ : state)
        {
            atlas->reset();
            for (int size : kGlyphSizes)
                for (std::uint16_t c = 32; c < 127; ++c)
                {
                    swf::rect r;
                    atlas->get_glyph_region(c, face, size, plain, r);
                    sum += r.x_max;
                }
        }
        benchmark::DoNotOptimize(sum);
        if (atlas->get_used().size() != 95 * 3 || handler.flushes != 0)
            state.SkipWithError("the glyphs did not all fit the atlas");
        state.SetItemsProcessed(state.iterations() * 95 * 3);
    }
    swf::set_render_handler(nullptr);
}

void BM_FreeTypeRenders(benchmark::State& state)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, testsupport::kSansFontFile, 0, &face) != 0)
    {
        state.SkipWithError("the test font (scripts/install-deps.sh) is needed");
        if (library)
            FT_Done_FreeType(library);
        return;
    }
    long sum = 0;
    for (auto _ : state)
        for (int size : kGlyphSizes)
            for (std::uint16_t c = 32; c < 127; ++c)
            {
                FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
                FT_Load_Char(face, c, FT_LOAD_RENDER);
                sum += face->glyph->bitmap.rows;
            }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 95 * 3);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

BENCHMARK(BM_GlyphAtlasFill)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeTypeRenders)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return testsupport::runWithRatios(
        argc, argv, {{"BM_GlyphAtlasFill", "BM_FreeTypeRenders", "glyph atlas fill / FreeType's own renders"}});
}

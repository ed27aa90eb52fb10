// Playing a movie: 500 movie clips three deep (20 clips, each holding 4,
// each of those holding 5), every clip 10 frames long and moving a child
// on every frame, the innermost ones a square. Each iteration advances the
// root one frame and draws the tree into a render handler that draws
// nothing. The reference walks the same movie's definitions: every tag of
// the frame each of the 500 timelines is on, as a clip's frame step reads
// them, without executing anything. The ratio is the frame's time over the
// walk's.
#include "base/smart_ptr.h"
#include "display/player.h"
#include "display/root.h"
#include "display/sprite_instance.h"
#include "movie/execute_tag.h"
#include "movie/movie_def_impl.h"
#include "movie/sprite_definition.h"
#include "movie/tag_loader.h"
#include "render/bitmap_info.h"
#include "render/render_handler.h"

#include "support/BenchTimes.h"
#include "support/NoDrawingRenderHandler.h"
#include "support/TimelineBuilder.h"

#include <benchmark/benchmark.h>

namespace
{

using testsupport::TimelineBuilder;
using Frame = TimelineBuilder::Frame;

using NoDrawing = testsupport::NoDrawingRenderHandler;

// Ten frames: the first places count of child at depths 1.., the others
// move depth 1 along.
std::vector<Frame> tenFrames(std::uint16_t child, int count)
{
    std::vector<Frame> frames(10);
    for (int d = 0; d < count; ++d)
        frames[0].place(static_cast<std::uint16_t>(d + 1), child, "", 400 * d, 0);
    for (int f = 1; f < 10; ++f)
        frames[f].move(1, 40 * f, 20 * f);
    return frames;
}

std::vector<std::uint8_t> benchMovie()
{
    TimelineBuilder t;
    t.square(1, 200);
    t.sprite(4, tenFrames(1, 1));
    t.sprite(3, tenFrames(4, 5));
    t.sprite(2, tenFrames(3, 4));
    return t.movie(tenFrames(2, 20));
}

struct playing
{
    playing()
    {
        swf::ensure_loaders_registered();
        swf::standard_method_map_init();
        swf::set_render_handler(&handler);
        testsupport::MemoryMovieFiles::add("bench.swf", benchMovie());
        swf::register_file_opener_callback(testsupport::MemoryMovieFiles::open);
        player = new swf::player(nullptr);
        root = player->load_file("bench.swf");
        root->advance(0.0f, false);
    }
    ~playing()
    {
        root = nullptr;
        player = nullptr;
        swf::register_file_opener_callback(nullptr);
        swf::set_render_handler(nullptr);
        testsupport::MemoryMovieFiles::clear();
    }

    NoDrawing handler;
    swf::smart_ptr<swf::player> player;
    swf::smart_ptr<swf::root> root;
};

int countClips(swf::character* ch)
{
    if (!ch || !ch->is(2))
        return 0;
    swf::display_list& children = static_cast<swf::sprite_instance*>(ch)->get_display_list();
    int n = 1;
    for (int i = 0; i < children.size(); ++i)
        n += countClips(children.get_character(i));
    return n;
}

void BM_AdvanceAndDisplay(benchmark::State& state)
{
    playing p;
    int clips = 0;
    for (auto _ : state)
    {
        p.root->advance(1.0f / 24.0f, false);
        p.root->display();
    }
    // Every clip is on stage: 500 of them below the root movie clip.
    clips = countClips(p.root->get_root_movie()) - 1;
    if (clips != 500)
        state.SkipWithError("the movie does not hold 500 clips");
    state.SetItemsProcessed(state.iterations() * 500);
}

// The tags a frame step of every clip reads, summed, without executing them.
unsigned walkFrame(swf::movie_definition_sub* def, int frame, int clips)
{
    unsigned sum = 0;
    for (int c = 0; c < clips; ++c)
    {
        const swf::execute_tag_list* tags = def->get_playlist(frame);
        for (int i = 0; tags && i < tags->size(); ++i)
            sum += static_cast<unsigned>((*tags)[i]->get_depth_id_of_replace_or_add_tag());
    }
    return sum;
}

void BM_DefinitionWalk(benchmark::State& state)
{
    playing p;
    swf::movie_def_impl* movie = p.root->get_movie_def();
    swf::movie_definition_sub* s2 = static_cast<swf::movie_definition_sub*>(movie->get_character_def(2));
    swf::movie_definition_sub* s3 = static_cast<swf::movie_definition_sub*>(movie->get_character_def(3));
    swf::movie_definition_sub* s4 = static_cast<swf::movie_definition_sub*>(movie->get_character_def(4));
    int frame = 0;
    unsigned sum = 0;
    for (auto _ : state)
    {
        frame = (frame + 1) % 10;
        sum += walkFrame(movie, frame, 1) + walkFrame(s2, frame, 20) + walkFrame(s3, frame, 80) +
               walkFrame(s4, frame, 400);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 500);
}

BENCHMARK(BM_AdvanceAndDisplay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DefinitionWalk)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return testsupport::runWithRatios(
        argc, argv, {{"BM_AdvanceAndDisplay", "BM_DefinitionWalk", "a played frame / the definition walk"}});
}

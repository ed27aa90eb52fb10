// swf_play FILE [FRAMES]: loads a movie as the menu layer does, advances it
// one frame at a time at its own frame rate (FRAMES times, 10 by default)
// and prints, after loading and after each frame, what its scripts traced
// (as they trace it) and the display tree: each movie clip with its frame
// and play state, each character with its depth, id, name and matrix; and
// each fscommand the scripts send, as "fscommand: COMMAND ARGS".
#include "base/ev_file.h"
#include "base/smart_ptr.h"
#include "display/player.h"
#include "display/root.h"
#include "display/timeline_snapshot.h"
#include "movie/tag_loader.h"

#include <cstdio>
#include <cstdlib>

namespace
{

swf::ev_file* open_by_path(const char* path)
{
    swf::ev_file* in = new swf::ev_file(path, "rb");
    return in;
}

void print_fscommand(swf::character* /*movie*/, const char* command, const char* args)
{
    std::printf("fscommand: %s %s\n", command, args);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::fprintf(stderr, "usage: %s FILE.swf [FRAMES]\n", argc > 0 ? argv[0] : "swf_play");
        return 2;
    }
    const long frames = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 10;
    if (frames < 0 || frames > 1000000)
    {
        std::fprintf(stderr, "swf_play: FRAMES must be 0 to 1000000\n");
        return 2;
    }

    swf::register_file_opener_callback(open_by_path);
    swf::register_fscommand_callback(print_fscommand);
    swf::standard_method_map_init();
    int status = 0;
    {
        swf::smart_ptr<swf::player> p = new swf::player(nullptr);
        swf::smart_ptr<swf::root> r = p->load_file(argv[1]);
        if (!r)
        {
            status = 1;
        }
        else
        {
            const float fps = r->get_movie_fps();
            const float period = fps > 0.0f ? 1.0f / fps : 1.0f;
            std::printf("loaded: %d frames at %g fps\n%s", r->get_root_movie()->get_frame_count(),
                        static_cast<double>(fps), swf::timeline_snapshot(r->get_root_movie()).c_str());
            for (long i = 1; i <= frames; ++i)
            {
                r->advance(period, false);
                std::printf("after frame %ld\n%s", i, swf::timeline_snapshot(r->get_root_movie()).c_str());
                std::fflush(stdout);
            }
        }
        r = nullptr;
        p = nullptr;
    }
    swf::clear_standard_method_map();
    swf::clear_standard_property_map();
    swf::clears_tag_loaders();
    return status;
}

// SWF movies: the definition reads the header (and inflates a compressed
// body) and every record through the full loader table, then each frame's
// control tags, init actions, bitmaps and fonts are walked. No player is
// given, so imports never reach the disk.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "base/ev_file.h"
#include "movie/log.h"
#include "movie/movie_def_impl.h"
#include "movie/tag_loader.h"

#include <cstring>
#include <memory>

namespace rookfuzz
{

namespace
{
void quietSwfMovieLog(bool, const char* text)
{
    // The log line is built from file bytes; reading it checks it ends.
    while (text && *text)
        ++text;
}
} // namespace

int fuzzSwfMovie(const std::uint8_t* data, std::size_t size)
{
    static const bool prepared = [] {
        swf::register_log_callback(quietSwfMovieLog);
        swf::ensure_loaders_registered();
        return true;
    }();
    (void)prepared;

    // The definition reads from an exactly sized copy, so a read past the
    // end is caught.
    const int usable = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(block.get(), data, size);
    swf::movie_def_impl* movie = new swf::movie_def_impl(nullptr, swf::DO_LOAD_BITMAPS, swf::DO_LOAD_FONT_SHAPES);
    movie->add_ref();
    movie->read(new swf::ev_file(swf::ev_file::memory_buffer, usable, block.get()));

    unsigned sum = 0;
    const int frames = movie->get_frame_count();
    for (int f = 0; f < frames; ++f)
    {
        if (swf::execute_tag_list* tags = movie->get_playlist(f))
            sum += static_cast<unsigned>(tags->size());
        if (swf::execute_tag_list* init = movie->get_init_actions(f))
            sum += static_cast<unsigned>(init->size());
    }
    for (int i = 0; i < movie->get_bitmap_info_count(); ++i)
        sum += movie->get_bitmap_info(i) != nullptr;
    swf::array<swf::font*> fonts;
    movie->get_owned_fonts(&fonts);
    sum += static_cast<unsigned>(fonts.size());
    int labelled = 0;
    sum += movie->get_labeled_frame("frame", &labelled);
    sum += static_cast<unsigned>(static_cast<long long>(movie->get_width_pixels() > 0 ? movie->get_width_pixels() : 0));
    (void)sum;
    movie->drop_ref();
    return 0;
}

} // namespace rookfuzz

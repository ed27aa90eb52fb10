// SWF movies: the definition reads the header (and inflates a compressed
// body) and every record through the full loader table, then each frame's
// control tags (placements field by field, sprites' own frames, shapes
// tessellated and hit-tested), init
// actions, bitmaps and fonts are walked. No player is given, so imports
// never reach the disk. The same bytes then go through the dump tool, the
// action disassembler of whole movies, and as an AVM2 body.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "base/ev_file.h"
#include "base/membuf.h"
#include "display/effect.h"
#include "movie/disasm.h"
#include "movie/log.h"
#include "movie/movie_def_impl.h"
#include "movie/parser.h"
#include "movie/morph2.h"
#include "movie/place_object.h"
#include "movie/shape.h"
#include "movie/sprite_definition.h"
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
unsigned swfFuzzFloatBits(float f)
{
    unsigned bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Reads every field a placement tag keeps, filters included.
unsigned touchSwfControlTag(swf::execute_tag* tag)
{
    unsigned sum = static_cast<unsigned>(tag->get_depth_id_of_replace_or_add_tag()) + tag->is_remove_tag();
    swf::place_object_2* p = dynamic_cast<swf::place_object_2*>(tag);
    if (!p)
        return sum;
    sum += swfFuzzFloatBits(p->get_ratio() * 10) + p->get_clip_depth() + p->get_place_type();
    if (p->get_matrix())
        sum += swfFuzzFloatBits(p->get_matrix()->m_[0][2]);
    if (p->get_previous_matrix())
        sum += swfFuzzFloatBits(p->get_previous_matrix()->m_[1][2]);
    if (p->get_cxform())
        sum += swfFuzzFloatBits(p->get_cxform()->m_[3][1]);
    if (p->get_previous_cxform())
        sum += swfFuzzFloatBits(p->get_previous_cxform()->m_[0][0]);
    if (p->get_name())
        sum += static_cast<unsigned>(p->get_name()->length());
    if (const swf::effect* e = p->get_effect())
        for (int i = 0; i < e->m_filters.size(); ++i)
            sum += e->m_filters[i].m_color[0] + swfFuzzFloatBits(e->m_filters[i].m_blur_x);
    return sum;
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

    // Frames no record reached share one empty list (the last frame's, when
    // it is unreached): the walks stop there, as a header of a few bytes may
    // claim 65,535 frames for the movie and each of 256 sprites.
    unsigned sum = 0;
    const int frames = movie->get_frame_count();
    swf::execute_tag_list* unreached = frames > 0 ? movie->get_playlist(frames - 1) : nullptr;
    swf::execute_tag_list* unreachedInit = frames > 0 ? movie->get_init_actions(frames - 1) : nullptr;
    for (int f = 0; f < frames; ++f)
    {
        swf::execute_tag_list* tags = movie->get_playlist(f);
        if (tags)
        {
            sum += static_cast<unsigned>(tags->size());
            for (int i = 0; i < tags->size(); ++i)
                sum += touchSwfControlTag((*tags)[i]);
        }
        swf::execute_tag_list* init = movie->get_init_actions(f);
        if (init)
            sum += static_cast<unsigned>(init->size());
        if (tags == unreached && init == unreachedInit)
            break;
    }
    for (int i = 0; i < movie->get_bitmap_info_count(); ++i)
        sum += movie->get_bitmap_info(i) != nullptr;
    swf::array<swf::font*> fonts;
    movie->get_owned_fonts(&fonts);
    sum += static_cast<unsigned>(fonts.size());
    int labelled = 0;
    sum += movie->get_labeled_frame("frame", &labelled);
    sum += static_cast<unsigned>(static_cast<long long>(movie->get_width_pixels() > 0 ? movie->get_width_pixels() : 0));
    for (int id = 0; id < 256; ++id)
    {
        // Shapes are tessellated once at scale 1 (no renderer: nothing is
        // drawn) and hit-tested at their corners and centre.
        if (swf::shape_character_def* shape = dynamic_cast<swf::shape_character_def*>(movie->get_character_def(id)))
        {
            // Morphs are blended and drawn at both ends and half way.
            if (swf::morph2_character_def* morph = dynamic_cast<swf::morph2_character_def*>(shape))
                for (float ratio : {0.0f, 0.5f, 1.0f})
                    morph->display(ratio, swf::matrix(), swf::cxform(), 1.0f);
            else
                shape->display(swf::matrix(), swf::cxform(), 1.0f, shape->get_fill_styles(), shape->get_line_styles());
            swf::rect r;
            shape->get_bound(&r);
            sum += shape->point_test_local(r.x_min, r.y_min) + shape->point_test_local(r.x_max, r.y_max);
            sum += shape->point_test_local((r.x_min + r.x_max) / 2, (r.y_min + r.y_max) / 2);
        }
        swf::sprite_definition* sprite = dynamic_cast<swf::sprite_definition*>(movie->get_character_def(id));
        if (!sprite)
            continue;
        const int spriteFrames = sprite->get_frame_count();
        swf::execute_tag_list* spriteUnreached = spriteFrames > 0 ? sprite->get_playlist(spriteFrames - 1) : nullptr;
        for (int f = 0; f < spriteFrames; ++f)
        {
            swf::execute_tag_list* tags = sprite->get_playlist(f);
            if (tags)
                for (int i = 0; i < tags->size(); ++i)
                    sum += touchSwfControlTag((*tags)[i]);
            if (tags == spriteUnreached)
                break;
        }
    }
    (void)sum;
    movie->drop_ref();

    {
        swf::ev_file dumped(swf::ev_file::memory_buffer, usable, block.get());
        swf::parser::parse_swf(&dumped);
        swf::parser::reset();
    }
    {
        swf::ev_file listed(swf::ev_file::memory_buffer, usable, block.get());
        swf::log_disasm_movie(&listed);
    }
    {
        // The listing prints each instruction's name to standard output: a
        // short body keeps a run from drowning in it.
        swf::membuf code(swf::membuf::READ_ONLY, block.get(), usable < 64 ? usable : 64);
        swf::log_disasm_avm2(code, nullptr);
    }
    return 0;
}

} // namespace rookfuzz

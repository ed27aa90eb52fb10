// The polygon clipper's text form: the input is read as two polygons, the
// first with hole flags and the second without, which then meet under all
// four operations, as contours and as triangle strips; every vertex handed
// out is read.
#include "FuzzTargets.h"

#include "movie/log.h"
#include "render/pclip.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace rookfuzz
{

namespace
{

void quietPclipLog(bool, const char* text)
{
    while (text && *text)
        ++text;
}

float touchPclipList(const swf::pclip_vertex_list* lists, int count)
{
    float sum = 0;
    for (int i = 0; i < count; ++i)
        for (int v = 0; v < lists[i].count; ++v)
            sum += lists[i].vertices[v].x + lists[i].vertices[v].y;
    return sum;
}

} // namespace

int fuzzSwfPclip(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        swf::register_log_callback(quietPclipLog);
        return true;
    }();
    (void)quiet;
    if (size == 0)
        return 0;
    // An exactly sized copy, so a read past the end is caught.
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[size]);
    std::memcpy(block.get(), data, size);
    std::FILE* in = fmemopen(block.get(), size, "r");
    if (!in)
        return 0;

    swf::pclip_reset();
    swf::pclip_polygon subject, clip;
    swf::pclip_read_polygon(in, 1, &subject);
    swf::pclip_read_polygon(in, 0, &clip);
    std::fclose(in);

    volatile float sum = touchPclipList(subject.contours, subject.count) + touchPclipList(clip.contours, clip.count);
    for (int op = 0; op < 4; ++op)
    {
        // The operands live in the heap too: they stay, the results pile up
        // on top of them until the clip heap's limit.
        swf::pclip_polygon result;
        swf::pclip_polygon_clip(static_cast<swf::pclip_op>(op), &subject, &clip, &result);
        sum = sum + touchPclipList(result.contours, result.count);
        for (int c = 0; c < result.count; ++c)
            sum = sum + static_cast<float>(result.hole[c]);
        swf::pclip_tristrip strips;
        swf::pclip_tristrip_clip(static_cast<swf::pclip_op>(op), &subject, &clip, &strips);
        sum = sum + touchPclipList(strips.strips, strips.count);
    }
    swf::pclip_tristrip strips;
    swf::pclip_polygon_to_tristrip(&subject, &strips);
    sum = sum + touchPclipList(strips.strips, strips.count);
    // The first operand replaced by a result.
    swf::pclip_polygon_clip(swf::PCLIP_UNION, &subject, &clip, &subject);
    sum = sum + touchPclipList(subject.contours, subject.count);
    (void)sum;
    swf::pclip_reset();
    return 0;
}

} // namespace rookfuzz

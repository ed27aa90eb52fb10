// A movie played: the bytes are a SWF file, loaded through a player as the
// menu layer loads one (the file opener serves them under one name),
// instantiated, advanced ten frames and drawn after each into a render
// handler that draws nothing. Scripts run with lowered limits, so a loop
// or a recursion ends within the fuzzer's time for one input.
#include "FuzzTargets.h"

#include "as/action_buffer.h"
#include "base/ev_file.h"
#include "base/smart_ptr.h"
#include "display/player.h"
#include "display/root.h"
#include "movie/log.h"
#include "movie/tag_loader.h"
#include "render/render_handler.h"

#include "support/NoDrawingRenderHandler.h"

#include <cstring>
#include <functional>
#include <memory>

namespace rookfuzz
{

namespace
{

void quietSwfPlayLog(bool, const char* text)
{
    while (text && *text)
        ++text;
}

using NoDrawing = testsupport::NoDrawingRenderHandler;

const std::uint8_t* s_play_data = nullptr;
int s_play_size = 0;

// Only the input's own name opens: imports of other movies find nothing,
// as they would on a disk holding one movie.
swf::ev_file* openPlayInput(const char* name)
{
    if (!name || std::strcmp(name, "fuzz.swf") != 0)
        return nullptr;
    return new swf::ev_file(swf::ev_file::memory_buffer, s_play_size, const_cast<std::uint8_t*>(s_play_data));
}

} // namespace

int loadSwfInput(const std::uint8_t* data, std::size_t size, swf::render_handler* handler,
                 const std::function<void(swf::player*, swf::root*)>& use)
{
    static const bool prepared = [] {
        swf::register_log_callback(quietSwfPlayLog);
        swf::ensure_loaders_registered();
        swf::standard_method_map_init();
        return true;
    }();
    (void)prepared;
    if (size > 0x7FFFFFF0u)
        return 0;
    // A compressed movie names its inflated length: a few dozen bytes of
    // zlib inflate to megabytes of records, each read, looked up and
    // logged. The reader's bound on that is tested by swf_movie; the
    // playing targets hold movies to 1 MiB, as the image targets hold
    // images.
    if (size >= 8 && data[0] == 'C' && data[1] == 'W' && data[2] == 'S')
    {
        const std::uint32_t declared = static_cast<std::uint32_t>(data[4]) | static_cast<std::uint32_t>(data[5]) << 8 |
                                       static_cast<std::uint32_t>(data[6]) << 16 |
                                       static_cast<std::uint32_t>(data[7]) << 24;
        if (declared > (1u << 20))
            return 0;
    }

    swf::script_limits limits;
    limits.max_actions = 5000;
    limits.max_call_depth = 64;
    limits.max_array_length = 4096;
    limits.max_text_length = 4096;
    limits.max_stack_depth = 1024;
    swf::set_script_limits(limits);
    swf::set_render_handler(handler);

    // An exactly sized copy, so a read past the end is caught.
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(block.get(), data, size);
    s_play_data = block.get();
    s_play_size = static_cast<int>(size);
    swf::register_file_opener_callback(openPlayInput);
    {
        swf::smart_ptr<swf::player> p = new swf::player(nullptr);
        {
            swf::smart_ptr<swf::root> r = p->load_file("fuzz.swf");
            if (r)
            {
                r->set_display_viewport(0, 0, 480, 320);
                use(p.get_ptr(), r.get_ptr());
            }
        }
        p = nullptr;
    }
    swf::register_file_opener_callback(nullptr);
    swf::set_render_handler(nullptr);
    swf::clear_shared_libs();
    swf::set_script_limits(swf::script_limits());
    return 0;
}

int playSwfInput(const std::uint8_t* data, std::size_t size, swf::render_handler* handler, int frames)
{
    return loadSwfInput(data, size, handler, [frames](swf::player*, swf::root* r) {
        for (int i = 0; i < frames; ++i)
        {
            r->advance(0.1f, false);
            r->display();
        }
    });
}

int fuzzSwfPlay(const std::uint8_t* data, std::size_t size)
{
    static NoDrawing s_handler;
    return playSwfInput(data, size, &s_handler, 10);
}

} // namespace rookfuzz

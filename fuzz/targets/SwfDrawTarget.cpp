// A movie drawn: the bytes are a SWF file, loaded as the menu layer loads
// one, advanced three frames and displayed after each through the render
// handler over the engine, on a driver that draws nothing (the null
// driver), so every shape, bitmap, line and mask reaches the handler's
// vertex work, its batch and its mask layer.
#include "FuzzTargets.h"

#include "as/action_buffer.h"
#include "base/ev_file.h"
#include "base/smart_ptr.h"
#include "display/player.h"
#include "display/root.h"
#include "movie/log.h"
#include "movie/tag_loader.h"
#include "render/render_handler.h"
#include "render/render_handler_vedidoze.h"
#include "video/CNullDriver.h"
#include "video/IVideoDriver.h"

#include <cstring>
#include <memory>

namespace rookfuzz
{

namespace
{

void quietSwfDrawLog(bool, const char* text)
{
    while (text && *text)
        ++text;
}

const std::uint8_t* s_draw_data = nullptr;
int s_draw_size = 0;

swf::ev_file* openDrawInput(const char* name)
{
    if (!name || std::strcmp(name, "fuzz.swf") != 0)
        return nullptr;
    return new swf::ev_file(swf::ev_file::memory_buffer, s_draw_size, const_cast<std::uint8_t*>(s_draw_data));
}

} // namespace

int fuzzSwfDraw(const std::uint8_t* data, std::size_t size)
{
    static duz::video::IVideoDriver* s_driver =
        duz::video::createNullDriver(nullptr, duz::core::dimension2d<duz::s32>(480, 320));
    static std::unique_ptr<swf::render_handler> s_handler(swf::create_render_handler_vedidoze(s_driver));
    static const bool prepared = []
    {
        swf::register_log_callback(quietSwfDrawLog);
        swf::ensure_loaders_registered();
        swf::standard_method_map_init();
        return true;
    }();
    (void)prepared;
    if (size > 0x7FFFFFF0u)
        return 0;

    swf::script_limits limits;
    limits.max_actions = 5000;
    limits.max_call_depth = 64;
    limits.max_array_length = 4096;
    limits.max_text_length = 4096;
    swf::set_script_limits(limits);
    swf::set_render_handler(s_handler.get());

    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(block.get(), data, size);
    s_draw_data = block.get();
    s_draw_size = static_cast<int>(size);
    swf::register_file_opener_callback(openDrawInput);
    {
        swf::smart_ptr<swf::player> p = new swf::player(nullptr);
        {
            swf::smart_ptr<swf::root> r = p->load_file("fuzz.swf");
            if (r)
            {
                r->set_display_viewport(0, 0, 480, 320);
                for (int i = 0; i < 3; ++i)
                {
                    r->advance(0.1f, false);
                    r->display();
                }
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

} // namespace rookfuzz
